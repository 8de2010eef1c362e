// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Every text fits where it is shown, in English and in Chinese: the main window connected with
// video (and every text its buttons take on), the video window, the six tool windows and both
// context menus. Each window's menu entry is its title. Without a translation the windows keep
// their own texts; what of those does not fit is listed, not failed. Real library, emulator on
// loopback.
#include "emulator_process.h"
#include "language.h"
#include "mainwindow.h"
#include "text_fit.h"
#include "videodisplay.h"
#include "window_test_support.h"

#include "advanced_ctrl.h"
#include "gpio_ctrl.h"
#include "i2c_ctrl.h"
#include "serial_ctrl.h"
#include "video_ctrl.h"
#include "videoability_view.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Texts that come from the module (or from what the operator typed): they may be any length and
// show whole in their tooltips.
const QStringList kModuleTexts = { "label_encrypt", "lineEdit_IP" };

struct ButtonTexts {
    const char *button;
    QList<const char *> sources; // every text the program gives it, in the main window's context
};

// The main window's buttons change their texts as the connection, the streams, batch capture and
// recording start and stop.
const QList<ButtonTexts> kButtonTexts = {
    { "pushButton_Connect", { "Connect device  ", "Disconnect device " } },
    { "pushButton_Sample", { "Video start", "Video stop ", "Video start " } },
    { "pushButton_diglog_audio", { "Audio start", "Audio stop ", "Audio start " } },
    { "pushButton_batchsnap", { "Batch capture ", "Stop batch capture " } },
    { "pushButton_record", { "videotape ", "stop videotape " } },
};

// What the status line says, filled with the longest reasons and addresses it takes.
QStringList statusTexts()
{
    auto tr = [](const char *source) { return QCoreApplication::translate("MainWindow", source); };
    const QString address = QStringLiteral("255.255.255.255:65535");
    const QString reason = tr("Operation failed, the device may not exist  ").trimmed();
    QStringList texts { tr("No sound output (no sound server or audio device): the audio cannot play"),
        tr("Could not connect to %1: %2").arg(address, reason), tr("Connecting to %1 ...").arg(address),
        tr("The module at %1 was lost at %2").arg(address, QStringLiteral("12:34:56 CEST")) };
    for (const char *failure : { "The video format was not changed: %1", "The picture size was not changed: %1",
             "The frame rate was not changed: %1", "The video did not start: %1", "The video did not stop: %1",
             "No snapshot was taken: %1", "The audio did not start: %1", "The audio did not stop: %1" })
        texts << tr(failure).arg(reason);
    return texts;
}

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

class TestTextFit : public QObject {
    Q_OBJECT

    QString startDir;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<EmulatorProcess> emu;

    // The windows of the program running as the operator sees it, with every tool window open.
    QList<QWidget *> openEverything(MainWindow &w)
    {
        w.show();
        widget<QLineEdit>(&w, "lineEdit_IP")->setText(emu->address());
        widget<QPushButton>(&w, "pushButton_Connect")->click();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(w.isConnected() && w.isVideoOn(), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(widget<VideoDisplay>(&w, "VideoDisplay")->isVisible(), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(
                widget<VideoDisplay>(&w, "VideoDisplay")->windowTitle().contains(QStringLiteral("640x480")), 15000);
        }();
        for (QAction *a : toolWindowActions(&w))
            a->trigger();
        QTest::qWait(300);
        return { &w, widget<VideoDisplay>(&w, "VideoDisplay"), widget<VideoAbiltiy_view>(&w, "VideoAbiltiy_view"),
            widget<video_ctrl>(&w, "video_ctrl"), widget<Advanced_ctrl>(&w, "Advanced_ctrl"),
            widget<Serial_Ctrl>(&w, "Serial_Ctrl"), widget<Gpio_Ctrl>(&w, "Gpio_Ctrl"),
            widget<I2C_Ctrl>(&w, "I2C_Ctrl") };
    }

    QList<textfit::Cut> cutsOf(MainWindow &w, const QList<QWidget *> &windows)
    {
        QList<textfit::Cut> cuts;
        for (QWidget *window : windows)
            cuts += textfit::cutTexts(window, kModuleTexts);
        // Each text a main-window button takes on, one at a time.
        for (const ButtonTexts &b : kButtonTexts) {
            auto *button = widget<QPushButton>(&w, b.button);
            const QString was = button->text();
            for (const char *source : b.sources) {
                button->setText(QCoreApplication::translate("MainWindow", source));
                for (const textfit::Cut &c : textfit::cutTexts(&w, kModuleTexts))
                    if (c.where.contains(QLatin1String(b.button)))
                        cuts += c;
            }
            button->setText(was);
        }
        // Each thing the status line says.
        auto *status = widget<QLabel>(&w, "label_status");
        for (const QString &text : statusTexts()) {
            status->setText(text);
            for (const textfit::Cut &c : textfit::cutTexts(&w, kModuleTexts))
                if (c.where.contains(QLatin1String("label_status")))
                    cuts += c;
        }
        // Menus size themselves to their entries; they must still fit on the screen.
        const int screenWidth = w.screen()->availableGeometry().width();
        for (QMenu *menu : { contextMenu(&w), widget<VideoDisplay>(&w, "VideoDisplay")->contextMenu() })
            if (menu->sizeHint().width() > screenWidth)
                cuts.append({ menu->objectName(), QString(), menu->sizeHint().width(), screenWidth,
                    QStringLiteral("menu wider than the screen") });
        return cuts;
    }

    void fits(const QString &language)
    {
        QVERIFY(installLanguage(language));
        {
            MainWindow w;
            const QList<QWidget *> windows = openEverything(w);
            QVERIFY(!QTest::currentTestFailed());
            const QList<textfit::Cut> cuts = cutsOf(w, windows);
            QVERIFY2(cuts.isEmpty(), qPrintable(textfit::describe(cuts)));

            // One name per window: its menu entry is its title.
            const QList<QWidget *> tools = windows.mid(2);
            for (int i = 0; i < tools.size(); ++i)
                QCOMPARE(plain(toolWindowActions(&w).at(i)->text()), tools.at(i)->windowTitle());
            for (QWidget *window : windows)
                if (window != widget<VideoDisplay>(&w, "VideoDisplay"))
                    QCOMPARE(window->windowTitle(), window->windowTitle().trimmed());
            // Message boxes' titles, translated, carry no stray spaces either.
            const QList<QPair<const char *, const char *>> boxTitles { { "MainWindow", "Connect Failed " },
                { "MainWindow", "Audio error " }, { "MainWindow", "Recording" }, { "Serial_Ctrl", "Setting refused " },
                { "Advanced_ctrl", "Setting refused " }, { "video_ctrl", "Setting refused " } };
            for (const auto &[context, source] : boxTitles) {
                const QString title = QCoreApplication::translate(context, source);
                QCOMPARE(title, title.trimmed());
            }
            // The alias, the last column, reaches the table's right edge.
            auto *table = widget<QTableWidget>(&w, "tableWidget_DevScan");
            QHeaderView *header = table->horizontalHeader();
            QCOMPARE(header->sectionViewportPosition(2) + header->sectionSize(2), table->viewport()->width());
        }
        QVERIFY(installLanguage(QString()));
    }

private slots:
    void initTestCase()
    {
        startDir = QDir::currentPath();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(dir->path()));
        emu = std::make_unique<EmulatorProcess>();
        QVERIFY(emu->start());
    }

    void cleanupTestCase()
    {
        emu.reset();
        QDir::setCurrent(startDir);
    }

    void englishFits() { fits(QStringLiteral("en")); }
    void chineseFits() { fits(QStringLiteral("zh")); }

    // The design's own texts stay as they are; those that do not fit are listed for the record.
    void ownTextsListed()
    {
        QVERIFY(installLanguage(QString()));
        MainWindow w;
        const QList<QWidget *> windows = openEverything(w);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(widget<Advanced_ctrl>(&w, "Advanced_ctrl")->windowTitle(), QStringLiteral(" 高级功能窗口"));
        QCOMPARE(widget<VideoAbiltiy_view>(&w, "VideoAbiltiy_view")->windowTitle(), QStringLiteral("摄像头性能"));
        QCOMPARE(widget<QPushButton>(&w, "pushButton_record")->text(), QStringLiteral("videotape"));
        const QList<textfit::Cut> cuts = cutsOf(w, windows);
        if (!cuts.isEmpty())
            qInfo("own texts that do not fit:\n%s", qPrintable(textfit::describe(cuts)));
    }
};

QTEST_MAIN(TestTextFit)
#include "test_text_fit.moc"
