// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The serial and I2C windows against the module emulator over loopback, driven through their widgets.
// The test stands in for the main window's poll dispatch: serial chunks go to serial_recv_show and
// are released, a settings notice makes the window re-read the port settings.
#include "dialog_test_support.h"
#include "emulator_process.h"
#include "i2c_ctrl.h"
#include "serial_ctrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>

// Drives the real serial and I2C windows over one emulator connection that lasts the whole run,
// while init and cleanup give each case new windows. The module's state therefore carries over
// from case to case, and a case that changes the port settings puts them back. Serial echoes and
// settings notices reach the serial window only through pump, so a case must wait in pump to see
// them. The count of lent records has to be back at zero after each case and after the final
// disconnect.
class DialogsSerialEmulatorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void serialTextAndHexEchoed();
    void serialAutoSendCounts();
    void serialSettingsStoredAndReadBack();
    void serialHiddenIgnoresEcho();
    void i2cWriteThenRead_data();
    void i2cWriteThenRead();
    void i2cNoSuchDevice();
    void i2cEachChipItsOwnRegisters();

private:
    // Polls the library and dispatches serial events until `done` holds or the time runs out.
    bool pump(const std::function<bool()> &done, int timeoutMs = 10000);
    // An empty or non-numeric label reads as 0, because toInt gives 0 when it cannot convert.
    int label(const char *name) { return child<QLabel>(serial, name)->text().toInt(); }
    void choose(QComboBox *box, const QString &text);

    EmulatorProcess emu;
    // Stays 0 until the connection succeeds; cleanupTestCase uses that to decide whether there is
    // anything to disconnect.
    DeviceHandle handle = 0;
    // pump dispatches through this member, so a case that replaces the window must assign the new
    // one here.
    Serial_Ctrl *serial = nullptr;
    I2C_Ctrl *i2c = nullptr;
    // Counted by pump and set back to 0 for each case, so a case sees only the notices dispatched
    // during its own run.
    int settingsNotices = 0;
};

void DialogsSerialEmulatorTest::initTestCase()
{
    QVERIFY2(emu.start(), qPrintable(emu.errorOutput()));
    QCOMPARE(ZOQ_HOX_ConnectDevice(&handle, emu.address().toLatin1().constData()), 0);
    QVERIFY(handle != 0);
}

void DialogsSerialEmulatorTest::cleanupTestCase()
{
    // Qt Test runs this function even when initTestCase failed, so the handle may still be 0.
    if (handle)
        QCOMPARE(ZOQ_HOX_Disconnect(handle), 0);
    QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
}

void DialogsSerialEmulatorTest::init()
{
    serial = new Serial_Ctrl;
    i2c = new I2C_Ctrl;
    settingsNotices = 0;
}

void DialogsSerialEmulatorTest::cleanup()
{
    // The I2C cases never show this window, and one serial case has already ended it by the time
    // it gets here.
    if (serial->isVisible())
        serial->serial_end();
    // Let late echoes arrive and go back before the next case.
    pump([] { return false; }, 300);
    // Deleted only after the pump above, which may still hand late bytes or a settings notice to
    // this window.
    delete serial;
    delete i2c;
    QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
}

// Returns true as soon as `done` holds and false on time-out. With a predicate that is never true
// it becomes a wait of fixed length that still dispatches events; callers then ignore the result.
bool DialogsSerialEmulatorTest::pump(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // time-out.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Lets Qt timers and posted events in the windows run while the test waits; the loop never
        // returns to an outer event loop by itself.
        QCoreApplication::processEvents();
        int type = -1;
        // Any non-zero result means there is nothing to dispatch this round; the loop then goes on
        // until the time limit ends it.
        if (ZOQ_HOX_Poll(handle, &type, 0, 20) != 0)
            continue;
        if (type == POLL_SERIAL_DATA) {
            unsigned char *bytes = nullptr;
            int count = 0;
            if (ZOQ_HOX_Serial_RequestData(handle, &bytes, &count) == 0) {
                // The window gets the bytes before they are released, since the buffer belongs to
                // the library and is only on loan until then.
                serial->serial_recv_show(bytes, count);
                ZOQ_HOX_Serial_ReleaseData(handle, bytes);
            }
        } else if (type == POLL_SERIAL_PARAM_CHANGED) {
            ++settingsNotices;
            serial->serial_refresh();
        }
    }
    return true;
}

// Selects an entry the way a user does, by a key press, because QComboBox emits activated for user
// input and not for setCurrentIndex.
void DialogsSerialEmulatorTest::choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    QVERIFY(index >= 0);
    // Starts on a neighbour so that the key makes the last step: entry 3 is reached from 2 with
    // Down, entry 0 from 1 with Up. This also produces a change when the wanted entry was already
    // selected. A wanted first entry needs a second one beside it.
    box->setCurrentIndex(index > 0 ? index - 1 : 1);
    QTest::keyClick(box, index > 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(box->currentText(), text);
}

void DialogsSerialEmulatorTest::serialTextAndHexEchoed()
{
    serial->serial_show(handle);
    QVERIFY(QTest::qWaitForWindowExposed(serial));
    auto *send = child<QPlainTextEdit>(serial, "plainTextEdit_send");
    auto *view = child<QPlainTextEdit>(serial, "plainTextEdit_recv");

    // Text, typed and sent in ASCII mode, comes back as text.
    QTest::keyClicks(send, "Hello, module");
    // keyClicks can only simulate Latin-1 characters, so the Chinese part is inserted directly,
    // after what was typed.
    send->moveCursor(QTextCursor::End);
    send->insertPlainText(QStringLiteral(" 世界"));
    const QByteArray textBytes = send->toPlainText().toUtf8();
    QTest::mouseClick(child<QPushButton>(serial, "pushButton_serial_send"), Qt::LeftButton);
    // The totals count UTF-8 bytes, not characters: 14 for the ASCII part with its space and 3 for
    // each of the two Chinese characters make 20.
    QCOMPARE(label("label_sendtotal"), int(textBytes.size()));
    // Waits for at least the expected count and then compares exactly, so that surplus bytes fail
    // with their number instead of a time-out.
    QVERIFY(pump([&] { return label("label_recvtotal") >= textBytes.size(); }));
    QCOMPARE(label("label_recvtotal"), int(textBytes.size()));
    QCOMPARE(view->toPlainText(), QStringLiteral("Hello, module 世界"));

    // Hex tokens go out as bytes and are shown in hex.
    child<QPushButton>(serial, "pushButton_recv_clear")->click();
    child<QRadioButton>(serial, "radioButton_send_hex")->click();
    child<QRadioButton>(serial, "radioButton_recv_hex")->click();
    child<QPushButton>(serial, "pushButton_send_clear")->click();
    // Six tokens and one gap make seven bytes: the prefix in 0x10 is dropped, the empty token
    // between the two spaces becomes 00, 123 keeps its low byte 23, and zz, which is not hex,
    // becomes ff.
    QTest::keyClicks(send, "01 ab 7F 0x10  123 zz");
    QTest::mouseClick(child<QPushButton>(serial, "pushButton_serial_send"), Qt::LeftButton);
    // 7 and not 20 + 7: the totals have started again from zero through the clicks above.
    QCOMPARE(label("label_sendtotal"), 7);
    QVERIFY(pump([&] { return label("label_recvtotal") >= 7; }));
    QCOMPARE(label("label_recvtotal"), 7);
    QCOMPARE(view->toPlainText(), QStringLiteral("01 ab 7f 10 00 23 ff "));
}

void DialogsSerialEmulatorTest::serialAutoSendCounts()
{
    serial->serial_show(handle);
    QTest::keyClicks(child<QPlainTextEdit>(serial, "plainTextEdit_send"), "tick");
    child<QSpinBox>(serial, "spinBox_timerout")->setValue(50);
    auto *check = child<QCheckBox>(serial, "checkBox");
    QTest::mouseClick(check, Qt::LeftButton);
    // Five sends of the four bytes of "tick", enough to show that the sending repeats.
    QVERIFY(pump([&] { return label("label_sendtotal") >= 5 * 4; }));
    // Sending is switched off before the total is read, so that `sent` is a final figure to hold
    // the echo against.
    QTest::mouseClick(check, Qt::LeftButton);
    const int sent = label("label_sendtotal");
    // A remainder would mean that a send was counted only in part.
    QCOMPARE(sent % 4, 0);
    // Every byte sent comes back, and nothing more.
    QVERIFY(pump([&] { return label("label_recvtotal") >= sent; }));
    // Gives a surplus echo or a late send time to appear before the totals are compared again.
    pump([] { return false; }, 300);
    QCOMPARE(label("label_recvtotal"), sent);
    QCOMPARE(label("label_sendtotal"), sent);
    QCOMPARE(child<QPlainTextEdit>(serial, "plainTextEdit_recv")->toPlainText(), QString("tick").repeated(sent / 4));
}

void DialogsSerialEmulatorTest::serialSettingsStoredAndReadBack()
{
    serial->serial_show(handle);
    // The emulator starts at 115200 8 1 N.
    QCOMPARE(child<QComboBox>(serial, "comboBox_speed")->currentText(), QStringLiteral("115200"));
    QCOMPARE(child<QComboBox>(serial, "comboBox_parity")->currentText(), QStringLiteral("NONE"));

    choose(child<QComboBox>(serial, "comboBox_speed"), "9600");
    choose(child<QComboBox>(serial, "comboBox_databit"), "7");
    choose(child<QComboBox>(serial, "comboBox_stopbit"), "0");
    choose(child<QComboBox>(serial, "comboBox_parity"), "EVEN");
    choose(child<QComboBox>(serial, "comboBox_timeout"), "2000ms");
    // pump does not run between the five choices, so no notice it dispatches can refresh the boxes
    // halfway through. One notice is enough; the case does not depend on how many the changes
    // cause.
    QVERIFY(pump([&] { return settingsNotices >= 1; }));

    SerialParamInfo p {};
    QCOMPARE(ZOQ_HOX_Serial_GetParam(handle, &p), 0);
    QCOMPARE(p.speed, 9600);
    QCOMPARE(p.dataBits, 7);
    QCOMPARE(p.stopBits, 0);
    // Parity is held as a character code: EVEN in the box is 'E' here.
    QCOMPARE(p.parity, int('E'));
    QCOMPARE(p.reserved, 20); // the emulator reports its time-out, in 100 ms units, in the fifth word

    // A reopened window reads the module's settings back into its boxes.
    serial->serial_end();
    delete serial;
    // A new window has nothing left from the old one's boxes, so the values checked below must
    // come from the module.
    serial = new Serial_Ctrl;
    serial->serial_show(handle);
    QCOMPARE(child<QComboBox>(serial, "comboBox_speed")->currentText(), QStringLiteral("9600"));
    QCOMPARE(child<QComboBox>(serial, "comboBox_databit")->currentText(), QStringLiteral("7"));
    QCOMPARE(child<QComboBox>(serial, "comboBox_stopbit")->currentText(), QStringLiteral("0"));
    QCOMPARE(child<QComboBox>(serial, "comboBox_parity")->currentText(), QStringLiteral("EVEN"));

    // Put the module back for the cases after this one.
    choose(child<QComboBox>(serial, "comboBox_speed"), "115200");
    choose(child<QComboBox>(serial, "comboBox_databit"), "8");
    choose(child<QComboBox>(serial, "comboBox_stopbit"), "1");
    choose(child<QComboBox>(serial, "comboBox_parity"), "NONE");
    choose(child<QComboBox>(serial, "comboBox_timeout"), "100ms");
    // Dispatches the notices of these last changes while the window is still open.
    pump([] { return false; }, 300);
}

void DialogsSerialEmulatorTest::serialHiddenIgnoresEcho()
{
    serial->serial_show(handle);
    QTest::keyClicks(child<QPlainTextEdit>(serial, "plainTextEdit_send"), "abc");
    child<QPushButton>(serial, "pushButton_serial_send")->click();
    // All three bytes must be back before the window ends, so that a later change in the total
    // could only come from new data.
    QVERIFY(pump([&] { return label("label_recvtotal") == 3; }));
    serial->serial_end();
    const unsigned char more[] = { 'x', 'y' };
    // The passthrough has ended: the module takes no bytes, and nothing more is shown.
    QCOMPARE(ZOQ_HOX_Serial_SendData(handle, more, 2), ZOQ_ERR_FAILED);
    // The wait gives stray bytes the time to show up; the unchanged total and text mean something
    // only after it.
    pump([] { return false; }, 500);
    QCOMPARE(label("label_recvtotal"), 3);
    QCOMPARE(child<QPlainTextEdit>(serial, "plainTextEdit_recv")->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
}

// Sub-addresses and bytes are hex while the read count is decimal, and the shown text has a space
// after every byte, the last included. No row reads registers that only an earlier row has
// written.
void DialogsSerialEmulatorTest::i2cWriteThenRead_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("readSub");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("withStop");
    QTest::addColumn<QString>("shown");

    QTest::newRow("same registers") << "10"
                                    << "de ad be ef"
                                    << "10"
                                    << "4" << true << "de ad be ef ";
    QTest::newRow("without stop") << "20"
                                  << "0x01 0x02 3"
                                  << "20"
                                  << "3" << false << "01 02 03 ";
    // The write fills registers 30 to 33, so two bytes from 32 are the last two written.
    QTest::newRow("from the middle") << "30"
                                     << "a0 a1 a2 a3"
                                     << "32"
                                     << "2" << true << "a2 a3 ";
    QTest::newRow("empty token is zero") << "40"
                                         << "11  33"
                                         << "40"
                                         << "3" << true << "11 00 33 ";
    // The three bytes go to fe, ff and then 00, so a read at 0 finds the third, 03.
    QTest::newRow("sub-address wraps") << "fe"
                                       << "01 02 03"
                                       << "0"
                                       << "1" << true << "03 ";
    // The last space is chopped off because it would leave an empty token, which counts as one
    // more zero byte.
    QTest::newRow("128 bytes, read 99") << "0" << QString("5a ").repeated(128).chopped(1) << "0"
                                        << "99" << true << QString("5a ").repeated(99);
}

void DialogsSerialEmulatorTest::i2cWriteThenRead()
{
    QFETCH(QString, sub);
    QFETCH(QString, written);
    QFETCH(QString, readSub);
    QFETCH(QString, count);
    QFETCH(bool, withStop);
    QFETCH(QString, shown);

    i2c->i2c_show(handle);
    // Made before the first click, so that it records the box which that click opens.
    MessageBoxCloser boxes;
    child<QLineEdit>(i2c, "lineEdit_address")->setText("50");
    child<QLineEdit>(i2c, "lineEdit_subaddress")->setText(sub);
    child<QRadioButton>(i2c, withStop ? "radioButton_havestop" : "radioButton_nostop")->click();
    child<QPlainTextEdit>(i2c, "plainTextEdit_Write")->setPlainText(written);
    QTest::mouseClick(child<QPushButton>(i2c, "pushButton_write"), Qt::LeftButton);
    // Also guards the index below: a failed compare leaves the function before boxes[0] is
    // touched.
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("I2C写入成功 "));

    child<QLineEdit>(i2c, "lineEdit_subaddress")->setText(readSub);
    child<QLineEdit>(i2c, "lineEdit_readbits")->setText(count);
    QTest::mouseClick(child<QPushButton>(i2c, "pushButton_read"), Qt::LeftButton);
    QCOMPARE(boxes.boxes.size(), 1); // a good read shows no box
    QCOMPARE(child<QPlainTextEdit>(i2c, "plainTextEdit_Read")->toPlainText(), shown);
}

void DialogsSerialEmulatorTest::i2cNoSuchDevice()
{
    i2c->i2c_show(handle);
    MessageBoxCloser boxes;
    child<QLineEdit>(i2c, "lineEdit_address")->setText("51");
    child<QLineEdit>(i2c, "lineEdit_readbits")->setText("2");
    // Old text that the failed read has to clear; without it the final emptiness check would prove
    // nothing.
    child<QPlainTextEdit>(i2c, "plainTextEdit_Read")->setPlainText("stale");
    QTest::mouseClick(child<QPushButton>(i2c, "pushButton_read"), Qt::LeftButton);
    child<QPlainTextEdit>(i2c, "plainTextEdit_Write")->setPlainText("01");
    QTest::mouseClick(child<QPushButton>(i2c, "pushButton_write"), Qt::LeftButton);
    // One box for the refused read and one for the refused write, in that order.
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("I2C操作失败,没有该设备"));
    QCOMPARE(boxes.boxes[1].text, QStringLiteral("I2C操作失败,没有该设备"));
    QCOMPARE(boxes.boxes[1].title, QStringLiteral("I2C控制"));
    QVERIFY(child<QPlainTextEdit>(i2c, "plainTextEdit_Read")->toPlainText().isEmpty());
}

// The window meets the bus's three chips: what it writes to one is not in another, and the
// sensor's eight registers repeat through its sub-addresses.
void DialogsSerialEmulatorTest::i2cEachChipItsOwnRegisters()
{
    i2c->i2c_show(handle);
    MessageBoxCloser boxes;
    // A null `written` makes this a read of `count` bytes; otherwise it is a write and `count` is
    // not used. The returned text is that of the read box, so it has a meaning only after a read.
    auto transfer = [&](const char *chip, const char *sub, const char *written, const char *count) {
        child<QLineEdit>(i2c, "lineEdit_address")->setText(chip);
        child<QLineEdit>(i2c, "lineEdit_subaddress")->setText(sub);
        if (written) {
            child<QPlainTextEdit>(i2c, "plainTextEdit_Write")->setPlainText(written);
            QTest::mouseClick(child<QPushButton>(i2c, "pushButton_write"), Qt::LeftButton);
        } else {
            child<QLineEdit>(i2c, "lineEdit_readbits")->setText(count);
            QTest::mouseClick(child<QPushButton>(i2c, "pushButton_read"), Qt::LeftButton);
        }
        return child<QPlainTextEdit>(i2c, "plainTextEdit_Read")->toPlainText();
    };
    transfer("50", "18", "01 02", nullptr);
    // Same sub-address as the write before it, and both are read back only after all the writes:
    // if the chips shared registers, 50 would show c0 de.
    transfer("68", "18", "c0 de", nullptr);
    transfer("48", "0c", "7f", nullptr); // register 4 of eight
    QCOMPARE(transfer("50", "18", nullptr, "2"), QStringLiteral("01 02 "));
    QCOMPARE(transfer("68", "18", nullptr, "2"), QStringLiteral("c0 de "));
    QCOMPARE(transfer("48", "04", nullptr, "1"), QStringLiteral("7f "));
    // Hex 14 is 20, and 20 modulo 8 is 4, the same register that 0c (12) and 04 reach.
    QCOMPARE(transfer("48", "14", nullptr, "1"), QStringLiteral("7f "));
    QCOMPARE(boxes.boxes.size(), 3); // the three writes' "written" boxes, no failure
    for (const auto &b : boxes.boxes)
        QCOMPARE(b.text, QStringLiteral("I2C写入成功 "));
}

// Runs the private slots in the order of their declaration, with the QApplication that the widgets
// need.
QTEST_MAIN(DialogsSerialEmulatorTest)
#include "test_dialogs_serial_emulator.moc"
