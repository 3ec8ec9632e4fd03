#pragma once

#include "CoreGui/foundation/ThreadFanOut.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class PathShape;
class Project;
class QIODevice;
class QXmlStreamReader;
struct PathVertex;

// While it lives, the vertex texts of a kwrk2 document written into a device
// that takes them directly (ProjectXml::WritesDirectly) are made on the
// shared pool (most of a large save's time), and the path writer of that
// document takes each from here in the order it writes them. The threads run
// at most a bounded number of vertices ahead of the writer and a text goes
// once taken, so the texts held stay few whatever the document's size. A
// text not made yet when the writer comes to it the writer makes itself
// (the same text). The document's shapes and lists must not change while
// it lives; the writer itself only reads them.
class VertexTextBatch
{
public:
    VertexTextBatch(Project& doc, int format, const QIODevice* device);
    // The same for lists given in writing order (which nothing may change
    // while the batch lives), gathered by the batch's first task: the
    // writer starts once Collected.
    VertexTextBatch(Project& doc, int format, const QIODevice* device,
                    std::vector<const QList<PathVertex>*> lists);
    ~VertexTextBatch();
    bool Collected() const { return collected.load(std::memory_order_acquire); }
    // Gathers the lists here unless a task took them on already; true once
    // they are gathered (a task at it may still be).
    bool CollectHere();
    VertexTextBatch(const VertexTextBatch&) = delete;
    VertexTextBatch& operator=(const VertexTextBatch&) = delete;

    // The text of the list when it is the next one made here (or one of the
    // next few); a null array otherwise.
    QByteArray Take(const QList<PathVertex>& list);

    // The threads make texts for at most this many vertices ahead of the
    // writer.
    static constexpr qint64 MaxLookAheadVertices = 1 << 20;

private:
    struct Entry
    {
        QList<PathVertex> list;
        QByteArray text;
        // Vertices of the entries before this one.
        qint64 before = 0;
        // 0 waiting, 1 being made, 2 made, 3 taken or passed.
        std::atomic<int> state{0};
    };
    void Collect(const std::vector<const QList<PathVertex>*>& lists);
    void Make();
    void Stop();

    bool Start(Project& doc, int format, const QIODevice* device, size_t lists);
    // False when the gathering task could not be posted.
    bool Spawn(int threads, bool gather);
    void Gather();

    Project* owner = nullptr;
    std::atomic<bool> collected{true};
    std::vector<const QList<PathVertex>*> pending;
    std::atomic<bool> gatherTaken{false};
    std::unique_ptr<Entry[]> entries;
    size_t count = 0;
    qint64 lookAhead = 0;
    // The next entry the writer takes, and the next one a thread makes.
    std::atomic<size_t> cursor{0};
    std::atomic<size_t> next{0};
    std::atomic<bool> stopping{false};
    // The tasks Spawn asked for, and those posted and not ended.
    int spawned = 0;
    std::atomic<int> running{0};
    // Posts a task that runs Make, counted in `running`; false when the
    // pool has no thread for it.
    bool PostTask(std::function<void()> task);
    // Posts tasks again up to `spawned`, as the writer comes on.
    void Refill();
    // Changes whenever what the threads wait for may have come: the
    // gathered lists, the end.
    std::atomic<quint32> progress{0};
    void Advance();
    ThreadFanOut::PoolTasks tasks;
};

// One "V" element of a kwrk path: its vertex is appended; missing handle
// values take (1, 0), values that are not finite numbers give 0.
void ReadVertexElement(QXmlStreamReader& xml, PathShape& path);
// One "P" element: appends the primitive and answers true when both indices
// are given and lie within the vertices read so far; otherwise nothing.
bool ReadPrimElement(QXmlStreamReader& xml, PathShape& path);
// The compact path texts of kwrk2 files, appended to the path's lists;
// primitives are checked against the vertices the path holds.
void ParseVertList(const QByteArray& text, PathShape& path);
void ParseVertList(const QByteArray& text, QList<PathVertex>& out);
void ParsePrimList(const QByteArray& text, PathShape& path);
