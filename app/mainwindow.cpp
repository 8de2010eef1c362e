// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mainwindow.h"

#include <QApplication>

#include "mainwindow_support.h"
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
#include "windowplacer.h"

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

// A hidden tool window opens on the connection with `open`; an open one is hidden.
template <class Tool> void toggleTool(Tool *tool, void (Tool::*open)(DeviceHandle), DeviceHandle handle)
{
    if (tool->isHidden())
        (tool->*open)(handle);
    else
        tool->hide();
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    buildForm();
    player = new bufferPlayback(8000, 16, 2);
    setupPictures();
    setupToolWindows();
    setupThreads();
    for (DecoderChannel &channel : decoders)
        setupDecoder(channel);
    connect(this, &MainWindow::imageDecode_signal1, decoders[0].decoder, &ImageDecoder::imageDecode);
    connect(this, &MainWindow::imageDecode_signal2, decoders[1].decoder, &ImageDecoder::imageDecode);

    resetVideoPanel();
    resetStatistics();
    disable_all();

    ZOQ_HOX_ScanDevice_Init(2);
    setupDeviceTable();
    devscanTimer = new QTimer(this);
    devscanTimer->setObjectName(QStringLiteral("timer_devscan"));
    connect(devscanTimer, &QTimer::timeout, this, &MainWindow::Devscan_timer_timeout);
    devscanTimer->start(500);

    setupFrameRateSlider();
    ui->groupBox_realparam->hide();
    ui->groupBox_Advanced->hide();
    ui->pushButton_Web->hide();
    ui->pushButton_Web_2->hide();

    setupActions();
    setupKeyboard();
    setupFeedback();
    setupReconnect();
    setupNetwork();
    setOutputFolders(OutputFolders::standard());
}

void MainWindow::buildForm()
{
    formBuildPreviousHandler = qInstallMessageHandler(formBuildMessageFilter);
    ui->setupUi(this);
    qInstallMessageHandler(formBuildPreviousHandler);
    setFixedSize(640, 270);
    // Qt 6 has no activated(QString); keep the slots and feed them the activated text.
    connect(ui->comboBox_format, &QComboBox::textActivated, this, &MainWindow::on_comboBox_format_activated);
    connect(ui->comboBox_resolu, &QComboBox::textActivated, this, &MainWindow::on_comboBox_resolu_activated);
}

void MainWindow::setupPictures()
{
    const QSize lamp = ui->label_connstate_led->size();
    connectedLamp.load(QStringLiteral(":/connect.png"));
    connectedLamp = connectedLamp.scaled(lamp, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    disconnectedLamp.load(QStringLiteral(":/disconnect.png"));
    disconnectedLamp = disconnectedLamp.scaled(lamp, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    setWindowTitle(QStringLiteral("Ostrel"));
    ui->label_title->setText(windowTitle());

    QPixmap logo(QStringLiteral(":/logo.png"));
    if (!logo.isNull())
        logo = logo.scaled(ui->label_window_pic->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    ui->label_window_pic->setPixmap(logo);
}

void MainWindow::setupToolWindows()
{
    display = new VideoDisplay(this);
    display->hide();
    display->setGeometry(x(), 50, 640, 480);

    vctrlDialog = new video_ctrl(this);
    serialCtrl = new Serial_Ctrl(this);
    gpioCtrl = new Gpio_Ctrl(this);
    advancedCtrl = new Advanced_ctrl(this);
    abilityViewer = new VideoAbiltiy_view(this);
    i2cCtrl = new I2C_Ctrl(this);
    placer = new WindowPlacer(this, display);
    for (QWidget *tool :
        std::initializer_list<QWidget *> { vctrlDialog, serialCtrl, gpioCtrl, advancedCtrl, abilityViewer, i2cCtrl }) {
        tool->hide();
        placer->addTool(tool);
    }
}

void MainWindow::setupThreads()
{
    pollRunning.store(true);
    recvThread = new RecvThread(this);
    recvThread->start();
    connect(this, &MainWindow::Recv_Process_Signal, this, [this](int type, int ret) {
        dataInFlight.fetch_sub(1);
        Recv_Process(type, ret);
    });

    qRegisterMetaType<CommandRequest>("CommandRequest");
    qRegisterMetaType<ZOQ_VIDEO_FRAME_S *>("ZOQ_VIDEO_FRAME_S*");
    qRegisterMetaType<QImage *>("QImage*");
    cmdSender = new CMD_Sender(handle);
    cmdThread = new QThread(this);
    // Named threads: a profile or top tells them apart.
    cmdThread->setObjectName(QStringLiteral("Commands"));
    cmdSender->moveToThread(cmdThread);
    cmdThread->start();
    connect(this, &MainWindow::sendt_cmd_signal, cmdSender, &CMD_Sender::sendt_cmd_slot);
    // The worker's result crosses to this thread as the window's own signal, which has one receiver.
    connect(cmdSender, &CMD_Sender::commandFinished, this, &MainWindow::sendt_response_signal);
    connect(this, &MainWindow::sendt_response_signal, this, &MainWindow::sendt_response_slot);
}

void MainWindow::setupDecoder(DecoderChannel &channel)
{
    channel.decoder = new ImageDecoder();
    channel.decoder->setDisplayTarget(display->displayTarget());
    channel.thread = new QThread(this);
    channel.thread->setObjectName(QStringLiteral("Decoder%1").arg(&channel - decoders.data() + 1));
    channel.decoder->moveToThread(channel.thread);
    channel.thread->start();
    connect(channel.decoder, &ImageDecoder::imagetoDisplay, display, &VideoDisplay::Display_draw);
}

void MainWindow::setupFrameRateSlider()
{
    // The spin box shows the slider's value however it moves, not only while it is dragged.
    connect(ui->hs_fps, &QSlider::sliderMoved, ui->spinBox_fps, &QSpinBox::setValue);
    connect(ui->hs_fps, &QSlider::valueChanged, ui->spinBox_fps, &QSpinBox::setValue);
    // Keys, the wheel and clicks in the groove move the slider without a release: the rate goes to
    // the camera once the slider has rested for a moment (a held groove click repeats every 50 ms
    // after half a second).
    fpsSettle.setSingleShot(true);
    fpsSettle.setInterval(600);
    connect(&fpsSettle, &QTimer::timeout, this, &MainWindow::sendFrameRate);
    connect(ui->hs_fps, &QSlider::actionTriggered, this, [this](int) {
        if (!ui->hs_fps->isSliderDown())
            fpsSettle.start();
    });
}

MainWindow::~MainWindow()
{
    if (connected)
        ZOQ_HOX_Disconnect(handle.load());

    for (DecoderChannel &channel : decoders) {
        channel.thread->quit();
        channel.thread->wait();
        delete channel.thread;
        delete channel.decoder;
    }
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

// ---- tool windows -------------------------------------------------------------------------

void MainWindow::on_pushButton_videoabilityvidew_clicked()
{
    toggleTool(abilityViewer, &VideoAbiltiy_view::ability_show, handle.load());
}

void MainWindow::on_pushButton_dialog_vctrl_clicked()
{
    toggleTool(vctrlDialog, &video_ctrl::vctrl_show, handle.load());
}

void MainWindow::on_pushButton_diglog_advanced_clicked()
{
    toggleTool(advancedCtrl, &Advanced_ctrl::advanced_show, handle.load());
}

void MainWindow::on_pushButton_diglog_serial_clicked()
{
    // Closing it ends the module's passthrough as well.
    if (serialCtrl->isHidden())
        serialCtrl->serial_show(handle.load());
    else
        serialCtrl->serial_end();
}

void MainWindow::on_pushButton_diglog_gpio_clicked()
{
    toggleTool(gpioCtrl, &Gpio_Ctrl::gpio_show, handle.load());
}

void MainWindow::on_pushButton_diglog_i2c_clicked()
{
    toggleTool(i2cCtrl, &I2C_Ctrl::i2c_show, handle.load());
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

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    // A right click that did not drag the window opens its menu; a right drag only moves it.
    const QPoint travel = event->globalPosition().toPoint() - pressGlobal;
    if (event->button() == Qt::RightButton && travel.manhattanLength() < QApplication::startDragDistance())
        showContextMenu(event->globalPosition().toPoint());
}
