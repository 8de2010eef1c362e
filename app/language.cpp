// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator> programTranslator;
std::unique_ptr<QTranslator> qtTranslator;

} // namespace

QString languageFor(const QStringList &uiLanguages)
{
    for (const QString &entry : uiLanguages) {
        const QString l = entry.toLower();
        if (l == QLatin1String("c") || l == QLatin1String("posix"))
            return QString();
        if (l.startsWith(QLatin1String("zh")))
            return QStringLiteral("zh");
        if (l.startsWith(QLatin1String("en")))
            return QStringLiteral("en");
    }
    return uiLanguages.isEmpty() ? QString() : QStringLiteral("en");
}

bool installLanguage(const QString &language)
{
    for (auto *t : { &programTranslator, &qtTranslator }) {
        if (*t)
            QCoreApplication::removeTranslator(t->get());
        t->reset();
    }
    if (language.isEmpty())
        return true;
    const QString file = language == QLatin1String("zh") ? QStringLiteral("ostrel_zh_CN") : QStringLiteral("ostrel_en");
    auto program = std::make_unique<QTranslator>();
    if (!program->load(file, QStringLiteral(":/i18n")))
        return false;
    QCoreApplication::installTranslator(program.get());
    programTranslator = std::move(program);
    if (language == QLatin1String("zh")) {
        auto qt = std::make_unique<QTranslator>();
        if (qt->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt.get());
            qtTranslator = std::move(qt);
        }
    }
    return true;
}
