// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// A seeded model of a human hand on a straight key, for the benchmarks that
// need keying logs with the faults of real sending.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace bench {

// Uniform and normal numbers drawn from the raw 64-bit engine by hand: the
// standard library's distributions differ between implementations, and the
// figures must not.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    int Integer(int low, int high); // low..high, both included
    bool Chance(double probability) { return Uniform() < probability; }
    double Normal();

private:
    std::mt19937_64 engine_;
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
};

// The spacing unit at the nominal speed, as fist::SynthesizeLog stretches it.
double NominalSpacingUnitMs(const Hand& hand);

// Keys a text (what fist::KeyedSymbols makes of it) as the hand would.
KeyedLog KeyByHand(std::string_view text, const Hand& hand, Random& random);

} // namespace bench
