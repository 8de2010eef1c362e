#!/bin/sh
# Saves pictures of the real windows under Xvfb: starts the module emulator on a free loopback
# port, runs the screenshot program against it and writes the PNGs to <build>/screenshots/.
# Builds first unless OSTREL_NO_BUILD=1.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
OUT=${OSTREL_SCREENSHOT_DIR:-$BUILD/screenshots}
[ "${OSTREL_NO_BUILD:-0}" = 1 ] || "$ROOT/scripts/build.sh" >/dev/null

EMU_BIN="$BUILD/emulator/zoqhox-emu"
SHOT_BIN="$BUILD/tests/e2e/screenshots/ostrel_screenshots"
for f in "$EMU_BIN" "$SHOT_BIN"; do
    [ -x "$f" ] || { echo "missing $f (build first)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed (scripts/install-deps.sh)" >&2; exit 1; }

T=$(mktemp -d)
EMU=""
cleanup() {
    [ -n "$EMU" ] && kill "$EMU" 2>/dev/null && wait "$EMU" 2>/dev/null
    rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$EMU_BIN" --address 127.0.0.1 --port 0 --alias screenshots >"$T/emu.out" 2>"$T/emu.err" &
EMU=$!
i=0
until grep -q '^listening ' "$T/emu.out" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$EMU" 2>/dev/null; then
        echo "the emulator did not start:" >&2
        cat "$T/emu.err" >&2
        exit 1
    fi
    sleep 0.1
done
ADDRESS=$(sed -n 's/^listening //p' "$T/emu.out" | head -n 1)
PORT=${ADDRESS##*:}

rm -rf "$OUT"
mkdir -p "$OUT" "$T/work"
# The program writes its snapshot folders below its working directory: keep them out of the tree.
cd "$T/work"
ZOQHOX_SCAN_PORTS=$PORT QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$SHOT_BIN" "$ADDRESS" "$OUT"
echo "screenshots in $OUT"
