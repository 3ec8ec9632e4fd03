#pragma once

// Qt orders a posted event, a queued or blocking queued call and the end of
// a QThread before what follows them with locks of its own, which a
// thread-sanitizer build cannot see (Qt is not built with the sanitizer).
// Code of ours that hands data over such a way marks the hand-over, keyed by
// an address both sides know, so that such a build judges it by the
// ordering it really has: the handing side releases before it posts or
// ends, the taking side acquires before it acts. The key is the event or
// thread handed over, never one address for many hand-overs: an acquire is
// ordered after every earlier release of its key, so a shared key would hide
// a race between unrelated ones. A null key marks nothing. Work queued to
// another thread goes through ThreadHandOffQueue or ThreadHandOffBlocking,
// whose calls carry a key of their own; Qt's own queued calls and signals
// between threads hand over nothing such a build sees. Every mark does
// nothing in other builds.

#include <functional>

class QObject;
class QThread;

void ThreadHandOffRelease(const void* key);
void ThreadHandOffAcquire(const void* key);

// Work handed to the thread `receiver` lives on, run there as a queued call
// to it is: after what was posted to it before, on that thread's events,
// and not at all once the receiver is deleted. The call travels in an event
// of its own, released by that event's address before it is posted and
// acquired by it as it is delivered, before anything reads the event: what
// this thread did before (the call's captured copies made) is ordered
// before the call, and nothing else is, neither a release by the
// receiver's address nor another thread's call to it. Every event is
// acquired by its address as it is delivered, so an event of ours released
// by its address before it is posted hands over the same way. Returns
// false, dropping the call, without a receiver.
bool ThreadHandOffQueue(QObject* receiver, std::function<void()> call);

// The same call, waited for as a blocking queued call is: what the call did
// comes back as this returns. On the receiver's own thread the call runs at
// once. False when it did not run: no receiver, or the receiver or its
// thread's events went first.
bool ThreadHandOffBlocking(QObject* receiver, std::function<void()> call);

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
// connection to its finished signal, so that the release follows what they
// do on the ending thread), the thread releases its end as it says it
// finished (a terminated one too, as it unwinds), and WaitForThreadEnd
// acquires it once the wait succeeded, also when the thread had ended
// before the wait began (then Qt's wait orders nothing a sanitizer sees).
// Every wait for a thread of ours that precedes its deletion goes through
// it, the one after a terminate as well.
void MarkThreadEnd(QThread* thread);
bool WaitForThreadEnd(QThread* thread, unsigned long milliseconds = ~0UL);
