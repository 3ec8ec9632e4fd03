/*
 * Checks where one primitive of a path crosses the outline of another shape, or other parts of its
 * own path. The cases with lines and cubics are compared with an independent reference that
 * samples both primitives as polylines and zooms in on each crossing. The remaining cases use
 * shapes whose crossings can be read off their coordinates, and cover gaps at open ends, shared
 * vertices, transforms and groups. Search() connects them all: it sets up a state, calls
 * IntersectPrimWithLeaf and returns the hits recorded for the one primitive asked for.
 */
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/geometry/PathTrim.h"
#include "CoreGui/geometry/PrimIntersection.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// A reference crossing; t is the position on the first curve, the one being searched.
struct Hit
{
    double t;
    double x, y;
};

// A primitive as four control points; a line has its handles at its thirds.
struct Curve
{
    double p[4][2];
    void At(double t, double& x, double& y) const
    {
        const double u = 1 - t;
        const double b[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
        x = y = 0;
        for (int i = 0; i < 4; ++i)
        {
            x += b[i] * p[i][0];
            y += b[i] * p[i][1];
        }
    }
};

// Solves a + s (b - a) = c + u (d - c) with cross products. For (0, 0) to (10, 10) against (0, 10)
// to (10, 0) the denominator is -200 and both s and u come out as 0.5. Parallel segments count as
// not crossing, even when they overlap. The limits 0 and 1 are included, so a crossing at a joint
// between two pieces is not lost, though it may be found twice.
bool SegmentsCross(const double* a, const double* b, const double* c, const double* d, double& s, double& u)
{
    const double rx = b[0] - a[0], ry = b[1] - a[1], qx = d[0] - c[0], qy = d[1] - c[1];
    const double denom = rx * qy - ry * qx;
    if (denom == 0)
        return false;
    const double wx = c[0] - a[0], wy = c[1] - a[1];
    s = (wx * qy - wy * qx) / denom;
    u = (wx * ry - wy * rx) / denom;
    return s >= 0 && s <= 1 && u >= 0 && u <= 1;
}

// The reference: both primitives sampled densely as polylines; each pair of
// crossing pieces is sampled again, more finely, around the crossing.
void SampledCrossings(const Curve& a, double a0, double a1, const Curve& b, double b0, double b1, int depth,
                      QList<Hit>& out)
{
    // The first pass cuts the full range into 600 pieces. Each further pass covers three pieces of
    // the one before and cuts them into 40, so at depth 4 a piece is about 5e-8 long in t.
    const int n = depth == 0 ? 600 : 40;
    // x and y alternate, so a pointer to one sample plus 2 is the next sample, as SegmentsCross is
    // given them below.
    QVector<double> pa(2 * (n + 1)), pb(2 * (n + 1));
    for (int i = 0; i <= n; ++i)
    {
        a.At(a0 + (a1 - a0) * i / n, pa[2 * i], pa[2 * i + 1]);
        b.At(b0 + (b1 - b0) * i / n, pb[2 * i], pb[2 * i + 1]);
    }
    for (int i = 0; i < n; ++i)
    {
        const double* s0 = &pa[2 * i];
        const double minX = std::min(s0[0], s0[2]), maxX = std::max(s0[0], s0[2]);
        const double minY = std::min(s0[1], s0[3]), maxY = std::max(s0[1], s0[3]);
        for (int j = 0; j < n; ++j)
        {
            const double* q0 = &pb[2 * j];
            // Skips pairs whose bounding boxes are apart, which is cheap and matters with 600 *
            // 600 pairs. Boxes that just touch go on to the exact test.
            if (std::max(q0[0], q0[2]) < minX || std::min(q0[0], q0[2]) > maxX ||
                std::max(q0[1], q0[3]) < minY || std::min(q0[1], q0[3]) > maxY)
                continue;
            double s = 0, u = 0;
            if (!SegmentsCross(s0, s0 + 2, q0, q0 + 2, s, u))
                continue;
            // Piece number plus the fraction within the piece, scaled back to the range of the
            // whole curve.
            const double ta = a0 + (a1 - a0) * (i + s) / n;
            if (depth == 4)
            {
                // Neighbouring pairs lead to overlapping ranges, so one crossing can arrive here
                // several times. Positions closer than 1e-7 are taken as the same one.
                bool known = false;
                for (const Hit& h : out)
                    known = known || std::fabs(h.t - ta) < 1e-7;
                if (!known)
                {
                    Hit h{ta, 0, 0};
                    a.At(ta, h.x, h.y);
                    out.append(h);
                }
                continue;
            }
            const double da = (a1 - a0) / n, db = (b1 - b0) / n;
            // Widens the range by one piece on both sides, clamped to 0 to 1. Finer sampling moves
            // the polylines slightly, and a crossing near a piece's end could otherwise slip out
            // of the range.
            SampledCrossings(a, std::max(0.0, a0 + da * (i - 1)), std::min(1.0, a0 + da * (i + 2)), b,
                             std::max(0.0, b0 + db * (j - 1)), std::min(1.0, b0 + db * (j + 2)), depth + 1,
                             out);
        }
    }
}

// Takes the same point lists as Prim(), so the reference and the searched path describe the same
// primitive: two points for a line, four for a cubic.
Curve CurveOf(const QList<Point2>& points)
{
    Curve c{};
    Point2 p[4];
    if (points.size() == 2)
        LineAsBezier(points[0], points[1], p);
    else
        for (int i = 0; i < 4; ++i)
            p[i] = points[i];
    for (int i = 0; i < 4; ++i)
    {
        c.p[i][0] = p[i].x;
        c.p[i][1] = p[i].y;
    }
    return c;
}

// A one-primitive path: a line from two points, a cubic from four.
PathShape* Prim(const QList<Point2>& points)
{
    if (points.size() == 2)
        return MakePolyline(points, false);
    // The order of a PathVertex is position, handle towards the next vertex, handle from the
    // previous one. The outer handles of the two ends are unused and sit on their vertices.
    auto* path = new PathShape;
    path->verts.Append(PathVertex(points[0], points[1], points[0]));
    path->verts.Append(PathVertex(points[3], points[3], points[2]));
    path->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
    return path;
}

// Reads x, y pairs two values at a time, so the number of values has to be even.
QList<Point2> Pts(std::initializer_list<float> xy)
{
    QList<Point2> points;
    for (auto it = xy.begin(); it != xy.end(); it += 2)
        points.append(Point2(*it, *(it + 1)));
    return points;
}

// Fills in by hand what the intersection code needs. The tolerance of 0.05 is what the gaps of
// 0.03 and 0.06 in the open-end cases are measured against.
ShapeEditState StateFor(PathShape* searched)
{
    ShapeEditState state;
    state.tolerance = 0.05f;
    state.shape = searched;
    state.path = searched;
    return state;
}

QList<PrimIntersection> Search(PathShape* searched, qint32 prim, Shape* candidate)
{
    ShapeEditState state = StateFor(searched);
    PrimIntersectionMap out;
    IntersectPrimWithLeaf(state, candidate, candidate, searched, prim, out);
    // The map is keyed by primitive index; value() gives an empty list when nothing was recorded
    // for it.
    return out.value(prim);
}
} // namespace

Q_DECLARE_METATYPE(QList<Point2>)

class TestPrimIntersection : public QObject
{
    Q_OBJECT

private slots:
    void crossingsAgreeWithSampling_data();
    void crossingsAgreeWithSampling();
    void openEndsShortOfTheLine_data();
    void openEndsShortOfTheLine();
    void ownNeighboursMeetOnlyAtTheirVertex();
    void ownCurvesTouchingAtTheirVertex();
    void outlinesAndGroupMembersAreSearched();
    void shapesWithoutOutlinesGiveNothing();
};

void TestPrimIntersection::crossingsAgreeWithSampling_data()
{
    QTest::addColumn<QList<Point2>>("searched");
    QTest::addColumn<QList<Point2>>("other");
    QTest::newRow("line, line") << Pts({0, 0, 10, 10}) << Pts({0, 10, 10, 0});
    QTest::newRow("line, steep line") << Pts({-3.5f, 1.25f, 17, 2}) << Pts({4.2f, -20, 4.9f, 30});
    QTest::newRow("line, cubic once") << Pts({0, 2, 30, 3}) << Pts({0, -5, 10, 20, 20, 20, 30, -5});
    QTest::newRow("line, cubic twice") << Pts({-5, 8, 35, 9.5f}) << Pts({0, -5, 10, 20, 20, 20, 30, -5});
    QTest::newRow("line, S curve three times")
        << Pts({0, 0.3f, 40, -0.2f}) << Pts({0, -10, 30, 30, 10, -30, 40, 10});
    // The same two primitives as in the row above named "line, cubic twice", with the roles
    // swapped, so that t now has to be a position on the cubic.
    QTest::newRow("cubic, line") << Pts({0, -5, 10, 20, 20, 20, 30, -5}) << Pts({-5, 8, 35, 9.5f});
    QTest::newRow("cubic, cubic twice")
        << Pts({0, 0, 10, 30, 20, 30, 30, 0}) << Pts({0, 15, 10, -15, 20, -15, 30, 15});
    QTest::newRow("cubic, cubic once")
        << Pts({0, 0, 5, 10, 15, 10, 20, 20}) << Pts({0, 20, 8, 12, 12, 5, 20, 0});
    QTest::newRow("cubic, S curve") << Pts({0, -10, 30, 30, 10, -30, 40, 10})
                                    << Pts({-2, 1, 15, 6, 25, -6, 42, 2});
    QTest::newRow("far apart") << Pts({0, 0, 10, 10, 20, 10, 30, 0}) << Pts({0, 50, 30, 50});
}

void TestPrimIntersection::crossingsAgreeWithSampling()
{
    QFETCH(QList<Point2>, searched);
    QFETCH(QList<Point2>, other);
    std::unique_ptr<PathShape> a(Prim(searched));
    std::unique_ptr<PathShape> b(Prim(other));
    const QList<PrimIntersection> hits = Search(a.get(), 0, b.get());

    QList<Hit> reference;
    SampledCrossings(CurveOf(searched), 0, 1, CurveOf(other), 0, 1, 0, reference);
    // Equal counts, together with a match for every reference crossing below, rule out both missed
    // and surplus hits. For the row far apart both counts are zero.
    QCOMPARE(hits.size(), reference.size());
    for (const Hit& r : reference)
    {
        bool found = false;
        for (const PrimIntersection& h : hits)
        {
            if (std::fabs(h.x - r.x) < 1e-4 && std::fabs(h.y - r.y) < 1e-4 && std::fabs(h.t - r.t) < 1e-4)
            {
                found = true;
                QCOMPARE(h.other, static_cast<Shape*>(b.get()));
                QCOMPARE(h.prim, 0);
            }
        }
        QVERIFY2(found, qPrintable(QString("reference (%1, %2) at t %3").arg(r.x).arg(r.y).arg(r.t)));
    }
}

void TestPrimIntersection::openEndsShortOfTheLine_data()
{
    QTest::addColumn<float>("gap");
    QTest::addColumn<bool>("closedOutline");
    QTest::addColumn<int>("hits");
    QTest::newRow("0.03 short") << 0.03f << false << 1;
    QTest::newRow("0.06 short") << 0.06f << false << 0;
    // The corners of a closed outline are not open ends, so the same gap of 0.03 gives no hit
    // here. Its closing line runs parallel to the searched line and does not meet it either.
    QTest::newRow("0.03 short, closed outline") << 0.03f << true << 0;
}

void TestPrimIntersection::openEndsShortOfTheLine()
{
    QFETCH(float, gap);
    QFETCH(bool, closedOutline);
    QFETCH(int, hits);
    std::unique_ptr<PathShape> line(MakePolyline({Point2(0, 0), Point2(20, 0)}, false));
    std::unique_ptr<PathShape> stub(
        closedOutline ? MakePolyline({Point2(5, gap), Point2(5, 10), Point2(8, 10), Point2(8, gap)}, true)
                      : MakePolyline({Point2(5, 10), Point2(5, gap)}, false));
    const QList<PrimIntersection> found = Search(line.get(), 0, stub.get());
    QCOMPARE(found.size(), hits);
    if (hits)
    {
        // The hit takes the position of the stub's end, not the foot on the searched line. Its t
        // does belong to the line: 5 / 20 = 0.25.
        QCOMPARE(Point2(found.first().x, found.first().y), Point2(5, gap));
        QVERIFY(std::fabs(found.first().t - 0.25) < 1e-6);
    }
}

void TestPrimIntersection::ownNeighboursMeetOnlyAtTheirVertex()
{
    // A bow tie: its first and third lines cross; neighbours only touch.
    std::unique_ptr<PathShape> bow(
        MakePolyline({Point2(0, 0), Point2(10, 10), Point2(10, 0), Point2(0, 10)}, true));
    const QList<PrimIntersection> first = Search(bow.get(), 0, bow.get());
    QCOMPARE(first.size(), 1);
    QCOMPARE(Point2(first.first().x, first.first().y), Point2(5, 5));
    // The second line, at x = 10, touches its neighbours at the corners, and the fourth, at x = 0,
    // is parallel to it.
    QVERIFY(Search(bow.get(), 1, bow.get()).isEmpty());
}

void TestPrimIntersection::ownCurvesTouchingAtTheirVertex()
{
    // Two curves of one path: they share the vertex (10, 0) and cross once
    // more elsewhere.
    auto path = std::make_unique<PathShape>();
    path->verts.Append(PathVertex(Point2(0, 0), Point2(3, 12), Point2(0, 0)));
    path->verts.Append(PathVertex(Point2(10, 0), Point2(14, 10), Point2(9, 9)));
    path->verts.Append(PathVertex(Point2(4, 2), Point2(4, 2), Point2(4, 14)));
    path->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
    path->prims.Append(PathPrim(PrimType_Bezier, 1, 2));
    const QList<PrimIntersection> hits = Search(path.get(), 0, path.get());

    QList<Hit> reference;
    SampledCrossings(CurveOf(Pts({0, 0, 3, 12, 9, 9, 10, 0})), 0, 1,
                     CurveOf(Pts({10, 0, 14, 10, 4, 14, 4, 2})), 0, 1, 0, reference);
    QList<Hit> away;
    // The sampling knows nothing of shared vertices and may report the touch at (10, 0). Whatever
    // lies within 0.0004 of it in both axes is dropped, as the search is expected to do.
    for (const Hit& r : reference)
        if (std::fabs(r.x - 10) >= 0.0004 || std::fabs(r.y) >= 0.0004)
            away.append(r);
    // Makes sure that the curves chosen really have one crossing away from the vertex, so that the
    // comparison below means something.
    QCOMPARE(away.size(), 1);
    QCOMPARE(hits.size(), 1);
    QVERIFY(std::fabs(hits.first().x - away.first().x) < 1e-4 &&
            std::fabs(hits.first().y - away.first().y) < 1e-4);
}

void TestPrimIntersection::outlinesAndGroupMembersAreSearched()
{
    std::unique_ptr<PathShape> line(MakePolyline({Point2(-20, 1), Point2(20, 1)}, false));
    RectShape rect;
    rect.HalfWidth = 5;
    rect.HalfHeight = 3;
    // Moved by 2, the rectangle spans x from -3 to 7 and y from -3 to 3, so the line at y = 1
    // crosses its left and right sides.
    rect.SetTransform(XForm(1, 0, 0, 1, 2, 0));
    QList<PrimIntersection> hits = Search(line.get(), 0, &rect);
    QCOMPARE(hits.size(), 2);
    QList<float> xs{hits[0].x, hits[1].x};
    // The order of the hits is not part of what is checked, so the values are sorted first.
    std::sort(xs.begin(), xs.end());
    QCOMPARE(xs, (QList<float>{-3.0f, 7.0f}));

    GroupShape group;
    group.AddChild(MakePolyline({Point2(0, -5), Point2(0, 5)}, false), true);
    group.AddChild(MakePolyline({Point2(6, -5), Point2(6, 5)}, false), true);
    // The members stand at x = 0 and x = 6 within the group; its shift by 1 has to be applied for
    // the hits to come out at 1 and 7. Both hits name the group as the other shape, not the member
    // that was crossed.
    group.SetTransform(XForm(1, 0, 0, 1, 1, 0));
    hits = Search(line.get(), 0, &group);
    QCOMPARE(hits.size(), 2);
    for (const PrimIntersection& h : hits)
        QCOMPARE(h.other, static_cast<Shape*>(&group));
    xs = {hits[0].x, hits[1].x};
    std::sort(xs.begin(), xs.end());
    QCOMPARE(xs, (QList<float>{1.0f, 7.0f}));
}

void TestPrimIntersection::shapesWithoutOutlinesGiveNothing()
{
    std::unique_ptr<PathShape> line(MakePolyline({Point2(-20, 0), Point2(20, 0)}, false));
    BitmapShape bitmap;
    QVERIFY(Search(line.get(), 0, &bitmap).isEmpty());
}

QTEST_MAIN(TestPrimIntersection)
#include "tst_primintersection.moc"
