#include "CoreGui/foundation/ThreadHandOff.h"

#include <QEvent>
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

// The sanitizer's own annotations.
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);

AfterLibraryThreads::AfterLibraryThreads()
{
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
}

AfterLibraryThreads::~AfterLibraryThreads()
{
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
}

bool IsQueuedCall(const QEvent* event)
{
    // The type Qt wrote as it made the event on the posting thread, handed
    // over under Qt's own lock, which the sanitizer cannot see; Qt's
    // delivery reads it unseen as well.
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    const bool queuedCall = event && event->type() == QEvent::MetaCall;
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    return queuedCall;
}

namespace
{
// Qt calls this before it delivers any event (a queued call's too), in the
// receiver's thread, with the receiver and the event; false lets the
// delivery go on. An event hands over what was released by its own
// address; only a call queued to the receiver hands over what was released
// by the receiver's, so that no other event (a timer's, a paint) is taken
// as ordered after a release made for such a call.
bool AcquireDeliveredEvent(void** data)
{
    __tsan_acquire(data[1]);
    if (IsQueuedCall(static_cast<const QEvent*>(data[1])))
        __tsan_acquire(data[0]);
    return false;
}

// Installed as the library loads, before any thread of ours posts.
[[maybe_unused]] const bool g_eventsAcquired =
    QInternal::registerCallback(QInternal::EventNotifyCallback, AcquireDeliveredEvent);
} // namespace
#else
void ThreadHandOffRelease(const void*) {}

void ThreadHandOffAcquire(const void*) {}

bool IsQueuedCall(const QEvent* event)
{
    return event && event->type() == QEvent::MetaCall;
}

AfterLibraryThreads::AfterLibraryThreads() = default;

AfterLibraryThreads::~AfterLibraryThreads() = default;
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
