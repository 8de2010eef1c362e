// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The local network as the window offers it, against the test double (which never dials
// anything): the menu's action, the box for an address outside loopback, what is remembered and
// what is for one run only, the last address in the IP field.
#include "address_text.h"
#include "app_test_support.h"

#include <QAction>
#include <QMenu>

using namespace apptest;

namespace {

// An address of the documentation range: outside loopback, and nothing here ever connects to it.
const QString kOutside = QStringLiteral("192.0.2.10");

struct BoxSeen {
    bool shown = false;
    QString text;
    QString informative;
};

// Answers the local-network box when it opens: allows, or cancels.
class LanBoxAnswer : public QObject {
public:
    LanBoxAnswer(MainWindow *window, bool allow)
    {
        connect(&timer, &QTimer::timeout, this, [this, window, allow] {
            auto *box = window->findChild<QMessageBox *>(QStringLiteral("messageBox_allowLan"));
            if (!box || !box->isVisible())
                return;
            timer.stop();
            seen = { true, box->text(), box->informativeText() };
            if (allow)
                widget<QPushButton>(box, "pushButton_allowLan")->click();
            else
                box->button(QMessageBox::Cancel)->click();
        });
        timer.start(10);
    }
    BoxSeen seen;

private:
    QTimer timer;
};

} // namespace

class TestNetwork : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;

    QAction *allowLan(MainWindow *w) { return w->findChild<QAction *>(QStringLiteral("actionAllowLan")); }
    void pressConnect(const QString &address)
    {
        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(address);
        widget<QPushButton>(window.get(), "pushButton_Connect")->click();
    }
    static std::vector<std::string> linkCalls()
    {
        std::vector<std::string> out;
        for (const std::string &n : callsNoScan())
            if (n == "ConnectDevice" || n == "SetNetworkPolicy")
                out.push_back(n);
        return out;
    }

private slots:
    void init()
    {
        forgetRememberedChoices();
        dev().reset();
        window = std::make_unique<MainWindow>();
    }
    void cleanup()
    {
        window.reset();
        // Nothing of a test's choices may reach the next one.
        forgetRememberedChoices();
        dev().reset();
    }

    void addressKinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        const int loop = int(AddressKind::Loopback), net = int(AddressKind::Network), bad = int(AddressKind::Invalid);
        QTest::newRow("loopback") << "127.0.0.1" << loop;
        QTest::newRow("other loopback") << "127.0.0.2" << loop;
        QTest::newRow("loopback with port") << "127.255.1.9:6201" << loop;
        QTest::newRow("documentation") << "192.0.2.10" << net;
        QTest::newRow("form default") << "192.168.100.254" << net;
        QTest::newRow("with port") << "10.1.2.3:6200" << net;
        QTest::newRow("128 is not loopback") << "128.0.0.1" << net;
        QTest::newRow("any") << "0.0.0.0" << bad;
        QTest::newRow("empty") << "" << bad;
        QTest::newRow("name") << "camera.local" << bad;
        QTest::newRow("three parts") << "127.0.1" << bad;
        QTest::newRow("octet too big") << "127.0.0.256" << bad;
        QTest::newRow("port zero") << "127.0.0.1:0" << bad;
        QTest::newRow("port too big") << "10.0.0.1:65536" << bad;
        QTest::newRow("empty port") << "10.0.0.1:" << bad;
        QTest::newRow("sign") << "+10.0.0.1" << bad;
        QTest::newRow("spaces") << " 10.0.0.1" << bad;
    }
    void addressKinds()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QCOMPARE(int(addressKind(text)), kind);
    }

    void actionIsOffByDefaultInTheMenu()
    {
        QAction *action = allowLan(window.get());
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Allow modules on the local network"));
        QVERIFY(action->isCheckable());
        QVERIFY(!action->isChecked());
        QVERIFY(contextMenu(window)->actions().contains(action));
        // Off is the library's own default: the window says nothing to it at start.
        QCOMPARE(dev().callCount("SetNetworkPolicy"), 0);
    }

    // The operator's choice in the menu is remembered and told to the library, on and off.
    void menuChoiceIsRememberedAndTold()
    {
        allowLan(window.get())->trigger();
        QCOMPARE(dev().callsOf("SetNetworkPolicy").back().args.at(0), ZOQHOX_NETWORK_LAN * 1LL);
        QCOMPARE(dev().networkPolicy, ZOQHOX_NETWORK_LAN);
        window.reset();
        dev().reset();
        window = std::make_unique<MainWindow>();
        QVERIFY(allowLan(window.get())->isChecked());
        QCOMPARE(dev().callsOf("SetNetworkPolicy").size(), size_t(1)); // told again at start
        QCOMPARE(dev().networkPolicy, ZOQHOX_NETWORK_LAN);
        allowLan(window.get())->trigger();
        QCOMPARE(dev().networkPolicy, ZOQHOX_NETWORK_LOOPBACK);
        window.reset();
        window = std::make_unique<MainWindow>();
        QVERIFY(!allowLan(window.get())->isChecked());
    }

    // --allow-lan and --reconnect hold for their run; the next run starts with the menu's choices.
    void startOptionsAreForOneRunOnly()
    {
        window->setAllowLanEnabled(true);
        window->setReconnectEnabled(true);
        QVERIFY(allowLan(window.get())->isChecked());
        QCOMPARE(dev().networkPolicy, ZOQHOX_NETWORK_LAN);
        window.reset();
        dev().reset();
        window = std::make_unique<MainWindow>();
        QVERIFY(!allowLan(window.get())->isChecked());
        QVERIFY(!window->findChild<QAction *>(QStringLiteral("actionReconnect"))->isChecked());
        QCOMPARE(dev().callCount("SetNetworkPolicy"), 0);
    }

    void outsideLoopbackAsksFirst_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::newRow("cancelled") << false;
        QTest::newRow("allowed") << true;
    }
    void outsideLoopbackAsksFirst()
    {
        QFETCH(bool, allow);
        LanBoxAnswer answer(window.get(), allow);
        pressConnect(kOutside);
        QVERIFY(answer.seen.shown);
        QCOMPARE(answer.seen.text,
            QStringLiteral("The local network is off: only modules on this computer (127.0.0.1 and the other loopback "
                           "addresses) can be reached, so %1 was not tried.")
                .arg(kOutside));
        QVERIFY(answer.seen.informative.contains(QStringLiteral("authenticated or encrypted")));
        if (!allow) {
            QCOMPARE(linkCalls(), std::vector<std::string>());
            QVERIFY(widget<QPushButton>(window.get(), "pushButton_Connect")->isEnabled());
            QVERIFY(!allowLan(window.get())->isChecked());
            QVERIFY(!appsettings::store().value(QLatin1String(appsettings::kAllowLan), false).toBool());
            return;
        }
        // Allowed first, then the connect (on the command worker) with the address as typed.
        QTRY_COMPARE_WITH_TIMEOUT(
            linkCalls(), (std::vector<std::string> { "SetNetworkPolicy", "ConnectDevice" }), 5000);
        QCOMPARE(QString::fromStdString(dev().callsOf("ConnectDevice").at(0).text), kOutside);
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 5000);
        QVERIFY(allowLan(window.get())->isChecked());
        QVERIFY(appsettings::store().value(QLatin1String(appsettings::kAllowLan), false).toBool());
    }

    // Loopback, texts that are no address at all, and a library that allows the network already
    // (its environment switch) go straight to the library.
    void noBoxWhereNothingIsAsked_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("libraryPolicy");
        QTest::newRow("127.0.0.2") << "127.0.0.2" << 0;
        QTest::newRow("loopback with port") << "127.0.0.1:6201" << 0;
        QTest::newRow("no address") << "camera" << 0;
        QTest::newRow("allowed by the library") << kOutside << int(ZOQHOX_NETWORK_LAN);
    }
    void noBoxWhereNothingIsAsked()
    {
        QFETCH(QString, address);
        QFETCH(int, libraryPolicy);
        dev().networkPolicy = libraryPolicy;
        MessageBoxCloser boxes;
        pressConnect(address);
        QTRY_COMPARE_WITH_TIMEOUT(dev().callCount("ConnectDevice"), 1, 5000);
        QCOMPARE(QString::fromStdString(dev().callsOf("ConnectDevice").at(0).text), address);
        QCOMPARE(dev().callCount("SetNetworkPolicy"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 5000);
        QVERIFY(boxes.boxes.isEmpty());
    }

    // The IP field starts with the last address that connected; a failed connect is not remembered.
    void lastAddressIsRemembered()
    {
        QCOMPARE(widget<QLineEdit>(window.get(), "lineEdit_IP")->text(), QStringLiteral("192.168.100.254"));
        pressConnect(QStringLiteral("127.0.0.2:6201"));
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 5000);
        QVERIFY(disconnectWindow(window.get()));
        {
            MessageBoxCloser boxes;
            dev().pushStatus("ConnectDevice", ZOQ_ERR_CONNECTION);
            pressConnect(QStringLiteral("127.0.0.3"));
            QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, 5000);
        }
        window.reset();
        window = std::make_unique<MainWindow>();
        QCOMPARE(widget<QLineEdit>(window.get(), "lineEdit_IP")->text(), QStringLiteral("127.0.0.2:6201"));
    }

    // The program's --connect: as if typed and pressed, so outside loopback it asks the same way.
    void connectAtStartIsTypedAndPressed()
    {
        window->connectTo(QStringLiteral("127.0.0.4:6200"));
        QCOMPARE(widget<QLineEdit>(window.get(), "lineEdit_IP")->text(), QStringLiteral("127.0.0.4:6200"));
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 5000);
        QCOMPARE(QString::fromStdString(dev().callsOf("ConnectDevice").at(0).text), QStringLiteral("127.0.0.4:6200"));
        QVERIFY(disconnectWindow(window.get()));
        LanBoxAnswer answer(window.get(), false);
        window->connectTo(kOutside);
        QVERIFY(answer.seen.shown);
        QCOMPARE(dev().callCount("ConnectDevice"), 1);
    }
};

QTEST_MAIN(TestNetwork)
#include "test_network.moc"
