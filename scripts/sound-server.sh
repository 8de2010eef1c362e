# Sourced: start_sound_server <dir> starts a private PulseAudio with a null sink as the default
# output. HOME and XDG_RUNTIME_DIR point into <dir>, so nothing touches the real home folder.
start_sound_server() {
    command -v pulseaudio >/dev/null 2>&1 || return 1
    export HOME="$1/home" XDG_RUNTIME_DIR="$1/xdg"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    printf '%s\n' 'load-module module-native-protocol-unix auth-anonymous=1' \
        'load-module module-null-sink sink_name=nullsink sink_properties=device.description=NullSink' \
        'set-default-sink nullsink' 'set-default-source nullsink.monitor' > "$1/null.pa"
    pulseaudio -D --exit-idle-time=-1 -n -F "$1/null.pa" --log-target=file:"$1/pa.log" || return 1
    i=0
    until pactl info >/dev/null 2>&1; do
        i=$((i + 1))
        [ $i -gt 100 ] && return 1
        sleep 0.1
    done
    export OSTREL_SOUND_SERVER=1
}
