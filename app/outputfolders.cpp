// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "outputfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// Callers append names directly, so the slash must be there, and once only: "out" and "out/" both
// give "out/".
QString slashed(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Tried, not judged from permission bits: a read-only mount, a deleted folder and a privileged
// user all answer the same way as a real write would.
bool writable(const QString &folder)
{
    // The Xs become a unique suffix, so no existing file is touched, and the probe is removed when
    // it goes out of scope. A missing folder fails, as open() does not make one.
    QTemporaryFile probe(slashed(folder) + QStringLiteral(".ostrel-write-test-XXXXXX"));
    return probe.open();
}

} // namespace

OutputFolders OutputFolders::below(const QString &folder)
{
    // Only paths are built here; the folders are made when something is saved. A relative base
    // stays relative: "." gives "./snap/".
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
    // Inside the snapshot folder, yet still a different string, which is what notePicture() relies
    // on.
    f.batchDir = pictures + QStringLiteral("Ostrel/batch/");
    f.recordDir = videos + QStringLiteral("Ostrel/");
    return f;
}

OutputFolders OutputFolders::standard()
{
    // The working folder wins when it can be written, and then notice stays empty and
    // setOutputFolders() says nothing.
    if (writable(QStringLiteral(".")))
        return below(QStringLiteral("."));
    OutputFolders f = desktop();
    // A folder deleted since the start has no path any more.
    const QString here = QDir::currentPath();
    if (here.isEmpty())
        f.notice = QCoreApplication::translate("OutputFolders",
            "The folder the program was started in cannot be written: pictures go to %1, recordings to %2")
                       .arg(f.snapDir, f.recordDir);
    else
        f.notice = QCoreApplication::translate(
            "OutputFolders", "The working folder %1 cannot be written: pictures go to %2, recordings to %3")
                       .arg(here, f.snapDir, f.recordDir);
    return f;
}

// On failure error is set and out is left untouched; on success error is not written.
bool OutputFolders::choose(const QString &choice, OutputFolders &out, QString &error)
{
    if (choice.isEmpty()) {
        out = standard();
        return true;
    }
    // Compared as exact text before any path handling, so this word cannot also name a folder.
    if (choice == QLatin1String(kDesktopChoice)) {
        out = desktop();
        return true;
    }
    // mkpath() comes first because the write test needs an existing folder; it also succeeds when
    // the folder is already there. A folder made here stays even if the test then fails.
    if (!QDir().mkpath(choice) || !writable(choice)) {
        error = QCoreApplication::translate("OutputFolders", "The folder %1 cannot be made or written").arg(choice);
        return false;
    }
    out = below(choice);
    return true;
}
