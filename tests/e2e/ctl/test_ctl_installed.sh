#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# zoqhox-ctl as installed: the program beside the library, its manual page and its completion, and
# the installed program runs from an unrelated working directory.
# Arguments: build dir, bin dir, man dir, data dir (relative to the prefix).
set -eu
BUILD=$1 BINDIR=$2 MANDIR=$3 DATADIR=$4
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
P=$T/prefix
cmake --install "$BUILD" --prefix "$P" >"$T/install.log" 2>&1 || { cat "$T/install.log"; fail "cmake --install"; }
for f in "$BINDIR/zoqhox-ctl" "$MANDIR/man1/zoqhox-ctl.1.gz" "$DATADIR/bash-completion/completions/zoqhox-ctl"; do
    [ -f "$P/$f" ] || fail "not installed: $f"
done
gzip -t "$P/$MANDIR/man1/zoqhox-ctl.1.gz" || fail "the manual page is not gzip"
zcat "$P/$MANDIR/man1/zoqhox-ctl.1.gz" | grep -q '^\.TH ZOQHOX-CTL' || fail "the manual page has no title"
if readelf -d "$P/$BINDIR/zoqhox-ctl" | grep -E 'R(UN)?PATH' | grep -qF "$BUILD"; then
    fail "zoqhox-ctl keeps a run path into the build tree"
fi
cd "$T"
"$P/$BINDIR/zoqhox-ctl" --version | grep -q '^zoqhox-ctl ' || fail "the installed program does not run"
# Nothing listens on this port: the installed program reports it in words.
set +e
out=$("$P/$BINDIR/zoqhox-ctl" -d 127.0.0.1:9 info 2>&1)
rc=$?
set -e
[ $rc -eq 1 ] || fail "exit status $rc against a closed port: $out"
echo "$out" | grep -q 'connection failed (-3)' || fail "unexpected message: $out"
echo "installed zoqhox-ctl runs"
