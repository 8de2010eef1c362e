// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The audio player against the real default output. With the headless sound server that
// scripts/test.sh starts (it sets OSTREL_SOUND_SERVER=1) the player plays into its null sink; the
// case without any server runs in a child process whose PULSE_SERVER names a missing socket.
#include "bufferplayback.h"
#include "test_skips.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// Counts allocations the test's own thread makes while it watches, to show that a write makes
// none (the sound system's threads allocate as they please).
static thread_local bool g_watchAllocations = false;
static std::atomic<int> g_allocations { 0 };

void *operator new(std::size_t size)
{
    if (g_watchAllocations)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

const char kRefused[] = "Raw audio format not supported by backend, cannot play audio.";
const char kChildEnv[] = "OSTREL_AUDIO_TEST_CHILD";

int g_refusedWarnings = 0;
QtMessageHandler g_previousHandler = nullptr;

void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text == QLatin1String(kRefused))
        ++g_refusedWarnings;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// A push device that takes everything into one preallocated buffer, allocating nothing.
class RecordingDevice : public QIODevice {
public:
    RecordingDevice()
        : bytes(1 << 20, Qt::Uninitialized)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    QByteArray written() const { return bytes.left(static_cast<int>(used)); }
    int writes = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        len = std::min<qint64>(len, bytes.size() - used);
        std::memcpy(bytes.data() + used, data, static_cast<size_t>(len));
        used += len;
        ++writes;
        return len;
    }

private:
    QByteArray bytes;
    qint64 used = 0;
};

QByteArray pattern(int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

const unsigned char *bytesOf(const QByteArray &a)
{
    return reinterpret_cast<const unsigned char *>(a.constData());
}

bool serverExpected()
{
    return qEnvironmentVariableIsSet("OSTREL_SOUND_SERVER");
}

} // namespace

// Only the private server's null sink is played into: a developer's own sound card never hears
// these packets.
#define REQUIRE_SOUND_SERVER()                                                                                         \
    do {                                                                                                               \
        if (!serverExpected())                                                                                         \
            OSTREL_SKIP("OSTREL_SOUND_SERVER is not set: scripts/test.sh starts the headless server these use");       \
        if (QMediaDevices::defaultAudioOutput().isNull())                                                              \
            QFAIL("OSTREL_SOUND_SERVER is set but there is no default audio output");                                  \
    } while (false)

class tst_bufferPlayback : public QObject {
    Q_OBJECT

private:
    static QAudioSink *sinkOf(bufferPlayback &p) { return p.output; }
    static QIODevice *&deviceOf(bufferPlayback &p) { return p.device; }

private slots:
    void initTestCase() { g_previousHandler = qInstallMessageHandler(countingHandler); }
    void init() { g_refusedWarnings = 0; }

    void playsWithTheStreamFormat()
    {
        REQUIRE_SOUND_SERVER();
        bufferPlayback player(8000, 16, 2);
        QCOMPARE(player.state(), bufferPlayback::Playing);
        QCOMPARE(g_refusedWarnings, 0);
        QAudioSink *sink = sinkOf(player);
        QVERIFY(sink);
        QCOMPARE(sink->format().sampleRate(), 8000);
        QCOMPARE(sink->format().channelCount(), 2);
        QCOMPARE(sink->format().sampleFormat(), QAudioFormat::Int16);
        QVERIFY(deviceOf(player)->isWritable());

        // The real output accepts a packet: its stream leaves the idle state.
        const QByteArray packet = pattern(640);
        QCOMPARE(sink->state(), QAudio::IdleState);
        player.writeAudio(bytesOf(packet), packet.size());
        QCOMPARE(sink->state(), QAudio::ActiveState);
        QCOMPARE(sink->error(), QAudio::NoError);
    }

    void refusedFormat_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("sampleSize");
        QTest::addColumn<int>("channels");
        QTest::newRow("24-bit samples") << 8000 << 24 << 2;
        QTest::newRow("no sample size") << 8000 << 0 << 2;
        QTest::newRow("rate 0") << 0 << 16 << 2;
        QTest::newRow("no channels") << 8000 << 16 << 0;
    }
    void refusedFormat()
    {
        REQUIRE_SOUND_SERVER();
        QFETCH(int, rate);
        QFETCH(int, sampleSize);
        QFETCH(int, channels);
        bufferPlayback player(rate, sampleSize, channels);
        QCOMPARE(player.state(), bufferPlayback::NoOutput);
        QCOMPARE(g_refusedWarnings, 1);
        const QByteArray packet = pattern(640);
        player.writeAudio(bytesOf(packet), packet.size());
        player.writeAudio(bytesOf(packet), packet.size());
        QCOMPARE(player.state(), bufferPlayback::NoOutput);
        QCOMPARE(g_refusedWarnings, 1);
    }

    // What reaches the push device for each packet size: whole frames only, at most what the
    // output has room for, the bytes unchanged; the rest waits in the ring, whose queue never holds
    // more than the bound (a packet longer than that keeps its newest part).
    void packetSizes_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("0 bytes") << 0;
        QTest::newRow("negative length") << -4;
        QTest::newRow("one 20 ms block") << 640;
        QTest::newRow("odd length") << 1001;
        QTest::newRow("exactly the staging buffer") << bufferPlayback::kStagingSize;
        QTest::newRow("longer than the staging buffer") << bufferPlayback::kStagingSize + 95'201;
    }
    void packetSizes()
    {
        REQUIRE_SOUND_SERVER();
        QFETCH(int, length);
        RecordingDevice recorder;
        bufferPlayback player(8000, 16, 2);
        QCOMPARE(player.state(), bufferPlayback::Playing);
        // Nothing was written to the real stream, so it has not started and its room stays put.
        const qint64 room = sinkOf(player)->bytesFree();
        QVERIFY2(room > 0 && room < 16000, qPrintable(QString::number(room)));
        QIODevice *real = deviceOf(player);
        deviceOf(player) = &recorder;

        const QByteArray packet = pattern(qMax(length, 0));
        player.writeAudio(bytesOf(packet), length);

        const int whole = qMax(length, 0) - qMax(length, 0) % 4;
        const QByteArray kept = packet.left(whole).right(qMin(whole, 16000)); // 500 ms
        const qint64 expected = qMin<qint64>(kept.size(), room - room % 4);
        QVERIFY(recorder.written() == kept.left(static_cast<int>(expected)));
        QCOMPARE(player.ringBytes(), kept.size() - expected);
        QVERIFY(player.queuedMs() <= bufferPlayback::kMaxQueuedMs);
        QCOMPARE(player.state(), bufferPlayback::Playing);
        deviceOf(player) = real;
    }

    // Blocks far beyond the bound: the oldest whole blocks go, the newest stay in order, and the
    // queue stays within the bound.
    void boundDropsOldestWholeBlocks()
    {
        REQUIRE_SOUND_SERVER();
        bufferPlayback player(8000, 16, 2);
        constexpr int kBlock = 1280; // 40 ms
        std::vector<QByteArray> blocks;
        for (int i = 0; i < 40; ++i) {
            blocks.emplace_back(kBlock, static_cast<char>(i + 1));
            player.writeAudio(bytesOf(blocks.back()), kBlock);
            QVERIFY2(player.queuedMs() <= bufferPlayback::kMaxQueuedMs, qPrintable(QString::number(player.queuedMs())));
        }
        QVERIFY(player.droppedBlocks() > 0);
        const int left = player.ringBytes() / kBlock;
        QVERIFY(left >= 5);
        // What waits ends with exactly the newest blocks, in order.
        QByteArray waiting(player.ringBytes(), Qt::Uninitialized);
        const int head = player.ringHead;
        for (int i = 0; i < waiting.size(); ++i)
            waiting[i] = player.staging[(head + i) % bufferPlayback::kStagingSize];
        for (int i = 0; i < left; ++i)
            QVERIFY(waiting.right((i + 1) * kBlock).left(kBlock) == blocks[blocks.size() - 1 - i]);
    }

    // More than the output holds at once: the rest goes on from the ring as the output frees room.
    void ringFeedsTheOutputAsItFreesRoom()
    {
        REQUIRE_SOUND_SERVER();
        bufferPlayback player(8000, 16, 2);
        const QByteArray packet = pattern(12800); // 400 ms
        player.writeAudio(bytesOf(packet), packet.size());
        QVERIFY(player.ringBytes() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(player.ringBytes(), 0, 5000);
        QCOMPARE(player.droppedBlocks(), 0);
        QCOMPARE(sinkOf(player)->error(), QAudio::NoError);
    }

    // A write allocates nothing: the ring and the block list are the player's own.
    void writeAllocatesNothing()
    {
        REQUIRE_SOUND_SERVER();
        RecordingDevice recorder;
        bufferPlayback player(8000, 16, 2);
        QIODevice *real = deviceOf(player);
        deviceOf(player) = &recorder;
        const QByteArray block = pattern(1280);
        player.writeAudio(bytesOf(block), block.size());
        g_allocations = 0;
        g_watchAllocations = true;
        for (int i = 0; i < 100; ++i)
            player.writeAudio(bytesOf(block), block.size());
        g_watchAllocations = false;
        QCOMPARE(g_allocations.load(), 0);
        QVERIFY(recorder.writes > 0);
        deviceOf(player) = real;
    }

    // After a failed start the next packet is dropped while the output is started again; the
    // packet after that plays.
    void failedStartRetriedByNextWrite()
    {
        REQUIRE_SOUND_SERVER();
        bufferPlayback player(8000, 16, 2);
        QAudioSink *sink = sinkOf(player);
        deviceOf(player) = nullptr; // as if start() had given no device
        QCOMPARE(player.state(), bufferPlayback::OutputNoDevice);

        const QByteArray packet = pattern(640);
        player.writeAudio(bytesOf(packet), 0); // an empty packet does not trigger the retry
        QCOMPARE(player.state(), bufferPlayback::OutputNoDevice);

        player.writeAudio(bytesOf(packet), packet.size());
        QCOMPARE(player.state(), bufferPlayback::Playing);
        QCOMPARE(sink->state(), QAudio::IdleState); // started afresh, the first packet not written
        const qint64 roomBefore = sink->bytesFree();

        player.writeAudio(bytesOf(packet), packet.size());
        QCOMPARE(sink->state(), QAudio::ActiveState);
        QCOMPARE(sink->error(), QAudio::NoError);
        QVERIFY2(sink->bytesFree() < roomBefore,
            qPrintable(QStringLiteral("%1 -> %2").arg(roomBefore).arg(sink->bytesFree())));
    }

    // After the output ran dry, a block waits until what is queued and the time waited cover the
    // longest gap between blocks seen lately (not only the last one), plus the margin.
    void resumeWaitsForTheLongestRecentGap()
    {
        REQUIRE_SOUND_SERVER();
        bufferPlayback player(8000, 16, 2);
        const QByteArray block = pattern(1280); // 40 ms
        auto drained = [&] { return player.ringBytes() == 0 && player.queuedMs() == 0; };
        player.writeAudio(bytesOf(block), block.size());
        QTest::qWait(400);
        player.writeAudio(bytesOf(block), block.size()); // a gap of 400 ms
        QTest::qWait(50);
        player.writeAudio(bytesOf(block), block.size()); // then one of 50 ms
        QVERIFY2(player.jitterMs() >= 350, qPrintable(QString::number(player.jitterMs())));
        QTRY_VERIFY_WITH_TIMEOUT(drained(), 5000);

        QElapsedTimer held;
        held.start();
        player.writeAudio(bytesOf(block), block.size());
        QCOMPARE(player.ringBytes(), block.size()); // held, not played at once
        QTest::qWait(150);
        QCOMPARE(player.ringBytes(), block.size()); // still held: 40 ms + 150 ms do not cover the gap
        QTRY_VERIFY_WITH_TIMEOUT(player.ringBytes() == 0, 3000);
        QVERIFY2(held.elapsed() >= 320, qPrintable(QString::number(held.elapsed())));
    }

    // A burst of odd-sized packets far beyond the output's buffer leaves the stream healthy.
    void burstOfOddPacketsKeepsStreamAlive()
    {
        REQUIRE_SOUND_SERVER();
        bufferPlayback player(8000, 16, 2);
        QAudioSink *sink = sinkOf(player);
        const QByteArray block = pattern(1001); // odd on purpose: a partial frame would kill the stream
        for (int i = 0; i < 200; ++i)
            player.writeAudio(bytesOf(block), block.size());
        QCOMPARE(sink->error(), QAudio::NoError);
        QVERIFY(sink->bytesFree() <= sink->bufferSize());
        QTRY_COMPARE_WITH_TIMEOUT(sink->state(), QAudio::ActiveState, 5000);
        QCOMPARE(player.state(), bufferPlayback::Playing);
    }

    void noSoundServer()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), QStringLiteral("1"));
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + dir.filePath("no-such-socket"));
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("PASS   : tst_noServerChild::playerWithoutServer"), out.constData());
    }
};

// Runs in the child process, with no sound server to reach.
class tst_noServerChild : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_previousHandler = qInstallMessageHandler(countingHandler); }

    void playerWithoutServer()
    {
        QVERIFY(QMediaDevices::defaultAudioOutput().isNull());
        auto player = std::make_unique<bufferPlayback>(8000, 16, 2);
        QCOMPARE(player->state(), bufferPlayback::NoOutput);
        QCOMPARE(g_refusedWarnings, 1);
        // Asked again, it looks for an output again and still finds none.
        QVERIFY(!player->canPlay());
        QCOMPARE(player->state(), bufferPlayback::NoOutput);
        for (int length : { 0, 640, 1001, bufferPlayback::kStagingSize, bufferPlayback::kStagingSize + 1 }) {
            const QByteArray packet = pattern(length);
            player->writeAudio(bytesOf(packet), length);
        }
        QCOMPARE(player->state(), bufferPlayback::NoOutput);
        QCOMPARE(g_refusedWarnings, 1);
        player.reset();
        QCOMPARE(g_refusedWarnings, 1);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildEnv)) {
        tst_noServerChild child;
        return QTest::qExec(&child, argc, argv);
    }
    tst_bufferPlayback test;
    return testskips::exitCode(QTest::qExec(&test, argc, argv));
}

#include "test_bufferplayback.moc"
