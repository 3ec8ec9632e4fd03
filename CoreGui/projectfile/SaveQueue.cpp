#include "CoreGui/projectfile/SaveQueue.h"

#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/foundation/ThreadHandOff.h"

#include <QPointer>

namespace
{
// Pieces of this size go to the worker, and the maker waits while this
// much is still on its way: a disk slower than the maker costs the maker
// time, not memory.
constexpr qsizetype kStreamPiece = qsizetype(2) << 20;
constexpr qsizetype kStreamHeld = qsizetype(16) << 20;

// Writes all of `data` to `file`; false with the reason otherwise.
bool WriteAll(QFileDevice& file, const char* data, qint64 left, QString& error)
{
    while (left > 0)
    {
        // A full disk or a size limit ends a write early; the next one
        // reports why.
        const qint64 written = file.write(data, left);
        if (written <= 0)
        {
            error = file.errorString();
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}
} // namespace

struct SaveStreamState
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> pieces;
    qint64 held = 0;
    bool finished = false;
    bool cancelled = false;
    // The worker could not write: the maker's next write fails.
    bool failed = false;
    QString error;
    QString reason;
    bool failedToCreate = false;
    // With no worker: the pieces are all held, and `ended` writes the job
    // once the maker has finished or cancelled.
    bool unbounded = false;
    std::function<void()> ended;
};

SaveQueue::SaveQueue(QObject* parent) : QObject(parent)
{
    // Without a thread of its own the queue writes each job as it comes.
    ThreadFanOut::TryStart(worker, [this] { Run(); });
}

SaveStream::SaveStream(std::shared_ptr<SaveStreamState> stateIn) : state(std::move(stateIn))
{
    open(QIODevice::WriteOnly);
}

SaveStream::~SaveStream()
{
    if (!closed)
        Cancel();
}

qint64 SaveStream::readData(char*, qint64)
{
    return -1;
}

qint64 SaveStream::writeData(const char* data, qint64 length)
{
    if (closed)
        return -1;
    if (piece.capacity() < size_t(kStreamPiece))
        piece.reserve(size_t(kStreamPiece) + size_t(length));
    piece.append(data, size_t(length));
    if (piece.size() >= size_t(kStreamPiece) && !Hand(false))
        return -1;
    return length;
}

void SaveStream::HoldBack()
{
    if (!closed)
        holding = true;
}

bool SaveStream::Release(const QByteArray& first)
{
    if (!holding)
        return false;
    holding = false;
    // What is being gathered came after everything kept back.
    std::string gathering = std::exchange(piece, std::string());
    piece.assign(first.constData(), size_t(first.size()));
    bool ok = Hand(false);
    for (std::string& kept : held)
    {
        heldBytes -= qint64(kept.size());
        piece = std::move(kept);
        ok = Hand(false) && ok;
    }
    held.clear();
    heldBytes = 0;
    piece = std::move(gathering);
    return ok;
}

bool SaveStream::Hand(bool last)
{
    if (holding && !last)
    {
        heldBytes += qint64(piece.size());
        held.push_back(std::exchange(piece, std::string()));
        return true;
    }
    std::unique_lock guard(state->lock);
    if (!last && !state->unbounded)
        state->changed.wait(guard,
                            [this]
                            {
                                return state->held + qint64(piece.size()) <= kStreamHeld || state->failed ||
                                       state->cancelled;
                            });
    if (state->failed)
    {
        // The worker still waits for the end.
        piece.clear();
        if (last)
            state->finished = true;
        state->changed.notify_all();
        setErrorString(state->error);
        return false;
    }
    if (!piece.empty())
    {
        state->held += qint64(piece.size());
        state->pieces.push_back(std::exchange(piece, std::string()));
    }
    if (last)
        state->finished = true;
    state->changed.notify_all();
    return true;
}

bool SaveStream::Backlogged() const
{
    const std::lock_guard guard(state->lock);
    return !state->unbounded && !state->failed && !state->cancelled &&
           state->held + qint64(piece.size()) > kStreamHeld / 2;
}

SaveResult SaveStream::Failure() const
{
    const std::lock_guard guard(state->lock);
    SaveResult result;
    if (!state->failed)
        return result;
    result.error = state->error;
    result.reason = state->reason;
    result.failedToCreate = state->failedToCreate;
    return result;
}

bool SaveStream::Finish()
{
    if (closed)
        return false;
    // Its first bytes never came: no file of it.
    if (holding)
    {
        Cancel();
        return false;
    }
    const bool ok = Hand(true);
    closed = true;
    close();
    if (state->ended)
        std::exchange(state->ended, {})();
    return ok;
}

void SaveStream::Cancel()
{
    if (closed)
        return;
    {
        const std::lock_guard guard(state->lock);
        state->cancelled = true;
        state->pieces.clear();
        state->held = 0;
    }
    state->changed.notify_all();
    piece.clear();
    held.clear();
    heldBytes = 0;
    holding = false;
    closed = true;
    close();
    if (state->ended)
        std::exchange(state->ended, {})();
}

SaveQueue::~SaveQueue()
{
    {
        const std::lock_guard guard(lock);
        stopping = true;
        // A stream left open would keep the worker waiting for its maker.
        for (const Job& job : queued)
            if (job.stream)
            {
                const std::lock_guard streamGuard(job.stream->lock);
                if (!job.stream->finished)
                    job.stream->cancelled = true;
            }
        if (current)
        {
            const std::lock_guard streamGuard(current->lock);
            if (!current->finished)
                current->cancelled = true;
            current->changed.notify_all();
        }
    }
    changed.notify_all();
    if (worker.joinable())
        worker.join();
}

void SaveQueue::Write(QList<SaveFile> files, Done done)
{
    if (!worker.joinable())
    {
        Job job{std::move(files), std::move(done), {}, {}, {}, {}, {}};
        Finished(std::move(job));
        return;
    }
    {
        const std::lock_guard guard(lock);
        queued.push_back(Job{std::move(files), std::move(done), {}, {}, {}, {}, {}});
    }
    changed.notify_all();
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
        current = job.stream;
        guard.unlock();

        WriteJob(job);
        guard.lock();
        current.reset();
        finished.push_back(std::move(job));
        writing = false;
        changed.notify_all();
        ThreadHandOffQueue(this, [this] { Deliver(); });
    }
}

void SaveQueue::WriteJob(Job& job)
{
    job.result.ok = !job.stream || WriteStreamed(job);
    for (const SaveFile& file : job.files)
    {
        if (!job.result.ok)
            break;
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

void SaveQueue::Finished(Job job)
{
    WriteJob(job);
    {
        const std::lock_guard guard(lock);
        finished.push_back(std::move(job));
    }
    ThreadHandOffQueue(this, [this] { Deliver(); });
}

std::unique_ptr<SaveStream> SaveQueue::Stream(const QString& path, QList<SaveFile> after, Done done,
                                              ReplacingFile::Links links, bool usersFile)
{
    auto state = std::make_shared<SaveStreamState>();
    if (!worker.joinable())
    {
        // No worker to take the pieces: the stream holds them all and the
        // job is written here once the maker finishes or cancels.
        state->unbounded = true;
        auto job =
            std::make_shared<Job>(Job{std::move(after), std::move(done), {}, path, links, usersFile, state});
        // A queue gone first drops the job, as its worker would.
        state->ended = [queue = QPointer<SaveQueue>(this), job]
        {
            if (queue)
                queue->Finished(std::move(*job));
        };
        return std::unique_ptr<SaveStream>(new SaveStream(std::move(state)));
    }
    {
        const std::lock_guard guard(lock);
        Job job{std::move(after), std::move(done), {}, path, links, usersFile, state};
        queued.push_back(std::move(job));
    }
    changed.notify_all();
    return std::unique_ptr<SaveStream>(new SaveStream(std::move(state)));
}

bool SaveQueue::WriteStreamed(Job& job)
{
    SaveStreamState& s = *job.stream;
    ReplacingFile file(job.streamPath);
    file.setLinks(job.streamLinks);
    file.setUsersFile(job.streamUsersFile);
    QString error;
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!ok)
        error = file.errorString();
    auto fail = [&s, &error, &file]
    {
        const std::lock_guard guard(s.lock);
        s.failed = true;
        s.error = error;
        s.reason = file.reason();
        s.failedToCreate = file.failedToCreate();
        s.changed.notify_all();
    };
    if (!ok)
        fail();
    bool cancelled = false;
    while (true)
    {
        std::string piece;
        {
            std::unique_lock guard(s.lock);
            s.changed.wait(guard, [&s] { return !s.pieces.empty() || s.finished || s.cancelled; });
            if (s.cancelled)
            {
                cancelled = true;
                break;
            }
            if (s.pieces.empty())
                break;
            piece = std::move(s.pieces.front());
            s.pieces.pop_front();
            s.held -= qint64(piece.size());
            s.changed.notify_all();
        }
        // After a failure the maker is told at its next piece; what it
        // handed over meanwhile goes nowhere.
        if (ok && !WriteAll(file, piece.data(), qint64(piece.size()), error))
        {
            ok = false;
            fail();
        }
    }
    if (!cancelled && ok && (file.error() != QFileDevice::NoError || !file.commit()))
    {
        ok = false;
        error = file.errorString();
    }
    if (cancelled || !ok)
        file.cancelWriting();
    if (!cancelled && ok)
    {
        ++job.result.written;
        return true;
    }
    job.result.cancelled = cancelled;
    job.result.failedPath = job.streamPath;
    job.result.error = cancelled ? QStringLiteral("cancelled") : error;
    if (!cancelled)
    {
        job.result.reason = file.reason();
        job.result.failedToCreate = file.failedToCreate();
    }
    return false;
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
