#include "CoreGui/foundation/ThreadFanOut.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace
{
std::mutex g_refusalLock;
int g_passing = 0; // starts let through before the refused ones
int g_refused = 0;
std::atomic<bool> g_refusing{false};
} // namespace

bool ThreadFanOut::StartRefused()
{
    if (!g_refusing.load(std::memory_order_relaxed))
        return false;
    const std::lock_guard<std::mutex> lock(g_refusalLock);
    if (g_passing > 0)
    {
        --g_passing;
        return false;
    }
    if (g_refused <= 0)
        return false;
    g_refusing.store(--g_refused > 0, std::memory_order_relaxed);
    return true;
}

void ThreadFanOut::RefuseStarts(int after, int count)
{
    const std::lock_guard<std::mutex> lock(g_refusalLock);
    g_passing = std::max(after, 0);
    g_refused = std::max(count, 0);
    g_refusing.store(g_refused > 0, std::memory_order_relaxed);
}

size_t ThreadFanOut::MostThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

void ThreadFanOut::RunStrided(size_t threads, const std::function<void(size_t, size_t)>& work)
{
    const size_t parts = std::clamp<size_t>(threads, 1, MostThreads());
    std::vector<std::thread> workers;
    workers.reserve(parts - 1);
    std::vector<size_t> here{0};
    for (size_t first = 1; first < parts; ++first)
    {
        if (!TryStart(workers, [&work, first, parts] { work(first, parts); }))
            here.push_back(first);
    }
    for (size_t first : here)
        work(first, parts);
    for (std::thread& worker : workers)
        worker.join();
}

size_t ThreadFanOut::PartsFor(size_t count, size_t spreadFrom)
{
    return count >= spreadFrom ? MostThreads() : 1;
}

void ThreadFanOut::RunBlocks(size_t parts, size_t count,
                             const std::function<void(size_t, size_t, size_t)>& work)
{
    RunStrided(parts, [&work, count](size_t part, size_t step)
               { work(part, count * part / step, count * (part + 1) / step); });
}
