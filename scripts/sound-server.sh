# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced: start_sound_server <dir> starts a private PulseAudio with a null sink as the default
# output. HOME and XDG_RUNTIME_DIR point into <dir>, so nothing touches the real home folder, and
# clients are pointed at this server alone, so no test ever plays on a real sound card.
start_sound_server() {
    command -v pulseaudio >/dev/null 2>&1 || return 1
    command -v pactl >/dev/null 2>&1 || return 1
    # Settings from the caller's session would send the daemon's socket, or the clients, elsewhere.
    unset PULSE_SERVER PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_CLIENTCONFIG PULSE_SINK PULSE_SOURCE
    export HOME="$1/home" XDG_RUNTIME_DIR="$1/xdg"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    printf '%s\n' 'load-module module-native-protocol-unix auth-anonymous=1' \
        'load-module module-null-sink sink_name=nullsink sink_properties=device.description=NullSink' \
        'set-default-sink nullsink' 'set-default-source nullsink.monitor' > "$1/null.pa"
    pulseaudio -D --exit-idle-time=-1 -n -F "$1/null.pa" --log-target=file:"$1/pa.log" || return 1
    export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
    i=0
    until pactl info >/dev/null 2>&1; do
        i=$((i + 1))
        if [ $i -gt 100 ]; then
            unset PULSE_SERVER
            return 1
        fi
        sleep 0.1
    done
    export OSTREL_SOUND_SERVER=1
}

# stop_sound_server <dir>: ends the server that start_sound_server <dir> started, if it runs.
stop_sound_server() {
    [ -f "$1/xdg/pulse/pid" ] || return 0
    pid=$(cat "$1/xdg/pulse/pid")
    kill "$pid" 2>/dev/null || return 0
    # It writes its state on the way out: removing <dir> before it is gone fails.
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do
        sleep 0.1
        i=$((i + 1))
    done
}
