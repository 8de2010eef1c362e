// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QTextDocument>

// A tooltip that shows `text` as it is. Qt reads a tooltip that looks like markup as rich text,
// so a text from a module ("<img src=...>") would be rendered; escaped, it is shown literally.
inline QString plainToolTip(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
