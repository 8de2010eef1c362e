// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef PLACEMENT_H
#define PLACEMENT_H

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

namespace placement {

// Where a window of inner size `wanted` (its frame adds `margins`) goes beside `anchor` (a frame
// rectangle) without covering it, inside `screen`: right, below, left or above, whichever holds the
// largest picture; shrunk to fit, keeping its shape. Returns the inner geometry, or an empty
// rectangle when no side has room for a usable picture.
QRect beside(const QRect &anchor, const QRect &screen, const QSize &wanted, const QMargins &margins);

// True when a usable part of `place` lies on one of the screens.
bool onScreen(const QRect &place, const QList<QRect> &screens);

} // namespace placement

#endif
