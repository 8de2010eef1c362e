#ifndef VIDEODISPLAY_H
#define VIDEODISPLAY_H

#include <QDialog>
#include <QImage>
#include <QPoint>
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

private slots:
    void on_pushButton_clicked();

private:
    Ui::VideoDisplay *ui;
    bool doubleView = false;
    int zoomedLabel = 0;
    bool dragging = false;
    QPoint pressGlobalPos;
    QPoint pressWindowPos;
    QString formatName;
};

#endif
