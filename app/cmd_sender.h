// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef CMD_SENDER_H
#define CMD_SENDER_H

#include "commandrequest.h"
#include "zoq_hox.h"

#include <QObject>

#include <atomic>

// Runs the blocking connection and stream commands on its own thread. Its slot is only ever
// reached through its thread's event queue, so the commands run one at a time, in the order they
// were asked, and their results leave in that order.
class CMD_Sender : public QObject {
    Q_OBJECT

public:
    // `handle` is the connection handle it shares with the window and the poll thread: read for
    // every command, replaced by a connect.
    explicit CMD_Sender(std::atomic<DeviceHandle> &handle);
    ~CMD_Sender() override;

signals:
    // A command ran: its code and the library's status.
    void commandFinished(int cmd, int ret);

public slots:
    void sendt_cmd_slot(const CommandRequest &request);

private:
    int run(const CommandRequest &request);

    std::atomic<DeviceHandle> &handle;
};

#endif
