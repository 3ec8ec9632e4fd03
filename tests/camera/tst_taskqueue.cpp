/*
 * Runs jobs through a TaskQueue and checks when their work and their completions happen. Work runs
 * on the queue's worker thread, while completions of queued jobs need the owner's event loop,
 * which the QTRY macros turn. RunNow and the destructor are the exceptions: both deliver a
 * completion without that loop. Semaphores hold a job at a known point, so the tests can look at a
 * busy queue without guessing at timing. Completions write to an Outcome or a Journal, which the
 * test then compares.
 */
#include "camera/capture/TaskQueue.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QStringList>
#include <QtTest>

#include <stdexcept>
#include <thread>
#include <type_traits>

namespace
{
// Lines written by work functions (worker thread) and completions.
class Journal
{
public:
    // Called from the worker thread and from the owner's thread, hence the lock.
    void Add(const QString& line)
    {
        QMutexLocker guard(&m_lock);
        m_lines.append(line);
    }
    // Returns a copy made under the lock, so the caller can compare it while jobs go on writing.
    QStringList Lines() const
    {
        QMutexLocker guard(&m_lock);
        return m_lines;
    }

private:
    mutable QMutex m_lock;
    QStringList m_lines;
};

// The start values differ from what the tests expect: a null result or an elapsed time of 0 can
// only be there because a completion wrote it.
struct Outcome
{
    void* result = reinterpret_cast<void*>(quintptr(1));
    bool error = false;
    TaskElapsed elapsed = 9999;
    int calls = 0;
};

// The completion holds a reference, so the outcome must live until the job has completed or the
// queue has dropped it.
TaskCompletion Record(Outcome& outcome)
{
    return [&outcome](void* result, bool error, TaskElapsed elapsed)
    {
        outcome.result = result;
        outcome.error = error;
        outcome.elapsed = elapsed;
        ++outcome.calls;
    };
}

// Turns a number into a recognisable result pointer. It is compared and never dereferenced.
void* Value(int v)
{
    return reinterpret_cast<void*>(quintptr(v));
}
} // namespace

class TestTaskQueue : public QObject
{
    Q_OBJECT

private slots:
    void jobsRunOneAfterAnotherInQueueOrder()
    {
        TaskQueue queue;
        Journal journal;
        // The number is captured by value because the jobs run after the loop has moved on.
        for (int i = 1; i <= 3; ++i)
            queue.Queue(
                [&journal, i]() -> void*
                {
                    journal.Add(QStringLiteral("work %1").arg(i));
                    return Value(i);
                },
                [&journal, i](void* result, bool error, TaskElapsed)
                {
                    // A failed check leaves just this lambda, so the missing "done" line then also
                    // breaks the comparison at the end.
                    QCOMPARE(result, Value(i));
                    QVERIFY(!error);
                    journal.Add(QStringLiteral("done %1").arg(i));
                });
        QTRY_VERIFY(queue.IsIdle());
        // "done 1" stands before "work 2": the next work does not begin until the previous
        // completion has run.
        QCOMPARE(journal.Lines(), (QStringList{"work 1", "done 1", "work 2", "done 2", "work 3", "done 3"}));
    }

    void throwingWorkGivesAnErrorAndTheNextJobRuns()
    {
        TaskQueue queue;
        Outcome failed, next;
        queue.Queue([]() -> void* { throw std::runtime_error("no"); }, Record(failed));
        queue.Queue(TaskWork(), Record(next)); // an empty function fails the same way
        Outcome last;
        queue.Queue([] { return Value(7); }, Record(last));
        // Waiting for the last job is enough, as the two before it must have completed by then.
        QTRY_COMPARE(last.calls, 1);
        QCOMPARE(failed.calls, 1);
        QCOMPARE(failed.result, nullptr);
        QVERIFY(failed.error);
        QCOMPARE(next.calls, 1);
        QVERIFY(next.error);
        QCOMPARE(last.result, Value(7));
        QVERIFY(!last.error);
    }

    void throwingCompletionIsLoggedAndTheNextJobRuns()
    {
        TaskQueue queue;
        MessageCapture log;
        Outcome next;
        queue.Queue([] { return Value(1); },
                    [](void*, bool, TaskElapsed) { throw std::logic_error("completion"); });
        queue.Queue([] { return Value(2); }, Record(next));
        QTRY_COMPARE(next.calls, 1);
        QCOMPARE(next.result, Value(2));
        // Exactly one message: the throwing completion logs, the good one after it does not.
        QCOMPARE(log.DebugTexts().count(QStringLiteral("TaskQueue: caught exception in callback")), 1);
    }

    void destroyingWaitsForTheRunningJobOnly()
    {
        // Held by pointer so that the test can pick the moment of destruction.
        auto queue = std::make_unique<TaskQueue>();
        QSemaphore started, release;
        Outcome running, second, third;
        bool secondRan = false, thirdRan = false;
        queue->Queue(
            [&]() -> void*
            {
                started.release();
                release.acquire();
                return Value(5);
            },
            Record(running));
        queue->Queue(
            [&]() -> void*
            {
                secondRan = true;
                return nullptr;
            },
            Record(second));
        queue->Queue(
            [&]() -> void*
            {
                thirdRan = true;
                return nullptr;
            },
            Record(third));
        // reset() blocks this thread until the running job ends, and that job waits for release,
        // so another thread has to let it go.
        std::thread releaser(
            [&]
            {
                started.acquire();
                release.release();
            });
        // Nothing waits for the first job to start before this, so a job just queued to an idle
        // queue already counts as running.
        queue.reset();
        releaser.join();
        // The running job's completion came inside the destructor.
        QCOMPARE(running.calls, 1);
        QCOMPARE(running.result, Value(5));
        QCOMPARE(second.calls, 0);
        QCOMPARE(third.calls, 0);
        QVERIFY(!secondRan);
        QVERIFY(!thirdRan);
        // The finish notice queued for the gone queue goes with it.
        QCoreApplication::processEvents();
        QCOMPARE(running.calls, 1);
    }

    void queueStartsAtOnceAndIsBusyUntilTheCompletion()
    {
        TaskQueue queue;
        QVERIFY(queue.IsIdle());
        QSemaphore ran;
        // Starts as true, so it can turn false only if the completion ran and found the queue
        // busy.
        bool idleInCompletion = true;
        Outcome outcome;
        queue.Queue(
            [&]() -> void*
            {
                ran.release();
                return Value(3);
            },
            [&](void* result, bool error, TaskElapsed elapsed)
            {
                idleInCompletion = queue.IsIdle();
                Record(outcome)(result, error, elapsed);
            });
        QVERIFY(!queue.IsIdle());
        // The work runs without the owner's event loop turning.
        QVERIFY(ran.tryAcquire(1, 10000));
        // The work is over, but tryAcquire blocks without handling events, so the completion is
        // still pending and the queue still counts as busy.
        QVERIFY(!queue.IsIdle());
        QCOMPARE(outcome.calls, 0);
        QTRY_COMPARE(outcome.calls, 1);
        QVERIFY(!idleInCompletion);
        QVERIFY(queue.IsIdle());
    }

    void cancellableSharesItsFlag()
    {
        Cancellable owner;
        // Copied before Cancel, yet it sees the cancellation, as copies share one flag. A newly
        // made object has a flag of its own.
        const Cancellable before = owner;
        QVERIFY(!owner.IsCancelled());
        QVERIFY(!before.IsCancelled());
        owner.Cancel();
        QVERIFY(owner.IsCancelled());
        QVERIFY(before.IsCancelled());
        const Cancellable fresh;
        QVERIFY(!fresh.IsCancelled());
        // Without a flag the object counts as cancelled from the start.
        Cancellable none(nullptr);
        QVERIFY(none.IsCancelled());
        none.Cancel(); // harmless
        QVERIFY(none.IsCancelled());
    }

    void elapsedIsWholeMillisecondsIn32Bits()
    {
        static_assert(std::is_same_v<TaskElapsed, quint32>);
        static_assert(std::is_invocable_v<TaskCompletion, void*, bool, quint32>);
        TaskQueue queue;
        Outcome outcome;
        queue.Queue(
            []() -> void*
            {
                QElapsedTimer spent;
                spent.start();
                while (spent.elapsed() < 25)
                    std::this_thread::yield();
                return nullptr;
            },
            Record(outcome));
        QTRY_COMPARE(outcome.calls, 1);
        // The lower bound is the time the work spends. The upper one catches a wrong unit: 25 ms
        // given in nanoseconds would be 25000000.
        QVERIFY2(outcome.elapsed >= 25 && outcome.elapsed < 60000,
                 qPrintable(QString::number(outcome.elapsed)));
    }

    void runNowLeavesTheQueueAlone()
    {
        TaskQueue queue;
        QSemaphore started, release;
        Journal journal;
        queue.Queue(
            [&]() -> void*
            {
                started.release();
                release.acquire();
                journal.Add(QStringLiteral("queued work"));
                return nullptr;
            },
            [&](void*, bool, TaskElapsed) { journal.Add(QStringLiteral("queued done")); });
        queue.Queue([] { return nullptr; },
                    [&](void*, bool, TaskElapsed) { journal.Add(QStringLiteral("second done")); });
        // From here the first job is inside its work and stays there until release, so the queue
        // is busy during all the RunNow calls.
        QVERIFY(started.tryAcquire(1, 10000));

        Outcome thrown;
        queue.RunNow([]() -> void* { throw std::runtime_error("now"); }, Record(thrown));
        // Checked without turning the event loop: RunNow has called the completion before it
        // returns.
        QCOMPARE(thrown.calls, 1);
        QCOMPARE(thrown.result, nullptr);
        QVERIFY(thrown.error);
        QCOMPARE(thrown.elapsed, TaskElapsed(0));

        Outcome empty;
        queue.RunNow(TaskWork(), Record(empty));
        QCOMPARE(empty.calls, 1);
        QVERIFY(empty.error);
        QCOMPARE(empty.elapsed, TaskElapsed(0));

        Outcome fine;
        queue.RunNow([] { return Value(9); }, Record(fine));
        QCOMPARE(fine.result, Value(9));
        QVERIFY(!fine.error);

        MessageCapture log;
        // An int is no std::exception, so this passes only if exceptions of other types are caught
        // too.
        queue.RunNow([] { return nullptr; }, [](void*, bool, TaskElapsed) { throw 1; });
        QVERIFY(log.Texts().isEmpty()); // swallowed without a word

        QVERIFY(!queue.IsIdle());
        // None of the RunNow calls moved the queue along; its first job still waits.
        QVERIFY(journal.Lines().isEmpty());
        release.release();
        QTRY_VERIFY(queue.IsIdle());
        QCOMPARE(journal.Lines(), (QStringList{"queued work", "queued done", "second done"}));
    }
};

// Completions need an event loop but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestTaskQueue)
#include "tst_taskqueue.moc"
