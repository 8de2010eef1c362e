// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// One video frame or picture on its way out of the module.
#pragma once

#include <cstdint>
#include <vector>

namespace emu {

struct OutFrame {
    int32_t channel = 1;
    int32_t format = 0;
    uint32_t resolution = 0;
    uint32_t fps = 0;
    uint32_t byteRate = 0;
    uint32_t timestamp = 0;
    std::vector<uint8_t> data;
};

} // namespace emu
