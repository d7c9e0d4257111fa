// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practice/TargetText.h"

#include <string>

namespace practice {

// The words the faults' sentences are made of.

// A length in units to the tenth ("2.8"), or whole ("3").
std::string Units(double units);
std::string Whole(double units);

const char* ElementName(bool dah);

// "an element space", "a character gap", "a word gap".
const char* GapName(Gap gap);

// "two dits too many": a count in words up to five.
std::string Counted(int count, const char* what, const char* how);

} // namespace practice
