// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "placement.h"

#include <QVector>

#include <algorithm>
#include <tuple>

namespace placement {

namespace {

    // The smallest picture worth placing beside the anchor rather than over it.
    const QSize kSmallest(160, 120);
    // Offset of a cascaded window from the one it would otherwise hide.
    const int kCascade = 28;

    qint64 area(const QRect &r)
    {
        return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
    }

    // Pixels between two rectangles (0 when they touch or overlap).
    int distance(const QRect &a, const QRect &b)
    {
        const int dx = std::max({ 0, b.left() - a.right() - 1, a.left() - b.right() - 1 });
        const int dy = std::max({ 0, b.top() - a.bottom() - 1, a.top() - b.bottom() - 1 });
        return dx + dy;
    }

    // Which side of the anchor a place is on, in the order of preference.
    int sideRank(const QRect &place, const QRect &anchor)
    {
        if (place.left() > anchor.right())
            return 0;
        if (place.top() > anchor.bottom())
            return 1;
        if (place.right() < anchor.left())
            return 2;
        return 3;
    }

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
    bool bestWhole = false;
    for (int i = 0; i < 4; ++i) {
        const QRect band = bands[i] & screen;
        if (band.width() <= extraW || band.height() <= extraH)
            continue;
        QSize inner = wanted;
        const bool whole = inner.width() <= band.width() - extraW && inner.height() <= band.height() - extraH;
        if (!whole)
            inner = wanted.scaled(band.width() - extraW, band.height() - extraH, Qt::KeepAspectRatio);
        if (inner.width() < kSmallest.width() || inner.height() < kSmallest.height())
            continue;
        // The first side that holds it whole wins; among shrunk ones the largest.
        if (bestWhole || (best.isValid() && !whole && area(QRect(QPoint(), inner)) <= area(best)))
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
        bestWhole = whole;
    }
    return best;
}

bool onScreen(const QRect &frame, const QList<QRect> &screens)
{
    if (frame.width() < kSmallest.width() || frame.height() < kSmallest.height() / 4)
        return false;
    return std::any_of(screens.begin(), screens.end(), [&](const QRect &s) { return s.contains(frame); });
}

QPoint toolPlace(
    const QSize &frame, const QRect &anchor, const QList<QRect> &taken, const QList<QRect> &avoid, const QRect &screen)
{
    const int w = frame.width();
    const int h = frame.height();
    // Corners worth trying: against every edge of the screen and of every window there, and one
    // cascade step off each tool window's corner.
    QVector<int> xs { screen.left(), screen.right() + 1 - w };
    QVector<int> ys { screen.top(), screen.bottom() + 1 - h };
    QList<QRect> all = taken + avoid;
    all.append(anchor);
    for (const QRect &r : all) {
        xs << r.left() << r.right() + 1 << r.left() - w << r.right() + 1 - w;
        ys << r.top() << r.bottom() + 1 << r.top() - h << r.bottom() + 1 - h;
    }
    for (const QRect &t : taken) {
        xs << t.left() + kCascade;
        ys << t.top() + kCascade;
    }

    // Lower is better, field by field.
    using Score = std::tuple<qint64, int, qint64, qint64, int, int, int, int>;
    Score best;
    QPoint at;
    bool found = false;
    for (int x : xs) {
        for (int y : ys) {
            const QRect place(x, y, w, h);
            if (!screen.contains(place))
                continue;
            int titlesHidden = 0; // title bars of tool windows this place would lie on
            qint64 coversTaken = 0;
            for (const QRect &t : taken) {
                titlesHidden += place.intersects(QRect(t.left(), t.top(), t.width(), kCascade)) ? 1 : 0;
                coversTaken += area(place & t);
            }
            qint64 coversAvoided = 0;
            for (const QRect &a : avoid)
                coversAvoided += area(place & a);
            const Score s { area(place & anchor), titlesHidden, coversTaken, coversAvoided, distance(place, anchor),
                sideRank(place, anchor), y, x };
            if (!found || s < best) {
                best = s;
                at = place.topLeft();
                found = true;
            }
        }
    }
    // Larger than the screen: its top left corner stays in view.
    return found ? at : screen.topLeft();
}

} // namespace placement
