#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian packages with CPack and checks each one: name and version, dependencies, the
# documentation files and manual pages Debian asks for, stripped binaries, the library's shlibs and
# ldconfig trigger; and that the unpacked programs resolve every library from a package they depend on.
# Arguments: build dir, lib dir (relative to /usr), project version, Debian changelog, expected package names...
set -eu
BUILD=$1 LIBDIR=$2 UPSTREAM=$3 CHANGELOG=$4
shift 4
# The newest changelog entry gives the packages' version; it must be of this release.
VERSION=$(dpkg-parsechangelog -l "$CHANGELOG" -S Version)
case $VERSION in "$UPSTREAM"-*) ;; *) echo "FAIL: changelog is at $VERSION, the project at $UPSTREAM"; exit 1 ;; esac
EXPECTED=$(printf '%s\n' "$@" | sort)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$T/out" >"$T/cpack.log" 2>&1 || { cat "$T/cpack.log"; fail cpack; }
BUILT=$(for d in "$T"/out/*.deb; do dpkg-deb -f "$d" Package; done | sort)
[ "$BUILT" = "$EXPECTED" ] || fail "packages built: $(echo $BUILT); expected: $(echo $EXPECTED)"

deb() { echo "$T/out/$1_${VERSION}_$(dpkg --print-architecture).deb"; }
has_dep() { # package, dependency (name, or name and version in parentheses)
    dpkg-deb -f "$(deb "$1")" Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//' >"$T/deps"
    case $2 in
    *'('*) grep -qxF "$2" "$T/deps" ;;
    *) sed 's/[ (].*//' "$T/deps" | grep -qxF "$2" ;;
    esac
}

for p in $EXPECTED; do
    D=$(deb "$p")
    [ -f "$D" ] || fail "no $(basename "$D")"
    echo "$p: Depends: $(dpkg-deb -f "$D" Depends)"
    [ "$(dpkg-deb -f "$D" Version)" = "$VERSION" ] || fail "$p: version $(dpkg-deb -f "$D" Version)"
    dpkg-deb -f "$D" Description | sed -n 2p | grep -q . || fail "$p: no long description"
    dpkg-deb -f "$D" Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^@ ]+\.[a-z]+>$' || fail "$p: maintainer"
    dpkg-deb -f "$D" Maintainer | grep -q localhost && fail "$p: maintainer on localhost"
    R=$T/root/$p
    mkdir -p "$R" "$T/all"
    dpkg-deb -x "$D" "$R"
    dpkg-deb -x "$D" "$T/all"
    DOC=$R/usr/share/doc/$p
    [ -s "$DOC/copyright" ] || fail "$p: no copyright file"
    grep -q '^Copyright: ' "$DOC/copyright" || fail "$p: copyright file names no holder"
    # Debian changelog: gzip -9 without a name or time in the header, newest entry for this version.
    C=$DOC/changelog.Debian.gz
    [ -f "$C" ] || fail "$p: no changelog.Debian.gz"
    [ "$(od -An -tx1 -j3 -N6 "$C" | tr -d ' \n')" = 000000000002 ] || fail "$p: changelog not gzip -9n"
    zcat "$C" >"$T/changelog"
    [ "$(dpkg-parsechangelog -l "$T/changelog" -S Version)" = "$VERSION" ] || fail "$p: changelog is not at $VERSION"
    [ "$(dpkg-parsechangelog -l "$T/changelog" -S Source)" = "$(dpkg-deb -f "$D" Source)" ] ||
        fail "$p: changelog is not of source $(dpkg-deb -f "$D" Source)"
    # Every program has its manual page; every ELF file is stripped.
    for exe in "$R"/usr/bin/*; do
        [ -e "$exe" ] || continue
        [ -f "$R/usr/share/man/man1/$(basename "$exe").1.gz" ] || fail "$p: no manual page for $(basename "$exe")"
    done
    find "$R" -type f | while read -r f; do
        [ "$(od -An -c -N4 "$f" | tr -d ' ')" = '177ELF' ] || continue
        readelf -SW "$f" | grep -Eq ' \.(symtab|debug_info) ' && fail "$p: ${f#"$R"} is not stripped"
        true
    done
done

# The program depends on its own library at exactly this version, and on what it loads at run time.
for dep in "libzoqhox0 (= $VERSION)" qt6-qpa-plugins fonts-wqy-microhei; do
    has_dep ostrel "$dep" || fail "ostrel does not depend on $dep"
done
has_dep ostrel libzoqhox-dev && fail "ostrel depends on the development package"
has_dep libzoqhox-dev "libzoqhox0 (= $VERSION)" || fail "libzoqhox-dev does not depend on libzoqhox0 (= $VERSION)"

# Runtime library: the soname and the file, no development link, shlibs and an ldconfig trigger.
L=$T/root/libzoqhox0/usr/$LIBDIR
[ -L "$L/libzoqhox.so.0" ] && [ -f "$L/$(readlink "$L/libzoqhox.so.0")" ] || fail "libzoqhox0 lacks libzoqhox.so.0"
[ -e "$L/libzoqhox.so" ] && fail "libzoqhox0 carries the development link libzoqhox.so"
dpkg-deb -e "$(deb libzoqhox0)" "$T/ctrl"
grep -q '^libzoqhox 0 libzoqhox0 ' "$T/ctrl/shlibs" || fail "libzoqhox0: shlibs: $(cat "$T/ctrl/shlibs" 2>&1)"
grep -qx 'activate-noawait ldconfig' "$T/ctrl/triggers" || fail "libzoqhox0 has no ldconfig trigger"

# Development files.
DEV=$T/root/libzoqhox-dev/usr
[ "$(readlink "$DEV/$LIBDIR/libzoqhox.so")" = libzoqhox.so.0 ] || fail "libzoqhox-dev: libzoqhox.so does not link to the soname"
for f in include/zoqhox/zoq_hox.h include/zoqhox/zoq_hox_records.h include/zoqhox/zoqhox_extra.h \
    "$LIBDIR/pkgconfig/zoqhox.pc" "$LIBDIR/cmake/zoqhox/zoqhoxConfig.cmake"; do
    [ -f "$DEV/$f" ] || fail "libzoqhox-dev lacks $f"
done

# Unpacked together, every library a packaged program or the library names resolves: ours inside
# the packages, the others from a Debian package that the package depends on.
check_needs() { # package, ELF file
    ldd "$2" >"$T/ldd.txt" || fail "ldd $2"
    grep -q 'not found' "$T/ldd.txt" && { cat "$T/ldd.txt"; fail "$1: ${2#"$T/all"}: unresolved libraries"; }
    for so in $(readelf -d "$2" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p'); do
        # "name => path (address)", or for the dynamic loader "path (address)".
        path=$(awk -v so="$so" '$1 == so { print $3 } $1 ~ "/" so "$" { print $1 }' "$T/ldd.txt" | head -n1)
        [ -n "$path" ] || fail "$1: $so not resolved"
        if [ "$so" = libzoqhox.so.0 ]; then
            [ "$(readlink -f "$path")" = "$(readlink -f "$T/all/usr/$LIBDIR/libzoqhox.so.0")" ] || fail "$1: $so resolves to $path"
            has_dep "$1" libzoqhox0 || fail "$1 needs $so but does not depend on libzoqhox0"
            continue
        fi
        owner=""
        for candidate in "$path" "$(readlink -f "$path")" "/usr$path" "${path#/usr}"; do
            owner=$(dpkg -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1) && [ -n "$owner" ] && break
        done
        [ -n "$owner" ] || fail "$1: no Debian package holds $so ($path)"
        has_dep "$1" "$owner" || fail "$1 needs $so from $owner, which is not in Depends"
    done
}
for p in $EXPECTED; do
    for exe in "$T/root/$p"/usr/bin/*; do
        [ -e "$exe" ] && check_needs "$p" "$T/all/usr/bin/$(basename "$exe")"
    done
done
check_needs libzoqhox0 "$(readlink -f "$T/all/usr/$LIBDIR/libzoqhox.so.0")"

# The gateway: its own library at this version, the GStreamer elements it loads, its unit.
if echo "$EXPECTED" | grep -qw zoqhox-gateway; then
    for dep in "libzoqhox0 (= $VERSION)" gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad; do
        has_dep zoqhox-gateway "$dep" || fail "zoqhox-gateway does not depend on $dep"
    done
    U=$T/root/zoqhox-gateway/usr/lib/systemd/system/zoqhox-gateway.service
    [ -f "$U" ] || fail "zoqhox-gateway has no systemd unit"
    for line in DynamicUser=yes ProtectSystem=strict NoNewPrivileges=yes; do
        grep -qx "$line" "$U" || fail "zoqhox-gateway.service lacks $line"
    done
    [ -f "$T/root/zoqhox-gateway/usr/share/doc/zoqhox-gateway/examples/gateway.toml" ] ||
        fail "zoqhox-gateway has no example config"
fi
echo "packages $(echo $EXPECTED): ok"
