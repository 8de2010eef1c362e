// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The three ways a recording reaches its file: the device library's AVI writer, a Matroska file
// muxed here (for pipes and other files that cannot seek), and the raw payloads. Every put
// reaches the file before it returns. Each answers 0 or an errno.
#pragma once

#include "output_file.h"
#include "recording_names.h"

#include "zoq_hox.h"

#include <memory>
#include <string>

namespace recorder {

class Sink {
public:
    virtual ~Sink() = default;
    virtual int put(const ZOQ_VIDEO_FRAME_S &frame) = 0;
    // Completes the file (index, trailer) and closes it.
    virtual int finish() = 0;
    // The name written, "-" for standard output.
    virtual const std::string &path() const = 0;
    // True when the file was made by this recording (and may be removed again).
    virtual bool created() const = 0;
};

// Through ZOQ_HOX_Mjpeg2Avi_*, which make the file themselves; the declared rate starts at the
// stream's and follows the frames' time stamps.
int openAviSink(DeviceHandle handle, const std::string &path, bool numbered, bool replace, const StreamKind &kind,
    std::unique_ptr<Sink> &sink);
int openMatroskaSink(OpenedOutput out, const StreamKind &kind, std::unique_ptr<Sink> &sink);
int openRawSink(OpenedOutput out, std::unique_ptr<Sink> &sink);

} // namespace recorder
