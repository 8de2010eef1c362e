// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef WINDOWFRAME_H
#define WINDOWFRAME_H

#include <QMargins>
#include <QRect>

class QWidget;

namespace placement {

// The frame the window manager puts around the window `w`: on X11 as the manager itself announces
// it (Qt's own figure is sometimes read before the manager has framed the window and then stays 0),
// elsewhere as Qt knows it. A window not framed yet is judged by the last frame another window of
// the program got, with room for a resize handle where `w` can be resized.
QMargins frameMargins(const QWidget *w);

// The frame rectangle around the inner geometry `inner` of `w`.
QRect frameOf(const QWidget *w, const QRect &inner);
// The frame rectangle around `w` where it is now.
QRect frameOf(const QWidget *w);

} // namespace placement

#endif
