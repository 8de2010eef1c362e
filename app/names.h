// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "zoq_hox.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

// Text forms of the codes the module reports.
uint32_t widthOf(ResolutionCode code);
uint32_t heightOf(ResolutionCode code);
QString sizeText(ResolutionCode code);
QString formatName(int format);
// "yy-M-d_h-m-s " of the given local time.
QString dateText(const QDateTime &when);
// Recording name in `folder` (ending in '/') for format 2 (".avi") or 3 (".h264"); empty for any other format.
QString recordFileName(
    const QDateTime &when, const VideoParamInfo &param, const QString &folder = QStringLiteral("./record/"));

// The n-th name for `path`: `path` itself for 1, then "<stem>_2.<suffix>", "_3", ...
QString numberedName(const QString &path, int n);
// `path` if no file has that name yet, else the first free of "<stem>_2.<suffix>", "_3", ...
QString nextFreeName(const QString &path);
// True when an H.264 payload (Annex B) holds a sequence parameter set: a decoder can start there.
bool h264CanStartAt(const unsigned char *data, uint32_t length);
