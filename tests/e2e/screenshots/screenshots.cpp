// ostrel_screenshots ADDRESS OUTDIR: connects the real main window to the module emulator at
// ADDRESS (a loopback "127.0.0.1:port"), opens every window in turn and saves a PNG of each.
#include "advanced_ctrl.h"
#include "gpio_ctrl.h"
#include "i2c_ctrl.h"
#include "mainwindow.h"
#include "serial_ctrl.h"
#include "video_ctrl.h"
#include "videoability_view.h"
#include "videodisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

QString outDir;
int failures = 0;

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

void save(const QPixmap &p, const char *name)
{
    const QString path = QDir(outDir).filePath(QString::fromLatin1(name) + ".png");
    if (p.isNull() || !p.save(path)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        ++failures;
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

// Opens a tool window through its (hidden) button, pictures it, and closes it again.
void shootTool(
    MainWindow &w, const char *button, QWidget *tool, const char *name, const std::function<void()> &use = {})
{
    child<QPushButton>(&w, button)->click();
    if (!waitFor([&] { return tool->isVisible(); }, 5000)) {
        std::fprintf(stderr, "%s did not open\n", name);
        ++failures;
        return;
    }
    tool->raise();
    if (use)
        use();
    settle(600);
    save(tool->grab(), name);
    child<QPushButton>(&w, button)->click();
    settle(100);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ADDRESS OUTDIR\n", argv[0]);
        return 2;
    }
    const QString address = QString::fromLocal8Bit(argv[1]);
    outDir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(outDir);

    MainWindow w;
    child<QLineEdit>(&w, "lineEdit_IP")->setText(address);
    w.move(20, 20);
    w.show();
    settle(1500); // let discovery list the module
    save(w.grab(), "01-main-disconnected");

    child<QPushButton>(&w, "pushButton_Connect")->click();
    if (!waitFor([&] { return w.isConnected() && w.isVideoOn(); }, 15000)) {
        std::fprintf(stderr, "no connection to %s\n", argv[1]);
        return 1;
    }
    VideoDisplay *display = w.videoDisplay();
    auto *label = child<QLabel>(display, "label_Display");
    if (!waitFor([&] { return display->isVisible() && !label->pixmap().isNull(); }, 15000)) {
        std::fprintf(stderr, "no video\n");
        return 1;
    }
    display->move(20, 320);
    settle(1500);
    save(w.grab(), "02-main-connected");
    save(display->grab(), "03-video-display");
    saveScreen("04-screen-connected");

    shootTool(w, "pushButton_diglog_serial", w.serialDialog(), "05-serial", [&] {
        auto *send = child<QPlainTextEdit>(w.serialDialog(), "plainTextEdit_send");
        send->setPlainText(QStringLiteral("hello from Ostrel"));
        child<QPushButton>(w.serialDialog(), "pushButton_serial_send")->click();
        waitFor([&] { return !child<QPlainTextEdit>(w.serialDialog(), "plainTextEdit_recv")->toPlainText().isEmpty(); },
            5000);
    });
    shootTool(w, "pushButton_dialog_vctrl", w.videoCtrlDialog(), "06-camera-controls");
    shootTool(w, "pushButton_diglog_gpio", w.gpioDialog(), "07-gpio",
        [&] { child<QCheckBox>(w.gpioDialog(), "checkBox_GPIO2")->click(); });
    shootTool(w, "pushButton_diglog_i2c", w.i2cDialog(), "08-i2c", [&] {
        child<QLineEdit>(w.i2cDialog(), "lineEdit_address")->setText(QStringLiteral("50"));
        child<QLineEdit>(w.i2cDialog(), "lineEdit_readbits")->setText(QStringLiteral("8"));
        child<QPushButton>(w.i2cDialog(), "pushButton_read")->click();
    });
    shootTool(w, "pushButton_videoabilityvidew", w.abilityView(), "09-capabilities");
    shootTool(w, "pushButton_diglog_advanced", w.advancedDialog(), "10-advanced");

    // Full screen: a double click on the display window.
    const QPointF inside(50, 50);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, inside, display->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(display, &dbl);
    const QRect screenRect = display->screen()->geometry();
    const QSize screen = screenRect.size();
    // Xvfb runs no window manager: the full-screen state is never confirmed, and the geometry may
    // have to be applied by hand, as a window manager would.
    if (!waitFor([&] { return display->geometry() == screenRect; }, 10000))
        display->setGeometry(screenRect);
    if (!waitFor([&] { return label->pixmap().size() == screen; }, 10000)) {
        std::fprintf(stderr, "full screen did not come up: window %dx%d, picture %dx%d\n", display->width(),
            display->height(), label->pixmap().width(), label->pixmap().height());
        ++failures;
    }
    settle(800);
    save(display->grab(), "11-full-screen");
    saveScreen("12-screen-full-screen");

    child<QPushButton>(&w, "pushButton_Sample")->click();
    waitFor([&] { return !w.isVideoOn(); }, 10000);
    child<QPushButton>(&w, "pushButton_Connect")->click();
    waitFor([&] { return !w.isConnected(); }, 10000);
    return failures ? 1 : 0;
}
