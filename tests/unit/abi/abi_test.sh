#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Compares the built device library with its ABI as kept in zoqhox/abi/. Any difference fails, an
# added function too: the symbols file must say from which version on a program may call it.
#   abi_test.sh baseline|symbols SOURCE_DIR LIBRARY VERSION
# baseline: abidiff of the library's abidw XML against libzoqhox.abi (signatures, exports, record
# layouts); symbols: dpkg-gensymbols against libzoqhox0.symbols. Skipped (77) without debug info.
set -eu
MODE=$1 SRC=$2 LIB=$3 VERSION=$4
ABI=$SRC/zoqhox/abi
. "$ABI/abi.sh"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
hint() {
    echo "FAIL: the library's ABI differs from zoqhox/abi/ ($1)."
    echo "If the change is intended, run scripts/update-abi.sh and commit zoqhox/abi/ with it."
    exit 1
}

case $MODE in
baseline)
    readelf -S "$LIB" | grep -q ' \.debug_info ' || { echo "$LIB has no debug information: skipped"; exit 77; }
    abi_dump "$LIB" "$SRC" "$T/current.abi"
    rc=0
    abidiff "$ABI/libzoqhox.abi" "$T/current.abi" >"$T/report" 2>&1 || rc=$?
    cat "$T/report"
    [ "$rc" = 0 ] || hint "abidiff status $rc"
    echo "ABI as in zoqhox/abi/libzoqhox.abi: $(grep -c '<elf-symbol ' "$ABI/libzoqhox.abi") symbols"
    ;;
symbols)
    # Checked as a later version: dpkg-gensymbols lets a symbol of the version being built vanish.
    abi_symbols "$LIB" "$VERSION+check" "$ABI/libzoqhox0.symbols" "$T/symbols" 4 >"$T/report" 2>&1 || { cat "$T/report"; hint "dpkg-gensymbols"; }
    echo "exports as in zoqhox/abi/libzoqhox0.symbols: $(grep -c '^ ' "$ABI/libzoqhox0.symbols") symbols"
    ;;
*)
    echo "unknown mode $MODE" >&2
    exit 2
    ;;
esac
