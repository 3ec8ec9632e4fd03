// Work spread over threads when threads cannot start: every part still
// runs, once, and a start that fails runs nothing of its own.

#include "CoreGui/foundation/ThreadFanOut.h"

#include "support/ThreadRefusal.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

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
