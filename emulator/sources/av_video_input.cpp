// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "av_video_input.h"

#include "av_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <mutex>

namespace emu {

// Delivers pictures from an FFmpeg source one call at a time, on the caller's thread. open() sets
// up the demuxer and decoder and fills info_, which fixes the size of converted pictures. next()
// then either copies a packet straight from readPacket(), or goes through decode(), which draws on
// readPacket() as the decoder asks for data, and convert(). packet_, frame_ and scaler_ are reused
// from call to call, so calls must not overlap.
AvVideoInput::~AvVideoInput()
{
    close();
}

void AvVideoInput::close()
{
    sws_freeContext(scaler_);
    // sws_freeContext() takes the pointer by value, unlike the calls below, which null theirs.
    // Without this a second close() would free the scaler twice.
    scaler_ = nullptr;
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
}

bool AvVideoInput::open(const std::string &source, std::string &error)
{
    if (!openAvInput(source, "video", &format_, error))
        return false;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_ < 0) {
        error = "video source " + source + " has no video";
        close();
        return false;
    }
    AVStream *st = format_->streams[stream_];
    const AVCodecParameters *par = st->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    decoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!decoder_ || avcodec_parameters_to_context(decoder_, par) < 0 || avcodec_open2(decoder_, codec, nullptr) < 0) {
        error = "no decoder for video source " + source;
        close();
        return false;
    }
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();

    info_.width = par->width;
    info_.height = par->height;
    if (par->codec_id == AV_CODEC_ID_MJPEG)
        info_.native = Native::Mjpeg;
    else if (par->codec_id == AV_CODEC_ID_RAWVIDEO && par->format == AV_PIX_FMT_YUYV422)
        info_.native = Native::Yuyv;
    else
        info_.native = Native::Other;
    const AVRational rate = av_guess_frame_rate(format_, st, nullptr);
    // An unknown rate leaves the default of 30. Otherwise it is rounded and clamped: 30000/1001
    // gives 30, and one picture every five seconds gives 1.
    if (rate.num > 0 && rate.den > 0)
        info_.fps = std::clamp(static_cast<int>(std::lround(av_q2d(rate))), 1, 240);
    // Files and graphs start over at their end; a camera never ends.
    seekable_ = format_->pb && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL);
    if (info_.width <= 0 || info_.height <= 0 || info_.width > 0xFFFF || info_.height > 0xFFFF) {
        error = "video source " + source + " has no usable picture size";
        close();
        return false;
    }
    return true;
}

// Leaves the next non-empty packet of the chosen stream in packet_, where it stays valid until the
// next call. The first end of file rewinds and reads on. A second one within the same call ends
// the loop with false, so a file without a usable packet cannot spin forever.
bool AvVideoInput::readPacket()
{
    for (int restarts = 0; restarts < 2;) {
        av_packet_unref(packet_);
        const int rc = av_read_frame(format_, packet_);
        if (rc == AVERROR(EAGAIN))
            continue;
        if (rc < 0) {
            if (rc != AVERROR_EOF || !seekable_)
                return false;
            ++restarts;
            if (av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD) < 0)
                return false;
            // The decoder still holds state from the end of the file, which must not carry over to
            // pictures from the start.
            avcodec_flush_buffers(decoder_);
            continue;
        }
        if (packet_->stream_index == stream_ && packet_->size > 0)
            return true;
    }
    return false;
}

// Asks the decoder for a picture before feeding it, since one may be ready from earlier packets.
// AVERROR(EAGAIN) means it needs more input, so the send that follows finds room. The limit of 64
// packets bounds the work when nothing decodes.
bool AvVideoInput::decode(AVFrame *frame)
{
    for (int packets = 0; packets < 64; ++packets) {
        const int got = avcodec_receive_frame(decoder_, frame);
        if (got == 0)
            return true;
        if (got != AVERROR(EAGAIN) || !readPacket())
            return false;
        if (avcodec_send_packet(decoder_, packet_) < 0)
            continue; // a damaged picture: try the next
    }
    return false;
}

bool AvVideoInput::convert(const AVFrame *frame, Want want, std::vector<uint8_t> &out)
{
    const AVPixelFormat to = want == Want::Yuyv ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_RGB24;
    // Keeps the scaler while the parameters match and replaces it when the source's frame size or
    // format changes. The output keeps the size in info_ either way.
    scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        info_.width, info_.height, to, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_)
        return false;
    const int bytesPerPixel = want == Want::Yuyv ? 2 : 3;
    // For 640x480 this is 614,400 bytes as YUYV and 921,600 as RGB24.
    out.resize(static_cast<size_t>(info_.width) * info_.height * bytesPerPixel);
    uint8_t *planes[4] = { out.data(), nullptr, nullptr, nullptr };
    int strides[4] = { info_.width * bytesPerPixel, 0, 0, 0 };
    return sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, planes, strides) == info_.height;
}

bool AvVideoInput::next(Want want, std::vector<uint8_t> &out)
{
    if (!format_)
        return false;
    if (want == Want::AsSent) {
        if (!readPacket())
            return false;
        out.assign(packet_->data, packet_->data + packet_->size);
        return true;
    }
    if (!decode(frame_))
        return false;
    const bool ok = convert(frame_, want, out);
    av_frame_unref(frame_);
    return ok;
}

} // namespace emu
