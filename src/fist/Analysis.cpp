// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/Analysis.h"

#include "fist/DecoderModel.h"
#include "fist/Figures.h"
#include "fist/MarkTracking.h"
#include "fist/ModelLearning.h"
#include "fist/WordDecoder.h"

#include <algorithm>
#include <limits>

namespace fist {

namespace {

// A space whose likelihood as a word space and as a gap within a word lie
// within this of each other (log scale) is settled by the words around it.
constexpr double kWordDoubt = 2;
// The most doubtful spaces one word may span.
constexpr std::size_t kMostJoined = 3;

// Reads the marks as words of characters, appending them to characters;
// returns the index of each word's first character. A clear word space or
// a break ends a word; a space that may be a word space or a gap within a
// word is settled by how well the words on either side read ("GM ES"
// against "GMES").
std::vector<std::size_t> DecodeWords(const std::vector<Mark>& marks,
                                     const std::vector<Space>& spaces, const Model& model,
                                     std::vector<DecodedCharacter>& characters) {
    std::vector<std::size_t> wordFirstCharacter;
    std::vector<std::size_t> doubtful; // marks a word may end after, in the run
    std::vector<double> runScore;
    std::vector<std::size_t> runFrom;
    std::size_t runStart = 0;
    for (std::size_t k = 0; k < marks.size(); ++k) {
        const bool runEnds = k + 1 == marks.size() || marks[k].breakAfter;
        const double wordLp = runEnds ? 0 : model.WordLp(spaces[k].y);
        const double otherLp =
            runEnds ? 0 : std::max(model.CharacterLp(spaces[k].y), model.ElementLp(spaces[k].y));
        if (!runEnds && wordLp < otherLp + kWordDoubt) {
            if (wordLp > otherLp - kWordDoubt)
                doubtful.push_back(k);
            continue;
        }
        // The run's best split: the best reading up to each doubtful space
        // (and the run's end) and where its last word began.
        doubtful.push_back(k);
        const std::size_t m = doubtful.size();
        runScore.assign(m + 1, -std::numeric_limits<double>::infinity());
        runFrom.assign(m + 1, 0);
        runScore[0] = 0;
        // A run of one word (the common case) has nothing to weigh.
        for (std::size_t j = 1; j <= m && m > 1; ++j) {
            for (std::size_t i = j; i-- > 0 && j - i <= kMostJoined + 1;) {
                const std::size_t first = i == 0 ? runStart : doubtful[i - 1] + 1;
                const double before =
                    runScore[i] + (i == 0 ? 0 : model.WordLp(spaces[doubtful[i - 1]].y));
                const double score =
                    before + DecodeWord(marks, spaces, model, first, doubtful[j - 1], nullptr);
                if (score > runScore[j]) {
                    runScore[j] = score;
                    runFrom[j] = i;
                }
            }
        }
        std::vector<std::size_t> ends;
        for (std::size_t j = m; j > 0; j = runFrom[j])
            ends.push_back(j);
        std::size_t first = runStart;
        for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
            wordFirstCharacter.push_back(characters.size());
            DecodeWord(marks, spaces, model, first, doubtful[*end - 1], &characters);
            first = doubtful[*end - 1] + 1;
        }
        doubtful.clear();
        runStart = k + 1;
    }

    return wordFirstCharacter;
}

} // namespace

Analysis Analyze(const keylog::LogSource& log, const AnalysisOptions& options) {
    return Analyze(ReadTimeline(log, options.bounceMs));
}

Analysis Analyze(const Timeline& timeline) {
    Analysis analysis;
    analysis.bounces = timeline.bounces;
    const TrackedMarks tracked = TrackMarks(timeline);
    analysis.segments = tracked.segments;
    analysis.marks = static_cast<int>(tracked.marks.size());
    if (tracked.marks.empty())
        return analysis;
    std::vector<Space> spaces;
    const Model model = LearnModel(tracked, spaces);
    const std::vector<std::size_t> wordFirstCharacter =
        DecodeWords(tracked.marks, spaces, model, analysis.characters);
    MeasureFist(tracked.marks, tracked.spaceAfterMs, wordFirstCharacter, analysis);
    return analysis;
}

} // namespace fist
