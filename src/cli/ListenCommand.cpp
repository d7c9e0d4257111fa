// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/ListenCommand.h"

#include "cli/InputFile.h"
#include "cli/NumberOption.h"
#include "cli/Output.h"
#include "cli/StopOnSignals.h"
#include "files/WholeFile.h"
#include "listen/SoundFileListening.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace cli {

namespace {
// A tone the working rate holds with room for its detector's band.
constexpr double kLowestToneHz = 100;
constexpr double kHighestToneHz = 3500;
} // namespace

void AddListenOptions(CLI::App& command, ListenRequest& request) {
    CLI::App* listen = &command;
    listen
        ->add_option("FILE", request.input,
                     "Sound file: .wav, .flac, .ogg, .mp3; - for WAV on standard input")
        ->required();
    listen->add_option("-o,--output", request.output,
                       "Keying log to write (standard output without)");
    listen->add_option("--tone", request.toneHz, "The tone's frequency in Hz (found without)")
        ->check(FiniteRange(kLowestToneHz, kHighestToneHz));
}

int RunListen(const ListenRequest& request) {
    if (OutputIsInput(request.input, request.output))
        return Fail(2, "cannot write " + request.output + ": it is the sound being listened to");
    const listening::Heard heard = listening::ListenToSoundFile(request.input, request.toneHz);
    switch (heard.outcome) {
    case listening::Heard::Outcome::Unreadable:
        Fail(kUnreadableInput, "cannot read " + request.input + ": " + heard.reason);
        return kUnreadableInput;
    case listening::Heard::Outcome::NothingHeard:
    case listening::Heard::Outcome::Cancelled:
        return Fail(1, request.input + ": " + heard.reason);
    case listening::Heard::Outcome::Heard:
        break;
    }
    if (request.output.empty()) {
        std::cout << heard.log;
        return FinishOutput(0);
    }
    // Until now a signal ends the tool at once with nothing to remove; while
    // the log is written it waits for the whole file, never leaving a part.
    const StopOnSignals stopOnSignals;
    if (const std::error_code error = files::ReplaceWholeFile(request.output, heard.log))
        return Fail(2, "cannot write " + request.output + ": " + error.message());
    if (const int signal = StopOnSignals::Signal())
        return Fail(128 + signal, std::string("stopped by ") + StopOnSignals::NameOf(signal) +
                                      " once " + request.output + " was written whole");
    return 0;
}

} // namespace cli
