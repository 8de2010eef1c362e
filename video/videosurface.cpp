// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "videosurface.h"

#include <QPaintEvent>
#include <QPainter>

VideoSurface::VideoSurface(QWidget *parent)
    : QLabel(parent)
{
    // Every pixel is painted here, so neither the window's background nor anything behind the
    // label is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect VideoSurface::centred(QSize size) const
{
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void VideoSurface::setPicture(QImage &&image)
{
    const QRect before = placed;
    shown = std::move(image);
    placed = shown.isNull() ? QRect() : centred(shown.size());
    // The same place: the picture covers all that changed. Otherwise the bars move too.
    if (!placed.isEmpty() && placed == before)
        update(placed);
    else
        update();
}

void VideoSurface::clearPicture()
{
    shown = QImage();
    placed = QRect();
    update();
}

void VideoSurface::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (!shown.isNull())
        placed = centred(shown.size());
}

void VideoSurface::paintEvent(QPaintEvent *event)
{
    if (shown.isNull()) {
        {
            QPainter p(this);
            p.fillRect(event->rect(), Qt::black);
        }
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    // A copy, not a blend: the picture is opaque whatever its format says.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRegion dirty = event->region();
    if (dirty.intersects(placed))
        p.drawImage(placed.topLeft(), shown);
    for (const QRect &bar : dirty.subtracted(placed))
        p.fillRect(bar, Qt::black);
}
