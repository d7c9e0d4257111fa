// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <CLI/CLI.hpp>

namespace cli {

// The check of a number option: a finite number from lowest to highest.
// A plain range lets nan through (it compares false with both ends), and inf
// is no speed or ratio either.
CLI::Validator FiniteRange(double lowest, double highest);

} // namespace cli
