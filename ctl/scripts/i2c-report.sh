#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The module's identity and a register dump of each chip named (default 0x50), for a bug report.
set -eu
DEV=${DEV:-127.0.0.1:6200}
[ $# -gt 0 ] || set -- 0x50
echo "# $(date -u '+%Y-%m-%d %H:%M:%S UTC'), module $DEV"
zoqhox-ctl -d "$DEV" info
for chip in "$@"; do
    echo
    echo "# chip $chip"
    zoqhox-ctl -d "$DEV" i2c dump "$chip"
done
