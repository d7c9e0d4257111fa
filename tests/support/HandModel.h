// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// A seeded model of a human hand on a straight key. The benchmarks key their
// corpora with the faults of real sending drawn from it; the tests key
// exact rhythms with it (a unit that follows a function of time, an uneven
// hand, one space set by hand), so both read logs made the same way.
#include "practice/SeededRandom.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The drills' seeded numbers, drawn by hand so that the figures are the same
// on every machine, and normal ones besides.
class Random : public practice::SeededRandom {
public:
    using SeededRandom::SeededRandom;
    using SeededRandom::Uniform;
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    double Normal();
};

// How the speed wanders over the text: the unit goes from 0.77 to 1.3 times
// its nominal length (slowing down), the other way, or follows one slow sine
// between the two.
enum class Drift { None, SlowingDown, SpeedingUp, Wave };

struct Hand {
    double wpm = 20;          // nominal character speed (PARIS)
    double farnsworthWpm = 0; // overall speed with stretched gaps; 0: none
    double weightPct = 50;    // 100 * dit / (dit + element space)
    double dahDitRatio = 3;
    double jitter = 0; // each mark and space scaled by 1 + N(0, jitter)
    Drift drift = Drift::None;
    double wavePhase = 0;    // radians, for Drift::Wave
    double bounceChance = 0; // that a mark starts with a 1-3 ms bounce

    // Rhythms a test sets exactly instead of drawing them.
    //
    // Instead of the drift: the unit in ms at a moment of the log, asked as
    // each mark and space starts. Farnsworth spacing and weighting scale
    // with it as they do with the nominal unit.
    std::function<double(double atMs)> unitMsAt;
    // Every mark and every space alternately this share short and long, the
    // first of each short; marks and spaces are counted apart.
    double unevenness = 0;
    // The space before one mark (counted from 0 across the text) this many
    // units long, whatever its kind: a length the hand's rhythm leaves
    // alone, so neither its jitter nor its unevenness touches it.
    struct SetSpace {
        int beforeMark = -1; // none
        double units = 0;
    };
    SetSpace setSpace;
};

// The kinds of space as the hand means them.
enum class SpaceKind : std::uint8_t { None, Element, Character, Word };

// One mark as the hand meant and keyed it, and the space before it, beside
// the lengths its rhythm holds at that moment: a bench tells from them which
// marks and spaces the hand's own unsteadiness put past a boundary.
struct KeyedElement {
    bool dah = false;
    double ms = 0; // as keyed
    double ditMs = 0, dahMs = 0;
    SpaceKind spaceBefore = SpaceKind::None; // none before the first mark
    double spaceMs = 0;                      // as keyed
    double elementSpaceMs = 0, characterSpaceMs = 0, wordSpaceMs = 0;
    bool spaceSet = false; // Hand::setSpace, not the rhythm
};

struct KeyedLog {
    std::string log;       // "time<TAB>state" lines from 0
    double meanUnitMs = 0; // the true unit, averaged over the marks as keyed
    // The unit the gaps between characters and words are counted in: the
    // unit itself, or longer with Farnsworth spacing.
    double meanSpacingUnitMs = 0;
    // The dah:dit ratio as keyed: the dahs' mean over the dits' mean, drift
    // taken out. Jitter moves it off the hand's own ratio by chance.
    double keyedDahDitRatio = 0;
    int bounces = 0;
    std::vector<KeyedElement> elements; // in keying order
};

// The spacing unit at the nominal speed, as fist::SynthesizeLog stretches it.
double NominalSpacingUnitMs(const Hand& hand);

// Keys a text (what fist::KeyedSymbols makes of it) as the hand would. Every
// mark and space lasts whole milliseconds, at least one.
KeyedLog KeyByHand(std::string_view text, const Hand& hand, Random& random);

// The same with a fixed seed: a test's hand keys the same log on every run.
KeyedLog KeyByHand(std::string_view text, const Hand& hand);

// Keys characters given as their elements ("." and "-"; " " is a word
// space) as the hand would: what KeyByHand keys for a text, and what a bench
// keys when it puts a slip of the hand into a text (an element too many, a
// character left out) that no text can spell.
KeyedLog KeyPatterns(const std::vector<std::string>& patterns, const Hand& hand, Random& random);

} // namespace testing_support
