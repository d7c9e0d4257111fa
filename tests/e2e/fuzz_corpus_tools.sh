#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright the Tappolog developers
# Every command-line tool over every input the fuzzers keep (times past 32
# bits, bounces, CR line ends, binary settings files): whatever a file
# holds, each run ends within its time and a memory limit with 0, 1 or 2,
# never a crash, an abort or a hang.
set -euo pipefail
program=$1
shift # the corpus folders follow, each with a folder per fuzz target
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 4 GB of address space for each run, far above what a small input needs.
ulimit -v 4194304
seconds_per_run=60
# Rendered sound is kept short: the corpus holds times of days.
render_limit=(--max-hours 0.01)

failures=0
# Runs one tool; its status must be 0, 1 or 2, and it must end in time.
check() {
    local status=0
    timeout -k 5 "$seconds_per_run" env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
        "$program" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
    case $status in
    0 | 1 | 2) ;;
    124 | 137)
        echo "FAIL: tappolog $* did not end within ${seconds_per_run} s" >&2
        failures=$((failures + 1))
        ;;
    *)
        echo "FAIL: tappolog $* ended with status $status: $(head -c 500 "$work/err")" >&2
        failures=$((failures + 1))
        ;;
    esac
}

runs=0
files=()
for corpus in "$@"; do
    files+=("$corpus"/*/*)
done
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    check decode "$file"
    check analyze "$file"
    check analyze --json "$file"
    check synth --text-file "$file"
    check render "$file" -o "$work/out.wav" --rate 8000 "${render_limit[@]}"
    rm -f "$work/out.wav"
    runs=$((runs + 5))
done
[ "$runs" -gt 0 ] || { echo "FAIL: no files in $*" >&2; exit 1; }
[ "$failures" -eq 0 ] || { echo "$failures of $runs runs failed" >&2; exit 1; }
echo "fuzz corpus: $runs runs, each ended with 0, 1 or 2"
