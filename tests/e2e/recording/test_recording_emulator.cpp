// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Recordings from the real main window, library and emulator, checked with ffprobe and ffmpeg:
// the AVI's rate follows the stream's, a program killed mid-recording leaves every frame but the
// last moment's readable, and an H.264 recording started mid-stream decodes from its first byte.
#include "emulator_process.h"
#include "mainwindow.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Set only in the environment of the child process, where its value is the emulator's address. Its
// presence makes main() record instead of running the tests, and makes the AVI writer's wrapper
// report each frame.
const char kChildEnv[] = "OSTREL_RECORDING_CHILD";

// Parent and child times are compared with each other. That works because the steady clock counts
// from one system-wide origin on Linux, not from the start of each process.
double monotonicMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The code stays -1 unless the program ran and exited normally, so comparing it with 0 also
// catches a failed start, a timeout and a crash.
struct Run {
    QByteArray out, err;
    int code = -1;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    // A program that does not start or overruns two minutes gives the default Run, without any
    // text it printed; QProcess kills it on destruction if it still runs.
    if (!p.waitForFinished(120000))
        return r;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// Counting frames makes ffprobe decode the whole file: nb_read_frames is what really decodes,
// while nb_frames is what the container declares. Callers get an empty object on any failure.
QJsonObject videoStream(const QString &file, const QStringList &extra = {})
{
    const Run r = run(QStringLiteral("ffprobe"),
        QStringList { "-v", "error", "-count_frames", "-count_packets", "-show_streams", "-of", "json" } + extra
            + QStringList { file });
    // At this log level any text is a complaint about the file, so it counts as a failure even
    // when ffprobe exits with 0.
    if (r.code != 0 || !r.err.isEmpty()) {
        qWarning("ffprobe %s: %s", qPrintable(file), r.err.constData());
        return {};
    }
    const QJsonArray streams = QJsonDocument::fromJson(r.out).object()[QStringLiteral("streams")].toArray();
    // A second stream, such as sound, gives an empty object too.
    return streams.size() == 1 ? streams.first().toObject() : QJsonObject();
}

// What ffmpeg says while decoding every frame; empty when all decode.
QByteArray decodeErrors(const QString &file)
{
    const Run r = run(QStringLiteral("ffmpeg"), { "-v", "error", "-i", file, "-f", "null", "-" });
    // The exit code is appended so that a failure without any message still gives a non-empty
    // result, for example "(exit -1)" when ffmpeg could not start.
    return r.code == 0 ? r.err : r.err + "(exit " + QByteArray::number(r.code) + ")";
}

// Looks in the current directory, which init() makes a fresh one for each test. None or several
// files both give an empty string, so a recording split in two fails the caller.
QString onlyRecording()
{
    const QStringList files = QDir(QStringLiteral("record")).entryList(QDir::Files);
    return files.size() == 1 ? QStringLiteral("record/") + files.first() : QString();
}

bool toolsPresent()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

// Connects a window to the emulator and waits until its video runs.
bool connectAndStream(MainWindow *window, const QString &address)
{
    widget<QLineEdit>(window, "lineEdit_IP")->setText(address);
    widget<QPushButton>(window, "pushButton_Connect")->click();
    if (!QTest::qWaitFor([&] { return window->isConnected(); }, 15000))
        return false;
    // Read after the connection is up, so only new frames count: with 2 seen here, the wait ends
    // at 8.
    const int seen = window->frameCounter();
    return QTest::qWaitFor([&] { return window->frameCounter() > seen + 5; }, 15000);
}

} // namespace

// Each frame the window puts into the AVI writer, reported on standard output with the time it
// reached the library, so that the test can tell which were put well before a kill.
extern "C" int __real_ZOQ_HOX_Mjpeg2Avi_PutData(DeviceHandle handle, const unsigned char *jpeg, unsigned int length);
// The names follow the linker's --wrap convention: calls to the library function arrive here, and
// the __real_ name reaches the library itself.
extern "C" int __wrap_ZOQ_HOX_Mjpeg2Avi_PutData(DeviceHandle handle, const unsigned char *jpeg, unsigned int length)
{
    const int rc = __real_ZOQ_HOX_Mjpeg2Avi_PutData(handle, jpeg, length);
    // Only frames the library accepted are reported. The time is taken after the call returns, so
    // a line never dates a frame earlier than its acceptance.
    if (rc == 0 && qEnvironmentVariableIsSet(kChildEnv)) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "put %.1f\n", monotonicMs());
        // Written straight to the descriptor, since lines held in a stdio buffer would be lost
        // with SIGKILL. A partial line would mislead the parent's parser, so it ends the process.
        if (::write(STDOUT_FILENO, line, size_t(n)) != n)
            std::abort();
    }
    return rc;
}

// The fixture is rebuilt for each test and each data row, so no recording, connection or emulator
// carries over to the next.
class tst_RecordingEmulator : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!toolsPresent())
            QSKIP("ffmpeg and ffprobe are needed (Debian package ffmpeg)");
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        startDir = QDir::currentPath();
        // The window records into "record" under the working directory, so this keeps the files
        // apart from those of other tests.
        QVERIFY(QDir::setCurrent(dir->path()));
    }
    void cleanup()
    {
        // The window goes first, while the emulator it may still be streaming from is running.
        window.reset();
        emulator.reset();
        // Leave the temporary directory before it is deleted below. startDir is empty if init()
        // never got as far as setting it.
        if (!startDir.isEmpty())
            QDir::setCurrent(startDir);
        dir.reset();
    }

    void aviPlaysAsLongAsItWasRecorded_data();
    void aviPlaysAsLongAsItWasRecorded();
    void killedMidRecordingKeepsItsFrames();
    void h264FromMidStreamDecodes();
    void windowAndToolRecordAlike_data();
    void windowAndToolRecordAlike();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString startDir;
    std::unique_ptr<EmulatorProcess> emulator;
    std::unique_ptr<MainWindow> window;
};

void tst_RecordingEmulator::aviPlaysAsLongAsItWasRecorded_data()
{
    QTest::addColumn<int>("fps");
    for (int fps : { 5, 10, 15, 30 })
        QTest::newRow(qPrintable(QStringLiteral("%1 fps").arg(fps))) << fps;
}

void tst_RecordingEmulator::aviPlaysAsLongAsItWasRecorded()
{
    QFETCH(int, fps);
    emulator = std::make_unique<EmulatorProcess>(QStringList { "--fps", QString::number(fps) });
    QVERIFY2(emulator->start(), qPrintable(emulator->errorOutput()));
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(connectAndStream(window.get(), emulator->address()));

    auto *record = widget<QPushButton>(window.get(), "pushButton_record");
    QElapsedTimer clock;
    record->click();
    // Started once the click has returned, and read after the stopping click, so the time spent
    // finishing the file counts as recorded; the tolerance below has to cover it.
    clock.start();
    QVERIFY(window->isRecording());
    QTest::qWait(6000);
    record->click();
    const double recordedS = clock.elapsed() / 1000.0;
    QVERIFY(!window->isRecording());

    const QString file = onlyRecording();
    QVERIFY(!file.isEmpty());
    const QJsonObject s = videoStream(file);
    QVERIFY(!s.isEmpty());
    const int frames = s[QStringLiteral("nb_frames")].toString().toInt();
    QCOMPARE(s[QStringLiteral("nb_read_frames")].toString().toInt(), frames);
    // Half of what six seconds should bring: at 5 fps, 15 of about 30 frames. This keeps the ratio
    // from being judged on a handful of frames.
    QVERIFY(frames >= fps * 3);
    const double durationS = s[QStringLiteral("duration")].toString().toDouble();
    const double ratio = durationS / recordedS;
    qInfo("%d fps: %d frames declared at %s, %.3f s long for %.3f s recorded: ratio %.3f", fps, frames,
        qPrintable(s[QStringLiteral("r_frame_rate")].toString()), durationS, recordedS, ratio);
    // For 6 s recorded, 5.7 to 6.3 s pass. A header fixed at 25 fps would play the 30 frames of a
    // 5 fps stream in 1.2 s, a ratio of 0.2.
    QVERIFY2(std::abs(ratio - 1.0) <= 0.05, qPrintable(QString::number(ratio)));
    QVERIFY(decodeErrors(file).isEmpty());
}

void tst_RecordingEmulator::killedMidRecordingKeepsItsFrames()
{
    emulator = std::make_unique<EmulatorProcess>(QStringList { "--fps", "30" });
    QVERIFY2(emulator->start(), qPrintable(emulator->errorOutput()));

    // The program in a child process of its own, recording until it is killed.
    QProcess child;
    // Start from the parent's environment, so that the child keeps the same display and library
    // settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildEnv), emulator->address());
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir->path());
    // The same executable without arguments; the variable alone selects the recording role.
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted(10000));
    QByteArray out;
    QList<double> puts;
    // Moves the child's output into puts and returns how many there are. An unfinished line stays
    // in out for the next call: "put 12.5\nput 1" yields 12.5 and keeps "put 1".
    auto take = [&] {
        out += child.readAllStandardOutput();
        qsizetype nl;
        while ((nl = out.indexOf('\n')) >= 0) {
            const QByteArray line = out.left(nl);
            out.remove(0, nl + 1);
            if (line.startsWith("put "))
                puts.append(line.mid(4).toDouble());
        }
        return puts.size();
    };
    // The comma discards the result of waitForReadyRead, which is there to let the child's output
    // arrive; only the count decides. Ninety frames are about 3 s at 30 fps.
    QVERIFY2(QTest::qWaitFor([&] { return child.waitForReadyRead(50) || true, take() >= 90; }, 60000),
        child.readAllStandardError().constData());
    // Taken before the signal, so a frame put while the kill is under way is not counted as well
    // before it.
    const double killMs = monotonicMs();
    ::kill(pid_t(child.processId()), SIGKILL);
    // Once the child is gone the pipe holds the last of its lines, and the take() below completes
    // the count.
    QVERIFY(child.waitForFinished(10000));
    take();
    // A normal exit would mean that the child gave up by itself, as it does with 3 or 4, and that
    // nothing was cut short.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QString file = onlyRecording();
    QVERIFY(!file.isEmpty());
    // Each comparison adds 0 or 1. With the kill at 10000 ms, frames put before 9500 ms must
    // survive; later ones may be lost.
    int wellBefore = 0;
    for (double t : puts)
        wellBefore += t < killMs - 500;
    const QByteArray errors = decodeErrors(file);
    QVERIFY2(errors.isEmpty(), errors.constData());
    const QJsonObject s = videoStream(file);
    QVERIFY(!s.isEmpty());
    const int read = s[QStringLiteral("nb_read_frames")].toString().toInt();
    qInfo("killed after %lld frames put (%d of them more than 0.5 s before the kill): %d decode, %lld lost",
        qint64(puts.size()), wellBefore, read, qint64(puts.size()) - read);
    QVERIFY2(read >= wellBefore, qPrintable(QStringLiteral("%1 of %2").arg(read).arg(wellBefore)));
    QVERIFY(read <= puts.size());
    // The header was brought up to date while recording: the cut file still says how long it is.
    const double durationS = s[QStringLiteral("duration")].toString().toDouble();
    qInfo("the killed recording's header gives %.3f s", durationS);
    // The header may lag behind the frames but not run ahead of them: with 90 frames readable, 2.0
    // to 3.05 s pass.
    QVERIFY2(durationS >= 2.0 && durationS <= read / 30.0 + 0.05, qPrintable(QString::number(durationS)));
}

void tst_RecordingEmulator::windowAndToolRecordAlike_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("MJPEG") << QStringLiteral("MJPEG");
    QTest::newRow("H264") << QStringLiteral("H264");
}

// The window and zoqhox-ctl use one recorder: the same stream recorded by both gives files of the
// same kind, size and rate, both decoding from their first frame.
void tst_RecordingEmulator::windowAndToolRecordAlike()
{
    QFETCH(QString, format);
    emulator = std::make_unique<EmulatorProcess>(QStringList { "--format", format, "--fps", "30" });
    QVERIFY2(emulator->start(), qPrintable(emulator->errorOutput()));
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(connectAndStream(window.get(), emulator->address()));
    QTest::qWait(1300); // into the stream, between two key frames
    auto *record = widget<QPushButton>(window.get(), "pushButton_record");
    record->click();
    QVERIFY(window->isRecording());
    QTest::qWait(2000);
    record->click();
    // Closes the window's connection before the tool opens its own.
    window.reset();
    const QString byWindow = onlyRecording();
    QVERIFY(!byWindow.isEmpty());
    // The tool's file lies beside the record directory, not in it.
    const Run tool = run(QStringLiteral(ZOQHOX_CTL_PATH),
        { "-d", emulator->address(), "record", "--seconds", "2", "-o", QStringLiteral("by-tool") });
    QVERIFY2(tool.code == 0, tool.err.constData());

    QJsonObject streams[2];
    const QString files[2] = { byWindow, QStringLiteral("by-tool") };
    for (int i = 0; i < 2; ++i) {
        const QByteArray errors = decodeErrors(files[i]);
        QVERIFY2(errors.isEmpty(), errors.constData());
        streams[i] = videoStream(files[i]);
        QVERIFY(!streams[i].isEmpty());
        // The interval limits ffprobe to the first packet, so only the first frame is examined.
        const Run keys = run(QStringLiteral("ffprobe"),
            { "-v", "error", "-read_intervals", "%+#1", "-show_entries", "frame=key_frame", "-of", "csv=p=0",
                files[i] });
        QCOMPARE(keys.out.trimmed().split(',').first(), QByteArray("1"));
    }
    for (const char *field : { "codec_name", "codec_tag_string", "width", "height" })
        QCOMPARE(streams[1][QLatin1String(field)], streams[0][QLatin1String(field)]);
    // Both rates are the frames' own, from stamps in whole milliseconds: 30 fps to within 0.5 %.
    for (const QJsonObject &stream : streams) {
        // ffprobe gives the rate as a fraction such as "30/1", hence the check for two parts
        // before dividing.
        const QStringList rate = stream[QStringLiteral("r_frame_rate")].toString().split('/');
        QCOMPARE(rate.size(), 2);
        const double fps = rate[0].toDouble() / rate[1].toDouble();
        QVERIFY2(std::abs(fps - 30.0) <= 0.15, qPrintable(rate.join('/')));
    }
    qInfo("%s: %s and by-tool, both %s %dx%d at %s", qPrintable(format), qPrintable(byWindow),
        qPrintable(streams[0][QStringLiteral("codec_name")].toString()), streams[0][QStringLiteral("width")].toInt(),
        streams[0][QStringLiteral("height")].toInt(),
        qPrintable(streams[0][QStringLiteral("r_frame_rate")].toString()));
}

void tst_RecordingEmulator::h264FromMidStreamDecodes()
{
    emulator = std::make_unique<EmulatorProcess>(QStringList { "--format", "H264", "--fps", "30" });
    QVERIFY2(emulator->start(), qPrintable(emulator->errorOutput()));
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(connectAndStream(window.get(), emulator->address()));
    // Well into the stream, so that the recording starts between two key frames.
    QTest::qWait(1300);
    auto *record = widget<QPushButton>(window.get(), "pushButton_record");
    record->click();
    QVERIFY(window->isRecording());
    QTest::qWait(5000);
    record->click();

    const QString file = onlyRecording();
    QVERIFY(!file.isEmpty());
    QVERIFY(file.endsWith(QLatin1String(".h264")));
    const QByteArray errors = decodeErrors(file);
    QVERIFY2(errors.isEmpty(), errors.constData());
    const QJsonObject s = videoStream(file);
    QVERIFY(!s.isEmpty());
    const int decoded = s[QStringLiteral("nb_read_frames")].toString().toInt();
    const int packets = s[QStringLiteral("nb_read_packets")].toString().toInt();
    // Were the file to start between key frames, its first packets would have nothing to refer to
    // and fewer frames than packets would decode.
    QCOMPARE(decoded, packets);
    // Five seconds bring about 150 frames; the lower bound leaves room for a late start or a slow
    // machine.
    QVERIFY2(decoded >= 60, qPrintable(QString::number(decoded)));

    // A key frame first, and one at least every 2 s after it.
    const Run r
        = run(QStringLiteral("ffprobe"), { "-v", "error", "-show_entries", "frame=key_frame", "-of", "csv=p=0", file });
    QCOMPARE(r.code, 0);
    const QList<QByteArray> keys = r.out.trimmed().split('\n');
    QCOMPARE(keys.size(), decoded);
    QCOMPARE(keys.first().trimmed(), QByteArray("1"));
    int sinceKey = 0, longest = 0;
    for (const QByteArray &k : keys) {
        // Counts frames since the last key frame: keys 1, 0, 0, 1 give 0, 1, 2, 0, so longest is
        // 2.
        sinceKey = k.trimmed() == "1" ? 0 : sinceKey + 1;
        longest = std::max(longest, sinceKey);
    }
    qInfo("%d frames, all decoded; at most %d frames between key frames", decoded, longest);
    // At most 59 other frames follow a key frame, which puts the next one within 60 frames, or 2 s
    // at 30 fps.
    QVERIFY(longest < 60);
}

// The child of killedMidRecordingKeepsItsFrames: records from the emulator until it is killed.
int recordUntilKilled(const QString &address)
{
    // The window lives on this stack frame, so it stays open as long as the event loop below runs.
    MainWindow window;
    window.show();
    if (!connectAndStream(&window, address))
        return 3;
    widget<QPushButton>(&window, "pushButton_record")->click();
    if (!window.isRecording())
        return 4;
    return QApplication::exec();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Checked after the QApplication exists, because the child's window needs one too, and before
    // the tests, so that the child never starts a child of its own.
    if (qEnvironmentVariableIsSet(kChildEnv))
        return recordUntilKilled(qEnvironmentVariable(kChildEnv));
    tst_RecordingEmulator test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_recording_emulator.moc"
