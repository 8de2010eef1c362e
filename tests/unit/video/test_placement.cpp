// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Where the video window first appears: beside the main window without covering it, and after that
// where the operator last left it.
#include "appsettings.h"
#include "placement.h"
#include "videodisplay.h"

#include <QAction>
#include <QMainWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

class TestPlacement : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void beside_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        // Frames add 1 pixel at the sides and the bottom and a 20-pixel title bar.
        QTest::newRow("room on the right")
            << QRect(0, 0, 662, 291) << QRect(0, 0, 1920, 1080) << QRect(663, 20, 640, 480);
        // 1280x800 with the window at the top left: below it, shrunk to the height left.
        QTest::newRow("below, shrunk") << QRect(20, 20, 662, 291) << QRect(0, 0, 1280, 800) << QRect(21, 331, 624, 468);
        QTest::newRow("full room below comes before the left")
            << QRect(1258, 0, 662, 291) << QRect(0, 0, 1920, 1080) << QRect(1259, 311, 640, 480);
        QTest::newRow("tall window at the right edge: left")
            << QRect(1258, 0, 662, 800) << QRect(0, 0, 1920, 1080) << QRect(617, 20, 640, 480);
        QTest::newRow("window at the bottom right of a small screen: above")
            << QRect(300, 500, 662, 291) << QRect(0, 0, 962, 791) << QRect(301, 20, 638, 479);
        QTest::newRow("no room anywhere") << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600) << QRect();
    }

    void beside()
    {
        QFETCH(QRect, anchor);
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        const QMargins margins(1, 20, 1, 1);
        const QRect got = placement::beside(anchor, screen, QSize(640, 480), margins);
        QCOMPARE(got, expected);
        if (got.isEmpty())
            return;
        const QRect frame = got.marginsAdded(margins);
        QVERIFY(screen.contains(frame));
        QVERIFY(!frame.intersects(anchor));
        // The picture keeps its shape when shrunk.
        QVERIFY(qAbs(got.width() * 3 - got.height() * 4) <= 4);
    }

    void onScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("on");
        QTest::newRow("on the first screen") << QRect(100, 100, 642, 501) << true;
        QTest::newRow("wholly on the second screen") << QRect(1500, 500, 642, 501) << true;
        QTest::newRow("filling the first screen exactly") << QRect(0, 0, 1280, 800) << true;
        QTest::newRow("a column off the left edge") << QRect(-1, 100, 642, 501) << false;
        QTest::newRow("mostly off the left edge") << QRect(-450, 100, 642, 501) << false;
        QTest::newRow("title bar above the top") << QRect(100, -10, 642, 501) << false;
        QTest::newRow("across both screens") << QRect(1000, 100, 642, 501) << false;
        QTest::newRow("below the second screen") << QRect(1500, 700, 642, 501) << false;
        QTest::newRow("where no screen is") << QRect(5000, 100, 642, 501) << false;
        QTest::newRow("nothing") << QRect() << false;
    }

    void onScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(bool, on);
        const QList<QRect> screens { QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080) };
        QCOMPARE(placement::onScreen(frame, screens), on);
    }

    // Tool windows opened one after another beside a main window with the video window below it:
    // each lies on the screen, clear of the main window; clear of the other tool windows and of
    // the video window whenever the screen still has such a place (searched here pixel row by
    // pixel row, every 4 pixels); where it must cover another tool window, that one's title bar
    // stays in view.
    void toolWindowsShareTheDesk_data()
    {
        QTest::addColumn<QSize>("screenSize");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

    void toolWindowsShareTheDesk()
    {
        QFETCH(QSize, screenSize);
        const QRect screen(QPoint(0, 0), screenSize);
        const QRect anchor(0, 0, 642, 291);
        const QRect video = placement::beside(anchor, screen, QSize(640, 480), QMargins(1, 20, 1, 1))
                                .marginsAdded(QMargins(1, 20, 1, 1));
        QVERIFY(screen.contains(video) && !video.intersects(anchor));
        // The tool windows' frames, in the order of the menu, opened twice over.
        const QList<QSize> tools { { 362, 481 }, { 447, 298 }, { 337, 221 }, { 597, 326 }, { 382, 71 }, { 317, 276 } };
        QList<QRect> taken;
        for (const QSize &tool : tools + tools) {
            const QRect place(placement::toolPlace(tool, anchor, taken, { video }, screen), tool);
            QVERIFY2(screen.contains(place), qPrintable(QStringLiteral("%1,%2").arg(place.x()).arg(place.y())));
            QVERIFY(!place.intersects(anchor));
            auto clearOf = [&](const QRect &r, bool ofVideo) {
                return !r.intersects(anchor) && (!ofVideo || !r.intersects(video))
                    && std::none_of(taken.begin(), taken.end(), [&](const QRect &t) { return t.intersects(r); });
            };
            auto showsTitles = [&](const QRect &r) {
                return !r.intersects(anchor) && std::none_of(taken.begin(), taken.end(), [&](const QRect &t) {
                    return r.intersects(QRect(t.left(), t.top(), t.width(), 28));
                });
            };
            bool roomClear = false;
            bool roomBesideTools = false;
            bool roomShowingTitles = false;
            for (int y = 0; y + tool.height() <= screen.height(); y += 4) {
                for (int x = 0; x + tool.width() <= screen.width(); x += 4) {
                    const QRect r(QPoint(x, y), tool);
                    roomClear = roomClear || clearOf(r, true);
                    roomBesideTools = roomBesideTools || clearOf(r, false);
                    roomShowingTitles = roomShowingTitles || showsTitles(r);
                }
            }
            if (roomClear)
                QVERIFY2(clearOf(place, true),
                    qPrintable(QStringLiteral("%1,%2 %3x%4 covers a window, with room left")
                                   .arg(place.x())
                                   .arg(place.y())
                                   .arg(tool.width())
                                   .arg(tool.height())));
            else if (roomBesideTools)
                QVERIFY(clearOf(place, false));
            if (roomShowingTitles)
                QVERIFY2(showsTitles(place),
                    qPrintable(
                        QStringLiteral("%1,%2 hides a title bar, with room left").arg(place.x()).arg(place.y())));
            taken.append(place);
        }
    }

    // With a main window: first beside it, then where it was left, also by a later program run.
    void firstBesideThenWhereLeft()
    {
        appsettings::store().clear();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QRect left;
        {
            QMainWindow main;
            main.setGeometry(screen.left() + 10, screen.top() + 10, 300, 150);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            VideoDisplay display(&main);
            display.hide();
            display.setGeometry(main.x(), 50, 640, 480);
            display.show();
            QVERIFY(QTest::qWaitForWindowExposed(&display));
            QVERIFY2(!display.frameGeometry().intersects(main.frameGeometry()),
                qPrintable(QStringLiteral("%1,%2").arg(display.x()).arg(display.y())));
            QVERIFY(screen.contains(display.geometry()));
            // Somewhere else, still wholly on the screen and clear of the main window.
            const QPoint elsewhere(screen.right() + 1 - display.frameGeometry().width(),
                screen.bottom() + 1 - display.frameGeometry().height());
            QVERIFY(elsewhere != display.pos());
            display.move(elsewhere);
            QTRY_COMPARE(display.pos(), elsewhere);
            QVERIFY(!display.frameGeometry().intersects(main.frameGeometry()));
            left = display.geometry();
            display.hide();
        }
        QMainWindow main;
        main.setGeometry(screen.left() + 10, screen.top() + 10, 300, 150);
        main.show();
        VideoDisplay display(&main);
        display.hide();
        display.show();
        QVERIFY(QTest::qWaitForWindowExposed(&display));
        QTRY_COMPARE(display.geometry(), left);
    }

    // Every run starts in the single view, so a window closed in the double view is remembered at
    // its single width: run after run of switching must not widen it.
    void doubleViewIsRememberedAtItsSingleWidth()
    {
        appsettings::store().clear();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        for (int run = 0; run < 3; ++run) {
            QMainWindow main;
            main.setGeometry(screen.left() + 10, screen.top() + 10, 300, 150);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            VideoDisplay display(&main);
            display.hide();
            display.setGeometry(main.x(), 50, 320, 240);
            display.show();
            QVERIFY(QTest::qWaitForWindowExposed(&display));
            QCOMPARE(display.width(), 320);
            display.findChild<QAction *>(QStringLiteral("actionDoubleView"))->trigger();
            QTRY_COMPARE(display.width(), 640);
            display.hide();
        }
    }

    // A remembered place is taken only while it lies wholly on a screen and clear of the main
    // window; otherwise the window goes beside the main window again.
    void rememberedPlaceOnlyWhereItFits_data()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<bool>("used");
        QTest::newRow("on the screen, clear") << QRect(screen.right() - 309, screen.bottom() - 209, 300, 200) << true;
        QTest::newRow("over the main window") << QRect(screen.left() + 50, screen.top() + 50, 300, 200) << false;
        QTest::newRow("partly off the screen") << QRect(screen.right() - 150, screen.bottom() - 199, 300, 200) << false;
        QTest::newRow("on a screen that is gone") << QRect(screen.right() + 500, screen.top(), 300, 200) << false;
    }

    void rememberedPlaceOnlyWhereItFits()
    {
        QFETCH(QRect, saved);
        QFETCH(bool, used);
        QSettings settings = appsettings::store();
        settings.setValue(QLatin1String(appsettings::kVideoPlace), saved);
        settings.sync();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QMainWindow main;
        main.setGeometry(screen.left() + 10, screen.top() + 10, 300, 150);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        VideoDisplay display(&main);
        display.hide();
        display.resize(300, 200);
        display.show();
        QVERIFY(QTest::qWaitForWindowExposed(&display));
        if (used) {
            QTRY_COMPARE(display.geometry(), saved);
        } else {
            QVERIFY(display.geometry() != saved);
            QVERIFY(screen.contains(display.frameGeometry()));
            QVERIFY(!display.frameGeometry().intersects(main.frameGeometry()));
        }
    }
};

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"
