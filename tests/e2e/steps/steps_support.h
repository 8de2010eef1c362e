// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Shared pieces of the end-to-end step scenarios: the real main window, the real library and the
// module emulator on a loopback port.
#ifndef STEPS_SUPPORT_H
#define STEPS_SUPPORT_H

#include "emulator_process.h"
#include "mainwindow.h"
#include "videodisplay.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <memory>

namespace steps {

// Counts the decoded pictures queued to the display window (each decoder emission is one queued call).
class DrawCounter : public QObject {
public:
    explicit DrawCounter(QObject *target) { target->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
};

inline void putAddress(MainWindow *w, const QString &address)
{
    widget<QLineEdit>(w, "lineEdit_IP")->setText(address);
}

// Presses the connect button for the address already in lineEdit_IP and waits for the result.
inline bool connectWindow(MainWindow *w, bool autostart)
{
    widget<QCheckBox>(w, "checkBox_autostart")->setChecked(autostart);
    auto *button = widget<QPushButton>(w, "pushButton_Connect");
    button->click();
    if (!QTest::qWaitFor([&] { return w->isConnected() && button->isEnabled(); }, 15000))
        return false;
    if (autostart)
        return QTest::qWaitFor([&] { return w->isVideoOn(); }, 15000);
    return true;
}

inline bool disconnectWindow(MainWindow *w)
{
    auto *button = widget<QPushButton>(w, "pushButton_Connect");
    button->click();
    return QTest::qWaitFor([&] { return !w->isConnected() && button->isEnabled(); }, 15000);
}

// Presses the sample button and waits until the stream state flips.
inline bool toggleVideo(MainWindow *w)
{
    const bool was = w->isVideoOn();
    auto *button = widget<QPushButton>(w, "pushButton_Sample");
    button->click();
    return QTest::qWaitFor([&] { return w->isVideoOn() != was && button->isEnabled(); }, 15000);
}

// The picture the display window's first label shows.
inline QImage shownImage(MainWindow *w)
{
    return widget<VideoDisplay>(w, "VideoDisplay")->shownPicture(1).convertToFormat(QImage::Format_RGB888);
}

inline bool waitForFrames(MainWindow *w, int frames, int timeoutMs = 15000)
{
    const int start = w->frameCounter();
    return QTest::qWaitFor([&] { return w->frameCounter() >= start + frames; }, timeoutMs);
}

inline bool near(QRgb a, int r, int g, int b, int tolerance)
{
    return qAbs(qRed(a) - r) <= tolerance && qAbs(qGreen(a) - g) <= tolerance && qAbs(qBlue(a) - b) <= tolerance;
}

// The emulator's bars, left to right: white, yellow, cyan, green, magenta, red, blue, black.
inline const int kBars[8][3] = { { 255, 255, 255 }, { 255, 255, 0 }, { 0, 255, 255 }, { 0, 255, 0 }, { 255, 0, 255 },
    { 255, 0, 0 }, { 0, 0, 255 }, { 0, 0, 0 } };

// Compares the middle of each bar (top three quarters of the picture) with its colour.
inline QString barMismatch(const QImage &image, int tolerance)
{
    if (image.isNull())
        return QStringLiteral("no picture");
    for (int i = 0; i < 8; ++i) {
        const int x = (2 * i + 1) * image.width() / 16;
        const int y = image.height() * 3 / 8;
        const QRgb p = image.pixel(x, y);
        if (!near(p, kBars[i][0], kBars[i][1], kBars[i][2], tolerance))
            return QStringLiteral("bar %1 at %2,%3 is %4,%5,%6")
                .arg(i)
                .arg(x)
                .arg(y)
                .arg(qRed(p))
                .arg(qGreen(p))
                .arg(qBlue(p));
    }
    return {};
}

// Emits the combo box's activation for one of its items, as a choice by the operator does.
inline void chooseItem(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
    emit box->activated(i);
    emit box->textActivated(text);
}

} // namespace steps

// Nothing may stay lent once the streams have stopped and the decoders have drained.
#define STEPS_CHECK_NOTHING_LENT() QTRY_COMPARE_WITH_TIMEOUT(ZOQ_HOX_LentRecordCount(), 0, 10000)

// Starts an emulator with the given options (QStringList) into `emu`, failing the test if it does not listen.
#define STEPS_START_EMULATOR(emu, ...)                                                                                 \
    EmulatorProcess emu { QStringList __VA_ARGS__ };                                                                   \
    QVERIFY2(emu.start(), qPrintable(emu.errorOutput()))

#endif
