#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# CPU per shown picture of the program's video window against ffplay showing the same 1080p MJPEG
# stream in a 640x480 window, both under one Xvfb, in interleaved rounds (alternating which goes
# first). The stream is the emulator's, recorded once to a file for ffplay; the program receives it
# live over loopback, so its figure also holds the receive path. Prints the ratio's median and range.
#   bench/display_vs_ffplay.sh [rounds] [seconds] [emulator options...]
# Needs Xvfb and ffplay (Debian: xvfb, ffmpeg). ffplay renders with SDL's software renderer.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
ROUNDS=${1:-5}
SECS=${2:-15}
[ $# -ge 2 ] && shift 2 || shift $#
EMU_OPTS=${*:-}
[ "$ROUNDS" -ge 5 ] || ROUNDS=5
WARMUP=3
for tool in Xvfb ffplay; do
    command -v $tool >/dev/null || { echo "display_vs_ffplay: $tool is missing" >&2; exit 1; }
done

T=$(mktemp -d)
EMU=""
XVFB=""
cleanup() {
    [ -n "$EMU" ] && kill "$EMU" 2>/dev/null || true
    [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck disable=SC2086
"$BUILD/emulator/zoqhox-emu" --address 127.0.0.1 --port 0 --resolution 1920x1080 --fps 30 $EMU_OPTS >"$T/emu.out" 2>&1 &
EMU=$!
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$T/display" 2>/dev/null &
XVFB=$!
for _ in $(seq 100); do
    grep -q listening "$T/emu.out" 2>/dev/null && [ -s "$T/display" ] && break
    sleep 0.1
done
PORT=$(sed -n 's/^listening 127\.0\.0\.1://p' "$T/emu.out")
[ -n "$PORT" ] || { echo "emulator did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$T/display")"
ADDR="127.0.0.1:$PORT"

"$BUILD/bench/app/bench_display" --address "$ADDR" --dump "$T/stream.mjpeg" --frames 150 2>/dev/null
echo "stream: 1920x1080 MJPEG at 30 fps, $(($(stat -c %s "$T/stream.mjpeg") / 150)) bytes a frame on average"

# CPU of a process in ms: the sum over its threads.
cpu_ms() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.3f", s / 1e6 }'
}
# ffplay's count of dropped frames so far, from its status line.
drops() {
    tr '\r' '\n' <"$T/ff.err" | sed -n 's/.*fd= *\([0-9]*\).*/\1/p' | tail -n 1 | grep . || echo 0
}

run_ostrel() {
    "$BUILD/bench/app/bench_display" --address "$ADDR" --seconds "$SECS" --warmup "$WARMUP" 2>/dev/null >"$T/ostrel.out"
    awk -F= '$1 == "process_ms_per_shown" { print $2 }' "$T/ostrel.out"
}

run_ffplay() {
    SDL_RENDER_DRIVER=software ffplay -hide_banner -loglevel info -stats -an -sn -f mjpeg -framerate 30 -loop 0 \
        -x 640 -y 480 -i "$T/stream.mjpeg" >/dev/null 2>"$T/ff.err" &
    FF=$!
    sleep "$WARMUP"
    c0=$(cpu_ms $FF)
    d0=$(drops)
    sleep "$SECS"
    c1=$(cpu_ms $FF)
    d1=$(drops)
    kill $FF 2>/dev/null || true
    wait $FF 2>/dev/null || true
    awk -v c0="$c0" -v c1="$c1" -v d0="$d0" -v d1="$d1" -v s="$SECS" \
        'BEGIN { shown = s * 30 - (d1 - d0); printf "%.4f\n", (c1 - c0) / shown }'
}

: >"$T/rows"
r=1
while [ $r -le "$ROUNDS" ]; do
    if [ $((r % 2)) -eq 1 ]; then
        o=$(run_ostrel)
        f=$(run_ffplay)
    else
        f=$(run_ffplay)
        o=$(run_ostrel)
    fi
    g=$(awk -F= '$1 == "gui_ms_per_frame" { print $2 }' "$T/ostrel.out")
    p=$(awk -F= '$1 == "pool_ms" { print $2 }' "$T/ostrel.out")
    s=$(awk -F= '$1 == "shown_per_s" { print $2 }' "$T/ostrel.out")
    echo "$o $f $g $p $s" >>"$T/rows"
    echo "round $r: program $o ms/picture ($s pictures/s, GUI $g ms/frame, pool $p ms), ffplay $f ms/picture"
    r=$((r + 1))
done

# median and range of column c, as "median [low .. high]"
stat_col() {
    awk -v c="$1" '{ print $c }' "$T/rows" | sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%6.3f  [%6.3f .. %6.3f]  n=%d", m, v[1], v[NR], NR }'
}
awk '{ print $1 / $2 }' "$T/rows" >"$T/ratio"
ratio=$(sort -g "$T/ratio" | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%6.3f  [%6.3f .. %6.3f]  n=%d", m, v[1], v[NR], NR }')
echo "RATIO program/ffplay, CPU per shown picture  $ratio  (<= 0.5 wanted)"
echo "RATIO GUI ms per frame / 0.2 ms             $(awk '{ print $3 / 0.2 }' "$T/rows" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%6.3f  [%6.3f .. %6.3f]  n=%d", m, v[1], v[NR], NR }')  (<= 1 wanted; $(stat_col 3) ms)"
echo "RATIO process ms per picture / 6 ms         $(awk '{ print $1 / 6 }' "$T/rows" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%6.3f  [%6.3f .. %6.3f]  n=%d", m, v[1], v[NR], NR }')  (<= 1 wanted; $(stat_col 1) ms)"
echo "thread-pool CPU in the window (ms):        $(stat_col 4)"
echo "pictures shown a second:                  $(stat_col 5)"
