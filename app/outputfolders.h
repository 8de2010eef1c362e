// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// Where snapshots, batch pictures and recordings go. By default the folders "./snap/",
// "./batchsnap/" and "./record/" below the working folder; below another folder when one is
// named; or the desktop's own (Pictures/Ostrel/, Pictures/Ostrel/batch/, Videos/Ostrel/), which
// are also taken when the working folder cannot be written. Each path ends in '/'; the folders
// themselves are made when first needed.
class OutputFolders {
public:
    static constexpr const char *kDesktopChoice = "xdg";

    // `choice`: empty for the default, "xdg" for the desktop's folders, or a folder (made if
    // missing). Returns false, with `error` set, when a named folder cannot be made or written.
    static bool choose(const QString &choice, OutputFolders &out, QString &error);
    // The default choice; it cannot fail.
    static OutputFolders standard();

    QString snap() const { return snapDir; }
    QString batch() const { return batchDir; }
    QString record() const { return recordDir; }
    // Not empty when the working folder could not be written and the desktop's folders are used.
    QString fallbackNotice() const { return notice; }

private:
    static OutputFolders below(const QString &folder);
    static OutputFolders desktop();

    QString snapDir;
    QString batchDir;
    QString recordDir;
    QString notice;
};
