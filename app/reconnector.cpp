// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "reconnector.h"

// A single-shot timer paces the retries: begin() only resets the state, waitForNext() or
// attemptFailed() starts the timer, and fire() emits attemptDue and holds waitForNext() off while
// the attempt runs.
Reconnector::Reconnector(QObject *parent, int intervalMs, qint64 giveUpMs)
    : QObject(parent)
    , giveUpMs(giveUpMs)
{
    timer.setSingleShot(true);
    timer.setInterval(intervalMs);
    connect(&timer, &QTimer::timeout, this, &Reconnector::fire);
}

void Reconnector::begin(const QString &address)
{
    target = address;
    attempts = 0;
    active = true;
    running = false;
    away.start();
    timer.stop();
}

void Reconnector::waitForNext()
{
    if (active && !running)
        timer.start();
}

void Reconnector::attemptFailed()
{
    running = false;
    if (active && !gaveUpAtLimit())
        timer.start();
}

void Reconnector::attemptSucceeded()
{
    running = false;
    active = false;
    timer.stop();
}

void Reconnector::stop()
{
    active = false;
    running = false;
    timer.stop();
}

bool Reconnector::gaveUpAtLimit()
{
    if (away.elapsed() < giveUpMs)
        return false;
    // Cleared before the signal, so a begin() called from a directly connected slot stays in
    // force.
    active = false;
    emit gaveUp(target, away.elapsed());
    return true;
}

void Reconnector::fire()
{
    if (!active || gaveUpAtLimit())
        return;
    // Set before the signal, as a directly connected slot may report the result at once.
    running = true;
    emit attemptDue(target, ++attempts);
}
