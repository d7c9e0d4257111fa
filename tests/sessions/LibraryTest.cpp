// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/Library.h"
#include "fist/Synthesis.h"
#include "log/KeyingLog.h"
#include "sessions/Schema.h"
#include "sessions/SessionClosing.h"
#include "summary/SessionSummarizer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

// Each test gets its own temporary folder. LibraryPath is the library file's usual place inside
// it.
class LibraryTest : public ::testing::Test {
protected:
    std::string LibraryPath() const { return Dir.Path("sessions.sqlite"); }
    testing_support::TempDir Dir;
};

TEST_F(LibraryTest, AnImportedLogIsKeptExactlyWithItsFigures) {
    auto library = sessions::Library::OpenAsOwner(LibraryPath());
    // The imported text is a synthesized log, then a remark line, then a second run whose times
    // start again at 0.
    const std::string log = fist::SynthesizeLog("PARIS PARIS") + "a remark\n0\t1\n60\t0\n";
    const std::int64_t id =
        library->Import(log, "paris.log", 1'700'000'000'000, 3600, summary::Summarize);

    const std::vector<sessions::SessionSummary> listed = library->List();
    ASSERT_EQ(listed.size(), 1u);
    const sessions::SessionSummary& session = listed[0];
    EXPECT_EQ(session.id, id);
    EXPECT_EQ(session.kind, sessions::SessionKind::Imported);
    EXPECT_EQ(session.state, sessions::SessionState::Closed);
    EXPECT_EQ(session.title, "paris.log");
    EXPECT_EQ(session.utcOffsetS, 3600);
    ASSERT_TRUE(session.wpm.has_value());
    // The synthesized keying is expected to read as 20 words per minute.
    EXPECT_NEAR(*session.wpm, 20, 0.5);
    // summary::Summarize gives no accuracy for this imported log.
    EXPECT_FALSE(session.accuracyPct.has_value());

    // Every line in the format, and the restart after it, as it was.
    const std::vector<keylog::KeyChange> changes = library->KeyChangesOf(id);
    // Text rebuilt from the kept changes drops the remark line, but keeps the restart at 0 in its
    // place.
    const std::string kept = keylog::LogText(changes);
    EXPECT_EQ(kept, fist::SynthesizeLog("PARIS PARIS") + "0\t1\n60\t0\n");
    const auto detail = library->Find(id);
    ASSERT_TRUE(detail.has_value());
    // The figures JSON comes from the summarizer and carries its dah/dit ratio.
    EXPECT_NE(detail->figuresJson.find("\"dah_dit_ratio\""), std::string::npos);
}

TEST_F(LibraryTest, ListsNewestFirstAndFiltersByKindAndDate) {
    auto library = sessions::Library::OpenAsOwner(LibraryPath());
    const std::string log = fist::SynthesizeLog("E");
    // The two sessions start at 1000 ms and 5000 ms.
    const std::int64_t older = library->Import(log, "a", 1000, 0, summary::Summarize);
    const std::int64_t newer = library->Import(log, "b", 5000, 0, summary::Summarize);
    std::vector<std::int64_t> ids;
    for (const auto& session : library->List())
        ids.push_back(session.id);
    // Newest first means ordered by start time, descending.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{newer, older}));
    // A `since` of 2000 keeps only the 5000 ms session, and an `until` of 2000 keeps only the 1000
    // ms one.
    EXPECT_EQ(library->List({.sinceUtcMs = 2000}).size(), 1u);
    EXPECT_EQ(library->List({.untilUtcMs = 2000}).size(), 1u);
    EXPECT_TRUE(library->List({.kind = sessions::SessionKind::Practice}).empty());
    // Delete reports true once, then false for an id that is gone.
    EXPECT_TRUE(library->Delete(older));
    EXPECT_FALSE(library->Delete(older));
    EXPECT_TRUE(library->KeyChangesOf(older).empty()) << "its key changes go with it";
}

// A file of the first layout, with a session in it, is brought up to date
// on opening: its speed is taken from the figures it kept.
TEST_F(LibraryTest, AFileOfEachEarlierLayoutIsMigrated) {
    // Each earlier layout is built by running the migrations in order, from step 1 up to `from`.
    for (int from = 1; from < sessions::kSchemaVersion; ++from) {
        const std::string path = Dir.Path("layout" + std::to_string(from) + ".sqlite");
        {
            sessions::Connection old(path);
            for (int step = 1; step <= from; ++step)
                sessions::MigrateTo(old, step);
            // Layout 1 keeps speed only inside the figures JSON, so migrating must lift the 18.5
            // out of it.
            old.Execute("INSERT INTO sessions(kind, state, started_utc_ms, utc_offset_s, figures) "
                        "VALUES('recording', 'closed', 1000, 0, '{\"wpm\": 18.5}')");
            if (from >= 2) // the speed kept beside the figures since
                old.Execute("UPDATE sessions SET wpm = 18.5");
        }
        auto library = sessions::Library::OpenAsOwner(path);
        // After opening, the file's version is the current one, whichever layout it started at.
        EXPECT_EQ(sessions::SchemaVersion(library->Database()), sessions::kSchemaVersion);
        const auto listed = library->List();
        ASSERT_EQ(listed.size(), 1u) << "from " << from;
        EXPECT_EQ(listed[0].wpm, 18.5) << "from " << from;
        // The contacts kept by later layouts read as empty for a migrated session.
        EXPECT_EQ(library->ContactsOf(listed[0].id), sessions::ContactsByPaddle{})
            << "from " << from;
    }
}

TEST_F(LibraryTest, AFileOfANewerProgramIsRefusedAndLeftAlone) {
    {
        sessions::Connection newer(LibraryPath());
        // Version 99 is beyond kSchemaVersion.
        newer.Execute("PRAGMA user_version = 99");
    }
    EXPECT_THROW(sessions::Library::OpenAsOwner(LibraryPath()), std::runtime_error);
    // Reopening the file directly shows that the refused open left its version untouched.
    sessions::Connection again(LibraryPath());
    EXPECT_EQ(sessions::SchemaVersion(again), 99);
}

// The library keeps the figures it is handed, as they are, and hands the
// summarizer exactly the changes it keeps.
TEST_F(LibraryTest, ASessionKeepsTheFiguresHandedIn) {
    auto library = sessions::Library::OpenAsOwner(LibraryPath());
    std::vector<keylog::KeyChange> seen;
    // The unparsable line is dropped before the summarizer sees the changes.
    const std::int64_t id = library->Import(
        "0\t1\n50\t0\nnot a line\n", "two.log", 1000, 0,
        [&](const sessions::SessionToClose& session) {
            seen.assign(session.changes.begin(), session.changes.end());
            // The figures hold, in order: the figures JSON, an empty string, speed 12.5, accuracy
            // 87.5, and one result for K (count 3, right 2, mean error 0.25).
            return sessions::SessionFigures{"{\"wpm\":12.5}", "", 12.5, 87.5, {{"K", 3, 2, 0.25}}};
        });
    EXPECT_EQ(seen, (std::vector<keylog::KeyChange>{{0, true}, {50, false}}));
    const auto detail = library->Find(id);
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(detail->figuresJson, "{\"wpm\":12.5}");
    EXPECT_EQ(detail->summary.wpm, 12.5);
    EXPECT_EQ(detail->summary.accuracyPct, 87.5);
    // The length is the span from the first change (0) to the last (50).
    EXPECT_EQ(detail->summary.lengthMs, 50);
    // The character results are read straight from the table, and exactly one row is expected.
    sessions::Statement results(library->Database(),
                                "SELECT character, count, right, mean_error_units "
                                "FROM character_results WHERE session_id = ?");
    results.Bind(1, id);
    ASSERT_TRUE(results.Step());
    EXPECT_EQ(results.Text(0), "K");
    EXPECT_EQ(results.Integer(1), 3);
    EXPECT_EQ(results.Integer(2), 2);
    EXPECT_EQ(results.Real(3), 0.25);
    EXPECT_FALSE(results.Step());
}

// A reader takes the file as it is: it never makes, migrates, writes or
// sets one aside, and says why it cannot read one.
TEST_F(LibraryTest, AReaderLeavesTheFileAsItFindsIt) {
    auto nothing = sessions::Library::OpenToRead(LibraryPath());
    // The message is printed only if the assertion fails.
    EXPECT_TRUE(nothing->List().empty()) << "no file yet reads as an empty library";
    EXPECT_FALSE(std::filesystem::exists(LibraryPath()));

    struct Case {
        const char* what;
        std::function<void()> make;
        std::string failure;
    };
    // Each case makes a file both readers must refuse, paired with a piece of the message they
    // must give.
    const Case cases[] = {
        {"damaged", [&] { Dir.Write("sessions.sqlite", std::string(8192, 'x')); },
         "file is not a database"},
        {"older layout",
         [&] {
             sessions::Connection old(LibraryPath());
             // This leaves a file at layout 1, which a reader will not migrate.
             sessions::MigrateTo(old, 1);
         },
         "older layout (1)"},
        {"not a library", [&] { Dir.Write("sessions.sqlite", "x"); }, "holds no session library"},
        {"newer layout",
         [&] {
             sessions::Connection newer(LibraryPath());
             newer.Execute("PRAGMA user_version = 99");
         },
         "newer version"},
    };
    for (const Case& c : cases) {
        // Each case starts with no library file.
        std::filesystem::remove(LibraryPath());
        c.make();
        // A snapshot taken before both opens, checked afterwards byte for byte.
        const std::string before = Dir.Read("sessions.sqlite");
        // OpenToChange must refuse the same files with the same messages.
        for (const auto open : {&sessions::Library::OpenToRead, &sessions::Library::OpenToChange}) {
            try {
                open(LibraryPath());
                ADD_FAILURE() << c.what << ": opened";
            } catch (const std::exception& error) {
                EXPECT_NE(std::string(error.what()).find(c.failure), std::string::npos)
                    << c.what << ": " << error.what();
            }
        }
        EXPECT_EQ(Dir.Read("sessions.sqlite"), before) << c.what;
        // Neither opener may set the file aside under a ".damaged-" name.
        for (const auto& entry : std::filesystem::directory_iterator(Dir.Path("")))
            EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos)
                << c.what << ": " << entry.path();
    }

    std::filesystem::remove(LibraryPath());
    // The owner makes the file, so the reader and changer below open a valid, current library.
    const std::int64_t id = sessions::Library::OpenAsOwner(LibraryPath())
                                ->Import(fist::SynthesizeLog("E"), "e", 0, 0, summary::Summarize);
    // A reader's Delete throws, while one opened to change deletes.
    EXPECT_THROW(sessions::Library::OpenToRead(LibraryPath())->Delete(id), sessions::DatabaseError)
        << "a reader cannot write";
    EXPECT_TRUE(sessions::Library::OpenToChange(LibraryPath())->Delete(id));
}

// What can be no library (a folder, a pipe, whose opening would wait for a
// writer for ever) is refused at once, by readers and the owner alike.
TEST_F(LibraryTest, WhatIsNoFileIsRefusedAtOnce) {
    // Opening a named pipe for reading blocks until a writer appears, so it must be refused before
    // it is opened.
    ASSERT_EQ(::mkfifo(Dir.Path("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(Dir.Path("folder"));
    for (const std::string name : {"pipe", "folder"})
        for (const auto open : {&sessions::Library::OpenToRead, &sessions::Library::OpenToChange,
                                +[](const std::string& path) {
                                    return sessions::Library::OpenAsOwner(path);
                                }}) {
            try {
                open(Dir.Path(name));
                ADD_FAILURE() << name << ": opened";
            } catch (const std::runtime_error& error) {
                // Every opener gives this exact message for both the pipe and the folder.
                EXPECT_STREQ(error.what(), "it is not a file") << name;
            }
        }
}

// A file that is not a database is set aside whole, whatever its length:
// even one too short for SQLite to see anything in it is never written over.
TEST_F(LibraryTest, ADamagedFileIsSetAsideAndAFreshOneWorks) {
    // Both a one-byte file and an 8192-byte file must be set aside.
    for (const std::string& foreign : {std::string("x"), std::string(8192, 'x')}) {
        Dir.Write("short.sqlite", foreign);
        std::string aside;
        // The second argument receives the path the damaged file was moved to, and stays empty if
        // nothing was set aside.
        sessions::Library::OpenAsOwner(Dir.Path("short.sqlite"), &aside);
        ASSERT_FALSE(aside.empty()) << foreign.size() << " bytes";
        std::ifstream kept(aside, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), foreign);
        // Both files are removed, so the next round starts clean.
        std::filesystem::remove(aside);
        std::filesystem::remove(Dir.Path("short.sqlite"));
    }
    Dir.Write("sessions.sqlite", std::string(8192, 'x'));
    std::string aside;
    auto library = sessions::Library::OpenAsOwner(LibraryPath(), &aside);
    ASSERT_FALSE(aside.empty());
    // The set-aside name begins with the library path followed by ".damaged-".
    EXPECT_EQ(aside.rfind(LibraryPath() + ".damaged-", 0), 0u) << aside;
    std::ifstream kept(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), std::string(8192, 'x'))
        << "set aside as it was, never deleted";
    // The fresh library left in its place takes imports as usual.
    library->Import(fist::SynthesizeLog("E"), "e", 0, 0, summary::Summarize);
    EXPECT_EQ(library->List().size(), 1u);
}

} // namespace

namespace {

// The characters keyed worst over the last sessions: a practice attempt's
// wrong characters first, then the timing; a session older than the last
// ones counts no more, nor does a character seen too seldom to judge.
TEST_F(LibraryTest, TheWeakestCharactersComeFromTheLastSessions) {
    auto library = sessions::Library::OpenAsOwner(LibraryPath());
    sessions::Connection& db = library->Database();
    // Inserts a closed practice session starting at `started` and returns its row id.
    const auto session = [&](std::int64_t started) {
        sessions::Statement insert(db, "INSERT INTO sessions(kind, state, started_utc_ms, "
                                       "utc_offset_s) VALUES('practice', 'closed', ?, 0)");
        insert.Bind(1, started).Run();
        return db.LastInsertId();
    };
    const auto result = [&](std::int64_t id, const char* character, int count, int right,
                            double error) {
        // The columns are session id, character, count, right and mean error, in the order read
        // back earlier.
        sessions::Statement insert(db, "INSERT INTO character_results VALUES(?, ?, ?, ?, ?)");
        insert.Bind(1, id).Bind(2, std::string_view(character)).Bind(3, std::int64_t{count});
        insert.Bind(4, std::int64_t{right}).Bind(5, error).Run();
    };
    // Q appears only in the session at time 0, the oldest of eleven.
    result(session(0), "Q", 5, 0, 1.0); // the oldest: every Q wrong
    for (int day = 1; day <= 10; ++day) {
        const std::int64_t id = session(day * 86'400'000LL);
        result(id, "T", 5, 3, 0.1); // two of five wrong
        result(id, "K", 5, 5, 0.5);
        result(id, "E", 5, 5, 0.1);
        // M, counted only twice, is too seldom seen to be judged.
        if (day == 10)
            result(id, "M", 2, 0, 2.0); // seen twice only
    }
    // The last ten sessions are days 1 to 10, which leaves Q out. T, with wrong characters, comes
    // first; K and E are always right and are ordered by mean error, 0.5 before 0.1.
    EXPECT_EQ(library->WeakestCharacters(10), (std::vector<std::string>{"T", "K", "E"}));
    // Taking eleven sessions brings in the oldest, so Q, wrong five times in five, comes first.
    EXPECT_EQ(library->WeakestCharacters(11), (std::vector<std::string>{"Q", "T", "K", "E"}));
}

} // namespace
