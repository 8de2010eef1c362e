#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing, builds, and runs every test. A headless sound server with a null
# sink is started for the audio tests and stopped afterwards.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" "$@"

. "$ROOT/scripts/sound-server.sh"
T=$(mktemp -d)
cleanup() {
    stop_sound_server "$T"
    rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_sound_server "$T" || echo "no sound server: audio end-to-end tests will skip"

cd "$BUILD"
ctest --output-on-failure -j "${OSTREL_TEST_JOBS:-$(nproc)}"
