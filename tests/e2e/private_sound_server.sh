# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright the Tappolog developers
# Sourced by the end-to-end scripts that need a sound server of their own:
# a private PulseAudio with one null sink, "tappolog_null", mono at 48 kHz,
# whose monitor can be recorded. The caller defines fail() and ends the
# server (its id is in server_pid) when it exits.

# The server's runtime folder, socket and state under the work folder $1,
# not in the user's: exported, so every client here finds this server.
use_private_sound_runtime() {
    local runtime="$1/runtime"
    mkdir -p "$runtime"
    chmod 700 "$runtime"
    export XDG_RUNTIME_DIR="$runtime"
    export PULSE_SERVER="unix:$runtime/native"
    export HOME="$1" # the server keeps its cookie and state here
}

# Starts the server (after use_private_sound_runtime $1) and waits for it.
start_private_sound_server() {
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
        -L "module-native-protocol-unix socket=$XDG_RUNTIME_DIR/native auth-anonymous=1" \
        -L "module-null-sink sink_name=tappolog_null rate=48000 channels=1" \
        --log-target=stderr 2>"$1/server.log" &
    server_pid=$!
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl info >/dev/null 2>&1 || fail "the sound server did not start: $(cat "$1/server.log")"
}
