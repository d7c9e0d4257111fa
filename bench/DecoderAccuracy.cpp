// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// How well the fist engine reads a hand it has never met. A corpus of plain
// language, call signs, figures, Q codes and prosigns is keyed by a seeded
// model of a human hand (jitter, speed drift, Farnsworth spacing, weighting,
// dah:dit ratio, contact bounce); the engine decodes each log with nothing
// given in advance, and two baselines decode the same logs knowing the true
// speed: a fixed-threshold decoder, and libcw's adaptive receiver.
//
// Prints, per condition, the character error rate of each decoder and the
// engine's speed and dah:dit ratio errors.
//
// Usage: bench_decoder_accuracy [tuning|report] [examples]
// "tuning" is the set the engine may be tuned on; "report" (the default) is
// the set whose figures are quoted, which nobody tunes on. "examples" also
// prints the engine's worst line in each condition.
#include "ErrorRate.h"
#include "Figures.h"
#include "HandCorpus.h"
#include "support/HandModel.h"

#include "fist/Analysis.h"
#include "fist/Morse.h"
#include "fist/MorseTiming.h"
#include "fist/Synthesis.h"
#include "fist/Timeline.h"
#include "log/TextLog.h"

#include <libcw.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::DrawHand;
using bench::kBounceChance;
using bench::kFarnsworthShare;
using bench::Mix;

struct Condition {
    const char* label;
    double jitter;
    bool drift;
    bool ideal; // fist::SynthesizeLog instead of the hand
    // What a first try and a day's practice look like instead of one whole
    // text: a character or two alone, a word alone, long pauses, a short
    // log after a long one (see KeyShortOrPaused).
    bool shortAndPaused = false;
};

const Condition kConditions[] = {
    {"ideal keying", 0, false, true},         {"jitter  0%", 0, false, false},
    {"jitter  0%, drift", 0, true, false},    {"jitter 10%", 0.10, false, false},
    {"jitter 10%, drift", 0.10, true, false}, {"jitter 20%", 0.20, false, false},
    {"jitter 20%, drift", 0.20, true, false}, {"jitter 30%", 0.30, false, false},
    {"jitter 30%, drift", 0.30, true, false}, {"short logs, pauses", 0.10, false, false, true},
};

// Keying shapes a user meets on the first day, cut from a corpus text in
// turn: its first character alone, its first two, its first word alone, the
// whole text in pieces of one to three words with pauses of 10 s to an hour
// between them and before and after the keying, and the whole text followed
// by its first word on a new time base (after Delete All). Returns what was
// sent and the log, keyed by the hand throughout.
struct ShortOrPaused {
    std::string sent;
    testing_support::KeyedLog keyed;
};
ShortOrPaused KeyShortOrPaused(const std::string& text, std::size_t index,
                               const testing_support::Hand& hand, testing_support::Random& random) {
    const std::vector<std::string> symbols = fist::KeyedSymbols(text);
    std::vector<std::string> words(1);
    for (const std::string& symbol : symbols) {
        if (symbol == " ")
            words.emplace_back();
        else
            words.back() += symbol;
    }
    const std::vector<std::string> firstWord = fist::KeyedSymbols(words.front());
    const auto firstSymbols = [&](std::size_t count) {
        std::string piece;
        for (std::size_t i = 0; i < count && i < firstWord.size(); ++i)
            piece += firstWord[i];
        return piece;
    };
    // The pieces keyed one after the other, each (but the first) after a
    // pause, or on a new time base.
    std::vector<std::string> pieces;
    bool restart = false;
    switch (index % 5) {
    case 0:
        pieces = {firstSymbols(1)};
        break;
    case 1:
        pieces = {firstSymbols(2)};
        break;
    case 2:
        pieces = {words.front()};
        break;
    case 3:
        for (std::size_t w = 0; w < words.size();) {
            const auto take = static_cast<std::size_t>(random.Integer(1, 3));
            std::string piece;
            for (std::size_t k = 0; k < take && w < words.size(); ++k, ++w)
                piece += (piece.empty() ? "" : " ") + words[w];
            pieces.push_back(piece);
        }
        break;
    default:
        pieces = {text, words.front()};
        restart = true;
        break;
    }
    const auto pauseMs = [&] {
        return static_cast<std::int64_t>(std::exp(random.Uniform(std::log(1e4), std::log(3.6e6))));
    };
    ShortOrPaused result;
    testing_support::KeyedLog& keyed = result.keyed;
    std::int64_t offset = index % 5 == 3 ? pauseMs() : 0;
    if (offset > 0)
        keyed.log += "0\t0\n"; // the log starts with the key up, long before the first mark
    std::int64_t lastMs = 0;
    for (const std::string& piece : pieces) {
        const testing_support::KeyedLog part = testing_support::KeyByHand(piece, hand, random);
        std::int64_t time = 0;
        int state = 0;
        for (std::size_t at = 0; at < part.log.size();) {
            const std::size_t end = part.log.find('\n', at);
            std::sscanf(part.log.c_str() + at, "%" SCNd64 "\t%d", &time, &state);
            lastMs = offset + time;
            keyed.log += std::to_string(lastMs) + '\t' + std::to_string(state) + '\n';
            at = end + 1;
        }
        offset = restart ? 0 : lastMs + pauseMs();
        keyed.meanUnitMs += part.meanUnitMs / static_cast<double>(pieces.size());
        keyed.meanSpacingUnitMs += part.meanSpacingUnitMs / static_cast<double>(pieces.size());
        keyed.keyedDahDitRatio += part.keyedDahDitRatio / static_cast<double>(pieces.size());
        result.sent += (result.sent.empty() ? "" : " ") + piece;
    }
    if (index % 5 == 3)
        keyed.log += std::to_string(offset) + "\t0\n"; // and ends long after the last
    return result;
}

// The plain decoder: every mark and space against fixed thresholds at the
// true mean speed, marks in its unit and gaps in its spacing unit (longer with
// Farnsworth spacing). It reads the marks and spaces as the engine does
// (contact bounce merged), so it differs from the engine only in how it
// classes them.
std::string DecodeFixed(const fist::Timeline& timeline, double unitMs, double spacingUnitMs) {
    std::string text;
    std::string pattern;
    const auto endCharacter = [&] {
        if (!pattern.empty())
            text += fist::TextOf(pattern);
        pattern.clear();
    };
    for (const fist::Segment& segment : timeline.segments) {
        for (const fist::Interval& interval : segment.intervals) {
            const auto length = static_cast<double>(interval.lengthMs);
            if (interval.mark) {
                pattern += length > 2 * unitMs ? '-' : '.';
            } else if (length > 5 * spacingUnitMs) {
                endCharacter();
                text += ' ';
            } else if (length > 2 * spacingUnitMs) {
                endCharacter();
            }
        }
        endCharacter();
        text += ' ';
    }
    return text;
}

// Log time 0 lies well after the receiver's warm-up, and every timestamp is
// positive as libcw requires.
constexpr std::int64_t kLogOriginUs = 100'000'000;

timeval AtMicroseconds(std::int64_t us) {
    timeval at{};
    at.tv_sec = static_cast<time_t>(us / 1'000'000);
    at.tv_usec = static_cast<suseconds_t>(us % 1'000'000);
    return at;
}

timeval AtLogTime(std::int64_t ms) {
    return AtMicroseconds(kLogOriginUs + ms * 1000);
}

// libcw's receiver as a polling client drives it: the key's edges as mark
// begin and end, a poll for a finished character at each key-down (stamped
// with that key-down), its representation read through the engine's table so
// that all decoders share one alphabet ("-...-" is <BT> for all), the buffer
// cleared after each character and after an error.
std::string DecodeWithLibcw(const fist::Timeline& timeline, double unitMs) {
    const int wpm = std::clamp(static_cast<int>(std::lround(fist::timing::Wpm(unitMs))),
                               CW_SPEED_MIN, CW_SPEED_MAX);
    cw_disable_adaptive_receive(); // the speed is only settable in fixed mode
    cw_set_receive_speed(wpm);
    cw_reset_receive();
    cw_enable_adaptive_receive();
    // Switching adaptive mode on fills libcw 3.6's averaging buffers with the
    // ideal dot and dash but leaves their averages as they were (zero, or
    // from the log before) until a mark of each kind arrives, and each mark
    // is read against the speed the mark before the last one gave: the first
    // marks of a log would be read against a speed far off. A dash, two dots
    // and a dash at the true speed, before the log, start the receiver where
    // "started at the true speed" means (in this order, no stale average can
    // make one of them read as the other).
    {
        const std::int64_t unitUs = 1'200'000 / wpm;
        std::int64_t t = kLogOriginUs / 2;
        for (const int units : {3, 1, 1, 3}) {
            const timeval begin = AtMicroseconds(t);
            const timeval end = AtMicroseconds(t + units * unitUs);
            cw_start_receive_tone(&begin);
            cw_end_receive_tone(&end);
            t += (units + 1) * unitUs;
        }
        cw_clear_receive_buffer();
    }

    std::vector<char> representation(static_cast<std::size_t>(cw_get_receive_buffer_capacity()) +
                                     1);
    std::string text;
    const auto poll = [&](const timeval& at) {
        bool endOfWord = false;
        bool error = false;
        representation[0] = '\0';
        // Fails inside a character (EAGAIN) and before the first mark (ERANGE).
        if (!cw_receive_representation(&at, representation.data(), &endOfWord, &error))
            return;
        text += error ? std::string_view("*") : fist::TextOf(representation.data());
        if (endOfWord)
            text += ' ';
        cw_clear_receive_buffer();
    };
    std::int64_t lastMs = 0;
    for (const fist::Segment& segment : timeline.segments) {
        for (const fist::Interval& interval : segment.intervals) {
            if (!interval.mark)
                continue;
            const timeval down = AtLogTime(interval.startMs);
            const timeval up = AtLogTime(interval.startMs + interval.lengthMs);
            poll(down);
            if (!cw_start_receive_tone(&down)) {
                // A receiver left in an error state takes no mark until cleared.
                text += '*';
                cw_clear_receive_buffer();
                cw_start_receive_tone(&down);
            }
            // A failure (a noise spike, a full buffer) shows at the next poll.
            cw_end_receive_tone(&up);
            lastMs = interval.startMs + interval.lengthMs;
        }
    }
    poll(AtLogTime(lastMs + 60'000));
    return text;
}

struct Example {
    double rate = -1;
    std::string sent;
    std::string decoded;
    testing_support::Hand hand;
    double wpm = 0; // as the engine measured it
};

struct Tally {
    std::size_t sent = 0; // symbols
    std::array<std::size_t, 3> edits{};
    std::size_t plainSent = 0; // the same, texts without Farnsworth spacing only
    std::array<std::size_t, 3> plainEdits{};
    double wpmError = 0;      // sum of |error| in %
    double ratioError = 0;    // sum of |error| in %, against the ratio keyed
    double keyedRatioOff = 0; // sum of |keyed ratio - hand's ratio| in %
    int logs = 0;
    int lost = 0; // logs the engine read with a CER above 50 %
    Example worst;
};

double Percent(double part, double whole) {
    return whole > 0 ? 100 * part / whole : 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view setName = argc > 1 ? argv[1] : "report";
    const bool examples = argc > 2 && std::string_view(argv[2]) == "examples";
    bench::LoadedSet loaded;
    if (const int status =
            bench::LoadSet(setName, std::string(argv[0]) + " [tuning|report] [examples]", loaded))
        return status;
    const bench::CorpusSet* set = loaded.set;
    const std::vector<std::string>& texts = loaded.texts;
    std::size_t symbolsPerKeying = 0;
    for (const std::string& text : texts)
        symbolsPerKeying += fist::KeyedSymbols(text).size();

    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = Clock::now();
    std::vector<Tally> tallies(std::size(kConditions));
    for (std::size_t s = 0; s < set->seeds.size(); ++s) {
        for (std::size_t t = 0; t < texts.size(); ++t) {
            const std::string& text = texts[t];
            testing_support::Random handRandom(Mix(set->seeds[s], t, 0));
            const testing_support::Hand hand = DrawHand(handRandom);
            for (std::size_t c = 0; c < std::size(kConditions); ++c) {
                const Condition& condition = kConditions[c];
                std::vector<std::string> sent = fist::KeyedSymbols(text);
                std::string log;
                double unitMs = fist::timing::UnitMs(hand.wpm);
                double spacingUnitMs = testing_support::NominalSpacingUnitMs(hand);
                double keyedRatio = hand.dahDitRatio;
                if (condition.shortAndPaused) {
                    testing_support::Hand keyed = hand;
                    keyed.jitter = condition.jitter;
                    keyed.drift = testing_support::Drift::None;
                    testing_support::Random keyingRandom(Mix(set->seeds[s], t, 1));
                    ShortOrPaused shaped = KeyShortOrPaused(text, t, keyed, keyingRandom);
                    sent = fist::KeyedSymbols(shaped.sent);
                    log = std::move(shaped.keyed.log);
                    unitMs = shaped.keyed.meanUnitMs;
                    spacingUnitMs = shaped.keyed.meanSpacingUnitMs;
                    keyedRatio = shaped.keyed.keyedDahDitRatio;
                } else if (condition.ideal) {
                    fist::SynthesisOptions options;
                    options.wpm = hand.wpm;
                    options.farnsworthWpm = hand.farnsworthWpm;
                    options.dahDitRatio = hand.dahDitRatio;
                    options.weightPct = hand.weightPct;
                    log = fist::SynthesizeLog(text, options);
                } else {
                    testing_support::Hand keyed = hand;
                    keyed.jitter = condition.jitter;
                    if (!condition.drift)
                        keyed.drift = testing_support::Drift::None;
                    // The same draws in every condition: rows differ by their
                    // condition, not by their luck.
                    testing_support::Random keyingRandom(Mix(set->seeds[s], t, 1));
                    testing_support::KeyedLog keyedLog =
                        testing_support::KeyByHand(text, keyed, keyingRandom);
                    log = std::move(keyedLog.log);
                    unitMs = keyedLog.meanUnitMs;
                    spacingUnitMs = keyedLog.meanSpacingUnitMs;
                    keyedRatio = keyedLog.keyedDahDitRatio;
                }
                const keylog::TextLog textLog(log);
                const fist::Analysis analysis = fist::Analyze(textLog);
                const std::array<std::string, 3> decoded = {
                    analysis.text,
                    DecodeFixed(fist::ReadTimeline(textLog), unitMs, spacingUnitMs),
                    DecodeWithLibcw(fist::ReadTimeline(textLog, 0), unitMs),
                };
                Tally& tally = tallies[c];
                std::array<std::size_t, 3> edits{};
                for (std::size_t d = 0; d < decoded.size(); ++d)
                    edits[d] = bench::EditDistance(bench::Symbols(decoded[d]), sent);
                tally.sent += sent.size();
                for (std::size_t d = 0; d < edits.size(); ++d)
                    tally.edits[d] += edits[d];
                if (hand.farnsworthWpm == 0) {
                    tally.plainSent += sent.size();
                    for (std::size_t d = 0; d < edits.size(); ++d)
                        tally.plainEdits[d] += edits[d];
                }
                const double trueWpm = fist::timing::Wpm(unitMs);
                tally.wpmError += Percent(std::abs(analysis.wpm - trueWpm), trueWpm);
                tally.ratioError +=
                    Percent(std::abs(analysis.dahDitRatio - keyedRatio), keyedRatio);
                tally.keyedRatioOff +=
                    Percent(std::abs(keyedRatio - hand.dahDitRatio), hand.dahDitRatio);
                ++tally.logs;
                const double rate =
                    static_cast<double>(edits[0]) / static_cast<double>(sent.size());
                if (rate > 0.5)
                    ++tally.lost;
                if (rate > tally.worst.rate) {
                    std::string sentText;
                    for (const std::string& symbol : sent)
                        sentText += symbol;
                    tally.worst = {rate, sentText, analysis.text, hand, analysis.wpm};
                }
            }
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();

    std::printf("Decoder accuracy, %s set: %zu texts x %zu seeds, %zu symbols per keying\n",
                set->name, texts.size(), set->seeds.size(), symbolsPerKeying);
    std::printf("hand: 12-30 WPM, weighting 40-60%%, dah:dit 2.5-4, Farnsworth on %.0f%% of the "
                "texts at 15 WPM or more, a 1-3 ms bounce on %.0f%% of marks;\n",
                100 * kFarnsworthShare, 100 * kBounceChance);
    std::printf("drift: the unit from 0.77x to 1.3x of nominal (or back, or a slow sine) across "
                "each text\n");
    std::printf("CER: edit distance over the symbols sent (a prosign or a word space is one); "
                "WPM and ratio errors: mean |error| per log;\n");
    std::printf("ratio error against the ratio keyed in the log (dahs' mean over dits' mean, "
                "drift taken out); \"keyed vs hand\": how far that lies\nfrom the hand's own "
                "ratio by chance, which no decoder can see\n");
    std::printf("ours: nothing given; fixed and libcw: given the true mean speed\n\n");
    std::printf("%-20s | %8s | %9s | %9s | %12s | %14s | %13s\n", "condition", "ours CER",
                "fixed CER", "libcw CER", "ours WPM err", "ours ratio err", "keyed vs hand");
    std::printf("---------------------+----------+-----------+-----------+--------------+---------"
                "-------+--------------\n");
    for (std::size_t c = 0; c < std::size(kConditions); ++c) {
        const Tally& tally = tallies[c];
        const auto sent = static_cast<double>(tally.sent);
        std::printf("%-20s | %6.2f %% | %7.2f %% | %7.2f %% | %10.2f %% | %12.2f %% | %11.2f %%\n",
                    kConditions[c].label, Percent(static_cast<double>(tally.edits[0]), sent),
                    Percent(static_cast<double>(tally.edits[1]), sent),
                    Percent(static_cast<double>(tally.edits[2]), sent), tally.wpmError / tally.logs,
                    tally.ratioError / tally.logs, tally.keyedRatioOff / tally.logs);
    }
    std::printf("\nThe same without the texts keyed with Farnsworth spacing (libcw's adaptive "
                "receiver has no setting for it,\nso it reads their character gaps as word gaps):"
                "\n\n");
    std::printf("%-20s | %8s | %9s | %9s\n", "condition", "ours CER", "fixed CER", "libcw CER");
    std::printf("---------------------+----------+-----------+----------\n");
    for (std::size_t c = 0; c < std::size(kConditions); ++c) {
        const Tally& tally = tallies[c];
        const auto sent = static_cast<double>(tally.plainSent);
        std::printf("%-20s | %6.2f %% | %7.2f %% | %7.2f %%\n", kConditions[c].label,
                    Percent(static_cast<double>(tally.plainEdits[0]), sent),
                    Percent(static_cast<double>(tally.plainEdits[1]), sent),
                    Percent(static_cast<double>(tally.plainEdits[2]), sent));
    }
    std::printf("\n%zu logs decoded three ways in %.1f s (processor %.1f s)\n",
                texts.size() * set->seeds.size() * std::size(kConditions), wall,
                ProcessCpuSeconds() - cpuBefore);
    if (examples) {
        std::printf("\nThe engine's worst line in each condition:\n");
        for (std::size_t c = 0; c < std::size(kConditions); ++c) {
            const Example& worst = tallies[c].worst;
            std::printf("\n%s: %d of %d logs above 50 %% CER", kConditions[c].label,
                        tallies[c].lost, tallies[c].logs);
            if (worst.rate <= 0) {
                std::printf("; no errors\n");
                continue;
            }
            std::printf("; the worst (%.1f %%): %.1f WPM (measured %.1f), Farnsworth %.1f, "
                        "weighting %.0f%%, dah:dit %.2f\n  sent: %s\n  ours: %s\n",
                        100 * worst.rate, worst.hand.wpm, worst.wpm, worst.hand.farnsworthWpm,
                        worst.hand.weightPct, worst.hand.dahDitRatio, worst.sent.c_str(),
                        worst.decoded.c_str());
        }
    }
    return 0;
}
