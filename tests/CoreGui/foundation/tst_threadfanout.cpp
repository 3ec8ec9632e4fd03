// Work spread over threads when threads cannot start: every part still
// runs, once, and a start that fails runs nothing of its own. The shared
// pool: fan-outs inside fan-outs end, and a fan-out started while every
// pool thread is held runs on its calling thread alone.

#include "CoreGui/foundation/ThreadFanOut.h"

#include "support/ThreadRefusal.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace
{
// Runs work on a thread of its own, made before any refusal of starts is
// set, while the test's thread waits for it with a bound.
class Watched
{
public:
    explicit Watched(std::function<void()> work)
    {
        std::shared_future<void> go = m_go.get_future().share();
        auto done = std::make_shared<std::promise<void>>();
        m_ended = done->get_future();
        m_thread = std::thread(
            [work = std::move(work), go, done]
            {
                go.wait();
                work();
                done->set_value();
            });
    }
    ~Watched()
    {
        // One that did not end is left behind; the test failed.
        if (m_ended.valid() && m_ended.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            m_thread.detach();
        else
            m_thread.join();
    }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;

    // Lets the work run; false when it did not end within a minute.
    bool EndsInTime()
    {
        m_go.set_value();
        return m_ended.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    }

private:
    std::promise<void> m_go;
    std::future<void> m_ended;
    std::thread m_thread;
};
} // namespace

class TestThreadFanOut : public QObject
{
    Q_OBJECT

private slots:
    void everyPartRunsOnce_data() { AddRefusalRows(); }
    void everyPartRunsOnce()
    {
        QFETCH(Refusal, refusal);
        // Parts of a range of items, each item counted by the part that
        // has it (first, first + step, ...).
        constexpr size_t items = 1000;
        for (size_t threads : {size_t(0), size_t(1), size_t(3), size_t(64)})
        {
            std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[items]);
            for (size_t i = 0; i < items; ++i)
                seen[i] = 0;
            std::atomic<size_t> steps{0};
            {
                RefusedStarts refused(refusal);
                QVERIFY(refused.Holds());
                ThreadFanOut::RunStrided(threads,
                                         [&](size_t first, size_t step)
                                         {
                                             steps.store(step);
                                             for (size_t i = first; i < items; i += step)
                                                 ++seen[i];
                                         });
            }
            for (size_t i = 0; i < items; ++i)
                QCOMPARE(seen[i].load(), 1);
            // The parts are those asked for, capped at the cores and at 8,
            // wherever they ran.
            const size_t cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
            QCOMPARE(steps.load(), std::clamp<size_t>(threads, 1, cores));
        }
    }

    // Blocks: consecutive, each item in one, every block once, the parts
    // numbered as asked; one part below the spreading size.
    void blocksCoverTheItemsOnce_data() { AddRefusalRows(); }
    void blocksCoverTheItemsOnce()
    {
        QFETCH(Refusal, refusal);
        QCOMPARE(ThreadFanOut::PartsFor(ThreadFanOut::kSpreadWalk - 1), size_t(1));
        QCOMPARE(ThreadFanOut::PartsFor(ThreadFanOut::kSpreadWalk), ThreadFanOut::MostThreads());
        QCOMPARE(ThreadFanOut::PartsFor(10, 10), ThreadFanOut::MostThreads());
        for (size_t items : {size_t(0), size_t(5), size_t(1001)})
            for (size_t parts : {size_t(1), ThreadFanOut::MostThreads()})
            {
                std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[items + 1]);
                for (size_t i = 0; i <= items; ++i)
                    seen[i] = 0;
                std::vector<std::atomic<int>> ran(parts);
                {
                    RefusedStarts refused(refusal);
                    QVERIFY(refused.Holds());
                    ThreadFanOut::RunBlocks(parts, items,
                                            [&](size_t part, size_t begin, size_t end)
                                            {
                                                ++ran[part];
                                                if (begin > end || end > items)
                                                    return;
                                                for (size_t i = begin; i < end; ++i)
                                                    ++seen[i];
                                            });
                }
                for (size_t i = 0; i < items; ++i)
                    QCOMPARE(seen[i].load(), 1);
                QCOMPARE(seen[items].load(), 0);
                for (size_t part = 0; part < parts; ++part)
                    QCOMPARE(ran[part].load(), 1);
            }
    }

    // Three levels of fan-outs, each part fanning out again, more parts in
    // all than the pool has threads: every leaf runs once, and it ends.
    void nestedFanOutsEnd_data() { AddRefusalRows(); }
    void nestedFanOutsEnd()
    {
        QFETCH(Refusal, refusal);
        const size_t parts = ThreadFanOut::MostThreads() + 3;
        const size_t leaves = parts * parts * parts;
        std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[leaves]);
        for (size_t i = 0; i < leaves; ++i)
            seen[i] = 0;
        bool ended = false;
        {
            Watched watched(
                [&]
                {
                    ThreadFanOut::RunParts(parts,
                                           [&](size_t a)
                                           {
                                               ThreadFanOut::RunBlocks(
                                                   parts, parts,
                                                   [&](size_t, size_t begin, size_t end)
                                                   {
                                                       for (size_t b = begin; b < end; ++b)
                                                           ThreadFanOut::RunParts(
                                                               parts, [&, a, b](size_t c)
                                                               { ++seen[(a * parts + b) * parts + c]; });
                                                   });
                                           });
                });
            RefusedStarts refused(refusal);
            QVERIFY(refused.Holds());
            ended = watched.EndsInTime();
        }
        QVERIFY2(ended, "the nested fan-outs did not end within a minute");
        for (size_t i = 0; i < leaves; ++i)
            QCOMPARE(seen[i].load(), 1);
    }

    // The answering run: every part once, on the pool and this thread, the
    // answers all on this thread; also when no thread starts.
    void answeringRunsEveryPartOnce_data() { AddRefusalRows(); }
    void answeringRunsEveryPartOnce()
    {
        QFETCH(Refusal, refusal);
        for (size_t threads : {size_t(1), size_t(3), size_t(8)})
        {
            constexpr size_t parts = 300;
            std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[parts]);
            for (size_t i = 0; i < parts; ++i)
                seen[i] = 0;
            const std::thread::id here = std::this_thread::get_id();
            std::atomic<bool> answeredElsewhere{false};
            {
                RefusedStarts refused(refusal);
                QVERIFY(refused.Holds());
                ThreadFanOut::RunPartsAnswering(
                    parts, threads,
                    [&](size_t part)
                    {
                        ++seen[part];
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    },
                    [&]
                    {
                        if (std::this_thread::get_id() != here)
                            answeredElsewhere = true;
                    },
                    1);
            }
            for (size_t i = 0; i < parts; ++i)
                QCOMPARE(seen[i].load(), 1);
            QVERIFY(!answeredElsewhere.load());
        }
    }

    // While the pool's threads work on, the calling thread answers: a part
    // on a pool thread waits for three answers, which come only from the
    // caller's wait.
    void answersWhileThePoolWorks()
    {
        if (ThreadFanOut::SharedThreads() < 2)
            QSKIP("one core: the pool has no thread of its own");
        const std::thread::id here = std::this_thread::get_id();
        std::atomic<int> answers{0};
        std::atomic<int> onPool{0};
        std::atomic<bool> waitedInVain{false};
        ThreadFanOut::RunPartsAnswering(
            4, 2,
            [&](size_t)
            {
                if (std::this_thread::get_id() == here)
                    return;
                ++onPool;
                const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                while (answers.load() < 3 && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (answers.load() < 3)
                    waitedInVain = true;
            },
            [&] { ++answers; }, 5);
        QVERIFY2(!waitedInVain.load(), "the caller did not answer while the pool worked");
        // Parts a pool thread took waited for the answers.
        if (onPool.load() > 0)
            QVERIFY(answers.load() >= 3);
    }

    // With every thread of the pool held by tasks that wait, a fan-out
    // still ends, every part on the calling thread.
    void fanOutBesideABusyPoolRunsHere()
    {
        std::mutex lock;
        std::condition_variable changed;
        int holding = 0;
        bool release = false;
        const size_t poolThreads = ThreadFanOut::SharedThreads() - 1;
        if (poolThreads == 0)
            QSKIP("one core: the pool has no thread of its own");
        int posted = 0;
        for (size_t i = 0; i < poolThreads; ++i)
            posted += ThreadFanOut::Post(
                          [&]
                          {
                              std::unique_lock<std::mutex> guard(lock);
                              ++holding;
                              changed.notify_all();
                              changed.wait(guard, [&] { return release; });
                              --holding;
                              changed.notify_all();
                          })
                          ? 1
                          : 0;
        QCOMPARE(posted, int(poolThreads));
        {
            std::unique_lock<std::mutex> guard(lock);
            QVERIFY(changed.wait_for(guard, std::chrono::minutes(1), [&] { return holding == posted; }));
        }
        std::set<std::thread::id> ran;
        std::mutex ranLock;
        Watched watched(
            [&]
            {
                ThreadFanOut::RunBlocks(ThreadFanOut::MostThreads(), 1000,
                                        [&](size_t, size_t, size_t)
                                        {
                                            const std::lock_guard<std::mutex> guard(ranLock);
                                            ran.insert(std::this_thread::get_id());
                                        });
            });
        const bool ended = watched.EndsInTime();
        {
            std::unique_lock<std::mutex> guard(lock);
            release = true;
            changed.notify_all();
            QVERIFY(changed.wait_for(guard, std::chrono::minutes(1), [&] { return holding == 0; }));
        }
        QVERIFY2(ended, "the fan-out waited for the held pool");
        QCOMPARE(int(ran.size()), 1);
    }

    void refusedStartRunsNothing_data() { AddRefusalRows(); }
    void refusedStartRunsNothing()
    {
        QFETCH(Refusal, refusal);
        std::atomic<int> ran{0};
        std::vector<std::thread> threads;
        bool started[3] = {false, false, false};
        {
            RefusedStarts refused(refusal);
            QVERIFY(refused.Holds());
            for (bool& s : started)
                s = ThreadFanOut::TryStart(threads, [&ran] { ++ran; });
        }
        for (std::thread& t : threads)
            t.join();
        const bool expected[5][3] = {{true, true, true},
                                     {false, true, true},
                                     {true, false, true},
                                     {false, false, false},
                                     {false, false, false}};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(started[i], expected[int(refusal)][i]);
        QCOMPARE(int(threads.size()), ran.load());
    }
};

QTEST_GUILESS_MAIN(TestThreadFanOut)
#include "tst_threadfanout.moc"
