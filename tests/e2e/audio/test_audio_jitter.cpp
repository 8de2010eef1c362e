// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The module's tone through a link that delivers in bursts, played by the real main window from the
// real library and emulator and recorded from the null sink's monitor. Counts the gaps (runs of
// 2 ms or more near zero) and times each block from its stamp at the emulator to its sound.
// OSTREL_AUDIO_GAPS=1 lists every gap found.
#include "bufferplayback.h"
#include "emulator_process.h"
#include "mainwindow.h"
#include "recorder.h"
#include "taken_blocks.h"
#include "test_skips.h"
#include "window_test_support.h"

#include <QApplication>
#include <QAudioDevice>
#include <QCheckBox>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = Recorder::kRate;
constexpr int kNearZero = 200; // the tone's peak is 16384
constexpr int kGapFrames = kRate * 2 / 1000; // 2 ms
constexpr double kToneSeconds = 9.0;

struct Figures {
    double silencePercent = 0;
    int gaps = 0;
    double lagP50 = 0, lagP99 = 0, lagMax = 0;
};

bool quiet(const Recorder &r, qint64 f)
{
    return std::abs(r.left(f)) <= kNearZero && std::abs(r.right(f)) <= kNearZero;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p / 100.0 * v.size())) - 1);
    return v[i];
}

} // namespace

class tst_AudioJitter : public QObject {
    Q_OBJECT

private slots:
    void gapsAndLag_data();
    void gapsAndLag();
    void cleanup();

private:
    std::unique_ptr<EmulatorProcess> emulator;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Recorder> recorder;
};

void tst_AudioJitter::cleanup()
{
    recorder.reset();
    window.reset();
    emulator.reset();
}

void tst_AudioJitter::gapsAndLag_data()
{
    QTest::addColumn<int>("burstMs");
    QTest::addColumn<int>("maxLagMs");
    QTest::newRow("steady link") << 0 << 250;
    QTest::newRow("150 ms bursts") << 150 << 250;
    // A block can wait a whole burst before it leaves, so 200 ms of the lag are the link's own;
    // an underrun on top of that is allowed for.
    QTest::newRow("200 ms bursts") << 200 << 300;
}

void tst_AudioJitter::gapsAndLag()
{
    QFETCH(int, burstMs);
    QFETCH(int, maxLagMs);
    if (!qEnvironmentVariableIsSet("OSTREL_SOUND_SERVER"))
        OSTREL_SKIP(
            "OSTREL_SOUND_SERVER is not set: run through scripts/test.sh, which starts a headless sound server");
    if (QStandardPaths::findExecutable(QStringLiteral("parecord")).isEmpty())
        OSTREL_SKIP("parecord is not installed (Debian package pulseaudio-utils)");
    QVERIFY2(!QMediaDevices::defaultAudioOutput().isNull(), "the sound server runs but offers no default output");

    QStringList args;
    if (burstMs)
        args << "--burst-ms" << QString::number(burstMs);
    emulator = std::make_unique<EmulatorProcess>(args);
    QVERIFY2(emulator->start(), qPrintable(emulator->errorOutput()));

    window = std::make_unique<MainWindow>();
    window->show();
    auto *audioButton = widget<QPushButton>(window.get(), "pushButton_diglog_audio");

    recorder = std::make_unique<Recorder>();
    QVERIFY(recorder->start());
    // A fresh null sink can stall for up to about 2 s before it delivers anything.
    QTRY_VERIFY2_WITH_TIMEOUT(recorder->frames() > kRate / 2, qPrintable(recorder->errors()), 10000);

    // Sound only: the figures are about the link and the player, not a machine busy decoding video.
    widget<QCheckBox>(window.get(), "checkBox_autostart")->setChecked(false);
    widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(emulator->address());
    widget<QPushButton>(window.get(), "pushButton_Connect")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(audioButton->isEnabled(), 5000);

    const size_t blocksBefore = takenBlocks().size();
    const double pressMs = nowMs();
    audioButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(audioButton->text(), QStringLiteral("Audio stop "), 10000);

    qint64 onset = -1;
    auto findOnset = [&] {
        for (qint64 f = std::max<qint64>(0, recorder->frameAt(pressMs) - kRate / 10); f < recorder->frames(); ++f)
            if (!quiet(*recorder, f))
                return f;
        return qint64(-1);
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        (onset = findOnset()) >= 0 && recorder->frames() > onset + qint64(kToneSeconds * kRate), 30000);
    audioButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(audioButton->text(), QStringLiteral("Audio start "), 10000);
    // Everything queued plays out, then a second of silence.
    const double stopMs = nowMs();
    QTRY_VERIFY_WITH_TIMEOUT(recorder->frames() > recorder->frameAt(stopMs) + 2 * kRate, 10000);
    recorder->stop();

    const std::vector<TakenBlock> all = takenBlocks();
    const std::vector<TakenBlock> blocks(all.begin() + qint64(blocksBefore), all.end());
    QVERIFY(blocks.size() > 100);
    // The link really held the blocks back and let them out together.
    uint32_t longestWait = 0;
    for (size_t i = 1; i < blocks.size(); ++i)
        longestWait = std::max(longestWait, blocks[i].takenMs - blocks[i].stamp);
    if (burstMs)
        QVERIFY2(longestWait >= uint32_t(burstMs) * 3 / 4, qPrintable(QString::number(longestWait)));
    bufferPlayback *player = window->audioPlayer();
    QCOMPARE(player->droppedBlocks(), 0);

    // Walk the recording from the onset: runs of near-zero frames of 2 ms or more are gaps the
    // output filled in; every other frame is the next frame of the blocks, in order.
    qint64 lastSound = onset;
    for (qint64 f = onset; f < recorder->frames(); ++f)
        if (!quiet(*recorder, f))
            lastSound = f;
    std::vector<qint64> blockStart; // the recording frame where each block begins to sound
    qint64 played = 0, nextBlockAt = 0;
    size_t block = 0;
    const qint64 measureFrom = onset + kRate; // after the first second
    const qint64 measureTo = lastSound;
    qint64 measured = 0, silent = 0;
    int gaps = 0;
    for (qint64 f = onset; f <= lastSound;) {
        qint64 run = 0;
        while (f + run <= lastSound && quiet(*recorder, f + run))
            ++run;
        if (run >= kGapFrames) {
            if (qEnvironmentVariableIsSet("OSTREL_AUDIO_GAPS"))
                qInfo("gap at %.1f ms after onset: %.2f ms, %lld frames played", double(f - onset) / 8, run / 8.0,
                    played);
            const qint64 from = std::max(f, measureFrom), to = std::min(f + run, measureTo);
            if (to > from) {
                silent += to - from;
                ++gaps;
            }
            f += run;
            continue;
        }
        const qint64 step = std::max<qint64>(run, 1);
        for (qint64 i = 0; i < step; ++i) {
            while (block < blocks.size() && played == nextBlockAt) {
                blockStart.push_back(f + i);
                nextBlockAt += blocks[block].length / 4;
                ++block;
            }
            ++played;
        }
        f += step;
    }
    measured = measureTo - measureFrom;
    qint64 expected = 0;
    for (const TakenBlock &b : blocks)
        expected += b.length / 4;
    expected -= player->trimmedBytes() / 4;
    // Every block taken is heard, once. The sound server loses a few milliseconds at the stream's
    // edges and at an underrun; a loss only places the blocks after it later in this walk, so the
    // lags below are upper bounds.
    QVERIFY2(played <= expected + kRate / 100 && played >= expected - expected / 50,
        qPrintable(QStringLiteral("heard %1 frames, the blocks hold %2").arg(played).arg(expected)));

    std::vector<double> lags;
    for (size_t i = 0; i < blockStart.size(); ++i)
        if (blockStart[i] >= measureFrom)
            lags.push_back(static_cast<int32_t>(
                static_cast<uint32_t>(std::llround(recorder->frameMs(blockStart[i]))) - blocks[i].stamp));
    QVERIFY(lags.size() > 50);
    Figures fig;
    fig.silencePercent = 100.0 * double(silent) / double(measured);
    fig.gaps = gaps;
    fig.lagP50 = percentile(lags, 50);
    fig.lagP99 = percentile(lags, 99);
    fig.lagMax = *std::max_element(lags.begin(), lags.end());
    qInfo("burst %d ms: %zu blocks over %.1f s; silence %.2f %% in %d gaps; lag p50 %.0f ms, p99 %.0f ms, "
          "max %.0f ms; the player rides out %d ms and cut %lld ms to keep the lag down",
        burstMs, blocks.size(), double(measured) / kRate, fig.silencePercent, fig.gaps, fig.lagP50, fig.lagP99,
        fig.lagMax, player->jitterMs(), player->trimmedBytes() / 32);
    QVERIFY2(fig.silencePercent < 1.0, qPrintable(QString::number(fig.silencePercent)));
    QVERIFY2(fig.lagP99 <= maxLagMs, qPrintable(QString::number(fig.lagP99)));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_AudioJitter test;
    return testskips::exitCode(QTest::qExec(&test, argc, argv));
}

#include "test_audio_jitter.moc"
