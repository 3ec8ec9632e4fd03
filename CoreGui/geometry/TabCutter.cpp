#include "CoreGui/geometry/TabCutter.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/geometry/SpatialQuery.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QDebug>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
enum RunKind : int
{
    RunCut = 0,
    RunGap = 1,   // laser off
    RunPulse = 2, // laser on inside a tab
};

struct Run
{
    int kind = RunCut;
    double length = 0.0;
};

// A run that has ended closer than this to a primitive's end counts as ended
// there, so no sliver of it reaches the next primitive; runs no longer than
// this are rounding left-overs and are not made at all.
constexpr double RunEndEpsilon = 1e-6;
// More runs than this in one stretch or path means lengths far below what a
// laser can resolve; such input is refused instead of hanging.
constexpr double MaxRuns = 1e6;

// Negative lengths would make the emission cut backwards from the current
// point; such runs, and empty ones, are left out.
void PushRun(QList<Run>& runs, int kind, double length)
{
    if (length > RunEndEpsilon)
        runs.append(Run{kind, length});
}

void PushTabStretch(QList<Run>& runs, double length, bool pulsed, double onLength, double offLength)
{
    if (!pulsed)
    {
        PushRun(runs, RunGap, length);
        return;
    }
    if (length <= 0.0)
        return;
    if (length / (onLength + offLength) * 2.0 > MaxRuns)
    {
        qWarning() << "Tab pulses too short for a tab of" << length << "mm; the tab is left uncut";
        PushRun(runs, RunGap, length);
        return;
    }
    // Off and on alternate, starting off; the last run takes what is left.
    // The first off run is capped at the stretch, so the pulses never reach
    // past the tab.
    double left = length;
    int kind = RunGap;
    double step = std::min(offLength, left);
    for (;;)
    {
        PushRun(runs, kind, step);
        left -= step;
        kind = kind == RunGap ? RunPulse : RunGap;
        const double next = kind == RunGap ? offLength : onLength;
        if (left <= next + RunEndEpsilon)
        {
            PushRun(runs, kind, left);
            return;
        }
        step = next;
    }
}

PathVertex EmittedVertex(const Point2& p, float power)
{
    return PathVertex(p, Point2(power, 0.0f), Point2(power, 0.0f), false);
}

// A line from p to q; it starts at the path's last vertex when that sits
// exactly at p.
void EmitLine(PathShape& out, const Point2& p, const Point2& q, float power)
{
    if (out.verts.IsEmpty() || out.verts.list.constLast().Pos() != p)
        out.verts.Append(EmittedVertex(p, power));
    const qint32 start = qint32(out.verts.Count() - 1);
    out.verts.Append(EmittedVertex(q, power));
    out.prims.Append(PathPrim(PrimType_Line, start, qint32(out.verts.Count() - 1)));
}

// One primitive as the cutter sees it: its ends through the world transform
// and the power factor carried in the end vertex's out-handle.
struct WorldPrim
{
    Point2 a;
    Point2 b;
    double length = 0.0;
    float power = 0.0f;
};

QList<WorldPrim> WorldPrims(const PathShape& path)
{
    const XForm w = path.GetWorldTransform();
    QList<WorldPrim> out;
    out.reserve(path.PrimCount());
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        const PathPrim& prim = path.Prim(i);
        const PathVertex& end = path.Vertex(prim.end);
        WorldPrim wp;
        wp.a = w.Map(path.Vertex(prim.start).Pos());
        wp.b = w.Map(end.Pos());
        wp.length = double((wp.b - wp.a).Length());
        wp.power = end.outX;
        out.append(wp);
    }
    return out;
}

// The outline changed: its closed tests and bounds are recomputed on read.
void MarkOutlineChanged(PathShape& path)
{
    path.SetDirty(Shape::ClosedStale | Shape::ClosedByPositionStale | Shape::BoundsStale |
                  Shape::ControlBoundsStale);
}

// A new result path with the source's base state and output annotations.
// Its geometry is in world coordinates, so its own transform is the identity.
// The base state brings the source's bounds along; they are marked stale, as
// the result's own geometry is still to come.
PathShape* NewResult(const PathShape& source)
{
    auto* r = new PathShape();
    r->CopyBaseFrom(source);
    if (!r->transform.IsIdentity())
    {
        r->transform = XForm();
        r->SetDirty(Shape::InverseStale);
    }
    constexpr quint8 kept = PathShape::ScanPath | PathShape::OddDepth | PathShape::Hole;
    r->outputFlags = quint8(source.outputFlags & kept);
    r->scanAngle = source.scanAngle;
    r->auxIndex = source.auxIndex;
    MarkOutlineChanged(*r);
    return r;
}

// The whole path as lines, for input that cannot be perforated.
void EmitWhole(PathShape& r, const QList<WorldPrim>& prims)
{
    for (const WorldPrim& p : prims)
        if (p.length > 0.0)
            EmitLine(r, p.a, p.b, p.power);
}
} // namespace

QList<float> ComputeTabGaps(PathShape& path, float tabSize)
{
    const XForm w = path.GetWorldTransform();
    SpatialQuery index(64);
    index.Build(QList<Shape*>{&path}, SpatialQuery::KindPrimitives);
    const float radius = OutputTolerance() * 0.5f + tabSize * 0.5f;

    // Per primitive, the parameters of the tabs found on it.
    QMap<qint32, QList<float>> found;
    SpatialQueryEntrySet candidates;
    const QList<Point2> tabs = path.CollectTabs(false, false);
    for (const Point2& tab : tabs)
    {
        const Point2 q = w.Map(tab);
        index.Query(q, radius, candidates);
        // Sorted, so that ties between primitives always go the same way.
        QList<qint32> order;
        order.reserve(candidates.size());
        for (const SpatialQueryEntry& e : candidates)
            if (e.path == &path)
                order.append(e.index);
        std::sort(order.begin(), order.end());

        float best = tabSize;
        qint32 bestPrim = -1;
        float bestT = 0.0f;
        for (qint32 i : order)
        {
            const PathPrim& prim = path.prims.At(i);
            const Point2 a = path.verts.At(prim.start).Pos();
            const Point2 b = path.verts.At(prim.end).Pos();
            if (a == b)
                continue;
            float t = 0.0f;
            const float d = DistanceToLine(q, a, b, &t);
            if (d <= best && t >= -0.05f && t <= 1.05f)
            {
                best = d;
                bestPrim = i;
                bestT = t;
            }
        }
        if (bestPrim >= 0)
            found[bestPrim].append(bestT);
    }

    QList<float> gaps;
    const float half = tabSize * 0.5f;
    float acc = 0.0f;
    for (qsizetype i = 0; i < path.prims.Count(); ++i)
    {
        const PathPrim& prim = path.prims.At(i);
        const float len = (path.verts.At(prim.end).Pos() - path.verts.At(prim.start).Pos()).Length();
        auto it = found.find(qint32(i));
        if (it == found.end())
        {
            acc += len;
            continue;
        }
        QList<float>& ts = it.value();
        std::sort(ts.begin(), ts.end());
        gaps.append(acc + ts.first() * len - half);
        for (qsizetype k = 1; k < ts.size(); ++k)
            gaps.append(ts[k] * len - ts[k - 1] * len - tabSize);
        acc = (1.0f - ts.last()) * len - half;
    }
    gaps.append(acc);
    return gaps;
}

QList<PathShape*> SplitAtTabs(PathShape& path, float tabSize, float tabCutPower, float pulseWidth)
{
    QList<PathShape*> pieces;

    // A percentage or a fraction; more than full power is full power.
    double power = tabCutPower > 1.0f ? double(tabCutPower) / 100.0 : double(tabCutPower);
    power = std::min(power, 1.0);
    double pw = pulseWidth;
    if (pw >= tabSize)
        pw *= 0.5;
    const bool pulsed = power > 0.0 && pw > 0.0;
    const double onLength = power * pw;
    const double offLength = pw - onLength;

    if (path.CollectTabs(false, false).isEmpty())
        return pieces;
    QList<float> gapsF = ComputeTabGaps(path, tabSize);
    if (gapsF.size() == 1)
        return pieces;
    QList<double> gaps;
    gaps.reserve(gapsF.size());
    for (float g : gapsF)
        gaps.append(double(g));

    // A tab across the start of a closed path covers its end as well.
    const bool closed = path.IsClosedByPosition();
    double carry = 0.0;
    if (gaps.first() < 0.0)
    {
        if (gaps.size() >= 2 && closed)
            gaps.last() += gaps.first();
        carry = gaps.first() + double(tabSize);
        gaps.removeFirst();
    }
    else if (gaps.size() >= 2 && closed && gaps.last() < 0.0)
    {
        const double x = gaps.takeLast();
        gaps.first() += x;
        gaps.prepend(x);
    }

    QList<Run> runs;
    if (carry > 0.0)
        PushTabStretch(runs, carry, pulsed, onLength, offLength);
    for (qsizetype i = 0; i < gaps.size(); ++i)
    {
        const bool last = i == gaps.size() - 1;
        const double g = gaps[i];
        if (g >= 0.0)
        {
            PushRun(runs, RunCut, g);
            if (!last)
                PushTabStretch(runs, tabSize, pulsed, onLength, offLength);
        }
        else if (!last)
        {
            PushTabStretch(runs, i == 0 ? -g : g + double(tabSize), pulsed, onLength, offLength);
        }
    }
    if (runs.isEmpty())
        return pieces;

    const QList<WorldPrim> wprims = WorldPrims(path);
    qsizetype lastUsable = -1;
    for (qsizetype i = 0; i < wprims.size(); ++i)
        if (wprims[i].length > 0.0)
            lastUsable = i;

    qsizetype run = 0;
    double remainder = runs[0].length;
    auto newPiece = [&](int kind)
    {
        auto* p = new PathShape();
        p->pieceFlag = kind != RunCut;
        return p;
    };
    std::unique_ptr<PathShape> piece(newPiece(runs[0].kind));
    // Closes the current piece; false when that was the last run.
    auto closePiece = [&]()
    {
        pieces.append(piece.release());
        if (++run >= runs.size())
            return false;
        remainder = runs[run].length;
        piece.reset(newPiece(runs[run].kind));
        return true;
    };

    for (qsizetype i = 0; i < wprims.size(); ++i)
    {
        const WorldPrim& p = wprims[i];
        if (p.length <= 0.0)
            continue;
        Point2 current = p.a;
        double used = 0.0;
        while (remainder < p.length - used - RunEndEpsilon)
        {
            used += remainder;
            const Point2 split = Point2::Lerp(p.a, p.b, float(used / p.length));
            if (runs[run].kind != RunGap)
                EmitLine(*piece, current, split, p.power);
            current = split;
            if (!closePiece())
                return pieces;
        }
        remainder -= p.length - used;
        if (runs[run].kind != RunGap && current != p.b)
            EmitLine(*piece, current, p.b, p.power);
        const bool lastRunAtEnd = run == runs.size() - 1 && i == lastUsable;
        if (remainder <= RunEndEpsilon || lastRunAtEnd)
        {
            if (!closePiece())
                return pieces;
        }
    }
    // A run still open when the path ends is dropped.
    return pieces;
}

PathShape* CutAtTabs(PathShape& path, float tabSize, float tabCutPower, float pulseWidth)
{
    const QList<PathShape*> pieces = SplitAtTabs(path, tabSize, tabCutPower, pulseWidth);
    PathShape* r = NewResult(path);
    for (PathShape* piece : pieces)
    {
        r->Append(*piece);
        delete piece;
    }
    return r;
}

PathShape* CutAtTabsAndPerforate(PathShape& path, float tabSize, float tabCutPower, float pulseWidth,
                                 float mark, float skip)
{
    const QList<PathShape*> pieces = SplitAtTabs(path, tabSize, tabCutPower, pulseWidth);
    PathShape* r = NewResult(path);
    for (PathShape* piece : pieces)
    {
        if (!piece->pieceFlag)
        {
            std::unique_ptr<PathShape> perforated(Perforate(*piece, mark, skip));
            r->Append(*perforated);
        }
        else
        {
            r->Append(*piece);
        }
        delete piece;
    }
    return r;
}

PathShape* Perforate(PathShape& path, float mark, float skip)
{
    PathShape* r = NewResult(path);
    const QList<WorldPrim> wprims = WorldPrims(path);

    if (!(std::isfinite(mark) && std::isfinite(skip) && mark > 0.0f && skip > 0.0f))
    {
        qWarning() << "Perforate: mark" << mark << "and skip" << skip << "must be above 0; path kept whole";
        EmitWhole(*r, wprims);
        return r;
    }
    double total = 0.0;
    for (const WorldPrim& p : wprims)
        total += p.length;
    if (total / double(std::min(mark, skip)) > MaxRuns)
    {
        qWarning() << "Perforate: mark" << mark << "and skip" << skip << "too short for" << total
                   << "mm; path kept whole";
        EmitWhole(*r, wprims);
        return r;
    }

    bool marking = true;
    double remainder = mark;
    if (!IsAtLeastLength(path, mark + skip) && IsAtLeastLength(path, 2.0f * skip))
    {
        marking = false;
        remainder = skip;
    }

    for (const WorldPrim& p : wprims)
    {
        if (p.length <= 0.0)
            continue;
        Point2 current = p.a;
        double used = 0.0;
        // A run that ends inside the primitive, or on its end, hands over to
        // the next one there.
        while (remainder <= p.length - used + RunEndEpsilon)
        {
            used = std::min(used + remainder, p.length);
            const Point2 split = used >= p.length ? p.b : Point2::Lerp(p.a, p.b, float(used / p.length));
            if (marking && split != current)
                EmitLine(*r, current, split, p.power);
            current = split;
            marking = !marking;
            remainder = marking ? mark : skip;
            if (used >= p.length)
                break;
        }
        if (used < p.length)
        {
            remainder -= p.length - used;
            if (marking && current != p.b)
                EmitLine(*r, current, p.b, p.power);
        }
    }
    return r;
}

bool IsAtLeastLength(const PathShape& path, float length)
{
    const XForm w = path.GetWorldTransform();
    double sum = 0.0;
    for (qsizetype i = 0; i < path.prims.Count(); ++i)
    {
        const PathPrim& prim = path.prims.At(i);
        sum +=
            double((w.Map(path.verts.At(prim.end).Pos()) - w.Map(path.verts.At(prim.start).Pos())).Length());
        if (sum >= double(length))
            return true;
    }
    return false;
}

bool PerforationLengths(const CutSubLayer& sub, float& mark, float& skip)
{
    if (sub.perforate && sub.perfLen > 0.0f && sub.perfSkip > 0.0f)
    {
        mark = sub.perfLen;
        skip = sub.perfSkip;
        return true;
    }
    if (sub.dotMode && sub.dotSpacing > 0.0f)
    {
        constexpr float dot = 0.05f;
        if (sub.dotSpacing > dot)
        {
            mark = dot;
            skip = sub.dotSpacing - dot;
        }
        else
        {
            mark = skip = sub.dotSpacing * 0.5f;
        }
        return true;
    }
    return false;
}

bool CutOutputPathAtTabs(PathShape* path, float pulseWidth, bool applyTabs)
{
    if (!path || !path->layer || (path->outputFlags & PathShape::ScanPath))
        return false;
    CutSetting* layer = path->layer;
    if (layer->SubLayerCount() < 1)
        return false;
    const CutSubLayer& first = layer->SubLayersConst().first();
    if (first.type == CutType_Fill || first.type == CutType_OffsetFill || first.type == CutType_Image)
        return false;

    float mark = 0.0f;
    float skip = 0.0f;
    const bool perforate = PerforationLengths(first, mark, skip);
    std::unique_ptr<PathShape> result;
    if (applyTabs && !path->CollectTabs(false, false).isEmpty())
    {
        if (perforate)
            result.reset(
                CutAtTabsAndPerforate(*path, layer->tabSize, layer->tabCutPower, pulseWidth, mark, skip));
        else
            result.reset(CutAtTabs(*path, layer->tabSize, layer->tabCutPower, pulseWidth));
        // No tab on the path: it stays whole.
        if (result->verts.IsEmpty() || result->prims.IsEmpty())
            return false;
    }
    else if (perforate)
    {
        result.reset(Perforate(*path, mark, skip));
    }
    else
    {
        return false;
    }
    path->verts = result->verts;
    path->prims = result->prims;
    MarkOutlineChanged(*path);
    return true;
}
