// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Linked into every program of a ThreadSanitizer build. Qt's own code is not instrumented and its
// locks are futexes, so the sanitizer does not see that QThread::wait() returning means the thread's
// work is over: objects destroyed after wait() would be reported against the thread's last writes.
// These wrappers add that one edge: the thread releases as it finishes, wait() acquires.
#include <QThread>
#include <QVariant>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

namespace {

template <typename F> F realQt(const char *symbol)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

} // namespace

void QThread::start(Priority priority)
{
    using Start = void (*)(QThread *, Priority);
    static const Start real = realQt<Start>("_ZN7QThread5startENS_8PriorityE");
    if (!property("_tsan_sync").toBool()) {
        setProperty("_tsan_sync", true);
        // finished is emitted on the thread itself, after everything it ran.
        connect(
            this, &QThread::finished, this, [this] { __tsan_release(this); }, Qt::DirectConnection);
    }
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    using Wait = bool (*)(QThread *, QDeadlineTimer);
    static const Wait real = realQt<Wait>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool finished = real(this, deadline);
    if (finished)
        __tsan_acquire(this);
    return finished;
}
