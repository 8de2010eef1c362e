// Step 10: the emulated module is discovered on its loopback port, listed, picked and connected by
// a double click, and drops out of the table once it stops answering.
#include "steps_support.h"

#include <QElapsedTimer>
#include <QTableWidget>

using namespace steps;

class tst_StepsDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void step10_discovery();
};

void tst_StepsDiscovery::step10_discovery()
{
    STEPS_START_EMULATOR(emu, {"--id", "4242", "--alias", "bench-cam"});
    qputenv("ZOQHOX_SCAN_PORTS", QByteArray::number(emu.port()));
    QElapsedTimer since;
    since.start();
    MainWindow w;
    // Nothing is contacted through the form's default address on this path.
    putAddress(&w, emu.address());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *table = widget<QTableWidget>(&w, "tableWidget_DevScan");
    QCOMPARE(table->rowCount(), 20);
    for (int r = 0; r < 20; ++r)
        QVERIFY(table->isRowHidden(r));

    // Listed within two seconds, with the address that connect takes.
    QTRY_VERIFY_WITH_TIMEOUT(!table->isRowHidden(0), 2000);
    qInfo("listed after %lld ms", since.elapsed());
    QCOMPARE(table->item(0, 0)->text(), emu.address());
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("4242"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("bench-cam"));
    for (int r = 1; r < 20; ++r)
        QVERIFY(table->isRowHidden(r));
    QCOMPARE(w.scanTimer()->interval(), 1000);

    // A click on the alias cell puts the row's address in the IP field.
    auto *ip = widget<QLineEdit>(&w, "lineEdit_IP");
    ip->setText(QStringLiteral("127.0.0.1:1"));
    QWidget *viewport = table->viewport();
    const QRect alias = table->visualRect(table->model()->index(0, 2));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, alias.center());
    QCOMPARE(ip->text(), emu.address());

    // A double click connects and the live picture comes up; another one disconnects.
    ip->setText(QStringLiteral("127.0.0.1:1"));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, alias.center());
    QCOMPARE(ip->text(), emu.address());
    QTRY_VERIFY_WITH_TIMEOUT(w.isConnected(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(w.videoDisplay()->isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!shownImage(&w).isNull(), 10000);
    auto *connect = widget<QPushButton>(&w, "pushButton_Connect");
    QTRY_VERIFY_WITH_TIMEOUT(connect->isEnabled(), 10000);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, alias.center());
    QTRY_VERIFY_WITH_TIMEOUT(!w.isConnected() && connect->isEnabled(), 15000);
    STEPS_CHECK_NOTHING_LENT();

    // The module goes away: its row goes too (about 3 s without an answer, then the next refresh).
    emu.stop();
    QTRY_VERIFY_WITH_TIMEOUT(table->isRowHidden(0), 10000);
    STEPS_CHECK_NOTHING_LENT();
}

QTEST_MAIN(tst_StepsDiscovery)
#include "tst_steps_discovery.moc"
