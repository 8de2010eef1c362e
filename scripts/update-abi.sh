#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the device library's ABI down anew after an intended change to its public headers or
# exports: the abidw baseline zoqhox/abi/libzoqhox.abi and the Debian symbols file
# zoqhox/abi/libzoqhox0.symbols, from the library of the build folder (built first). It shows what
# changed; commit both files with the change. A new function enters the symbols file with the
# project's version, the least a program that calls it can run on. After a merge that brings in
# other new functions, run it again rather than merging the two files by hand.
#   scripts/update-abi.sh          (build folder: ./build, or $OSTREL_BUILD_DIR)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
ABI=$ROOT/zoqhox/abi
. "$ABI/abi.sh"

cmake --build "$BUILD" --target zoqhox
LIB=$(readlink -f "$BUILD/zoqhox/libzoqhox.so.0")
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
readelf -S "$LIB" | grep -q ' \.debug_info ' || {
    echo "$LIB has no debug information: configure the build folder as RelWithDebInfo" >&2
    exit 1
}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

abi_dump "$LIB" "$ROOT" "$T/libzoqhox.abi"
rc=0
abidiff "$ABI/libzoqhox.abi" "$T/libzoqhox.abi" || rc=$?
# abidiff's status bit 8: a change that breaks programs built against the old library.
[ $((rc & 8)) -eq 0 ] || echo "warning: incompatible change: raise the library's SOVERSION and its package name" >&2
abi_symbols "$LIB" "$VERSION" "$ABI/libzoqhox0.symbols" "$T/symbols" || true
if grep -q '^ #MISSING' "$T/symbols"; then
    echo "warning: functions were removed: raise the library's SOVERSION and its package name" >&2
    sed -i '/^ #MISSING/d' "$T/symbols"
fi
mv "$T/libzoqhox.abi" "$ABI/libzoqhox.abi"
mv "$T/symbols" "$ABI/libzoqhox0.symbols"
echo "updated $ABI/libzoqhox.abi and $ABI/libzoqhox0.symbols"
