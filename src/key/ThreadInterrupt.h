// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <pthread.h>

namespace key {

// Interrupts a thread blocked in a system call, which then fails with EINTR.
// The signal used has a handler that does nothing and is installed without
// SA_RESTART, so the blocked call is not resumed.
void InstallInterruptHandler();
void InterruptThread(pthread_t thread);

} // namespace key
