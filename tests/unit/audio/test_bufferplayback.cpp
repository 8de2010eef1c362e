// The audio player against the real default output. With the headless sound server that
// scripts/test.sh starts (it sets OSTREL_SOUND_SERVER=1) the player plays into its null sink; the
// case without any server runs in a child process whose PULSE_SERVER names a missing socket.
#include "bufferplayback.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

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

// A push device that takes everything and keeps each write apart.
class RecordingDevice : public QIODevice {
public:
    RecordingDevice() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    std::vector<QByteArray> writes;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        writes.emplace_back(data, static_cast<int>(len));
        return len;
    }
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
            QSKIP("OSTREL_SOUND_SERVER is not set: scripts/test.sh starts the headless server these use");             \
        if (QMediaDevices::defaultAudioOutput().isNull())                                                              \
            QFAIL("OSTREL_SOUND_SERVER is set but there is no default audio output");                                  \
    } while (false)

class tst_bufferPlayback : public QObject {
    Q_OBJECT

private:
    static QAudioSink *sinkOf(bufferPlayback &p) { return p.m_output; }
    static QIODevice *&deviceOf(bufferPlayback &p) { return p.m_device; }
    static const char *stagingOf(bufferPlayback &p) { return p.m_staging.get(); }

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

    // What reaches the push device for each packet size: at most what the output has room for, in
    // whole frames, in one write, the bytes unchanged.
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
        QVERIFY2(room > 0 && room < bufferPlayback::kStagingSize, qPrintable(QString::number(room)));
        QIODevice *real = deviceOf(player);
        deviceOf(player) = &recorder;

        const QByteArray packet = pattern(qMax(length, 0));
        player.writeAudio(bytesOf(packet), length);

        qint64 expected = qMin<qint64>(qMax(length, 0), room);
        expected -= expected % 4;
        if (expected == 0) {
            QVERIFY(recorder.writes.empty());
        } else {
            QCOMPARE(recorder.writes.size(), size_t(1));
            QCOMPARE(recorder.writes[0].size(), expected);
            QVERIFY(recorder.writes[0] == packet.left(expected));
        }
        if (length == bufferPlayback::kStagingSize)
            QVERIFY(memcmp(stagingOf(player), packet.constData(), length) == 0);
        QCOMPARE(player.state(), bufferPlayback::Playing);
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
    return QTest::qExec(&test, argc, argv);
}

#include "test_bufferplayback.moc"
