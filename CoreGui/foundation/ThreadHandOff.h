#pragma once

// Qt orders a posted event, a queued or blocking queued call and the end of
// a QThread before what follows them with locks of its own, which a
// thread-sanitizer build cannot see (Qt is not built with the sanitizer).
// Code of ours that hands data over such a way marks the hand-over, keyed by
// an address both sides know, so that such a build judges it by the
// ordering it really has: the handing side releases before it posts, emits
// or ends, the taking side acquires before it acts. The key is the object or
// event handed over, never one address for many hand-overs: an acquire is
// ordered after every earlier release of its key, so a shared key would hide
// a race between unrelated ones. A null key marks nothing. Every call does
// nothing in other builds.

class QEvent;
class QThread;

void ThreadHandOffRelease(const void* key);
void ThreadHandOffAcquire(const void* key);
// The event is a queued or blocking call's, the one kind a release by its
// receiver's address hands over with. The receiving thread reads the type
// Qt wrote as it made the event on the calling thread, after that thread's
// release: in such a build the read is left unjudged, as Qt's own
// delivery reads it.
bool IsQueuedCall(const QEvent* event);

// A call handed to a slot on another thread through a blocking queued
// connection: what this thread did goes along (released as the call is
// made), what the slot did comes back (acquired when the call returned).
class ThreadHandOffCall
{
public:
    explicit ThreadHandOffCall(const void* key) : m_key(key) { ThreadHandOffRelease(key); }
    ~ThreadHandOffCall() { ThreadHandOffAcquire(m_key); }
    ThreadHandOffCall(const ThreadHandOffCall&) = delete;
    ThreadHandOffCall& operator=(const ThreadHandOffCall&) = delete;

private:
    const void* m_key;
};

// The slot's side of such a call (or of a queued one): acquired as it
// begins, released as it ends.
class ThreadHandOffScope
{
public:
    explicit ThreadHandOffScope(const void* key) : m_key(key) { ThreadHandOffAcquire(key); }
    ~ThreadHandOffScope() { ThreadHandOffRelease(m_key); }
    ThreadHandOffScope(const ThreadHandOffScope&) = delete;
    ThreadHandOffScope& operator=(const ThreadHandOffScope&) = delete;

private:
    const void* m_key;
};

// In such a build every event is acquired by its address as it is
// delivered, in every thread, and a queued or blocking call's event by its
// receiver's address as well: an event of ours released by its address once
// made, before it is posted, and a call queued to an object released by the
// object's address before it is made, hand over what the caller did before
// them (a call's arguments, copied by Qt on the way, excepted). Any other
// event the object gets (a timer's, a posted one of Qt's) is ordered after
// no release by the object's address.

// While it lives, this thread's accesses go unjudged in such a build: for
// memory a library's own threads worked on inside a call that returned
// before (Qt's pooled drawing threads reading an image while drawImage
// waited for them), whose end the library ordered with waits of its own
// that the sanitizer cannot see. Only for such memory, and only where no
// thread of ours touches it meanwhile.
class AfterLibraryThreads
{
public:
    AfterLibraryThreads();
    ~AfterLibraryThreads();
    AfterLibraryThreads(const AfterLibraryThreads&) = delete;
    AfterLibraryThreads& operator=(const AfterLibraryThreads&) = delete;
};

// The end of a QThread of ours: marked before it starts (after every other
// connection to its finished signal, whose delivery reads the thread), the
// thread releases its end as it says it finished, and
// WaitForThreadEnd acquires it once the wait succeeded, also when the thread
// had ended before the wait began (then Qt's wait orders nothing a
// sanitizer sees).
void MarkThreadEnd(QThread* thread);
bool WaitForThreadEnd(QThread* thread, unsigned long milliseconds = ~0UL);
