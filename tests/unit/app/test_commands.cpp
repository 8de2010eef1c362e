// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Command requests and their results: codes, arguments, texts, enabled states, message boxes.
#include "app_test_support.h"

#include "bufferplayback.h"
#include "cmd_sender.h"

#include <QFrame>
#include <QGroupBox>
#include <QMap>

#include <algorithm>

using namespace apptest;

// The tests here mostly work a real MainWindow through its widgets, while the scripted double
// stands in for the camera library. A click only queues a request, so a test checks at once that
// the control is disabled, lets the event loop run with a QTRY_ macro until the result is back,
// and then compares two sides: the calls the double recorded and what the window shows. Qt Test
// runs init() and cleanup() around every data row, so each row has its own window and a freshly
// reset double.
class TestCommands : public QObject {
    Q_OBJECT

private:
    // Rebuilt by init() for each row, so a widget pointer taken in one test must not be kept for
    // the next.
    std::unique_ptr<MainWindow> window;
    // Gathers the title, the text and the onlyYes flag of each message box. Tests count its
    // entries to prove that a box came up, or that none did.
    std::unique_ptr<MessageBoxCloser> boxes;

    // Looks the button up in the current window on each call. The button belongs to the window and
    // dies with it.
    QPushButton *button(const char *name) { return widget<QPushButton>(window.get(), name); }

private slots:
    void init()
    {
        // The double is a single instance for the whole program, so statuses and recorded calls of
        // the row before would leak into this one. The reset comes before scriptCamera(), so that
        // it cannot undo the script.
        dev().reset();
        scriptCamera();
        window = std::make_unique<MainWindow>();
        window->show();
        boxes = std::make_unique<MessageBoxCloser>();
    }
    void cleanup()
    {
        // This runs while the window is still alive. It gives frames that are on their way back up
        // to 5 s to arrive, and it has to come before the reset of the double, which holds the
        // loan counts.
        APPTEST_CHECK_LOANS();
        // The window goes before the double is reset, so a library call made while it closes
        // cannot land in the state prepared for the next row.
        window.reset();
        boxes.reset();
        dev().reset();
    }

    // The two trailing spaces belong to the expected texts. The codes -4 and -5 lie between the
    // known -3 and -6 and still get the fallback text, so error_text() has to tell single codes
    // apart and not ranges.
    void errorTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("-6") << -6 << "Remote disconnect  ";
        QTest::newRow("-3") << -3 << "Connection error, please check the device and network  ";
        QTest::newRow("-2") << -2 << "Operation timed out, please check the network  ";
        QTest::newRow("-1") << -1 << "Operation failed, the device may not exist  ";
        QTest::newRow("-4") << -4 << "Invalid error code  ";
        QTest::newRow("-5") << -5 << "Invalid error code  ";
        QTest::newRow("7") << 7 << "Invalid error code  ";
    }

    void errorTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        // The fallback text comes with a debug line, such as "ret = -4" for status -4. The
        // expectation must be registered before the call, and Qt Test fails the row if the line
        // never arrives, so this checks the logging too.
        if (text.startsWith(QLatin1String("Invalid")))
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("ret = %1").arg(status)));
        QCOMPARE(MainWindow::error_text(status), text);
    }

    void connectResult_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("boxText"); // empty: no box
        QTest::newRow("ok") << 0 << QString();
        QTest::newRow("-1") << -1 << "Operation failed, the device may not exist  ";
        QTest::newRow("-2") << -2 << "Operation timed out, please check the network  ";
        QTest::newRow("-3") << -3 << "Connection error, please check the device and network  ";
        QTest::newRow("-6") << -6 << "Remote disconnect  ";
        QTest::newRow("-4") << -4 << "Invalid error code  ";
        // Only 0 counts as connected. A positive code is a failure like the negative ones and ends
        // in the fallback text.
        QTest::newRow("positive") << 3 << "Invalid error code  ";
    }

    // The steps up to the recorded ConnectDevice call are common to all rows. A failed status then
    // checks the box and the disabled panels and returns, so what follows the early return holds
    // for status 0 alone.
    void connectResult()
    {
        QFETCH(int, status);
        QFETCH(QString, boxText);
        dev().setStatus("ConnectDevice", status);
        // These are the codes with a text of their own plus success. For the others, -4 and 3 in
        // this table, the window passes through the fallback of error_text() and its debug line.
        if (status != 0 && status != -1 && status != -2 && status != -3 && status != -6)
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("ret = %1").arg(status)));
        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(QStringLiteral("127.0.0.1"));
        // With auto-start on, a successful connect would go on to start the video, and the zero
        // count of Video_Begin at the end would not hold.
        widget<QCheckBox>(window.get(), "checkBox_autostart")->setChecked(false);
        auto *connectButton = button("pushButton_Connect");
        connectButton->click();
        // No event loop has run since the click, so the result cannot have enabled the button
        // again yet.
        QVERIFY(!connectButton->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(connectButton->isEnabled(), 5000);
        QCOMPARE(dev().callCount("ConnectDevice"), 1);
        const auto call = dev().callsOf("ConnectDevice")[0];
        QCOMPARE(call.text, std::string("127.0.0.1"));
        QCOMPARE(call.args.at(0), 0LL); // the current handle goes in
        if (status != 0) {
            // The button may be enabled a moment before the box is up, so the box is waited for
            // and not just counted.
            QTRY_COMPARE(boxes->boxes.size(), 1);
            QCOMPARE(boxes->boxes[0].title, QStringLiteral("Connect Failed "));
            QCOMPARE(boxes->boxes[0].text, boxText);
            QVERIFY(boxes->boxes[0].onlyYes);
            QVERIFY(!window->isConnected());
            QCOMPARE(connectButton->text(), QStringLiteral("Connect device"));
            QVERIFY(!widget(window.get(), "frame_ctrl")->isEnabled());
            QVERIFY(!widget(window.get(), "frame_videorecord")->isEnabled());
            // A refused connection must end there: no question about the camera's abilities and no
            // timeout set on a handle that was not opened.
            QCOMPARE(dev().callCount("Video_GetAbility"), 0);
            QCOMPARE(dev().callCount("SetRequestTimeout"), 0);
            return;
        }
        // The window's own queries wait at most 1 s, set before the first of them.
        const std::vector<std::string> calls = callsNoScan();
        // callsNoScan() leaves out the discovery polls. They come from a timer and could otherwise
        // fall between the two calls that have to be neighbours here.
        const auto connected = std::find(calls.begin(), calls.end(), "ConnectDevice");
        // Guards the access to connected[1]. The distance is 0 if ConnectDevice was not found and
        // 1 if it was the last call, and in both cases there is no next element to read.
        QVERIFY(calls.end() - connected >= 2);
        QCOMPARE(connected[1], std::string("SetRequestTimeout"));
        QCOMPARE(dev().callsOf("SetRequestTimeout")[0].args, (std::vector<long long> { 0x1234, 1000 }));
        // An empty list right after the connect would prove little, so a late box gets 100 ms to
        // show up.
        QTest::qWait(100);
        QCOMPARE(boxes->boxes.size(), 0);
        QVERIFY(window->isConnected());
        QCOMPARE(window->deviceHandle(), DeviceHandle(0x1234));
        QCOMPARE(connectButton->text(), QStringLiteral("Disconnect device "));
        // The button texts are compared to the last space. A fresh connection gives "Video start",
        // while a successful stop gives "Video start " with a space at the end.
        QCOMPARE(button("pushButton_Sample")->text(), QStringLiteral("Video start"));
        QCOMPARE(button("pushButton_diglog_audio")->text(), QStringLiteral("Audio start"));
        for (const char *name : { "frame_ctrl", "frame_videorecord", "groupBox_realparam", "groupBox_Advanced",
                 "pushButton_Sample", "pushButton_diglog_audio" })
            QVERIFY2(widget(window.get(), name)->isEnabled(), name);
        QVERIFY(!window->isVideoOn());
        QCOMPARE(dev().callCount("Video_Begin"), 0); // auto-start was off
        QCOMPARE(dev().callCount("Audio_Begin"), 0);
        QVERIFY(!widget<QLabel>(window.get(), "label_connstate_led")->pixmap().isNull());
    }

    // connectWindow() with auto-start returns true only once isVideoOn() holds, so the calls can
    // be counted without another wait. Auto-start covers the video alone: no Audio_Begin may
    // follow.
    void connectWithAutostartStartsVideo()
    {
        QVERIFY(connectWindow(window.get(), true));
        QCOMPARE(dev().callCount("Video_Begin"), 1);
        QCOMPARE(dev().callsOf("Video_Begin")[0].args.at(0), 0x1234LL);
        QCOMPARE(button("pushButton_Sample")->text(), QStringLiteral("Video stop "));
        QVERIFY(button("pushButton_Sample")->isEnabled());
        QCOMPARE(dev().callCount("Audio_Begin"), 0);
    }

    // One control, one request: the control is disabled until its own result arrives.
    void commandResults_data()
    {
        // The trigger picks the branch in commandResults() and is also the key of the status line
        // texts there, so a new trigger needs an entry in both places.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("status");
        // The library function that gets the scripted status and that must be called exactly once.
        QTest::addColumn<QString>("fn");
        // The object name of the widget that sends the request, and that must be disabled and then
        // enabled again.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("textAfter"); // text (or current item) of the control after the result
        QTest::addColumn<QString>("boxTitle");

        QTest::newRow("video start ok") << "videoStart" << 0 << "Video_Begin"
                                        << "pushButton_Sample"
                                        << "Video stop "
                                        << "";
        // The video was never on in this row, so the button keeps the text of the fresh
        // connection, without a space at the end.
        QTest::newRow("video start fails") << "videoStart" << -1 << "Video_Begin"
                                           << "pushButton_Sample"
                                           << "Video start"
                                           << "";
        QTest::newRow("video stop ok") << "videoStop" << 0 << "Video_End"
                                       << "pushButton_Sample"
                                       << "Video start "
                                       << "";
        // When the stop fails the video is still running, so the button must go on offering the
        // stop.
        QTest::newRow("video stop fails") << "videoStop" << -2 << "Video_End"
                                          << "pushButton_Sample"
                                          << "Video stop "
                                          << "";
        QTest::newRow("audio start ok") << "audioStart" << 0 << "Audio_Begin"
                                        << "pushButton_diglog_audio"
                                        << "Audio stop "
                                        << "";
        // The only row that expects a message box. The other failures are told in the status line
        // alone.
        QTest::newRow("audio start fails") << "audioStart" << -1 << "Audio_Begin"
                                           << "pushButton_diglog_audio"
                                           << "Audio start"
                                           << "Audio error ";
        QTest::newRow("audio stop ok") << "audioStop" << 0 << "Audio_End"
                                       << "pushButton_diglog_audio"
                                       << "Audio start "
                                       << "";
        QTest::newRow("audio stop fails") << "audioStop" << -1 << "Audio_End"
                                          << "pushButton_diglog_audio"
                                          << "Audio stop "
                                          << "";
        QTest::newRow("snapshot ok") << "snap" << 0 << "Video_SnapShot"
                                     << "pushButton_snap"
                                     << "Photograph"
                                     << "";
        QTest::newRow("snapshot fails") << "snap" << -3 << "Video_SnapShot"
                                        << "pushButton_snap"
                                        << "Photograph"
                                        << "";
        QTest::newRow("full snapshot ok") << "snapResolu" << 0 << "Video_SnapShotResolu"
                                          << "pushButton_snapresolu"
                                          << "Capture maximum"
                                          << "";
        QTest::newRow("full snapshot fails") << "snapResolu" << -1 << "Video_SnapShotResolu"
                                             << "pushButton_snapresolu"
                                             << "Capture maximum"
                                             << "";
        QTest::newRow("format ok") << "format" << 0 << "Video_SetFormat"
                                   << "comboBox_format"
                                   << "YUYV"
                                   << "";
        // A failed format change keeps the operator's choice on show.
        QTest::newRow("format fails") << "format" << -1 << "Video_SetFormat"
                                      << "comboBox_format"
                                      << "YUYV"
                                      << "";
        QTest::newRow("resolution ok") << "resolution" << 0 << "Video_SetResolu"
                                       << "comboBox_resolu"
                                       << "640x480"
                                       << "";
        // A failed resolution change snaps back to the camera's value.
        QTest::newRow("resolution fails") << "resolution" << -1 << "Video_SetResolu"
                                          << "comboBox_resolu"
                                          << "1280x720"
                                          << "";
        // The slider is moved to 10. The window reads the camera again after the command, and the
        // value read back must still be 10.
        QTest::newRow("frame rate ok") << "fps" << 0 << "Video_SetFPS"
                                       << "hs_fps"
                                       << "10"
                                       << "";
        // The scripted camera reports 25 fps at 1280x720, a size that its list limits to 15. The
        // refresh after the failure therefore brings the slider back to 15, neither to 25 nor to
        // the 10 just asked for.
        QTest::newRow("frame rate fails") << "fps" << -1 << "Video_SetFPS"
                                          << "hs_fps"
                                          << "15"
                                          << "";
    }

    // One body serves all rows: connect, bring the stream into the state the trigger needs, clear
    // the recorded calls, script the status, work the control, and then check the call, the
    // control, the box, the status line and the number of refreshes.
    void commandResults()
    {
        QFETCH(QString, trigger);
        QFETCH(int, status);
        QFETCH(QString, fn);
        QFETCH(QString, control);
        QFETCH(QString, textAfter);
        QFETCH(QString, boxTitle);

        QVERIFY(connectWindow(window.get(), false));
        if (trigger.startsWith(QLatin1String("audio")) && !window->audioPlayer()->canPlay()) {
            // No sound output on this machine: audio is not started, and the status line says why.
            dev().clearCalls();
            auto *audio = button("pushButton_diglog_audio");
            // The text on offer before the click is kept, because a refused start must leave the
            // button as it was.
            const QString offered = audio->text();
            audio->click();
            // Compared without a wait: the refusal is decided within the click, and no request
            // goes out.
            QCOMPARE(statusText(window),
                QStringLiteral("No sound output (no sound server or audio device): the audio cannot play"));
            QCOMPARE(audio->text(), offered);
            QVERIFY(audio->isEnabled());
            QVERIFY(!window->isAudioOn());
            QCOMPARE(dev().callCount("Audio_Begin"), 0);
            QCOMPARE(boxes->boxes.size(), 0);
            return;
        }
        // The two stop triggers need a running stream first. It is started before the status is
        // scripted and before the calls are cleared, so the start is not counted as part of the
        // row.
        if (trigger == QLatin1String("videoStop")) {
            button("pushButton_Sample")->click();
            QTRY_VERIFY(window->isVideoOn());
        } else if (trigger == QLatin1String("audioStop")) {
            button("pushButton_diglog_audio")->click();
            QTRY_VERIFY(window->isAudioOn());
        }
        // Connecting has made calls of its own. Without this the exact counts further down, above
        // all the one for Video_GetAbility, would include them.
        dev().clearCalls();
        dev().setStatus(fn.toStdString(), status);
        // Kept for the success rows, which must not touch the status line.
        const QString statusBefore = statusText(window);
        QWidget *w = window->findChild<QWidget *>(control);
        QVERIFY(w);
        auto *formatBox = widget<QComboBox>(window.get(), "comboBox_format");
        auto *resoluBox = widget<QComboBox>(window.get(), "comboBox_resolu");
        auto *slider = widget<QSlider>(window.get(), "hs_fps");
        // -1 means that the row has no second argument to compare. The values set in the branches
        // below are never -1.
        long long expectedArg = -1;
        // Start and stop are the same button, so both video triggers click it, and what it does
        // depends on the state prepared above. The audio triggers work the same way.
        if (trigger.startsWith(QLatin1String("video")))
            button("pushButton_Sample")->click();
        else if (trigger.startsWith(QLatin1String("audio")))
            button("pushButton_diglog_audio")->click();
        else if (trigger == QLatin1String("snap"))
            button("pushButton_snap")->click();
        else if (trigger == QLatin1String("snapResolu")) {
            button("pushButton_snapresolu")->click();
            // 1280x720 is the largest size that scriptCamera() lists, packed into one number by
            // res().
            expectedArg = fakezoq::res(1280, 720);
        } else if (trigger == QLatin1String("format")) {
            // Setting the index from code does not emit textActivated, which Qt keeps for a choice
            // made by the user, so the signal is emitted by hand. Index 1 is the second scripted
            // format, YUYV.
            formatBox->setCurrentIndex(1);
            emit formatBox->textActivated(formatBox->currentText());
            expectedArg = ZOQ_FORMAT_YUYV;
        } else if (trigger == QLatin1String("resolution")) {
            // Index 0 is 640x480. The camera stands at 1280x720, so this is a real change and a
            // return to the old value can be seen.
            resoluBox->setCurrentIndex(0);
            emit resoluBox->textActivated(resoluBox->currentText());
            expectedArg = fakezoq::res(640, 480);
        } else if (trigger == QLatin1String("fps")) {
            // A drag is played in its parts, since setValue() on a slider that is not held down
            // emits neither sliderMoved nor sliderReleased. The move has to update the spin box,
            // and the request is expected once the slider is released.
            slider->setValue(10);
            emit slider->sliderMoved(10);
            QCOMPARE(widget<QSpinBox>(window.get(), "spinBox_fps")->value(), 10);
            emit slider->sliderReleased();
            expectedArg = 10;
        }
        // Has to come straight after the trigger, before the event loop can deliver the result and
        // enable the control.
        QVERIFY2(!w->isEnabled(), "the requesting control waits for its result");
        QTRY_VERIFY_WITH_TIMEOUT(w->isEnabled(), 5000);
        QCOMPARE(dev().callCount(fn.toStdString()), 1);
        const auto call = dev().callsOf(fn.toStdString())[0];
        QCOMPARE(call.args.at(0), 0x1234LL);
        if (expectedArg != -1)
            QCOMPARE(call.args.at(1), expectedArg);
        if (trigger == QLatin1String("resolution")) {
            // The window builds the size argument with GroupResolu, so the text "640x480" must
            // reach it as the numbers 640 and 480. This holds for the failing row too, because the
            // size is built before the request can fail.
            QCOMPARE(dev().callCount("GroupResolu"), 1);
            QCOMPARE(dev().callsOf("GroupResolu")[0].args, (std::vector<long long> { 640, 480 }));
        }
        QString actual;
        // The column textAfter means something different for each kind of widget. If none of the
        // casts fits, the string stays empty and the comparison fails.
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            actual = b->text();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            actual = c->currentText();
        else if (auto *s = qobject_cast<QSlider *>(w))
            actual = QString::number(s->value());
        QCOMPARE(actual, textAfter);
        // The spin box must follow the slider in both rows: 10 after success, 15 after the
        // failure.
        if (trigger == QLatin1String("fps"))
            QCOMPARE(widget<QSpinBox>(window.get(), "spinBox_fps")->value(), textAfter.toInt());
        if (boxTitle.isEmpty()) {
            // Leaves a box that should not come a little time to appear.
            QTest::qWait(50);
            QCOMPARE(boxes->boxes.size(), 0);
        } else {
            QTRY_COMPARE(boxes->boxes.size(), 1);
            QCOMPARE(boxes->boxes[0].title, boxTitle);
            QCOMPARE(boxes->boxes[0].text, QStringLiteral("Audio open error, probably no audio device "));
            QVERIFY(boxes->boxes[0].onlyYes);
        }
        // A failure is said in the status line; a success leaves it as it was.
        const QMap<QString, QString> said { { "videoStart", "The video did not start: %1" },
            { "videoStop", "The video did not stop: %1" }, { "audioStart", "The audio did not start: %1" },
            { "audioStop", "The audio did not stop: %1" }, { "snap", "No snapshot was taken: %1" },
            { "snapResolu", "No snapshot was taken: %1" }, { "format", "The video format was not changed: %1" },
            { "resolution", "The picture size was not changed: %1" }, { "fps", "The frame rate was not changed: %1" } };
        // The texts of error_text() end in two spaces, which are cut before they go into the
        // sentence. Status -1 on audioStart gives "The audio did not start: Operation failed, the
        // device may not exist".
        if (status != 0)
            QCOMPARE(statusText(window), said.value(trigger).arg(MainWindow::error_text(status).trimmed()));
        else
            QCOMPARE(statusText(window), statusBefore);
        // Setting commands read the camera again only after success (format) or always (resolution, rate).
        const int refreshes = dev().callCount("Video_GetAbility");
        // This explains the texts expected after a failure. Without a refresh the format box keeps
        // the chosen YUYV, while the refresh after a failed size or rate puts the camera's own
        // value back on show.
        if (trigger == QLatin1String("format"))
            QCOMPARE(refreshes, status == 0 ? 1 : 0);
        else if (trigger == QLatin1String("resolution") || trigger == QLatin1String("fps"))
            QCOMPARE(refreshes, 1);
        else
            QCOMPARE(refreshes, 0);
    }

    void disconnectResult_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("ok") << 0;
        QTest::newRow("fails") << -1; // handled the same way
    }

    // The status of the library call makes no difference: both rows must end disconnected, without
    // a box, and ready for a new connection.
    void disconnectResult()
    {
        QFETCH(int, status);
        // Auto-start is on so that the video is running when the connection goes, which the checks
        // on the leftover video state need.
        QVERIFY(connectWindow(window.get(), true));
        dev().setStatus("Disconnect", status);
        auto *connectButton = button("pushButton_Connect");
        connectButton->click();
        QVERIFY(!connectButton->isEnabled());
        QTRY_VERIFY(connectButton->isEnabled());
        QCOMPARE(dev().callCount("Disconnect"), 1);
        QVERIFY(!window->isConnected());
        // The text has two spaces at the end here, while a window whose connect failed shows
        // "Connect device" without them.
        QCOMPARE(connectButton->text(), QStringLiteral("Connect device  "));
        for (const char *name : { "frame_ctrl", "frame_videorecord", "groupBox_realparam", "groupBox_Advanced" })
            QVERIFY2(!widget(window.get(), name)->isEnabled(), name);
        // Video stays "on" until the next connect; its button is out of reach with the panel.
        QVERIFY(window->isVideoOn());
        QCOMPARE(button("pushButton_Sample")->text(), QStringLiteral("Video stop "));
        QVERIFY(!button("pushButton_Sample")->isEnabled());
        QCOMPARE(window->deviceHandle(), DeviceHandle(0x1234)); // a disconnect keeps the handle
        // The lists belong to the camera that was connected, so they are emptied with the
        // connection.
        QCOMPARE(widget<QComboBox>(window.get(), "comboBox_format")->count(), 0);
        QCOMPARE(boxes->boxes.size(), 0);
        // The next connect resets the video state.
        QVERIFY(connectWindow(window.get(), false));
        QVERIFY(!window->isVideoOn());
        QCOMPARE(button("pushButton_Sample")->text(), QStringLiteral("Video start"));
    }

    // A code the worker does not know runs nothing and is answered as failed, never as done.
    void unknownCommandIsRefused()
    {
        QList<QPair<int, int>> results;
        // Each answer arrives as the command code and its return value, so an answer can be
        // matched to its request.
        connect(window.get(), &MainWindow::sendt_response_signal, this, [&](int cmd, int ret) {
            results.append({ cmd, ret });
        });
        dev().clearCalls();
        CommandRequest r;
        // Both warnings are registered before the requests go out. Qt Test fails the test if one
        // of them is missing.
        QTest::ignoreMessage(QtWarningMsg, "unknown command 42: not run");
        QTest::ignoreMessage(QtWarningMsg, "unknown command 0: not run");
        r.cmd = 42;
        emit window->sendt_cmd_signal(r);
        r.cmd = 0;
        emit window->sendt_cmd_signal(r);
        // Each request must get an answer of its own, in the order sent. A refused request without
        // an answer would leave its sender waiting.
        QTRY_COMPARE(results.size(), 2);
        QCOMPARE(results[0], qMakePair(42, int(ZOQ_ERR_FAILED)));
        QCOMPARE(results[1], qMakePair(0, int(ZOQ_ERR_FAILED)));
        // The window is not connected and nothing may run, so discovery polls are the only library
        // calls allowed.
        for (const std::string &name : dev().callNames())
            QVERIFY2(name == "Scan_GetDeviceInfo", name.c_str());
        QVERIFY(!window->isConnected());
    }

    // Four different controls are clicked with no event loop run in between, so all the requests
    // are under way together. None blocks another, as a control disables only itself, and the
    // double's record shows the order in which they ran.
    void commandsRunInOrder()
    {
        QVERIFY(connectWindow(window.get(), false));
        dev().clearCalls();
        button("pushButton_snap")->click();
        button("pushButton_Sample")->click();
        button("pushButton_diglog_audio")->click();
        button("pushButton_snapresolu")->click();
        // All four must be enabled again before the calls are read, otherwise the last ones could
        // still be missing.
        QTRY_VERIFY(button("pushButton_snapresolu")->isEnabled() && button("pushButton_snap")->isEnabled()
            && button("pushButton_Sample")->isEnabled() && button("pushButton_diglog_audio")->isEnabled());
        std::vector<std::string> names;
        for (const std::string &n : dev().callNames())
            if (n != "Scan_GetDeviceInfo")
                names.push_back(n);
        // Audio is asked for only where it can play.
        std::vector<std::string> expected { "Video_SnapShot", "Video_Begin", "Audio_Begin", "Video_SnapShotResolu" };
        // Index 2 is Audio_Begin. The other three must keep their order without it.
        if (!window->audioPlayer()->canPlay())
            expected.erase(expected.begin() + 2);
        QCOMPARE(names, expected);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCommands)
#include "test_commands.moc"
