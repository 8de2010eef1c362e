#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Saves pictures of the real windows under Xvfb: starts the module emulator on a free loopback
# port and runs the screenshot program against it, in Chinese and in English, once under the
# openbox window manager (full screen and the menu driven with xdotool) and once with no window
# manager. The PNGs go to <build>/screenshots/<openbox|bare>-<zh|en>/.
# Builds first unless OSTREL_NO_BUILD=1; OSTREL_SCREENSHOT_MODES (default "openbox bare") and
# OSTREL_SCREENSHOT_LANGS (default "zh en") choose the runs.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
OUT=${OSTREL_SCREENSHOT_DIR:-$BUILD/screenshots}
MODES=${OSTREL_SCREENSHOT_MODES:-openbox bare}
LANGS=${OSTREL_SCREENSHOT_LANGS:-zh en}
[ "${OSTREL_NO_BUILD:-0}" = 1 ] || "$ROOT/scripts/build.sh" >/dev/null

EMU_BIN="$BUILD/emulator/zoqhox-emu"
SHOT_BIN="$BUILD/tests/e2e/screenshots/ostrel_screenshots"
for f in "$EMU_BIN" "$SHOT_BIN"; do
    [ -x "$f" ] || { echo "missing $f (build first)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed (scripts/install-deps.sh)" >&2; exit 1; }
case " $MODES " in *" openbox "*)
    for tool in openbox xdotool; do
        command -v $tool >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
    done
esac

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

# One run on a display of its own: the window manager (if any) first, then the program.
cat >"$T/session.sh" <<'SESSION'
#!/bin/sh
WM=""
if [ "$1" = openbox ]; then
    openbox >openbox.log 2>&1 &
    WM=$!
    # openbox announces itself on the root window once it manages the screen.
    i=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        i=$((i + 1)); [ $i -gt 100 ] && break; sleep 0.1
    done
    export OSTREL_WINDOW_MANAGER=openbox
fi
shift
"$@"
rc=$?
[ -n "$WM" ] && kill "$WM" 2>/dev/null
exit $rc
SESSION

rm -rf "$OUT"
rc=0
for mode in $MODES; do
    for lang in $LANGS; do
        dir="$OUT/$mode-$lang"
        mkdir -p "$dir" "$T/work-$mode-$lang"
        # The program writes its snapshot folders and settings below here: keep them out of the tree.
        (cd "$T/work-$mode-$lang" && HOME="$T/work-$mode-$lang" XDG_CONFIG_HOME="$T/work-$mode-$lang/config" \
            ZOQHOX_SCAN_PORTS=$PORT QT_QPA_PLATFORM=xcb LC_ALL=C \
            xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
            sh "$T/session.sh" "$mode" "$SHOT_BIN" "$ADDRESS" "$dir" "$lang") || rc=1
    done
done
echo "screenshots in $OUT"
exit $rc
