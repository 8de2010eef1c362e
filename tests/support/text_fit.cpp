// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTableWidget>
#include <QWidget>

namespace textfit {

namespace {

    // What a button or label shows: "&&" is one ampersand, a single "&" marks a shortcut key.
    QString shownText(const QString &text)
    {
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // The mark is dropped and whatever follows it is copied without another look, so
            // "&Open" gives "Open" and "A&&B" gives "A&B". A lone "&" at the very end has nothing
            // to mark and is kept.
            if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
                ++i;
            out += text.at(i);
        }
        return out;
    }

    // Width of the longest line when the text is split at its newlines; an empty text gives 0.
    int widest(const QFontMetrics &fm, const QString &text)
    {
        int w = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            w = qMax(w, fm.horizontalAdvance(line));
        return w;
    }

    // Goes through one window's widget tree, parents before their children, and collects what does
    // not fit. Visibility, the names in reports and the window's edges are all judged against the
    // same `window`.
    class Walker {
    public:
        Walker(QWidget *window, const QStringList &skip)
            : window(window)
            , skip(skip)
        {
        }

        void walk(QWidget *w)
        {
            // Another window below this one is left out with its whole subtree; the starting
            // window is exempt, or nothing would be walked. isVisibleTo() asks whether the widget
            // would show if `window` did, so the window itself need not be on screen.
            if (w != window && (w->isWindow() || !w->isVisibleTo(window)))
                return;
            // Skipping spares only this widget's own text: its children are still walked, and it
            // still counts as a neighbour that can cover others.
            if (!skip.contains(w->objectName()))
                check(w);
            for (QObject *c : w->children())
                if (auto *child = qobject_cast<QWidget *>(c))
                    walk(child);
        }

        QList<Cut> cuts;

    private:
        QString where(QWidget *w, const char *what) const
        {
            return QStringLiteral("%1/%2 %3").arg(window->objectName(), w->objectName(), QLatin1String(what));
        }

        // `need` and `room` are widths or heights depending on the kind of cut; a covered text is
        // entered with a room of 0.
        void add(QWidget *w, const char *what, const QString &text, int need, int room, const QString &why)
        {
            cuts.append({ where(w, what), text, need, room, why });
        }

        // Where a label's text is drawn, in the label's own coordinates.
        static QRect labelTextRect(const QLabel *l)
        {
            const QFontMetrics fm = l->fontMetrics();
            const QString text = l->text();
            const int m = l->margin();
            QRect cr = l->contentsRect().adjusted(m, m, -m, -m);
            // Where a wrapped text's lines end is not worked out, so it counts as filling the
            // whole contents area.
            if (l->wordWrap())
                return cr;
            const QSize size(widest(fm, text), fm.height() * int(text.count(QLatin1Char('\n')) + 1));
            // The layout direction swaps left and right for right-to-left windows. A text larger
            // than `cr` gives a rectangle reaching beyond it, so a caller that wants only the
            // painted part must clip.
            return QStyle::alignedRect(l->layoutDirection(), l->alignment(), size, cr);
        }

        // The room a sibling takes over its parent: a label's text, any other widget whole.
        static QRect takenBy(const QWidget *sibling)
        {
            // A label is often much wider than its text, and its blank part covers nothing. An
            // empty label without a picture gives a null rectangle, which intersects nothing.
            if (auto *l = qobject_cast<const QLabel *>(sibling)) {
                if (l->text().isEmpty())
                    return l->pixmap().isNull() ? QRect() : l->geometry();
                // Moved into the parent's coordinates, to match the geometry() returned for other
                // widgets.
                return labelTextRect(l).translated(l->pos());
            }
            return sibling->geometry();
        }

        // A text's rectangle (in `w`'s coordinates) covered by a visible neighbour or running past
        // the window's edge.
        void checkPlace(QWidget *w, const char *what, const QString &text, const QRect &textRect)
        {
            if (textRect.isEmpty())
                return;
            // The window's own parent belongs to a different window, so its children are no
            // neighbours here.
            if (QWidget *parent = w->parentWidget(); parent && w != window) {
                const QRect inParent = textRect.translated(w->pos());
                for (QObject *o : parent->children()) {
                    auto *sibling = qobject_cast<QWidget *>(o);
                    if (!sibling || sibling == w || sibling->isWindow() || !sibling->isVisibleTo(window))
                        continue;
                    const QRect taken = takenBy(sibling);
                    // Stacking order plays no part: an overlap counts whichever of the two widgets
                    // lies on top.
                    if (taken.intersects(inParent))
                        add(w, what, text, textRect.width(), 0,
                            QStringLiteral("covered by %1").arg(sibling->objectName()));
                }
            }
            const QRect inWindow(w->mapTo(window, textRect.topLeft()), textRect.size());
            // QRect::right() is the last pixel inside, hence the + 1: a text from x = 380 that is
            // 50 wide ends at 429 and needs 430, too much for a window 400 wide.
            if (!window->rect().contains(inWindow))
                add(w, what, text, inWindow.right() + 1, window->width(), QStringLiteral("past the window's edge"));
        }

        void check(QWidget *w)
        {
            if (w->isWindow() && !w->windowTitle().isEmpty()) {
                // The title bar is not painted by the widget, so its font cannot be read from it;
                // the window's own font in bold serves as the measure.
                QFont bold = w->font();
                bold.setBold(true);
                const int need = QFontMetrics(bold).horizontalAdvance(w->windowTitle());
                const int room = w->width() - kTitleBarButtons;
                if (need > room)
                    add(w, "title", w->windowTitle(), need, room, QStringLiteral("longer than the title bar"));
            }
            // The first matching type decides, and a widget of none of these types has no text
            // checked.
            if (auto *l = qobject_cast<QLabel *>(w))
                checkLabel(l);
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                checkButton(b);
            else if (auto *g = qobject_cast<QGroupBox *>(w))
                checkGroup(g);
            else if (auto *c = qobject_cast<QComboBox *>(w))
                checkCombo(c);
            else if (auto *t = qobject_cast<QTableView *>(w))
                checkHeader(t->horizontalHeader());
        }

        void checkLabel(QLabel *l)
        {
            const QString text = l->text();
            if (text.isEmpty() || !l->pixmap().isNull())
                return;
            const QFontMetrics fm = l->fontMetrics();
            const int m = l->margin();
            const QRect cr = l->contentsRect().adjusted(m, m, -m, -m);
            if (l->wordWrap()) {
                // Wrapping fits the text to the width, so only the height is tested.
                // heightForWidth() takes the full width and includes the margins, so it is
                // compared with the full height and not with `cr`.
                const int need = l->heightForWidth(l->width());
                if (need > l->height())
                    add(l, "text", text, need, l->height(), QStringLiteral("wrapped lines taller than the label"));
                return;
            }
            const int need = widest(fm, text);
            if (need > cr.width())
                add(l, "text", text, need, cr.width(), QStringLiteral("wider than the label"));
            const int lines = int(text.count(QLatin1Char('\n')) + 1);
            // Two pixels of excess are tolerated: two lines of 16 need 32 and pass in a height of
            // 30, but not in 29.
            if (fm.height() * lines > cr.height() + 2)
                add(l, "text", text, fm.height() * lines, cr.height(), QStringLiteral("taller than the label"));
            // Clipped to the contents, since the overflow was reported above and would otherwise
            // count again as a clash with a neighbour.
            checkPlace(l, "text", text, labelTextRect(l) & cr);
        }

        void checkButton(QAbstractButton *b)
        {
            const QString text = shownText(b->text());
            if (text.isEmpty())
                return;
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            opt.icon = b->icon();
            opt.iconSize = b->iconSize();
            const QFontMetrics fm = b->fontMetrics();
            // The icon shares the contents with the text: a 60 px text beside a 16 px icon needs
            // 60 + 16 + 4 = 80.
            const int need = fm.horizontalAdvance(text) + (opt.icon.isNull() ? 0 : opt.iconSize.width() + 4);
            QStyle::SubElement element = QStyle::SE_PushButtonContents;
            Qt::Alignment align = Qt::AlignCenter;
            // The contents area of a check box or radio button leaves out its indicator, and the
            // text starts at its leading edge instead of being centred.
            if (qobject_cast<QCheckBox *>(b)) {
                element = QStyle::SE_CheckBoxContents;
                align = Qt::AlignLeft | Qt::AlignVCenter;
            } else if (qobject_cast<QRadioButton *>(b)) {
                element = QStyle::SE_RadioButtonContents;
                align = Qt::AlignLeft | Qt::AlignVCenter;
            } else if (!qobject_cast<QPushButton *>(b)) {
                // Other kinds of button, such as tool buttons, are not measured.
                return;
            }
            const QRect contents = b->style()->subElementRect(element, &opt, b);
            if (need > contents.width())
                add(b, "text", b->text(), need, contents.width(), QStringLiteral("wider than the button"));
            if (fm.height() > contents.height() + 2)
                add(b, "text", b->text(), fm.height(), contents.height(), QStringLiteral("taller than the button"));
            const QRect textRect
                = QStyle::alignedRect(b->layoutDirection(), align, QSize(need, fm.height()), contents) & contents;
            checkPlace(b, "text", b->text(), textRect);
        }

        void checkGroup(QGroupBox *g)
        {
            if (g->title().isEmpty())
                return;
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.textAlignment = g->alignment();
            opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            opt.lineWidth = 1;
            if (g->isFlat())
                opt.features |= QStyleOptionFrame::Flat;
            // The style places the title, so its indent and alignment are already in this
            // rectangle.
            const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            if (!g->rect().contains(label))
                add(g, "title", g->title(), label.right() + 1, g->width(), QStringLiteral("past the group's edge"));
            // The group's children can cover its title too, and checkPlace() looks only at
            // siblings. A child's rectangle is already in the group's coordinates, so `label`
            // needs no shift.
            for (QObject *o : g->children()) {
                auto *child = qobject_cast<QWidget *>(o);
                if (child && !child->isWindow() && child->isVisibleTo(window) && takenBy(child).intersects(label))
                    add(g, "title", g->title(), label.width(), 0,
                        QStringLiteral("covered by %1").arg(child->objectName()));
            }
            checkPlace(g, "title", g->title(), label);
        }

        void checkCombo(QComboBox *c)
        {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            opt.frame = c->hasFrame();
            opt.subControls = QStyle::SC_All;
            const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
            const QFontMetrics fm = c->fontMetrics();
            // Every item is measured, not just the current one, so a cut shows without selecting
            // it.
            for (int i = 0; i < c->count(); ++i) {
                const int need = fm.horizontalAdvance(c->itemText(i));
                if (need > field.width() - 2)
                    add(c, "item", c->itemText(i), need, field.width() - 2, QStringLiteral("wider than the box"));
            }
        }

        void checkHeader(QHeaderView *h)
        {
            if (!h || !h->isVisibleTo(window) || !h->model())
                return;
            const QFontMetrics fm = h->fontMetrics();
            // The style's margin applies on both sides of the text, hence twice.
            const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            // `i` is a logical index, which headerData(), sectionSize() and isSectionHidden() all
            // expect, so columns moved by the user still match their texts.
            for (int i = 0; i < h->count(); ++i) {
                if (h->isSectionHidden(i))
                    continue;
                const QString text = h->model()->headerData(i, h->orientation()).toString();
                const int need = fm.horizontalAdvance(text) + margin;
                // Reported under the table that owns the header, whose object name is the one a
                // reader can look up.
                if (need > h->sectionSize(i))
                    add(h->parentWidget() ? h->parentWidget() : h, "header", text, need, h->sectionSize(i),
                        QStringLiteral("wider than its column"));
            }
        }

        QWidget *window;
        QStringList skip;
    };

} // namespace

QList<Cut> cutTexts(QWidget *window, const QStringList &skip)
{
    // Sizes are read as they stand, so the window must be laid out before the call; it must not be
    // null.
    Walker walker(window, skip);
    walker.walk(window);
    return walker.cuts;
}

QString describe(const QList<Cut> &cuts)
{
    QStringList lines;
    for (const Cut &c : cuts)
        lines << QStringLiteral("%1 \"%2\": %3 (%4 px for %5)").arg(c.where, c.text, c.why).arg(c.need).arg(c.room);
    return lines.join(QLatin1Char('\n'));
}

} // namespace textfit
