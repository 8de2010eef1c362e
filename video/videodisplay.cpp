#include "videodisplay.h"
#include "ui_videodisplay.h"

#include "placement.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSettings>

namespace {

// Letterboxed: the picture keeps its shape, centred in the label on the window's black.
void showScaled(QLabel *label, const QImage &image, int w, int h)
{
    label->setPixmap(QPixmap::fromImage(image.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QSettings placeSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ostrel"), QStringLiteral("ostrel"));
}

const char kPlaceKey[] = "videoDisplay/geometry";

} // namespace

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
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    ui->label_Display->setAlignment(Qt::AlignCenter);
    ui->label_Display_2->setAlignment(Qt::AlignCenter);
}

VideoDisplay::~VideoDisplay()
{
    delete ui;
}

void VideoDisplay::Display_draw(QImage *image, int index, int format, int w, int h, int fps)
{
    if (!image)
        return;
    const int W = width();
    const int H = height();
    const int half = W / 2;

    if (doubleView) {
        if (zoomedLabel == 0) {
            ui->label_Display->setGeometry(0, 0, half, H);
            ui->label_Display_2->setGeometry(half, 0, half, H);
            if (index == 1)
                showScaled(ui->label_Display, *image, half, H);
            else if (index == 2)
                showScaled(ui->label_Display_2, *image, half, H);
        } else if (zoomedLabel == 1 && index == 1) {
            ui->label_Display->setGeometry(0, 0, W, H);
            showScaled(ui->label_Display, *image, W, H);
        } else if (zoomedLabel == 2 && index == 2) {
            ui->label_Display_2->setGeometry(0, 0, W, H);
            showScaled(ui->label_Display_2, *image, W, H);
        }
    } else {
        if (index != 1) {
            delete image;
            return;
        }
        ui->label_Display->setGeometry(0, 0, W, H);
        showScaled(ui->label_Display, *image, W, H);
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
        enterFullScreen();
    } else if (isFullScreen()) {
        leaveFullScreen();
    } else {
        enterFullScreen();
    }
}

void VideoDisplay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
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
    QList<QRect> screens;
    for (const QScreen *s : QGuiApplication::screens())
        screens.append(s->availableGeometry());
    const QRect saved = placeSettings().value(QLatin1String(kPlaceKey)).toRect();
    if (placement::onScreen(saved, screens)) {
        setGeometry(saved);
        return;
    }
    const QScreen *screen = anchor->screen();
    const QRect frame = anchor->frameGeometry();
    const QRect inner = anchor->geometry();
    const QMargins margins(
        inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QRect place = placement::beside(frame, screen ? screen->availableGeometry() : frame, size(), margins);
    if (!place.isEmpty())
        setGeometry(place);
}

void VideoDisplay::savePlace() const
{
    if (parentWidget())
        placeSettings().setValue(QLatin1String(kPlaceKey), isFullScreen() ? normalGeometry : geometry());
}
