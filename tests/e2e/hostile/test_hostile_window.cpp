// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The main window with the real device library against a module that misbehaves on purpose: the
// window must stay responsive (a timer on the GUI thread measures every stall), end up in the state
// the library's status calls for, and keep its memory bounded.
#include "hostile_support.h"
#include "mainwindow.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;
using namespace hostile;

namespace {

// Ticks every 10 ms on the GUI thread; a late tick is a stall of the event loop.
class StallProbe : public QObject {
public:
    StallProbe()
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = clock.elapsed();
            longestMs = std::max(longestMs, now - last);
            last = now;
        });
        timer.setTimerType(Qt::PreciseTimer);
        timer.start(10);
        clock.start();
    }
    qint64 longestMs = 0;

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
};

using Script = std::function<void(HostilePeer &)>;

} // namespace

Q_DECLARE_METATYPE(Script)

class TestHostileWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString startDir;

private slots:
    void initTestCase()
    {
        startDir = QDir::currentPath();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(dir->path()));
    }
    void cleanupTestCase()
    {
        QDir::setCurrent(startDir);
        dir.reset();
    }

    void windowOutlivesTheModule_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("staysConnected");
        QTest::addColumn<int>("maxGrowthKiB");
        QTest::newRow("huge length") << Script([](HostilePeer &p) {
            p.greet().answer(1500).send(HostilePeer::header(MsgType::VideoFrame, 0xFFFFFFF0u));
        }) << true << false << 16 * 1024;
        QTest::newRow("wrapped field length")
            << Script([](HostilePeer &p) { p.greet().answer(1500).send(wrappedFieldLength()); }) << true << false
            << 16 * 1024;
        QTest::newRow("largest message cut short") << Script([](HostilePeer &p) {
            p.greet().answer(1500).send(cutMessage(MsgType::VideoFrame, zoqwire::kMaxBody, 1 << 20)).close();
        }) << true << false << 96 * 1024;
        QTest::newRow("stall mid-message")
            << Script([](HostilePeer &p) { p.greet().answer(1500).send(cutMessage(MsgType::Notice, 100, 10)); }) << true
            << false << 16 * 1024;
        // GPIO notices go to a hidden tool window, which ignores them: the window asks nothing back
        // (this module's bare answers would not do as records).
        QTest::newRow("notice flood") << Script([](HostilePeer &p) {
            p.greet()
                .answer(1500)
                .flood(Message(MsgType::Notice).addI32(Tag::Event, POLL_GPIO_CHANGED), 20000)
                .answer(60000);
        }) << true << true << 32 * 1024;
        QTest::newRow("never greets") << Script([](HostilePeer &p) { p.ignore(60000); }) << false << false << 16 * 1024;
    }

    void windowOutlivesTheModule()
    {
        QFETCH(Script, script);
        QFETCH(bool, connects);
        QFETCH(bool, staysConnected);
        QFETCH(int, maxGrowthKiB);
        HostilePeer peer;
        script(peer);
        QVERIFY(peer.start());
        MessageBoxCloser boxes;
        auto window = std::make_unique<MainWindow>();
        window->show();
        QTest::qWait(200);
        const long before = rssKiB();
        StallProbe probe;
        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(QString::fromStdString(peer.address()));
        widget<QPushButton>(window.get(), "pushButton_Connect")->click();
        if (connects) {
            QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 10000);
            if (staysConnected) {
                QTest::qWait(5000);
                QVERIFY(window->isConnected());
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(!window->isConnected(), 20000);
            }
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, 10000);
            QCOMPARE(boxes.boxes[0].title, QStringLiteral("Connect Failed "));
            QVERIFY(!window->isConnected());
        }
        QTRY_VERIFY_WITH_TIMEOUT(widget<QPushButton>(window.get(), "pushButton_Connect")->isEnabled(), 5000);
        const long grown = rssKiB() - before;
        qInfo("%s: longest GUI stall %lld ms, resident set %+ld KiB", QTest::currentDataTag(), probe.longestMs, grown);
        QVERIFY2(probe.longestMs <= 1000, qPrintable(QString::number(probe.longestMs)));
        QVERIFY2(grown <= maxGrowthKiB + kSanitizerSlackKiB, qPrintable(QString::number(grown)));
        window.reset();
        QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
    }
};

QTEST_MAIN(TestHostileWindow)
#include "test_hostile_window.moc"
