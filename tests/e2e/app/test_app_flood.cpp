// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The main window under a flood of change notices from the module emulator, over loopback only:
// the window keeps answering, its memory stays flat and the video keeps being shown.
//
// OSTREL_FLOOD_SECONDS sets how long the flood is measured (10 by default).
#include "emulator_process.h"
#include "mainwindow.h"
#include "videodisplay.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Resident memory of this process, from the kernel's own count.
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields[1].toLongLong() * 4096;
}

// Counts the paints of one widget: a picture set on the video label is shown when it is painted.
class PaintCounter : public QObject {
public:
    std::atomic<int> paints { 0 };

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// From another thread, posts a probe to the GUI thread every 20 ms and keeps the longest time one
// waited before it ran: how long the window could not have answered the operator.
class StallProbe {
public:
    explicit StallProbe(QObject *guiObject)
        : target(guiObject)
    {
    }
    ~StallProbe() { stop(); }

    void start()
    {
        running = true;
        worker = std::thread([this] {
            while (running) {
                if (!waiting.exchange(true)) {
                    const auto posted = std::chrono::steady_clock::now();
                    QMetaObject::invokeMethod(
                        target,
                        [this, posted] {
                            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - posted)
                                                .count();
                            worst = std::max<qint64>(worst, ms);
                            waiting = false;
                        },
                        Qt::QueuedConnection);
                    lastPost = posted;
                } else {
                    // A probe still unanswered counts for as long as it has been waiting.
                    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - lastPost)
                                        .count();
                    worst = std::max<qint64>(worst, ms);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    void stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
    }
    // Longest wait so far, in milliseconds.
    qint64 worstMs() const { return worst; }

private:
    QObject *target;
    std::thread worker;
    std::atomic<bool> running { false };
    std::atomic<bool> waiting { false };
    std::atomic<qint64> worst { 0 };
    std::chrono::steady_clock::time_point lastPost;
};

struct Run {
    int paints = 0;
    int frames = 0;
    qint64 worstStallMs = 0;
    qint64 rssGrowth = 0; // at the end, against the start
    qint64 rssLateGrowth = 0; // over the second half alone: a leak keeps growing there
    QList<qint64> rssSeries; // every 5 s, MiB
};

} // namespace

class TestAppFlood : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString startDir;

    static int floodSeconds()
    {
        bool ok = false;
        const int s = qEnvironmentVariableIntValue("OSTREL_FLOOD_SECONDS", &ok);
        return ok && s > 0 ? s : 10;
    }

    // Connects a fresh window to a fresh emulator, lets video settle, then measures for `seconds`.
    static bool measure(const QStringList &emulatorArgs, int seconds, Run &out)
    {
        EmulatorProcess emu(emulatorArgs);
        if (!emu.start())
            return false;
        auto window = std::make_unique<MainWindow>();
        window->show();
        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(emu.address());
        widget<QCheckBox>(window.get(), "checkBox_autostart")->setChecked(true);
        widget<QPushButton>(window.get(), "pushButton_Connect")->click();
        if (!QTest::qWaitFor([&] { return window->isConnected() && window->isVideoOn(); }, 20000))
            return false;
        if (!QTest::qWaitFor([&] { return widget<VideoDisplay>(window, "VideoDisplay")->isVisible(); }, 20000))
            return false;
        PaintCounter counter;
        widget<QLabel>(widget<VideoDisplay>(window, "VideoDisplay"), "label_Display")->installEventFilter(&counter);
        // The first seconds fill the library's queues and the allocator's pools.
        QTest::qWait(3000);

        StallProbe probe(window.get());
        const qint64 rssBefore = residentBytes();
        const int paintsBefore = counter.paints;
        const int framesBefore = window->frameCounter();
        probe.start();
        qint64 rssHalf = rssBefore;
        for (int waited = 0; waited < seconds;) {
            const int step = std::min(5, seconds - waited);
            QTest::qWait(step * 1000);
            waited += step;
            const qint64 rss = residentBytes();
            out.rssSeries << rss / 1048576;
            if (waited <= seconds / 2)
                rssHalf = rss;
        }
        probe.stop();
        out.paints = counter.paints - paintsBefore;
        out.frames = window->frameCounter() - framesBefore;
        out.worstStallMs = probe.worstMs();
        const qint64 rssAfter = residentBytes();
        out.rssGrowth = rssAfter - rssBefore;
        out.rssLateGrowth = rssAfter - rssHalf;

        auto *button = widget<QPushButton>(window.get(), "pushButton_Connect");
        button->click();
        const bool down = QTest::qWaitFor([&] { return !window->isConnected() && button->isEnabled(); }, 20000);
        window.reset();
        return down;
    }

private slots:
    void init()
    {
        startDir = QDir::currentPath();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(dir->path()));
    }
    void cleanup()
    {
        QDir::setCurrent(startDir);
        dir.reset();
    }

    void noticeFloodKeepsTheWindowAnswering()
    {
        const int seconds = floodSeconds();
        Run quiet;
        QVERIFY(measure({}, std::min(seconds, 5), quiet));
        Run flood;
        QVERIFY(measure({ "--event-burst", "1000", "--event-burst-interval", "200" }, seconds, flood));
        QTRY_COMPARE_WITH_TIMEOUT(ZOQ_HOX_LentRecordCount(), 0, 5000);

        const double quietRate = double(quiet.paints) / std::min(seconds, 5);
        const double floodRate = double(flood.paints) / seconds;
        QStringList series;
        for (qint64 mib : flood.rssSeries)
            series << QString::number(mib);
        qInfo("quiet: %d paints, %d frames; flood over %d s: %d paints, %d frames, worst stall %lld ms, "
              "RSS growth %.1f MiB (second half %.1f MiB; every 5 s: %s MiB), shown %.0f %% of the quiet rate",
            quiet.paints, quiet.frames, seconds, flood.paints, flood.frames, flood.worstStallMs,
            flood.rssGrowth / 1048576.0, flood.rssLateGrowth / 1048576.0, qPrintable(series.join(' ')),
            quietRate > 0 ? 100.0 * floodRate / quietRate : 0.0);

        QVERIFY(quiet.paints > 0);
        // The flood used to hold the window for minutes; a loaded test machine adds its own pauses,
        // so the bound here is wider than the quarter second the window keeps on a quiet one.
        QVERIFY2(flood.worstStallMs <= 1000, qPrintable(QString::number(flood.worstStallMs)));
        QVERIFY2(flood.rssGrowth <= 20 * 1048576LL, qPrintable(QString::number(flood.rssGrowth)));
        QVERIFY2(floodRate >= 0.5 * quietRate, qPrintable(QString::number(floodRate / quietRate)));
    }
};

QTEST_MAIN(TestAppFlood)
#include "test_app_flood.moc"
