// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Advanced_ctrl against the test double: identity and clock texts, buffer depths, transport mode,
// clock synchronisation.
#include "advanced_ctrl.h"
#include "fake_zoqhox.h"
#include "window_test_support.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cstring>

using fakezoq::FakeDevice;

namespace {

// Looks a child up by object name and type together, so renaming a widget in the form or changing
// its class trips the assertion here before a test can use a null pointer. The three lookups below
// work the same way.
QLabel *label(QWidget &d, const char *name)
{
    auto *l = d.findChild<QLabel *>(name);
    Q_ASSERT(l);
    return l;
}
QLineEdit *edit(QWidget &d, const char *name)
{
    auto *e = d.findChild<QLineEdit *>(name);
    Q_ASSERT(e);
    return e;
}
QPushButton *button(QWidget &d, const char *name)
{
    auto *b = d.findChild<QPushButton *>(name);
    Q_ASSERT(b);
    return b;
}
QComboBox *transmode(QWidget &d)
{
    auto *c = d.findChild<QComboBox *>("comboBox_transmode");
    Q_ASSERT(c);
    return c;
}

// Builds a clock record from plain ints. The year is narrowed to 16 bits and the other fields to
// 8, so 65535 and 255 are the largest values a row can ask for. The weekday comes before the hour
// in the argument list.
DeviceTime clockOf(int year, int month, int day, int weekday, int hour, int minute, int second)
{
    DeviceTime t {};
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint8_t>(month);
    t.day = static_cast<uint8_t>(day);
    t.weekday = static_cast<uint8_t>(weekday);
    t.hour = static_cast<uint8_t>(hour);
    t.minute = static_cast<uint8_t>(minute);
    t.second = static_cast<uint8_t>(second);
    return t;
}

// Turns the raw bytes recorded for a clock write back into a record. The size has to match exactly
// before the copy, otherwise the fields would be read from the wrong amount of data.
DeviceTime sentClock(const fakezoq::Call &c)
{
    DeviceTime t {};
    Q_ASSERT(c.blob.size() == sizeof t);
    std::memcpy(&t, c.blob.data(), sizeof t);
    return t;
}

using Bytes = QList<int>;

} // namespace

// Lets DeviceTime travel through QVariant, which the addColumn and QFETCH calls below rely on; it
// has to stand at global scope, ahead of those uses.
Q_DECLARE_METATYPE(DeviceTime)

class TestAdvancedCtrl : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so statuses,
    // depths and recorded calls in the shared fake do not leak from one row to the next.
    void init() { FakeDevice::instance().reset(); }

    void formIsAsBuilt()
    {
        QWidget parent;
        Advanced_ctrl d(&parent);
        QCOMPARE(d.objectName(), QString("Advanced_ctrl"));
        QCOMPARE(d.windowTitle(), QString(" 高级功能窗口"));
        QVERIFY(d.windowFlags().testFlag(Qt::Tool));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(d.minimumSize(), QSize(335, 200));
        QCOMPARE(d.maximumSize(), QSize(335, 200));
        QVERIFY(!d.isVisible());

        const QList<QPair<const char *, QString>> captions { { "label_Mac_2", "MAC地址：" },
            { "label_Mac_3", "时        间：" }, { "label_Mac_4", "公司信息：" }, { "label_Mac_5", "模块视频缓存：" },
            { "label_Mac_6", "本地视频缓存：" }, { "label_7", "传输模式 :" } };
        // The captions are listed from top to bottom and each must lie strictly below the one
        // before it; starting at -1 allows the first to sit at y 0.
        int lastY = -1;
        for (const auto &c : captions) {
            QLabel *l = label(d, c.first);
            QCOMPARE(l->text(), c.second);
            QCOMPARE(l->font().family(), QString("微软雅黑"));
            QCOMPARE(l->font().pointSize(), 10);
            QCOMPARE(l->focusPolicy(), Qt::NoFocus);
            QVERIFY(l->y() > lastY);
            lastY = l->y();
        }
        // The value labels start with the text "1" and the depth fields with "100". The tests for
        // failing reads recognise an untouched widget by exactly these texts.
        for (const char *name : { "label_Mac", "label_time", "label_encrypt" }) {
            QCOMPARE(label(d, name)->text(), QString("1"));
            QCOMPARE(label(d, name)->font().family(), QString("微软雅黑"));
            QCOMPARE(label(d, name)->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(edit(d, "lineEdit_buff")->text(), QString("100"));
        QCOMPARE(edit(d, "lineEdit_localvideobuff")->text(), QString("100"));
        QCOMPARE(button(d, "pushButton_synctime")->text(), QString("同步时间"));
        QCOMPARE(button(d, "pushButton_setbuff")->text(), QString("设置"));
        QCOMPARE(button(d, "pushButton_setlocalvideobuff")->text(), QString("设置"));
        QComboBox *mode = transmode(d);
        QCOMPARE(mode->count(), 2);
        QCOMPARE(mode->itemText(0), QString("TCP"));
        QCOMPARE(mode->itemText(1), QString("DRUNO"));
        QCOMPARE(mode->currentIndex(), 0);
        QCOMPARE(mode->font().family(), QString("微软雅黑"));
        QCOMPARE(mode->font().pointSize(), 8);
        // Building the dialog must not call the module at all; the reads belong to advanced_show,
        // which supplies the handle.
        QCOMPARE(FakeDevice::instance().calls().size(), size_t(0));
    }

    void showReadsInOrder()
    {
        FakeDevice &fake = FakeDevice::instance();
        Advanced_ctrl d(nullptr);
        d.advanced_show(0x4242);
        QVERIFY(d.isVisible());
        // The whole list is compared, so an extra, missing or reordered read fails, not just a
        // wrong one.
        const std::vector<std::string> expected { "GetMac", "GetSystemTime", "GetEncrypt", "Video_GetPeerMaxFrameNum",
            "Video_GetLocalMaxFrameNum" };
        QCOMPARE(fake.callNames(), expected);
        for (const auto &c : fake.calls())
            QCOMPARE(c.args[0], 0x4242LL);
    }

    void macText_data()
    {
        QTest::addColumn<Bytes>("mac");
        QTest::addColumn<QString>("expected");
        // Bytes are written in lower-case hex without padding: 0x00 becomes "0" and 0x0a becomes
        // "a", while 0x10 keeps both digits.
        QTest::newRow("leading zero byte") << Bytes { 0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e } << "0:1a:2b:3c:4d:5e";
        QTest::newRow("all zero") << Bytes { 0, 0, 0, 0, 0, 0 } << "0:0:0:0:0:0";
        QTest::newRow("all ones") << Bytes { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff } << "ff:ff:ff:ff:ff:ff";
        QTest::newRow("single digits") << Bytes { 0x01, 0x0a, 0x10, 0x09, 0xa0, 0x0f } << "1:a:10:9:a0:f";
    }
    void macText()
    {
        QFETCH(Bytes, mac);
        QFETCH(QString, expected);
        FakeDevice &fake = FakeDevice::instance();
        // The fake has to be filled before advanced_show, since that call does the reading. A row
        // must supply at least ZOQ_MAC_LEN values for this loop.
        for (int i = 0; i < ZOQ_MAC_LEN; ++i)
            fake.mac[i] = static_cast<unsigned char>(mac[i]);
        Advanced_ctrl d(nullptr);
        d.advanced_show(1);
        QCOMPARE(label(d, "label_Mac")->text(), expected);
    }

    void clockText_data()
    {
        QTest::addColumn<DeviceTime>("clock");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << clockOf(2024, 2, 3, 6, 9, 5, 7) << "2024-02-03 09:05:07";
        QTest::newRow("end of year") << clockOf(2023, 12, 31, 7, 23, 59, 59) << "2023-12-31 23:59:59";
        // The year is padded to four digits and the other fields to two, so year 7 reads "0007".
        QTest::newRow("short year") << clockOf(7, 1, 1, 1, 0, 0, 0) << "0007-01-01 00:00:00";
        // Out-of-range fields are written whole (25 characters at most).
        QTest::newRow("out of range") << clockOf(65535, 255, 255, 255, 255, 255, 255) << "65535-255-255 255:255:255";
    }
    void clockText()
    {
        QFETCH(DeviceTime, clock);
        QFETCH(QString, expected);
        FakeDevice::instance().clock = clock;
        Advanced_ctrl d(nullptr);
        d.advanced_show(1);
        QCOMPARE(label(d, "label_time")->text(), expected);
    }

    void companyText_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray("Ostrel Devices Ltd") << "Ostrel Devices Ltd";
        // The explicit length of 5 keeps the bytes after the embedded zero in the test data;
        // without it QByteArray would itself stop at "AB" and the row would prove nothing about
        // the dialog.
        QTest::newRow("stops at the zero") << QByteArray("AB\0CD", 5) << "AB";
        QTest::newRow("empty") << QByteArray("") << "";
        // The company bytes are decoded as UTF-8; read as single-byte characters, this name would
        // come out as a longer, different text.
        QTest::newRow("UTF-8") << QByteArray("深圳某公司") << "深圳某公司";
        QTest::newRow("99 characters") << QByteArray(99, 'x') << QString(99, 'x');
        // A module that fills the whole buffer without a terminator: only the 100 bytes are shown.
        QTest::newRow("100 bytes, no terminator") << QByteArray(100, 'y') << QString(100, 'y');
    }
    void companyText()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, expected);
        FakeDevice &fake = FakeDevice::instance();
        fake.company = raw.toStdString();
        fake.clock = clockOf(2024, 2, 3, 6, 9, 5, 7); // nonzero bytes right after the buffer
        Advanced_ctrl d(nullptr);
        d.advanced_show(1);
        QCOMPARE(label(d, "label_encrypt")->text(), expected);
    }

    void depthsShownUnsigned_data()
    {
        QTest::addColumn<uint>("peer");
        QTest::addColumn<uint>("local");
        QTest::newRow("small") << 3u << 250u;
        QTest::newRow("zero") << 0u << 0u;
        // Both values lie above the range of a signed 32-bit int: 4294967295 would read -1 and
        // 2147483648 would also turn negative if the depth passed through int on its way to the
        // text.
        QTest::newRow("above int range") << 4294967295u << 2147483648u;
    }
    void depthsShownUnsigned()
    {
        QFETCH(uint, peer);
        QFETCH(uint, local);
        FakeDevice &fake = FakeDevice::instance();
        fake.peerDepth = peer;
        fake.localDepth = local;
        Advanced_ctrl d(nullptr);
        d.advanced_show(1);
        QCOMPARE(edit(d, "lineEdit_buff")->text(), QString::number(peer));
        QCOMPARE(edit(d, "lineEdit_localvideobuff")->text(), QString::number(local));
    }

    // Each read stands alone: a failing one leaves its widget's last text, the others still update.
    void failingReadKeepsText_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("kept");
        QTest::newRow("mac") << "GetMac"
                             << "label_Mac"
                             << "1";
        QTest::newRow("clock") << "GetSystemTime"
                               << "label_time"
                               << "1";
        QTest::newRow("company") << "GetEncrypt"
                                 << "label_encrypt"
                                 << "1";
        QTest::newRow("peer depth") << "Video_GetPeerMaxFrameNum"
                                    << "lineEdit_buff"
                                    << "100";
        QTest::newRow("local depth") << "Video_GetLocalMaxFrameNum"
                                     << "lineEdit_localvideobuff"
                                     << "100";
    }
    void failingReadKeepsText()
    {
        QFETCH(QString, failing);
        QFETCH(QString, widget);
        QFETCH(QString, kept);
        FakeDevice &fake = FakeDevice::instance();
        // These values give texts that differ from the built-in "1" and "100", so a kept text
        // cannot be mistaken for a fresh one. For example, 0x5e in the last byte alone reads
        // "0:0:0:0:0:5e".
        fake.mac[5] = 0x5e;
        fake.clock = clockOf(2024, 2, 3, 6, 9, 5, 7);
        fake.company = "Co";
        fake.peerDepth = 7;
        fake.localDepth = 8;
        // Only the function named by the row fails, and the status must be in place before
        // advanced_show makes its reads.
        fake.setStatus(failing.toStdString(), -1);
        Advanced_ctrl d(nullptr);
        d.advanced_show(1);

        const QMap<QString, QString> fresh { { "label_Mac", "0:0:0:0:0:5e" }, { "label_time", "2024-02-03 09:05:07" },
            { "label_encrypt", "Co" }, { "lineEdit_buff", "7" }, { "lineEdit_localvideobuff", "8" } };
        for (auto it = fresh.begin(); it != fresh.end(); ++it) {
            QWidget *w = d.findChild<QWidget *>(it.key());
            QVERIFY(w);
            // The map mixes labels and line edits, so the cast first finds out which one this is;
            // a further kind of widget in the map would need its own branch.
            const QString shown
                = qobject_cast<QLabel *>(w) ? static_cast<QLabel *>(w)->text() : static_cast<QLineEdit *>(w)->text();
            QCOMPARE(shown, it.key() == widget ? kept : it.value());
        }
        // All five reads still happen, so one failure does not end the sequence.
        QCOMPARE(fake.calls().size(), size_t(5));
    }

    // With handle 0 and each read failing, the dialog still makes its five calls and passes the 0
    // through. It does not filter the handle itself but depends on the returned statuses to leave
    // the texts alone.
    void notConnectedKeepsBuiltInTexts()
    {
        FakeDevice &fake = FakeDevice::instance();
        for (const char *fn :
            { "GetMac", "GetSystemTime", "GetEncrypt", "Video_GetPeerMaxFrameNum", "Video_GetLocalMaxFrameNum" })
            fake.setStatus(fn, -3);
        fake.company = "never shown";
        Advanced_ctrl d(nullptr);
        d.advanced_show(0);
        for (const auto &c : fake.calls())
            QCOMPARE(c.args[0], 0LL);
        QCOMPARE(fake.calls().size(), size_t(5));
        QCOMPARE(label(d, "label_Mac")->text(), QString("1"));
        QCOMPARE(label(d, "label_time")->text(), QString("1"));
        QCOMPARE(label(d, "label_encrypt")->text(), QString("1"));
        QCOMPARE(edit(d, "lineEdit_buff")->text(), QString("100"));
        QCOMPARE(edit(d, "lineEdit_localvideobuff")->text(), QString("100"));
    }

    // Runs the same seven cases against the peer and the local depth. Each list holds the field,
    // its button and the write function; the tag puts the field name in front to keep the row
    // names distinct.
    void setDepth_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("fn");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("applied"); // the module takes the value as sent
        const QStringList peer { "lineEdit_buff", "pushButton_setbuff", "Video_SetPeerMaxFrameNum" };
        const QStringList local { "lineEdit_localvideobuff", "pushButton_setlocalvideobuff",
            "Video_SetLocalMaxFrameNum" };
        for (const QStringList &w : { peer, local }) {
            const QString tag = w[0] + ": ";
            QTest::newRow(qPrintable(tag + "number")) << w[0] << w[1] << w[2] << "25" << 25 << 0 << true;
            QTest::newRow(qPrintable(tag + "abc")) << w[0] << w[1] << w[2] << "abc" << 0 << 0 << true;
            QTest::newRow(qPrintable(tag + "empty")) << w[0] << w[1] << w[2] << "" << 0 << 0 << true;
            // Text that is not a number as a whole is sent as 0: "12abc" does not become 12. The
            // same holds for 99999999999 in the next row, which does not fit in 32 bits.
            QTest::newRow(qPrintable(tag + "trailing text")) << w[0] << w[1] << w[2] << "12abc" << 0 << 0 << true;
            QTest::newRow(qPrintable(tag + "too big")) << w[0] << w[1] << w[2] << "99999999999" << 0 << 0 << true;
            // The module keeps a value of its own (it may clamp): the field shows that one.
            QTest::newRow(qPrintable(tag + "kept by the module")) << w[0] << w[1] << w[2] << "900" << 900 << 0 << false;
            // After a refusal the field returns to the depth the module holds, 30, instead of
            // keeping the typed 40.
            QTest::newRow(qPrintable(tag + "refused")) << w[0] << w[1] << w[2] << "40" << 40 << -1 << false;
        }
    }
    void setDepth()
    {
        QFETCH(QString, field);
        QFETCH(QString, buttonName);
        QFETCH(QString, fn);
        QFETCH(QString, typed);
        QFETCH(int, sent);
        QFETCH(int, status);
        QFETCH(bool, applied);
        FakeDevice &fake = FakeDevice::instance();
        // 30 is a depth that no row types or sends, so finding it in the field afterwards shows
        // that it was read back.
        fake.peerDepth = 30;
        fake.localDepth = 30;
        Advanced_ctrl d(nullptr);
        d.advanced_show(0x66);
        // Drops the five reads made on opening, so that the recorded list starts with the write
        // under test.
        fake.clearCalls();
        fake.setStatus(fn.toStdString(), status);
        // When false, the fake keeps its 30 whatever is written, which stands for a module that
        // holds on to its own value even when it reports success.
        fake.applyWrites = applied;
        QLineEdit *e = edit(d, qPrintable(field));
        // Typed keys are added to the text already there: without clearing, "25" typed after the
        // 30 would be sent as 3025.
        e->clear();
        QTest::keyClicks(e, typed);
        // Has to exist before the click. A message box runs its own event loop, so in the refused
        // rows the click would not return until something closed the box.
        MessageBoxCloser boxes;
        QTest::mouseClick(button(d, qPrintable(buttonName)), Qt::LeftButton);

        // One write, then the module's value is read back into the field.
        QString read = fn;
        // The matching read function differs only in this part of the name:
        // Video_SetPeerMaxFrameNum becomes Video_GetPeerMaxFrameNum.
        read.replace(QLatin1String("_Set"), QLatin1String("_Get"));
        QCOMPARE(fake.callNames(), (std::vector<std::string> { fn.toStdString(), read.toStdString() }));
        // The handle given to advanced_show comes first, then the value, so the dialog must have
        // kept that handle until the button was pressed.
        QCOMPARE(fake.calls()[0].args, (std::vector<long long> { 0x66, sent }));
        QCOMPARE(e->text(), QString::number(applied ? sent : 30));
        // Only a refusal is said.
        QCOMPARE(boxes.boxes.size(), status == 0 ? 0 : 1);
        if (status != 0) {
            QCOMPARE(boxes.boxes[0].title, Advanced_ctrl::refusedTitle());
            QCOMPARE(boxes.boxes[0].text, Advanced_ctrl::refusedText());
        }
    }

    // Walks one dialog through five choices and checks the sent modes together at the end, so the
    // order of the steps and the expected list must be changed together.
    void transportModeSentAsChosen()
    {
        FakeDevice &fake = FakeDevice::instance();
        Advanced_ctrl d(nullptr);
        d.advanced_show(9);
        fake.clearCalls();
        QComboBox *mode = transmode(d);

        QTest::keyClick(mode, Qt::Key_Down); // operator picks DRUNO
        QCOMPARE(mode->currentText(), QString("DRUNO"));
        // Picking the current item again leaves the index as it was, yet the mode must be sent
        // once more. A handler tied to index changes would miss this; the signal is emitted
        // directly to stand for the pick.
        emit mode->activated(1); // the same item picked again from the list
        fake.setStatus("SetTransMode", -1);
        {
            // Back to TCP, refused: the box says so and the mode the module kept is shown again.
            MessageBoxCloser boxes;
            QTest::keyClick(mode, Qt::Key_Up);
            // The refused choice has already been undone when the key press returns. Putting the
            // old item back must not send a mode itself, or the count of five below would be
            // exceeded.
            QCOMPARE(mode->currentText(), QString("DRUNO"));
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes[0].title, Advanced_ctrl::refusedTitle());
        }
        fake.setStatus("SetTransMode", 0);
        QTest::keyClick(mode, Qt::Key_Up);
        QCOMPARE(mode->currentText(), QString("TCP"));
        QTest::keyClick(mode, Qt::Key_Down);

        const auto sent = fake.callsOf("SetTransMode");
        QCOMPARE(sent.size(), size_t(5));
        // The mode sent is the item's index, 0 for TCP and 1 for DRUNO. In order: DRUNO chosen,
        // DRUNO picked again, TCP refused, TCP accepted, DRUNO chosen. The refused attempt counts
        // as a call as well.
        const long long expected[] = { 1, 1, 0, 0, 1 };
        for (size_t i = 0; i < sent.size(); ++i)
            QCOMPARE(sent[i].args, (std::vector<long long> { 9, expected[i] }));

        // Reopening shows the last choice; the mode is never read from the module.
        d.close();
        QVERIFY(!d.isVisible());
        fake.clearCalls();
        d.advanced_show(9);
        QCOMPARE(mode->currentText(), QString("DRUNO"));
        QCOMPARE(fake.callCount("SetTransMode"), 0);
        // Reopening makes just the same five reads as the first opening.
        QCOMPARE(fake.calls().size(), size_t(5));
    }

    void syncTimeSendsRecord_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<DeviceTime>("record");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Saturday") << QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)) << clockOf(2024, 2, 3, 6, 9, 5, 7)
                                  << "2024-02-03 09:05:07";
        // The weekday runs from Monday as 1 to Sunday as 7, as QDate counts it. The C library's
        // tm_wday would give 0 for this Sunday.
        QTest::newRow("Sunday is 7") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))
                                     << clockOf(2023, 12, 31, 7, 23, 59, 59) << "2023-12-31 23:59:59";
        QTest::newRow("Monday is 1") << QDateTime(QDate(2024, 2, 5), QTime(0, 0, 0)) << clockOf(2024, 2, 5, 1, 0, 0, 0)
                                     << "2024-02-05 00:00:00";
        QTest::newRow("leap day Thursday") << QDateTime(QDate(2024, 2, 29), QTime(12, 30, 1))
                                           << clockOf(2024, 2, 29, 4, 12, 30, 1) << "2024-02-29 12:30:01";
    }
    void syncTimeSendsRecord()
    {
        QFETCH(QDateTime, now);
        QFETCH(DeviceTime, record);
        QFETCH(QString, shown);
        FakeDevice &fake = FakeDevice::instance();
        // Both outcomes run within one data row, so init() does not come between them; the reset
        // here clears the status and the calls left by the refused pass.
        for (int status : { -1, 0 }) {
            fake.reset();
            // No row uses this date, so the label shows clearly whether it kept the clock read on
            // opening or took the new time.
            fake.clock = clockOf(2000, 1, 1, 6, 1, 2, 3);
            Advanced_ctrl d(nullptr);
            d.advanced_show(0x33);
            fake.clearCalls();
            fake.setStatus("SetSystemTime", status);
            // The time is passed in rather than taken from the computer, which makes the expected
            // record exact.
            d.sync_time(now);

            const auto sets = fake.callsOf("SetSystemTime");
            QCOMPARE(sets.size(), size_t(1));
            QCOMPARE(sets[0].args[0], 0x33LL);
            QCOMPARE(sentClock(sets[0]).year, record.year);
            QCOMPARE(sentClock(sets[0]).month, record.month);
            QCOMPARE(sentClock(sets[0]).day, record.day);
            QCOMPARE(sentClock(sets[0]).weekday, record.weekday);
            QCOMPARE(sentClock(sets[0]).hour, record.hour);
            QCOMPARE(sentClock(sets[0]).minute, record.minute);
            QCOMPARE(sentClock(sets[0]).second, record.second);
            // On success the label is written from the time just sent, as no read follows; on
            // refusal it keeps the text from opening the dialog.
            QCOMPARE(label(d, "label_time")->text(), status == 0 ? shown : QString("2000-01-01 01:02:03"));
            QCOMPARE(fake.calls().size(), size_t(1)); // the clock is not read back
        }
    }

    void syncButtonSendsComputerTime()
    {
        FakeDevice &fake = FakeDevice::instance();
        Advanced_ctrl d(nullptr);
        d.advanced_show(1);
        fake.clearCalls();
        // The click takes the computer's time at a moment the test cannot know, so it is bracketed
        // by one reading before and one after.
        const QDateTime before = QDateTime::currentDateTime();
        QTest::mouseClick(button(d, "pushButton_synctime"), Qt::LeftButton);
        const QDateTime after = QDateTime::currentDateTime();

        const auto sets = fake.callsOf("SetSystemTime");
        QCOMPARE(sets.size(), size_t(1));
        const DeviceTime t = sentClock(sets[0]);
        const QDateTime sent(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
        // A month of 0 or an hour of 24 in the record would make this date-time invalid, so the
        // check also covers the ranges of the fields.
        QVERIFY(sent.isValid());
        // The record holds whole seconds, so the lower bound drops its milliseconds: a click at
        // 12:00:00.750 sends 12:00:00, which is earlier than the unrounded reading taken before
        // it. The upper bound needs no such step, as cutting off the fraction only moves the sent
        // time back.
        QVERIFY(sent >= before.addMSecs(-before.time().msec()) && sent <= after);
        QCOMPARE(int(t.weekday), sent.date().dayOfWeek());
        QCOMPARE(label(d, "label_time")->text(), sent.toString("yyyy-MM-dd HH:mm:ss"));
    }

    void closingHides()
    {
        QWidget parent;
        // Created with new and never deleted here because the parent owns it and destroys it at
        // the end of the test.
        auto *d = new Advanced_ctrl(&parent);
        d->advanced_show(1);
        QVERIFY(d->isVisible());
        d->close();
        QVERIFY(!d->isVisible());
        // Closing must hide the dialog without deleting it: the parent still has the same object
        // as its child, ready to be shown again with its state. Deleting on close would break the
        // reopening checked in the transport mode test.
        QCOMPARE(parent.findChild<Advanced_ctrl *>(), d);
    }
};

// Supplies main() and the application object that widgets need. The test class with Q_OBJECT is
// defined in this source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestAdvancedCtrl)
#include "test_advanced_ctrl.moc"
