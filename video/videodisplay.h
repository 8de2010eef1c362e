// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef VIDEODISPLAY_H
#define VIDEODISPLAY_H

#include "displaytarget.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class VideoSurface;

namespace Ui {
class VideoDisplay;
}

// The live video window.
class VideoDisplay : public QDialog {
    Q_OBJECT

public:
    explicit VideoDisplay(QWidget *parent = nullptr);
    ~VideoDisplay() override;

    // Sizes and pixel format the decoders produce for this window; follows every change of view or size.
    const DisplayTarget *displayTarget() const { return &target; }

    // Said after the stream in the title (a recording's progress); empty: the title alone.
    void setTitleNote(const QString &note);
    // A frame no decoder draws (H.264): a notice in its label instead of the last picture, which
    // says whether the stream is being recorded.
    void showUndecodable(int index, int format, int w, int h, int fps, bool recording);
    // The picture a channel's label shows now; null when it shows none.
    QImage shownPicture(int index) const;

    // "Double view" (Ctrl+D): both channels side by side, or channel 1 alone; the main window's
    // menu holds it too and enables it while connected.
    QAction *doubleViewAction() const { return doubleViewAct; }
    // "Full screen" (F11); Esc also leaves it.
    QAction *fullScreenAction() const { return fullScreenAct; }
    // The menu a right click on the window opens.
    QMenu *contextMenu() const { return menu; }

public slots:
    void Display_draw(QImage *image, int index, int format, int w, int h, int fps);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void on_pushButton_clicked();

private:
    // Where the picture of a channel goes in the current view; empty when the view does not show it.
    QRect labelRect(int index) const;
    // The size a channel's picture is shown at: its stream's shape fitted into its label.
    QSize pictureSize(int index) const;
    void publishTargets();
    void showPicture(VideoSurface *label, QImage &image, QSize size);
    static void placeLabel(QLabel *label, const QRect &rect);

    // Window managers refuse full screen to tool windows: it is entered as a plain window.
    void enterFullScreen();
    void leaveFullScreen();
    // First show: where the operator last left it, else beside the main window without covering it.
    void placeFirstTime();
    void savePlace() const;
    void setupActions();
    // The view switch of the (hidden) view button, then the window kept on its screen.
    void switchView();
    // Where `wanted` would leave the screen or cover the main window: beside the main window again.
    void keepOnScreen(const QSize &wanted);
    void setStreamTitle(int format, int w, int h, int fps);
    void applyTitle();

    Ui::VideoDisplay *ui;
    DisplayTarget target;
    QSize sourceSizes[DisplayTarget::kChannels];
    bool placed = false;
    bool switchingFlags = false;
    Qt::WindowFlags normalFlags;
    QRect normalGeometry;
    bool doubleView = false;
    int zoomedLabel = 0;
    bool dragging = false;
    QPoint pressGlobalPos;
    QPoint pressWindowPos;
    // Kept from one picture to the next: a format without a name leaves the last one in the title.
    QString formatName;
    QString streamTitle;
    struct TitleKey {
        int format = 0, w = 0, h = 0, fps = 0;
        bool operator==(const TitleKey &o) const { return format == o.format && w == o.w && h == o.h && fps == o.fps; }
    };
    TitleKey titleKey;
    QString titleNote;
    bool undecodableShown = false;
    QAction *doubleViewAct = nullptr;
    QAction *fullScreenAct = nullptr;
    QMenu *menu = nullptr;
    struct Painted {
        uint32_t stamp;
        double decodeMs;
    };
    std::vector<Painted> toLog; // pictures set on a label since the last paint, with OSTREL_PERF_LOG
};

#endif
