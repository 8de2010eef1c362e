// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Steps 11 to 16: the six tool windows, opened through their (hidden) buttons and used against the
// module emulator over loopback.
#include "steps_support.h"

#include "advanced_ctrl.h"
#include "gpio_ctrl.h"
#include "i2c_ctrl.h"
#include "serial_ctrl.h"
#include "video_ctrl.h"
#include "videoability_view.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

using namespace steps;

namespace {

// Connects a fresh window to the emulator, without video unless asked.
struct Rig {
    MainWindow w;
    bool up = false;
    Rig(const QString &address, bool video = false)
    {
        putAddress(&w, address);
        w.show();
        up = connectWindow(&w, video);
    }
};

// Presses a tool-window button; they sit in the hidden advanced group, so a user never sees them.
void press(MainWindow *w, const char *button)
{
    auto *b = widget<QPushButton>(w, button);
    QVERIFY2(!b->isVisible(), button);
    QVERIFY2(b->isEnabled(), button);
    b->click();
}

} // namespace

class tst_StepsTools : public QObject {
    Q_OBJECT

private slots:
    void step11_serial();
    void step12_cameraControls();
    void step13_gpio();
    void step14_i2c();
    void step15_capabilityView();
    void step15_capabilityEvent();
    void step16_advanced();
};

// Step 11: text and hex round-trip through the module's serial echo; settings reach the module.
void tst_StepsTools::step11_serial()
{
    STEPS_START_EMULATOR(emu, {});
    Rig rig(emu.address());
    QVERIFY(rig.up);
    MainWindow *w = &rig.w;
    Serial_Ctrl *dialog = widget<Serial_Ctrl>(w, "Serial_Ctrl");
    QVERIFY(!dialog->isVisible());
    press(w, "pushButton_diglog_serial");
    QVERIFY(dialog->isVisible());
    auto *send = widget<QPlainTextEdit>(dialog, "plainTextEdit_send");
    auto *recv = widget<QPlainTextEdit>(dialog, "plainTextEdit_recv");
    auto *sendButton = widget<QPushButton>(dialog, "pushButton_serial_send");
    auto *rx = widget<QLabel>(dialog, "label_recvtotal");
    auto *tx = widget<QLabel>(dialog, "label_sendtotal");
    QCOMPARE(widget<QComboBox>(dialog, "comboBox_speed")->currentText(), QStringLiteral("115200"));

    // Text.
    send->setPlainText(QStringLiteral("hello module\nline two"));
    sendButton->click();
    QCOMPARE(tx->text(), QStringLiteral("21"));
    QTRY_COMPARE_WITH_TIMEOUT(recv->toPlainText(), QStringLiteral("hello module\nline two"), 10000);
    QCOMPARE(rx->text(), QStringLiteral("21"));

    // Hex, shown as hex.
    widget<QPushButton>(dialog, "pushButton_clear_count")->click();
    QCOMPARE(rx->text(), QStringLiteral("0"));
    widget<QRadioButton>(dialog, "radioButton_send_hex")->setChecked(true);
    widget<QRadioButton>(dialog, "radioButton_recv_hex")->setChecked(true);
    send->setPlainText(QStringLiteral("12 ab 0x00 ff 7F"));
    sendButton->click();
    QCOMPARE(tx->text(), QStringLiteral("5"));
    QTRY_COMPARE_WITH_TIMEOUT(recv->toPlainText(), QStringLiteral("12 ab 00 ff 7f "), 10000);
    QCOMPARE(rx->text(), QStringLiteral("5"));

    // Auto-send repeats until unchecked.
    widget<QPushButton>(dialog, "pushButton_clear_count")->click();
    send->setPlainText(QStringLiteral("01"));
    widget<QSpinBox>(dialog, "spinBox_timerout")->setValue(50);
    auto *autoSend = widget<QCheckBox>(dialog, "checkBox");
    autoSend->click();
    QVERIFY(!widget<QSpinBox>(dialog, "spinBox_timerout")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(rx->text().toInt() >= 4, 10000);
    autoSend->click();
    QVERIFY(widget<QSpinBox>(dialog, "spinBox_timerout")->isEnabled());
    QTest::qWait(300);
    const int settled = tx->text().toInt();
    QTRY_COMPARE_WITH_TIMEOUT(rx->text().toInt(), settled, 10000);
    QTest::qWait(300);
    QCOMPARE(tx->text().toInt(), settled);

    // A steady stream: every byte is counted, and the view stays bounded.
    widget<QPushButton>(dialog, "pushButton_clear_count")->click();
    QStringList tokens;
    for (int i = 0; i < 1500; ++i)
        tokens << QString::asprintf("%02x", i & 0xff);
    send->setPlainText(tokens.join(' '));
    for (int i = 0; i < 10; ++i)
        sendButton->click();
    QCOMPARE(tx->text(), QStringLiteral("15000"));
    QTRY_COMPARE_WITH_TIMEOUT(rx->text(), QStringLiteral("15000"), 15000);
    QVERIFY(recv->toPlainText().size() <= 3 * Serial_Ctrl::recvViewLimit);
    QVERIFY(dialog->recvViewBytesCount() <= Serial_Ctrl::recvViewLimit);

    // A setting goes to the module and comes back when the dialog is opened again.
    chooseItem(widget<QComboBox>(dialog, "comboBox_speed"), QStringLiteral("9600"));
    chooseItem(widget<QComboBox>(dialog, "comboBox_databit"), QStringLiteral("7"));
    press(w, "pushButton_diglog_serial");
    QVERIFY(!dialog->isVisible());
    widget<QComboBox>(dialog, "comboBox_speed")->setCurrentIndex(0);
    widget<QComboBox>(dialog, "comboBox_databit")->setCurrentIndex(1);
    press(w, "pushButton_diglog_serial");
    QTRY_COMPARE_WITH_TIMEOUT(widget<QComboBox>(dialog, "comboBox_speed")->currentText(), QStringLiteral("9600"), 5000);
    QCOMPARE(widget<QComboBox>(dialog, "comboBox_databit")->currentText(), QStringLiteral("7"));
    // Opening cleared both views and counts.
    QCOMPARE(recv->toPlainText(), QString());
    QCOMPARE(rx->text(), QStringLiteral("0"));

    // Hidden, it ignores what arrives; the disconnect closes it.
    QVERIFY(disconnectWindow(w));
    QVERIFY(!dialog->isVisible());
    STEPS_CHECK_NOTHING_LENT();
}

// Step 12: the ten controls are read, one is changed (and the picture follows), then all reset.
void tst_StepsTools::step12_cameraControls()
{
    STEPS_START_EMULATOR(emu, {});
    Rig rig(emu.address(), true);
    QVERIFY(rig.up);
    MainWindow *w = &rig.w;
    video_ctrl *dialog = widget<video_ctrl>(w, "video_ctrl");
    press(w, "pushButton_dialog_vctrl");
    QVERIFY(dialog->isVisible());

    auto *bright = widget<QSlider>(dialog, "hs_vctrl_1");
    auto *brightValue = widget<QSpinBox>(dialog, "spinBox_vctrl_1");
    QCOMPARE(bright->minimum(), -64);
    QCOMPARE(bright->maximum(), 64);
    QCOMPARE(brightValue->value(), 0);
    QVERIFY(bright->isEnabled());
    QVERIFY(!widget<QCheckBox>(dialog, "checkBox_vctrl_1")->isEnabled()); // no automatic mode
    // White balance: automatic and on, so its slider is locked.
    QVERIFY(widget<QCheckBox>(dialog, "checkBox_vctrl_5")->isChecked());
    QVERIFY(widget<QCheckBox>(dialog, "checkBox_vctrl_5")->isEnabled());
    QVERIFY(!widget<QSlider>(dialog, "hs_vctrl_5")->isEnabled());
    QCOMPARE(widget<QSpinBox>(dialog, "spinBox_vctrl_5")->value(), 4600);
    // Backlight compensation is not supported by this camera.
    QVERIFY(!widget<QSlider>(dialog, "hs_vctrl_9")->isEnabled());
    QVERIFY(!widget<QCheckBox>(dialog, "checkBox_vctrl_9")->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(!shownImage(w).isNull(), 10000);
    const int whiteBefore = qRed(shownImage(w).pixel(40, 180));

    // Drag brightness to its minimum and let go.
    bright->setSliderDown(true);
    bright->setSliderPosition(-64);
    QCOMPARE(brightValue->value(), -64);
    bright->setSliderDown(false);
    // The picture darkens.
    QTRY_VERIFY_WITH_TIMEOUT(qRed(shownImage(w).pixel(40, 180)) < whiteBefore - 30, 10000);

    // Switching white balance to manual unlocks its slider.
    widget<QCheckBox>(dialog, "checkBox_vctrl_5")->click();
    QTRY_VERIFY_WITH_TIMEOUT(widget<QSlider>(dialog, "hs_vctrl_5")->isEnabled(), 5000);

    // Read again on reopening: the module kept the values.
    press(w, "pushButton_dialog_vctrl");
    QVERIFY(!dialog->isVisible());
    press(w, "pushButton_dialog_vctrl");
    QCOMPARE(brightValue->value(), -64);
    QVERIFY(!widget<QCheckBox>(dialog, "checkBox_vctrl_5")->isChecked());

    // Reset puts the defaults back and the picture recovers.
    widget<QPushButton>(dialog, "pushButton_vctrl_rest")->click();
    QTRY_COMPARE_WITH_TIMEOUT(brightValue->value(), 0, 5000);
    QVERIFY(widget<QCheckBox>(dialog, "checkBox_vctrl_5")->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(qRed(shownImage(w).pixel(40, 180)) - whiteBefore) <= 8, 10000);

    widget<QPushButton>(dialog, "pushButton_vctrl_exit")->click();
    QVERIFY(!dialog->isVisible());
    QVERIFY(toggleVideo(w));
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(w));
}

// Step 13: the five lines are read on opening and set by a click.
void tst_StepsTools::step13_gpio()
{
    STEPS_START_EMULATOR(emu, {});
    Rig rig(emu.address());
    QVERIFY(rig.up);
    MainWindow *w = &rig.w;
    Gpio_Ctrl *dialog = widget<Gpio_Ctrl>(w, "Gpio_Ctrl");
    press(w, "pushButton_diglog_gpio");
    QVERIFY(dialog->isVisible());
    QList<QCheckBox *> lines;
    for (int i = 1; i <= 5; ++i)
        lines << widget<QCheckBox>(dialog, qPrintable(QStringLiteral("checkBox_GPIO%1").arg(i)));
    for (QCheckBox *b : lines)
        QVERIFY(!b->isChecked());

    lines[2]->click();
    lines[4]->click();
    QVERIFY(lines[2]->isChecked());
    lines[4]->click(); // and off again
    QTest::qWait(300);

    // The module holds the levels: a fresh read shows GPIO3 set only.
    press(w, "pushButton_diglog_gpio");
    QVERIFY(!dialog->isVisible());
    for (QCheckBox *b : lines)
        b->setChecked(false);
    press(w, "pushButton_diglog_gpio");
    QTRY_VERIFY_WITH_TIMEOUT(lines[2]->isChecked(), 5000);
    QVERIFY(!lines[0]->isChecked());
    QVERIFY(!lines[1]->isChecked());
    QVERIFY(!lines[3]->isChecked());
    QVERIFY(!lines[4]->isChecked());

    QVERIFY(disconnectWindow(w));
    QVERIFY(!dialog->isVisible());
    STEPS_CHECK_NOTHING_LENT();
}

// Step 14: registers of the module's I2C device are written and read back; errors are shown.
void tst_StepsTools::step14_i2c()
{
    STEPS_START_EMULATOR(emu, {});
    MessageBoxCloser closer;
    Rig rig(emu.address());
    QVERIFY(rig.up);
    MainWindow *w = &rig.w;
    I2C_Ctrl *dialog = widget<I2C_Ctrl>(w, "I2C_Ctrl");
    press(w, "pushButton_diglog_i2c");
    QVERIFY(dialog->isVisible());
    auto *address = widget<QLineEdit>(dialog, "lineEdit_address");
    auto *sub = widget<QLineEdit>(dialog, "lineEdit_subaddress");
    auto *count = widget<QLineEdit>(dialog, "lineEdit_readbits");
    auto *readView = widget<QPlainTextEdit>(dialog, "plainTextEdit_Read");
    QCOMPARE(address->text(), QStringLiteral("0"));
    QCOMPARE(count->text(), QStringLiteral("0"));

    // Count 0 is refused before the bus is touched.
    widget<QPushButton>(dialog, "pushButton_read")->click();
    QTRY_COMPARE_WITH_TIMEOUT(closer.boxes.size(), 1, 5000);
    QCOMPARE(closer.boxes[0].text, QStringLiteral("请指定读取字节长度"));
    QCOMPARE(closer.boxes[0].title, QStringLiteral("I2C控制"));

    address->setText(QStringLiteral("50"));
    sub->setText(QStringLiteral("0A"));
    widget<QPlainTextEdit>(dialog, "plainTextEdit_Write")->setPlainText(QStringLiteral("11 22 0x33"));
    widget<QPushButton>(dialog, "pushButton_write")->click();
    QTRY_COMPARE_WITH_TIMEOUT(closer.boxes.size(), 2, 5000);
    QCOMPARE(closer.boxes[1].text, QStringLiteral("I2C写入成功 "));
    QVERIFY(closer.boxes[1].onlyYes);

    // Read from one register before the written ones: the untouched one, then the three.
    sub->setText(QStringLiteral("09"));
    count->setText(QStringLiteral("5"));
    widget<QPushButton>(dialog, "pushButton_read")->click();
    QCOMPARE(readView->toPlainText(), QStringLiteral("09 11 22 33 0d "));
    QCOMPARE(closer.boxes.size(), 2);
    widget<QRadioButton>(dialog, "radioButton_nostop")->setChecked(true);
    widget<QPushButton>(dialog, "pushButton_read")->click();
    QCOMPARE(readView->toPlainText(), QStringLiteral("09 11 22 33 0d "));

    // No device at 0x51.
    address->setText(QStringLiteral("51"));
    widget<QPushButton>(dialog, "pushButton_read")->click();
    QTRY_COMPARE_WITH_TIMEOUT(closer.boxes.size(), 3, 5000);
    QCOMPARE(closer.boxes[2].text, QStringLiteral("I2C操作失败,没有该设备"));
    QCOMPARE(readView->toPlainText(), QString());

    // Reopening resets the fields.
    press(w, "pushButton_diglog_i2c");
    press(w, "pushButton_diglog_i2c");
    QCOMPARE(address->text(), QStringLiteral("0"));
    QCOMPARE(sub->text(), QStringLiteral("0"));
    QVERIFY(disconnectWindow(w));
    QVERIFY(!dialog->isVisible());
    STEPS_CHECK_NOTHING_LENT();
}

namespace {
QString abilityText(const QList<QPair<QString, QList<QPair<QSize, int>>>> &formats)
{
    QString text;
    int f = 1;
    for (const auto &format : formats) {
        text += QString::asprintf("No.%-2d : %s\n", f++, qPrintable(format.first));
        int r = 1;
        for (const auto &res : format.second)
            text += QString::asprintf(
                "\t%-2d %4dx%-4d : maxfps : %-4dfps\n", r++, res.first.width(), res.first.height(), res.second);
    }
    return text;
}
} // namespace

// Step 15: the view lists every format with its resolutions and highest frame rates.
void tst_StepsTools::step15_capabilityView()
{
    STEPS_START_EMULATOR(emu, {});
    Rig rig(emu.address());
    QVERIFY(rig.up);
    MainWindow *w = &rig.w;
    VideoAbiltiy_view *view = widget<VideoAbiltiy_view>(w, "VideoAbiltiy_view");
    press(w, "pushButton_videoabilityvidew");
    QVERIFY(view->isVisible());
    const QString expected = abilityText({
        { "MJPEG", { { { 320, 240 }, 30 }, { { 640, 480 }, 30 }, { { 1280, 720 }, 30 }, { { 1920, 1080 }, 30 } } },
        { "YUYV", { { { 320, 240 }, 30 }, { { 640, 480 }, 30 }, { { 1280, 720 }, 10 }, { { 1920, 1080 }, 5 } } },
        { "H264", { { { 640, 480 }, 30 }, { { 1280, 720 }, 30 }, { { 1920, 1080 }, 30 } } },
    });
    auto *text = widget<QPlainTextEdit>(view, "plainTextEdit_videoability");
    // The last line break ends the last appended line.
    QCOMPARE(text->toPlainText().trimmed(), expected.trimmed());
    press(w, "pushButton_videoabilityvidew");
    QVERIFY(!view->isVisible());
    QVERIFY(disconnectWindow(w));
    STEPS_CHECK_NOTHING_LENT();
}

// Step 15: a capability change announced by the module rebuilds the open view.
void tst_StepsTools::step15_capabilityEvent()
{
    STEPS_START_EMULATOR(emu, { "--ability-change-every", "1" });
    Rig rig(emu.address());
    QVERIFY(rig.up);
    MainWindow *w = &rig.w;
    press(w, "pushButton_videoabilityvidew");
    auto *text
        = widget<QPlainTextEdit>(widget<VideoAbiltiy_view>(w, "VideoAbiltiy_view"), "plainTextEdit_videoability");
    QTRY_VERIFY_WITH_TIMEOUT(text->toPlainText().contains(" 800x600  : maxfps : 25  fps"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(text->toPlainText().contains("1920x1080 : maxfps : 30  fps"), 10000);
    QVERIFY(!text->toPlainText().contains("800x600"));
    QVERIFY(disconnectWindow(w));
    QVERIFY(!widget<VideoAbiltiy_view>(w, "VideoAbiltiy_view")->isVisible());
    STEPS_CHECK_NOTHING_LENT();
}

// Step 16: MAC, clock and company text are read; clock, buffers and transport mode are set.
void tst_StepsTools::step16_advanced()
{
    STEPS_START_EMULATOR(emu, { "--id", "305419896" }); // 0x12345678
    Rig rig(emu.address(), true);
    QVERIFY(rig.up);
    MainWindow *w = &rig.w;
    Advanced_ctrl *dialog = widget<Advanced_ctrl>(w, "Advanced_ctrl");
    press(w, "pushButton_diglog_advanced");
    QVERIFY(dialog->isVisible());
    QCOMPARE(widget<QLabel>(dialog, "label_Mac")->text(), QStringLiteral("2:5a:12:34:56:78"));
    QCOMPARE(widget<QLabel>(dialog, "label_encrypt")->text(), QStringLiteral("Zoqhox emulated camera and I/O module"));
    const QDateTime clock
        = QDateTime::fromString(widget<QLabel>(dialog, "label_time")->text(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(clock.isValid(), qPrintable(widget<QLabel>(dialog, "label_time")->text()));
    QCOMPARE(widget<QLineEdit>(dialog, "lineEdit_buff")->text(), QStringLiteral("100"));

    // Set the clock to this computer's time; reading it back gives the same within a few seconds.
    widget<QPushButton>(dialog, "pushButton_synctime")->click();
    const QDateTime sent
        = QDateTime::fromString(widget<QLabel>(dialog, "label_time")->text(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(qAbs(sent.secsTo(QDateTime::currentDateTime())) <= 2);

    widget<QLineEdit>(dialog, "lineEdit_buff")->setText(QStringLiteral("50"));
    widget<QPushButton>(dialog, "pushButton_setbuff")->click();
    widget<QLineEdit>(dialog, "lineEdit_localvideobuff")->setText(QStringLiteral("30"));
    widget<QPushButton>(dialog, "pushButton_setlocalvideobuff")->click();
    chooseItem(widget<QComboBox>(dialog, "comboBox_transmode"), QStringLiteral("DRUNO"));

    press(w, "pushButton_diglog_advanced");
    QVERIFY(!dialog->isVisible());
    widget<QLabel>(dialog, "label_time")->setText(QStringLiteral("1"));
    widget<QLineEdit>(dialog, "lineEdit_buff")->clear();
    widget<QLineEdit>(dialog, "lineEdit_localvideobuff")->clear();
    press(w, "pushButton_diglog_advanced");
    const QDateTime back
        = QDateTime::fromString(widget<QLabel>(dialog, "label_time")->text(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(back.isValid(), qPrintable(widget<QLabel>(dialog, "label_time")->text()));
    QVERIFY(qAbs(back.secsTo(QDateTime::currentDateTime())) <= 5);
    QCOMPARE(widget<QLineEdit>(dialog, "lineEdit_buff")->text(), QStringLiteral("50"));
    QCOMPARE(widget<QLineEdit>(dialog, "lineEdit_localvideobuff")->text(), QStringLiteral("30"));
    QCOMPARE(widget<QComboBox>(dialog, "comboBox_transmode")->currentText(), QStringLiteral("DRUNO"));

    // Video keeps flowing in the newest-frame transport mode.
    QVERIFY(waitForFrames(w, 10));
    QVERIFY(toggleVideo(w));
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(w));
    QVERIFY(!dialog->isVisible());
}

QTEST_MAIN(tst_StepsTools)
#include "test_steps_tools.moc"
