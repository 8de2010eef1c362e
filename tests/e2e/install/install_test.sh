#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a temporary prefix, checks what landed (the desktop entry, icons and
# AppStream metadata among it), and runs the installed program from an unrelated working
# directory, offscreen and on a virtual X display, where its window carries the installed icon.
# Arguments: build dir, source dir, bin dir, lib dir, data dir (relative to the prefix), 1 if the
# emulator is built, project version.
set -eu
BUILD=$1 SRC=$2 BINDIR=$3 LIBDIR=$4 DATADIR=$5 WITH_EMU=$6 VERSION=$7
T=$(mktemp -d)
PID=""
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null
    rm -rf "$T"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

P=$T/prefix
cmake --install "$BUILD" --prefix "$P" >"$T/install.log" 2>&1 || { cat "$T/install.log"; fail "cmake --install"; }

FILES="$BINDIR/ostrel $LIBDIR/libzoqhox.so.0 $LIBDIR/libzoqhox.so $LIBDIR/pkgconfig/zoqhox.pc
$LIBDIR/cmake/zoqhox/zoqhoxConfig.cmake include/zoqhox/zoq_hox.h include/zoqhox/zoq_hox_records.h include/zoqhox/zoqhox_extra.h include/zoqhox/resolution_code.h
$DATADIR/applications/ostrel.desktop $DATADIR/icons/hicolor/scalable/apps/ostrel.svg
$DATADIR/metainfo/invalid.ostrel.ostrel.metainfo.xml"
[ "$WITH_EMU" = 1 ] && FILES="$FILES $BINDIR/zoqhox-emu"
for f in $FILES; do
    [ -f "$P/$f" ] || fail "not installed: $f"
done
[ -x "$P/$BINDIR/ostrel" ] || fail "ostrel is not executable"
[ "$(readlink "$P/$LIBDIR/libzoqhox.so")" = libzoqhox.so.0 ] || fail "libzoqhox.so does not link to libzoqhox.so.0"

# The icon: the drawing, and PNGs of the sizes their folders name.
for size in 64 128 256; do
    icon=$P/$DATADIR/icons/hicolor/${size}x$size/apps/ostrel.png
    [ -f "$icon" ] || fail "no ${size}x$size icon"
    [ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "${size}x$size icon is not a PNG"
    [ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
        fail "${size}x$size icon has another size"
done
grep -q '<svg' "$P/$DATADIR/icons/hicolor/scalable/apps/ostrel.svg" || fail "the scalable icon is no SVG"

# The desktop entry starts the installed program, writing to the desktop's folders, with the installed icon.
D=$P/$DATADIR/applications/ostrel.desktop
grep -qx 'Exec=ostrel --folder xdg' "$D" || fail "desktop entry does not run ostrel --folder xdg"
grep -qx 'Icon=ostrel' "$D" || fail "desktop entry does not name the ostrel icon"
for key in Name GenericName Comment; do
    grep -q "^${key}\[zh_CN\]=." "$D" || fail "desktop entry has no ${key}[zh_CN]"
done
# AppStream: valid (pedantic, nothing above informational), of this release, and naming the
# installed desktop entry and icon.
M=$P/$DATADIR/metainfo/invalid.ostrel.ostrel.metainfo.xml
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --pedantic --no-net "$M" >"$T/appstream.txt" 2>&1 || { cat "$T/appstream.txt"; fail "appstreamcli validate"; }
    cat "$T/appstream.txt"
    grep -Eq '^[EW]: ' "$T/appstream.txt" && fail "appstreamcli reports errors or warnings"
else
    echo "appstreamcli not installed: validation skipped"
fi
grep -q "<release version=\"$VERSION\"" "$M" || fail "metainfo has no release $VERSION"
grep -q '<launchable type="desktop-id">ostrel.desktop</launchable>' "$M" || fail "metainfo does not launch ostrel.desktop"
grep -q '<icon type="stock">ostrel</icon>' "$M" || fail "metainfo does not name the ostrel icon"
cmp -s "$SRC/resources/invalid.ostrel.ostrel.metainfo.xml" "$M" || fail "installed metainfo differs from the tree"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$D" || fail "desktop-file-validate"
else
    echo "desktop-file-validate not installed: skipped"
fi

# Libraries: all resolve, ours from the prefix, found through a relative run path.
for exe in ostrel $([ "$WITH_EMU" = 1 ] && echo zoqhox-emu); do
    ldd "$P/$BINDIR/$exe" >"$T/ldd.txt" 2>&1 || { cat "$T/ldd.txt"; fail "ldd $exe"; }
    if grep -q 'not found' "$T/ldd.txt"; then
        cat "$T/ldd.txt"
        fail "$exe has unresolved libraries"
    fi
    if readelf -d "$P/$BINDIR/$exe" | grep -E 'R(UN)?PATH' | grep -qF "$BUILD"; then
        fail "$exe keeps a run path into the build tree"
    fi
done
# The run path, with $ORIGIN put in, leads to the installed library; and when the program names the
# library (the linker drops it while nothing calls it), the loader takes that one.
RUNPATH=$(readelf -d "$P/$BINDIR/ostrel" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
case $RUNPATH in *'$ORIGIN'*) ;; *) fail "ostrel has no \$ORIGIN run path: $RUNPATH" ;; esac
found=""
for dir in $(echo "$RUNPATH" | tr ':' ' '); do
    dir=$(echo "$dir" | sed "s|\\\$ORIGIN|$P/$BINDIR|")
    [ -f "$dir/libzoqhox.so.0" ] && found=$dir
done
[ -n "$found" ] || fail "no directory of the run path $RUNPATH holds libzoqhox.so.0"
[ "$(readlink -f "$found/libzoqhox.so.0")" = "$(readlink -f "$P/$LIBDIR/libzoqhox.so.0")" ] || fail "run path finds $found"
readelf -d "$P/$BINDIR/ostrel" | grep -q 'NEEDED.*\[libzoqhox.so.0\]' || fail "ostrel does not name libzoqhox.so.0"
ldd "$P/$BINDIR/ostrel" >"$T/ldd.txt"
LIB=$(awk '$1 == "libzoqhox.so.0" { print $3 }' "$T/ldd.txt")
[ "$(readlink -f "$LIB")" = "$(readlink -f "$P/$LIBDIR/libzoqhox.so.0")" ] || fail "libzoqhox.so.0 resolves to $LIB"

if [ "$WITH_EMU" = 1 ]; then
    (cd "$T" && "$P/$BINDIR/zoqhox-emu" --help >"$T/emu-help.txt" 2>&1) || { cat "$T/emu-help.txt"; fail "zoqhox-emu --help"; }
fi

# Run the installed program offscreen from another directory for two seconds; it must still be running.
mkdir -p "$T/work" "$T/home" "$T/xdg"
chmod 700 "$T/xdg"
cd "$T/work"
HOME=$T/home XDG_RUNTIME_DIR=$T/xdg QT_QPA_PLATFORM=offscreen "$P/$BINDIR/ostrel" >"$T/run.log" 2>&1 &
PID=$!
sleep 2
if ! kill -0 "$PID" 2>/dev/null; then
    rc=0
    wait "$PID" || rc=$?
    PID=""
    cat "$T/run.log"
    fail "the installed program ended after less than 2 s (status $rc)"
fi
kill "$PID"
wait "$PID" 2>/dev/null || true
PID=""

# On an X display the window carries the icon of the installed theme, the 256 px one among its
# sizes (the program's built-in fallback has 64 px only).
if command -v xvfb-run >/dev/null && command -v xprop >/dev/null && command -v xdotool >/dev/null; then
    HOME=$T/home XDG_RUNTIME_DIR=$T/xdg XDG_DATA_DIRS=$P/$DATADIR:/usr/share \
        xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" sh -c '
        "$1" >"$2/x11.log" 2>&1 &
        i=0
        until w=$(xdotool search --name "^Ostrel\$" 2>/dev/null | head -n 1) && [ -n "$w" ]; do
            i=$((i + 1))
            [ $i -gt 100 ] && break
            sleep 0.1
        done
        [ -n "$w" ] && xprop -id "$w" -len 100000000 _NET_WM_ICON | grep -o "Icon ([0-9]* x [0-9]*)" >"$2/icons.txt"
        kill $! 2>/dev/null
        true' sh "$P/$BINDIR/ostrel" "$T"
    [ -s "$T/icons.txt" ] || { cat "$T/x11.log"; fail "the window carries no icon"; }
    echo "window icon sizes: $(tr '\n' ' ' <"$T/icons.txt")"
    grep -q 'Icon (256 x 256)' "$T/icons.txt" || fail "the window's icon is not the installed theme icon"
else
    echo "xvfb-run, xprop or xdotool not installed: window icon check skipped"
fi
echo "installed into $P: ok"
