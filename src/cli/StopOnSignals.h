// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <signal.h>

namespace cli {

// While it lives, Ctrl-C, kill and a closed terminal (SIGINT, SIGTERM,
// SIGHUP) only ask the tool to stop, so that it can leave no unfinished file
// behind, which ending at once would. A signal the caller had ignored (as
// nohup does) stays ignored; the handlers before are put back at the end.
// One at a time.
class StopOnSignals {
public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // The signal that asked to stop; 0 while none has.
    static int Signal();
    // Its name ("SIGINT"), for the message that says why the tool stopped.
    static const char* NameOf(int signal);

    // Ctrl-C, kill, a closed terminal.
    static constexpr int kSignals = 3;

private:
    struct sigaction previous_[kSignals] {};
};

} // namespace cli
