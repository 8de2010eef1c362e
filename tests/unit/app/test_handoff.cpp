// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A frame belongs to its decoder once handed over, and a decoder may release it at once: the window
// reads every field it needs before the hand-over. Here both decoders run on the GUI thread, so
// each hand-over decodes and releases the frame (the test double frees it) before the emitting call
// returns; under AddressSanitizer any later read of the frame is a reported use after free. The
// frames go through the dispatcher while a recording is being brought back after a lost module,
// where the reconnection waits for the first frame with the restored settings. The steps that
// follow a command's result run from one slot, so no connect order can change them.
#include "app_test_support.h"

#include "imagedecoder.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

using namespace apptest;

namespace {

std::vector<uint8_t> payload(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i);
    return v;
}

// Moves a decoder from its own thread to the GUI thread, where a hand-over runs it directly.
void decodeOnThisThread(ImageDecoder *decoder)
{
    QThread *here = QThread::currentThread();
    QMetaObject::invokeMethod(
        decoder, [decoder, here] { decoder->moveToThread(here); }, Qt::BlockingQueuedConnection);
}

} // namespace

class TestHandOff : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString startDir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        startDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        forgetRememberedChoices();
    }
    void cleanupTestCase()
    {
        forgetRememberedChoices();
        QDir::setCurrent(startDir);
    }

    void framesAreNotReadAfterTheHandOver()
    {
        dev().reset();
        scriptCamera();
        MainWindow window;
        window.show();
        window.setReconnectEnabled(true);
        decodeOnThisThread(window.frameDecoder(1));
        decodeOnThisThread(window.frameDecoder(2));
        QCOMPARE(window.frameDecoder(1)->thread(), QThread::currentThread());

        QVERIFY(connectWindow(&window, true));
        widget<QPushButton>(&window, "pushButton_record")->click();
        QVERIFY(window.isRecording());
        const int released = dev().releasedTotal();
        dev().queueFrame(0, ZOQ_FORMAT_MJPEG, fakezoq::res(1280, 720), 25, 0, 10, payload(64, 1));
        dev().queuePoll(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), released + 1, 5000);

        // The module is lost; the window reconnects and waits for a frame with the settings it had.
        dev().queuePoll(ZOQ_ERR_REMOTE_DISCONNECT, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isConnected(), 5000);
        QVERIFY(!window.isRecording());
        QTRY_VERIFY_WITH_TIMEOUT(window.isConnected() && window.isVideoOn(), 10000);

        // Every route a frame takes: both decoders, an undecodable format, an unknown channel.
        const struct {
            int channel;
            int format;
        } frames[] = { { 0, ZOQ_FORMAT_MJPEG }, { 1, ZOQ_FORMAT_MJPEG }, { 2, ZOQ_FORMAT_MJPEG },
            { 0, ZOQ_FORMAT_H264 }, { 2, ZOQ_FORMAT_YUYV }, { 9, ZOQ_FORMAT_MJPEG } };
        const int before = dev().releasedTotal();
        uint32_t stamp = 100;
        for (const auto &f : frames) {
            dev().queueFrame(f.channel, f.format, fakezoq::res(1280, 720), 25, 0, stamp += 40, payload(64, 2));
            dev().queuePoll(0, 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), before + int(std::size(frames)), 5000);
        // The first frame with the restored settings started the recording again.
        QTRY_VERIFY_WITH_TIMEOUT(window.isRecording(), 5000);
        widget<QPushButton>(&window, "pushButton_record")->click();
        window.setReconnectEnabled(false);
        APPTEST_CHECK_LOANS();
    }

    // Every step of a command's result runs from the one slot, whatever else listens and in which
    // order: with every other receiver of the result signal taken away and the slot connected
    // again after one of the test's own, the status line, the remembered address and the
    // reconnection still follow each result, by the time the slot returns.
    void resultsNeedNoConnectOrder()
    {
        dev().reset();
        scriptCamera();
        forgetRememberedChoices();
        MessageBoxCloser boxes;
        MainWindow window;
        window.show();
        window.setReconnectEnabled(true);
        QVERIFY(QObject::disconnect(&window, &MainWindow::sendt_response_signal, nullptr, nullptr));
        struct Seen {
            int cmd;
            int ret;
            bool connectedBefore;
            bool connectedAfter;
            QString status;
        };
        QList<Seen> seen;
        connect(&window, &MainWindow::sendt_response_signal, this, [&](int cmd, int ret) {
            seen.append({ cmd, ret, window.isConnected(), false, QString() });
        });
        connect(&window, &MainWindow::sendt_response_signal, &window, &MainWindow::sendt_response_slot);
        connect(&window, &MainWindow::sendt_response_signal, this, [&](int, int) {
            seen.last().connectedAfter = window.isConnected();
            seen.last().status = statusText(&window);
        });

        QVERIFY(connectWindow(&window, false));
        QCOMPARE(appsettings::store().value(QLatin1String(appsettings::kLastAddress)).toString(),
            QStringLiteral("127.0.0.1"));
        // Lost: the first attempt is refused, the second brings the module back.
        dev().pushStatus("ConnectDevice", ZOQ_ERR_CONNECTION);
        dev().queuePoll(ZOQ_ERR_REMOTE_DISCONNECT, 0);
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 4, 10000);

        const struct {
            int cmd;
            int ret;
            bool connectedBefore;
            bool connectedAfter;
            const char *status; // a pattern
        } expected[] = {
            { CMD_CONNECT, 0, false, true, "^Connected to 127\\.0\\.0\\.1$" },
            { CMD_DISCONNECT, 0, true, false, "^The module at 127\\.0\\.0\\.1 was lost at " },
            { CMD_CONNECT, ZOQ_ERR_CONNECTION, false, false,
                "^Reconnecting to 127\\.0\\.0\\.1 \\(attempt 1\\) \\.\\.\\.$" },
            { CMD_CONNECT, 0, false, true, "^The module at 127\\.0\\.0\\.1 is back after [0-9.]+ s$" },
        };
        for (size_t i = 0; i < std::size(expected); ++i) {
            const Seen &got = seen.at(qsizetype(i));
            const QString where = QStringLiteral("result %1: %2").arg(i).arg(got.status);
            QCOMPARE(got.cmd, expected[i].cmd);
            QCOMPARE(got.ret, expected[i].ret);
            QVERIFY2(got.connectedBefore == expected[i].connectedBefore, qPrintable(where));
            QVERIFY2(got.connectedAfter == expected[i].connectedAfter, qPrintable(where));
            QVERIFY2(
                QRegularExpression(QLatin1String(expected[i].status)).match(got.status).hasMatch(), qPrintable(where));
        }
        // An automatic retry that fails asks the operator nothing.
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.value(0).text));
        window.setReconnectEnabled(false);
        APPTEST_CHECK_LOANS();
    }
};

QTEST_MAIN(TestHandOff)
#include "test_handoff.moc"
