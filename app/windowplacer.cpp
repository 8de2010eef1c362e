// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "windowplacer.h"

#include "placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {

QSettings placeSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ostrel"), QStringLiteral("ostrel"));
}

QString key(const QWidget *w, const char *what)
{
    return QStringLiteral("windows/%1/%2").arg(w->objectName(), QLatin1String(what));
}

QList<QRect> screenAreas()
{
    QList<QRect> areas;
    for (const QScreen *s : QGuiApplication::screens())
        areas.append(s->availableGeometry());
    return areas;
}

QMargins marginsOf(const QWidget *w)
{
    const QRect frame = w->frameGeometry();
    const QRect inner = w->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
        frame.bottom() - inner.bottom());
}

} // namespace

WindowPlacer::WindowPlacer(QWidget *main, QWidget *video)
    : QObject(main)
    , main(main)
    , video(video)
{
    main->installEventFilter(this);
}

void WindowPlacer::addTool(QWidget *tool)
{
    tools.append(tool);
    tool->installEventFilter(this);
}

bool WindowPlacer::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || (event->type() != QEvent::Show && event->type() != QEvent::Hide))
        return false;
    if (event->type() == QEvent::Hide) {
        remember(w);
    } else if (w == main) {
        if (!mainRestored)
            restoreMain();
    } else {
        placeTool(w);
    }
    return false;
}

QRect WindowPlacer::frameOf(const QRect &inner) const
{
    return inner.marginsAdded(marginsOf(main));
}

void WindowPlacer::restoreMain()
{
    mainRestored = true;
    QSettings settings = placeSettings();
    const QRect inner = settings.value(key(main, "geometry")).toRect();
    const QRect frame = settings.value(key(main, "frame")).toRect();
    if (!inner.isValid() || !frame.isValid() || !frame.contains(inner))
        return;
    // Only where it lies wholly on a screen there is now; otherwise the window manager places it.
    const QRect placed(inner.topLeft(), main->size());
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
        frame.bottom() - inner.bottom());
    if (placement::onScreen(placed.marginsAdded(margins), screenAreas()))
        main->setGeometry(placed);
}

void WindowPlacer::placeTool(QWidget *tool)
{
    const QRect anchor = main->frameGeometry();
    QList<QRect> taken;
    for (const QWidget *t : tools)
        if (t != tool && t->isVisible())
            taken.append(t->frameGeometry());
    QList<QRect> avoid;
    if (video && video->isVisible())
        avoid.append(video->frameGeometry());

    const QRect saved = placeSettings().value(key(tool, "geometry")).toRect();
    if (saved.isValid()) {
        const QRect inner(saved.topLeft(), tool->size());
        const QRect frame = frameOf(inner);
        const bool clear = !frame.intersects(anchor)
            && std::none_of(taken.begin(), taken.end(), [&](const QRect &t) { return t.intersects(frame); });
        if (clear && placement::onScreen(frame, screenAreas())) {
            tool->setGeometry(inner);
            return;
        }
    }
    const QScreen *screen = main->screen();
    const QRect area = screen ? screen->availableGeometry() : anchor;
    const QMargins margins = marginsOf(main);
    const QSize frameSize = tool->size().grownBy(margins);
    const QPoint at = placement::toolPlace(frameSize, anchor, taken, avoid, area);
    tool->setGeometry(QRect(at + QPoint(margins.left(), margins.top()), tool->size()));
}

void WindowPlacer::remember(QWidget *window) const
{
    QSettings settings = placeSettings();
    settings.setValue(key(window, "geometry"), window->geometry());
    settings.setValue(key(window, "frame"), window->frameGeometry());
}
