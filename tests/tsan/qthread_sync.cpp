// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Linked into every program of a ThreadSanitizer build. Qt's own code is not instrumented and its
// locks are futexes, so the sanitizer does not see two of Qt's hand-offs between threads:
// - QThread::wait() returning means the thread's work is over: objects destroyed after wait() would
//   be reported against the thread's last writes. The thread releases as it finishes, wait() acquires.
// - A queued call: what the sender wrote before emitting a signal (or posting a functor with
//   invokeMethod), and the copies of the signal's arguments made inside the emit, are read by the
//   slot on the receiver's thread. Our emits and posts release as they start and as they end, and so
//   does the wake-up of the receiver's GLib main context that follows every event posted; every
//   event delivered on any thread acquires before it is handled. A queued call can be taken from
//   its queue before the emit that posted it has returned, so its delivery first waits, briefly,
//   for the emits under way on other threads to end.
// - A connection: the functor stored by connect() on one thread is called by an emit on another.
//   connect() releases; emits and event deliveries acquire.
// - A functor posted with invokeMethod is destroyed by whichever thread lets go of it last, which
//   may be the poster after the receiver called it (always so when the poster blocked for it): the
//   call releases as it ends, the destruction acquires.
// These edges are coarser than Qt's own locking (one for all threads), so they can hide a race that
// only an unrelated signal seems to order; what a thread does after its emit, and a slot's access to
// data the emitting thread goes on writing, are still checked.
#include <QCoreApplication>
#include <QThread>
#include <QVariant>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

template <typename F> F realQt(const char *symbol)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

// The sanitizer's sync objects: one for queued calls, one for connections.
char queuedHandOff;
char connectionHandOff;

// Emits and posts under way, on all threads and on this one.
std::atomic<int> emitting { 0 };
thread_local int emittingHere = 0;

struct Emitting {
    Emitting()
    {
        ++emittingHere;
        emitting.fetch_add(1);
        __tsan_release(&queuedHandOff);
    }
    ~Emitting()
    {
        __tsan_release(&queuedHandOff);
        --emittingHere;
        emitting.fetch_sub(1);
    }
};

char functorHandOff;

// Wraps a functor posted with invokeMethod to add the edge from its call to its destruction.
class PostedFunctor : public QtPrivate::QSlotObjectBase {
public:
    explicit PostedFunctor(QtPrivate::QSlotObjectBase *inner)
        : QSlotObjectBase(&impl)
        , inner(inner)
    {
    }

private:
    static void impl(int which, QSlotObjectBase *self, QObject *receiver, void **args, bool *ret)
    {
        auto *me = static_cast<PostedFunctor *>(self);
        switch (which) {
        case Call:
            me->inner->call(receiver, args);
            __tsan_release(&functorHandOff);
            break;
        case Destroy:
            __tsan_acquire(&functorHandOff);
            me->inner->destroyIfLastRef();
            delete me;
            break;
        default:
            if (ret)
                *ret = false;
            break;
        }
    }
    QtPrivate::QSlotObjectBase *inner;
};

bool deliveredEvent(void **data)
{
    // Let the emits under way elsewhere return; not for long, as one may run slots of its own or
    // wait for this very thread.
    if (static_cast<QEvent *>(data[1])->type() == QEvent::MetaCall) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (emitting.load() > emittingHere && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    __tsan_acquire(&queuedHandOff);
    __tsan_acquire(&connectionHandOff);
    return false; // delivered as usual
}

const bool registered = QInternal::registerCallback(QInternal::EventNotifyCallback, deliveredEvent);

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

void QMetaObject::activate(QObject *sender, const QMetaObject *m, int localSignalIndex, void **argv)
{
    using Activate = void (*)(QObject *, const QMetaObject *, int, void **);
    static const Activate real = realQt<Activate>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    __tsan_acquire(&connectionHandOff);
    const Emitting underWay;
    real(sender, m, localSignalIndex, argv);
}

bool QMetaObject::invokeMethodImpl(
    QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret)
{
    using Invoke = bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *);
    static const Invoke real = realQt<Invoke>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    const Emitting underWay;
    return real(object, slot ? new PostedFunctor(slot) : slot, type, ret);
}

// Called by Qt's event dispatcher for every event posted, once the event is queued.
extern "C" void g_main_context_wakeup(void *context)
{
    using Wakeup = void (*)(void *);
    static const Wakeup real = realQt<Wakeup>("g_main_context_wakeup");
    __tsan_release(&queuedHandOff);
    real(context);
}

QMetaObject::Connection QObject::connectImpl(const QObject *sender, void **signal, const QObject *receiver,
    void **slotPtr, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, const int *types,
    const QMetaObject *senderMetaObject)
{
    using Connect = QMetaObject::Connection (*)(const QObject *, void **, const QObject *, void **,
        QtPrivate::QSlotObjectBase *, Qt::ConnectionType, const int *, const QMetaObject *);
    static const Connect real = realQt<Connect>(
        "_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject");
    QMetaObject::Connection c = real(sender, signal, receiver, slotPtr, slot, type, types, senderMetaObject);
    __tsan_release(&connectionHandOff);
    return c;
}
