#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Every public header of the device library compiles on its own as C99 and as C++11, pedantic and
# with warnings as errors, with each compiler given.
#   headers_test.sh "C_COMPILERS" "CXX_COMPILERS" INCLUDE_DIRS... -- HEADERS...
set -eu
CCS=$1 CXXS=$2
shift 2
INCLUDES=""
while [ "$1" != -- ]; do
    INCLUDES="$INCLUDES -I$1"
    shift
done
shift
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failed=0
checked=0
for header in "$@"; do
    name=$(basename "$header")
    printf '#include "%s"\n' "$name" >"$T/alone.c"
    cp "$T/alone.c" "$T/alone.cpp"
    for cc in $CCS; do
        for std in c99 c11; do
            checked=$((checked + 1))
            # shellcheck disable=SC2086
            $cc -std=$std -pedantic -Wall -Wextra -Werror $INCLUDES -fsyntax-only "$T/alone.c" >"$T/log" 2>&1 ||
                { echo "FAIL: $name as $std with $cc:"; cat "$T/log"; failed=$((failed + 1)); }
        done
    done
    for cxx in $CXXS; do
        for std in c++11 c++17; do
            checked=$((checked + 1))
            # shellcheck disable=SC2086
            $cxx -std=$std -pedantic -Wall -Wextra -Werror $INCLUDES -fsyntax-only "$T/alone.cpp" >"$T/log" 2>&1 ||
                { echo "FAIL: $name as $std with $cxx:"; cat "$T/log"; failed=$((failed + 1)); }
        done
    done
done
echo "$checked compilations of $# headers, $failed failed"
[ "$failed" = 0 ]
