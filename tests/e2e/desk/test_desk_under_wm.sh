#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The windows on a real desk: under window manager WM on Xvfb, the program against the module
# emulator on loopback, three runs sharing one settings folder: 1280x800 with nothing remembered,
# 1024x768 with the places remembered from the larger screen, 1024x768 again with places that fit.
#   test_desk_under_wm.sh WM DESK_CHECK EMULATOR WM_SESSION
# Exit 77 (skipped) when Xvfb, xwininfo or the window manager is missing.
set -u
WM=$1 CHECK=$2 EMU_BIN=$3 SESSION=$4
for tool in xvfb-run xauth xwininfo xprop "$WM"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh)"; exit 77; }
done
T=$(mktemp -d)
EMU=""
cleanup() {
    [ -n "$EMU" ] && kill "$EMU" 2>/dev/null && wait "$EMU" 2>/dev/null
    rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$EMU_BIN" --address 127.0.0.1 --port 0 --channel2 --alias desk >"$T/emu.out" 2>"$T/emu.err" &
EMU=$!
i=0
until grep -q '^listening ' "$T/emu.out" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$EMU" 2>/dev/null; then
        echo "the emulator did not start:"
        cat "$T/emu.err"
        exit 1
    fi
    sleep 0.1
done
ADDRESS=$(sed -n 's/^listening //p' "$T/emu.out" | head -n 1)

mkdir -p "$T/home" "$T/work"
rc=0
for run in "1280x800 en" "1024x768 zh" "1024x768 en"; do
    set -- $run
    echo "== $WM $1 $2"
    (cd "$T/work" && HOME="$T/home" XDG_CONFIG_HOME="$T/home/config" QT_QPA_PLATFORM=xcb LC_ALL=C \
        xvfb-run -a -s "-screen 0 ${1}x24 -nolisten tcp" "$SESSION" "$WM" "$CHECK" "$ADDRESS" "$2") || rc=1
done
exit $rc
