// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <csignal>
#include <sys/resource.h>

namespace testing_support {

// While it lives no file of the process may grow past a few megabytes (a
// write past that fails with EFBIG): a rendering that should have been
// refused before it began fails at once instead of filling the disk.
class FileSizeCap {
public:
    static constexpr rlim_t kBytes = 16 << 20;

    explicit FileSizeCap(rlim_t bytes = kBytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit capped = saved_;
        capped.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    struct rlimit saved_ {};
    void (*previous_)(int) = nullptr;
};

} // namespace testing_support
