#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian packages with CPack once for the package tests that follow it.
# Arguments: build dir, output dir (emptied first).
set -eu
BUILD=$1 OUT=$2
rm -rf "$OUT"
mkdir -p "$OUT"
cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$OUT/cpack" >"$OUT/cpack.log" 2>&1 || {
    cat "$OUT/cpack.log"
    echo "FAIL: cpack"
    exit 1
}
mv "$OUT"/cpack/*.deb "$OUT"/
rm -rf "$OUT/cpack"
ls "$OUT"/*.deb
