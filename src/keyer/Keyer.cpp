// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "keyer/Keyer.h"

#include "fist/MorseTiming.h"

#include <algorithm>
#include <cmath>

namespace keyer {

namespace {

// Rounds half away from zero: an exact boundary of 57.5 ms becomes an edge at 58.
std::int64_t Nearest(double ms) {
    return std::llround(ms);
}

} // namespace

// settings_ is declared before pending_, so pending_ starts as the clamped copy.
Keyer::Keyer(const KeyerSettings& settings) : settings_(Clamped(settings)), pending_(settings_) {}

void Keyer::Configure(const KeyerSettings& settings) {
    pending_ = Clamped(settings);
    TakeSettingsAtRest();
}

void Keyer::TakeSettingsAtRest() {
    if (phase_ == Phase::Rest && !output_)
        settings_ = pending_;
}

std::int64_t Keyer::NextDueMs() const {
    switch (phase_) {
    case Phase::Mark:
        return Nearest(markEndMs_);
    case Phase::Space:
        return Nearest(spaceEndMs_);
    case Phase::Rest:
        break;
    }
    return kNever;
}

void Keyer::RunUntil(std::int64_t untilMs, EdgeSink& sink) {
    // The strict comparison leaves a boundary due exactly at untilMs undone, so a paddle change at
    // that millisecond is recorded first and read at the space's end (rule 5).
    while (NextDueMs() < untilMs) {
        // max keeps the clock from going back when a due time is already behind it.
        nowMs_ = std::max(nowMs_, NextDueMs());
        if (phase_ == Phase::Mark)
            EndMark(sink);
        else
            EndSpace(sink);
    }
    nowMs_ = std::max(nowMs_, untilMs);
}

void Keyer::PaddleChanged(Paddle paddle, bool closed, std::int64_t atMs, EdgeSink& sink) {
    RunUntil(atMs, sink);
    // A change reported earlier than the latest time seen takes that latest time.
    atMs = nowMs_;
    const std::size_t index = Index(paddle);
    // Only an open-to-closed change is a press; a repeated closed report is not.
    const bool pressed = closed && !closed_[index];
    closed_[index] = closed;
    if (pressed)
        lastClosed_ = paddle;

    switch (settings_.mode) {
    case Mode::Straight:
        UpdateOutput(atMs, -1, sink);
        return;
    case Mode::Bug:
        if (paddle == Paddle::Dah) {
            UpdateOutput(atMs, -1, sink);
            return;
        }
        // A dit paddle pressed during an element starts nothing; it is read at that element
        // space's end.
        if (pressed && phase_ == Phase::Rest)
            StartElement(Paddle::Dit, static_cast<double>(atMs), sink);
        return;
    case Mode::IambicA:
    case Mode::IambicB:
    case Mode::Ultimatic:
        if (!pressed)
            return;
        if (phase_ == Phase::Rest)
            StartElement(paddle, static_cast<double>(atMs), sink);
        else if (paddle != element_)
            remembered_[index] = true;
        return;
    }
}

void Keyer::StartElement(Paddle paddle, double atMs, EdgeSink& sink) {
    // Speed, weighting and ratio come from pending_ at each element; the mode waits for rest.
    settings_.wpm = pending_.wpm;
    settings_.weightPct = pending_.weightPct;
    settings_.dahDitRatio = pending_.dahDitRatio;
    const fist::timing::ElementLengths lengths = fist::timing::WeightedElements(
        fist::timing::UnitMs(settings_.wpm), settings_.weightPct, settings_.dahDitRatio);
    element_ = paddle;
    phase_ = Phase::Mark;
    // Boundaries are kept in fractions of a millisecond and chained, so rounding never
    // accumulates. Example with a 57.6 ms dit from 0: mark ends 57.6 (edge at 58), space ends
    // 115.2, and the next dit starts at 115.2, not at 115.
    markEndMs_ = atMs + (paddle == Paddle::Dit ? lengths.dit : lengths.dah);
    spaceEndMs_ = markEndMs_ + lengths.elementSpace;
    remembered_ = {};
    // Iambic B remembers the opposite paddle when it is already held as the element starts.
    if (settings_.mode == Mode::IambicB)
        remembered_[Index(Opposite(paddle))] = closed_[Index(Opposite(paddle))];
    UpdateOutput(Nearest(atMs), Nearest(markEndMs_), sink);
}

void Keyer::EndMark(EdgeSink& sink) {
    phase_ = Phase::Space;
    UpdateOutput(Nearest(markEndMs_), -1, sink);
}

void Keyer::EndSpace(EdgeSink& sink) {
    Paddle next = Paddle::Dit;
    if (ChooseNext(next)) {
        // The next element starts at the exact space end, not the rounded time, which keeps the
        // run free of drift.
        StartElement(next, spaceEndMs_, sink);
        return;
    }
    // At rest, pending settings, a new mode among them, are taken unless a contact still holds the
    // key down.
    phase_ = Phase::Rest;
    TakeSettingsAtRest();
}

bool Keyer::ChooseNext(Paddle& next) const {
    const Paddle same = element_;
    const Paddle opposite = Opposite(element_);
    const bool sameHeld = closed_[Index(same)];
    const bool oppositeHeld = closed_[Index(opposite)];
    const bool oppositeRemembered = remembered_[Index(opposite)];
    switch (settings_.mode) {
    case Mode::IambicA:
    case Mode::IambicB:
        if (oppositeRemembered || oppositeHeld)
            next = opposite;
        else if (sameHeld)
            next = same;
        else
            return false;
        return true;
    case Mode::Ultimatic:
        if (oppositeRemembered)
            next = opposite;
        else if (sameHeld && oppositeHeld)
            next = lastClosed_;
        else if (sameHeld || oppositeHeld)
            next = sameHeld ? same : opposite;
        else
            return false;
        return true;
    case Mode::Bug:
        next = Paddle::Dit;
        // A bug keeps making dits for as long as the dit paddle stays closed.
        return closed_[Index(Paddle::Dit)];
    case Mode::Straight:
        break;
    }
    return false;
}

bool Keyer::ContactKeys() const {
    switch (settings_.mode) {
    case Mode::Straight:
        return closed_[Index(Paddle::Dit)];
    case Mode::Bug:
        return closed_[Index(Paddle::Dah)];
    default:
        // In the iambic and ultimatic modes no contact keys directly; only the mark does.
        return false;
    }
}

void Keyer::UpdateOutput(std::int64_t atMs, std::int64_t plannedUpMs, EdgeSink& sink) {
    const bool markOn = phase_ == Phase::Mark;
    const bool contact = ContactKeys();
    const bool down = markOn || contact;
    if (down != output_) {
        output_ = down;
        // A planned key-up goes with the edge only when the mark alone holds the key down.
        sink.KeyChanged({down, atMs, down && !contact ? plannedUpMs : -1});
    } else if (down && contact && markOn && plannedUpMs < 0) {
        // A bug's dah contact closed during a dit: the key stays down past
        // the dit's planned end.
        sink.KeyChanged({true, atMs, -1});
    }
    // TakeSettingsAtRest() itself also requires the Rest phase, so a key-up at a mark's end, which
    // begins the space, takes nothing.
    if (!down)
        TakeSettingsAtRest();
}

} // namespace keyer
