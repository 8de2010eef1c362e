// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// One module's pictures and sound into its shared RTSP media: the module's frames go into the
// pipeline's sources as they are (the buffers borrow the library's loans and give them back when
// GStreamer lets go of them), time-stamped on the module's own capture clock.
#pragma once

#include "module_link.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <mutex>
#include <string>

namespace gw {

class MediaFeed : public MediaSink {
public:
    MediaFeed(ModuleLink &link, GstRTSPMediaFactory *factory);
    ~MediaFeed() override;
    MediaFeed(const MediaFeed &) = delete;
    MediaFeed &operator=(const MediaFeed &) = delete;

    // The pipeline for a video format, as the factory takes it; empty for an unknown format.
    static std::string launchLine(const VideoParamInfo &params, bool audio);

    ModuleLink &link() { return link_; }

    // MediaSink, on the link's poll thread.
    void videoParams(const VideoParamInfo &params) override;
    void videoFrame(DeviceHandle handle, ZOQ_VIDEO_FRAME_S *frame) override;
    void audioBlock(DeviceHandle handle, AudioPacket *packet) override;
    void linkDown() override;

private:
    static void onMediaConfigure(GstRTSPMediaFactory *, GstRTSPMedia *media, gpointer self);
    static void onMediaUnprepared(GstRTSPMedia *media, gpointer self);
    static void onNeedData(GstAppSrc *source, guint length, gpointer self);
    void mediaConfigured(GstRTSPMedia *media);
    void mediaGone(GstRTSPMedia *media);
    void sourcePlaying(GstElement *source);
    void dropSources(); // with mutex_ held
    GstClockTime presentationTime(uint32_t stamp);

    ModuleLink &link_;
    GstRTSPMediaFactory *factory_;

    std::mutex mutex_; // guards everything below
    VideoParamInfo params_ {};
    GstRTSPMedia *media_ = nullptr;
    VideoParamInfo mediaParams_ {};
    GstElement *video_ = nullptr;
    GstElement *audio_ = nullptr;
    bool waitingToPlay_ = false; // the module's video waits for video_'s pipeline to play
    bool anchored_ = false;
    uint32_t lastStamp_ = 0;
    GstClockTime lastPts_ = 0;
    GstClockTime anchorPts_ = 0;
    int64_t sinceAnchorMs_ = 0;
};

} // namespace gw
