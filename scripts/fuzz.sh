#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the fuzz targets with clang's libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each for SECONDS, starting from its corpus in fuzz/<name>/corpus. New inputs go to
# <build>/corpus/<name>, findings to <build>/findings/<name>; the seed corpus is not touched.
#   scripts/fuzz.sh SECONDS [NAME...]     (names: wire decoder hex_token receive emulator; default all)
# OSTREL_FUZZ_BUILD_DIR picks the build folder (default ./build-fuzz), OSTREL_FUZZ_JOBS runs that many
# targets side by side (default 1).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
if [ $# -lt 1 ]; then
    echo "usage: $0 SECONDS [NAME...]" >&2
    exit 2
fi
SECONDS_EACH=$1
shift
NAMES=${*:-wire decoder hex_token receive emulator}

"$ROOT/scripts/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSTREL_BUILD_BENCH=OFF >/dev/null
targets=""
for n in $NAMES; do targets="$targets fuzz_$n"; done
# shellcheck disable=SC2086
cmake --build "$BUILD" -j "$(nproc)" --target $targets

run_one() {
    n=$1
    mkdir -p "$BUILD/corpus/$n" "$BUILD/findings/$n"
    log="$BUILD/findings/$n/fuzz.log"
    status=0
    # Tokens and send texts longer than this explore nothing new and only slow the target down.
    extra=""
    [ "$n" = hex_token ] && extra="-max_len=256"
    # shellcheck disable=SC2086
    "$BUILD/fuzz/$n/fuzz_$n" -max_total_time="$SECONDS_EACH" -print_final_stats=1 $extra \
        -artifact_prefix="$BUILD/findings/$n/" "$BUILD/corpus/$n" "$ROOT/fuzz/$n/corpus" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        echo "fuzz_$n: ${runs:-?} executions (${rate:-?}/s), no finding"
    else
        echo "fuzz_$n: FINDING after ${runs:-?} executions; see $log"
    fi
    return "$status"
}

JOBS=${OSTREL_FUZZ_JOBS:-1}
failed=0
running=0
pids=""
for n in $NAMES; do
    run_one "$n" &
    pids="$pids $!"
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then
        for p in $pids; do wait "$p" || failed=1; done
        pids=""
        running=0
    fi
done
for p in $pids; do wait "$p" || failed=1; done
exit "$failed"
