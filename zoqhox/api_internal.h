// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Shared by the files of the C operations: the library's connections and AVI writers, and the
// request helpers every operation is built from.
#pragma once

#include "avi_writer.h"
#include "connection.h"
#include "discovery.h"
#include "loans.h"
#include "wire.h"

#include <map>
#include <memory>
#include <mutex>

namespace zoqhox::api {

struct Library {
    std::mutex m;
    DeviceHandle lastHandle = 0;
    std::map<DeviceHandle, std::shared_ptr<Connection>> connections;
    std::mutex aviMutex;
    std::map<DeviceHandle, std::shared_ptr<AviWriter>> writers;
    std::map<DeviceHandle, int> aviErrors; // why the last AVI call failed, per connected handle
    Discovery discovery;
};

Library &lib();
std::shared_ptr<Connection> find(DeviceHandle h);
// One request and its reply. With `reply`, the caller then reads result fields and calls
// malformed() when they are missing.
int call(Connection &c, zoqwire::Message req, zoqwire::Message *reply = nullptr);
int call(DeviceHandle h, zoqwire::Message req);
int callValue(DeviceHandle h, zoqwire::MsgType t, int32_t v);
int malformed(Connection &c);
int takeFrame(DeviceHandle h, Kind k, ZOQ_VIDEO_FRAME_S **frame);
std::shared_ptr<AviWriter> writer(DeviceHandle h);
// One writer call at a time: libavformat contexts are not shared between threads.
std::mutex &aviCallMutex();

// Requests a fixed-size record into `out`.
template <typename T> int getRecord(DeviceHandle h, zoqwire::Message req, T *out)
{
    if (!out)
        return ZOQ_ERR_FAILED;
    auto c = find(h);
    if (!c)
        return ZOQ_ERR_FAILED;
    zoqwire::Message r;
    int rc = call(*c, std::move(req), &r);
    if (rc != ZOQ_OK)
        return rc;
    T rec;
    if (!r.getRecord(rec))
        return malformed(*c);
    *out = rec;
    return ZOQ_OK;
}

} // namespace zoqhox::api
