#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class PathShape;
class Project;
class QIODevice;
class QXmlStreamReader;
struct PathVertex;

// While it lives, the vertex texts of a kwrk2 document written into memory
// are made on several threads (most of a large save's time), and the path
// writer of that document takes each from here. Other writes format as they
// go. Made `ahead`, the threads have finished before the write starts;
// otherwise they run beside it, and a text not made yet is made by the
// writer itself (the same text).
class VertexTextBatch
{
public:
    VertexTextBatch(Project& doc, int format, const QIODevice* device, bool ahead = true);
    ~VertexTextBatch();
    VertexTextBatch(const VertexTextBatch&) = delete;
    VertexTextBatch& operator=(const VertexTextBatch&) = delete;

    // The text of a list made here, or a null array.
    QByteArray Find(const QList<PathVertex>& list) const;

private:
    void Join();

    Project* owner = nullptr;
    QHash<const void*, qsizetype> index;
    // The lists are copies: nothing changes them while the threads read.
    QList<QList<PathVertex>> lists;
    std::vector<QByteArray> texts;
    std::unique_ptr<std::atomic<bool>[]> made;
    std::atomic<bool> stopping{false};
    std::vector<std::thread> workers;
};

// One "V" element of a kwrk path: its vertex is appended; missing handle
// values take (1, 0), values that are not finite numbers give 0.
void ReadVertexElement(QXmlStreamReader& xml, PathShape& path);
// One "P" element: appends the primitive and answers true when both indices
// are given and lie within the vertices read so far; otherwise nothing.
bool ReadPrimElement(QXmlStreamReader& xml, PathShape& path);
