#include "CoreGui/projectfile/SaveQueue.h"

#include "CoreGui/foundation/ThreadFanOut.h"

#include <QMetaObject>

SaveQueue::SaveQueue(QObject* parent) : QObject(parent)
{
    // Without a thread of its own the queue writes each job as it comes.
    ThreadFanOut::TryStart(worker, [this] { Run(); });
}

SaveQueue::~SaveQueue()
{
    {
        const std::lock_guard guard(lock);
        stopping = true;
    }
    changed.notify_all();
    if (worker.joinable())
        worker.join();
}

void SaveQueue::Write(QList<SaveFile> files, Done done)
{
    if (!worker.joinable())
    {
        Job job{std::move(files), std::move(done), {}};
        WriteJob(job);
        {
            const std::lock_guard guard(lock);
            finished.push_back(std::move(job));
        }
        QMetaObject::invokeMethod(this, &SaveQueue::Deliver, Qt::QueuedConnection);
        return;
    }
    {
        const std::lock_guard guard(lock);
        queued.push_back(Job{std::move(files), std::move(done), {}});
    }
    changed.notify_all();
}

void SaveQueue::WriteJob(Job& job)
{
    job.result.ok = true;
    for (const SaveFile& file : job.files)
    {
        QString error;
        if (!WriteWholeFile(file.path, file.bytes, &error, file.links))
        {
            job.result.ok = false;
            job.result.failedPath = file.path;
            job.result.error = error;
            break;
        }
        ++job.result.written;
    }
    job.files.clear(); // the bytes go as soon as they are on disk
}

void SaveQueue::Wait()
{
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return queued.empty() && !writing; });
    }
    Deliver();
}

bool SaveQueue::Busy() const
{
    const std::lock_guard guard(lock);
    return !queued.empty() || writing;
}

void SaveQueue::Run()
{
    std::unique_lock guard(lock);
    while (true)
    {
        // Stopping waits for the queue to empty: a queued save is never
        // dropped half way.
        changed.wait(guard, [this] { return stopping || !queued.empty(); });
        if (queued.empty())
            return;
        Job job = std::move(queued.front());
        queued.pop_front();
        writing = true;
        guard.unlock();
        WriteJob(job);
        guard.lock();
        finished.push_back(std::move(job));
        writing = false;
        changed.notify_all();
        QMetaObject::invokeMethod(this, &SaveQueue::Deliver, Qt::QueuedConnection);
    }
}

void SaveQueue::Deliver()
{
    // A `done` may open a message box whose event loop delivers again:
    // each result is taken out before its `done` runs.
    while (true)
    {
        Job job;
        {
            const std::lock_guard guard(lock);
            if (finished.empty())
                return;
            job = std::move(finished.front());
            finished.pop_front();
        }
        if (job.done)
            job.done(job.result);
    }
}
