// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "key/KeyPort.h"

#include <string>

namespace key {

namespace {

class KeyPortErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "key port"; }
    std::string message(int value) const override {
        switch (static_cast<KeyPortError>(value)) {
        case KeyPortError::AlreadyOpen:
            return "a port is already open";
        case KeyPortError::OpenFailed:
            return "the port could not be opened";
        }
        return "unknown key port error";
    }
};

} // namespace

const std::error_category& KeyPortCategory() {
    static const KeyPortErrorCategory category;
    return category;
}

std::error_code make_error_code(KeyPortError error) {
    return {static_cast<int>(error), KeyPortCategory()};
}

std::error_code KeyPort::Open(int portNumber) {
    if (line_.load())
        return KeyPortError::AlreadyOpen;
    openFailure_.clear();
    std::unique_ptr<SerialLine> line = ports_.Open(portNumber, openFailure_);
    if (!line)
        return KeyPortError::OpenFailed;
    openLine_ = std::move(line);
    line_.store(openLine_.get());
    // A device that refuses a setting keeps what it accepted; DSR can be
    // read all the same.
    openLine_->ApplyLineSettings();
    return {};
}

void KeyPort::Close() {
    // Cleared first, so a watcher woken by the close finds the port closed.
    SerialLine* line = line_.exchange(nullptr);
    if (line == nullptr)
        return;
    line->Purge();
    line->Close();
    closedLine_ = std::move(openLine_);
}

bool KeyPort::WaitDsrChange() {
    SerialLine* line = line_.load();
    return line && line->WaitDsrChange();
}

bool KeyPort::Dsr() {
    SerialLine* line = line_.load();
    return line && line->Dsr();
}

bool KeyPort::WaitLinesChange(unsigned lines) {
    SerialLine* line = line_.load();
    return line && line->WaitLinesChange(lines);
}

std::optional<unsigned> KeyPort::AssertedLines(unsigned lines) {
    SerialLine* line = line_.load();
    if (line == nullptr)
        return std::nullopt;
    return line->AssertedLines(lines);
}

} // namespace key
