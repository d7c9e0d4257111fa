// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/CodeTrie.h"

#include "fist/CharacterPrior.h"
#include "fist/Morse.h"

namespace fist {

// The trie starts with the root alone. Each code's pattern is walked from the root, adding a node
// for each missing step, and the node where the pattern ends takes its text and prior.
CodeTrie::CodeTrie() : nodes_(1) {
    for (const MorseCode& code : MorseCodes()) {
        int node = kRoot;
        for (char c : code.pattern) {
            const std::size_t symbol = c == '-' ? 1 : 0;
            if (nodes_[static_cast<std::size_t>(node)].next[symbol] == kNone) {
                nodes_[static_cast<std::size_t>(node)].next[symbol] =
                    static_cast<int>(nodes_.size());
                // emplace_back may reallocate, so the loop re-indexes nodes_ instead of holding a
                // reference across it.
                nodes_.emplace_back();
            }
            node = nodes_[static_cast<std::size_t>(node)].next[symbol];
        }
        nodes_[static_cast<std::size_t>(node)].text = code.text;
        nodes_[static_cast<std::size_t>(node)].logPrior = CharacterLogPrior(code.text);
    }
}

const CodeTrie& CodeTrie::Instance() {
    static const CodeTrie trie;
    return trie;
}

// Bit i picks the step for element i, lowest first: bits 0b10 with length 2 means dit then dah. A
// node reached this way may have empty text.
int CodeTrie::Find(std::uint32_t bits, int length) const {
    int node = kRoot;
    for (int i = 0; i < length && node != kNone; ++i)
        node = At(node).next[(bits >> i) & 1u];
    return node;
}

} // namespace fist
