// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The I2C window against the scripted test double.
#include "dialog_test_support.h"
#include "fake_zoqhox.h"
#include "i2c_ctrl.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using fakezoq::FakeDevice;

namespace {

// Runs the I2C window against FakeDevice and checks both ends: the transfer record handed to the
// library, and the fields, read view and message boxes the operator sees. init() gives each test a
// freshly opened window and a MessageBoxCloser, and cleanup() deletes both. A typical test enters
// values with fill(), presses a button with click(), decodes the recorded bytes with sentRecord()
// and looks at what boxes collected. Statuses and read data must be set in the fake before the
// click, since the button's handler runs to its end inside it.
const DeviceHandle kHandle = 0x5150;
const QString kNoCount = QStringLiteral("请指定读取字节长度");
const QString kFailed = QStringLiteral("I2C操作失败,没有该设备");
const QString kWritten = QStringLiteral("I2C写入成功 ");
const QString kTooLong = QStringLiteral("写入数据不能超过128字节");

FakeDevice &fake()
{
    return FakeDevice::instance();
}

// The start of a recorded I2CTransfer, widened to int so that -1 can mark a record that could not
// be decoded.
struct Sent {
    int address, subAddress, withStop, count;
    QByteArray data; // the first `count` bytes of the data area
};

Sent sentRecord(const fakezoq::Call &call)
{
    const std::vector<uint8_t> &b = call.blob;
    // A blob of another size gives -1 in the four numbers, which a byte cannot hold, so the
    // comparisons in the tests fail instead of reading past the end.
    if (b.size() != sizeof(I2CTransfer))
        return { -1, -1, -1, -1, {} };
    // The data begins after four single bytes. For address 50, sub-address 0A, with stop, and text
    // "aa bb", the record starts 50 0a 01 02 aa bb, and the 2 cuts data down to the last two.
    return { b[0], b[1], b[2], b[3], QByteArray(reinterpret_cast<const char *>(b.data()) + 4, b[3]) };
}

} // namespace

class I2CCtrlTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form_data();
    void form();
    void formProperties();
    void showResetsFields();
    void fields_data();
    void fields();
    void readShows_data();
    void readShows();
    void readRefused_data();
    void readRefused();
    void readFails();
    void write_data();
    void write();
    void writeTooLong_data();
    void writeTooLong();
    void writeMessages_data();
    void writeMessages();

private:
    void fill(const QString &address, const QString &sub, const QString &count, bool withStop);
    void click(const char *button);

    I2C_Ctrl *dlg = nullptr;
    // Collects the message boxes of one test. It is created after the window is shown and deleted
    // before the window goes.
    MessageBoxCloser *boxes = nullptr;
};

void I2CCtrlTest::init()
{
    fake().reset();
    dlg = new I2C_Ctrl;
    dlg->i2c_show(kHandle);
    // The simulated mouse and keys need a window that is really on the screen, so the test waits
    // for it.
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    boxes = new MessageBoxCloser;
}

void I2CCtrlTest::cleanup()
{
    delete boxes;
    delete dlg;
}

// Enters the fields as a test row gives them. setText() obeys the length limit of 2, so a longer
// text would be cut; the rows therefore use two characters at most.
void I2CCtrlTest::fill(const QString &address, const QString &sub, const QString &count, bool withStop)
{
    child<QLineEdit>(dlg, "lineEdit_address")->setText(address);
    child<QLineEdit>(dlg, "lineEdit_subaddress")->setText(sub);
    child<QLineEdit>(dlg, "lineEdit_readbits")->setText(count);
    // Clicking the radio button that is already chosen leaves it chosen, so this works from either
    // state.
    child<QRadioButton>(dlg, withStop ? "radioButton_havestop" : "radioButton_nostop")->click();
}

void I2CCtrlTest::click(const char *button)
{
    // The handler returns only once its message box has been closed.
    QTest::mouseClick(child<QPushButton>(dlg, button), Qt::LeftButton);
}

// A maxLength of -1 means that the widget has no length to check.
void I2CCtrlTest::form_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");

    // The object name doubles as the row name, so a failure points at the widget.
    auto row = [](const char *name, const char *cls, const QString &text, int maxLength = -1) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << text << maxLength;
    };
    row("label_4", "QLabel", "请用十六进制填写地址和数据：");
    row("line", "QFrame", "");
    row("label", "QLabel", "设备地址： 0x");
    row("lineEdit_address", "QLineEdit", "", 2);
    row("label_2", "QLabel", "设备子地址：0x");
    row("lineEdit_subaddress", "QLineEdit", "", 2);
    row("label_3", "QLabel", "读模式：");
    row("radioButton_havestop", "QRadioButton", "有停止位");
    row("radioButton_nostop", "QRadioButton", "无停止位");
    row("pushButton_read", "QPushButton", "读取");
    row("label_5", "QLabel", "读取字节：");
    row("lineEdit_readbits", "QLineEdit", "", 2);
    row("plainTextEdit_Read", "QPlainTextEdit", "");
    row("pushButton_write", "QPushButton", "写入");
    row("plainTextEdit_Write", "QPlainTextEdit", "");
}

void I2CCtrlTest::form()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(int, maxLength);

    // A new window is used instead of dlg, because i2c_show() has already put "0" into the line
    // edits of dlg, and the form as built has them empty.
    I2C_Ctrl fresh;
    auto *w = fresh.findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    // The class name must match exactly. A cast to QFrame would also accept a QLabel or a
    // QPlainTextEdit, since both derive from it.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(w->parentWidget(), static_cast<QWidget *>(&fresh));
    // The geometry is relative to the parent, which the line above proves to be the window itself,
    // so a widget reaching outside the form fails here.
    QVERIFY(QRect(0, 0, 315, 255).contains(w->geometry()));
    QString shown;
    // The plain QFrame matches none of these casts, so shown stays empty, as its row expects.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        shown = b->text();
    else if (auto *l = qobject_cast<QLabel *>(w))
        shown = l->text();
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        shown = e->text();
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        shown = p->toPlainText();
    QCOMPARE(shown, text);
    if (maxLength >= 0)
        QCOMPARE(qobject_cast<QLineEdit *>(w)->maxLength(), maxLength);
}

void I2CCtrlTest::formProperties()
{
    I2C_Ctrl fresh;
    QCOMPARE(fresh.objectName(), QStringLiteral("I2C_Ctrl"));
    QCOMPARE(fresh.windowTitle(), QStringLiteral("I2C控制"));
    // Qt::Tool is made of several bits, some of them shared with other window types, so the masked
    // flags are compared with the whole value and not just with zero.
    QVERIFY((fresh.windowFlags() & Qt::Tool) == Qt::Tool);
    QCOMPARE(fresh.minimumSize(), QSize(315, 255));
    QCOMPARE(fresh.maximumSize(), QSize(315, 255));
    QVERIFY(fresh.isHidden());
    auto *line = child<QFrame>(&fresh, "line");
    QCOMPARE(line->frameShape(), QFrame::HLine);
    QCOMPARE(line->frameShadow(), QFrame::Sunken);
    QVERIFY(child<QRadioButton>(&fresh, "radioButton_havestop")->isChecked());
    QVERIFY(!child<QRadioButton>(&fresh, "radioButton_nostop")->isChecked());
    // One click must move the choice, which shows that the two buttons exclude each other.
    child<QRadioButton>(&fresh, "radioButton_nostop")->click();
    QVERIFY(!child<QRadioButton>(&fresh, "radioButton_havestop")->isChecked());
    QCOMPARE(fresh.findChildren<QRadioButton *>().size(), 2);
    // Top-to-bottom order of the form.
    const char *order[] = { "label_4", "line", "lineEdit_address", "label_3", "pushButton_read", "plainTextEdit_Read",
        "pushButton_write", "plainTextEdit_Write" };
    // Compares neighbours in the list: a widget may not begin above the bottom row of the one
    // before it.
    for (size_t i = 1; i < std::size(order); ++i)
        QVERIFY2(child<QWidget>(&fresh, order[i - 1])->geometry().bottom() <= child<QWidget>(&fresh, order[i])->y(),
            order[i]);
}

// Each opening sets the three line edits back to "0" but leaves both text views alone, after
// close() as well as after Escape.
void I2CCtrlTest::showResetsFields()
{
    fill("50", "0A", "4", true);
    child<QPlainTextEdit>(dlg, "plainTextEdit_Read")->setPlainText("01 02 ");
    child<QPlainTextEdit>(dlg, "plainTextEdit_Write")->setPlainText("12 34");
    dlg->close();
    QVERIFY(dlg->isHidden());
    dlg->i2c_show(kHandle);
    QVERIFY(dlg->isVisible());
    QTest::keyClick(dlg, Qt::Key_Escape);
    QVERIFY(dlg->isHidden());
    // A handle other than the one from init(), so the read at the end shows which of the two the
    // window kept.
    dlg->i2c_show(0x99);
    for (const char *name : { "lineEdit_address", "lineEdit_subaddress", "lineEdit_readbits" })
        QCOMPARE(child<QLineEdit>(dlg, name)->text(), QStringLiteral("0"));
    QCOMPARE(child<QPlainTextEdit>(dlg, "plainTextEdit_Read")->toPlainText(), QStringLiteral("01 02 "));
    QCOMPARE(child<QPlainTextEdit>(dlg, "plainTextEdit_Write")->toPlainText(), QStringLiteral("12 34"));
    QVERIFY(fake().calls().empty()); // opening, hiding and closing talk to nobody

    // The new handle is the one used.
    child<QLineEdit>(dlg, "lineEdit_readbits")->setText("1");
    // The count had to be entered first, because opening reset it to 0 and a count of 0 is refused
    // without a call.
    click("pushButton_read");
    QCOMPARE(fake().callsOf("I2C_GetValue").at(0).args[0], 0x99);
}

void I2CCtrlTest::fields_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<bool>("withStop");
    QTest::addColumn<int>("expAddress");
    QTest::addColumn<int>("expSub");

    QTest::newRow("50 0A with stop") << "50"
                                     << "0A" << true << 0x50 << 0x0A;
    QTest::newRow("50 0A without stop") << "50"
                                        << "0A" << false << 0x50 << 0x0A;
    QTest::newRow("one digit, lower case") << "7"
                                           << "ff" << true << 0x07 << 0xFF;
    // An invalid token has the value -1, and the byte in the record keeps 0xFF of it.
    QTest::newRow("1G is invalid") << "1G"
                                   << "1" << true << 0xFF << 0x01;
    // A lone x has no place for a prefix and X is no digit, so both fields are invalid and send
    // 0xFF.
    QTest::newRow("single x") << "x"
                              << "X" << false << 0xFF << 0xFF;
    QTest::newRow("empty fields") << ""
                                  << "" << true << 0x00 << 0x00;
    // Nothing follows the prefix, which gives 0 as an empty field does.
    QTest::newRow("prefix only") << "0x"
                                 << "1x" << true << 0x00 << 0x00;
    QTest::newRow("signs") << "-1"
                           << "+1" << true << 0xFF << 0xFF;
}

// Sends a read and a write from the same fields. Both records must agree on address, sub-address
// and stop flag, while count and data belong to the single operation.
void I2CCtrlTest::fields()
{
    QFETCH(QString, address);
    QFETCH(QString, sub);
    QFETCH(bool, withStop);
    QFETCH(int, expAddress);
    QFETCH(int, expSub);

    fill(address, sub, "4", withStop);
    fake().i2cReadData = { 1, 2, 3, 4 };
    click("pushButton_read");
    child<QPlainTextEdit>(dlg, "plainTextEdit_Write")->setPlainText("aa bb");
    click("pushButton_write");

    const auto reads = fake().callsOf("I2C_GetValue");
    const auto writes = fake().callsOf("I2C_SetValue");
    QCOMPARE(reads.size(), size_t(1));
    QCOMPARE(writes.size(), size_t(1));
    QCOMPARE(reads[0].args[0], kHandle);
    QCOMPARE(writes[0].args[0], kHandle);
    const Sent r = sentRecord(reads[0]);
    QCOMPARE(r.address, expAddress);
    QCOMPARE(r.subAddress, expSub);
    QCOMPARE(r.withStop, withStop ? 1 : 0);
    QCOMPARE(r.count, 4);
    const Sent w = sentRecord(writes[0]);
    QCOMPARE(w.address, expAddress);
    QCOMPARE(w.subAddress, expSub);
    QCOMPARE(w.withStop, withStop ? 1 : 0); // a write carries the current read-mode choice
    // The count of a write comes from its two tokens and not from the 4 in the read count field.
    QCOMPARE(w.count, 2);
    QCOMPARE(w.data, QByteArray("\xaa\xbb"));
    QCOMPARE(boxes->boxes.size(), 1); // only the write reports; a good read shows its bytes
}

void I2CCtrlTest::readShows_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<int>("reportedCount"); // -1: the library leaves the count as asked
    QTest::addColumn<QString>("shown");

    // Each byte is shown as two lower-case digits and a space, and the space also follows the last
    // byte.
    QTest::newRow("three bytes") << "3" << QByteArray("\x01\x02\xff") << -1 << "01 02 ff ";
    QTest::newRow("one byte") << "1" << QByteArray("\x5a") << -1 << "5a ";
    // The count is read as decimal, unlike the addresses, and 99 is the largest that two
    // characters can hold.
    QTest::newRow("ninety-nine") << "99" << QByteArray(99, '\x10') << -1 << QString("10 ").repeated(99);
    // The count that the library reports back decides: four bytes were asked for, two are
    // reported, two are shown.
    QTest::newRow("fewer reported") << "4" << QByteArray("\xa0\xa1\xa2\xa3") << 2 << "a0 a1 ";
    QTest::newRow("none reported") << "4" << QByteArray("\xa0\xa1\xa2\xa3") << 0 << "";
    // 200 reported bytes would run past the record, so the view stops at 128, the size of the data
    // area. The device fills the 99 bytes asked for, and the other 29 show as zeros.
    QTest::newRow("more than the data area reported")
        << "99" << QByteArray(128, '\x33') << 200 << QString("33 ").repeated(99) + QString("00 ").repeated(29);
}

void I2CCtrlTest::readShows()
{
    QFETCH(QString, count);
    QFETCH(QByteArray, device);
    QFETCH(int, reportedCount);
    QFETCH(QString, shown);

    fill("50", "0A", count, true);
    fake().i2cReadData.assign(device.begin(), device.end());
    fake().i2cReadCount = reportedCount;
    // Old text proves that a read replaces the view and does not append, down to the row that must
    // leave it empty.
    child<QPlainTextEdit>(dlg, "plainTextEdit_Read")->setPlainText("stale");
    click("pushButton_read");
    QCOMPARE(child<QPlainTextEdit>(dlg, "plainTextEdit_Read")->toPlainText(), shown);
    // The record carries the count from the field even in the rows where the library then reports
    // a different one.
    QCOMPARE(sentRecord(fake().callsOf("I2C_GetValue").at(0)).count, count.toInt());
    QVERIFY(boxes->boxes.isEmpty());
    // A read changes only the read view.
    QCOMPARE(child<QLineEdit>(dlg, "lineEdit_readbits")->text(), count);
    QCOMPARE(child<QLineEdit>(dlg, "lineEdit_address")->text(), QStringLiteral("50"));
}

void I2CCtrlTest::readRefused_data()
{
    QTest::addColumn<QString>("count");
    QTest::newRow("zero") << "0";
    QTest::newRow("empty") << "";
    QTest::newRow("not a number") << "ab";
    // A negative count is a proper number, so checking the input for digits or for 0 would not be
    // enough to refuse it.
    QTest::newRow("minus one") << "-1";
    QTest::newRow("minus nine") << "-9";
    QTest::newRow("blank") << " ";
}

// A count that is not above zero makes no device call. The read view is emptied all the same, and
// one box asks for a count.
void I2CCtrlTest::readRefused()
{
    QFETCH(QString, count);
    fill("50", "0A", count, true);
    child<QPlainTextEdit>(dlg, "plainTextEdit_Read")->setPlainText("stale");
    click("pushButton_read");
    QVERIFY(fake().calls().empty());
    QVERIFY(child<QPlainTextEdit>(dlg, "plainTextEdit_Read")->toPlainText().isEmpty());
    QCOMPARE(boxes->boxes.size(), 1);
    QCOMPARE(boxes->boxes[0].text, kNoCount);
    QCOMPARE(boxes->boxes[0].title, QStringLiteral("I2C控制"));
}

void I2CCtrlTest::readFails()
{
    // Anything but 0 is a failure, a positive status included, and all of them give the same
    // message.
    for (int status : { -1, -3, 7 }) {
        // The closer lives for the whole test, so its list is emptied to count the boxes of this
        // pass alone.
        boxes->boxes.clear();
        fill("50", "0A", "2", false);
        // These bytes are on offer during the failed read, so an empty view shows that they were
        // not used.
        fake().i2cReadData = { 9, 9 };
        fake().pushStatus("I2C_GetValue", status);
        click("pushButton_read");
        QVERIFY(child<QPlainTextEdit>(dlg, "plainTextEdit_Read")->toPlainText().isEmpty());
        QCOMPARE(boxes->boxes.size(), 1);
        QCOMPARE(boxes->boxes[0].text, kFailed);
    }
    QCOMPARE(fake().callCount("I2C_GetValue"), 3); // never retried
}

void I2CCtrlTest::write_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("12 34") << "12 34" << QByteArray("\x12\x34");
    // Empty text is one empty token, so the write goes out with one zero byte and is not refused.
    QTest::newRow("empty") << "" << QByteArray(1, '\0');
    QTest::newRow("two spaces") << "12  34" << QByteArray("\x12\x00\x34", 3);
    // The three tokens show a prefix that is dropped, 0x123 cut to 0x23, and an invalid token sent
    // as 0xff.
    QTest::newRow("prefixed and long") << "0x7f 123 zz" << QByteArray("\x7f\x23\xff");
    QTest::newRow("line break joins") << "12\n34 56" << QByteArray("\xff\x56");
    // 128 bytes is the most a write may carry. chopped(1) removes the last space, which would
    // otherwise add an empty 129th token.
    QTest::newRow("128 tokens") << QString("a5 ").repeated(128).chopped(1) << QByteArray(128, '\xa5');
    // 127 spaces separate 128 empty tokens, so this text also reaches the limit exactly, with
    // zeros.
    QTest::newRow("127 spaces") << QString(127, QLatin1Char(' ')) << QByteArray(128, '\0');
}

void I2CCtrlTest::write()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    fill("3c", "10", "5", true);
    child<QPlainTextEdit>(dlg, "plainTextEdit_Write")->setPlainText(text);
    // Marks the read view, which a write has to leave as it was.
    child<QPlainTextEdit>(dlg, "plainTextEdit_Read")->setPlainText("kept");
    click("pushButton_write");

    const auto writes = fake().callsOf("I2C_SetValue");
    QCOMPARE(writes.size(), size_t(1));
    const Sent w = sentRecord(writes[0]);
    QCOMPARE(w.address, 0x3c);
    QCOMPARE(w.subAddress, 0x10);
    QCOMPARE(w.count, int(bytes.size()));
    QCOMPARE(w.data, bytes);
    // Nothing beyond the count is sent as data.
    QVERIFY(std::all_of(writes[0].blob.begin() + 4 + w.count, writes[0].blob.end(), [](uint8_t b) { return b == 0; }));
    // A write leaves views and fields as they were.
    QCOMPARE(child<QPlainTextEdit>(dlg, "plainTextEdit_Write")->toPlainText(), text);
    QCOMPARE(child<QPlainTextEdit>(dlg, "plainTextEdit_Read")->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(child<QLineEdit>(dlg, "lineEdit_address")->text(), QStringLiteral("3c"));
    QCOMPARE(child<QLineEdit>(dlg, "lineEdit_readbits")->text(), QStringLiteral("5"));
}

void I2CCtrlTest::writeTooLong_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("129 tokens") << QString("01 ").repeated(129).chopped(1);
    // One space more than in the longest accepted text makes 129 empty tokens: the limit counts
    // tokens, not characters.
    QTest::newRow("128 spaces") << QString(128, QLatin1Char(' '));
    QTest::newRow("300 tokens") << QString("ff ").repeated(300);
}

// A text of more than 128 tokens is refused as a whole: no shortened write is sent, and the text
// stays in the view for the operator to cut.
void I2CCtrlTest::writeTooLong()
{
    QFETCH(QString, text);
    child<QPlainTextEdit>(dlg, "plainTextEdit_Write")->setPlainText(text);
    click("pushButton_write");
    QVERIFY(fake().calls().empty());
    QCOMPARE(boxes->boxes.size(), 1);
    QCOMPARE(boxes->boxes[0].text, kTooLong);
    QCOMPARE(boxes->boxes[0].title, QStringLiteral("I2C控制"));
    QCOMPARE(child<QPlainTextEdit>(dlg, "plainTextEdit_Write")->toPlainText(), text);
}

// Status 0 is the single success. A refusal, a time-out and a positive status share one failure
// text.
void I2CCtrlTest::writeMessages_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("written") << 0 << kWritten;
    QTest::newRow("failed") << -1 << kFailed;
    QTest::newRow("timed out") << -2 << kFailed;
    QTest::newRow("positive status") << 3 << kFailed;
}

void I2CCtrlTest::writeMessages()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    child<QPlainTextEdit>(dlg, "plainTextEdit_Write")->setPlainText("01");
    fake().pushStatus("I2C_SetValue", status);
    click("pushButton_write");
    // The status was queued for one call, so a second attempt would show up in this count.
    QCOMPARE(fake().callCount("I2C_SetValue"), 1);
    QCOMPARE(boxes->boxes.size(), 1);
    const SeenBox &box = boxes->boxes[0];
    QCOMPARE(box.text, text);
    QCOMPARE(box.title, QStringLiteral("I2C控制"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    QCOMPARE(box.icon, QMessageBox::Information);
    // The box belongs to the window and is modal, so the operator has to answer it before going
    // on.
    QCOMPARE(box.parent, static_cast<QWidget *>(dlg));
    QVERIFY(box.modal);
}

// Creates the QApplication that the dialog and its message boxes need.
QTEST_MAIN(I2CCtrlTest)
#include "test_i2c_ctrl.moc"
