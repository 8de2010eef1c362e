// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "placement.h"

namespace placement {

namespace {

    // The smallest picture worth placing beside the anchor rather than over it.
    const QSize kSmallest(160, 120);

} // namespace

QRect beside(const QRect &anchor, const QRect &screen, const QSize &wanted, const QMargins &margins)
{
    if (wanted.isEmpty() || screen.isEmpty())
        return QRect();
    const int extraW = margins.left() + margins.right();
    const int extraH = margins.top() + margins.bottom();
    // Free bands of the screen, as frame rectangles, in order of preference.
    const QRect bands[] = {
        QRect(QPoint(anchor.right() + 1, screen.top()), screen.bottomRight()),
        QRect(QPoint(screen.left(), anchor.bottom() + 1), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(anchor.left() - 1, screen.bottom())),
        QRect(screen.topLeft(), QPoint(screen.right(), anchor.top() - 1)),
    };
    QRect best;
    for (int i = 0; i < 4; ++i) {
        const QRect band = bands[i] & screen;
        if (band.width() <= extraW || band.height() <= extraH)
            continue;
        QSize inner = wanted;
        if (inner.width() > band.width() - extraW || inner.height() > band.height() - extraH)
            inner = wanted.scaled(band.width() - extraW, band.height() - extraH, Qt::KeepAspectRatio);
        if (inner.width() < kSmallest.width() || inner.height() < kSmallest.height())
            continue;
        if (best.isValid() && inner.width() * inner.height() <= best.width() * best.height())
            continue;
        const QSize outer(inner.width() + extraW, inner.height() + extraH);
        // Next to the anchor's edge, aligned with its top or left side as far as the band allows.
        QPoint at;
        switch (i) {
        case 0:
            at = QPoint(band.left(), anchor.top());
            break;
        case 1:
            at = QPoint(anchor.left(), band.top());
            break;
        case 2:
            at = QPoint(band.right() + 1 - outer.width(), anchor.top());
            break;
        default:
            at = QPoint(anchor.left(), band.bottom() + 1 - outer.height());
            break;
        }
        at.setX(qBound(band.left(), at.x(), band.right() + 1 - outer.width()));
        at.setY(qBound(band.top(), at.y(), band.bottom() + 1 - outer.height()));
        best = QRect(at + QPoint(margins.left(), margins.top()), inner);
    }
    return best;
}

bool onScreen(const QRect &place, const QList<QRect> &screens)
{
    if (place.width() < kSmallest.width() || place.height() < kSmallest.height())
        return false;
    for (const QRect &s : screens) {
        const QRect common = s & place;
        if (common.width() >= kSmallest.width() && common.height() >= kSmallest.height())
            return true;
    }
    return false;
}

} // namespace placement
