// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef VIDEOABILITY_VIEW_H
#define VIDEOABILITY_VIEW_H

#include "zoq_hox.h"

#include <QDialog>

class QCloseEvent;

namespace Ui {
class VideoAbiltiy_view;
}

// Read-only list of the camera's formats, resolutions and highest frame rates.
// The class keeps its long-standing spelling ("Abiltiy"): forms, connections and callers name it so.
class VideoAbiltiy_view : public QDialog {
    Q_OBJECT

public:
    explicit VideoAbiltiy_view(QWidget *parent = nullptr);
    ~VideoAbiltiy_view() override;

    void ability_show(DeviceHandle h);
    void ability_refresh();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void appendLine(const QString &line);

    Ui::VideoAbiltiy_view *ui;
    DeviceHandle handle = 0;
    VideoAbilityInfo ability {};
};

#endif
