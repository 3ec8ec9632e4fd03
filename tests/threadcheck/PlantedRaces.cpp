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

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// The lock held in a clean twin, nothing held in its race.
std::unique_lock<std::mutex> LockedIf(bool clean, std::mutex& lock)
{
    return clean ? std::unique_lock<std::mutex>(lock) : std::unique_lock<std::mutex>();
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

// An object whose timer calls back.
class TimerTarget : public QObject
{
public:
    std::function<void()> onTimer;

protected:
    void timerEvent(QTimerEvent*) override { onTimer(); }
};

int RunEventLoop(const std::function<int(QCoreApplication&)>& work)
{
    int argc = 1;
    char name[] = "kw_planted_races";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    return work(app);
}

// (f) A value read by an object's timer after a thread released the
// object's address: the timer event hands nothing over, so the read races
// unless the thread was joined first, as the twin does.
int TimerAfterHandOff(bool clean)
{
    return RunEventLoop(
        [clean](QCoreApplication& app)
        {
            TimerTarget target;
            int value = 0;
            int seen = 0;
            std::thread worker(
                [&]
                {
                    value = 1;
                    ThreadHandOffRelease(&target);
                    PassTurn();
                });
            target.onTimer = [&]
            {
                if (seen != 0 || g_turn.load(std::memory_order_relaxed) < 1)
                    return;
                if (clean)
                    worker.join();
                seen = value;
                app.quit();
            };
            target.startTimer(1);
            app.exec();
            if (!clean)
                worker.join();
            return seen == 1 ? 0 : 1;
        });
}

// (g) Qt growing a text of ours (a library function on a reviewed entry's
// list, reached from the entry's frame of ours) against our own read of the
// text's characters elsewhere: the entry names one side only. The sanitizer
// shows the frame that called the one calling into Qt, so the entry's frame
// is the outer one.
[[gnu::noinline]] void AppendToText(QString& text)
{
    text.append(QString(4096, QLatin1Char('x')));
}

[[gnu::noinline]] void PlantedAppend(QString& text)
{
    AppendToText(text);
}

[[gnu::noinline]] int PlantedFirstCharacter(const QString& text)
{
    const char16_t* characters = reinterpret_cast<const char16_t*>(text.constData());
    return int(characters[0]);
}

int ReviewedOneSide(bool clean)
{
    QString text(3, QLatin1Char('-'));
    std::mutex lock;
    int first = 0;
    std::thread reader(
        [&]
        {
            {
                const std::unique_lock<std::mutex> guard = LockedIf(clean, lock);
                first = PlantedFirstCharacter(text);
            }
            PassTurn();
        });
    std::thread writer(
        [&]
        {
            AwaitTurns(1);
            const std::unique_lock<std::mutex> guard = LockedIf(clean, lock);
            PlantedAppend(text);
        });
    reader.join();
    writer.join();
    return first == '-' && text.size() == 3 + 4096 ? 0 : 1;
}

// An object that notes the events of one type it gets.
class EventSink : public QObject
{
public:
    std::atomic<int> marks{0};

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kMark)
        {
            marks.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        return QObject::event(e);
    }

public:
    static constexpr QEvent::Type kMark = QEvent::Type(QEvent::User + 1);
};

// (h) An event of ours posted to an object on a Qt thread, which Qt frees
// there once delivered (no frame of ours where it is freed), then read
// through an accessor of Qt's header compiled in here. The twin reads it
// before it posts it.
int FreedQtObject(bool clean)
{
    return RunEventLoop(
        [clean](QCoreApplication&)
        {
            QThread thread;
            EventSink sink;
            sink.moveToThread(&thread);
            MarkThreadEnd(&thread);
            thread.start();
            auto* event = new QEvent(QEvent::User);
            int type = 0;
            if (clean)
                type = event->type();
            ThreadHandOffRelease(event);
            QCoreApplication::postEvent(&sink, event);
            // Delivered after the first one is freed.
            auto* mark = new QEvent(EventSink::kMark);
            ThreadHandOffRelease(mark);
            QCoreApplication::postEvent(&sink, mark);
            while (sink.marks.load(std::memory_order_relaxed) == 0)
                std::this_thread::yield();
            if (!clean)
                type = event->type();
            thread.quit();
            WaitForThreadEnd(&thread);
            return clean && type != QEvent::User ? 1 : 0;
        });
}

// The turns of a clean twin that orders its threads by them: the same
// counter, a release as the turn passes and an acquire as it is awaited.
void PassTurnOrdered()
{
    g_turn.fetch_add(1, std::memory_order_release);
}

void AwaitTurnsOrdered(int count)
{
    while (g_turn.load(std::memory_order_acquire) < count)
        std::this_thread::yield();
}

// An object on the window's thread that calls are queued to.
class CallTarget : public QObject
{
};

// (i) A lambda queued to an object on this thread by a thread of ours with
// the hand-off helper: the lambda carries copies (a text, a list) that the
// queuing thread's inline code makes as it builds the call, and reads a
// value the queuing thread wrote. The twin writes the value before it
// queues; the race writes it after.
int QueuedLambda(bool clean)
{
    return RunEventLoop(
        [clean](QCoreApplication& app)
        {
            CallTarget target;
            int value = 0;
            int seen = 0;
            std::thread worker(
                [&]
                {
                    const QString label = QStringLiteral("queued %1").arg(7);
                    const std::vector<int> parts{1, 2, 3};
                    if (clean)
                        value = 1;
                    ThreadHandOffQueue(&target,
                                       [&, label, parts]
                                       {
                                           AwaitTurns(1);
                                           seen = label.size() == 8 && parts.size() == 3 ? value : -1;
                                           app.quit();
                                       });
                    if (!clean)
                        value = 1;
                    PassTurn();
                });
            app.exec();
            worker.join();
            return seen == 1 ? 0 : 1;
        });
}

// (j) A call queued by one thread of ours, then a value written by a second
// thread that releases the receiver's address as an older hand-over did
// before its own call: the call, delivered after both, reads the value. It
// carries only what its own thread did before it, so the read races. The
// twin has the first thread queue its call after it saw the second's write.
int CallBeforeUnrelatedRelease(bool clean)
{
    return RunEventLoop(
        [clean](QCoreApplication& app)
        {
            CallTarget target;
            int value = 0;
            int seen = 0;
            auto call = [&]
            {
                AwaitTurns(2);
                seen = value;
                app.quit();
            };
            std::thread queuing(
                [&]
                {
                    if (clean)
                        AwaitTurnsOrdered(1);
                    ThreadHandOffQueue(&target, call);
                    if (clean)
                        PassTurnOrdered();
                    else
                        PassTurn();
                });
            std::thread writing(
                [&]
                {
                    if (!clean)
                        AwaitTurns(1);
                    value = 1;
                    ThreadHandOffRelease(&target);
                    if (clean)
                        PassTurnOrdered();
                    else
                        PassTurn();
                });
            app.exec();
            queuing.join();
            writing.join();
            return seen == 1 ? 0 : 1;
        });
}

// (k) Our own list of shared pointers, its array made by the list's header
// code in here (through Qt's array allocation), one element replaced on one
// thread while another thread copies it: the accesses are the C++ library's
// header code, on a block of ours. The twin holds a lock.
[[gnu::noinline]] std::shared_ptr<int> PlantedCopyElement(const QList<std::shared_ptr<int>>& list)
{
    return list.at(1);
}

[[gnu::noinline]] void PlantedReplaceElement(QList<std::shared_ptr<int>>& list)
{
    list[1] = std::make_shared<int>(2);
}

int OwnSharedPointers(bool clean)
{
    QList<std::shared_ptr<int>> list;
    for (int i = 0; i < 4; ++i)
        list.append(std::make_shared<int>(1));
    std::mutex lock;
    int first = 0;
    std::thread reader(
        [&]
        {
            {
                const std::unique_lock<std::mutex> guard = LockedIf(clean, lock);
                first = *PlantedCopyElement(list);
            }
            PassTurn();
        });
    std::thread writer(
        [&]
        {
            AwaitTurns(1);
            const std::unique_lock<std::mutex> guard = LockedIf(clean, lock);
            PlantedReplaceElement(list);
        });
    reader.join();
    writer.join();
    return first == 1 && *list.at(1) == 2 ? 0 : 1;
}

// An object on a thread of Qt's that queues a call to itself by name, for
// which Qt makes an event on that thread and frees it there once delivered;
// as it is delivered, it shows the event to the window's thread and waits
// until that thread has looked at it.
class SelfCallingSink : public QObject
{
    Q_OBJECT

public:
    std::atomic<QEvent*> shown{nullptr};
    bool clean = false;

    void QueueOwnCall() { QMetaObject::invokeMethod(this, "call", Qt::QueuedConnection); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall && !shown.load(std::memory_order_relaxed))
        {
            // Made before it is shown, in both forms: only its free is left
            // unordered in the race.
            shown.store(e, std::memory_order_release);
            if (clean)
                AwaitTurnsOrdered(1);
            else
                AwaitTurns(1);
        }
        return QObject::event(e);
    }

public slots:
    void call() {}
};

// (l) That event, read on the window's thread through Qt's inline accessor
// while the receiver's thread delivers it, with nothing ordering the read
// before Qt frees the event there (no frame of ours on that side): the
// sanitizer reports the free as a data race, not as a use of freed memory.
// The twin orders the read before the free by the turn.
int ReadOfWhatQtFrees(bool clean)
{
    return RunEventLoop(
        [clean](QCoreApplication&)
        {
            QThread thread;
            SelfCallingSink sink;
            sink.clean = clean;
            sink.moveToThread(&thread);
            MarkThreadEnd(&thread);
            thread.start();
            ThreadHandOffQueue(&sink, [&sink] { sink.QueueOwnCall(); });
            QEvent* event = nullptr;
            while (!(event = sink.shown.load(std::memory_order_acquire)))
                std::this_thread::yield();
            const QEvent::Type type = event->type();
            if (clean)
                PassTurnOrdered();
            else
                PassTurn();
            thread.quit();
            WaitForThreadEnd(&thread);
            return type == QEvent::MetaCall ? 0 : 1;
        });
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
                const std::unique_lock<std::mutex> guard = LockedIf(clean, lock);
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
            const std::unique_lock<std::mutex> guard = LockedIf(clean, lock);
            value = 2;
        });
    first.join();
    second.join();
    return value == 2 ? 0 : 1;
}

// (n) Work after a child process was started: the sanitizer must still see
// the starting thread. The race is a value written by that thread and by one
// made before the child, put in turn by the relaxed flag; the twin hands a
// buffer of the starting thread's stack, on the same frame as a write before
// the child, to a thread made before it, under a lock.
[[gnu::noinline]] int FillStack(int seed)
{
    volatile int cells[256];
    for (int i = 0; i < 256; ++i)
        cells[i] = seed + i;
    return cells[seed & 255];
}

bool StartChild()
{
    QProcess child;
    child.start(QStringLiteral("/bin/true"), {});
    return child.waitForFinished(30000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

[[gnu::noinline]] int HandStackOver(std::mutex& lock, std::condition_variable& ready, const int*& handed)
{
    int cells[256];
    for (int i = 0; i < 256; ++i)
        cells[i] = 2 * i;
    {
        const std::lock_guard<std::mutex> guard(lock);
        handed = cells;
    }
    ready.notify_all();
    std::unique_lock<std::mutex> guard(lock);
    ready.wait(guard, [&] { return handed == nullptr; });
    return cells[7];
}

int AfterChildProcess(bool clean)
{
    return RunEventLoop(
        [clean](QCoreApplication&)
        {
            if (!clean)
            {
                int value = 0;
                std::thread other(
                    [&]
                    {
                        AwaitTurns(1);
                        value = 2;
                    });
                const bool started = StartChild();
                value = 1;
                PassTurn();
                other.join();
                return started && value == 2 ? 0 : 1;
            }
            std::mutex lock;
            std::condition_variable ready;
            const int* handed = nullptr;
            int sum = -1;
            std::thread reader(
                [&]
                {
                    std::unique_lock<std::mutex> guard(lock);
                    ready.wait(guard, [&] { return handed != nullptr; });
                    sum = 0;
                    for (int i = 0; i < 256; ++i)
                        sum += handed[i];
                    handed = nullptr;
                    guard.unlock();
                    ready.notify_all();
                });
            FillStack(1);
            const bool started = StartChild();
            HandStackOver(lock, ready, handed);
            reader.join();
            return started && sum == 255 * 256 ? 0 : 1;
        });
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
        {"timer-after-hand-off", TimerAfterHandOff},
        {"reviewed-one-side", ReviewedOneSide},
        {"freed-qt-object", FreedQtObject},
        {"lost-stack", LostStack},
        {"queued-lambda", QueuedLambda},
        {"call-before-unrelated-release", CallBeforeUnrelatedRelease},
        {"own-shared-pointers", OwnSharedPointers},
        {"read-of-what-qt-frees", ReadOfWhatQtFrees},
        {"after-child-process", AfterChildProcess},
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

#include "PlantedRaces.moc"
