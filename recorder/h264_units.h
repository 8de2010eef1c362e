// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What an H.264 payload (Annex B: units after 00 00 01 or 00 00 00 01) holds, as far as a
// recording needs to know: where a decoder can start, and the parameter sets a container keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace recorder {

// A sequence parameter set is in it: a decoder can start here.
bool h264HasSequenceParameters(const uint8_t *data, size_t length);
// An IDR slice is in it.
bool h264IsKeyFrame(const uint8_t *data, size_t length);
// Its sequence and picture parameter sets, each after a 00 00 00 01, in their order.
std::vector<uint8_t> h264ParameterSets(const uint8_t *data, size_t length);

} // namespace recorder
