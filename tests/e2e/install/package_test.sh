#!/bin/sh
# Builds the Debian package with CPack and checks its name, dependencies and contents, and that
# the unpacked program resolves its libraries inside the package.
# Arguments: build dir, 1 if the emulator is built, lib dir (relative to /usr).
set -eu
BUILD=$1 WITH_EMU=$2 LIBDIR=$3
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$T/out" >"$T/cpack.log" 2>&1 || { cat "$T/cpack.log"; fail cpack; }
set -- "$T"/out/ostrel_*.deb
[ -f "$1" ] || { cat "$T/cpack.log"; fail "no ostrel_*.deb"; }
DEB=$1

[ "$(dpkg-deb -f "$DEB" Package)" = ostrel ] || fail "package name"
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $DEPENDS"
has_dep() { echo "$DEPENDS" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep -qx "$1"; }
has_dep qt6-qpa-plugins || fail "no dependency on qt6-qpa-plugins"
has_dep fonts-wqy-microhei || fail "no dependency on a font with Chinese glyphs"
echo "$DEPENDS" | grep -q zoqhox && fail "depends on its own library"

dpkg-deb -x "$DEB" "$T/root"
# Every library a packaged program names comes from a package the package depends on.
BINS="ostrel"
[ "$WITH_EMU" = 1 ] && BINS="$BINS zoqhox-emu"
for exe in $BINS; do
    ldd "$T/root/usr/bin/$exe" >"$T/ldd.txt" || fail "ldd $exe"
    grep -q 'not found' "$T/ldd.txt" && { cat "$T/ldd.txt"; fail "$exe: unresolved libraries"; }
    for so in $(readelf -d "$T/root/usr/bin/$exe" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p'); do
        [ "$so" = libzoqhox.so.0 ] && continue
        path=$(awk -v so="$so" '$1 == so { print $3 }' "$T/ldd.txt")
        [ -n "$path" ] || fail "$exe: $so not resolved"
        owner=""
        for candidate in "$path" "$(readlink -f "$path")" "/usr$path" "${path#/usr}"; do
            owner=$(dpkg -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1) && [ -n "$owner" ] && break
        done
        [ -n "$owner" ] || fail "$exe: no Debian package holds $so ($path)"
        has_dep "$owner" || fail "$exe needs $so from $owner, which is not in Depends"
    done
done

dpkg-deb -c "$DEB" | awk '{ print $6 }' >"$T/files.txt"
FILES="./usr/bin/ostrel ./usr/$LIBDIR/libzoqhox.so.0 ./usr/share/applications/ostrel.desktop ./usr/share/icons/hicolor/64x64/apps/ostrel.png"
[ "$WITH_EMU" = 1 ] && FILES="$FILES ./usr/bin/zoqhox-emu"
for f in $FILES; do
    grep -qx "$f" "$T/files.txt" || { cat "$T/files.txt"; fail "not in the package: $f"; }
done

LIB=$(ldd "$T/root/usr/bin/ostrel" | awk '$1 == "libzoqhox.so.0" { print $3 }')
[ "$(readlink -f "$LIB")" = "$(readlink -f "$T/root/usr/$LIBDIR/libzoqhox.so.0")" ] || fail "libzoqhox.so.0 resolves to $LIB"
echo "package $(basename "$DEB"): ok"
