// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/ChartData.h"

namespace analysisview {

// Each mark is divided by the unit of its own character, so a sender whose speed drifts still
// shows dits near 1 and dahs near 3; a 180 ms mark at a unitMs of 60 gives 3.0.
std::vector<double> MarkUnits(const fist::Analysis& analysis) {
    std::vector<double> units;
    for (const fist::DecodedCharacter& character : analysis.characters) {
        // A character with no positive unit adds nothing, which also keeps the division away from
        // zero.
        if (character.unitMs <= 0)
            continue;
        for (std::int64_t mark : character.marksMs)
            units.push_back(static_cast<double>(mark) / character.unitMs);
    }
    return units;
}

std::vector<double> SpaceUnits(const fist::Analysis& analysis) {
    std::vector<double> units;
    const auto& characters = analysis.characters;
    for (std::size_t c = 0; c < characters.size(); ++c) {
        const fist::DecodedCharacter& character = characters[c];
        if (character.unitMs <= 0)
            continue;
        for (std::int64_t space : character.spacesMs)
            units.push_back(static_cast<double>(space) / character.unitMs);
        // The gap to the next character runs from this one's end to the next one's start and is
        // scaled by this character's unit. The last character, and the last one before a change of
        // segment, adds no gap.
        if (c + 1 < characters.size() && characters[c + 1].segment == character.segment)
            units.push_back(static_cast<double>(characters[c + 1].startMs - character.endMs) /
                            character.unitMs);
    }
    return units;
}

} // namespace analysisview
