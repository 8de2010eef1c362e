#!/bin/sh
# Configures and builds into ./build (or $OSTREL_BUILD_DIR); extra arguments go to CMake's configure.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=${OSTREL_BUILD_TYPE:-RelWithDebInfo} \
    -DOSTREL_WERROR=${OSTREL_WERROR:-OFF} "$@" >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
