// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/MainWindowFixture.h"

#include "log/TextLog.h"
#include "render/RenderLog.h"
#include "support/FileSizeCap.h"
#include "ui/SoundRateMenu.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

namespace {

using namespace std::string_literals;

class LogFilesTest : public MainWindowFixture {
protected:
    // The box's whole text, for byte-for-byte comparison with files.
    std::string BoxText() { return Window->logText->toPlainText().toStdString(); }
    void Open(const std::string& path) {
        Dialogs.FilesToOpen.push_back(path);
        Window->openLogAction->trigger();
    }
    // Presses Cancel on the next progress box, as soon as it shows, and
    // keeps what the box said in ProgressLabel.
    void CancelProgressWhenShown() {
        // Polls every 5 ms through a timer that reschedules itself until a modal progress dialog
        // is active. The function lives in a member so the lambda can hand itself to the next
        // timer.
        cancelWhenShown_ = [this] {
            if (auto* progress =
                    qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) {
                // Kept before cancelling, since the dialog's label is gone once the operation
                // stops.
                ProgressLabel = progress->labelText().toStdString();
                progress->cancel();
            } else {
                QTimer::singleShot(5, cancelWhenShown_);
            }
        };
        QTimer::singleShot(0, cancelWhenShown_);
    }

    std::string ProgressLabel;

private:
    std::function<void()> cancelWhenShown_;
};

TEST_F(LogFilesTest, OpenThenSaveAsRoundTripsTheTextByteForByte) {
    // Includes a two-byte UTF-8 character and an empty last line, to show that neither is altered
    // on the way through the box.
    const std::string log = "0\t1\n120\t0\n240\t1\n600\t0\nnote: caf\xc3\xa9\n\n";
    Dir.Write("in.log", log);
    CreateWindow();
    Open(Dir.Path("in.log"));
    EXPECT_EQ(BoxText(), log);
    Dialogs.FilesToSave.push_back(Dir.Path("out.log"));
    Window->saveLogAsAction->trigger();
    EXPECT_EQ(Dir.Read("out.log"), log);
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(LogFilesTest, AMillionLinesOpenAndSaveWhole) {
    constexpr int kLines = 1'000'000;
    std::string log;
    for (int i = 0; i < kLines; ++i)
        log += std::to_string(i * 10) + (i % 2 ? "\t0\n" : "\t1\n");
    Dir.Write("big.log", log);
    CreateWindow();
    Open(Dir.Path("big.log"));
    EXPECT_EQ(Window->Lines().Count(), kLines);
    Dialogs.FilesToSave.push_back(Dir.Path("copy.log"));
    Window->saveLogAsAction->trigger();
    EXPECT_TRUE(Dir.Read("copy.log") == log);

    // Opening it again, cancelled part-way: the box is as it was.
    Window->logText->setPlainText(QStringLiteral("0\t1\n60\t0\n"));
    // Marked unmodified so the second Open asks no confirmation; none is scripted.
    Window->logText->document()->setModified(false);
    CancelProgressWhenShown();
    Open(Dir.Path("big.log"));
    EXPECT_EQ(BoxText(), "0\t1\n60\t0\n");
}

TEST_F(LogFilesTest, LineEndsOfOtherSystemsLoadAsLines) {
    // Bare CR ends lines, as on old Mac systems. The next file uses CRLF, as on Windows. Both must
    // load as two LF-ended lines.
    Dir.Write("cr.log", "0\t1\r120\t0\r");
    Dir.Write("crlf.log", "0\t1\r\n120\t0\r\n");
    CreateWindow();
    for (const char* name : {"cr.log", "crlf.log"}) {
        Open(Dir.Path(name));
        EXPECT_EQ(BoxText(), "0\t1\n120\t0\n") << name;
        EXPECT_EQ(Window->Lines().Count(), 2) << name;
    }
}

TEST_F(LogFilesTest, AFileThatIsNoTextIsRefusedAndTheBoxKeepsItsText) {
    struct Case {
        const char* name;
        std::string content; // nothing written for "missing.log"
        const char* reason;
    };
    // The s suffix keeps the embedded NUL; a plain string literal would end at it.
    const Case cases[] = {
        {"nul.log", "0\t1\n\0\n120\t0\n"s, "it is not a text file: it holds NUL bytes"},
        {"latin1.log", "0\t1\ncaf\xe9\n", "it is not UTF-8 text"},
        {"missing.log", "", "No such file or directory"},
    };
    CreateWindow();
    const std::string before = BoxText();
    for (const Case& c : cases) {
        // The missing case writes nothing, so the open fails with the system's own reason.
        if (std::string(c.name) != "missing.log")
            Dir.Write(c.name, c.content);
        Messages.Shown.clear();
        Open(Dir.Path(c.name));
        EXPECT_EQ(BoxText(), before) << c.name;
        ASSERT_EQ(Messages.Shown.size(), 1u) << c.name;
        EXPECT_EQ(Messages.Shown[0].text,
                  "Unable to open " + Dir.Path(c.name) + " (" + c.reason + ")");
    }
}

TEST_F(LogFilesTest, AChangedLogIsReplacedOnlyWhenTheUserSaysSo) {
    Dir.Write("a.log", "0\t1\n60\t0\n");
    CreateWindow();
    // The text the window starts with may go without a question.
    Open(Dir.Path("a.log"));
    // Only the file question is asked: the starting text counts as nothing to lose.
    EXPECT_TRUE(Dialogs.Questions.size() == 1 && Dialogs.Questions[0].kind == "open");

    Window->logText->appendPlainText("120\t1");
    Dialogs.Questions.clear();
    Dialogs.Confirmations = {false};
    Window->openLogAction->trigger();
    ASSERT_EQ(Dialogs.Questions.size(), 1u); // no file was asked for
    EXPECT_EQ(Dialogs.Questions[0].kind, "confirm");
    // appendPlainText starts a new block. After the text's final newline, that leaves an empty
    // line before 120.
    EXPECT_EQ(BoxText(), "0\t1\n60\t0\n\n120\t1");

    Dialogs.Confirmations = {true};
    Open(Dir.Path("a.log"));
    EXPECT_EQ(BoxText(), "0\t1\n60\t0\n");

    // Saved, it is no longer changed.
    Window->logText->appendPlainText("120\t1");
    Dialogs.FilesToSave.push_back(Dir.Path("b.log"));
    Window->saveLogAsAction->trigger();
    Dialogs.Questions.clear();
    // Saving cleared the modified flag, so only the file question comes.
    Open(Dir.Path("a.log"));
    EXPECT_EQ(Dialogs.Questions.size(), 1u);
}

TEST_F(LogFilesTest, AFailedSaveSaysWhyAndTheLogStaysChanged) {
    CreateWindow();
    Window->logText->appendPlainText("120\t1");
    const std::string path = Dir.Path("no-such-folder/out.log");
    Dialogs.FilesToSave.push_back(path);
    Window->saveLogAsAction->trigger();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].text.rfind("Unable to write to " + path + " (", 0), 0u);
    EXPECT_TRUE(Window->logText->document()->isModified());
}

TEST_F(LogFilesTest, TheLastFolderIsKeptInASectionOfItsOwn) {
    std::filesystem::create_directory(Dir.Path("logs"));
    Dir.Write("logs/a.log", "0\t1\n60\t0\n");
    CreateWindow();
    Open(Dir.Path("logs/a.log"));
    DestroyWindow();
    // After the sections and keys there were before, as they were.
    const std::string settings = Dir.Read("Tappolog.ini");
    // The file is expected to end with the last folder in its own [log] section, after the keys
    // that were there before.
    const std::string section = "realmon=1\n[log]\nfolder=" + Dir.Path("logs") + "\n";
    EXPECT_EQ(settings.rfind("[main]\n", 0), 0u) << settings;
    // std::min keeps substr in range if the settings file is shorter than the expected section.
    EXPECT_EQ(settings.substr(settings.size() - std::min(settings.size(), section.size())),
              section);

    CreateWindow();
    Dialogs.Questions.clear();
    // Cancelled because no file is scripted. Only the folder the dialog was offered matters.
    Window->saveLogAsAction->trigger(); // cancelled
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(Dialogs.Questions[0].folder, Dir.Path("logs"));
}

TEST_F(LogFilesTest, ExportWritesTheSoundAndACancelLeavesNoFile) {
    CreateWindow();
    Dialogs.FilesToSave.push_back(Dir.Path("short.wav"));
    Window->exportSoundAction->trigger();
    EXPECT_EQ(Dir.Read("short.wav").substr(0, 4), "RIFF");
    EXPECT_TRUE(Messages.Shown.empty());

    // Hours of keying, cancelled as soon as the progress shows.
    std::string log;
    // 20,000 one-second marks every two seconds. The last release falls at 39,999,000 ms, which
    // gives the 11.1 hours in the label.
    for (int i = 0; i < 20'000; ++i)
        log += std::to_string(i * 2000) + "\t1\n" + std::to_string(i * 2000 + 1000) + "\t0\n";
    Window->logText->setPlainText(QString::fromStdString(log));
    CancelProgressWhenShown();
    Dialogs.FilesToSave.push_back(Dir.Path("long.wav"));
    Window->exportSoundAction->trigger();
    EXPECT_EQ(ProgressLabel, "Writing 11.1 hours of sound, about 3.8 GB…");
    EXPECT_FALSE(Dir.Exists("long.wav"));
    EXPECT_EQ(Dir.Entries(), 1u); // short.wav: nothing left behind
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(LogFilesTest, ExportWritesAtTheRateChosenWhichIsKeptInTheLogSection) {
    // A WAV's rate, from its header.
    const auto rateOf = [this](const std::string& name) {
        const std::string wav = Dir.Read(name);
        EXPECT_GE(wav.size(), 28u);
        std::uint32_t rate = 0;
        // Bytes 24 to 27 of a WAV header hold the sample rate in little-endian order, so they are
        // read from 27 down.
        for (int i = 3; i >= 0; --i)
            rate = rate << 8 | static_cast<unsigned char>(wav[24 + std::size_t(i)]);
        return rate;
    };
    CreateWindow();
    ui::SoundRateMenu& rates = *Window->SoundRateChoice();
    EXPECT_EQ(rates.Rate(), 48000);
    const auto rate44100 =
        std::find_if(rates.rateActions.begin(), rates.rateActions.end(),
                     [](QAction* action) { return action->text() == "44100 Hz"; });
    ASSERT_NE(rate44100, rates.rateActions.end());
    (*rate44100)->trigger();
    Dialogs.FilesToSave.push_back(Dir.Path("cd.wav"));
    Window->exportSoundAction->trigger();
    EXPECT_TRUE(Messages.Shown.empty());
    EXPECT_EQ(rateOf("cd.wav"), 44100u);
    DestroyWindow();
    const std::string settings = Dir.Read("Tappolog.ini");
    EXPECT_NE(settings.find("soundrate=44100\n", settings.find("[log]\n")), std::string::npos)
        << settings;

    // Read back; a rate typed into the file that the menu does not offer is
    // offered then; one out of range leaves the default.
    for (const auto& [written, shown] :
         {std::pair{44100, 44100}, {12345, 12345}, {500000, 48000}}) {
        SCOPED_TRACE(written);
        Dir.Write("Tappolog.ini", "[log]\nsoundrate=" + std::to_string(written) + "\n");
        CreateWindow();
        EXPECT_EQ(Window->SoundRateChoice()->Rate(), shown);
        const auto checked = std::count_if(Window->SoundRateChoice()->rateActions.begin(),
                                           Window->SoundRateChoice()->rateActions.end(),
                                           [](QAction* action) { return action->isChecked(); });
        // Whatever was read, the menu shows exactly one rate checked.
        EXPECT_EQ(checked, 1);
        DestroyWindow();
    }
}

TEST_F(LogFilesTest, ImportSoundPutsTheKeyingHeardIntoTheBox) {
    const std::string log = "0\t1\n180\t0\n240\t1\n300\t0\n360\t1\n540\t0\n1500\t1\n1560\t0\n";
    // Renders the log to a 44100 Hz WAV to import. The assertion takes a false or empty result as
    // success.
    ASSERT_FALSE(render::RenderLogToFile(keylog::TextLog(log), Dir.Path("keying.wav"), 44100));
    CreateWindow();
    const std::string before = BoxText();
    // A file that is no sound, then one without a tone: said so, the box kept.
    Dir.Write("notes.wav", "not a sound file");
    Dialogs.FilesToOpen.push_back(Dir.Path("notes.wav"));
    Window->importSoundAction->trigger();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    // rfind at position 0 checks the prefix only, because the reason after it comes from the sound
    // reader.
    EXPECT_EQ(Messages.Shown[0].text.rfind("Unable to read " + Dir.Path("notes.wav") + " (", 0), 0u)
        << Messages.Shown[0].text;
    EXPECT_EQ(BoxText(), before);

    Dialogs.FilesToOpen.push_back(Dir.Path("keying.wav"));
    Window->importSoundAction->trigger();
    EXPECT_EQ(Messages.Shown.size(), 1u);
    // The sound's marks, as the renderer plays them in whole cycles of the
    // tone: each line within a millisecond of the log's.
    std::istringstream want(log), got(BoxText());
    long wantMs = 0, gotMs = 0;
    int wantState = 0, gotState = 0, lines = 0;
    while (want >> wantMs >> wantState) {
        ASSERT_TRUE(got >> gotMs >> gotState) << BoxText();
        EXPECT_EQ(gotState, wantState);
        // A tolerance of one millisecond allows for marks rounded to whole cycles of the tone.
        EXPECT_NEAR(gotMs, wantMs, 1) << BoxText();
        ++lines;
    }
    EXPECT_EQ(lines, 8);
    EXPECT_FALSE(got >> gotMs) << "no line more";
    EXPECT_TRUE(Window->logText->document()->isModified()) << "no log file holds it yet";

    // Changed and not saved: asked first, as Open asks; no, and nothing changes.
    const std::string imported = BoxText();
    Dialogs.Questions.clear();
    Window->importSoundAction->trigger();
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(Dialogs.Questions[0].kind, "confirm");
    EXPECT_EQ(BoxText(), imported);
}

TEST_F(LogFilesTest, ExportRefusesASoundLongerThanTheLimitSayingHowLong) {
    CreateWindow();
    // A time at the 32-bit end, as a damaged log may hold.
    Window->logText->setPlainText(QStringLiteral("0\t1\n2147483647\t0\n"));
    Dialogs.FilesToSave.push_back(Dir.Path("stray.wav"));
    const std::size_t before = Dir.Entries();
    {
        // The cap is in force only while the export runs and is released at the end of the block.
        const testing_support::FileSizeCap cap;
        Window->exportSoundAction->trigger();
    }
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].text,
              "Unable to export: the sound would last 596.5 hours (about 206 GB), longer than the "
              "12 hours Export Sound writes at most (tappolog render --max-hours writes longer "
              "ones)");
    EXPECT_FALSE(Dir.Exists("stray.wav"));
    // Counting entries catches any leftover file, whatever its name.
    EXPECT_EQ(Dir.Entries(), before) << "no temporary file either";
}

} // namespace
