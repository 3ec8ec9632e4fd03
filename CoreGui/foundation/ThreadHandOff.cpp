#include "CoreGui/foundation/ThreadHandOff.h"

#include <QThread>

#if defined(__SANITIZE_THREAD__)
#include <QCoreApplication>

#include <sanitizer/tsan_interface.h>

void ThreadHandOffRelease(const void* key)
{
    if (key)
        __tsan_release(const_cast<void*>(key));
}

void ThreadHandOffAcquire(const void* key)
{
    if (key)
        __tsan_acquire(const_cast<void*>(key));
}

namespace
{
// Qt calls this before it delivers any event (a queued call's too), in the
// receiver's thread, with the receiver and the event; false lets the
// delivery go on.
bool AcquireDeliveredEvent(void** data)
{
    __tsan_acquire(data[0]);
    __tsan_acquire(data[1]);
    return false;
}

// Installed as the library loads, before any thread of ours posts.
[[maybe_unused]] const bool g_eventsAcquired =
    QInternal::registerCallback(QInternal::EventNotifyCallback, AcquireDeliveredEvent);
} // namespace
#else
void ThreadHandOffRelease(const void*) {}

void ThreadHandOffAcquire(const void*) {}
#endif

void MarkThreadEnd(QThread* thread)
{
#if defined(__SANITIZE_THREAD__)
    if (thread)
        QObject::connect(
            thread, &QThread::finished, thread, [thread] { ThreadHandOffRelease(thread); },
            Qt::DirectConnection);
#else
    (void)thread;
#endif
}

bool WaitForThreadEnd(QThread* thread, unsigned long milliseconds)
{
    if (!thread)
        return true;
    const bool ended = thread->wait(milliseconds);
    if (ended)
        ThreadHandOffAcquire(thread);
    return ended;
}
