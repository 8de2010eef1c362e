// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The program's window against a module on loopback for a long time, with video, audio and a
// recording on, sampled from inside every interval:
//   ostrel_soak --address 127.0.0.1:PORT --minutes M [--interval S]
// One line per sample: seconds, resident set (KiB), records on loan from the library, frames
// received and pictures shown per second, and the median and 99th percentile of capture-to-screen
// latency (ms) over the interval.
#include "mainwindow.h"
#include "zoq_hox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes the number from a line such as "VmRSS:   51234 kB": mid(6) cuts off the label, and the
// first word of the rest is 51234. Gives -1 where the file or the line does not exist, as on
// systems without Linux's /proc.
long rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Runs an event loop instead of sleeping, because the window lives on this thread and would stop
// receiving and painting.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tests the condition before the time, so one that already holds returns at once. It looks again
// about every 50 ms and can overrun the limit by about one such step.
template <typename F> bool waitFor(F f, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!f()) {
        if (t.elapsed() > ms)
            return false;
        spin(50);
    }
    return true;
}

// Takes a copy, as sorting would reorder the caller's samples. Of 10 values, 0.5 picks index 5 and
// 0.99 picks index 9; the limit to the last index matters for p = 1. An interval without pictures
// gives 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size())))];
}

} // namespace

// Brings the window up to video, audio and recording, then alternates between letting it run for
// an interval and printing one sample. Returns 2 for a missing or non-loopback address, and 1 if
// the start fails or any sample finds the link or the recording stopped.
int main(int argc, char **argv)
{
    // The window logs one line per painted picture; the latencies come from there.
    QTemporaryDir logDir;
    const QString perfPath = logDir.filePath(QStringLiteral("perf.log"));
    // Set before the window exists, so the path is in place whenever it is looked up.
    qputenv("OSTREL_PERF_LOG", perfPath.toLocal8Bit());
    QApplication app(argc, argv);
    QString address;
    double minutes = 30, interval = 30;
    const QStringList args = app.arguments();
    // Options are read in pairs; a last one without a value is ignored, and so are unknown names.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--address"))
            address = args[i + 1];
        else if (args[i] == QLatin1String("--minutes"))
            minutes = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--interval"))
            interval = args[i + 1].toDouble();
    }
    if (!address.startsWith(QLatin1String("127."))) {
        std::fprintf(stderr, "usage: %s --address 127.0.0.1:PORT [--minutes M] [--interval S]\n", argv[0]);
        return 2;
    }

    MainWindow w;
    w.show();
    w.findChild<QLineEdit *>(QStringLiteral("lineEdit_IP"))->setText(address);
    w.findChild<QCheckBox *>(QStringLiteral("checkBox_autostart"))->setChecked(true);
    w.findChild<QPushButton *>(QStringLiteral("pushButton_Connect"))->click();
    if (!waitFor([&] { return w.isConnected() && w.isVideoOn() && w.frameCounter() > 10; }, 30000)) {
        std::fprintf(stderr, "no video from %s\n", qPrintable(address));
        return 1;
    }
    w.findChild<QPushButton *>(QStringLiteral("pushButton_diglog_audio"))->click();
    w.findChild<QPushButton *>(QStringLiteral("pushButton_record"))->click();
    if (!waitFor([&] { return w.isAudioOn() && w.isRecording(); }, 10000)) {
        std::fprintf(stderr, "audio %d, recording %d\n", int(w.isAudioOn()), int(w.isRecording()));
        return 1;
    }
    std::printf("# address %s, audio on, recording to %s\n", qPrintable(address),
        qPrintable(QDir::current().absoluteFilePath(QStringLiteral("record"))));
    std::printf("# %6s %9s %5s %8s %8s %9s %9s\n", "s", "rss_KiB", "lent", "recv/s", "shown/s", "lat_p50", "lat_p99");
    std::fflush(stdout);

    QFile perf(perfPath);
    perf.open(QIODevice::ReadOnly);
    QElapsedTimer clock;
    clock.start();
    // The baseline is taken after the start-up, so frames received until now do not raise the
    // first rate.
    int framesBefore = w.frameCounter();
    double last = 0;
    int failures = 0;
    // Checked only between samples, so the run can last up to about one interval longer than
    // asked.
    while (clock.elapsed() < qint64(minutes * 60000)) {
        spin(int(interval * 1000));
        const double now = double(clock.elapsed()) / 1000.0;
        std::vector<double> latency;
        // The file stays open and keeps its position, so each pass picks up only the lines added
        // since the last one.
        while (perf.canReadLine() || !perf.atEnd()) {
            const QByteArray line = perf.readLine();
            if (line.isEmpty())
                break;
            if (line.startsWith('#'))
                continue;
            // The latency is the fourth column; shorter lines count neither as a picture nor as a
            // latency.
            const QList<QByteArray> cols = line.simplified().split(' ');
            if (cols.size() >= 4)
                latency.push_back(cols[3].toDouble());
        }
        const int frames = w.frameCounter();
        // Rates use the time that really passed: 755 frames in 30.2 s are 25.0 per second,
        // whatever the nominal interval.
        const double span = now - last;
        std::printf("  %6.0f %9ld %5d %8.1f %8.1f %9.1f %9.1f\n", now, rssKiB(), ZOQ_HOX_LentRecordCount(),
            (frames - framesBefore) / span, double(latency.size()) / span, percentile(latency, 0.5),
            percentile(latency, 0.99));
        std::fflush(stdout);
        framesBefore = frames;
        last = now;
        // A stopped link is counted but does not end the run, so the later samples still show how
        // memory and lent records develop.
        if (!w.isConnected() || !w.isRecording())
            ++failures;
    }
    // The recording is ended before the link is taken down, and the lent count is printed after
    // the wait for the disconnect.
    w.findChild<QPushButton *>(QStringLiteral("pushButton_record"))->click();
    w.findChild<QPushButton *>(QStringLiteral("pushButton_Connect"))->click();
    waitFor([&] { return !w.isConnected(); }, 10000);
    std::printf(
        "# end: lent %d, %s\n", ZOQ_HOX_LentRecordCount(), failures ? "the link or the recording stopped" : "ok");
    return failures ? 1 : 0;
}
