#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright the Tappolog developers
# The keyboard as a key in the real program under a real X server: Left Ctrl
# and [ held and let go into a recording give lines timed by the events; a
# key held while the focus goes to another window is let go then; the
# session is in the library with those lines.
set -euo pipefail

program=$1
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
other_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/bin" "$work/runtime"
chmod 700 "$work/runtime"
cp "$program" "$work/bin/tappolog"
cat >"$work/bin/Tappolog.ini" <<'INI'
[key]
source=keyboard
mode=straight
INI

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
export PULSE_SERVER="unix:$work/runtime/no-sound-server"

(cd "$work" && exec "$work/bin/tappolog") >"$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tappolog$' | head -n1) ||
    fail "no window appeared: $(cat "$work/app.log")"
xdotool windowfocus --sync "$window"

# Clear the sample log, record from the keyboard.
xdotool key --clearmodifiers ctrl+e
xdotool key F5
sleep 0.3
xdotool keydown Control_L; sleep 0.15; xdotool keyup Control_L
sleep 0.2
xdotool keydown bracketleft; sleep 0.08; xdotool keyup bracketleft
sleep 0.3
# Held while another window takes the focus: let go as the focus goes, not
# when the key comes up in the other window.
xmessage -name other "another window" &
other_pid=$!
other=$(timeout 30 xdotool search --sync --onlyvisible --classname '^other$' | head -n1) ||
    fail "no second window"
xdotool windowfocus --sync "$window"
xdotool keydown Control_L; sleep 0.1
xdotool windowfocus --sync "$other"
sleep 0.5
xdotool keyup Control_L
xdotool windowfocus --sync "$window"
sleep 0.2
xdotool key F4
sleep 0.3
xdotool key --clearmodifiers ctrl+w
timeout 30 tail --pid="$app_pid" -f /dev/null || fail "the program did not exit after Ctrl+W"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit code $status: $(cat "$work/app.log")"

log=$("$work/bin/tappolog" sessions --library "$work/bin/sessions.sqlite" show 1 --log) ||
    fail "no session kept: $("$work/bin/tappolog" sessions --library "$work/bin/sessions.sqlite" 2>&1)"
echo "$log"
mapfile -t lines <<<"$log"
[ "${#lines[@]}" -eq 6 ] || fail "expected six lines, got: $log"
time_of() { cut -f1 <<<"${lines[$1]}"; }
state_of() { cut -f2 <<<"${lines[$1]}"; }
[ "$(time_of 0)" -eq 0 ] && [ "$(state_of 0)" -eq 1 ] || fail "first line: ${lines[0]}"
held=$(time_of 1)
[ "$held" -ge 140 ] && [ "$held" -le 400 ] || fail "Left Ctrl held ${held} ms, pressed for 150"
bracket=$(( $(time_of 3) - $(time_of 2) ))
[ "$bracket" -ge 70 ] && [ "$bracket" -le 300 ] || fail "[ held ${bracket} ms, pressed for 80"
lost=$(( $(time_of 5) - $(time_of 4) ))
[ "$lost" -ge 80 ] && [ "$lost" -le 450 ] || fail "a key held as the focus went let go after ${lost} ms"
echo "the keyboard recorded Left Ctrl for ${held} ms and [ for ${bracket} ms; a key held as the focus went was let go after ${lost} ms"

