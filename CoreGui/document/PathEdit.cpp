// Structural edits of paths: append, reverse, rotate, split, close, join,
// bake, vertex deletion and chain sorting. Local coordinates unless noted.

#include "CoreGui/document/PathShape.h"

#include <algorithm>
#include <utility>

namespace
{
// Gaps below this are merged rather than bridged by a line.
constexpr float MergeGap = 0.00025f;

PathVertex MapVertex(const PathVertex& v, const XForm& m)
{
    return PathVertex(m.Map(v.Pos()), m.Map(v.OutHandle()), m.Map(v.InHandle()), v.smooth);
}
} // namespace

void PathShape::Append(const PathShape& other)
{
    // Copies first: other may be this path.
    const QList<PathVertex> otherVerts = other.verts.list;
    const QList<PathPrim> otherPrims = other.prims.list;
    const qint32 base = qint32(verts.Count());
    verts.list.append(otherVerts);
    // Room that grows by half as much again, not just enough: a path that
    // takes many others one by one would be copied whole at every step.
    const qsizetype needed = prims.Count() + otherPrims.size();
    if (prims.list.capacity() < needed)
        prims.list.reserve(std::max(needed, prims.Count() + prims.Count() / 2));
    for (const PathPrim& p : otherPrims)
        prims.list.append(PathPrim(p.type, p.start + base, p.end + base));
    // The new primitives change the extent and may open a closed path.
    SetDirty(BoundsStale | ControlBoundsStale | ClosedStale | ClosedByPositionStale);
}

void PathShape::Reverse()
{
    for (PathVertex& v : verts.list)
    {
        std::swap(v.outX, v.inX);
        std::swap(v.outY, v.inY);
    }
    std::reverse(prims.list.begin(), prims.list.end());
    for (PathPrim& p : prims.list)
        std::swap(p.start, p.end);
}

void PathShape::RotatePrims(qint32 k)
{
    const qsizetype n = prims.Count();
    if (k < 1 || k >= n)
        return;
    std::rotate(prims.list.begin(), prims.list.begin() + k, prims.list.end());
}

void PathShape::BakeTransform(qint32 mode)
{
    const XForm m = transform;
    if (mode == 1 ? m.IsTranslationOnly() : m.IsIdentity())
        return;
    for (PathVertex& v : verts.list)
        v = MapVertex(v, m);
    SetTransform(XForm::Identity);
}

void PathShape::SplitSubpaths(QList<Shape*>& out) const
{
    const qint32 n = qint32(prims.Count());
    if (n < 1)
        return;

    // Walk from the first primitive after a break, so that a contour that
    // wraps from the last primitive into the first comes out whole.
    // One closed chain has no break and leaves first at 0.
    qint32 first = 0;
    qint32 previous = 0;
    FindFirstContourBreak(first, previous);

    const bool tabFlag = ActiveTabsManual();
    QList<PathShape*> made;
    PathShape* piece = nullptr;
    qint32 pieceEnd = 0;

    auto startPiece = [&](qint32 cur)
    {
        piece = new PathShape;
        piece->layer = layer;
        piece->cutOrder = cutOrder;
        piece->powerScale = powerScale;
        piece->sourceGroup = sourceGroup;
        piece->transform = transform;
        const PathPrim& p = prims.At(cur);
        piece->verts.list = {verts.At(p.start), verts.At(p.end)};
        piece->prims.list = {PathPrim(p.type, 0, 1)};
        pieceEnd = 1;
        made.append(piece);
        out.append(piece);
    };

    qint32 cur = first;
    startPiece(cur);
    do
    {
        const qint32 next = (cur + 1) % n;
        const PathPrim& p = prims.At(cur);
        const PathPrim& q = prims.At(next);
        if (p.end != q.start)
        {
            if (next != first)
                startPiece(next);
        }
        else if (next == first && pieceEnd == 0)
        {
            break;
        }
        else if (next != first)
        {
            const PathVertex& endVertex = verts.At(q.end);
            qint32 end;
            if (endVertex == piece->verts.At(0))
            {
                end = 0; // the piece closes on itself
            }
            else
            {
                end = qint32(piece->verts.Count());
                piece->verts.list.append(endVertex);
            }
            piece->prims.list.append(PathPrim(q.type, pieceEnd, end));
            pieceEnd = end;
        }
        cur = next;
    } while (cur != first);

    for (PathShape* s : std::as_const(made))
    {
        if (tabFlag)
        {
            // A new piece's active list is A.
            s->SetTabs(tabsA, true);
            Shape::PruneTabs(s, true, 0.0f);
        }
        else
        {
            s->MarkTabsDirty();
        }
    }
}

bool PathShape::CloseOpenEnds(float tolerance, bool weld)
{
    if (prims.Count() < 2)
        return false;

    const XForm w = GetWorldTransform();
    // The pair looked at first (i = 0) ends the last contour, so that is the
    // contour whose closure is tested there.
    qsizetype lastContourFirst = 0;
    for (qsizetype j = prims.Count() - 1; j > 0; --j)
    {
        if (prims.At(j).start != prims.At(j - 1).end)
        {
            lastContourFirst = j;
            break;
        }
    }
    qsizetype contourFirst = 0;
    bool changed = false;
    for (qsizetype i = 0; i < prims.Count(); ++i)
    {
        const qsizetype n = prims.Count();
        const qsizetype p = (i - 1 + n) % n;
        const qint32 s = prims.At(i).start;
        const qint32 e = prims.At(p).end;
        if (s == e)
            continue;
        const qsizetype closing = i == 0 ? lastContourFirst : contourFirst;
        if (e == prims.At(closing).start)
        {
            contourFirst = i; // the contour closed on itself
            continue;
        }
        const float d = (w.Map(verts.At(s).Pos()) - w.Map(verts.At(e).Pos())).Length();
        if (d > tolerance)
        {
            contourFirst = i; // the gap stays: the next contour begins here
            continue;
        }
        if (d >= MergeGap && !weld)
        {
            prims.list.insert(i, PathPrim(PrimType_Line, e, s));
            if (contourFirst >= i)
                ++contourFirst;
        }
        else
        {
            PathVertex& sv = verts.list[s];
            const PathVertex ev = verts.At(e);
            if (weld)
                sv.SetPos((sv.Pos() + ev.Pos()) * 0.5f);
            sv.SetInHandle(ev.InHandle());
            prims.list[p].end = s;
        }
        changed = true;
    }
    if (!changed)
        return false;

    // A weld moves a vertex, so the boxes are refreshed too.
    SetDirty(ClosedStale | ClosedByPositionStale | BoundsStale | ControlBoundsStale);
    MarkTabsDirty();
    PropagateChange();
    Compact();
    return true;
}

PathShape* PathShape::JoinEnds(PathShape* other, float joinTolerance, float closeTolerance)
{
    if (!other || other == this || prims.IsEmpty() || other->prims.IsEmpty())
        return nullptr;
    if (!GetBounds().Intersects(other->GetBounds(), joinTolerance + 1e-6f))
        return nullptr;

    qint32 firstA = 0, prevA = 0, firstB = 0, prevB = 0;
    if (!FindFirstContourBreak(firstA, prevA) || !other->FindFirstContourBreak(firstB, prevB))
        return nullptr;

    const XForm wa = GetWorldTransform();
    const XForm wb = other->GetWorldTransform();
    const Point2 startA = wa.Map(verts.At(prims.At(firstA).start).Pos());
    const Point2 endA = wa.Map(verts.At(prims.At(prevA).end).Pos());
    const Point2 startB = wb.Map(other->verts.At(other->prims.At(firstB).start).Pos());
    const Point2 endB = wb.Map(other->verts.At(other->prims.At(prevB).end).Pos());

    bool aEnd = false;
    bool bEnd = false;
    if (!NearestEndPair(startA, endA, startB, endB, joinTolerance, aEnd, bEnd))
        return nullptr;
    return JoinPaths(other, aEnd ? prevA : firstA, aEnd, bEnd ? prevB : firstB, bEnd, closeTolerance);
}

bool PathShape::NearestEndPair(const Point2& startA, const Point2& endA, const Point2& startB, const Point2& endB,
                               float joinTolerance, bool& aEnd, bool& bEnd)
{
    struct Pair
    {
        Point2 a, b;
        bool aEnd, bEnd;
    };
    const Pair pairs[4] = {
        {startA, startB, false, false},
        {startA, endB, false, true},
        {endA, startB, true, false},
        {endA, endB, true, true},
    };
    int best = -1;
    float bestDist = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        const float d = (pairs[k].a - pairs[k].b).Length();
        if (d > joinTolerance)
            continue;
        if (best < 0 || d < bestDist)
        {
            best = k;
            bestDist = d;
        }
    }
    if (best < 0)
        return false;
    aEnd = pairs[best].aEnd;
    bEnd = pairs[best].bEnd;
    return true;
}

PathShape* PathShape::JoinPaths(const PathShape* other, qint32 a, bool aEnd, qint32 b, bool bEnd,
                                float closeTolerance) const
{
    const qint32 n = qint32(prims.Count());
    if (!other || n == 0 || other->prims.IsEmpty() || a < 0 || a >= n || b < 0 || b >= other->prims.Count())
        return nullptr;

    auto* c = static_cast<PathShape*>(Clone(nullptr));
    c->BakeTransform(0);

    qint32 joinC;
    if (aEnd)
    {
        // The join primitive must be last, so that the other path follows it.
        c->RotatePrims(a + 1);
        joinC = n - 1;
    }
    else
    {
        // Compacting turns a single open chain to start at primitive 0, which
        // would move the join primitive of a chain stored from its middle;
        // made last first, it stays where the other path is appended.
        c->Reverse();
        c->RotatePrims(n - a);
        c->Compact();
        joinC = n - 1;
    }

    const qint32 base = qint32(c->verts.Count());
    PathShape* reversed = nullptr;
    const PathShape* d = other;
    qint32 joinD = b;
    if (bEnd)
    {
        reversed = static_cast<PathShape*>(other->Clone(nullptr));
        reversed->Reverse();
        // Made first before compacting, for the same reason as above.
        reversed->RotatePrims(qint32(reversed->prims.Count()) - 1 - b);
        reversed->Compact();
        joinD = 0;
        d = reversed;
    }

    // The clone has lost the group chain; other's world transform is the
    // frame of both.
    const XForm wd = other->GetWorldTransform();
    for (const PathVertex& v : d->verts.list)
        c->verts.list.append(MapVertex(v, wd));
    const qint32 m = qint32(d->prims.Count());
    for (qint32 k = 0; k < m; ++k)
    {
        const PathPrim& p = d->prims.At((joinD + k) % m);
        c->prims.list.append(PathPrim(p.type, p.start + base, p.end + base));
    }

    // Connect: the other path now starts at this path's join end.
    PathPrim& firstAppended = c->prims.list[n];
    const qint32 joinVertex = c->prims.At(joinC).end;
    const Point2 outHandle = c->verts.At(firstAppended.start).OutHandle();
    c->verts.list[joinVertex].SetOutHandle(outHandle);
    firstAppended.start = joinVertex;

    delete reversed;
    c->Compact();

    const qint32 last = qint32(c->prims.Count()) - 1;
    const qint32 startV = c->prims.At(0).start;
    const qint32 endV = c->prims.At(last).end;
    if ((c->verts.At(startV).Pos() - c->verts.At(endV).Pos()).Length() <= closeTolerance)
    {
        const Point2 inHandle = c->verts.At(endV).InHandle();
        c->prims.list[last].end = startV;
        c->verts.list[startV].SetInHandle(inHandle);
        c->Compact();
    }

    c->InvalidateGeometry();
    return c;
}

bool PathShape::DeleteVertex(qint32 v, qint32& inPrim, qint32& outPrim, PathVertex& removedVertex,
                             QList<PathPrim>& removedPrims)
{
    inPrim = -1;
    outPrim = -1;
    removedPrims.clear();
    if (v < 0 || v >= verts.Count())
        return false;

    qint32 in = -1;
    qint32 out = -1;
    for (qsizetype i = 0; i < prims.Count(); ++i)
    {
        if (in < 0 && prims.At(i).end == v)
            in = qint32(i);
        if (out < 0 && prims.At(i).start == v)
            out = qint32(i);
    }
    if (in == out)
        out = -1; // a loop on v

    QList<PathPrim> newPrims = prims.list;
    QList<PathPrim> removed;
    if (in >= 0 && out >= 0)
    {
        removed = {prims.At(in), prims.At(out)};
        PathPrim& bridge = newPrims[in];
        bridge.end = prims.At(out).end;
        if (prims.At(in).type != prims.At(out).type)
            bridge.type = PrimType_Line;
        newPrims.removeAt(out);
    }
    else if (in >= 0 || out >= 0)
    {
        const qint32 only = in >= 0 ? in : out;
        removed = {prims.At(only)};
        newPrims.removeAt(only);
    }

    // A vertex where further primitives meet cannot go: they would be left
    // pointing at a neighbour or outside the list.
    for (const PathPrim& p : std::as_const(newPrims))
        if (p.start == v || p.end == v)
            return false;

    for (PathPrim& p : newPrims)
    {
        if (p.start >= v)
            --p.start;
        if (p.end >= v)
            --p.end;
    }
    removedVertex = verts.At(v);
    verts.list.removeAt(v);
    prims.list = newPrims;
    if (startVertex > v)
        --startVertex;
    else if (startVertex == v)
        startVertex = -1;

    inPrim = in;
    outPrim = out;
    removedPrims = removed;
    InvalidateGeometry();
    return true;
}

void PathShape::RestoreVertex(qint32 v, qint32 inPrim, qint32 outPrim, const PathVertex& vertex,
                              const QList<PathPrim>& removedPrims, qint32 savedStartVertex)
{
    for (PathPrim& p : prims.list)
    {
        if (p.start >= v)
            ++p.start;
        if (p.end >= v)
            ++p.end;
    }
    verts.list.insert(v, vertex);

    if (removedPrims.size() == 2)
    {
        prims.list.insert(outPrim, removedPrims.at(1));
        prims.list[inPrim] = removedPrims.at(0);
    }
    else if (removedPrims.size() == 1 && (inPrim >= 0 || outPrim >= 0))
    {
        prims.list.insert(inPrim >= 0 ? inPrim : outPrim, removedPrims.at(0));
    }
    startVertex = savedStartVertex;
    InvalidateGeometry();
}

bool PathShape::SortPrimsIntoChains()
{
    const qsizetype n = prims.Count();
    if (n < 2)
        return true;

    const qsizetype vc = verts.Count();
    QList<qint32> startsAt(vc, -1);
    QList<qint32> endsAt(vc, -1);
    for (qsizetype i = 0; i < n; ++i)
    {
        const PathPrim& p = prims.At(i);
        if (startsAt[p.start] >= 0 || endsAt[p.end] >= 0)
            return false; // a branch
        startsAt[p.start] = qint32(i);
        endsAt[p.end] = qint32(i);
    }

    QList<bool> visited(n, false);
    QList<PathPrim> sorted;
    sorted.reserve(n);
    for (qsizetype f = 0; f < n; ++f)
    {
        if (visited[f])
            continue;
        // Back to the chain's first primitive (or round a closed loop).
        qint32 head = qint32(f);
        visited[f] = true;
        for (;;)
        {
            const qint32 pred = endsAt[prims.At(head).start];
            if (pred < 0)
                break;
            if (pred == qint32(f))
            {
                head = qint32(f); // a closed loop keeps its first stored primitive first
                break;
            }
            if (visited[pred])
                return false;
            visited[pred] = true;
            head = pred;
        }
        // Forward along the chain.
        qint32 cur = head;
        do
        {
            visited[cur] = true;
            sorted.append(prims.At(cur));
            if (sorted.size() > n)
                return false;
            cur = startsAt[prims.At(cur).end];
        } while (cur >= 0 && cur != head);
    }
    if (sorted.size() != n)
        return false;

    prims.Assign(sorted);
    prims.DetachFromPool();
    return true;
}
