/*
 * Turns shapes into paths and rounds or restores path corners as undoable steps. Conversion swaps
 * whole shapes in the document and keeps the side that is out. The corner steps change a path in
 * place: one inserts and removes arc pieces by saved index, so it relies on finding the path as it
 * left it, while the other switches between complete before and after geometry. FilletCopy instead
 * reshapes a clone and pushes a replacement step for it.
 */
#include "CoreGui/undo/UndoConvertSteps.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
void SendModified()
{
    LaserEvent::Send(LaserEvent_DocumentModified);
}

// Every primitive vertex index above `from` changes by `delta`.
void ShiftIndicesAbove(PathShape* path, qint32 from, qint32 delta)
{
    // The comparison is strict, so the vertex at `from` keeps its number: with from 2 and delta 3,
    // index 2 stays and index 3 becomes 6.
    for (PathPrim& p : path->prims.list)
    {
        if (p.start > from)
            p.start += delta;
        if (p.end > from)
            p.end += delta;
    }
}

// The handle value of vertices that only lines use.
constexpr Point2 LineHandle(1.0f, 0.0f);

void Refresh(Shape* shape)
{
    shape->InvalidateGeometry();
    shape->InvalidateContent();
}
} // namespace

// --- UndoConvertToPath ---

UndoConvertToPath::UndoConvertToPath(Shape* source)
    : m_insertAfter(source ? static_cast<Shape*>(source->prev) : nullptr), m_source(source)
{
    if (!source)
        return;
    m_layers.append(source->layer);
    // A text leaves its path, and a masked bitmap its mask: a link from a
    // shape outside the document would outlive it.
    m_used = PartnerUsedBy(source);
    if (source->TestFlag(Shape::UsedByLink))
        m_user = source->usedBy;

    // Variable text becomes the paths of the text it shows now.
    const bool evaluate = source->GetType() == ShapeType_Text && source->VariableTextMode() != 0;
    const bool wasEvaluating = EvaluateVariableText;
    if (evaluate)
    {
        // The flag is shared beyond this step, so its old value is kept and put back below. The
        // refresh drops what was cached under the old value before the outline is asked for.
        EvaluateVariableText = true;
        Refresh(source);
    }
    if (PathShape* outline = source->GetPath(); outline && outline->PrimCount() > 0)
    {
        const QList<Point2> tabs = source->CollectTabs(false, false);
        const bool manual = source->ActiveTabsManual() && !tabs.isEmpty();
        // The tabs go onto a copy: the outline of a path is the path itself.
        auto* copy = static_cast<PathShape*>(outline->Clone());
        copy->SetTabs(tabs, manual);
        copy->MarkTabsDirty();
        if (copy->HasContourBreaks())
        {
            QList<Shape*> parts;
            copy->SplitSubpaths(parts);
            delete copy;
            for (Shape* part : std::as_const(parts))
                m_newPaths.append(static_cast<PathShape*>(part));
        }
        else
        {
            m_newPaths.append(copy);
        }
    }
    if (evaluate)
    {
        EvaluateVariableText = wasEvaluating;
        Refresh(source);
        source->GetPath();
    }
    if (m_newPaths.isEmpty())
    {
        // With m_source null both Undo and Redo return at once, and the destructor finds no paths
        // to delete, so the source stays in the document untouched.
        m_source = nullptr; // nothing to put in its place
        return;
    }
    Redo();
}

UndoConvertToPath::~UndoConvertToPath()
{
    // After Redo the step owns the source, after Undo the new paths; deleting the other side would
    // free shapes the document still uses.
    if (m_newPathsInDocument)
        delete m_source;
    else if (m_sourceInDocument)
        qDeleteAll(m_newPaths);
}

void UndoConvertToPath::Redo()
{
    if (!m_source)
        return;
    Project* doc = GetCurrentProject();
    for (PathShape* path : std::as_const(m_newPaths))
    {
        path->layer = m_layers.value(0);
        path->InvalidateGeometry();
    }
    if (m_used)
        SplitShapeLink(m_source, m_used);
    if (m_user)
    {
        // A text can follow only one path. If the outline fell into several, the text is cut loose
        // here and joined again only by Undo.
        SplitShapeLink(m_user, m_source);
        if (m_user->GetType() == ShapeType_Text && m_newPaths.size() == 1)
            JoinShapeLink(m_user, m_newPaths.first());
        Refresh(m_user);
    }
    if (m_source->ownerArray)
    {
        m_array = m_source->ownerArray;
        m_array->RemoveSource(m_source, true);
        m_source->ownerArray = nullptr;
        for (PathShape* path : std::as_const(m_newPaths))
            m_array->AddSource(path, false, false);
        m_array->AttachSources();
    }

    SelectionHolder* selection = GetSelectionHolder();
    // The place is noted on every Redo, because the selection may differ from the last time; -1
    // means the source was not selected.
    m_selectionIndex = selection ? qint32(selection->List().Shapes().indexOf(m_source)) : -1;
    if (m_selectionIndex >= 0)
        selection->List().RemoveAt(m_selectionIndex);
    // Each path goes in directly after the same shape, so paths A and B after X are drawn as X, B,
    // A. The selection index grows with i instead: a source selected at 2 is replaced by A at 2
    // and B at 3.
    for (qsizetype i = 0; i < m_newPaths.size(); ++i)
    {
        PathShape* path = m_newPaths.at(i);
        path->ShareGeometry();
        if (doc)
            doc->InsertShape(path, true, m_insertAfter);
        if (m_selectionIndex >= 0)
            selection->List().InsertAt(m_selectionIndex + qint32(i), path);
    }
    if (doc)
        doc->RemoveShape(m_source, true);
    m_newPathsInDocument = true;
    m_sourceInDocument = false;
    SendModified();
}

void UndoConvertToPath::Undo()
{
    if (!m_source)
        return;
    Project* doc = GetCurrentProject();
    SelectionHolder* selection = GetSelectionHolder();
    // The source returns to its place behind m_insertAfter while the paths are still there; once
    // they are gone the old drawing order is back.
    if (doc)
        doc->InsertShape(m_source, true, m_insertAfter);
    for (PathShape* path : std::as_const(m_newPaths))
    {
        // All paths must leave the selection before the source is put in below, or
        // m_selectionIndex would count places that they still fill.
        if (selection)
            selection->List().Remove(path);
        if (doc)
            doc->RemoveShape(path, true);
        if (m_array)
        {
            m_array->RemoveSource(path, true);
            path->ownerArray = nullptr;
        }
    }
    if (m_selectionIndex >= 0 && selection)
        selection->List().InsertAt(m_selectionIndex, m_source);
    if (m_used)
        JoinShapeLink(m_source, m_used);
    if (m_user)
    {
        // The new path the text moved to lets go of it first.
        if (m_user->GetType() == ShapeType_Text && m_newPaths.size() == 1)
            SplitShapeLink(m_user, m_newPaths.first());
        JoinShapeLink(m_user, m_source);
        Refresh(m_user);
    }
    if (m_array)
    {
        m_array->AddSource(m_source, true, m_source->hiddenSource);
        m_array->AttachSources();
    }
    m_newPathsInDocument = false;
    m_sourceInDocument = true;
    SendModified();
}

// --- UndoFilletCorner ---

UndoFilletCorner::UndoFilletCorner(PathShape* path, qint32 primA, const QList<Point2>& arcPoints)
    : m_a(primA), m_pieces(qint32(arcPoints.size() / 4)), m_path(path), m_arc(arcPoints)
{
    if (!m_path || m_a < 0 || m_a >= m_path->PrimCount())
    {
        m_path = nullptr;
        return;
    }
    // The next primitive wraps round: in a path of four, primitive 3 is followed by primitive 0.
    m_b = (m_a + 1) % qint32(m_path->PrimCount());
    m_corner = m_path->Prim(m_a).end;
    m_cornerVertex = m_path->Vertex(m_corner);
    m_primA = m_path->Prim(m_a);
    m_primB = m_path->Prim(m_b);
    Redo();
}

UndoFilletCorner::~UndoFilletCorner() = default;

void UndoFilletCorner::Redo()
{
    if (!m_path)
        return;
    const qint32 c = m_corner;
    const qint32 k = m_pieces;
    // Makes room for k vertices behind the corner. With corner 2 and two pieces, old vertex 3
    // becomes 5, the arc runs over 2, 3 and 4, and primitive b starts at 4.
    ShiftIndicesAbove(m_path, c, k);
    m_path->prims[m_a].end = c;
    m_path->prims[m_b].start = c + k;
    qint32 w = c + 1;
    for (qint32 j = 0; j < k; ++j)
    {
        const Point2* piece = m_arc.constData() + 4 * j;
        if (j == 0)
            m_path->verts[c] = PathVertex(piece[0], LineHandle, LineHandle, false);
        PathVertex& from = m_path->verts[w - 1];
        // `from` must be finished with before the insert below, which can move the list's storage
        // and leave the reference dangling.
        from.SetOutHandle(piece[1]);
        if (j >= 1)
            from.smooth = true;
        m_path->verts.list.insert(w, PathVertex(piece[3], LineHandle, piece[2], false));
        m_path->prims.list.insert(m_b + j, PathPrim(PrimType_Bezier, w - 1, w));
        ++w;
    }
    m_path->InvalidateGeometry();
    SendModified();
}

void UndoFilletCorner::Undo()
{
    if (!m_path)
        return;
    const qint32 c = m_corner;
    const qint32 k = m_pieces;
    // Reverses the example of Redo: vertices 2 and 3 go, the arc's end drops from 4 to 2 and is
    // overwritten by the saved corner, and index 5 returns to 3.
    m_path->prims.list.remove(m_b, k);
    m_path->verts.list.remove(c, k);
    m_path->verts[c] = m_cornerVertex;
    ShiftIndicesAbove(m_path, c, -k);
    // The saved primitives hold the indices from before the fillet, so they are written after the
    // shift; earlier, it would lower them a second time.
    m_path->prims[m_a] = m_primA;
    m_path->prims[m_b] = m_primB;
    m_path->InvalidateGeometry();
    SendModified();
}

// --- UndoRemoveFillet ---

UndoRemoveFillet::UndoRemoveFillet(PathShape* path, qint32 primA, qint32 primB) : m_path(path)
{
    if (!m_path)
        return;
    m_vertsBefore = m_path->verts;
    m_primsBefore = m_path->prims;
    const qint32 m = qint32(m_path->PrimCount());
    if (primA >= 0 && primA < m && primB >= 0 && primB < m && primA != primB)
    {
        const XFormD w(m_path->GetWorldTransform());
        auto world = [&](qint32 v)
        {
            const PathVertex& vertex = m_path->Vertex(v);
            return w.Map(QPointF(vertex.x, vertex.y));
        };
        const PathPrim a = m_path->Prim(primA);
        const PathPrim b = m_path->Prim(primB);
        QPointF meet;
        // If the lines do not meet, nothing is edited and the before and after states come out
        // equal.
        if (IntersectLines(world(a.start), world(a.end), world(b.start), world(b.end), &meet))
        {
            const QPointF local = w.Inverted().Map(meet);
            m_path->verts[a.end] =
                PathVertex(Point2(float(local.x()), float(local.y())), LineHandle, LineHandle);
            m_path->prims[primB].start = a.end;
            QList<qint32> between;
            // Walks forward from a to b across the end of the list: with six primitives, a = 4 and
            // b = 1 this collects 5 and 0. Removing from the highest index down keeps the
            // remaining ones valid.
            for (qint32 i = (primA + 1) % m; i != primB && i != primA; i = (i + 1) % m)
                between.append(i);
            std::sort(between.begin(), between.end(), std::greater<>());
            for (qint32 i : std::as_const(between))
                m_path->prims.list.removeAt(i);
            m_path->Compact();
        }
    }
    m_vertsAfter = m_path->verts;
    m_primsAfter = m_path->prims;
    Redo();
}

UndoRemoveFillet::~UndoRemoveFillet() = default;

void UndoRemoveFillet::Apply(const VertList& verts, const PrimList& prims)
{
    if (m_path)
    {
        m_path->verts = verts;
        m_path->prims = prims;
        m_path->InvalidateGeometry();
    }
    SendModified();
}

// --- fillet by copy ---

void SplitPrimitiveAt(PathShape* path, qint32 prim, float t, PathVertex& out)
{
    // A bad index leaves `out` as the caller passed it.
    if (!path || prim < 0 || prim >= path->PrimCount())
        return;
    const PathPrim p = path->Prim(prim);
    const PathVertex s = path->Vertex(p.start);
    const PathVertex e = path->Vertex(p.end);
    if (!p.IsBezier())
    {
        out = PathVertex(Point2::Lerp(s.Pos(), e.Pos(), t));
        return;
    }
    const Point2 curve[4] = {s.Pos(), s.OutHandle(), e.InHandle(), e.Pos()};
    Point2 parts[7];
    // The seven points are two cubics sharing parts[3], the split point: 0 to 3 is the first half,
    // 3 to 6 the second. The primitive still runs between its old vertices, so the caller must
    // attach the new one to an end.
    BezierSplit(curve, t, parts);
    out = PathVertex(parts[3], parts[4], parts[2]);
    path->verts[p.start].SetOutHandle(parts[1]);
    path->verts[p.end].SetInHandle(parts[5]);
}

bool FilletCopy(const FilletCorner& corner)
{
    const float r = corner.radius;
    PathShape* target = corner.target;
    // Written as a negated comparison so that a NaN radius is refused too.
    if (!(r > 0.0f) || !target)
        return false;
    qint32 p = corner.outgoing;
    qint32 q = corner.incoming;
    const qint32 count = qint32(target->PrimCount());
    if (p < 0 || p >= count || q < 0 || q >= count || p == q)
        return false;

    auto* c = static_cast<PathShape*>(target->Clone());
    const bool closed = c->IsClosed();
    // Baked before any position is read, since corner.centre is subtracted from the copy's points
    // below and must share their coordinates.
    c->BakeTransform(0);

    PathVertex vp;
    PathVertex vq;
    SplitPrimitiveAt(c, p, corner.outgoingT, vp);
    SplitPrimitiveAt(c, q, corner.incomingT, vq);
    const qint32 vpIndex = qint32(c->VertexCount());
    c->verts.Append(vp);
    const qint32 vqIndex = vpIndex + 1;
    c->verts.Append(vq);
    // The outgoing primitive keeps the part after its split point and the incoming one the part
    // before, which cuts the old corner off between them.
    c->prims[p].start = vpIndex;
    c->prims[q].end = vqIndex;

    const Point2 toP = vp.Pos() - corner.centre;
    const Point2 toQ = vq.Pos() - corner.centre;
    constexpr float TwoPi = 2.0f * std::numbers::pi_v<float>;
    float from;
    float to;
    // The arc runs from q's end to p's start, with falling angles if sweep is set and rising ones
    // if not. With from = -3 and to = 3, sweep lowers `to` to about -3.28, a short turn of -0.28
    // instead of 6 the wrong way.
    if (corner.sweep)
    {
        from = std::atan2(toQ.y, toQ.x);
        to = std::atan2(toP.y, toP.x);
        if (to > from)
            to -= TwoPi;
    }
    else
    {
        to = std::atan2(toP.y, toP.x);
        from = std::atan2(toQ.y, toQ.x);
        if (from > to)
            from -= TwoPi;
    }
    CurvePointList arc;
    const qint32 pieces = AppendArcAsBeziers(corner.centre, r, from, to, arc);
    if (pieces < 1)
    {
        delete c;
        return false;
    }

    if (closed && q > p)
    {
        // Brings the incoming primitive to the front when the corner spans the list's end. With
        // four primitives, q = 3 and p = 0 become q = 0 and p = 1, so the span between them can be
        // removed in one run.
        c->RotatePrims(q);
        p += count - q;
        q = 0;
    }
    const qint32 between = p - q - 1;
    if (between > 0)
        c->prims.list.remove(q + 1, between);
    qint32 start = c->Prim(q).end;
    for (qint32 j = 0; j < pieces; ++j)
    {
        const Point2* piece = arc.constData() + 4 * j;
        qint32 end = vpIndex;
        if (j < pieces - 1)
        {
            end = qint32(c->VertexCount());
            // The empty out-handle is a placeholder: this vertex starts the next piece, which sets
            // it.
            c->verts.Append(PathVertex(piece[3], Point2(), piece[2]));
        }
        c->verts[start].SetOutHandle(piece[1]);
        c->prims.list.insert(q + 1 + j, PathPrim(PrimType_Bezier, start, end));
        start = end;
    }
    c->verts[vpIndex].SetInHandle(arc.at(4 * (pieces - 1) + 2));
    c->Compact();

    // Until this push only the copy has been changed, so the earlier returns leave the document as
    // it was.
    GetUndoStack()->Push(
        new UndoReplaceShapes({target}, {c}, QCoreApplication::translate("QObject", "Round Corner")));
    SendModified();
    return true;
}
