#pragma once

// A shape's outline as painter points: its primitives mapped to device
// pixels, lines as their ends, curves subdivided to the display tolerance.
// The canvas, its fill preview, its retained outlines and printing all walk
// outlines here; they differ only in the options and in where the points go.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/Rect2.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <cmath>

struct OutlineWalkOptions
{
    // Curves whose control box misses this rectangle are not subdivided.
    Rect2 screen;
    // Subdivide curves; without, a curve goes straight to its end.
    bool curves = true;
    // Drop a line end closer than half a pixel (|dx| + |dy|) to the last point.
    bool mergeClose = true;
    // A curve that is not subdivided because it lies off screen ends the
    // polyline, which then starts again at its end.
    bool breakAtHiddenCurves = true;
    // Tell the sink the ends of each subdivided curve, and the closing
    // primitives (those whose end is not the vertex after their start).
    bool markCurves = false;
    bool markClosing = false;
};

namespace OutlineWalker
{
// QTransform::map's own arithmetic for affine transforms, without the call.
inline QPointF MapAffine(const QTransform& t, const QPointF& p)
{
    return QPointF(t.m11() * p.x() + t.m21() * p.y() + t.dx(), t.m12() * p.x() + t.m22() * p.y() + t.dy());
}

inline bool ValidPrim(const PathShape& path, const PathPrim& prim)
{
    return prim.start >= 0 && prim.end >= 0 && prim.start < path.VertexCount() && prim.end < path.VertexCount();
}

// Overlap or touch, with zero-width boxes allowed (a straight cubic).
inline bool ControlBoxMeets(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d,
                            const Rect2& screen)
{
    const double x0 = std::min({a.x(), b.x(), c.x(), d.x()});
    const double x1 = std::max({a.x(), b.x(), c.x(), d.x()});
    const double y0 = std::min({a.y(), b.y(), c.y(), d.y()});
    const double y1 = std::max({a.y(), b.y(), c.y(), d.y()});
    return x0 <= double(screen.Right()) && x1 >= double(screen.x) && y0 <= double(screen.Top()) &&
           y1 >= double(screen.y);
}

// The inner points of a cubic, by halving until each piece lies within the
// tolerance (squared, in pixels) of its chord; the caller adds p3.
template <typename Add>
void FlattenCubic(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, double toleranceSq,
                  int depth, Add&& add)
{
    const QPointF p01 = (p0 + p1) * 0.5;
    const QPointF p12 = (p1 + p2) * 0.5;
    const QPointF p23 = (p2 + p3) * 0.5;
    const QPointF p012 = (p01 + p12) * 0.5;
    const QPointF p123 = (p12 + p23) * 0.5;
    const QPointF m = (p012 + p123) * 0.5;
    const QPointF off = m - (p0 + p3) * 0.5;
    const bool flat = off.x() * off.x() + off.y() * off.y() <= toleranceSq;
    const QPointF chord = p0 - p3;
    // A long chord is split once even when the curve hugs it.
    const bool forced = depth == 0 && chord.x() * chord.x() + chord.y() * chord.y() > 2.0 * toleranceSq;
    if (flat && !forced)
    {
        add(m);
        return;
    }
    if (depth >= 10)
        return;
    FlattenCubic(p0, p01, p012, m, toleranceSq, depth + 1, add);
    add(m);
    FlattenCubic(m, p123, p23, p3, toleranceSq, depth + 1, add);
}

// Scale steps per doubling of the scale: a curve kept for a step is drawn
// at most 2^(1/8) finer than the tolerance asks (about 4 % more points),
// and is kept through zooms within the step.
constexpr int kScaleStepsPerDoubling = 8;

// The largest stretch a transform of step `step` may have: 2^(step / 8).
inline double StepScale(int step)
{
    return std::exp2(double(step) / double(kScaleStepsPerDoubling));
}

// The scale step of an affine transform's stretch: the least k with
// StepScale(k) at or above its largest singular value. A curve flattened in
// the path's own coordinates to the screen tolerance divided by
// StepScale(k) stays within that tolerance on screen through every
// transform of step k or less, and the flattening splits at least wherever
// the screen's own would: it is kept across zooms until the step changes.
// False for a transform that stretches nothing or is not finite.
inline bool ScaleStep(const QTransform& t, int& step)
{
    const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
    const double sum = a * a + b * b + c * c + d * d;
    const double det = a * d - b * c;
    const double largestSq = 0.5 * (sum + std::sqrt(std::max(0.0, sum * sum - 4.0 * det * det)));
    const double largest = std::sqrt(largestSq);
    if (!(largest > 0.0) || !std::isfinite(largest))
        return false;
    const double steps = std::ceil(double(kScaleStepsPerDoubling) * std::log2(largest));
    if (!std::isfinite(steps) || std::fabs(steps) > 1e6)
        return false;
    int k = int(steps);
    // The logarithm may round across a step's edge.
    while (StepScale(k) < largest)
        ++k;
    while (StepScale(k - 1) >= largest)
        --k;
    step = k;
    return true;
}

// ScaleStep of the last transform asked, kept while the next ones stretch
// the same (shapes that differ only in where they lie).
class ScaleStepMemo
{
public:
    bool Step(const QTransform& t, int& step)
    {
        if (!m_known || t.m11() != m_a || t.m12() != m_b || t.m21() != m_c || t.m22() != m_d)
        {
            m_a = t.m11();
            m_b = t.m12();
            m_c = t.m21();
            m_d = t.m22();
            m_valid = ScaleStep(t, m_step);
            m_known = true;
        }
        step = m_step;
        return m_valid;
    }

private:
    double m_a = 0.0, m_b = 0.0, m_c = 0.0, m_d = 0.0;
    int m_step = 0;
    bool m_valid = false;
    bool m_known = false;
};

// The squared tolerance in path coordinates for curves of scale step `step`.
inline double StepToleranceSq(double toleranceSq, int step)
{
    const double scale = StepScale(step);
    return toleranceSq / (scale * scale);
}

// The inner points of curve `prim` of `path` in the path's own coordinates.
template <typename Add>
void FlattenInPath(const PathShape& path, const PathPrim& prim, double pathToleranceSq, Add&& add)
{
    const PathVertex& a = path.Vertex(prim.start);
    const PathVertex& b = path.Vertex(prim.end);
    FlattenCubic(a.Pos().ToQPointF(), a.OutHandle().ToQPointF(), b.InHandle().ToQPointF(), b.Pos().ToQPointF(),
                 pathToleranceSq, 0, add);
}

// Walks `path` through `t` into `sink`, which takes Start(p) (a polyline
// begins at p), Add(p) and Last() (the last point given), and, when the
// options ask, MarkCurve(start, end) and MarkClosing(a, b). `curve(index,
// q0, q1, q2, q3)` gives the sink the inner points of each curve to be
// subdivided, in device pixels.
template <typename Sink, typename Curve>
void Walk(const PathShape& path, const QTransform& t, const OutlineWalkOptions& o, Sink& sink, Curve&& curve)
{
    // Only affine transforms reach here; a projective one takes Qt's map.
    const bool affine = t.isAffine();
    auto map = [&](const Point2& p)
    {
        const QPointF q = p.ToQPointF();
        return affine ? MapAffine(t, q) : t.map(q);
    };
    qint32 previousEnd = -1;
    // The mapped end of the last primitive: the next one's start.
    QPointF previousEndPoint;
    const qsizetype count = path.PrimCount();
    for (qsizetype i = 0; i < count; ++i)
    {
        const PathPrim& prim = path.Prim(i);
        if (!ValidPrim(path, prim))
            continue;
        const PathVertex& a = path.Vertex(prim.start);
        const PathVertex& b = path.Vertex(prim.end);
        const bool joined = prim.start == previousEnd;
        const QPointF start = joined ? previousEndPoint : map(a.Pos());
        const QPointF end = map(b.Pos());
        previousEndPoint = end;
        if (!joined)
            sink.Start(start);
        if (prim.IsBezier() && o.curves)
        {
            const QPointF q1 = map(a.OutHandle());
            const QPointF q2 = map(b.InHandle());
            if (ControlBoxMeets(start, q1, q2, end, o.screen))
            {
                curve(i, start, q1, q2, end);
                sink.Add(end);
                if (o.markCurves)
                    sink.MarkCurve(start, end);
            }
            else if (o.breakAtHiddenCurves)
            {
                sink.Start(end);
            }
            else
            {
                sink.Add(end);
            }
        }
        else if (prim.IsBezier() || !o.mergeClose)
        {
            sink.Add(end);
        }
        else
        {
            const QPointF& last = sink.Last();
            if (std::fabs(end.x() - last.x()) + std::fabs(end.y() - last.y()) >= 0.5)
                sink.Add(end);
        }
        if (o.markClosing && prim.end != prim.start + 1)
            sink.MarkClosing(t.map(a.Pos().ToQPointF()), t.map(b.Pos().ToQPointF()));
        previousEnd = prim.end;
    }
}
} // namespace OutlineWalker
