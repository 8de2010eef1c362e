// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The video panel filled from the camera's records, and the live statistics labels.
#include "app_test_support.h"

#include <QFrame>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

using namespace apptest;

namespace {

// Checks the main window's video panel against the camera double behind dev(): what the controls
// show, which commands leave, and when the statistics labels change. makeAbility() and header()
// build the records that the cases feed in. The control cases put records into the double, connect
// and read the widgets; most statistics cases hand a header straight to updateStatistics(). The
// double is shared by all cases, so it is reset around each one, and its ability and param fields
// are written under its mutex. Effects of a queued poll arrive later and are awaited with the QTRY
// macros.
struct Res {
    int w, h;
    uint32_t fps;
};
// The code may lie outside the named formats, as 7 does in the row for an unknown one.
struct Fmt {
    int code;
    QList<Res> res;
};

// Slots that are not filled stay zero, and the panel must not list them. Entries beyond
// ZOQ_MAX_FORMATS or ZOQ_MAX_RESOLUTIONS are dropped without a word, so a row that expects them
// all must stay within both limits.
VideoAbilityInfo makeAbility(const QList<Fmt> &formats)
{
    VideoAbilityInfo a {};
    for (int i = 0; i < formats.size() && i < ZOQ_MAX_FORMATS; ++i) {
        a.formats[i].format = formats[i].code;
        for (int j = 0; j < formats[i].res.size() && j < ZOQ_MAX_RESOLUTIONS; ++j)
            a.formats[i].resolutions[j]
                = { fakezoq::res(formats[i].res[j].w, formats[i].res[j].h), formats[i].res[j].fps };
    }
    return a;
}

// Fields without an argument are zero. Only the timestamp has no default, because it decides
// whether updateStatistics() writes the labels at all.
ZOQ_VIDEO_FRAME_S header(uint32_t timestamp, int format = ZOQ_FORMAT_MJPEG, ResolutionCode res = 0, uint32_t fps = 0,
    uint32_t byteRate = 0, uint32_t length = 0)
{
    ZOQ_VIDEO_FRAME_S f {};
    f.channel = 0;
    f.format = format;
    f.resolution = res;
    f.fps = fps;
    f.byteRate = byteRate;
    f.timestamp = timestamp;
    f.length = length;
    return f;
}

} // namespace

// QTest::addColumn and QFETCH carry these records as QVariants, which needs the declaration. The
// macro specializes a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(VideoAbilityInfo)
Q_DECLARE_METATYPE(VideoParamInfo)

class TestVideoPanel : public QObject {
    Q_OBJECT

private:
    // New for every case and every data row, so the frame counter and the stamp of the last label
    // update start from zero each time.
    std::unique_ptr<MainWindow> window;
    QLabel *label(const char *name) { return widget<QLabel>(window.get(), name); }
    // Keeps the order and any duplicates of the box, since one refresh row expects MJPEG twice.
    static QStringList items(QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

private slots:
    // The double is left unscripted here: cases that need the usual camera call scriptCamera()
    // themselves, and refresh() puts in its own records. Either has to happen before connecting,
    // which is when the panel first reads them.
    void init()
    {
        dev().reset();
        window = std::make_unique<MainWindow>();
    }
    void cleanup()
    {
        APPTEST_CHECK_LOANS();
        // The window goes before the double is reset, the reverse of init(), so no window is alive
        // during a reset.
        window.reset();
        dev().reset();
    }

    void initialReset()
    {
        QCOMPARE(widget<QComboBox>(window.get(), "comboBox_format")->count(), 0);
        QCOMPARE(widget<QComboBox>(window.get(), "comboBox_resolu")->count(), 0);
        QCOMPARE(widget<QSpinBox>(window.get(), "spinBox_fps")->value(), 0);
        QCOMPARE(widget<QSlider>(window.get(), "hs_fps")->value(), 0);
        QCOMPARE(label("label_minfps")->text(), QStringLiteral("0"));
        QCOMPARE(label("label_maxfps")->text(), QStringLiteral("0"));
        QVERIFY(!widget(window.get(), "frame_ctrl")->isEnabled());
        // The placeholder ends in a space, as the written texts such as "5 FPS " do, and is
        // compared exactly.
        for (const char *name :
            { "label_format", "label_resolu", "label_fps", "label_totalframe", "label_len", "label_Bps" })
            QCOMPARE(label(name)->text(), QStringLiteral("_ "));
    }

    // Each row gives the camera's two records and what the panel must make of them. The slider
    // runs from 1 to the limit of the current resolution, and the shown rate is the camera's rate
    // cut to that limit. The largest resolution is sought in the current format alone: with YUYV
    // current it is 320x240, although MJPEG offers 1280x720.
    void refresh_data()
    {
        QTest::addColumn<VideoAbilityInfo>("ability");
        QTest::addColumn<VideoParamInfo>("param");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QString>("currentFormat");
        QTest::addColumn<QStringList>("resolutions");
        QTest::addColumn<QString>("currentResolution");
        QTest::addColumn<int>("sliderMin");
        QTest::addColumn<int>("sliderMax");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("largest");

        const auto mj = makeAbility({ { ZOQ_FORMAT_MJPEG, { { 640, 480, 30 }, { 1280, 720, 15 } } },
            { ZOQ_FORMAT_YUYV, { { 320, 240, 30 } } } });
        // The camera reports 25 fps, but its list allows 15 at 1280x720, so slider and spin box
        // show 15.
        QTest::newRow("MJPEG at 1280x720, 25 fps asked")
            << mj << VideoParamInfo { ZOQ_FORMAT_MJPEG, fakezoq::res(1280, 720), 25 } << QStringList { "MJPEG", "YUYV" }
            << "MJPEG" << QStringList { "640x480", "1280x720" } << "1280x720" << 1 << 15 << 15 << "1280x720";
        QTest::newRow("slower than the limit")
            << mj << VideoParamInfo { ZOQ_FORMAT_MJPEG, fakezoq::res(640, 480), 12 } << QStringList { "MJPEG", "YUYV" }
            << "MJPEG" << QStringList { "640x480", "1280x720" } << "640x480" << 1 << 30 << 12 << "1280x720";
        QTest::newRow("second format current")
            << mj << VideoParamInfo { ZOQ_FORMAT_YUYV, fakezoq::res(320, 240), 30 } << QStringList { "MJPEG", "YUYV" }
            << "YUYV" << QStringList { "320x240" } << "320x240" << 1 << 30 << 30 << "320x240";
        // 800x600 and 600x800 both cover 480000 pixels. Only a strictly larger area may take over,
        // so the earlier entry stays.
        QTest::newRow("equal areas keep the first")
            << makeAbility({ { ZOQ_FORMAT_MJPEG, { { 800, 600, 20 }, { 600, 800, 20 }, { 320, 240, 30 } } } })
            << VideoParamInfo { ZOQ_FORMAT_MJPEG, fakezoq::res(320, 240), 30 } << QStringList { "MJPEG" } << "MJPEG"
            << QStringList { "800x600", "600x800", "320x240" } << "320x240" << 1 << 30 << 30 << "800x600";
        // 65535 x 65535 is 4294836225, which still fits 32 unsigned bits. Read as signed it would
        // be -131071, and 65535x2 with its 131070 pixels would win instead.
        QTest::newRow("area beyond 2^31 (unsigned)")
            << makeAbility({ { ZOQ_FORMAT_H264, { { 256, 256, 60 }, { 65535, 65535, 1 }, { 65535, 2, 5 } } } })
            << VideoParamInfo { ZOQ_FORMAT_H264, fakezoq::res(256, 256), 30 } << QStringList { "H264" } << "H264"
            << QStringList { "256x256", "65535x65535", "65535x2" } << "256x256" << 1 << 60 << 30 << "65535x65535";
        // An unknown code keeps its place in the list and can be the current format; its
        // resolutions and rates work like those of a known one.
        QTest::newRow("code 7 is unknown")
            << makeAbility({ { 7, { { 160, 120, 10 } } }, { ZOQ_FORMAT_MJPEG, { { 640, 480, 30 } } } })
            << VideoParamInfo { 7, fakezoq::res(160, 120), 5 } << QStringList { "unknown", "MJPEG" } << "unknown"
            << QStringList { "160x120" } << "160x120" << 1 << 10 << 5 << "160x120";
        // With nothing to choose from, the slider range collapses to 0..0, so the 30 fps in the
        // parameters are shown as 0.
        QTest::newRow("empty list") << VideoAbilityInfo {} << VideoParamInfo { ZOQ_FORMAT_MJPEG, 0, 30 }
                                    << QStringList {} << "" << QStringList {} << "" << 0 << 0 << 0 << "0x0";
        // H264 is not in the list, so the first format and its first resolution are selected, and
        // the 60 fps are cut to the 30 that 640x480 allows.
        QTest::newRow("unmatched parameters take the first entries")
            << mj << VideoParamInfo { ZOQ_FORMAT_H264, fakezoq::res(1920, 1080), 60 } << QStringList { "MJPEG", "YUYV" }
            << "MJPEG" << QStringList { "640x480", "1280x720" } << "640x480" << 1 << 30 << 30 << "1280x720";
        // Entry j is 10j x 10j at j fps, so each resolution has its own limit: 120x120 is the
        // twelfth and allows 12 fps, to which the 100 asked for are cut.
        QList<Res> twelve;
        for (int j = 1; j <= 12; ++j)
            twelve.append({ j * 10, j * 10, uint32_t(j) });
        QStringList twelveNames;
        for (int j = 1; j <= 12; ++j)
            twelveNames << QStringLiteral("%1x%1").arg(j * 10);
        QTest::newRow("twelve resolutions, four formats, the last match wins")
            << makeAbility({ { ZOQ_FORMAT_YUYV, { { 8, 8, 1 } } }, { ZOQ_FORMAT_MJPEG, { { 16, 16, 2 } } },
                   { ZOQ_FORMAT_H264, { { 24, 24, 3 } } }, { ZOQ_FORMAT_MJPEG, twelve } })
            << VideoParamInfo { ZOQ_FORMAT_MJPEG, fakezoq::res(120, 120), 100 }
            << QStringList { "YUYV", "MJPEG", "H264", "MJPEG" } << "MJPEG" << twelveNames << "120x120" << 1 << 12 << 12
            << "120x120";
    }

    // Connecting makes the panel read both records from the double, so they are in place before
    // connectWindow(). After that the widgets are compared with the row.
    void refresh()
    {
        QFETCH(VideoAbilityInfo, ability);
        QFETCH(VideoParamInfo, param);
        QFETCH(QStringList, formats);
        QFETCH(QString, currentFormat);
        QFETCH(QStringList, resolutions);
        QFETCH(QString, currentResolution);
        QFETCH(int, sliderMin);
        QFETCH(int, sliderMax);
        QFETCH(int, shown);
        QFETCH(QString, largest);
        {
            std::lock_guard<std::mutex> lock(dev().mutex);
            dev().ability = ability;
            dev().param = param;
        }
        QVERIFY(connectWindow(window.get(), false));
        auto *formatBox = widget<QComboBox>(window.get(), "comboBox_format");
        auto *resoluBox = widget<QComboBox>(window.get(), "comboBox_resolu");
        auto *slider = widget<QSlider>(window.get(), "hs_fps");
        QCOMPARE(items(formatBox), formats);
        QCOMPARE(formatBox->currentText(), currentFormat);
        // Only the row with four formats lists MJPEG twice, at index 1 and 3. The text is the same
        // for both, so the index has to show that the last match was taken.
        if (formats.size() == 4)
            QCOMPARE(formatBox->currentIndex(), 3);
        QCOMPARE(items(resoluBox), resolutions);
        QCOMPARE(resoluBox->currentText(), currentResolution);
        QCOMPARE(slider->minimum(), sliderMin);
        QCOMPARE(slider->maximum(), sliderMax);
        QCOMPARE(slider->value(), shown);
        QCOMPARE(widget<QSpinBox>(window.get(), "spinBox_fps")->value(), shown);
        QCOMPARE(label("label_maxfps")->text(), QString::number(window->highestFps()));
        // This label stays at 0 even though the slider itself starts at 1 when there are
        // resolutions.
        QCOMPARE(label("label_minfps")->text(), QStringLiteral("0"));
        const ResolutionCode big = window->largestResolution();
        // Width is in the high 16 bits and height in the low ones: 1280x720 is 0x050002D0. The
        // cast to unsigned keeps the shift free of sign extension for widths of 32768 and more.
        QCOMPARE(QStringLiteral("%1x%2").arg((uint32_t(big) >> 16) & 0xFFFF).arg(uint32_t(big) & 0xFFFF), largest);
        // Filling the controls sends nothing to the camera.
        QCOMPARE(
            dev().callCount("Video_SetFormat") + dev().callCount("Video_SetResolu") + dev().callCount("Video_SetFPS"),
            0);
        // The capture-maximum button asks for that resolution.
        widget<QPushButton>(window.get(), "pushButton_snapresolu")->click();
        // This holds for the empty list too: the request still leaves, with resolution 0.
        QTRY_COMPARE(dev().callCount("Video_SnapShotResolu"), 1);
        QCOMPARE(dev().callsOf("Video_SnapShotResolu")[0].args.at(1), (long long)big);
    }

    // However the operator moves the frame-rate slider, one command leaves with the value it
    // settled on, the spin box shows that value throughout, and the camera's answer is shown after.
    void fpsSliderEveryWay_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("drag") << "drag";
        QTest::newRow("keys") << "keys";
        QTest::newRow("wheel") << "wheel";
        QTest::newRow("groove click") << "groove";
    }

    // Starts at the maximum of 15 and moves the slider down in one of four ways, comparing the
    // spin box with it on the way. After that exactly one Video_SetFPS may follow, carrying the
    // final value.
    void fpsSliderEveryWay()
    {
        QFETCH(QString, way);
        scriptCamera(); // 1280x720 up to 15 fps is current
        // The mouse and wheel positions below are taken from the slider's real geometry, so the
        // window must be laid out and on screen first.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(connectWindow(window.get(), false));
        auto *slider = widget<QSlider>(window.get(), "hs_fps");
        auto *spin = widget<QSpinBox>(window.get(), "spinBox_fps");
        QCOMPARE(slider->value(), 15);
        dev().clearCalls();

        // sendEvent() delivers at once, so the spin box can be compared right after each call. The
        // buttons argument is the state after the event: left while pressing and moving, none on
        // release.
        auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(at), QPointF(slider->mapToGlobal(at)), QPointF(slider->mapToGlobal(at)),
                Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(slider, &e);
        };
        // QSlider::initStyleOption() is protected, so the option is filled by hand. The style
        // needs range, position and orientation to work out where the handle is; with the value at
        // its maximum, that is the far end of the groove.
        QStyleOptionSlider opt;
        opt.initFrom(slider);
        opt.orientation = slider->orientation();
        opt.minimum = slider->minimum();
        opt.maximum = slider->maximum();
        opt.sliderPosition = slider->sliderPosition();
        opt.sliderValue = slider->value();
        opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
        const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider);

        if (way == QLatin1String("drag")) {
            const QPoint from = handle.center();
            // A third of the way along the groove is well below 15 whatever the width of the
            // slider, so no exact value is expected.
            const QPoint to(groove.left() + groove.width() / 3, from.y());
            mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
            for (int x = from.x(); x >= to.x(); x -= 4) {
                mouse(QEvent::MouseMove, QPoint(x, from.y()), Qt::LeftButton);
                QCOMPARE(spin->value(), slider->value());
            }
            QCOMPARE(dev().callCount("Video_SetFPS"), 0); // nothing while the handle is held
            mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        } else if (way == QLatin1String("keys")) {
            slider->setFocus();
            for (int i = 0; i < 4; ++i) {
                QTest::keyClick(slider, Qt::Key_Left);
                QCOMPARE(spin->value(), slider->value());
            }
            // One fps per key press: four presses lead from 15 to 11.
            QCOMPARE(slider->value(), 11);
        } else if (way == QLatin1String("wheel")) {
            for (int i = 0; i < 2; ++i) {
                const QPointF at = QPointF(handle.center());
                // An angle of -120 is one wheel notch down. How far a notch moves the slider
                // depends on the desktop's scroll setting, so only the match with the spin box is
                // checked here.
                QWheelEvent e(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
                QApplication::sendEvent(slider, &e);
                QCOMPARE(spin->value(), slider->value());
            }
        } else {
            // Two pixels into the groove, far from the handle at the other end. Whether the slider
            // pages or jumps there is up to the style; either way it goes down.
            const QPoint at(groove.left() + 2, handle.center().y());
            mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
            QCOMPARE(spin->value(), slider->value());
        }
        const int settled = slider->value();
        // Catches a gesture that moved nothing: the value would still be 15, and the wait for a
        // command below would fail with less to go on.
        QVERIFY2(settled < 15, qPrintable(QString::number(settled)));
        QCOMPARE(spin->value(), settled);

        QTRY_COMPARE_WITH_TIMEOUT(dev().callCount("Video_SetFPS"), 1, 5000);
        QCOMPARE(dev().callsOf("Video_SetFPS")[0].args.at(1), (long long)settled);
        QTRY_VERIFY_WITH_TIMEOUT(slider->isEnabled(), 5000);
        // The camera took it (the double keeps what it is given), and the panel shows its answer.
        QCOMPARE(slider->value(), settled);
        QCOMPARE(spin->value(), settled);
        // The count above is satisfied by the first command. This extra second lets a second one
        // show up, for instance one sent for an intermediate value.
        QTest::qWait(1000);
        QCOMPARE(dev().callCount("Video_SetFPS"), 1);
    }

    // A refresh from the camera while the operator is still moving the slider does not undo the move.
    void fpsSliderKeepsTheOperatorsValueUntilSent()
    {
        scriptCamera();
        window->show();
        QVERIFY(connectWindow(window.get(), false));
        auto *slider = widget<QSlider>(window.get(), "hs_fps");
        dev().clearCalls();
        slider->setFocus();
        // One step from 15 to 14. The command for it is still pending when the camera's event is
        // queued.
        QTest::keyClick(slider, Qt::Key_Left);
        QCOMPARE(slider->value(), 14);
        dev().queuePoll(0, POLL_PARAM_CHANGED);
        QTRY_COMPARE(dev().callCount("Video_GetParam"), 1);
        // The double still holds the old rate, so a refresh that filled the slider from it would
        // put 15 back and the operator's step would be lost.
        QCOMPARE(slider->value(), 14);
        QCOMPARE(widget<QSpinBox>(window.get(), "spinBox_fps")->value(), 14);
        QTRY_COMPARE_WITH_TIMEOUT(dev().callCount("Video_SetFPS"), 1, 5000);
        QCOMPARE(dev().callsOf("Video_SetFPS")[0].args.at(1), 14LL);
    }

    // The double's list is emptied as well as made to fail. If the panel ignored the status and
    // took over the record, the boxes would lose their entries.
    void failedReadsKeepTheRecords()
    {
        scriptCamera();
        QVERIFY(connectWindow(window.get(), false));
        dev().setStatus("Video_GetAbility", -1);
        dev().setStatus("Video_GetParam", -1);
        {
            std::lock_guard<std::mutex> lock(dev().mutex);
            dev().ability = VideoAbilityInfo {};
        }
        dev().queuePoll(0, 5);
        // One read belongs to connecting, the second to the queued event.
        QTRY_COMPARE(dev().callCount("Video_GetAbility"), 2);
        // The count rises when the read is called, not when the window has dealt with its failure;
        // the pause leaves time for that.
        QTest::qWait(50);
        QCOMPARE(items(widget<QComboBox>(window.get(), "comboBox_format")), (QStringList { "MJPEG", "YUYV" }));
        QCOMPARE(widget<QComboBox>(window.get(), "comboBox_resolu")->currentText(), QStringLiteral("1280x720"));
    }

    void parameterEventRefreshes()
    {
        scriptCamera();
        QVERIFY(connectWindow(window.get(), false));
        {
            std::lock_guard<std::mutex> lock(dev().mutex);
            dev().param = { ZOQ_FORMAT_YUYV, fakezoq::res(320, 240), 20 };
        }
        dev().queuePoll(0, 5);
        QTRY_COMPARE(widget<QComboBox>(window.get(), "comboBox_format")->currentText(), QStringLiteral("YUYV"));
        // Compared without another wait: the rate has to be filled in during the same pass as the
        // format box.
        QCOMPARE(widget<QSpinBox>(window.get(), "spinBox_fps")->value(), 20);
    }

    void disconnectResetsThePanel()
    {
        scriptCamera();
        QVERIFY(connectWindow(window.get(), false));
        // The stamp of 500 is more than 100 ms after the initial 0, so the labels are really
        // written and the reset below has something to undo.
        ZOQ_VIDEO_FRAME_S f = header(500, ZOQ_FORMAT_MJPEG, fakezoq::res(8, 8), 5, 2048, 1024);
        window->updateStatistics(&f);
        QCOMPARE(label("label_fps")->text(), QStringLiteral("5 FPS "));
        QVERIFY(disconnectWindow(window.get()));
        QCOMPARE(widget<QComboBox>(window.get(), "comboBox_format")->count(), 0);
        QCOMPARE(widget<QComboBox>(window.get(), "comboBox_resolu")->count(), 0);
        QCOMPARE(widget<QSpinBox>(window.get(), "spinBox_fps")->value(), 0);
        QCOMPARE(label("label_minfps")->text(), QStringLiteral("0"));
        QCOMPARE(label("label_maxfps")->text(), QStringLiteral("0"));
        QCOMPARE(label("label_fps")->text(), QStringLiteral("_ "));
        QVERIFY(!widget(window.get(), "frame_ctrl")->isEnabled());
    }

    // The labels are written when a stamp is more than 100 ms past the last written one, which
    // starts at 0; exactly 100 is not enough. The difference is unsigned: from 0xFFFFFFC0 to 0x10
    // is 80 and is held back, to 0x40 is 128 and is written. For the same reason 4000 after 5000
    // gives a huge step and is written.
    void statisticsGate_data()
    {
        QTest::addColumn<QList<uint>>("stamps");
        QTest::addColumn<QList<bool>>("writes");
        QTest::newRow("0 50 100 101") << QList<uint> { 0, 50, 100, 101 } << QList<bool> { false, false, false, true };
        QTest::newRow("steps of 40") << QList<uint> { 101, 141, 181, 221, 241 }
                                     << QList<bool> { true, false, false, true, false };
        QTest::newRow("wrap-around") << QList<uint> { 0xFFFFFFC0u, 0xFFFFFFF0u, 0x10u, 0x40u, 0x70u }
                                     << QList<bool> { true, false, false, true, false };
        QTest::newRow("going back counts as a big step") << QList<uint> { 5000, 4000 } << QList<bool> { true, true };
    }

    void statisticsGate()
    {
        QFETCH(QList<uint>, stamps);
        QFETCH(QList<bool>, writes);
        for (int i = 0; i < stamps.size(); ++i) {
            // Set anew for each frame, so that a write can be told from a text left by the frame
            // before.
            label("label_fps")->setText(QStringLiteral("untouched"));
            ZOQ_VIDEO_FRAME_S f = header(stamps[i], ZOQ_FORMAT_MJPEG, fakezoq::res(640, 480), 30, 4096, 2048);
            window->updateStatistics(&f);
            QCOMPARE(window->frameCounter(), i + 1);
            QCOMPARE(label("label_fps")->text() == QStringLiteral("30 FPS "), bool(writes[i]));
            // The label shows all frames counted so far, held-back ones included: in the first row
            // the first write already says 4.
            if (writes[i])
                QCOMPARE(label("label_totalframe")->text(), QString::number(i + 1));
        }
    }

    // Lengths are rounded to one decimal of a KB while rates are cut to whole KB, and both must be
    // treated as unsigned. The value 0xFFFFFFFF shows the difference: 4194304.0 KB as a length,
    // 4194303 KBps as a rate. Likewise a rate of 1048575 is still 1023 and one byte more makes
    // 1024.
    void statisticsTexts_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<uint>("fps");
        QTest::addColumn<uint>("byteRate");
        QTest::addColumn<uint>("length");
        QTest::addColumn<QString>("formatText");
        QTest::addColumn<QString>("resText");
        QTest::addColumn<QString>("lenText");
        QTest::addColumn<QString>("rateText");
        QTest::newRow("1536 bytes") << 2 << 640 << 480 << 30u << 1048575u << 1536u << "MJPEG "
                                    << "640x480"
                                    << "1.5 KB "
                                    << "1023 KBps ";
        QTest::newRow("23962 bytes") << 1 << 320 << 240 << 15u << 1048576u << 23962u << "YUYV "
                                     << "320x240"
                                     << "23.4 KB "
                                     << "1024 KBps ";
        QTest::newRow("2^31 bytes") << 3 << 65535 << 65535 << 4000000000u << 0xFFFFFFFFu << 0x80000000u << "H264 "
                                    << "65535x65535"
                                    << "2097152.0 KB "
                                    << "4194303 KBps ";
        QTest::newRow("largest length") << 2 << 1 << 1 << 0u << 0u << 0xFFFFFFFFu << "MJPEG "
                                        << "1x1"
                                        << "4194304.0 KB "
                                        << "0 KBps ";
        // Only the format label keeps its old text; the other labels are written as usual.
        QTest::newRow("unknown format leaves the label") << 9 << 2 << 2 << 1u << 1024u << 0u << "previous"
                                                         << "2x2"
                                                         << "0.0 KB "
                                                         << "1 KBps ";
    }

    void statisticsTexts()
    {
        QFETCH(int, format);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(uint, fps);
        QFETCH(uint, byteRate);
        QFETCH(uint, length);
        QFETCH(QString, formatText);
        QFETCH(QString, resText);
        QFETCH(QString, lenText);
        QFETCH(QString, rateText);
        label("label_format")->setText(QStringLiteral("previous"));
        // The first frame of a new window, and 1000 is far enough from the initial 0 for the
        // labels to be written.
        ZOQ_VIDEO_FRAME_S f = header(1000, format, fakezoq::res(width, height), fps, byteRate, length);
        window->updateStatistics(&f);
        QCOMPARE(label("label_format")->text(), formatText);
        QCOMPARE(label("label_resolu")->text(), resText);
        QCOMPARE(label("label_fps")->text(), QString::number(fps) + QStringLiteral(" FPS "));
        QCOMPARE(label("label_totalframe")->text(), QStringLiteral("1"));
        QCOMPARE(label("label_len")->text(), lenText);
        QCOMPARE(label("label_Bps")->text(), rateText);
    }

    void counterRestartsAtConnectGateDoesNot()
    {
        scriptCamera();
        QVERIFY(connectWindow(window.get(), true));
        // 200 is written, 250 is held back and 400 is written again, so the label reads 3 and the
        // last written stamp is 400.
        for (uint32_t ts : { 200u, 250u, 400u }) {
            dev().queueFrame(0, ZOQ_FORMAT_H264, fakezoq::res(4, 4), 30, 0, ts, { 1, 2, 3 });
            dev().queuePoll(0, 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(window->frameCounter(), 3, 5000);
        QCOMPARE(label("label_totalframe")->text(), QStringLiteral("3"));
        QVERIFY(disconnectWindow(window.get()));
        QCOMPARE(label("label_totalframe")->text(), QStringLiteral("_ "));
        QVERIFY(connectWindow(window.get(), true));
        QCOMPARE(window->frameCounter(), 0);
        // 450 is within 100 ms of the last update (400): the counter moves, the labels do not.
        dev().queueFrame(0, ZOQ_FORMAT_H264, fakezoq::res(4, 4), 30, 0, 450, { 1 });
        dev().queuePoll(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(window->frameCounter(), 1, 5000);
        QCOMPARE(label("label_totalframe")->text(), QStringLiteral("_ "));
        // 101 ms after the 400 written before the disconnect, the first stamp that gets through;
        // 500 would still be held back. The label says 2 because the held-back frame was counted.
        dev().queueFrame(0, ZOQ_FORMAT_H264, fakezoq::res(4, 4), 30, 0, 501, { 1 });
        dev().queuePoll(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(window->frameCounter(), 2, 5000);
        QCOMPARE(label("label_totalframe")->text(), QStringLiteral("2"));
    }
};

QTEST_MAIN(TestVideoPanel)
#include "test_videopanel.moc"
