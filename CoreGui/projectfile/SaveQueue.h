#pragma once

// Whole files written on a worker thread, one job after the other, so that
// a large document's disk write, flush and sync never hold up the window
// (on a machine that gives no thread, each job is written as it comes).
// Each file goes through a temporary file that replaces the target only
// once it is complete: the old file stays whole until then.

#include "CoreGui/foundation/ReplacingFile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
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
    // How many of the job's files were written.
    int written = 0;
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

    // Blocks until every queued job is written and its `done` has run.
    void Wait();

    // A job is queued or being written.
    bool Busy() const;

private:
    struct Job
    {
        QList<SaveFile> files;
        Done done;
        SaveResult result;
    };

    void Run();
    // Writes the job's files in order, stopping at the first that fails.
    static void WriteJob(Job& job);
    void Deliver();

    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> queued;
    std::deque<Job> finished;
    bool writing = false;
    bool stopping = false;
    std::thread worker;
};
