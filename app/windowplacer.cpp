// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "windowplacer.h"

#include "appsettings.h"
#include "placement.h"
#include "windowframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

QString key(const QWidget *w, const char *what)
{
    return appsettings::windowKey(w->objectName(), what);
}

QList<QRect> screenAreas()
{
    QList<QRect> areas;
    for (const QScreen *s : QGuiApplication::screens())
        areas.append(s->availableGeometry());
    return areas;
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

void WindowPlacer::restoreMain()
{
    mainRestored = true;
    QWindow *window = main->windowHandle();
    // A window its maker has already moved stays where it was put.
    if (!window || main->testAttribute(Qt::WA_Moved))
        return;
    // Where it was left, only if that frame lies wholly on a screen there is now; otherwise in the
    // top left corner, leaving the rest of the screen to the video and tool windows (a window
    // manager that centres it leaves no side wide enough for them). The frame is placed, whatever
    // size the manager gives it.
    const QRect frame = appsettings::store().value(key(main, "frame")).toRect();
    if (frame.isValid()
        && placement::onScreen(QRect(frame.topLeft(), placement::frameOf(main).size()), screenAreas())) {
        window->setFramePosition(frame.topLeft());
        return;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->setFramePosition(screen->availableGeometry().topLeft());
}

void WindowPlacer::placeTool(QWidget *tool)
{
    const QRect anchor = placement::frameOf(main);
    QList<QRect> taken;
    for (const QWidget *t : tools)
        if (t != tool && t->isVisible())
            taken.append(placement::frameOf(t));
    QList<QRect> avoid;
    if (video && video->isVisible())
        avoid.append(placement::frameOf(video));

    const QRect saved = appsettings::store().value(key(tool, "geometry")).toRect();
    if (saved.isValid()) {
        const QRect inner(saved.topLeft(), tool->size());
        const QRect frame = placement::frameOf(tool, inner);
        const bool clear = !frame.intersects(anchor)
            && std::none_of(taken.begin(), taken.end(), [&](const QRect &t) { return t.intersects(frame); });
        if (clear && placement::onScreen(frame, screenAreas())) {
            tool->setGeometry(inner);
            return;
        }
    }
    const QScreen *screen = main->screen();
    const QRect area = screen ? screen->availableGeometry() : anchor;
    const QMargins margins = placement::frameMargins(tool);
    const QSize frameSize = tool->size().grownBy(margins);
    const QPoint at = placement::toolPlace(frameSize, anchor, taken, avoid, area);
    tool->setGeometry(QRect(at + QPoint(margins.left(), margins.top()), tool->size()));
}

void WindowPlacer::remember(QWidget *window) const
{
    QSettings settings = appsettings::store();
    settings.setValue(key(window, "geometry"), window->geometry());
    settings.setValue(key(window, "frame"), placement::frameOf(window));
}
