// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "cmd_sender.h"

#include "zoq_hox.h"
#include "zoqhox_extra.h"

#include <QDebug>

CMD_Sender::CMD_Sender(std::atomic<DeviceHandle> &handle)
    : QObject(nullptr)
    , handle(handle)
{
}

CMD_Sender::~CMD_Sender() = default;

void CMD_Sender::sendt_cmd_slot(const CommandRequest &request)
{
    const int status = run(request);
    emit commandFinished(request.cmd, status);
}

int CMD_Sender::run(const CommandRequest &r)
{
    const DeviceHandle h = handle.load();
    switch (r.cmd) {
    case CMD_CONNECT: {
        const QByteArray ip = r.ip.toLocal8Bit();
        DeviceHandle fresh = h;
        int status = ZOQ_HOX_ConnectDevice(&fresh, ip.constData());
        // The window asks its short queries on its own thread: a slow module may hold it 1 s, not 3.
        if (status == 0)
            ZOQHOX_SetRequestTimeout(fresh, 1000);
        handle.store(fresh);
        return status;
    }
    case CMD_DISCONNECT:
        return ZOQ_HOX_Disconnect(h);
    case CMD_SET_FORMAT:
        return ZOQ_HOX_Video_SetFormat(h, r.format);
    case CMD_SET_RESOLUTION:
        return ZOQ_HOX_Video_SetResolu(h, ZOQ_Video_GroupResolu(r.width, r.height));
    case CMD_SET_FPS:
        return ZOQ_HOX_Video_SetFPS(h, r.fps);
    case CMD_VIDEO_START:
        return ZOQ_HOX_Video_Begin(h);
    case CMD_VIDEO_STOP:
        return ZOQ_HOX_Video_End(h);
    case CMD_SNAPSHOT:
        return ZOQ_HOX_Video_SnapShot(h);
    case CMD_SNAPSHOT_RESOLU:
        return ZOQ_HOX_Video_SnapShotResolu(h, r.resolution);
    case CMD_AUDIO_START:
        return ZOQ_HOX_Audio_Begin(h);
    case CMD_AUDIO_STOP:
        return ZOQ_HOX_Audio_End(h);
    default:
        // Nothing was done, so nothing may be reported as done.
        qWarning("unknown command %d: not run", r.cmd);
        return ZOQ_ERR_FAILED;
    }
}
