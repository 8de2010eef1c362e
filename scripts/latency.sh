#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Latency the program measures itself: runs its window (under Xvfb when there is no display)
# against the emulator for MINUTES with OSTREL_PERF_LOG set, then prints, for each minute, the
# median and 99th percentile of capture-to-screen latency, of decode time and of paint time, and the
# latency split into the emulator's encode and the program's own share.
#   scripts/latency.sh MINUTES [emulator options...]   (default: 1920x1080 MJPEG at 30 fps)
# The emulator stamps frames with this machine's monotonic clock, which makes the latency exact.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
MINUTES=${1:?usage: scripts/latency.sh MINUTES [emulator options...]}
shift
EMU_OPTS=${*:---resolution 1920x1080 --fps 30}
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

# The emulator logs when each frame is encoded, which splits the latency into its share and ours.
# shellcheck disable=SC2086
ZOQHOX_EMU_ENCODE_LOG="$T/encode.log" "$BUILD/emulator/zoqhox-emu" --address 127.0.0.1 --port 0 $EMU_OPTS >"$T/emu.out" 2>&1 &
EMU=$!
if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$T/display" 2>/dev/null &
    XVFB=$!
fi
for _ in $(seq 100); do
    grep -q listening "$T/emu.out" 2>/dev/null && { [ -z "$XVFB" ] || [ -s "$T/display" ]; } && break
    sleep 0.1
done
PORT=$(sed -n 's/^listening 127\.0\.0\.1://p' "$T/emu.out")
[ -n "$PORT" ] || { echo "emulator did not start" >&2; exit 1; }
[ -n "$XVFB" ] && export DISPLAY=":$(cat "$T/display")"

OSTREL_PERF_LOG="$T/perf.log" "$BUILD/bench/app/bench_display" --address "127.0.0.1:$PORT" \
    --warmup 2 --seconds "$((MINUTES * 60))" >"$T/run.out" 2>/dev/null
grep -E '^(shown_per_s|gui_ms_per_frame|process_ms_per_shown)=' "$T/run.out" | tr '\n' ' '
echo

# Perf log columns: stamp decode paint latency painted_at; encode log: stamp encode encoded_at.
# Rows: minute (from the first shown picture), latency, decode, paint, the emulator's encode, and the
# program's share (painted_at - encoded_at: receive, decode and paint, queues included).
grep -v '^#' "$T/encode.log" >"$T/encoded"
grep -v '^#' "$T/perf.log" | awk 'FNR == NR { enc[$1] = $2; at[$1] = $3; next }
    !t0 { t0 = $5 }
    ($1 in at) { m = int(($5 - t0) / 60000); print m, $4, $2, $3, enc[$1], $5 - at[$1] }' "$T/encoded" - >"$T/rows"
printf '%-6s %7s  %-19s %-19s %-19s %-19s %-19s\n' minute shown "latency p50/p99" "decode p50/p99" \
    "paint p50/p99" "encode p50/p99" "program p50/p99"
for m in $(cut -d' ' -f1 "$T/rows" | sort -n | uniq); do
    [ "$m" -lt "$MINUTES" ] || continue
    line="$m"
    n=$(awk -v m="$m" '$1 == m' "$T/rows" | wc -l)
    for col in 2 3 4 5 6; do
        line="$line $(awk -v m="$m" -v c="$col" '$1 == m { print $c }' "$T/rows" | sort -g | awk '
            { v[NR] = $1 } END { i50 = int(NR * 0.5); i99 = int(NR * 0.99); if (i50 < 1) i50 = 1; if (i99 < 1) i99 = 1
                printf "%.1f/%.1f", v[i50], v[i99] }')"
    done
    echo "$line" | awk -v n="$n" '{ printf "%-6d %7d  %-19s %-19s %-19s %-19s %-19s\n", $1 + 1, n, $2, $3, $4, $5, $6 }'
done
echo "(ms; encode: capture slot to encoded, in the emulator; program: encoded to painted, in this program)"
