// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/MainWindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>

#include <algorithm>
#include <malloc.h>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kHeapIsOurs = false; // the sanitizers keep their own heap
#else
constexpr bool kHeapIsOurs = true;
#endif

// A key-down line every millisecond: every interval is a tone of 1 ms whose
// attack and release sound for about 3 ms, so tones overlap all the time,
// and hundreds are placed ahead at once.
class ToneFloodTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        UseManualAudio();
    }

    void SetFloodLog(int lines) {
        std::string log;
        for (int i = 0; i < lines; ++i)
            log += std::to_string(i) + "\t1\n";
        log += std::to_string(lines) + "\t0\n";
        Window->logText->setPlainText(QString::fromStdString(log));
    }

    // Plays the log to its end, a millisecond of sound at a time, and
    // returns the most tones placed or sounding at once.
    int PlayFlood() {
        int peak = 0;
        Window->playAction->trigger();
        while (!Timers.pendingDelays().empty()) {
            Capture.AdvanceMs(1);
            Timers.advance(1);
            QCoreApplication::processEvents();
            peak = std::max(peak, Audio.ActiveTones());
        }
        EXPECT_EQ(Window->statusLabel->text(), "Not opened");
        EXPECT_TRUE(AwaitTonesEnded());
        return peak;
    }
};

TEST_F(ToneFloodTest, EveryIntervalSoundsAndEverythingComesBackAfterTheLog) {
    CreateWindow();
    SetFloodLog(1500);
    PlayFlood(); // the first run leaves the caches of Qt and the C++ library filled
    const std::size_t heapBefore = mallinfo2().uordblks;
    const std::size_t tonesBefore = Capture.Tones().size();

    const int peak = PlayFlood();

    EXPECT_GT(peak, playback::Player::kLookaheadMs / 2) << "tones were placed well ahead";
    EXPECT_LE(peak, audio::ToneScheduler::kMaxTones);
    EXPECT_EQ(Capture.Tones().size() - tonesBefore, 1500u) << "one tone per interval";
    EXPECT_EQ(Audio.RefusedTones(), 0u);
    EXPECT_EQ(Audio.LateStarts(), 0u);
    EXPECT_EQ(Audio.ActiveTones(), 0);
    EXPECT_TRUE(Timers.pendingDelays().empty());
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
    if (kHeapIsOurs) {
        // The mixer allocates nothing per tone; a leak of even a few bytes
        // a tone elsewhere would show over 1500 tones. The capture's own
        // record of 1500 tones is allowed for.
        const std::size_t heapAfter = mallinfo2().uordblks;
        EXPECT_LE(heapAfter, heapBefore + 1500 * 160 + 32 * 1024) << "before " << heapBefore;
    }
}

} // namespace
