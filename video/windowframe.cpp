// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "windowframe.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef OSTREL_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace placement {

namespace {

    // The frame the window manager last gave one of the program's windows.
    QMargins lastFrame;
    // Room a manager may add under a window that can be resized (its resize handle).
    constexpr int kHandle = 6;

    // _NET_FRAME_EXTENTS of the window, as the manager announced it.
    bool announcedFrame(const QWidget *w, QMargins &out)
    {
#ifdef OSTREL_HAVE_XCB
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        const WId id = w->internalWinId();
        // The offscreen platform answers as X11 too, without a connection.
        xcb_connection_t *c = x11 ? x11->connection() : nullptr;
        if (!c || !id || QGuiApplication::platformName() != QLatin1String("xcb"))
            return false;
        static xcb_atom_t extents = XCB_ATOM_NONE;
        if (extents == XCB_ATOM_NONE) {
            const char name[] = "_NET_FRAME_EXTENTS";
            std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &std::free);
            if (!atom)
                return false;
            extents = atom->atom;
        }
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, xcb_window_t(id), extents, XCB_ATOM_CARDINAL, 0, 4), nullptr),
            &std::free);
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
            return false;
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        // left, right, top, bottom
        out = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        return true;
#else
        Q_UNUSED(w);
        Q_UNUSED(out);
        return false;
#endif
    }

} // namespace

QMargins frameMargins(const QWidget *w)
{
    QMargins m;
    if (!announcedFrame(w, m)) {
        const QRect frame = w->frameGeometry();
        const QRect inner = w->geometry();
        m = QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom());
    }
    if (!m.isNull() || lastFrame.isNull()) {
        if (!m.isNull())
            lastFrame = m;
        return m;
    }
    QMargins guess = lastFrame;
    if (w->minimumSize() != w->maximumSize())
        guess.setBottom(guess.bottom() + kHandle);
    return guess;
}

QRect frameOf(const QWidget *w, const QRect &inner)
{
    return inner.marginsAdded(frameMargins(w));
}

QRect frameOf(const QWidget *w)
{
    return frameOf(w, w->geometry());
}

} // namespace placement
