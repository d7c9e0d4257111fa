// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/Scorer.h"

#include "fist/Morse.h"
#include "fist/MorseTiming.h"
#include "practice/Alignment.h"
#include "practice/TargetText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace practice {

namespace {

// How many characters the summary names as most often wrong.
constexpr std::size_t kMostOftenWrongShown = 5;

std::string Units(double units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", units);
    return text;
}

std::string Whole(double units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", units);
    return text;
}

// A pattern as people write it: middle dots and dashes.
std::string Shown(std::string_view pattern) {
    std::string shown;
    for (char c : pattern)
        shown += c == '.' ? "\u00b7" : "-";
    return shown;
}

const char* ElementName(bool dah) {
    return dah ? "dah" : "dit";
}

const char* GapName(Gap gap) {
    switch (gap) {
    case Gap::Element:
        return "an element space";
    case Gap::Character:
        return "a character gap";
    case Gap::Word:
        return "a word gap";
    }
    return "";
}

// Marks read as characters and words, split where a receiver hears gaps.
struct Reading {
    std::vector<std::string> patterns;
    std::vector<bool> startsWord;
};

Reading Read(const std::vector<KeyedMark>& marks, const std::vector<int>& which) {
    Reading reading;
    for (std::size_t k = 0; k < which.size(); ++k) {
        const KeyedMark& mark = marks[static_cast<std::size_t>(which[k])];
        const bool joined =
            k > 0 && which[k] == which[k - 1] + 1 && !mark.restart && mark.gap == Gap::Element;
        if (!joined) {
            reading.patterns.emplace_back();
            reading.startsWord.push_back(k == 0 || mark.restart || mark.gap == Gap::Word ||
                                         which[k] != which[k - 1] + 1);
        }
        reading.patterns.back() += mark.dah ? '-' : '.';
    }
    return reading;
}

std::string TextOfReading(const Reading& reading, const char* between) {
    std::string text;
    for (std::size_t k = 0; k < reading.patterns.size(); ++k) {
        if (k > 0)
            text += reading.startsWord[k] ? " " : between;
        text += fist::TextOf(reading.patterns[k]);
    }
    return text;
}

std::string PatternsShown(const Reading& reading) {
    std::string text;
    for (std::size_t k = 0; k < reading.patterns.size(); ++k) {
        if (k > 0)
            text += " then ";
        text += Shown(reading.patterns[k]);
    }
    return text;
}

std::string Counted(int count, const char* what, const char* how) {
    static const char* const kNumbers[] = {"no", "one", "two", "three", "four", "five"};
    std::string text = count < 6 ? kNumbers[count] : std::to_string(count);
    return text + " " + what + (count == 1 ? "" : "s") + " " + how;
}

// Everything the alignment says about the marks and elements, indexed.
struct Alignment {
    std::vector<int> elementMark;   // -1: missing
    std::vector<int> markElement;   // -1: extra
    std::vector<int> markCharacter; // the target character a mark is keyed for, or -1
    std::vector<bool> missed, notKeyed;
};

Alignment Index(const Target& target, const std::vector<KeyedMark>& marks,
                const std::vector<AlignedStep>& steps) {
    Alignment a;
    a.elementMark.assign(target.elements.size(), -1);
    a.markElement.assign(marks.size(), -1);
    a.markCharacter.assign(marks.size(), -1);
    a.missed.assign(target.characters.size(), false);
    a.notKeyed.assign(target.characters.size(), false);
    for (const AlignedStep& step : steps) {
        if (step.step == Step::Match) {
            a.elementMark[static_cast<std::size_t>(step.element)] = step.mark;
            a.markElement[static_cast<std::size_t>(step.mark)] = step.element;
            a.markCharacter[static_cast<std::size_t>(step.mark)] =
                target.elements[static_cast<std::size_t>(step.element)].character;
        } else if (step.step == Step::MissedCharacter) {
            a.missed[static_cast<std::size_t>(step.character)] = true;
        } else if (step.step == Step::NotKeyed) {
            a.notKeyed[static_cast<std::size_t>(step.character)] = true;
        }
    }
    return a;
}

class ScoreBuilder {
public:
    ScoreBuilder(const Target& target, const std::vector<KeyedMark>& marks,
                 const std::vector<AlignedStep>& steps)
        : target_(target), marks_(marks), a_(Index(target, marks, steps)) {}

    Score Build() {
        AttachExtraMarks();
        ownMarks_.resize(target_.characters.size());
        for (std::size_t k = 0; k < marks_.size(); ++k)
            if (const int c = a_.markCharacter[k]; c >= 0)
                ownMarks_[static_cast<std::size_t>(c)].push_back(static_cast<int>(k));
        score_.marks = static_cast<int>(marks_.size());
        for (std::size_t c = 0; c < target_.characters.size(); ++c) {
            if (target_.characters[c].startsWord && c > 0)
                score_.target += ' ';
            score_.target += target_.characters[c].text;
        }
        std::vector<int> all(marks_.size());
        for (std::size_t k = 0; k < all.size(); ++k)
            all[k] = static_cast<int>(k);
        score_.keyedText = TextOfReading(Read(marks_, all), "");
        for (const ScoringError& error : extraBefore_[-1])
            AddError(error);
        for (std::size_t c = 0; c < target_.characters.size(); ++c) {
            ScoreCharacter(static_cast<int>(c));
            for (const ScoringError& error : extraBefore_[static_cast<int>(c)])
                AddError(error);
        }
        Summarise();
        return std::move(score_);
    }

private:
    // Extra marks next to a character's own, with no gap between, are its
    // elements too many; the rest are keying of their own, read as
    // characters: the character before or after again, or nothing of the text.
    void AttachExtraMarks() {
        const int n = static_cast<int>(marks_.size());
        for (int a = 0; a < n;) {
            if (a_.markElement[static_cast<std::size_t>(a)] >= 0) {
                ++a;
                continue;
            }
            int b = a;
            while (b + 1 < n && a_.markElement[static_cast<std::size_t>(b + 1)] < 0)
                ++b;
            const auto joined = [&](int k) {
                return !marks_[static_cast<std::size_t>(k)].restart &&
                       marks_[static_cast<std::size_t>(k)].gap == Gap::Element;
            };
            int first = a, last = b;
            if (a > 0 && a_.markCharacter[static_cast<std::size_t>(a - 1)] >= 0) {
                const int owner = a_.markCharacter[static_cast<std::size_t>(a - 1)];
                while (first <= last && joined(first))
                    a_.markCharacter[static_cast<std::size_t>(first++)] = owner;
            }
            if (b + 1 < n && a_.markCharacter[static_cast<std::size_t>(b + 1)] >= 0) {
                const int owner = a_.markCharacter[static_cast<std::size_t>(b + 1)];
                while (last >= first && joined(last + 1))
                    a_.markCharacter[static_cast<std::size_t>(last--)] = owner;
            }
            if (first <= last)
                FreeKeying(first, last);
            a = b + 1;
        }
    }

    int CharacterBefore(int mark) const {
        for (int k = mark - 1; k >= 0; --k)
            if (a_.markCharacter[static_cast<std::size_t>(k)] >= 0)
                return a_.markCharacter[static_cast<std::size_t>(k)];
        return -1;
    }

    int CharacterAfter(int mark) const {
        for (std::size_t k = static_cast<std::size_t>(mark) + 1; k < marks_.size(); ++k)
            if (a_.markElement[k] >= 0)
                return a_.markCharacter[k];
        return -1;
    }

    // The text of the word up to character c.
    std::string WordEndingAt(int c) const {
        std::string word;
        for (int k = c; k >= 0; --k) {
            word.insert(0, target_.characters[static_cast<std::size_t>(k)].text);
            if (target_.characters[static_cast<std::size_t>(k)].startsWord)
                break;
        }
        return word;
    }

    // The text of the word from character c on.
    std::string WordStartingAt(int c) const {
        std::string word;
        for (std::size_t k = static_cast<std::size_t>(std::max(c, 0));
             c >= 0 && k < target_.characters.size(); ++k) {
            if (target_.characters[k].startsWord && static_cast<int>(k) > c)
                break;
            word += target_.characters[k].text;
        }
        return word;
    }

    void FreeKeying(int first, int last) {
        std::vector<int> which;
        for (int k = first; k <= last; ++k)
            which.push_back(k);
        const std::string keyed = TextOfReading(Read(marks_, which), "");
        const int before = CharacterBefore(first);
        const int after = CharacterAfter(last);
        ScoringError error;
        error.keyed = keyed;
        error.firstLine = marks_[static_cast<std::size_t>(first)].fromLine;
        error.lastLine = marks_[static_cast<std::size_t>(last)].toLine;
        const auto textAt = [&](int c) {
            return c >= 0 ? target_.characters[static_cast<std::size_t>(c)].text : std::string();
        };
        if (before >= 0 && keyed == textAt(before)) {
            error.index = before;
            error.kind = Fault::KeyedTwice;
        } else if (after >= 0 && keyed == textAt(after)) {
            error.index = after;
            error.kind = Fault::KeyedTwice;
        } else {
            error.index = before;
            error.kind = Fault::ExtraKeying;
            error.expected = "";
            // A word keyed again is still keying the text has nothing for,
            // but the learner will know it by this name.
            error.cause =
                keyed == WordEndingAt(before) || keyed == WordStartingAt(after)
                    ? keyed + " keyed twice"
                    : keyed + " keyed where the text has nothing" +
                          (before >= 0 ? " (after " + textAt(before) + ")" : std::string());
            extraBefore_[before].push_back(error);
            return;
        }
        error.expected = textAt(error.index);
        error.cause = error.expected + " keyed twice";
        twice_[error.index].push_back(error);
    }

    void AddError(ScoringError error) { score_.errors.push_back(std::move(error)); }

    void ScoreCharacter(int c) {
        const TargetCharacter& character = target_.characters[static_cast<std::size_t>(c)];
        ScoredCharacter scored;
        scored.text = character.text;
        scored.pattern = character.pattern;
        std::vector<ScoringError> faults;
        if (a_.notKeyed[static_cast<std::size_t>(c)]) {
            score_.characters.push_back(std::move(scored));
            return;
        }
        const std::vector<int>& own = ownMarks_[static_cast<std::size_t>(c)];
        const int elements = static_cast<int>(character.pattern.size());
        if (a_.missed[static_cast<std::size_t>(c)] || own.empty()) {
            Missed(c, scored);
            return;
        }
        lastMark_ = std::max(lastMark_, own.back());
        const Reading reading = Read(marks_, own);
        for (const std::string& pattern : reading.patterns)
            scored.keyedPattern += pattern;
        scored.keyedText = TextOfReading(reading, " ");
        scored.firstLine = marks_[static_cast<std::size_t>(own.front())].fromLine;
        scored.lastLine = marks_[static_cast<std::size_t>(own.back())].toLine;
        const std::string keyedAs =
            character.text + " keyed as " + PatternsShown(reading) + " (" + scored.keyedText + ")";
        const auto fault = [&](Fault kind, std::string cause, double measured, double ideal,
                               int firstLine, int lastLine) {
            faults.push_back({c, character.text, scored.keyedText, kind, std::move(cause), measured,
                              ideal, firstLine, lastLine});
        };

        // Its elements: each of the wrong kind, each left out, each too many.
        int missingDits = 0, missingDahs = 0;
        for (int e = 0; e < elements; ++e) {
            const int j = character.firstElement + e;
            const bool dah = target_.elements[static_cast<std::size_t>(j)].dah;
            const int k = a_.elementMark[static_cast<std::size_t>(j)];
            const double ideal = dah ? fist::timing::kDahUnits : fist::timing::kDitUnits;
            if (k < 0) {
                (dah ? missingDahs : missingDits)++;
                continue;
            }
            const KeyedMark& mark = marks_[static_cast<std::size_t>(k)];
            if (mark.dah != dah)
                fault(Fault::WrongElement,
                      keyedAs + ": a " + ElementName(mark.dah) + " of " + Units(mark.units) +
                          " units where " + character.text + " has a " + ElementName(dah),
                      mark.units, ideal, mark.fromLine, mark.toLine);
        }
        for (const auto& [count, dah] : {std::pair{missingDits, false}, {missingDahs, true}})
            if (count > 0)
                fault(Fault::MissingElement,
                      keyedAs + ": " + Counted(count, ElementName(dah), "too few"), 0,
                      dah ? fist::timing::kDahUnits : fist::timing::kDitUnits, scored.firstLine,
                      scored.lastLine);
        int extraDits = 0, extraDahs = 0;
        double extraUnits = 0;
        for (int k : own)
            if (a_.markElement[static_cast<std::size_t>(k)] < 0) {
                (marks_[static_cast<std::size_t>(k)].dah ? extraDahs : extraDits)++;
                extraUnits = std::max(extraUnits, marks_[static_cast<std::size_t>(k)].units);
            }
        for (const auto& [count, dah] : {std::pair{extraDits, false}, {extraDahs, true}})
            if (count > 0)
                fault(Fault::ExtraElement,
                      keyedAs + ": " + Counted(count, ElementName(dah), "too many"), extraUnits, 0,
                      scored.firstLine, scored.lastLine);

        // The spaces inside it.
        for (std::size_t k = 1; k < own.size(); ++k) {
            const KeyedMark& mark = marks_[static_cast<std::size_t>(own[k])];
            const KeyedMark& before = marks_[static_cast<std::size_t>(own[k - 1])];
            if (own[k] != own[k - 1] + 1 || (!mark.restart && mark.gap == Gap::Element))
                continue;
            fault(Fault::Split,
                  keyedAs +
                      (mark.restart
                           ? std::string(": the keying restarted inside the character")
                           : ": a " + Units(mark.gapUnits) + "-unit gap inside the character"),
                  mark.gapUnits, fist::timing::kElementSpaceUnits, before.toLine, mark.fromLine);
        }

        // The space before it, when the mark before is the character before.
        const int first = own.front();
        const int previous = first > 0 ? a_.markCharacter[static_cast<std::size_t>(first - 1)] : -1;
        const KeyedMark& mark = marks_[static_cast<std::size_t>(first)];
        if (previous >= 0 && previous < c && !mark.restart) {
            const Gap ideal = character.startsWord ? Gap::Word : Gap::Character;
            const ScoredCharacter& before = score_.characters[static_cast<std::size_t>(previous)];
            const std::string both = before.text + " " + character.text;
            const int fromLine = marks_[static_cast<std::size_t>(first - 1)].toLine;
            const auto gapFault = [&](Fault kind, std::string keyed, std::string cause) {
                faults.push_back({c, both, std::move(keyed), kind, std::move(cause), mark.gapUnits,
                                  IdealUnits(ideal), fromLine, mark.fromLine});
            };
            const std::string between =
                ": the gap between them was " + Units(mark.gapUnits) + " units, ";
            if (mark.gap == Gap::Element) {
                const std::string keyed(fist::TextOf(before.keyedPattern + scored.keyedPattern));
                gapFault(Fault::RunTogether, keyed,
                         both + " keyed as " + keyed + between + GapName(ideal) + " needs " +
                             Whole(IdealUnits(ideal)));
            } else if (ideal == Gap::Character && mark.gap == Gap::Word) {
                gapFault(Fault::WordBroken, before.keyedText + " " + scored.keyedText,
                         both + " keyed as two words" + between + "a character gap is 3");
            } else if (ideal == Gap::Word && mark.gap == Gap::Character) {
                gapFault(Fault::WordsRunTogether, before.keyedText + scored.keyedText,
                         both + " keyed in one word" + between + "a word gap needs 7");
            }
        }
        for (const ScoringError& error : twice_[c])
            faults.push_back(error);

        Timing(own, scored);
        scored.verdict = faults.empty() ? Verdict::Right : Verdict::Wrong;
        for (ScoringError& error : faults) {
            scored.errors.push_back(static_cast<int>(score_.errors.size()));
            AddError(std::move(error));
        }
        score_.characters.push_back(std::move(scored));
    }

    // A character left out: one error for the run of them in its word.
    void Missed(int c, ScoredCharacter& scored) {
        scored.verdict = Verdict::Wrong;
        const TargetCharacter& character = target_.characters[static_cast<std::size_t>(c)];
        const bool continues = c > 0 && !character.startsWord && !score_.errors.empty() &&
                               score_.errors.back().kind == Fault::Missed &&
                               score_.errors.back().index + lastMissedRun_ == c;
        if (continues) {
            ScoringError& error = score_.errors.back();
            error.expected += character.text;
            error.cause = error.expected + " missed";
            ++lastMissedRun_;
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
            AddError(std::move(error));
            lastMissedRun_ = 1;
        }
        scored.errors.push_back(static_cast<int>(score_.errors.size()) - 1);
        score_.characters.push_back(std::move(scored));
    }

    // Its marks and the spaces inside it against the ideal at the local unit.
    void Timing(const std::vector<int>& own, ScoredCharacter& scored) {
        double sum = 0, unitSum = 0;
        int count = 0;
        const auto take = [&](double deviation) {
            sum += deviation;
            scored.worstErrorUnits = std::max(scored.worstErrorUnits, deviation);
            score_.worstTimingErrorUnits = std::max(score_.worstTimingErrorUnits, deviation);
            timingSum_ += deviation;
            ++timingCount_;
            ++count;
        };
        for (std::size_t k = 0; k < own.size(); ++k) {
            const KeyedMark& mark = marks_[static_cast<std::size_t>(own[k])];
            unitSum += mark.unitMs;
            take(std::abs(mark.units -
                          (mark.dah ? fist::timing::kDahUnits : fist::timing::kDitUnits)));
            if (k > 0 && own[k] == own[k - 1] + 1 && !mark.restart && mark.gap == Gap::Element)
                take(std::abs(mark.gapUnits - fist::timing::kElementSpaceUnits));
        }
        scored.meanErrorUnits = sum / count;
        scored.unitMs = unitSum / static_cast<double>(own.size());
    }

    void Summarise() {
        int right = 0, keyed = 0;
        for (const ScoredCharacter& character : score_.characters) {
            right += character.verdict == Verdict::Right;
            keyed += character.verdict != Verdict::NotKeyed;
        }
        score_.keyedCharacters = keyed;
        if (!score_.characters.empty())
            score_.accuracyPct = 100.0 * right / static_cast<double>(score_.characters.size());
        if (timingCount_ > 0)
            score_.meanTimingErrorUnits = timingSum_ / timingCount_;
        Speeds();
        Tallies();
    }

    // Speed from the tracked unit; effective speed from the standard length
    // of the stretch of text keyed over the time the keying took.
    void Speeds() {
        if (marks_.empty())
            return;
        double unitSum = 0;
        double elapsedMs = 0;
        std::int64_t runStart = marks_.front().startMs;
        for (std::size_t k = 0; k < marks_.size(); ++k) {
            unitSum += marks_[k].unitMs;
            if (k > 0 && marks_[k].restart) {
                elapsedMs += static_cast<double>(marks_[k - 1].endMs - runStart);
                runStart = marks_[k].startMs;
            }
        }
        elapsedMs += static_cast<double>(marks_.back().endMs - runStart);
        score_.wpm = fist::timing::Wpm(unitSum / static_cast<double>(marks_.size()));
        int first = -1, last = -1;
        for (std::size_t c = 0; c < score_.characters.size(); ++c)
            if (!score_.characters[c].keyedPattern.empty()) {
                first = first < 0 ? static_cast<int>(c) : first;
                last = static_cast<int>(c);
            }
        if (first < 0 || elapsedMs <= 0)
            return;
        double units = 0;
        for (int c = first; c <= last; ++c) {
            const TargetCharacter& character = target_.characters[static_cast<std::size_t>(c)];
            for (char element : character.pattern)
                units += element == '-' ? fist::timing::kDahUnits : fist::timing::kDitUnits;
            units += fist::timing::kElementSpaceUnits *
                     static_cast<double>(character.pattern.size() - 1);
            if (c > first)
                units += character.startsWord ? fist::timing::kWordSpaceUnits
                                              : fist::timing::kCharacterSpaceUnits;
        }
        score_.effectiveWpm = fist::timing::WpmOfUnitsSent(units, elapsedMs);
    }

    void Tallies() {
        std::map<std::string, std::size_t> where;
        std::vector<double> errorSums;
        std::vector<int> timed;
        for (const ScoredCharacter& character : score_.characters) {
            auto [at, added] = where.emplace(character.text, score_.perCharacter.size());
            if (added) {
                score_.perCharacter.push_back({character.text, 0, 0, 0});
                errorSums.push_back(0);
                timed.push_back(0);
            }
            CharacterTally& tally = score_.perCharacter[at->second];
            if (character.verdict == Verdict::NotKeyed)
                continue;
            ++tally.count;
            tally.right += character.verdict == Verdict::Right;
            if (!character.keyedPattern.empty()) {
                errorSums[at->second] += character.meanErrorUnits;
                ++timed[at->second];
            }
        }
        std::vector<const CharacterTally*> wrong;
        for (std::size_t t = 0; t < score_.perCharacter.size(); ++t) {
            CharacterTally& tally = score_.perCharacter[t];
            if (timed[t] > 0)
                tally.meanErrorUnits = errorSums[t] / timed[t];
            if (tally.right < tally.count)
                wrong.push_back(&tally);
        }
        std::stable_sort(wrong.begin(), wrong.end(), [](const auto* a, const auto* b) {
            return a->count - a->right > b->count - b->right;
        });
        for (std::size_t t = 0; t < wrong.size() && t < kMostOftenWrongShown; ++t)
            score_.mostOftenWrong.push_back(wrong[t]->text);
    }

    const Target& target_;
    const std::vector<KeyedMark>& marks_;
    Alignment a_;
    std::vector<std::vector<int>> ownMarks_; // each character's marks, in order
    Score score_;
    std::map<int, std::vector<ScoringError>> extraBefore_;
    std::map<int, std::vector<ScoringError>> twice_;
    int lastMissedRun_ = 0;
    int lastMark_ = -1; // the last mark of the characters scored so far
    double timingSum_ = 0;
    int timingCount_ = 0;
};

} // namespace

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

Score ScoreKeying(const keylog::LogSource& log, std::string_view text) {
    const Target target = ReadTarget(text);
    const std::vector<KeyedMark> marks = ReadKeyedMarks(log);
    return ScoreBuilder(target, marks, Align(target, marks)).Build();
}

} // namespace practice
