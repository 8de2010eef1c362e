// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The program's own window against a module on loopback, measured from inside: frames received,
// pictures painted, and the CPU of the GUI thread, of Qt's global thread pool, of the whole process
// and (given its process id) of the X server over the same interval.
//
//   bench_display --address 127.0.0.1:PORT [--seconds S] [--warmup S] [--xserver-pid PID]
//                 [--double] [--floor [--dispatch]]
//       prints one "key=value" line per figure.
//       --double: the window's double view, both channels (an emulator with --channel2).
//       --floor: not the program but the least a Qt program can do for the same pictures: frames
//       polled and decoded (by the same decoder, to the same size) off the GUI thread, and the GUI
//       thread only painting each picture on an opaque widget with no background.
//       --dispatch (with --floor): the floor with the program's dispatch: each frame polled on a
//       thread of its own, borrowed on the GUI thread and decoded on a decoder thread, as the
//       window's frames are; the least a Qt program does with that hand-off per frame.
//   bench_display --address 127.0.0.1:PORT --dump FILE --frames N
//       writes N received MJPEG frames back to back (an MJPEG stream other players read)
#include "displaygate.h"
#include "displaytarget.h"
#include "imagedecoder.h"
#include "mainwindow.h"
#include "videodisplay.h"
#include "zoq_hox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// CPU time of each thread of a process in nanoseconds, by thread id, with its name.
struct ThreadCpu {
    std::string name;
    double ns = 0;
    long wakes = 0; // voluntary context switches: each one a sleep, and then a wake
};

std::map<int, ThreadCpu> threadTimes(const QString &pid = QStringLiteral("self"))
{
    std::map<int, ThreadCpu> out;
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile sched(tasks.filePath(tid + QStringLiteral("/schedstat")));
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!sched.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        ThreadCpu t;
        t.ns = sched.readAll().split(' ').value(0).toDouble();
        t.name = comm.readAll().trimmed().toStdString();
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                t.wakes = line.mid(line.indexOf(':') + 1).trimmed().toLong();
        out[tid.toInt()] = t;
    }
    return out;
}

double processMs(const QString &pid)
{
    double ns = 0;
    for (const auto &[tid, t] : threadTimes(pid))
        ns += t.ns;
    return ns / 1e6;
}

// Counts the paints of the widgets it watches that draw a picture.
class PaintCounter : public QObject {
public:
    void watch(QWidget *w) { w->installEventFilter(this); }
    long count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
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

// The floor's window: keeps the newest picture and paints it, centred, with nothing else.
class FloorWidget : public QWidget {
public:
    FloorWidget()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void take(QImage *image)
    {
        picture = std::move(*image);
        delete image;
        const QRect at(QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2), picture.size());
        update(at);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2), picture);
    }

private:
    QImage picture;
};

// The floor's receiving side: polls the library on its own thread and decodes each frame there,
// or (dispatch) hands each polled event to the GUI thread, which borrows the frame and queues it
// to a decoder thread.
class FloorSource {
public:
    FloorSource(DeviceHandle h, FloorWidget *widget, QSize window, bool dispatch)
        : handle(h)
        , box(window)
        , viaGui(dispatch)
    {
        decoder.setDisplayTarget(&target);
        QObject::connect(
            &decoder, &ImageDecoder::imagetoDisplay, widget,
            [widget](QImage *image, int, int, int, int, int) { widget->take(image); }, Qt::QueuedConnection);
        if (viaGui) {
            decoderThread.setObjectName(QStringLiteral("Decoder1"));
            decoder.moveToThread(&decoderThread);
            decoderThread.start();
        }
        thread = std::thread([this] {
            pthread_setname_np(pthread_self(), viaGui ? "Poll" : "Poll+Decode");
            run();
        });
    }
    ~FloorSource()
    {
        running = false;
        thread.join();
        decoderThread.quit();
        decoderThread.wait();
    }
    std::atomic<int> received { 0 };

private:
    void run()
    {
        while (running) {
            int type = -1;
            if (ZOQ_HOX_Poll(handle, &type, 0, 250) != 0 || type != POLL_VIDEO_FRAME)
                continue;
            if (viaGui)
                QMetaObject::invokeMethod(
                    &gui, [this] { take(); }, Qt::QueuedConnection);
            else
                take();
        }
    }
    void take()
    {
        ZOQ_VIDEO_FRAME_S *f = nullptr;
        if (ZOQ_HOX_Video_RequestVideoData(handle, &f) != 0)
            return;
        ++received;
        const QSize source(int(f->resolution >> 16), int(f->resolution & 0xFFFF));
        target.setSize(int(f->channel), source.scaled(box, Qt::KeepAspectRatio));
        if (viaGui)
            QMetaObject::invokeMethod(
                &decoder, [this, f] { decoder.imageDecode(handle, f); }, Qt::QueuedConnection);
        else
            decoder.imageDecode(handle, f);
    }

    DeviceHandle handle;
    QSize box;
    const bool viaGui;
    DisplayTarget target;
    ImageDecoder decoder;
    QThread decoderThread;
    QObject gui; // lives on the GUI thread
    std::atomic<bool> running { true };
    std::thread thread;
};

struct Figures {
    double seconds = 0;
    long received = 0;
    long shown = 0;
    double guiMs = 0, poolMs = 0, otherMs = 0, processMs = 0, xMs = 0;
    std::map<std::string, double> byName; // every thread but the GUI thread, summed by name
    std::map<std::string, long> wakesByName; // the same for wakes, the GUI thread's under "GUI"
    long wakes = 0;
};

// Measures `seconds` of the running process (and the X server when its pid is given).
template <typename Received, typename Shown>
Figures measure(double seconds, const QString &xPid, Received received, Shown shown)
{
    const auto before = threadTimes();
    const double xBefore = xPid.isEmpty() ? 0 : processMs(xPid);
    const long shownBefore = shown();
    const long receivedBefore = received();
    QElapsedTimer wall;
    wall.start();
    spin(int(seconds * 1000));
    Figures f;
    f.seconds = wall.elapsed() / 1000.0;
    const auto after = threadTimes();
    f.xMs = xPid.isEmpty() ? 0 : processMs(xPid) - xBefore;
    f.shown = shown() - shownBefore;
    f.received = received() - receivedBefore;
    const int gui = int(getpid());
    for (const auto &[tid, t] : after) {
        const auto b = before.find(tid);
        const double ms = (t.ns - (b == before.end() ? 0 : b->second.ns)) / 1e6;
        f.processMs += ms;
        const long wakes = t.wakes - (b == before.end() ? 0 : b->second.wakes);
        f.wakes += wakes;
        f.wakesByName[tid == gui ? std::string("GUI") : t.name] += wakes;
        if (tid != gui)
            f.byName[t.name] += ms;
        if (tid == gui)
            f.guiMs += ms;
        else if (t.name.find("pooled") != std::string::npos)
            f.poolMs += ms;
        else
            f.otherMs += ms;
    }
    return f;
}

void print(const Figures &f)
{
    std::printf(
        "seconds=%.2f\nframes=%ld\nshown=%ld\nshown_per_s=%.2f\n", f.seconds, f.received, f.shown, f.shown / f.seconds);
    std::printf("gui_ms_per_frame=%.4f\n", f.received ? f.guiMs / double(f.received) : 0.0);
    std::printf("process_ms_per_shown=%.4f\n", f.shown ? f.processMs / double(f.shown) : 0.0);
    std::printf("with_x_ms_per_shown=%.4f\n", f.shown ? (f.processMs + f.xMs) / double(f.shown) : 0.0);
    std::printf(
        "pool_ms=%.3f\nother_threads_ms=%.3f\ncpu_ms=%.3f\nxserver_ms=%.3f\n", f.poolMs, f.otherMs, f.processMs, f.xMs);
    // Where the time goes: ms per shown picture of the GUI thread, of each other thread by name
    // (spaces dropped), and of the X server.
    if (f.shown) {
        const double n = double(f.shown);
        std::printf("share.GUI=%.4f\n", f.guiMs / n);
        for (const auto &[name, ms] : f.byName) {
            std::string key = name;
            key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
            if (ms / n >= 0.0005)
                std::printf("share.%s=%.4f\n", key.c_str(), ms / n);
        }
        std::printf("share.Xserver=%.4f\n", f.xMs / n);
        // Wakes per shown picture: on a virtual machine each costs tens of microseconds.
        std::printf("wakes_per_shown=%.3f\n", double(f.wakes) / n);
        for (const auto &[name, wakes] : f.wakesByName) {
            std::string key = name;
            key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
            if (wakes > 0)
                std::printf("wakes.%s=%.3f\n", key.c_str(), double(wakes) / n);
        }
    }
    std::fflush(stdout);
}

int runFloor(const QString &address, double warmup, double seconds, const QString &xPid, bool dispatch)
{
    DeviceHandle h = 0;
    if (ZOQ_HOX_ConnectDevice(&h, address.toLocal8Bit().constData()) != 0 || ZOQ_HOX_Video_Begin(h) != 0) {
        std::fprintf(stderr, "cannot stream from %s\n", qPrintable(address));
        return 1;
    }
    FloorWidget widget;
    widget.setGeometry(0, 50, 640, 480);
    widget.show();
    PaintCounter paints;
    paints.watch(&widget);
    Figures f;
    {
        FloorSource source(h, &widget, widget.size(), dispatch);
        spin(int(warmup * 1000));
        f = measure(
            seconds, xPid, [&] { return long(source.received.load()); }, [&] { return paints.count; });
    }
    print(f);
    ZOQ_HOX_Video_End(h);
    ZOQ_HOX_Disconnect(h);
    return 0;
}

int runWindow(const QString &address, double warmup, double seconds, const QString &xPid, bool doubleView)
{
    MainWindow w;
    w.show();
    w.findChild<QLineEdit *>(QStringLiteral("lineEdit_IP"))->setText(address);
    w.findChild<QCheckBox *>(QStringLiteral("checkBox_autostart"))->setChecked(true);
    w.findChild<QPushButton *>(QStringLiteral("pushButton_Connect"))->click();
    VideoDisplay *display = w.findChild<VideoDisplay *>(QStringLiteral("VideoDisplay"));
    if (!waitFor([&] { return w.isConnected() && w.isVideoOn() && display->isVisible(); }, 20000)) {
        std::fprintf(stderr, "no video from %s\n", qPrintable(address));
        return 1;
    }
    // The window's own size whatever place was remembered: the figures are for a 640x480 window.
    display->resize(640, 480);
    if (doubleView) // the view switch the window's menu and its (hidden) button both call
        display->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    PaintCounter paints;
    paints.watch(display->findChild<QLabel *>(QStringLiteral("label_Display")));
    paints.watch(display->findChild<QLabel *>(QStringLiteral("label_Display_2")));
    spin(int(warmup * 1000));
    std::fprintf(stderr, "video window %dx%d\n", display->width(), display->height());
    print(measure(
        seconds, xPid, [&] { return long(w.frameCounter()); }, [&] { return paints.count; }));
    w.findChild<QPushButton *>(QStringLiteral("pushButton_Connect"))->click();
    waitFor([&] { return !w.isConnected(); }, 10000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString address, dumpFile, xPid;
    double seconds = 20, warmup = 3;
    int frames = 150;
    bool floor = false, doubleView = false, dispatch = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (args[i] == QLatin1String("--floor"))
            floor = true;
        else if (args[i] == QLatin1String("--dispatch"))
            dispatch = true;
        else if (args[i] == QLatin1String("--double"))
            doubleView = true;
        else if (args[i] == QLatin1String("--address"))
            address = next, ++i;
        else if (args[i] == QLatin1String("--seconds"))
            seconds = next.toDouble(), ++i;
        else if (args[i] == QLatin1String("--warmup"))
            warmup = next.toDouble(), ++i;
        else if (args[i] == QLatin1String("--dump"))
            dumpFile = next, ++i;
        else if (args[i] == QLatin1String("--frames"))
            frames = next.toInt(), ++i;
        else if (args[i] == QLatin1String("--xserver-pid"))
            xPid = next, ++i;
    }
    if (address.isEmpty() || !address.startsWith(QLatin1String("127."))) {
        std::fprintf(stderr,
            "usage: %s --address 127.0.0.1:PORT [--seconds S] [--warmup S] [--xserver-pid PID] [--double] "
            "[--floor [--dispatch]]\n",
            argv[0]);
        return 2;
    }
    if (!dumpFile.isEmpty())
        return dump(address, dumpFile, frames);
    if (floor)
        return runFloor(address, warmup, seconds, xPid, dispatch);
    return runWindow(address, warmup, seconds, xPid, doubleView);
}
