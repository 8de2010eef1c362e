// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// One recording of a module's video, used by the window and by the command line alike: one rule
// for which frames go in (the first stream, the recording's format and size, and for H.264 from
// the first frame a decoder can start at), one starting rate (the stream's), one file rule (an
// existing name is never replaced unless asked), and one way of saying why something failed.
// Lives on one thread: the caller's (the window's GUI thread, the tool's main thread).
#pragma once

#include "recording_names.h"

#include "zoq_hox.h"

#include <cstdint>
#include <memory>
#include <string>

namespace recorder {

class Sink;

struct Target {
    std::string path; // "-": standard output
    Container container = Container::Avi;
    bool numbered = false; // a taken name gets _2, _3 ... (for names the program chose)
    bool replace = false; // an existing regular file may be replaced (the operator asked)
};

class Recorder {
public:
    // `handle`: the connection whose AVI writer an AVI recording uses.
    explicit Recorder(DeviceHandle handle);
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Makes the file. 0, or -1 with error(): EEXIST (the name is taken), EINVAL (the container
    // does not take the format), ESPIPE (an AVI needs a file that can seek), or the system's.
    int start(const Target &target, const StreamKind &kind);
    // Writes a frame that belongs to the recording; others are counted as skipped. 0, or -1 with
    // error() (ENOSPC for a full disk, EPIPE when a pipe's reader has gone).
    int put(const ZOQ_VIDEO_FRAME_S &frame);
    // Completes and closes the file. 0, or -1 with error().
    int finish();
    // Finishes, and removes the file again if this recording made it and no frame reached it.
    void abandon();

    bool active() const { return sink_ != nullptr; }
    // The name written (after any _N), "-" for standard output.
    const std::string &path() const { return path_; }
    int error() const { return error_; }
    // The system's words for error(), starting in lower case: "no space left on device".
    std::string errorText() const;
    uint64_t frames() const { return frames_; }
    uint64_t bytes() const { return bytes_; }
    uint64_t skipped() const { return skipped_; }
    // An H.264 recording still waits for a frame with the stream's parameters.
    bool waitingForStart() const { return !started_; }

private:
    int fail(int err);
    bool belongs(const ZOQ_VIDEO_FRAME_S &frame) const;

    DeviceHandle handle_;
    StreamKind kind_;
    std::unique_ptr<Sink> sink_;
    std::string path_;
    int error_ = 0;
    bool started_ = false;
    uint64_t frames_ = 0, bytes_ = 0, skipped_ = 0;
};

} // namespace recorder
