// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Finds texts that do not fit where a window shows them: a label, button, check box, radio button,
// group title, combo box item or column header narrower than its text, a text covered by a
// neighbouring widget or running past its window's edge, a window title longer than its title bar.
#ifndef TEXT_FIT_H
#define TEXT_FIT_H

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace textfit {

struct Cut {
    QString where; // window / object name / what
    QString text;
    int need = 0; // pixels the text takes
    int room = 0; // pixels it has
    QString why;
};

// Room a window manager's title bar leaves for the title besides its icon and buttons.
constexpr int kTitleBarButtons = 4 * 22;

// Every cut text of the visible widgets of `window` (the window itself included); widgets whose
// object names are in `skip` (texts that come from a module) are left out.
QList<Cut> cutTexts(QWidget *window, const QStringList &skip = {});

// One line per cut, for a failure message or a report.
QString describe(const QList<Cut> &cuts);

} // namespace textfit

#endif
