// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The serial passthrough window against the scripted test double.
#include "dialog_test_support.h"
#include "fake_zoqhox.h"
#include "hex_reference.h"
#include "serial_ctrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using fakezoq::FakeDevice;

// Exercises the serial window from opening to closing, with FakeDevice in place of the module.
// init() opens one window and empties the call list, so a test sees the calls it causes itself,
// and cleanup() checks that received buffers were handed back. Sent bytes are read from the fake's
// record, received ones come in through deliver(), and port settings go through choose(), because
// the window reacts to the operator's choice and not to a selection made in code. This declaration
// lets SerialParamInfo be a column of test data.
Q_DECLARE_METATYPE(SerialParamInfo)

namespace {

// Given to serial_show() in init() and expected back as the first argument of the window's device
// calls.
const DeviceHandle kHandle = 0x1234;

FakeDevice &fake()
{
    return FakeDevice::instance();
}

// The length is passed on, so zero bytes inside the recorded data survive the conversion.
QByteArray blobOf(const fakezoq::Call &call)
{
    return QByteArray(reinterpret_cast<const char *>(call.blob.data()), qsizetype(call.blob.size()));
}

} // namespace

class SerialCtrlTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form_data();
    void form();
    void formProperties();
    void showStartsPassthrough();
    void refusedPassthroughSaysSo_data();
    void refusedPassthroughSaysSo();
    void endWays_data();
    void endWays();

    void send_data();
    void send();
    void sendCountsAccumulate();
    void sendRandomHexMatchesReference();
    void sendFailure_data();
    void sendFailure();

    void receive_data();
    void receive();
    void receiveAppendsAndFollows();
    void viewWindow_data();
    void viewWindow();
    void splitCharacterDecodesWhole();
    void manualClearEmptiesTheWindow();
    void viewCountIsPerWindow();
    void clearButtons();

    void setters_data();
    void setters();
    void translatedParitySendsItsOwnCode();
    void refresh_data();
    void refresh();
    void refusedSettingReadsBack_data();
    void refusedSettingReadsBack();

    void autoSend();
    void autoSendSurvivesFailure();
    void hiddenEventsCallNothing();

private:
    // Hands one chunk to the window the way the poll dispatch does: lent by the library,
    // shown, released (the loan is exactly `bytes` long, so reading past it is caught).
    void deliver(Serial_Ctrl &dlg, const QByteArray &bytes);
    void choose(QComboBox *box, const QString &text);

    // Owned by the fixture: created and opened in init(), deleted in cleanup(), and shared by the
    // helpers through the child lookups of each test.
    Serial_Ctrl *dlg = nullptr;
};

void SerialCtrlTest::init()
{
    fake().reset();
    dlg = new Serial_Ctrl;
    // The status must be queued before serial_show(), which reads the parameters while opening.
    // With that read refused the boxes stay on their first items, such as 300 and NONE.
    fake().pushStatus("Serial_GetParam", -1); // keep the combo boxes as built
    dlg->serial_show(kHandle);
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    // Drops the calls made by opening, so tests can compare the whole call list with what they
    // expect.
    fake().clearCalls();
}

void SerialCtrlTest::cleanup()
{
    // The window goes first, so the two counts below also cover whatever its closing does. They
    // must show no buffer still on loan and none released wrongly.
    delete dlg;
    dlg = nullptr;
    QCOMPARE(fake().lentCount(), 0);
    QCOMPARE(fake().badReleases(), 0);
}

// The window is a parameter so that a second one can be fed as well. The chunk runs through the
// fake's request and release, which therefore appear in the call list.
void SerialCtrlTest::deliver(Serial_Ctrl &d, const QByteArray &bytes)
{
    fake().queueSerial(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    unsigned char *data = nullptr;
    int count = -1;
    QCOMPARE(ZOQ_HOX_Serial_RequestData(kHandle, &data, &count), 0);
    // The buffer goes back to the library on the next line, so the window has to take what it
    // needs before serial_recv_show() returns.
    d.serial_recv_show(data, count);
    ZOQ_HOX_Serial_ReleaseData(kHandle, data);
}

void SerialCtrlTest::choose(QComboBox *box, const QString &text)
{
    // As the operator does with the keyboard on the closed box: one step onto the item.
    const int index = box->findText(text);
    QVERIFY(index >= 0);
    // The box is first placed next to the item by code, which sends nothing, and the key press
    // then makes the real choice. "9600" is at index 4, so the box is set to 3 and stepped down.
    // Index 0 has no item before it and is reached from 1 with the up key.
    if (index > 0) {
        box->setCurrentIndex(index - 1);
        QTest::keyClick(box, Qt::Key_Down);
    } else {
        box->setCurrentIndex(1);
        QTest::keyClick(box, Qt::Key_Up);
    }
    QCOMPARE(box->currentText(), text);
}

// ---- form ----

void SerialCtrlTest::form_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QString>("fontFamily");

    const QString yh = QStringLiteral("微软雅黑");
    // An empty font family tells form() to leave the font of that widget unchecked.
    const QString none;
    // The object name is also the row name, which puts the widget's name into a failure report.
    auto row = [](const char *name, const char *cls, const QString &text, const char *parent, const QString &font) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << text
                            << QString::fromLatin1(parent) << font;
    };
    row("groupBox", "QGroupBox", "属性", "Serial_Ctrl", none);
    row("label_10", "QLabel", "波特率", "groupBox", yh);
    row("label_3", "QLabel", "数据位", "groupBox", yh);
    row("label_8", "QLabel", "停止位", "groupBox", yh);
    row("label_9", "QLabel", "校验位", "groupBox", yh);
    row("label_11", "QLabel", "超时时间", "groupBox", yh);
    row("comboBox_speed", "QComboBox", "300", "groupBox", none);
    row("comboBox_databit", "QComboBox", "7", "groupBox", none);
    row("comboBox_stopbit", "QComboBox", "0", "groupBox", none);
    row("comboBox_parity", "QComboBox", "NONE", "groupBox", none);
    row("comboBox_timeout", "QComboBox", "100ms", "groupBox", none);
    row("pushButton_clear_count", "QPushButton", "全部清空", "Serial_Ctrl", yh);
    row("groupBox_2", "QGroupBox", "接收", "Serial_Ctrl", none);
    row("plainTextEdit_recv", "QPlainTextEdit", "", "groupBox_2", "Courier New");
    row("label_13", "QLabel", "RX", "groupBox_2", yh);
    row("label_recvtotal", "QLabel", "0", "groupBox_2", yh);
    row("radioButton_recv_ascii", "QRadioButton", "ASCII", "groupBox_2", none);
    row("radioButton_recv_hex", "QRadioButton", "Hex", "groupBox_2", none);
    row("pushButton_recv_clear", "QPushButton", "清空接收", "groupBox_2", none);
    row("groupBox_3", "QGroupBox", "发送", "Serial_Ctrl", none);
    row("plainTextEdit_send", "QPlainTextEdit", "", "groupBox_3", "Courier New");
    row("checkBox", "QCheckBox", "自动发送", "groupBox_3", none);
    row("spinBox_timerout", "QSpinBox", "100", "groupBox_3", none);
    row("label_7", "QLabel", "ms", "groupBox_3", yh);
    row("label_12", "QLabel", "TX", "groupBox_3", yh);
    row("label_sendtotal", "QLabel", "0", "groupBox_3", yh);
    row("radioButton_send_ascii", "QRadioButton", "ASCII", "groupBox_3", none);
    row("radioButton_send_hex", "QRadioButton", "Hex", "groupBox_3", none);
    row("pushButton_send_clear", "QPushButton", "清空发送", "groupBox_3", none);
    row("pushButton_serial_send", "QPushButton", "发送", "groupBox_3", none);
}

void SerialCtrlTest::form()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(QString, parentName);
    QFETCH(QString, fontFamily);

    // A separate window that is not opened, since dlg went through serial_show() in init().
    Serial_Ctrl fresh;
    auto *w = fresh.findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(w->parentWidget()->objectName(), parentName);
    // The geometry is relative to the parent, so each widget is held against the area of its own
    // group box or window.
    QVERIFY(QRect(QPoint(0, 0), w->parentWidget()->size()).contains(w->geometry()));
    QString shown;
    // The base class covers push buttons, radio buttons and check boxes in one cast.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        shown = b->text();
    else if (auto *l = qobject_cast<QLabel *>(w))
        shown = l->text();
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        shown = g->title();
    else if (auto *c = qobject_cast<QComboBox *>(w))
        shown = c->currentText();
    else if (auto *s = qobject_cast<QSpinBox *>(w))
        shown = QString::number(s->value());
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        shown = p->toPlainText();
    QCOMPARE(shown, text);
    if (!fontFamily.isEmpty()) {
        // font() returns the family that was asked for and not the one drawn with, so the check
        // also holds on a machine without that font.
        QCOMPARE(w->font().family(), fontFamily);
        QCOMPARE(w->font().pointSize(), 10);
    }
}

void SerialCtrlTest::formProperties()
{
    Serial_Ctrl fresh;
    QCOMPARE(fresh.objectName(), QStringLiteral("Serial_Ctrl"));
    QCOMPARE(fresh.windowTitle(), QStringLiteral("串口控制"));
    QVERIFY((fresh.windowFlags() & Qt::Tool) == Qt::Tool);
    QCOMPARE(fresh.minimumSize(), QSize(595, 327));
    QCOMPARE(fresh.maximumSize(), QSize(595, 327));
    QVERIFY(fresh.isHidden());

    // Collects the texts of a combo box in order. The order counts as well as the texts, because
    // the first item is what a new window shows.
    auto items = [&](const char *name) {
        QStringList out;
        auto *box = child<QComboBox>(&fresh, name);
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    QCOMPARE(items("comboBox_speed"),
        QStringList({ "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400" }));
    QCOMPARE(items("comboBox_databit"), QStringList({ "7", "8" }));
    QCOMPARE(items("comboBox_stopbit"), QStringList({ "0", "1" }));
    QCOMPARE(items("comboBox_parity"), QStringList({ "NONE", "ODD", "EVEN", "SPACE" }));
    QCOMPARE(items("comboBox_timeout"), QStringList({ "100ms", "200ms", "300ms", "500ms", "1000ms", "2000ms" }));

    for (const char *name : { "plainTextEdit_recv", "plainTextEdit_send" }) {
        const QFont f = child<QWidget>(&fresh, name)->font();
        QCOMPARE(f.pointSize(), 10);
        // The family of these two views is checked in form(); size and weight are checked here for
        // both.
        QCOMPARE(f.weight(), QFont::Bold);
    }
    QVERIFY(child<QPlainTextEdit>(&fresh, "plainTextEdit_recv")->isReadOnly());
    QVERIFY(!child<QPlainTextEdit>(&fresh, "plainTextEdit_send")->isReadOnly());
    for (const char *name : { "label_13", "label_recvtotal" })
        QCOMPARE(child<QLabel>(&fresh, name)->styleSheet(), QStringLiteral("color: rgb(0, 0, 255);"));
    for (const char *name : { "label_12", "label_sendtotal" })
        QCOMPARE(child<QLabel>(&fresh, name)->styleSheet(), QStringLiteral("color: rgb(255, 0, 0);"));

    auto *spin = child<QSpinBox>(&fresh, "spinBox_timerout");
    // 10 is the shortest interval auto-send can be given, and autoSendSurvivesFailure() runs at
    // it.
    QCOMPARE(spin->minimum(), 10);
    QCOMPARE(spin->maximum(), 9999);
    QVERIFY(!child<QCheckBox>(&fresh, "checkBox")->isChecked());
    QVERIFY(child<QRadioButton>(&fresh, "radioButton_recv_ascii")->isChecked());
    QVERIFY(child<QRadioButton>(&fresh, "radioButton_send_ascii")->isChecked());
    // Each group's pair excludes each other, and only each other.
    child<QRadioButton>(&fresh, "radioButton_recv_hex")->click();
    QVERIFY(!child<QRadioButton>(&fresh, "radioButton_recv_ascii")->isChecked());
    QVERIFY(child<QRadioButton>(&fresh, "radioButton_send_ascii")->isChecked());
    QCOMPARE(fresh.findChildren<QRadioButton *>().size(), 4);
    // The timer is looked up by its object name, here and in the auto-send tests, so renaming it
    // breaks them.
    QVERIFY(fresh.findChild<QTimer *>(QStringLiteral("timer_autosend")));
    QVERIFY(!fresh.findChild<QTimer *>(QStringLiteral("timer_autosend"))->isActive());
}

// ---- opening and closing ----

void SerialCtrlTest::showStartsPassthrough()
{
    // Leaves old text and old totals behind, so that the opening further down has something to
    // clear.
    dlg->serial_end();
    child<QPlainTextEdit>(dlg, "plainTextEdit_send")->setPlainText("old text");
    // click() also works on a button of a hidden window, so this sends the text although the
    // passthrough was ended.
    child<QPushButton>(dlg, "pushButton_serial_send")->click();
    deliver(*dlg, "abc"); // hidden: ignored
    // Plain show() makes the window visible without the reset that serial_show() does, so the
    // totals live on until they are compared.
    dlg->show();
    deliver(*dlg, "abc");
    dlg->hide();
    // The 8 is the length of "old text". The 3 below is one "abc", since the chunk that came while
    // hidden was not counted.
    QCOMPARE(child<QLabel>(dlg, "label_sendtotal")->text(), QStringLiteral("8"));
    QCOMPARE(child<QLabel>(dlg, "label_recvtotal")->text(), QStringLiteral("3"));
    fake().clearCalls();

    fake().serialParam = { 57600, 8, 1, 'E', 0 };
    dlg->serial_show(0x77);
    QVERIFY(dlg->isVisible());
    // The order matters: the passthrough is begun first, and the parameters are read after it.
    QCOMPARE(fake().callNames(), (std::vector<std::string> { "Serial_Begin", "Serial_GetParam" }));
    // Both calls must carry the new 0x77 and not the handle that init() passed.
    QCOMPARE(fake().calls()[0].args[0], 0x77);
    QCOMPARE(fake().calls()[1].args[0], 0x77);
    QVERIFY(child<QPlainTextEdit>(dlg, "plainTextEdit_send")->toPlainText().isEmpty());
    QVERIFY(child<QPlainTextEdit>(dlg, "plainTextEdit_recv")->toPlainText().isEmpty());
    QCOMPARE(child<QLabel>(dlg, "label_sendtotal")->text(), QStringLiteral("0"));
    QCOMPARE(child<QLabel>(dlg, "label_recvtotal")->text(), QStringLiteral("0"));
    QCOMPARE(child<QComboBox>(dlg, "comboBox_speed")->currentText(), QStringLiteral("57600"));
    // The module reports the letter code 'E', and the window turns it into the item EVEN.
    QCOMPARE(child<QComboBox>(dlg, "comboBox_parity")->currentText(), QStringLiteral("EVEN"));
    QCOMPARE(dlg->recvViewBytesCount(), 0);
}

// A passthrough the module refused does not look open: it says why, and nothing can be sent
// until the window is opened again and the module agrees.
void SerialCtrlTest::refusedPassthroughSaysSo_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    // This refusal is reported with its number; the time-out and the lost link below have wording
    // of their own.
    QTest::newRow("refused") << -1 << "The serial passthrough did not open: the module refused (status -1).";
    QTest::newRow("timed out") << -2 << "The serial passthrough did not open: the module did not answer in time.";
    QTest::newRow("link lost") << -6 << "The serial passthrough did not open: the connection to the module is lost.";
}

void SerialCtrlTest::refusedPassthroughSaysSo()
{
    QFETCH(int, status);
    QFETCH(QString, said);
    auto *send = child<QPushButton>(dlg, "pushButton_serial_send");
    auto *repeat = child<QCheckBox>(dlg, "checkBox");
    auto *line = child<QLabel>(dlg, "label_serial_status");
    // init() opened the passthrough with success, so the test starts from the open state that the
    // refusal has to change.
    QVERIFY(send->isEnabled() && repeat->isEnabled());
    QVERIFY(line->text().isEmpty());

    dlg->serial_end();
    // Queued after serial_end() and before serial_show(), so that the refusal meets the next
    // opening.
    fake().pushStatus("Serial_Begin", status);
    dlg->serial_show(kHandle);
    // The window still opens, or the operator would not see the reason it gives.
    QVERIFY(dlg->isVisible());
    QCOMPARE(line->text(), said);
    QVERIFY(line->isVisible());
    QVERIFY(!send->isEnabled());
    // The auto-send box is disabled along with the button, because it is a second way to send.
    QVERIFY(!repeat->isEnabled());
    fake().clearCalls();
    QTest::mouseClick(send, Qt::LeftButton);
    QCOMPARE(fake().callCount("Serial_SendData"), 0);

    // Opened again and accepted: open, and nothing left of the old notice.
    dlg->serial_end();
    // No status is queued this time, so the passthrough is accepted and the controls come back.
    dlg->serial_show(kHandle);
    QVERIFY(line->text().isEmpty());
    QVERIFY(send->isEnabled() && repeat->isEnabled());
}

void SerialCtrlTest::endWays_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("serial_end") << 0;
    QTest::newRow("close button") << 1;
    QTest::newRow("escape key") << 2;
}

// The three ways to leave must end alike: the window hidden, the timer stopped, both auto-send
// controls back to rest and exactly one Serial_End sent.
void SerialCtrlTest::endWays()
{
    QFETCH(int, way);
    auto *check = child<QCheckBox>(dlg, "checkBox");
    auto *spin = child<QSpinBox>(dlg, "spinBox_timerout");
    auto *timer = dlg->findChild<QTimer *>(QStringLiteral("timer_autosend"));
    // Five seconds is long enough that no tick falls into the test, so the call list can be
    // expected to hold Serial_End alone.
    spin->setValue(5000);
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(check->isChecked());
    QVERIFY(timer->isActive());
    // The interval is locked while auto-send runs, and each way of closing has to unlock it again.
    QVERIFY(!spin->isEnabled());

    if (way == 0)
        dlg->serial_end();
    else if (way == 1)
        QVERIFY(dlg->close());
    else
        QTest::keyClick(dlg, Qt::Key_Escape);

    QVERIFY(dlg->isHidden());
    QVERIFY(!timer->isActive());
    QVERIFY(spin->isEnabled());
    QVERIFY(!check->isChecked());
    QCOMPARE(fake().callNames(), std::vector<std::string> { "Serial_End" });
    QCOMPARE(fake().calls()[0].args[0], kHandle);

    // Reopened, nothing is sent until the operator checks the box again.
    dlg->serial_show(kHandle);
    QTest::qWait(100);
    QCOMPARE(fake().callCount("Serial_SendData"), 0);
    // At an interval of 5000 ms a tick would not come within the short wait above, so the timer
    // itself is checked too.
    QVERIFY(!timer->isActive());
}

// ---- sending ----

void SerialCtrlTest::send_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("hex 12 34") << true << "12 34" << QByteArray("\x12\x34", 2);
    QTest::newRow("hex prefixed") << true << "0x12 0x34" << QByteArray("\x12\x34", 2);
    // Two spaces enclose an empty token, which is sent as a zero byte.
    QTest::newRow("hex two spaces") << true << "12  34" << QByteArray("\x12\x00\x34", 3);
    QTest::newRow("hex trailing space") << true << "12 34 " << QByteArray("\x12\x34\x00", 3);
    QTest::newRow("hex empty") << true << "" << QByteArray("\x00", 1);
    // An invalid token does not stop the send; its value -1 goes out as the byte 0xff.
    QTest::newRow("hex 1G") << true << "1G" << QByteArray("\xff", 1);
    QTest::newRow("hex 0X12") << true << "0X12" << QByteArray("\xff", 1);
    QTest::newRow("hex x5") << true << "x5" << QByteArray("\xff", 1);
    // 0x123 does not fit into a byte, so the low part 0x23 is sent.
    QTest::newRow("hex 123") << true << "123" << QByteArray("\x23", 1);
    QTest::newRow("hex 5x12") << true << "5x12" << QByteArray("\x12", 1);
    QTest::newRow("hex two lines") << true << "12\n34" << QByteArray("\xff", 1);
    // 2000 bytes go out in one call. The last space is cut off because it would add an empty token
    // and a 2001st byte.
    QTest::newRow("hex many tokens") << true << QString("ab ").repeated(2000).chopped(1) << QByteArray(2000, '\xab');
    QTest::newRow("ascii AB") << false << "AB" << QByteArray("AB");
    QTest::newRow("ascii line break") << false << "a\nb" << QByteArray("a\nb");
    // Text is sent as UTF-8, so this single character is two bytes on the line and adds 2 to the
    // total.
    QTest::newRow("ascii two-byte char") << false << "é" << QByteArray("\xc3\xa9");
    // Empty text in ASCII mode still makes a call, with length 0, whereas hex mode sends one zero
    // byte for it.
    QTest::newRow("ascii empty") << false << "" << QByteArray();
}

void SerialCtrlTest::send()
{
    QFETCH(bool, hex);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    child<QRadioButton>(dlg, hex ? "radioButton_send_hex" : "radioButton_send_ascii")->click();
    child<QPlainTextEdit>(dlg, "plainTextEdit_send")->setPlainText(text);
    QTest::mouseClick(child<QPushButton>(dlg, "pushButton_serial_send"), Qt::LeftButton);

    const auto sends = fake().callsOf("Serial_SendData");
    QCOMPARE(sends.size(), size_t(1));
    QCOMPARE(sends[0].args[0], kHandle);
    // The length argument is compared apart from the recorded bytes, so a mismatch between the two
    // is caught.
    QCOMPARE(sends[0].args[1], bytes.size());
    QCOMPARE(blobOf(sends[0]), bytes);
    QCOMPARE(child<QLabel>(dlg, "label_sendtotal")->text(), QString::number(bytes.size()));
    QCOMPARE(child<QPlainTextEdit>(dlg, "plainTextEdit_send")->toPlainText(), text); // not cleared
}

void SerialCtrlTest::sendCountsAccumulate()
{
    auto *send = child<QPushButton>(dlg, "pushButton_serial_send");
    auto *total = child<QLabel>(dlg, "label_sendtotal");
    child<QPlainTextEdit>(dlg, "plainTextEdit_send")->setPlainText("ABC");
    send->click();
    send->click();
    // A send leaves the text in the view, so the second click sends the same three bytes again: 3
    // + 3 = 6.
    QCOMPARE(total->text(), QStringLiteral("6"));
    child<QRadioButton>(dlg, "radioButton_send_hex")->click();
    send->click(); // "ABC" is one invalid token: one byte
    // Changing the mode keeps the total, and the single token adds one byte to the 6.
    QCOMPARE(total->text(), QStringLiteral("7"));
    child<QPushButton>(dlg, "pushButton_send_clear")->click();
    // Clearing the send side sets its total back together with its text.
    QCOMPARE(total->text(), QStringLiteral("0"));
    QVERIFY(child<QPlainTextEdit>(dlg, "plainTextEdit_send")->toPlainText().isEmpty());
}

// Runs 300 random texts through the edit view, the button and the device call, so the whole path
// is held against the reference and not just the split function.
void SerialCtrlTest::sendRandomHexMatchesReference()
{
    child<QRadioButton>(dlg, "radioButton_send_hex")->click();
    auto *edit = child<QPlainTextEdit>(dlg, "plainTextEdit_send");
    QRandomGenerator rng(99);
    for (int i = 0; i < 300; ++i) {
        const QString text = hexref::randomText(rng);
        edit->setPlainText(text);
        // Emptied in each round, so that exactly one send must be found for the text just entered.
        fake().clearCalls();
        dlg->findChild<QPushButton *>(QStringLiteral("pushButton_serial_send"))->click();
        const auto sends = fake().callsOf("Serial_SendData");
        QCOMPARE(sends.size(), size_t(1));
        const QByteArray expected = hexref::bytesOf(text);
        QCOMPARE(sends[0].args[1], expected.size());
        QCOMPARE(blobOf(sends[0]), expected);
    }
}

void SerialCtrlTest::sendFailure_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");
    // The status is printed as an unsigned 32-bit hex number: -1 gives 0xffffffff and -6 gives
    // 0xfffffffa.
    QTest::newRow("ascii -1") << false << -1 << "serial send error ret = 0xffffffff";
    QTest::newRow("hex -1") << true << -1 << "serial send error ret = 0xffffffff";
    QTest::newRow("ascii -6") << false << -6 << "serial send error ret = 0xfffffffa";
    // A positive status counts as a failure too, in the message as well as in the total.
    QTest::newRow("hex positive") << true << 0x2a << "serial send error ret = 0x2a";
}

void SerialCtrlTest::sendFailure()
{
    QFETCH(bool, hex);
    QFETCH(int, status);
    QFETCH(QString, line);

    child<QRadioButton>(dlg, hex ? "radioButton_send_hex" : "radioButton_send_ascii")->click();
    child<QPlainTextEdit>(dlg, "plainTextEdit_send")->setPlainText("41 42");
    auto *send = child<QPushButton>(dlg, "pushButton_serial_send");
    send->click();
    const QString before = child<QLabel>(dlg, "label_sendtotal")->text();
    // "41 42" is two bytes as hex tokens but five characters as text, space included.
    QCOMPARE(before, hex ? QStringLiteral("2") : QStringLiteral("5"));

    fake().pushStatus("Serial_SendData", status);
    // Has to come before the click that prints the line. QtTest also fails the test if the
    // announced message does not appear.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(line));
    send->click();
    // A refused send adds nothing, so the total still shows the bytes of the first click.
    QCOMPARE(child<QLabel>(dlg, "label_sendtotal")->text(), before);
    QCOMPARE(fake().callCount("Serial_SendData"), 2);
    // Said in the window, not only in the debug output; the next good send clears it.
    auto *said = child<QLabel>(dlg, "label_serial_status");
    QVERIFY2(said->text().startsWith(QLatin1String("Not sent: ")), qPrintable(said->text()));
    QVERIFY(said->isVisible());
    // The queued failure is used up by now, so this send succeeds and has to remove the notice.
    send->click();
    QVERIFY(said->text().isEmpty());
}

// ---- receiving ----

void SerialCtrlTest::receive_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QString>("shown");

    QTest::newRow("hex 01 ab") << true << QByteArray("\x01\xab", 2) << "01 ab ";
    // Hex mode shows zero bytes like others, while ASCII mode ends a chunk's text at the first
    // one.
    QTest::newRow("hex zero bytes") << true << QByteArray("\x00\xff\x10", 3) << "00 ff 10 ";
    QTest::newRow("hex empty chunk") << true << QByteArray() << "";
    // The text stops before the zero, so CD is not shown, yet the total must count all five bytes.
    QTest::newRow("ascii stops at zero") << false << QByteArray("AB\0CD", 5) << "AB";
    QTest::newRow("ascii leading zero") << false << QByteArray("\0AB", 3) << "";
    QTest::newRow("ascii no terminator") << false << QByteArray("hello") << "hello";
    QTest::newRow("ascii utf-8") << false << QByteArray("\xc3\xa9\xe4\xb8\xad") << "é中";
    // The character takes four bytes in UTF-8 and two units in a QString, so a count of QString
    // units would be wrong here.
    QTest::newRow("ascii four-byte character") << false << QByteArray("a\xf0\x9f\x98\x80z") << "a\U0001F600z";
    // 0xff cannot begin a UTF-8 character, so it turns into U+FFFD at once. The 0xc3 in the row
    // below can begin one and is held back.
    QTest::newRow("ascii malformed") << false << QByteArray("a\xff") << QString("a") + QChar(0xFFFD);
    // The first half of a character waits for the next chunk.
    QTest::newRow("ascii split character") << false << QByteArray("a\xc3") << "a";
    QTest::newRow("ascii empty chunk") << false << QByteArray() << "";
}

void SerialCtrlTest::receive()
{
    QFETCH(bool, hex);
    QFETCH(QByteArray, chunk);
    QFETCH(QString, shown);

    child<QRadioButton>(dlg, hex ? "radioButton_recv_hex" : "radioButton_recv_ascii")->click();
    deliver(*dlg, chunk);
    QCOMPARE(child<QPlainTextEdit>(dlg, "plainTextEdit_recv")->toPlainText(), shown);
    QCOMPARE(child<QLabel>(dlg, "label_recvtotal")->text(), QString::number(chunk.size()));
    // The view count follows what is shown. In hex a byte takes three characters, so "01 ab " is 6
    // / 3 = 2. In ASCII the shown text is measured in UTF-8, so "a" and one U+FFFD make 1 + 3 = 4
    // although two bytes came in.
    QCOMPARE(dlg->recvViewBytesCount(), int(shown.toUtf8().size() / (hex ? 3 : 1)));
    // Both calls come from deliver(); the window makes none of its own while it shows a chunk.
    QCOMPARE(fake().callNames(), (std::vector<std::string> { "Serial_RequestData", "Serial_ReleaseData" }));
}

void SerialCtrlTest::receiveAppendsAndFollows()
{
    auto *view = child<QPlainTextEdit>(dlg, "plainTextEdit_recv");
    deliver(*dlg, "AB");
    child<QRadioButton>(dlg, "radioButton_recv_hex")->click();
    deliver(*dlg, QByteArray("\x0a", 1));
    child<QRadioButton>(dlg, "radioButton_recv_ascii")->click();
    deliver(*dlg, QByteArray("CD\0EF", 5));
    // A change of mode applies to new chunks and leaves the shown text as it is. EF comes after a
    // zero byte and is missing.
    QCOMPARE(view->toPlainText(), QStringLiteral("AB0a CD"));
    // 2 + 1 + 5 bytes arrived, the zero and the hidden EF included.
    QCOMPARE(child<QLabel>(dlg, "label_recvtotal")->text(), QStringLiteral("8"));
    // The cursor stands at the end, so the view stays on the newest text.
    QCOMPARE(view->textCursor().position(), view->toPlainText().size());
}

void SerialCtrlTest::viewWindow_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QString>("shownTail"); // what the view ends with
    QTest::addColumn<int>("bytesShown");

    const QByteArray k1(1024, 'a');
    QList<QByteArray> ten, eleven;
    // Each chunk has a letter of its own, from a to j, so the end of the view tells which chunk is
    // the newest.
    for (int i = 0; i < 10; ++i)
        ten << QByteArray(1024, char('a' + i));
    eleven = ten;
    eleven << QByteArray(1024, 'z');
    // 10 x 1024 = 10240 bytes fill the window exactly, so nothing may be dropped yet.
    QTest::newRow("ascii ten chunks fill the window") << false << ten << QString(1024, 'j') << 10240;
    // The eleventh chunk brings 11264 bytes, and the 1024 oldest, the letter a, have to leave.
    QTest::newRow("ascii eleventh drops the oldest") << false << eleven << QString(1024, 'z') << 10240;
    // The limit counts bytes and not characters: the hex view holds the same 10240 bytes in 30720
    // characters. The letter z is 7a.
    QTest::newRow("hex eleventh drops the oldest") << true << eleven << QString("7a ").repeated(1024) << 10240;
    // A single chunk of 20003 bytes is cut to its own last 10240, so the end of it must still be
    // there.
    QTest::newRow("ascii one chunk over the limit shows its tail")
        << false << QList<QByteArray> { QByteArray(20000, 'x') + "end" } << QString("xend") << 10240;
    QTest::newRow("hex one chunk over the limit shows its tail")
        << true << QList<QByteArray> { QByteArray(20000, '\x11') + "\xab" } << QString("11 ab ") << 10240;
    // Three-byte characters: the window is cut before a whole character, never inside one.
    QTest::newRow("ascii trimmed at a character boundary")
        << false << QList<QByteArray> { QByteArray("x"), QByteArray("\xe4\xb8\xad").repeated(3414) }
        << QString(QChar(0x4e2d)) << 10242 - 3;
    // Four-byte characters (two UTF-16 halves each) count four bytes: the window keeps 2560 of them.
    QTest::newRow("ascii four-byte characters")
        << false << QList<QByteArray> { QByteArray("xy"), QByteArray("\xf0\x9f\x98\x80").repeated(2560) }
        << QString::fromUtf8("\xf0\x9f\x98\x80") << 10240;
    // A CR LF pair in the oldest text goes as one line break.
    QTest::newRow("ascii crlf lines") << false
                                      << QList<QByteArray> { QByteArray("ab\r\n").repeated(2560), QByteArray("cd\r\n") }
                                      << QString("ab\ncd\n") << 10240;
}

void SerialCtrlTest::viewWindow()
{
    QFETCH(bool, hex);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QString, shownTail);
    QFETCH(int, bytesShown);

    child<QRadioButton>(dlg, hex ? "radioButton_recv_hex" : "radioButton_recv_ascii")->click();
    qsizetype total = 0;
    // Keeps all the bytes delivered, from which the expected view is cut at the end.
    QByteArray all;
    for (const QByteArray &c : chunks) {
        deliver(*dlg, c);
        total += c.size();
        all += c;
    }
    auto *view = child<QPlainTextEdit>(dlg, "plainTextEdit_recv");
    const QString text = view->toPlainText();
    // Just the last 40 characters go into the failure message, since the view can hold thousands.
    QVERIFY2(text.endsWith(shownTail), qPrintable(text.right(40)));
    QCOMPARE(dlg->recvViewBytesCount(), bytesShown);
    QVERIFY(dlg->recvViewBytesCount() <= Serial_Ctrl::recvViewLimit);
    // The view is exactly the newest bytes it counts.
    if (hex) {
        // toHex(' ') puts spaces between the bytes only, so the one after the last byte is added
        // here.
        QCOMPARE(text, QString::fromLatin1(all.right(bytesShown).toHex(' ')) + ' ');
    } else {
        // The cut is made on the raw bytes, before the line breaks are joined, because the view
        // count includes each CR.
        QString expected = QString::fromUtf8(all.right(bytesShown));
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QCOMPARE(text, expected);
    }
    // Every byte is counted, shown or not.
    QCOMPARE(child<QLabel>(dlg, "label_recvtotal")->text(), QString::number(total));
    // characterCount() includes the final paragraph separator, so the last cursor position is one
    // less.
    QCOMPARE(view->textCursor().position(), view->document()->characterCount() - 1);
}

void SerialCtrlTest::splitCharacterDecodesWhole()
{
    auto *view = child<QPlainTextEdit>(dlg, "plainTextEdit_recv");
    // 中 is e4 b8 ad, é is c3 a9; each is cut across two chunks.
    deliver(*dlg, "A\xe4");
    // The second of three bytes still completes nothing, so the window has to keep two bytes over
    // to the next chunk.
    deliver(*dlg, "\xb8");
    // ad completes the first character, and c3 in the same chunk already begins the next one.
    deliver(*dlg, "\xad\xc3");
    deliver(*dlg, "\xa9Z");
    QCOMPARE(view->toPlainText(), QStringLiteral("A\u4e2d\u00e9Z"));
    // 2 + 1 + 2 + 2 bytes arrived. Held-back bytes are counted when they come, not when they are
    // shown.
    QCOMPARE(child<QLabel>(dlg, "label_recvtotal")->text(), QStringLiteral("7"));
    // A half character left before the hex mode does not join the next text.
    deliver(*dlg, "\xe4");
    child<QRadioButton>(dlg, "radioButton_recv_hex")->click();
    deliver(*dlg, "\x01");
    child<QRadioButton>(dlg, "radioButton_recv_ascii")->click();
    deliver(*dlg, "\xb8\xad");
    // The lone e4 was dropped on the change of mode, so b8 and ad have no first byte to join and
    // each turns into U+FFFD. "01 " is the byte that came in hex mode.
    QCOMPARE(view->toPlainText(), QStringLiteral("A\u4e2d\u00e9Z01 ") + QChar(0xFFFD) + QChar(0xFFFD));
}

void SerialCtrlTest::manualClearEmptiesTheWindow()
{
    auto *view = child<QPlainTextEdit>(dlg, "plainTextEdit_recv");
    for (int i = 0; i < 6; ++i)
        deliver(*dlg, QByteArray(1024, 'q'));
    child<QPushButton>(dlg, "pushButton_recv_clear")->click();
    QVERIFY(view->toPlainText().isEmpty());
    QCOMPARE(child<QLabel>(dlg, "label_recvtotal")->text(), QStringLiteral("0"));
    QCOMPARE(dlg->recvViewBytesCount(), 0);
    for (int i = 0; i < 10; ++i)
        deliver(*dlg, QByteArray(1024, 'r'));
    // Six chunks came before the clear and ten after it. All ten fit only if the clear also set
    // the view count to 0; with the old 6144 still counted, text would have been dropped.
    QCOMPARE(view->toPlainText(), QString(10240, 'r'));
    deliver(*dlg, "s");
    // The window is full, so one new byte pushes out one old byte.
    QCOMPARE(view->toPlainText(), QString(10239, 'r') + 's');
    // The total starts again at the clear and goes on past the limit of the view: 10240 + 1.
    QCOMPARE(child<QLabel>(dlg, "label_recvtotal")->text(), QStringLiteral("10241"));
}

// The two windows get 6144 and 4097 bytes, 10241 together. A count shared between them would pass
// the limit of 10240 and trim one of the views.
void SerialCtrlTest::viewCountIsPerWindow()
{
    Serial_Ctrl other;
    other.serial_show(kHandle);
    for (int i = 0; i < 6; ++i)
        deliver(*dlg, QByteArray(1024, 'a'));
    for (int i = 0; i < 4; ++i)
        deliver(other, QByteArray(1024, 'b'));
    deliver(other, "c");
    QCOMPARE(child<QPlainTextEdit>(&other, "plainTextEdit_recv")->toPlainText(), QString(4096, 'b') + 'c');
    QCOMPARE(child<QPlainTextEdit>(dlg, "plainTextEdit_recv")->toPlainText().size(), 6144);
    QCOMPARE(other.recvViewBytesCount(), 4097);
    QCOMPARE(dlg->recvViewBytesCount(), 6144);
    // cleanup() handles dlg alone, so this window ends its own passthrough before it goes out of
    // scope.
    other.serial_end();
}

void SerialCtrlTest::clearButtons()
{
    child<QPlainTextEdit>(dlg, "plainTextEdit_send")->setPlainText("xyz");
    child<QPushButton>(dlg, "pushButton_serial_send")->click();
    deliver(*dlg, "hello");
    // Despite its name the button empties both text views as well as both totals.
    child<QPushButton>(dlg, "pushButton_clear_count")->click();
    QVERIFY(child<QPlainTextEdit>(dlg, "plainTextEdit_send")->toPlainText().isEmpty());
    QVERIFY(child<QPlainTextEdit>(dlg, "plainTextEdit_recv")->toPlainText().isEmpty());
    QCOMPARE(child<QLabel>(dlg, "label_sendtotal")->text(), QStringLiteral("0"));
    QCOMPARE(child<QLabel>(dlg, "label_recvtotal")->text(), QStringLiteral("0"));
    deliver(*dlg, "ab");
    // Counting starts again from zero: 2, not 5 + 2.
    QCOMPARE(child<QLabel>(dlg, "label_recvtotal")->text(), QStringLiteral("2"));
}

// ---- port settings ----

void SerialCtrlTest::setters_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("fn");
    QTest::addColumn<int>("value");

    QTest::newRow("speed 115200") << "comboBox_speed"
                                  << "115200"
                                  << "Serial_SetSpeed" << 115200;
    QTest::newRow("speed 300") << "comboBox_speed"
                               << "300"
                               << "Serial_SetSpeed" << 300;
    QTest::newRow("speed 230400") << "comboBox_speed"
                                  << "230400"
                                  << "Serial_SetSpeed" << 230400;
    // The number of the item is sent and not its position: "7" is the first item and goes out as
    // 7.
    QTest::newRow("databit 7") << "comboBox_databit"
                               << "7"
                               << "Serial_SetDataBit" << 7;
    QTest::newRow("databit 8") << "comboBox_databit"
                               << "8"
                               << "Serial_SetDataBit" << 8;
    QTest::newRow("stopbit 0") << "comboBox_stopbit"
                               << "0"
                               << "Serial_SetStopBit" << 0;
    QTest::newRow("stopbit 1") << "comboBox_stopbit"
                               << "1"
                               << "Serial_SetStopBit" << 1;
    // Parity goes out as the character code of a letter: N is 78, O is 79, E is 69 and S is 83.
    QTest::newRow("parity NONE") << "comboBox_parity"
                                 << "NONE"
                                 << "Serial_SetParity" << 78;
    QTest::newRow("parity ODD") << "comboBox_parity"
                                << "ODD"
                                << "Serial_SetParity" << 79;
    QTest::newRow("parity EVEN") << "comboBox_parity"
                                 << "EVEN"
                                 << "Serial_SetParity" << 69;
    QTest::newRow("parity SPACE") << "comboBox_parity"
                                  << "SPACE"
                                  << "Serial_SetParity" << 83;
    // The time-out is sent in steps of 100 ms, so 100ms is 1 and 2000ms is 20.
    QTest::newRow("timeout 100ms") << "comboBox_timeout"
                                   << "100ms"
                                   << "Serial_SetTimeout" << 1;
    QTest::newRow("timeout 200ms") << "comboBox_timeout"
                                   << "200ms"
                                   << "Serial_SetTimeout" << 2;
    QTest::newRow("timeout 300ms") << "comboBox_timeout"
                                   << "300ms"
                                   << "Serial_SetTimeout" << 3;
    QTest::newRow("timeout 500ms") << "comboBox_timeout"
                                   << "500ms"
                                   << "Serial_SetTimeout" << 5;
    QTest::newRow("timeout 1000ms") << "comboBox_timeout"
                                    << "1000ms"
                                    << "Serial_SetTimeout" << 10;
    QTest::newRow("timeout 2000ms") << "comboBox_timeout"
                                    << "2000ms"
                                    << "Serial_SetTimeout" << 20;
}

void SerialCtrlTest::setters()
{
    QFETCH(QString, box);
    QFETCH(QString, item);
    QFETCH(QString, fn);
    QFETCH(int, value);

    auto *combo = dlg->findChild<QComboBox *>(box);
    choose(combo, item);
    // Comparing the whole list shows that a choice makes one call and that the other settings are
    // not sent along with it.
    QCOMPARE(fake().callNames(), std::vector<std::string> { fn.toStdString() });
    QCOMPARE(fake().calls()[0].args, (std::vector<long long> { kHandle, value }));

    // Selecting from code sends nothing; the operator choosing the same item again sends it again.
    fake().clearCalls();
    // Moves off the item and back, both from code, so the box ends on the same item without an
    // operator's choice.
    combo->setCurrentIndex(combo->currentIndex() == 0 ? 1 : 0);
    combo->setCurrentIndex(combo->findText(item));
    QVERIFY(fake().calls().empty());
    // Emitted directly, because a key step cannot land on the item that is already current. The
    // window must not skip a choice for being unchanged, since sending it again can be what the
    // operator wants.
    emit combo->textActivated(item);
    QCOMPARE(fake().callCount(fn.toStdString()), 1);
}

// A translated parity name still sends its own code: the first letter of NONE, ODD, EVEN, SPACE.
void SerialCtrlTest::translatedParitySendsItsOwnCode()
{
    auto *parity = child<QComboBox>(dlg, "comboBox_parity");
    const QStringList translated { "无校验", "奇校验", "偶校验", "空格校验" };
    // Just the shown texts change while the items keep their places, so a code taken from the text
    // would come out wrong.
    for (int i = 0; i < translated.size(); ++i)
        parity->setItemText(i, translated.at(i));
    // In item order, so the code expected for an item has the same index as its translated text.
    const int codes[] = { 'N', 'O', 'E', 'S' };
    for (int i = 0; i < translated.size(); ++i) {
        fake().clearCalls();
        choose(parity, translated.at(i));
        const auto calls = fake().callsOf("Serial_SetParity");
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].args[1], codes[i]);
    }
    // And the module's parity selects its item by that code.
    dlg->serial_end();
    // The other direction: the letter O has to find the second item, whose text no longer begins
    // with it.
    fake().serialParam = { 9600, 8, 1, 'O', 0 };
    dlg->serial_show(kHandle);
    QCOMPARE(parity->currentText(), QStringLiteral("奇校验"));
}

void SerialCtrlTest::refusedSettingReadsBack_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("shownAfter");

    // In the first four rows the value shown at the end is the one the module reports, set in the
    // test as 9600, 8, 1 and 'O'.
    QTest::newRow("speed") << "comboBox_speed"
                           << "115200"
                           << "Serial_SetSpeed"
                           << "9600";
    QTest::newRow("data bits") << "comboBox_databit"
                               << "7"
                               << "Serial_SetDataBit"
                               << "8";
    QTest::newRow("stop bits") << "comboBox_stopbit"
                               << "0"
                               << "Serial_SetStopBit"
                               << "1";
    QTest::newRow("parity") << "comboBox_parity"
                            << "EVEN"
                            << "Serial_SetParity"
                            << "ODD";
    // The time-out cannot be read from the module: the last accepted choice comes back.
    QTest::newRow("time-out") << "comboBox_timeout"
                              << "2000ms"
                              << "Serial_SetTimeout"
                              << "500ms";
}

void SerialCtrlTest::refusedSettingReadsBack()
{
    QFETCH(QString, box);
    QFETCH(QString, item);
    QFETCH(QString, fn);
    QFETCH(QString, shownAfter);

    fake().serialParam = { 9600, 8, 1, 'O', 0 };
    // Brings the four port boxes to the module's values, so the refused choice starts from a known
    // state.
    dlg->serial_refresh();
    choose(child<QComboBox>(dlg, "comboBox_timeout"), "500ms"); // accepted
    auto *combo = child<QComboBox>(dlg, qPrintable(box));
    fake().clearCalls();
    fake().setStatus(fn.toStdString(), -1);
    // Has to exist before the key press, because the refusal opens a message box from inside the
    // handler.
    MessageBoxCloser boxes;
    // One keyboard step onto the item, as choose() does; the refusal then puts the box back.
    const int index = combo->findText(item);
    QVERIFY(index >= 0);
    // choose() cannot be called here, since it ends by checking that the box shows the chosen
    // item, and the refusal has just taken that item away.
    combo->setCurrentIndex(index > 0 ? index - 1 : 1);
    QTest::keyClick(combo, index > 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(fake().callCount(fn.toStdString()), 1);
    QCOMPARE(combo->currentText(), shownAfter);
    // The four port settings are put back by one read from the module. The time-out is put back
    // without a call, from the 500ms accepted earlier.
    QCOMPARE(fake().callCount("Serial_GetParam"), box == QLatin1String("comboBox_timeout") ? 0 : 1);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].title, Serial_Ctrl::refusedTitle());
    QCOMPARE(boxes.boxes[0].text, Serial_Ctrl::refusedText());
    QCOMPARE(boxes.boxes[0].parent, dlg);
    // The box offers a single button, so there is no choice to handle after it.
    QVERIFY(boxes.boxes[0].onlyYes);
}

void SerialCtrlTest::refresh_data()
{
    QTest::addColumn<SerialParamInfo>("reported");
    QTest::addColumn<int>("status");
    // The time-out has no entry in this list, because a refresh must not change it.
    QTest::addColumn<QStringList>("expected"); // speed, data bits, stop bits, parity

    const QStringList before { "9600", "8", "1", "ODD" };
    QTest::newRow("all found") << SerialParamInfo { 115200, 7, 0, 'E', 0 } << 0
                               << QStringList { "115200", "7", "0", "EVEN" };
    QTest::newRow("first items") << SerialParamInfo { 300, 7, 0, 'N', 0 } << 0
                                 << QStringList { "300", "7", "0", "NONE" };
    QTest::newRow("tenth speed") << SerialParamInfo { 230400, 8, 1, 'S', 0 } << 0
                                 << QStringList { "230400", "8", "1", "SPACE" };
    QTest::newRow("parity O") << SerialParamInfo { 9600, 8, 1, 'O', 0 } << 0 << before;
    // None of the boxes has an item for these values, so each keeps what it showed.
    QTest::newRow("none found") << SerialParamInfo { 14400, 9, 2, 2, 0 } << 0 << before;
    // The letter case counts, so 'e' matches no item and the parity stays on ODD. The boxes are
    // set one by one, so the new speed is still taken over.
    QTest::newRow("lower-case parity") << SerialParamInfo { 1200, 8, 1, 'e', 0 } << 0
                                       << QStringList { "1200", "8", "1", "ODD" };
    // The fake holds new values, but a failed read must not bring any of them into the boxes.
    QTest::newRow("read fails") << SerialParamInfo { 115200, 7, 0, 'E', 0 } << -1 << before;
    QTest::newRow("read times out") << SerialParamInfo { 300, 7, 0, 'N', 0 } << -2 << before;
}

void SerialCtrlTest::refresh()
{
    QFETCH(SerialParamInfo, reported);
    QFETCH(int, status);
    QFETCH(QStringList, expected);

    const char *boxes[] = { "comboBox_speed", "comboBox_databit", "comboBox_stopbit", "comboBox_parity" };
    const QStringList before { "9600", "8", "1", "ODD" };
    for (int i = 0; i < 4; ++i) {
        auto *box = child<QComboBox>(dlg, boxes[i]);
        // Selecting from code sends nothing, so the call list is still empty when the refresh
        // starts.
        box->setCurrentIndex(box->findText(before[i]));
    }
    auto *timeout = child<QComboBox>(dlg, "comboBox_timeout");
    // Index 3 is 500ms, a choice other than the first item, so a reset by the refresh would be
    // noticed.
    timeout->setCurrentIndex(3);

    fake().serialParam = reported;
    fake().pushStatus("Serial_GetParam", status);
    dlg->serial_refresh();

    // One read and nothing else: filling the boxes must not send the same settings back to the
    // module.
    QCOMPARE(fake().callNames(), std::vector<std::string> { "Serial_GetParam" });
    QCOMPARE(fake().calls()[0].args[0], kHandle);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(child<QComboBox>(dlg, boxes[i])->currentText(), expected[i]);
    QCOMPARE(timeout->currentIndex(), 3);
}

// ---- auto-send ----

void SerialCtrlTest::autoSend()
{
    auto *check = child<QCheckBox>(dlg, "checkBox");
    auto *spin = child<QSpinBox>(dlg, "spinBox_timerout");
    auto *timer = dlg->findChild<QTimer *>(QStringLiteral("timer_autosend"));
    child<QPlainTextEdit>(dlg, "plainTextEdit_send")->setPlainText("ping");
    // Set before the check box is clicked, because starting auto-send locks the field and the
    // timer takes its interval from it.
    spin->setValue(250);

    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(check->isChecked());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 250);
    QVERIFY(!spin->isEnabled());
    QCOMPARE(fake().callCount("Serial_SendData"), 0); // the first send waits for the first tick
    // Waits with the event loop running, which the timer needs for its ticks. Ten seconds leave
    // room for a slow machine, and the wait ends as soon as three sends are counted.
    QTRY_VERIFY_WITH_TIMEOUT(fake().callCount("Serial_SendData") >= 3, 10000);

    // Each tick sends what the view and the mode hold at that moment.
    child<QRadioButton>(dlg, "radioButton_send_hex")->click();
    child<QPlainTextEdit>(dlg, "plainTextEdit_send")->setPlainText("7e");
    // Cleared after both the mode and the text have changed. No events are handled in between, so
    // the first call recorded next belongs to the new content.
    fake().clearCalls();
    QTRY_VERIFY_WITH_TIMEOUT(fake().callCount("Serial_SendData") >= 1, 10000);
    QCOMPARE(blobOf(fake().callsOf("Serial_SendData")[0]), QByteArray("\x7e"));

    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(!check->isChecked());
    QVERIFY(!timer->isActive());
    QVERIFY(spin->isEnabled());
    // Taken after auto-send was stopped, so it is the final number of sends since the list was
    // cleared.
    const int sent = fake().callCount("Serial_SendData");
    // Longer than two intervals of 250 ms, so a timer still running would add to the count.
    QTest::qWait(700);
    QCOMPARE(fake().callCount("Serial_SendData"), sent);
    const int total = child<QLabel>(dlg, "label_sendtotal")->text().toInt();
    // At least three sends of the four bytes of "ping" and one of the single byte 7e make 13.
    QVERIFY(total >= 3 * 4 + 1);
}

void SerialCtrlTest::autoSendSurvivesFailure()
{
    auto *check = child<QCheckBox>(dlg, "checkBox");
    child<QSpinBox>(dlg, "spinBox_timerout")->setValue(10);
    child<QPlainTextEdit>(dlg, "plainTextEdit_send")->setPlainText("AB");
    // One queued failure meets the first tick, and the ticks after it succeed.
    fake().pushStatus("Serial_SendData", -3);
    // -3 printed as an unsigned 32-bit number. The line must be announced before the timer can
    // start.
    QTest::ignoreMessage(QtDebugMsg, "serial send error ret = 0xfffffffd");
    QTest::mouseClick(check, Qt::LeftButton);
    // Three calls prove that the timer went on after the refused one.
    QTRY_VERIFY_WITH_TIMEOUT(fake().callCount("Serial_SendData") >= 3, 10000);
    QTest::mouseClick(check, Qt::LeftButton);
    const int calls = fake().callCount("Serial_SendData");
    // Each good send adds the two bytes of "AB" and the refused one adds none: with three calls
    // the total is 4.
    QCOMPARE(child<QLabel>(dlg, "label_sendtotal")->text(), QString::number(2 * (calls - 1)));
}

// ---- hidden ----

void SerialCtrlTest::hiddenEventsCallNothing()
{
    // Gives the view and the totals some content, so that a later change would be seen.
    deliver(*dlg, "abc");
    dlg->serial_end();
    auto *view = child<QPlainTextEdit>(dlg, "plainTextEdit_recv");
    const QString shown = view->toPlainText();
    const int viewCount = dlg->recvViewBytesCount();
    const QString speed = child<QComboBox>(dlg, "comboBox_speed")->currentText();

    fake().clearCalls();
    const QByteArray chunk("xyz\0w", 5);
    // Called directly and not through deliver(), whose own request and release would fill the call
    // list that has to stay empty.
    dlg->serial_recv_show(reinterpret_cast<const unsigned char *>(chunk.constData()), int(chunk.size()));
    // Differs from what the boxes show, so a refresh that went through would change the speed.
    fake().serialParam = { 115200, 7, 0, 'E', 0 };
    dlg->serial_refresh();
    QVERIFY(fake().calls().empty());
    QCOMPARE(view->toPlainText(), shown);
    // Still the three bytes of "abc": a chunk that comes while the window is hidden is neither
    // shown nor counted.
    QCOMPARE(child<QLabel>(dlg, "label_recvtotal")->text(), QStringLiteral("3"));
    QCOMPARE(dlg->recvViewBytesCount(), viewCount);
    QCOMPARE(child<QComboBox>(dlg, "comboBox_speed")->currentText(), speed);

    // A window that was never opened ignores them too.
    Serial_Ctrl fresh;
    // This window has no handle from serial_show() yet, so it must ignore the chunk and the
    // refresh without a device call.
    fresh.serial_recv_show(reinterpret_cast<const unsigned char *>(chunk.constData()), int(chunk.size()));
    fresh.serial_refresh();
    QVERIFY(fake().calls().empty());
    QCOMPARE(child<QLabel>(&fresh, "label_recvtotal")->text(), QStringLiteral("0"));
}

// The dialogs, the timer and the simulated input need the QApplication created here.
QTEST_MAIN(SerialCtrlTest)
#include "test_serial_ctrl.moc"
