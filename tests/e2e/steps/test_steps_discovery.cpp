// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Step 10: emulated modules are discovered on their loopback ports, listed, picked and connected by
// a double click, and drop out of the table once they stop answering. The library reads the ports
// to probe once per process, so both modules are started before the first window.
#include "steps_support.h"

#include <QElapsedTimer>
#include <QTableWidget>

using namespace steps;

class tst_StepsDiscovery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void step10_discovery();
    void step10_moduleLeaves();

private:
    int rowOf(QTableWidget *table, const QString &alias) const
    {
        for (int r = 0; r < table->rowCount(); ++r)
            if (!table->isRowHidden(r) && table->item(r, 2) && table->item(r, 2)->text() == alias)
                return r;
        return -1;
    }
    std::unique_ptr<EmulatorProcess> first, second;
};

void tst_StepsDiscovery::initTestCase()
{
    first = std::make_unique<EmulatorProcess>(QStringList { "--id", "4242", "--alias", "bench-cam" });
    second = std::make_unique<EmulatorProcess>(QStringList { "--id", "22", "--alias", "second" });
    QVERIFY(first->start());
    QVERIFY(second->start());
    qputenv("ZOQHOX_SCAN_PORTS", QStringLiteral("%1,%2").arg(first->port()).arg(second->port()).toLatin1());
}

void tst_StepsDiscovery::step10_discovery()
{
    QElapsedTimer since;
    since.start();
    MainWindow w;
    // Nothing is contacted through the form's default address on this path.
    putAddress(&w, first->address());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *table = widget<QTableWidget>(&w, "tableWidget_DevScan");
    QCOMPARE(table->rowCount(), 20);

    // Listed within two seconds, with the address that connect takes.
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(table, "bench-cam") >= 0 && rowOf(table, "second") >= 0, 2000);
    qInfo("listed after %lld ms", since.elapsed());
    for (int r = 2; r < 20; ++r)
        QVERIFY(table->isRowHidden(r));
    const int row = rowOf(table, "bench-cam");
    QCOMPARE(table->item(row, 0)->text(), first->address());
    QCOMPARE(table->item(row, 1)->text(), QStringLiteral("4242"));
    QCOMPARE(table->item(rowOf(table, "second"), 0)->text(), second->address());
    QCOMPARE(scanTimer(&w)->interval(), 1000);

    // A click on the alias cell puts the row's address in the IP field.
    auto *ip = widget<QLineEdit>(&w, "lineEdit_IP");
    ip->setText(QStringLiteral("127.0.0.1:1"));
    QWidget *viewport = table->viewport();
    const QRect alias = table->visualRect(table->model()->index(row, 2));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, alias.center());
    QCOMPARE(ip->text(), first->address());

    // A double click connects and the live picture comes up; another one disconnects.
    ip->setText(QStringLiteral("127.0.0.1:1"));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, alias.center());
    QCOMPARE(ip->text(), first->address());
    QTRY_VERIFY_WITH_TIMEOUT(w.isConnected(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(widget<VideoDisplay>(&w, "VideoDisplay")->isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!shownImage(&w).isNull(), 10000);
    auto *connect = widget<QPushButton>(&w, "pushButton_Connect");
    QTRY_VERIFY_WITH_TIMEOUT(connect->isEnabled(), 10000);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, alias.center());
    QTRY_VERIFY_WITH_TIMEOUT(!w.isConnected() && connect->isEnabled(), 15000);
    STEPS_CHECK_NOTHING_LENT();
}

// Step 10: when a module goes, its row goes (about 3 s without an answer, then the next refresh)
// and the remaining one is shown from row 0.
void tst_StepsDiscovery::step10_moduleLeaves()
{
    MainWindow w;
    putAddress(&w, second->address());
    auto *table = widget<QTableWidget>(&w, "tableWidget_DevScan");
    QTRY_VERIFY_WITH_TIMEOUT(!table->isRowHidden(0) && !table->isRowHidden(1), 4000);
    first->stop();
    QTRY_VERIFY_WITH_TIMEOUT(table->isRowHidden(1), 10000);
    QVERIFY(!table->isRowHidden(0));
    QCOMPARE(table->item(0, 0)->text(), second->address());
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("22"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("second"));
    second->stop();
    QTRY_VERIFY_WITH_TIMEOUT(table->isRowHidden(0), 10000);
    STEPS_CHECK_NOTHING_LENT();
}

QTEST_MAIN(tst_StepsDiscovery)
#include "test_steps_discovery.moc"
