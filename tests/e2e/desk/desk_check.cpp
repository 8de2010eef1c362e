// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// ostrel_desk_check ADDRESS [LANGUAGE]: runs the real main window on an X display with a window
// manager, connects to the module emulator at ADDRESS (a loopback "127.0.0.1:port"), lets the video
// window open, then opens the six tool windows one after another and switches the double view on
// and off. After each window is mapped it reads the frames the window manager really gave every
// window (from the X server, with xwininfo) and fails on a window that leaves the screen's work
// area, one that covers the main window, a tool window laid over another window while the screen
// had room to spare, and a remembered place not taken though it still fits. The video window must
// be a tool (utility) window kept above the main window. Exit status: the number of failures.
#include "advanced_ctrl.h"
#include "appsettings.h"
#include "gpio_ctrl.h"
#include "i2c_ctrl.h"
#include "language.h"
#include "mainwindow.h"
#include "placement.h"
#include "serial_ctrl.h"
#include "video_ctrl.h"
#include "videoability_view.h"
#include "videodisplay.h"
#include "window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

int failures = 0;

void fail(const QString &what)
{
    std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
    ++failures;
}

void note(const QString &what)
{
    std::printf("%s\n", qPrintable(what));
    std::fflush(stdout);
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The frame the window manager put around a window: the outermost of its ancestors below the
// root window, as the X server has it.
QRect realFrame(QWidget *w)
{
    qulonglong id = w->winId();
    const QRegularExpression parent(QStringLiteral("Parent window id: (0x[0-9a-f]+)( \\(the root window\\))?"));
    for (int depth = 0; depth < 8; ++depth) {
        const QRegularExpressionMatch m = parent.match(run(
            QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(id), QStringLiteral("-children") }));
        if (!m.hasMatch() || !m.captured(2).isEmpty())
            break;
        id = m.captured(1).toULongLong(nullptr, 16);
    }
    const QString info = run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(id) });
    auto field = [&](const char *name) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return re.match(info).captured(1).toInt();
    };
    const int border = field("Border width");
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width") + 2 * border,
        field("Height") + 2 * border);
}

// Mapped by the window manager and at rest for a moment.
QRect settledFrame(QWidget *w)
{
    QRect last;
    int still = 0;
    waitFor(
        [&] {
            if (!w->windowHandle() || !w->windowHandle()->isExposed())
                return false;
            const QRect now = realFrame(w);
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 3;
        },
        5000);
    return last;
}

struct Shown {
    QString name;
    QWidget *window;
    QRect frame;
};

// Is there a place for a frame of `size` in `area` clear of every rectangle in `others`?
bool roomFor(const QSize &size, const QRect &area, const QList<QRect> &others)
{
    for (int y = area.top(); y + size.height() <= area.bottom() + 1; y += 2)
        for (int x = area.left(); x + size.width() <= area.right() + 1; x += 2) {
            const QRect r(QPoint(x, y), size);
            if (std::none_of(others.begin(), others.end(), [&](const QRect &o) { return o.intersects(r); }))
                return true;
        }
    return false;
}

class Desk {
public:
    explicit Desk(MainWindow &w)
        : w(w)
    {
    }

    QRect area() const { return w.screen()->availableGeometry(); }

    // Checks a window the manager just mapped against those already on the desk.
    void arrived(const QString &name, QWidget *window, const QRect &saved, bool tool)
    {
        const QRect frame = settledFrame(window);
        note(
            QStringLiteral("%1: frame %2 (the program sees %3)").arg(name, text(frame), text(window->frameGeometry())));
        if (!area().contains(frame))
            fail(QStringLiteral("%1 at %2 is not wholly on the screen's work area %3")
                     .arg(name, text(frame), text(area())));
        const QRect main = shown.isEmpty() ? QRect() : shown.first().frame;
        if (!shown.isEmpty() && frame.intersects(main))
            fail(QStringLiteral("%1 at %2 covers the main window at %3").arg(name, text(frame), text(main)));
        QList<QRect> tools;
        QList<QRect> all;
        for (const Shown &s : shown) {
            all.append(s.frame);
            if (s.window != &w && s.window != widget<VideoDisplay>(&w, "VideoDisplay"))
                tools.append(s.frame);
        }
        if (tool) {
            QList<QRect> besideTools = tools;
            besideTools.append(main);
            for (const Shown &s : shown) {
                if (s.window == &w || !s.frame.intersects(frame))
                    continue;
                const bool overVideo = s.window == widget<VideoDisplay>(&w, "VideoDisplay");
                if (overVideo ? roomFor(frame.size(), area(), all) : roomFor(frame.size(), area(), besideTools))
                    fail(QStringLiteral("%1 at %2 covers %3 at %4 though the screen has room")
                             .arg(name, text(frame), s.name, text(s.frame)));
            }
        }
        // A remembered place that still fits is where the window opens.
        if (saved.isValid()) {
            const QMargins margins(window->geometry().left() - frame.left(), window->geometry().top() - frame.top(),
                frame.right() - window->geometry().right(), frame.bottom() - window->geometry().bottom());
            const QRect savedFrame = QRect(saved.topLeft(), window->size()).marginsAdded(margins);
            bool fits = area().contains(savedFrame) && (shown.isEmpty() || !savedFrame.intersects(main));
            if (tool)
                fits = fits && std::none_of(tools.begin(), tools.end(), [&](const QRect &t) {
                    return t.intersects(savedFrame);
                });
            if (fits && window->geometry().topLeft() != saved.topLeft())
                fail(QStringLiteral("%1 opened at %2, not at its remembered %3")
                         .arg(name, text(window->geometry()), text(saved)));
        }
        shown.append({ name, window, frame });
    }

    void gone(QWidget *window)
    {
        shown.erase(std::remove_if(shown.begin(), shown.end(), [&](const Shown &s) { return s.window == window; }),
            shown.end());
    }

    // Frames of the video window again after its size changed.
    void recheck(QWidget *window, const QString &name)
    {
        gone(window);
        arrived(name, window, QRect(), false);
    }

private:
    MainWindow &w;
    QList<Shown> shown;
};

// What X says about the video window: a utility window, transient for the main window.
void checkVideoIsToolOfMain(MainWindow &w)
{
    const QString id = QString::number(widget<VideoDisplay>(&w, "VideoDisplay")->winId());
    const QString props = run(QStringLiteral("xprop"),
        { QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("WM_TRANSIENT_FOR") });
    if (!props.contains(QLatin1String("_NET_WM_WINDOW_TYPE_UTILITY")))
        fail(QStringLiteral("the video window is not a utility window: %1").arg(props.trimmed()));
    const QRegularExpression transient(QStringLiteral("WM_TRANSIENT_FOR\\(WINDOW\\): window id # (0x[0-9a-f]+)"));
    const qulonglong to = transient.match(props).captured(1).toULongLong(nullptr, 16);
    if (to != w.winId())
        fail(QStringLiteral("the video window is not transient for the main window: %1").arg(props.trimmed()));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s ADDRESS [en|zh|none]\n", argv[0]);
        return 2;
    }
    const QString language = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("none");
    if (!installLanguage(language == QLatin1String("none") ? QString() : language))
        return 2;

    // What the last run left, read before the windows change it.
    QSettings settings = appsettings::store();
    auto saved = [&](const QString &key) { return settings.value(key).toRect(); };
    const QRect savedMain = saved(appsettings::windowKey(QStringLiteral("MainWindow"), "geometry"));
    const QRect savedVideo = saved(QLatin1String(appsettings::kVideoPlace));

    MainWindow w;
    Desk desk(w);
    note(QStringLiteral("screen work area %1").arg(text(w.screen()->availableGeometry())));
    w.findChild<QLineEdit *>(QStringLiteral("lineEdit_IP"))->setText(QString::fromLocal8Bit(argv[1]));
    w.show();
    desk.arrived(QStringLiteral("main window"), &w, savedMain, false);

    w.findChild<QPushButton *>(QStringLiteral("pushButton_Connect"))->click();
    if (!waitFor(
            [&] { return w.isConnected() && w.isVideoOn() && widget<VideoDisplay>(&w, "VideoDisplay")->isVisible(); },
            20000)) {
        fail(QStringLiteral("no video from %1").arg(QString::fromLocal8Bit(argv[1])));
        return failures;
    }
    VideoDisplay *video = widget<VideoDisplay>(&w, "VideoDisplay");
    desk.arrived(QStringLiteral("video window"), video, savedVideo, false);
    checkVideoIsToolOfMain(w);

    const QList<QWidget *> tools { widget<VideoAbiltiy_view>(&w, "VideoAbiltiy_view"),
        widget<video_ctrl>(&w, "video_ctrl"), widget<Advanced_ctrl>(&w, "Advanced_ctrl"),
        widget<Serial_Ctrl>(&w, "Serial_Ctrl"), widget<Gpio_Ctrl>(&w, "Gpio_Ctrl"), widget<I2C_Ctrl>(&w, "I2C_Ctrl") };
    for (int i = 0; i < tools.size(); ++i) {
        QWidget *tool = tools.at(i);
        const QRect remembered = saved(appsettings::windowKey(tool->objectName(), "geometry"));
        toolWindowActions(&w).at(i)->trigger();
        if (!waitFor([&] { return tool->isVisible(); }, 5000)) {
            fail(QStringLiteral("%1 did not open").arg(tool->objectName()));
            continue;
        }
        desk.arrived(tool->objectName(), tool, remembered, true);
    }

    // Both channels side by side: twice as wide, still on the screen and clear of the main window.
    video->doubleViewAction()->trigger();
    waitFor([] { return false; }, 300);
    desk.recheck(video, QStringLiteral("video window, double view"));
    video->doubleViewAction()->trigger();
    waitFor([] { return false; }, 300);
    desk.recheck(video, QStringLiteral("video window, single view"));

    for (int i = 0; i < tools.size(); ++i)
        toolWindowActions(&w).at(i)->trigger();
    w.findChild<QPushButton *>(QStringLiteral("pushButton_Connect"))->click();
    waitFor([&] { return !w.isConnected(); }, 10000);
    w.close();
    note(QStringLiteral("%1 failure(s)").arg(failures));
    return failures;
}
