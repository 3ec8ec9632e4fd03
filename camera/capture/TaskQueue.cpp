/*
 * Runs queued jobs one after another on a single thread object that is restarted for each job, and
 * brings every outcome back to the queue's thread. A job's thread writes the outcome into the task
 * and then ends; that end queues a call which runs the completion, deletes the task and starts the
 * next job. The pending list and the current task are touched only on the queue's thread, so they
 * need no lock.
 */
#include "camera/capture/TaskQueue.h"

#include "CoreGui/foundation/ThreadHandOff.h"

#include <QDeadlineTimer>
#include <QDebug>

void Cancellable::Cancel()
{
    // A handle without a flag already counts as cancelled.
    if (m_flag)
        m_flag->cancelled.store(true, std::memory_order_relaxed);
}

bool Cancellable::IsCancelled() const
{
    // A late read only means one more job runs or one more result is dropped.
    return !m_flag || m_flag->cancelled.load(std::memory_order_relaxed);
}

void TaskThread::run()
{
    timer.restart();
    Task* job = task;
    void* result = nullptr;
    bool error = false;
    try
    {
        result = job->work(); // an empty function throws as well
    }
    catch (...)
    {
        result = nullptr;
        error = true;
    }
    const TaskElapsed elapsed = TaskElapsed(timer.elapsed());
    job->result = result;
    job->error = error;
    job->elapsed = elapsed;
    // Written last, with release order, so whoever sees the flag also sees the three fields above.
    job->done.store(true, std::memory_order_release);
}

TaskQueue::TaskQueue() : QObject(nullptr)
{
    // The thread's end, and its job's outcome with it, comes back as a call
    // queued from the ending thread (ThreadHandOff.h).
    connect(
        &m_thread, &QThread::finished, this,
        [this] { ThreadHandOffQueue(this, [this] { ThreadFinished(); }); }, Qt::DirectConnection);
    MarkThreadEnd(&m_thread);
}

TaskQueue::~TaskQueue()
{
    for (Task* task : m_pending)
        delete task;
    m_pending.clear();
    WaitForThreadEnd(&m_thread);
    // The queued call from the thread's end can no longer arrive, so the finished job gets its
    // completion here; without a current job this does nothing.
    DeliverCompletion();
}

void TaskQueue::Queue(TaskWork work, TaskCompletion completion)
{
    auto* task = new Task;
    task->work = std::move(work);
    task->completion = std::move(completion);
    m_pending.push_back(task);
    // With a job running, the new one waits until ThreadFinished() gets to it.
    if (!m_current)
        StartNext();
}

void TaskQueue::RunNow(TaskWork work, TaskCompletion completion)
{
    QElapsedTimer timer;
    timer.start();
    void* result = nullptr;
    bool error = false;
    TaskElapsed elapsed = 0;
    try
    {
        result = work();
        elapsed = TaskElapsed(timer.elapsed());
    }
    catch (...)
    {
        result = nullptr;
        error = true;
        elapsed = 0;
    }
    // A separate block, so a throwing completion is not mistaken for failed work and called again.
    try
    {
        completion(result, error, elapsed);
    }
    catch (...)
    {
    }
}

bool TaskQueue::IsIdle() const
{
    return !m_current && m_pending.empty();
}

void TaskQueue::StartNext()
{
    if (m_current || m_pending.empty())
        return;
    m_current = m_pending.front();
    m_pending.pop_front();
    m_thread.task = m_current;
    m_thread.start(QThread::InheritPriority);
}

void TaskQueue::ThreadFinished()
{
    // Has to come first: it clears the current task, and StartNext() does nothing while one is
    // set.
    DeliverCompletion();
    StartNext();
}

void TaskQueue::DeliverCompletion()
{
    Task* task = m_current;
    if (!task)
        return;
    // Pairs with the worker thread's store: its outcome is visible from here.
    (void)task->done.load(std::memory_order_acquire);
    try
    {
        // The task is still current here, so a job queued by the completion waits its turn and the
        // queue does not yet count as idle.
        task->completion(task->result, task->error, task->elapsed);
    }
    catch (...)
    {
        qDebug() << "TaskQueue: caught exception in callback";
    }
    m_current = nullptr;
    m_thread.task = nullptr;
    delete task;
}
