// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Where the main window and the tool windows open: the main window where it was left or in the
// top left corner, each tool window beside it clear of the others, a remembered place only where
// it still fits.
#include "appsettings.h"
#include "windowplacer.h"

#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

QSettings settings()
{
    return appsettings::store();
}

QRect area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

struct Desk {
    QMainWindow main;
    std::vector<std::unique_ptr<QDialog>> tools;
    std::unique_ptr<WindowPlacer> placer;

    explicit Desk(int toolCount)
    {
        main.setObjectName(QStringLiteral("MainWindow"));
        main.setFixedSize(300, 150);
        placer = std::make_unique<WindowPlacer>(&main, nullptr);
        for (int i = 0; i < toolCount; ++i) {
            auto tool = std::make_unique<QDialog>(&main);
            tool->setObjectName(QStringLiteral("tool_%1").arg(i));
            tool->setWindowFlags(tool->windowFlags() | Qt::Tool);
            tool->setFixedSize(220, 120);
            placer->addTool(tool.get());
            tools.push_back(std::move(tool));
        }
    }

    bool show(QWidget *w)
    {
        w->show();
        return QTest::qWaitForWindowExposed(w);
    }
};

} // namespace

class TestWindowPlacer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { settings().clear(); }

    void mainWindowWhereLeftElseTopLeft()
    {
        QPoint left;
        {
            Desk desk(0);
            QVERIFY(desk.show(&desk.main));
            QCOMPARE(desk.main.pos(), area().topLeft());
            left = area().topLeft() + QPoint(120, 90);
            desk.main.move(left);
            QTRY_COMPARE(desk.main.pos(), left);
            desk.main.close(); // as the operator closes it: its place is kept
        }
        {
            Desk desk(0);
            QVERIFY(desk.show(&desk.main));
            QTRY_COMPARE(desk.main.pos(), left);
            // Off every screen now: placed anew.
            desk.main.move(area().right() - 100, area().top() + 10);
            QTRY_COMPARE(desk.main.pos().x(), area().right() - 100);
            desk.main.close();
        }
        Desk desk(0);
        QVERIFY(desk.show(&desk.main));
        QCOMPARE(desk.main.pos(), area().topLeft());
    }

    // Tool windows opened one after another: on the screen, clear of the main window and of each
    // other while there is room.
    void toolWindowsBesideTheMainWindow()
    {
        Desk desk(3);
        QVERIFY(desk.show(&desk.main));
        QList<QRect> open { desk.main.frameGeometry() };
        for (auto &tool : desk.tools) {
            QVERIFY(desk.show(tool.get()));
            const QRect frame = tool->frameGeometry();
            QVERIFY2(area().contains(frame), qPrintable(QStringLiteral("%1,%2").arg(frame.x()).arg(frame.y())));
            for (const QRect &other : open)
                QVERIFY2(!frame.intersects(other), qPrintable(QStringLiteral("%1,%2").arg(frame.x()).arg(frame.y())));
            open.append(frame);
        }
    }

    void rememberedToolPlace_data()
    {
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<bool>("used");
        QTest::newRow("clear, on the screen") << QPoint(area().right() - 250, area().bottom() - 150) << true;
        QTest::newRow("over the main window") << QPoint(area().left() + 20, area().top() + 20) << false;
        QTest::newRow("partly off the screen") << QPoint(area().right() - 100, area().bottom() - 150) << false;
        QTest::newRow("over the other tool window") << QPoint(-1, -1) << false;
    }

    void rememberedToolPlace()
    {
        QFETCH(QPoint, saved);
        QFETCH(bool, used);
        Desk desk(2);
        QVERIFY(desk.show(&desk.main));
        QVERIFY(desk.show(desk.tools[0].get()));
        const QRect first = desk.tools[0]->geometry();
        if (saved == QPoint(-1, -1))
            saved = first.topLeft() + QPoint(10, 10);
        settings().setValue(
            appsettings::windowKey(QStringLiteral("tool_1"), "geometry"), QRect(saved, QSize(220, 120)));
        settings().sync();
        QWidget *tool = desk.tools[1].get();
        QVERIFY(desk.show(tool));
        if (used) {
            QTRY_COMPARE(tool->geometry().topLeft(), saved);
        } else {
            QVERIFY(tool->geometry().topLeft() != saved);
            QVERIFY(area().contains(tool->frameGeometry()));
            QVERIFY(!tool->frameGeometry().intersects(desk.main.frameGeometry()));
            QVERIFY(!tool->frameGeometry().intersects(desk.tools[0]->frameGeometry()));
        }
        // Closed, its place is remembered for the next time.
        tool->hide();
        QCOMPARE(
            settings().value(appsettings::windowKey(QStringLiteral("tool_1"), "geometry")).toRect(), tool->geometry());
    }
};

QTEST_MAIN(TestWindowPlacer)
#include "test_windowplacer.moc"
