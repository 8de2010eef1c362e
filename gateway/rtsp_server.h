// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// GStreamer's RTSP server: rtsp://HOST:PORT/NAME for each module, one shared media per module,
// optional basic or digest authentication. Runs on the default GLib main context.
#pragma once

#include "options.h"

#include <gst/rtsp-server/rtsp-server.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace gw {

class MediaFeed;
class ModuleLink;

class RtspServer {
public:
    explicit RtspServer(const RtspSettings &settings, bool verbose);
    ~RtspServer();
    RtspServer(const RtspServer &) = delete;
    RtspServer &operator=(const RtspServer &) = delete;

    // Binds and starts serving; false (and a log line) when the address cannot be had.
    bool start();
    int port() const;
    // Mounts rtsp://HOST:PORT/NAME for the link's module; any thread.
    void addModule(ModuleLink &link);

private:
    static void onClientConnected(GstRTSPServer *, GstRTSPClient *client, gpointer self);
    static GstRTSPStatusCode onPreDescribe(GstRTSPClient *client, GstRTSPContext *ctx, gpointer self);
    static void onClientClosed(GstRTSPClient *client, gpointer self);
    static gboolean onCleanup(gpointer self);
    std::string url(const std::string &name) const;

    RtspSettings settings_;
    bool verbose_;
    GstRTSPServer *server_;
    GstRTSPAuth *auth_ = nullptr;
    guint source_ = 0;
    guint cleanup_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<MediaFeed>> feeds_;
};

} // namespace gw
