#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a command on the current X display under a window manager and stops the manager after it:
#   scripts/wm-session.sh openbox|fluxbox|bare COMMAND [ARGS...]
# The manager writes its own files below $HOME; give it a temporary one. Exit status: the command's.
set -u
WM=$1
shift
PID=""
case $WM in
openbox | fluxbox)
    command -v "$WM" >/dev/null || { echo "$WM is not installed (scripts/install-deps.sh)" >&2; exit 77; }
    "$WM" >"${TMPDIR:-/tmp}/wm-$$.log" 2>&1 &
    PID=$!
    # A manager announces itself on the root window once it manages the screen.
    i=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        i=$((i + 1))
        if [ $i -gt 100 ]; then
            echo "$WM did not start" >&2
            cat "${TMPDIR:-/tmp}/wm-$$.log" >&2
            kill "$PID" 2>/dev/null
            exit 1
        fi
        sleep 0.1
    done
    # Its panels (fluxbox's toolbar) take their room before the program asks for the work area.
    sleep 0.5
    export OSTREL_WINDOW_MANAGER=$WM
    ;;
bare) ;;
*)
    echo "unknown window manager: $WM" >&2
    exit 2
    ;;
esac
"$@"
rc=$?
if [ -n "$PID" ]; then
    kill "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
fi
rm -f "${TMPDIR:-/tmp}/wm-$$.log"
exit $rc
