// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "av_audio_input.h"

#include "av_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace emu {

// Pulls one sound stream through FFmpeg's demuxer, decoder and resampler on a reader thread and
// queues the result as PCM bytes for another thread to take. open() builds the three FFmpeg
// objects, start() launches run(), and the reader then works on them until the destructor has
// joined it. run() hands each converted block to push(), and take() removes bytes from the other
// end. mutex_ guards pcm_ and stopping_, and room_ wakes a reader held back by a full queue.
AvAudioInput::~AvAudioInput()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Wakes a reader waiting in push(), which would otherwise sleep through the stop and leave the
    // join below hanging.
    room_.notify_all();
    if (reader_.joinable())
        reader_.join();
    close();
}

// Each call also nulls its pointer, so this works after a half-finished open() and once more in
// the destructor. It must not run while the reader does.
void AvAudioInput::close()
{
    swr_free(&resampler_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
}

bool AvAudioInput::open(const std::string &source, std::string &error)
{
    if (!openAvInput(source, "audio", &format_, error))
        return false;
    live_ = isLiveSource(source);
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream_ < 0) {
        error = "audio source " + source + " has no sound";
        close();
        return false;
    }
    const AVCodecParameters *par = format_->streams[stream_]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    decoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!decoder_ || avcodec_parameters_to_context(decoder_, par) < 0 || avcodec_open2(decoder_, codec, nullptr) < 0) {
        error = "no decoder for audio source " + source;
        close();
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Some streams give only a channel count. The resampler needs a real layout to mix from, so
    // one channel becomes mono, two become stereo.
    if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&decoder_->ch_layout, decoder_->ch_layout.nb_channels);
    if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kRate, &decoder_->ch_layout, decoder_->sample_fmt,
            decoder_->sample_rate, 0, nullptr)
            < 0
        || swr_init(resampler_) < 0) {
        error = "cannot resample audio source " + source;
        close();
        return false;
    }
    seekable_ = !live_ && format_->pb && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL);
    return true;
}

void AvAudioInput::start()
{
    if (format_ && !reader_.joinable())
        reader_ = std::thread([this] { run(); });
}

// With 31,800 bytes queued, a 640-byte block makes a file's reader wait. A device's block goes in
// at once, and the 440 bytes over the limit, 110 frames, leave from the front.
void AvAudioInput::push(const uint8_t *data, size_t n)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!live_)
        room_.wait(lock, [&] { return stopping_ || pcm_.size() + n <= kMaxBuffered; });
    pcm_.insert(pcm_.end(), data, data + n);
    while (pcm_.size() > kMaxBuffered) // a device keeps its newest second
        pcm_.erase(pcm_.begin(), pcm_.begin() + kBytesPerFrame);
}

bool AvAudioInput::take(size_t bytes, std::vector<uint8_t> &out)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pcm_.size() < bytes)
            return false;
        out.assign(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(bytes));
        pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(bytes));
    }
    room_.notify_all();
    return true;
}

void AvAudioInput::run()
{
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    std::vector<uint8_t> converted;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                break;
        }
        int rc = av_read_frame(format_, packet);
        if (rc == AVERROR(EAGAIN))
            continue;
        if (rc < 0) {
            if (rc == AVERROR_EOF && seekable_ && av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD) >= 0) {
                avcodec_flush_buffers(decoder_);
                continue;
            }
            break; // the device went away, or a stream that ends
        }
        if (packet->stream_index == stream_ && avcodec_send_packet(decoder_, packet) == 0) {
            while (avcodec_receive_frame(decoder_, frame) == 0) {
                // An upper bound that counts samples still held in the resampler, so the buffer is
                // sized by it and only the `got` frames are queued. At 48000 Hz, 960 samples come
                // out as about 160 frames, 640 bytes.
                const int room = swr_get_out_samples(resampler_, frame->nb_samples);
                converted.resize(static_cast<size_t>(std::max(room, 0)) * kBytesPerFrame);
                uint8_t *out[1] = { converted.data() };
                const int got = swr_convert(
                    resampler_, out, room, const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
                if (got > 0)
                    push(converted.data(), static_cast<size_t>(got) * kBytesPerFrame);
                av_frame_unref(frame);
            }
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
}

} // namespace emu
