// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "faults.h"

#include "zoq_hox_records.h"

#include <algorithm>

namespace emu {

// The "after" switches are off at -1, so 0 counts as set, while the others are off at 0.
// refuseForMs and eventBurstIntervalMs are left out: they only shape a drop or a burst.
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
    // Only a JPEG that reaches past the wiped part loses its last two bytes. One of 5000 bytes has
    // bytes 2 to 1025 overwritten and ends at 4998; one of 600 is wiped from byte 2 and keeps its
    // length.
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
    // Four bytes hold two YUYV pixels, so the half is rounded down to a multiple of 4: 10 bytes
    // give 5, then 4.
    payload.resize((payload.size() / 2) & ~size_t(3));
}

uint32_t StampClock::at(Clock::time_point now) const
{
    if (start) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - origin).count();
        // Unsigned addition wraps as a real stamp would: from NearWrapStart, 6000 ms later reads
        // 1000.
        return *start + static_cast<uint32_t>(ms);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return static_cast<uint32_t>(ms);
}

FaultSwitch::FaultSwitch(const FaultConfig &config, Clock::time_point start)
    : config_(config)
    , stamps_ { config.timestampStart, start }
{
}

// Counters are never reset; a changed switch notes the present count in since_ instead. With 10
// requests answered, a new limit of 2 goes silent at 12. Unchanged switches keep their base, so
// setting one does not disturb another's rhythm.
void FaultSwitch::update(const FaultConfig &c, Clock::time_point now)
{
    const FaultConfig &o = config_;
    auto restart = [](auto fresh, auto old, auto count, auto &since) {
        if (fresh != old)
            since = count;
    };
    restart(c.dropAfterFrames, o.dropAfterFrames, frames_, since_.dropFrames);
    restart(c.corruptJpegEvery, o.corruptJpegEvery, jpegs_, since_.corruptJpeg);
    restart(c.oversizeEvery, o.oversizeEvery, frames_, since_.oversize);
    restart(c.shortYuyvEvery, o.shortYuyvEvery, yuyvs_, since_.shortYuyv);
    restart(c.unknownFormatEvery, o.unknownFormatEvery, frames_, since_.unknownFormat);
    restart(c.unknownChannelEvery, o.unknownChannelEvery, frames_, since_.unknownChannel);
    restart(c.stopAnsweringAfter, o.stopAnsweringAfter, answered_, since_.stopAnswering);
    restart(c.stopReadingAfter, o.stopReadingAfter, read_, since_.stopReading);
    restart(c.stallMidMessageAfter, o.stallMidMessageAfter, answered_, since_.stall);
    // Only on a change, or an unrelated switch would make the stamps jump back to their start.
    if (c.timestampStart != o.timestampStart)
        stamps_ = { c.timestampStart, now };
    // Last, because `o` refers to config_ and the comparisons need the old values.
    config_ = c;
}

void FaultSwitch::applyToFrame(OutFrame &frame)
{
    // Counted before the tests, so "every 3" hits the 3rd, 6th and 9th frame. The format code is
    // replaced only after the tests that depend on it, and one frame can take several faults.
    ++frames_;
    if (frame.format == ZOQ_FORMAT_MJPEG) {
        ++jpegs_;
        if (nth(jpegs_, since_.corruptJpeg, config_.corruptJpegEvery))
            corruptJpeg(frame.data);
    }
    if (frame.format == ZOQ_FORMAT_YUYV) {
        ++yuyvs_;
        if (nth(yuyvs_, since_.shortYuyv, config_.shortYuyvEvery))
            makeShort(frame.data);
    }
    if (nth(frames_, since_.oversize, config_.oversizeEvery))
        makeOversize(frame.data);
    if (nth(frames_, since_.unknownFormat, config_.unknownFormatEvery))
        frame.format = UnknownFormatCode;
    if (nth(frames_, since_.unknownChannel, config_.unknownChannelEvery))
        frame.channel = UnknownChannel;
}

void FaultSwitch::applyToPicture(OutFrame &picture)
{
    if (picture.format != ZOQ_FORMAT_MJPEG)
        return;
    // Pictures do not raise frames_, so they never bring the drop limit nearer.
    ++jpegs_;
    if (nth(jpegs_, since_.corruptJpeg, config_.corruptJpegEvery))
        corruptJpeg(picture.data);
}

bool FaultSwitch::answerRequest()
{
    // Tested before counting: with a limit of 2 the third request is refused and not counted, and
    // with 0 the first one is.
    if (silent())
        return false;
    ++answered_;
    return true;
}

} // namespace emu
