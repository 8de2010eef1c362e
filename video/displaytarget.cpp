// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "displaytarget.h"

#include <algorithm>

// Packs each channel's width and height into one atomic word, so a reader sees a matching pair,
// never half of a resize; channels out of range are ignored and read back as an empty size.
void DisplayTarget::setSize(int channel, QSize size)
{
    if (channel < 0 || channel >= kChannels)
        return;
    uint32_t packed = 0;
    // 640x480 becomes 0x028001E0.
    if (size.width() > 0 && size.height() > 0)
        packed = static_cast<uint32_t>(std::min(size.width(), 0xFFFF)) << 16
            | static_cast<uint32_t>(std::min(size.height(), 0xFFFF));
    sizes_[channel].store(packed, std::memory_order_relaxed);
}

QSize DisplayTarget::size(int channel) const
{
    if (channel < 0 || channel >= kChannels)
        return {};
    const uint32_t packed = sizes_[channel].load(std::memory_order_relaxed);
    return packed ? QSize(static_cast<int>(packed >> 16), static_cast<int>(packed & 0xFFFF)) : QSize();
}
