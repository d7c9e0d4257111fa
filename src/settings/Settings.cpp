// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "settings/Settings.h"

#include <algorithm>
#include <cstdint>

namespace settings {

namespace {

// Each section's name and its keys, once: reading and writing both go
// through these, so a key is spelt in one place only.
template <class Visit> void EachKey(WindowSection& s, Visit&& visit) {
    // Each call passes the section name, the key and a reference to the field. The order of the
    // calls is the order in which Save writes the keys.
    visit("main", "top", s.top);
    visit("main", "left", s.left);
    visit("main", "width", s.width);
    visit("main", "height", s.height);
}

template <class Visit> void EachKey(SetupSection& s, Visit&& visit) {
    // The stored key is "realmon", not the field's name.
    visit("setup", "port", s.port);
    visit("setup", "realmon", s.monitor);
}

template <class Visit> void EachKey(PracticeSection& s, Visit&& visit) {
    visit("practice", "kind", s.kind);
    visit("practice", "lesson", s.lesson);
    visit("practice", "set", s.set);
    visit("practice", "weak", s.weak);
    visit("practice", "text", s.text);
    visit("practice", "length", s.length);
    visit("practice", "minutes100", s.minutes100);
    visit("practice", "wpm", s.wpm);
    visit("practice", "seed", s.seed);
}

template <class Visit> void EachKey(KeySection& s, Visit&& visit) {
    visit("key", "source", s.source);
    visit("key", "mode", s.mode);
    visit("key", "wpm", s.wpm);
    visit("key", "weight", s.weight);
    visit("key", "ratio10", s.ratio10);
    visit("key", "device", s.device);
}

// The log's keys are written one by one (each only once it changed).
constexpr const char* kLog = "log";
constexpr const char* kFolder = "folder";
constexpr const char* kSoundRate = "soundrate";

// The current value is the fallback, so a missing or unparsable key leaves the default in place.
void ReadKey(const SettingsFile& file, const char* section, const char* key, std::int32_t& value) {
    value = file.ReadInteger(section, key, value);
}

// Any nonzero integer reads as true. Text that is not a number keeps the old value.
void ReadKey(const SettingsFile& file, const char* section, const char* key, bool& value) {
    value = file.ReadInteger(section, key, value ? 1 : 0) != 0;
}

void ReadKey(const SettingsFile& file, const char* section, const char* key, std::string& value) {
    value = file.ReadString(section, key, value);
}

// A default above INT32_MAX falls back to 0, because the integer reader returns 32 bits.
void ReadKey(const SettingsFile& file, const char* section, const char* key, std::uint64_t& value) {
    // Read as 32 bits, written as the whole number: a negative one is 0.
    const std::int32_t fallback =
        value > static_cast<std::uint64_t>(INT32_MAX) ? 0 : static_cast<std::int32_t>(value);
    // A negative result becomes 0. For example, "seed=$FFFFFFFF" parses as -1 and is read as 0. A
    // written "3000000000" exceeds the decimal limit, so the fallback is used instead.
    value = static_cast<std::uint64_t>(
        std::max<std::int32_t>(0, file.ReadInteger(section, key, fallback)));
}

std::string KeyText(std::int32_t value) {
    return std::to_string(value);
}
std::string KeyText(bool value) {
    return value ? "1" : "0";
}
std::string KeyText(const std::string& value) {
    return value;
}
// The full 64-bit number is written. Above INT32_MAX, reading it back falls to the fallback path
// in ReadKey.
std::string KeyText(std::uint64_t value) {
    return std::to_string(value);
}

// The section is taken by value, filled key by key, and returned, so the caller's defaults are not
// changed.
template <class Section> Section ReadSection(const SettingsFile& file, Section section) {
    EachKey(section, [&file](const char* name, const char* key, auto& value) {
        ReadKey(file, name, key, value);
    });
    return section;
}

// The error is threaded through the keys. Once it is set, the visitor still runs for each
// remaining key but writes nothing, so no later key is written.
template <class Section>
std::error_code WriteSection(SettingsFile& file, Section section, std::error_code error) {
    EachKey(section, [&](const char* name, const char* key, const auto& value) {
        if (!error)
            error = file.WriteString(name, key, KeyText(value));
    });
    return error;
}

} // namespace

// Each of these section reads calls ReadKey once per key, and every call rereads the whole file.
WindowSection Settings::Window(WindowSection defaults) const {
    return ReadSection(file_, defaults);
}

SetupSection Settings::Setup(SetupSection defaults) const {
    return ReadSection(file_, defaults);
}

// The log's keys are not listed in an EachKey, so they are read here one at a time.
LogSection Settings::Log(LogSection defaults) const {
    ReadKey(file_, kLog, kFolder, defaults.folder);
    ReadKey(file_, kLog, kSoundRate, defaults.soundRate);
    return defaults;
}

PracticeSection Settings::Practice(PracticeSection defaults) const {
    return ReadSection(file_, defaults);
}

KeySection Settings::Key(KeySection defaults) const {
    return ReadSection(file_, defaults);
}

// For portNumber 3, the key is "COM3" and the default is "/dev/ttyUSB2".
std::string Settings::PortDevice(int portNumber) const {
    return file_.ReadString("ports", "COM" + std::to_string(portNumber),
                            "/dev/ttyUSB" + std::to_string(portNumber - 1));
}

// Each WriteString rereads and replaces the whole file, so one save replaces the file once for
// each key it writes.
std::error_code Settings::Save(const SettingsToSave& values) {
    std::error_code error = WriteSection(file_, values.window, {});
    error = WriteSection(file_, values.setup, error);
    // The log keys check the error here. The practice and key sections pass it into WriteSection,
    // which skips all of their writes once an error is set.
    if (!error && values.folder)
        error = file_.WriteString(kLog, kFolder, *values.folder);
    if (!error && values.soundRate)
        error = file_.WriteString(kLog, kSoundRate, KeyText(*values.soundRate));
    if (values.practice)
        error = WriteSection(file_, *values.practice, error);
    if (values.key)
        error = WriteSection(file_, *values.key, error);
    return error;
}

} // namespace settings
