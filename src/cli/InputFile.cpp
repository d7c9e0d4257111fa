// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/InputFile.h"

#include "settings/FileText.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <iterator>

namespace cli {

std::optional<std::string> ReadInput(const std::string& path, std::error_code& error) {
    error.clear();
    if (path == "-") {
        std::string text((std::istreambuf_iterator<char>(std::cin)),
                         std::istreambuf_iterator<char>());
        if (std::cin.bad()) {
            error = std::make_error_code(std::errc::io_error);
            return std::nullopt;
        }
        return text;
    }
    std::optional<std::string> text = settings::ReadWholeFile(path, error);
    if (!text && !error)
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    return text;
}

} // namespace cli
