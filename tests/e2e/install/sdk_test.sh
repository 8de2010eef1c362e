#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs only the library, its development files and the emulator into a temporary prefix, builds
# examples/snapshot.c against that prefix with pkg-config and with find_package(zoqhox), and runs
# both builds against the installed emulator on loopback.
# Arguments: build dir, source dir, lib dir, bin dir (relative to the prefix).
set -eu
BUILD=$1 SRC=$2 LIBDIR=$3 BINDIR=$4
T=$(mktemp -d)
EMU=""
cleanup() {
    [ -n "$EMU" ] && kill "$EMU" 2>/dev/null && wait "$EMU" 2>/dev/null
    rm -rf "$T"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

P=$T/prefix
for c in runtime dev emulator; do
    cmake --install "$BUILD" --prefix "$P" --component $c >>"$T/install.log" 2>&1 || { cat "$T/install.log"; fail "install $c"; }
done
[ -e "$P/$BINDIR/ostrel" ] && fail "the program was installed with the library's components"

# pkg-config, looking at the prefix alone.
export PKG_CONFIG_LIBDIR="$P/$LIBDIR/pkgconfig"
pkg-config --exists zoqhox || fail "pkg-config finds no zoqhox in $P"
FLAGS=$(pkg-config --cflags --libs zoqhox)
echo "pkg-config: $FLAGS"
case $FLAGS in *"-I$P/include/zoqhox"*"-L$P/$LIBDIR"*) ;; *) fail "pkg-config flags do not lead to $P" ;; esac
mkdir -p "$T/pc"
# shellcheck disable=SC2086
cc -std=c11 -Wall -Wextra -Werror "$SRC/examples/snapshot.c" $FLAGS -Wl,-rpath,"$P/$LIBDIR" -o "$T/pc/snapshot" \
    >"$T/cc.log" 2>&1 || { cat "$T/cc.log"; fail "cc with pkg-config"; }

# CMake, with the prefix as the only place to look.
cmake -S "$SRC/examples" -B "$T/cm" -DCMAKE_PREFIX_PATH="$P" -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >"$T/cm.log" 2>&1 &&
    cmake --build "$T/cm" >>"$T/cm.log" 2>&1 || { cat "$T/cm.log"; fail "build with find_package(zoqhox)"; }
grep -q "zoqhox_DIR:PATH=$P/$LIBDIR/cmake/zoqhox" "$T/cm/CMakeCache.txt" || fail "find_package found $(grep zoqhox_DIR "$T/cm/CMakeCache.txt")"

for exe in "$T/pc/snapshot" "$T/cm/snapshot"; do
    LIB=$(ldd "$exe" | awk '$1 == "libzoqhox.so.0" { print $3 }')
    [ "$(readlink -f "$LIB")" = "$(readlink -f "$P/$LIBDIR/libzoqhox.so.0")" ] || fail "$exe loads libzoqhox.so.0 from '$LIB'"
done

"$P/$BINDIR/zoqhox-emu" --address 127.0.0.1 --port 0 --alias sdk >"$T/emu.out" 2>"$T/emu.err" &
EMU=$!
i=0
until grep -q '^listening ' "$T/emu.out" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 200 ] || ! kill -0 "$EMU" 2>/dev/null; then
        cat "$T/emu.err"
        fail "the emulator did not start"
    fi
    sleep 0.1
done
ADDRESS=$(sed -n 's/^listening //p' "$T/emu.out" | head -n 1)
case $ADDRESS in 127.*) ;; *) fail "emulator listens on $ADDRESS" ;; esac

for exe in "$T/pc/snapshot" "$T/cm/snapshot"; do
    out=$T/$(basename "$(dirname "$exe")").jpg
    (cd "$T" && "$exe" "$ADDRESS" "$out") || fail "$exe against $ADDRESS"
    [ "$(od -An -tx1 -N3 "$out" | tr -d ' \n')" = ffd8ff ] || fail "$out is not a JPEG"
    [ "$(tail -c 2 "$out" | od -An -tx1 | tr -d ' \n')" = ffd9 ] || fail "$out is cut short"
done
# A refused connection is reported, not a crash or a hang.
kill "$EMU"
wait "$EMU" 2>/dev/null || true
EMU=""
if (cd "$T" && "$T/cm/snapshot" "$ADDRESS" "$T/none.jpg" >"$T/refused.log" 2>&1); then
    fail "snapshot succeeded with the emulator gone"
fi
grep -q 'cannot connect' "$T/refused.log" || { cat "$T/refused.log"; fail "no message for a refused connection"; }
[ -e "$T/none.jpg" ] && fail "a file was written without a picture"
echo "example built with pkg-config and with find_package, both took a snapshot: ok"
