// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// video_ctrl against the test double: refresh rules, what sends a change, reset and hidden events.
#include "fake_zoqhox.h"
#include "video_ctrl.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>
#include <QtTest>

#include <cstring>

using fakezoq::FakeDevice;

// Opens a video_ctrl dialog on a scripted FakeDevice and checks both ends: what the widgets show
// and which device calls were logged. Most tests fill fake.vctrl first, because vctrl_show reads
// the records into the rows at once, then act on a widget and compare the log. Calling clearCalls
// after the dialog is opened keeps the reads of opening apart from those the action causes. The
// device is one shared instance, so init resets it between runs. The metatype declaration lets
// whole records travel through the test data columns.
Q_DECLARE_METATYPE(VideoCtrlInfo)

namespace {

// The widgets of one control row. The pointers are borrowed from the dialog that was searched, so
// a Row must not outlive it.
struct Row {
    QLabel *label;
    QSlider *slider;
    QSpinBox *display;
    QCheckBox *autoBox;
};

// Takes a zero-based index, while the object names count from 1: row(d, 5) finds "hs_vctrl_6". The
// same index is the one sent to the device, so the shift belongs here and nowhere else in the
// tests.
Row row(video_ctrl &d, int i)
{
    const QString n = QString::number(i + 1);
    Row r { d.findChild<QLabel *>("label_vctrl_" + n), d.findChild<QSlider *>("hs_vctrl_" + n),
        d.findChild<QSpinBox *>("spinBox_vctrl_" + n), d.findChild<QCheckBox *>("checkBox_vctrl_" + n) };
    Q_ASSERT(r.label && r.slider && r.display && r.autoBox);
    return r;
}

// The value stands between the two limits in the argument list: ctrl(1, -64, 12, 64, 4, 1, 0) is a
// present control at 12 in -64..64 with step 4, auto mode available but off.
VideoCtrlInfo ctrl(int supported, int minimum, int value, int maximum, int step, int autoAvailable, int autoOn)
{
    VideoCtrlInfo c {};
    c.supported = supported;
    c.minimum = minimum;
    c.value = value;
    c.maximum = maximum;
    c.step = step;
    c.autoAvailable = autoAvailable;
    c.autoOn = autoOn;
    return c;
}

// Every control present, manual, 0..100 with step 1 and value 10 + index.
void scriptPlainControls(int base = 10)
{
    FakeDevice &fake = FakeDevice::instance();
    // Neighbouring rows get different values, so a record shown in the wrong row is noticed. With
    // base 10, row 0 holds 10 and row 9 holds 19.
    for (int i = 0; i < ZOQ_VCTRL_COUNT; ++i)
        fake.vctrl[i] = ctrl(1, 0, base + i, 100, 1, 1, 0);
}

// The double logs the record as raw bytes. Copying them into a real record avoids reading through
// a cast pointer, and the size check proves that one whole record was sent.
VideoCtrlInfo sentRecord(const fakezoq::Call &c)
{
    VideoCtrlInfo r {};
    Q_ASSERT(c.blob.size() == sizeof r);
    std::memcpy(&r, c.blob.data(), sizeof r);
    return r;
}

} // namespace

// QtTest runs the private slots as tests. A slot with a matching _data slot runs once for each row
// that slot adds.
class TestVideoCtrl : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each data row, so records
    // scripted for one row do not reach the next.
    void init() { FakeDevice::instance().reset(); }

    // Nothing calls vctrl_show here, so these checks cover what the constructor alone leaves
    // behind.
    void formIsAsBuilt()
    {
        QWidget parent;
        video_ctrl d(&parent);
        QCOMPARE(d.objectName(), QString("video_ctrl"));
        QCOMPARE(d.windowTitle(), QString("视频控制参数"));
        QVERIFY(d.windowFlags().testFlag(Qt::Tool));
        // Equal minimum and maximum sizes fix the size of the window.
        QCOMPARE(d.minimumSize(), QSize(445, 277));
        QCOMPARE(d.maximumSize(), QSize(445, 277));
        QVERIFY(!d.isVisible());
        const QStringList names { "亮  度", "对比度", "饱  和", "色  调", "白平衡", "伽  马", "增  益", "清晰度",
            "背光补偿", "曝  光" };
        // Starting at -1 lets the first label sit at y 0. After that each label must be strictly
        // lower than the one before.
        int lastY = -1;
        for (int i = 0; i < ZOQ_VCTRL_COUNT; ++i) {
            Row r = row(d, i);
            QCOMPARE(r.label->text(), names[i]);
            QCOMPARE(r.label->font().family(), QString("新宋体"));
            QCOMPARE(r.label->font().pointSize(), 10);
            QCOMPARE(r.slider->orientation(), Qt::Horizontal);
            // The spin box is an output field: it is disabled from the start, has no buttons, and
            // stays disabled after a refresh as well.
            QVERIFY(!r.display->isEnabled());
            QCOMPARE(r.display->buttonSymbols(), QAbstractSpinBox::NoButtons);
            QVERIFY(r.autoBox->text().isEmpty());
            QVERIFY(r.label->x() < r.slider->x() && r.slider->x() < r.display->x() && r.display->x() < r.autoBox->x());
            QVERIFY(r.label->y() > lastY);
            lastY = r.label->y();
        }
        auto *reset = d.findChild<QPushButton *>("pushButton_vctrl_rest");
        auto *ok = d.findChild<QPushButton *>("pushButton_vctrl_exit");
        QVERIFY(reset && ok);
        QCOMPARE(reset->text(), QString("复位"));
        QCOMPARE(ok->text(), QString("确定"));
        QCOMPARE(ok->font().family(), QString("微软雅黑"));
        QCOMPARE(ok->font().pointSize(), 10);
        QVERIFY(reset->x() < ok->x());
    }

    // The four rows cover each pairing of auto available and auto on. They show that the slider
    // depends on autoOn alone and the enabling of the box on autoAvailable alone.
    void refreshShowsRecord_data()
    {
        QTest::addColumn<VideoCtrlInfo>("record");
        QTest::addColumn<bool>("sliderEnabled");
        QTest::addColumn<bool>("autoEnabled");
        QTest::addColumn<bool>("autoChecked");
        QTest::newRow("manual with auto mode") << ctrl(1, -64, 12, 64, 4, 1, 0) << true << true << false;
        // The flags 7 and 3 show that a non-zero value counts as true here, unlike the supported
        // field, where 2 means not supported.
        QTest::newRow("auto on") << ctrl(1, 0, 4600, 6500, 10, 7, 3) << false << true << true;
        QTest::newRow("no auto mode") << ctrl(1, 1, 3, 7, 1, 0, 0) << true << false << false;
        QTest::newRow("auto on, not available") << ctrl(1, 0, 50, 100, 5, 0, 1) << false << false << true;
    }
    void refreshShowsRecord()
    {
        QFETCH(VideoCtrlInfo, record);
        QFETCH(bool, sliderEnabled);
        QFETCH(bool, autoEnabled);
        QFETCH(bool, autoChecked);
        FakeDevice &fake = FakeDevice::instance();
        // One record for all rows lets the loop below use a single set of expectations.
        for (auto &c : fake.vctrl)
            c = record;
        video_ctrl d(nullptr);
        d.vctrl_show(0x31);

        const auto reads = fake.callsOf("Video_GetVideoCtrl");
        QCOMPARE(reads.size(), size_t(ZOQ_VCTRL_COUNT));
        for (int i = 0; i < ZOQ_VCTRL_COUNT; ++i) {
            // The reads go in index order, and each carries the handle given to vctrl_show.
            QCOMPARE(reads[i].args, (std::vector<long long> { 0x31, i }));
            Row r = row(d, i);
            QCOMPARE(r.slider->isEnabled(), sliderEnabled);
            QCOMPARE(r.autoBox->isEnabled(), autoEnabled);
            QCOMPARE(r.autoBox->isChecked(), autoChecked);
            QVERIFY(!r.display->isEnabled());
            QCOMPARE(r.slider->minimum(), record.minimum);
            QCOMPARE(r.slider->maximum(), record.maximum);
            QCOMPARE(r.display->minimum(), record.minimum);
            QCOMPARE(r.display->maximum(), record.maximum);
            // Qt clamps a value to the current range, so the range has to be set before the value.
            // Under the default maximum of 99, the 4600 of the "auto on" row would be cut to 99.
            QCOMPARE(r.slider->value(), record.value);
            QCOMPARE(r.display->value(), record.value);
            QCOMPARE(r.slider->singleStep(), record.step);
            // The page step follows the record too; left alone, a QSlider would page by 10.
            QCOMPARE(r.slider->pageStep(), record.step);
        }
        // Filling the widgets never reaches the device.
        QCOMPARE(fake.callCount("Video_SetVideoCtrl"), 0);
    }

    // Only 1 means present. The rows 2 and -1 would pass a plain non-zero test, yet must disable
    // the row.
    void unsupportedRowIsDisabled_data()
    {
        QTest::addColumn<int>("supported");
        QTest::newRow("0") << 0;
        QTest::newRow("2") << 2;
        QTest::newRow("-1") << -1;
    }
    void unsupportedRowIsDisabled()
    {
        QFETCH(int, supported);
        scriptPlainControls();
        FakeDevice &fake = FakeDevice::instance();
        // The other fields are filled in as for a working control, so only the supported field can
        // be what disables the row.
        fake.vctrl[5] = ctrl(supported, 0, 77, 200, 1, 1, 1);
        video_ctrl d(nullptr);
        d.vctrl_show(1);
        Row r = row(d, 5);
        QVERIFY(!r.slider->isEnabled());
        QVERIFY(!r.display->isEnabled());
        QVERIFY(!r.autoBox->isEnabled());
        QVERIFY(!r.autoBox->isChecked());
        QCOMPARE(r.label->text(), QString("伽  马"));
        // The record's 77 must not reach the slider of an unsupported row.
        QVERIFY(r.slider->value() != 77);
        // An unsupported control does not end the refresh; the next row is still filled. A failed
        // read does end it, as readFailingAtIndex3StopsThere shows.
        QVERIFY(row(d, 6).slider->isEnabled());
    }

    void readFailingAtIndex3StopsThere()
    {
        scriptPlainControls(10);
        FakeDevice &fake = FakeDevice::instance();
        video_ctrl d(nullptr);
        d.vctrl_show(1);
        // Rescripting after the dialog is open makes old and new values differ, so each row tells
        // whether it was refreshed.
        scriptPlainControls(50);
        fake.clearCalls();
        // The statuses are used up one per read, so the fourth read, index 3, fails.
        for (int s : { 0, 0, 0, -1 })
            fake.pushStatus("Video_GetVideoCtrl", s);
        d.vctrl_refresh();

        // Three good reads and the failing one; nothing is read after it.
        QCOMPARE(fake.callCount("Video_GetVideoCtrl"), 4);
        for (int i = 0; i < ZOQ_VCTRL_COUNT; ++i) {
            // Rows 0 to 2 show 50 to 52, and rows 3 to 9 keep 13 to 19 from the first read.
            const int expected = i < 3 ? 50 + i : 10 + i;
            QCOMPARE(row(d, i).slider->value(), expected);
            QCOMPARE(row(d, i).display->value(), expected);
        }
    }

    // Only a drag moves the display; only its release sends one change.
    void dragAndRelease_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("status");
        QTest::newRow("first row accepted") << 0 << 0;
        QTest::newRow("exposure accepted") << 9 << 0;
        QTest::newRow("gain refused") << 6 << -1;
    }
    void dragAndRelease()
    {
        QFETCH(int, index);
        QFETCH(int, status);
        scriptPlainControls();
        FakeDevice &fake = FakeDevice::instance();
        fake.applyWrites = false; // the device keeps its value, so a refresh would show it
        video_ctrl d(nullptr);
        d.vctrl_show(0x99);
        fake.clearCalls();
        Row r = row(d, index);

        // While the slider is marked as down, setSliderPosition emits sliderMoved, just as a mouse
        // drag does.
        r.slider->setSliderDown(true);
        for (int v : { 20, 30, 42 }) {
            r.slider->setSliderPosition(v);
            QCOMPARE(r.display->value(), v);
        }
        // Three moves have changed the display by now, and the device has heard of none of them.
        QCOMPARE(fake.calls().size(), size_t(0));
        fake.pushStatus("Video_SetVideoCtrl", status);
        // Created before the release, so that a box shown during it is caught.
        MessageBoxCloser boxes;
        // Emits sliderReleased. The write and the read-back both happen inside this call, since
        // the checks follow without running the event loop.
        r.slider->setSliderDown(false);

        const auto sets = fake.callsOf("Video_SetVideoCtrl");
        QCOMPARE(sets.size(), size_t(1));
        QCOMPARE(sets[0].args, (std::vector<long long> { 0x99, index }));
        QCOMPARE(sentRecord(sets[0]).value, 42);
        QCOMPARE(sentRecord(sets[0]).autoOn, 0);
        // Accepted or refused, the rows are read back and show what the device reports.
        QCOMPARE(fake.callCount("Video_GetVideoCtrl"), ZOQ_VCTRL_COUNT);
        // The device ignored the write, so row 6 goes back from 42 to 16 on the slider and the
        // display alike.
        QCOMPARE(r.slider->value(), 10 + index);
        QCOMPARE(r.display->value(), 10 + index);
        // A refusal is said.
        QCOMPARE(boxes.boxes.size(), status == 0 ? 0 : 1);
        if (status != 0) {
            QCOMPARE(boxes.boxes[0].title, video_ctrl::refusedTitle());
            QCOMPARE(boxes.boxes[0].text, video_ctrl::refusedText());
            QCOMPARE(boxes.boxes[0].parent, &d);
        }
    }

    void localMovesSendNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("arrow key") << 0;
        QTest::newRow("page up key") << 1;
        QTest::newRow("mouse wheel") << 2;
        QTest::newRow("page step on the groove") << 3;
    }
    // Each way of moving the slider here lacks the press and release of a drag, so neither the
    // display nor the device may follow.
    void localMovesSendNothing()
    {
        QFETCH(int, how);
        scriptPlainControls();
        // With step 5, an arrow key or a page step moves row 2 from 12 to 17.
        FakeDevice::instance().vctrl[2].step = 5;
        video_ctrl d(nullptr);
        d.vctrl_show(1);
        FakeDevice::instance().clearCalls();
        Row r = row(d, 2);
        const int before = r.slider->value();
        switch (how) {
        case 0:
            QTest::keyClick(r.slider, Qt::Key_Right);
            break;
        case 1:
            QTest::keyClick(r.slider, Qt::Key_PageUp);
            break;
        case 2: {
            const QPointF at(r.slider->width() / 2.0, r.slider->height() / 2.0);
            // An angle delta of 120 is one notch of a common mouse wheel.
            QWheelEvent wheel(at, r.slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(r.slider, &wheel);
            break;
        }
        case 3:
            r.slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        }
        // Guards the checks below: had the slider not moved, they would pass without proving
        // anything.
        QVERIFY(r.slider->value() != before);
        // Slider and display now disagree. autoBoxClickSendsDisplayedValue shows which of the two
        // a later write uses.
        QCOMPARE(r.display->value(), before);
        QCOMPARE(FakeDevice::instance().calls().size(), size_t(0));
    }

    void autoBoxClickSendsDisplayedValue()
    {
        scriptPlainControls();
        FakeDevice &fake = FakeDevice::instance();
        fake.vctrl[4] = ctrl(1, 2800, 4600, 6500, 10, 1, 1);
        video_ctrl d(nullptr);
        d.vctrl_show(7);
        Row r = row(d, 4);
        QVERIFY(r.autoBox->isChecked());
        QVERIFY(!r.slider->isEnabled());
        // A keyboard move is local only: the click must send the displayed value, not the slider's.
        r.slider->setValue(5000);
        fake.clearCalls();

        // The click toggles the box first, so the record sent carries the new state, autoOn 0.
        QTest::mouseClick(r.autoBox, Qt::LeftButton);

        const auto sets = fake.callsOf("Video_SetVideoCtrl");
        QCOMPARE(sets.size(), size_t(1));
        QCOMPARE(sets[0].args, (std::vector<long long> { 7, 4 }));
        QCOMPARE(sentRecord(sets[0]).value, 4600);
        QCOMPARE(sentRecord(sets[0]).autoOn, 0);
        QCOMPARE(fake.callCount("Video_GetVideoCtrl"), ZOQ_VCTRL_COUNT);
        QVERIFY(!r.autoBox->isChecked());
        QVERIFY(r.slider->isEnabled());
        // The read-back also replaces the local 5000 with the device's value.
        QCOMPARE(r.slider->value(), 4600);

        // And back on, refused: the row is read back and shows the device's manual mode again.
        fake.clearCalls();
        fake.pushStatus("Video_SetVideoCtrl", -2);
        MessageBoxCloser boxes;
        QTest::mouseClick(r.autoBox, Qt::LeftButton);
        QCOMPARE(fake.callsOf("Video_SetVideoCtrl").size(), size_t(1));
        QCOMPARE(sentRecord(fake.callsOf("Video_SetVideoCtrl")[0]).autoOn, 1);
        QCOMPARE(fake.callCount("Video_GetVideoCtrl"), ZOQ_VCTRL_COUNT);
        // The click had checked the box; the read-back after the refusal unchecks it again.
        QVERIFY(!r.autoBox->isChecked());
        QVERIFY(r.slider->isEnabled());
        QCOMPARE(boxes.boxes.size(), 1);
    }

    void resetButton_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("reads");
        // The rows are read back after a reset whether it was accepted or refused, so both rows
        // expect a full set of reads.
        QTest::newRow("accepted") << 0 << ZOQ_VCTRL_COUNT;
        QTest::newRow("refused") << -1 << ZOQ_VCTRL_COUNT;
    }
    void resetButton()
    {
        QFETCH(int, status);
        QFETCH(int, reads);
        scriptPlainControls();
        FakeDevice &fake = FakeDevice::instance();
        video_ctrl d(nullptr);
        d.vctrl_show(0x12);
        fake.clearCalls();
        fake.setStatus("Video_ResetVCtrl", status);
        MessageBoxCloser boxes;
        QTest::mouseClick(d.findChild<QPushButton *>("pushButton_vctrl_rest"), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), status == 0 ? 0 : 1);
        QCOMPARE(fake.callsOf("Video_ResetVCtrl").size(), size_t(1));
        QCOMPARE(fake.callsOf("Video_ResetVCtrl")[0].args[0], 0x12LL);
        QCOMPARE(fake.callCount("Video_GetVideoCtrl"), reads);
        // A reset is one device call and not a series of writes, one per control.
        QCOMPARE(fake.callCount("Video_SetVideoCtrl"), 0);
    }

    void hiddenMakesNoCall()
    {
        scriptPlainControls();
        FakeDevice &fake = FakeDevice::instance();
        QWidget parent;
        // The parent owns the dialog and deletes it at the end of the test, so the pointer stays
        // usable after the dialog is closed.
        auto *d = new video_ctrl(&parent);
        d->vctrl_refresh(); // control event before the first open
        QCOMPARE(fake.calls().size(), size_t(0));

        d->vctrl_show(2);
        QTest::mouseClick(d->findChild<QPushButton *>("pushButton_vctrl_exit"), Qt::LeftButton);
        QVERIFY(!d->isVisible());
        fake.clearCalls();
        d->vctrl_refresh();
        QCOMPARE(fake.calls().size(), size_t(0));

        d->vctrl_show(2);
        // Closing the window must silence refreshes just as the button did above.
        d->close();
        QVERIFY(!d->isVisible());
        fake.clearCalls();
        d->vctrl_refresh();
        QCOMPARE(fake.calls().size(), size_t(0));
        QCOMPARE(parent.findChild<video_ctrl *>(), d); // closing hides, never destroys
    }
};

// Supplies main with a QApplication, which widgets need. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestVideoCtrl)
#include "test_video_ctrl.moc"
