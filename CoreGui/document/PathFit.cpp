// Simplifying outlines: circular runs of lines become arcs, straight runs one
// line. Both build the new lists aside and swap them in at the end.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float TwoPi = 6.2831855f;
constexpr float Pi = 3.1415927f;

// The lists being rebuilt and the old-to-new vertex numbering.
struct Rebuild
{
    const PathShape& path;
    QList<PathVertex> verts;
    QList<PathPrim> prims;
    QList<qint32> map;

    explicit Rebuild(const PathShape& p) : path(p), map(p.VertexCount(), -1) {}

    // The new index of an old vertex, copying it over on first use. `added`
    // tells whether it was copied now.
    qint32 Take(qint32 old, bool* added = nullptr)
    {
        if (added)
            *added = false;
        if (map[old] == -1)
        {
            map[old] = qint32(verts.size());
            verts.append(path.Vertex(old));
            if (added)
                *added = true;
        }
        return map[old];
    }
    void CopyPrim(const PathPrim& p)
    {
        const qint32 s = Take(p.start);
        const qint32 e = Take(p.end);
        prims.append(PathPrim(p.type, s, e));
    }
    void Commit(PathShape& target)
    {
        target.verts.Assign(verts);
        target.verts.DetachFromPool();
        target.prims.Assign(prims);
        target.prims.DetachFromPool();
        target.InvalidateGeometry();
    }
};

// The longest run of candidates, up to what `grow` can supply, that `fits`
// accepts: counts 1, 2, 4, ... are tried, then the step between the last
// fit and the first miss is halved. Each try measures the whole run, so a
// run of k candidates costs k log k, not k squared as one try per candidate
// would; with a miss in the middle of longer fitting runs the run found may
// reach past that miss, and it still fits. grow(count) makes up to `count`
// candidates ready and returns how many there are.
template <typename Grow, typename Fits> qsizetype LongestStraightRun(Grow&& grow, Fits&& fits)
{
    qsizetype good = 0;
    qsizetype bad = -1;
    for (qsizetype want = 1;; want *= 2)
    {
        const qsizetype have = grow(want);
        if (have <= good)
            break;
        if (!fits(have))
        {
            bad = have;
            break;
        }
        good = have;
        if (have < want)
            break;
    }
    while (bad > good + 1)
    {
        const qsizetype mid = good + (bad - good) / 2;
        if (fits(mid))
            good = mid;
        else
            bad = mid;
    }
    return good;
}

PathVertex FreshVertex(const Point2& p)
{
    const Point2 unit(1.0f, 0.0f);
    return PathVertex(p, unit, unit);
}

float Wrap(float angle)
{
    return std::fmod(angle + TwoPi, TwoPi);
}

// Dot product of the unit directions from the centre to the run's ends.
float RadialDot(const CurvePointList& pts, const Point2& centre)
{
    return (pts.first() - centre).Normalized().Dot((pts.last() - centre).Normalized());
}

// The cubic pieces of the circle through the run, from its first to its
// last point; empty when the angles leave no sweep.
CurvePointList ArcPieces(const CurvePointList& run, const Point2& c, float r)
{
    const Point2 f = run.first();
    const Point2 l = run.last();
    const float rawStart = std::atan2(f.y - c.y, f.x - c.x);
    float a0 = Wrap(rawStart);
    // The direction comes from the first point that has left the start.
    float second = std::atan2(l.y - c.y, l.x - c.x) + TwoPi;
    for (qsizetype k = 1; k < run.size(); ++k)
    {
        const float a = std::atan2(run[k].y - c.y, run[k].x - c.x) + TwoPi;
        if (std::fabs(a - (rawStart + TwoPi)) >= 0.0001f)
        {
            second = a;
            break;
        }
    }
    float a1 = std::fmod(second, TwoPi);
    float aN = Wrap(std::atan2(l.y - c.y, l.x - c.x));
    const float d = a1 - a0;
    if (d > Pi)
        a1 -= TwoPi;
    else if (d < -Pi)
        a1 += TwoPi;
    if (a1 - a0 < 0.0f)
    {
        if (a0 < aN)
            a0 += TwoPi;
    }
    else if (aN < a0)
    {
        aN += TwoPi;
    }
    CurvePointList pts;
    if (AppendArcAsBeziers(c, r, a0, aN, pts) < 1)
        return CurvePointList();
    pts.first() = f;
    pts.last() = l;
    return pts;
}

// Folds a duplicate of vertex 0 left at the end by a run that closed the
// contour, when nothing else uses it.
void FoldClosingDuplicate(QList<PathVertex>& verts, QList<PathPrim>& prims)
{
    if (verts.size() < 2 || prims.isEmpty())
        return;
    const qint32 last = qint32(verts.size()) - 1;
    if (verts[last].Pos() != verts[0].Pos())
        return;
    qint32 uses = 0;
    for (const PathPrim& p : prims)
        uses += (p.start == last ? 1 : 0) + (p.end == last ? 1 : 0);
    PathPrim& tail = prims.last();
    if (tail.end == last && tail.start != last && uses == 1)
    {
        tail.end = 0;
        verts[0].SetInHandle(verts[last].InHandle());
        verts.removeLast();
    }
    else if (tail.start == last && tail.end == 0 && prims.size() >= 2 &&
             prims[prims.size() - 2].end == last && uses == 2)
    {
        verts[0].SetInHandle(verts[last].InHandle());
        verts.removeLast();
        prims[prims.size() - 2].end = 0;
        prims.removeLast();
    }
}
} // namespace

bool PathShape::FitArcs(float tolerance)
{
    const qint32 n = qint32(prims.Count());
    if (n < 3)
        return false;
    Rebuild out(*this);
    QList<bool> consumed(n, false);
    const bool closed = IsClosed();
    bool firstRun = true;
    bool changed = false;
    auto pos = [this](qint32 v) { return verts.At(v).Pos(); };
    auto isLine = [this](qint32 p) { return !prims.At(p).IsBezier(); };
    // Runs stay inside one contour: a primitive continues the previous one
    // only when it starts where that one ends.
    auto follows = [this](qint32 p, qint32 before) { return prims.At(p).start == prims.At(before).end; };

    // One list for every run: a run is short and a path has many.
    CurvePointList pts;
    qint32 i = 0;
    for (;;)
    {
        qint32 start = i;
        qint32 end = i;
        bool fitted = false;
        if (isLine(i))
        {
            pts.clear();
            pts.append(pos(prims.At(i).start));
            pts.append(pos(prims.At(i).end));
            Point2 centre;
            float radius = 0.0f;
            float error = 1e23f;
            float dot = -1.0f;

            qint32 j = i;
            for (;;)
            {
                const qint32 before = j;
                j = (j + 1) % n;
                if (j == i || !isLine(j) || !follows(j, before))
                {
                    end = (j - 1 + n) % n;
                    break;
                }
                pts.append(pos(prims.At(j).end));
                FitCircleToPoints(pts, &centre, &radius, &error);
                bool stop = consumed[j] || error > tolerance;
                if (!stop)
                {
                    dot = RadialDot(pts, centre);
                    stop = radius <= 0.1f || dot < 0.0f;
                }
                if (stop)
                {
                    end = (j - 1 + n) % n;
                    pts.removeLast();
                    break;
                }
            }

            if (firstRun && closed && error <= tolerance && dot >= 0.0f)
            {
                qint32 k = i;
                for (;;)
                {
                    const qint32 after = k;
                    k = (k - 1 + n) % n;
                    if (k == end || !isLine(k) || !follows(after, k))
                    {
                        start = (k + 1) % n;
                        break;
                    }
                    pts.prepend(pos(prims.At(k).start));
                    float backError = 1e23f;
                    FitCircleToPoints(pts, &centre, &radius, &backError);
                    bool stop = backError > tolerance;
                    if (!stop)
                        stop = radius <= 0.1f || RadialDot(pts, centre) < 0.0f;
                    if (stop)
                    {
                        start = (k + 1) % n;
                        pts.removeFirst();
                        break;
                    }
                }
            }

            if (end != start)
            {
                FitCircleToPoints(pts, &centre, &radius, &error);
                const qint32 firstV = prims.At(start).start;
                const qint32 lastV = prims.At(end).end;
                // A run that closes on itself stays as lines.
                if (radius > 0.1f && radius < 5000.0f && firstV != lastV)
                {
                    const CurvePointList arc = ArcPieces(pts, centre, radius);
                    if (arc.isEmpty())
                    {
                        if (DebugLogEnabled)
                            qDebug("oops");
                    }
                    else
                    {
                        for (qint32 p = start;; p = (p + 1) % n)
                        {
                            consumed[p] = true;
                            if (p == end)
                                break;
                        }
                        const Point2 f = pts.first();
                        const Point2 l = pts.last();
                        if (out.map[firstV] == -1)
                        {
                            out.map[firstV] = qint32(out.verts.size());
                            PathVertex v = FreshVertex(f);
                            v.SetInHandle(verts.At(firstV).InHandle());
                            out.verts.append(v);
                        }
                        qint32 s = -1;
                        for (qsizetype q = 0; q + 3 < arc.size(); q += 4)
                        {
                            if (q == 0)
                            {
                                if (!out.verts.isEmpty() && out.verts.last().Pos() == arc[0])
                                    s = qint32(out.verts.size()) - 1;
                                else
                                {
                                    out.verts.append(FreshVertex(arc[0]));
                                    s = qint32(out.verts.size()) - 1;
                                }
                            }
                            out.verts[s].SetOutHandle(arc[q + 1]);
                            PathVertex e = FreshVertex(arc[q + 3]);
                            e.SetInHandle(arc[q + 2]);
                            out.verts.append(e);
                            const qint32 ei = qint32(out.verts.size()) - 1;
                            out.prims.append(PathPrim(PrimType_Bezier, s, ei));
                            s = ei;
                        }
                        if (out.map[lastV] == -1 && out.verts.last().Pos() == l)
                            out.map[lastV] = qint32(out.verts.size()) - 1;
                        out.verts.last().SetOutHandle(verts.At(lastV).OutHandle());
                        fitted = true;
                        changed = true;
                    }
                }
            }
        }
        if (!fitted)
        {
            consumed[i] = true;
            out.CopyPrim(prims.At(i));
        }
        firstRun = false;
        i = fitted ? (end + 1) % n : (i + 1) % n;
        if (consumed[i])
            break;
    }

    if (!changed)
        return false;
    FoldClosingDuplicate(out.verts, out.prims);
    out.Commit(*this);
    return true;
}

bool PathShape::FitLines(float tolerance)
{
    bool straightened = false;
    const XForm& m = transform;
    for (qsizetype p = 0; p < prims.Count(); ++p)
    {
        const PathPrim& prim = prims.At(p);
        if (!prim.IsBezier())
            continue;
        const PathVertex& a = verts.At(prim.start);
        const PathVertex& b = verts.At(prim.end);
        const Point2 p0 = m.Map(a.Pos());
        const Point2 c0 = m.Map(a.OutHandle());
        const Point2 c1 = m.Map(b.InHandle());
        const Point2 p1 = m.Map(b.Pos());
        if (DistanceToSegment(c0, p0, p1) <= tolerance && DistanceToSegment(c1, p0, p1) <= tolerance)
        {
            prims[p].type = PrimType_Line;
            straightened = true;
        }
    }
    if (straightened)
        InvalidateGeometry();

    const qint32 n = qint32(prims.Count());
    if (n < 3)
        return straightened;

    Rebuild out(*this);
    QList<bool> consumed(verts.Count(), false);
    QList<bool> visited(n, false);
    const bool closed = IsClosed();
    bool firstRun = true;
    bool fittedAny = false;
    auto pos = [this](qint32 v) { return verts.At(v).Pos(); };
    auto isLine = [this](qint32 p) { return !prims.At(p).IsBezier(); };

    qint32 i = 0;
    for (;;)
    {
        qint32 start = i;
        qint32 end = i;
        bool fitted = false;
        if (isLine(i))
        {
            // Forward: the lines after i that continue the contour, as far
            // as the chord from the run's first to its last point keeps every
            // point within the tolerance.
            QList<qint32> ahead;
            bool aheadEnded = false;
            auto growAhead = [&](qsizetype count)
            {
                while (!aheadEnded && ahead.size() < count)
                {
                    const qint32 last = ahead.isEmpty() ? i : ahead.last();
                    const qint32 curEnd = prims.At(last).end;
                    qint32 j = last + 1;
                    if (closed)
                        j %= n;
                    if (j == n || j == i || !isLine(j) || prims.At(j).start != curEnd ||
                        consumed[prims.At(j).end] || visited[j])
                        aheadEnded = true;
                    else
                        ahead.append(j);
                }
                return qsizetype(std::min(count, ahead.size()));
            };
            auto forwardPoints = [&](qsizetype count)
            {
                CurvePointList pts{pos(prims.At(i).start), pos(prims.At(i).end)};
                for (qsizetype t = 0; t < count; ++t)
                    pts.append(pos(prims.At(ahead.at(t)).end));
                return pts;
            };
            const qsizetype taken =
                LongestStraightRun(growAhead, [&](qsizetype count)
                                   { return MaxChordDeviation(forwardPoints(count)) <= tolerance; });
            end = taken > 0 ? ahead.at(taken - 1) : i;
            if (firstRun && closed)
            {
                // Backward across the path's start, the same way.
                const CurvePointList forward = forwardPoints(taken);
                QList<qint32> behind;
                bool behindEnded = false;
                auto growBehind = [&](qsizetype count)
                {
                    while (!behindEnded && behind.size() < count)
                    {
                        const qint32 first = behind.isEmpty() ? i : behind.last();
                        const qint32 k = (first - 1 + n) % n;
                        if (k == end || !isLine(k) || prims.At(k).end != prims.At(first).start)
                            behindEnded = true;
                        else
                            behind.append(k);
                    }
                    return qsizetype(std::min(count, behind.size()));
                };
                auto fits = [&](qsizetype count)
                {
                    CurvePointList pts;
                    pts.reserve(count + forward.size());
                    for (qsizetype t = count - 1; t >= 0; --t)
                        pts.append(pos(prims.At(behind.at(t)).start));
                    pts.append(forward);
                    return MaxChordDeviation(pts) <= tolerance;
                };
                const qsizetype back = LongestStraightRun(growBehind, fits);
                start = back > 0 ? behind.at(back - 1) : i;
            }
            if (end != start)
            {
                const qint32 firstV = prims.At(start).start;
                const qint32 lastV = prims.At(end).end;
                if (firstV == lastV)
                {
                    // A closed sliver thinner than the tolerance stays whole.
                    if (DebugLogEnabled)
                        qDebug("LineFit: How did we get here?");
                    end = start = i;
                }
                else
                {
                    // The run's own vertices, whatever their numbering.
                    for (qint32 p = start;; p = (p + 1) % n)
                    {
                        consumed[prims.At(p).start] = true;
                        visited[p] = true;
                        if (p == end)
                            break;
                    }
                    const qint32 s = out.Take(firstV);
                    const qint32 e = out.Take(lastV);
                    out.prims.append(PathPrim(PrimType_Line, s, e));
                    fitted = true;
                    fittedAny = true;
                }
            }
        }
        firstRun = false;
        if (!fitted)
        {
            const PathPrim& prim = prims.At(i);
            bool addedStart = false;
            bool addedEnd = false;
            const qint32 s = out.Take(prim.start, &addedStart);
            const qint32 e = out.Take(prim.end, &addedEnd);
            out.prims.append(PathPrim(prim.type, s, e));
            if (addedStart || addedEnd)
                consumed[prim.start] = true;
            visited[i] = true;
        }
        i = end != start ? (end + 1) % n : (i + 1) % n;
        // Every primitive is visited once: a contour that shares a start
        // vertex with an earlier one still comes through whole.
        if (visited[i])
            break;
    }

    if (fittedAny)
        out.Commit(*this);
    return straightened || fittedAny;
}
