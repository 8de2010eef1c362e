// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mainwindow.h"

#include "format_names.h"
#include "mainwindow_support.h"
#include "names.h"
#include "ui_mainwindow.h"

#include <QDebug>

// ---- video panel and statistics -----------------------------------------------------------

void MainWindow::resetVideoPanel()
{
    ui->frame_ctrl->setEnabled(false);
    // A running fpsSettle counts as an unfinished slider move, and refreshVideoPanel() would then
    // leave the slider alone.
    fpsSettle.stop();
    ui->comboBox_format->clear();
    ui->hs_fps->setValue(0);
    ui->comboBox_resolu->clear();
    ui->spinBox_fps->setValue(0);
    ui->label_minfps->setText(QStringLiteral("0"));
    ui->label_maxfps->setText(QStringLiteral("0"));
}

void MainWindow::resetStatistics()
{
    // Only the labels are blanked; frameCount and lastStatsTimestamp keep their values.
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
    // Filled apart from the member, so a failed query leaves the last known abilities in use.
    VideoAbilityInfo freshAbility {};
    if (ZOQ_HOX_Video_GetAbility(h, &freshAbility) == 0)
        ability = freshAbility;
    readParam(h, param);

    ui->comboBox_format->clear();
    maxResolution = 0;
    uint32_t maxArea = 0;
    // Index 0 stands in when the camera's current format is not in the list.
    int selectedFormat = 0;
    // The list ends at the first zero format or at the array's end. One item is added per entry,
    // in order, so the box index i is also the table index.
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
        // Strictly greater, so the first of two equal areas stays. With 640x480 (307200) and then
        // 1280x720 (921600), maxResolution becomes 1280x720.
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

    // The limit belongs to the selected format and size together, so it can only be read after
    // both loops.
    maxFps = entry.resolutions[selectedResolution].maxFps;
    // The camera's rate is capped for display: 60 with a limit of 30 shows 30.
    const uint32_t shown = param.fps < maxFps ? param.fps : maxFps;
    // The range goes in before the value, because the slider clamps a value to the range it has at
    // that moment. A limit of 0 makes setMaximum() pull the minimum down to 0 too.
    ui->hs_fps->setMinimum(1);
    ui->hs_fps->setMaximum(static_cast<int>(maxFps));
    // A move the operator has not finished is not undone: its command brings the next refresh.
    if (!ui->hs_fps->isSliderDown() && !fpsSettle.isActive()) {
        ui->hs_fps->setValue(static_cast<int>(shown));
        ui->spinBox_fps->setValue(static_cast<int>(shown));
    }
    // Runs even during a move: the new maximum may have clamped the slider, and the spin box has
    // to show the same number.
    ui->spinBox_fps->setValue(ui->hs_fps->value());
    ui->label_maxfps->setText(QString::number(maxFps));
}

void MainWindow::updateStatistics(const ZOQ_VIDEO_FRAME_S *frame)
{
    // Counted for every frame, before the early return. Adding as unsigned avoids signed overflow
    // at the largest int.
    frameCount = static_cast<int>(static_cast<uint32_t>(frameCount) + 1u);
    // Unsigned difference: a time stamp that wrapped past 2^32 still gives a small step.
    const uint32_t elapsed = frame->timestamp - lastStatsTimestamp;
    // The labels change only when the stamp is more than 100 past the last one shown. Frames 40
    // apart give 40, 80, 120, so the third refreshes. A stamp that jumps back wraps to a huge
    // difference and refreshes at once.
    if (elapsed <= 100)
        return;
    // A format without a name leaves the last one shown.
    if (const char *name = zoq_format_name(frame->format))
        ui->label_format->setText(QLatin1String(name) + QLatin1Char(' '));
    ui->label_resolu->setText(sizeText(frame->resolution));
    ui->label_fps->setText(QString::number(frame->fps) + QStringLiteral(" FPS "));
    ui->label_totalframe->setText(QString::number(frameCount));
    const float kilobytes = static_cast<float>(frame->length) / 1024.0f;
    ui->label_len->setText(QString::number(static_cast<double>(kilobytes), 'f', 1) + QStringLiteral(" KB "));
    // The shift divides by 1024 and drops the fraction: 1536 shows as 1.
    ui->label_Bps->setText(QString::number(frame->byteRate >> 10) + QStringLiteral(" KBps "));
    // Moved on only when the labels were refreshed; updating it for every frame would keep the
    // difference small and the labels frozen at usual frame rates.
    lastStatsTimestamp = frame->timestamp;
}
