// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "picturefile.h"

#include "output_file.h"

#include <QFile>

#include <cstring>

// Converts the path to the local file name encoding, lets recorder::writeNewFile do the writing,
// and turns its error number into text or the name it took back into a QString.
QString writeNewFile(const QString &path, const char *data, qint64 length, QString &error)
{
    std::string taken;
    const int err = recorder::writeNewFile(
        QFile::encodeName(path).toStdString(), data, static_cast<size_t>(length), true, false, taken);
    if (err != 0) {
        error = QString::fromLocal8Bit(std::strerror(err));
        return QString();
    }
    return QFile::decodeName(QByteArray::fromStdString(taken));
}
