// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/SessionJournal.h"
#include "fist/Synthesis.h"
#include "keyer/Keyer.h"
#include "log/TextLog.h"
#include "sessions/Library.h"
#include "sessions/SessionClosing.h"
#include "summary/KeyerJson.h"
#include "summary/SessionSummarizer.h"
#include "support/FileSizeCap.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using keylog::KeyChange;

// The changes of a keying log, as a recording hands them over.
std::vector<KeyChange> ChangesOf(const std::string& log) {
    std::vector<KeyChange> changes;
    const keylog::TextLog lines(log);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = lines.Line(i);
        const std::size_t tab = line.find('\t');
        changes.push_back({std::stoll(line.substr(0, tab)), line[tab + 1] == '1'});
    }
    return changes;
}

class SessionJournalTest : public ::testing::Test {
protected:
    std::string LibraryPath() const { return Dir.Path("sessions.sqlite"); }

    sessions::SessionJournal::Notice Noticed() {
        return [this](const std::string& notice) {
            std::lock_guard lock(mutex_);
            notices_.push_back(notice);
        };
    }
    std::vector<std::string> Notices() {
        std::lock_guard lock(mutex_);
        return notices_;
    }

    testing_support::TempDir Dir;
    std::mutex mutex_;
    std::vector<std::string> notices_;
};

TEST_F(SessionJournalTest, ARecordingIsKeptWithEveryChangeAndItsFigures) {
    const std::vector<KeyChange> keyed = ChangesOf(fist::SynthesizeLog("CQ DE K"));
    {
        sessions::SessionJournal journal(LibraryPath(), summary::Summarize, Noticed());
        journal.Begin({sessions::SessionKind::Recording, "straight key", "COM1", std::nullopt});
        for (const KeyChange& change : keyed)
            journal.Record(change.timeMs, change.down);
        ASSERT_TRUE(journal.Flush());
        // Committed while still open: what a killed program leaves.
        auto library = sessions::Library::OpenToRead(LibraryPath());
        const auto open = library->List();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0].state, sessions::SessionState::Open);
        EXPECT_EQ(library->KeyChangesOf(open[0].id), keyed);
        journal.End();
        ASSERT_TRUE(journal.Flush());
    }
    auto library = sessions::Library::OpenToRead(LibraryPath());
    const auto listed = library->List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].state, sessions::SessionState::Closed);
    EXPECT_EQ(listed[0].source, "straight key");
    EXPECT_EQ(listed[0].port, "COM1");
    EXPECT_EQ(listed[0].changes, static_cast<std::int64_t>(keyed.size()));
    ASSERT_TRUE(listed[0].wpm.has_value());
    EXPECT_NEAR(*listed[0].wpm, 20, 0.5);
    EXPECT_EQ(library->KeyChangesOf(listed[0].id), keyed);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(SessionJournalTest, APracticeAttemptKeepsItsDrillAndScore) {
    {
        sessions::SessionJournal journal(LibraryPath(), summary::Summarize, Noticed());
        journal.Begin({sessions::SessionKind::Practice, "straight key", "COM1",
                       sessions::DrillTaken{"text", 7, "CQ DE K"}});
        for (const KeyChange& change : ChangesOf(fist::SynthesizeLog("CQ K")))
            journal.Record(change.timeMs, change.down);
        journal.End();
    }
    auto library = sessions::Library::OpenToRead(LibraryPath());
    const auto detail = library->Find(library->List().at(0).id);
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(detail->summary.kind, sessions::SessionKind::Practice);
    ASSERT_TRUE(detail->summary.accuracyPct.has_value());
    EXPECT_NEAR(*detail->summary.accuracyPct, 60, 0.1); // C Q K of C Q D E K
    EXPECT_NE(detail->drillJson.find("\"CQ DE K\""), std::string::npos);
    EXPECT_NE(detail->scoreJson.find("DE missed"), std::string::npos);
}

// Two copies of the program at once: each keeps its own sessions whole.
// A keyer's session: the contacts as the keyer took them are kept beside
// its key changes, and its figures say how the paddles were worked; so too
// when the session is closed as interrupted.
TEST_F(SessionJournalTest, AKeyersSessionKeepsItsContactsAndHowThePaddlesWereWorked) {
    const keyer::KeyerSettings settings{.mode = keyer::Mode::IambicB, .wpm = 20};
    // A squeeze held a hair past a read: four marks in it, the last begun
    // late, and iambic B's one more after it.
    const std::vector<keyer::ContactChange> contacts{{keyer::Paddle::Dit, true, 0},
                                                     {keyer::Paddle::Dah, true, 10},
                                                     {keyer::Paddle::Dit, false, 500},
                                                     {keyer::Paddle::Dah, false, 500}};
    struct Changes final : keyer::EdgeSink {
        void KeyChanged(const keyer::KeyEdge& edge) override {
            if (changes.empty() || changes.back().down != edge.down)
                changes.push_back({edge.atMs, edge.down});
        }
        std::vector<KeyChange> changes;
    } keyed;
    keyer::Keyer keyer(settings);
    for (const keyer::ContactChange& contact : contacts)
        keyer.PaddleChanged(contact.paddle, contact.closed, contact.atMs, keyed);
    keyer.RunUntil(10'000, keyed);

    std::int64_t id = 0;
    {
        sessions::SessionJournal journal(LibraryPath(), summary::Summarize, Noticed());
        sessions::SessionStart start{sessions::SessionKind::Recording, "keyboard iambic-b", "",
                                     std::nullopt, summary::KeyerJson(settings)};
        journal.Begin(start);
        for (const keyer::ContactChange& contact : contacts)
            journal.RecordContact(static_cast<std::uint8_t>(contact.paddle), contact.closed,
                                  contact.atMs);
        for (const KeyChange& change : keyed.changes)
            journal.Record(change.timeMs, change.down);
        journal.End();
        ASSERT_TRUE(journal.Flush());
        id = journal.LastSessionId();
    }
    auto library = sessions::Library::OpenAsOwner(LibraryPath());
    EXPECT_EQ(library->KeyChangesOf(id), keyed.changes);
    const std::vector<keyer::ContactChange> kept = summary::MergeByTime(library->ContactsOf(id));
    ASSERT_EQ(kept.size(), contacts.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].paddle, contacts[i].paddle) << i;
        EXPECT_EQ(kept[i].closed, contacts[i].closed) << i;
        EXPECT_EQ(kept[i].atMs, contacts[i].atMs) << i;
    }
    const auto paddles = [&](std::int64_t session) {
        return nlohmann::json::parse(library->Find(session)->figuresJson).at("paddles");
    };
    EXPECT_EQ(paddles(id).at("marks"), 5);
    EXPECT_EQ(paddles(id).at("squeezed_pct"), 80.0);
    EXPECT_EQ(paddles(id).at("late_release_pct"), 50.0);

    // The same left open by a program that is gone.
    library->Database().Execute(
        "UPDATE sessions SET state = 'open', figures = NULL, writer_pid = 0, writer_start = 0");
    ASSERT_EQ(library->CloseInterrupted(summary::Summarize), std::vector<std::int64_t>{id});
    EXPECT_EQ(paddles(id).at("late_release_pct"), 50.0);
}

// A library file replaced while recording (set aside by another copy of the
// program, then a damaged file in its place): a reader reports it and
// leaves it where it is; the journal alone sets it aside, and the session
// under way is kept whole in the file the readers read.
TEST_F(SessionJournalTest, ALibraryReplacedWhileRecordingKeepsTheWholeSessionWhereReadersRead) {
    const std::vector<KeyChange> keyed = ChangesOf(fist::SynthesizeLog("CQ DE K"));
    const std::size_t half = keyed.size() / 2;
    const std::string moved = LibraryPath() + ".moved";
    {
        sessions::SessionJournal journal(LibraryPath(), summary::Summarize, Noticed());
        journal.Begin({sessions::SessionKind::Recording, "straight key", "COM1", std::nullopt});
        for (std::size_t i = 0; i < half; ++i)
            journal.Record(keyed[i].timeMs, keyed[i].down);
        ASSERT_TRUE(journal.Flush());

        // Set aside as the program does it: the write-ahead log goes with it.
        for (const char* part : {"", "-wal", "-shm"})
            if (std::filesystem::exists(LibraryPath() + part))
                std::filesystem::rename(LibraryPath() + part, moved + part);
        const std::string damaged(8192, 'x');
        Dir.Write("sessions.sqlite", damaged);
        EXPECT_THROW(sessions::Library::OpenToRead(LibraryPath()), sessions::DatabaseError);
        EXPECT_EQ(Dir.Read("sessions.sqlite"), damaged) << "a reader leaves the file alone";
        for (const auto& entry : std::filesystem::directory_iterator(Dir.Path("")))
            EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos)
                << entry.path();

        for (std::size_t i = half; i < keyed.size(); ++i)
            journal.Record(keyed[i].timeMs, keyed[i].down);
        ASSERT_TRUE(journal.Flush());
        journal.End();
        ASSERT_TRUE(journal.Flush());
    }
    auto library = sessions::Library::OpenToRead(LibraryPath());
    const auto listed = library->List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].state, sessions::SessionState::Closed);
    EXPECT_EQ(library->KeyChangesOf(listed[0].id), keyed) << "the whole session, not its end";
    EXPECT_EQ(sessions::Library::OpenToRead(moved)->List().size(), 1u)
        << "the moved file keeps what it had";
    const auto notices = Notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].find("was moved or replaced"), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find("could not be read: it was kept as"), std::string::npos)
        << notices[1];
}

TEST_F(SessionJournalTest, TwoWritersAtOnceLoseNothing) {
    const std::vector<KeyChange> keyed = ChangesOf(fist::SynthesizeLog("PARIS PARIS PARIS"));
    {
        sessions::SessionJournal first(LibraryPath(), summary::Summarize, Noticed());
        sessions::SessionJournal second(LibraryPath(), summary::Summarize, Noticed());
        first.Begin({});
        second.Begin({});
        for (const KeyChange& change : keyed) {
            first.Record(change.timeMs, change.down);
            second.Record(change.timeMs, change.down);
        }
        first.End();
        second.End();
    }
    auto library = sessions::Library::OpenToRead(LibraryPath());
    const auto listed = library->List();
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& session : listed) {
        EXPECT_EQ(session.state, sessions::SessionState::Closed);
        EXPECT_EQ(library->KeyChangesOf(session.id), keyed);
    }
}

// A folder that cannot be written (here a file stands where it should be,
// which not even root writes into): one notice, the changes wait in
// memory, and once it can be written they are all kept.
TEST_F(SessionJournalTest, ALibraryThatCannotBeWrittenIsTriedAgainAndNothingIsLost) {
    const std::string folder = Dir.Path("blocked");
    Dir.Write("blocked", "not a folder");
    const std::string path = folder + "/sessions.sqlite";
    const std::vector<KeyChange> keyed = ChangesOf(fist::SynthesizeLog("TEST"));
    {
        sessions::SessionJournal journal(path, summary::Summarize, Noticed());
        journal.Begin({});
        for (const KeyChange& change : keyed)
            journal.Record(change.timeMs, change.down);
        EXPECT_FALSE(journal.Flush());
        EXPECT_FALSE(journal.Flush());
        ASSERT_EQ(Notices().size(), 1u) << "told once";
        EXPECT_NE(Notices()[0].find("cannot be opened"), std::string::npos) << Notices()[0];
        std::filesystem::remove(folder);
        std::filesystem::create_directory(folder);
        EXPECT_TRUE(journal.Flush());
        journal.End();
    }
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_NE(Notices()[1].find("is written again"), std::string::npos);
    auto library = sessions::Library::OpenToRead(path);
    ASSERT_EQ(library->List().size(), 1u);
    EXPECT_EQ(library->KeyChangesOf(library->List()[0].id), keyed);
}

// A full disk (here: files may grow no more) while recording: one notice,
// the changes wait in memory, and once there is room they are all kept.
TEST_F(SessionJournalTest, AFullDiskLosesNothingOnceThereIsRoomAgain) {
    std::vector<KeyChange> keyed;
    for (std::int64_t n = 0; n < 200'000; ++n)
        keyed.push_back({60 * n, n % 2 == 0});
    sessions::SessionJournal journal(LibraryPath(), summary::Summarize, Noticed());
    journal.Begin({});
    ASSERT_TRUE(journal.Flush());
    {
        // Room for the library's first pages, none for 200,000 changes in
        // either of its files (the write-ahead log is folded into the
        // database when the writer reopens it after a failure).
        testing_support::FileSizeCap full(64 << 10);
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            journal.Record(keyed[i].timeMs, keyed[i].down);
            // Bursts far below the queue's room, each drained before the next,
            // even by a writer slowed down by a sanitizer.
            if (i % 10'000 == 9'999)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_FALSE(journal.Flush());
        ASSERT_EQ(Notices().size(), 1u);
        EXPECT_NE(Notices()[0].find("cannot be written"), std::string::npos) << Notices()[0];
    }
    EXPECT_TRUE(journal.Flush());
    journal.End();
    ASSERT_TRUE(journal.Flush());
    EXPECT_EQ(journal.Lost(), 0u);
    auto library = sessions::Library::OpenToRead(LibraryPath());
    ASSERT_EQ(library->List().size(), 1u);
    EXPECT_EQ(library->KeyChangesOf(library->List()[0].id), keyed);
}

// A writer killed mid-recording keeps every change older than its last
// commit; the next start closes the session as interrupted.
TEST_F(SessionJournalTest, AKilledWriterKeepsAllButTheLastSecondAndIsClosedAsInterrupted) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sessions::SessionJournal journal(LibraryPath(), summary::Summarize,
                                         [](const std::string&) {});
        journal.Begin({sessions::SessionKind::Recording, "straight key", "COM1", std::nullopt});
        // A change every 10 ms, its time the real time since the start.
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t n = 0;; ++n) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * n));
            journal.Record(10 * n, n % 2 == 0);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    sessions::SessionJournal next(LibraryPath(), summary::Summarize, Noticed());
    ASSERT_TRUE(next.Flush());
    ASSERT_EQ(next.Interrupted().size(), 1u);
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_NE(Notices()[0].find("An interrupted recording was kept: session"), std::string::npos);
    auto library = sessions::Library::OpenToRead(LibraryPath());
    const auto detail = library->Find(next.Interrupted()[0]);
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(detail->summary.state, sessions::SessionState::Interrupted);
    const std::vector<KeyChange> kept = library->KeyChangesOf(detail->summary.id);
    ASSERT_FALSE(kept.empty());
    // 3 s of changes every 10 ms; the last second may be lost, no more.
    EXPECT_GE(kept.back().timeMs, 3000 - 1000 - 200) << "allowing for a slow start";
    for (std::size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i], (KeyChange{10 * static_cast<std::int64_t>(i), i % 2 == 0}))
            << "nothing missing or changed before the last kept change";
}

} // namespace
