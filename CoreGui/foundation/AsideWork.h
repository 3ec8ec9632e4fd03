#pragma once

// Work on a thread of the shared pool while the thread that started it (the
// window's) goes on with its events; what only that thread may do, the work
// hands back to it: a step that runs there between two events while the
// work waits for it.

#include <QEventLoop>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

class AsideWork
{
public:
    AsideWork();
    // Waits for the work to end.
    ~AsideWork();
    AsideWork(const AsideWork&) = delete;
    AsideWork& operator=(const AsideWork&) = delete;

    // Starts `work` on the shared pool; false, with nothing run, when the
    // pool has no thread for it. Once only.
    bool Start(std::function<void()> work);

    // From the work (any of its threads): runs `step` on the starting
    // thread between its events and returns once it ran; steps of several
    // threads take turns. On the starting thread itself, and before Start,
    // it runs at once.
    void OnStarter(const std::function<void()>& step);

    // On the starting thread: runs its events, with the flags `flags` gives
    // at each turn, and the steps the work hands over, until the work ended.
    void Wait(const std::function<QEventLoop::ProcessEventsFlags()>& flags);

    // The work ended (it ran to its end).
    bool Ended() const;

private:
    struct State;
    std::shared_ptr<State> state;
};
