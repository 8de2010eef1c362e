// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// GStreamer passes buffers from the thread that pushed them to its streaming threads through GLib's
// futex locks, which ThreadSanitizer cannot see. These mark that one hand-off for what a buffer
// borrows: everything the pushing thread wrote before handOff() is seen by the thread that calls
// takeOver() on the same object. Nothing in other builds.
#pragma once

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace gw {

inline void handOff(void *object)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(object);
#else
    (void)object;
#endif
}

inline void takeOver(void *object)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(object);
#else
    (void)object;
#endif
}

} // namespace gw
