// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Opening a real source with FFmpeg, shared by the picture and sound inputs: "lavfi:GRAPH",
// "pulse:NAME" and "alsa:NAME" name their FFmpeg input, /dev/videoN is V4L2, anything else is a file.
#pragma once

#include <string>

struct AVFormatContext;

namespace emu {

// FFmpeg's words for an error code.
std::string avError(int code);

// Opens `source` and reads its stream information into `*context`; false with `error` saying
// "cannot open|read <kind> source SOURCE: reason".
bool openAvInput(const std::string &source, const char *kind, AVFormatContext **context, std::string &error);

// True for a capture device (PulseAudio, ALSA, V4L2), which runs on its own clock and never ends.
bool isLiveSource(const std::string &source);

} // namespace emu
