#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright the Tappolog developers
# The program asked for its window where there is no display: one line that
# says so and exit status 2, at once, instead of an abort inside the toolkit;
# a platform that needs no display still starts the window.
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A copy, so that a window started here keeps its settings file here.
mkdir "$work/bin"
cp "$program" "$work/bin/tappolog"
tappolog=$work/bin/tappolog

# Runs, with no display and no sound server, for at most the seconds given:
# the environment's settings and the program's command line follow.
without_display() {
    local seconds=$1
    shift
    timeout -k 5 "$seconds" env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET \
        -u QT_QPA_PLATFORM PULSE_SERVER="unix:$work/no-sound-server" "$@" \
        >"$work/out" 2>"$work/err"
}

expected="tappolog: no display: the window needs an X11 or Wayland display (the command-line tools do not; see tappolog --help)"
refused() {
    local status=0
    without_display 20 "$@" || status=$?
    [ "$status" -eq 2 ] || fail "$*: exit status $status: $(cat "$work/err")"
    [ "$(cat "$work/err")" = "$expected" ] || fail "$*: said: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$*: printed: $(cat "$work/out")"
}
refused "$tappolog"
refused QT_QPA_PLATFORM=xcb "$tappolog"
refused "QT_QPA_PLATFORM=wayland;xcb" "$tappolog"
refused QT_QPA_PLATFORM=offscreen "$tappolog" -platform xcb
echo "no display: refused in one line, for X11 and Wayland alike"

# Offscreen needs no display: the window starts and runs until it is ended.
status=0
without_display 3 QT_QPA_PLATFORM=offscreen "$tappolog" || status=$?
[ "$status" -eq 124 ] || fail "offscreen: ended by itself, status $status: $(cat "$work/err")"
! grep -q "no display" "$work/err" || fail "offscreen refused: $(cat "$work/err")"
echo "offscreen: the window starts"
