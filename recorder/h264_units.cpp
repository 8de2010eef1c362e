// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "h264_units.h"

namespace recorder {

namespace {

    // Unit types as they appear in the low five bits of a unit's header byte.
    constexpr int kIdrSlice = 5;
    constexpr int kSequenceParameters = 7;
    constexpr int kPictureParameters = 8;

    struct Unit {
        size_t start = 0; // first byte after the start code (the unit's header)
        size_t end = 0; // one past its last byte
    };

    // Calls `f(unit)` for each unit in order.
    template <typename F> void forEachUnit(const uint8_t *data, size_t length, F f)
    {
        size_t at = 0;
        bool inUnit = false;
        Unit u;
        // Adding to `at` rather than subtracting from `length` keeps inputs shorter than three
        // bytes from wrapping around. Bytes before the first start code belong to no unit.
        while (at + 3 <= length) {
            if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1) {
                if (inUnit) {
                    u.end = at;
                    // In 00 00 01 65 AA 00 00 00 01 68 the second match is at 6; stepping back
                    // over the zero at 5 leaves the first unit as 65 AA.
                    while (u.end > u.start && data[u.end - 1] == 0) // a 4-byte start code's zero
                        --u.end;
                    f(u);
                }
                u.start = at + 3;
                inUnit = true;
                at += 3;
                continue;
            }
            ++at;
        }
        // No start code follows the last unit, so it runs to the end of the data, trailing zeros
        // included.
        if (inUnit) {
            u.end = length;
            f(u);
        }
    }

    bool hasUnit(const uint8_t *data, size_t length, int type)
    {
        bool found = false;
        // The mask drops the header's upper three bits: 0x67 gives 7, 0x65 gives 5. An empty unit
        // has no header byte to read and is passed over.
        forEachUnit(
            data, length, [&](const Unit &u) { found = found || (u.end > u.start && (data[u.start] & 0x1F) == type); });
        return found;
    }

} // namespace

bool h264HasSequenceParameters(const uint8_t *data, size_t length)
{
    return hasUnit(data, length, kSequenceParameters);
}

bool h264IsKeyFrame(const uint8_t *data, size_t length)
{
    return hasUnit(data, length, kIdrSlice);
}

std::vector<uint8_t> h264ParameterSets(const uint8_t *data, size_t length)
{
    std::vector<uint8_t> sets;
    forEachUnit(data, length, [&](const Unit &u) {
        if (u.end <= u.start)
            return;
        const int type = data[u.start] & 0x1F;
        if (type != kSequenceParameters && type != kPictureParameters)
            return;
        // Each set gets a four-byte start code, even if it came with a three-byte one. With no
        // sets in the data the result stays empty.
        sets.insert(sets.end(), { 0, 0, 0, 1 });
        sets.insert(sets.end(), data + u.start, data + u.end);
    });
    return sets;
}

} // namespace recorder
