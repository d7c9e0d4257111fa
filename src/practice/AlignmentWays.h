// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace practice {

// How the alignment reached each cell, kept for the way back.

// The most marks a character keyed where the text has none is taken to
// have: the longest in use (the error's eight dits) and a stray one more.
// Longer runs joined by element spaces are marks too many one by one.
inline constexpr int kLongestExtraCharacter = 9;

// The states a cell at a character boundary is reached in: ending a run of
// characters missed, ending a run of characters keyed in addition, or any
// other way. A run goes on more cheaply than it starts, and the space after
// a run of characters missed is wanted as the run wants it.
enum class State : std::uint8_t { Other, MissedRun, ExtraRun };
inline constexpr std::size_t kStates = 3;
inline constexpr std::array<State, kStates> kAllStates = {State::Other, State::MissedRun,
                                                          State::ExtraRun};
constexpr std::size_t Index(State state) {
    return static_cast<std::size_t>(state);
}

// The ways into a cell: the last two into its MissedRun and ExtraRun
// states, the others into its Other state.
enum class From : std::uint8_t {
    None,
    Start,
    Match,
    MatchAfterMissing, // the elements of its character before it left out
    Extra,             // inside a character, or ending the one before a boundary
    ExtraLeading,      // starting the character after a boundary
    MissingElement,
    NotKeyed,
    MissedCharacter, // into the MissedRun state
    ExtraCharacter,  // into the ExtraRun state
};

// A cell's back-pointers, in two bytes: the way into its Other state and
// the state of the cell it came from, and the states the runs ending there
// came from (a run that goes on comes from the same state), with the marks
// of the last character of the run keyed in addition.
class Way {
public:
    Way() = default;
    Way(From kind, State otherFrom, State missedFrom, State extraFrom, int extraMarks)
        : bits_(static_cast<std::uint16_t>(static_cast<unsigned>(kind) | Index(otherFrom) << 4 |
                                           Index(missedFrom) << 6 | Index(extraFrom) << 8 |
                                           static_cast<unsigned>(extraMarks) << 10)) {}

    From Kind() const { return static_cast<From>(bits_ & 0x0f); }
    State OtherFrom() const { return static_cast<State>(bits_ >> 4 & 0x03); }
    State MissedFrom() const { return static_cast<State>(bits_ >> 6 & 0x03); }
    State ExtraFrom() const { return static_cast<State>(bits_ >> 8 & 0x03); }
    int ExtraMarks() const { return bits_ >> 10 & 0x0f; }

private:
    std::uint16_t bits_ = 0;
};
static_assert(kLongestExtraCharacter < 16);

} // namespace practice
