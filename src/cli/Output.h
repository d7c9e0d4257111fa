// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string>

namespace cli {

// What went wrong, as one line on standard error; returns status.
int Fail(int status, const std::string& message);

// Ends a tool's output: what it printed must have reached standard output (a
// full disk, a closed descriptor or a failed device lose it), or the tool
// failed after all. Returns status when it did; otherwise 2, with the reason
// on standard error.
int FinishOutput(int status);

} // namespace cli
