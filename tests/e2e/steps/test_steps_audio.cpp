// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Step 8: the module's audio is played on the default output. With the test sound server (null
// sink, OSTREL_SOUND_SERVER=1) the sink's monitor is recorded and must carry the emulator's tones,
// 440 Hz on the left and 660 Hz on the right.
#include "bufferplayback.h"
#include "steps_support.h"
#include "test_skips.h"

#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <vector>

using namespace steps;

namespace {

constexpr int kRate = 8000;

// Power of one frequency in one channel of interleaved stereo samples (Goertzel).
double power(const std::vector<int16_t> &stereo, int channel, double hz)
{
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / kRate);
    double s1 = 0, s2 = 0;
    for (size_t i = channel; i < stereo.size(); i += 2) {
        const double s = stereo[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

double rms(const std::vector<int16_t> &stereo, int channel)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = channel; i < stereo.size(); i += 2, ++n)
        sum += double(stereo[i]) * stereo[i];
    return n ? std::sqrt(sum / n) : 0;
}

} // namespace

class tst_StepsAudio : public QObject {
    Q_OBJECT

private slots:
    void step08_audioPlayback();
};

void tst_StepsAudio::step08_audioPlayback()
{
    const bool soundServer = qEnvironmentVariableIsSet("OSTREL_SOUND_SERVER");
    STEPS_START_EMULATOR(emu, {});
    MessageBoxCloser closer;
    MainWindow w;
    putAddress(&w, emu.address());
    QVERIFY(connectWindow(&w, false));

    QProcess recorder;
    if (soundServer) {
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty());
        recorder.start(QStringLiteral("parec"),
            { "--device=nullsink.monitor", "--rate=8000", "--channels=2", "--format=s16le", "--latency-msec=20" });
        QVERIFY(recorder.waitForStarted(10000));
    }

    auto *audio = widget<QPushButton>(&w, "pushButton_diglog_audio");
    if (!soundServer && !w.audioPlayer()->canPlay()) {
        // Nothing could be heard: the button does not start audio and says so.
        audio->click();
        QCOMPARE(
            statusText(&w), QStringLiteral("No sound output (no sound server or audio device): the audio cannot play"));
        QCOMPARE(audio->text(), QStringLiteral("Audio start"));
        QVERIFY(!w.isAudioOn());
        QVERIFY(disconnectWindow(&w));
        OSTREL_SKIP("no test sound server (OSTREL_SOUND_SERVER): audio was refused as it should be, not played");
    }
    audio->click();
    QTRY_VERIFY_WITH_TIMEOUT(audio->isEnabled(), 15000);
    QVERIFY(w.isAudioOn());
    QCOMPARE(audio->text(), QStringLiteral("Audio stop "));
    QVERIFY(closer.boxes.isEmpty());

    // A fresh null sink may stall up to about 2 s before it takes data; then two seconds and more of tone.
    QTest::qWait(soundServer ? 4000 : 1000);
    audio->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isAudioOn() && audio->isEnabled(), 15000);
    QCOMPARE(audio->text(), QStringLiteral("Audio start "));
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));

    if (!soundServer)
        OSTREL_SKIP("no test sound server (OSTREL_SOUND_SERVER): the commands ran, the sound was not checked");

    recorder.terminate();
    QVERIFY(recorder.waitForFinished(10000));
    const QByteArray raw = recorder.readAllStandardOutput();
    std::vector<int16_t> all(size_t(raw.size()) / 2);
    memcpy(all.data(), raw.constData(), all.size() * 2);
    // Keep the loudest two seconds: the recording holds silence before and after the tones.
    const size_t window = 2 * kRate;
    QVERIFY2(all.size() >= window, qPrintable(QString::number(all.size())));
    size_t best = 0;
    double bestRms = -1;
    for (size_t start = 0; start + window <= all.size(); start += window / 4) {
        std::vector<int16_t> part(all.begin() + start, all.begin() + start + window);
        const double r = rms(part, 0);
        if (r > bestRms) {
            bestRms = r;
            best = start;
        }
    }
    const std::vector<int16_t> second(all.begin() + best, all.begin() + best + window);
    qInfo("recorded %zu frames, loudest second RMS %.0f / %.0f", all.size() / 2, rms(second, 0), rms(second, 1));
    QVERIFY(rms(second, 0) > 2000);
    QVERIFY(rms(second, 1) > 2000);
    QVERIFY(power(second, 0, 440) > 20 * power(second, 0, 660));
    QVERIFY(power(second, 1, 660) > 20 * power(second, 1, 440));
}

OSTREL_TEST_MAIN(tst_StepsAudio)
#include "test_steps_audio.moc"
