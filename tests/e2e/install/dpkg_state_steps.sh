#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The steps of dpkg_state_test.sh, run as root inside its throw-away root, where the packages wait
# in /tmp/ostrel-debs and the network is the namespace's own loopback.
# Arguments: lib dir (relative to /usr), package names...
set -eu
LIBDIR=$1
shift
PACKAGES=$*
fail() {
    echo "FAIL: $*"
    exit 1
}
# What dpkg's database still holds of the packages, in any state but not-installed.
known() {
    # shellcheck disable=SC2086
    dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' $PACKAGES 2>/dev/null | grep -v '^un' || true
}
expect_gone() { # after what
    [ -z "$(known)" ] || fail "after $1, dpkg still has: $(known | tr '\n' ' ')"
    for p in $PACKAGES; do
        [ -e "/usr/share/doc/$p" ] && fail "after $1, /usr/share/doc/$p is left"
    done
    [ -e "/usr/$LIBDIR/libzoqhox.so.0" ] && fail "after $1, libzoqhox.so.0 is left"
    # Every file the packages held, as dpkg listed them when installed (folders may be shared).
    if [ -f /tmp/ostrel-files ]; then
        while read -r f; do
            if [ -L "$f" ] || [ -f "$f" ]; then fail "after $1, $f is left"; fi
        done </tmp/ostrel-files
    fi
    ldconfig -p | grep -q 'libzoqhox\.so\.0 ' && fail "after $1, the loader's cache still lists libzoqhox.so.0"
    echo "after $1: no package, file or cache entry left"
}
install_all() {
    dpkg -i /tmp/ostrel-debs/*.deb >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log; fail "dpkg -i"; }
    for p in $PACKAGES; do
        [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$p")" = "ii " ] || fail "$p is not installed: $(known)"
    done
    # Merged /usr: the cache may name the library by /lib.
    ldconfig -p | grep -Eq "libzoqhox\\.so\\.0 .*=> (/usr)?/$LIBDIR/libzoqhox\\.so\\.0\$" ||
        fail "the ldconfig trigger did not put libzoqhox.so.0 into the loader's cache"
    # shellcheck disable=SC2086
    dpkg-query -L $PACKAGES >/tmp/ostrel-files
    echo "installed: $PACKAGES"
}

expect_gone "nothing was done (this machine must not have the packages installed)"
install_all

# The installed program starts, finding its library where the loader looks by itself.
mkdir -p /tmp/run/home /tmp/run/xdg
chmod 700 /tmp/run/xdg
(cd /tmp/run && HOME=/tmp/run/home XDG_RUNTIME_DIR=/tmp/run/xdg QT_QPA_PLATFORM=offscreen ostrel >/tmp/run/log 2>&1) &
PID=$!
sleep 2
kill -0 "$PID" 2>/dev/null || { cat /tmp/run/log; fail "the installed program ended within 2 s"; }
kill "$PID"
wait "$PID" 2>/dev/null || true

# The SDK example from the development package's documentation, built with pkg-config and with
# find_package(zoqhox) against /usr, takes a picture from the installed emulator on loopback.
S=/tmp/sdk
mkdir -p "$S"
cp -r "/usr/share/doc/libzoqhox-dev/examples" "$S/src"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror "$S/src/snapshot.c" $(pkg-config --cflags --libs zoqhox) -o "$S/pc" \
    >"$S/cc.log" 2>&1 || { cat "$S/cc.log"; fail "cc with pkg-config"; }
{ cmake -S "$S/src" -B "$S/cm" -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" && cmake --build "$S/cm"; } >"$S/cm.log" 2>&1 ||
    { cat "$S/cm.log"; fail "build with find_package(zoqhox)"; }
for exe in "$S/pc" "$S/cm/snapshot"; do
    ldd "$exe" | grep -Eq "libzoqhox\\.so\\.0 => (/usr)?/$LIBDIR/libzoqhox\\.so\\.0 " || fail "$exe: $(ldd "$exe" | grep zoqhox)"
done
zoqhox-emu --address 127.0.0.1 --port 0 --alias sdk >"$S/emu.out" 2>"$S/emu.err" &
EMU=$!
i=0
until grep -q '^listening ' "$S/emu.out"; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$EMU" 2>/dev/null; then
        cat "$S/emu.err"
        fail "the emulator did not start"
    fi
    sleep 0.1
done
ADDRESS=$(sed -n 's/^listening //p' "$S/emu.out" | head -n 1)
case $ADDRESS in 127.*) ;; *) fail "emulator listens on $ADDRESS" ;; esac
for exe in "$S/pc" "$S/cm/snapshot"; do
    (cd "$S" && "$exe" "$ADDRESS" "$S/shot.jpg") || fail "$exe against $ADDRESS"
    [ "$(od -An -tx1 -N3 "$S/shot.jpg" | tr -d ' \n')" = ffd8ff ] || fail "$exe wrote no JPEG"
    rm "$S/shot.jpg"
done
echo "SDK example built both ways against the installed packages and took pictures"

# The installed gateway reaches the same emulator with the GStreamer elements its package depends
# on, and systemd takes its unit as installed (the program and the manual page it names exist).
case " $PACKAGES " in *" zoqhox-gateway "*)
    G=/tmp/gateway
    mkdir -p "$G"
    zoqhox-gateway --module sdk="$ADDRESS" --rtsp-listen 127.0.0.1:0 >"$G/log" 2>&1 &
    GW=$!
    i=0
    until grep -q 'sdk: RTSP at rtsp://127\.0\.0\.1:' "$G/log" && grep -q 'sdk: online at ' "$G/log"; do
        i=$((i + 1))
        if [ $i -gt 100 ] || ! kill -0 "$GW" 2>/dev/null; then
            cat "$G/log"
            fail "the installed gateway did not bring the emulator online"
        fi
        sleep 0.1
    done
    kill "$GW"
    wait "$GW" 2>/dev/null || true
    U=/usr/lib/systemd/system/zoqhox-gateway.service
    [ "$(dpkg-query -S "$U" 2>/dev/null)" = "zoqhox-gateway: $U" ] || fail "$U is not zoqhox-gateway's"
    if command -v systemd-analyze >/dev/null; then
        systemd-analyze verify "$U" >"$G/verify" 2>&1 || { cat "$G/verify"; fail "systemd-analyze verify $U"; }
    fi
    echo "installed gateway brought the emulator online; its unit verifies"
    ;;
esac
kill "$EMU"
wait "$EMU" 2>/dev/null || true

# shellcheck disable=SC2086
dpkg -r $PACKAGES >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log; fail "dpkg -r"; }
expect_gone "removal"
install_all
# shellcheck disable=SC2086
dpkg -P $PACKAGES >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log; fail "dpkg -P"; }
expect_gone "purge"
