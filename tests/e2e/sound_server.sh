#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright the Tappolog developers
# The real audio path: a timed tone of 100 ms through the program's own
# output (mixer, upsampler, PortAudio on the default ALSA device, which the
# pulse plugin sends to a sound server) into a null sink, recorded from the
# sink's monitor and checked: 800 Hz, about 100.4 ms, images 40 dB down.
# Then a sidetone held for 200 ms: it ends with the key, not a queue later
# (within a few of the server's periods, which place its two edges).
# Before the server starts, the same player shows the no-device path: it
# finds no output, plays silence, reports nothing and ends.
set -euo pipefail

play=$1
analyse=$2
work=$(mktemp -d)
server_pid=""
reader_pid=""
cleanup() {
    [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null || true
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$(dirname "$0")/private_sound_server.sh"
use_private_sound_runtime "$work"

# No server: no device, silence, no error, no hang.
output=$(timeout 30 "$play" 100 2>&1) || fail "the player failed without a device: $output"
echo "without a sound server: $(head -n1 <<<"$output")"
grep -q "output: none" <<<"$output" || echo "(an output other than the sound server answered)"

if ! command -v pulseaudio >/dev/null || ! command -v parec >/dev/null; then
    echo "no PulseAudio here: the sound server part is skipped"
    exit 0
fi

start_private_sound_server "$work"

# One take: the monitor read from 2.5 s before the tone (the null sink holds
# back its first seconds unless its monitor is read), the tone, its check.
take() {
    local expected=$1 tolerance=$2
    shift 2
    parec --device=tappolog_null.monitor --raw --format=s16le --rate=48000 --channels=1 \
        --latency-msec=5 >"$work/monitor.raw" &
    reader_pid=$!
    sleep 2.5
    local output
    output=$(timeout 30 "$play" "$@" 2>&1) || fail "the player failed: $output"
    echo "with the sound server: $(head -n1 <<<"$output")"
    grep -q "output: running" <<<"$output" || fail "no output through the sound server: $output"
    sleep 0.5
    kill "$reader_pid"
    wait "$reader_pid" 2>/dev/null || true
    reader_pid=""
    "$analyse" "$work/monitor.raw" 48000 "$expected" "$tolerance"
}

# A virtual machine under load can starve the server for a moment and put a
# gap into the recording; that is the machine's, so a take is tried again.
three_takes() {
    for attempt in 1 2 3; do
        take "$@" && return 0
        echo "take $attempt was disturbed; trying again"
    done
    fail "no clean take of the tone in three: $*"
}
three_takes 100.375 1.0 100
three_takes 201.5 12 held 200
