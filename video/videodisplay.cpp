#include "videodisplay.h"
#include "ui_videodisplay.h"

#include "picturescale.h"

#include <QMouseEvent>
#include <QPixmap>

VideoDisplay::VideoDisplay(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::VideoDisplay)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool);
    doubleView = false;
    ui->pushButton->hide();
    lower();
    // The format a pixmap keeps without converting: pictures in it reach the screen as they are.
    target.setFormat(QPixmap(1, 1).toImage().format());
    publishTargets();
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

void VideoDisplay::publishTargets()
{
    for (int i = 0; i < DisplayTarget::kChannels; ++i)
        target.setSize(i, labelRect(i).size());
}

void VideoDisplay::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    publishTargets();
}

void VideoDisplay::showPicture(QLabel *label, QImage &image, QSize size)
{
    // Decoders deliver the label's size in the screen's format; only a picture decoded before the
    // last resize is squeezed here.
    if (image.size() != size)
        image = picturescale::nearest(image, size);
    label->setPixmap(QPixmap::fromImage(std::move(image)));
}

void VideoDisplay::Display_draw(QImage *image, int index, int format, int w, int h, int fps)
{
    if (!image)
        return;
    publishTargets();
    if (doubleView && zoomedLabel == 0) {
        ui->label_Display->setGeometry(labelRect(1));
        ui->label_Display_2->setGeometry(labelRect(2));
    }
    if (!doubleView && index != 1) {
        delete image;
        return;
    }
    const QRect rect = labelRect(index);
    if (!rect.isEmpty()) {
        QLabel *label = index == 1 ? ui->label_Display : ui->label_Display_2;
        label->setGeometry(rect);
        showPicture(label, *image, rect.size());
    }
    delete image;

    switch (format) {
    case 1:
        formatName = QStringLiteral("YUYV ");
        break;
    case 2:
        formatName = QStringLiteral("MJPEG ");
        break;
    case 3:
        formatName = QStringLiteral("H264 ");
        break;
    default:
        break;
    }
    setWindowTitle(QStringLiteral("video display:") + formatName + QString::number(w) + QStringLiteral("x")
        + QString::number(h) + QStringLiteral("  ") + QString::number(fps) + QStringLiteral("fps"));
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

void VideoDisplay::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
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
        showFullScreen();
    } else if (isFullScreen()) {
        zoomedLabel = 0;
        ui->label_Display->show();
        ui->label_Display_2->show();
        showNormal();
    } else {
        showFullScreen();
    }
    publishTargets();
}
