// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The program's own window against a module on loopback, measured from inside: frames received,
// pictures shown, and the CPU of the GUI thread, of Qt's global thread pool and of the whole process.
//
//   bench_display --address 127.0.0.1:PORT [--seconds S] [--warmup S]
//       prints one "key=value" line per figure
//   bench_display --address 127.0.0.1:PORT --dump FILE --frames N
//       writes N received MJPEG frames back to back (an MJPEG stream other players read)
#include "mainwindow.h"
#include "videodisplay.h"
#include "zoq_hox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// CPU time of each thread of this process in nanoseconds, by thread id, with its name.
struct ThreadCpu {
    std::string name;
    double ns = 0;
};

std::map<int, ThreadCpu> threadTimes()
{
    std::map<int, ThreadCpu> out;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile sched(tasks.filePath(tid + QStringLiteral("/schedstat")));
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!sched.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        ThreadCpu t;
        t.ns = sched.readAll().split(' ').value(0).toDouble();
        t.name = comm.readAll().trimmed().toStdString();
        out[tid.toInt()] = t;
    }
    return out;
}

// Counts pictures queued to the display window (one queued call per decoded picture).
class DrawCounter : public QObject {
public:
    explicit DrawCounter(QObject *target) { target->installEventFilter(this); }
    long count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
};

// Runs the event loop (sleeping while idle) for ms milliseconds.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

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

int dump(const QString &address, const QString &file, int frames)
{
    DeviceHandle h = 0;
    if (ZOQ_HOX_ConnectDevice(&h, address.toLocal8Bit().constData()) != 0 || ZOQ_HOX_Video_Begin(h) != 0) {
        std::fprintf(stderr, "cannot stream from %s\n", qPrintable(address));
        return 1;
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    int written = 0;
    while (written < frames) {
        int type = -1;
        if (ZOQ_HOX_Poll(h, &type, 0, 250) != 0 || type != POLL_VIDEO_FRAME)
            continue;
        ZOQ_VIDEO_FRAME_S *f = nullptr;
        if (ZOQ_HOX_Video_RequestVideoData(h, &f) != 0)
            continue;
        if (f->format == ZOQ_FORMAT_MJPEG) {
            out.write(reinterpret_cast<const char *>(f->data), f->length);
            ++written;
        }
        ZOQ_HOX_Video_ReleaseVideoData(h, f);
    }
    ZOQ_HOX_Video_End(h);
    ZOQ_HOX_Disconnect(h);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString address, dumpFile;
    double seconds = 20, warmup = 3;
    int frames = 150;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--address"))
            address = args[i + 1];
        else if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--warmup"))
            warmup = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--dump"))
            dumpFile = args[i + 1];
        else if (args[i] == QLatin1String("--frames"))
            frames = args[i + 1].toInt();
    }
    if (address.isEmpty() || !address.startsWith(QLatin1String("127."))) {
        std::fprintf(stderr, "usage: %s --address 127.0.0.1:PORT [--seconds S] [--warmup S]\n", argv[0]);
        return 2;
    }
    if (!dumpFile.isEmpty())
        return dump(address, dumpFile, frames);

    MainWindow w;
    w.show();
    w.findChild<QLineEdit *>(QStringLiteral("lineEdit_IP"))->setText(address);
    w.findChild<QCheckBox *>(QStringLiteral("checkBox_autostart"))->setChecked(true);
    w.findChild<QPushButton *>(QStringLiteral("pushButton_Connect"))->click();
    if (!waitFor([&] { return w.isConnected() && w.isVideoOn(); }, 20000)) {
        std::fprintf(stderr, "no video from %s\n", qPrintable(address));
        return 1;
    }
    DrawCounter shown(w.videoDisplay());
    spin(int(warmup * 1000));

    const auto before = threadTimes();
    const long shownBefore = shown.count;
    const int framesBefore = w.frameCounter();
    QElapsedTimer wall;
    wall.start();
    spin(int(seconds * 1000));
    const double elapsed = wall.elapsed() / 1000.0;
    const auto after = threadTimes();
    double processMs = 0;
    const long pictures = shown.count - shownBefore;
    const int received = w.frameCounter() - framesBefore;

    double guiMs = 0, poolMs = 0, otherMs = 0;
    const int gui = int(getpid());
    for (const auto &[tid, t] : after) {
        const auto b = before.find(tid);
        const double ms = (t.ns - (b == before.end() ? 0 : b->second.ns)) / 1e6;
        processMs += ms;
        if (tid == gui)
            guiMs += ms;
        else if (t.name.find("pooled") != std::string::npos)
            poolMs += ms;
        else
            otherMs += ms;
    }
    std::printf(
        "seconds=%.2f\nframes=%d\nshown=%ld\nshown_per_s=%.2f\n", elapsed, received, pictures, pictures / elapsed);
    std::printf("gui_ms_per_frame=%.4f\n", received ? guiMs / received : 0.0);
    std::printf("process_ms_per_shown=%.4f\n", pictures ? processMs / double(pictures) : 0.0);
    std::printf("pool_ms=%.3f\nother_threads_ms=%.3f\ncpu_ms=%.3f\n", poolMs, otherMs, processMs);
    std::fflush(stdout);
    w.findChild<QPushButton *>(QStringLiteral("pushButton_Connect"))->click();
    waitFor([&] { return !w.isConnected(); }, 10000);
    return 0;
}
