// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Where the video window first appears: beside the main window without covering it, and after that
// where the operator last left it.
#include "placement.h"
#include "videodisplay.h"

#include <QMainWindow>
#include <QScreen>
#include <QSettings>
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

    void onScreen()
    {
        const QList<QRect> screens { QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080) };
        QVERIFY(placement::onScreen(QRect(100, 100, 640, 480), screens));
        QVERIFY(placement::onScreen(QRect(1500, 500, 640, 480), screens));
        QVERIFY(placement::onScreen(QRect(-450, 100, 640, 480), screens)); // 190 columns still show
        QVERIFY(!placement::onScreen(QRect(-600, 100, 640, 480), screens));
        QVERIFY(!placement::onScreen(QRect(5000, 100, 640, 480), screens));
        QVERIFY(!placement::onScreen(QRect(), screens));
    }

    // With a main window: first beside it, then where it was left, also by a later program run.
    void firstBesideThenWhereLeft()
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ostrel"), QStringLiteral("ostrel"))
            .clear();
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
            display.move(screen.left() + 20, screen.top() + 30);
            QTRY_COMPARE(display.pos(), QPoint(screen.left() + 20, screen.top() + 30));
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
};

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"
