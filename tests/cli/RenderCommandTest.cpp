// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The render tool as a user runs it: what it refuses before it writes
// anything, and how it ends when a signal asks it to.
#include "cli/CommandLine.h"
#include "render/RenderPlan.h"
#include "render/SoundFile.h"
#include "support/FileSizeCap.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::RunTool;
using testing_support::ToolOutcome;

using testing_support::FileSizeCap;
using testing_support::TempDir;

// A log of one short tone and another that ends at lastMs.
std::string LogEndingAt(std::int64_t lastMs) {
    // Each line is a time in milliseconds, a tab, then 1 or 0. LogEndingAt(5000) gives
    // "0\t1\n100\t0\n4900\t1\n5000\t0\n".
    return "0\t1\n100\t0\n" + std::to_string(lastMs - 100) + "\t1\n" + std::to_string(lastMs) +
           "\t0\n";
}

// 3600 seconds times 1000 milliseconds.
constexpr std::int64_t kMsPerHour = 3'600'000;

// Each test gets a fresh temporary directory, so Entries() counts only the files that this test
// and the tool made.
class RenderCommandTest : public ::testing::Test {
protected:
    // Stores the content under the name and returns the full path that is passed to the tool.
    std::string Write(const std::string& name, const std::string& content) {
        Dir.Write(name, content);
        return Dir.Path(name);
    }
    TempDir Dir;
};

// The error must be a single line with the "tappolog: " prefix, and nothing may be written to
// standard output.
void ExpectOneLine(const ToolOutcome& outcome) {
    EXPECT_EQ(outcome.err.rfind("tappolog: ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
    EXPECT_EQ(outcome.out, "");
}

// An output that is the input, under its name or another, would lose the
// input: render and listen refuse it and leave the file as it was.
TEST_F(RenderCommandTest, AnOutputThatIsTheInputIsRefusedAndTheInputKept) {
    const std::string log = "0\t1\n100\t0\n";
    const std::string path = Write("keyed.wav", log);
    // other.wav is a symbolic link to keyed.wav, so the second case names the input under a
    // different path and a comparison of the strings alone would not catch it.
    std::filesystem::create_symlink(path, Dir.Path("other.wav"));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"render", path, "-o", path},
          std::vector<std::string>{"render", path, "-o", Dir.Path("other.wav")},
          std::vector<std::string>{"listen", path, "-o", path}}) {
        const ToolOutcome outcome = RunTool(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments[0];
        EXPECT_NE(outcome.err.find("cannot write"), std::string::npos) << outcome.err;
        ExpectOneLine(outcome);
        // The input must keep its exact bytes after each refused command.
        EXPECT_EQ(Dir.Read("keyed.wav"), log) << arguments[0];
    }
}

// The log path does not exist, so a message about the rate together with an empty directory shows
// that the rate is checked before the input is opened or any output is made.
TEST_F(RenderCommandTest, ARateItCannotWriteIsAUsageErrorAboutTheRate) {
    // The log is not there: the rate is refused before anything is read.
    const std::string log = Dir.Path("missing.log");
    const struct {
        const char* rate;
        const char* target;
        std::string message;
    } cases[] = {
        {"200000", "out.wav",
         "tappolog: --rate 200000: the sample rate must be from 8000 to 192000 Hz (see tappolog "
         "--help)\n"},
        {"100", "out.wav", "tappolog: --rate 100: the sample rate must be"},
        {"7999", "out.flac", "tappolog: --rate 7999: the sample rate must be"},
        {"40000", "out.mp3", "tappolog: --rate 40000: an MP3 file holds only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " Hz to " + c.target);
        // A format the sound library cannot write, as reported by a return of 0, is skipped rather
        // than counted as a failure.
        if (render::SoundFormatFor(c.target, render::kDefaultRate) == 0)
            continue; // this library writes no such file
        const ToolOutcome outcome =
            RunTool({"render", log, "-o", Dir.Path(c.target), "--rate", c.rate});
        EXPECT_EQ(outcome.status, 2);
        // Compares a prefix of the error, so the shorter messages need not repeat the range text.
        EXPECT_EQ(outcome.err.substr(0, c.message.size()), c.message);
        ExpectOneLine(outcome);
        // The directory must stay empty: no output file and no temporary file.
        EXPECT_EQ(Dir.Entries(), 0u);
    }
}

// The length is checked before any sample is written. The stray log ends at 2147483647 ms, the
// largest 32-bit signed value, which is 596.5 hours. The long log ends at 45,000,000 ms, which is
// 12.5 hours and just over the 12-hour default. A limit of 0.001 hours is 3.6 seconds.
TEST_F(RenderCommandTest, ASoundLongerThanTheLimitIsRefusedUpFrontSayingHowLong) {
    const std::string stray = Write("stray.log", "0\t1\n2147483647\t0\n");
    const std::string twelveAndAHalf = Write("long.log", LogEndingAt(kMsPerHour * 25 / 2));
    const std::string fiveSeconds = Write("short.log", LogEndingAt(5000));
    const std::string out = Dir.Path("out.wav");
    const std::string refused = "tappolog: cannot write " + out + ": the sound would last ";
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"render", stray, "-o", out},
         refused + "596.5 hours (about 206 GB), longer than the limit of 12 hours "
                   "(--max-hours raises it)\n"},
        {{"render", twelveAndAHalf, "-o", out},
         refused + "12.5 hours (about 4.3 GB), longer than the limit of 12 hours "
                   "(--max-hours raises it)\n"},
        {{"render", fiveSeconds, "-o", out, "--max-hours", "0.001"},
         refused + "5.1 seconds (about 485 kB), longer than the limit of 3.6 seconds "
                   "(--max-hours raises it)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const FileSizeCap cap;
        const ToolOutcome outcome = RunTool(c.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, c.message);
        // Only the three logs remain, so nothing was created for out.wav.
        EXPECT_EQ(Dir.Entries(), 3u) << "the logs alone";
    }

    // Raised, the same limit lets the log through.
    const ToolOutcome written = RunTool({"render", fiveSeconds, "-o", out, "--max-hours", "0.01"});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(Dir.Read("out.wav").substr(0, 4), "RIFF");
}

// The disk check can only be seen where the disk has less free space than a render needs; f_bavail
// times f_frsize is the free space open to an ordinary user.
TEST_F(RenderCommandTest, AWavThatWouldNotFitTheDiskIsRefusedUpFront) {
    struct statvfs status {};
    ASSERT_EQ(::statvfs(Dir.Path("").c_str(), &status), 0);
    // The longest log, at 96000 Hz, needs 412 GB.
    if (double(status.f_bavail) * double(status.f_frsize) > 400e9)
        GTEST_SKIP() << "more room on this disk than a keying log can fill";
    const std::string stray = Write("stray.log", "0\t1\n2147483647\t0\n");
    const std::string out = Dir.Path("out.wav");
    const FileSizeCap cap;
    const ToolOutcome outcome =
        RunTool({"render", stray, "-o", out, "--rate", "96000", "--max-hours", "1000"});
    EXPECT_EQ(outcome.status, 2);
    const std::string says =
        "tappolog: cannot write " + out + ": No space left on device (it needs about 412 GB, ";
    EXPECT_EQ(outcome.err.substr(0, says.size()), says);
    EXPECT_TRUE(outcome.err.ends_with(" is free)\n")) << outcome.err;
    ExpectOneLine(outcome);
    // Only stray.log is left.
    EXPECT_EQ(Dir.Entries(), 1u);
}

TEST_F(RenderCommandTest, TheLimitMustBeAFiniteNumberOfHoursAboveZero) {
    const std::string log = Write("in.log", LogEndingAt(1000));
    // Zero, a negative, NaN, the infinities, an overflowing 1e999, a non-number, an empty string
    // and a trailing unit must all be refused before any output is created.
    for (const char* hours : {"0", "-1", "nan", "inf", "-inf", "1e999", "abc", "", "12h"}) {
        SCOPED_TRACE(std::string("--max-hours '") + hours + "'");
        const ToolOutcome outcome =
            RunTool({"render", log, "-o", Dir.Path("out.wav"), "--max-hours", hours});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err.rfind("tappolog: --max-hours: ", 0), 0u) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with("(see tappolog --help)\n")) << outcome.err;
        ExpectOneLine(outcome);
        EXPECT_FALSE(Dir.Exists("out.wav"));
    }
    const ToolOutcome help = RunTool({"render", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--max-hours"), std::string::npos) << help.out;
}

// Counts calls to the test's own handler. It is atomic because a signal handler writes to it.
std::atomic<int> callerHandlerCalls{0};
// Given C linkage so that it matches the handler type that std::signal takes.
extern "C" void CallersHandler(int) {
    ++callerHandlerCalls;
}

// How a signal's handler stands: whose it is.
void (*HandlerOf(int signal))(int) {
    // With a null new action, sigaction only reads the current disposition and changes nothing.
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

// Runs the render tool while another thread sends the process signal as soon
// as the tool's temporary file shows in the target's folder. Returns the
// outcome and whether the signal was sent.
std::pair<ToolOutcome, bool> RenderAndSignal(const TempDir& dir, std::vector<std::string> arguments,
                                             int signal) {
    // A rise in the number of entries over this count means the tool has created its temporary
    // file, so the signal arrives while it is writing.
    const std::size_t before = dir.Entries();
    std::atomic<bool> finished{false};
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        // If the tool ends before any file appears, finished stops the polling and sent stays
        // false.
        while (!finished) {
            if (dir.Entries() > before) {
                ::kill(::getpid(), signal);
                sent = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const ToolOutcome outcome = RunTool(std::move(arguments));
    finished = true;
    // The thread is joined before returning because its lambda holds the local flags by reference.
    sender.join();
    return {outcome, sent.load()};
}

// Ten hours at 8000 Hz takes long enough that the signal lands partway through. The expected
// statuses are 128 plus the signal number: 2, 15 and 1 give 130, 143 and 129.
TEST_F(RenderCommandTest, ASignalStopsTheRenderingAndLeavesNoFile) {
    // Ten hours: rendering takes seconds, long enough for the signal to
    // come midway.
    const std::string log = Write("in.log", LogEndingAt(10 * kMsPerHour));
    const std::string out = Write("out.wav", "old");
    const struct {
        int signal;
        const char* name;
        int status;
    } cases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}, {SIGHUP, "SIGHUP", 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test's own handler is installed first, so the test can check that the tool puts it
        // back afterwards and does not pass the signal on to it.
        const auto previous = std::signal(c.signal, CallersHandler);
        callerHandlerCalls = 0;
        const auto [outcome, sent] =
            RenderAndSignal(Dir, {"render", log, "-o", out, "--rate", "8000"}, c.signal);
        EXPECT_TRUE(sent);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, "tappolog: stopped by " + std::string(c.name) + "; " + out +
                                   " was not written\n");
        // Two entries means in.log and the old out.wav, with no temporary file left.
        EXPECT_EQ(Dir.Entries(), 2u) << "no temporary file is left";
        EXPECT_EQ(Dir.Read("out.wav"), "old");
        EXPECT_EQ(HandlerOf(c.signal), &CallersHandler) << "the caller's handler is back";
        EXPECT_EQ(callerHandlerCalls, 0) << "the tool took the signal itself";
        // Puts back the handler that was in place before the case, so the next signal and later
        // tests start clean.
        std::signal(c.signal, previous);
    }
}

// Twenty minutes of log (an hour divided by 3). The ignored disposition is read before the
// previous one is restored, to check that the tool left SIG_IGN in place, then finished with
// status 0 and wrote a WAV file.
TEST_F(RenderCommandTest, ASignalTheCallerIgnoresStaysIgnored) {
    // As under nohup: a hangup does not stop the rendering.
    const std::string log = Write("in.log", LogEndingAt(kMsPerHour / 3));
    const std::string out = Dir.Path("out.wav");
    const auto previous = std::signal(SIGHUP, SIG_IGN);
    const auto [outcome, sent] =
        RenderAndSignal(Dir, {"render", log, "-o", out, "--rate", "8000"}, SIGHUP);
    EXPECT_TRUE(HandlerOf(SIGHUP) == SIG_IGN);
    std::signal(SIGHUP, previous);
    EXPECT_TRUE(sent);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Dir.Read("out.wav").substr(0, 4), "RIFF");
    EXPECT_EQ(Dir.Entries(), 2u);
}

} // namespace
