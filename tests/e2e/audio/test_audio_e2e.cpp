// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The module's tone, played by the real main window from the real library and emulator, recorded
// from the null sink's monitor and checked by its spectrum: 440 Hz on the left, 660 Hz on the right,
// and silence once the audio button is pressed again. Also reports the time from a block's stamp
// at the emulator to its sound in the recording.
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
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 8000;
constexpr int kSilence = 1000; // the tone's peak is half of full scale
constexpr double kLeftHz = 440.0;
constexpr double kRightHz = 660.0;
constexpr double kToleranceHz = 3.0;
constexpr int kBlockMs = 40;

// Magnitude of one frequency in a Hann-windowed stretch of one channel.
double magnitude(const std::vector<double> &x, double hz)
{
    double re = 0, im = 0;
    const double step = 2 * M_PI * hz / kRate;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
        re += w * x[i] * std::cos(step * i);
        im -= w * x[i] * std::sin(step * i);
    }
    return std::hypot(re, im);
}

// The strongest frequency between 50 and 2000 Hz: a 1 Hz scan, then 0.01 Hz around the peak.
double peakHz(const std::vector<double> &x)
{
    double best = 50, bestMag = -1;
    for (double f = 50; f <= 2000; f += 1) {
        const double m = magnitude(x, f);
        if (m > bestMag) {
            bestMag = m;
            best = f;
        }
    }
    const double coarse = best;
    for (double f = coarse - 1; f <= coarse + 1; f += 0.01) {
        const double m = magnitude(x, f);
        if (m > bestMag) {
            bestMag = m;
            best = f;
        }
    }
    return best;
}

int32_t msBetween(uint32_t from, double to)
{
    return static_cast<int32_t>(static_cast<uint32_t>(std::llround(to)) - from);
}

} // namespace

class tst_AudioE2E : public QObject {
    Q_OBJECT

private slots:
    void toneOnEachChannelAndSilenceAfterStop();
    void cleanup();

private:
    // Presses the audio button, lets the tone play, presses it again; checks and times the sound.
    void playRound(int round, double toneSeconds);

    std::unique_ptr<EmulatorProcess> emulator;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Recorder> recorder;
    QPushButton *audioButton = nullptr;
};

void tst_AudioE2E::cleanup()
{
    recorder.reset();
    window.reset();
    emulator.reset();
}

void tst_AudioE2E::toneOnEachChannelAndSilenceAfterStop()
{
    if (!qEnvironmentVariableIsSet("OSTREL_SOUND_SERVER"))
        OSTREL_SKIP(
            "OSTREL_SOUND_SERVER is not set: run through scripts/test.sh, which starts a headless sound server");
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("parecord")).isEmpty())
        OSTREL_SKIP("pulseaudio or parecord is not installed (Debian packages pulseaudio, pulseaudio-utils)");
    QVERIFY2(!QMediaDevices::defaultAudioOutput().isNull(), "the sound server runs but offers no default output");

    emulator = std::make_unique<EmulatorProcess>();
    QVERIFY2(emulator->start(), qPrintable(emulator->errorOutput()));

    // The window first, so that its output stream already runs when the recording starts.
    window = std::make_unique<MainWindow>();
    window->show();
    audioButton = widget<QPushButton>(window.get(), "pushButton_diglog_audio");

    recorder = std::make_unique<Recorder>();
    QVERIFY(recorder->start());
    // A fresh null sink can stall for up to about 2 s before it delivers anything.
    QTRY_VERIFY2_WITH_TIMEOUT(recorder->frames() > kRate / 2, qPrintable(recorder->errors()), 10000);

    widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(emulator->address());
    widget<QPushButton>(window.get(), "pushButton_Connect")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(audioButton->isEnabled(), 5000);

    // Twice: the output, run dry by the stop, must play again on the next start.
    playRound(1, 3.0);
    if (QTest::currentTestFailed())
        return;
    playRound(2, 2.0);
    if (QTest::currentTestFailed())
        return;
    recorder->stop();
    window.reset();
}

void tst_AudioE2E::playRound(int round, double toneSeconds)
{
    const double pressMs = nowMs();
    const size_t blocksBefore = takenBlocks().size();
    audioButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(audioButton->text(), QStringLiteral("Audio stop "), 10000);
    QVERIFY(window->isAudioOn());

    // The tone for a while, counted from its first sound in the recording.
    qint64 onset = -1;
    auto findOnset = [&] {
        for (qint64 f = qMax<qint64>(0, recorder->frameAt(pressMs) - kRate / 10); f < recorder->frames(); ++f)
            if (std::abs(recorder->left(f)) > kSilence || std::abs(recorder->right(f)) > kSilence)
                return f;
        return qint64(-1);
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        (onset = findOnset()) >= 0 && recorder->frames() > onset + qint64(toneSeconds * kRate), 15000);

    const double stopMs = nowMs();
    audioButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(audioButton->text(), QStringLiteral("Audio start "), 10000);
    QVERIFY(!window->isAudioOn());
    QTRY_VERIFY_WITH_TIMEOUT(recorder->frames() > recorder->frameAt(stopMs) + 3 * kRate / 2, 10000);

    // Nothing sounded before the press (the round before has already been found silent at its end).
    if (round == 1)
        for (qint64 f = 0; f < qMin(onset, recorder->frameAt(pressMs)); ++f)
            QVERIFY2(std::abs(recorder->left(f)) <= kSilence && std::abs(recorder->right(f)) <= kSilence,
                qPrintable(QStringLiteral("sound at frame %1 before the audio button was pressed").arg(f)));

    // The last second before the stop, well after the start.
    const qint64 stopFrame = recorder->frameAt(stopMs);
    const qint64 windowEnd = stopFrame - kRate / 5;
    const qint64 windowStart = windowEnd - kRate;
    QVERIFY2(windowStart > onset + kRate / 2, qPrintable(QStringLiteral("%1 %2").arg(windowStart).arg(onset)));
    std::vector<double> left, right;
    int quietChunks = 0;
    for (qint64 f = windowStart; f < windowEnd; ++f) {
        left.push_back(recorder->left(f));
        right.push_back(recorder->right(f));
    }
    for (qint64 c = windowStart; c + 40 <= windowEnd; c += 40) { // 5 ms chunks
        int peak = 0;
        for (qint64 f = c; f < c + 40; ++f)
            peak = qMax(peak, std::abs(int(recorder->left(f))));
        quietChunks += peak <= kSilence;
    }
    const double leftHz = peakHz(left);
    const double rightHz = peakHz(right);
    const double leftCross = magnitude(left, kRightHz) / magnitude(left, kLeftHz);
    const double rightCross = magnitude(right, kLeftHz) / magnitude(right, kRightHz);
    qInfo("round %d: left %.2f Hz, right %.2f Hz; other tone on left %.4f, on right %.4f of own; "
          "quiet 5 ms chunks %d of %d",
        round, leftHz, rightHz, leftCross, rightCross, quietChunks, int(kRate / 40));
    QVERIFY2(std::abs(leftHz - kLeftHz) <= kToleranceHz, qPrintable(QString::number(leftHz)));
    QVERIFY2(std::abs(rightHz - kRightHz) <= kToleranceHz, qPrintable(QString::number(rightHz)));
    QVERIFY2(leftCross < 0.1 && rightCross < 0.1, "the channels carry each other's tone");

    // Silent once the stop has taken effect: what was queued plays out within a fraction of a second.
    qint64 lastSound = -1;
    for (qint64 f = onset; f < recorder->frames(); ++f)
        if (std::abs(recorder->left(f)) > kSilence || std::abs(recorder->right(f)) > kSilence)
            lastSound = f;
    const double tailMs = recorder->frameMs(lastSound) - stopMs;
    QVERIFY2(recorder->frames() - lastSound > kRate,
        qPrintable(QStringLiteral("sound %1 ms after the stop press").arg(tailMs)));

    // Latency: the first block taken after the press starts the sound; the last one ends it.
    const std::vector<TakenBlock> blocks = takenBlocks();
    QVERIFY(blocks.size() > blocksBefore + 10);
    const TakenBlock &first = blocks[blocksBefore];
    const TakenBlock &last = blocks.back();
    const double onsetMs = recorder->frameMs(onset);
    const double endMs = recorder->frameMs(lastSound + 1);
    double transport = 0;
    for (size_t i = blocksBefore; i < blocks.size(); ++i)
        transport += static_cast<int32_t>(blocks[i].takenMs - blocks[i].stamp);
    transport /= double(blocks.size() - blocksBefore);
    qInfo("round %d: blocks %zu (%u..%u); stamp to sound: first block %d ms, last block %d ms (its end less %d ms); "
          "stamp to the window taking it: %.1f ms on average; sound ended %.0f ms after the stop press",
        round, blocks.size() - blocksBefore, first.number, last.number, msBetween(first.stamp, onsetMs),
        msBetween(last.stamp, endMs - kBlockMs), kBlockMs, transport, tailMs);
    // A queue building up behind the output would show here.
    QVERIFY2(msBetween(last.stamp, endMs - kBlockMs) < 1000, "the sound lags its blocks by a second or more");
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_AudioE2E test;
    return testskips::exitCode(QTest::qExec(&test, argc, argv));
}

#include "test_audio_e2e.moc"
