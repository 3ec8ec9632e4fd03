#include "CoreGui/foundation/AsideWork.h"

#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/foundation/ThreadHandOff.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <chrono>

struct AsideWork::State
{
    std::mutex lock;
    std::mutex turns;
    std::condition_variable changed;
    bool started = false;
    bool ended = false;
    // A step handed over, and whether it ran.
    const std::function<void()>* step = nullptr;
    bool stepRan = false;
    QThread* starter = nullptr;
    // Takes the wake-ups the work posts; the waiting loop looks at the
    // state once it returns.
    std::unique_ptr<QObject> waker;
    ThreadFanOut::PoolTasks task;

    // Under the lock: wakes the starting thread's loop.
    void Wake()
    {
        if (waker)
            ThreadHandOffQueue(waker.get(), [] {});
    }
};

AsideWork::AsideWork() : state(std::make_shared<State>()) {}

AsideWork::~AsideWork()
{
    state->task.End();
}

bool AsideWork::Start(std::function<void()> work)
{
    State& s = *state;
    if (s.started)
        return false;
    s.starter = QThread::currentThread();
    s.waker = std::make_unique<QObject>();
    s.started = true;
    const bool posted = s.task.Post(
        [&s, work = std::move(work)]
        {
            work();
            const std::lock_guard<std::mutex> guard(s.lock);
            s.ended = true;
            s.Wake();
            s.changed.notify_all();
        });
    if (!posted)
    {
        s.started = false;
        s.waker.reset();
    }
    return posted;
}

void AsideWork::OnStarter(const std::function<void()>& step)
{
    State& s = *state;
    if (!s.started || QThread::currentThread() == s.starter)
    {
        step();
        return;
    }
    // One step at a time, whichever thread of the work hands it over.
    const std::lock_guard<std::mutex> turn(s.turns);
    std::unique_lock<std::mutex> guard(s.lock);
    s.step = &step;
    s.stepRan = false;
    s.Wake();
    s.changed.notify_all();
    s.changed.wait(guard, [&s] { return s.stepRan; });
    s.step = nullptr;
}

void AsideWork::Wait(const std::function<QEventLoop::ProcessEventsFlags()>& flags)
{
    State& s = *state;
    if (!s.started)
        return;
    for (;;)
    {
        const std::function<void()>* step = nullptr;
        {
            const std::lock_guard<std::mutex> guard(s.lock);
            if (s.ended)
                break;
            if (!s.stepRan)
                step = s.step;
        }
        if (step)
        {
            (*step)();
            const std::lock_guard<std::mutex> guard(s.lock);
            s.stepRan = true;
            s.changed.notify_all();
            continue;
        }
        const QEventLoop::ProcessEventsFlags now = flags ? flags() : QEventLoop::AllEvents;
        if (!now.testFlag(QEventLoop::ExcludeUserInputEvents))
        {
            // A wake-up posted by the work, or any other event, ends the wait.
            QCoreApplication::processEvents(now | QEventLoop::WaitForMoreEvents);
            continue;
        }
        // The user's input waits in the queue: a wait for events would
        // find it there at once, again and again.
        QCoreApplication::processEvents(now);
        std::unique_lock<std::mutex> guard(s.lock);
        s.changed.wait_for(guard, std::chrono::milliseconds(5),
                           [&s] { return s.ended || (s.step && !s.stepRan); });
    }
    s.task.End();
    // No wake-up comes any more: the last one goes with its receiver.
    s.waker.reset();
}

bool AsideWork::Ended() const
{
    const std::lock_guard<std::mutex> guard(state->lock);
    return state->ended;
}
