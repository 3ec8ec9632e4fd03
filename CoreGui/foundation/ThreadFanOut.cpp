#include "CoreGui/foundation/ThreadFanOut.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace
{
std::mutex g_refusalLock;
int g_passing = 0; // starts let through before the refused ones
int g_refused = 0;
std::atomic<bool> g_refusing{false};

// Parts handed to the pool: taken one at a time, by the pool's threads and
// by the caller, from one count.
struct Job
{
    std::function<void(size_t)> run;
    size_t parts = 0;
    std::atomic<size_t> next{0};
    // Pool threads asked for, and of those that came (the pool's lock).
    size_t asked = 0;
    size_t came = 0;
    // Parts done, for a caller that waits.
    std::mutex lock;
    std::condition_variable done;
    size_t finished = 0;

    // Runs parts until none is left to take.
    void TakeParts()
    {
        for (size_t part = next.fetch_add(1); part < parts; part = next.fetch_add(1))
        {
            run(part);
            Finished();
        }
    }
    void Finished()
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (++finished == parts)
            done.notify_all();
    }
};

// Threads started once and kept, up to the cores less the caller. Made at
// first use and never freed: threads of a pool that outlived the program's
// statics would end in them; the threads themselves end with the
// application object, while the libraries they draw with are still there.
class Pool
{
public:
    static Pool& Get()
    {
        static auto* pool = new Pool;
        return *pool;
    }

    static size_t Most() { return std::max(std::thread::hardware_concurrency(), 1u); }

    // Queues `job` for up to `helpers` threads: false when no thread is
    // there to take it.
    bool Offer(const std::shared_ptr<Job>& job, size_t helpers)
    {
        if (helpers == 0)
            return false;
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_stopping)
            return false;
        // Idle threads take it first, after what the queue asked of them
        // already; new ones are made for the rest.
        const size_t asked = m_asked + helpers;
        size_t wanted = asked > m_idle ? asked - m_idle : 0;
        while (wanted > 0 && m_threads.size() + 1 < Most())
        {
            if (!ThreadFanOut::TryStart(m_threads, [this] { Work(); }))
                break;
            ++m_idle;
            --wanted;
            if (!m_registered)
            {
                m_registered = true;
                qAddPostRoutine([] { Get().Stop(); });
            }
        }
        if (m_threads.empty())
            return false;
        job->asked = helpers;
        m_asked += helpers;
        m_queue.push_back(job);
        guard.unlock();
        for (size_t i = 0; i < helpers; ++i)
            m_wake.notify_one();
        return true;
    }

    // Ends every thread once it is done with its task; those queued are
    // dropped. Threads are made again when work comes.
    void Stop()
    {
        std::vector<std::thread> threads;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
            threads.swap(m_threads);
        }
        m_wake.notify_all();
        for (std::thread& t : threads)
            t.join();
        const std::lock_guard<std::mutex> guard(m_lock);
        m_queue.clear();
        m_asked = 0;
        m_idle = 0;
        m_stopping = false;
        m_registered = false;
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;)
        {
            m_wake.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            const std::shared_ptr<Job> job = m_queue.front();
            const size_t part = job->next.fetch_add(1);
            if (part < job->parts && job->came < job->asked)
            {
                ++job->came;
                --m_asked;
            }
            // Every part taken: the job leaves the queue.
            if (part + 1 >= job->parts)
            {
                m_asked -= job->asked - job->came;
                job->came = job->asked;
                m_queue.pop_front();
            }
            if (part >= job->parts)
                continue;
            --m_idle;
            guard.unlock();
            job->run(part);
            job->Finished();
            guard.lock();
            ++m_idle;
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::thread> m_threads;
    std::deque<std::shared_ptr<Job>> m_queue;
    size_t m_idle = 0;
    // Threads the queued jobs asked for and did not get yet.
    size_t m_asked = 0;
    bool m_stopping = false;
    bool m_registered = false;
};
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

size_t ThreadFanOut::SharedThreads()
{
    return Pool::Most();
}

void ThreadFanOut::RunParts(size_t parts, const std::function<void(size_t)>& work)
{
    if (parts == 0)
        return;
    if (parts == 1)
    {
        work(0);
        return;
    }
    auto job = std::make_shared<Job>();
    job->run = [&work](size_t part) { work(part); };
    job->parts = parts;
    // Part 0 is this thread's whatever the pool does.
    job->next = 1;
    Pool::Get().Offer(job, std::min(parts, SharedThreads()) - 1);
    std::exception_ptr failed;
    try
    {
        work(0);
        job->Finished();
        job->TakeParts();
    }
    catch (...)
    {
        failed = std::current_exception();
        // The parts no thread took are not run; those running are waited
        // for, as they use what this call holds.
        const size_t taken = std::min(job->next.exchange(parts), parts);
        const std::lock_guard<std::mutex> guard(job->lock);
        job->finished += parts - taken + 1;
    }
    {
        std::unique_lock<std::mutex> guard(job->lock);
        job->done.wait(guard, [&] { return job->finished >= parts; });
    }
    if (failed)
        std::rethrow_exception(failed);
}

void ThreadFanOut::RunPartsAnswering(size_t parts, size_t threads, const std::function<void(size_t)>& work,
                                     const std::function<void()>& answer, int intervalMs)
{
    if (parts == 0)
        return;
    auto job = std::make_shared<Job>();
    job->run = [&work](size_t part) { work(part); };
    job->parts = parts;
    job->next = 0;
    const size_t helpers = std::min({parts, std::max<size_t>(threads, 1), SharedThreads()}) - 1;
    Pool::Get().Offer(job, helpers);
    const auto interval = std::chrono::milliseconds(std::max(intervalMs, 1));
    auto last = std::chrono::steady_clock::now();
    auto due = [&] { return std::chrono::steady_clock::now() - last >= interval; };
    auto answerNow = [&]
    {
        answer();
        last = std::chrono::steady_clock::now();
    };
    std::exception_ptr failed;
    bool inPart = false;
    try
    {
        for (size_t part = job->next.fetch_add(1); part < parts; part = job->next.fetch_add(1))
        {
            inPart = true;
            work(part);
            inPart = false;
            job->Finished();
            if (due())
                answerNow();
        }
        std::unique_lock<std::mutex> guard(job->lock);
        while (!job->done.wait_for(guard, interval, [&] { return job->finished >= parts; }))
        {
            guard.unlock();
            answerNow();
            guard.lock();
        }
    }
    catch (...)
    {
        failed = std::current_exception();
        // The parts no thread took are not run, nor is the rest of a part
        // that threw here; those running are waited for, as they use what
        // this call holds.
        const size_t taken = std::min(job->next.exchange(parts), parts);
        std::unique_lock<std::mutex> guard(job->lock);
        job->finished += parts - taken + (inPart ? 1 : 0);
        job->done.wait(guard, [&] { return job->finished >= parts; });
    }
    if (failed)
        std::rethrow_exception(failed);
}

bool ThreadFanOut::Post(std::function<void()> task)
{
    auto job = std::make_shared<Job>();
    job->run = [task = std::move(task)](size_t) { task(); };
    job->parts = 1;
    return Pool::Get().Offer(job, 1);
}

void ThreadFanOut::RunStrided(size_t threads, const std::function<void(size_t, size_t)>& work)
{
    const size_t parts = std::clamp<size_t>(threads, 1, MostThreads());
    RunParts(parts, [&work, parts](size_t part) { work(part, parts); });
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

struct ThreadFanOut::PoolTasks::State
{
    std::mutex lock;
    std::condition_variable idle;
    int running = 0;
    bool ended = false;
};

ThreadFanOut::PoolTasks::PoolTasks() : state(std::make_shared<State>()) {}

ThreadFanOut::PoolTasks::~PoolTasks()
{
    End();
}

bool ThreadFanOut::PoolTasks::Post(std::function<void()> task)
{
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        if (state->ended)
            return false;
    }
    return ThreadFanOut::Post(
        [s = state, task = std::move(task)]
        {
            {
                const std::lock_guard<std::mutex> guard(s->lock);
                if (s->ended)
                    return;
                ++s->running;
            }
            // Counted out however the task ends.
            struct Out
            {
                State& state;
                ~Out()
                {
                    const std::lock_guard<std::mutex> guard(state.lock);
                    if (--state.running == 0)
                        state.idle.notify_all();
                }
            } out{*s};
            task();
        });
}

void ThreadFanOut::PoolTasks::End()
{
    std::unique_lock<std::mutex> guard(state->lock);
    state->ended = true;
    state->idle.wait(guard, [this] { return state->running == 0; });
}
