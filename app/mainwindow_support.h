// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Helpers shared by the main window's source files.

#include "zoq_hox.h"

#include <QString>

namespace mainwindow_support {

// Makes the folder, with the folders above it, unless it exists.
void makeFolder(const QString &folder);
// Reads the camera's settings into `param`; a failed read leaves it as it was.
void readParam(DeviceHandle h, VideoParamInfo &param);

} // namespace mainwindow_support

using namespace mainwindow_support;
