// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "avi_writer.h"

#include "zoq_hox_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <numeric>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace zoqhox {

AviWriter::~AviWriter()
{
    end();
}

void AviWriter::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    usPerFrameAt_ = scaleAt_ = -1;
    if (!ctx_)
        return;
    if (ctx_->pb)
        avio_closep(&ctx_->pb);
    avformat_free_context(ctx_);
    ctx_ = nullptr;
    headerWritten_ = false;
}

int AviWriter::begin(const std::string &path)
{
    end();
    if (path.empty())
        return ZOQ_ERR_FAILED;
    if (avformat_alloc_output_context2(&ctx_, nullptr, "avi", path.c_str()) < 0 || !ctx_)
        return ZOQ_ERR_FAILED;
    AVStream *st = avformat_new_stream(ctx_, nullptr);
    if (!st || avio_open(&ctx_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        discard();
        return ZOQ_ERR_FAILED;
    }
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    st->codecpar->codec_tag = MKTAG('M', 'J', 'P', 'G');
    width_ = height_ = 0;
    fps_ = 30;
    frames_ = 0;
    stamped_ = 0;
    path_ = path;
    return ZOQ_OK;
}

int AviWriter::setParam(int width, int height, int fps)
{
    if (!ctx_ || headerWritten_ || width < 1 || height < 1 || width > 65535 || height > 65535 || fps < 1 || fps > 1000)
        return ZOQ_ERR_FAILED;
    width_ = width;
    height_ = height;
    fps_ = fps;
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
    if (avformat_write_header(ctx_, nullptr) < 0)
        return ZOQ_ERR_FAILED;
    headerWritten_ = true;
    avio_flush(ctx_->pb);
    if (ctx_->pb->error < 0)
        return ZOQ_ERR_FAILED;
    findRateFields();
    return ZOQ_OK;
}

namespace {

    uint32_t le32(const unsigned char *p)
    {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    void putLe32(unsigned char *p, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<unsigned char>(v >> (8 * i));
    }

} // namespace

// Finds, in the header just written, the main header's time per frame and the video stream
// header's scale and rate.
bool AviWriter::findRateFields()
{
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    const int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    unsigned char head[8192];
    const ssize_t n = ::pread(in, head, sizeof head, 0);
    ::close(in);
    for (ssize_t i = 12; i + 8 <= n; ++i) {
        if (usPerFrameAt_ < 0 && std::memcmp(head + i, "avih", 4) == 0 && i + 12 <= n)
            usPerFrameAt_ = i + 8;
        // The stream header: 'strh', its size, fccType 'vids', handler, flags, priority and
        // language, initial frames, then scale and rate.
        if (scaleAt_ < 0 && std::memcmp(head + i, "strh", 4) == 0 && i + 40 <= n
            && std::memcmp(head + i + 8, "vids", 4) == 0 && le32(head + i + 4) >= 32)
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
    putLe32(field, static_cast<uint32_t>(scale * 1000000 / rate));
    if (::pwrite(fd_, field, 4, usPerFrameAt_) != 4)
        return;
    putLe32(field, static_cast<uint32_t>(scale));
    putLe32(field + 4, static_cast<uint32_t>(rate));
    if (::pwrite(fd_, field, 8, scaleAt_) != 8)
        return;
    patchedAt_ = lastStamp_;
}

int AviWriter::put(const unsigned char *jpeg, unsigned int length, const uint32_t *stamp)
{
    if (!ctx_ || !jpeg || length == 0 || length > 0x7FFFFFFFu || width_ == 0)
        return ZOQ_ERR_FAILED;
    if (!headerWritten_ && writeHeader() != ZOQ_OK)
        return ZOQ_ERR_FAILED;
    AVPacket *pkt = av_packet_alloc();
    if (!pkt)
        return ZOQ_ERR_FAILED;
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
    if (rc < 0)
        return ZOQ_ERR_FAILED;
    ++frames_;
    if (stamp) {
        if (stamped_ == 0)
            firstStamp_ = patchedAt_ = *stamp;
        lastStamp_ = *stamp;
        ++stamped_;
        if (lastStamp_ - patchedAt_ >= 1000)
            patchRate();
    }
    return ZOQ_OK;
}

int AviWriter::end()
{
    if (!ctx_)
        return ZOQ_ERR_FAILED;
    int rc = ZOQ_OK;
    // A recording without parameters still becomes a valid (empty) file once it has a size.
    if (!headerWritten_ && width_ > 0 && writeHeader() != ZOQ_OK)
        rc = ZOQ_ERR_FAILED;
    if (headerWritten_ && av_write_trailer(ctx_) < 0)
        rc = ZOQ_ERR_FAILED;
    if (headerWritten_) {
        avio_flush(ctx_->pb);
        patchRate();
    }
    if (!headerWritten_)
        rc = ZOQ_ERR_FAILED;
    discard();
    return rc;
}

} // namespace zoqhox
