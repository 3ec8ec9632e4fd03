#pragma once

#include "CoreGui/foundation/ThreadHandOff.h"
#include "CoreGui/laser/transport/ByteRing.h"
#include "CoreGui/laser/transport/Connection.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>

// Polls `done` every `stepMs` until it answers true or `timeoutMs` have
// passed; answers the last value of `done`.
template <typename Done>
bool PollUntil(Done done, int timeoutMs, int stepMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() >= timeoutMs)
            return done();
        QThread::msleep(stepMs);
    }
    return true;
}

// Starts the kind's I/O thread at high priority unless one exists; a fresh
// thread starts with the write error cleared.
template <typename Thread, typename Owner>
void StartIoThread(std::unique_ptr<Thread>& thread, Owner* owner)
{
    if (thread)
        return;
    owner->ClearWriteError();
    thread = std::make_unique<Thread>(owner);
    MarkThreadEnd(thread.get());
    thread->start(QThread::HighPriority);
}

// Raises the thread's stop flag (or another of its flags, such as
// drain-then-stop) and gives it 2000 ms to end; a thread still running then
// is terminated. The thread is deleted once it has ended, either way: a
// terminated thread's end is taken over as a finished one's is.
template <typename Thread>
void EndIoThread(std::unique_ptr<Thread>& thread, std::atomic<bool> Thread::*flag = &Thread::stop)
{
    if (!thread)
        return;
    (*thread.*flag) = true;
    if (!WaitForThreadEnd(thread.get(), 2000))
    {
        thread->terminate();
        WaitForThreadEnd(thread.get());
    }
    thread.reset();
}

// Write of the ring kinds: takes what fits, never waits. Only the owning
// driver's thread adds bytes, so the room can only grow before the copy;
// the log learns of the bytes before the I/O thread can send them.
inline int AcceptOutput(ByteRing& ring, PendingOutputLog& log, const char* data, int length, bool redacted)
{
    if (length < 1)
        return 0;
    const int accepted = qMin(length, ring.Free());
    if (accepted == 0)
        return 0;
    log.Accepted(accepted, redacted);
    return ring.Write(data, accepted);
}

// Hands every received byte to the input ring, waiting for the reader to
// make room; gives up only when the thread is asked to stop.
inline void PushAll(ByteRing& ring, const QByteArray& data, const std::atomic<bool>& stop)
{
    int pushed = 0;
    while (pushed < data.size() && !stop)
    {
        pushed += ring.Write(data.constData() + pushed, int(data.size()) - pushed);
        if (pushed < data.size())
            QThread::msleep(1);
    }
}
