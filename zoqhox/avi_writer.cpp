// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "avi_writer.h"

#include "zoq_hox_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <numeric>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zoqhox {

namespace {

    // libavformat's AVI muxer starts a new RIFF (OpenDML) past this offset.
    constexpr int64_t kFirstRiffLimit = int64_t(1) << 30;

    uint32_t le32(const unsigned char *p)
    {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    void putLe32(unsigned char *p, uint64_t v)
    {
        const uint32_t clipped = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<unsigned char>(clipped >> (8 * i));
    }

    // The errno inside a libavformat status, EIO for its own codes.
    int errnoOf(int status)
    {
        const int e = AVUNERROR(status);
        return e > 0 && e < 4096 ? e : EIO;
    }

} // namespace

AviWriter::~AviWriter()
{
    end();
}

int AviWriter::fail(int err)
{
    error_ = err ? err : EIO;
    return ZOQ_ERR_FAILED;
}

void AviWriter::discard()
{
    if (ctx_) {
        avformat_free_context(ctx_); // the I/O context is ours (custom I/O): freed below
        ctx_ = nullptr;
    }
    out_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    usPerFrameAt_ = totalFramesAt_ = scaleAt_ = -1;
    headerWritten_ = false;
}

int AviWriter::begin(const std::string &path)
{
    end();
    if (path.empty())
        return fail(EINVAL);
    // A new local file or nothing: never truncates what is there, never follows a URL scheme.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return fail(errno);
    out_ = std::make_unique<media::FdOutput>(fd_);
    AVStream *st = nullptr;
    if (avformat_alloc_output_context2(&ctx_, nullptr, "avi", nullptr) >= 0 && ctx_)
        st = avformat_new_stream(ctx_, nullptr);
    if (!st || !(ctx_->pb = out_->open())) {
        discard();
        ::unlink(path.c_str()); // made a moment ago by this call
        return fail(ENOMEM);
    }
    ctx_->flags |= AVFMT_FLAG_CUSTOM_IO;
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    st->codecpar->codec_tag = MKTAG('M', 'J', 'P', 'G');
    width_ = height_ = 0;
    fps_ = 30;
    frames_ = stamped_ = framesInFirstRiff_ = countedAt_ = 0;
    largest_ = 0;
    error_ = 0;
    return ZOQ_OK;
}

int AviWriter::setParam(int width, int height, int fps)
{
    if (!ctx_)
        return fail(EBADF);
    if (headerWritten_ || width < 1 || height < 1 || width > 65535 || height > 65535 || fps < 1 || fps > 1000)
        return fail(EINVAL);
    width_ = width;
    height_ = height;
    fps_ = fps;
    error_ = 0;
    return ZOQ_OK;
}

int AviWriter::writeHeader()
{
    AVStream *st = ctx_->streams[0];
    st->codecpar->width = width_;
    st->codecpar->height = height_;
    st->time_base = AVRational { 1, fps_ };
    st->avg_frame_rate = AVRational { fps_, 1 };
    st->r_frame_rate = AVRational { fps_, 1 };
    const int rc = avformat_write_header(ctx_, nullptr);
    if (rc < 0)
        return fail(out_->error() ? out_->error() : errnoOf(rc));
    headerWritten_ = true;
    avio_flush(ctx_->pb);
    if (ctx_->pb->error < 0)
        return fail(out_->error());
    findHeaderFields();
    return ZOQ_OK;
}

// Finds, in the header just written, the main header's time per frame and frame count, and the
// video stream header's scale, rate and length.
bool AviWriter::findHeaderFields()
{
    unsigned char head[8192];
    const ssize_t n = ::pread(fd_, head, sizeof head, 0);
    for (ssize_t i = 12; i + 8 <= n; ++i) {
        if (usPerFrameAt_ < 0 && std::memcmp(head + i, "avih", 4) == 0 && i + 28 <= n) {
            usPerFrameAt_ = i + 8;
            totalFramesAt_ = i + 8 + 16;
        }
        // The stream header: 'strh', its size, fccType 'vids', handler, flags, priority and
        // language, initial frames, then scale, rate, start, length and buffer size.
        if (scaleAt_ < 0 && std::memcmp(head + i, "strh", 4) == 0 && i + 56 <= n
            && std::memcmp(head + i + 8, "vids", 4) == 0 && le32(head + i + 4) >= 48)
            scaleAt_ = i + 8 + 20;
    }
    return usPerFrameAt_ >= 0 && scaleAt_ >= 0;
}

// Declares the rate the time stamps show: (frames - 1) intervals over the span from the first
// stamp to the last, as an exact fraction.
void AviWriter::patchRate()
{
    if (fd_ < 0 || usPerFrameAt_ < 0 || scaleAt_ < 0 || stamped_ < 2 || stamped_ != frames_)
        return;
    const uint64_t spanMs = lastStamp_ - firstStamp_;
    if (spanMs == 0)
        return;
    uint64_t rate = uint64_t(stamped_ - 1) * 1000, scale = spanMs;
    const uint64_t g = std::gcd(rate, scale);
    rate /= g;
    scale /= g;
    while (rate > 0xFFFFFFFFu || scale > 0xFFFFFFFFu) {
        rate = (rate + 1) / 2;
        scale = (scale + 1) / 2;
    }
    if (rate == 0 || scale == 0)
        return;
    unsigned char field[8];
    putLe32(field, scale * 1000000 / rate);
    if (::pwrite(fd_, field, 4, usPerFrameAt_) != 4)
        return;
    putLe32(field, scale);
    putLe32(field + 4, rate);
    (void)!::pwrite(fd_, field, 8, scaleAt_);
}

// The counts a reader takes the length from, as they stand: a file cut here still has a duration.
// While the first RIFF is open its size is set to the file's, which is what makes a reader trust
// the counts; the movi list stays open ("to the end of the file"), so the frames put after this
// rewrite are still read.
void AviWriter::patchCounts()
{
    countedAt_ = frames_;
    if (fd_ < 0 || totalFramesAt_ < 0 || scaleAt_ < 0)
        return;
    unsigned char field[8];
    struct stat st { };
    if (framesInFirstRiff_ == frames_ && ::fstat(fd_, &st) == 0 && st.st_size > 8) {
        putLe32(field, static_cast<uint64_t>(st.st_size - 8));
        if (::pwrite(fd_, field, 4, 4) != 4)
            return;
    }
    putLe32(field, static_cast<uint64_t>(framesInFirstRiff_));
    if (::pwrite(fd_, field, 4, totalFramesAt_) != 4)
        return;
    putLe32(field, static_cast<uint64_t>(frames_));
    putLe32(field + 4, largest_);
    (void)!::pwrite(fd_, field, 8, scaleAt_ + 12);
}

int AviWriter::put(const unsigned char *jpeg, unsigned int length, const uint32_t *stamp)
{
    if (!ctx_)
        return fail(EBADF);
    if (!jpeg || length == 0 || length > 0x7FFFFFFFu || width_ == 0)
        return fail(EINVAL);
    if (!headerWritten_ && writeHeader() != ZOQ_OK)
        return ZOQ_ERR_FAILED;
    AVPacket *pkt = av_packet_alloc();
    if (!pkt)
        return fail(ENOMEM);
    // Not reference counted: av_write_frame uses the bytes before it returns.
    pkt->data = const_cast<uint8_t *>(jpeg);
    pkt->size = static_cast<int>(length);
    pkt->stream_index = 0;
    pkt->pts = pkt->dts = frames_;
    pkt->duration = 1;
    pkt->flags = AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(pkt, AVRational { 1, fps_ }, ctx_->streams[0]->time_base);
    int rc = av_write_frame(ctx_, pkt);
    av_packet_free(&pkt);
    if (rc >= 0) {
        // Into the file now: a crash must not take the frames already put with it.
        avio_flush(ctx_->pb);
        if (ctx_->pb->error < 0)
            rc = ctx_->pb->error;
    }
    if (rc < 0) {
        // What is in the file stays readable, and its header says how much that is.
        patchCounts();
        return fail(out_->error() ? out_->error() : errnoOf(rc));
    }
    ++frames_;
    largest_ = std::max(largest_, length);
    if (avio_tell(ctx_->pb) <= kFirstRiffLimit)
        framesInFirstRiff_ = frames_;
    if (stamp) {
        if (stamped_ == 0)
            firstStamp_ = patchedAt_ = *stamp;
        lastStamp_ = *stamp;
        ++stamped_;
    }
    if (stamp ? lastStamp_ - patchedAt_ >= 1000 : frames_ - countedAt_ >= fps_) {
        patchedAt_ = lastStamp_;
        patchRate();
        patchCounts();
    }
    error_ = 0;
    return ZOQ_OK;
}

int AviWriter::end()
{
    if (!ctx_)
        return fail(EBADF);
    int err = 0;
    // A recording without parameters still becomes a valid (empty) file once it has a size.
    if (!headerWritten_ && width_ > 0 && writeHeader() != ZOQ_OK)
        err = error_;
    if (headerWritten_) {
        const int rc = av_write_trailer(ctx_);
        avio_flush(ctx_->pb);
        if (rc < 0 || ctx_->pb->error < 0) {
            // No room for the index (a full disk): the counts were not rewritten either.
            err = out_->error() ? out_->error() : EIO;
            patchCounts();
        }
        patchRate();
    } else if (!err) {
        err = EINVAL; // no size was ever given: there is no file to finish
    }
    discard();
    if (err)
        return fail(err);
    error_ = 0;
    return ZOQ_OK;
}

} // namespace zoqhox
