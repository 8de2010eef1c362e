// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef PLACEMENT_H
#define PLACEMENT_H

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace placement {

// Where a window of inner size `wanted` (its frame adds `margins`) goes beside `anchor` (a frame
// rectangle) without covering it, inside `screen`: on the first side, in the order right, below,
// left, above, where it fits whole; otherwise on the side that holds it largest, shrunk keeping its
// shape. Returns the inner geometry, or an empty rectangle when no side has room for a usable picture.
QRect beside(const QRect &anchor, const QRect &screen, const QSize &wanted, const QMargins &margins);

// True when the frame rectangle `frame` lies wholly on one of the screens.
bool onScreen(const QRect &frame, const QList<QRect> &screens);

// Where a tool window's frame of size `frame` goes on `screen`: clear of `anchor` (the main
// window) and of the windows in `taken`, and clear of those in `avoid` where the screen leaves room,
// as close to the anchor as it can be (ties: right of it, then below, then left). Where no such
// place is left it goes where it covers the least of `taken` and none of their title bars
// (cascaded); it covers the anchor only where every place on the screen does, and then the least
// of it. Returns the frame's top-left corner.
QPoint toolPlace(
    const QSize &frame, const QRect &anchor, const QList<QRect> &taken, const QList<QRect> &avoid, const QRect &screen);

} // namespace placement

#endif
