// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Threads: the MediaSink calls on the link's poll thread; onMediaConfigure and onMediaUnprepared on
// the RTSP server's threads; onNeedData and the buffers given back on GStreamer's streaming threads.
#include "media_feed.h"
#include "thread_handoff.h"

#include <gst/app/gstappsrc.h>

#include <cstring>

namespace gw {

namespace {

    // At most this much of one stream waits in the pipeline before the oldest is dropped.
    constexpr guint64 kQueueBytes = 64ull << 20;
    // At 30 frames a second, 60 buffers hold two seconds of video; whichever limit is reached
    // first acts.
    constexpr guint64 kQueueBuffers = 60;
    // A module clock that strays this far from ours is followed anew.
    constexpr GstClockTime kMaxDrift = GST_SECOND;

    struct Loan {
        DeviceHandle handle;
        void *record;
        bool audio;
    };

    // Runs when GStreamer frees the buffer's memory. That can happen inside a push by videoFrame
    // or audioBlock, when a full queue drops its oldest buffer, so it must not take MediaFeed's
    // mutex_.
    void giveBack(gpointer data)
    {
        Loan *loan = static_cast<Loan *>(data);
        takeOver(loan);
        if (loan->audio)
            ZOQ_HOX_Audio_ReleaseData(loan->handle, static_cast<AudioPacket *>(loan->record));
        else
            ZOQ_HOX_Video_ReleaseVideoData(loan->handle, static_cast<ZOQ_VIDEO_FRAME_S *>(loan->record));
        delete loan;
    }

    // Wraps the record's bytes without copying. The record stays on loan until giveBack runs, so
    // the caller must not release it after this call; the read-only flag keeps elements from
    // writing into the library's memory.
    GstBuffer *borrow(DeviceHandle handle, void *record, unsigned char *data, gsize length, bool audio)
    {
        Loan *loan = new Loan { handle, record, audio };
        handOff(loan);
        return gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, data, length, 0, length, loan, giveBack);
    }

    std::string sourceCaps(const VideoParamInfo &p)
    {
        // Width sits in the upper 16 bits and height in the lower: 41943520 gives 640 and 480. A
        // frame rate of 0 becomes 30/1.
        const uint32_t code = static_cast<uint32_t>(p.resolution);
        const std::string size = ",width=" + std::to_string(code >> 16) + ",height=" + std::to_string(code & 0xFFFFu)
            + ",framerate=" + std::to_string(p.fps ? p.fps : 30) + "/1";
        switch (p.format) {
        case ZOQ_FORMAT_MJPEG:
            return "image/jpeg" + size;
        case ZOQ_FORMAT_H264:
            return "video/x-h264,stream-format=byte-stream,alignment=au" + size;
        case ZOQ_FORMAT_YUYV:
            return "video/x-raw,format=YUY2" + size;
        default:
            return {};
        }
    }

    bool sameVideo(const VideoParamInfo &a, const VideoParamInfo &b)
    {
        return a.format == b.format && a.resolution == b.resolution && a.fps == b.fps;
    }

} // namespace

// The names matter: mediaConfigured finds the sources by "video" and "audio", the RTSP server
// finds the payloaders by pay0 and pay1. Video has no do-timestamp because videoFrame stamps its
// buffers itself.
std::string MediaFeed::launchLine(const VideoParamInfo &params, bool audio)
{
    const std::string caps = sourceCaps(params);
    if (caps.empty())
        return {};
    const std::string queue = " is-live=true format=time max-bytes=" + std::to_string(kQueueBytes)
        + " max-buffers=" + std::to_string(kQueueBuffers) + " leaky-type=downstream";
    std::string line = "( appsrc name=video" + queue + " caps=\"" + caps + "\" ! ";
    switch (params.format) {
    case ZOQ_FORMAT_MJPEG:
        line += "rtpjpegpay name=pay0 pt=26";
        break;
    case ZOQ_FORMAT_H264:
        // An interval of -1 repeats the parameter sets with every IDR frame, so a viewer who joins
        // late can decode from the next one.
        line += "h264parse config-interval=-1 ! rtph264pay name=pay0 pt=96 config-interval=-1";
        break;
    default: // YUYV, encoded once for every viewer
        line += "jpegenc quality=85 ! rtpjpegpay name=pay0 pt=26";
        break;
    }
    // rtpL16pay takes big-endian samples, hence the conversion from S16LE. Audio buffers are
    // pushed without a time, so appsrc stamps them on arrival.
    if (audio)
        line += " appsrc name=audio" + queue + " do-timestamp=true"
            + " caps=\"audio/x-raw,format=S16LE,rate=8000,channels=2,layout=interleaved\""
            + " ! audioconvert ! audio/x-raw,format=S16BE ! rtpL16pay name=pay1 pt=97";
    return line + " )";
}

MediaFeed::MediaFeed(ModuleLink &link, GstRTSPMediaFactory *factory)
    : link_(link)
    , factory_(GST_RTSP_MEDIA_FACTORY(g_object_ref(factory)))
{
    // Until videoParams brings the module's format, a viewer who connects gets a pipeline for
    // 640x480 MJPEG.
    params_.format = ZOQ_FORMAT_MJPEG;
    params_.resolution = (640 << 16) | 480;
    params_.fps = 30;
    gst_rtsp_media_factory_set_launch(factory_, launchLine(params_, link_.settings().audio).c_str());
    gst_rtsp_media_factory_set_shared(factory_, TRUE);
    g_signal_connect(factory_, "media-configure", G_CALLBACK(onMediaConfigure), this);
}

MediaFeed::~MediaFeed()
{
    g_signal_handlers_disconnect_by_data(factory_, this);
    std::lock_guard<std::mutex> lock(mutex_);
    if (media_)
        g_signal_handlers_disconnect_by_data(media_, this);
    dropSources();
    g_object_unref(factory_);
}

void MediaFeed::onMediaConfigure(GstRTSPMediaFactory *, GstRTSPMedia *media, gpointer self)
{
    static_cast<MediaFeed *>(self)->mediaConfigured(media);
}

void MediaFeed::onMediaUnprepared(GstRTSPMedia *media, gpointer self)
{
    static_cast<MediaFeed *>(self)->mediaGone(media);
}

void MediaFeed::onNeedData(GstAppSrc *source, guint, gpointer self)
{
    static_cast<MediaFeed *>(self)->sourcePlaying(GST_ELEMENT(source));
}

// Takes over a new media: references to its sources, the current format and a fresh time base.
// audio_ is null when the pipeline has no sound.
void MediaFeed::mediaConfigured(GstRTSPMedia *media)
{
    GstElement *bin = gst_rtsp_media_get_element(media);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropSources();
        media_ = media;
        mediaParams_ = params_;
        video_ = gst_bin_get_by_name(GST_BIN(bin), "video");
        audio_ = gst_bin_get_by_name(GST_BIN(bin), "audio");
        anchored_ = false;
        lastPts_ = 0;
        // The module's video starts once the pipeline plays: a frame that came before would find no
        // clock to be stamped on and be dropped, and with it the key frame the module starts with.
        waitingToPlay_ = video_ != nullptr;
        if (video_)
            g_signal_connect(video_, "need-data", G_CALLBACK(onNeedData), this);
    }
    gst_object_unref(bin);
    g_signal_connect(media, "unprepared", G_CALLBACK(onMediaUnprepared), this);
}

// Acts once per media: need-data is taken as the sign that the pipeline runs, and a second signal
// or a late one from a replaced source is ignored.
void MediaFeed::sourcePlaying(GstElement *source)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (source != video_ || !waitingToPlay_)
            return;
        waitingToPlay_ = false;
        g_signal_handlers_disconnect_by_func(video_, reinterpret_cast<gpointer>(onNeedData), this);
    }
    // Outside our lock: the link calls into this feed while it holds its own.
    link_.setViewers(true);
}

void MediaFeed::dropSources()
{
    if (video_) {
        g_signal_handlers_disconnect_by_data(video_, this);
        gst_object_unref(video_);
    }
    if (audio_)
        gst_object_unref(audio_);
    video_ = audio_ = nullptr;
    waitingToPlay_ = false;
}

void MediaFeed::mediaGone(GstRTSPMedia *media)
{
    g_signal_handlers_disconnect_by_data(media, this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The signal may come from a media already replaced by a newer one; passing it on would
        // stop the video under the new viewers.
        if (media != media_)
            return;
        media_ = nullptr;
        dropSources();
    }
    link_.setViewers(false);
}

void MediaFeed::videoParams(const VideoParamInfo &params)
{
    GstRTSPMedia *stale = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        params_ = params;
        const std::string line = launchLine(params, link_.settings().audio);
        if (!line.empty())
            gst_rtsp_media_factory_set_launch(factory_, line.c_str());
        // Viewers of the old format are let go; they come back to the new one.
        if (media_ && !sameVideo(mediaParams_, params))
            stale = GST_RTSP_MEDIA(g_object_ref(media_));
    }
    if (stale) {
        gst_rtsp_media_unprepare(stale);
        g_object_unref(stale);
    }
}

// Turns a module stamp in milliseconds into pipeline running time; video_ must not be null. With
// the anchor at 5.000 s for stamp 1000, stamp 1033 gives 5.033 s.
GstClockTime MediaFeed::presentationTime(uint32_t stamp)
{
    GstClock *clock = gst_element_get_clock(video_);
    if (!clock)
        return GST_CLOCK_TIME_NONE;
    const GstClockTime now = gst_clock_get_time(clock) - gst_element_get_base_time(video_);
    gst_object_unref(clock);
    // The 32-bit difference stays right when the counter wraps: from 4294967290 to 10 is 16 ms.
    if (anchored_)
        sinceAnchorMs_ += static_cast<int32_t>(stamp - lastStamp_);
    GstClockTime pts = anchorPts_ + static_cast<GstClockTime>(sinceAnchorMs_) * GST_MSECOND;
    // More than one second late or early against the pipeline clock moves the anchor to now. If
    // 5.033 s is computed while the clock reads 6.200 s, the frame gets 6.200 s and later ones
    // count from there.
    const bool strayed = !anchored_ || sinceAnchorMs_ < 0 || GST_CLOCK_DIFF(pts, now) > GstClockTimeDiff(kMaxDrift)
        || GST_CLOCK_DIFF(now, pts) > GstClockTimeDiff(kMaxDrift);
    if (strayed) {
        anchored_ = true;
        anchorPts_ = now;
        sinceAnchorMs_ = 0;
        pts = now;
    }
    // Times must keep rising even across a new anchor, so an equal or earlier one becomes the last
    // plus one nanosecond. Zero stands for nothing stamped yet.
    if (pts <= lastPts_ && lastPts_ != 0)
        pts = lastPts_ + 1;
    lastStamp_ = stamp;
    lastPts_ = pts;
    return pts;
}

// The loan is returned once on either path: directly when the frame cannot be used, otherwise
// through giveBack.
void MediaFeed::videoFrame(DeviceHandle handle, ZOQ_VIDEO_FRAME_S *frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const bool fits = video_ && frame->channel <= 1 && frame->format == mediaParams_.format
        && frame->resolution == mediaParams_.resolution;
    const GstClockTime pts = fits ? presentationTime(frame->timestamp) : GST_CLOCK_TIME_NONE;
    if (pts == GST_CLOCK_TIME_NONE) {
        ZOQ_HOX_Video_ReleaseVideoData(handle, frame);
        return;
    }
    GstBuffer *buffer = borrow(handle, frame, frame->data, frame->length, false);
    GST_BUFFER_PTS(buffer) = pts;
    gst_app_src_push_buffer(GST_APP_SRC(video_), buffer);
}

void MediaFeed::audioBlock(DeviceHandle handle, AudioPacket *packet)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // One 16-bit stereo sample pair is 4 bytes, so other lengths would split a pair. 640 bytes are
    // 160 pairs, 20 ms at 8000 Hz.
    if (!audio_ || packet->length == 0 || packet->length % 4) {
        ZOQ_HOX_Audio_ReleaseData(handle, packet);
        return;
    }
    gst_app_src_push_buffer(GST_APP_SRC(audio_), borrow(handle, packet, packet->data, packet->length, true));
}

void MediaFeed::linkDown()
{
    // lastPts_ is kept, so times in a media that outlives the outage still rise.
    std::lock_guard<std::mutex> lock(mutex_);
    anchored_ = false; // a module back from a restart counts its time anew
}

} // namespace gw
