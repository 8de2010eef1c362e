// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// Writes `length` bytes into a file of its own: first into a temporary file beside it, every write
// checked, then moved to `path`, or to "<stem>_2.<suffix>", "_3", ... when that name is taken. An
// existing file is never replaced and no name ever shows a part of the data. Returns the name
// written, or an empty string with `error` saying why nothing was.
QString writeNewFile(const QString &path, const char *data, qint64 length, QString &error);
