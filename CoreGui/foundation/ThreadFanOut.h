#pragma once

// Work spread over threads. The fan-outs share one pool of threads capped
// at the cores, so that work started side by side (a save beside a canvas
// frame) never asks for more threads than the machine has; the calling
// thread always does its share, so a fan-out inside a fan-out, or one
// started while every pool thread is busy, never waits for a thread that
// is not coming. A machine may refuse a new thread (std::system_error: a
// process or user thread limit, no memory for the stack); the work then
// runs on the threads that did start, down to the calling thread alone,
// instead of ending the program.

#include <cstddef>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace ThreadFanOut
{
// True when the next start is to fail as a refused one would (tests).
bool StartRefused();

// Appends a thread running `work` to `threads`; false, with nothing
// appended and `work` not run, when no thread could be made.
template <typename Work> bool TryStart(std::vector<std::thread>& threads, Work&& work)
{
    if (StartRefused())
        return false;
    try
    {
        threads.emplace_back(std::forward<Work>(work));
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

// Starts `thread` running `work`; false, with `thread` left empty and
// `work` not run, when no thread could be made.
template <typename Work> bool TryStart(std::thread& thread, Work&& work)
{
    if (StartRefused())
        return false;
    try
    {
        thread = std::thread(std::forward<Work>(work));
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

// Runs work(first, step) for first = 0 .. threads - 1 with step the
// number of parts, side by side on the shared pool; this thread takes
// part 0 and every part no pool thread took. `threads` is capped at the
// cores and at 8; all parts are done when the call returns.
void RunStrided(size_t threads, const std::function<void(size_t, size_t)>& work);

// The up to 8 threads a fan-out takes at most: the cores, at least one.
size_t MostThreads();

// From this many items a walk that waits on memory (the shapes of a big
// selection) is worth spreading.
constexpr size_t kSpreadWalk = 65536;

// The parts a walk over `count` items takes: one below `spreadFrom`, else
// as many as a fan-out takes.
size_t PartsFor(size_t count, size_t spreadFrom = kSpreadWalk);

// Runs work(part, begin, end) for `parts` consecutive blocks of 0 .. count,
// as RunStrided runs its parts.
void RunBlocks(size_t parts, size_t count, const std::function<void(size_t, size_t, size_t)>& work);

// The threads the shared pool works with at most, the calling one
// counted: the cores, at least one.
size_t SharedThreads();

// Runs work(part) for every part of 0 .. parts - 1, at most SharedThreads()
// of them at once: this thread takes part 0 and every part no pool thread
// took by then. All parts are done when the call returns.
void RunParts(size_t parts, const std::function<void(size_t)>& work);

// RunParts for a caller that must keep answering while the parts run (the
// window's thread under a progress display): at most `threads` of them at
// once, this thread among them, taking parts from the same count; between
// its parts, and while it waits for the pool's last ones, this thread calls
// `answer` every `intervalMs` at most apart. The parts should be short: a
// part on this thread delays the next answer. All parts are done (or, when
// `answer` threw, every part started is) when the call returns.
void RunPartsAnswering(size_t parts, size_t threads, const std::function<void(size_t)>& work,
                       const std::function<void()>& answer, int intervalMs);

// Runs `task` on a thread of the shared pool once one is free, perhaps
// long after; false, with the task dropped, when the pool has no thread
// and none could be made.
bool Post(std::function<void()> task);

// Lets the next `after` starts through and makes the `count` after them
// fail as refused ones (tests); a count of 0 ends it.
void RefuseStarts(int after, int count);

// Tasks on the shared pool that their owner ends: End waits for those that
// began and drops those that did not, so that no task outlives what it
// works on. A task may wait for its owner, never for another task of the
// group (it may not have begun, with no thread free to begin it).
class PoolTasks
{
public:
    PoolTasks();
    ~PoolTasks();
    PoolTasks(const PoolTasks&) = delete;
    PoolTasks& operator=(const PoolTasks&) = delete;

    // False, with `task` dropped, when the pool has no thread for it.
    bool Post(std::function<void()> task);
    // Waits for the tasks running; those not begun, and any posted later,
    // never run.
    void End();

private:
    struct State;
    std::shared_ptr<State> state;
};
} // namespace ThreadFanOut
