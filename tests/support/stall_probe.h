// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Measures how long the GUI thread's event loop is held up: a timer ticks every 10 ms, and a late
// tick is a stall.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class StallProbe : public QObject {
public:
    StallProbe()
    {
        connect(&timer, &QTimer::timeout, this, [this] { tick(); });
        timer.setTimerType(Qt::PreciseTimer);
        timer.start(10);
        clock.start();
        last = clock.elapsed();
    }
    qint64 longestMs = 0;
    qint64 stalledMs = 0; // every gap beyond 50 ms, added up

private:
    void tick()
    {
        const qint64 now = clock.elapsed();
        const qint64 gap = now - last;
        last = now;
        longestMs = std::max(longestMs, gap);
        if (gap > 50)
            stalledMs += gap;
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
};
