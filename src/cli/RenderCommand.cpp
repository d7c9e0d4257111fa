// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/RenderCommand.h"

#include "cli/InputFile.h"
#include "cli/NumberOption.h"
#include "cli/Output.h"
#include "cli/StopOnSignals.h"
#include "log/TextLog.h"
#include "render/RenderLog.h"
#include "render/RenderPlan.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace cli {

namespace {

// A number of hours a person may ask for: a finite one above 0.
const CLI::Validator kHours(
    [](std::string& value) {
        // The validator's return value is CLI11's verdict: an empty string accepts the value, and
        // any other string is the error shown. A value FiniteNumberOf yields no number for is
        // refused, as is one of 0 or below, such as '0' or '-1.5'; '0.25' passes.
        const std::optional<double> hours = FiniteNumberOf(value);
        if (!hours || *hours <= 0)
            return "must be a finite number of hours above 0, not '" + value + "'";
        return std::string();
    },
    "HOURS");

// The exit status of a rendering refused or failed, said on standard error.
int Refused(const RenderRequest& request, const std::error_code& error,
            const render::RenderPlan& plan) {
    // The order of the tests picks the message. Rate errors and an empty log name their own cause.
    // Every other error is told as a failure to write the output file.
    const std::string cannotWrite = "cannot write " + request.output + ": ";
    if (error == render::RenderError::UnsupportedRate ||
        error == render::RenderError::RateNotInFormat)
        return Fail(2, "--rate " + std::to_string(request.rate) + ": " + error.message() +
                           " (see tappolog --help)");
    if (error == render::RenderError::NothingToPlay)
        return Fail(1, request.input + " holds no key-down interval");
    // maxHours * 3600 is the limit in seconds: --max-hours 2.5 gives DurationText(9000).
    if (error == render::RenderError::TooLong)
        return Fail(2, cannotWrite + render::WouldLastText(plan) + ", longer than the limit of " +
                           render::DurationText(request.maxHours * 3600) +
                           " (--max-hours raises it)");
    // The needed size and the free space are added only when the plan's freeBytes is 0 or more;
    // otherwise the plain system message is given.
    if (error == std::errc::no_space_on_device && plan.freeBytes >= 0)
        return Fail(2, cannotWrite + error.message() + " (it needs " + render::SizeText(plan) +
                           ", " + render::BytesText(plan.freeBytes) + " is free)");
    return Fail(2, cannotWrite + error.message());
}

} // namespace

void AddRenderOptions(CLI::App& command, RenderRequest& request) {
    CLI::App* render = &command;
    render->add_option("FILE", request.input, "Keying log, - for standard input")->required();
    render->add_option("-o,--output", request.output, "Sound file: .wav, .flac, .ogg, .mp3")
        ->required();
    // --rate has no check of its own here; a rate that CheckTarget refuses is told by Refused,
    // with exit status 2.
    render
        ->add_option("--rate", request.rate,
                     "Sample rate in Hz, " + std::to_string(render::kMinRate) + " to " +
                         std::to_string(render::kMaxRate))
        ->capture_default_str();
    render
        ->add_option("--max-hours", request.maxHours, "Refuse a sound longer than this many hours")
        ->check(kHours)
        ->capture_default_str();
}

int RunRender(const RenderRequest& request) {
    // Refused before anything is opened, so a rendering never overwrites the log it reads.
    if (OutputIsInput(request.input, request.output))
        return Fail(2, "cannot write " + request.output + ": it is the log being rendered");
    // Asked before the log is read, which from standard input may take long.
    if (const std::error_code error = render::CheckTarget(request.output, request.rate))
        return Refused(request, error, {});
    std::optional<std::string> text = ReadToolInput(request.input);
    if (!text)
        return kUnreadableInput;
    const keylog::TextLog log(std::move(*text));

    // On failure the plan goes to Refused, which takes a too-long sound's length or a full disk's
    // sizes from it.
    render::RenderPlan plan;
    std::error_code error =
        render::PlanRendering(log, request.output, request.rate, request.maxHours, plan);
    if (error)
        return Refused(request, error, plan);
    {
        // Only now: while standard input is read, Ctrl-C ends the program
        // at once, as it should, with nothing to remove.
        const StopOnSignals stopOnSignals;
        // The progress callback ignores its two counts and asks to go on only while no signal has
        // come. When the block ends the earlier handlers return, but Signal() still holds the
        // signal, since only the next StopOnSignals resets it.
        error = render::RenderLogToFile(
            log, request.output, request.rate,
            [](std::int64_t, std::int64_t) { return StopOnSignals::Signal() == 0; },
            request.maxHours);
    }
    // The status is 128 plus the signal's number, as shells report it: SIGINT, number 2, gives
    // 130.
    if (error == render::RenderError::Cancelled) {
        const int signal = StopOnSignals::Signal();
        return Fail(128 + signal, std::string("stopped by ") + StopOnSignals::NameOf(signal) +
                                      "; " + request.output + " was not written");
    }
    if (error)
        return Refused(request, error, plan);
    return 0;
}

} // namespace cli
