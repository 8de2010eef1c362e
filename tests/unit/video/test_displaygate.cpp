// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "displaygate.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace {

// Stamps of a stream at `fps` for `seconds`, rounded to whole ms as a camera sends them.
std::vector<uint32_t> stream(double fps, int seconds, uint32_t start)
{
    std::vector<uint32_t> out;
    const int frames = static_cast<int>(std::lround(fps * seconds));
    for (int i = 0; i < frames; ++i)
        out.push_back(start + static_cast<uint32_t>(std::lround(i * 1000.0 / fps)));
    return out;
}

} // namespace

class TestDisplayGate : public QObject {
    Q_OBJECT

private slots:
    void rates_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<uint>("start");
        QTest::addColumn<int>("minPerSecond"); // in every whole second of stamps
        QTest::addColumn<int>("maxPerSecond");
        QTest::newRow("25 fps: every frame") << 25.0 << 0u << 25 << 25;
        QTest::newRow("24 fps: every frame") << 24.0 << 1000u << 24 << 24;
        QTest::newRow("30 fps") << 30.0 << 0u << 24 << 26;
        QTest::newRow("29.97 fps") << 29.97 << 5u << 24 << 26;
        QTest::newRow("60 fps") << 60.0 << 0u << 24 << 26;
        QTest::newRow("50 fps") << 50.0 << 17u << 24 << 26;
        QTest::newRow("15 fps: every frame") << 15.0 << 0u << 15 << 15;
        QTest::newRow("30 fps across the wrap") << 30.0 << 0xFFFFF000u << 24 << 26;
        QTest::newRow("25 fps across the wrap") << 25.0 << 0xFFFFFF00u << 25 << 25;
    }

    void rates()
    {
        QFETCH(double, fps);
        QFETCH(uint, start);
        QFETCH(int, minPerSecond);
        QFETCH(int, maxPerSecond);
        constexpr int seconds = 20;
        DisplayGate gate;
        const std::vector<uint32_t> stamps = stream(fps, seconds, start);
        std::vector<int> perSecond(seconds, 0);
        int shown = 0;
        for (uint32_t t : stamps) {
            if (!gate.take(t))
                continue;
            ++shown;
            ++perSecond[static_cast<uint32_t>(t - start) / 1000];
        }
        for (int s = 0; s < seconds; ++s)
            QVERIFY2(perSecond[s] >= minPerSecond && perSecond[s] <= maxPerSecond,
                qPrintable(QString("second %1 showed %2").arg(s).arg(perSecond[s])));
        QVERIFY(shown <= 25 * seconds + 1); // the cap holds over the whole run
        if (fps >= 25) // and a faster stream is shown at the cap itself
            QVERIFY2(shown >= 25 * seconds - 1, qPrintable(QString::number(shown)));
    }

    // Two channels share one cap.
    void twoChannelsShareTheCap()
    {
        DisplayGate gate;
        int shown = 0;
        for (uint32_t t : stream(30, 10, 0)) {
            shown += gate.take(t);
            shown += gate.take(t + 7);
        }
        QVERIFY2(shown >= 240 && shown <= 251, qPrintable(QString::number(shown)));
    }

    void steps_data()
    {
        QTest::addColumn<qint64>("prior"); // a frame shown first; -1: none
        QTest::addColumn<uint>("timestamp");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first frame, any stamp") << qint64(-1) << 0xFFFFFFF0u << true;
        QTest::newRow("40 ms later") << qint64(1000) << 1040u << true;
        QTest::newRow("within the tolerance") << qint64(1000) << 1020u << true;
        QTest::newRow("too soon") << qint64(1000) << 1019u << false;
        QTest::newRow("the same stamp") << qint64(1000) << 1000u << false;
        QTest::newRow("across the wrap") << qint64(0xFFFFFFF0u) << 24u << true;
        QTest::newRow("too soon across the wrap") << qint64(0xFFFFFFF0u) << 3u << false;
        QTest::newRow("clock restarted far behind") << qint64(500000) << 0u << true;
        QTest::newRow("long pause") << qint64(1000) << 900000u << true;
        QTest::newRow("late by less than a slot") << qint64(1000) << 1075u << true;
    }

    void steps()
    {
        QFETCH(qint64, prior);
        QFETCH(uint, timestamp);
        QFETCH(bool, shown);
        DisplayGate gate;
        if (prior >= 0)
            QVERIFY(gate.take(static_cast<uint32_t>(prior)));
        QCOMPARE(gate.take(timestamp), shown);
    }

    // A slot given back is free again; one that another frame has booked over stays used.
    void giveBack()
    {
        DisplayGate gate;
        QVERIFY(gate.take(1000));
        DisplayGate::Ticket t;
        QVERIFY(gate.take(1040, &t));
        QCOMPARE(gate.due(), 1080u);
        gate.giveBack(t);
        QCOMPARE(gate.due(), 1040u);
        QVERIFY(gate.take(1045));

        DisplayGate fresh;
        QVERIFY(fresh.take(77, &t));
        fresh.giveBack(t);
        QVERIFY(fresh.empty());

        QVERIFY(gate.take(1100, &t));
        QCOMPARE(gate.due(), 1120u); // late by less than a slot: on the grid
        QVERIFY(gate.take(1140)); // the other decoder books after this one
        gate.giveBack(t);
        QCOMPARE(gate.due(), 1160u);
    }
};

QTEST_MAIN(TestDisplayGate)
#include "test_displaygate.moc"
