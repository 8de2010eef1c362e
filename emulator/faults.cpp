// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "faults.h"

#include "zoq_hox_records.h"

#include <algorithm>

namespace emu {

bool FaultConfig::any() const
{
    return dropAfterFrames || dropAfterMs || stopAnsweringAfter >= 0 || stopReadingAfter >= 0
        || stallMidMessageAfter >= 0 || corruptJpegEvery || oversizeEvery || shortYuyvEvery || unknownFormatEvery
        || unknownChannelEvery || eventBurst || timestampStart || linkBurstMs;
}

void corruptJpeg(std::vector<uint8_t> &jpeg)
{
    // Keep the start-of-image marker so the frame still looks like a JPEG, then wipe the headers
    // (quantisation and Huffman tables, frame header) and drop the end marker.
    const size_t wipeEnd = std::min<size_t>(jpeg.size(), 2 + 1024);
    for (size_t i = 2; i < wipeEnd; ++i)
        jpeg[i] = static_cast<uint8_t>(0xA5 ^ i);
    if (jpeg.size() > wipeEnd + 2)
        jpeg.resize(jpeg.size() - 2);
}

void makeOversize(std::vector<uint8_t> &payload)
{
    if (payload.size() < OversizeBytes)
        payload.resize(OversizeBytes, 0);
}

void makeShort(std::vector<uint8_t> &payload)
{
    payload.resize((payload.size() / 2) & ~size_t(3));
}

FaultSwitch::FaultSwitch(const FaultConfig &config, Clock::time_point start)
    : config_(config)
    , start_(start)
{
}

uint32_t FaultSwitch::timestamp(Clock::time_point now) const
{
    if (config_.timestampStart) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
        return *config_.timestampStart + static_cast<uint32_t>(ms);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return static_cast<uint32_t>(ms);
}

bool FaultSwitch::jpegDue()
{
    ++jpegs_;
    return config_.corruptJpegEvery && jpegs_ % config_.corruptJpegEvery == 0;
}

void FaultSwitch::applyToFrame(OutFrame &frame)
{
    ++frames_;
    if (frame.format == ZOQ_FORMAT_MJPEG && jpegDue())
        corruptJpeg(frame.data);
    if (frame.format == ZOQ_FORMAT_YUYV) {
        ++yuyvs_;
        if (config_.shortYuyvEvery && yuyvs_ % config_.shortYuyvEvery == 0)
            makeShort(frame.data);
    }
    if (config_.oversizeEvery && frames_ % config_.oversizeEvery == 0)
        makeOversize(frame.data);
    if (config_.unknownFormatEvery && frames_ % config_.unknownFormatEvery == 0)
        frame.format = UnknownFormatCode;
    if (config_.unknownChannelEvery && frames_ % config_.unknownChannelEvery == 0)
        frame.channel = UnknownChannel;
}

void FaultSwitch::applyToPicture(OutFrame &picture)
{
    if (picture.format == ZOQ_FORMAT_MJPEG && jpegDue())
        corruptJpeg(picture.data);
}

bool FaultSwitch::dropDueToTime(Clock::time_point now) const
{
    return config_.dropAfterMs && now - start_ >= std::chrono::milliseconds(config_.dropAfterMs);
}

bool FaultSwitch::answerRequest()
{
    if (silent())
        return false;
    ++answered_;
    return true;
}

} // namespace emu
