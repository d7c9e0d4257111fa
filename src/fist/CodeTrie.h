// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fist {

// Every pattern the decoder knows as a tree of dits and dahs, flat in one
// vector, with each character's prior at the node where its pattern ends.
class CodeTrie {
public:
    static constexpr int kNone = -1;
    static constexpr int kRoot = 0;

    struct Node {
        std::array<int, 2> next{kNone, kNone}; // after a dit, after a dah
        std::string text;                      // empty: no code ends here
        double logPrior = 0;
    };

    static const CodeTrie& Instance();

    const Node& At(int node) const { return nodes_[static_cast<std::size_t>(node)]; }
    // The node a pattern of length dits and dahs (bit i set: element i is a
    // dah) leads to, or kNone.
    int Find(std::uint32_t bits, int length) const;

private:
    CodeTrie();
    std::vector<Node> nodes_;
};

} // namespace fist
