// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef COMMANDREQUEST_H
#define COMMANDREQUEST_H

#include "zoq_hox_records.h"

#include <QMetaType>
#include <QString>

// Commands run by CMD_Sender on its thread.
enum CommandCode {
    CMD_CONNECT = 1,
    CMD_DISCONNECT = 2,
    CMD_SET_FORMAT = 3,
    CMD_SET_RESOLUTION = 4,
    CMD_SET_FPS = 5,
    CMD_VIDEO_START = 6,
    CMD_VIDEO_STOP = 7,
    CMD_SNAPSHOT = 8,
    CMD_SNAPSHOT_RESOLU = 9,
    CMD_AUDIO_START = 10,
    CMD_AUDIO_STOP = 11
};

// One command with every argument taken on the GUI thread, so the worker reads no widget.
struct CommandRequest {
    int cmd = 0;
    QString ip; // connect
    int format = 0; // set format
    int width = 0; // set resolution
    int height = 0; // set resolution
    int fps = 0; // set frame rate
    ResolutionCode resolution = 0; // snapshot at the largest resolution
};

Q_DECLARE_METATYPE(CommandRequest)

#endif
