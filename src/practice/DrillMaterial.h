// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What drills are drawn from.
namespace practice {

// The order operators learn the characters in (Koch): each lesson adds one
// to those before it, lesson N using the first N + 1.
inline constexpr auto kKochOrder = std::to_array<std::string_view>(
    {"K", "M", "R", "S", "U", "A", "P", "T", "L", "O", "W",    "I",    ".",   "N", "J",
     "E", "F", "0", "Y", ",", "V", "G", "5", "/", "Q", "9",    "Z",    "H",   "3", "8",
     "B", "?", "4", "2", "7", "C", "1", "D", "6", "X", "<BT>", "<SK>", "<AR>"});
inline constexpr int kFirstKochLesson = 1;
inline constexpr int kLastKochLesson = static_cast<int>(kKochOrder.size()) - 1;

inline constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view kFigures = "0123456789";

// Beginnings of call signs from many countries; a figure and one to three
// letters follow.
std::span<const std::string_view> CallPrefixes();
// What a station away from home adds after its call sign.
std::span<const std::string_view> PortableSuffixes();
// First names and towns as operators send them in a contact.
std::span<const std::string_view> OperatorNames();
std::span<const std::string_view> Towns();

// The lexicon's common English words; its Q codes (QTH, QRS); and the rest
// of its shorthand without the procedure signs, which drills practise in
// context.
const std::vector<std::string>& CommonWords();
const std::vector<std::string>& QCodes();
const std::vector<std::string>& Abbreviations();

} // namespace practice
