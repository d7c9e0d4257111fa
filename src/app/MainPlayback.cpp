// Playback: the player places the keying log's tones ahead of time on the
// output's clock; a chain of steps, each set off by a one-shot timer, lets
// it walk on until the log has played.
#include "Main.h"

#include <QAction>
#include <QCheckBox>

namespace {

// The log as the player reads it: the text box's lines as they are now.
class MemoLogLines final : public LogLines {
public:
    explicit MemoLogLines(platform::TMemoLines lines) : FLines(lines) {}
    int Count() const override { return FLines.Count(); }
    std::string Line(int index) const override { return FLines.Strings(index); }

private:
    platform::TMemoLines FLines;
};

} // namespace

void TMainForm::StartPlay() {
    ClosePort();
    if (!FPlaying)
        FServices.Timers.beginPeriod();
    CancelPendingStep();
    FPlayer.Start(); // a restart cancels the tones of the earlier run not yet sounding
    FPlaying = true;
    miOpenPort->setEnabled(false);
    cbRealtimeMonitor->setEnabled(false);
    PlayStep(); // places what is due at once, and what the lookahead sees
    UpdateStatus();
}

void TMainForm::StopPlay() {
    if (FPlaying)
        FServices.Timers.endPeriod();
    CancelPendingStep();
    FPlayer.Stop(); // the tone sounding plays on; placed tones not yet sounding never do
    FPlaying = false;
    miOpenPort->setEnabled(true);
    cbRealtimeMonitor->setEnabled(true);
    UpdateStatus();
}

void TMainForm::CancelPendingStep() {
    if (FPlayTimer == platform::kNoTimer)
        return;
    // A timer that has fired already has posted its step: that one is passed over.
    if (!FServices.Timers.cancel(FPlayTimer))
        ++FStaleSteps;
    FPlayTimer = platform::kNoTimer;
}

void TMainForm::PlayTimerProc(const platform::HWND& Window) {
    platform::PostMessage(Window, WM_PLAYSTEP, 0, 0);
}

void TMainForm::PlayStep() {
    if (FStaleSteps > 0) {
        --FStaleSteps;
        return;
    }
    FPlayTimer = platform::kNoTimer; // this is its step
    if (!FPlaying)
        return;
    const Player::Step step = FPlayer.Walk(MemoLogLines(Lines()));
    if (step.finished) {
        StopPlay();
        return;
    }
    const platform::HWND window = Handle();
    FPlayTimer = FServices.Timers.startOneShot(step.nextInMs, [window] { PlayTimerProc(window); });
}
