// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practice/KeyedMarks.h"

#include <string>
#include <string_view>
#include <vector>

namespace practice {

// Marks read as characters and words, split where a receiver hears gaps.
struct Reading {
    std::vector<std::string> patterns;
    std::vector<bool> startsWord;
};

// Reads the marks given (indices into marks, in order); a jump in the
// indices ends a word, as the keying between belongs elsewhere.
Reading Read(const std::vector<KeyedMark>& marks, const std::vector<int>& which);

// The text of a reading: words apart by a space, characters by between.
std::string TextOfReading(const Reading& reading, const char* between);

// Its patterns as people write them ("·- then -"), one after another.
std::string PatternsShown(const Reading& reading);

// A pattern as people write it: middle dots and dashes.
std::string Shown(std::string_view pattern);

} // namespace practice
