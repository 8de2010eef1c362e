// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef CMD_SENDER_H
#define CMD_SENDER_H

#include "commandrequest.h"

#include <QMutex>
#include <QObject>

class MainWindow;

// Runs the blocking connection and stream commands one at a time on its own thread.
class CMD_Sender : public QObject {
    Q_OBJECT

public:
    explicit CMD_Sender(MainWindow *window);
    ~CMD_Sender() override;

public slots:
    void sendt_cmd_slot(const CommandRequest &request);

private:
    int run(const CommandRequest &request);

    QMutex mutex;
    MainWindow *window;
};

#endif
