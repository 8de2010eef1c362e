// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "gateway.h"

#include "log.h"
#include "module_link.h"
#include "mqtt_bridge.h"
#include "rtsp_server.h"

namespace gw {

// Construction only sets up the RTSP server object; links and bridges come with start().
Gateway::Gateway(const Settings &settings)
    : settings_(settings)
    , rtsp_(std::make_unique<RtspServer>(settings.rtsp, settings.verbose))
{
}

Gateway::~Gateway()
{
    // The links first: their threads call into the bridges and the feeds.
    for (auto &link : links_)
        link->stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bridges_.clear();
    }
    rtsp_.reset();
    // Last, because the RTSP server and the bridges were given references to these links.
    links_.clear();
}

// Runs on the main thread for a module with a configured name, on the link's poll thread for one
// named by its first answer. False means the bridge did not start; the RTSP side stays attached.
bool Gateway::attach(ModuleLink &link)
{
    rtsp_->addModule(link);
    if (settings_.mqtt.host.empty())
        return true;
    auto bridge = std::make_unique<MqttBridge>(settings_.mqtt, link);
    if (!bridge->start())
        return false;
    link.setObserver(bridge.get());
    std::lock_guard<std::mutex> lock(mutex_);
    bridges_.push_back(std::move(bridge));
    return true;
}

bool Gateway::start()
{
    if (!rtsp_->start())
        return false;
    // All links are attached before any starts, so a named module's first linkUp finds its
    // observer in place.
    for (const ModuleSettings &m : settings_.modules) {
        links_.push_back(std::make_unique<ModuleLink>(m, settings_.graceSeconds, settings_.alwaysOn));
        ModuleLink &link = *links_.back();
        if (m.name.empty())
            link.setNamedCallback([this](ModuleLink &l) {
                if (!attach(l))
                    logLine(l.name() + ": MQTT bridge not started");
            });
        else if (!attach(link))
            return false;
    }
    for (auto &link : links_)
        link->start();
    return true;
}

} // namespace gw
