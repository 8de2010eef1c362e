#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# CPU per shown picture, the X server's included, of the program's video window against gst-launch
# (jpegdec ! videoscale ! videoconvert ! ximagesink), mpv (--vo=x11) and ffplay showing the same
# MJPEG stream letterboxed in a 640x480 window, each alone on one Xvfb, at each stream size; and
# the window's GUI thread per received frame against the floor (bench_display --floor: the same
# pictures painted by an opaque widget and nothing else), and against the floor with the program's
# dispatch (--floor --dispatch: each frame borrowed on the GUI thread and queued to a decoder thread,
# as the design hands frames over; what the window adds beyond that). Rounds interleave every side, the order
# reversed each round; each line gives the median and range of the rounds' ratios.
#   bench/display_vs_players.sh [rounds] [seconds] [emulator options...]
#   SIZES="640x480 1280x720 1920x1080" (default), PLAYERS="gst mpv ffplay" (default; a missing one is skipped)
# The program receives the stream live over loopback from the emulator, so its figure also holds the
# receive path; the players read it recorded (once, from the same emulator) from a Matroska file.
# Every player is stopped by a time limit: SIGTERM, then SIGKILL 2 s later (ffplay can hang on SIGTERM).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
ROUNDS=${1:-5}
SECS=${2:-8}
[ $# -ge 2 ] && shift 2 || shift $#
EMU_OPTS=${*:-}
SIZES=${SIZES:-640x480 1280x720 1920x1080}
WANTED_PLAYERS=${PLAYERS:-gst mpv ffplay}
[ "$ROUNDS" -ge 3 ] || ROUNDS=3
WARMUP=3
FPS=30
LIMIT=$((WARMUP + SECS + 20)) # no run lives longer than this
for tool in Xvfb ffmpeg; do
    command -v $tool >/dev/null || { echo "display_vs_players: $tool is missing" >&2; exit 1; }
done
PLAYERS=""
for p in $WANTED_PLAYERS; do
    [ "$p" = none ] && continue
    case $p in
    gst) tool=gst-launch-1.0 ;;
    *) tool=$p ;;
    esac
    if command -v $tool >/dev/null; then PLAYERS="$PLAYERS $p"; else echo "display_vs_players: $tool is missing, skipped" >&2; fi
done
command -v socat >/dev/null || PLAYERS=$(echo "$PLAYERS" | sed 's/ mpv//')

T=$(mktemp -d)
EMU=""
XVFB=""
cleanup() {
    [ -n "$EMU" ] && kill "$EMU" 2>/dev/null || true
    [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT
# Settings of its own: a window place remembered from another run would change what is measured.
export XDG_CONFIG_HOME="$T/config"
trap 'exit 130' INT TERM

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$T/display" 2>/dev/null &
XVFB=$!
for _ in $(seq 100); do [ -s "$T/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$T/display")"
export DISPLAY

# CPU of a process in ms: the sum over its threads.
cpu_ms() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.3f", s / 1e6 }'
}
# Wakes of a process: its threads' voluntary context switches.
wakes() {
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '$1 == "voluntary_ctxt_switches:" { s += $2 } END { print s + 0 }'
}
now_s() { date +%s.%N; }

# Stops a player: SIGTERM, then SIGKILL if it has not gone within 2 s.
stop_player() {
    kill -TERM "$1" 2>/dev/null || true
    for _ in $(seq 20); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Runs a started player ($1: pid, $2: function printing its count of shown pictures) through the
# warm-up and the measured seconds; prints CPU+X ms per shown picture, or "nan" if it showed none.
measure_player() {
    pid=$1
    ( sleep $LIMIT; kill -KILL "$pid" 2>/dev/null ) &
    guard=$!
    sleep "$WARMUP"
    c0=$(cpu_ms "$pid"); x0=$(cpu_ms "$XVFB"); s0=$($2); t0=$(now_s); w0=$(wakes "$pid")
    sleep "$SECS"
    c1=$(cpu_ms "$pid"); x1=$(cpu_ms "$XVFB"); s1=$($2); t1=$(now_s); w1=$(wakes "$pid")
    stop_player "$pid"
    kill "$guard" 2>/dev/null || true
    wait "$guard" 2>/dev/null || true
    awk -v c="$c0 $c1 $x0 $x1 $s0 $s1 $t0 $t1 $w0 $w1" -v side="$SIDE" -v shares="$T/shares" 'BEGIN { split(c, v, " ")
        shown = v[6] - v[5]; if (shown <= 0) { print "nan"; exit }
        printf "%s process %.4f\n%s Xserver %.4f\n", side, (v[2] - v[1]) / shown, side, (v[4] - v[3]) / shown >>shares
        printf "%s wakes %.2f\n", side, (v[10] - v[9]) / shown >>shares
        printf "%.4f %.1f\n", (v[2] - v[1] + v[4] - v[3]) / shown, shown / (v[8] - v[7]) }'
}

gst_shown() { grep -o 'rendered: [0-9]*' "$T/gst.out" | tail -n 1 | grep -o '[0-9]*' || echo 0; }
run_gst() {
    gst-launch-1.0 -v filesrc location="$T/stream.mkv" ! matroskademux ! jpegdec ! videoscale \
        ! video/x-raw,width=640,height=480 ! videoconvert \
        ! fpsdisplaysink video-sink=ximagesink text-overlay=false sync=true >"$T/gst.out" 2>&1 &
    measure_player $! gst_shown
}

mpv_get() {
    echo "{ \"command\": [\"get_property\", \"$1\"] }" | socat - "$T/mpv.sock" 2>/dev/null \
        | sed -n 's/.*"data":\([0-9]*\).*/\1/p' | grep . || echo 0
}
mpv_shown() {
    echo $(($(mpv_get estimated-frame-number) - $(mpv_get frame-drop-count) - $(mpv_get decoder-frame-drop-count)))
}
run_mpv() {
    rm -f "$T/mpv.sock"
    mpv --no-config --really-quiet --no-audio --vo=x11 --hwdec=no --geometry=640x480 --no-osc \
        --input-ipc-server="$T/mpv.sock" "$T/stream.mkv" >/dev/null 2>&1 &
    measure_player $! mpv_shown
}

# ffplay shows every frame it does not count as dropped (fd= in its status line).
ffplay_shown() {
    fd=$(tr '\r' '\n' <"$T/ff.err" | sed -n 's/.*fd= *\([0-9]*\).*/\1/p' | tail -n 1 | grep . || echo 0)
    awk -v t="$(now_s)" -v t0="$FF_T0" -v fd="$fd" 'BEGIN { printf "%d", (t - t0) * '"$FPS"' - fd }'
}
run_ffplay() {
    SDL_RENDER_DRIVER=software ffplay -hide_banner -loglevel info -stats -an -sn -x 640 -y 480 \
        -i "$T/stream.mkv" >/dev/null 2>"$T/ff.err" &
    FF_T0=$(now_s)
    measure_player $! ffplay_shown
}

# The program (or the floor): key=value figures from inside, the X server counted.
run_window() {
    timeout -k 2 "$LIMIT" "$BUILD/bench/app/bench_display" --address "$ADDR" --seconds "$SECS" --warmup "$WARMUP" \
        --xserver-pid "$XVFB" "$@" 2>/dev/null >"$T/window.out" || true
    sed -n "s/^share\.\([^=]*\)=/$SIDE \1 /p; s/^wakes_per_shown=/$SIDE wakes /p" "$T/window.out" >>"$T/shares"
    sed -n "s/^wakes\.\([^=]*\)=/$SIDE \1 /p" "$T/window.out" >>"$T/wakes"
    awk -F= '$1 == "with_x_ms_per_shown" { w = $2 } $1 == "gui_ms_per_frame" { g = $2 } $1 == "shown_per_s" { s = $2 }
        END { if (w == "") print "nan nan nan"; else print w, g, s }' "$T/window.out"
}

# "median [low .. high] n=N" of the numbers on standard input.
stats() {
    sort -g | awk '$1 != "nan" { v[++n] = $1 } END {
        if (!n) { print "  no data"; exit }
        m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        printf "%6.3f  [%6.3f .. %6.3f]  n=%d", m, v[1], v[n], n }'
}
ratio_of() { awk -v a="$1" -v b="$2" '{ if ($a == "nan" || $b == "nan" || $b == 0) print "nan"; else print $a / $b }' "$3"; }

LABEL=""
case " $EMU_OPTS " in *" --detailed-pattern "*) LABEL=" detailed" ;; esac
for SIZE in $SIZES; do
    # shellcheck disable=SC2086
    "$BUILD/emulator/zoqhox-emu" --address 127.0.0.1 --port 0 --resolution "$SIZE" --fps $FPS $EMU_OPTS >"$T/emu.out" 2>&1 &
    EMU=$!
    for _ in $(seq 100); do grep -q listening "$T/emu.out" 2>/dev/null && break; sleep 0.1; done
    PORT=$(sed -n 's/^listening 127\.0\.0\.1://p' "$T/emu.out")
    [ -n "$PORT" ] || { echo "emulator did not start" >&2; exit 1; }
    ADDR="127.0.0.1:$PORT"
    timeout 60 "$BUILD/bench/app/bench_display" --address "$ADDR" --dump "$T/one.mjpeg" --frames 150 2>/dev/null
    # Long enough for a whole run without looping (gst-launch cannot loop).
    loops=$(((WARMUP + SECS + 5) * FPS / 150 + 1))
    ffmpeg -loglevel error -y -stream_loop "$loops" -f mjpeg -framerate $FPS -i "$T/one.mjpeg" -c:v copy \
        -fps_mode passthrough "$T/stream.mkv"
    echo "stream: $SIZE$LABEL MJPEG at $FPS fps, $(($(stat -c %s "$T/one.mjpeg") / 150)) bytes a frame; load $(cut -d' ' -f1-3 /proc/loadavg)"

    SIDES="window floor dispatch$PLAYERS"
    : >"$T/rows"
    : >"$T/shares"
    : >"$T/wakes"
    r=1
    while [ $r -le "$ROUNDS" ]; do
        order=$SIDES
        [ $((r % 2)) -eq 0 ] && order=$(echo "$SIDES" | tr ' ' '\n' | tac | tr '\n' ' ')
        row=""
        for side in $order; do
            SIDE=$side
            case $side in
            window) W=$(run_window) ;;
            floor) F=$(run_window --floor | cut -d' ' -f1-2) ;;
            dispatch) D=$(run_window --floor --dispatch | cut -d' ' -f1-2) ;;
            gst) G=$(run_gst | cut -d' ' -f1) ;;
            mpv) M=$(run_mpv | cut -d' ' -f1) ;;
            ffplay) P=$(run_ffplay | cut -d' ' -f1) ;;
            esac
        done
        # columns: window cpu+x, window gui/frame, window shown/s, floor cpu+x, floor gui/frame,
        # dispatch floor cpu+x, dispatch floor gui/frame, gst, mpv, ffplay
        row="$W $F $D ${G:-nan} ${M:-nan} ${P:-nan}"
        echo "$row" >>"$T/rows"
        echo "  round $r ($SIZE$LABEL): program $(echo "$W" | awk '{ printf "%.3f ms/picture, GUI %.3f ms/frame, %s pictures/s", $1, $2, $3 }')," \
            "floor $(echo "$F" | awk '{ printf "%.3f ms/picture, GUI %.3f ms/frame", $1, $2 }')," \
            "with dispatch $(echo "$D" | awk '{ printf "%.3f ms/picture, GUI %.3f ms/frame", $1, $2 }'), gst ${G:-nan}, mpv ${M:-nan}, ffplay ${P:-nan} ms/picture"
        r=$((r + 1))
    done
    kill "$EMU" 2>/dev/null || true
    wait "$EMU" 2>/dev/null || true
    EMU=""
    for p in $PLAYERS; do
        case $p in gst) c=8 name=gst-launch want=0.9 ;; mpv) c=9 name=mpv want=1 ;; ffplay) c=10 name=ffplay want=1 ;; esac
        echo "RATIO $SIZE$LABEL: program/$name, CPU+X per shown picture  $(ratio_of 1 $c "$T/rows" | stats)  (<= $want wanted)"
    done
    echo "RATIO $SIZE$LABEL: program/floor, GUI thread per frame     $(ratio_of 2 5 "$T/rows" | stats)  (<= 1.15 wanted)"
    echo "RATIO $SIZE$LABEL: program/floor with dispatch, GUI per frame  $(ratio_of 2 7 "$T/rows" | stats)  (<= 1.15 wanted)"
    echo "RATIO $SIZE$LABEL: floor with dispatch/floor, GUI per frame  $(ratio_of 7 5 "$T/rows" | stats)  (the hand-off's share)"
    echo "      $SIZE$LABEL: program ms per shown picture (CPU+X)   $(awk '{ print $1 }' "$T/rows" | stats)"
    echo "      $SIZE$LABEL: pictures shown a second               $(awk '{ print $3 }' "$T/rows" | stats)"
    # Where the time goes, per shown picture (medians of the rounds): ms of each thread of the
    # program and of the floors by name, of the players' process and, for every side, of the X
    # server; how many times the side's threads slept and were woken (each wake costs CPU of its own).
    medians() { # $1: file, $2: side
        for key in $(awk -v s="$2" '$1 == s { print $2 }' "$1" | sort -u); do
            printf ' %s %s' "$key" "$(awk -v s="$2" -v k="$key" '$1 == s && $2 == k { print $3 }' "$1" | stats | awk '{ print $1 }')"
        done
    }
    for side in $SIDES; do
        line=$(medians "$T/shares" "$side")
        [ -n "$line" ] && echo "      $SIZE$LABEL: where the time goes, $side (ms per shown picture; wakes):$line"
        line=$(medians "$T/wakes" "$side")
        [ -n "$line" ] && echo "      $SIZE$LABEL: wakes per shown picture by thread, $side:$line"
    done
done
