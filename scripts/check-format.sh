#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Fails, listing the files, when a tracked C or C++ file differs from .clang-format.
set -eu
cd "$(dirname "$0")/.."
bad=$(git ls-files '*.c' '*.cpp' '*.h' | while read -r f; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
if [ -n "$bad" ]; then
    echo "not formatted (run clang-format -i on them):" >&2
    echo "$bad" >&2
    exit 1
fi
echo "format check: every C and C++ file matches .clang-format"
