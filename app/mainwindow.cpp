#include "mainwindow.h"

#include <QCoreApplication>

#include "ui_mainwindow.h"

#include "advanced_ctrl.h"
#include "bufferplayback.h"
#include "cmd_sender.h"
#include "gpio_ctrl.h"
#include "i2c_ctrl.h"
#include "imagedecoder.h"
#include "recvthread.h"
#include "serial_ctrl.h"
#include "video_ctrl.h"
#include "videoability_view.h"
#include "videodisplay.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QMouseEvent>
#include <QThread>
#include <QUrl>

#include <cstring>

const char *const kMakerSiteUrl = "http://www.example.com/";

namespace {

// The two combo-box slots keep their Qt 4 names and are connected by hand, so the by-name binding
// has no signal for them; its warning about exactly these two is dropped while the form is built.
QtMessageHandler formBuildPreviousHandler = nullptr;

void formBuildMessageFilter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("connectSlotsByName"))
        && (message.contains(QLatin1String("on_comboBox_format_activated(QString)"))
            || message.contains(QLatin1String("on_comboBox_resolu_activated(QString)"))))
        return;
    if (formBuildPreviousHandler)
        formBuildPreviousHandler(type, context, message);
}

const char kSnapFolder[] = "./snap/";
const char kBatchFolder[] = "./batchsnap/";
const char kRecordFolder[] = "./record/";

// Both halves of a resolution code are unsigned 16-bit numbers.
uint32_t widthOf(ResolutionCode code)
{
    return (static_cast<uint32_t>(code) >> 16) & 0xFFFFu;
}
uint32_t heightOf(ResolutionCode code)
{
    return static_cast<uint32_t>(code) & 0xFFFFu;
}

QString sizeText(ResolutionCode code)
{
    return QString::number(widthOf(code)) + 'x' + QString::number(heightOf(code));
}

QString formatName(int format)
{
    switch (format) {
    case ZOQ_FORMAT_YUYV:
        return QStringLiteral("YUYV");
    case ZOQ_FORMAT_MJPEG:
        return QStringLiteral("MJPEG");
    case ZOQ_FORMAT_H264:
        return QStringLiteral("H264");
    default:
        return QStringLiteral("unknown");
    }
}

void makeFolder(const QString &folder)
{
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
}

// Reads the camera's settings into `param`; a failed read leaves it as it was.
void readParam(DeviceHandle h, VideoParamInfo &param)
{
    VideoParamInfo fresh {};
    if (ZOQ_HOX_Video_GetParam(h, &fresh) == 0)
        param = fresh;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    formBuildPreviousHandler = qInstallMessageHandler(formBuildMessageFilter);
    ui->setupUi(this);
    qInstallMessageHandler(formBuildPreviousHandler);
    setFixedSize(640, 270);
    // Qt 6 has no activated(QString); keep the slots and feed them the activated text.
    connect(ui->comboBox_format, &QComboBox::textActivated, this, &MainWindow::on_comboBox_format_activated);
    connect(ui->comboBox_resolu, &QComboBox::textActivated, this, &MainWindow::on_comboBox_resolu_activated);

    connected = false;

    const QSize lamp = ui->label_connstate_led->size();
    connectedLamp.load(QStringLiteral(":/connect.png"));
    connectedLamp = connectedLamp.scaled(lamp, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    disconnectedLamp.load(QStringLiteral(":/disconnect.png"));
    disconnectedLamp = disconnectedLamp.scaled(lamp, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    display = nullptr;
    handle.store(0);
    audioOn = false;

    player = new bufferPlayback(8000, 16, 2);

    setWindowTitle(QStringLiteral("Ostrel"));
    ui->label_title->setText(windowTitle());

    QPixmap logo(QStringLiteral(":/logo.png"));
    if (!logo.isNull())
        logo = logo.scaled(ui->label_window_pic->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    ui->label_window_pic->setPixmap(logo);

    display = new VideoDisplay(this);
    display->hide();
    display->setGeometry(x(), 50, 640, 480);

    vctrlDialog = new video_ctrl(this);
    vctrlDialog->hide();
    serialCtrl = new Serial_Ctrl(this);
    serialCtrl->hide();
    gpioCtrl = new Gpio_Ctrl(this);
    gpioCtrl->hide();
    advancedCtrl = new Advanced_ctrl(this);
    advancedCtrl->hide();
    abilityViewer = new VideoAbiltiy_view(this);
    abilityViewer->hide();
    i2cCtrl = new I2C_Ctrl(this);
    i2cCtrl->hide();

    pollRunning.store(true);
    recvThread = new RecvThread(this);
    recvThread->start();

    connect(this, &MainWindow::Recv_Process_Signal, this, &MainWindow::Recv_Process);

    qRegisterMetaType<CommandRequest>("CommandRequest");
    qRegisterMetaType<ZOQ_VIDEO_FRAME_S *>("ZOQ_VIDEO_FRAME_S*");
    qRegisterMetaType<QImage *>("QImage*");
    cmdSender = new CMD_Sender(this);
    cmdThread = new QThread(this);
    cmdSender->moveToThread(cmdThread);
    cmdThread->start();
    connect(this, &MainWindow::sendt_cmd_signal, cmdSender, &CMD_Sender::sendt_cmd_slot);
    connect(this, &MainWindow::sendt_response_signal, this, &MainWindow::sendt_response_slot);

    decoder1 = new ImageDecoder();
    decoderThread1 = new QThread(this);
    decoder1->moveToThread(decoderThread1);
    decoderThread1->start();
    connect(decoder1, &ImageDecoder::imagetoDisplay, display, &VideoDisplay::Display_draw);
    decoder2 = new ImageDecoder();
    decoderThread2 = new QThread(this);
    decoder2->moveToThread(decoderThread2);
    decoderThread2->start();
    connect(decoder2, &ImageDecoder::imagetoDisplay, display, &VideoDisplay::Display_draw);

    connect(this, &MainWindow::imageDecode_signal1, decoder1, &ImageDecoder::imageDecode);
    connect(this, &MainWindow::imageDecode_signal2, decoder2, &ImageDecoder::imageDecode);

    resetVideoPanel();
    resetStatistics();
    disable_all();

    batchCapture = false;
    recording = false;

    ZOQ_HOX_ScanDevice_Init(2);

    setupDeviceTable();
    connect(&devscanTimer, &QTimer::timeout, this, &MainWindow::Devscan_timer_timeout);
    devscanTimer.start(500);

    connect(ui->hs_fps, &QSlider::sliderMoved, ui->spinBox_fps, &QSpinBox::setValue);

    ui->groupBox_realparam->hide();
    ui->groupBox_Advanced->hide();
    ui->pushButton_Web->hide();
    ui->pushButton_Web_2->hide();
}

MainWindow::~MainWindow()
{
    if (connected)
        ZOQ_HOX_Disconnect(handle.load());

    decoderThread1->quit();
    decoderThread1->wait();
    delete decoderThread1;
    delete decoder1;
    decoderThread2->quit();
    decoderThread2->wait();
    delete decoderThread2;
    delete decoder2;
    // Pictures already sent by the decoders belong to the display, which frees them as it draws.
    QCoreApplication::sendPostedEvents(display, QEvent::MetaCall);

    cmdThread->quit();
    cmdThread->wait();
    delete cmdThread;
    delete cmdSender;

    audioOn = false;
    delete player;
    player = nullptr;

    videoOn = false;
    pollRunning.store(false);
    recvThread->quit();
    recvThread->wait();
    delete recvThread;

    disable_all();

    delete vctrlDialog;
    delete serialCtrl;
    delete gpioCtrl;
    delete advancedCtrl;
    delete abilityViewer;
    delete i2cCtrl;

    delete ui;
}

// ---- poll thread --------------------------------------------------------------------------

void MainWindow::RecvThread_CallBack()
{
    qDebug().noquote() << QStringLiteral(" ============== RecvThread_CallBack enter %1 =============== ")
                              .arg(QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16));
    while (pollRunning.load()) {
        const DeviceHandle h = handle.load();
        if (h == 0) {
            QThread::msleep(100);
            continue;
        }
        int type = 0;
        const int status = ZOQ_HOX_Poll(h, &type, 0, 250);
        if (status == 0) {
            emit Recv_Process_Signal(type, 0);
            continue;
        }
        if (status == ZOQ_ERR_REMOTE_DISCONNECT) {
            // Connected or not is known only on the GUI thread; it picks connect or disconnect there.
            QMetaObject::invokeMethod(this, &MainWindow::connectButtonAction, Qt::QueuedConnection);
            continue;
        }
        QThread::msleep(100);
    }
    qDebug().noquote() << QStringLiteral(" ============== RecvThread_CallBack exit ===============  ");
}

// ---- dispatch (GUI thread) ----------------------------------------------------------------

void MainWindow::Recv_Process(int type, int)
{
    const DeviceHandle h = handle.load();
    switch (type) {
    case POLL_VIDEO_FRAME:
        handleVideoFrame();
        break;
    case POLL_PICTURE: {
        ZOQ_VIDEO_FRAME_S *picture = nullptr;
        if (ZOQ_HOX_Video_RequestPicData(h, &picture) != 0 || !picture)
            return;
        const QByteArray size = sizeText(picture->resolution).toLatin1();
        savePicture(kSnapFolder, picture->timestamp, picture->format, picture->data, picture->length, size.constData());
        ZOQ_HOX_Video_ReleaseVideoData(h, picture);
        break;
    }
    case POLL_AUDIO: {
        AudioPacket *packet = nullptr;
        if (ZOQ_HOX_Audio_RequestData(h, &packet) != 0 || !packet)
            return;
        player->writeAudio(packet->data, static_cast<int>(packet->length));
        ZOQ_HOX_Audio_ReleaseData(h, packet);
        break;
    }
    case POLL_SERIAL_DATA: {
        unsigned char *bytes = nullptr;
        int count = 0;
        if (ZOQ_HOX_Serial_RequestData(h, &bytes, &count) != 0 || !bytes)
            return;
        serialCtrl->serial_recv_show(bytes, count);
        ZOQ_HOX_Serial_ReleaseData(h, bytes);
        break;
    }
    case POLL_ABILITY_CHANGED:
        abilityViewer->ability_refresh();
        refreshVideoPanel();
        break;
    case POLL_PARAM_CHANGED:
        refreshVideoPanel();
        break;
    case POLL_VCTRL_CHANGED:
        vctrlDialog->vctrl_refresh();
        break;
    case POLL_SERIAL_PARAM_CHANGED:
        serialCtrl->serial_refresh();
        break;
    case POLL_GPIO_CHANGED:
        gpioCtrl->gpio_get();
        break;
    default:
        break;
    }
}

void MainWindow::handleVideoFrame()
{
    const DeviceHandle h = handle.load();
    ZOQ_VIDEO_FRAME_S *frame = nullptr;
    if (ZOQ_HOX_Video_RequestVideoData(h, &frame) != 0 || !frame)
        return;
    if (!display->isVisible() && videoOn)
        display->show();
    updateStatistics(frame);
    if (batchCapture) {
        const QByteArray size = sizeText(frame->resolution).toLatin1();
        savePicture(kBatchFolder, frame->timestamp, frame->format, frame->data, frame->length, size.constData());
    }
    if (recording && frame->format == ZOQ_FORMAT_MJPEG)
        ZOQ_HOX_Mjpeg2Avi_PutData(h, frame->data, frame->length);
    // The raw H.264 payloads, concatenated, are a playable elementary stream.
    if (recording && frame->format == ZOQ_FORMAT_H264 && h264File && h264File->isOpen())
        h264File->write(reinterpret_cast<const char *>(frame->data), frame->length);
    switch (frame->channel) {
    case 0:
    case 1:
        emit imageDecode_signal1(h, frame);
        break;
    case 2:
        emit imageDecode_signal2(h, frame);
        break;
    default:
        ZOQ_HOX_Video_ReleaseVideoData(h, frame);
        break;
    }
}

// ---- commands ---------------------------------------------------------------------------

void MainWindow::request(const CommandRequest &r)
{
    emit sendt_cmd_signal(r);
}

void MainWindow::request(int cmd)
{
    CommandRequest r;
    r.cmd = cmd;
    request(r);
}

void MainWindow::connectButtonAction()
{
    CommandRequest r;
    r.cmd = connected ? CMD_DISCONNECT : CMD_CONNECT;
    r.ip = ui->lineEdit_IP->text();
    request(r);
    ui->pushButton_Connect->setEnabled(false);
}

void MainWindow::startVideoAction()
{
    request(videoOn ? CMD_VIDEO_STOP : CMD_VIDEO_START);
    ui->pushButton_Sample->setEnabled(false);
}

void MainWindow::on_pushButton_Connect_clicked()
{
    connectButtonAction();
}

void MainWindow::on_pushButton_Sample_clicked()
{
    startVideoAction();
}

void MainWindow::on_pushButton_diglog_audio_clicked()
{
    request(audioOn ? CMD_AUDIO_STOP : CMD_AUDIO_START);
    ui->pushButton_diglog_audio->setEnabled(false);
}

void MainWindow::on_comboBox_format_activated(const QString &)
{
    CommandRequest r;
    r.cmd = CMD_SET_FORMAT;
    const int index = ui->comboBox_format->currentIndex();
    if (index >= 0 && index < ZOQ_MAX_FORMATS)
        r.format = ability.formats[index].format;
    request(r);
    ui->comboBox_format->setEnabled(false);
}

void MainWindow::on_comboBox_resolu_activated(const QString &text)
{
    CommandRequest r;
    r.cmd = CMD_SET_RESOLUTION;
    const QStringList parts = text.split('x');
    r.width = parts.value(0).toInt();
    r.height = parts.value(1).toInt();
    request(r);
    ui->comboBox_resolu->setEnabled(false);
}

void MainWindow::on_hs_fps_sliderReleased()
{
    CommandRequest r;
    r.cmd = CMD_SET_FPS;
    r.fps = ui->spinBox_fps->value();
    request(r);
    ui->hs_fps->setEnabled(false);
}

void MainWindow::on_pushButton_snap_clicked()
{
    request(CMD_SNAPSHOT);
    ui->pushButton_snap->setEnabled(false);
}

void MainWindow::on_pushButton_snapresolu_clicked()
{
    CommandRequest r;
    r.cmd = CMD_SNAPSHOT_RESOLU;
    r.resolution = maxResolution;
    request(r);
    ui->pushButton_snapresolu->setEnabled(false);
}

QString MainWindow::error_text(int ret)
{
    switch (ret) {
    case ZOQ_ERR_REMOTE_DISCONNECT:
        return QStringLiteral("Remote disconnect  ");
    case ZOQ_ERR_CONNECTION:
        return QStringLiteral("Connection error, please check the device and network  ");
    case ZOQ_ERR_TIMEOUT:
        return QStringLiteral("Operation timed out, please check the network  ");
    case ZOQ_ERR_FAILED:
        return QStringLiteral("Operation failed, the device may not exist  ");
    default:
        qDebug("ret = %d", ret);
        return QStringLiteral("Invalid error code  ");
    }
}

void MainWindow::sendt_response_slot(int cmd, int ret)
{
    const DeviceHandle h = handle.load();
    switch (cmd) {
    case CMD_CONNECT:
        if (ret != 0) {
            QMessageBox::information(this, QStringLiteral("Connect Failed "), error_text(ret), QMessageBox::Yes);
            ui->pushButton_Connect->setEnabled(true);
            break;
        }
        videoOn = false;
        frameCount = 0;
        ui->frame_ctrl->setEnabled(true);
        ui->groupBox_realparam->setEnabled(true);
        refreshVideoPanel();
        ui->pushButton_Sample->setEnabled(true);
        ui->pushButton_Connect->setText(QStringLiteral("Disconnect device "));
        ui->label_connstate_led->setPixmap(connectedLamp);
        connected = true;
        ui->pushButton_Sample->setText(QStringLiteral("Video start"));
        if (ui->checkBox_autostart->isChecked())
            startVideoAction();
        audioOn = false;
        ui->pushButton_diglog_audio->setText(QStringLiteral("Audio start"));
        enable_all();
        ui->pushButton_Connect->setEnabled(true);
        break;
    case CMD_DISCONNECT:
        if (recording)
            on_pushButton_record_clicked();
        ui->pushButton_Connect->setText(QStringLiteral("Connect device  "));
        ui->label_connstate_led->setPixmap(disconnectedLamp);
        resetVideoPanel();
        resetStatistics();
        disable_all();
        break;
    case CMD_SET_FORMAT:
        if (ret == 0) {
            readParam(h, param);
            refreshVideoPanel();
        }
        ui->comboBox_format->setEnabled(true);
        break;
    case CMD_SET_RESOLUTION:
        if (ret == 0)
            readParam(h, param);
        refreshVideoPanel();
        ui->comboBox_resolu->setEnabled(true);
        break;
    case CMD_SET_FPS:
        if (ret == 0)
            readParam(h, param);
        refreshVideoPanel();
        ui->hs_fps->setEnabled(true);
        break;
    case CMD_VIDEO_START:
        if (ret == 0) {
            videoOn = true;
            ui->pushButton_Sample->setText(QStringLiteral("Video stop "));
        }
        ui->pushButton_Sample->setEnabled(true);
        break;
    case CMD_VIDEO_STOP:
        if (ret == 0) {
            videoOn = false;
            ui->pushButton_Sample->setText(QStringLiteral("Video start "));
        }
        ui->pushButton_Sample->setEnabled(true);
        break;
    case CMD_SNAPSHOT:
        ui->pushButton_snap->setEnabled(true);
        break;
    case CMD_SNAPSHOT_RESOLU:
        ui->pushButton_snapresolu->setEnabled(true);
        break;
    case CMD_AUDIO_START:
        if (ret == 0) {
            audioOn = true;
            ui->pushButton_diglog_audio->setText(QStringLiteral("Audio stop "));
        } else {
            QMessageBox::information(this, QStringLiteral("Audio error "),
                QStringLiteral("Audio open error, probably no audio device "), QMessageBox::Yes);
        }
        ui->pushButton_diglog_audio->setEnabled(true);
        break;
    case CMD_AUDIO_STOP:
        if (ret == 0) {
            audioOn = false;
            ui->pushButton_diglog_audio->setText(QStringLiteral("Audio start "));
        }
        ui->pushButton_diglog_audio->setEnabled(true);
        break;
    default:
        break;
    }
}

void MainWindow::enable_all()
{
    ui->frame_videorecord->setEnabled(true);
    ui->groupBox_realparam->setEnabled(true);
    ui->groupBox_Advanced->setEnabled(true);
    ui->frame_ctrl->setEnabled(true);
}

void MainWindow::disable_all()
{
    ui->frame_videorecord->setEnabled(false);
    ui->groupBox_realparam->setEnabled(false);
    ui->groupBox_Advanced->setEnabled(false);
    ui->frame_ctrl->setEnabled(false);
    connected = false;
    display->hide();
    ui->pushButton_Connect->setEnabled(true);
    if (!vctrlDialog->isHidden())
        vctrlDialog->hide();
    if (!serialCtrl->isHidden())
        serialCtrl->serial_end();
    if (!gpioCtrl->isHidden())
        gpioCtrl->hide();
    if (!advancedCtrl->isHidden())
        advancedCtrl->hide();
    if (!abilityViewer->isHidden())
        abilityViewer->hide();
    if (!i2cCtrl->isHidden())
        i2cCtrl->hide();
}

// ---- video panel and statistics -----------------------------------------------------------

void MainWindow::resetVideoPanel()
{
    ui->frame_ctrl->setEnabled(false);
    ui->comboBox_format->clear();
    ui->hs_fps->setValue(0);
    ui->comboBox_resolu->clear();
    ui->spinBox_fps->setValue(0);
    ui->label_minfps->setText(QStringLiteral("0"));
    ui->label_maxfps->setText(QStringLiteral("0"));
}

void MainWindow::resetStatistics()
{
    const QString blank = QStringLiteral("_ ");
    ui->label_format->setText(blank);
    ui->label_resolu->setText(blank);
    ui->label_fps->setText(blank);
    ui->label_totalframe->setText(blank);
    ui->label_len->setText(blank);
    ui->label_Bps->setText(blank);
}

void MainWindow::refreshVideoPanel()
{
    const DeviceHandle h = handle.load();
    VideoAbilityInfo freshAbility {};
    if (ZOQ_HOX_Video_GetAbility(h, &freshAbility) == 0)
        ability = freshAbility;
    readParam(h, param);

    ui->comboBox_format->clear();
    maxResolution = 0;
    uint32_t maxArea = 0;
    int selectedFormat = 0;
    for (int i = 0; i < ZOQ_MAX_FORMATS && ability.formats[i].format != 0; ++i) {
        ui->comboBox_format->addItem(formatName(ability.formats[i].format));
        if (ability.formats[i].format == param.format) {
            ui->comboBox_format->setCurrentIndex(i);
            selectedFormat = i;
        }
    }

    ui->comboBox_resolu->clear();
    int selectedResolution = 0;
    const VideoFormatAbility &entry = ability.formats[selectedFormat];
    for (int j = 0; j < ZOQ_MAX_RESOLUTIONS && entry.resolutions[j].resolution != 0; ++j) {
        const ResolutionCode code = entry.resolutions[j].resolution;
        // 65535 x 65535 still fits an unsigned 32-bit product.
        const uint32_t area = widthOf(code) * heightOf(code);
        if (area > maxArea) {
            maxArea = area;
            maxResolution = code;
        }
        ui->comboBox_resolu->addItem(sizeText(code));
        if (code == param.resolution) {
            ui->comboBox_resolu->setCurrentIndex(j);
            selectedResolution = j;
        }
    }

    maxFps = entry.resolutions[selectedResolution].maxFps;
    const uint32_t shown = param.fps < maxFps ? param.fps : maxFps;
    ui->hs_fps->setMinimum(1);
    ui->hs_fps->setMaximum(static_cast<int>(maxFps));
    ui->hs_fps->setValue(static_cast<int>(shown));
    ui->spinBox_fps->setValue(static_cast<int>(shown));
    ui->label_maxfps->setText(QString::number(maxFps));
}

void MainWindow::updateStatistics(const ZOQ_VIDEO_FRAME_S *frame)
{
    frameCount = static_cast<int>(static_cast<uint32_t>(frameCount) + 1u);
    // Unsigned difference: a time stamp that wrapped past 2^32 still gives a small step.
    const uint32_t elapsed = frame->timestamp - lastStatsTimestamp;
    if (elapsed <= 100)
        return;
    switch (frame->format) {
    case ZOQ_FORMAT_YUYV:
        ui->label_format->setText(QStringLiteral("YUYV "));
        break;
    case ZOQ_FORMAT_MJPEG:
        ui->label_format->setText(QStringLiteral("MJPEG "));
        break;
    case ZOQ_FORMAT_H264:
        ui->label_format->setText(QStringLiteral("H264 "));
        break;
    default:
        break;
    }
    ui->label_resolu->setText(sizeText(frame->resolution));
    ui->label_fps->setText(QString::number(frame->fps) + QStringLiteral(" FPS "));
    ui->label_totalframe->setText(QString::number(frameCount));
    const float kilobytes = static_cast<float>(frame->length) / 1024.0f;
    ui->label_len->setText(QString::number(static_cast<double>(kilobytes), 'f', 1) + QStringLiteral(" KB "));
    ui->label_Bps->setText(QString::number(frame->byteRate >> 10) + QStringLiteral(" KBps "));
    lastStatsTimestamp = frame->timestamp;
}

// ---- pictures and recording ---------------------------------------------------------------

void MainWindow::savePicture(const char *folder, uint32_t timestamp, int format, const unsigned char *data,
    uint32_t length, const char *sizeText)
{
    const QString dir = QString::fromLocal8Bit(folder);
    makeFolder(dir);
    QString pattern;
    if (format == ZOQ_FORMAT_MJPEG)
        pattern = QStringLiteral("%1%2_%3ms.jpg");
    else if (format == ZOQ_FORMAT_YUYV)
        pattern = QStringLiteral("%1%2_%3ms.yuyv");
    else
        return;
    const QString name
        = pattern.arg(dir, QString::fromLocal8Bit(sizeText), QString::number(static_cast<int32_t>(timestamp)));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(length));
    file.close();
}

QString MainWindow::dateText(const QDateTime &when)
{
    return when.toString(QStringLiteral("yy-M-d_h-m-s "));
}

QString MainWindow::recordFileName(const QDateTime &when, const VideoParamInfo &p)
{
    QString suffix;
    if (p.format == ZOQ_FORMAT_MJPEG)
        suffix = QStringLiteral("avi");
    else if (p.format == ZOQ_FORMAT_H264)
        suffix = QStringLiteral("h264");
    else
        return QString();
    return QString::fromLatin1(kRecordFolder) + dateText(when) + '_' + sizeText(p.resolution) + '_'
        + QString::number(static_cast<int32_t>(p.fps)) + QStringLiteral("fps.") + suffix;
}

void MainWindow::on_pushButton_record_clicked()
{
    const DeviceHandle h = handle.load();
    if (recording) {
        readParam(h, param);
        if (param.format == ZOQ_FORMAT_MJPEG)
            ZOQ_HOX_Mjpeg2Avi_End(h);
        h264File.reset();
        ui->frame_ctrl->setEnabled(true);
        ui->pushButton_record->setText(QStringLiteral("videotape "));
        recording = false;
        return;
    }
    readParam(h, param);
    makeFolder(QString::fromLatin1(kRecordFolder));
    readParam(h, param);
    if (param.format == ZOQ_FORMAT_YUYV)
        return;
    const QString name = recordFileName(QDateTime::currentDateTime(), param);
    const QByteArray localName = name.toLocal8Bit();
    qDebug("file = %s", localName.constData());
    if (param.format == ZOQ_FORMAT_MJPEG) {
        ZOQ_HOX_Mjpeg2Avi_Begin(h, localName.constData());
        ZOQ_HOX_Mjpeg2Avi_SetParam(
            h, static_cast<int>(widthOf(param.resolution)), static_cast<int>(heightOf(param.resolution)), 30);
    } else if (param.format == ZOQ_FORMAT_H264) {
        h264File = std::make_unique<QFile>(name);
        if (!h264File->open(QIODevice::WriteOnly | QIODevice::Truncate))
            h264File.reset();
    }
    ui->frame_ctrl->setEnabled(false);
    ui->pushButton_record->setText(QStringLiteral("stop videotape "));
    recording = true;
}

void MainWindow::on_pushButton_batchsnap_clicked()
{
    if (batchCapture) {
        batchCapture = false;
        ui->pushButton_batchsnap->setText(QStringLiteral("Batch capture "));
        return;
    }
    makeFolder(QString::fromLatin1(kBatchFolder));
    batchCapture = true;
    ui->pushButton_batchsnap->setText(QStringLiteral("Stop batch capture "));
}

// ---- discovery and web links --------------------------------------------------------------

void MainWindow::setupDeviceTable()
{
    QTableWidget *table = ui->tableWidget_DevScan;
    table->setColumnCount(3);
    table->setRowCount(ZOQ_SCAN_MAX_DEVICES);
    table->setHorizontalHeaderLabels(
        { QStringLiteral("Device address"), QStringLiteral("ID"), QStringLiteral("alias") });
    table->setColumnWidth(0, 100);
    table->setColumnWidth(1, 32);
    table->setColumnWidth(2, 72);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < ZOQ_SCAN_MAX_DEVICES; ++r) {
        table->setRowHeight(r, 25);
        for (int c = 0; c < 3; ++c) {
            cells[c][r] = new QTableWidgetItem();
            table->setItem(r, c, cells[c][r]);
        }
        table->hideRow(r);
    }
}

void MainWindow::Devscan_timer_timeout()
{
    ScanDeviceInfo list[ZOQ_SCAN_MAX_DEVICES];
    std::memset(list, 0, sizeof list);
    int count = 0;
    ZOQ_HOX_Scan_GetDeviceInfo(list, &count);
    QTableWidget *table = ui->tableWidget_DevScan;
    for (int r = 0; r < ZOQ_SCAN_MAX_DEVICES; ++r) {
        if (static_cast<unsigned>(r) < static_cast<unsigned>(count)) {
            const ScanDeviceInfo &d = list[r];
            // A field may fill all 20 bytes without a terminator.
            cells[0][r]->setText(QString::fromUtf8(d.ip, static_cast<qsizetype>(strnlen(d.ip, sizeof d.ip))));
            cells[1][r]->setText(QString::number(d.id));
            cells[2][r]->setText(QString::fromUtf8(d.alias, static_cast<qsizetype>(strnlen(d.alias, sizeof d.alias))));
            table->showRow(r);
        } else {
            table->hideRow(r);
        }
    }
    if (devscanTimer.interval() != 1000)
        devscanTimer.start(1000);
}

void MainWindow::on_tableWidget_DevScan_clicked(const QModelIndex &index)
{
    const int row = index.row();
    if (row < 0 || row >= ZOQ_SCAN_MAX_DEVICES)
        return;
    ui->lineEdit_IP->setText(cells[0][row]->text());
}

void MainWindow::on_tableWidget_DevScan_doubleClicked(const QModelIndex &index)
{
    const int row = index.row();
    if (row < 0 || row >= ZOQ_SCAN_MAX_DEVICES)
        return;
    ui->lineEdit_IP->setText(cells[0][row]->text());
    connectButtonAction();
}

void MainWindow::on_pushButton_Web_clicked()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + ui->lineEdit_IP->text()));
}

void MainWindow::on_pushButton_Web_2_clicked()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMakerSiteUrl)));
}

// ---- tool windows -------------------------------------------------------------------------

void MainWindow::on_pushButton_videoabilityvidew_clicked()
{
    if (abilityViewer->isHidden())
        abilityViewer->ability_show(handle.load());
    else
        abilityViewer->hide();
}

void MainWindow::on_pushButton_dialog_vctrl_clicked()
{
    if (vctrlDialog->isHidden())
        vctrlDialog->vctrl_show(handle.load());
    else
        vctrlDialog->hide();
}

void MainWindow::on_pushButton_diglog_advanced_clicked()
{
    if (advancedCtrl->isHidden())
        advancedCtrl->advanced_show(handle.load());
    else
        advancedCtrl->hide();
}

void MainWindow::on_pushButton_diglog_serial_clicked()
{
    if (serialCtrl->isHidden())
        serialCtrl->serial_show(handle.load());
    else
        serialCtrl->serial_end();
}

void MainWindow::on_pushButton_diglog_gpio_clicked()
{
    if (gpioCtrl->isHidden())
        gpioCtrl->gpio_show(handle.load());
    else
        gpioCtrl->hide();
}

void MainWindow::on_pushButton_diglog_i2c_clicked()
{
    if (i2cCtrl->isHidden())
        i2cCtrl->i2c_show(handle.load());
    else
        i2cCtrl->hide();
}

// ---- window drag --------------------------------------------------------------------------

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    pressGlobal = event->globalPosition().toPoint();
    pressWindow = pos();
    dragging = true;
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging)
        move(pressWindow + (event->globalPosition().toPoint() - pressGlobal));
}

void MainWindow::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}
