// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures are never lost or replaced: a repeated module clock, a full disk, a folder that cannot
// be made; and where they go: the working folder, a folder of the operator's, the desktop's.
#include "app_test_support.h"
#include "names.h"
#include "outputfolders.h"
#include "picturefile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace apptest;

namespace {

std::vector<uint8_t> bytes(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed * 13 + i);
    return v;
}

QByteArray asBytes(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), int(v.size()));
}

QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every entry of a folder, hidden temporary files included.
QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Files may grow to `limit` bytes while it lives; a write beyond fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit lower = previous;
        lower.rlim_cur = limit;
        ok = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    bool ok = false;

private:
    rlimit previous {};
    void (*previousHandler)(int) = nullptr;
};

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> dir;
    QString startDir;

    void snapshot(uint32_t stamp, const std::vector<uint8_t> &jpeg)
    {
        const int released = dev().releasedTotal();
        dev().queuePicture(0, ZOQ_FORMAT_MJPEG, fakezoq::res(640, 480), stamp, jpeg);
        dev().queuePoll(0, 1);
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), released + 1, 5000);
    }

private slots:
    void initTestCase() { startDir = QDir::currentPath(); }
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
    void cleanup()
    {
        APPTEST_CHECK_LOANS();
        window.reset();
        dev().reset();
        QDir::setCurrent(startDir);
        dir.reset();
    }

    // A module whose clock repeats (restarted, frozen) sends three pictures with one stamp: three files.
    void repeatedClockKeepsEveryPicture()
    {
        QVERIFY(connectWindow(window.get(), false));
        const std::vector<uint8_t> pictures[] = { bytes(900, 1), bytes(700, 2), bytes(800, 3) };
        for (const auto &p : pictures)
            snapshot(1000, p);
        QCOMPARE(everything(QStringLiteral("./snap/")),
            (QStringList { "640x480_1000ms.jpg", "640x480_1000ms_2.jpg", "640x480_1000ms_3.jpg" }));
        QCOMPARE(fileBytes(QStringLiteral("./snap/640x480_1000ms.jpg")), asBytes(pictures[0]));
        QCOMPARE(fileBytes(QStringLiteral("./snap/640x480_1000ms_2.jpg")), asBytes(pictures[1]));
        QCOMPARE(fileBytes(QStringLiteral("./snap/640x480_1000ms_3.jpg")), asBytes(pictures[2]));
        QCOMPARE(statusText(window), QStringLiteral("Snapshot saved: %1/snap/640x480_1000ms_3.jpg").arg(dir->path()));
    }

    // A file of someone else's under the picture's name is left alone.
    void existingFileIsNeverReplaced()
    {
        QVERIFY(QDir().mkdir(QStringLiteral("snap")));
        QFile other(QStringLiteral("snap/640x480_5ms.jpg"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("keep me");
        other.close();
        const std::vector<uint8_t> jpeg = bytes(64, 4);
        QVERIFY(window->savePicture("./snap/", 5, ZOQ_FORMAT_MJPEG, jpeg.data(), 64, "640x480"));
        QCOMPARE(fileBytes(QStringLiteral("snap/640x480_5ms.jpg")), QByteArray("keep me"));
        QCOMPARE(fileBytes(QStringLiteral("snap/640x480_5ms_2.jpg")), asBytes(jpeg));
    }

    // A full disk (here: a file size limit) leaves no file, not even an empty or partial one, and says so.
    void fullDiskIsSaid()
    {
        const std::vector<uint8_t> big = bytes(20000, 5);
        const std::vector<uint8_t> small = bytes(100, 6);
        {
            FileSizeLimit limit(8192);
            QVERIFY(limit.ok);
            QVERIFY(!window->savePicture("./snap/", 7, ZOQ_FORMAT_MJPEG, big.data(), 20000, "640x480"));
            QCOMPARE(everything(QStringLiteral("./snap/")), QStringList());
            QVERIFY2(statusText(window).startsWith(
                         QStringLiteral("Snapshot not saved: %1/snap/640x480_7ms.jpg: ").arg(dir->path())),
                qPrintable(statusText(window)));
            QVERIFY2(statusText(window).endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))),
                qPrintable(statusText(window)));
            // What fits is still saved under the limit.
            QVERIFY(window->savePicture("./snap/", 8, ZOQ_FORMAT_MJPEG, small.data(), 100, "640x480"));
        }
        QCOMPARE(everything(QStringLiteral("./snap/")), QStringList { "640x480_8ms.jpg" });
        QCOMPARE(fileBytes(QStringLiteral("./snap/640x480_8ms.jpg")), asBytes(small));
    }

    // Batch capture on a full disk: one status line counts what failed; no box for any frame.
    void batchFailuresAreCountedInOneLine()
    {
        MessageBoxCloser boxes;
        QVERIFY(connectWindow(window.get(), true));
        widget<QPushButton>(window.get(), "pushButton_batchsnap")->click();
        {
            FileSizeLimit limit(8192);
            QVERIFY(limit.ok);
            for (uint32_t ts : { 40u, 80u, 120u }) {
                const int released = dev().releasedTotal();
                dev().queueFrame(0, ZOQ_FORMAT_MJPEG, fakezoq::res(320, 240), 25, 0, ts, bytes(20000, 7));
                dev().queuePoll(0, 0);
                QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), released + 1, 5000);
            }
            const int released = dev().releasedTotal();
            dev().queueFrame(0, ZOQ_FORMAT_MJPEG, fakezoq::res(320, 240), 25, 0, 160, bytes(50, 8));
            dev().queuePoll(0, 0);
            QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), released + 1, 5000);
        }
        QCOMPARE(everything(QStringLiteral("./batchsnap/")), QStringList { "320x240_160ms.jpg" });
        QCOMPARE(statusText(window),
            QStringLiteral("Batch capture: 1 picture(s) in ./batchsnap/; 3 could not be saved (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(EFBIG))));
        QTest::qWait(100);
        QCOMPARE(boxes.boxes.size(), 0);
        widget<QPushButton>(window.get(), "pushButton_batchsnap")->click();
    }

    // The folder cannot be made (a file has its name): nothing saved, and said.
    void folderThatCannotBeMade()
    {
        QFile blocker(QStringLiteral("snap"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const std::vector<uint8_t> jpeg = bytes(64, 9);
        QVERIFY(!window->savePicture("./snap/", 9, ZOQ_FORMAT_MJPEG, jpeg.data(), 64, "640x480"));
        QVERIFY(QFileInfo(QStringLiteral("snap")).isFile());
        QCOMPARE(QFileInfo(QStringLiteral("snap")).size(), 0);
        QVERIFY2(statusText(window).startsWith(QStringLiteral("Snapshot not saved: ")), qPrintable(statusText(window)));
    }

    // The writer itself: a name with no suffix numbers the same way; nothing is left beside it.
    void writerNumbersAnyName()
    {
        QString error;
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(writeNewFile(QStringLiteral("plain"), "x", 1, error), numberedName(QStringLiteral("plain"), n));
        QCOMPARE(everything(QStringLiteral(".")), (QStringList { "plain", "plain_2", "plain_3" }));
        QCOMPARE(writeNewFile(QStringLiteral("no/such/folder/a.jpg"), "x", 1, error), QString());
        QCOMPARE(error, QString::fromLocal8Bit(std::strerror(ENOENT)));
    }

    // ---- folders ----

    void defaultIsTheWorkingFolder()
    {
        QCOMPARE(window->outputFolders().snap(), QStringLiteral("./snap/"));
        QCOMPARE(window->outputFolders().batch(), QStringLiteral("./batchsnap/"));
        QCOMPARE(window->outputFolders().record(), QStringLiteral("./record/"));
        QCOMPARE(window->outputFolders().fallbackNotice(), QString());
    }

    void namedFolder()
    {
        OutputFolders f;
        QString error;
        QVERIFY(OutputFolders::choose(dir->filePath(QStringLiteral("out/deeper")), f, error));
        QVERIFY(QFileInfo(dir->filePath(QStringLiteral("out/deeper"))).isDir()); // made at once
        QCOMPARE(f.snap(), dir->filePath(QStringLiteral("out/deeper/snap/")));
        QCOMPARE(f.batch(), dir->filePath(QStringLiteral("out/deeper/batchsnap/")));
        QCOMPARE(f.record(), dir->filePath(QStringLiteral("out/deeper/record/")));
        window->setOutputFolders(f);
        QVERIFY(connectWindow(window.get(), false));
        const std::vector<uint8_t> jpeg = bytes(300, 10);
        snapshot(42, jpeg);
        QCOMPARE(fileBytes(dir->filePath(QStringLiteral("out/deeper/snap/640x480_42ms.jpg"))), asBytes(jpeg));
        QVERIFY(!QFileInfo::exists(QStringLiteral("./snap")));

        // A folder that cannot be made is refused before anything starts.
        QFile blocker(dir->filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!OutputFolders::choose(dir->filePath(QStringLiteral("file/below")), f, error));
        QCOMPARE(error, QStringLiteral("The folder %1 cannot be made or written").arg(dir->filePath("file/below")));
    }

    void desktopFolders()
    {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        OutputFolders f;
        QString error;
        QVERIFY(OutputFolders::choose(QStringLiteral("xdg"), f, error));
        QCOMPARE(f.snap(), pictures + QStringLiteral("/Ostrel/"));
        QCOMPARE(f.batch(), pictures + QStringLiteral("/Ostrel/batch/"));
        QCOMPARE(f.record(), videos + QStringLiteral("/Ostrel/"));
    }

    // Started in a folder that cannot be written (here: one that was deleted), the window takes the
    // desktop's folders and says so once.
    void unwritableWorkingFolderFallsBack()
    {
        window.reset();
        QTemporaryDir gone;
        QVERIFY(QDir::setCurrent(gone.path()));
        QVERIFY(QDir(gone.path()).removeRecursively());
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("^The folder the program was started in cannot be written: pictures go to ")));
        window = std::make_unique<MainWindow>();
        QVERIFY(QDir::setCurrent(dir->path()));
        QCOMPARE(window->outputFolders().snap(), pictures + QStringLiteral("/Ostrel/"));
        QVERIFY2(
            statusText(window).startsWith(QStringLiteral("The folder the program was started in cannot be written")),
            qPrintable(statusText(window)));
        QVERIFY(statusText(window).contains(pictures + QStringLiteral("/Ostrel/")));
    }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
