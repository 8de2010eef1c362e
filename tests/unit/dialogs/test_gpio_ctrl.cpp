// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Gpio_Ctrl against the test double: read order, writes, roll-back and hidden events.
#include "fake_zoqhox.h"
#include "gpio_ctrl.h"

#include <QCheckBox>
#include <QPointer>
#include <QtTest>

using fakezoq::FakeDevice;

namespace {

// Drives Gpio_Ctrl through its own calls and simulated clicks, and checks the check boxes against
// the calls that FakeDevice recorded. A test loads line levels or queues a status in the fake,
// opens the dialog with gpio_show(), acts, and then compares both sides. The fake is one object
// for the whole process, so init() resets it before each test function and data row. Boxes are
// found by object name through box(), so this table must follow the form's names in line order.
const char *const kBoxNames[ZOQ_GPIO_LINES]
    = { "checkBox_GPIO1", "checkBox_GPIO2", "checkBox_GPIO3", "checkBox_GPIO4", "checkBox_GPIO5" };

QCheckBox *box(Gpio_Ctrl &d, int line)
{
    auto *b = d.findChild<QCheckBox *>(kBoxNames[line]);
    Q_ASSERT(b);
    return b;
}

using Levels = QList<int>;
using Checks = QList<bool>;

} // namespace

class TestGpioCtrl : public QObject {
    Q_OBJECT

private slots:
    void init() { FakeDevice::instance().reset(); }

    // A dialog that was just constructed has unchecked boxes and a fixed size, and has made no
    // device call: reading starts with gpio_show().
    void formIsAsBuilt()
    {
        QWidget parent;
        Gpio_Ctrl d(&parent);
        QCOMPARE(d.objectName(), QString("Gpio_Ctrl"));
        QCOMPARE(d.windowTitle(), QString("GPIO控制"));
        QVERIFY(d.windowFlags().testFlag(Qt::Tool));
        QCOMPARE(d.minimumSize(), QSize(380, 50));
        QCOMPARE(d.maximumSize(), QSize(380, 50));
        QVERIFY(!d.isVisible());
        // Starting below zero lets the first box sit at x = 0, while the strict comparison rejects
        // two boxes in one column.
        int lastX = -1;
        for (int i = 0; i < ZOQ_GPIO_LINES; ++i) {
            QCheckBox *b = box(d, i);
            QCOMPARE(b->text(), QString("GPIO%1").arg(i + 1));
            QCOMPARE(b->font().family(), QString("新宋体"));
            QCOMPARE(b->font().pointSize(), 12);
            QVERIFY(!b->isChecked());
            QVERIFY(b->x() > lastX); // one row, GPIO1 at the left
            lastX = b->x();
        }
        QCOMPARE(FakeDevice::instance().calls().size(), size_t(0));
    }

    void showReadsLinesInOrder_data()
    {
        QTest::addColumn<Levels>("levels");
        QTest::addColumn<Checks>("checked");
        QTest::newRow("all low") << Levels { 0, 0, 0, 0, 0 } << Checks { false, false, false, false, false };
        // The values rule out a test of one bit or of the low part: 2 has bit 0 clear and 0x10000
        // has its low 16 bits clear, yet both check the box.
        QTest::newRow("any nonzero word is set")
            << Levels { 2, 0, 1, -1, 0x10000 } << Checks { true, false, true, true, true };
        QTest::newRow("only the last") << Levels { 0, 0, 0, 0, 1 } << Checks { false, false, false, false, true };
    }
    void showReadsLinesInOrder()
    {
        QFETCH(Levels, levels);
        QFETCH(Checks, checked);
        FakeDevice &fake = FakeDevice::instance();
        for (int i = 0; i < ZOQ_GPIO_LINES; ++i)
            fake.gpio[i] = levels[i];

        Gpio_Ctrl d(nullptr);
        d.gpio_show(0x77);
        QVERIFY(d.isVisible());

        // Reads come after the dialog is shown (a hidden dialog reads nothing), lines 0..4 in order.
        const auto reads = fake.callsOf("Gpio_GetStatus");
        QCOMPARE(reads.size(), size_t(ZOQ_GPIO_LINES));
        for (int i = 0; i < ZOQ_GPIO_LINES; ++i) {
            QCOMPARE(reads[i].args[0], 0x77LL);
            QCOMPARE(reads[i].args[1], static_cast<long long>(i));
            QCOMPARE(box(d, i)->isChecked(), checked[i]);
        }
        // Setting the boxes from the levels read must not count as clicks, or opening the dialog
        // would write the levels back to the module.
        QCOMPARE(fake.callCount("Gpio_SetStatus"), 0);
    }

    void failedReadKeepsLastWord()
    {
        FakeDevice &fake = FakeDevice::instance();
        for (int &g : fake.gpio)
            g = 1;
        Gpio_Ctrl d(nullptr);
        d.gpio_show(1);
        for (int &g : fake.gpio)
            g = 0;
        fake.pushStatus("Gpio_GetStatus", 0);
        fake.pushStatus("Gpio_GetStatus", -1); // line 1 fails
        d.gpio_get();
        const Checks expected { false, true, false, false, false };
        for (int i = 0; i < ZOQ_GPIO_LINES; ++i)
            QCOMPARE(box(d, i)->isChecked(), expected[i]);
        QCOMPARE(fake.callCount("Gpio_SetStatus"), 0);
    }

    // With status 0 the box ends in the state it was clicked into; with a nonzero status it ends
    // where it began. levelSent is the new level in both cases.
    void clickWritesLine_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("before");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("levelSent");
        QTest::addColumn<bool>("after");
        QTest::newRow("GPIO3 set") << 2 << false << 0 << 1 << true;
        QTest::newRow("GPIO3 refused rolls back") << 2 << false << -1 << 1 << false;
        QTest::newRow("GPIO1 cleared") << 0 << true << 0 << 0 << false;
        QTest::newRow("GPIO1 clear refused") << 0 << true << -3 << 0 << true;
        QTest::newRow("GPIO5 set") << 4 << false << 0 << 1 << true;
        QTest::newRow("GPIO4 timeout rolls back") << 3 << false << -2 << 1 << false;
    }
    void clickWritesLine()
    {
        QFETCH(int, line);
        QFETCH(bool, before);
        QFETCH(int, status);
        QFETCH(int, levelSent);
        QFETCH(bool, after);
        FakeDevice &fake = FakeDevice::instance();
        fake.gpio[line] = before ? 1 : 0;
        Gpio_Ctrl d(nullptr);
        d.gpio_show(0x55);
        QCOMPARE(box(d, line)->isChecked(), before);
        // Drops the reads made by gpio_show(), so the total of one call at the end counts the
        // click's write alone.
        fake.clearCalls();
        fake.pushStatus("Gpio_SetStatus", status);

        QTest::mouseClick(box(d, line), Qt::LeftButton);

        const auto writes = fake.callsOf("Gpio_SetStatus");
        QCOMPARE(writes.size(), size_t(1));
        // The row "GPIO3 set" must record 0x55, 2, 1: the handle, the zero-based line and the new
        // level.
        QCOMPARE(writes[0].args, (std::vector<long long> { 0x55, line, levelSent }));
        QCOMPARE(box(d, line)->isChecked(), after);
        for (int i = 0; i < ZOQ_GPIO_LINES; ++i) {
            if (i != line)
                QVERIFY(!box(d, i)->isChecked());
        }
        // The roll-back is set from code: it must not write again, and nothing is read.
        QCOMPARE(fake.calls().size(), size_t(1));
    }

    void hiddenMakesNoCall()
    {
        FakeDevice &fake = FakeDevice::instance();
        QWidget parent;
        // QPointer turns null when its object is deleted, so the check after close() proves that
        // closing hides the dialog and leaves it ready to be opened again.
        QPointer<Gpio_Ctrl> d = new Gpio_Ctrl(&parent);
        d->gpio_get(); // GPIO event before it was ever opened
        d->gpio_show(3);
        d->close();
        QVERIFY(d);
        QVERIFY(!d->isVisible());
        fake.clearCalls();
        d->gpio_get(); // GPIO event while closed
        d->hide();
        QCOMPARE(fake.calls().size(), size_t(0));

        // Changed while the dialog is closed, so the checked box below can come just from a new
        // read.
        fake.gpio[4] = 1;
        d->gpio_show(4); // reopening reads afresh
        QCOMPARE(fake.callCount("Gpio_GetStatus"), ZOQ_GPIO_LINES);
        QVERIFY(box(*d, 4)->isChecked());
    }
};

// The widgets need the QApplication that this main() creates.
QTEST_MAIN(TestGpioCtrl)
#include "test_gpio_ctrl.moc"
