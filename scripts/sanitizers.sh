#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds and runs, with AddressSanitizer+UndefinedBehaviorSanitizer and with ThreadSanitizer, the
# tests of the code that runs threads or parses what arrives: the window's threads, the decoder, the
# device library, the wire format, the emulator's state and control port, the gateway and the fuzz
# replays. Only those tests are built, at -O1, so both builds stay cheap enough for CI.
#   scripts/sanitizers.sh [asan|tsan]...        (default: both)
# Build folders: build-asan and build-tsan (or below $OSTREL_SANITIZER_ROOT).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${OSTREL_SANITIZER_ROOT:-$ROOT}
SUITE="test_app_mainwindow test_app_commands test_app_dispatch test_app_handoff test_imagedecoder test_displaygate
test_zoqhox test_zoqhox_discovery test_library_emulator_streams test_library_emulator test_hostile_library test_wire
test_hex_token test_emulator_state test_emulator_control test_ctl_args test_ctl_term_text test_recorder test_app_files
test_gateway_mqtt test_gateway_rtsp test_gateway_settings
fuzz_wire_replay fuzz_decoder_replay fuzz_hex_token_replay fuzz_receive_replay fuzz_emulator_replay"

"$ROOT/scripts/install-deps.sh"
. "$ROOT/scripts/sound-server.sh"
T=$(mktemp -d)
cleanup() {
    stop_sound_server "$T"
    rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_sound_server "$T" || echo "no sound server"

for kind in ${*:-asan tsan}; do
    case $kind in
    asan) option=-DOSTREL_ASAN=ON targets="$SUITE" tests="$SUITE" debug=-g1 ;;
    # Full debug information: the suppressions name frames that are inlined from Qt's headers.
    tsan)
        option=-DOSTREL_TSAN=ON targets="$SUITE tsan_race_probe" debug=-g
        tests="$SUITE tsan_race_probe_qthread tsan_race_probe_asio tsan_race_probe_queued"
        ;;
    *)
        echo "unknown build: $kind" >&2
        exit 2
        ;;
    esac
    build=$OUT/build-$kind
    echo "== $kind: $(echo $tests | wc -w) tests"
    cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None "-DCMAKE_C_FLAGS=-O1 $debug" \
        "-DCMAKE_CXX_FLAGS=-O1 $debug" -DOSTREL_BUILD_BENCH=OFF "$option" >/dev/null
    # shellcheck disable=SC2086
    cmake --build "$build" -j "${OSTREL_BUILD_JOBS:-$(nproc)}" --target $targets
    regex="^($(echo $tests | tr ' ' '|'))\$"
    (cd "$build" && ctest --output-on-failure -j "${OSTREL_TEST_JOBS:-$(nproc)}" -R "$regex")
done
