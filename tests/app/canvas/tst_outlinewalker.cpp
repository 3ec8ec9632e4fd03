// The one walk of a path into painter points against the three walks it
// replaced, kept here as they were written (the canvas's outlines with
// level of detail, its fill-preview contours, and printing): the same
// points, bit for bit, over random paths of lines and curves, broken and
// closing primitives, transforms and screens. And the scale steps of the
// canvas's kept curves: flattened in path coordinates, they refine the
// screen's flattening.

#include "CoreGui/document/PathShape.h"
#include "app/canvas/OutlineWalker.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using Polylines = std::vector<std::vector<QPointF>>;

// --- the earlier walks ---

QRectF OldBoxOf(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    // A cubic Bezier lies within the hull of its four control points, so this box may be larger
    // than the curve but cannot miss a part of it.
    const double x0 = std::min({a.x(), b.x(), c.x(), d.x()});
    const double x1 = std::max({a.x(), b.x(), c.x(), d.x()});
    const double y0 = std::min({a.y(), b.y(), c.y(), d.y()});
    const double y1 = std::max({a.y(), b.y(), c.y(), d.y()});
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// The comparisons are inclusive, so a box that only touches the screen meets it, and so does one
// of zero height from a level curve, which QRectF::intersects would refuse. The box's top() is its
// smallest y, while screen.Top() is used as the largest.
bool OldMeets(const QRectF& box, const Rect2& screen)
{
    return box.left() <= double(screen.Right()) && box.right() >= double(screen.x) &&
           box.top() <= double(screen.Top()) && box.bottom() >= double(screen.y);
}

// Written for row vectors: m21 carries y into x and m12 carries x into y. The order of the terms
// matters, as another order can round differently and the results are compared by their bytes.
QPointF OldMapAffine(const QTransform& t, const QPointF& p)
{
    return QPointF(t.m11() * p.x() + t.m21() * p.y() + t.dx(), t.m12() * p.x() + t.m22() * p.y() + t.dy());
}

// Must hold before either index goes to path->Vertex. Negative indices and those at or past the
// vertex count both fail.
bool OldValid(const PathShape* path, const PathPrim& prim)
{
    return prim.start >= 0 && prim.end >= 0 && prim.start < path->VertexCount() && prim.end < path->VertexCount();
}

// Collects the points of one polyline in `points` and moves finished ones to `out`. `last` is a
// copy that outlives Flush, so the half-pixel rule can still compare against it once the points
// are gone.
struct OldBuffer
{
    Polylines out;
    std::vector<QPointF> points;
    QPointF last;
    void Append(const QPointF& p)
    {
        points.push_back(p);
        last = p;
    }
    // A run of a single point draws nothing and is dropped, for instance the end of a hidden curve
    // that nothing follows. The points are cleared either way.
    void Flush()
    {
        if (points.size() >= 2)
            out.push_back(points);
        points.clear();
    }
    // Splits the curve at its middle by de Casteljau's construction and appends only inner points,
    // so callers add p0 and p3 themselves. T is a squared distance. The left half, m and the right
    // half go out in that order, which keeps the points in sequence along the curve.
    void Flatten(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, int depth, double T)
    {
        const QPointF p01 = (p0 + p1) * 0.5;
        const QPointF p12 = (p1 + p2) * 0.5;
        const QPointF p23 = (p2 + p3) * 0.5;
        const QPointF p012 = (p01 + p12) * 0.5;
        const QPointF p123 = (p12 + p23) * 0.5;
        const QPointF m = (p012 + p123) * 0.5;
        // The distance from the curve's middle to the chord's middle. For (0,0), (0,4), (8,4),
        // (8,0), m is (4,3) and the chord's middle (4,0), so the square is 9: flat for T = 9,
        // split for T = 1.
        const QPointF off = m - (p0 + p3) * 0.5;
        const bool flat = off.x() * off.x() + off.y() * off.y() <= T;
        const QPointF chord = p0 - p3;
        // An S-shaped curve can pass through its chord's middle and look flat: (0,0), (0,6),
        // (6,-6), (6,0) gives off = (0,0). With T = 1 its squared chord of 36 exceeds 2, so it is
        // split once anyway. Deeper pieces go by flatness alone.
        const bool forced = depth == 0 && chord.x() * chord.x() + chord.y() * chord.y() > 2.0 * T;
        if (flat && !forced)
        {
            // A flat piece still gives its middle, so even a nearly straight curve has one inner
            // point.
            Append(m);
            return;
        }
        // Bounds the recursion. A piece still not flat at depth 10 adds nothing, while a flat one
        // at that depth has already added its middle above. Coordinates that are not numbers fail
        // the flatness test and stop here too.
        if (depth >= 10)
            return;
        Flatten(p0, p01, p012, m, depth + 1, T);
        Append(m);
        Flatten(m, p123, p23, p3, depth + 1, T);
    }
};

// The canvas's outline.
Polylines OldScreen(const PathShape* path, const QTransform& t, const Rect2& screen, bool curves, double T)
{
    OldBuffer b;
    // An affine transform needs no division by w, so points go through the short formula. Anything
    // else, such as a perspective, goes through QTransform::map.
    const bool affine = t.isAffine();
    auto map = [&](const QPointF& p) { return affine ? OldMapAffine(t, p) : t.map(p); };
    // No valid primitive starts at -1, so the first one that passes the check opens a polyline.
    qint32 previousEnd = -1;
    QPointF previousEndPoint;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        // Skipping leaves previousEnd alone, so the valid primitives on either side of a broken
        // one can still join.
        if (!OldValid(path, prim))
            continue;
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& v = path->Vertex(prim.end);
        const bool joined = prim.start == previousEnd;
        const QPointF start = joined ? previousEndPoint : map(a.Pos().ToQPointF());
        const QPointF end = map(v.Pos().ToQPointF());
        // Kept even when the half-pixel rule drops the end below, so the next primitive starts
        // from the true vertex and not from the last point drawn.
        previousEndPoint = end;
        if (!joined)
        {
            b.Flush();
            b.Append(start);
        }
        if (prim.IsBezier() && curves)
        {
            const QPointF q1 = map(a.OutHandle().ToQPointF());
            const QPointF q2 = map(v.InHandle().ToQPointF());
            if (OldMeets(OldBoxOf(start, q1, q2, end), screen))
            {
                b.Flatten(start, q1, q2, end, 0, T);
                b.Append(end);
            }
            else
            {
                // A hidden curve ends the polyline, and the next one begins at the curve's end.
                // Without the break a straight chord would join the two ends and could cross the
                // screen, though the curve itself does not.
                b.Flush();
                b.Append(end);
            }
        }
        else if (prim.IsBezier())
        {
            // With curves off a curve is a straight line to its end, but it is not subject to the
            // half-pixel rule that lines follow.
            b.Append(end);
        }
        else if (std::fabs(end.x() - b.last.x()) + std::fabs(end.y() - b.last.y()) >= 0.5)
        {
            // Measured from the last point kept, not from the primitive's start, so short steps
            // add up: line ends at 0.2, 0.4 and 0.6 pixels along x drop the first two and keep the
            // third.
            b.Append(end);
        }
        previousEnd = prim.end;
    }
    b.Flush();
    return b.out;
}

// The fill preview's contours: each begins with its moveTo point.
Polylines OldFill(const PathShape* path, const QTransform& t, const Rect2& screen, bool curves, double T)
{
    // The buffer holds only the points after a contour's first, which goes straight into
    // `contours`. Contours of a single point therefore stay in the result, unlike in OldScreen.
    OldBuffer b;
    Polylines contours;
    auto flush = [&]
    {
        // The first call comes before any contour exists, but the buffer is still empty then, so
        // no points are lost.
        if (!contours.empty())
            contours.back().insert(contours.back().end(), b.points.begin(), b.points.end());
        b.points.clear();
    };
    qint32 previousEnd = -1;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        if (!OldValid(path, prim))
            continue;
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& v = path->Vertex(prim.end);
        if (prim.start != previousEnd)
        {
            // Has to run before the new contour is pushed, or the old contour's points would be
            // added to the new one.
            flush();
            b.last = t.map(a.Pos().ToQPointF());
            contours.push_back({b.last});
        }
        if (prim.IsBezier() && curves)
        {
            const QPointF q0 = t.map(a.Pos().ToQPointF());
            const QPointF q1 = t.map(a.OutHandle().ToQPointF());
            const QPointF q2 = t.map(v.InHandle().ToQPointF());
            const QPointF q3 = t.map(v.Pos().ToQPointF());
            // A hidden curve loses only its inner points. Its end is still appended, so the
            // contour stays in one piece.
            if (OldMeets(OldBoxOf(q0, q1, q2, q3), screen))
                b.Flatten(q0, q1, q2, q3, 0, T);
            b.Append(q3);
        }
        else if (prim.IsBezier())
        {
            b.Append(t.map(v.Pos().ToQPointF()));
        }
        else
        {
            const QPointF e = t.map(v.Pos().ToQPointF());
            // The same rule as for the canvas. Here b.last may be the contour's first point, which
            // was set without Append.
            if (std::fabs(e.x() - b.last.x()) + std::fabs(e.y() - b.last.y()) >= 0.5)
                b.Append(e);
        }
        previousEnd = prim.end;
    }
    flush();
    return contours;
}

// Printing.
Polylines OldPrint(const PathShape* path, const QTransform& t, const Rect2& screen, double T)
{
    // There is no half-pixel rule and no switch for curves here: each valid primitive adds its
    // end, however short it is.
    OldBuffer b;
    qint32 previousEnd = -1;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        if (!OldValid(path, prim))
            continue;
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& v = path->Vertex(prim.end);
        if (prim.start != previousEnd)
        {
            b.Flush();
            b.Append(t.map(a.Pos().ToQPointF()));
        }
        const QPointF q3 = t.map(v.Pos().ToQPointF());
        if (prim.IsBezier())
        {
            const QPointF q0 = t.map(a.Pos().ToQPointF());
            const QPointF q1 = t.map(a.OutHandle().ToQPointF());
            const QPointF q2 = t.map(v.InHandle().ToQPointF());
            // A curve off the page becomes its chord, since q3 is appended below in either case
            // and the polyline is not broken.
            if (OldMeets(OldBoxOf(q0, q1, q2, q3), screen))
                b.Flatten(q0, q1, q2, q3, 0, T);
        }
        b.Append(q3);
        previousEnd = prim.end;
    }
    b.Flush();
    return b.out;
}

// --- the one walk, into polylines or contours ---

struct PolylineSink
{
    // The counterpart of OldBuffer for the new walk. The two Mark functions are empty because the
    // earlier walks have nothing to compare with what they report.
    Polylines out;
    std::vector<QPointF> points;
    QPointF last;
    void Flush()
    {
        if (points.size() >= 2)
            out.push_back(points);
        points.clear();
    }
    // Finishes the polyline before, so the very last one stays in `points` until someone calls
    // Flush, as NewWalk does after the walk.
    void Start(const QPointF& p)
    {
        Flush();
        Add(p);
    }
    void Add(const QPointF& p)
    {
        points.push_back(p);
        last = p;
    }
    // Refers to the sink's own copy and not into `points`, so clearing or growing the vector does
    // not invalidate it.
    const QPointF& Last() const { return last; }
    void MarkCurve(const QPointF&, const QPointF&) {}
    void MarkClosing(const QPointF&, const QPointF&) {}
};

// Each Start opens a contour holding its first point, and each Add extends the newest one. There
// is nothing to flush at the end. Start must come before the first Add, because out.back() needs a
// contour.
struct ContourSink
{
    Polylines out;
    QPointF last;
    void Start(const QPointF& p)
    {
        out.push_back({p});
        last = p;
    }
    void Add(const QPointF& p)
    {
        out.back().push_back(p);
        last = p;
    }
    const QPointF& Last() const { return last; }
    void MarkCurve(const QPointF&, const QPointF&) {}
    void MarkClosing(const QPointF&, const QPointF&) {}
};

enum Walk
{
    Screen,
    Fill,
    Print,
};

// Sets the one walk's options to match the earlier walk of the same kind and returns the result in
// the same form, so the two can be compared index by index.
Polylines NewWalk(Walk kind, const PathShape* path, const QTransform& t, const Rect2& screen, bool curves, double T)
{
    OutlineWalkOptions o;
    o.screen = screen;
    // OldPrint has no switch for curves, so printing ignores the argument here as well.
    o.curves = kind == Print || curves;
    // Printing keeps line ends closer than half a pixel, and the other two drop them.
    o.mergeClose = kind != Print;
    // Only OldScreen breaks its polyline at a hidden curve. The fill and printing go on to the
    // curve's end.
    o.breakAtHiddenCurves = kind == Screen;
    // Generic because the two sinks are unrelated types. Depth starts at 0, as in the earlier
    // walks, so the forced first split applies.
    auto run = [&](auto& sink)
    {
        OutlineWalker::Walk(*path, t, o, sink,
                            [&](qsizetype, const QPointF& q0, const QPointF& q1, const QPointF& q2, const QPointF& q3)
                            { OutlineWalker::FlattenCubic(q0, q1, q2, q3, T, 0, [&](const QPointF& p) { sink.Add(p); }); });
    };
    if (kind == Fill)
    {
        ContourSink sink;
        run(sink);
        return sink.out;
    }
    PolylineSink sink;
    run(sink);
    // Without this the last polyline would be missing from the result.
    sink.Flush();
    return sink.out;
}

// A path of random contours of lines and curves, some primitives pointing
// past the vertices and some closing their contour.
PathShape* RandomPath(QRandomGenerator& random, float reach)
{
    // The caller owns the path, and the tests put it into a unique_ptr. Coordinates lie around
    // zero, within half of `reach` on each side: from -100 to 100 for a reach of 200.
    auto* path = new PathShape;
    auto coordinate = [&] { return float((random.generateDouble() - 0.5) * double(reach)); };
    const int contours = 1 + int(random.bounded(4));
    for (int c = 0; c < contours; ++c)
    {
        // Primitives index the vertices of the whole path, so each contour counts from its own
        // first vertex.
        const qint32 first = qint32(path->VertexCount());
        const int n = 2 + int(random.bounded(12));
        for (int i = 0; i < n; ++i)
        {
            const Point2 p(coordinate(), coordinate());
            // Some vertices a hair from the last: the half-pixel rule.
            const Point2 q = i > 0 && random.bounded(5) == 0
                                 ? path->Vertex(path->VertexCount() - 1).Pos() + Point2(0.001f, 0.0f)
                                 : p;
            // Each handle lies up to 0.15 of `reach` from its vertex on each axis, 30 units for a
            // reach of 200.
            path->verts.Append(PathVertex(q, q + Point2(coordinate() * 0.3f, coordinate() * 0.3f),
                                          q + Point2(coordinate() * 0.3f, coordinate() * 0.3f)));
        }
        // Each primitive starts where the one before ended, so the walks see them as joined.
        for (int i = 0; i + 1 < n; ++i)
            path->prims.Append(PathPrim(random.bounded(2) ? PrimType_Bezier : PrimType_Line, first + i, first + i + 1));
        // Starts at the contour's last vertex and so continues the chain back to the first.
        if (random.bounded(2))
            path->prims.Append(PathPrim(PrimType_Bezier, first + n - 1, first));
        // The end is past the vertices whatever follows: at most three more contours of 13
        // vertices add 39, so the highest possible index is first + n + 38.
        if (random.bounded(6) == 0)
            path->prims.Append(PathPrim(PrimType_Line, first, first + n + 40));
    }
    return path;
}
} // namespace

// QTest columns go through Qt's meta-type system. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Walk)
Q_DECLARE_METATYPE(QTransform)

class TestOutlineWalker : public QObject
{
    Q_OBJECT

private slots:
    void sameAsTheWalksItReplaced_data()
    {
        QTest::addColumn<Walk>("kind");
        QTest::addColumn<bool>("curves");
        QTest::addColumn<quint32>("seed");
        // Fixed seeds make a failing row repeatable.
        QTest::newRow("canvas") << Screen << true << 1u;
        QTest::newRow("canvas, curves straight") << Screen << false << 2u;
        QTest::newRow("fill preview") << Fill << true << 3u;
        QTest::newRow("fill preview, curves straight") << Fill << false << 4u;
        QTest::newRow("printing") << Print << true << 5u;
    }
    void sameAsTheWalksItReplaced()
    {
        QFETCH(Walk, kind);
        QFETCH(bool, curves);
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        // One large screen, one narrow and one tiny, so that curves fall inside, cross an edge or
        // miss altogether.
        const Rect2 screens[] = {Rect2(0, 0, 640, 360), Rect2(100, 40, 30, 300), Rect2(-5, -5, 3, 3)};
        int points = 0;
        for (int round = 0; round < 400; ++round)
        {
            std::unique_ptr<PathShape> path(RandomPath(random, 200.0f));
            QTransform t;
            // The path's origin lands at x from 320 to 370 and y from 130 to 180, inside the large
            // screen.
            t.translate(320.0 + random.generateDouble() * 50.0, 180.0 - random.generateDouble() * 50.0);
            t.rotate(random.bounded(3) == 0 ? random.generateDouble() * 360.0 : 0.0);
            // At 0.05 a path 200 units wide covers about 10 pixels, where the half-pixel rule
            // drops many line ends. At 8 it covers 1600 and runs off the screens.
            const double s = 0.05 + random.generateDouble() * 8.0;
            t.scale(random.bounded(2) ? s : -s, -s);
            // A squared tolerance, between 0.01 and 1.21.
            const double T = std::pow(0.1 + random.generateDouble(), 2.0);
            for (const Rect2& screen : screens)
            {
                const Polylines expected = kind == Screen ? OldScreen(path.get(), t, screen, curves, T)
                                           : kind == Fill ? OldFill(path.get(), t, screen, curves, T)
                                                          : OldPrint(path.get(), t, screen, T);
                const Polylines got = NewWalk(kind, path.get(), t, screen, curves, T);
                // Checked before the loop, since a mismatch returns from the test and so keeps
                // expected[i] within range.
                QCOMPARE(got.size(), expected.size());
                for (size_t i = 0; i < got.size(); ++i)
                {
                    QCOMPARE(got[i].size(), expected[i].size());
                    for (size_t k = 0; k < got[i].size(); ++k)
                    {
                        // Bit for bit, not within a tolerance.
                        QVERIFY(std::memcmp(&got[i][k], &expected[i][k], sizeof(QPointF)) == 0);
                        ++points;
                    }
                }
            }
        }
        // Guards against a pass that compared next to nothing because the paths came out empty or
        // hidden.
        QVERIFY(points > 10000);
    }

    // The step is the least k with 2^(k/8) at or above the transform's
    // largest stretch (its largest singular value, worked out by hand per
    // row; k = 8 log2 of it, rounded up).
    void scaleStepOfATransform_data()
    {
        QTest::addColumn<QTransform>("t");
        QTest::addColumn<bool>("stepped");
        QTest::addColumn<int>("step");
        QTest::newRow("identity") << QTransform() << true << 0;
        QTest::newRow("translation only") << QTransform::fromTranslate(500, -300) << true << 0;
        // 8 log2 3 = 12.68, rounded up to 13.
        QTest::newRow("scale 3") << QTransform::fromScale(3, 3) << true << 13;
        // Exactly 16, so the rounding must not push it to 17. The next row, at 16.003, must go up.
        QTest::newRow("scale 4, on a step") << QTransform::fromScale(4, -4) << true << 16;
        QTest::newRow("scale 4.001") << QTransform::fromScale(4.001, 4.001) << true << 17;
        QTest::newRow("scale 2.05, y flipped") << QTransform::fromScale(2.05, -2.05) << true << 9;
        // 8 log2 0.75 = -3.32. Rounding up goes toward zero for scales below one, which gives -3
        // and not -4.
        QTest::newRow("scale 0.75") << QTransform::fromScale(0.75, 0.75) << true << -3;
        QTest::newRow("scale 0.5, on a step") << QTransform::fromScale(0.5, 0.5) << true << -8;
        // Step 3 stands for 2^(3/8) = 1.29684, which lies between this row and the next.
        QTest::newRow("scale 1.2968, below a step") << QTransform::fromScale(1.2968, 1.2968) << true << 3;
        QTest::newRow("scale 1.2969, above it") << QTransform::fromScale(1.2969, 1.2969) << true << 4;
        QTest::newRow("scale 0.001") << QTransform::fromScale(0.001, 0.001) << true << -79;
        QTest::newRow("scale 13000") << QTransform::fromScale(13000, -13000) << true << 110;
        // Only the larger axis counts.
        QTest::newRow("0.3 by 5") << QTransform::fromScale(0.3, 5) << true << 19;
        QTest::newRow("mirrored 9 by 1") << QTransform::fromScale(-9, 1) << true << 26;
        // A rotation stretches nothing: 2.5 rotated by 30 degrees.
        QTest::newRow("rotated 2.5") << QTransform(2.5 * std::cos(M_PI / 6), 2.5 * std::sin(M_PI / 6),
                                                   -2.5 * std::sin(M_PI / 6), 2.5 * std::cos(M_PI / 6), 7, 9)
                                     << true << 11;
        // Shear (1 1; 0 1): largest stretch the golden ratio, 1.618.
        QTest::newRow("shear") << QTransform(1, 0, 1, 1, 0, 0) << true << 6;
        // Shear (1 3; 0 1): largest stretch (3 + sqrt 13) / 2 = 3.303.
        QTest::newRow("steep shear") << QTransform(1, 0, 3, 1, 0, 0) << true << 14;
        // x' = 2x + 4y and y' = 0, so the stretch is sqrt(20) = 4.47 and 8 log2 of it 17.29. A
        // singular transform still has a step as long as it stretches something.
        QTest::newRow("collapsed to a line") << QTransform(2, 0, 4, 0, 0, 0) << true << 18;
        // A stretch of zero has no logarithm, so no step is expected. The 0 in the last column is
        // not compared.
        QTest::newRow("collapsed to a point") << QTransform(0, 0, 0, 0, 5, 5) << false << 0;
        QTest::newRow("not finite") << QTransform(qInf(), 0, 0, 1, 0, 0) << false << 0;
        QTest::newRow("not a number") << QTransform(qQNaN(), 0, 0, 1, 0, 0) << false << 0;
    }
    void scaleStepOfATransform()
    {
        QFETCH(QTransform, t);
        QFETCH(bool, stepped);
        QFETCH(int, step);
        // A value no row expects, so a call that returns true without setting the step fails.
        int got = 12345;
        QCOMPARE(OutlineWalker::ScaleStep(t, got), stepped);
        if (stepped)
            QCOMPARE(got, step);
    }

    // A curve flattened in its path's coordinates for the transform's step
    // and then mapped holds every point the screen's own flattening gives
    // (the one above, checked against the earlier walks), in order: it is
    // at least as fine everywhere, so it stays within the tolerance on
    // screen. Transforms from just above one step to just below the next.
    void curvesInPathCoordinatesRefineTheScreenOnes_data()
    {
        QTest::addColumn<double>("stretch");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("just above a step") << 4.01 << 1.0;
        QTest::newRow("just below the next") << 7.99 << 1.0;
        QTest::newRow("on a step") << 8.0 << 1.0;
        QTest::newRow("below one") << 0.3 << 1.0;
        QTest::newRow("fine tolerance") << 5.5 << 0.1;
        QTest::newRow("close up") << 900.0 << 0.5;
    }
    void curvesInPathCoordinatesRefineTheScreenOnes()
    {
        QFETCH(double, stretch);
        QFETCH(double, tolerance);
        QRandomGenerator random(quint32(stretch * 1000.0));
        const double T = tolerance * tolerance;
        int curves = 0;
        qint64 screenPoints = 0;
        qint64 pathPoints = 0;
        for (int round = 0; round < 300; ++round)
        {
            std::unique_ptr<PathShape> path(RandomPath(random, 40.0f));
            // Rotated, stretched unevenly, sometimes mirrored: the larger
            // axis is `stretch`.
            QTransform t;
            t.translate(300.0, 200.0);
            t.rotate(random.generateDouble() * 360.0);
            // QTransform applies the latest call first: scale, then rotate, then translate. The y
            // factor is 0.2 to 1 times the stretch, so x stays the larger axis, and neither
            // rotation nor mirroring changes that.
            t.scale(random.bounded(2) ? stretch : -stretch, -stretch * (0.2 + 0.8 * random.generateDouble()));
            int step = 0;
            QVERIFY(OutlineWalker::ScaleStep(t, step));
            // FlattenInPath measures before mapping, and the transform can enlarge a distance up
            // to `stretch` times, so the screen's squared tolerance has to be converted to path
            // units.
            const double pathT = OutlineWalker::StepToleranceSq(T, step);
            for (qsizetype i = 0; i < path->PrimCount(); ++i)
            {
                const PathPrim& prim = path->Prim(i);
                if (!prim.IsBezier() || !OldValid(path.get(), prim))
                    continue;
                const PathVertex& a = path->Vertex(prim.start);
                const PathVertex& b = path->Vertex(prim.end);
                OldBuffer screen;
                screen.Flatten(t.map(a.Pos().ToQPointF()), t.map(a.OutHandle().ToQPointF()),
                               t.map(b.InHandle().ToQPointF()), t.map(b.Pos().ToQPointF()), 0, T);
                std::vector<QPointF> mapped;
                // An affine map keeps midpoints, so splitting and then mapping gives the same
                // points as mapping and then splitting, apart from rounding.
                OutlineWalker::FlattenInPath(*path, prim, pathT,
                                             [&](const QPointF& p) { mapped.push_back(t.map(p)); });
                size_t k = 0;
                for (const QPointF& want : screen.points)
                {
                    // Allows for that rounding in proportion to the coordinates: about 5e-7 at
                    // (300, 200).
                    const double slack = 1e-9 * (1.0 + std::fabs(want.x()) + std::fabs(want.y()));
                    // Extra points of the finer curve are passed over. As k only moves forward, a
                    // point out of order is reported as missing.
                    while (k < mapped.size() && std::fabs(mapped[k].x() - want.x()) + std::fabs(mapped[k].y() - want.y()) > slack)
                        ++k;
                    QVERIFY2(k < mapped.size(), qPrintable(QStringLiteral("round %1, curve %2: (%3, %4) missing")
                                                                .arg(round)
                                                                .arg(i)
                                                                .arg(want.x())
                                                                .arg(want.y())));
                    // Moves past the match, so one mapped point cannot stand for two wanted ones.
                    ++k;
                }
                ++curves;
                screenPoints += qint64(screen.points.size());
                pathPoints += qint64(mapped.size());
            }
        }
        QVERIFY(curves > 1000);
        QVERIFY(screenPoints > 1000);
        // Finer, but not by much: the step is at most twice the stretch.
        QVERIFY2(pathPoints <= 2 * screenPoints + curves,
                 qPrintable(QStringLiteral("%1 against %2").arg(pathPoints).arg(screenPoints)));
    }

    // Under turns, mirrors and even scales the curves kept for a step are
    // no finer than the screen's own flattening asks, but for the step's
    // rounding: at most a tenth more points, just above a doubling of the
    // scale as anywhere else.
    void curvesInPathCoordinatesAreNoFinerThanAsked_data()
    {
        QTest::addColumn<double>("stretch");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("just above a doubling") << 4.01 << 1.0;
        QTest::newRow("just below the next") << 7.99 << 1.0;
        QTest::newRow("between") << 5.9 << 1.0;
        QTest::newRow("below one") << 0.51 << 1.0;
        QTest::newRow("fine tolerance") << 2.02 << 0.25;
        QTest::newRow("close up") << 1030.0 << 0.5;
    }
    void curvesInPathCoordinatesAreNoFinerThanAsked()
    {
        QFETCH(double, stretch);
        QFETCH(double, tolerance);
        QRandomGenerator random(quint32(stretch * 77.0));
        const double T = tolerance * tolerance;
        qint64 screenPoints = 0;
        qint64 pathPoints = 0;
        for (int round = 0; round < 300; ++round)
        {
            std::unique_ptr<PathShape> path(RandomPath(random, 40.0f));
            QTransform t;
            t.translate(300.0, 200.0);
            t.rotate(random.generateDouble() * 360.0);
            // Both axes have the same stretch, unlike in the test above, so no direction is
            // flattened more finely than it needs. What remains is the step's rounding: 4.01 goes
            // up to step 17, or 4.36.
            t.scale(random.bounded(2) ? stretch : -stretch, -stretch);
            int step = 0;
            QVERIFY(OutlineWalker::ScaleStep(t, step));
            const double pathT = OutlineWalker::StepToleranceSq(T, step);
            for (qsizetype i = 0; i < path->PrimCount(); ++i)
            {
                const PathPrim& prim = path->Prim(i);
                if (!prim.IsBezier() || !OldValid(path.get(), prim))
                    continue;
                const PathVertex& a = path->Vertex(prim.start);
                const PathVertex& b = path->Vertex(prim.end);
                OldBuffer screen;
                screen.Flatten(t.map(a.Pos().ToQPointF()), t.map(a.OutHandle().ToQPointF()),
                               t.map(b.InHandle().ToQPointF()), t.map(b.Pos().ToQPointF()), 0, T);
                qint64 kept = 0;
                OutlineWalker::FlattenInPath(*path, prim, pathT, [&](const QPointF&) { ++kept; });
                // The end point both add.
                screenPoints += qint64(screen.points.size()) + 1;
                pathPoints += kept + 1;
            }
        }
        QVERIFY(screenPoints > 5000);
        // Fewer points than the screen's own would mean that the kept curves are coarser
        // somewhere.
        QVERIFY2(pathPoints >= screenPoints, qPrintable(QStringLiteral("%1 against %2").arg(pathPoints).arg(screenPoints)));
        // Steps are a factor of 2^(1/8) = 1.09 apart, so a step exceeds the stretch by less than
        // that. Coarser steps would break this limit.
        QVERIFY2(double(pathPoints) <= 1.1 * double(screenPoints),
                 qPrintable(QStringLiteral("%1 against %2").arg(pathPoints).arg(screenPoints)));
    }
};

QTEST_MAIN(TestOutlineWalker)
#include "tst_outlinewalker.moc"
