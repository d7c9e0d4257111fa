// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "playback/Player.h"

#include "log/KeyingLog.h"
#include "tone/ToneSynthesis.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace playback {

namespace {
constexpr std::int64_t kSamplesPerMs = tone::kMixSamplesPerMs;
} // namespace

void Player::Start() {
    if (playing_)
        tones_.CancelPending(group_);
    group_ = tones_.NewGroup();
    // Log time 0 sounds the start latency after now, to the sample, when the
    // output says when its samples leave it; otherwise that far ahead of the
    // mix clock. Never before the next render could take it.
    const std::int64_t clock = tones_.ClockSample();
    const std::int64_t latency = kStartLatencyMs * kSamplesPerMs;
    const std::int64_t leaving =
        tones_.SampleLeavingAt(clock_.NowNs() + kStartLatencyMs * 1'000'000);
    startSample_ = leaving < 0 ? clock + latency : std::max(leaving, tones_.EarliestStart());
    // The walk's own time counts from here, so a tone is placed at least the
    // start latency before the clock reaches it, and elapsed starts at 0.
    clockAtStart_ = std::min(clock, startSample_ - latency);
    playing_ = true;
    placed_ = 0;
    missed_ = 0;
    lastStart_ = INT64_MIN / 2;
    index_ = 0;
    momentMs_ = 0;
    state_ = -1;
}

void Player::Stop() {
    if (playing_)
        tones_.CancelPending(group_);
    playing_ = false;
}

std::int64_t Player::ElapsedMs() const {
    return (tones_.ClockSample() - clockAtStart_) / kSamplesPerMs;
}

std::int64_t Player::SampleOf(std::int64_t logTimeMs) const {
    return startSample_ + logTimeMs * kSamplesPerMs;
}

void Player::PlaceInterval(std::int64_t fromMs, std::int64_t toMs) {
    // Reached only after it has wholly passed (the walk was held up longer
    // than the lookahead): sounding it now would stack it on the tones that
    // follow, so it is dropped. One that is under way sounds at once, whole.
    if (SampleOf(toMs) <= tones_.EarliestStart()) {
        ++missed_;
        return;
    }
    const auto durationMs = static_cast<std::int32_t>(
        std::min<std::int64_t>(toMs - fromMs, std::numeric_limits<std::int32_t>::max()));
    tones_.Place(SampleOf(fromMs), tone::PlanTimed(durationMs).SustainSamples(), group_);
    lastStart_ = std::max(lastStart_, SampleOf(fromMs));
    ++placed_;
}

Player::Reading Player::Read(const std::string& line, std::int64_t momentBeforeMs) {
    const std::optional<keylog::KeyChange> change = keylog::ReadKeyChange(line);
    if (!change)
        return {momentBeforeMs, -1};
    return {std::max<std::int64_t>(momentBeforeMs, change->timeMs), change->down ? 1 : 0};
}

Player::Step Player::Walk(const keylog::LogSource& log) {
    if (!playing_)
        return {true, 0};
    const std::int64_t elapsed = ElapsedMs();
    const std::int64_t horizon = elapsed + kLookaheadMs;
    for (;;) {
        const int count = log.Count();
        if (index_ > count)
            return {true, 0}; // lines taken away under the walk (Delete All): it ends now
        if (index_ == count) {
            // Past the last line: playback ends when that line's time has
            // come and every tone placed has started, so the end cancels
            // nothing that was to sound. Lines added meanwhile are walked then.
            const std::int64_t untilStarted =
                (lastStart_ + 1 - tones_.ClockSample() + kSamplesPerMs - 1) / kSamplesPerMs;
            const std::int64_t wait = std::max(momentMs_ - elapsed, untilStarted);
            if (wait <= 0)
                return {true, 0};
            return {false, static_cast<std::uint32_t>(std::min<std::int64_t>(
                               wait, std::numeric_limits<std::int32_t>::max()))};
        }
        const auto [moment, state] = Read(log.Line(index_), momentMs_);
        if (moment > momentMs_) {
            // The state in force ends at this line: a key-down interval is
            // now whole and is placed, once.
            if (state_ == 1)
                PlaceInterval(momentMs_, moment);
            state_ = -1;
            if (moment > horizon) {
                const std::int64_t untilInView = moment - kLookaheadMs - elapsed;
                return {false,
                        static_cast<std::uint32_t>(std::clamp<std::int64_t>(
                            untilInView, kMinStepMs, std::numeric_limits<std::int32_t>::max()))};
            }
        }
        momentMs_ = moment;
        state_ = state;
        ++index_;
    }
}

} // namespace playback
