// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The GPIO, camera control, capability and advanced dialogs, driven through their own widgets,
// against the real device library and the module emulator over loopback.
#include "advanced_ctrl.h"
#include "emulator_process.h"
#include "gpio_ctrl.h"
#include "video_ctrl.h"
#include "videoability_view.h"

#include "zoq_hox.h"

#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QtTest>

#include <turbojpeg.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Runs the module emulator as a process, connects the device library to it over loopback, and
// works the dialogs with synthetic mouse and key input. Results are checked twice: in the widgets,
// and by asking the library directly. Each test calls up() for its own emulator and handle, and
// cleanup() takes both down again and requires that no lent record is left. Module events arrive
// only while pollUntil() runs, so a test waits for the event before it refreshes a dialog.
// Capability lists, from the library or from the view's text, become one flat sequence in which an
// entry of zero width, height and rate is a format heading and the entries after it are its
// resolutions.
struct Listed {
    int format;
    int width, height;
    unsigned maxFps;
    bool operator==(const Listed &o) const
    {
        return format == o.format && width == o.width && height == o.height && maxFps == o.maxFps;
    }
};

// Reads the module's list straight from the library.
std::vector<Listed> moduleList(DeviceHandle h)
{
    // A failed read gives an empty list, the same as a module without formats, so the caller has
    // to check the size as well as equality.
    VideoAbilityInfo a {};
    std::vector<Listed> out;
    if (ZOQ_HOX_Video_GetAbility(h, &a) != 0)
        return out;
    for (const auto &f : a.formats) {
        // A zero code ends the list, here and among the resolutions below; slots after it are not
        // read.
        if (f.format == 0)
            break;
        out.push_back({ f.format, 0, 0, 0 });
        for (const auto &r : f.resolutions) {
            if (r.resolution == 0)
                break;
            // Width is in the upper 16 bits and height in the lower 16: 0x050002D0 gives 0x0500 =
            // 1280 by 0x02D0 = 720. The unsigned type keeps the shift from carrying a sign into
            // the width.
            const auto code = static_cast<uint32_t>(r.resolution);
            out.push_back({ f.format, int(code >> 16), int(code & 0xFFFF), r.maxFps });
        }
    }
    return out;
}

// Parses the view's text back into the same shape; numbering must run 1, 2, ... in both levels.
bool parseView(const QString &text, std::vector<Listed> &out)
{
    // Both patterns are anchored and allow padding before the colon. A tab, then "1 1280x720 :
    // maxfps : 30 fps", under an MJPEG heading becomes { 2, 1280, 720, 30 }.
    static const QRegularExpression formatLine(QStringLiteral("^No\\.(\\d+) * : (\\S+)$"));
    static const QRegularExpression resolutionLine(
        QStringLiteral("^\\t(\\d+) +(\\d+)x(\\d+) * : maxfps : (\\d+) *fps$"));
    const QMap<QString, int> codes { { "YUYV", 1 }, { "MJPEG", 2 }, { "H264", 3 } };
    int format = 0, formatNo = 0, resolutionNo = 0;
    // Text that ends in a line break splits with an empty last element, which is taken off below.
    // Empty text consists of that element alone and parses successfully as an empty list.
    QStringList lines = text.split('\n');
    if (lines.isEmpty() || !lines.takeLast().isEmpty())
        return false; // every line ends with a line break
    for (const QString &l : lines) {
        auto m = formatLine.match(l);
        if (m.hasMatch()) {
            // The counter moves on with each heading, so a gap, a repeat or a wrong start fails
            // the parse, as does a format name outside the table.
            if (m.captured(1).toInt() != ++formatNo || !codes.contains(m.captured(2)))
                return false;
            format = codes[m.captured(2)];
            resolutionNo = 0;
            out.push_back({ format, 0, 0, 0 });
            continue;
        }
        m = resolutionLine.match(l);
        // A resolution before the first heading is refused, since format is still 0. The number
        // restarts at 1 under each format because the heading resets the counter.
        if (!m.hasMatch() || format == 0 || m.captured(1).toInt() != ++resolutionNo)
            return false;
        out.push_back({ format, m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toUInt() });
    }
    return true;
}

// Average brightness of a JPEG, 0 (black) to 255 (white), or -1 if it can't be decoded. The header
// is read first because the grey buffer needs the picture's size.
double meanLuma(const unsigned char *jpeg, uint32_t n)
{
    tjhandle t = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    double mean = -1;
    if (tjDecompressHeader3(t, jpeg, n, &w, &h, &sub, &cs) == 0) {
        std::vector<unsigned char> grey(size_t(w) * size_t(h));
        if (tjDecompress2(t, jpeg, n, grey.data(), w, 0, h, TJPF_GRAY, 0) == 0) {
            double sum = 0;
            for (unsigned char v : grey)
                sum += v;
            mean = sum / double(grey.size());
        }
    }
    tjDestroy(t);
    return mean;
}

QCheckBox *gpioBox(QWidget &d, int line)
{
    return d.findChild<QCheckBox *>(QString("checkBox_GPIO%1").arg(line + 1));
}

// A real drag of the slider's handle with the mouse, to `x` in the slider's coordinates.
void dragHandle(QSlider *s, int x)
{
    // The style works out the handle's rectangle from this option, so range and position must be
    // those of the slider. A press beside the handle would not start a drag.
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.subControls = QStyle::SC_All;
    const QPoint grab = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s).center();
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, grab);
    // A stop halfway makes the movement more than a single jump. The grab point stays at the
    // handle's centre, so dragging to either edge of the widget asks for a position beyond the end
    // and the slider clamps to its minimum or maximum.
    QTest::mouseMove(s, QPoint((grab.x() + x) / 2, grab.y()));
    QTest::mouseMove(s, QPoint(x, grab.y()));
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(x, grab.y()));
}

} // namespace

class TestDialogsToolsEmulator : public QObject {
    Q_OBJECT

    std::unique_ptr<EmulatorProcess> emu;
    // Zero stands for no connection; cleanup() relies on that to decide whether to disconnect.
    DeviceHandle handle = 0;

    // If this fails halfway, the emulator object stays in place and cleanup() still stops it.
    bool up(const QStringList &args = {})
    {
        emu = std::make_unique<EmulatorProcess>(args);
        if (!emu->start())
            return false;
        return ZOQ_HOX_ConnectDevice(&handle, emu->address().toLatin1().constData()) == 0 && handle != 0;
    }

    // Polls like the program's poll thread; every lent record is taken and given back. Returns true
    // once `done(type)` says so, false after the time-out or a dropped connection.
    bool pollUntil(const std::function<bool(int)> &done, int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        // The limit is checked between polls only, so a wait can overrun it by the length of one
        // poll.
        while (clock.elapsed() < timeoutMs) {
            int type = -1;
            const int rc = ZOQ_HOX_Poll(handle, &type, 0, 250);
            if (rc == ZOQ_ERR_REMOTE_DISCONNECT)
                return false;
            // Any other failure, such as nothing having arrived, just leads to another poll until
            // the time is up.
            if (rc != 0)
                continue;
            if (type == POLL_VIDEO_FRAME || type == POLL_PICTURE) {
                ZOQ_VIDEO_FRAME_S *f = nullptr;
                const int got = type == POLL_VIDEO_FRAME ? ZOQ_HOX_Video_RequestVideoData(handle, &f)
                                                         : ZOQ_HOX_Video_RequestPicData(handle, &f);
                if (got == 0) {
                    // The luma has to be taken before the release below, as the frame's data is
                    // only lent until then.
                    if (type == POLL_VIDEO_FRAME && f->format == ZOQ_FORMAT_MJPEG)
                        lastLuma = meanLuma(f->data, f->length);
                    ZOQ_HOX_Video_ReleaseVideoData(handle, f);
                }
            } else if (type == POLL_AUDIO) {
                AudioPacket *a = nullptr;
                if (ZOQ_HOX_Audio_RequestData(handle, &a) == 0)
                    ZOQ_HOX_Audio_ReleaseData(handle, a);
            } else if (type == POLL_SERIAL_DATA) {
                unsigned char *bytes = nullptr;
                int count = 0;
                if (ZOQ_HOX_Serial_RequestData(handle, &bytes, &count) == 0)
                    ZOQ_HOX_Serial_ReleaseData(handle, bytes);
            }
            // Asked after the record has gone back, so the callback can finish the wait without
            // leaving one lent, and lastLuma already belongs to the frame just taken.
            if (done(type))
                return true;
        }
        return false;
    }
    // Events of other types that come first are consumed and lost to later waits, so wait for
    // events in the order they are expected.
    bool waitEvent(int wanted, int timeoutMs = 10000)
    {
        return pollUntil([wanted](int type) { return type == wanted; }, timeoutMs);
    }

    // Brightness of the latest MJPEG frame, written by pollUntil(); negative before the first one
    // and after a frame that did not decode.
    double lastLuma = -1;

private slots:
    // Qt Test runs this after every test function and data row, also after a failed one. The
    // library disconnects while the emulator is still there to talk to.
    void cleanup()
    {
        if (handle)
            QCOMPARE(ZOQ_HOX_Disconnect(handle), 0);
        handle = 0;
        if (emu)
            emu->stop();
        emu.reset();
        // Every frame, audio packet and serial block requested during the test must have been
        // given back.
        QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
    }

    // Qt Test pairs this with the test of the same name and runs that once per row, each with a
    // fresh emulator.
    void gpioLineSetAndReadBack_data()
    {
        QTest::addColumn<int>("line");
        QTest::newRow("GPIO1") << 0;
        QTest::newRow("GPIO3") << 2;
        QTest::newRow("GPIO5") << 4;
    }
    void gpioLineSetAndReadBack()
    {
        QFETCH(int, line);
        QVERIFY(up());
        // Both dialogs are children of this local widget and go with it at the end of the test,
        // before cleanup() closes the handle they use.
        QWidget main;
        auto *operatorDialog = new Gpio_Ctrl(&main);
        auto *other = new Gpio_Ctrl(&main);
        operatorDialog->gpio_show(handle);
        other->gpio_show(handle);
        // Starting from all lines low, a box checked later can only come from the click.
        for (int i = 0; i < ZOQ_GPIO_LINES; ++i)
            QVERIFY(!gpioBox(*other, i)->isChecked());

        QTest::mouseClick(gpioBox(*operatorDialog, line), Qt::LeftButton);
        QVERIFY(gpioBox(*operatorDialog, line)->isChecked());
        // The level is read through the library, so a box that merely toggled on screen is not
        // enough.
        int level = 0;
        QCOMPARE(ZOQ_HOX_Gpio_GetStatus(handle, line, &level), 0);
        QVERIFY(level != 0);

        // The module reports the change; the dispatcher's refresh shows it in the other dialog.
        QVERIFY(waitEvent(POLL_GPIO_CHANGED));
        other->gpio_get();
        for (int i = 0; i < ZOQ_GPIO_LINES; ++i)
            QCOMPARE(gpioBox(*other, i)->isChecked(), i == line);

        // A second click on the same box must take the line low again, with its own event.
        QTest::mouseClick(gpioBox(*operatorDialog, line), Qt::LeftButton);
        QVERIFY(!gpioBox(*operatorDialog, line)->isChecked());
        QVERIFY(waitEvent(POLL_GPIO_CHANGED));
        other->gpio_get();
        QVERIFY(!gpioBox(*other, line)->isChecked());
    }

    void cameraControlDragAndReset()
    {
        QVERIFY(up());
        QWidget main;
        auto *d = new video_ctrl(&main);
        d->vctrl_show(handle);
        auto *slider = d->findChild<QSlider *>("hs_vctrl_2"); // contrast
        auto *display = d->findChild<QSpinBox *>("spinBox_vctrl_2");
        QVERIFY(slider && display);
        VideoCtrlInfo c {};
        // The library counts controls from 0 and the widget names from 1, so control 1 belongs to
        // the widgets ending in _2.
        QCOMPARE(ZOQ_HOX_Video_GetVideoCtrl(handle, 1, &c), 0);
        QCOMPARE(c.supported, 1);
        QCOMPARE(slider->minimum(), c.minimum);
        QCOMPARE(slider->maximum(), c.maximum);
        QCOMPARE(display->value(), c.value);
        // Nothing has changed the control yet on this fresh emulator, so its present value serves
        // as the default that the reset must restore.
        const int defaultValue = c.value;

        dragHandle(slider, 0); // all the way to the left
        QCOMPARE(ZOQ_HOX_Video_GetVideoCtrl(handle, 1, &c), 0);
        QCOMPARE(c.value, c.minimum);
        QCOMPARE(display->value(), c.minimum);
        QCOMPARE(slider->value(), c.minimum);

        QTest::mouseClick(d->findChild<QPushButton *>("pushButton_vctrl_rest"), Qt::LeftButton);
        QCOMPARE(ZOQ_HOX_Video_GetVideoCtrl(handle, 1, &c), 0);
        QCOMPARE(c.value, defaultValue);
        QCOMPARE(display->value(), defaultValue);
        QCOMPARE(slider->value(), defaultValue);
    }

    void brightnessRaisesMeanLuma()
    {
        // Small frames keep the decoding that pollUntil() does for each one short.
        QVERIFY(up({ "--resolution", "320x240" }));
        QWidget main;
        auto *d = new video_ctrl(&main);
        d->vctrl_show(handle);
        auto *slider = d->findChild<QSlider *>("hs_vctrl_1");
        QVERIFY(slider && slider->isEnabled());
        QCOMPARE(ZOQ_HOX_Video_Begin(handle), 0);

        dragHandle(slider, 0);
        QCOMPARE(d->findChild<QSpinBox *>("spinBox_vctrl_1")->value(), slider->minimum());
        // Frames already on their way predate the change: wait until the picture settles dark.
        double dark = 1e9;
        // Counts decoded frames only, because the increment comes last in the condition. The 15th
        // one supplies the dark reference.
        int seen = 0;
        QVERIFY(pollUntil(
            [&](int type) {
                if (type == POLL_VIDEO_FRAME && lastLuma >= 0 && ++seen >= 15) {
                    dark = lastLuma;
                    return true;
                }
                return false;
            },
            15000));

        dragHandle(slider, slider->width() - 1);
        QCOMPARE(d->findChild<QSpinBox *>("spinBox_vctrl_1")->value(), slider->maximum());
        // No frames need counting here: dark ones still on their way can't pass the margin. With a
        // dark mean of 20, the wait ends at the first frame above 60.
        QVERIFY2(pollUntil([&](int type) { return type == POLL_VIDEO_FRAME && lastLuma > dark + 40; }, 15000),
            qPrintable(QString("dark %1, last %2").arg(dark).arg(lastLuma)));
        QCOMPARE(ZOQ_HOX_Video_End(handle), 0);
    }

    void capabilityViewMatchesModule()
    {
        QVERIFY(up({ "--ability-change-every", "2" }));
        QWidget main;
        auto *view = new VideoAbiltiy_view(&main);
        auto *edit = view->findChild<QPlainTextEdit *>("plainTextEdit_videoability");
        // The module may swap its list at any moment: compare with reads on either side.
        bool matched = false;
        std::vector<Listed> shown;
        // A match needs equal lists before and after the view's own read. If the module swaps its
        // list in between, that costs one attempt and not the test.
        for (int attempt = 0; attempt < 3 && !matched; ++attempt) {
            const auto before = moduleList(handle);
            view->hide();
            view->ability_show(handle);
            shown.clear();
            QVERIFY2(parseView(edit->toPlainText(), shown), qPrintable(edit->toPlainText()));
            matched = shown == before && shown == moduleList(handle);
        }
        QVERIFY(matched);
        // Rules out a match between two empty lists, which failed reads would also produce.
        QVERIFY(shown.size() > 3);

        // A capability event while open rebuilds the text from a fresh read.
        const QString first = edit->toPlainText();
        matched = false;
        for (int attempt = 0; attempt < 3 && !matched; ++attempt) {
            QVERIFY(waitEvent(POLL_ABILITY_CHANGED));
            view->ability_refresh();
            std::vector<Listed> now;
            QVERIFY(parseView(edit->toPlainText(), now));
            // Being different from the first text matters too: otherwise a refresh that did
            // nothing could pass once the module's list had returned to its first state.
            matched = now == moduleList(handle) && edit->toPlainText() != first;
        }
        QVERIFY(matched);

        // Hidden, the next event changes nothing.
        view->close();
        // The event is still awaited below, so the list has changed by the time the hidden view is
        // asked to refresh.
        const QString kept = edit->toPlainText();
        QVERIFY(waitEvent(POLL_ABILITY_CHANGED));
        view->ability_refresh();
        QCOMPARE(edit->toPlainText(), kept);
    }

    void advancedIdentityClockAndDepths()
    {
        QVERIFY(up({ "--id", "513" }));
        QWidget main;
        auto *d = new Advanced_ctrl(&main);
        d->advanced_show(handle);

        unsigned char mac[ZOQ_MAC_LEN] = {};
        QCOMPARE(ZOQ_HOX_GetMac(handle, mac), 0);
        // Bytes are printed in hex without leading zeros, so 0x0a appears as "a". The id 513 is 2
        // * 256 + 1, hence the ending ":2:1".
        QString expectedMac;
        for (int i = 0; i < ZOQ_MAC_LEN; ++i)
            expectedMac += QString::asprintf(i ? ":%x" : "%x", mac[i]);
        auto *macLabel = d->findChild<QLabel *>("label_Mac");
        QCOMPARE(macLabel->text(), expectedMac);
        QVERIFY(macLabel->text().endsWith(":2:1")); // the id 513 in the last two bytes
        // One byte more than the library's length, all zero, keeps the text terminated even when
        // the field is full.
        char company[ZOQ_COMPANY_INFO_LEN + 1] = {};
        QCOMPARE(ZOQ_HOX_GetEncrypt(handle, company), 0);
        QVERIFY(!d->findChild<QLabel *>("label_encrypt")->text().isEmpty());
        QCOMPARE(d->findChild<QLabel *>("label_encrypt")->text(), QString::fromUtf8(company));

        // Clock: synchronising sends the computer's time, and the module then reads back the same.
        auto *timeLabel = d->findChild<QLabel *>("label_time");
        QTest::mouseClick(d->findChild<QPushButton *>("pushButton_synctime"), Qt::LeftButton);
        const QDateTime sent = QDateTime::fromString(timeLabel->text(), "yyyy-MM-dd HH:mm:ss");
        QVERIFY2(sent.isValid(), qPrintable(timeLabel->text()));
        QVERIFY(qAbs(sent.secsTo(QDateTime::currentDateTime())) <= 2);
        DeviceTime clock {};
        QCOMPARE(ZOQ_HOX_GetSystemTime(handle, &clock), 0);
        // Qt numbers weekdays from 1 for Monday to 7 for Sunday, and the module's clock must use
        // the same count.
        QCOMPARE(int(clock.weekday), sent.date().dayOfWeek());
        // Closing and reopening makes the label show the module's clock again and not the text
        // left by the click.
        d->close();
        d->advanced_show(handle);
        const QDateTime readBack = QDateTime::fromString(timeLabel->text(), "yyyy-MM-dd HH:mm:ss");
        QVERIFY2(readBack.isValid(), qPrintable(timeLabel->text()));
        // The module's clock runs on after being set, so the time read back may be up to 3 seconds
        // later but never earlier.
        QVERIFY(sent.secsTo(readBack) >= 0 && sent.secsTo(readBack) <= 3);

        // Buffer depths typed and set, then read back on the next open.
        auto *peer = d->findChild<QLineEdit *>("lineEdit_buff");
        auto *local = d->findChild<QLineEdit *>("lineEdit_localvideobuff");
        // Typed keys are added to what the field holds, so it has to be emptied first.
        peer->clear();
        QTest::keyClicks(peer, "25");
        QTest::mouseClick(d->findChild<QPushButton *>("pushButton_setbuff"), Qt::LeftButton);
        local->clear();
        QTest::keyClicks(local, "40");
        QTest::mouseClick(d->findChild<QPushButton *>("pushButton_setlocalvideobuff"), Qt::LeftButton);
        // With junk in both fields, 25 and 40 can only reappear if reopening the dialog reads them
        // back.
        peer->setText("x");
        local->setText("y");
        d->hide();
        d->advanced_show(handle);
        QCOMPARE(peer->text(), QString("25"));
        QCOMPARE(local->text(), QString("40"));
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots. The
// class has Q_OBJECT in a source file, so its generated code is included right after.
QTEST_MAIN(TestDialogsToolsEmulator)
#include "test_dialogs_tools_emulator.moc"
