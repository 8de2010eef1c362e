#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs lintian, pedantic and with informational tags, on the packages: any error or warning fails,
# but for initial-upload-closes-no-bugs (a first upload has no bug to close). What remains is
# printed for the reader. Skipped (77) without lintian.
# Arguments: packages dir.
set -eu
DEBS=$1
command -v lintian >/dev/null || { echo "lintian is not installed: skipped"; exit 77; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
set -- "$DEBS"/*.deb
[ -f "$1" ] || { echo "FAIL: no package in $DEBS"; exit 1; }
rc=0
lintian --pedantic --display-info --tag-display-limit 0 --suppress-tags initial-upload-closes-no-bugs \
    --fail-on error,warning "$@" >"$T/lintian.txt" 2>&1 || rc=$?
grep -v 'running with root privileges' "$T/lintian.txt" || true
if [ "$rc" != 0 ] || grep -Eq '^[EW]: ' "$T/lintian.txt"; then
    echo "FAIL: lintian reports errors or warnings (status $rc)"
    exit 1
fi
echo "lintian: no error or warning on $# packages; $(grep -Ec '^[IP]: ' "$T/lintian.txt") informational or pedantic tags"
