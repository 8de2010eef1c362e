// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A module's picture as JPEG bytes: JPEG as it came, YUYV encoded; empty for anything else.
#pragma once

#include "zoq_hox_records.h"

#include <string>

namespace gw {

std::string pictureAsJpeg(const ZOQ_VIDEO_FRAME_S &picture);

} // namespace gw
