// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// zoqhox-gateway: one connection to each module, its pictures and sound for any number of RTSP
// viewers, its I/O on an MQTT broker.
#include "gateway.h"
#include "log.h"
#include "options.h"

#include <glib-unix.h>
#include <gst/gst.h>
#include <mosquitto.h>

#include <csignal>
#include <cstdio>

namespace {

gboolean onStopSignal(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop *>(loop));
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char **argv)
{
    gw::Settings settings;
    std::string help;
    try {
        if (gw::parseSettings(argc, argv, settings, help) == gw::Action::Exit) {
            std::fputs(help.c_str(), stdout);
            return 0;
        }
    } catch (const gw::SettingsError &e) {
        std::fprintf(stderr, "zoqhox-gateway: %s\n", e.what());
        return 2;
    }
    // A viewer or broker that goes away mid-write must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    gst_init(nullptr, nullptr);
    mosquitto_lib_init();
    int status = 0;
    {
        GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
        g_unix_signal_add(SIGINT, onStopSignal, loop);
        g_unix_signal_add(SIGTERM, onStopSignal, loop);
        gw::Gateway gateway(settings);
        if (gateway.start()) {
            g_main_loop_run(loop);
            gw::logLine("stopping");
        } else {
            status = 1;
        }
        g_main_loop_unref(loop);
    }
    mosquitto_lib_cleanup();
    gst_deinit();
    return status;
}
