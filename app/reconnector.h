// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef RECONNECTOR_H
#define RECONNECTOR_H

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

// When a module is lost: asks for a connect to the same address every interval until one
// succeeds, the operator takes over, or the time limit passes. It never connects itself; the
// main window runs each attempt on the command worker, so nothing here blocks.
class Reconnector : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 2000;
    static constexpr qint64 kGiveUpMs = 10 * 60 * 1000;

    explicit Reconnector(QObject *parent = nullptr, int intervalMs = kIntervalMs, qint64 giveUpMs = kGiveUpMs);

    // The module at `address` was lost; attempts start one interval after waitForNext().
    void begin(const QString &address);
    // The next attempt is due one interval from now (after the disconnect, after a failure).
    void waitForNext();
    // An attempt's result. A failure schedules the next attempt or gives up.
    void attemptFailed();
    void attemptSucceeded();
    // The operator connected or disconnected by hand, or switched the feature off.
    void stop();

    bool isActive() const { return active; }
    bool isAttemptRunning() const { return running; }
    int attempt() const { return attempts; }
    QString address() const { return target; }
    // Since the module was lost.
    qint64 awayMs() const { return away.isValid() ? away.elapsed() : 0; }

signals:
    // Connect to `address` now; answer with attemptFailed() or attemptSucceeded().
    void attemptDue(const QString &address, int attempt);
    void gaveUp(const QString &address, qint64 awayMs);

private:
    void fire();
    // Past the time limit: stops and says so.
    bool gaveUpAtLimit();

    QTimer timer;
    QElapsedTimer away;
    QString target;
    int attempts = 0;
    bool active = false;
    bool running = false;
    const qint64 giveUpMs;
};

#endif
