#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing, builds, starts the bundled module emulator on loopback and the
# program beside it; the emulator stops when the program closes.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${OSTREL_BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/install-deps.sh"
# Only what this script runs: the program (with the library it links) and the emulator. Tests,
# benchmarks and fuzz targets are left to scripts/test.sh.
OSTREL_BUILD_TARGETS="ostrel zoqhox zoqhox-emu" "$ROOT/scripts/build.sh"

EMU=""
if [ -x "$BUILD/emulator/zoqhox-emu" ]; then
    "$BUILD/emulator/zoqhox-emu" --address 127.0.0.1 &
    EMU=$!
fi
trap '[ -n "$EMU" ] && kill "$EMU" 2>/dev/null; true' EXIT INT TERM
mkdir -p "${OSTREL_WORK_DIR:-$ROOT/run}"
cd "${OSTREL_WORK_DIR:-$ROOT/run}"
# Remembered choices of its own: a local-network choice made in another run never applies here.
XDG_CONFIG_HOME="$PWD/config" "$BUILD/app/ostrel"
