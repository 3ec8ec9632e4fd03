#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

// One shared cancellation flag. Owners cancel when they stop a stream or
// close a dialog; work and completion functions keep a copy and test it
// before they do or use anything.
struct Cancellation
{
    std::atomic<bool> cancelled{false};
};

class Cancellable
{
public:
    // Always a fresh flag, not set.
    Cancellable() : m_flag(std::make_shared<Cancellation>()) {}
    // A handle without flag: counts as cancelled.
    explicit Cancellable(std::nullptr_t) {}

    void Cancel();
    bool IsCancelled() const;

private:
    std::shared_ptr<Cancellation> m_flag;
};

// Milliseconds a job's work took, in 32 bits.
using TaskElapsed = quint32;
using TaskWork = std::function<void*()>;
using TaskCompletion = std::function<void(void* result, bool error, TaskElapsed elapsed)>;

// One queued job, owned by its queue until its completion has run or it
// is discarded.
struct Task
{
    TaskWork work;
    TaskCompletion completion;
    void* result = nullptr; // null after a failure
    bool error = false;     // the work threw
    TaskElapsed elapsed = 0;
    // Set by the worker thread once the fields above hold the outcome; the
    // queue reads them only after it has seen the flag.
    std::atomic<bool> done{false};
};

class TaskThread : public QThread
{
    Q_OBJECT

public:
    QElapsedTimer timer;
    Task* task = nullptr; // set by the queue before each start

protected:
    void run() override;
};

// Runs slow work off the owner's thread, one job at a time and in queue
// order, and hands each result to a completion that runs on the owner's
// thread. Work functions must return; long ones should poll a Cancellable.
class TaskQueue : public QObject
{
    Q_OBJECT

public:
    TaskQueue();
    // Pending jobs are dropped without their completions; a running job is
    // waited for and gets its completion here.
    ~TaskQueue() override;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // On the queue's own thread only.
    void Queue(TaskWork work, TaskCompletion completion);
    // Runs one pair at once on the calling thread; no queue is touched.
    // After a throw the completion gets (null, true, 0).
    static void RunNow(TaskWork work, TaskCompletion completion);
    // No job running and none waiting.
    bool IsIdle() const;

private:
    void StartNext();
    void ThreadFinished();
    void DeliverCompletion();

    TaskThread m_thread;
    std::deque<Task*> m_pending;
    Task* m_current = nullptr;
};
