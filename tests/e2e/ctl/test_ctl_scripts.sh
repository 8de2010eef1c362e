#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The three example scripts of the README, run against the module emulator over loopback, and the
# README shows them as they are.
# Arguments: zoqhox-ctl, zoqhox-emu, the scripts folder, the README.
set -eu
CTL=$1 EMU=$2 SCRIPTS=$3 README=$4
T=$(mktemp -d)
EPID="" WPID=""
cleanup() {
    [ -n "$WPID" ] && kill "$WPID" 2>/dev/null
    [ -n "$EPID" ] && kill "$EPID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$T"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    [ -f "$T/emu.err" ] && cat "$T/emu.err"
    exit 1
}

mkdir -p "$T/bin"
ln -s "$CTL" "$T/bin/zoqhox-ctl"
PATH=$T/bin:$PATH
export PATH

"$EMU" --address 127.0.0.1 --port 0 --id 3 >"$T/emu.out" 2>"$T/emu.err" &
EPID=$!
i=0
until grep -q '^listening ' "$T/emu.out"; do
    i=$((i + 1))
    [ $i -lt 200 ] || fail "the emulator did not start"
    sleep 0.05
done
DEV=$(sed -n 's/^listening //p' "$T/emu.out")
export DEV

# A picture a second, three times.
cd "$T"
INTERVAL=1 COUNT=3 sh "$SCRIPTS/snapshot-every-minute.sh" || fail "snapshot script"
[ "$(ls snaps/*.jpg | wc -l)" -ge 2 ] || fail "snapshot script saved $(ls snaps | wc -l) pictures"
for f in snaps/*.jpg; do
    [ "$(od -An -tx1 -N2 "$f" | tr -d ' \n')" = ffd8 ] || fail "$f is not a JPEG"
done

# The report holds the identity and the whole table of the chip.
sh "$SCRIPTS/i2c-report.sh" >report.txt || fail "i2c report"
grep -q '^MAC: *02:5a:00:00:00:03$' report.txt || fail "no identity in the report"
grep -q '^# chip 0x50$' report.txt || fail "no chip heading in the report"
grep -q '^f0: f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff ' report.txt || fail "no register table in the report"
set +e
sh "$SCRIPTS/i2c-report.sh" 0x50 0x51 >report2.txt 2>report2.err
rc=$?
set -e
[ $rc -ne 0 ] || fail "a missing chip did not fail the report"
grep -q 'operation failed (-1)' report2.err || fail "the missing chip's status is not named"

# Three blinks: six changes seen by a watcher, and the line left off.
zoqhox-ctl -d "$DEV" gpio watch --seconds 60 >watch.txt &
WPID=$!
i=0
until [ -s watch.txt ]; do
    i=$((i + 1))
    [ $i -lt 300 ] || fail "gpio watch did not start"
    sleep 0.05
done
sh "$SCRIPTS/gpio-blink.sh" 4 3 || fail "blink script"
i=0
until [ "$(grep -c ' line 4 ' watch.txt)" -ge 6 ]; do
    i=$((i + 1))
    [ $i -lt 300 ] || fail "the watcher saw $(grep -c ' line 4 ' watch.txt) changes: $(cat watch.txt)"
    sleep 0.05
done
kill "$WPID"
wait "$WPID" || true
WPID=""
[ "$(zoqhox-ctl -d "$DEV" gpio get 4)" = 0 ] || fail "the blink left line 4 on"

# A recording shows its progress on a terminal and keeps a pipe clean.
script -qec "zoqhox-ctl -d $DEV record --seconds 2 -o $T/tty.avi" /dev/null >tty.txt </dev/null ||
    fail "record on a terminal: $(cat tty.txt)"
grep -q 'recording .*tty.avi: [0-9.]*/2 s, [0-9]* frames' tty.txt || fail "no progress line on a terminal: $(cat tty.txt)"
zoqhox-ctl -d "$DEV" record --seconds 1 -o "$T/pipe.avi" >pipe.out 2>pipe.err || fail "record into a pipe"
[ ! -s pipe.err ] || fail "progress written into a pipe: $(cat pipe.err)"

# The README shows each script as it is, indented by four spaces (the licence lines left out).
for s in "$SCRIPTS"/*.sh; do
    while IFS= read -r line; do
        case $line in "" | "# SPDX-"*) continue ;; esac
        grep -qxF -- "    $line" "$README" || fail "README lacks this line of $(basename "$s"): $line"
    done <"$s"
done
# And the bus scan as this emulator answers it.
zoqhox-ctl -d "$DEV" i2c detect >detect.txt || fail "i2c detect"
while IFS= read -r line; do
    grep -qxF -- "    $line" "$README" || fail "README's i2c detect grid lacks: $line"
done <detect.txt
echo "the three scripts run"
