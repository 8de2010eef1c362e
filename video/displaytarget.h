// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef DISPLAYTARGET_H
#define DISPLAYTARGET_H

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>

// What the display will show of each channel: the size its label paints and the pixel format the
// screen takes without conversion. The display writes it on the GUI thread; the decoders read it
// before each frame, so they scale and convert off the GUI thread and skip channels nobody shows.
class DisplayTarget {
public:
    static constexpr int kChannels = 3;

    // An empty size: the current view does not show that channel.
    void setSize(int channel, QSize size);
    QSize size(int channel) const;

    void setFormat(QImage::Format format) { format_.store(static_cast<int>(format), std::memory_order_relaxed); }
    QImage::Format format() const { return static_cast<QImage::Format>(format_.load(std::memory_order_relaxed)); }

private:
    std::atomic<uint32_t> sizes_[kChannels] {};
    std::atomic<int> format_ { static_cast<int>(QImage::Format_RGB32) };
};

#endif
