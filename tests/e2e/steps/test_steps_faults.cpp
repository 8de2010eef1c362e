// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Steps 4 and 5 under faults injected by the module emulator: damaged JPEGs, oversize and short
// frames, unknown formats and channels, bursts of change notices and a time stamp wrap.
#include "steps_support.h"

#include <QComboBox>

using namespace steps;

class tst_StepsFaults : public QObject {
    Q_OBJECT

private slots:
    void step05_faultyStreams_data();
    void step05_faultyStreams();
};

void tst_StepsFaults::step05_faultyStreams_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("seconds");
    QTest::newRow("corrupt jpeg") << QStringList { "--corrupt-jpeg-every", "3" } << 2;
    QTest::newRow("oversize frame") << QStringList { "--oversize-every", "15", "--fps", "15" } << 2;
    QTest::newRow("short yuyv") << QStringList { "--format", "YUYV", "--resolution", "320x240", "--short-yuyv-every",
        "2" } << 2;
    QTest::newRow("unknown format") << QStringList { "--unknown-format-every", "2" } << 2;
    QTest::newRow("unknown channel") << QStringList { "--unknown-channel-every", "2" } << 2;
    QTest::newRow("event burst") << QStringList { "--event-burst", "40", "--event-burst-interval", "200" } << 2;
    QTest::newRow("time stamp wrap") << QStringList { "--timestamp-near-wrap" } << 7;
}

// Steps 4 and 5: damaged, odd or bursty input neither stops the picture nor leaves anything lent.
void tst_StepsFaults::step05_faultyStreams()
{
    QFETCH(QStringList, options);
    QFETCH(int, seconds);
    STEPS_START_EMULATOR(emu, (options));
    MainWindow w;
    putAddress(&w, emu.address());
    QVERIFY(connectWindow(&w, true));
    QTest::qWait(seconds * 1000);
    QVERIFY(w.isConnected());
    // Still live: the sweeping box moves between two looks at the picture.
    QTRY_VERIFY_WITH_TIMEOUT(!shownImage(&w).isNull(), 10000);
    const QImage a = shownImage(&w);
    const QRect strip(0, a.height() * 3 / 4, a.width(), a.height() / 8);
    QTRY_VERIFY_WITH_TIMEOUT(shownImage(&w).copy(strip) != a.copy(strip), 10000);
    const int tolerance = options.contains("YUYV") ? 32 : 24;
    QTRY_VERIFY2_WITH_TIMEOUT(
        barMismatch(shownImage(&w), tolerance).isEmpty(), qPrintable(barMismatch(shownImage(&w), tolerance)), 10000);
    // The panel still shows the stream's settings.
    const QString size = options.contains("YUYV") ? QStringLiteral("320x240") : QStringLiteral("640x480");
    QCOMPARE(widget<QComboBox>(&w, "comboBox_resolu")->currentText(), size);
    QVERIFY(toggleVideo(&w));
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));
    STEPS_CHECK_NOTHING_LENT();
}

QTEST_MAIN(tst_StepsFaults)
#include "test_steps_faults.moc"
