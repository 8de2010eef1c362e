// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A QThread::run and a slot on the GUI thread touch one plain integer with nothing between them.
// ThreadSanitizer must report it: both stacks pass through Qt, as every thread and event-loop
// stack of the program does.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>

class RaceProbe : public QThread {
public:
    int shared = 0; // deliberately unguarded
    std::atomic<bool> stop { false };

    void run() override
    {
        while (!stop.load(std::memory_order_relaxed)) {
            ++shared;
            QThread::usleep(200);
        }
    }

    __attribute__((noinline)) void peek() { seen += shared; }
    long seen = 0;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RaceProbe probe;
    probe.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app, [&probe] { probe.peek(); });
    tick.start(5);
    QTimer::singleShot(500, &app, [&] {
        probe.stop = true;
        probe.wait();
        app.quit();
    });
    app.exec();
    std::printf("peeked %ld\n", probe.seen);
    return 0;
}
