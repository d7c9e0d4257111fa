// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "keyer/KeyerSettings.h"

#include <array>
#include <cstdint>
#include <limits>

namespace keyer {

enum class Paddle : std::uint8_t { Dit, Dah };

// A change of the keyer's output, on the keyer's clock of whole
// milliseconds.
struct KeyEdge {
    bool down = false;
    std::int64_t atMs = 0;
    // For a key-down: when the keyer will let the key up, if that is
    // decided already (an element's mark); -1 when a contact decides it (a
    // straight or bug dah contact). A key-down while the key is down says
    // that the planned key-up no longer holds: a contact keeps the key down.
    std::int64_t plannedUpMs = -1;
};

// Told of each output change as the keyer makes it.
class EdgeSink {
public:
    virtual ~EdgeSink() = default;
    virtual void KeyChanged(const KeyEdge& edge) = 0;
};

// A paddle keyer as a state machine on a clock of whole milliseconds: the
// paddles' changes go in with their times, in time order, and the keyer's
// key-downs and key-ups come out. It keeps element lengths exact over any
// run (the element boundaries are computed in fractions of a millisecond
// and each edge is the nearest millisecond), so a long run keeps the set
// speed without drift. It never allocates, locks or blocks, and so can run
// inside an audio callback.
//
// The rules, for the iambic and ultimatic modes:
// 1. From rest, the first paddle closed starts its element at once, at the
//    time it closed.
// 2. An element is its mark (a dit, or a dah of ratio times the dit) and
//    then one element space; nothing shortens it, and settings changed
//    during it take effect with the next element.
// 3. While an element runs (its mark and its space), the opposite paddle is
//    remembered (paddle memory) when:
//    - iambic A and ultimatic: it closes during the element;
//    - iambic B: it closes during the element, or is held as the element
//      starts (a squeeze in progress).
// 4. At the end of the element space the paddles are read and the next
//    element chosen:
//    - iambic A and B: the opposite element when it is remembered or its
//      paddle is held; else the same element when its paddle is held; else
//      rest.
//    - ultimatic: the opposite element when it is remembered; else, with
//      both held, the element of the paddle closed last; else the element
//      of the one held; else rest.
//    So a squeeze alternates dits and dahs; releasing the squeeze during an
//    element ends with that element in iambic A and adds the opposite one
//    in iambic B (the paddle held as the element started is remembered).
// 5. A paddle changing at the very millisecond an element space ends counts
//    as read at that end.
// Bug: while the dit paddle is held the keyer makes dits (rules 1, 2 and a
// read at each space's end); the dah contact keys directly, in parallel.
// Straight: the dit contact keys directly.
class Keyer {
public:
    explicit Keyer(const KeyerSettings& settings = {});

    // Speed, weighting and ratio take effect from the next element; a new
    // mode once the keyer is at rest with the key up.
    void Configure(const KeyerSettings& settings);
    const KeyerSettings& Settings() const { return settings_; }

    // A paddle closed or opened at atMs. Everything due before atMs is done
    // first. A time before the latest seen is taken as the latest.
    void PaddleChanged(Paddle paddle, bool closed, std::int64_t atMs, EdgeSink& sink);
    // Does everything due before untilMs.
    void RunUntil(std::int64_t untilMs, EdgeSink& sink);

    // When the keyer next acts without a paddle changing; kNever at rest.
    std::int64_t NextDueMs() const;
    bool KeyDown() const { return output_; }
    // The latest time the keyer has seen.
    std::int64_t NowMs() const { return nowMs_; }
    bool Held(Paddle paddle) const { return closed_[Index(paddle)]; }

    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

private:
    enum class Phase : std::uint8_t { Rest, Mark, Space };

    static constexpr std::size_t Index(Paddle paddle) { return static_cast<std::size_t>(paddle); }
    static constexpr Paddle Opposite(Paddle paddle) {
        return paddle == Paddle::Dit ? Paddle::Dah : Paddle::Dit;
    }

    void StartElement(Paddle paddle, double atMs, EdgeSink& sink);
    void EndMark(EdgeSink& sink);
    void EndSpace(EdgeSink& sink);
    // The element the paddles ask for at the end of an element space.
    bool ChooseNext(Paddle& next) const;
    // Sets the output from the mark and the contacts that key directly;
    // tells the sink when it changes.
    void UpdateOutput(std::int64_t atMs, std::int64_t plannedUpMs, EdgeSink& sink);
    bool ContactKeys() const;
    void TakeSettingsAtRest();

    KeyerSettings settings_;
    KeyerSettings pending_;
    std::array<bool, 2> closed_{};
    std::array<bool, 2> remembered_{};
    Paddle lastClosed_ = Paddle::Dit;
    Phase phase_ = Phase::Rest;
    Paddle element_ = Paddle::Dit;
    double markEndMs_ = 0;  // exact, of the element under way
    double spaceEndMs_ = 0; // exact, of the element under way
    std::int64_t nowMs_ = std::numeric_limits<std::int64_t>::min();
    bool output_ = false;
};

} // namespace keyer
