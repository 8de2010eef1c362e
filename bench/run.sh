#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Every benchmark ratio from one command, each measured side by side in one run:
#   bench/run.sh [rounds] [seconds]   (default 5 rounds of 8 s per side; OSTREL_BUILD_DIR selects the build)
# Ratios print as "RATIO name median [lowest .. highest] n=rounds"; the summary repeats them, with the
# machine's load when the run began (the figures are only as quiet as the machine was).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
ROUNDS=${1:-5}
SECS=${2:-8}
[ "$ROUNDS" -ge 5 ] || ROUNDS=5
OUT=$(mktemp)
trap 'rm -f "$OUT"' EXIT
LOAD=$(cut -d' ' -f1-3 /proc/loadavg)

echo "== decoder, display path and YUYV (bench_video_pairs)"
# Every part runs under a time limit, then is killed: a hung side cannot stall the run.
LIMIT=$((ROUNDS * 120 + 300))
timeout -k 5 "$LIMIT" "$BUILD/bench/video/bench_video_pairs" "$ROUNDS" | tee -a "$OUT"
echo "== device library against a raw loopback reader (bench_zoqhox)"
timeout -k 5 "$LIMIT" "$BUILD/bench/zoqhox/bench_zoqhox" "$ROUNDS" | tee -a "$OUT" || echo "bench_zoqhox: frames were lost or it ran out of time"
echo "== the window against gst-launch, mpv, ffplay and the floor, at each size (display_vs_players.sh)"
"$ROOT/bench/display_vs_players.sh" "$ROUNDS" "$SECS" | tee -a "$OUT"
echo "== the same with camera-sized frames (--detailed-pattern)"
SIZES=${SIZES:-1920x1080} "$ROOT/bench/display_vs_players.sh" "$ROUNDS" "$SECS" --detailed-pattern | tee -a "$OUT"
echo "== two channels in the double view against one (two_channels.sh)"
"$ROOT/bench/two_channels.sh" "$ROUNDS" "$SECS" | tee -a "$OUT"
echo
echo "== summary (load at the start: $LOAD; at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
grep '^RATIO ' "$OUT" | sed 's/^RATIO //'
echo
echo "== where the time goes (ms per shown picture by thread, the X server's, and wakes; medians)"
grep -E 'where the time goes|wakes per shown picture' "$OUT" | sed 's/^ *//'
