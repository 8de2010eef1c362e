#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The library's dynamic symbols are exactly the functions its public headers declare, less those the
# program exports itself, all under one version node, behind the soname libzoqhox.so.0.
# Arguments: library, program, public headers...
set -eu
LIB=$1 PROGRAM=$2
shift 2
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

soname=$(readelf -d "$LIB" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libzoqhox.so.0 ] || fail "soname is '$soname'"

# Function declarations: a return type, then the name and its parenthesis, at the start of a line;
# header-only helpers (inline, behind a macro such as ZOQ_RESOLUTION_FN) export nothing.
grep -hEv '^(static|inline|[A-Z_]+_FN) ' "$@" |
    sed -nE 's/^[A-Za-z_][A-Za-z0-9_ ]*[ *]\**([A-Za-z_][A-Za-z0-9_]*)\(.*/\1/p' | sort -u >"$T/declared"
[ "$(wc -l <"$T/declared")" -gt 50 ] || fail "too few declarations found in $*: $(cat "$T/declared")"

# Defined dynamic symbols, without the version node's own absolute symbol.
nm -D --defined-only "$LIB" | awk '$2 != "A" { print $3 }' >"$T/lib-versioned"
sed 's/@.*//' "$T/lib-versioned" | sort -u >"$T/lib"
nm -D --defined-only "$PROGRAM" | awk '{ print $3 }' | sed 's/@.*//' | sort -u >"$T/program-all"
comm -12 "$T/declared" "$T/program-all" >"$T/program"

echo "the program exports: $(tr '\n' ' ' <"$T/program")"
grep -qx ZOQ_Video_AnalysisResolu "$T/program" || fail "the program does not export ZOQ_Video_AnalysisResolu"
comm -23 "$T/declared" "$T/program" >"$T/expected"
if ! cmp -s "$T/expected" "$T/lib"; then
    echo "declared but not exported by the library:"
    comm -23 "$T/expected" "$T/lib"
    echo "exported by the library but not declared (or exported by the program too):"
    comm -13 "$T/expected" "$T/lib"
    fail "the library's exports differ from its headers"
fi
if grep -v '@@ZOQHOX_0$' "$T/lib-versioned"; then
    fail "symbols above are outside the version node ZOQHOX_0"
fi
echo "$(wc -l <"$T/lib") exports match the headers"
