// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace cli {

// The check of a number option: a finite number from lowest to highest.
// A plain range lets nan through (it compares false with both ends), and inf
// is no speed or ratio either.
CLI::Validator FiniteRange(double lowest, double highest);

// The number an option's text holds, if it is a finite one: every option
// that takes a number reads it so.
std::optional<double> FiniteNumberOf(const std::string& text);

} // namespace cli
