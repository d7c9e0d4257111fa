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

# Runs a command that must end with the status given and say the text on
# standard error (its own redirections are the caller's).
expect_exit() {
    local want=$1 text=$2 status=0
    shift 2
    "$@" 2>"$work/err" || status=$?
    if [ "$status" -ne "$want" ] || ! grep -qF -- "$text" "$work/err"; then
        echo "FAIL: $* ended $status (expected $want, '$text'): $(cat "$work/err")" >&2
        exit 1
    fi
}

# A result that does not reach standard output is a failure.
for tool in "synth PARIS" "decode $work/cq.log" "analyze $work/cq.log" \
    "analyze --json $work/cq.log" "--version"; do
    # shellcheck disable=SC2086 # the tool's words
    expect_exit 2 "cannot write standard output: No space left on device" run $tool >/dev/full
    # shellcheck disable=SC2086
    expect_exit 2 "cannot write standard output: Bad file descriptor" run $tool >&-
done

# Standard input that cannot be read, and input beyond 64 MiB, endless or not.
expect_exit 2 "cannot read -: Is a directory" run decode - <"$work"
expect_exit 2 "cannot read -: Bad file descriptor" run decode - <&-
expect_exit 2 "cannot read /dev/zero: it is larger than 64 MiB" run analyze /dev/zero
{ yes || true; } | expect_exit 2 "cannot read -: it is larger than 64 MiB" run decode -
head -c $((64 << 20)) /dev/zero | tr '\0' ' ' | expect_exit 1 "holds no key-down interval" run decode -

# What the window's Log > Open reads, and refuses.
awk -F '\t' -v OFS='\t' '{ $1 += 1000; print }' "$work/cq.log" >"$work/late.log"
printf '\xef\xbb\xbf' | cat - "$work/late.log" >"$work/bom.log"
run analyze --json "$work/late.log" >"$work/late.json"
run analyze --json "$work/bom.log" | cmp - "$work/late.json"
iconv -f UTF-8 -t UTF-16 "$work/cq.log" >"$work/utf16.log"
expect_exit 2 "cannot read $work/utf16.log: it is not UTF-8 text but UTF-16" run decode "$work/utf16.log"
printf '0\t1\n\0\n60\t0\n' >"$work/nul.log"
expect_exit 2 "cannot read $work/nul.log: it is not a text file" run analyze "$work/nul.log"

# synth's text from a file or standard input, as from the command line.
printf 'cq de\r\ndl1abc <kn>\n' | run synth --wpm 22 --farnsworth 15 --text-file - >"$work/piped.log"
cmp "$work/cq.log" "$work/piped.log"
expect_exit 2 "--wpm: nan is not a number" run synth --wpm nan E
expect_exit 2 "unknown command ''" run ""

# Running out of memory is reported, not an abort: a long text of the longest
# characters makes a log many times its size.
head -c $((16 << 20)) /dev/zero | tr '\0' '5' >"$work/fives.txt"
(
    ulimit -v $((256 << 10))
    expect_exit 2 "tappolog: out of memory" run synth --wpm 200 --text-file "$work/fives.txt" >/dev/null
)
# Practice: a drill keyed ideally scores every character right; a keying
# with a word left out names it.
run drill --kind qso --length 40 --seed 3 >"$work/drill.txt"
run synth --text-file "$work/drill.txt" >"$work/drill.log"
run score "$work/drill.log" --text-file "$work/drill.txt" | grep -q '^Accuracy: *100.0 %'
run synth "cq cq dl1abc k" >"$work/skipped.log"
run score "$work/skipped.log" --text "cq cq de dl1abc k" | grep -q '^  DE missed$'
printf "0\t0\n" >"$work/empty.log"
expect_exit 1 "holds no key-down interval" run score "$work/empty.log" --text "cq"

echo "command line: all checks passed"
