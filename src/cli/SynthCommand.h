// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Synthesis.h"

#include <string>

namespace CLI {
class App;
}

namespace cli {

// synth [--wpm N] [--farnsworth N] [--ratio R] [--weight P] (TEXT | --text-file F):
// the ideal keying log of a text.
struct SynthRequest {
    fist::SynthesisOptions synthesis;
    std::string text;
    std::string textFile; // instead of text; "-" for standard input
    // Which of the two was given: an empty TEXT is still a text.
    bool textGiven = false, textFileGiven = false;
};

void AddSynthOptions(CLI::App& synth, SynthRequest& request);
int RunSynth(const SynthRequest& request);

} // namespace cli
