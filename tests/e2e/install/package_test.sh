#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks each Debian package built by CPack: name and version, dependencies and recommendations, the
# documentation files, examples and manual pages Debian asks for, the copyright file in the
# machine-readable format, hardened and stripped binaries without run paths or .comment, no
# maintainer scripts, the library's shlibs, symbols file, ldconfig trigger and Multi-Arch; and that
# the unpacked programs resolve every library from a package they depend on.
# Arguments: build dir, source dir, packages dir, lib dir (relative to /usr), project version,
# expected package names...
set -eu
BUILD=$1 SRC=$2 DEBS=$3 LIBDIR=$4 UPSTREAM=$5
shift 5
CHANGELOG=$SRC/packaging/changelog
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

BUILT=$(for d in "$DEBS"/*.deb; do dpkg-deb -f "$d" Package; done | sort)
[ "$BUILT" = "$EXPECTED" ] || fail "packages built: $(echo $BUILT); expected: $(echo $EXPECTED)"

deb() { echo "$DEBS/$1_${VERSION}_$(dpkg --print-architecture).deb"; }
has_dep() { # package, dependency (name, or name and version in parentheses) [, field]
    dpkg-deb -f "$(deb "$1")" "${3:-Depends}" | tr ',' '\n' | sed 's/^ *//; s/ *$//' >"$T/deps"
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
    cmp -s "$DOC/copyright" "$SRC/packaging/copyright" || fail "$p: copyright file is not packaging/copyright"
    # No maintainer scripts: the library's ldconfig runs from its trigger, and nothing stays behind
    # in state rc after a removal.
    dpkg-deb -e "$D" "$T/ctrl-$p"
    for script in preinst postinst prerm postrm config; do
        [ -e "$T/ctrl-$p/$script" ] && fail "$p has a $script script"
    done
    # Every program has its manual page; every ELF file is stripped, hardened, without run path
    # and without the compiler's .comment section.
    for exe in "$R"/usr/bin/*; do
        [ -e "$exe" ] || continue
        [ -f "$R/usr/share/man/man1/$(basename "$exe").1.gz" ] || fail "$p: no manual page for $(basename "$exe")"
    done
    find "$R" -type f | while read -r f; do
        [ "$(od -An -c -N4 "$f" | tr -d ' ')" = '177ELF' ] || continue
        echo "${f#"$R"}" >>"$T/elf-files"
        readelf -SW "$f" | grep -Eq ' \.(symtab|debug_info) ' && fail "$p: ${f#"$R"} is not stripped"
        readelf -SW "$f" | grep -q ' \.comment ' && fail "$p: ${f#"$R"} keeps a .comment section"
        readelf -d "$f" | grep -Eq '\((RUN)?PATH\)' && fail "$p: ${f#"$R"} has a run path: $(readelf -d "$f" | grep PATH)"
        true
    done
done

# hardening-check on every ELF file: PIE, stack protector, fortified functions, RELRO, BIND_NOW.
# Control flow protection is not asked for: Debian 12's C start files carry no CET note, so no
# program linked there can have one (Debian's own binaries have none either).
[ -s "$T/elf-files" ] || fail "no ELF file in the packages"
while read -r f; do
    hardening-check --nocfprotection "$T/all$f" >"$T/hardening.txt" 2>&1 || { cat "$T/hardening.txt"; fail "hardening-check $f"; }
done <"$T/elf-files"
echo "hardening-check: $(wc -l <"$T/elf-files") ELF files pass"
# Stack clash protection leaves no mark that hardening-check can always find: every unit compiled
# into those files names it among its options, in the debug information of an unstripped install.
cmake --install "$BUILD" --prefix "$T/unstripped" >"$T/install.log" 2>&1 || { cat "$T/install.log"; fail "cmake --install"; }
while read -r f; do
    u=$T/unstripped${f#/usr}
    readelf --debug-dump=info "$u" 2>/dev/null | grep 'DW_AT_producer' >"$T/producers" || true
    if [ ! -s "$T/producers" ]; then
        echo "$f: no debug information to read the options from: stack clash check skipped"
        continue
    fi
    grep -v -e '-fstack-clash-protection' "$T/producers" | grep . && fail "$f: units compiled without -fstack-clash-protection"
    grep -v -e '-fstack-protector-strong' "$T/producers" | grep . && fail "$f: units compiled without -fstack-protector-strong"
    true
done <"$T/elf-files"

# The copyright file parses in the machine-readable format; the project is GPL-2+, the examples
# Expat, and the code compiled in from elsewhere has its own paragraphs with its licence's text.
/usr/bin/python3 - "$SRC/packaging/copyright" <<'PY' || fail "packaging/copyright"
import sys
from debian.copyright import Copyright
c = Copyright(open(sys.argv[1], encoding="utf-8"), strict=True)
texts = {p.license.synopsis: p.license.text for p in c.all_license_paragraphs()}
def licence(path):
    return c.find_files_paragraph(path).license.synopsis
wanted = {"zoqhox/api.cpp": "GPL-2+", "examples/snapshot.c": "Expat",
          "usr/include/asio/ip/tcp.hpp": "BSL-1.0", "usr/include/CLI/App.hpp": "BSD-3-clause",
          "usr/include/nlohmann/json.hpp": "Expat",
          "usr/include/gstreamer-1.0/gst/rtsp-server/rtsp-server.h": "LGPL-2+",
          "usr/include/glib-2.0/glib.h": "LGPL-2.1+",
          "usr/lib/x86_64-linux-gnu/glib-2.0/include/glibconfig.h": "LGPL-2.1+",
          "usr/include/mosquitto.h": "EDL-1.0"}
for path, name in wanted.items():
    assert licence(path) == name, f"{path}: {licence(path)}, not {name}"
for p in c.all_files_paragraphs():
    name = p.license.synopsis
    assert p.copyright, f"{p.files}: no copyright holder"
    assert texts.get(name, "").strip(), f"{p.files}: no text for licence {name}"
PY

# Recommended rather than required: the font for the Chinese texts, Qt's own translations.
for dep in "libzoqhox0 (= $VERSION)" qt6-qpa-plugins; do
    has_dep ostrel "$dep" || fail "ostrel does not depend on $dep"
done
for rec in fonts-wqy-microhei qt6-translations-l10n; do
    has_dep ostrel "$rec" Recommends || fail "ostrel does not recommend $rec"
    has_dep ostrel "$rec" && fail "ostrel depends on $rec"
done

has_dep ostrel libzoqhox-dev && fail "ostrel depends on the development package"
has_dep libzoqhox-dev "libzoqhox0 (= $VERSION)" || fail "libzoqhox-dev does not depend on libzoqhox0 (= $VERSION)"

# Runtime library: the soname and the file, no development link, shlibs and an ldconfig trigger.
L=$T/root/libzoqhox0/usr/$LIBDIR
[ -L "$L/libzoqhox.so.0" ] && [ -f "$L/$(readlink "$L/libzoqhox.so.0")" ] || fail "libzoqhox0 lacks libzoqhox.so.0"
[ -e "$L/libzoqhox.so" ] && fail "libzoqhox0 carries the development link libzoqhox.so"
C=$T/ctrl-libzoqhox0
grep -qx "libzoqhox 0 libzoqhox0 (>= $UPSTREAM)" "$C/shlibs" || fail "libzoqhox0: shlibs: $(cat "$C/shlibs" 2>&1)"
cmp -s "$C/symbols" "$SRC/zoqhox/abi/libzoqhox0.symbols" || fail "libzoqhox0: symbols file is not zoqhox/abi/libzoqhox0.symbols"
grep -qx 'activate-noawait ldconfig' "$C/triggers" || fail "libzoqhox0 has no ldconfig trigger"
[ "$(dpkg-deb -f "$(deb libzoqhox0)" Multi-Arch)" = same ] || fail "libzoqhox0 is not Multi-Arch: same"
[ "$(dpkg-deb -f "$(deb libzoqhox0)" Section)" = libs ] || fail "libzoqhox0: section $(dpkg-deb -f "$(deb libzoqhox0)" Section)"

# Development files.
DEV=$T/root/libzoqhox-dev/usr
[ "$(readlink "$DEV/$LIBDIR/libzoqhox.so")" = libzoqhox.so.0 ] || fail "libzoqhox-dev: libzoqhox.so does not link to the soname"
for f in include/zoqhox/zoq_hox.h include/zoqhox/zoq_hox_records.h include/zoqhox/zoqhox_extra.h \
    "$LIBDIR/pkgconfig/zoqhox.pc" "$LIBDIR/cmake/zoqhox/zoqhoxConfig.cmake"; do
    [ -f "$DEV/$f" ] || fail "libzoqhox-dev lacks $f"
done

# The SDK's examples and the tool's scripts, as in the tree, under the packages' documentation.
for pair in "libzoqhox-dev:examples" "zoqhox-ctl:ctl/scripts"; do
    p=${pair%%:*} dir=$SRC/${pair#*:}
    E=$T/root/$p/usr/share/doc/$p/examples
    [ -d "$E" ] || fail "$p has no examples"
    [ "$(cd "$dir" && ls)" = "$(cd "$E" && ls)" ] || fail "$p: examples $(ls "$E"), not $(ls "$dir")"
    for f in "$dir"/*; do
        cmp -s "$f" "$E/$(basename "$f")" || fail "$p: example $(basename "$f") differs from the tree"
    done
done

# Unpacked together, every library a packaged program or the library names resolves: ours inside
# the packages, the others from a Debian package that the package depends on.
check_needs() { # package, ELF file
    # No run path: as in /usr, the unpacked library is found through the loader's search path.
    LD_LIBRARY_PATH=$T/all/usr/$LIBDIR ldd "$2" >"$T/ldd.txt" || fail "ldd $2"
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
