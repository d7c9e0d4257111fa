#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright the Tappolog developers
# The installed program's command-line tools, run as a user runs them, with
# no display at all: if any of them made a Qt GUI object, the X11 platform
# would fail to connect and the run would end in an error.
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$@"; }

run --version | grep -q '^tappolog '
run synth --wpm 22 --farnsworth 15 'cq de dl1abc <kn>' >"$work/cq.log"
[ "$(run decode "$work/cq.log")" = "CQ DE DL1ABC <KN>" ]
[ "$(run decode - <"$work/cq.log")" = "CQ DE DL1ABC <KN>" ]
run analyze "$work/cq.log" | grep -q 'WPM'
run analyze --json "$work/cq.log" | grep -q '"farnsworth_wpm"'
run render "$work/cq.log" -o "$work/cq.wav"
[ "$(head -c 4 "$work/cq.wav")" = "RIFF" ]

status=0
run decode "$work/missing.log" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] && grep -q "missing.log" "$work/err"
status=0
printf 'junk\n' | run decode - 2>"$work/err" || status=$?
[ "$status" -eq 1 ]
echo "command line: all checks passed"
