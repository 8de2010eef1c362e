# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The two ways the device library's ABI is written down, shared by scripts/update-abi.sh (which
# rewrites the files here) and the tests (which compare a build with them). Sourced, not run.

# abi_dump LIBRARY SOURCE_DIR OUT: the exported functions and the public records they reach, as
# abidw XML; locations by file name only, so the file does not depend on where the tree lies.
abi_dump() {
    abidw --headers-dir "$2/device" --headers-dir "$2/zoqhox/include" --drop-private-types \
        --exported-interfaces-only --no-corpus-path --no-comp-dir-path --short-locs --no-elf-needed \
        --type-id-style hash --out-file "$3" "$1"
}

# abi_symbols LIBRARY VERSION BASE OUT [CHECK]: the symbols file of libzoqhox0 for LIBRARY, BASE
# giving the version each known symbol came with (new ones get VERSION). CHECK 4 makes any
# difference from BASE an error.
abi_symbols() {
    dpkg-gensymbols -plibzoqhox0 -v"$2" -e"$1" -I"$3" -O"$4" -c"${5:-0}"
}
