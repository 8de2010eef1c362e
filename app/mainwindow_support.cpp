// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mainwindow_support.h"

#include <QDir>

namespace mainwindow_support {

void makeFolder(const QString &folder)
{
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
}

// Reads the camera's settings into `param`; a failed read leaves it as it was.
void readParam(DeviceHandle h, VideoParamInfo &param)
{
    VideoParamInfo fresh {};
    if (ZOQ_HOX_Video_GetParam(h, &fresh) == 0)
        param = fresh;
}

} // namespace mainwindow_support
