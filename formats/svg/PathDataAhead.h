#pragma once

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/XForm.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct SvgNode;

// The "d" data of a document's path elements split into tokens, and their
// numbers read, on worker threads a stretch ahead of the reader's walk; where
// the transform the walk will draw a path under is plain from its ancestors,
// the outlines drawn too. What the reader reaches before a worker did it
// reads itself: the tokens, numbers and outlines are the same either way, so
// the shapes are too.
class PathDataAhead
{
public:
    // One subpath's vertices and primitives, as a path shape would hold them.
    struct Outline
    {
        PrimList prims;
        VertList verts;
        qsizetype VertexCount() const { return verts.Count(); }
        qsizetype PrimCount() const { return prims.Count(); }
        const PathVertex& Vertex(qsizetype i) const { return verts.At(i); }
        const PathPrim& Prim(qsizetype i) const { return prims.At(i); }
        qint32 VertexUseCount(qint32 vertex) const { return PathShape::VertexUseCount(prims.list, vertex); }
    };

    struct Parsed
    {
        QString text; // the tokens are views into it
        QList<QStringView> tokens;
        // Each token's number (0 for a command); empty when the reader reads
        // the numbers itself: always for data with an arc, whose flags may
        // split a token.
        QList<float> numbers;
        // Drawn: the subpaths under `drawnXf`, in order, and no tokens. The
        // last one was closed by the data's end rather than by a move.
        bool drawn = false;
        XForm drawnXf;
        std::vector<Outline> outlines;
        bool lastAtEnd = false;
        bool startsWithMove = false; // as any data that draws must
    };

    // Path elements below `root` in document order; those whose ancestors
    // up to the root are groups are drawn under their own transform after
    // the groups' and `documentXf`, as the walk places them.
    PathDataAhead(const SvgNode* root, const XForm& documentXf);
    ~PathDataAhead();
    PathDataAhead(const PathDataAhead&) = delete;
    PathDataAhead& operator=(const PathDataAhead&) = delete;

    // The element's data as a worker split it; none when it has not (yet):
    // the reader then splits it itself. An element is handed out once.
    std::unique_ptr<Parsed> Take(const SvgNode* element);
    // What the reader is done with, freed by the workers: memory a worker
    // took is freed faster by a worker than by the reader, which would
    // wait on the workers' allocations for it.
    void GiveBack(std::unique_ptr<Parsed> done);
    qsizetype ElementCount() const { return qsizetype(elements.size()); }
    // Starts the workers, once; none for fewer than two elements.
    void Start(int threads);

    // Fewer path elements are not worth the threads.
    static constexpr qsizetype MinElements = 2048;

    // How many path elements lie ahead of the reader at most.
    static constexpr size_t Window = 4096;

private:
    void Work();
    static void Split(const SvgNode* element, Parsed& out);
    // The subpaths of split data under `xf`; nothing for data with an arc.
    static void Draw(Parsed& data, const XForm& xf);

    std::vector<const SvgNode*> elements;
    // The transform each element's own is put after to draw it ahead;
    // none where the ancestors leave it open.
    std::vector<XForm> drawXf;
    std::vector<char> drawable;
    // Made by the worker that split the element, taken by the reader.
    std::vector<std::unique_ptr<Parsed>> parsed;
    // 0 waiting, 1 being split, 2 split, 3 handed to the reader.
    std::unique_ptr<std::atomic<int>[]> state;
    size_t hint = 0; // where the reader's next element likely is
    std::atomic<size_t> next{0};
    std::atomic<size_t> reached{0};
    std::atomic<bool> stopping{false};
    // Given back by the reader: its own batch, and the batches for the
    // workers to free (under the mutex).
    std::vector<std::unique_ptr<Parsed>> spent;
    std::vector<std::unique_ptr<Parsed>> toFree;
    std::atomic<bool> freeWaiting{false};
    static constexpr size_t FreeBatch = 1024;
    std::mutex mutex;
    std::condition_variable moved;
    std::vector<std::thread> workers;
};
