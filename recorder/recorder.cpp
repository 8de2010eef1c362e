// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "recorder.h"

#include "h264_units.h"
#include "output_file.h"
#include "sinks.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace recorder {

namespace {

    // Checked before anything is opened, so a format the container cannot hold never creates a
    // file.
    bool takes(Container container, int format)
    {
        switch (container) {
        case Container::Avi:
            return format == ZOQ_FORMAT_MJPEG;
        case Container::Matroska:
            return format == ZOQ_FORMAT_MJPEG || format == ZOQ_FORMAT_H264;
        case Container::Raw:
            return format == ZOQ_FORMAT_MJPEG || format == ZOQ_FORMAT_H264 || format == ZOQ_FORMAT_YUYV;
        }
        return false;
    }

} // namespace

Recorder::Recorder(DeviceHandle handle)
    : handle_(handle)
{
}

Recorder::~Recorder()
{
    finish();
}

int Recorder::fail(int err)
{
    // A failure without a code becomes EIO, so -1 never comes with an error() of 0.
    error_ = err ? err : EIO;
    return -1;
}

std::string Recorder::errorText() const
{
    std::string text = std::strerror(error_);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

int Recorder::start(const Target &target, const StreamKind &kind)
{
    // A recording still open is completed first. Its outcome is not reported: error_ and the
    // counters are cleared right after.
    finish();
    error_ = 0;
    frames_ = bytes_ = skipped_ = 0;
    kind_ = kind;
    path_ = target.path;
    if (!takes(target.container, kind.format) || target.path.empty())
        return fail(EINVAL);
    int err = 0;
    if (target.container == Container::Avi) {
        // Turned away before the writer is opened, as a pipe, a device or standard output cannot
        // seek.
        if (isStreamTarget(target.path))
            return fail(ESPIPE);
        err = openAviSink(handle_, target.path, target.numbered, target.replace, kind, sink_);
    } else {
        OpenedOutput out;
        err = openOutput(target.path, target.numbered, target.replace, out);
        if (!err) {
            path_ = out.path;
            // Copied, like the path, before `out` is moved into the sink, because the clean-up
            // below still needs both. Only a file made here is removed; a device or pipe that
            // already existed stays.
            const bool created = out.created;
            err = target.container == Container::Raw ? openRawSink(std::move(out), sink_)
                                                     : openMatroskaSink(std::move(out), kind, sink_);
            if (err && created)
                ::unlink(path_.c_str());
        }
    }
    if (err)
        return fail(err);
    // The name may differ from the one asked for when numbering moved past a taken one.
    path_ = sink_->path();
    // MJPEG and YUYV frames each stand alone, so only H.264 has to wait.
    started_ = kind.format != ZOQ_FORMAT_H264;
    return 0;
}

bool Recorder::belongs(const ZOQ_VIDEO_FRAME_S &frame) const
{
    // Channel 2 is a second stream: one file holds one.
    return (frame.channel == 0 || frame.channel == 1) && frame.format == kind_.format
        && static_cast<uint32_t>(frame.resolution) == kind_.resolution;
}

int Recorder::put(const ZOQ_VIDEO_FRAME_S &frame)
{
    if (!sink_)
        return fail(EBADF);
    if (!belongs(frame)) {
        ++skipped_;
        return 0;
    }
    // Before its first parameter set an H.264 stream cannot be decoded: the file starts there.
    started_ = started_ || h264HasSequenceParameters(frame.data, frame.length);
    // started_ stays true once set, so later frames without parameter sets are written too.
    if (!started_) {
        ++skipped_;
        return 0;
    }
    // A frame that failed is not counted, and the sink stays open until finish() or abandon().
    if (const int err = sink_->put(frame))
        return fail(err);
    ++frames_;
    bytes_ += frame.length;
    return 0;
}

int Recorder::finish()
{
    if (!sink_)
        return 0;
    const int err = sink_->finish();
    // The sink goes even when finishing failed, so a second finish() answers 0 while error_ keeps
    // the reason.
    sink_.reset();
    return err ? fail(err) : 0;
}

void Recorder::abandon()
{
    // Decided before finish() destroys the sink that knows whether the file was created; path_
    // outlives it and still names the file to remove.
    const bool remove = sink_ && sink_->created() && frames_ == 0;
    finish();
    if (remove)
        ::unlink(path_.c_str());
}

} // namespace recorder
