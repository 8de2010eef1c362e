// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef LANGUAGE_H
#define LANGUAGE_H

#include <QString>
#include <QStringList>

// The program's translation that fits the operator's UI languages, most wanted first: "zh", "en",
// or empty for none (a C or POSIX locale: the windows' own texts). A language the program has no
// translation for is skipped; when none of them fits, English.
QString languageFor(const QStringList &uiLanguages);

// Installs the translation ("en" or "zh") into the application, with Qt's own for the standard
// buttons where Debian ships it; removes any installed before. Empty: no translation. False when
// the program's translation could not be loaded.
bool installLanguage(const QString &language);

#endif
