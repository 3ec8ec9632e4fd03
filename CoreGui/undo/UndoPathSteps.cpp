/*
 * Edits the vertex and primitive lists of a path in place: overwriting entries, deleting,
 * splitting, appending, breaking, closing and reversing. A step applies its change while it is
 * constructed and records what undo needs, which is a few entries and indices or, where the
 * numbering is irregular, both lists. Primitives name vertices by index, so inserting or removing
 * a vertex inside the list has to go together with renumbering the primitives. Stored indices fit
 * only the state that the opposite call left behind, so undo and redo must alternate in stack
 * order.
 */
#include "CoreGui/undo/UndoPathSteps.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoTransformSteps.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace
{
void SendModified()
{
    LaserEvent::Send(LaserEvent_DocumentModified);
}

// Every primitive vertex index above (or at, with `inclusive`) `from`
// changes by `delta`.
void ShiftPrimIndices(PathShape* path, qint32 from, qint32 delta, bool inclusive)
{
    // The exclusive form goes with a removal: when vertex 3 goes, 4 becomes 3. The inclusive form
    // goes with an insertion: when a vertex enters at 3, the old 3 becomes 4.
    for (PathPrim& p : path->prims.list)
    {
        if (p.start > from || (inclusive && p.start == from))
            p.start += delta;
        if (p.end > from || (inclusive && p.end == from))
            p.end += delta;
    }
}

// Primitive k runs from vertex k to vertex (k + 1) mod n, for every k, and
// there are n of them (closed) or n - 1 (open chain).
bool IsRing(const PathShape* path, qsizetype n)
{
    // Four vertices need exactly 0-1, 1-2, 2-3, 3-0. An empty path does not count as a ring.
    const qsizetype m = path->PrimCount();
    if (m != n || n == 0)
        return false;
    for (qsizetype k = 0; k < m; ++k)
    {
        const PathPrim& p = path->Prim(k);
        if (p.start != k || p.end != (k + 1) % n)
            return false;
    }
    return true;
}

// Vertices are not counted here, so a chain may leave some unused at the end of the list; a path
// without primitives passes too.
bool IsChain(const PathShape* path)
{
    const qsizetype m = path->PrimCount();
    for (qsizetype k = 0; k < m; ++k)
    {
        const PathPrim& p = path->Prim(k);
        if (p.start != k || p.end != k + 1)
            return false;
    }
    return true;
}

bool ValidVertex(const PathShape* path, qint32 v)
{
    return path && v >= 0 && v < path->VertexCount();
}

bool ValidPrim(const PathShape* path, qint32 p)
{
    return path && p >= 0 && p < path->PrimCount();
}
// Each record's value and the entry it names change places. Undo runs the
// records backwards, so that an entry named twice comes back through its
// intermediate value to the first one.
template <class Edit, class Value, class List, class Valid>
void SwapEdits(QList<Edit>& edits, bool& swapped, Value Edit::*value, List PathShape::*list, Valid valid)
{
    // Example with one entry holding A and two records B, C for it: forwards the entry becomes B,
    // then C, and the records are left with A, B. Backwards it becomes B, then A. Running forwards
    // again from C would end on B.
    const bool backwards = swapped;
    const qsizetype n = edits.size();
    for (qsizetype k = 0; k < n; ++k)
    {
        Edit& edit = edits[backwards ? n - 1 - k : k];
        // A record with a null path or an index out of range is passed over; the others still
        // apply.
        if (!valid(edit.path, edit.index))
            continue;
        // The record now keeps the value it displaced, so the same loop serves for undo and redo.
        std::swap((edit.path->*list)[edit.index], edit.*value);
        edit.path->InvalidateGeometry();
    }
    swapped = !swapped;
    SendModified();
}
} // namespace

// --- UndoEditVerts, UndoEditPrims ---

UndoEditVerts::UndoEditVerts(const QList<PathVertexEdit>& edits)
    : m_edits(edits), m_time(UndoMoveShapes::Now())
{
    Redo();
}

UndoEditVerts::~UndoEditVerts() = default;

void UndoEditVerts::Swap()
{
    SwapEdits(m_edits, m_swapped, &PathVertexEdit::vertex, &PathShape::verts, ValidVertex);
}

// Absorbs an earlier edit of the same vertices, so that a quick run of edits is undone at once.
// Both steps must list the same paths and indices in the same order.
bool UndoEditVerts::MergeWith(UndoNode* previous)
{
    if (!previous || previous->GetTypeId() != UndoType_EditVerts)
        return false;
    auto* before = dynamic_cast<UndoEditVerts*>(previous);
    if (!before || before->m_edits.size() != m_edits.size())
        return false;
    // The unsigned subtraction gives the right difference even when the clock has wrapped between
    // the two stamps. The step keeps its own, later stamp after a merge, so edits at 0, 200 and
    // 400 all join although the outer two are 400 apart.
    const qint32 elapsed = qint32(quint32(m_time) - quint32(before->m_time));
    if (elapsed > 300)
        return false;
    for (qsizetype i = 0; i < m_edits.size(); ++i)
    {
        const PathVertexEdit& a = m_edits.at(i);
        const PathVertexEdit& b = before->m_edits.at(i);
        if (a.path != b.path || a.index != b.index)
            return false;
    }
    // Its records hold the values from before the earlier edit.
    m_edits = before->m_edits;
    // Example: a vertex went from A to B, then to C. The path shows C and the record now holds A,
    // so one undo gives A and leaves C in the record for redo.
    return true;
}

UndoEditPrims::UndoEditPrims(const QList<PathPrimEdit>& edits) : m_edits(edits)
{
    Redo();
}

UndoEditPrims::~UndoEditPrims() = default;

void UndoEditPrims::Swap()
{
    SwapEdits(m_edits, m_swapped, &PathPrimEdit::prim, &PathShape::prims, ValidPrim);
}

// --- UndoDeleteVertex ---

UndoDeleteVertex::UndoDeleteVertex(PathShape* path, qint32 vertex, qint32 startVertexToRestore)
    : m_path(path), m_vertex(vertex), m_startVertex(startVertexToRestore)
{
    Redo();
}

UndoDeleteVertex::~UndoDeleteVertex() = default;

// The neighbours, the vertex and the removed primitives are collected afresh on each redo. A null
// path or a refused deletion leaves m_deleted false, which keeps Undo from touching the path.
void UndoDeleteVertex::Redo()
{
    m_removedPrims.clear();
    m_deleted =
        m_path && m_path->DeleteVertex(m_vertex, m_inPrim, m_outPrim, m_removedVertex, m_removedPrims);
    SendModified();
}

void UndoDeleteVertex::Undo()
{
    if (m_deleted)
        m_path->RestoreVertex(m_vertex, m_inPrim, m_outPrim, m_removedVertex, m_removedPrims, m_startVertex);
    // Restoring again without a redo between would insert the vertex twice.
    m_deleted = false;
    SendModified();
}

// --- UndoDeletePrim ---

UndoDeletePrim::UndoDeletePrim(PathShape* path, qint32 prim, qint32 startVertexToRestore)
    : m_path(path), m_prim(prim), m_startVertex(startVertexToRestore)
{
    if (!ValidPrim(m_path, m_prim))
    {
        // With the path cleared, Undo and Redo return at once and send no events.
        m_path = nullptr;
        return;
    }
    m_deleted = m_path->Prim(m_prim);
    m_closed = m_path->IsClosed();
    if (m_closed)
    {
        m_simple = IsRing(m_path, m_path->VertexCount());
        // Opens the ring at the gap by making the deleted primitive's end vertex 0. In a ring of
        // four without 1-2 the shift is -2: vertices 2, 3, 0, 1 become 0, 1, 2, 3, and the
        // remaining primitives 2-3, 3-0, 0-1 become 0-1, 1-2, 2-3.
        if (m_simple)
            m_vertexShift = -m_deleted.end;
    }
    else
    {
        m_simple = IsChain(m_path);
        if (m_simple)
        {
            // Only a vertex that no other primitive uses goes with the deleted one. That is vertex
            // 0 for the first primitive of a chain and the end vertex for the last; a middle
            // primitive takes none. If the chain has a single primitive, its start goes and its
            // end stays.
            bool startUsed = false;
            bool endUsed = false;
            for (qsizetype k = 0; k < m_path->PrimCount(); ++k)
            {
                if (k == m_prim)
                    continue;
                const PathPrim& p = m_path->Prim(k);
                startUsed = startUsed || p.start == m_deleted.start || p.end == m_deleted.start;
                endUsed = endUsed || p.start == m_deleted.end || p.end == m_deleted.end;
            }
            if (!startUsed)
                m_removedVertexIndex = m_deleted.start;
            else if (!endUsed)
                m_removedVertexIndex = m_deleted.end;
        }
    }
    // For irregular numbering there is no formula that leads back from the compacted lists, so
    // both are recorded before Redo changes them.
    if (!m_simple)
    {
        m_primSnapshot = m_path->prims;
        m_vertSnapshot = m_path->verts;
    }
    Redo();
}

UndoDeletePrim::~UndoDeletePrim() = default;

void UndoDeletePrim::Renumber(qint32 shift)
{
    const qint32 n = qint32(m_path->VertexCount());
    // Also keeps the modulo below from dividing by zero.
    if (shift == 0 || n == 0)
        return;
    // The remainder of a negative number is negative in C++, hence the second step: index 0 with
    // shift -2 and n = 4 gives -2, then 2.
    auto moved = [n, shift](qint32 i) { return ((i + shift) % n + n) % n; };
    QList<PathVertex> verts(n);
    for (qint32 i = 0; i < n; ++i)
        verts[moved(i)] = m_path->Vertex(i);
    m_path->verts.Assign(verts);
    // Vertices and primitives are renumbered by the same rule, so each primitive still joins the
    // same points.
    for (PathPrim& p : m_path->prims.list)
    {
        p.start = moved(p.start);
        p.end = moved(p.end);
    }
}

void UndoDeletePrim::SendEvents() const
{
    // The index is settled in the constructor, so undo and redo of one step agree on whether this
    // event is sent.
    if (m_removedVertexIndex >= 0)
        LaserEvent::Send(LaserEvent_ToolRefresh);
    SendModified();
}

void UndoDeletePrim::Redo()
{
    if (!m_path)
        return;
    m_path->prims.list.removeAt(m_prim);
    const qint32 count = qint32(m_path->PrimCount());
    m_rotationBack = 0;
    // If the deleted primitive was the first or the last, the rest already stand in one run and
    // need no turning. Otherwise the turn back is the remainder of a full one: with 5 left and
    // m_prim 2, they turn by 2 here and by 3 on undo.
    if (m_prim != 0 && m_prim != count)
    {
        m_path->RotatePrims(m_prim);
        m_rotationBack = count - m_prim;
    }
    if (m_removedVertexIndex >= 0)
    {
        m_removedVertex = m_path->Vertex(m_removedVertexIndex);
        m_path->verts.list.removeAt(m_removedVertexIndex);
        // No remaining primitive names the removed vertex, so only the higher indices have to
        // move.
        ShiftPrimIndices(m_path, m_removedVertexIndex, -1, false);
        m_path->InvalidateGeometry();
    }
    if (m_simple)
        Renumber(m_vertexShift);
    else
        m_path->Compact();
    // The old start vertex number no longer fits the new numbering; Undo puts back the one handed
    // to the constructor.
    m_path->startVertex = -1;
    m_path->InvalidateGeometry();
    m_path->InvalidateContent();
    SendEvents();
}

void UndoDeletePrim::Undo()
{
    if (!m_path)
        return;
    if (m_simple)
    {
        // Only a chain sets m_removedVertexIndex and only a ring sets m_vertexShift, so putting
        // back the vertex and renumbering never interfere with each other.
        if (m_removedVertexIndex >= 0)
        {
            ShiftPrimIndices(m_path, m_removedVertexIndex, 1, true);
            m_path->verts.list.insert(m_removedVertexIndex, m_removedVertex);
        }
        if (m_rotationBack != 0)
            m_path->RotatePrims(m_rotationBack);
        Renumber(-m_vertexShift);
        // Goes in last, because it still carries its original position and vertex numbers and must
        // not be shifted, turned or renumbered with the others.
        m_path->prims.list.insert(m_prim, m_deleted);
    }
    else
    {
        m_path->verts = m_vertSnapshot;
        m_path->prims = m_primSnapshot;
    }
    m_path->startVertex = m_startVertex;
    m_path->InvalidateGeometry();
    m_path->InvalidateContent();
    SendEvents();
}

// --- UndoSplitPrimitive ---

UndoSplitPrimitive::UndoSplitPrimitive(PathShape* path, qint32 prim, float t)
    : m_path(path), m_prim(prim), m_t(t)
{
    if (!ValidPrim(m_path, m_prim))
    {
        m_path = nullptr;
        return;
    }
    m_oldPrim = m_path->Prim(m_prim);
    m_oldStart = m_path->Vertex(m_oldPrim.start);
    m_oldEnd = m_path->Vertex(m_oldPrim.end);
    // The new vertex takes the number of the old end, which moves up by one. Splitting 1-2 gives
    // 1-2 and 2-3; splitting the closing 3-0 of a ring of four gives 4-0 and 0-1.
    m_newVertex = m_oldPrim.end;
    Redo();
}

UndoSplitPrimitive::~UndoSplitPrimitive() = default;

void UndoSplitPrimitive::Redo()
{
    if (!m_path)
        return;
    PathVertex added;
    // The curve is computed from the recorded end vertices, so a redo splits the same curve as the
    // first time. The two halves share parts[3], the split point; 1 and 2 are the handles of the
    // first half, 4 and 5 those of the second.
    if (m_oldPrim.IsBezier())
    {
        const Point2 curve[4] = {m_oldStart.Pos(), m_oldStart.OutHandle(), m_oldEnd.InHandle(),
                                 m_oldEnd.Pos()};
        Point2 parts[7];
        BezierSplit(curve, m_t, parts);
        // The outer handles are written before the insertion, while the numbers in m_oldPrim still
        // hold.
        m_path->verts[m_oldPrim.start].SetOutHandle(parts[1]);
        m_path->verts[m_oldPrim.end].SetInHandle(parts[5]);
        added = PathVertex(parts[3], parts[4], parts[2], true);
    }
    else
    {
        // On other primitives the new vertex starts as a copy of the start vertex and differs from
        // it only in position.
        added = m_oldStart;
        added.SetPos(Point2::Lerp(m_oldStart.Pos(), m_oldEnd.Pos(), m_t));
    }
    m_path->verts.list.insert(m_newVertex, added);
    // Inclusive, because the old end vertex itself has moved up. The new primitive is inserted
    // after this pass with its final numbers, so it is not shifted twice.
    ShiftPrimIndices(m_path, m_newVertex, 1, true);
    m_path->prims.list.insert(m_prim + 1, PathPrim(m_oldPrim.type, m_newVertex, m_oldPrim.end + 1));
    m_path->prims[m_prim].end = m_newVertex;
    m_path->InvalidateGeometry();
    SendModified();
}

void UndoSplitPrimitive::Undo()
{
    if (!m_path)
        return;
    // This also alters the two halves, but one of them is removed and the other overwritten below.
    ShiftPrimIndices(m_path, m_newVertex, -1, false);
    m_path->verts.list.removeAt(m_newVertex);
    m_path->prims.list.removeAt(m_prim + 1);
    m_path->prims[m_prim] = m_oldPrim;
    // The old numbers are valid again only now that the inserted vertex is out. Restoring both
    // ends whole brings back the handles that the split shortened.
    m_path->verts[m_oldPrim.start] = m_oldStart;
    m_path->verts[m_oldPrim.end] = m_oldEnd;
    m_path->InvalidateGeometry();
    SendModified();
}

// --- UndoAddLinePoint ---

UndoAddLinePoint::UndoAddLinePoint(PathShape* path, const PathVertex& vertex, qint32 primType)
    : m_vertex(vertex), m_primType(primType), m_path(path)
{
    Redo();
}

UndoAddLinePoint::~UndoAddLinePoint() = default;

QString UndoAddLinePoint::GetName() const
{
    return QCoreApplication::translate("UndoAddLinePoint", "Add line", "undo name for 'Add line'");
}

void UndoAddLinePoint::Redo()
{
    if (!m_path)
        return;
    // The count before appending is the index of the new vertex: with two vertices present, the
    // new one is 2 and the primitive is 1-2.
    const qint32 n = qint32(m_path->VertexCount());
    m_path->verts.Append(m_vertex);
    // The first point of a path has nothing to be joined to.
    if (n > 0)
        m_path->prims.Append(PathPrim(m_primType, n - 1, n));
    m_path->InvalidateGeometry();
    m_path->InvalidateContent();
    SendModified();
}

void UndoAddLinePoint::Undo()
{
    if (!m_path)
        return;
    const qsizetype m = m_path->PrimCount();
    // A last primitive that ends on vertex 0 closes the path and has no end vertex of its own, so
    // only the primitive is taken away.
    const bool closesOnFirst = m > 0 && m_path->Prim(m - 1).end == 0;
    if (!closesOnFirst && m_path->VertexCount() > 0)
        m_path->verts.list.removeLast();
    if (m > 0)
        m_path->prims.list.removeLast();
    m_path->InvalidateGeometry();
    m_path->InvalidateContent();
    SendModified();
}

// --- UndoBreakPath ---

UndoBreakPath::UndoBreakPath(PathShape* path, qint32 vertex) : m_path(path), m_vertex(vertex)
{
    if (!ValidVertex(m_path, m_vertex))
    {
        m_path = nullptr;
        return;
    }
    // A path of loose points takes the ring branch as well; its primitive loops then run zero
    // times, so the modulo by m is never reached.
    m_ring = m_path->PrimCount() == 0 || IsRing(m_path, m_path->VertexCount());
    if (!m_ring)
    {
        m_vertSnapshot = m_path->verts;
        m_primSnapshot = m_path->prims;
    }
    Redo();
}

UndoBreakPath::~UndoBreakPath() = default;

void UndoBreakPath::Redo()
{
    if (!m_path)
        return;
    const qint32 n = qint32(m_path->VertexCount());
    const qint32 m = qint32(m_path->PrimCount());
    const qint32 v = m_vertex;
    QList<PathVertex> verts;
    QList<PathPrim> prims;
    if (m_ring)
    {
        // The ring is written out from the break vertex, which is repeated at the end. Broken at
        // 2, a ring of four becomes the vertices 2, 3, 0, 1, 2 with primitives 0-1 to 3-4.
        verts.reserve(n + 1);
        for (qint32 i = 0; i < n; ++i)
            verts.append(m_path->Vertex((v + i) % n));
        verts.append(m_path->Vertex(v));
        prims.reserve(m);
        for (qint32 i = 0; i < m; ++i)
            prims.append(PathPrim(m_path->Prim((v + i) % m).type, i, i + 1));
    }
    else
    {
        QList<PathPrim> old = m_path->prims.list;
        QList<PathVertex> oldVerts = m_path->verts.list;
        for (PathPrim& p : old)
        {
            // Only the first primitive found at the vertex is moved to a copy of it, whose index
            // is the old count n; others that meet there stay joined. Breaking 0-1, 1-2 at 1 gives
            // 0-3, 1-2, which the renumbering below turns into 0-1, 2-3.
            if (p.start == v || p.end == v)
            {
                (p.start == v ? p.start : p.end) = n;
                oldVerts.append(oldVerts.at(v));
                break;
            }
        }
        // Vertices renumbered in order of first use; unused ones go.
        QList<qint32> newIndex(oldVerts.size(), -1);
        auto use = [&](qint32 i)
        {
            if (newIndex[i] < 0)
            {
                newIndex[i] = qint32(verts.size());
                verts.append(oldVerts.at(i));
            }
            return newIndex[i];
        };
        prims.reserve(old.size());
        for (const PathPrim& p : std::as_const(old))
        {
            // Separate statements, since C++ does not fix the order in which the arguments of one
            // call are evaluated, and the start has to get its number before the end.
            const qint32 s = use(p.start);
            const qint32 e = use(p.end);
            prims.append(PathPrim(p.type, s, e));
        }
    }
    m_path->verts.Assign(verts);
    m_path->verts.DetachFromPool();
    m_path->prims.Assign(prims);
    m_path->prims.DetachFromPool();
    m_path->InvalidateGeometry();
    m_path->InvalidateContent();
    SendModified();
}

void UndoBreakPath::Undo()
{
    if (!m_path)
        return;
    if (m_ring)
    {
        QList<PathVertex> chain = m_path->verts.list;
        QList<PathPrim> chainPrims = m_path->prims.list;
        // Drops the repeated break vertex; the rest is turned back by v. For v = 2 and four
        // vertices, chain entries 0, 1, 2, 3 return to 2, 3, 0, 1.
        if (!chain.isEmpty())
            chain.removeLast();
        const qint32 n = qint32(chain.size());
        const qint32 m = qint32(chainPrims.size());
        const qint32 v = m_vertex;
        QList<PathVertex> verts(n);
        for (qint32 i = 0; i < n; ++i)
            verts[(v + i) % n] = chain.at(i);
        QList<PathPrim> prims(m);
        // Taking the vertex numbers modulo the primitive count works because a ring has as many
        // primitives as vertices.
        for (qint32 i = 0; i < m; ++i)
            prims[(v + i) % m] = PathPrim(chainPrims.at(i).type, (v + i) % m, (v + i + 1) % m);
        m_path->verts.Assign(verts);
        m_path->prims.Assign(prims);
    }
    else
    {
        m_path->verts = m_vertSnapshot;
        m_path->prims = m_primSnapshot;
    }
    m_path->InvalidateGeometry();
    m_path->InvalidateContent();
    SendModified();
}

// --- UndoClosePath ---

UndoClosePath::UndoClosePath(PathShape* path, float tolerance) : m_path(path), m_tolerance(tolerance)
{
    if (!m_path || m_path->PrimCount() < 2)
        return;
    // Gaps are measured after the world transform, so the tolerance applies to the size the path
    // has in the document, not to its local coordinates.
    const XForm w = m_path->GetWorldTransform();
    auto world = [&](qint32 v) { return w.Map(m_path->Vertex(v).Pos()); };
    // cs is the vertex where the current contour starts and cp the primitive that starts there;
    // the two are updated together. n counts the primitives and grows with each bridge, so the
    // loop visits the bridge next and finds it joined.
    qint32 cs = m_path->Prim(0).start;
    qint32 cp = 0;
    qint32 n = qint32(m_path->PrimCount());
    for (qint32 i = 0; i < n; ++i)
    {
        const qint32 j = (i + 1) % n;
        const qint32 e = m_path->Prim(i).end;
        const qint32 s = m_path->Prim(j).start;
        if (e == s)
            continue;
        // The contour already returns to its start, so the next primitive begins a new one.
        if (e == cs)
        {
            cs = s;
            cp = j;
            continue;
        }
        const qint32 contourStart = m_path->Prim(cp).start;
        // Two ways to close the gap are compared: on to the next primitive's start, or back to the
        // start of this contour. The next start is tried first in both tests below.
        const float dS = (world(s) - world(e)).Length();
        const float dC = (world(contourStart) - world(e)).Length();
        qint32 target = -1;
        if (dS < 0.001f)
            target = s;
        else if (dC < 0.001f)
            target = contourStart;
        // An end vertex that other primitives meet at cannot go.
        if (target >= 0 && m_path->VertexUseCount(e) == 1)
        {
            // Only recorded here and carried out after the loop, which ends at the first such
            // pair; one step merges at most one vertex. The primitive index already counts the
            // bridges inserted before it.
            m_merged = true;
            m_primBefore = m_path->Prim(i);
            m_primAfter = PathPrim(m_primBefore.type, m_primBefore.start, target);
            m_removedVertex = m_path->Vertex(e);
            m_keptVertex = m_path->Vertex(target);
            m_keptIndex = target;
            m_removedIndex = e;
            m_primIndex = i;
            break;
        }
        qint32 bridgeTo = -1;
        // Reached when the ends lie apart, or coincide but the end vertex is shared. A gap exactly
        // as wide as the tolerance is still bridged.
        if (dS <= m_tolerance)
            bridgeTo = s;
        else if (dC <= m_tolerance)
            bridgeTo = contourStart;
        if (bridgeTo >= 0)
        {
            const PathPrim bridge(PrimType_Line, e, bridgeTo);
            m_path->prims.list.insert(i + 1, bridge);
            // The position is the one at the moment of insertion and includes earlier bridges:
            // with bridges at 2 and 4, the 4 is right only once the first is in.
            m_inserted.append({bridge, i + 1});
            ++n;
            m_path->InvalidateContent();
        }
        else
        {
            // The gap stays: the next contour starts after it.
            cs = s;
            cp = j;
        }
    }
    if (m_merged)
    {
        Merge();
        m_path->InvalidateContent();
        SendModified();
    }
}

UndoClosePath::~UndoClosePath() = default;

// Everything recorded uses the numbers from before the removal, so the primitive and the kept
// vertex are changed first. Merging vertex 2 into 3 turns 1-2 into 1-3, and the shift then makes
// it 1-2 again, now ending on the kept vertex.
void UndoClosePath::Merge()
{
    m_path->prims[m_primIndex] = m_primAfter;
    // A curve takes its second handle from its end vertex, so the kept vertex needs the incoming
    // handle of the one that goes.
    m_path->verts[m_keptIndex].SetInHandle(m_removedVertex.InHandle());
    ShiftPrimIndices(m_path, m_removedIndex, -1, false);
    m_path->verts.list.removeAt(m_removedIndex);
    m_path->InvalidateGeometry();
}

void UndoClosePath::Unmerge()
{
    // Makes room for the removed vertex first; the recorded primitive and kept vertex use the old
    // numbers and fit only after that.
    ShiftPrimIndices(m_path, m_removedIndex, 1, true);
    m_path->verts.list.insert(m_removedIndex, m_removedVertex);
    m_path->prims[m_primIndex] = m_primBefore;
    m_path->verts[m_keptIndex] = m_keptVertex;
    m_path->InvalidateGeometry();
}

void UndoClosePath::Redo()
{
    if (!m_path)
        return;
    // The bridges go in by rising position, as they were found, and the merge follows because its
    // primitive index counts them.
    for (const InsertedPrim& p : std::as_const(m_inserted))
        m_path->prims.list.insert(p.index, p.prim);
    if (m_merged)
        Merge();
    m_path->InvalidateContent();
    SendModified();
}

void UndoClosePath::Undo()
{
    if (!m_path)
        return;
    if (m_merged)
        Unmerge();
    // Last inserted, first removed, so that each stored position is still the right one when its
    // turn comes.
    for (qsizetype k = m_inserted.size() - 1; k >= 0; --k)
        m_path->prims.list.removeAt(m_inserted.at(k).index);
    m_path->InvalidateContent();
    SendModified();
}

// --- UndoReversePath ---

UndoReversePath::UndoReversePath(PathShape* path) : m_path(path)
{
    // Reversing twice gives the original, so Undo also applies the step the first time.
    Undo();
}

UndoReversePath::~UndoReversePath() = default;

QString UndoReversePath::GetName() const
{
    return QCoreApplication::translate("UndoReversePath", "Reverse path", "undo name for 'Reverse path'");
}

void UndoReversePath::ReverseLists(PathShape* path)
{
    const qint32 n = qint32(path->VertexCount());
    QList<PathVertex> verts = path->verts.list;
    for (PathVertex& v : verts)
    {
        // Travelled the other way, the handle that led out of a vertex leads into it.
        std::swap(v.outX, v.inX);
        std::swap(v.outY, v.inY);
    }
    std::reverse(verts.begin(), verts.end());
    QList<PathPrim> prims = path->prims.list;
    std::reverse(prims.begin(), prims.end());
    for (PathPrim& p : prims)
    {
        const qint32 start = p.start;
        // Vertex i is now n - 1 - i, and start and end trade roles. With four vertices 0-1 becomes
        // 2-3; as the primitive list is reversed too, a chain again reads 0-1, 1-2, 2-3.
        p.start = n - 1 - p.end;
        p.end = n - 1 - start;
    }
    path->verts.Assign(verts);
    path->prims.Assign(prims);
    // A start vertex outside the list, such as -1, is left as it is.
    if (path->startVertex >= 0 && path->startVertex < n)
        path->startVertex = n - 1 - path->startVertex;
}

void UndoReversePath::Undo()
{
    if (m_path)
    {
        ReverseLists(m_path);
        // A text set on the path follows its direction.
        m_path->InvalidateContent();
    }
    SendModified();
}
