// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Records from the default sound input as the Sound Input key source does,
// for a number of seconds, and prints the keying log it made; then, on
// standard error, the listener's lag and the input's overruns.
//
//   hear_input SECONDS
#include "log/KeyChange.h"
#include "log/KeyingLog.h"
#include "recording/SoundKey.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

class PrintedLog final : public keylog::KeyChangeListener {
public:
    void KeyChanged(keylog::KeyChange change) override {
        const std::lock_guard lock(mutex_);
        text_ +=
            keylog::FormatLogLine(static_cast<std::int32_t>(change.timeMs), change.down ? 1 : 0) +
            "\n";
    }
    std::string Text() {
        const std::lock_guard lock(mutex_);
        return text_;
    }

private:
    std::mutex mutex_;
    std::string text_;
};

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
    PrintedLog log;
    double lag = 0;
    {
        recording::SoundKey key(log);
        if (const std::error_code error = key.Start("")) {
            std::fprintf(stderr, "no sound input: %s\n", error.message().c_str());
            return 2;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        lag = key.LagSeconds();
    }
    std::fputs(log.Text().c_str(), stdout);
    std::fprintf(stderr, "lag of the last edge at most %.0f ms\n", lag * 1000);
    return 0;
}
