#pragma once

// Whole files written on a worker thread, one job after the other, so that
// a large document's disk write, flush and sync never hold up the window
// (on a machine that gives no thread, each job is written as it comes).
// Each file goes through a temporary file that replaces the target only
// once it is complete: the old file stays whole until then.

#include "CoreGui/foundation/ReplacingFile.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct SaveFile
{
    QString path;
    QByteArray bytes;
    // Replace: a link at the path is replaced, never written through.
    ReplacingFile::Links links = ReplacingFile::Links::Follow;
};

struct SaveResult
{
    bool ok = false;
    // The file that failed and why; empty when all were written.
    QString failedPath;
    QString error;
    // Of a streamed file: the system's words for why ("No space left on
    // device"), where it gave them, and whether the file could not be made
    // (the temporary file beside it, or a file this user may not write)
    // rather than written.
    QString reason;
    bool failedToCreate = false;
    // How many of the job's files were written.
    int written = 0;
    // A streamed file was cancelled by its maker.
    bool cancelled = false;
};

// The pieces of one file on their way from the device its maker writes into
// to the queue's worker.
struct SaveStreamState;

// One file whose bytes are handed over while they are made: they pass to
// the queue's worker in pieces, which writes them as they come, so a large
// file is never held whole. A maker that runs ahead of the disk waits.
// Write-only; at most one stream of a queue is open at a time.
class SaveStream : public QIODevice
{
    Q_OBJECT

public:
    // An open stream that is neither finished nor cancelled is cancelled.
    ~SaveStream() override;
    bool isSequential() const override { return true; }

    // The last bytes are handed over; the worker completes the file and
    // then writes the job's other files. False when a write has failed
    // already: the job then reports that failure.
    bool Finish();
    // The file is dropped and its target stays as it was; the job's other
    // files are not written and the job reports a failure.
    void Cancel();
    // So much is still on its way to the disk that the next writes may
    // wait for it: a maker that lets events in between its pieces waits
    // here instead, with its events.
    bool Backlogged() const;
    // Why the worker could not write the file, once a write or Finish has
    // failed (the job's own result is then that of a cancel).
    SaveResult Failure() const;

    // A file whose first bytes are made last: what is written from now on
    // is kept back, not handed to the worker, until Release hands `first`
    // and then it. False when a write failed meanwhile.
    void HoldBack();
    bool Release(const QByteArray& first);
    bool HoldingBack() const { return holding; }
    // How much is kept back.
    qint64 HeldBack() const { return heldBytes; }

protected:
    qint64 readData(char* data, qint64 maxLength) override;
    qint64 writeData(const char* data, qint64 length) override;

private:
    friend class SaveQueue;
    explicit SaveStream(std::shared_ptr<SaveStreamState> state);
    bool Hand(bool last);

    std::shared_ptr<SaveStreamState> state;
    std::string piece;
    bool closed = false;
    bool holding = false;
    std::deque<std::string> held;
    qint64 heldBytes = 0;
};

class SaveQueue : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const SaveResult&)>;

    explicit SaveQueue(QObject* parent = nullptr);
    // Waits for the jobs still queued; their results are dropped.
    ~SaveQueue() override;

    // Queues one job: its files are written in order, stopping at the first
    // that fails. `done` runs on this object's thread afterwards, from the
    // event loop or from Wait.
    void Write(QList<SaveFile> files, Done done);

    // Queues one job whose first file, at `path`, is written from the bytes
    // written into the device returned, open for writing; `after` follows
    // once that file is complete. `done` runs as for Write. The job waits in
    // the queue for the device to be finished or cancelled. A user's file
    // is written as ReplacingFile::setUsersFile says.
    std::unique_ptr<SaveStream> Stream(const QString& path, QList<SaveFile> after, Done done,
                                       ReplacingFile::Links links = ReplacingFile::Links::Follow,
                                       bool usersFile = false);

    // Blocks until every queued job is written and its `done` has run; an
    // open stream must be finished or cancelled first.
    void Wait();

    // A job is queued or being written.
    bool Busy() const;

private:
    struct Job
    {
        QList<SaveFile> files;
        Done done;
        SaveResult result;
        // Of a streamed job: its first file, written from the pieces.
        QString streamPath;
        ReplacingFile::Links streamLinks = ReplacingFile::Links::Follow;
        bool streamUsersFile = false;
        std::shared_ptr<SaveStreamState> stream;
    };

    void Run();
    // Writes the job's files in order, the streamed one first, stopping at
    // the first that fails.
    static void WriteJob(Job& job);
    static bool WriteStreamed(Job& job);
    // Writes the job here and hands its result to Deliver.
    void Finished(Job job);
    void Deliver();

    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> queued;
    std::deque<Job> finished;
    bool writing = false;
    bool stopping = false;
    // The stream of the job being written.
    std::shared_ptr<SaveStreamState> current;
    // A thread of its own, not the shared pool's: it blocks on the disk's
    // writes and syncs, which would hold a pool thread from the work.
    std::thread worker;
};
