// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>

namespace practice {

// Numbers drawn from the raw 64-bit engine by hand: the engine's output is
// fixed by the standard, its distributions are not, and a seed must give the
// same drill on every machine.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}

    // In [0, 1), from the top 53 bits: every value a double holds exactly.
    double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    // low..high, both included.
    int Integer(int low, int high) {
        const auto span = static_cast<double>(high - low + 1);
        return low + std::min(high - low, static_cast<int>(Uniform() * span));
    }
    bool Chance(double probability) { return Uniform() < probability; }
    template <typename Container> const auto& Pick(const Container& items) {
        return items[static_cast<std::size_t>(Integer(0, static_cast<int>(std::size(items)) - 1))];
    }

private:
    std::mt19937_64 engine_;
};

} // namespace practice
