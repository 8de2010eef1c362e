#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# One picture a minute into ./snaps/, named by the time it was taken; a failed picture is
# reported and the next minute tried again. COUNT=N stops after N pictures.
set -u
DEV=${DEV:-127.0.0.1:6200} INTERVAL=${INTERVAL:-60} COUNT=${COUNT:-0}
mkdir -p snaps
n=0
while [ "$COUNT" -eq 0 ] || [ "$n" -lt "$COUNT" ]; do
    zoqhox-ctl -d "$DEV" snapshot -o "snaps/$(date +%Y%m%d-%H%M%S).jpg" || echo "no picture this time" >&2
    n=$((n + 1))
    [ "$n" -eq "$COUNT" ] || sleep "$INTERVAL"
done
