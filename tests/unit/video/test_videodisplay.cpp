// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "videodisplay.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// Number of CountedImage objects now alive. The constructor raises it and the destructor lowers
// it; init() sets it to 0, and both draw() and cleanup() demand that it is back at 0.
int liveImages = 0;

// Counts its own destruction, so a test sees that the window deleted what it was given.
class CountedImage : public QImage {
public:
    CountedImage(int w, int h, Format f)
        : QImage(w, h, f)
    {
        // Count constructions made here only: the implicit copy constructor does not pass through
        // this line, so a copied CountedImage would lower the counter without having raised it.
        // Pass these objects by pointer.
        ++liveImages;
    }
    // QImage has a virtual destructor, so deleting the object through a plain QImage pointer still
    // lands here. A QImage copied from this object is an ordinary QImage and is not counted.
    ~CountedImage() override { --liveImages; }
};

// Four quadrants: red, green, blue, white.
QImage *quadrants(int w, int h)
{
    // The caller gets ownership of a heap image. The painter is a local, so it has finished with
    // the image before anyone can delete it.
    auto *img = new CountedImage(w, h, QImage::Format_RGB888);
    QPainter p(img);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    // The right and bottom quadrants take w - w / 2 and h - h / 2, so an odd size leaves no
    // unpainted strip: a width of 5 splits into 2 and 3.
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
    return img;
}

// Paint events a widget receives, with the region each one covers.
class PaintRecorder : public QObject {
public:
    // The recorder must be created after the painting a test wants to ignore, since it stores
    // events from this moment on. Qt drops the filter by itself when the recorder is destroyed, so
    // it may live on the stack.
    explicit PaintRecorder(QWidget *w)
        : watched(w)
    {
        w->installEventFilter(this);
    }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == watched && e->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(e)->region());
        // Returning false passes the event on, so the watched widget still paints as usual.
        return false;
    }

private:
    QObject *watched;
};

// Delivers one synthetic mouse event straight to the widget and returns once it has been handled.
// Nothing relates local to global, so a test may pass a pair that no real pointer would give, and
// a double click arrives without the press and release that normally come before it.
void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, QPoint local, QPoint global)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // Qt's convention for the two button arguments: a move has no causing button but lists the
    // held one, a press or double click names the button in both, and a release names it as the
    // cause while none is held any more.
    QMouseEvent ev(type, QPointF(local), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : button,
        type == QEvent::MouseMove ? Qt::MouseButtons(button) : buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

QString title(const char *rest)
{
    return QString::fromUtf8(rest);
}

} // namespace

class TestVideoDisplay : public QObject {
    Q_OBJECT

    std::unique_ptr<VideoDisplay> display;
    // The window owns the labels and the button. These pointers are looked up again in init() and
    // are stale once cleanup() has destroyed the window.
    QLabel *label1 = nullptr;
    QLabel *label2 = nullptr;
    QPushButton *button = nullptr;

    // Hands a new image to the window and checks that it was deleted before Display_draw returned,
    // also when the window has no use for that channel. QCOMPARE leaves only this helper on
    // failure: the test is marked failed, but its remaining lines still run.
    void draw(int index, int format = 2, int w = 1280, int h = 720, int fps = 25)
    {
        display->Display_draw(quadrants(w, h), index, format, w, h, fps);
        QCOMPARE(liveImages, 0);
    }

    void toDoubleView()
    {
        // click() works on a hidden button, which this one is. It toggles, so the helper needs the
        // single view as its start; called in the double view it would switch back and fail the
        // comparison.
        button->click();
        QCOMPARE(button->text(), QString("single"));
    }

private slots:
    void init()
    {
        // Start from zero, so that an image left over by one test is not blamed on the next.
        liveImages = 0;
        display = std::make_unique<VideoDisplay>(nullptr);
        display->hide();
        // The 640x480 start size is what the expected sizes in the tests are worked out from. The
        // window stays hidden, and tests that need real window behaviour call show() themselves.
        display->setGeometry(40, 50, 640, 480);
        label1 = display->findChild<QLabel *>("label_Display");
        label2 = display->findChild<QLabel *>("label_Display_2");
        button = display->findChild<QPushButton *>("pushButton");
        // The lookup goes by object name, so a renamed widget in the form gives null here. A
        // failure in init() makes QtTest skip the test itself, which keeps null pointers out of
        // it.
        QVERIFY(label1 && label2 && button);
    }

    void cleanup()
    {
        // Destroy the window first, so that an image it might still own is counted before the
        // check.
        display.reset();
        QCOMPARE(liveImages, 0);
    }

    void builtFromItsForm()
    {
        QCOMPARE(display->windowTitle(), QString("Video Display"));
        QVERIFY(display->windowFlags() & Qt::Tool);
        QCOMPARE(button->text(), QString("double"));
        // isHidden() asks about the widget itself. isVisible() would be false for any child here,
        // because the window is not shown.
        QVERIFY(button->isHidden());
        QVERIFY(label1->text().isEmpty());
        QVERIFY(label2->text().isEmpty());
        QCOMPARE(label1->styleSheet(), QString("border-color: rgb(62, 61, 255);"));
        QCOMPARE(label2->styleSheet(), QString("border-color: rgb(62, 61, 255);"));
    }

    void titles_data()
    {
        QTest::addColumn<int>("priorFormat"); // drawn first; 0: nothing drawn before
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("fps");
        QTest::addColumn<QString>("expected");

        QTest::newRow("MJPEG") << 0 << 2 << 640 << 480 << 30 << title("video display:MJPEG 640x480  30fps");
        QTest::newRow("MJPEG 1280x720") << 0 << 2 << 1280 << 720 << 25 << title("video display:MJPEG 1280x720  25fps");
        QTest::newRow("YUYV after MJPEG") << 2 << 1 << 320 << 240 << 5 << title("video display:YUYV 320x240  5fps");
        QTest::newRow("H264") << 0 << 3 << 1920 << 1080 << 60 << title("video display:H264 1920x1080  60fps");
        // An unknown format adds no name, and the space after a name goes with it: the size
        // follows the colon directly.
        QTest::newRow("unknown format, nothing before") << 0 << 7 << 16 << 8 << 1 << title("video display:16x8  1fps");
        // With MJPEG drawn first, an unknown format leaves that name in the title while size and
        // rate are taken from the new picture.
        QTest::newRow("unknown format keeps MJPEG")
            << 2 << 0 << 16 << 8 << 0 << title("video display:MJPEG 16x8  0fps");
        QTest::newRow("negative fps") << 0 << 1 << 16 << 8 << -3 << title("video display:YUYV 16x8  -3fps");
    }

    void titles()
    {
        QFETCH(int, priorFormat);
        QFETCH(int, format);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, fps);
        QFETCH(QString, expected);
        // The earlier draw uses 640x480 at 30 fps, values that differ from those of the rows using
        // it, so a stale size or rate would show in the title.
        if (priorFormat)
            draw(1, priorFormat, 640, 480, 30);
        draw(1, format, w, h, fps);
        QCOMPARE(display->windowTitle(), expected);
    }

    void singleViewFillsTheWindow()
    {
        draw(1, 2, 1280, 720, 25);
        QCOMPARE(label1->geometry(), QRect(0, 0, 640, 480));
        // shownPicture() gives the scaled picture without its bars: 1280x720 in a 640 wide label
        // becomes 640x360.
        const QImage shown = display->shownPicture(1);
        // Letterboxed: 16:9 keeps its shape across the width, centred in the label.
        QCOMPARE(shown.size(), QSize(640, 360));
        QCOMPARE(label1->alignment(), Qt::AlignCenter);
        // Scaled, not cropped: each quadrant lands in its own quarter of the picture.
        QCOMPARE(QColor(shown.pixel(5, 5)), QColor(Qt::red));
        QCOMPARE(QColor(shown.pixel(634, 5)), QColor(Qt::green));
        QCOMPARE(QColor(shown.pixel(5, 354)), QColor(Qt::blue));
        QCOMPARE(QColor(shown.pixel(634, 354)), QColor(Qt::white));
        // The window as painted: the second label (empty in this view) hides no part of it.
        const QImage painted = display->grab().toImage();
        // Here the bars count: (480 - 360) / 2 = 60 rows above the picture, so row 5 of the
        // picture is row 65 of the window and row 354 is row 414. Row 30 lies in the upper bar.
        QCOMPARE(QColor(painted.pixel(5, 65)), QColor(Qt::red));
        QCOMPARE(QColor(painted.pixel(634, 65)), QColor(Qt::green));
        QCOMPARE(QColor(painted.pixel(634, 414)), QColor(Qt::white));
        QCOMPARE(QColor(painted.pixel(634, 30)), QColor(Qt::black));
        QCOMPARE(display->windowTitle(), title("video display:MJPEG 1280x720  25fps"));
    }

    // What the decoders are asked for follows the view: one size per shown label, nothing for the rest.
    void targetsFollowTheView()
    {
        // The pointer is fetched once and read after each change below, so the target object must
        // stay the same one and be updated in place.
        const DisplayTarget *t = display->displayTarget();
        // No picture has arrived yet, so the target is the whole label rather than a letterboxed
        // size.
        QCOMPARE(t->size(1), QSize(640, 480));
        QVERIFY(t->size(0).isEmpty());
        QVERIFY(t->size(2).isEmpty());
        QVERIFY(t->format() == QImage::Format_RGB32 || t->format() == QImage::Format_ARGB32_Premultiplied);

        toDoubleView();
        QCOMPARE(t->size(1), QSize(640, 480));
        QCOMPARE(t->size(2), QSize(640, 480));
        // An odd width: each label gets 1001 / 2 = 500 columns. Channel 1 then fits 1280x720 into
        // 500x300, and 500 * 720 / 1280 = 281.25 gives 281 rows. Channel 2 has had no picture and
        // keeps the full 500x300.
        display->resize(1001, 300);
        draw(1);
        // Once a channel's stream is known its picture keeps the stream's shape (1280x720 here).
        QCOMPARE(t->size(1), QSize(500, 281));
        QCOMPARE(t->size(2), QSize(500, 300));
        // Back in the single view the window is halved to 500 wide, so channel 1 keeps its target
        // while channel 2 loses its own.
        button->click();
        QCOMPARE(t->size(1), QSize(500, 281));
        QVERIFY(t->size(2).isEmpty());

        display->show();
        QVERIFY(QTest::qWaitForWindowExposed(display.get()));
        // No picture is drawn after this resize, so the target has to follow the window by itself.
        // Height is the limit now: 720 columns would need 405 rows, so 400 rows give 400 * 1280 /
        // 720 = 711 columns.
        display->resize(720, 400);
        QTRY_COMPARE(t->size(1), QSize(711, 400));
    }

    // A picture already at the label's size in the target format reaches the label unchanged.
    void pictureOfTheTargetSizeIsShownAsIs()
    {
        const DisplayTarget *t = display->displayTarget();
        // 1920x1080 letterboxed into 640x480.
        auto *img = new CountedImage(640, 360, t->format());
        img->fill(Qt::black);
        // The step between written pixels changes from row to row, 1 to 7, and the colours depend
        // on both coordinates. A rescaled or shifted picture would therefore differ from the copy.
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 640; x += 1 + y % 7)
                img->setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        // copy() is deep and is taken now because Display_draw deletes img.
        const QImage copy = img->copy();
        // Kept only as an address to compare, not to read through. QImage shares its data between
        // copies, so the buffer can outlive img when the window keeps a shared copy.
        const uchar *pixels = img->constBits();
        // The stream size passed here differs from the image's own 640x360, and the title below
        // must show the stream size.
        display->Display_draw(img, 1, 2, 1920, 1080, 30);
        QCOMPARE(liveImages, 0);
        QCOMPARE(display->shownPicture(1), copy);
        QCOMPARE(display->shownPicture(1).constBits(), pixels); // not even copied
        QCOMPARE(display->windowTitle(), title("video display:MJPEG 1920x1080  30fps"));
    }

    void singleViewIgnoresOtherChannels_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("channel 0") << 0;
        QTest::newRow("channel 2") << 2;
    }

    void singleViewIgnoresOtherChannels()
    {
        QFETCH(int, index);
        draw(1, 2, 640, 480, 30);
        // cacheKey() changes when an image is replaced or modified, so an equal key shows that the
        // picture was left alone, not just redrawn with equal pixels.
        const qint64 before = display->shownPicture(1).cacheKey();
        const QString titleBefore = display->windowTitle();
        // Format, size and rate all differ from the first draw, so anything taken from the ignored
        // channel would show in the title. draw() also checks that the ignored image is deleted.
        draw(index, 1, 320, 240, 10);
        QCOMPARE(display->windowTitle(), titleBefore);
        QCOMPARE(display->shownPicture(1).cacheKey(), before);
        QVERIFY(display->shownPicture(2).isNull());
    }

    void viewSwitchSizes()
    {
        QCOMPARE(display->size(), QSize(640, 480));
        // The button's text names the view that the next click leads to. Going to the double view
        // doubles the width and going back halves it; the height stays.
        button->click();
        QCOMPARE(button->text(), QString("single"));
        QCOMPARE(display->size(), QSize(1280, 480));
        button->click();
        QCOMPARE(button->text(), QString("double"));
        QCOMPARE(display->size(), QSize(640, 480));

        toDoubleView();
        // The halving is an integer division, so 641 becomes 320.
        display->resize(641, 480);
        button->click();
        QCOMPARE(display->size(), QSize(320, 480));
        QCOMPARE(button->text(), QString("double"));
    }

    void doubleViewSideBySide()
    {
        toDoubleView();
        display->resize(1281, 480);
        // The window is hidden, and Qt holds back a hidden widget's resize event until it is
        // shown. The labels must therefore be in place when Display_draw returns.
        draw(1);
        QCOMPARE(label1->geometry(), QRect(0, 0, 640, 480));
        QCOMPARE(label2->geometry(), QRect(640, 0, 640, 480));
        QCOMPARE(display->shownPicture(1).size(), QSize(640, 360));
        QVERIFY(display->shownPicture(2).isNull());
        draw(2);
        QCOMPARE(display->shownPicture(2).size(), QSize(640, 360));
        QCOMPARE(label2->geometry().right(), 1279); // the last column of 1281 stays bare
        // A channel the view has no label for still sets the title.
        draw(0, 1, 16, 8, 3);
        QCOMPARE(display->windowTitle(), title("video display:YUYV 16x8  3fps"));
    }

    void doubleClickZoomsAndRestores_data()
    {
        QTest::addColumn<int>("clickX");
        QTest::addColumn<int>("zoomed"); // the label that fills the screen
        // The double view is 1280 wide with the labels meeting at 640, so x = 10 falls on the
        // first and x = 1000 on the second.
        QTest::newRow("left half") << 10 << 1;
        QTest::newRow("right half") << 1000 << 2;
    }

    void doubleClickZoomsAndRestores()
    {
        QFETCH(int, clickX);
        QFETCH(int, zoomed);
        toDoubleView();
        display->show();
        QVERIFY(QTest::qWaitForWindowExposed(display.get()));
        QTRY_COMPARE(display->size(), QSize(1280, 480));
        draw(1);
        draw(2);
        QLabel *big = zoomed == 1 ? label1 : label2;
        QLabel *other = zoomed == 1 ? label2 : label1;
        // The channels are 1 and 2, so 3 - zoomed gives the other one.
        const int bigIndex = zoomed, otherIndex = 3 - zoomed;

        // The event goes to the window and not to a label, so the window itself must work out the
        // half from the x coordinate.
        sendMouse(display.get(), QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(clickX, 100),
            display->mapToGlobal(QPoint(clickX, 100)));
        QTRY_VERIFY(display->isFullScreen());
        QVERIFY(other->isHidden());
        QVERIFY(!big->isHidden());
        const QSize screen = display->screen()->geometry().size();
        QTRY_COMPARE(display->size(), screen);

        // The zoomed channel's target keeps the 1280x720 shape within the screen. The hidden
        // label's channel asks for nothing.
        QCOMPARE(display->displayTarget()->size(bigIndex), QSize(1280, 720).scaled(screen, Qt::KeepAspectRatio));
        QVERIFY(display->displayTarget()->size(otherIndex).isEmpty());
        const qint64 otherBefore = display->shownPicture(otherIndex).cacheKey();
        // While one label is zoomed, pictures for the other are deleted without being shown, so
        // its cache key stays the same.
        draw(otherIndex);
        QCOMPARE(display->shownPicture(otherIndex).cacheKey(), otherBefore);
        draw(bigIndex);
        QCOMPARE(big->geometry(), QRect(QPoint(0, 0), screen));
        QCOMPARE(display->shownPicture(bigIndex).size(), QSize(1280, 720).scaled(screen, Qt::KeepAspectRatio));

        // The way back does not depend on the position: this point is in the left part in both
        // rows, also when the second label is zoomed.
        sendMouse(display.get(), QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(5, 5),
            display->mapToGlobal(QPoint(5, 5)));
        QTRY_VERIFY(!display->isFullScreen());
        QVERIFY(!label1->isHidden());
        QVERIFY(!label2->isHidden());
        QTRY_COMPARE(display->size(), QSize(1280, 480));
        draw(1);
        QCOMPARE(label1->geometry(), QRect(0, 0, 640, 480));
        QCOMPARE(label2->geometry(), QRect(640, 0, 640, 480));
    }

    void singleViewDoubleClickGoesFullScreen()
    {
        display->show();
        QVERIFY(QTest::qWaitForWindowExposed(display.get()));
        sendMouse(display.get(), QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(10, 10),
            display->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(display->isFullScreen());
        QVERIFY(!label1->isHidden());
        // The full screen geometry, not the available one, since a full screen window also covers
        // panels.
        const QSize screen = display->screen()->geometry().size();
        QTRY_COMPARE(display->size(), screen);
        draw(1);
        QCOMPARE(label1->geometry(), QRect(QPoint(0, 0), screen));
        sendMouse(display.get(), QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(10, 10),
            display->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(!display->isFullScreen());
        QTRY_COMPARE(display->size(), QSize(640, 480));
    }

    void rightDoubleClickChangesNothing()
    {
        toDoubleView();
        display->show();
        QVERIFY(QTest::qWaitForWindowExposed(display.get()));
        sendMouse(display.get(), QEvent::MouseButtonDblClick, Qt::RightButton, QPoint(10, 10),
            display->mapToGlobal(QPoint(10, 10)));
        // There is no event to wait for when nothing should happen. Let the event loop run for a
        // moment, then check that the state is unchanged.
        QTest::qWait(50);
        QVERIFY(!display->isFullScreen());
        QVERIFY(!label1->isHidden());
        QVERIFY(!label2->isHidden());
    }

    void drag_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("right button") << int(Qt::RightButton);
        QTest::newRow("left button") << int(Qt::LeftButton);
        QTest::newRow("middle button") << int(Qt::MiddleButton);
    }

    void drag()
    {
        // This local hides the member of the same name for the rest of the test.
        QFETCH(int, button);
        const auto b = Qt::MouseButton(button);
        display->show();
        QVERIFY(QTest::qWaitForWindowExposed(display.get()));
        display->move(100, 120);
        // Wait until the window manager has placed the window; the positions below are counted
        // from here.
        QTRY_COMPARE(display->pos(), QPoint(100, 120));

        sendMouse(display.get(), QEvent::MouseButtonPress, b, QPoint(20, 20), QPoint(500, 500));
        // The global point moves by (30, 50) from the press at (500, 500), so the window goes from
        // (100, 120) to (130, 170).
        sendMouse(display.get(), QEvent::MouseMove, b, QPoint(50, 70), QPoint(530, 550));
        QTRY_COMPARE(display->pos(), QPoint(130, 170));
        // The distance is counted from the press, not from the previous move: (490, 510) is (-10,
        // 10) away, which gives (90, 130). The local points would give another y, so this step
        // also shows that global coordinates are used.
        sendMouse(display.get(), QEvent::MouseMove, b, QPoint(10, 10), QPoint(490, 510));
        QTRY_COMPARE(display->pos(), QPoint(90, 130));
        sendMouse(display.get(), QEvent::MouseButtonRelease, b, QPoint(10, 10), QPoint(490, 510));
        // After the release, even a far move must leave the window where it is.
        sendMouse(display.get(), QEvent::MouseMove, Qt::NoButton, QPoint(40, 40), QPoint(700, 700));
        QTest::qWait(50);
        QCOMPARE(display->pos(), QPoint(90, 130));
    }

    void noMoveBeforeAPress()
    {
        display->show();
        QVERIFY(QTest::qWaitForWindowExposed(display.get()));
        display->move(100, 120);
        QTRY_COMPARE(display->pos(), QPoint(100, 120));
        sendMouse(display.get(), QEvent::MouseMove, Qt::NoButton, QPoint(40, 40), QPoint(300, 300));
        // A second move is needed: a window that wrongly took the first one as its starting point
        // would only now shift, by (20, 50).
        sendMouse(display.get(), QEvent::MouseMove, Qt::NoButton, QPoint(60, 90), QPoint(320, 350));
        QTest::qWait(50);
        QCOMPARE(display->pos(), QPoint(100, 120));
    }

    void letterbox_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("wide picture, bars above and below") << QSize(640, 480) << QSize(1920, 1080) << QSize(640, 360);
        // Height is the limit: 480 * 480 / 640 = 360 columns.
        QTest::newRow("narrow picture, bars left and right") << QSize(640, 480) << QSize(480, 640) << QSize(360, 480);
        // The picture is smaller than the window, so this row also covers scaling up.
        QTest::newRow("same shape, no bars") << QSize(640, 480) << QSize(320, 240) << QSize(640, 480);
    }

    void letterbox()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, picture);
        QFETCH(QSize, shown);
        display->resize(window);
        draw(1, 2, picture.width(), picture.height(), 30);
        QCOMPARE(label1->geometry(), QRect(QPoint(0, 0), window));
        QCOMPARE(display->shownPicture(1).size(), shown);
        // As painted: the picture centred, the bars around it black.
        const QImage painted = label1->grab().toImage();
        QCOMPARE(painted.size(), window);
        // Where the centred picture should lie: at (0, 60) for the wide row, (140, 0) for the
        // narrow one and (0, 0) without bars.
        const QRect at(QPoint((window.width() - shown.width()) / 2, (window.height() - shown.height()) / 2), shown);
        QCOMPARE(QColor(painted.pixel(at.topLeft() + QPoint(3, 3))), QColor(Qt::red));
        QCOMPARE(QColor(painted.pixel(at.bottomRight() - QPoint(3, 3))), QColor(Qt::white));
        // The window's outer corners are in the bars except in the row without bars, where the
        // picture covers them and the check is skipped.
        for (const QPoint &p : { QPoint(0, 0), QPoint(window.width() - 1, window.height() - 1) })
            if (!at.contains(p))
                QCOMPARE(QColor(painted.pixel(p)), QColor(Qt::black));
        QCOMPARE(display->palette().color(QPalette::Window), QColor(Qt::black));
    }

    // A new picture of the same size repaints the picture's own rectangle and nothing else: no bars,
    // no window background beneath the label.
    void newPictureRepaintsOnlyItself()
    {
        display->show();
        QVERIFY(QTest::qWaitForWindowExposed(display.get()));
        draw(1, 2, 1280, 720, 25);
        // Let the painting of the first show and the first picture finish, so that the recorders
        // see only what follows.
        QTest::qWait(100);
        PaintRecorder onLabel(label1), onWindow(display.get());
        draw(1, 2, 1280, 720, 25);
        QTRY_COMPARE(onLabel.regions.size(), 1);
        // One paint has arrived; wait a little longer to catch a second one that should not come.
        QTest::qWait(50);
        QCOMPARE(onLabel.regions.size(), 1);
        // The picture's rectangle in the label: 640x360 below a bar of 60 rows.
        QCOMPARE(onLabel.regions[0], QRegion(0, 60, 640, 360));
        // Qt paints the parent beneath a child that is not opaque, so no paint event on the window
        // means the label covers its area itself.
        QCOMPARE(onWindow.regions.size(), 0);
        // A picture of another shape moves the bars: the whole label is painted once.
        draw(1, 2, 640, 480, 25);
        QTRY_COMPARE(onLabel.regions.size(), 2);
        QCOMPARE(onLabel.regions[1], QRegion(0, 0, 640, 480));
        QCOMPARE(onWindow.regions.size(), 0);
    }

    // Window managers refuse full screen to a tool window: it goes full screen as a plain window
    // and is a tool window again afterwards, where it was.
    void fullScreenAsPlainWindowAndBack()
    {
        display->show();
        QVERIFY(QTest::qWaitForWindowExposed(display.get()));
        display->move(100, 120);
        QTRY_COMPARE(display->pos(), QPoint(100, 120));
        // Taken once the move has settled. geometry() holds position and size, and both must
        // return after full screen.
        const QRect before = display->geometry();
        sendMouse(display.get(), QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(10, 10),
            display->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(display->isFullScreen());
        // The mask strips the hint flags and leaves the bare window type, so this is an exact
        // match.
        QCOMPARE(display->windowFlags() & Qt::WindowType_Mask, Qt::Window);
        // Qt hides a widget when its window flags change, so the window has to be shown again
        // after each change of type; the same is checked on the way back.
        QVERIFY(display->isVisible());
        sendMouse(display.get(), QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(10, 10),
            display->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(!display->isFullScreen());
        QVERIFY(display->windowFlags() & Qt::Tool);
        QVERIFY(display->isVisible());
        QTRY_COMPARE(display->geometry(), before);
    }

    // "Double view" (Ctrl+D) runs the view button's switch and shows its state; "Full screen"
    // (F11) goes to full screen and back; a right click that does not drag opens the menu of both.
    void menuAndShortcuts()
    {
        QAction *doubleView = display->doubleViewAction();
        QAction *fullScreen = display->fullScreenAction();
        QCOMPARE(doubleView->objectName(), QStringLiteral("actionDoubleView"));
        QCOMPARE(doubleView->text(), QStringLiteral("Double view"));
        QCOMPARE(doubleView->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
        QCOMPARE(fullScreen->text(), QStringLiteral("Full screen"));
        QCOMPARE(fullScreen->shortcut(), QKeySequence(Qt::Key_F11));
        QCOMPARE(display->contextMenu()->actions(), (QList<QAction *> { doubleView, fullScreen }));
        // Shortcuts work through the widgets an action is added to. With the actions on the window
        // itself they work while the menu is closed.
        QVERIFY(display->actions().contains(doubleView) && display->actions().contains(fullScreen));

        display->show();
        QVERIFY(QTest::qWaitForWindowExposed(display.get()));
        display->activateWindow();
        // A window shortcut fires only in the active window, so wait for activation before sending
        // keys.
        QTRY_VERIFY(display->isActiveWindow());
        QTest::keyClick(display.get(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(button->text(), QString("single"));
        QVERIFY(doubleView->isChecked());
        // Twice as wide, or as wide as the screen lets it be, keeping that shape, wholly on it.
        const QRect screen = display->screen()->availableGeometry();
        QTRY_VERIFY(display->width() > 640);
        // Cross-multiplied test for the 1280:480 shape, which avoids division. The slack of 2 *
        // 1280 allows the height to be two rows off.
        QVERIFY(qAbs(display->width() * 480 - display->height() * 1280) <= 2 * 1280);
        QTRY_VERIFY2(screen.contains(display->frameGeometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(display->x())
                           .arg(display->y())
                           .arg(display->width())
                           .arg(display->height())));
        // The full 1280 columns are expected exactly when the screen has at least 1284 available;
        // otherwise the window must be narrower.
        QCOMPARE(display->width() == 1280, screen.width() >= 1280 + 4);
        draw(2);
        QVERIFY(!display->shownPicture(2).isNull()); // the second channel shows
        // Triggering the action must do the same as a click: the button's text and the action's
        // check mark change together.
        doubleView->trigger();
        QCOMPARE(button->text(), QString("double"));
        QVERIFY(!doubleView->isChecked());
        QTRY_VERIFY(display->width() < 640);

        QTest::keyClick(display.get(), Qt::Key_F11);
        QTRY_VERIFY(display->isFullScreen());
        QVERIFY(fullScreen->isChecked());
        fullScreen->trigger();
        QTRY_VERIFY(!display->isFullScreen());
        QVERIFY(!fullScreen->isChecked());
        QVERIFY(display->windowFlags() & Qt::Tool);

        QMenu *menu = display->contextMenu();
        const QPoint at(30, 30);
        sendMouse(display.get(), QEvent::MouseButtonPress, Qt::RightButton, at, display->mapToGlobal(at));
        sendMouse(display.get(), QEvent::MouseButtonRelease, Qt::RightButton, at, display->mapToGlobal(at));
        QTRY_VERIFY(menu->isVisible());
        // Close the menu, so that the check after the drag starts from a hidden one.
        menu->hide();
        // A right drag moves the window and opens nothing.
        const QPoint far(130, 90);
        sendMouse(display.get(), QEvent::MouseButtonPress, Qt::RightButton, at, display->mapToGlobal(at));
        // No move event comes between press and release, so the release position alone must be
        // enough to tell a drag from a click.
        sendMouse(display.get(), QEvent::MouseButtonRelease, Qt::RightButton, far, display->mapToGlobal(far));
        QTest::qWait(50);
        QVERIFY(!menu->isVisible());
    }

    void escapeLeavesFullScreen()
    {
        toDoubleView();
        display->show();
        QVERIFY(QTest::qWaitForWindowExposed(display.get()));
        // x = 10 is in the left half, so the first label fills the screen and the second is hidden
        // until Escape brings both back.
        sendMouse(display.get(), QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(10, 10),
            display->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(display->isFullScreen());
        QVERIFY(label2->isHidden());
        // The first Escape must only leave full screen; the window stays visible and returns to
        // the double view's size.
        QTest::keyClick(display.get(), Qt::Key_Escape);
        QTRY_VERIFY(!display->isFullScreen());
        QVERIFY(display->isVisible());
        QVERIFY(!label1->isHidden());
        QVERIFY(!label2->isHidden());
        QTRY_COMPARE(display->size(), QSize(1280, 480));
        // Escape on the normal window keeps a dialog's meaning: it closes (hides) the window.
        QTest::keyClick(display.get(), Qt::Key_Escape);
        QTRY_VERIFY(display->isHidden());
    }
};

// Creates the application object that widgets need and runs the class. The .moc include must come
// after the class, because Q_OBJECT is used in a source file and its generated code needs the full
// definition.
QTEST_MAIN(TestVideoDisplay)
#include "test_videodisplay.moc"
