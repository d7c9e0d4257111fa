#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright the Tappolog developers
# The Sound Input key source on a real sound server: a keying log rendered
# to sound is played into a null sink while the source listens to the
# sink's monitor (the server's default input here), and the log it records
# must be the log played, every line within 2 ms.
set -euo pipefail

hear=$1
tappolog=$2
work=$(mktemp -d)
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! command -v pulseaudio >/dev/null || ! command -v paplay >/dev/null; then
    echo "no PulseAudio here: skipped"
    exit 0
fi
source "$(dirname "$0")/private_sound_server.sh"
use_private_sound_runtime "$work"
start_private_sound_server "$work"
pactl set-default-sink tappolog_null
pactl set-default-source tappolog_null.monitor

"$tappolog" synth --wpm 24 "cq cq de test k" >"$work/played.log"
"$tappolog" render "$work/played.log" -o "$work/played.wav" --rate 44100

# Listening from before the sound until after it.
"$hear" 9 >"$work/heard.log" 2>"$work/hear.err" &
hear_pid=$!
sleep 2
paplay "$work/played.wav"
wait "$hear_pid" || fail "the sound input did not record: $(cat "$work/hear.err")"
echo "sound input: $(tail -n1 "$work/hear.err"), $(wc -l <"$work/heard.log") lines heard of $(wc -l <"$work/played.log")"

[ "$(wc -l <"$work/heard.log")" -eq "$(wc -l <"$work/played.log")" ] ||
    fail "$(wc -l <"$work/heard.log") lines heard for $(wc -l <"$work/played.log") played: $(head -c 400 "$work/heard.log")"
worst=$(paste "$work/played.log" "$work/heard.log" | awk '
    $2 != $4 { print "state"; exit }
    { d = $1 - $3; if (d < 0) d = -d; if (d > w) w = d }
    END { print w + 0 }')
[ "$worst" != "state" ] || fail "the states differ"
echo "sound input: worst line $worst ms off the log played"
[ "$worst" -le 2 ] || fail "a line $worst ms off the log played"
