// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Threads: start and the callbacks on the GLib main loop; addModule from any thread.
#include "rtsp_server.h"

#include "log.h"
#include "media_feed.h"

namespace gw {

namespace {

    // Links the login token to the permissions addModule puts on each factory; the two must carry
    // the same role or a logged-in viewer is refused.
    constexpr const char *kRole = "viewer";

    bool isLoopback(const std::string &address)
    {
        return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
    }

} // namespace

// Only configures the server object; nothing listens until start() attaches it.
RtspServer::RtspServer(const RtspSettings &settings, bool verbose)
    : settings_(settings)
    , verbose_(verbose)
    , server_(gst_rtsp_server_new())
{
    gst_rtsp_server_set_address(server_, settings_.address.c_str());
    gst_rtsp_server_set_service(server_, std::to_string(settings_.port).c_str());
    // An empty user leaves auth_ null, which addModule reads as "no permissions needed".
    if (!settings_.user.empty()) {
        auth_ = gst_rtsp_auth_new();
        GstRTSPToken *token = gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, kRole, NULL);
        // Any method text other than "basic" selects digest. The supported methods are narrowed to
        // the same scheme, since credentials are registered for that one alone.
        if (settings_.method == "basic") {
            gchar *basic = gst_rtsp_auth_make_basic(settings_.user.c_str(), settings_.password.c_str());
            gst_rtsp_auth_add_basic(auth_, basic, token);
            g_free(basic);
            gst_rtsp_auth_set_supported_methods(auth_, GST_RTSP_AUTH_BASIC);
        } else {
            gst_rtsp_auth_add_digest(auth_, settings_.user.c_str(), settings_.password.c_str(), token);
            gst_rtsp_auth_set_supported_methods(auth_, GST_RTSP_AUTH_DIGEST);
        }
        // The auth object holds its own reference to the token, so the local one is dropped here.
        gst_rtsp_token_unref(token);
        gst_rtsp_server_set_auth(server_, auth_);
    }
    g_signal_connect(server_, "client-connected", G_CALLBACK(onClientConnected), this);
}

RtspServer::~RtspServer()
{
    // Both sources carry or serve this object, so they go before the members they use. An id of 0
    // means start() never got that far, and GLib does not accept 0 for removal.
    if (cleanup_)
        g_source_remove(cleanup_);
    if (source_)
        g_source_remove(source_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        feeds_.clear();
    }
    if (auth_)
        g_object_unref(auth_);
    g_object_unref(server_);
}

bool RtspServer::start()
{
    // A null context means the default main context. The answer is a source id, 0 when the address
    // could not be bound; the clean-up timer is then never created.
    source_ = gst_rtsp_server_attach(server_, nullptr);
    if (!source_) {
        logLine("RTSP: cannot listen on " + settings_.address + ":" + std::to_string(settings_.port));
        return false;
    }
    // Sessions of viewers that vanished without a word end after their time-out.
    cleanup_ = g_timeout_add_seconds(2, onCleanup, this);
    // Only a warning: the server keeps running.
    if (!isLoopback(settings_.address) && settings_.user.empty())
        logLine("RTSP: warning: " + settings_.address + " is not a loopback address and no password is set");
    return true;
}

int RtspServer::port() const
{
    // Asks the socket rather than settings_, because port 0 lets the system choose. The real
    // number exists only after start() has succeeded, and url() depends on it.
    return gst_rtsp_server_get_bound_port(server_);
}

std::string RtspServer::url(const std::string &name) const
{
    const bool v6 = settings_.address.find(':') != std::string::npos;
    return "rtsp://" + (v6 ? "[" + settings_.address + "]" : settings_.address) + ":" + std::to_string(port()) + "/"
        + name;
}

void RtspServer::addModule(ModuleLink &link)
{
    const std::string name = link.name();
    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    // Once authentication is on, a factory without these permissions turns viewers away: one lets
    // them see the mount, the other lets them have its media built.
    if (auth_)
        gst_rtsp_media_factory_add_role(factory, kRole, GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, TRUE,
            GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE, NULL);
    auto feed = std::make_unique<MediaFeed>(link, factory);
    link.setMediaSink(feed.get());
    {
        // onPreDescribe reads the map on the main loop while this may run on another thread. The
        // feed is stored before the factory is mounted, so a viewer who reaches the path also
        // finds its feed.
        std::lock_guard<std::mutex> lock(mutex_);
        feeds_[name] = std::move(feed);
    }
    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(server_);
    gst_rtsp_mount_points_add_factory(mounts, ("/" + name).c_str(), factory); // takes the factory
    g_object_unref(mounts);
    logLine(name + ": RTSP at " + url(name));
}

void RtspServer::onClientConnected(GstRTSPServer *, GstRTSPClient *client, gpointer self)
{
    // The signal belongs to the client, not the server, so every new connection has to be hooked,
    // verbose or not.
    g_signal_connect(client, "pre-describe-request", G_CALLBACK(onPreDescribe), self);
    RtspServer *server = static_cast<RtspServer *>(self);
    if (!server->verbose_)
        return;
    g_signal_connect(client, "closed", G_CALLBACK(onClientClosed), self);
    GstRTSPConnection *connection = gst_rtsp_client_get_connection(client);
    logLine(std::string("RTSP: viewer from ") + gst_rtsp_connection_get_ip(connection));
}

void RtspServer::onClientClosed(GstRTSPClient *, gpointer)
{
    logLine("RTSP: viewer left");
}

GstRTSPStatusCode RtspServer::onPreDescribe(GstRTSPClient *, GstRTSPContext *ctx, gpointer self)
{
    RtspServer *server = static_cast<RtspServer *>(self);
    if (!ctx->uri || !ctx->uri->abspath)
        return GST_RTSP_STS_OK;
    // Drops the leading slash to get the map's key: "/cam" becomes "cam".
    const std::string name = std::string(ctx->uri->abspath).substr(1);
    std::lock_guard<std::mutex> lock(server->mutex_);
    const auto it = server->feeds_.find(name);
    // A module that is away has no pictures to describe: say so at once instead of a silent wait.
    if (it != server->feeds_.end() && !it->second->link().online())
        return GST_RTSP_STS_SERVICE_UNAVAILABLE;
    // Unknown names pass too; the library then answers for a path with no mount.
    return GST_RTSP_STS_OK;
}

gboolean RtspServer::onCleanup(gpointer self)
{
    GstRTSPSessionPool *pool = gst_rtsp_server_get_session_pool(static_cast<RtspServer *>(self)->server_);
    gst_rtsp_session_pool_cleanup(pool);
    g_object_unref(pool);
    // Any other answer would remove the timer and leave cleanup_ naming a source that is gone.
    return G_SOURCE_CONTINUE;
}

} // namespace gw
