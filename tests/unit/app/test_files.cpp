// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Snapshots, batch capture and recordings: folders, names and contents, in a scratch directory.
#include "app_test_support.h"
#include "names.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>

using namespace apptest;

namespace {

// Each byte is seed * 31 + i, cut to eight bits, so different seeds give contents that can be told
// apart. The default seed 3 starts at 93, 94, 95; seed 9 gives 279, which wraps to 23, then 24,
// 25.
std::vector<uint8_t> bytes(size_t n, uint8_t seed = 3)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed * 31 + i);
    return v;
}

QByteArray fileBytes(const QString &name)
{
    // A file that cannot be opened yields a marker text rather than an empty array, so a missing
    // file does not compare equal to an empty one.
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray asBytes(const std::vector<uint8_t> &v)
{
    // The length is passed explicitly because the data may hold zero bytes. QByteArray copies the
    // bytes, so the result outlives the vector.
    return QByteArray(reinterpret_cast<const char *>(v.data()), int(v.size()));
}

} // namespace

// Runs the main window against the scripted library double, with a new temporary directory as
// current directory for each test and each data row. The window's relative paths (./snap/,
// ./batchsnap/, ./record/) therefore land there. Tests queue a record and a poll result, wait
// until the double counts the record as released, then look at the files, the widgets and the
// recorded library calls.
class TestFiles : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;
    // Held by pointer so that init() can make a new directory for each row and cleanup() can
    // delete it at a chosen moment.
    std::unique_ptr<QTemporaryDir> dir;
    QString startDir;

    // The window owns the button, so the pointer is good until cleanup() destroys the window.
    QPushButton *button(const char *name) { return widget<QPushButton>(window.get(), name); }
    // Replaces the parameters the double reports. The double's mutex is held because the poll loop
    // may be inside the double on another thread. Tests call it after scriptCamera(), so that
    // their own values are the ones that stand.
    void setParam(VideoParamInfo p)
    {
        std::lock_guard<std::mutex> lock(dev().mutex);
        dev().param = p;
    }

private slots:
    void initTestCase() { startDir = QDir::currentPath(); }
    // The order matters: the scratch directory is current and the double is scripted before the
    // window is built, so whatever the window reads or asks for at construction already comes from
    // this test's setup.
    void init()
    {
        forgetRememberedChoices();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(QDir::setCurrent(dir->path()));
        dev().reset();
        scriptCamera();
        window = std::make_unique<MainWindow>();
    }
    // Loans are checked first, while the double still has its counts. The window goes before the
    // double is reset, and the working directory is restored before the temporary one is deleted,
    // so the process does not stay in a removed directory.
    void cleanup()
    {
        APPTEST_CHECK_LOANS();
        window.reset();
        dev().reset();
        QDir::setCurrent(startDir);
        dir.reset();
    }

    // Here format 2 gives .jpg, 1 gives .yuyv, and 0 and 3 save nothing. The size is a ready-made
    // text that goes into the file name as it is, and the length is not derived from it: the
    // 640x480 row has just 77 bytes.
    void savePicture_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<uint>("timestamp");
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected"); // empty: nothing saved
        QTest::newRow("MJPEG 987 ms") << QByteArray("./snap/") << 987u << 2 << QByteArray("1280x720") << 500
                                      << "./snap/1280x720_987ms.jpg";
        QTest::newRow("MJPEG 1000 ms") << QByteArray("./snap/") << 1000u << 2 << QByteArray("640x480") << 77
                                       << "./snap/640x480_1000ms.jpg";
        // 4294967295 has all 32 bits set, which as a signed number is -1; the name therefore reads
        // _-1ms.
        QTest::newRow("time stamp read as signed")
            << QByteArray("./snap/") << 4294967295u << 2 << QByteArray("640x480") << 10 << "./snap/640x480_-1ms.jpg";
        // 153600 bytes is a full YUYV picture of this size: 320 * 240 pixels at 2 bytes each.
        QTest::newRow("YUYV batch") << QByteArray("./batchsnap/") << 77u << 1 << QByteArray("320x240") << 153600
                                    << "./batchsnap/320x240_77ms.yuyv";
        QTest::newRow("largest size text") << QByteArray("./batchsnap/") << 5u << 2 << QByteArray("65535x65535") << 3
                                           << "./batchsnap/65535x65535_5ms.jpg";
        QTest::newRow("H264 is not saved") << QByteArray("./snap/") << 5u << 3 << QByteArray("640x480") << 10 << "";
        QTest::newRow("format 0 is not saved") << QByteArray("./snap/") << 5u << 0 << QByteArray("640x480") << 10 << "";
    }

    void savePicture()
    {
        QFETCH(QByteArray, folder);
        QFETCH(uint, timestamp);
        QFETCH(int, format);
        QFETCH(QByteArray, size);
        QFETCH(int, length);
        QFETCH(QString, expected);
        const std::vector<uint8_t> data = bytes(size_t(length));
        // The result is not checked here because the rows include formats that are not saved; the
        // directory listing below decides for both cases.
        window->savePicture(folder.constData(), timestamp, format, data.data(), uint32_t(length), size.constData());
        QVERIFY(QDir(QString::fromLatin1(folder)).exists()); // the folder is made even when nothing is saved
        const QStringList files = QDir(QString::fromLatin1(folder)).entryList(QDir::Files);
        if (expected.isEmpty()) {
            QVERIFY(files.isEmpty());
            return;
        }
        QCOMPARE(files.size(), 1);
        // entryList() gives bare names, so the folder is put back in front before comparing with
        // the full expected path.
        QCOMPARE(QString::fromLatin1(folder) + files[0], expected);
        QCOMPARE(fileBytes(expected), asBytes(data));
        // The same name again goes beside the first picture, which stays as it was.
        const std::vector<uint8_t> again = bytes(3, 9);
        // Same folder, time stamp, format and size text, hence the same name, but other bytes (23,
        // 24, 25 instead of 93 onwards). Even in the row whose first picture is also 3 bytes long,
        // the contents show which file is which.
        QVERIFY(window->savePicture(folder.constData(), timestamp, format, again.data(), 3, size.constData()));
        QCOMPARE(fileBytes(expected), asBytes(data));
        QCOMPARE(fileBytes(numberedName(expected, 2)), asBytes(again));
    }

    // Poll type 1 announces a picture rather than a video frame. The file is read as soon as the
    // picture counts as released, so the test also requires that the window has written it by the
    // time it gives the picture back.
    void snapshotPictureIsSaved()
    {
        QVERIFY(connectWindow(window.get(), false));
        const std::vector<uint8_t> jpeg = bytes(1234);
        dev().queuePicture(0, ZOQ_FORMAT_MJPEG, fakezoq::res(640, 480), 1000, jpeg);
        dev().queuePoll(0, 1);
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), 1, 5000);
        QCOMPARE(fileBytes(QStringLiteral("./snap/640x480_1000ms.jpg")), asBytes(jpeg));
    }

    void batchCapture()
    {
        QVERIFY(connectWindow(window.get(), true));
        auto *batch = button("pushButton_batchsnap");
        batch->click();
        QVERIFY(window->isBatchCapture());
        QCOMPARE(batch->text(), QStringLiteral("Stop batch capture "));
        QVERIFY(QDir(QStringLiteral("./batchsnap/")).exists());
        dev().clearCalls();
        for (uint32_t ts : { 40u, 80u, 120u }) {
            // The time stamps 40, 80 and 120 give channels 1, 2 and 0, so batch capture has to
            // save frames whatever their channel, unlike a recording. The stamp is also the seed,
            // which ties each file's content to its name.
            dev().queueFrame(
                int(ts / 40) % 3, ZOQ_FORMAT_MJPEG, fakezoq::res(320, 240), 25, 0, ts, bytes(50, uint8_t(ts)));
            dev().queuePoll(0, 0);
        }
        dev().queueFrame(0, ZOQ_FORMAT_YUYV, fakezoq::res(2, 1), 25, 0, 160, bytes(4));
        dev().queuePoll(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), 4, 5000);
        // The list is sorted by name as text, not by time: "2x1" comes before "320x240", and
        // "120ms" before "40ms" because '1' sorts before '4'.
        QCOMPARE(QDir(QStringLiteral("./batchsnap/")).entryList(QDir::Files),
            (QStringList { "2x1_160ms.yuyv", "320x240_120ms.jpg", "320x240_40ms.jpg", "320x240_80ms.jpg" }));
        QCOMPARE(fileBytes(QStringLiteral("./batchsnap/320x240_80ms.jpg")), asBytes(bytes(50, 80)));
        QCOMPARE(dev().callCount("Video_SnapShot"), 0); // the toggle sends nothing
        batch->click();
        QVERIFY(!window->isBatchCapture());
        QCOMPARE(batch->text(), QStringLiteral("Batch capture "));
        // With capture off the frame is still taken and released, which brings the total to 5, but
        // the folder stays at 4 files.
        dev().queueFrame(0, ZOQ_FORMAT_MJPEG, fakezoq::res(320, 240), 25, 0, 999, bytes(5));
        dev().queuePoll(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), 5, 5000);
        QCOMPARE(QDir(QStringLiteral("./batchsnap/")).entryList(QDir::Files).size(), 4);
        // Batch capture survives a disconnect.
        batch->click();
        QVERIFY(disconnectWindow(window.get()));
        QVERIFY(window->isBatchCapture());
    }

    // In a name the year has two digits and keeps its zero (2005 gives 05), while month, day and
    // time are not padded: 5 March 2024, 9:07:03 becomes 24-3-5_9-7-3. A space stands between the
    // time and the size. An empty name means that the format cannot be recorded.
    void recordName_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<uint>("fps");
        QTest::addColumn<QString>("name");
        QTest::newRow("new year's eve") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)) << 2 << 640 << 480 << 15u
                                        << "./record/25-12-31_23-59-59 _640x480_15fps.avi";
        QTest::newRow("no leading zeros") << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)) << 2 << 1280 << 720 << 25u
                                          << "./record/24-3-5_9-7-3 _1280x720_25fps.avi";
        QTest::newRow("two-digit year") << QDateTime(QDate(2005, 1, 2), QTime(0, 0, 0)) << 2 << 1 << 1 << 1u
                                        << "./record/05-1-2_0-0-0 _1x1_1fps.avi";
        QTest::newRow("H264") << QDateTime(QDate(2026, 7, 14), QTime(13, 5, 9)) << 3 << 1920 << 1080 << 30u
                              << "./record/26-7-14_13-5-9 _1920x1080_30fps.h264";
        QTest::newRow("largest size") << QDateTime(QDate(2026, 1, 1), QTime(1, 1, 1)) << 2 << 65535 << 65535 << 240u
                                      << "./record/26-1-1_1-1-1 _65535x65535_240fps.avi";
        QTest::newRow("YUYV has no name") << QDateTime(QDate(2026, 1, 1), QTime(1, 1, 1)) << 1 << 2 << 2 << 1u << "";
        QTest::newRow("format 0 has no name")
            << QDateTime(QDate(2026, 1, 1), QTime(1, 1, 1)) << 0 << 0 << 0 << 0u << "";
    }

    void recordName()
    {
        QFETCH(QDateTime, when);
        QFETCH(int, format);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(uint, fps);
        QFETCH(QString, name);
        const VideoParamInfo p { format, fakezoq::res(width, height), fps };
        QCOMPARE(recordFileName(QStringLiteral("./record/"), when, p), name);
        // Bounds the length of the name, folder included. The row with the largest size,
        // ./record/26-1-1_1-1-1 _65535x65535_240fps.avi, has 45 characters.
        QVERIFY(name.size() <= 99);
    }

    // Follows one AVI recording from click to click: the button text, the locked control panel and
    // the exact order of library calls at start and at stop.
    void mjpegRecording()
    {
        QVERIFY(connectWindow(window.get(), true));
        auto *record = button("pushButton_record");
        // Made before the click so that the line with the file name, written while the recording
        // starts, is caught.
        MessageLog log;
        dev().clearCalls();
        record->click();
        QVERIFY(window->isRecording());
        QVERIFY(QDir(QStringLiteral("./record/")).exists());
        QCOMPARE(record->text(), QStringLiteral("stop videotape "));
        QVERIFY(!widget(window.get(), "frame_ctrl")->isEnabled());
        const auto begin = dev().callsOf("Mjpeg2Avi_Begin");
        QCOMPARE(int(begin.size()), 1);
        const QString name = QString::fromStdString(begin[0].text);
        // The name carries the clock time of the click, so a pattern is matched rather than a
        // fixed text. The size and rate are fixed, since they come from the scripted camera.
        QVERIFY2(QRegularExpression(
                     QStringLiteral(
                         "^\\./record/\\d\\d-\\d{1,2}-\\d{1,2}_\\d{1,2}-\\d{1,2}-\\d{1,2} _1280x720_25fps\\.avi$"))
                     .match(name)
                     .hasMatch(),
            qPrintable(name));
        QVERIFY(log.lines().contains(QStringLiteral("file = ") + name));
        // The AVI starts at the stream's own rate (the library then follows the frames' stamps).
        QCOMPARE(dev().callsOf("Mjpeg2Avi_SetParam")[0].args, (std::vector<long long> { 0x1234, 1280, 720, 25 }));
        // The parameters are asked for before the file is begun, and the size and rate are set
        // after Mjpeg2Avi_Begin. A change in the number or order of these calls fails here.
        QCOMPARE(callsNoScan(),
            (std::vector<std::string> { "Video_GetParam", "Video_GetParam", "Mjpeg2Avi_Begin", "Mjpeg2Avi_SetParam" }));
        // Cleared so that the list below holds the calls of the stop alone: one more parameter
        // request, then the end of the file.
        dev().clearCalls();
        record->click();
        QVERIFY(!window->isRecording());
        QCOMPARE(record->text(), QStringLiteral("videotape "));
        QVERIFY(widget(window.get(), "frame_ctrl")->isEnabled());
        QCOMPARE(callsNoScan(), (std::vector<std::string> { "Video_GetParam", "Mjpeg2Avi_End" }));
    }

    // A start that cannot record changes nothing but says why, in one message box.
    void recordingThatCannotStart_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("connectFirst");
        QTest::addColumn<bool>("blockFolder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not connected") << int(ZOQ_FORMAT_MJPEG) << false << false << "no module is connected";
        QTest::newRow("YUYV") << int(ZOQ_FORMAT_YUYV) << true << false << "the video format is YUYV";
        QTest::newRow("unknown format") << 9 << true << false << "only MJPEG and H264";
        QTest::newRow("folder") << int(ZOQ_FORMAT_MJPEG) << true << true << "folder ./record/ cannot be made";
        // The reason is looked for as a part of the message, so a row may give just a fragment of
        // it.
        QTest::newRow("H264 folder") << int(ZOQ_FORMAT_H264) << true << true << "cannot be made";
    }
    void recordingThatCannotStart()
    {
        QFETCH(int, format);
        QFETCH(bool, connectFirst);
        QFETCH(bool, blockFolder);
        QFETCH(QString, reason);
        // Set before connecting, so the window meets this format from its first request on.
        setParam({ format, fakezoq::res(320, 240), 30 });
        if (connectFirst)
            QVERIFY(connectWindow(window.get(), false));
        if (blockFolder) {
            // An ordinary file named "record" takes the name the folder needs, so the folder
            // cannot be made. It is closed at the end of this block but stays on disk until it is
            // removed further down.
            QFile blocker(QStringLiteral("record"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        auto *record = button("pushButton_record");
        const QString before = record->text();
        const bool panelBefore = widget(window.get(), "frame_ctrl")->isEnabled();
        // Must exist before the click, since the box it has to record and close comes up as a
        // result of that click.
        MessageBoxCloser boxes;
        record->click();
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QVERIFY2(boxes.boxes[0].text.contains(reason), qPrintable(boxes.boxes[0].text));
        QVERIFY(boxes.boxes[0].onlyYes);
        QVERIFY(!window->isRecording());
        QCOMPARE(record->text(), before);
        QCOMPARE(widget(window.get(), "frame_ctrl")->isEnabled(), panelBefore);
        QCOMPARE(dev().callCount("Mjpeg2Avi_Begin"), 0);
        // Once the cause is gone, the same button records.
        if (connectFirst && format == ZOQ_FORMAT_MJPEG) {
            // Of the rows above, "folder" is the one that gets here: connected, and with MJPEG.
            // The double is scripted afresh while the window stays connected, setParam() comes
            // last so that its values hold, and removing the blocking file lets the folder be
            // made.
            dev().reset();
            scriptCamera();
            setParam({ ZOQ_FORMAT_MJPEG, fakezoq::res(320, 240), 30 });
            QFile::remove(QStringLiteral("record"));
            record->click();
            QVERIFY(window->isRecording());
            QCOMPARE(record->text(), QStringLiteral("stop videotape "));
            record->click();
            // Still the one box from the failed start; the start and stop that worked added none.
            QCOMPARE(boxes.boxes.size(), 1);
        }
    }

    // A file that cannot be written is said in the status line, with the system's reason; nothing
    // else changes and no file is left behind.
    void recordingThatCannotBeWritten_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("failing"); // the library call that fails, or "folder" for one nobody may write
        QTest::addColumn<int>("cause"); // the errno the library gives for it
        QTest::addColumn<QString>("reason");
        QTest::newRow("AVI writer refuses")
            << int(ZOQ_FORMAT_MJPEG) << "Mjpeg2Avi_Begin" << int(ENOSPC) << "no space left on the disk";
        QTest::newRow("size refused") << int(ZOQ_FORMAT_MJPEG) << "Mjpeg2Avi_SetParam" << int(EINVAL)
                                      << "invalid argument";
        // The cause is 0 because this row does not use it: the reason comes from the real file
        // system, not from the double.
        QTest::newRow("H264 file cannot be made")
            << int(ZOQ_FORMAT_H264) << "folder" << 0 << "no permission to write there";
    }
    void recordingThatCannotBeWritten()
    {
        QFETCH(int, format);
        QFETCH(QString, failing);
        QFETCH(int, cause);
        QFETCH(QString, reason);
        setParam({ format, fakezoq::res(320, 240), 30 });
        QVERIFY(connectWindow(window.get(), false));
        if (failing == QLatin1String("folder")) {
            // A folder where not even root may make a file (sysfs), and which holds no recordings.
            if (!QFileInfo(QStringLiteral("/sys/kernel")).isDir())
                QSKIP("no /sys/kernel here");
            // Through the link, "record" already exists as a folder, so the start gets past the
            // folder check and fails when the file itself is made. That is why the message goes to
            // the status line here and not to a box.
            QVERIFY(QFile::link(QStringLiteral("/sys/kernel"), QStringLiteral("record")));
        } else {
            // The folder is made beforehand so that the library call is the step that fails.
            QVERIFY(QDir().mkdir(QStringLiteral("record")));
            dev().setStatus(failing.toStdString(), -1);
            dev().setStatus("Mjpeg2Avi_LastError", cause);
        }
        auto *record = button("pushButton_record");
        const QString before = record->text();
        const bool panelBefore = widget(window.get(), "frame_ctrl")->isEnabled();
        MessageBoxCloser boxes;
        record->click();
        QVERIFY(!window->isRecording());
        QCOMPARE(record->text(), before);
        QCOMPARE(widget(window.get(), "frame_ctrl")->isEnabled(), panelBefore);
        const QString status = widget<QLabel>(window.get(), "label_status")->text();
        QVERIFY2(status.startsWith(QLatin1String("Cannot record: ") + reason), qPrintable(status));
        QCOMPARE(dev().callCount("Mjpeg2Avi_PutData"), 0);
        // H.264 does not go through the AVI writer, so the folder row expects no Mjpeg2Avi_Begin
        // at all.
        QCOMPARE(dev().callCount("Mjpeg2Avi_Begin"), format == ZOQ_FORMAT_MJPEG ? 1 : 0);
        // A refused size comes after a successful Begin, so the file that was opened has to be
        // ended. When Begin itself fails there is nothing to end.
        QCOMPARE(dev().callCount("Mjpeg2Avi_End"), failing == QLatin1String("Mjpeg2Avi_SetParam") ? 1 : 0);
        QVERIFY(QDir(QStringLiteral("./record/")).entryList({ "*.avi", "*.h264" }, QDir::Files).isEmpty());
        if (failing == QLatin1String("folder"))
            QVERIFY(QFile::remove(QStringLiteral("record"))); // the link, not what it points to
        // Lets the event loop run for a moment, so that a box opened with a delay would still be
        // noticed.
        QTest::qWait(50);
        QVERIFY(boxes.boxes.isEmpty());
    }

    // A write that fails mid-recording ends it, finishes the file and says why in the status line.
    void failedWriteEndsRecording()
    {
        setParam({ ZOQ_FORMAT_MJPEG, fakezoq::res(320, 240), 30 });
        QVERIFY(connectWindow(window.get(), true));
        auto *record = button("pushButton_record");
        record->click();
        QVERIFY(window->isRecording());
        MessageBoxCloser boxes;
        const std::vector<uint8_t> jpeg = { 0xFF, 0xD8, 0xFF, 0xD9 };
        dev().queueFrame(1, ZOQ_FORMAT_MJPEG, fakezoq::res(320, 240), 30, 0, 40, jpeg);
        dev().queuePoll(0, 0);
        // The first frame has to be written before the failure is set up below; otherwise the
        // error could hit that frame instead of the second one.
        QTRY_COMPARE_WITH_TIMEOUT(dev().callCount("Mjpeg2Avi_PutData"), 1, 5000);
        QVERIFY(window->isRecording());
        dev().setStatus("Mjpeg2Avi_PutData", -1);
        // Supplies the errno behind the failed write; the window turns ENOSPC into the "no space
        // left" text of the status line.
        dev().pushStatus("Mjpeg2Avi_LastError", ENOSPC);
        dev().queueFrame(1, ZOQ_FORMAT_MJPEG, fakezoq::res(320, 240), 30, 0, 80, jpeg);
        dev().queuePoll(0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isRecording(), 5000);
        QCOMPARE(dev().callCount("Mjpeg2Avi_End"), 1);
        QCOMPARE(record->text(), QStringLiteral("videotape "));
        QVERIFY(widget(window.get(), "frame_ctrl")->isEnabled());
        const QString status = widget<QLabel>(window.get(), "label_status")->text();
        QVERIFY2(status.startsWith(QLatin1String("Recording stopped: no space left on the disk; "))
                && status.endsWith(QLatin1String("_320x240_30fps.avi keeps what was recorded")),
            qPrintable(status));
        // The frame whose write failed must be given back like the one that was written.
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), 2, 5000);
        QVERIFY(boxes.boxes.isEmpty());
    }

    // One file holds one stream: frames of the second channel, of another size or format do not go in.
    void recordingTakesOneStream()
    {
        setParam({ ZOQ_FORMAT_MJPEG, fakezoq::res(320, 240), 30 });
        QVERIFY(connectWindow(window.get(), true));
        button("pushButton_record")->click();
        QVERIFY(window->isRecording());
        // The length serves as the frame's identity: each frame has a different one, and the
        // writer's recorded calls show it again.
        struct Sent {
            int channel, format, width;
            size_t length;
        };
        // Against the first frame, the second differs in channel, the third in width and the
        // fourth in format. The last comes on channel 0, which belongs to the same stream as
        // channel 1, so lengths 11 and 15 are recorded and 12, 13 and 14 are not.
        const Sent sent[] = { { 1, ZOQ_FORMAT_MJPEG, 320, 11 }, { 2, ZOQ_FORMAT_MJPEG, 320, 12 },
            { 1, ZOQ_FORMAT_MJPEG, 640, 13 }, { 1, ZOQ_FORMAT_YUYV, 320, 14 }, { 0, ZOQ_FORMAT_MJPEG, 320, 15 } };
        for (const Sent &f : sent) {
            dev().queueFrame(f.channel, f.format, fakezoq::res(f.width, 240), 30, 0, 40, bytes(f.length));
            dev().queuePoll(0, 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), 5, 5000);
        std::vector<long long> lengths;
        for (const auto &c : dev().callsOf("Mjpeg2Avi_PutData"))
            lengths.push_back(c.args[1]);
        QCOMPARE(lengths, (std::vector<long long> { 11, 15 }));
        QVERIFY(window->isRecording());
    }

    // A name already taken gets the next free number, taken atomically; the old file keeps its bytes.
    void takenNamesGetASuffix()
    {
        // Two H.264 recordings in one second: the second goes beside the first.
        setParam({ ZOQ_FORMAT_H264, fakezoq::res(320, 240), 25 });
        QVERIFY(connectWindow(window.get(), false));
        auto *record = button("pushButton_record");
        // Names have a resolution of one second, so two recordings collide just when both start
        // within the same second. If the clock moved on during the clicks, the attempt is
        // repeated, up to five times.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Removes what an earlier attempt left, so that exactly the two files of the last
            // attempt are counted.
            for (const QString &f : QDir(QStringLiteral("record")).entryList({ "*.h264" }, QDir::Files))
                QFile::remove(QStringLiteral("record/") + f);
            const QTime start = QTime::currentTime();
            // Four clicks make two complete recordings: start, stop, start, stop.
            record->click();
            record->click();
            record->click();
            record->click();
            if (QTime::currentTime().second() == start.second())
                break;
        }
        QStringList made = QDir(QStringLiteral("record")).entryList({ "*.h264" }, QDir::Files, QDir::Name);
        QCOMPARE(made.size(), 2);
        // Taking 5 characters off drops ".h264". The plain name is listed first because '.' sorts
        // before '_'.
        QVERIFY2(made[1] == made[0].left(made[0].size() - 5) + QStringLiteral("_2.h264"), qPrintable(made.join(',')));

        // An AVI whose name the library finds taken: the window asks for the next one.
        setParam({ ZOQ_FORMAT_MJPEG, fakezoq::res(320, 240), 25 });
        dev().clearCalls();
        // A pushed status answers one call: the first Begin fails with "file exists" and the
        // second succeeds, which is why two Begin calls are expected below. With setStatus() each
        // further name would be refused as well.
        dev().pushStatus("Mjpeg2Avi_Begin", -1);
        dev().pushStatus("Mjpeg2Avi_LastError", EEXIST);
        record->click();
        QVERIFY(window->isRecording());
        const auto begins = dev().callsOf("Mjpeg2Avi_Begin");
        QCOMPARE(int(begins.size()), 2);
        const QString first = QString::fromStdString(begins[0].text);
        QVERIFY(first.endsWith(QLatin1String("_320x240_25fps.avi")));
        // Taking 4 characters off drops ".avi", so the number goes in front of the extension.
        QCOMPARE(QString::fromStdString(begins[1].text), first.left(first.size() - 4) + QStringLiteral("_2.avi"));
        record->click();
    }

    // H.264 from the middle of a stream: the file starts at the first frame a decoder can start at.
    void h264StartsAtTheParameterSets()
    {
        setParam({ ZOQ_FORMAT_H264, fakezoq::res(320, 240), 25 });
        QVERIFY(connectWindow(window.get(), true));
        auto *record = button("pushButton_record");
        record->click();
        QVERIFY(window->isRecording());
        // The lengths are given because the data starts with zero bytes, at which a plain C string
        // would end.
        const QByteArray slice("\x00\x00\x00\x01\x41\x9a\x10", 7); // a P slice
        const QByteArray key("\x00\x00\x00\x01\x67\x42\x00\x00\x00\x01\x68\xce\x00\x00\x00\x01\x65\x88", 18);
        // The two leading slices have nothing before them to decode from and are left out. Once
        // the first key unit is in, the later slice is kept too, which gives 18 + 7 + 18 = 43
        // bytes.
        const QList<QByteArray> units = { slice, slice, key, slice, key };
        for (int i = 0; i < units.size(); ++i) {
            dev().queueFrame(1, ZOQ_FORMAT_H264, fakezoq::res(320, 240), 25, 0, uint32_t(i * 40),
                std::vector<uint8_t>(units[i].begin(), units[i].end()));
            dev().queuePoll(0, 0);
        }
        // Waits for all frames before the stop click; a frame handled after it would be missing
        // from the file.
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), int(units.size()), 10000);
        record->click();
        const QStringList made = QDir(QStringLiteral("./record/")).entryList(QDir::Files);
        QCOMPARE(made.size(), 1);
        QCOMPARE(fileBytes(QStringLiteral("./record/") + made[0]), key + slice + key);
    }

    void disconnectStopsRecording()
    {
        QVERIFY(connectWindow(window.get(), true));
        button("pushButton_record")->click();
        QVERIFY(window->isRecording());
        dev().clearCalls();
        QVERIFY(disconnectWindow(window.get()));
        QVERIFY(!window->isRecording());
        QCOMPARE(button("pushButton_record")->text(), QStringLiteral("videotape "));
        // Unlike after an ordinary stop, the panel stays disabled, because no module is connected
        // any more.
        QVERIFY(!widget(window.get(), "frame_ctrl")->isEnabled());
        // The recording is ended after the disconnect, so finishing the file must not depend on a
        // live connection.
        QCOMPARE(callsNoScan(), (std::vector<std::string> { "Disconnect", "Video_GetParam", "Mjpeg2Avi_End" }));
    }

    // The raw H.264 payloads of a recording, written back to back, make a stream that plays.
    void h264RecordingPlays()
    {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        if (ffmpeg.isEmpty() || ffprobe.isEmpty())
            QSKIP("ffmpeg and ffprobe are needed");
        const int frames = 24;
        QProcess encode;
        // The size and rate match the parameters set below. aud=1 makes the encoder put a
        // delimiter in front of each frame, which the split further down depends on. The output
        // name is relative, so the file lands in the scratch directory.
        encode.start(ffmpeg,
            { "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", QString::number(frames),
                "-c:v", "libx264", "-preset", "ultrafast", "-x264-params", "aud=1", "-pix_fmt", "yuv420p", "-f", "h264",
                "source.h264" });
        QVERIFY(encode.waitForFinished(30000));
        // An ffmpeg built without libx264 ends with an error here; the test is then skipped, not
        // failed.
        if (encode.exitCode() != 0)
            QSKIP(qPrintable(
                QStringLiteral("no H.264 encoder: ") + QString::fromLocal8Bit(encode.readAllStandardError())));
        const QByteArray source = fileBytes(QStringLiteral("source.h264"));
        // Split into access units at the delimiters (00 00 00 01 09).
        const QByteArray aud("\x00\x00\x00\x01\x09", 5);
        QList<QByteArray> units;
        // The search goes on from at + 1 so that it does not find the same delimiter again. For
        // the last unit next is -1, so mid() takes everything to the end and the loop stops.
        for (qsizetype at = source.indexOf(aud); at >= 0;) {
            const qsizetype next = source.indexOf(aud, at + 1);
            units.append(source.mid(at, next < 0 ? -1 : next - at));
            at = next;
        }
        QCOMPARE(units.size(), frames);

        setParam({ ZOQ_FORMAT_H264, fakezoq::res(320, 240), 25 });
        QVERIFY(connectWindow(window.get(), true));
        auto *record = button("pushButton_record");
        dev().clearCalls();
        record->click();
        QVERIFY(window->isRecording());
        QCOMPARE(record->text(), QStringLiteral("stop videotape "));
        QVERIFY(!widget(window.get(), "frame_ctrl")->isEnabled());
        // The file is there as soon as the recording starts, before any frame has arrived.
        const QStringList made = QDir(QStringLiteral("./record/")).entryList(QDir::Files);
        QCOMPARE(made.size(), 1);
        QVERIFY2(made[0].endsWith(QLatin1String(" _320x240_25fps.h264")), qPrintable(made[0]));
        for (int i = 0; i < units.size(); ++i) {
            const QByteArray &u = units[i];
            // The frames alternate between channels 0 and 1, which must end up in one file in the
            // order they were sent.
            dev().queueFrame(i % 2, ZOQ_FORMAT_H264, fakezoq::res(320, 240), 25, 0, uint32_t(i * 40),
                std::vector<uint8_t>(u.begin(), u.end()));
            dev().queuePoll(0, 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), frames, 10000);
        record->click();
        QVERIFY(!window->isRecording());
        // None of the three counts can be negative, so a sum of 0 shows that the AVI writer was
        // not used at all.
        QCOMPARE(dev().callCount("Mjpeg2Avi_Begin") + dev().callCount("Mjpeg2Avi_PutData")
                + dev().callCount("Mjpeg2Avi_End"),
            0);
        const QString file = QStringLiteral("./record/") + made[0];
        // Equal byte for byte: no unit was dropped, reordered or changed, and nothing was added
        // between them.
        QCOMPARE(fileBytes(file), source);

        QProcess probe;
        // -count_frames makes ffprobe decode the whole stream and report nb_read_frames. With -v
        // error its error output holds just complaints, so the check below wants it empty.
        probe.start(ffprobe, { "-v", "error", "-count_frames", "-show_streams", "-of", "json", file });
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(probe.readAllStandardError()), QString());
        const QJsonObject stream = QJsonDocument::fromJson(probe.readAllStandardOutput())
                                       .object()
                                       .value("streams")
                                       .toArray()
                                       .at(0)
                                       .toObject();
        QCOMPARE(stream.value("codec_name").toString(), QStringLiteral("h264"));
        QCOMPARE(stream.value("width").toInt(), 320);
        QCOMPARE(stream.value("height").toInt(), 240);
        // ffprobe writes this count as a JSON string, so it is converted from text; toInt()
        // directly on the value would give 0.
        QCOMPARE(stream.value("nb_read_frames").toString().toInt(), frames);
    }
};

// Supplies main(), which runs the private slots as tests. As the class with Q_OBJECT is defined in
// a .cpp file, the generated .moc has to be included after it.
QTEST_MAIN(TestFiles)
#include "test_files.moc"
