// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Construction, layout, shut-down order, window drag and the tool-window toggles.
#include "app_test_support.h"

#include "advanced_ctrl.h"
#include "gpio_ctrl.h"
#include "i2c_ctrl.h"
#include "recvthread.h"
#include "serial_ctrl.h"
#include "video_ctrl.h"
#include "videoability_view.h"
#include "videodisplay.h"

#include <QFrame>
#include <QGroupBox>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableWidget>
#include <QThread>
#include <QToolBar>

#include <atomic>
#include <chrono>

using namespace apptest;

// Checks the main window from construction to destruction against a scripted device library that
// records the calls made to it. Each test, and each row of a data-driven one, gets a fresh window
// from init(), drives it with synthetic events or the shared connect and disconnect helpers, then
// compares widget state with the recorded calls. The shut-down tests destroy the window themselves
// and look at what its threads and the library saw. A hook set on the library refers to locals of
// its test, so it is cleared before they go out of scope.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Owned here and not by a test, so a test can call reset() at the moment it wants to observe
    // the close. cleanup() then resets an already empty pointer, which does nothing.
    std::unique_ptr<MainWindow> window;

private slots:
    void init()
    {
        // The call record and the remembered choices are cleared before the window is built,
        // because construction itself already calls the library: startUpTouchesOnlyDiscovery()
        // counts exactly one ScanDevice_Init from this point on.
        dev().reset();
        forgetRememberedChoices();
        window = std::make_unique<MainWindow>();
    }
    void cleanup()
    {
        APPTEST_CHECK_LOANS();
        // The window goes before the device is reset, since its threads may call the library for
        // as long as it exists.
        window.reset();
        dev().reset();
    }

    void startUpTouchesOnlyDiscovery()
    {
        // No handle yet: the poll thread must not call the library.
        QTest::qWait(300);
        // The wait comes first because a count taken at once would be zero even if the poll thread
        // were about to call; 300 ms gives a wrong call time to appear.
        QCOMPARE(dev().callCount("Poll"), 0);
        auto inits = dev().callsOf("ScanDevice_Init");
        QCOMPARE(int(inits.size()), 1);
        QCOMPARE(inits[0].args.at(1), 2LL);
        QTRY_VERIFY_WITH_TIMEOUT(dev().callCount("Scan_GetDeviceInfo") >= 1, 3000);
        // Checks the whole record and not just the absence of Poll, so any additional library call
        // at start-up fails here, with its name in the message.
        for (const std::string &name : dev().callNames())
            QVERIFY2(name == "ScanDevice_Init" || name == "Scan_GetDeviceInfo", name.c_str());
        QCOMPARE(dev().callNames().front(), std::string("ScanDevice_Init"));
        QCOMPARE(dev().callCount("Poll"), 0);
    }

    void titleAndSize()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowTitle(), QStringLiteral("Ostrel"));
        QCOMPARE(widget<QLabel>(window.get(), "label_title")->text(), QStringLiteral("Ostrel"));
        QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(window->size(), QSize(640, 270));
        QCOMPARE(window->minimumSize(), QSize(640, 270));
        QCOMPARE(window->maximumSize(), QSize(640, 270));
        window->resize(800, 600);
        // Minimum and maximum size are equal, so Qt clamps the request for 800 by 600 back to 640
        // by 270.
        QCOMPARE(window->size(), QSize(640, 270));
        QVERIFY(!window->findChild<QMenuBar *>());
        QVERIFY(!window->findChild<QStatusBar *>());
        QVERIFY(!window->findChild<QToolBar *>());
    }

    void images()
    {
        auto *logo = widget<QLabel>(window.get(), "label_window_pic");
        QVERIFY(!logo->pixmap().isNull());
        QCOMPARE(logo->pixmap().size(), logo->size());
        auto *lamp = widget<QLabel>(window.get(), "label_connstate_led");
        QCOMPARE(lamp->styleSheet(), QStringLiteral("border-image: url(:/disconnect.png);"));
        QVERIFY(lamp->pixmap().isNull()); // the lamp keeps its style-sheet image until a result
        QVERIFY(connectWindow(window.get(), false));
        // The first result replaces the style-sheet image with a pixmap of exactly the label's
        // size. Its contents are kept in "on" so that the disconnect can be shown to set a
        // different picture, not merely another one of the same size.
        QCOMPARE(lamp->pixmap().size(), lamp->size());
        const QImage on = lamp->pixmap().toImage();
        QVERIFY(disconnectWindow(window.get()));
        QCOMPARE(lamp->pixmap().size(), lamp->size());
        QVERIFY(lamp->pixmap().toImage() != on);
    }

    // One row per widget, with the state expected in a shown window that has not been connected.
    // Visible and enabled are the effective values, so a widget inside a hidden or disabled parent
    // is listed as hidden or disabled even if nothing was set on the widget itself.
    void widgetTree_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<QString>("family"); // empty: the default family
        QTest::addColumn<int>("points"); // 0: the default size

        const QString yh = QStringLiteral("微软雅黑");
        // The last two parameters default to a null family and 0 points, which widgetTree() reads
        // as the application's default font. A row gives them only where the widget sets its own
        // font.
        auto row = [](const char *name, const char *type, const QString &text, bool visible, bool enabled, bool focus,
                       const QString &family = QString(), int points = 0) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(type) << text << visible << enabled
                                << focus << family << points;
        };
        row("label_window_pic", "QLabel", "", true, true, false);
        row("label_title", "QLabel", "Ostrel", true, true, false, yh, 14);
        row("pushButton_Web", "QPushButton", "设备Web设置", false, true, false, yh, 10);
        // The trailing space belongs to the expected text, as the comparison is exact.
        row("pushButton_Web_2", "QPushButton", "官网入口 ", false, true, false, yh, 10);
        row("line", "QFrame", "", true, true, false);
        row("groupBox", "QGroupBox", "Device scan", true, true, false);
        row("tableWidget_DevScan", "QTableWidget", "", true, true, true);
        row("groupBox_2", "QGroupBox", "Equipment operation", true, true, false);
        row("label_2", "QLabel", "Device IP", true, true, false, yh, 10);
        row("lineEdit_IP", "QLineEdit", "192.168.100.254", true, true, true, QStringLiteral("新宋体"), 10);
        row("label_connstate_led", "QLabel", "", true, true, false);
        row("pushButton_Connect", "QPushButton", "Connect device", true, true, false, yh, 9);
        row("checkBox_autostart", "QCheckBox", "Open video", true, true, false, yh, 10);
        row("frame_ctrl", "QFrame", "", true, false, false);
        row("pushButton_Sample", "QPushButton", "Video on", true, false, false, yh, 10);
        row("pushButton_diglog_audio", "QPushButton", "Audio on", true, false, true);
        row("label_4", "QLabel", "format", true, false, false, yh, 10);
        row("comboBox_format", "QComboBox", "", true, false, false, yh, 8);
        row("label_5", "QLabel", "Resolving", true, false, false, yh, 10);
        row("comboBox_resolu", "QComboBox", "", true, false, false, yh, 9);
        row("label_6", "QLabel", "frame rate", true, false, false, yh, 10);
        row("spinBox_fps", "QSpinBox", "", true, false, false);
        row("label_minfps", "QLabel", "0", true, false, false, yh, 10); // the panel reset writes "0"
        row("hs_fps", "QSlider", "", true, false, false);
        row("label_maxfps", "QLabel", "0", true, false, false, yh, 10);
        row("frame_videorecord", "QFrame", "", true, false, false);
        row("pushButton_snap", "QPushButton", "Photograph", true, false, true);
        row("pushButton_snapresolu", "QPushButton", "Capture maximum", true, false, true);
        row("pushButton_batchsnap", "QPushButton", "Batch capture", true, false, true);
        // Enabled while the other capture buttons are not, because its parent is the central
        // widget and not the disabled frame_videorecord; formDetails() checks that parent.
        row("pushButton_record", "QPushButton", "videotape", true, true, true);
        row("groupBox_realparam", "QGroupBox", "视频实时参数", false, false, false);
        row("groupBox_Advanced", "QGroupBox", "高级功能", false, false, false);
        row("pushButton_videoabilityvidew", "QPushButton", "相机性能预览", false, false, true);
        row("pushButton_dialog_vctrl", "QPushButton", "视频控制参数", false, false, true);
        row("pushButton_diglog_advanced", "QPushButton", "高级设置", false, false, true);
        row("pushButton_diglog_serial", "QPushButton", "串口功能", false, false, true);
        row("pushButton_diglog_gpio", "QPushButton", "GPIO功能", false, false, true);
        row("pushButton_diglog_i2c", "QPushButton", "I2C功能", false, false, true);
        const char *stats[][3]
            = { { "label_format1", "格  式:", "label_format" }, { "label_resolu1", "分辨率:", "label_resolu" },
                  { "label_fps1", "帧  率:", "label_fps" }, { "label_len1_2", "总帧数:", "label_totalframe" },
                  { "label_len1", "帧长度:", "label_len" }, { "label_fps1_2", "码  率:", "label_Bps" } };
        // Each triple holds a caption's name, its text and the name of the value label beside it,
        // so six triples add twelve rows.
        for (auto &s : stats) {
            row(s[0], "QLabel", QString::fromUtf8(s[1]), false, false, false, QString(), 10);
            row(s[2], "QLabel", "_ ", false, false, false, QString(), 10); // the statistics reset writes "_ "
        }
    }

    void widgetTree()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);
        QFETCH(bool, focus);
        QFETCH(QString, family);
        QFETCH(int, points);

        window->show();
        // isVisible() is true only when the widget's ancestors are shown too, so the visible
        // column means nothing until the window is up.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QWidget *w = window->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        // Compares the exact class name. A cast would also accept a subclass, so replacing a plain
        // QLabel with a derived one passes a cast but fails here.
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), type);
        QString actual;
        // Picks the text property by widget kind; check boxes and push buttons share the
        // QAbstractButton branch. For frames, the table, combo boxes, the slider and the spin box
        // no branch applies and the string stays null, which compares equal to the empty text in
        // their rows.
        if (auto *l = qobject_cast<QLabel *>(w))
            actual = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            actual = b->text();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            actual = e->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            actual = g->title();
        QCOMPARE(actual, text);
        QCOMPARE(w->isVisible(), visible);
        QCOMPARE(w->isEnabled(), enabled);
        // Only whether the widget takes focus at all is compared, so a change between click and
        // tab focus passes.
        QCOMPARE(w->focusPolicy() != Qt::NoFocus, focus);
        // The default is asked for per widget, since Qt can hold a different application font for
        // each widget class.
        const QFont def = QApplication::font(w);
        QCOMPARE(w->font().family(), family.isEmpty() ? def.family() : family);
        QCOMPARE(w->font().pointSize(), points ? points : def.pointSize());
        // Selects the value labels of the statistics group, which must be red. Captions such as
        // label_format1 drop out because of their ending, and label_minfps, which does end in
        // "fps", drops out because its parent is another widget.
        if (name.startsWith(QLatin1String("label_")) && name != QLatin1String("label_title")
            && (name.endsWith(QLatin1String("format")) || name.endsWith(QLatin1String("resolu"))
                || name.endsWith(QLatin1String("fps")) || name.endsWith(QLatin1String("totalframe"))
                || name.endsWith(QLatin1String("len")) || name.endsWith(QLatin1String("Bps")))
            && w->parentWidget()->objectName() == QLatin1String("groupBox_realparam"))
            QCOMPARE(w->styleSheet(), QStringLiteral("color:red"));
    }

    void formDetails()
    {
        auto *spin = widget<QSpinBox>(window.get(), "spinBox_fps");
        QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
        // The mask leaves the vertical alignment out of the comparison.
        QCOMPARE(spin->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QCOMPARE(spin->maximum(), 240);
        // isEnabledTo() ignores the state of the given ancestor, so this fails only if the spin
        // box is disabled merely because its panel is. It must be disabled in its own right, or
        // connecting would make it editable.
        QVERIFY(!spin->testAttribute(Qt::WA_Disabled) || !spin->isEnabledTo(spin->parentWidget()));
        QVERIFY(widget<QCheckBox>(window.get(), "checkBox_autostart")->isChecked());
        auto *line = widget<QFrame>(window.get(), "line");
        QCOMPARE(line->frameShape(), QFrame::HLine);
        QCOMPARE(line->frameShadow(), QFrame::Sunken);
        for (const char *name : { "frame_ctrl", "frame_videorecord" }) {
            auto *f = widget<QFrame>(window.get(), name);
            QCOMPARE(f->frameShape(), QFrame::StyledPanel);
            QCOMPARE(f->frameShadow(), QFrame::Raised);
        }
        QCOMPARE(
            widget(window.get(), "pushButton_record")->parentWidget()->objectName(), QStringLiteral("centralWidget"));
        QCOMPARE(widget<QSlider>(window.get(), "hs_fps")->orientation(), Qt::Horizontal);
        // The spin box stays a display, even with its panel enabled.
        QVERIFY(connectWindow(window.get(), false));
        QVERIFY(widget(window.get(), "frame_ctrl")->isEnabled());
        QVERIFY(!spin->isEnabled());
    }

    void hiddenGroupsStayHidden()
    {
        // The window has to be shown first: in an unshown window every child reports itself
        // invisible and check() would pass whatever the groups' own state.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const char *hidden[] = { "groupBox_realparam", "groupBox_Advanced", "pushButton_Web", "pushButton_Web_2" };
        auto check = [&] {
            for (const char *name : hidden)
                if (widget(window.get(), name)->isVisible())
                    return false;
            return true;
        };
        QVERIFY(check());
        QVERIFY(connectWindow(window.get(), true));
        QVERIFY(check());
        // Connecting enables the group although it stays hidden. toolWindowToggles() relies on
        // this, because click() does nothing on a disabled button but works on a hidden one.
        QVERIFY(widget(window.get(), "groupBox_Advanced")->isEnabled());
        QVERIFY(disconnectWindow(window.get()));
        QVERIFY(check());
    }

    void displayGeometry()
    {
        VideoDisplay *display = widget<VideoDisplay>(window, "VideoDisplay");
        QVERIFY(display);
        QVERIFY(display->isHidden());
        QCOMPARE(display->parent(), window.get());
        // The left edge follows the window's own x, while the top and the size are fixed.
        QCOMPARE(display->geometry(), QRect(window->x(), 50, 640, 480));
    }

    // The rows expect a drag to start with any of the three buttons, but not on a control that
    // uses the mouse itself. Qt's push button and line edit accept a left press, so it is not
    // passed on to their parents, as an unhandled press on a label is.
    void drag_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("label, left") << "label_title" << int(Qt::LeftButton) << true;
        QTest::newRow("label, right") << "label_title" << int(Qt::RightButton) << true;
        QTest::newRow("group box, middle") << "groupBox_2" << int(Qt::MiddleButton) << true;
        QTest::newRow("background, right") << "centralWidget" << int(Qt::RightButton) << true;
        QTest::newRow("push button, left") << "pushButton_record" << int(Qt::LeftButton) << false;
        QTest::newRow("IP field, left") << "lineEdit_IP" << int(Qt::LeftButton) << false;
    }

    void drag()
    {
        QFETCH(QString, target);
        QFETCH(int, button);
        QFETCH(bool, moves);
        MessageBoxCloser boxes; // a press and release on the record button is a click
        window->move(100, 100);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Read back after showing, since the window system may place the window somewhere other
        // than the requested 100, 100.
        const QPoint start = window->pos();
        QWidget *w = window->findChild<QWidget *>(target);
        QVERIFY(w);
        const auto b = Qt::MouseButton(button);
        const QPointF local(5, 5);
        // Local and global positions are given separately and the local one stays at 5, 5
        // throughout, so only the global position can tell the window how far the mouse went.
        auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButton which, Qt::MouseButtons held) {
            QMouseEvent e(type, local, local, global, which, held, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        send(QEvent::MouseButtonPress, QPointF(300, 300), b, b);
        send(QEvent::MouseMove, QPointF(350, 320), Qt::NoButton, b);
        // From 300, 300 to 350, 320 is a step of 50, 20, so a window that started at 100, 100 must
        // now be at 150, 120.
        QCOMPARE(window->pos(), moves ? start + QPoint(50, 20) : start);
        send(QEvent::MouseButtonRelease, QPointF(350, 320), b, Qt::NoButton);
        const QPoint afterRelease = window->pos();
        send(QEvent::MouseMove, QPointF(400, 400), Qt::NoButton, Qt::NoButton);
        QCOMPARE(window->pos(), afterRelease);
    }

    void toolWindowToggles_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("dialog");
        const char *buttons[]
            = { "pushButton_videoabilityvidew", "pushButton_dialog_vctrl", "pushButton_diglog_advanced",
                  "pushButton_diglog_serial", "pushButton_diglog_gpio", "pushButton_diglog_i2c" };
        // The index stored in the row selects from the dialogs array in toolWindowToggles(), so
        // both lists must keep the same order; index 3 is the serial dialog in each.
        for (int i = 0; i < 6; ++i)
            QTest::newRow(buttons[i]) << QString::fromLatin1(buttons[i]) << i;
    }

    void toolWindowToggles()
    {
        QFETCH(QString, button);
        QFETCH(int, dialog);
        QWidget *dialogs[]
            = { widget<VideoAbiltiy_view>(window, "VideoAbiltiy_view"), widget<video_ctrl>(window, "video_ctrl"),
                  widget<Advanced_ctrl>(window, "Advanced_ctrl"), widget<Serial_Ctrl>(window, "Serial_Ctrl"),
                  widget<Gpio_Ctrl>(window, "Gpio_Ctrl"), widget<I2C_Ctrl>(window, "I2C_Ctrl") };
        for (QWidget *d : dialogs) {
            // isHidden() reads the dialog's own state, so it works here although the main window
            // is never shown.
            QVERIFY(d->isHidden());
            QCOMPARE(d->parent(), window.get());
        }
        QVERIFY(connectWindow(window.get(), false));
        auto *b = window->findChild<QPushButton *>(button);
        QVERIFY(b);
        QWidget *d = dialogs[dialog];
        const bool serial = button == QLatin1String("pushButton_diglog_serial");
        b->click();
        QVERIFY(!d->isHidden());
        if (serial) {
            QCOMPARE(dev().callCount("Serial_Begin"), 1);
            QCOMPARE(dev().callsOf("Serial_Begin")[0].args.at(0), 0x1234LL); // opened with the current handle
        }
        b->click();
        QVERIFY(d->isHidden());
        // Hiding the serial dialog also stops the passthrough.
        QCOMPARE(dev().callCount("Serial_End"), serial ? 1 : 0);
        b->click();
        QVERIFY(!d->isHidden());
        // A disconnect hides every open tool window.
        QVERIFY(disconnectWindow(window.get()));
        QVERIFY(d->isHidden());
        // and ends the passthrough that was running in it.
        QCOMPARE(dev().callCount("Serial_End"), serial ? 2 : 0);
    }

    // ---- shut-down ----

    void closeWhileConnectedDisconnectsFirst()
    {
        QVERIFY(connectWindow(window.get(), true));
        const QList<QThread *> threads = window->findChildren<QThread *>();
        QCOMPARE(threads.size(), 4);
        for (QThread *t : threads)
            QVERIFY(t->isRunning());
        // Starts at -1 so that a close without any Disconnect call is told apart from one made
        // after all threads had stopped, which would give 0.
        std::atomic<int> runningAtDisconnect { -1 };
        setHook([&](const fakezoq::Call &c) {
            if (c.fn == "Disconnect") {
                int running = 0;
                for (QThread *t : threads)
                    running += t->isRunning() ? 1 : 0;
                runningAtDisconnect = running;
            }
        });
        // Threads must stop in the order decoder 1, decoder 2, worker, poll thread.
        // Static, so the threads find them ready without any ordering from this thread.
        static std::mutex orderMutex;
        static QStringList order;
        {
            std::lock_guard<std::mutex> lock(orderMutex);
            order.clear();
        }
        RecvThread *poll = window->findChild<RecvThread *>();
        QVERIFY(poll);
        // Creation order among the window's children: poll thread, worker thread, decoder 1, decoder 2.
        QList<QThread *> plain;
        // children() lists objects in creation order, which is the only thing that tells the three
        // plain threads apart. Creating them in another order in the window means changing the
        // indexes below.
        for (QObject *child : window->children())
            if (auto *t = qobject_cast<QThread *>(child); t && t != poll)
                plain.append(t);
        QCOMPARE(plain.size(), 3);
        QThread *worker = plain[0];
        const QList<QThread *> decoders = { plain[1], plain[2] };
        static const char *const names[] = { "decoder1", "decoder2", "worker", "poll" };
        static QList<QThread *> byName;
        {
            std::lock_guard<std::mutex> lock(orderMutex);
            // The positions must match those in names, because the slot turns a thread's index
            // here into its label.
            byName = { decoders[0], decoders[1], worker, poll };
        }
        // The slot captures nothing: whatever it reads, it reads under the lock.
        for (QThread *t : QList<QThread *> { decoders[0], decoders[1], worker, poll })
            connect(
                t, &QThread::finished, t,
                [] {
                    std::lock_guard<std::mutex> lock(orderMutex);
                    // finished is emitted by the thread that is ending, and the direct connection
                    // keeps the slot there, so currentThread() identifies it. The default
                    // connection would queue the slot to the GUI thread, which is busy destroying
                    // the window.
                    const int i = byName.indexOf(QThread::currentThread());
                    order.append(QString::fromLatin1(i >= 0 ? names[i] : "unknown"));
                },
                Qt::DirectConnection);
        // Leaves only the calls made by the close itself, so that front() below is its first one.
        dev().clearCalls();
        window.reset();
        setHook(nullptr);
        QCOMPARE(dev().callCount("Disconnect"), 1);
        QCOMPARE(dev().callsOf("Disconnect")[0].args.at(0), 0x1234LL);
        // All four threads were still running when the library was told to disconnect, so the
        // disconnect came before any thread was stopped.
        QCOMPARE(runningAtDisconnect.load(), 4);
        QCOMPARE(dev().callNames().front(), std::string("Disconnect"));
        std::lock_guard<std::mutex> lock(orderMutex); // written by the threads as they finished
        QCOMPARE(order, (QStringList { "decoder1", "decoder2", "worker", "poll" }));
    }

    void closeWhileDisconnectedMakesNoDisconnect_data()
    {
        QTest::addColumn<bool>("everConnected");
        QTest::newRow("never connected") << false;
        QTest::newRow("after a disconnect") << true;
    }

    void closeWhileDisconnectedMakesNoDisconnect()
    {
        QFETCH(bool, everConnected);
        if (everConnected) {
            QVERIFY(connectWindow(window.get(), false));
            QVERIFY(disconnectWindow(window.get()));
        }
        // Drops the calls of the earlier connect and disconnect, so the zero below speaks of the
        // close alone.
        dev().clearCalls();
        window.reset();
        QCOMPARE(dev().callCount("Disconnect"), 0);
    }

    void closeHandsUndrawnPicturesToTheDisplay()
    {
        // A decoder's picture still queued to the display when the window closes is the display's
        // to delete; it must not be lost with the event queue.
        struct TrackedImage : QImage {
            explicit TrackedImage(bool *gone)
                : QImage(8, 8, QImage::Format_RGB888)
                , gone(gone)
            {
            }
            // The QImage destructor is virtual, so deleting the picture through a plain QImage
            // pointer still sets the flag.
            ~TrackedImage() override { *gone = true; }
            bool *gone;
        };
        bool gone = false;
        QImage *image = new TrackedImage(&gone);
        // Queued, and no event loop runs between here and the reset, so the picture is certain to
        // be still waiting when the window closes. The slot is looked up by name and argument
        // types at run time; the QVERIFY catches a signature that no longer matches.
        QVERIFY(QMetaObject::invokeMethod(widget<VideoDisplay>(window, "VideoDisplay"), "Display_draw",
            Qt::QueuedConnection, Q_ARG(QImage *, image), Q_ARG(int, 1), Q_ARG(int, ZOQ_FORMAT_MJPEG), Q_ARG(int, 8),
            Q_ARG(int, 8), Q_ARG(int, 30)));
        window.reset();
        QVERIFY(gone);
    }

    void closeWhilePollIsBusy()
    {
        QVERIFY(connectWindow(window.get(), false));
        using clock = std::chrono::steady_clock;
        std::atomic<long long> enteredAt { 0 };
        {
            std::lock_guard<std::mutex> lock(dev().mutex);
            // Set under the device's mutex, as the poll thread is already running, and before the
            // hook, so that the first Poll the hook notes is already a slow one.
            dev().pollBusyMs = 1500;
        }
        setHook([&](const fakezoq::Call &c) {
            // Zero means no Poll seen yet, and only the first entry is kept; a later one would
            // make the measured wait too short.
            if (c.fn == "Poll" && enteredAt.load() == 0)
                enteredAt = clock::now().time_since_epoch().count();
        });
        QTRY_VERIFY_WITH_TIMEOUT(enteredAt.load() != 0, 5000);
        window.reset();
        const auto done = clock::now().time_since_epoch().count();
        setHook(nullptr);
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock::duration(done - enteredAt));
        // The close must last until the running Poll returns. If Poll was entered at 0 ms and the
        // close began at 20 ms, it can end no earlier than about 1500 ms; the limit of 1400 leaves
        // some room for timing.
        QVERIFY2(waited.count() >= 1400, qPrintable(QString::number(waited.count())));
        const int polls = dev().callCount("Poll");
        QTest::qWait(200);
        // A count that stays the same for 200 ms after the close shows that the poll loop has
        // ended and did not just pause.
        QCOMPARE(dev().callCount("Poll"), polls);
    }

    void pollLoopDebugLines()
    {
        // The window from init() is closed before the log starts, so its poll thread's exit line
        // cannot be taken for that of the window built next.
        window.reset();
        MessageLog log;
        window = std::make_unique<MainWindow>();
        QTRY_VERIFY(!log.lines().isEmpty());
        // Closing ends the poll thread, so the lines are copied only after this; taken earlier
        // they would lack the exit line.
        window.reset();
        const QStringList lines = log.lines();
        QRegularExpression enter(
            QStringLiteral("^ ============== RecvThread_CallBack enter [0-9a-f]+ =============== $"));
        // If no line matches, indexOf() gives -1 and value() an empty string, so the check fails
        // with the full log in its message instead of reading out of range.
        QVERIFY2(enter.match(lines.value(lines.indexOf(enter))).hasMatch(), qPrintable(lines.join('|')));
        QVERIFY(lines.contains(QStringLiteral(" ============== RecvThread_CallBack exit ===============  ")));
    }
};

// The moc include has to follow because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
