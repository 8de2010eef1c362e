#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Saves pictures of the real windows under Xvfb: starts the module emulator (with a second video
# channel) on a free loopback port and runs the screenshot program against it, in Chinese and in
# English, on screens of 1280x800 and 1024x768, under the openbox and fluxbox window managers
# (full screen and the menus driven with xdotool) and with no window manager.
# The PNGs go to <build>/screenshots/<openbox|fluxbox|bare>-<size>-<zh|en>/.
# Builds first unless OSTREL_NO_BUILD=1; OSTREL_SCREENSHOT_MODES (default "openbox fluxbox bare"),
# OSTREL_SCREENSHOT_SIZES (default "1280x800 1024x768") and OSTREL_SCREENSHOT_LANGS (default
# "zh en") choose the runs.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
OUT=${OSTREL_SCREENSHOT_DIR:-$BUILD/screenshots}
MODES=${OSTREL_SCREENSHOT_MODES:-openbox fluxbox bare}
SIZES=${OSTREL_SCREENSHOT_SIZES:-1280x800 1024x768}
LANGS=${OSTREL_SCREENSHOT_LANGS:-zh en}
[ "${OSTREL_NO_BUILD:-0}" = 1 ] || "$ROOT/scripts/build.sh" >/dev/null

EMU_BIN="$BUILD/emulator/zoqhox-emu"
SHOT_BIN="$BUILD/tests/e2e/screenshots/ostrel_screenshots"
for f in "$EMU_BIN" "$SHOT_BIN"; do
    [ -x "$f" ] || { echo "missing $f (build first)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed (scripts/install-deps.sh)" >&2; exit 1; }
for mode in $MODES; do
    [ "$mode" = bare ] && continue
    for tool in "$mode" xdotool; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
    done
done

T=$(mktemp -d)
EMU=""
cleanup() {
    [ -n "$EMU" ] && kill "$EMU" 2>/dev/null && wait "$EMU" 2>/dev/null
    rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$EMU_BIN" --address 127.0.0.1 --port 0 --channel2 --alias screenshots >"$T/emu.out" 2>"$T/emu.err" &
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
rc=0
for mode in $MODES; do
    for size in $SIZES; do
        for lang in $LANGS; do
            run="$mode-$size-$lang"
            dir="$OUT/$run"
            mkdir -p "$dir" "$T/$run"
            # The program writes its snapshot folders and settings below here: keep them out of the tree.
            (cd "$T/$run" && HOME="$T/$run" XDG_CONFIG_HOME="$T/$run/config" \
                ZOQHOX_SCAN_PORTS=$PORT QT_QPA_PLATFORM=xcb LC_ALL=C \
                xvfb-run -a -s "-screen 0 ${size}x24 -nolisten tcp" \
                "$ROOT/scripts/wm-session.sh" "$mode" "$SHOT_BIN" "$ADDRESS" "$dir" "$lang") || rc=1
        done
    done
done
echo "screenshots in $OUT"
exit $rc
