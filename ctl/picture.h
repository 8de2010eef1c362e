// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Picture files: YUYV to PNG, and files that appear whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ctl {

// PNG (8-bit RGB) of a packed YUYV 4:2:2 picture; throws Failure when `length` is short.
std::vector<uint8_t> yuyvToPng(const uint8_t *yuyv, size_t length, unsigned width, unsigned height);

// Writes beside `path` and then names it, so a reader (or a cron job's next run) never sees half a
// file; an existing file is replaced only when `replace` (UsageError otherwise).
void writePicture(const std::string &path, const uint8_t *data, size_t length, bool replace);

} // namespace ctl
