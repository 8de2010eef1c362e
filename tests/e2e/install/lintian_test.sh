#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian packages with CPack and runs lintian on them: no error may remain. Warnings are
# printed for the reader. Skipped (77) without lintian.
# Arguments: build dir.
set -eu
BUILD=$1
command -v lintian >/dev/null || { echo "lintian is not installed: skipped"; exit 77; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$T/out" >"$T/cpack.log" 2>&1 || { cat "$T/cpack.log"; echo "FAIL: cpack"; exit 1; }
set -- "$T"/out/*.deb
[ -f "$1" ] || { echo "FAIL: cpack made no package"; exit 1; }
rc=0
lintian --fail-on error --tag-display-limit 0 "$@" >"$T/lintian.txt" 2>&1 || rc=$?
grep -v 'running with root privileges' "$T/lintian.txt" || true
[ "$rc" = 0 ] || { echo "FAIL: lintian reports errors (status $rc)"; exit 1; }
if grep -q '^E: ' "$T/lintian.txt"; then
    echo "FAIL: lintian errors"
    exit 1
fi
echo "lintian: no error on $# packages"
