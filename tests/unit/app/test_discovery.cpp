// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The device table, its refresh timer, clicks and the two web buttons.
#include "app_test_support.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableWidget>
#include <QUrl>

#include <cstring>

using namespace apptest;

namespace {

// The record starts zeroed and the texts are copied without their terminator, so a short text is
// ended by the zeros behind it. A text that is as long as its field or longer is cut to the field
// and has no terminator at all.
ScanDeviceInfo device(uint32_t id, const char *alias, const char *ip)
{
    ScanDeviceInfo d {};
    d.id = id;
    std::memcpy(d.alias, alias, std::min(std::strlen(alias), sizeof d.alias));
    std::memcpy(d.ip, ip, std::min(std::strlen(ip), sizeof d.ip));
    return d;
}

// The reported count can be set apart from the list. With the default of -1 the tests expect the
// count to follow the list. Both are changed under one lock, so a poll cannot see the new list
// with the old count.
void scriptList(const std::vector<ScanDeviceInfo> &list, int count = -1)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    dev().scanList = list;
    dev().scanCount = count;
}

} // namespace

// Stands in for the browser: QDesktopServices passes it the address instead of opening it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by its name, so it must match the string given to setUrlHandler().
    void open(const QUrl &url) { urls.append(url); }
};

// The tests script a device list in the double, have the window read it and then compare the
// table's cells, or click in the table and follow what reaches the address field and the library.
// Most call refresh() so as not to depend on the timer, which timerIntervals() checks on its own.
// Every test starts with a new, exposed window and a reset double.
class TestDiscovery : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;
    QTableWidget *table() { return widget<QTableWidget>(window.get(), "tableWidget_DevScan"); }
    // Runs the timer's slot by name and at once, as the window lives in this thread, so the table
    // is up to date on return. The check catches a renamed slot. A failure leaves only this
    // helper, and the calling test goes on.
    void refresh() { QVERIFY(QMetaObject::invokeMethod(window.get(), "Devscan_timer_timeout")); }
    // The table keeps all its rows and hides the unused ones, so rowCount() does not tell how many
    // devices are on show.
    int shownRows()
    {
        int n = 0;
        for (int r = 0; r < table()->rowCount(); ++r)
            n += table()->isRowHidden(r) ? 0 : 1;
        return n;
    }
    // Works for hidden rows too, since tableShape() makes sure that each cell has an item from the
    // start.
    QString cell(int r, int c) { return table()->item(r, c)->text(); }

private slots:
    void init()
    {
        dev().reset();
        window = std::make_unique<MainWindow>();
        window->show();
        // The click tests use the positions of cells on the screen, which need a window that is
        // laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // The loans are checked first, while the double still has its counts, and the window goes
        // before the last reset.
        APPTEST_CHECK_LOANS();
        window.reset();
        dev().reset();
    }

    // Checks the table before any refresh: all 20 rows and their cells exist already and are
    // hidden, so a refresh only has to fill in texts and show rows.
    void tableShape()
    {
        QTableWidget *t = table();
        QCOMPARE(t->columnCount(), 3);
        QCOMPARE(t->rowCount(), 20);
        QCOMPARE(t->horizontalHeaderItem(0)->text(), QStringLiteral("Device address"));
        QCOMPARE(t->horizontalHeaderItem(1)->text(), QStringLiteral("ID"));
        QCOMPARE(t->horizontalHeaderItem(2)->text(), QStringLiteral("alias"));
        QCOMPARE(t->columnWidth(0), 100);
        QCOMPARE(t->columnWidth(1), 32);
        // The alias takes the rest of the table: at least its 72 pixels, up to the table's edge.
        QVERIFY(t->columnWidth(2) >= 72);
        // The widths must add up to the visible width exactly. With a viewport of 300 pixels the
        // alias column would be 300 - 100 - 32 = 168 wide.
        QCOMPARE(100 + 32 + t->columnWidth(2), t->viewport()->width());
        QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
        for (int r = 0; r < 20; ++r) {
            QVERIFY(t->isRowHidden(r));
            for (int c = 0; c < 3; ++c)
                QVERIFY(t->item(r, c));
        }
    }

    void rows_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << 0 << -1 << 0;
        QTest::newRow("three") << 3 << -1 << 3;
        QTest::newRow("twenty") << 20 << -1 << 20;
        // There are more devices than the table has rows: the first 20 are shown, and the rest
        // must neither add rows nor be written past the end.
        QTest::newRow("count 25, twenty records") << 25 << 25 << 20;
    }

    void rows()
    {
        QFETCH(int, listed);
        QFETCH(int, reported);
        QFETCH(int, shown);
        std::vector<ScanDeviceInfo> list;
        // The values differ in each row and column, such as 1003, "cam3" and port 6203 for i = 3,
        // so a mixed-up row or cell is noticed. The temporary strings live until the end of the
        // statement, and device() has copied their bytes by then.
        for (int i = 0; i < listed; ++i)
            list.push_back(device(uint32_t(1000 + i), qPrintable(QStringLiteral("cam%1").arg(i)),
                qPrintable(QStringLiteral("127.0.0.1:%1").arg(6200 + i))));
        scriptList(list, reported);
        // Kept to compare the pointer after the refresh: equal texts alone would not show whether
        // the item was replaced.
        QTableWidgetItem *before = table()->item(0, 0);
        refresh();
        QCOMPARE(shownRows(), shown);
        for (int r = 0; r < shown; ++r) {
            QVERIFY(!table()->isRowHidden(r));
            QCOMPARE(table()->rowHeight(r), 25);
            QCOMPARE(cell(r, 0), QStringLiteral("127.0.0.1:%1").arg(6200 + r));
            QCOMPARE(cell(r, 1), QString::number(1000 + r));
            QCOMPARE(cell(r, 2), QStringLiteral("cam%1").arg(r));
        }
        QCOMPARE(table()->item(0, 0), before); // the cells are kept, never replaced
        QCOMPARE(table()->rowCount(), 20);
    }

    void unterminatedFields()
    {
        ScanDeviceInfo d {};
        // The largest 32-bit unsigned value. If it went through a signed int, the cell would show
        // -1.
        d.id = 4294967295u;
        std::memset(d.alias, 'A', sizeof d.alias); // no terminator: the ip field follows directly
        // The text is exactly 20 characters long, so its terminator is not copied.
        std::memcpy(d.ip, "127.000.000.001:6200", 20);
        // Even the ip field fills its 20 bytes; the table must not read past the record.
        std::vector<ScanDeviceInfo> list { d, device(7, "中文别名", "127.0.0.1") };
        scriptList(list);
        refresh();
        // Reading on to the next zero byte would add the address to the 20 letters.
        QCOMPARE(cell(0, 2), QString(20, QLatin1Char('A')));
        QCOMPARE(cell(0, 0), QStringLiteral("127.000.000.001:6200"));
        QCOMPARE(cell(0, 1), QStringLiteral("4294967295"));
        // The four characters take 12 bytes in UTF-8 and must come out whole, not as one character
        // for each byte.
        QCOMPARE(cell(1, 2), QStringLiteral("中文别名"));
    }

    // The list shrinks from three devices to two, and the device behind the gap moves up: the
    // third one is now in row 1 and row 2 is hidden. A failed scan then empties the view, although
    // the double still has two devices scripted.
    void droppedDeviceDisappears()
    {
        scriptList({ device(1, "a", "127.0.0.1:1"), device(2, "b", "127.0.0.1:2"), device(3, "c", "127.0.0.1:3") });
        refresh();
        QCOMPARE(shownRows(), 3);
        scriptList({ device(1, "a", "127.0.0.1:1"), device(3, "c", "127.0.0.1:3") });
        refresh();
        QCOMPARE(shownRows(), 2);
        QVERIFY(table()->isRowHidden(2));
        QCOMPARE(cell(1, 0), QStringLiteral("127.0.0.1:3"));
        dev().setStatus("Scan_GetDeviceInfo", -1); // writes nothing: the count stays zero
        refresh();
        QCOMPARE(shownRows(), 0);
    }

    void timerIntervals()
    {
        // A fresh window: first refresh after 500 ms, then every 1000 ms.
        window.reset();
        // The window made by init() may have polled already. It is gone at this point, so the
        // count really starts from zero.
        dev().reset();
        QElapsedTimer clock;
        // Started before the window is built, so the measured time cannot be shorter than the
        // timer's own.
        clock.start();
        window = std::make_unique<MainWindow>();
        QCOMPARE(scanTimer(window)->interval(), 500);
        QVERIFY(scanTimer(window)->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(dev().callCount("Scan_GetDeviceInfo") == 1, 3000);
        // The limit is below 500 because Qt's default timers may fire up to 5 percent early, here
        // 25 ms. The 900 for the second interval leaves room in the same way.
        QVERIFY(clock.elapsed() >= 450);
        // The first timeout must change the interval and leave the timer running.
        QCOMPARE(scanTimer(window)->interval(), 1000);
        QVERIFY(scanTimer(window)->isActive());
        const qint64 first = clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(dev().callCount("Scan_GetDeviceInfo") == 2, 4000);
        QVERIFY(clock.elapsed() - first >= 900);
    }

    void clickPutsTheAddress_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("address") << 0;
        QTest::newRow("ID") << 1;
        QTest::newRow("alias") << 2;
    }

    // A click in any column must put the address of its row into the field, not the text of the
    // cell that was hit.
    void clickPutsTheAddress()
    {
        QFETCH(int, column);
        scriptList({ device(11, "front", "127.0.0.1:6201"), device(12, "back", "127.0.0.1:6202") });
        refresh();
        // The second row is used, so a window that always took the first device would fail. The
        // rectangle is in viewport coordinates, which is why the click goes to the viewport and
        // not to the table.
        const QRect rect = table()->visualItemRect(table()->item(1, column));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QCOMPARE(widget<QLineEdit>(window.get(), "lineEdit_IP")->text(), QStringLiteral("127.0.0.1:6202"));
        // A single click only fills in the address. Connecting takes a double click.
        QCOMPARE(dev().callCount("ConnectDevice"), 0);
    }

    void doubleClickConnectsAndDisconnects()
    {
        scriptList({ device(11, "front", "127.0.0.1:6201"), device(12, "back", "127.0.0.1:6202") });
        refresh();
        widget<QCheckBox>(window.get(), "checkBox_autostart")->setChecked(false);
        auto *viewport = table()->viewport();
        // Press, release, double click, release: what a double click delivers to the view.
        auto dclick = [&](int row) {
            const QPointF at = table()->visualItemRect(table()->item(row, 2)).center();
            const QPointF global = viewport->mapToGlobal(at);
            for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                     QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease }) {
                // During a release no button is held any more, so the event names the left button
                // as its cause but carries an empty button state.
                const bool down = type != QEvent::MouseButtonRelease;
                QMouseEvent e(
                    type, at, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                // Delivered synchronously: when dclick() returns, the window has already handled
                // all four events.
                QApplication::sendEvent(viewport, &e);
            }
        };
        dclick(0);
        QVERIFY(!widget(window.get(), "pushButton_Connect")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 5000);
        QCOMPARE(dev().callsOf("ConnectDevice").at(0).text, std::string("127.0.0.1:6201"));
        dclick(1); // connected: disconnects
        QTRY_VERIFY_WITH_TIMEOUT(!window->isConnected(), 5000);
        QCOMPARE(dev().callCount("Disconnect"), 1);
        // The clicks within the double click also put the address of row 1 into the field, even
        // though the double click itself disconnected.
        QCOMPARE(widget<QLineEdit>(window.get(), "lineEdit_IP")->text(), QStringLiteral("127.0.0.1:6202"));
        // The button is enabled once the disconnect is complete. A double click before that would
        // be ignored, and the next step would wait in vain.
        QTRY_VERIFY(widget(window.get(), "pushButton_Connect")->isEnabled());
        dclick(1); // and again: connects to the address now in the field
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 5000);
        QCOMPARE(dev().callCount("ConnectDevice"), 2);
        QCOMPARE(dev().callsOf("ConnectDevice").at(1).text, std::string("127.0.0.1:6202"));
    }

    void doubleClickWhileConnectPending()
    {
        scriptList({ device(11, "front", "127.0.0.1:6201"), device(12, "back", "127.0.0.1:6202") });
        refresh();
        widget<QCheckBox>(window.get(), "checkBox_autostart")->setChecked(false);
        // The connect is made to fail so that each attempt ends in a message box, and counting the
        // boxes then counts the attempts.
        dev().setStatus("ConnectDevice", -2);
        MessageBoxCloser boxes;
        // The slot gets model indexes directly and no mouse events are sent, so the event loop
        // cannot run between the two calls.
        const QModelIndex first = table()->model()->index(0, 1);
        const QModelIndex second = table()->model()->index(1, 1);
        // Both before any result arrives: the second is ignored, so only one connection is opened.
        QVERIFY(QMetaObject::invokeMethod(
            window.get(), "on_tableWidget_DevScan_doubleClicked", Qt::DirectConnection, Q_ARG(QModelIndex, first)));
        QVERIFY(QMetaObject::invokeMethod(
            window.get(), "on_tableWidget_DevScan_doubleClicked", Qt::DirectConnection, Q_ARG(QModelIndex, second)));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, 5000);
        QTRY_VERIFY(widget(window.get(), "pushButton_Connect")->isEnabled());
        // Gives a second attempt, had it been queued, time to show up in the counts.
        QTest::qWait(200);
        QCOMPARE(boxes.boxes.size(), 1);
        auto calls = dev().callsOf("ConnectDevice");
        QCOMPARE(int(calls.size()), 1);
        QCOMPARE(calls[0].text, std::string("127.0.0.1:6201"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Operation timed out, please check the network  "));
        // Once the result is in, a double click acts again.
        dev().setStatus("ConnectDevice", 0);
        // The same index that was ignored before now connects, which shows that the pending state
        // ends with a failure too.
        QVERIFY(QMetaObject::invokeMethod(
            window.get(), "on_tableWidget_DevScan_doubleClicked", Qt::DirectConnection, Q_ARG(QModelIndex, second)));
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 5000);
        calls = dev().callsOf("ConnectDevice");
        QCOMPARE(int(calls.size()), 2);
        QCOMPARE(calls[1].text, std::string("127.0.0.1:6202"));
    }

    // A double click while a disconnect is pending neither reconnects nor disconnects twice.
    void doubleClickWhileDisconnectPending()
    {
        scriptList({ device(11, "front", "127.0.0.1:6201") });
        refresh();
        widget<QCheckBox>(window.get(), "checkBox_autostart")->setChecked(false);
        const QModelIndex first = table()->model()->index(0, 1);
        QVERIFY(QMetaObject::invokeMethod(
            window.get(), "on_tableWidget_DevScan_doubleClicked", Qt::DirectConnection, Q_ARG(QModelIndex, first)));
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 5000);
        // The disconnect is only requested here. The call that follows runs before its result can
        // arrive.
        widget<QPushButton>(window.get(), "pushButton_Connect")->click();
        QVERIFY(QMetaObject::invokeMethod(
            window.get(), "on_tableWidget_DevScan_doubleClicked", Qt::DirectConnection, Q_ARG(QModelIndex, first)));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isConnected(), 5000);
        QTRY_VERIFY(widget(window.get(), "pushButton_Connect")->isEnabled());
        QTest::qWait(200);
        // One call each: the single connect is the one from the start of the test, so the double
        // click added nothing.
        QCOMPARE(dev().callCount("Disconnect"), 1);
        QCOMPARE(dev().callCount("ConnectDevice"), 1);
        QVERIFY(!window->isConnected());
    }

    void webButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("url");
        QTest::newRow("device page") << "pushButton_Web"
                                     << "127.0.0.1"
                                     << "http://127.0.0.1";
        QTest::newRow("device page with port") << "pushButton_Web"
                                               << "127.0.0.1:6200"
                                               << "http://127.0.0.1:6200";
        // Without an address there is only the bare scheme, which is still passed on and not held
        // back.
        QTest::newRow("device page, empty field") << "pushButton_Web"
                                                  << ""
                                                  << "http://";
        // The address field is filled in as well, to show that this button does not use it.
        QTest::newRow("maker's site") << "pushButton_Web_2"
                                      << "127.0.0.1" << QString::fromLatin1(kMakerSiteUrl);
    }

    void webButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, ip);
        QFETCH(QString, url);
        UrlCatcher catcher;
        // Catches every http address opened from here on, so the test starts no browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(ip);
        auto *b = widget<QPushButton>(window.get(), qPrintable(button));
        // The buttons are hidden from the user, but click() works on a hidden button as long as it
        // is enabled.
        QVERIFY(b->isHidden());
        b->click();
        // The handler counts for the whole process, so it is removed right after the one click and
        // before the checks, which return at once if they fail.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls[0].scheme(), QStringLiteral("http"));
        QCOMPARE(catcher.urls[0].toString(QUrl::None), QUrl(url).toString(QUrl::None));
        QVERIFY(QUrl(QString::fromLatin1(kMakerSiteUrl)).host().endsWith(QLatin1String("example.com")));
    }
};

QTEST_MAIN(TestDiscovery)
#include "test_discovery.moc"
