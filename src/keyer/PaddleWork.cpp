// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "keyer/PaddleWork.h"

#include "fist/MorseTiming.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace keyer {

namespace {

// A key-down this close to a read was started by that read: the log holds
// whole milliseconds, each edge the nearest to its exact time.
constexpr std::int64_t kReadToleranceMs = 1;

std::size_t Index(Paddle paddle) {
    return static_cast<std::size_t>(paddle);
}

// Walks the contacts once, window by window, for windows that begin in
// time order: whether both paddles were closed at some moment in each.
class SqueezeSweep {
public:
    explicit SqueezeSweep(const std::vector<ContactChange>& contacts) : contacts_(contacts) {}

    bool BothHeldWithin(std::int64_t fromMs, std::int64_t toMs) {
        // The state at the window's start, carried on from the last window.
        while (next_ < contacts_.size() && contacts_[next_].atMs <= fromMs) {
            closed_[Index(contacts_[next_].paddle)] = contacts_[next_].closed;
            ++next_;
        }
        std::array<bool, 2> closed = closed_;
        for (std::size_t i = next_; !(closed[0] && closed[1]); ++i) {
            if (i == contacts_.size() || contacts_[i].atMs >= toMs)
                return false;
            closed[Index(contacts_[i].paddle)] = contacts_[i].closed;
        }
        return true;
    }

private:
    const std::vector<ContactChange>& contacts_;
    std::size_t next_ = 0;
    std::array<bool, 2> closed_{};
};

} // namespace

std::vector<MarkTimes> MarksOf(std::span<const keylog::KeyChange> changes) {
    std::vector<MarkTimes> marks;
    bool down = false;
    for (const keylog::KeyChange& change : changes) {
        if (change.down && !down)
            marks.push_back({change.timeMs, change.timeMs});
        else if (!change.down && down)
            marks.back().upMs = change.timeMs;
        down = change.down;
    }
    if (down)
        marks.pop_back();
    return marks;
}

PaddleWork WorkOf(const std::vector<ContactChange>& contacts, const std::vector<MarkTimes>& marks,
                  const KeyerSettings& settings) {
    const KeyerSettings held = Clamped(settings);
    const double unit = fist::timing::UnitMs(held.wpm);
    const double space =
        fist::timing::WeightedElements(unit, held.weightPct, held.dahDitRatio).elementSpace;
    const auto spaceMs = static_cast<std::int64_t>(std::llround(space));

    PaddleWork work;
    work.marks = static_cast<int>(marks.size());
    SqueezeSweep sweep(contacts);
    for (const MarkTimes& mark : marks)
        if (sweep.BothHeldWithin(mark.downMs, mark.upMs + spaceMs))
            ++work.squeezed;

    const double ditMs = fist::timing::WeightedElements(unit, held.weightPct, held.dahDitRatio).dit;
    const double dahMs = ditMs * held.dahDitRatio;
    for (const ContactChange& change : contacts) {
        if (change.closed)
            continue;
        ++work.releases;
        // The last mark begun at or before the release, and the paddle
        // whose element it was (by its length).
        const auto after = std::upper_bound(
            marks.begin(), marks.end(), change.atMs,
            [](std::int64_t at, const MarkTimes& mark) { return at < mark.downMs; });
        if (after == marks.begin())
            continue;
        const auto mark = std::prev(after);
        const double length = static_cast<double>(mark->upMs - mark->downMs);
        const Paddle keyedBy = length > (ditMs + dahMs) / 2 ? Paddle::Dah : Paddle::Dit;
        if (keyedBy != change.paddle)
            continue;
        const bool startedByRead =
            mark != marks.begin() &&
            std::abs(mark->downMs - (std::prev(mark)->upMs + spaceMs)) <= kReadToleranceMs;
        if (startedByRead && static_cast<double>(change.atMs - mark->downMs) < unit)
            ++work.late;
        else if (change.atMs < mark->upMs)
            ++work.early;
    }
    return work;
}

std::vector<fist::Figure> PaddleFigures(const PaddleWork& work) {
    auto share = [](const char* label, const char* key, double value, int count, int of,
                    const char* counted) {
        fist::Figure figure;
        figure.label = label;
        figure.key = key;
        figure.value = value;
        figure.unit = "%";
        figure.note = std::to_string(count) + " of " + std::to_string(of) + " " + counted;
        return figure;
    };
    return {
        share("Squeezed marks", "squeezed_pct", work.SqueezedPct(), work.squeezed, work.marks,
              "marks"),
        share("Early releases", "early_release_pct", work.EarlyPct(), work.early, work.releases,
              "releases"),
        share("Late releases", "late_release_pct", work.LatePct(), work.late, work.releases,
              "releases"),
    };
}

} // namespace keyer
