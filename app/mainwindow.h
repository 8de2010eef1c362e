// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "commandrequest.h"
#include "outputfolders.h"
#include "recorder.h"
#include "zoq_hox.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QPixmap>
#include <QPoint>
#include <QTimer>

#include <array>
#include <atomic>
#include <memory>

namespace Ui {
class MainWindow;
}

class QAbstractButton;
class QAction;
class QKeySequence;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidgetItem;
class QThread;
class Advanced_ctrl;
class bufferPlayback;
class CMD_Sender;
class Gpio_Ctrl;
class I2C_Ctrl;
class ImageDecoder;
class Reconnector;
class RecvThread;
class Serial_Ctrl;
class video_ctrl;
class VideoAbiltiy_view;
class VideoDisplay;
class WindowPlacer;

// The maker's web site, opened by the (hidden) official-site button.
extern const char *const kMakerSiteUrl;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Poll loop; runs on the poll thread until the poll-running flag is cleared.
    void RecvThread_CallBack();

    static QString error_text(int ret);

    // Called by the dispatcher for every video frame, before it is saved, recorded or decoded.
    void updateStatistics(const ZOQ_VIDEO_FRAME_S *frame);

    // Saves one picture in `folder` under a name of its own; false, and said in the status line,
    // when it could not be saved (or the format has no picture file).
    bool savePicture(const char *folder, uint32_t timestamp, int format, const unsigned char *data, uint32_t length,
        const char *sizeText);

    // Read-only views of the window's state, for the tests; the program does not call them. What a
    // widget, action or timer of the window shows is found by its object name; this is what none holds.
    DeviceHandle deviceHandle() const { return handle.load(); }
    bool isConnected() const { return connected; }
    bool isVideoOn() const { return videoOn; }
    bool isAudioOn() const { return audioOn; }
    bool isRecording() const { return recording; }
    bool isBatchCapture() const { return batchCapture; }
    ResolutionCode largestResolution() const { return maxResolution; }
    uint32_t highestFps() const { return maxFps; }
    int frameCounter() const { return frameCount; }
    // Not children of the window, so not found by name: the player and the decoders.
    bufferPlayback *audioPlayer() const { return player; }
    ImageDecoder *frameDecoder(int channel) const { return decoders[channel == 2 ? 1 : 0].decoder; }

    // Reconnect automatically after a loss (the actionReconnect action), for this run; only the
    // operator's choice in the menu is remembered.
    void setReconnectEnabled(bool on);
    // Allow modules on the local network (the actionAllowLan action), for this run only.
    void setAllowLanEnabled(bool on);
    // Where pictures and recordings go; the working folder's (or the desktop's) unless set.
    const OutputFolders &outputFolders() const { return folders; }
    void setOutputFolders(const OutputFolders &chosen);
    // Connects to `address` as if it had been typed into the IP field and the button pressed.
    void connectTo(const QString &address);

signals:
    // "sendt_" is the established spelling of these signals' names, kept so connections by name hold.
    void sendt_response_signal(int cmd, int ret);
    void sendt_cmd_signal(const CommandRequest &request);
    void Recv_Process_Signal(int type, int ret);
    void imageDecode_signal1(uint handler, ZOQ_VIDEO_FRAME_S *videopacket);
    void imageDecode_signal2(uint handler, ZOQ_VIDEO_FRAME_S *videopacket);

public slots:
    void enable_all();
    void disable_all();
    void Recv_Process(int type, int ret);
    void sendt_response_slot(int cmd, int ret);

private slots:
    void on_pushButton_Connect_clicked();
    void on_pushButton_Sample_clicked();
    void on_comboBox_format_activated(const QString &text);
    void on_comboBox_resolu_activated(const QString &text);
    void on_hs_fps_sliderReleased();
    void on_pushButton_snap_clicked();
    void on_pushButton_snapresolu_clicked();
    void on_pushButton_batchsnap_clicked();
    void Devscan_timer_timeout();
    void on_tableWidget_DevScan_clicked(const QModelIndex &index);
    void on_tableWidget_DevScan_doubleClicked(const QModelIndex &index);
    void on_pushButton_dialog_vctrl_clicked();
    void on_pushButton_diglog_gpio_clicked();
    void on_pushButton_diglog_serial_clicked();
    void on_pushButton_record_clicked();
    void on_pushButton_diglog_advanced_clicked();
    void on_pushButton_videoabilityvidew_clicked();
    void on_pushButton_diglog_i2c_clicked();
    void on_pushButton_Web_clicked();
    void on_pushButton_Web_2_clicked();
    void on_pushButton_diglog_audio_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // One decoder and the thread it runs on.
    struct DecoderChannel {
        ImageDecoder *decoder = nullptr;
        QThread *thread = nullptr;
    };

    // Construction, in the order it runs.
    void buildForm();
    void setupPictures();
    void setupToolWindows();
    void setupThreads();
    void setupDecoder(DecoderChannel &channel);
    void setupFrameRateSlider();

    // Every command goes to the worker through here.
    void request(const CommandRequest &r);
    void request(int cmd);
    // The steps of a command's result, in the order sendt_response_slot runs them.
    void applyResult(int cmd, int ret);
    void connectSucceeded();
    void disconnectDone();
    void settingResult(int cmd, int ret);
    // A video or audio start or stop: the stream's flag and its button's text.
    void streamResult(
        bool &on, bool starting, int ret, QPushButton *button, const QString &stopText, const QString &startText);
    void explainFailure(int cmd, int ret, bool retrying);
    void connectButtonAction();
    void startVideoAction();
    void resetVideoPanel();
    void resetStatistics();
    void refreshVideoPanel();
    void setupDeviceTable();
    void handleVideoFrame();
    // Poll thread: hands one change notice to the GUI thread unless one of its kind is on its way.
    void postNotice(int type);
    // GUI thread: a notice has arrived; its refresh runs now or, if one ran lately, a little later.
    void noticeArrived(int type);
    // Runs the refresh of one kind of notice (capabilities and parameters are one kind here).
    void runNotice(int key);
    // Sends the frame-rate slider's value as the camera's new rate.
    void sendFrameRate();
    void setupActions();
    void setupKeyboard();
    // A window action that clicks `button`, enabled exactly when the button is.
    QAction *buttonAction(QAbstractButton *button, const char *objectName, const QKeySequence &shortcut);
    void showContextMenu(const QPoint &globalPos);
    void setupFeedback();
    // The status line's news of a request on its way and of a command's result.
    void noteRequest(const CommandRequest &r);
    void reportResult(int cmd, int ret);
    void setStatus(const QString &text);
    // What the status line says when command `cmd` failed, with %1 for the reason; empty for
    // commands that say it elsewhere.
    static QString commandFailure(int cmd);
    // The poll thread saw the connection drop.
    void moduleLost();
    // A picture was saved as `path` in `folder`, or (with an error) could not be.
    void notePicture(const QString &folder, const QString &path, const QString &error);
    // A recording started into `path`; an empty path: it stopped.
    void noteRecording(const QString &path);
    void showRecordingProgress();
    void setupReconnect();
    // The module was lost while connected: remember what ran, then try to get it back.
    void beginReconnect();
    void reconnectResult(int cmd, int ret);
    void restoreSession();
    // Every frame, before it goes to its decoder: the first one with the settings that were
    // brought back restarts the recording.
    void restoredFrameSeen(int32_t format, ResolutionCode resolution);
    void setupNetwork();
    // The address is outside loopback and the library is not allowed there: ask the operator to
    // allow the local network. True when it now is.
    bool allowLanFor(const QString &address);
    void rememberAddress(int cmd, int ret);
    Ui::MainWindow *ui = nullptr;
    QPixmap connectedLamp;
    QPixmap disconnectedLamp;
    QTableWidgetItem *cells[3][ZOQ_SCAN_MAX_DEVICES] = {};
    QTimer *devscanTimer = nullptr;

    bool dragging = false;
    QPoint pressGlobal;
    QPoint pressWindow;
    QMenu *windowMenu = nullptr;
    QLabel *statusLabel = nullptr;
    QString connectingTo;
    QString lostNotice;
    int batchSaved = 0;
    int batchFailed = 0;
    QString lastBatchError;
    OutputFolders folders;
    QAction *allowLanAction = nullptr;
    bool askingAboutLan = false;
    QString recordPath;
    QElapsedTimer recordClock;
    QTimer recordTicker;
    QAction *reconnectAction = nullptr;
    Reconnector *reconnector = nullptr;
    // What ran when the module was lost, brought back when it returns.
    struct RestorePlan {
        bool video = false;
        int32_t format = 0;
        ResolutionCode resolution = 0;
        uint32_t fps = 0;
        bool audio = false;
        bool serial = false;
        bool recording = false;
    } restorePlan;
    int restoreSettingsPending = 0;
    bool restoreRecording = false;
    bool awaitRestoredFrame = false;

    std::atomic<DeviceHandle> handle { 0 };
    std::atomic<bool> pollRunning { false };
    // Data events posted to the GUI thread and not yet handled; the poll thread waits above a bound.
    std::atomic<int> dataInFlight { 0 };
    // One bit per kind of notice posted to the GUI thread and not yet taken.
    std::atomic<uint32_t> pendingNotices { 0 };
    struct NoticeThrottle {
        QTimer *timer = nullptr;
        QElapsedTimer lastRun;
    };
    std::array<NoticeThrottle, ZOQ_POLL_EVENT_COUNT> noticeThrottle {};
    static_assert(ZOQ_POLL_EVENT_COUNT <= 32, "pendingNotices has one bit per event type");
    // A capability notice came in since the last video-panel refresh.
    bool abilityRefreshDue = false;
    // Runs while the operator moves the frame-rate slider by keys, wheel or groove clicks; the rate
    // is sent when it ends.
    QTimer fpsSettle;
    bool connected = false;
    // A connect or disconnect is with the worker: further connection actions are ignored until its result.
    bool linkCommandPending = false;
    bool videoOn = false;
    bool audioOn = false;
    bool batchCapture = false;
    bool recording = false;
    VideoAbilityInfo ability {};
    VideoParamInfo param {};
    uint32_t maxFps = 0;
    int frameCount = 0;
    ResolutionCode maxResolution = 0;
    uint32_t lastStatsTimestamp = 0;
    // The recording that runs while `recording` is set.
    std::unique_ptr<recorder::Recorder> activeRecording;
    // Ends the recording because a write failed, and says so.
    void recordingFailed();
    // Tells the operator why a recording cannot start or had to stop.
    void recordProblem(const QString &text);
    // Why a recording could not be written, in the operator's language.
    QString recordingCause(const recorder::Recorder &failed) const;

    VideoDisplay *display = nullptr;
    WindowPlacer *placer = nullptr;
    video_ctrl *vctrlDialog = nullptr;
    Serial_Ctrl *serialCtrl = nullptr;
    Gpio_Ctrl *gpioCtrl = nullptr;
    Advanced_ctrl *advancedCtrl = nullptr;
    VideoAbiltiy_view *abilityViewer = nullptr;
    I2C_Ctrl *i2cCtrl = nullptr;
    bufferPlayback *player = nullptr;
    RecvThread *recvThread = nullptr;
    CMD_Sender *cmdSender = nullptr;
    QThread *cmdThread = nullptr;
    // Channels 0 and 1 go to the first, channel 2 to the second.
    std::array<DecoderChannel, 2> decoders {};
};

#endif
