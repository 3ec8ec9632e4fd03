#include "CoreGui/foundation/ThreadHandOff.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSemaphore>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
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
#else
void ThreadHandOffRelease(const void*) {}

void ThreadHandOffAcquire(const void*) {}

AfterLibraryThreads::AfterLibraryThreads() = default;

AfterLibraryThreads::~AfterLibraryThreads() = default;
#endif

namespace
{
QEvent::Type HandOffCallType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// One call handed over, with what a blocking caller waits on.
class HandOffCallEvent final : public QEvent
{
public:
    HandOffCallEvent(std::function<void()> call, QSemaphore* done, bool* ran)
        : QEvent(HandOffCallType()), m_call(std::move(call)), m_done(done), m_ran(ran)
    {
    }

    ~HandOffCallEvent() override
    {
        // Dropped undelivered (its receiver deleted, its thread's events
        // discarded): as ordered after the post as a delivery is.
        ThreadHandOffAcquire(this);
        m_call = nullptr;
        if (m_done)
        {
            ThreadHandOffRelease(m_done);
            m_done->release();
        }
    }

    HandOffCallEvent(const HandOffCallEvent&) = delete;
    HandOffCallEvent& operator=(const HandOffCallEvent&) = delete;

    void Run()
    {
        // The call's copies go here, on the receiver's thread.
        std::function<void()> call = std::move(m_call);
        m_call = nullptr;
        if (call)
            call();
        if (m_ran)
            *m_ran = true;
    }

private:
    std::function<void()> m_call;
    QSemaphore* m_done;
    bool* m_ran;
};

bool IsHandOffCall(const QEvent* event)
{
#if defined(__SANITIZE_THREAD__)
    // The type of an event Qt made on another thread is written there and
    // handed over under Qt's own lock, which the sanitizer cannot see; Qt's
    // delivery reads it unseen as well. An event of ours is ordered by the
    // acquire before.
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
#endif
    const bool ours = event && event->type() == HandOffCallType();
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
    return ours;
}

// Qt calls this before it delivers any event, in the receiver's thread, with
// the receiver, the event and the delivery's result; true ends the
// delivery there. Every event is acquired by its own address, and only by
// it: a release by the receiver's address orders none of its events.
bool DeliverEvent(void** data)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(data[1]);
#endif
    auto* event = static_cast<QEvent*>(data[1]);
    if (!IsHandOffCall(event))
        return false;
    static_cast<HandOffCallEvent*>(event)->Run();
    *static_cast<bool*>(data[2]) = true;
    return true;
}

// Installed as the library loads, before any thread of ours posts.
[[maybe_unused]] const bool g_eventsDelivered =
    (HandOffCallType(), QInternal::registerCallback(QInternal::EventNotifyCallback, DeliverEvent));

bool PostCall(QObject* receiver, std::function<void()> call, QSemaphore* done, bool* ran)
{
    auto* event = new HandOffCallEvent(std::move(call), done, ran);
    ThreadHandOffRelease(event);
#if defined(__SANITIZE_THREAD__)
    // Inside, Qt moves the receiving thread's list of posted events, which
    // that thread's own posts (a widget's polish request) move too, both
    // under the list's lock, which the sanitizer cannot see. Nothing else
    // is touched there but the event, released before (dropped there, for
    // a receiver whose thread is gone, its call's copies go on this thread,
    // which made them).
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    QCoreApplication::postEvent(receiver, event);
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
    return true;
}
} // namespace

bool ThreadHandOffQueue(QObject* receiver, std::function<void()> call)
{
    if (!receiver)
        return false;
    return PostCall(receiver, std::move(call), nullptr, nullptr);
}

bool ThreadHandOffBlocking(QObject* receiver, std::function<void()> call)
{
    if (!receiver)
        return false;
    if (receiver->thread() == QThread::currentThread())
    {
        if (call)
            call();
        return true;
    }
    QSemaphore done;
    bool ran = false;
    PostCall(receiver, std::move(call), &done, &ran);
    done.acquire();
    ThreadHandOffAcquire(&done);
    return ran;
}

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
