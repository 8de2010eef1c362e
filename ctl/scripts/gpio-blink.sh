#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# gpio-blink.sh LINE [TIMES]: switch a GPIO line on and off twice a second, and leave it off,
# also when stopped with Ctrl-C.
set -eu
DEV=${DEV:-127.0.0.1:6200} LINE=${1:?usage: gpio-blink.sh LINE [TIMES]} TIMES=${2:-10}
trap 'zoqhox-ctl -d "$DEV" gpio set "$LINE" 0; exit 130' INT TERM
i=0
while [ "$i" -lt "$TIMES" ]; do
    zoqhox-ctl -d "$DEV" gpio set "$LINE" 1
    sleep 0.25
    zoqhox-ctl -d "$DEV" gpio set "$LINE" 0
    sleep 0.25
    i=$((i + 1))
done
