// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "videodisplay.h"
#include "ui_videodisplay.h"

#include "appsettings.h"
#include "format_names.h"
#include "perflog.h"
#include "picturescale.h"
#include "placement.h"
#include "videosurface.h"
#include "windowframe.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

VideoDisplay::VideoDisplay(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::VideoDisplay)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool);
    doubleView = false;
    ui->pushButton->hide();
    lower();
    normalFlags = windowFlags();
    // Letterboxed: the picture keeps its shape, centred in its label on the window's black.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    black.setColor(QPalette::WindowText, Qt::white);
    ui->label_Display->setPalette(black);
    ui->label_Display_2->setPalette(black);
    ui->label_Display->setAlignment(Qt::AlignCenter);
    ui->label_Display_2->setAlignment(Qt::AlignCenter);
    // The labels paint opaquely; where they overlap (the single view) channel 1 is the one seen.
    ui->label_Display->raise();
    // The format a pixmap keeps without converting: pictures in it reach the screen as they are.
    target.setFormat(QPixmap(1, 1).toImage().format());
    publishTargets();
    setupActions();
}

void VideoDisplay::setupActions()
{
    doubleViewAct = new QAction(tr("Double view"), this);
    doubleViewAct->setObjectName(QStringLiteral("actionDoubleView"));
    doubleViewAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    doubleViewAct->setCheckable(true);
    connect(doubleViewAct, &QAction::triggered, this, &VideoDisplay::switchView);
    addAction(doubleViewAct);

    fullScreenAct = new QAction(tr("Full screen"), this);
    fullScreenAct->setObjectName(QStringLiteral("actionFullScreen"));
    fullScreenAct->setShortcut(QKeySequence(Qt::Key_F11));
    fullScreenAct->setCheckable(true);
    connect(fullScreenAct, &QAction::triggered, this, [this] {
        if (isFullScreen() || windowFlags() != normalFlags)
            leaveFullScreen();
        else
            enterFullScreen();
    });
    addAction(fullScreenAct);

    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menu_video"));
    menu->addAction(doubleViewAct);
    menu->addAction(fullScreenAct);
}

void VideoDisplay::switchView()
{
    const QSize before = size();
    on_pushButton_clicked();
    doubleViewAct->setChecked(doubleView);
    // The size the switch asked for; the window manager may not have applied it yet.
    keepOnScreen(doubleView ? QSize(2 * before.width(), before.height()) : QSize(before.width() / 2, before.height()));
}

void VideoDisplay::keepOnScreen(const QSize &wanted)
{
    const QScreen *s = screen();
    if (!isVisible() || isFullScreen() || windowFlags() != normalFlags || !s)
        return;
    const QRect area = s->availableGeometry();
    const QRect inner = geometry();
    const QMargins margins = placement::frameMargins(this);
    QWidget *anchor = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect anchorFrame = anchor ? placement::frameOf(anchor) : QRect();
    const QRect wantedFrame = QRect(inner.topLeft(), wanted).marginsAdded(margins);
    if (area.contains(wantedFrame) && !wantedFrame.intersects(anchorFrame))
        return;
    QRect place = anchor ? placement::beside(anchorFrame, area, wanted, margins) : QRect();
    if (place.isEmpty()) {
        place = QRect(
            inner.topLeft(), wanted.scaled(wanted.boundedTo(area.marginsRemoved(margins).size()), Qt::KeepAspectRatio));
        place.moveLeft(
            qBound(area.left() + margins.left(), place.left(), area.right() - margins.right() - place.width() + 1));
        place.moveTop(
            qBound(area.top() + margins.top(), place.top(), area.bottom() - margins.bottom() - place.height() + 1));
    }
    setGeometry(place);
}

VideoDisplay::~VideoDisplay()
{
    delete ui;
}

QRect VideoDisplay::labelRect(int index) const
{
    const int W = width();
    const int H = height();
    const int half = W / 2;
    if (!doubleView)
        return index == 1 ? QRect(0, 0, W, H) : QRect();
    if (zoomedLabel == 0)
        return index == 1 ? QRect(0, 0, half, H) : index == 2 ? QRect(half, 0, half, H) : QRect();
    return index == zoomedLabel ? QRect(0, 0, W, H) : QRect();
}

QSize VideoDisplay::pictureSize(int index) const
{
    const QSize box = labelRect(index).size();
    const QSize source = index >= 0 && index < DisplayTarget::kChannels ? sourceSizes[index] : QSize();
    // Letterboxed: the picture keeps the stream's shape inside its label.
    if (box.isEmpty() || source.isEmpty())
        return box;
    return source.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

void VideoDisplay::publishTargets()
{
    for (int i = 0; i < DisplayTarget::kChannels; ++i)
        target.setSize(i, pictureSize(i));
}

// The window's paint pass (children painted and flushed to the screen) is what a shown picture
// waits for; with the perf log on it is timed here.
bool VideoDisplay::event(QEvent *event)
{
    if (event->type() != QEvent::UpdateRequest || toLog.empty())
        return QDialog::event(event);
    const double started = perflog::nowMs();
    const bool handled = QDialog::event(event);
    const double ended = perflog::nowMs();
    for (const Painted &p : toLog)
        perflog::write(p.stamp, p.decodeMs, ended - started, ended);
    toLog.clear();
    return handled;
}

void VideoDisplay::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    publishTargets();
}

void VideoDisplay::showPicture(VideoSurface *label, QImage &image, QSize size)
{
    // Decoders deliver the picture at this size in the screen's format; only a picture decoded
    // before the last change of size or stream is scaled here.
    uint32_t stamp = 0;
    double decodeMs = 0;
    if (perflog::enabled() && perflog::stampOf(image, stamp, decodeMs))
        toLog.push_back({ stamp, decodeMs });
    if (image.size() != size)
        image = picturescale::nearest(image, size);
    if (undecodableShown)
        label->setText(QString());
    label->setPicture(std::move(image));
}

QImage VideoDisplay::shownPicture(int index) const
{
    if (index == 1)
        return ui->label_Display->picture();
    if (index == 2)
        return ui->label_Display_2->picture();
    return QImage();
}

// Called for every picture: only what changed is touched, so the GUI thread's work per picture is
// the paint of the picture itself.
void VideoDisplay::Display_draw(QImage *image, int index, int format, int w, int h, int fps)
{
    if (!image)
        return;
    if (index >= 0 && index < DisplayTarget::kChannels && sourceSizes[index] != QSize(w, h)) {
        sourceSizes[index] = QSize(w, h);
        publishTargets();
    }
    if (doubleView && zoomedLabel == 0) {
        placeLabel(ui->label_Display, labelRect(1));
        placeLabel(ui->label_Display_2, labelRect(2));
    }
    if (!doubleView && index != 1) {
        delete image;
        return;
    }
    const QRect rect = labelRect(index);
    if (!rect.isEmpty()) {
        VideoSurface *label = index == 1 ? ui->label_Display : ui->label_Display_2;
        placeLabel(label, rect);
        showPicture(label, *image, pictureSize(index));
    }
    delete image;
    undecodableShown = false;
    setStreamTitle(format, w, h, fps);
}

void VideoDisplay::placeLabel(QLabel *label, const QRect &rect)
{
    if (label->geometry() != rect)
        label->setGeometry(rect);
}

void VideoDisplay::setStreamTitle(int format, int w, int h, int fps)
{
    const TitleKey key { format, w, h, fps };
    if (!streamTitle.isEmpty() && key == titleKey)
        return; // the same stream: the same title
    titleKey = key;
    if (const char *name = zoq_format_name(format))
        formatName = QLatin1String(name) + QLatin1Char(' ');
    streamTitle = tr("video display:") + formatName + QString::number(w) + QStringLiteral("x") + QString::number(h)
        + QStringLiteral("  ") + QString::number(fps) + QStringLiteral("fps");
    applyTitle();
}

void VideoDisplay::applyTitle()
{
    if (streamTitle.isEmpty())
        return;
    setWindowTitle(titleNote.isEmpty() ? streamTitle : streamTitle + QStringLiteral("  -  ") + titleNote);
}

void VideoDisplay::setTitleNote(const QString &note)
{
    titleNote = note;
    applyTitle();
}

void VideoDisplay::showUndecodable(int index, int format, int w, int h, int fps, bool recording)
{
    const QRect rect = labelRect(index);
    const QString notice = recording ? tr("H.264: not displayed, being recorded") : tr("H.264: not displayed");
    VideoSurface *label = index == 1 ? ui->label_Display : ui->label_Display_2;
    if (!rect.isEmpty() && (!undecodableShown || label->text() != notice)) {
        placeLabel(label, rect);
        label->clearPicture();
        label->setText(notice);
        undecodableShown = true;
    }
    setStreamTitle(format, w, h, fps);
}

void VideoDisplay::on_pushButton_clicked()
{
    const int W = width();
    const int H = height();
    if (ui->pushButton->text() == QLatin1String("double")) {
        ui->pushButton->setText(QStringLiteral("single"));
        doubleView = true;
        zoomedLabel = 0;
        resize(2 * W, H);
    } else {
        doubleView = false;
        ui->pushButton->setText(QStringLiteral("double"));
        resize(W / 2, H);
    }
    publishTargets();
}

void VideoDisplay::mousePressEvent(QMouseEvent *event)
{
    pressGlobalPos = event->globalPosition().toPoint();
    pressWindowPos = pos();
    dragging = true;
}

void VideoDisplay::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    // A right click that did not drag the window opens its menu; a right drag only moves it.
    const QPoint travel = event->globalPosition().toPoint() - pressGlobalPos;
    if (event->button() == Qt::RightButton && travel.manhattanLength() < QApplication::startDragDistance())
        menu->popup(event->globalPosition().toPoint());
}

void VideoDisplay::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging)
        move(pressWindowPos + (event->globalPosition().toPoint() - pressGlobalPos));
}

void VideoDisplay::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!isFullScreen() && doubleView) {
        const QRect own(0, 0, ui->label_Display->width(), ui->label_Display->height());
        if (own.contains(event->position().toPoint())) {
            ui->label_Display_2->hide();
            zoomedLabel = 1;
        } else {
            zoomedLabel = 2;
            ui->label_Display->hide();
        }
        enterFullScreen();
    } else if (isFullScreen()) {
        leaveFullScreen();
    } else {
        enterFullScreen();
    }
}

void VideoDisplay::keyPressEvent(QKeyEvent *event)
{
    // Also when no window manager confirmed full screen: the window is still out of its tool state.
    if (event->key() == Qt::Key_Escape && (isFullScreen() || windowFlags() != normalFlags)) {
        leaveFullScreen();
        return;
    }
    QDialog::keyPressEvent(event);
}

void VideoDisplay::enterFullScreen()
{
    normalGeometry = geometry();
    normalFlags = windowFlags();
    switchingFlags = true;
    setWindowFlags((normalFlags & ~Qt::WindowType_Mask) | Qt::Window);
    switchingFlags = false;
    showFullScreen();
    fullScreenAct->setChecked(true);
    publishTargets();
}

void VideoDisplay::leaveFullScreen()
{
    zoomedLabel = 0;
    ui->label_Display->show();
    ui->label_Display_2->show();
    switchingFlags = true;
    setWindowFlags(normalFlags);
    switchingFlags = false;
    showNormal();
    setGeometry(normalGeometry);
    fullScreenAct->setChecked(false);
    publishTargets();
}

void VideoDisplay::showEvent(QShowEvent *event)
{
    if (!placed)
        placeFirstTime();
    QDialog::showEvent(event);
}

void VideoDisplay::hideEvent(QHideEvent *event)
{
    // A change of window flags hides the window too; that is no place the operator chose.
    if (placed && !switchingFlags)
        savePlace();
    QDialog::hideEvent(event);
}

void VideoDisplay::placeFirstTime()
{
    placed = true;
    // A window without a main window is placed by whoever shows it.
    QWidget *anchor = parentWidget() ? parentWidget()->window() : nullptr;
    if (!anchor)
        return;
    const QRect frame = placement::frameOf(anchor);
    const QMargins margins = placement::frameMargins(this);
    QList<QRect> screens;
    for (const QScreen *s : QGuiApplication::screens())
        screens.append(s->availableGeometry());
    // Where the operator left it, if that is still wholly on a screen and clear of the main window.
    const QRect saved = appsettings::store().value(QLatin1String(appsettings::kVideoPlace)).toRect();
    if (saved.isValid() && placement::onScreen(saved.marginsAdded(margins), screens)
        && !saved.marginsAdded(margins).intersects(frame)) {
        setGeometry(saved);
        return;
    }
    const QScreen *screen = anchor->screen();
    const QRect place = placement::beside(frame, screen ? screen->availableGeometry() : frame, size(), margins);
    if (!place.isEmpty())
        setGeometry(place);
}

void VideoDisplay::savePlace() const
{
    if (!parentWidget())
        return;
    // Every run starts in the single view: keep the width that view had.
    QRect place = isFullScreen() ? normalGeometry : geometry();
    if (doubleView)
        place.setWidth(place.width() / 2);
    appsettings::store().setValue(QLatin1String(appsettings::kVideoPlace), place);
}
