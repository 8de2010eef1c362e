// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Audio blocks the main window takes from the real library, seen through a linker wrap of
// ZOQ_HOX_Audio_RequestData (link with -Wl,--wrap=ZOQ_HOX_Audio_RequestData).
#ifndef TAKEN_BLOCKS_H
#define TAKEN_BLOCKS_H

#include <cstdint>
#include <vector>

struct TakenBlock {
    uint32_t number; // the emulator's block count
    uint32_t stamp; // the emulator's monotonic milliseconds when it sent the block
    uint32_t takenMs; // our monotonic milliseconds when the window took it
    uint32_t length;
};

std::vector<TakenBlock> takenBlocks();
uint32_t monotonicMs();
double nowMs();

#endif
