// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "outputfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// access() rather than the permission bits: it also knows read-only mounts, a deleted folder and
// a privileged user.
bool writable(const QString &folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString slashed(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

OutputFolders OutputFolders::below(const QString &folder)
{
    OutputFolders f;
    const QString base = slashed(folder);
    f.snapDir = base + QStringLiteral("snap/");
    f.batchDir = base + QStringLiteral("batchsnap/");
    f.recordDir = base + QStringLiteral("record/");
    return f;
}

OutputFolders OutputFolders::desktop()
{
    OutputFolders f;
    const QString pictures = slashed(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    const QString videos = slashed(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    f.snapDir = pictures + QStringLiteral("Ostrel/");
    f.batchDir = pictures + QStringLiteral("Ostrel/batch/");
    f.recordDir = videos + QStringLiteral("Ostrel/");
    return f;
}

OutputFolders OutputFolders::standard()
{
    if (writable(QStringLiteral(".")))
        return below(QStringLiteral("."));
    OutputFolders f = desktop();
    f.notice = QCoreApplication::translate(
        "OutputFolders", "The working folder %1 cannot be written: pictures go to %2, recordings to %3")
                   .arg(QDir::currentPath(), f.snapDir, f.recordDir);
    return f;
}

bool OutputFolders::choose(const QString &choice, OutputFolders &out, QString &error)
{
    if (choice.isEmpty()) {
        out = standard();
        return true;
    }
    if (choice == QLatin1String(kDesktopChoice)) {
        out = desktop();
        return true;
    }
    if (!QDir().mkpath(choice) || !writable(choice)) {
        error = QCoreApplication::translate("OutputFolders", "The folder %1 cannot be made or written").arg(choice);
        return false;
    }
    out = below(choice);
    return true;
}
