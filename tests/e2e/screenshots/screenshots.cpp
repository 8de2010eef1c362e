// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// ostrel_screenshots ADDRESS OUTDIR [LANGUAGE]: connects the real main window to the module
// emulator at ADDRESS (a loopback "127.0.0.1:port") in LANGUAGE (en, zh or none), opens every
// tool window from its menu entry and shortcut, and saves a PNG of each window and of the screen.
// With OSTREL_WINDOW_MANAGER set (a window manager runs on the display) full screen is entered
// and left with real X input through xdotool and must be granted by the window manager.
#include "advanced_ctrl.h"
#include "gpio_ctrl.h"
#include "i2c_ctrl.h"
#include "language.h"
#include "mainwindow.h"
#include "serial_ctrl.h"
#include "video_ctrl.h"
#include "videoability_view.h"
#include "videodisplay.h"
#include "window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

QString outDir;
int failures = 0;
bool windowManager = false;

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

void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

void fail(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    ++failures;
}

void save(const QPixmap &p, const char *name)
{
    const QString path = QDir(outDir).filePath(QString::fromLatin1(name) + ".png");
    if (p.isNull() || !p.save(path)) {
        fail(QStringLiteral("could not save ") + path);
        return;
    }
    std::printf("%s %dx%d\n", qPrintable(path), p.width(), p.height());
}

void saveScreen(const char *name)
{
    save(QGuiApplication::primaryScreen()->grabWindow(0), name);
}

template <typename T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

// Real X input, so that the window manager sees what an operator does.
bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Opens a tool window from its menu entry (even entries) or its shortcut (odd ones), pictures it
// and closes it again the other way.
void shootTool(MainWindow &w, int index, QWidget *tool, const char *name, const std::function<void()> &use = {})
{
    QAction *action = toolWindowActions(&w).value(index);
    if (!action || !action->isEnabled()) {
        fail(QStringLiteral("%1: no enabled action").arg(QLatin1String(name)));
        return;
    }
    if (index % 2 == 0 || !windowManager) {
        action->trigger();
    } else {
        w.raise();
        w.activateWindow();
        waitFor([&] { return QApplication::activeWindow() == &w; }, 2000);
        xdotool({ "key", QStringLiteral("ctrl+%1").arg(index + 1) });
    }
    if (!waitFor([&] { return tool->isVisible(); }, 5000)) {
        fail(QStringLiteral("%1 did not open").arg(QLatin1String(name)));
        return;
    }
    tool->raise();
    if (use)
        use();
    settle(600);
    save(tool->grab(), name);
    action->trigger();
    waitFor([&] { return tool->isHidden(); }, 5000);
    settle(100);
}

void doubleClick(VideoDisplay *display)
{
    const QPoint inside = display->mapToGlobal(QPoint(display->width() / 2, display->height() / 2));
    if (windowManager) {
        xdotool({ "mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "--repeat", "2",
            "--delay", "60", "1" });
        return;
    }
    const QPointF local(display->width() / 2, display->height() / 2);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, local, inside, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(display, &dbl);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s ADDRESS OUTDIR [en|zh|none]\n", argv[0]);
        return 2;
    }
    const QString address = QString::fromLocal8Bit(argv[1]);
    outDir = QString::fromLocal8Bit(argv[2]);
    const QString language = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("none");
    windowManager = !qEnvironmentVariableIsEmpty("OSTREL_WINDOW_MANAGER");
    QDir().mkpath(outDir);
    if (!installLanguage(language == QLatin1String("none") ? QString() : language)) {
        std::fprintf(stderr, "no translation %s\n", argv[3]);
        return 2;
    }

    MainWindow w;
    child<QLineEdit>(&w, "lineEdit_IP")->setText(address);
    w.show();
    settle(1500); // let discovery list the module
    save(w.grab(), "01-main-disconnected");

    child<QPushButton>(&w, "pushButton_Connect")->click();
    settle(50);
    save(w.grab(), "02-main-connecting");
    if (!waitFor([&] { return w.isConnected() && w.isVideoOn(); }, 15000)) {
        std::fprintf(stderr, "no connection to %s\n", argv[1]);
        return 1;
    }
    VideoDisplay *display = widget<VideoDisplay>(&w, "VideoDisplay");
    if (!waitFor([&] { return display->isVisible() && !display->shownPicture(1).isNull(); }, 15000)) {
        std::fprintf(stderr, "no video\n");
        return 1;
    }
    settle(1500);
    if (display->frameGeometry().intersects(w.frameGeometry()))
        fail(QStringLiteral("the video window covers the main window"));
    save(w.grab(), "03-main-connected");
    save(display->grab(), "04-video-display");
    saveScreen("05-screen-connected");

    // The context menu, opened by a right click on the title row.
    const QPoint onTitle = child<QLabel>(&w, "label_title")->mapToGlobal(QPoint(100, 10));
    QMenu *menu = contextMenu(&w);
    if (windowManager) {
        xdotool({ "mousemove", QString::number(onTitle.x()), QString::number(onTitle.y()), "click", "3" });
    } else {
        for (auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            QMouseEvent e(type, w.mapFromGlobal(onTitle), onTitle, Qt::RightButton,
                type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&w, &e);
        }
    }
    if (waitFor([&] { return menu->isVisible(); }, 5000)) {
        settle(400);
        saveScreen("06-screen-context-menu");
        menu->hide();
    } else {
        fail(QStringLiteral("the context menu did not open"));
    }

    shootTool(w, 3, widget<Serial_Ctrl>(&w, "Serial_Ctrl"), "07-serial", [&] {
        auto *send = child<QPlainTextEdit>(widget<Serial_Ctrl>(&w, "Serial_Ctrl"), "plainTextEdit_send");
        send->setPlainText(QStringLiteral("hello from Ostrel"));
        child<QPushButton>(widget<Serial_Ctrl>(&w, "Serial_Ctrl"), "pushButton_serial_send")->click();
        waitFor(
            [&] {
                return !child<QPlainTextEdit>(widget<Serial_Ctrl>(&w, "Serial_Ctrl"), "plainTextEdit_recv")
                            ->toPlainText()
                            .isEmpty();
            },
            5000);
    });
    shootTool(w, 1, widget<video_ctrl>(&w, "video_ctrl"), "08-camera-controls");
    shootTool(w, 4, widget<Gpio_Ctrl>(&w, "Gpio_Ctrl"), "09-gpio",
        [&] { child<QCheckBox>(widget<Gpio_Ctrl>(&w, "Gpio_Ctrl"), "checkBox_GPIO2")->click(); });
    shootTool(w, 5, widget<I2C_Ctrl>(&w, "I2C_Ctrl"), "10-i2c", [&] {
        child<QLineEdit>(widget<I2C_Ctrl>(&w, "I2C_Ctrl"), "lineEdit_address")->setText(QStringLiteral("50"));
        child<QLineEdit>(widget<I2C_Ctrl>(&w, "I2C_Ctrl"), "lineEdit_readbits")->setText(QStringLiteral("8"));
        child<QPushButton>(widget<I2C_Ctrl>(&w, "I2C_Ctrl"), "pushButton_read")->click();
    });
    shootTool(w, 0, widget<VideoAbiltiy_view>(&w, "VideoAbiltiy_view"), "11-capabilities");
    shootTool(w, 2, widget<Advanced_ctrl>(&w, "Advanced_ctrl"), "12-advanced");

    // Every tool window open at once: each beside the main window, clear of the others where the
    // screen has room.
    for (QAction *a : toolWindowActions(&w))
        a->trigger();
    settle(1500);
    saveScreen("19-screen-all-tools");
    for (QAction *a : toolWindowActions(&w))
        a->trigger();
    settle(300);

    // The video window's menu, by a right click on the picture, and the double view from it:
    // both channels side by side (the emulator sends a second one).
    const QPoint onVideo = display->mapToGlobal(QPoint(display->width() / 3, display->height() / 3));
    QMenu *videoMenu = display->contextMenu();
    if (windowManager) {
        xdotool({ "mousemove", QString::number(onVideo.x()), QString::number(onVideo.y()), "click", "3" });
    } else {
        for (auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            QMouseEvent e(type, display->mapFromGlobal(onVideo), onVideo, Qt::RightButton,
                type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(display, &e);
        }
    }
    if (waitFor([&] { return videoMenu->isVisible(); }, 5000)) {
        settle(400);
        saveScreen("20-screen-video-menu");
        videoMenu->hide();
    } else {
        fail(QStringLiteral("the video window's menu did not open"));
    }
    display->doubleViewAction()->trigger();
    if (!waitFor([&] { return !display->shownPicture(2).isNull() && !display->shownPicture(1).isNull(); }, 10000))
        fail(QStringLiteral("the double view does not show both channels"));
    settle(1000);
    save(display->grab(), "21-double-view");
    saveScreen("22-screen-double-view");
    display->doubleViewAction()->trigger();
    settle(800);

    // Recording: its time and size after the video window's title and in the status line.
    child<QPushButton>(&w, "pushButton_record")->click();
    settle(2500);
    save(w.grab(), "13-main-recording");
    saveScreen("14-screen-recording");
    child<QPushButton>(&w, "pushButton_record")->click();
    child<QPushButton>(&w, "pushButton_snap")->click();
    settle(800);
    save(w.grab(), "15-main-snapshot");

    // Full screen by a double click, left by Esc.
    display->raise();
    display->activateWindow();
    settle(300);
    doubleClick(display);
    const QRect screenRect = display->screen()->geometry();
    auto isFull = [&] { return display->isFullScreen() && display->geometry() == screenRect; };
    // On a busy machine the two clicks may arrive too far apart to be a double click: once more.
    if (!waitFor(isFull, 5000) && !display->isFullScreen())
        doubleClick(display);
    const bool full = waitFor(isFull, 10000);
    if (!full) {
        if (windowManager)
            fail(QStringLiteral("the window manager did not grant full screen: %1,%2 %3x%4")
                     .arg(display->x())
                     .arg(display->y())
                     .arg(display->width())
                     .arg(display->height()));
        // Without a window manager nobody applies the full-screen geometry: do it as one would.
        else
            display->setGeometry(screenRect);
    }
    const QSize fitted = QSize(640, 480).scaled(screenRect.size(), Qt::KeepAspectRatio);
    if (!waitFor([&] { return display->shownPicture(1).size() == fitted; }, 10000))
        fail(QStringLiteral("full-screen picture %1x%2, not %3x%4")
                 .arg(display->shownPicture(1).width())
                 .arg(display->shownPicture(1).height())
                 .arg(fitted.width())
                 .arg(fitted.height()));
    settle(800);
    save(display->grab(), "16-full-screen");
    saveScreen("17-screen-full-screen");
    if (windowManager)
        xdotool({ "key", "Escape" });
    else {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(display, &esc);
    }
    if (!waitFor([&] { return !display->isFullScreen() && display->isVisible(); }, 10000))
        fail(QStringLiteral("Esc did not leave full screen"));
    settle(800);
    saveScreen("18-screen-after-full-screen");

    child<QPushButton>(&w, "pushButton_Sample")->click();
    waitFor([&] { return !w.isVideoOn(); }, 10000);
    child<QPushButton>(&w, "pushButton_Connect")->click();
    waitFor([&] { return !w.isConnected(); }, 10000);
    return failures ? 1 : 0;
}
