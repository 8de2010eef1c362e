#!/bin/sh
# Installs what is missing, builds, and runs every test. A headless sound server with a null
# sink is started for the audio tests and stopped afterwards.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" "$@"

T=$(mktemp -d)
cleanup() {
    [ -f "$T/xdg/pulse/pid" ] && kill "$(cat "$T/xdg/pulse/pid")" 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT INT TERM
. "$ROOT/scripts/sound-server.sh"
start_sound_server "$T" || echo "no sound server: audio end-to-end tests will skip"

cd "$BUILD"
ctest --output-on-failure -j "${OSTREL_TEST_JOBS:-$(nproc)}"
