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
    LOG=$(mktemp)
    if [ "$WM" = fluxbox ]; then
        # Its own settings folder, with the packaged style but a plain background: the packaged
        # one asks for a wallpaper it cannot set here and says so in a message window.
        RC=$(mktemp -d)
        mkdir -p "$RC/.fluxbox/styles"
        cp -r /usr/share/fluxbox/styles/Squared_for_Debian "$RC/.fluxbox/styles/plain"
        sed -i 's/^background:.*/background: flat/; s/^background.pixmap:.*/background.color: #404040/' \
            "$RC/.fluxbox/styles/plain/theme.cfg"
        sed "s#^session.styleFile:.*#session.styleFile: $RC/.fluxbox/styles/plain#" /etc/X11/fluxbox/init \
            >"$RC/.fluxbox/init"
        HOME=$RC fluxbox >"$LOG" 2>&1 &
    else
        openbox >"$LOG" 2>&1 &
    fi
    PID=$!
    # A manager announces itself on the root window once it manages the screen.
    i=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        i=$((i + 1))
        if [ $i -gt 100 ]; then
            echo "$WM did not start" >&2
            cat "$LOG" >&2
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
[ -n "${LOG:-}" ] && rm -f "$LOG"
[ -n "${RC:-}" ] && rm -rf "$RC"
exit $rc
