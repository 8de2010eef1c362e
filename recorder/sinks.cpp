// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "sinks.h"

#include "fd_output.h"
#include "h264_units.h"
#include "zoqhox_extra.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace recorder {

namespace {

    // Turns camera frames into a recording through one of three Sink types. The open functions
    // hand over a sink only on success; after that each frame goes through put(), and finish()
    // completes the recording, called by the destructors too for a sink dropped early. AviSink
    // works through the device library's handle, RawSink writes payloads straight to the
    // descriptor, and MatroskaSink muxes with libavformat into its own FdOutput. Errors travel as
    // errno values, and aviError() falls back to EIO so that a failed library call never reads as
    // success.
    int aviError(DeviceHandle h)
    {
        const int err = ZOQHOX_Mjpeg2Avi_LastError(h);
        return err ? err : EIO;
    }

    // Loops because write() may take only part of the buffer. A call interrupted by a signal is
    // repeated, and a result of 0 becomes EIO, since errno says nothing then and the loop would
    // not move on.
    int writeAll(int fd, const uint8_t *data, size_t length)
    {
        while (length > 0) {
            const ssize_t n = ::write(fd, data, length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : EIO;
            data += n;
            length -= static_cast<size_t>(n);
        }
        return 0;
    }

    // Closes the descriptor only when this output owns it. Setting fd to -1 makes a second call
    // return 0 without closing anything, which finish() followed by the destructor relies on.
    int closeOutput(OpenedOutput &out)
    {
        int err = 0;
        if (out.owned && out.fd >= 0 && ::close(out.fd) != 0)
            err = errno;
        out.fd = -1;
        return err;
    }

    class AviSink : public Sink {
    public:
        AviSink(DeviceHandle handle, std::string path)
            : handle_(handle)
            , path_(std::move(path))
        {
        }
        ~AviSink() override { finish(); }
        int put(const ZOQ_VIDEO_FRAME_S &frame) override
        {
            return ZOQ_HOX_Mjpeg2Avi_PutData(handle_, frame.data, frame.length) == 0 ? 0 : aviError(handle_);
        }
        int finish() override
        {
            if (finished_)
                return 0;
            // Set before the library is asked, so that End is called once even if it fails and the
            // destructor comes through here again.
            finished_ = true;
            if (ZOQ_HOX_Mjpeg2Avi_End(handle_) == 0)
                return 0;
            // No recording open any more: the library finished the file when the connection closed.
            const int err = ZOQHOX_Mjpeg2Avi_LastError(handle_);
            return err == 0 || err == EBADF ? 0 : err;
        }
        const std::string &path() const override { return path_; }
        bool created() const override { return true; }

    private:
        DeviceHandle handle_;
        std::string path_;
        bool finished_ = false;
    };

    class RawSink : public Sink {
    public:
        explicit RawSink(OpenedOutput out)
            : out_(std::move(out))
        {
        }
        ~RawSink() override { finish(); }
        int put(const ZOQ_VIDEO_FRAME_S &frame) override { return writeAll(out_.fd, frame.data, frame.length); }
        int finish() override { return closeOutput(out_); }
        const std::string &path() const override { return out_.path; }
        bool created() const override { return out_.created; }

    private:
        OpenedOutput out_;
    };

    // Time stamps in milliseconds, from the frames' own stamps; the header waits for the first
    // frame, which for H.264 carries the parameter sets the track's private data needs.
    class MatroskaSink : public Sink {
    public:
        // io_ is built from out_.fd and not from the parameter, which has been moved from by then.
        // This needs out_ to be declared before io_.
        MatroskaSink(OpenedOutput out, const StreamKind &kind)
            : out_(std::move(out))
            , io_(out_.fd)
            , kind_(kind)
        {
        }
        ~MatroskaSink() override { finish(); }

        // Prepares the muxer and its single video stream; the header is not written yet. Must
        // succeed before the first put(). On failure the destructor frees what was made so far.
        int open()
        {
            AVStream *st = nullptr;
            if (avformat_alloc_output_context2(&ctx_, nullptr, "matroska", nullptr) >= 0 && ctx_)
                st = avformat_new_stream(ctx_, nullptr);
            if (!st || !(ctx_->pb = io_.open()))
                return ENOMEM;
            // Tells libavformat that pb was supplied by the caller, so closing it is left to io_.
            ctx_->flags |= AVFMT_FLAG_CUSTOM_IO;
            st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
            st->codecpar->codec_id = kind_.format == ZOQ_FORMAT_H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MJPEG;
            st->codecpar->width = static_cast<int>(kind_.resolution >> 16);
            st->codecpar->height = static_cast<int>(kind_.resolution & 0xFFFFu);
            st->time_base = AVRational { 1, 1000 };
            if (kind_.fps > 0)
                st->avg_frame_rate = AVRational { static_cast<int>(kind_.fps), 1 };
            return 0;
        }

        int put(const ZOQ_VIDEO_FRAME_S &frame) override
        {
            if (!ctx_)
                return EBADF;
            if (!headerWritten_) {
                if (const int err = writeHeader(frame))
                    return err;
            }
            // The first frame starts the recording at 0 whatever its stamp; -1 means that none has
            // come yet.
            if (pts_ < 0) {
                pts_ = 0;
            } else {
                // Stamps wrap at 2^32 ms; a stamp that does not move on still gets a time of its own.
                const int32_t step = static_cast<int32_t>(frame.timestamp - lastStamp_);
                // The signed 32-bit difference survives the wrap: from 4294967290 to 34 is a step
                // of 40. Stamps 100, 90, 130 give the times 0, 1, 41, so they rise even when a
                // stamp goes back.
                pts_ += step > 0 ? step : 1;
            }
            lastStamp_ = frame.timestamp;
            AVPacket *pkt = av_packet_alloc();
            if (!pkt)
                return ENOMEM;
            pkt->data = const_cast<uint8_t *>(frame.data); // not reference counted: read before the call returns
            pkt->size = static_cast<int>(frame.length);
            pkt->stream_index = 0;
            pkt->pts = pkt->dts = pts_;
            // 30 fps gives 33 ms, rounded from 33.3. A rate of 0 leaves the duration at 0, which
            // libavformat reads as unknown.
            pkt->duration = kind_.fps > 0 ? std::lround(1000.0 / kind_.fps) : 0;
            // Every frame that is not H.264 can be decoded alone and is marked as a key frame. For
            // H.264, sequence parameters in the frame are enough for the mark.
            if (kind_.format != ZOQ_FORMAT_H264 || h264IsKeyFrame(frame.data, frame.length)
                || h264HasSequenceParameters(frame.data, frame.length))
                pkt->flags = AV_PKT_FLAG_KEY;
            // avformat_write_header() may replace the time base asked for in open(), so the
            // stream's present one is used.
            av_packet_rescale_ts(pkt, AVRational { 1, 1000 }, ctx_->streams[0]->time_base);
            int rc = av_write_frame(ctx_, pkt);
            av_packet_free(&pkt);
            // Ends the cluster, so the frame is in the file (or the pipe) now.
            if (rc >= 0)
                rc = av_write_frame(ctx_, nullptr);
            if (rc >= 0)
                avio_flush(ctx_->pb);
            // avio_flush() returns nothing, so an error it meets is found by failure() in the
            // recorded error state, not in rc.
            return failure(rc);
        }

        // The order matters: the trailer needs the context and its I/O, and failure() reads ctx_
        // before it is freed. Without a header no trailer is written. An error from the trailer
        // wins over one from closing, but closeOutput() runs in either case. A second call finds
        // no context and no descriptor left.
        int finish() override
        {
            int err = 0;
            if (ctx_) {
                if (headerWritten_)
                    err = failure(av_write_trailer(ctx_));
                avformat_free_context(ctx_); // the I/O context is ours: closed below
                ctx_ = nullptr;
            }
            io_.close();
            const int closeErr = closeOutput(out_);
            return err ? err : closeErr;
        }
        const std::string &path() const override { return out_.path; }
        bool created() const override { return out_.created; }

    private:
        int writeHeader(const ZOQ_VIDEO_FRAME_S &first)
        {
            AVCodecParameters *par = ctx_->streams[0]->codecpar;
            if (kind_.format == ZOQ_FORMAT_H264) {
                const std::vector<uint8_t> sets = h264ParameterSets(first.data, first.length);
                // Allocated with av_mallocz() because the stream's parameters own extradata and
                // free it with the context. The zeroed padding behind the data is required by
                // libavcodec and is not counted in extradata_size.
                par->extradata = static_cast<uint8_t *>(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
                if (!par->extradata)
                    return ENOMEM;
                std::memcpy(par->extradata, sets.data(), sets.size());
                par->extradata_size = static_cast<int>(sets.size());
            }
            const int rc = avformat_write_header(ctx_, nullptr);
            if (rc >= 0)
                avio_flush(ctx_->pb);
            headerWritten_ = rc >= 0;
            return failure(rc);
        }

        // 0 when `rc` and the output are fine, else the errno behind them.
        int failure(int rc) const
        {
            // The output's own error comes first, being closest to the cause, then the one
            // libavformat recorded. A negative rc with neither becomes EIO; a positive rc counts
            // as success.
            if (io_.error())
                return io_.error();
            if (ctx_ && ctx_->pb && ctx_->pb->error < 0)
                return AVUNERROR(ctx_->pb->error);
            return rc < 0 ? EIO : 0;
        }

        OpenedOutput out_;
        media::FdOutput io_;
        StreamKind kind_;
        AVFormatContext *ctx_ = nullptr;
        bool headerWritten_ = false;
        int64_t pts_ = -1;
        uint32_t lastStamp_ = 0;
    };

} // namespace

int openAviSink(DeviceHandle handle, const std::string &path, bool numbered, bool replace, const StreamKind &kind,
    std::unique_ptr<Sink> &sink)
{
    std::string taken;
    const int err = createNew(
        path, numbered, replace,
        [handle](const std::string &name) {
            return ZOQ_HOX_Mjpeg2Avi_Begin(handle, name.c_str()) == 0 ? 0 : aviError(handle);
        },
        taken);
    if (err)
        return err;
    // A rate of 0 or above 1000 is declared as 30.
    const int fps = kind.fps >= 1 && kind.fps <= 1000 ? static_cast<int>(kind.fps) : 30;
    if (ZOQ_HOX_Mjpeg2Avi_SetParam(
            handle, static_cast<int>(kind.resolution >> 16), static_cast<int>(kind.resolution & 0xFFFFu), fps)
        != 0) {
        // Read before End is called, as that call could change the library's last error.
        const int setErr = aviError(handle);
        ZOQ_HOX_Mjpeg2Avi_End(handle);
        ::unlink(taken.c_str()); // made a moment ago, and nothing in it
        return setErr;
    }
    sink = std::make_unique<AviSink>(handle, taken);
    return 0;
}

int openMatroskaSink(OpenedOutput out, const StreamKind &kind, std::unique_ptr<Sink> &sink)
{
    auto mkv = std::make_unique<MatroskaSink>(std::move(out), kind);
    // A failure destroys mkv here, whose destructor closes the output; the caller's sink stays as
    // it was.
    if (const int err = mkv->open())
        return err;
    sink = std::move(mkv);
    return 0;
}

int openRawSink(OpenedOutput out, std::unique_ptr<Sink> &sink)
{
    sink = std::make_unique<RawSink>(std::move(out));
    return 0;
}

} // namespace recorder
