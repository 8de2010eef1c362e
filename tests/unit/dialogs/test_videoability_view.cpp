// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// VideoAbiltiy_view against the test double: the text built from the capability record.
#include "fake_zoqhox.h"
#include "videoability_view.h"

#include <QPlainTextEdit>
#include <QtTest>

using fakezoq::FakeDevice;
using fakezoq::res;

namespace {

// Checks the text that VideoAbiltiy_view builds from the capability record of the fake device.
// Tests describe a camera as a short list of formats with sizes, ability() turns it into the
// fixed-size device record, and text() reads back what the view displays. ability_show opens the
// view and reads the record, while ability_refresh reads again only when the view is open. The
// record therefore has to be scripted before either call, and init resets the shared device before
// each run.
struct Res {
    int w, h;
    uint32_t fps;
};
// The format is a plain integer, so a test can also pass a code that has no name, such as 9.
struct Fmt {
    int32_t format;
    QList<Res> resolutions;
};
using Formats = QList<Fmt>;

// The record starts zeroed and only the listed entries are filled, so the first unused format or
// size reads as 0 and marks the end of its list. Nothing checks the bounds: callers must stay
// within four formats of twelve sizes.
VideoAbilityInfo ability(const Formats &formats)
{
    VideoAbilityInfo a {};
    for (int i = 0; i < formats.size(); ++i) {
        a.formats[i].format = formats[i].format;
        for (int j = 0; j < formats[i].resolutions.size(); ++j) {
            const Res &r = formats[i].resolutions[j];
            a.formats[i].resolutions[j] = ResolutionAbility { res(r.w, r.h), r.fps };
        }
    }
    return a;
}

// Gives n sizes that grow by 160x120: the first is 160x120 and the twelfth 1920x1440, all with the
// same frame rate.
QList<Res> sizes(int n, uint32_t fps)
{
    QList<Res> out;
    for (int j = 0; j < n; ++j)
        out << Res { 160 * (j + 1), 120 * (j + 1), fps };
    return out;
}

QString text(VideoAbiltiy_view &v)
{
    auto *edit = v.findChild<QPlainTextEdit *>("plainTextEdit_videoability");
    Q_ASSERT(edit);
    return edit->toPlainText();
}

} // namespace

// Must stand at global scope, outside the unnamed namespace that holds the alias. It lets the
// lists be used as a test data column.
Q_DECLARE_METATYPE(Formats)

class TestVideoAbilityView : public QObject {
    Q_OBJECT

private slots:
    void init() { FakeDevice::instance().reset(); }

    void formIsAsBuilt()
    {
        QWidget parent;
        VideoAbiltiy_view v(&parent);
        QCOMPARE(v.objectName(), QString("VideoAbiltiy_view"));
        QCOMPARE(v.windowTitle(), QString("摄像头性能"));
        QVERIFY(v.windowFlags().testFlag(Qt::Tool));
        // Equal minimum and maximum sizes fix the size of the window.
        QCOMPARE(v.minimumSize(), QSize(360, 460));
        QCOMPARE(v.maximumSize(), QSize(360, 460));
        QVERIFY(!v.isVisible());
        auto *edit = v.findChild<QPlainTextEdit *>("plainTextEdit_videoability");
        QVERIFY(edit);
        QVERIFY(edit->isReadOnly());
        QCOMPARE(edit->font().family(), QString("新宋体"));
        QCOMPARE(edit->font().pointSize(), 10);
        QVERIFY(edit->width() > 300 && edit->height() > 400);
    }

    void textOfAbility_data()
    {
        QTest::addColumn<Formats>("formats");
        QTest::addColumn<QString>("expected");

        // Without a format there is not even a heading, so the text is the same as after a failed
        // read.
        QTest::newRow("no formats") << Formats {} << QString();
        // Width is right-aligned and height left-aligned in four columns each, which lines up the
        // "x". 640x480 thus gets one blank on both sides, and 1920x1080 gets none. The rate is
        // left-aligned in four columns: "30  fps", "5   fps".
        QTest::newRow("MJPEG two sizes") << Formats { { ZOQ_FORMAT_MJPEG, { { 640, 480, 30 }, { 1920, 1080, 5 } } } }
                                         << QString("No.1  : MJPEG\n"
                                                    "\t1   640x480  : maxfps : 30  fps\n"
                                                    "\t2  1920x1080 : maxfps : 5   fps\n");
        QTest::newRow("third resolution 176x144 at 120")
            << Formats { { ZOQ_FORMAT_YUYV, { { 640, 480, 30 }, { 320, 240, 60 }, { 176, 144, 120 } } } }
            << QString("No.1  : YUYV\n"
                       "\t1   640x480  : maxfps : 30  fps\n"
                       "\t2   320x240  : maxfps : 60  fps\n"
                       "\t3   176x144  : maxfps : 120 fps\n");
        // The empty entry ends the list even though it carries a size, and the MJPEG entry behind
        // it is never reached.
        QTest::newRow("formats stop at the first 0") << Formats { { ZOQ_FORMAT_H264, { { 1280, 720, 25 } } },
            { ZOQ_FORMAT_NONE, { { 640, 480, 30 } } }, { ZOQ_FORMAT_MJPEG, { { 640, 480, 30 } } } }
                                                     << QString("No.1  : H264\n"
                                                                "\t1  1280x720  : maxfps : 25  fps\n");
        // A format without sizes still gets its heading and its number, so the next one is No.2.
        // The size 8x6 needs three blanks on either side.
        QTest::newRow("format without sizes, then one with")
            << Formats { { ZOQ_FORMAT_MJPEG, {} }, { ZOQ_FORMAT_YUYV, { { 8, 6, 1 } } } }
            << QString("No.1  : MJPEG\n"
                       "No.2  : YUYV\n"
                       "\t1     8x6    : maxfps : 1   fps\n");
        // The column widths are minimums, so longer numbers push the text apart instead of being
        // cut. 4294967295 is the largest 32-bit unsigned value and must not turn into -1.
        QTest::newRow("wide numbers are written whole")
            << Formats { { ZOQ_FORMAT_MJPEG, { { 65535, 65535, 100000 }, { 10000, 10000, 4294967295u } } } }
            << QString("No.1  : MJPEG\n"
                       "\t1  65535x65535 : maxfps : 100000fps\n"
                       "\t2  10000x10000 : maxfps : 4294967295fps\n");
        // A code without a name changes the heading alone; its sizes are listed as usual.
        QTest::newRow("unknown format code") << Formats { { 9, { { 320, 240, 15 } } } }
                                             << QString("No.1  : unknown\n"
                                                        "\t1   320x240  : maxfps : 15  fps\n");

        // The lines are spelled out instead of computed, so the expected text does not depend on
        // padding code. Numbers 10 to 12 fill both columns of the index.
        QString twelve = "No.1  : MJPEG\n";
        const char *const lines[12] = {
            "\t1   160x120  : maxfps : 30  fps\n",
            "\t2   320x240  : maxfps : 30  fps\n",
            "\t3   480x360  : maxfps : 30  fps\n",
            "\t4   640x480  : maxfps : 30  fps\n",
            "\t5   800x600  : maxfps : 30  fps\n",
            "\t6   960x720  : maxfps : 30  fps\n",
            "\t7  1120x840  : maxfps : 30  fps\n",
            "\t8  1280x960  : maxfps : 30  fps\n",
            "\t9  1440x1080 : maxfps : 30  fps\n",
            "\t10 1600x1200 : maxfps : 30  fps\n",
            "\t11 1760x1320 : maxfps : 30  fps\n",
            "\t12 1920x1440 : maxfps : 30  fps\n",
        };
        for (const char *l : lines)
            twelve += l;
        QTest::newRow("twelve resolutions") << Formats { { ZOQ_FORMAT_MJPEG, sizes(12, 30) } } << twelve;
    }
    void textOfAbility()
    {
        QFETCH(Formats, formats);
        QFETCH(QString, expected);
        FakeDevice &fake = FakeDevice::instance();
        fake.ability = ability(formats);
        VideoAbiltiy_view v(nullptr);
        v.ability_show(0x21);
        QVERIFY(v.isVisible());
        // Opening the view costs exactly one read, made with the handle that was passed in.
        QCOMPARE(fake.callsOf("Video_GetAbility").size(), size_t(1));
        QCOMPARE(fake.callsOf("Video_GetAbility")[0].args[0], 0x21LL);
        QCOMPARE(text(v), expected);
    }

    // Four used entries with twelve sizes each: the whole record and nothing beyond it.
    void fullRecordIsReadToTheEnd()
    {
        FakeDevice &fake = FakeDevice::instance();
        // Each format has its own frame rate, so a line shows which entry it came from: 60 can
        // only be the fourth.
        fake.ability = ability({ { ZOQ_FORMAT_YUYV, sizes(12, 5) }, { ZOQ_FORMAT_MJPEG, sizes(12, 15) },
            { ZOQ_FORMAT_H264, sizes(12, 25) }, { ZOQ_FORMAT_MJPEG, sizes(12, 60) } });
        VideoAbiltiy_view v(nullptr);
        v.ability_show(1);
        const QStringList lines = text(v).split('\n');
        QCOMPARE(lines.size(), 4 * 13 + 1); // trailing line break leaves one empty piece
        // A format takes 13 lines, its heading and twelve sizes. The fourth starts at 3 * 13 = 39,
        // its last size is at 39 + 12 = 51, and index 52 is the empty piece.
        QCOMPARE(lines[39], QString("No.4  : MJPEG"));
        QCOMPARE(lines[51], QString("\t12 1920x1440 : maxfps : 60  fps"));
        QCOMPARE(lines[52], QString());
    }

    void failedReadLeavesEmptyText()
    {
        FakeDevice &fake = FakeDevice::instance();
        fake.ability = ability({ { ZOQ_FORMAT_MJPEG, { { 640, 480, 30 } } } });
        VideoAbiltiy_view v(nullptr);
        v.ability_show(1);
        // Makes sure there was text to lose before the read is made to fail.
        QVERIFY(!text(v).isEmpty());
        fake.pushStatus("Video_GetAbility", -3);
        v.ability_refresh();
        // Old text must not stay after a failed read, since it would pass for the current state.
        // The view itself stays open.
        QCOMPARE(text(v), QString());
        QVERIFY(v.isVisible());
    }

    void capabilityEvents()
    {
        FakeDevice &fake = FakeDevice::instance();
        QWidget parent;
        // Owned by the parent, so the view can be closed and opened again within the test.
        auto *v = new VideoAbiltiy_view(&parent);
        v->ability_refresh(); // event before the first open
        QCOMPARE(fake.calls().size(), size_t(0));

        fake.ability = ability({ { ZOQ_FORMAT_MJPEG, { { 640, 480, 30 } } } });
        v->ability_show(5);
        const QString first = text(*v);

        // Open: a fresh read rebuilds the text.
        fake.ability = ability({ { ZOQ_FORMAT_YUYV, { { 320, 240, 10 } } } });
        v->ability_refresh();
        QCOMPARE(text(*v), QString("No.1  : YUYV\n\t1   320x240  : maxfps : 10  fps\n"));
        // One read from opening and one from the event.
        QCOMPARE(fake.callCount("Video_GetAbility"), 2);

        // Closed: nothing read, nothing changed.
        v->close();
        QVERIFY(!v->isVisible());
        QCOMPARE(parent.findChild<VideoAbiltiy_view *>(), v);
        fake.clearCalls();
        // Changing the record while the view is closed makes an unwanted refresh visible: the text
        // would switch from YUYV to H264.
        fake.ability = ability({ { ZOQ_FORMAT_H264, { { 1280, 720, 30 } } } });
        v->ability_refresh();
        QCOMPARE(fake.calls().size(), size_t(0));
        QVERIFY(text(*v).startsWith("No.1  : YUYV"));
        QVERIFY(first != text(*v));

        // Reopening always re-reads.
        v->ability_show(5);
        QVERIFY(text(*v).startsWith("No.1  : H264"));
    }
};

// Supplies main with a QApplication for the widgets; the moc include below serves the Q_OBJECT
// class defined in this .cpp file.
QTEST_MAIN(TestVideoAbilityView)
#include "test_videoability_view.moc"
