#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Configures and builds into ./build (or $OSTREL_BUILD_DIR); extra arguments go to CMake's configure.
# OSTREL_BUILD_TARGETS limits the build to the targets it names (default: everything);
# OSTREL_BUILD_JOBS sets the parallel jobs (default: one per core).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=${OSTREL_BUILD_TYPE:-RelWithDebInfo} \
    -DOSTREL_WERROR=${OSTREL_WERROR:-OFF} "$@" >/dev/null
# shellcheck disable=SC2086
cmake --build "$BUILD" -j "${OSTREL_BUILD_JOBS:-$(nproc)}" ${OSTREL_BUILD_TARGETS:+--target $OSTREL_BUILD_TARGETS}
