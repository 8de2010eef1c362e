#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Soak: the program's window against the emulator at 1920x1080 MJPEG, 30 fps, with audio and a
# recording on, for MINUTES; every 30 s it prints the resident set, the records on loan from the
# library, frames received and pictures shown per second and the capture-to-screen latency. At the
# end: the growth of the resident set after the first two minutes (warm-up).
#   scripts/soak.sh MINUTES
# Recordings go to a temporary folder that is removed afterwards.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
MINUTES=${1:?usage: scripts/soak.sh MINUTES}
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" >/dev/null
cmake --build "$BUILD" --target ostrel_soak zoqhox-emu >/dev/null

. "$ROOT/scripts/sound-server.sh"
T=$(mktemp -d)
EMU=""
cleanup() {
    [ -n "$EMU" ] && kill "$EMU" 2>/dev/null || true
    stop_sound_server "$T"
    rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_sound_server "$T" || echo "no sound server: audio is played to nowhere"

"$BUILD/emulator/zoqhox-emu" --address 127.0.0.1 --port 0 --format MJPEG --resolution 1920x1080 --fps 30 \
    >"$T/emu.out" 2>&1 &
EMU=$!
for _ in $(seq 100); do
    grep -q listening "$T/emu.out" 2>/dev/null && break
    sleep 0.1
done
PORT=$(sed -n 's/^listening 127\.0\.0\.1://p' "$T/emu.out")
[ -n "$PORT" ] || { echo "emulator did not start" >&2; exit 1; }

mkdir "$T/run"
status=0
# The window's own debug lines go to a file; the samples to the terminal.
(cd "$T/run" && QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BUILD/tests/soak/ostrel_soak" \
    --address "127.0.0.1:$PORT" --minutes "$MINUTES" --interval 30 2>"$T/stderr" || echo "# failed: $?") |
    tee "$T/samples"
grep -q '^# failed' "$T/samples" && { tail -20 "$T/stderr" >&2; status=1; }
du -sh "$T/run/record" 2>/dev/null | sed 's/^/# recorded /'
# Samples from 120 s on: first and last resident set, largest and smallest rate and latency.
awk '!/^#/ && $1 >= 120 { if (!n++) first = $2; last = $2; lent = $3
        if (min_shown == "" || $5 < min_shown) min_shown = $5; if ($5 > max_shown) max_shown = $5
        if (min_lat == "" || $6 < min_lat) min_lat = $6; if ($6 > max_lat) max_lat = $6 }
    END { if (n) printf "# after warm-up: rss %+d KiB over %d samples, lent %d at the last, shown/s %.1f..%.1f, latency p50 %.1f..%.1f ms\n",
        last - first, n, lent, min_shown, max_shown, min_lat, max_lat }' "$T/samples"
exit "$status"
