// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/Scorer.h"

#include "practice/AlignedMarks.h"
#include "practice/Alignment.h"
#include "practice/CharacterFaults.h"
#include "practice/FreeKeying.h"
#include "practice/KeyedReading.h"
#include "practice/ScoreSummary.h"
#include "practice/TargetText.h"

#include <algorithm>
#include <numeric>

namespace practice {

namespace {

// Scores the characters in the text's order, each with its errors, the
// keying of its own told where it falls.
class ScoreBuilder {
public:
    // aligned_ is built from the marks and steps first, and free_ is then read from it. This works
    // only because aligned_ is declared before free_, and members are initialised in the order
    // they are declared.
    ScoreBuilder(const Target& target, const std::vector<KeyedMark>& marks,
                 const std::vector<AlignedStep>& steps)
        : target_(target), marks_(marks), aligned_(MatchMarks(target, marks, steps)),
          free_(NameFreeKeying(target, marks, aligned_)) {}

    // Keying that falls outside every character is filed under the character it follows. Keying
    // before the first character is filed under -1, so it is emitted before character 0, and each
    // character's own entries follow it. Summarise runs last because it reads the finished
    // characters and the timing totals.
    Score Build() {
        score_.marks = static_cast<int>(marks_.size());
        score_.target = TargetText();
        // All mark indices 0..n-1 are read as one reading, so keyedText is what a receiver hears
        // of the whole attempt.
        std::vector<int> all(marks_.size());
        std::iota(all.begin(), all.end(), 0);
        score_.keyedText = TextOfReading(Read(marks_, all), "");
        AddFreeKeyingAfter(-1);
        for (int c = 0; c < static_cast<int>(target_.characters.size()); ++c) {
            ScoreCharacter(c);
            AddFreeKeyingAfter(c);
        }
        Summarise(target_, marks_, timing_, score_);
        // score_ is moved out, so Build gives a full score only on its first call.
        return std::move(score_);
    }

private:
    // The text as keyed: one space between words.
    std::string TargetText() const {
        // A space goes before each word start except the first character. For example, C, Q, then
        // D starting a word and E gives "CQ DE".
        std::string text;
        for (std::size_t c = 0; c < target_.characters.size(); ++c) {
            if (target_.characters[c].startsWord && c > 0)
                text += ' ';
            text += target_.characters[c].text;
        }
        return text;
    }

    // Errors filed after c are appended in the order they were stored. A c with no entry adds
    // nothing.
    void AddFreeKeyingAfter(int c) {
        if (const auto at = free_.after.find(c); at != free_.after.end())
            for (const ScoringError& error : at->second)
                score_.errors.push_back(error);
    }

    void ScoreCharacter(int c) {
        const auto at = static_cast<std::size_t>(c);
        // A character left unkeyed before the start or after the end keeps the default NotKeyed
        // verdict and gets no errors.
        if (aligned_.notKeyed[at]) {
            ScoredCharacter scored;
            scored.text = target_.characters[at].text;
            scored.pattern = target_.characters[at].pattern;
            score_.characters.push_back(std::move(scored));
            return;
        }
        const std::vector<int>& own = aligned_.ownMarks[at];
        // Missed is used when the alignment drops the character or gives it no marks of its own.
        if (aligned_.missed[at] || own.empty()) {
            Missed(c);
            return;
        }
        // lastMark_ only grows, and Missed uses it to find the gap a left-out character fell into.
        lastMark_ = std::max(lastMark_, own.back());
        KeyedCharacter keyed = ReadKeyedCharacter(target_, marks_, aligned_, c);
        std::vector<ScoringError> faults =
            CharacterFaults(target_, marks_, aligned_, keyed, score_.characters);
        // Keying filed as this character keyed twice counts against this character's own verdict.
        if (const auto twice = free_.twice.find(c); twice != free_.twice.end())
            faults.insert(faults.end(), twice->second.begin(), twice->second.end());
        ScoredCharacter& scored = keyed.scored;
        TimeCharacter(marks_, own, scored, timing_);
        scored.verdict = faults.empty() ? Verdict::Right : Verdict::Wrong;
        // Each error's index is taken before the push, so it equals the position the error lands
        // at in score_.errors.
        for (ScoringError& error : faults) {
            scored.errors.push_back(static_cast<int>(score_.errors.size()));
            score_.errors.push_back(std::move(error));
        }
        score_.characters.push_back(std::move(scored));
    }

    // A character left out: one error for the run of them in its word.
    void Missed(int c) {
        const TargetCharacter& character = target_.characters[static_cast<std::size_t>(c)];
        ScoredCharacter scored;
        scored.text = character.text;
        scored.pattern = character.pattern;
        scored.verdict = Verdict::Wrong;
        // A run only continues inside one word, and only while the last error is a Missed one
        // ending right before c. For example, with characters 3, 4 and 5 left out, 3 opens a run,
        // 4 passes because 3+1==4, and 5 passes because 3+2==5. Any error pushed in between, or a
        // word start, opens a new run.
        const bool continues = c > 0 && !character.startsWord && !score_.errors.empty() &&
                               score_.errors.back().kind == Fault::Missed &&
                               score_.errors.back().index + missedRun_ == c;
        if (continues) {
            ScoringError& error = score_.errors.back();
            error.expected += character.text;
            error.cause = error.expected + " missed";
            ++missedRun_;
        } else {
            ScoringError error;
            error.index = c;
            error.expected = character.text;
            error.kind = Fault::Missed;
            error.cause = character.text + " missed";
            // Where it was left out: the space from the last mark before it.
            if (lastMark_ >= 0)
                error.firstLine = marks_[static_cast<std::size_t>(lastMark_)].toLine;
            if (static_cast<std::size_t>(lastMark_ + 1) < marks_.size())
                error.lastLine = marks_[static_cast<std::size_t>(lastMark_ + 1)].fromLine;
            score_.errors.push_back(std::move(error));
            missedRun_ = 1;
        }
        // Whether the run was extended or opened, its error is the last one, at size()-1.
        scored.errors.push_back(static_cast<int>(score_.errors.size()) - 1);
        score_.characters.push_back(std::move(scored));
    }

    const Target& target_;
    const std::vector<KeyedMark>& marks_;
    const AlignedMarks aligned_;
    const FreeKeyingErrors free_;
    Score score_;
    TimingTotals timing_;
    // missedRun_ is the number of characters in the Missed error at the back of score_.errors. It
    // counts only while that error is last.
    int missedRun_ = 0;
    int lastMark_ = -1; // the last mark of the characters scored so far
};

} // namespace

// A value outside the listed faults yields an empty name.
std::string_view FaultName(Fault fault) {
    switch (fault) {
    case Fault::WrongElement:
        return "wrong_element";
    case Fault::MissingElement:
        return "missing_element";
    case Fault::ExtraElement:
        return "extra_element";
    case Fault::RunTogether:
        return "run_together";
    case Fault::Split:
        return "split";
    case Fault::WordsRunTogether:
        return "words_run_together";
    case Fault::WordBroken:
        return "word_broken";
    case Fault::Missed:
        return "missed";
    case Fault::KeyedTwice:
        return "keyed_twice";
    case Fault::ExtraKeying:
        return "extra_keying";
    }
    return "";
}

// The log is read into a timeline, and scoring then goes the same way as for a timeline given
// directly.
Score ScoreKeying(const keylog::LogSource& log, std::string_view text) {
    return ScoreKeying(fist::ReadTimeline(log), text);
}

// The text is parsed into characters and elements, the marks are aligned to it, and the builder is
// given the heard marks together with the same steps.
Score ScoreKeying(const fist::Timeline& timeline, std::string_view text) {
    const Target target = ReadTarget(text);
    const std::vector<KeyedMark> marks = ReadKeyedMarks(timeline);
    const std::vector<AlignedStep> steps = Align(target, marks);
    const std::vector<KeyedMark> heard = HeardMarks(marks, steps);
    return ScoreBuilder(target, heard, steps).Build();
}

} // namespace practice
