// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "audio/ToneScheduler.h"
#include "log/LogSource.h"
#include "timing/Clock.h"

#include <cstdint>
#include <string>

namespace playback {

// Plays a keying log by placing its tones ahead of time on the mix clock.
//
// Log time 0 sounds kStartLatencyMs after Start() (or as soon after as the
// output allows, if its own latency is longer), and every key-down
// interval of the log sounds as one timed tone placed at (start + the line's
// time) on the output's own sample clock, so the tones keep the log's timing
// to the sample however late the walk runs. The walk reads the lines as it
// reaches them, up to kLookaheadMs ahead of the clock; a walk held up by less
// than that moves no tone and drops none. Held up longer, an interval that
// has already ended is dropped and one under way sounds at once, whole.
//
// Timing as playback has always read it: a line's time counts from Play, a
// time at or before 0 is due at once, a line earlier than the one before it
// is due with it, a line later than the lines after it holds them back, a
// line not in the format silences the interval after it, and a key-down
// with no line after it sounds nothing.
//
// Qt-free; the caller runs Walk() when the step it asked for falls due.
class Player {
public:
    static constexpr std::int64_t kLookaheadMs = 500;
    static constexpr std::int64_t kStartLatencyMs = 20;
    // Steps come at least this far apart: each places everything that has
    // come into the lookahead since the one before.
    static constexpr std::int64_t kMinStepMs = 25;

    // The clock is the one the output's published timing is read against.
    Player(audio::ToneScheduler& tones, const timing::Clock& clock)
        : tones_(tones), clock_(clock) {}

    // Starts at the first line, or starts again there: tones placed by the
    // earlier run that have not started are cancelled.
    void Start();
    // Cancels every placed tone that has not started; a tone sounding plays
    // to its end.
    void Stop();
    bool Playing() const { return playing_; }

    // One line as the walk reads it: the moment the state it sets begins
    // (never before the moment before it, which a time at or before 0 or a
    // line not in the format keeps) and that state: 1 key down, 0 key up,
    // -1 for a line not in the format, whose interval is silent.
    struct Reading {
        std::int64_t momentMs;
        int state;
    };
    static Reading Read(const std::string& line, std::int64_t momentBeforeMs);

    struct Step {
        bool finished;          // past the last line, its time come and every tone started
        std::uint32_t nextInMs; // when to walk again, if not finished
    };
    Step Walk(const keylog::LogSource& log);

    // Milliseconds of the mix clock since Start().
    std::int64_t ElapsedMs() const;
    // The mix sample at which a log time sounds.
    std::int64_t SampleOf(std::int64_t logTimeMs) const;
    // Tones placed by this run so far.
    std::uint64_t TonesPlaced() const { return placed_; }
    // Intervals dropped because the walk reached them after they had ended.
    std::uint64_t IntervalsMissed() const { return missed_; }

private:
    void PlaceInterval(std::int64_t fromMs, std::int64_t toMs);

    audio::ToneScheduler& tones_;
    const timing::Clock& clock_;
    bool playing_ = false;
    std::uint32_t group_ = 0;
    std::int64_t clockAtStart_ = 0;
    std::int64_t startSample_ = 0;
    std::uint64_t placed_ = 0;
    std::uint64_t missed_ = 0;
    std::int64_t lastStart_ = INT64_MIN / 2; // the latest start placed, in mix samples
    // The walk: the next line to read; the moment the state in force began
    // (log times below 0 count as 0, and no line is earlier than the one
    // before it); that state: 1 key down, 0 key up, -1 none or already placed.
    int index_ = 0;
    std::int64_t momentMs_ = 0;
    int state_ = -1;
};

} // namespace playback
