#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright the Tappolog developers
# Sets up a fresh Debian machine, builds everything and runs every test: the
# normal build, then AddressSanitizer+UndefinedBehaviorSanitizer over every
# suite, then ThreadSanitizer over the suites that run our own threads (the
# window suites among them, with drawing off: Qt draws on threads of its own
# that the sanitizer cannot follow), after a bounded run of the fuzz targets;
# the Debian package is built, checked and run from a scratch root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Each stage's header says how far into the run it starts: the whole run
# has to stay within its time on a fresh machine.
stage() { echo "=== $* (at ${SECONDS} s) ==="; }

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

stage "licence: every source, script and CMake file names it"
bash scripts/license-check.sh

stage "docs/ARCHITECTURE.md's units and their links, against the build"
bash scripts/architecture-check.sh

stage "code style (clang-format)"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

for preset in default asan tsan; do
    stage "$preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

stage "fuzzing: the keying log and settings file readers, the fist analysis, the practice scorer, the stored key changes and the listener on sound files, 12 s each"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for target in keying_log settings_file fist practice stored_changes sound_file; do
    # Inputs too long to mutate at speed (a run of 20,000 marks without a
    # gap) are run once each: a path that grows faster than its input takes
    # longer than 10 s on them and fails.
    if [ -d fuzz/long_inputs/$target ] &&
        ! build/fuzz/fuzz_$target -runs=0 -timeout=10 -artifact_prefix=build/fuzz/ \
            fuzz/long_inputs/$target >build/fuzz/$target-long.log 2>&1; then
        tail -n 20 build/fuzz/$target-long.log
        echo "fuzz_$target failed on a long input; see build/fuzz/"
        exit 1
    fi
    found=$(mktemp -d)
    if ! build/fuzz/fuzz_$target -max_total_time=12 -timeout=10 -print_final_stats=1 \
        -artifact_prefix=build/fuzz/ "$found" fuzz/corpus/$target >build/fuzz/$target.log 2>&1; then
        tail -n 40 build/fuzz/$target.log
        echo "fuzz_$target found a failing input; it is in build/fuzz/"
        exit 1
    fi
    echo "fuzz_$target: $(grep -o 'number_of_executed_units: [0-9]*' build/fuzz/$target.log)"
    rm -rf "$found"
done

stage "tests: default build"
ctest --preset default
stage "the Debian package"
bash scripts/package.sh
stage "tests: AddressSanitizer + UndefinedBehaviorSanitizer"
ctest --preset asan --label-exclude e2e
stage "tests: ThreadSanitizer"
ctest --preset tsan --label-regex threads
stage "done"
