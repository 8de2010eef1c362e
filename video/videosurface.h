// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef VIDEOSURFACE_H
#define VIDEOSURFACE_H

#include <QImage>
#include <QLabel>
#include <QRect>

// A video label that paints its picture itself (GUI thread): opaque, the picture drawn as it is,
// centred, and only the bars around it filled. A new picture of the same size repaints only the
// picture's rectangle, so nothing beneath or beside it is painted again. Without a picture it is a
// plain label on black (a notice text).
class VideoSurface : public QLabel {
    Q_OBJECT

public:
    explicit VideoSurface(QWidget *parent = nullptr);

    // The picture to show from now on; drawn at its own size, centred in the label.
    void setPicture(QImage &&image);
    void clearPicture();
    const QImage &picture() const { return shown; }
    // Where the picture lies in the label; empty without one.
    QRect pictureRect() const { return placed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect centred(QSize size) const;

    QImage shown;
    QRect placed;
};

#endif
