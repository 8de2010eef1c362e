// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "recording_names.h"
#include "zoq_hox.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

// Text forms of the codes the module reports.
uint32_t widthOf(ResolutionCode code);
uint32_t heightOf(ResolutionCode code);
QString sizeText(ResolutionCode code);
QString formatName(int format);
// The window records MJPEG into AVI files and H.264 as its raw stream.
recorder::Container recordContainer(int format);
// The recording's name in `folder` for format 2 (".avi") or 3 (".h264"), made by the recorder's
// naming function in the window's dated style; empty for any other format.
QString recordFileName(const QString &folder, const QDateTime &when, const VideoParamInfo &param);
// The n-th name for `path`: `path` itself for 1, then "<stem>_2.<suffix>", "_3", ... (the
// recorder's numbering, which its files take too).
QString numberedName(const QString &path, int n);
