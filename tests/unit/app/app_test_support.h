// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers shared by the main window's unit tests (test double, offscreen windows).
#ifndef APP_TEST_SUPPORT_H
#define APP_TEST_SUPPORT_H

#include "appsettings.h"
#include "fake_zoqhox.h"
#include "mainwindow.h"
#include "window_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>
#include <mutex>

namespace apptest {

inline fakezoq::FakeDevice &dev()
{
    return fakezoq::FakeDevice::instance();
}

// The window remembers choices between runs, in the test program's own configuration folder: a test
// that looks at the defaults starts from none.
inline void forgetRememberedChoices()
{
    QSettings settings = appsettings::store();
    settings.clear();
    settings.sync();
}

// Installs (or with nullptr removes) the double's call hook under its lock.
inline void setHook(std::function<void(const fakezoq::Call &)> hook)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    dev().onCall = std::move(hook);
}

// The library calls so far, without polls and discovery.
inline std::vector<std::string> callsNoScan()
{
    std::vector<std::string> out;
    for (const std::string &n : dev().callNames())
        if (n != "Scan_GetDeviceInfo")
            out.push_back(n);
    return out;
}

// Collects debug lines from any thread.
class MessageLog {
public:
    MessageLog()
    {
        current() = this;
        previous = qInstallMessageHandler(&MessageLog::handler);
    }
    ~MessageLog()
    {
        qInstallMessageHandler(previous);
        current() = nullptr;
    }
    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return collected;
    }

private:
    static MessageLog *&current()
    {
        static MessageLog *log = nullptr;
        return log;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (MessageLog *log = current()) {
            std::lock_guard<std::mutex> lock(log->mutex);
            if (type == QtDebugMsg)
                log->collected.append(message);
        }
    }
    mutable std::mutex mutex;
    QStringList collected;
    QtMessageHandler previous = nullptr;
};

// A typical camera: MJPEG 640x480 up to 30 fps and 1280x720 up to 15 fps, YUYV 320x240 up to 30 fps.
inline void scriptCamera()
{
    VideoAbilityInfo a {};
    a.formats[0].format = ZOQ_FORMAT_MJPEG;
    a.formats[0].resolutions[0] = { fakezoq::res(640, 480), 30 };
    a.formats[0].resolutions[1] = { fakezoq::res(1280, 720), 15 };
    a.formats[1].format = ZOQ_FORMAT_YUYV;
    a.formats[1].resolutions[0] = { fakezoq::res(320, 240), 30 };
    std::lock_guard<std::mutex> lock(dev().mutex);
    dev().ability = a;
    dev().param = { ZOQ_FORMAT_MJPEG, fakezoq::res(1280, 720), 25 };
}

// Connects through the connect button (to a loopback address) and waits for the result.
inline bool connectWindow(MainWindow *w, bool autostart)
{
    widget<QLineEdit>(w, "lineEdit_IP")->setText(QStringLiteral("127.0.0.1"));
    widget<QCheckBox>(w, "checkBox_autostart")->setChecked(autostart);
    widget<QPushButton>(w, "pushButton_Connect")->click();
    if (!QTest::qWaitFor([&] { return w->isConnected(); }, 5000))
        return false;
    if (autostart)
        return QTest::qWaitFor([&] { return w->isVideoOn(); }, 5000);
    return true;
}

inline bool disconnectWindow(MainWindow *w)
{
    auto *button = widget<QPushButton>(w, "pushButton_Connect");
    button->click();
    return QTest::qWaitFor([&] { return !w->isConnected() && button->isEnabled(); }, 5000);
}

// Nothing may stay lent, nothing may come back twice.
#define APPTEST_CHECK_LOANS()                                                                                          \
    do {                                                                                                               \
        QTRY_COMPARE_WITH_TIMEOUT(apptest::dev().lentCount(), 0, 5000);                                                \
        QCOMPARE(apptest::dev().badReleases(), 0);                                                                     \
    } while (0)

} // namespace apptest

#endif
