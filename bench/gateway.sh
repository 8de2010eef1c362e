#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Load on one gateway, all on loopback: 16 emulators at 640x480 30 fps MJPEG and 4 at 1920x1080
# with the detailed pattern, one private mosquitto, 32 RTSP viewers (ffprobe reading packets, no
# decoding). Prints, per kind of module: frames lost (gaps in the module's own time stamps as the
# viewers see them), the gateway's CPU per module stream against ffmpeg reading the same streams
# with -c copy, the delay each frame has over the fastest one (p50, p99), and the gateway's RSS.
#   bench/gateway.sh [seconds] [small modules] [large modules] [viewers]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
SECS=${1:-20}
SMALL=${2:-16}
LARGE=${3:-4}
VIEWERS=${4:-32}
EMU=$BUILD/emulator/zoqhox-emu
GW=$BUILD/gateway/zoqhox-gateway
for tool in mosquitto ffprobe ffmpeg python3 "$EMU" "$GW"; do
    command -v "$tool" >/dev/null || { echo "gateway bench: $tool is missing" >&2; exit 1; }
done
T=$(mktemp -d)
PIDS=""
cleanup() {
    for p in $PIDS; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Modules.
MODULES=""
i=0
while [ $i -lt $((SMALL + LARGE)) ]; do
    if [ $i -lt "$SMALL" ]; then opts="--resolution 640x480 --fps 30"; kind=s; else
        opts="--resolution 1920x1080 --fps 30 --detailed-pattern"; kind=l; fi
    # shellcheck disable=SC2086
    "$EMU" --address 127.0.0.1 --port 0 $opts >"$T/emu$i.out" 2>/dev/null &
    PIDS="$PIDS $!"
    until grep -q listening "$T/emu$i.out" 2>/dev/null; do sleep 0.05; done
    MODULES="$MODULES --module $kind$i=$(sed -n 's/listening //p' "$T/emu$i.out")"
    i=$((i + 1))
done

MQTT=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nuser %s\n' "$MQTT" "$(id -un)" >"$T/m.conf"
mosquitto -c "$T/m.conf" 2>"$T/mosquitto.err" &
PIDS="$PIDS $!"
RTSP=$(free_port)
# shellcheck disable=SC2086
"$GW" $MODULES --mqtt 127.0.0.1:$MQTT --rtsp-listen 127.0.0.1:$RTSP --grace 30 2>"$T/gw.err" &
GWPID=$!
PIDS="$PIDS $GWPID"
until [ "$(grep -c ': online' "$T/gw.err" 2>/dev/null)" -ge $((SMALL + LARGE)) ]; do sleep 0.1; done

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
name_of() { if [ "$1" -lt "$SMALL" ]; then echo "s$1"; else echo "l$1"; fi; }

# Each viewer prints every video packet's time stamp (90 kHz, the module's clock) as it comes,
# beside the monotonic time it came at.
STAMP='import sys,time
for line in sys.stdin:
    print(time.monotonic_ns() // 1000, line.strip(), flush=True)'
start_viewers() { # $1: file prefix
    v=0
    while [ $v -lt "$VIEWERS" ]; do
        m=$((v % (SMALL + LARGE)))
        (stdbuf -oL ffprobe -v error -rtsp_transport tcp -select_streams v:0 -show_entries packet=pts -of csv=p=0 \
            -read_intervals "%+$((SECS + 3))" "rtsp://127.0.0.1:$RTSP/$(name_of $m)" | python3 -c "$STAMP" \
            >"$T/$1$v.$(name_of $m)") 2>/dev/null &
        VPIDS="$VPIDS $!"
        v=$((v + 1))
    done
}

VPIDS=""
start_viewers view
sleep 3 # every media prepared, every stream running
g0=$(cpu_ticks $GWPID)
sleep "$SECS"
g1=$(cpu_ticks $GWPID)
RSS=$(awk '/VmRSS/ {print $2}' /proc/$GWPID/status)
HWM=$(awk '/VmHWM/ {print $2}' /proc/$GWPID/status)
for p in $VPIDS; do wait "$p" || true; done

# ffmpeg reading the same streams, -c copy to nothing, the same number of viewers.
FF=""
v=0
while [ $v -lt "$VIEWERS" ]; do
    m=$((v % (SMALL + LARGE)))
    ffmpeg -nostdin -v error -rtsp_transport tcp -i "rtsp://127.0.0.1:$RTSP/$(name_of $m)" -map 0:v -c copy \
        -t $((SECS + 3)) -f null - 2>/dev/null &
    FF="$FF $!"
    v=$((v + 1))
done
sleep 3
f0=0
for p in $FF; do f0=$((f0 + $(cpu_ticks "$p" 2>/dev/null || echo 0))); done
sleep "$SECS"
f1=0
for p in $FF; do f1=$((f1 + $(cpu_ticks "$p" 2>/dev/null || echo 0))); done
for p in $FF; do wait "$p" || true; done

HZ=$(getconf CLK_TCK)
python3 - "$T" "$SECS" "$SMALL" "$LARGE" "$VIEWERS" "$((g1 - g0))" "$((f1 - f0))" "$HZ" "$RSS" "$HWM" <<'PY'
import glob, os, sys
t, secs, small, large, viewers, gticks, fticks, hz, rss, hwm = sys.argv[1:]
secs, small, large, viewers = float(secs), int(small), int(large), int(viewers)
def pct(v, q):
    v = sorted(v)
    return v[min(len(v) - 1, int(q * len(v)))] if v else float('nan')
for kind, label in (('s', '640x480 30 fps'), ('l', '1920x1080 30 fps detailed')):
    lost = frames = 0
    delays = []
    files = [f for f in glob.glob(os.path.join(t, 'view*')) if f.rsplit('.', 1)[1].startswith(kind)]
    for f in files:
        rows = [l.replace(',', ' ').split() for l in open(f)]
        rows = [(int(r[0]), int(r[1])) for r in rows if len(r) >= 2 and r[1].lstrip('-').isdigit()]
        if len(rows) < 2:
            continue
        frames += len(rows)
        for (_, p0), (_, p1) in zip(rows, rows[1:]):
            gap = (p1 - p0) / 3000.0  # frame intervals at 30 fps
            if gap > 1.5:
                lost += int(round(gap)) - 1
        # Arrival minus stamp, both in microseconds; the fastest frame of the viewer is the zero.
        d = [a - p * 1000000 // 90000 for a, p in rows[30:]]
        base = min(d)
        delays += [(x - base) / 1000.0 for x in d]
    print(f'{label}: {len(files)} viewers, {frames} frames, {lost} lost, '
          f'delay over the fastest frame p50 {pct(delays, 0.5):.1f} ms, p99 {pct(delays, 0.99):.1f} ms')
streams = small + large
print(f'gateway CPU: {100.0 * int(gticks) / int(hz) / secs:.1f} % of a core for {streams} module streams '
      f'to {viewers} viewers, {100.0 * int(gticks) / int(hz) / secs / streams:.2f} % per module stream')
print(f'ffmpeg -c copy reading the same {viewers} streams: {100.0 * int(fticks) / int(hz) / secs:.1f} % of a core, '
      f'{100.0 * int(fticks) / int(hz) / secs / viewers:.2f} % per stream read')
print(f'gateway RSS {int(rss) / 1024:.0f} MiB (peak {int(hwm) / 1024:.0f} MiB)')
PY
