#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The window's double view showing two channels against its single view showing one: pictures
# shown a second (both channels share 25 a second) and CPU per shown picture, the X server's
# included. Two emulators on loopback, one sending channel 1 alone and one sending channels 1 and 2;
# rounds interleave the two views, the order reversed each round.
#   bench/two_channels.sh [rounds] [seconds] [emulator options...]   (default 640x480 MJPEG at 30 fps)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
ROUNDS=${1:-5}
SECS=${2:-8}
[ $# -ge 2 ] && shift 2 || shift $#
EMU_OPTS=${*:-}
[ "$ROUNDS" -ge 3 ] || ROUNDS=3
WARMUP=3
command -v Xvfb >/dev/null || { echo "two_channels: Xvfb is missing" >&2; exit 1; }

T=$(mktemp -d)
PIDS=""
cleanup() {
    for p in $PIDS; do kill "$p" 2>/dev/null || true; done
    rm -rf "$T"
}
trap cleanup EXIT
# Settings of its own: a window place remembered from another run would change what is measured.
export XDG_CONFIG_HOME="$T/config"
trap 'exit 130' INT TERM

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$T/display" 2>/dev/null &
XVFB=$!
PIDS="$XVFB"
start_emulator() { # $1: name, then options
    name=$1
    shift
    # shellcheck disable=SC2086
    "$BUILD/emulator/zoqhox-emu" --address 127.0.0.1 --port 0 --fps 30 $EMU_OPTS "$@" >"$T/$name.out" 2>&1 &
    PIDS="$PIDS $!"
}
start_emulator one
start_emulator two --channel2
for _ in $(seq 100); do
    grep -q listening "$T/one.out" 2>/dev/null && grep -q listening "$T/two.out" 2>/dev/null && [ -s "$T/display" ] && break
    sleep 0.1
done
DISPLAY=":$(cat "$T/display")"
export DISPLAY
ONE="127.0.0.1:$(sed -n 's/^listening 127\.0\.0\.1://p' "$T/one.out")"
TWO="127.0.0.1:$(sed -n 's/^listening 127\.0\.0\.1://p' "$T/two.out")"
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"

run() { # $1: view name, $2: address, then bench_display options; prints CPU+X per shown picture and pictures a second
    view=$1
    address=$2
    shift 2
    timeout -k 2 $((WARMUP + SECS + 30)) "$BUILD/bench/app/bench_display" --address "$address" --seconds "$SECS" \
        --warmup "$WARMUP" --xserver-pid "$XVFB" "$@" 2>/dev/null >"$T/run.out" || true
    sed -n "s/^share\.\([^=]*\)=/$view \1 /p; s/^wakes_per_shown=/$view wakes /p" "$T/run.out" >>"$T/shares"
    awk -F= '$1 == "with_x_ms_per_shown" { w = $2 } $1 == "shown_per_s" { s = $2 }
        END { if (w == "") print "nan nan"; else print w, s }' "$T/run.out"
}

: >"$T/rows"
: >"$T/shares"
r=1
while [ $r -le "$ROUNDS" ]; do
    if [ $((r % 2)) -eq 1 ]; then
        single=$(run one "$ONE")
        double=$(run two "$TWO" --double)
    else
        double=$(run two "$TWO" --double)
        single=$(run one "$ONE")
    fi
    echo "$single $double" >>"$T/rows"
    echo "  round $r: one channel $single, two channels $double (ms per shown picture, pictures a second)"
    r=$((r + 1))
done

stats() {
    sort -g | awk '$1 != "nan" { v[++n] = $1 } END {
        if (!n) { print "  no data"; exit }
        m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        printf "%6.3f  [%6.3f .. %6.3f]  n=%d", m, v[1], v[n], n }'
}
echo "RATIO two channels/one, CPU+X per shown picture  $(awk '{ print ($1 == "nan" || $3 == "nan") ? "nan" : $3 / $1 }' "$T/rows" | stats)  (<= 1.1 wanted)"
echo "RATIO two channels, pictures a second / 25       $(awk '{ print $4 == "nan" ? "nan" : $4 / 25 }' "$T/rows" | stats)  (~1 wanted)"
echo "      one channel, pictures a second             $(awk '{ print $2 }' "$T/rows" | stats)"
for view in one two; do
    line=""
    for key in $(awk -v s="$view" '$1 == s { print $2 }' "$T/shares" | sort -u); do
        line="$line $key $(awk -v s="$view" -v k="$key" '$1 == s && $2 == k { print $3 }' "$T/shares" | stats | awk '{ print $1 }')"
    done
    echo "      where the time goes, $view channel(s) (ms per shown picture by thread; wakes):$line"
done
