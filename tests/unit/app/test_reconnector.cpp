// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The retry schedule of the automatic reconnect, with short intervals.
#include "reconnector.h"

#include <QSignalSpy>
#include <QTest>

// Counts a Reconnector's signals with QSignalSpy while its timers run on millisecond intervals. In
// each case begin() only arms it, waitForNext() starts the wait, and after an attemptDue nothing
// more is due until the result is reported. The waits run the event loop, which a guiless main
// supplies without a display.
class TestReconnector : public QObject {
    Q_OBJECT

private slots:
    void attemptsUntilOneSucceeds()
    {
        Reconnector r(nullptr, 20, 60000);
        QSignalSpy due(&r, &Reconnector::attemptDue);
        r.begin(QStringLiteral("127.0.0.1:6200"));
        QVERIFY(r.isActive());
        QTest::qWait(60);
        QCOMPARE(due.count(), 0); // nothing before the disconnect is through
        r.waitForNext();
        for (int n = 1; n <= 3; ++n) {
            QTRY_COMPARE_WITH_TIMEOUT(due.count(), n, 2000);
            QCOMPARE(due.last().at(0).toString(), QStringLiteral("127.0.0.1:6200"));
            QCOMPARE(due.last().at(1).toInt(), n);
            QVERIFY(r.isAttemptRunning());
            // Three times the 20 ms interval, so a retry that did not wait for the result of the
            // running attempt would be counted here.
            QTest::qWait(60);
            QCOMPARE(due.count(), n); // one attempt at a time
            if (n < 3)
                r.attemptFailed();
        }
        r.attemptSucceeded();
        QVERIFY(!r.isActive());
        QTest::qWait(60);
        QCOMPARE(due.count(), 3);
    }

    void givesUpAfterTheLimit()
    {
        Reconnector r(nullptr, 10, 100);
        QSignalSpy due(&r, &Reconnector::attemptDue);
        QSignalSpy gaveUp(&r, &Reconnector::gaveUp);
        // Every attempt fails inside its own signal, so the retries go on by themselves until the
        // 100 ms limit ends them.
        connect(&r, &Reconnector::attemptDue, &r, [&r] { r.attemptFailed(); });
        r.begin(QStringLiteral("127.0.0.1:6200"));
        r.waitForNext();
        QTRY_COMPARE_WITH_TIMEOUT(gaveUp.count(), 1, 3000);
        // Giving up before the limit has passed fails here; how many attempts fit into it is left
        // open, beyond at least one.
        QVERIFY(gaveUp.first().at(1).toLongLong() >= 100);
        QVERIFY(!r.isActive());
        const int attempts = due.count();
        QVERIFY(attempts >= 1);
        QTest::qWait(60);
        QCOMPARE(due.count(), attempts);
        QCOMPARE(gaveUp.count(), 1);
    }

    void stopCancelsTheNextAttempt()
    {
        Reconnector r(nullptr, 30, 60000);
        QSignalSpy due(&r, &Reconnector::attemptDue);
        r.begin(QStringLiteral("127.0.0.1:6200"));
        r.waitForNext();
        r.stop();
        QTest::qWait(100);
        QCOMPARE(due.count(), 0);
        QVERIFY(!r.isActive());
        // Reported after stop(), this failure must not schedule a retry.
        r.attemptFailed(); // a late result of an attempt the operator overrode
        QTest::qWait(100);
        QCOMPARE(due.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestReconnector)
#include "test_reconnector.moc"
