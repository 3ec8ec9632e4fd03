#pragma once

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/undo/UndoNode.h"

#include <QList>
#include <QString>
#include <QtGlobal>

class PathShape;

// Steps that change the vertices and primitives of one path in place: the
// node editor, the line tool and the path actions of the main window. None
// owns its path; each assumes the path is in the state its own last run
// left it in, which holds while every change of the path is a step.

// The value one vertex of a path is to get (or, after a swap, had).
struct PathVertexEdit
{
    PathVertex vertex;
    qint32 index = 0;
    PathShape* path = nullptr;
};

// The same for one primitive.
struct PathPrimEdit
{
    PathPrim prim;
    qint32 index = 0;
    PathShape* path = nullptr;
};

// Swaps the listed vertices with the values held by the records. A drag of
// the node editor makes one per mouse move; edits of the same vertices at
// most 300 ms apart (UndoMoveShapes' clock) merge into one step.
class UndoEditVerts : public UndoNode
{
public:
    explicit UndoEditVerts(const QList<PathVertexEdit>& edits);
    ~UndoEditVerts() override;

    QString GetName() const override { return QStringLiteral("Edit Vertices"); }
    void Undo() override { Swap(); }
    void Redo() override { Swap(); }
    int GetTypeId() const override { return UndoType_EditVerts; }
    bool MergeWith(UndoNode* previous) override;

    const QList<PathVertexEdit>& Edits() const { return m_edits; }
    qint32 Time() const { return m_time; }

private:
    void Swap();

    QList<PathVertexEdit> m_edits;
    qint32 m_time;
    bool m_swapped = false; // the records hold the replaced values
};

// Swaps the listed primitives with the values held by the records.
class UndoEditPrims : public UndoNode
{
public:
    explicit UndoEditPrims(const QList<PathPrimEdit>& edits);
    ~UndoEditPrims() override;

    QString GetName() const override { return QStringLiteral("Edit Prims"); }
    void Undo() override { Swap(); }
    void Redo() override { Swap(); }

private:
    void Swap();

    QList<PathPrimEdit> m_edits;
    bool m_swapped = false;
};

// Removes a vertex; its two primitives become one (PathShape::DeleteVertex).
// A vertex other primitives still meet at cannot go: the step then changes
// nothing.
class UndoDeleteVertex : public UndoNode
{
public:
    UndoDeleteVertex(PathShape* path, qint32 vertex, qint32 startVertexToRestore);
    ~UndoDeleteVertex() override;

    QString GetName() const override { return QStringLiteral("Delete Vertex"); }
    void Undo() override;
    void Redo() override;

private:
    PathShape* m_path;
    qint32 m_vertex;
    qint32 m_inPrim = -1;
    qint32 m_outPrim = -1;
    qint32 m_startVertex;
    bool m_deleted = false;
    PathVertex m_removedVertex;
    QList<PathPrim> m_removedPrims;
};

// Removes one primitive. A closed ring opens at the removed primitive and is
// renumbered to start at its end vertex; an open chain loses the end vertex
// left without a primitive. Other paths are compacted, and undo puts back
// whole copies of both lists.
class UndoDeletePrim : public UndoNode
{
public:
    UndoDeletePrim(PathShape* path, qint32 prim, qint32 startVertexToRestore);
    ~UndoDeletePrim() override;

    QString GetName() const override { return QStringLiteral("Delete Line"); }
    void Undo() override;
    void Redo() override;

private:
    // Vertex i moves to (i + shift) mod n; primitive indices follow.
    void Renumber(qint32 shift);
    void SendEvents() const;

    PathShape* m_path;
    qint32 m_prim;
    qint32 m_rotationBack = 0;
    qint32 m_vertexShift = 0;
    qint32 m_removedVertexIndex = -1;
    qint32 m_startVertex;
    bool m_simple = true;
    PathPrim m_deleted;
    PathVertex m_removedVertex;
    bool m_closed = false;
    PrimList m_primSnapshot;
    VertList m_vertSnapshot;
};

// Inserts a vertex at parameter t of a primitive; a curve keeps its shape.
class UndoSplitPrimitive : public UndoNode
{
public:
    UndoSplitPrimitive(PathShape* path, qint32 prim, float t);
    ~UndoSplitPrimitive() override;

    QString GetName() const override { return QStringLiteral("Insert shape vertex"); }
    void Undo() override;
    void Redo() override;

private:
    PathShape* m_path;
    qint32 m_prim;
    qint32 m_newVertex;
    float m_t;
    PathPrim m_oldPrim;
    PathVertex m_oldStart;
    PathVertex m_oldEnd;
};

// Appends a vertex and a primitive to it from the last vertex (line tool).
class UndoAddLinePoint : public UndoNode
{
public:
    UndoAddLinePoint(PathShape* path, const PathVertex& vertex, qint32 primType);
    ~UndoAddLinePoint() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;

private:
    PathVertex m_vertex;
    qint32 m_primType;
    PathShape* m_path;
};

// Opens a path at a vertex: a ring becomes a chain that starts and ends at
// copies of that vertex; any other path gets the copy at the first primitive
// meeting the vertex and is renumbered in order of use.
class UndoBreakPath : public UndoNode
{
public:
    UndoBreakPath(PathShape* path, qint32 vertex);
    ~UndoBreakPath() override;

    QString GetName() const override { return QStringLiteral("Break path"); }
    void Undo() override;
    void Redo() override;

private:
    PathShape* m_path;
    bool m_ring = false;
    qint32 m_vertex;
    VertList m_vertSnapshot;
    PrimList m_primSnapshot;
};

// Closes gaps up to a tolerance (world mm) between one primitive's end and
// the next primitive's start or its contour's start: bridging lines are
// inserted, and a gap below 0.001 is closed by merging the end vertex into
// the other, which ends the walk. Undo takes back the merge and the lines.
class UndoClosePath : public UndoNode
{
public:
    UndoClosePath(PathShape* path, float tolerance);
    ~UndoClosePath() override;

    QString GetName() const override { return QStringLiteral("Close path"); }
    void Undo() override;
    void Redo() override;

    bool Merged() const { return m_merged; }
    qsizetype InsertedCount() const { return m_inserted.size(); }

private:
    struct InsertedPrim
    {
        PathPrim prim;
        qint32 index = 0;
    };
    void Merge();
    void Unmerge();

    bool m_merged = false;
    PathVertex m_removedVertex;
    PathVertex m_keptVertex;
    qint32 m_keptIndex = -1;
    PathPrim m_primBefore;
    PathPrim m_primAfter;
    qint32 m_removedIndex = -1;
    qint32 m_primIndex = -1;
    PathShape* m_path;
    float m_tolerance;
    QList<InsertedPrim> m_inserted;
};

// Runs the path the other way: handles swap, both lists are reversed and
// renumbered. Its own inverse; the start vertex stays on the same vertex.
class UndoReversePath : public UndoNode
{
public:
    explicit UndoReversePath(PathShape* path);
    ~UndoReversePath() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override { Undo(); }

    // The reversal itself, for callers outside the undo history.
    static void ReverseLists(PathShape* path);

private:
    PathShape* m_path;
};
