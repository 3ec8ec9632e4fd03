/*
 * Cuts out of a path the stretch between the crossings on either side of a picked point.
 * FindTrimSpan collects the contour around the pick, finds where it crosses itself or other
 * shapes, and leaves the span in the ShapeEditState. TrimPath then cuts a clone, splits it into
 * pieces, swaps them for the original in one undo group and can join them to the shapes they were
 * cut against. Places on the contour are numbers of the form primitive index + t. The state's
 * points are in world coordinates, while CutSpan works in the path's own.
 */
#include "CoreGui/geometry/PathTrim.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/geometry/JoinShapes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QDebug>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace
{
// A hit at a primitive's very end stays inside that primitive on the
// path's number line (primitive index + t).
constexpr double LastInside = 0.999999;
// In mm, and far below the 0.25 JoinShapes starts with, so that ends made to meet by a cut are
// joined, not others merely close by.
constexpr float JoinTolerance = 0.02f;

bool DebugLogOn()
{
    return DebugLogEnabled.load(std::memory_order_relaxed);
}

// A vertex for a new line end: both handles at (1, 0), as lines keep them.
PathVertex LineVertex(const Point2& p)
{
    return PathVertex(p, Point2(1.0f, 0.0f), Point2(1.0f, 0.0f));
}

// Gives one end of primitive k the vertex v: in place when no other
// primitive uses that vertex, else as a new vertex, so that no neighbour
// moves along.
void SetPrimEnd(PathShape& path, qint32 k, bool end, const PathVertex& v)
{
    PathPrim& prim = path.prims[k];
    qint32& index = end ? prim.end : prim.start;
    if (path.VertexUseCount(index) <= 1)
    {
        path.verts[index] = v;
        return;
    }
    // `index` refers into prims and stays valid because only verts grows here.
    path.verts.Append(v);
    index = qint32(path.VertexCount()) - 1;
}

qint32 AppendVertex(PathShape& path, const PathVertex& v)
{
    path.verts.Append(v);
    return qint32(path.VertexCount()) - 1;
}

PathVertex Moved(const PathVertex& v, const Point2& p)
{
    PathVertex moved = v;
    moved.SetPos(p);
    return moved;
}

// A cut curve's vertex at p: a kept first half ends there (its in-handle
// set), a kept second half starts there (its out-handle set).
PathVertex CurveCut(const PathVertex& old, const Point2& p, const Point2& handle, bool inHandle)
{
    PathVertex v = old;
    v.SetPos(p);
    if (inHandle)
        v.SetInHandle(handle);
    else
        v.SetOutHandle(handle);
    v.smooth = false;
    return v;
}

// The primitives of `path` that remain once the span between P (at startT
// in S) and Q (at endT in E) is cut out; local coordinates.
void CutSpan(PathShape& copy, const QList<qint32>& chain, qint32 startPos, qint32 endPos, float startT,
             float endT, const Point2& P, const Point2& Q, bool closedChain, QSet<qint32>& deleted)
{
    // Primitives to drop are only entered in `deleted`, and new ones go to the end of the list, so
    // the indices in `chain` and `deleted` hold until the caller rebuilds it.
    const qint32 n = qint32(chain.size());
    const qint32 S = chain.at(startPos);
    const qint32 E = chain.at(endPos);
    // A span over the seam runs on past n and is taken modulo n: with 6 primitives, startPos 4 and
    // endPos 1, endPos becomes 7, so positions 5 and 0 go while 4 and 1 are cut.
    if (closedChain && endPos < startPos)
        endPos += n;

    // A cut right at the outer end of S or E leaves nothing of that primitive, so it goes with the
    // range.
    const bool atStart = Point2::IsNear(P, copy.Vertex(copy.Prim(S).start).Pos());
    const bool atEnd = Point2::IsNear(Q, copy.Vertex(copy.Prim(E).end).Pos());
    // The span leaves S at startT, goes all the way round and comes back at endT: with 0.8 and
    // 0.3, only the part from 0.3 to 0.8 remains.
    const bool wraps = S == E && startT > endT;
    // Read before any cut, because SetPrimEnd can give S another end vertex.
    const bool adjacent = copy.Prim(S).end == copy.Prim(E).start;

    if (!wraps)
    {
        for (qint32 pos = startPos + (atStart ? 0 : 1); pos < endPos + (atEnd ? 1 : 0); ++pos)
            deleted.insert(chain.at(pos % n));
    }
    else
    {
        for (qint32 k : chain)
            if (k != S)
                deleted.insert(k);
    }
    // FindTrimSpan leaves zero-length neighbours out of the chain, so the range above cannot reach
    // them.
    for (qint32 k = 0; k < copy.PrimCount(); ++k)
        if (k != S && k != E &&
            Point2::IsNear(copy.Vertex(copy.Prim(k).start).Pos(), copy.Vertex(copy.Prim(k).end).Pos()))
            deleted.insert(k);

    Point2 curve[4];
    Point2 split[7];
    if (S != E)
    {
        if (!atStart)
        {
            if (!copy.GetPrimBezier(S, curve))
            {
                SetPrimEnd(copy, S, true, Moved(copy.Vertex(copy.Prim(S).end), P));
            }
            else if (curve[0] == P)
            {
                deleted.insert(S);
            }
            else
            {
                // Points 0 to 3 of the split are the first half and 3 to 6 the second, so 1 and 2
                // are the handles of a kept front part, and 4 and 5 those of a kept rear part.
                BezierSplit(curve, startT, split);
                copy.verts[copy.Prim(S).start].SetOutHandle(split[1]);
                SetPrimEnd(copy, S, true, CurveCut(copy.Vertex(copy.Prim(S).end), P, split[2], true));
            }
        }
        if (!atEnd)
        {
            if (!copy.GetPrimBezier(E, curve))
            {
                // S and E shared this vertex; E gets one of its own, so that the two cut ends can
                // lie apart.
                if (adjacent)
                    copy.prims[E].start = AppendVertex(copy, LineVertex(Q));
                else
                    SetPrimEnd(copy, E, false, Moved(copy.Vertex(copy.Prim(E).start), Q));
            }
            else
            {
                BezierSplit(curve, endT, split);
                if (split[3] == curve[3])
                {
                    deleted.insert(E);
                }
                else
                {
                    const qint32 endVertex = copy.Prim(E).end;
                    if (adjacent)
                    {
                        PathVertex v = LineVertex(Q);
                        v.SetOutHandle(split[4]);
                        copy.prims[E].start = AppendVertex(copy, v);
                    }
                    else
                    {
                        SetPrimEnd(copy, E, false,
                                   CurveCut(copy.Vertex(copy.Prim(E).start), split[3], split[4], false));
                    }
                    copy.verts[endVertex].SetInHandle(split[5]);
                    if (adjacent)
                        copy.verts[endVertex].smooth = false;
                }
            }
        }
        return;
    }

    // Both ends of the span lie in one primitive.
    const bool curveS = copy.GetPrimBezier(S, curve);
    if (wraps)
    {
        if (!curveS)
        {
            SetPrimEnd(copy, S, false, Moved(copy.Vertex(copy.Prim(S).start), Q));
            SetPrimEnd(copy, S, true, Moved(copy.Vertex(copy.Prim(S).end), P));
            return;
        }
        // The kept piece runs from endT to startT.
        Point2 piece[4];
        BezierSegment(curve, endT, startT, piece);
        SetPrimEnd(copy, S, false, CurveCut(copy.Vertex(copy.Prim(S).start), Q, piece[1], false));
        SetPrimEnd(copy, S, true, CurveCut(copy.Vertex(copy.Prim(S).end), P, piece[2], true));
        return;
    }
    if (atStart && atEnd)
        return; // deleted with the range
    if (!curveS)
    {
        if (!atStart && !atEnd)
        {
            // A line cut in its middle becomes two: from 0 to 10 with cuts at 0.3 and 0.6, S keeps
            // 0 to 3 and a new primitive covers 6 to 10. The old end is saved first, as S's end is
            // overwritten.
            const qint32 oldEnd = copy.Prim(S).end;
            copy.prims[S].end = AppendVertex(copy, LineVertex(P));
            const qint32 q = AppendVertex(copy, LineVertex(Q));
            copy.prims.Append(PathPrim(PrimType_Line, q, oldEnd));
        }
        else if (!atStart)
        {
            SetPrimEnd(copy, S, true, Moved(copy.Vertex(copy.Prim(S).end), P));
        }
        else
        {
            SetPrimEnd(copy, S, false, Moved(copy.Vertex(copy.Prim(S).start), Q));
        }
        return;
    }
    if (!atStart && !atEnd)
    {
        Point2 first[7];
        // Both splits start from the untouched curve, so startT and endT keep their meaning;
        // splitting a half again would need a rescaled t.
        BezierSplit(curve, startT, first);
        BezierSplit(curve, endT, split);
        const qint32 oldEnd = copy.Prim(S).end;
        copy.verts[copy.Prim(S).start].SetOutHandle(first[1]);
        PathVertex p = LineVertex(P);
        p.SetInHandle(first[2]);
        // Cuts that meet share one vertex, which carries the in-handle of the front part and the
        // out-handle of the rear one.
        if (Point2::IsNear(P, Q))
        {
            p.SetOutHandle(split[4]);
            const qint32 shared = AppendVertex(copy, p);
            copy.prims[S].end = shared;
            copy.prims.Append(PathPrim(PrimType_Bezier, shared, oldEnd));
        }
        else
        {
            copy.prims[S].end = AppendVertex(copy, p);
            PathVertex q = LineVertex(Q);
            q.SetOutHandle(split[4]);
            copy.prims.Append(PathPrim(PrimType_Bezier, AppendVertex(copy, q), oldEnd));
        }
        copy.verts[oldEnd].SetInHandle(split[5]);
    }
    else if (!atStart)
    {
        BezierSplit(curve, startT, split);
        copy.verts[copy.Prim(S).start].SetOutHandle(split[1]);
        SetPrimEnd(copy, S, true, CurveCut(copy.Vertex(copy.Prim(S).end), split[3], split[2], true));
    }
    else
    {
        BezierSplit(curve, endT, split);
        copy.verts[copy.Prim(S).end].SetInHandle(split[5]);
        SetPrimEnd(copy, S, false, CurveCut(copy.Vertex(copy.Prim(S).start), split[3], split[4], false));
    }
}

// The pieces a trimmed copy falls into; each is compacted and its ends
// welded where they meet.
QList<Shape*> SplitIntoPieces(PathShape* copy)
{
    QList<Shape*> pieces;
    // Takes over the copy: it is either deleted or returned as the one piece.
    if (copy->PrimCount() == 0)
    {
        delete copy;
        return pieces;
    }
    // Sorting alone may mend the breaks. A square without its side 1 lists 0, 2, 3 with a break,
    // yet in the order 2, 3, 0 it is one open chain and needs no split.
    if (copy->HasContourBreaks() && copy->SortPrimsIntoChains() && copy->HasContourBreaks())
    {
        copy->SplitSubpaths(pieces);
        delete copy;
    }
    else
    {
        pieces.append(copy);
    }
    for (qsizetype i = pieces.size() - 1; i >= 0; --i)
    {
        auto* piece = static_cast<PathShape*>(pieces.at(i));
        piece->Compact();
        piece->CloseOpenEnds(JoinTolerance, true);
        if (piece->PrimCount() == 0)
        {
            delete piece;
            pieces.removeAt(i);
        }
    }
    return pieces;
}
} // namespace

void ShapeEditState::Reset()
{
    // With an empty chain TrimPath finds no valid position and does nothing. The span's positions
    // and points keep their old values, and so does the tolerance.
    shape = nullptr;
    path = nullptr;
    chain.clear();
    crossingShapes.clear();
}

// On false, the span's positions and points may still be those of an earlier pick while shape and
// chain are new, so TrimPath must follow only a true result.
bool ShapeEditState::FindTrimSpan(Shape* target, qint32 prim, float t)
{
    Reset();
    if (!target || !IsOutlineShapeType(target) || target->IsLocked())
        return false;
    PathShape* outline = target->GetPath();
    if (!outline || prim < 0 || prim >= outline->PrimCount())
        return false;
    shape = target;
    path = outline;

    Rect2 area = target->GetBounds();
    if (area.width > 0.0f || area.height > 0.0f)
        area.Inflate(tolerance);
    QList<Shape*> candidates;
    if (Project* doc = GetCurrentProject())
        doc->CollectShapesInOrTouchingRect(area, candidates, false);

    // The contour of the pick: neighbours that join end to start exactly.
    const qint32 n = qint32(outline->PrimCount());
    auto startOf = [outline](qint32 k) { return outline->Vertex(outline->Prim(k).start).Pos(); };
    auto endOf = [outline](qint32 k) { return outline->Vertex(outline->Prim(k).end).Pos(); };
    auto degenerate = [&](qint32 k) { return Point2::IsNear(startOf(k), endOf(k)); };
    // Neighbours follow in list order and must join exactly. A zero-length one is passed over but
    // does not end the contour.
    chain.append(prim);
    for (qint32 k = prim; k + 1 < n && endOf(k) == startOf(k + 1); ++k)
        if (!degenerate(k + 1))
            chain.append(k + 1);
    for (qint32 k = prim; k - 1 >= 0 && startOf(k) == endOf(k - 1); --k)
        if (!degenerate(k - 1))
            chain.append(k - 1);
    // Ascending order makes positions in the chain follow the path's direction, which the wrap in
    // CutSpan counts on.
    std::sort(chain.begin(), chain.end());
    closedChain = startOf(chain.first()) == endOf(chain.last());

    PrimIntersectionMap hits;
    for (qint32 k : std::as_const(chain))
        hits[k];
    const XForm world = outline->GetWorldTransform();
    const float selfTolerance = 0.25f * OutputTolerance();
    for (qint32 k : std::as_const(chain))
    {
        Point2 curve[4];
        if (!outline->GetPrimBezier(k, curve))
            continue;
        // Crossings are kept in world coordinates. An affine map does not alter t, so the
        // parameters still fit the local curve.
        for (Point2& c : curve)
            c = world.Map(c);
        CurvePointList points;
        QList<float> params;
        if (BezierSelfIntersections(curve, selfTolerance, points, params))
            for (qsizetype i = 0; i < points.size(); ++i)
                hits[k].append(PrimIntersection{k, params.at(i), points.at(i).x, points.at(i).y, target});
    }
    for (qint32 k : std::as_const(chain))
    {
        Rect2 bounds;
        if (!PathShape::PrimitiveWorldBounds(outline, k, bounds))
            continue;
        for (Shape* candidate : std::as_const(candidates))
            IntersectPrimWithShape(*this, candidate, candidate, outline, k, bounds, hits);
    }

    QList<double> params;
    QMap<double, Point2> pointOf;
    for (qint32 k : std::as_const(chain))
    {
        const qint32 type = outline->Prim(k).type;
        if (type != PrimType_Line && type != PrimType_Bezier)
            continue;
        for (const PrimIntersection& hit : hits.value(k))
        {
            // A hit at t = 1 of primitive 3 becomes 3.999999, as 4 would name the next primitive.
            // pointOf keeps the hit's own coordinates beside the shifted parameter.
            const double p = k + (hit.t == 1.0 ? LastInside : hit.t);
            params.append(p);
            pointOf.insert(p, Point2(hit.x, hit.y));
            if (hit.other)
                crossingShapes.insert(hit.other);
        }
    }
    if (params.isEmpty())
        return false;
    std::sort(params.begin(), params.end());

    const double c = prim + double(t);
    // s or e still equal to c means that no crossing was found on that side. With crossings at
    // 1.2, 2.5 and 4.1 and c = 3.3, s becomes 2.5 and e 4.1.
    double s = c;
    double e = c;
    for (double p : std::as_const(params))
    {
        if (p < c)
            s = p;
        else if (p > c && e == c)
            e = p;
    }
    clickedPos = qint32(chain.indexOf(qint32(std::floor(c))));
    auto positionOf = [this](double p) { return qint32(chain.indexOf(qint32(std::floor(p)))); };

    if (s != c)
    {
        startPoint = pointOf.value(s);
        startPos = positionOf(s);
    }
    else if (!closedChain)
    {
        // From the contour's start: parameter 0 of its first primitive.
        s = chain.first();
        startPoint = world.Map(startOf(chain.first()));
        startPos = 0;
    }
    else
    {
        // Round a closed contour, the crossing before the first is the last: crossings at 1.5 and
        // 3.2 with c = 0.4 give s = 3.2 and e = 1.5, a span over the seam.
        s = params.last();
        startPoint = pointOf.value(s);
        startPos = positionOf(s);
    }
    if (e != c)
    {
        endPoint = pointOf.value(e);
        endPos = positionOf(e);
    }
    else if (!closedChain)
    {
        e = chain.last() + LastInside;
        endPoint = world.Map(endOf(chain.last()));
        endPos = qint32(chain.size()) - 1;
    }
    else
    {
        e = params.first();
        endPoint = pointOf.value(e);
        endPos = positionOf(e);
    }
    // A closed contour with a single crossing gets it for both sides, and one point bounds no
    // span.
    if (s == e)
    {
        if (DebugLogOn())
            qDebug() << "Two identical offsets invalid";
        return false;
    }
    startT = float(std::fmod(s, 1.0));
    endT = float(std::fmod(e, 1.0));
    return true;
}

void TrimPath(ShapeEditState& state, PathShape* path, float startT, const Point2& startPoint, qint32 startPos,
              float endT, const Point2& endPoint, qint32 endPos, const QList<qint32>& chain, bool closedChain,
              bool join)
{
    // These checks come before BeginGroup, so a refusal leaves neither an open group nor an empty
    // step.
    if (startPos < 0 || endPos < 0 || startPos >= chain.size() || endPos >= chain.size())
    {
        if (DebugLogOn())
            qDebug().noquote() << QStringLiteral("Invalid prim index: %1 | %2").arg(startPos).arg(endPos);
        return;
    }
    Shape* trimmed = state.shape;
    if (!path || !trimmed)
        return;

    auto* copy = static_cast<PathShape*>(path->Clone(nullptr));
    const XForm& inverse = copy->GetInverseTransform();
    const Point2 P = inverse.Map(startPoint);
    const Point2 Q = inverse.Map(endPoint);

    QSet<qint32> deleted;
    CutSpan(*copy, chain, startPos, endPos, startT, endT, P, Q, closedChain, deleted);
    QList<PathPrim> kept;
    for (qint32 k = 0; k < copy->PrimCount(); ++k)
        if (!deleted.contains(k))
            kept.append(copy->Prim(k));
    copy->prims.Assign(kept);
    copy->Compact();
    copy->InvalidateContent();
    copy->InvalidateGeometry();
    const QList<Shape*> pieces = SplitIntoPieces(copy);

    Project* doc = GetCurrentProject();
    QList<Shape*> selection;
    // Collected before the first push, which changes the document. The pieces inherit the selected
    // state of the trimmed path.
    if (doc)
        for (Shape* shape : MinListRange<Shape>(doc->shapes))
            if (shape->IsSelected() && shape != trimmed)
                selection.append(shape);
    if (trimmed->IsSelected())
        selection += pieces;

    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(QStringLiteral("Trim Path"));
    // No pieces are left when the span was the whole path; the trim is then a plain deletion.
    if (!pieces.isEmpty())
        stack->Push(new UndoAddNewShapes(pieces, nullptr, true));
    stack->Push(new UndoDeleteShapes(trimmed, true));
    stack->Push(new UndoChangeSelection(selection));

    if (join)
    {
        // The cut ends meet the paths they were cut against; in document
        // order, so that the joining does not depend on a set's order.
        QSet<Shape*> crossing = state.crossingShapes;
        // A path that crosses itself is in its own set, but it has just been deleted.
        crossing.remove(trimmed);
        QList<Shape*> list;
        if (doc)
            for (Shape* shape : MinListRange<Shape>(doc->shapes))
                if (crossing.contains(shape) && shape->GetType() == ShapeType_Path)
                    list.append(shape);
        for (Shape* piece : pieces)
            if (!crossing.contains(piece))
                list.append(piece);
        if (list.size() > 1)
        {
            JoinShapes joiner;
            joiner.tolerance = JoinTolerance;
            joiner.input = list;
            // Runs inside the open group, so one undo takes back both trim and join. A cancelled
            // join leaves the document as it was, and the trim stands.
            joiner.Run();
        }
    }
    stack->EndGroup();
}

void TrimPath(ShapeEditState& state, bool join)
{
    TrimPath(state, state.path, state.startT, state.startPoint, state.startPos, state.endT, state.endPoint,
             state.endPos, state.chain, state.closedChain, join);
}
