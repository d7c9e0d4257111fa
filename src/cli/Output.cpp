// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/Output.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <system_error>

namespace cli {

int Fail(int status, const std::string& message) {
    std::cerr << "tappolog: " << message << '\n';
    return status;
}

int FinishOutput(int status) {
    // A write that failed earlier left its reason in errno, and nothing the
    // tools do after printing sets it; otherwise the flush gives the reason.
    if (!std::cout.fail()) {
        errno = 0;
        std::cout.flush();
    }
    if (!std::cout.fail() && !std::ferror(stdout))
        return status;
    const int reason = errno != 0 ? errno : EIO;
    return Fail(2, "cannot write standard output: " + std::system_category().message(reason));
}

} // namespace cli
