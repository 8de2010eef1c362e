#ifndef VIDEODISPLAY_H
#define VIDEODISPLAY_H

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

namespace Ui {
class VideoDisplay;
}

// The live video window.
class VideoDisplay : public QDialog {
    Q_OBJECT

public:
    explicit VideoDisplay(QWidget *parent = nullptr);
    ~VideoDisplay() override;

public slots:
    void Display_draw(QImage *image, int index, int format, int w, int h, int fps);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void on_pushButton_clicked();

private:
    // Window managers refuse full screen to tool windows: it is entered as a plain window.
    void enterFullScreen();
    void leaveFullScreen();
    // First show: where the operator last left it, else beside the main window without covering it.
    void placeFirstTime();
    void savePlace() const;

    Ui::VideoDisplay *ui;
    bool placed = false;
    bool switchingFlags = false;
    Qt::WindowFlags normalFlags;
    QRect normalGeometry;
    bool doubleView = false;
    int zoomedLabel = 0;
    bool dragging = false;
    QPoint pressGlobalPos;
    QPoint pressWindowPos;
    QString formatName;
};

#endif
