// Races planted for the thread check's own test (tools/test-threads.sh runs
// this program first, under ThreadSanitizer): each case in its "race" form
// must fail tools/tsan-races.py, and its "clean" twin, the same work with the
// order the race lacks, must pass it.
//
//   kw_planted_races <case> race|clean
//
// The two threads of a race are put one after the other by a relaxed flag,
// which orders nothing the sanitizer sees: the race is reported every run and
// nothing is touched by two threads at once for real.

#include "CoreGui/foundation/ThreadHandOff.h"

#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace
{
std::atomic<int> g_turn{0};

void PassTurn()
{
    g_turn.fetch_add(1, std::memory_order_relaxed);
}

void AwaitTurns(int count)
{
    while (g_turn.load(std::memory_order_relaxed) < count)
        std::this_thread::yield();
}

// (a) A plain int bumped by two threads of ours.
int PlainInt(bool clean)
{
    int counter = 0;
    std::mutex lock;
    auto bump = [&]
    {
        if (clean)
        {
            const std::lock_guard<std::mutex> guard(lock);
            ++counter;
        }
        else
        {
            ++counter;
        }
    };
    std::thread first(
        [&]
        {
            bump();
            PassTurn();
        });
    std::thread second(
        [&]
        {
            AwaitTurns(1);
            bump();
        });
    first.join();
    second.join();
    return counter == 2 ? 0 : 1;
}

// (b) One QString appended to by two threads of ours: the work happens inside
// Qt, which is not instrumented; each append grows the text, so Qt moves its
// characters to a new block and frees the old one.
int SharedText(bool clean)
{
    QString text(3, QLatin1Char('-'));
    std::mutex lock;
    auto append = [&](const QString& part)
    {
        if (clean)
        {
            const std::lock_guard<std::mutex> guard(lock);
            text.append(part);
        }
        else
        {
            text.append(part);
        }
    };
    std::thread first(
        [&]
        {
            append(QStringLiteral("first"));
            PassTurn();
        });
    std::thread second(
        [&]
        {
            AwaitTurns(1);
            append(QString(4096, QLatin1Char('x')));
        });
    first.join();
    second.join();
    return text.size() == 3 + 5 + 4096 ? 0 : 1;
}

// (c) A plain write against an atomic store to the same int.
int WriteAgainstAtomic(bool clean)
{
    int value = 0;
    std::thread first(
        [&]
        {
            std::atomic_ref<int>(value).store(1, std::memory_order_release);
            PassTurn();
        });
    std::thread second(
        [&]
        {
            AwaitTurns(1);
            if (clean)
                std::atomic_ref<int>(value).store(2, std::memory_order_release);
            else
                value = 2;
        });
    first.join();
    second.join();
    return value == 2 ? 0 : 1;
}

// (d) A wait condition of ours deleted while the thread that waited on it is
// not known to be done with it; the twin deletes it once that thread ended.
int DeletedWaitCondition(bool clean)
{
    QMutex mutex;
    auto* condition = new QWaitCondition;
    std::thread waiter(
        [&]
        {
            mutex.lock();
            condition->wait(&mutex, 5);
            mutex.unlock();
            PassTurn();
        });
    AwaitTurns(1);
    if (clean)
        waiter.join();
    delete condition;
    if (!clean)
        waiter.join();
    return 0;
}

// (e) Two unrelated hand-overs through the hand-off helper: each thread
// releases the object it handed over; this thread acquires only the first
// one's unless clean, so reading the second's is a race.
int UnrelatedHandOffs(bool clean)
{
    int firstPart = 0;
    int secondPart = 0;
    std::thread first(
        [&]
        {
            firstPart = 1;
            ThreadHandOffRelease(&firstPart);
            PassTurn();
        });
    std::thread second(
        [&]
        {
            secondPart = 2;
            ThreadHandOffRelease(&secondPart);
            PassTurn();
        });
    AwaitTurns(2);
    ThreadHandOffAcquire(&firstPart);
    if (clean)
        ThreadHandOffAcquire(&secondPart);
    const int sum = firstPart + secondPart;
    first.join();
    second.join();
    return sum == 3 ? 0 : 1;
}

// Called often enough to run past the shortest history the sanitizer keeps;
// it writes through a pointer, so that each call is recorded.
[[gnu::noinline]] int Churn(int* slot, int step)
{
    *slot = step;
    return *slot + 1;
}

// A plain int race whose first side's stack is gone from the sanitizer's
// history by the time the second side comes (run with history_size=0):
// reported with a lost stack.
int LostStack(bool clean)
{
    int value = 0;
    std::mutex lock;
    std::thread first(
        [&]
        {
            {
                const std::unique_lock<std::mutex> guard =
                    clean ? std::unique_lock<std::mutex>(lock) : std::unique_lock<std::mutex>();
                value = 1;
            }
            int slot = 0;
            for (int i = 0; i < 4 * 1000 * 1000; ++i)
                Churn(&slot, i);
            PassTurn();
        });
    std::thread second(
        [&]
        {
            AwaitTurns(1);
            const std::unique_lock<std::mutex> guard =
                clean ? std::unique_lock<std::mutex>(lock) : std::unique_lock<std::mutex>();
            value = 2;
        });
    first.join();
    second.join();
    return value == 2 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, std::function<int(bool)>> cases = {
        {"plain-int", PlainInt},
        {"shared-text", SharedText},
        {"write-against-atomic", WriteAgainstAtomic},
        {"deleted-wait-condition", DeletedWaitCondition},
        {"unrelated-hand-offs", UnrelatedHandOffs},
        {"lost-stack", LostStack},
    };
    const auto found = argc == 3 ? cases.find(argv[1]) : cases.end();
    const bool race = argc == 3 && std::strcmp(argv[2], "race") == 0;
    const bool clean = argc == 3 && std::strcmp(argv[2], "clean") == 0;
    if (found == cases.end() || (!race && !clean))
    {
        std::fprintf(stderr, "usage: %s <case> race|clean\ncases:", argv[0]);
        for (const auto& entry : cases)
            std::fprintf(stderr, " %s", entry.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    return found->second(clean);
}
