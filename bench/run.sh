#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Every benchmark ratio from one command, each measured side by side in one run:
#   bench/run.sh [rounds]        (default 7; at least 5; OSTREL_BUILD_DIR selects the build)
# Ratios print as "RATIO name median [lowest .. highest] n=rounds"; the summary repeats them.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
ROUNDS=${1:-7}
[ "$ROUNDS" -ge 5 ] || ROUNDS=5
OUT=$(mktemp)
trap 'rm -f "$OUT"' EXIT

echo "== decoder and display path (bench_video_pairs)"
"$BUILD/bench/video/bench_video_pairs" "$ROUNDS" | tee -a "$OUT"
echo "== device library against a raw loopback reader (bench_zoqhox)"
"$BUILD/bench/zoqhox/bench_zoqhox" "$ROUNDS" | tee -a "$OUT" || echo "bench_zoqhox: frames were lost"
echo "== the window against ffplay, 1080p30 MJPEG in 640x480 (display_vs_ffplay.sh)"
"$ROOT/bench/display_vs_ffplay.sh" "$ROUNDS" 15 | tee -a "$OUT"
echo "== the window against ffplay, camera-sized frames (--detailed-pattern)"
"$ROOT/bench/display_vs_ffplay.sh" "$ROUNDS" 15 --detailed-pattern | sed 's/^RATIO /RATIO detailed: /' | tee -a "$OUT"
echo
echo "== summary"
grep '^RATIO ' "$OUT" | sed 's/^RATIO //'
