// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Deliberate races of the kinds the program could have, one per argument. ThreadSanitizer must
// report each, with our frames on top, although every one of their stacks passes through Qt or
// Asio, as the program's threads, slots and I/O handlers do:
//   qthread  a QThread::run and a timer slot on the main thread;
//   asio     an Asio handler on the I/O thread and the thread that posted it;
//   queued   a decoder thread and the slot its signal reaches on the main thread, queued.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int shared = 0; // deliberately unguarded
long seen = 0;

// One writer and one reader per probe, named so that a report shows which probe it is.
__attribute__((noinline)) void qthreadWrite()
{
    ++shared;
}
__attribute__((noinline)) void qthreadPeek()
{
    seen += shared;
}
__attribute__((noinline)) void asioHandlerWrite()
{
    ++shared;
}
__attribute__((noinline)) void asioCallerPeek()
{
    seen += shared;
}
__attribute__((noinline)) void decoderWrite()
{
    ++shared;
}
__attribute__((noinline)) void slotPeek()
{
    seen += shared;
}

class RaceProbe : public QThread {
public:
    std::atomic<bool> stop { false };

    void run() override
    {
        while (!stop.load(std::memory_order_relaxed)) {
            qthreadWrite();
            QThread::usleep(200);
        }
    }
};

int qthreadRace(QCoreApplication &app)
{
    RaceProbe probe;
    probe.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app, [] { qthreadPeek(); });
    tick.start(5);
    QTimer::singleShot(500, &app, [&] {
        probe.stop = true;
        probe.wait();
        app.quit();
    });
    return app.exec();
}

int asioRace()
{
    asio::io_context io;
    auto guard = asio::make_work_guard(io);
    std::thread runner([&] { io.run(); });
    // The handler runs on the I/O thread, as the library's read and write handlers do; the thread
    // that posted it reads on, as a caller of the library does.
    asio::post(io, [] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) {
            asioHandlerWrite();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        asioCallerPeek();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    guard.reset();
    runner.join();
    return 0;
}

// A decoder-like thread that emits a signal per piece of work; the receiver lives on the main thread.
class DecoderProbe : public QThread {
    Q_OBJECT
public:
    std::atomic<bool> stop { false };
    void run() override
    {
        while (!stop.load(std::memory_order_relaxed)) {
            decoderWrite();
            emit decoded();
            QThread::usleep(500);
        }
    }
signals:
    void decoded();
};

class SlotProbe : public QObject {
    Q_OBJECT
public slots:
    void onDecoded() { slotPeek(); }
};

int queuedRace(QCoreApplication &app)
{
    DecoderProbe decoder;
    SlotProbe receiver;
    QObject::connect(&decoder, &DecoderProbe::decoded, &receiver, &SlotProbe::onDecoded, Qt::QueuedConnection);
    decoder.start();
    QTimer::singleShot(500, &app, [&] {
        decoder.stop = true;
        decoder.wait();
        app.quit();
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *kind = argc > 1 ? argv[1] : "";
    int rc = 2;
    if (!std::strcmp(kind, "qthread"))
        rc = qthreadRace(app);
    else if (!std::strcmp(kind, "asio"))
        rc = asioRace();
    else if (!std::strcmp(kind, "queued"))
        rc = queuedRace(app);
    else
        std::fprintf(stderr, "usage: %s qthread|asio|queued\n", argv[0]);
    std::printf("%s: peeked %ld\n", kind, seen);
    return rc;
}

#include "race_probe.moc"
