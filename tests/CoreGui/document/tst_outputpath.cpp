/*
 * Checks how a drawn shape becomes straight lines for output, and the passes that edit such lines.
 * MakeOutputPath flattens a shape to a tolerance and yields a new path in world coordinates;
 * SimplifyLines, SubdivideLines and AddLeads change a path in place, and the tests call these on
 * small paths built by hand. The handles of a vertex have two meanings that the tests lean on:
 * control points on a curve, and power in x on a line. Output paths come back as raw pointers that
 * the caller owns, hence the unique_ptr around each call.
 */
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/OutputPath.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
constexpr float Pi = 3.14159265f;

using PathPtr = std::unique_ptr<PathShape>;

// Point i becomes vertex i and the start of line i, which tests rely on when they index
// primitives. A closed path gets one more line back to vertex 0 instead of a repeated last vertex,
// so 4 points give 4 lines. The handles (1, 0) stand for full power.
PathPtr Lines(const QList<Point2>& points, bool closed)
{
    auto path = std::make_unique<PathShape>();
    for (const Point2& p : points)
        path->verts.Append(PathVertex(p, Point2(1, 0), Point2(1, 0)));
    const qint32 n = qint32(points.size());
    for (qint32 i = 0; i + 1 < n; ++i)
        path->prims.Append(PathPrim(PrimType_Line, i, i + 1));
    if (closed)
        path->prims.Append(PathPrim(PrimType_Line, n - 1, 0));
    return path;
}

// Closed circle of four arc cubics, counter-clockwise from angle 0.
PathPtr ArcCircle(float r)
{
    CurvePointList pts;
    AppendArcAsBeziers(Point2(0, 0), r, 0.0f, 2 * Pi, pts);
    auto path = std::make_unique<PathShape>();
    // Each cubic takes four points: start, two controls, end. A vertex needs the first control of
    // the cubic that leaves it and the second control of the one before, so for k = 0 the incoming
    // handle is pts[14], from cubic 3. The end points go unused, since each falls on the next
    // start.
    for (int k = 0; k < 4; ++k)
        path->verts.Append(PathVertex(pts[k * 4], pts[k * 4 + 1], pts[((k + 3) % 4) * 4 + 2]));
    for (qint32 k = 0; k < 4; ++k)
        path->prims.Append(PathPrim(PrimType_Bezier, k, (k + 1) % 4));
    return path;
}

bool Near(const Point2& a, const Point2& b, float tol = 1e-4f)
{
    return (a - b).Length() <= tol;
}

Point2 StartOf(const PathShape& path, qsizetype prim)
{
    return path.Vertex(path.Prim(prim).start).Pos();
}

Point2 EndOf(const PathShape& path, qsizetype prim)
{
    return path.Vertex(path.Prim(prim).end).Pos();
}

// A shape of the bar-code type: a row of thin bars drawn as one path.
class FakeBarCode : public Shape
{
public:
    // Five bars, 1 wide and 6 high, start at x = 0, 2, 4, 6 and 8. Together they span 9 by 6 and
    // hold 20 lines, the numbers edgeOutline sets against a single rectangle.
    FakeBarCode()
    {
        for (int i = 0; i < 5; ++i)
        {
            const float x = float(i) * 2.0f;
            const qint32 v = qint32(bars.verts.Count());
            for (const Point2& p : {Point2(x, 0), Point2(x + 1, 0), Point2(x + 1, 6), Point2(x, 6)})
                bars.verts.Append(PathVertex(p));
            for (qint32 k = 0; k < 4; ++k)
                bars.prims.Append(PathPrim(PrimType_Line, v + k, v + (k + 1) % 4));
        }
    }
    ShapeType GetType() const override { return ShapeType_BarCode; }
    PathShape* GetPath() override
    {
        bars.transform = GetWorldTransform();
        return &bars;
    }
    bool IsClosed() override { return true; }
    Shape* Clone(CloneCallback*) const override { return nullptr; }
    // The order matters: the new transform goes in first, then both boxes are marked stale,
    // because writing the field marks nothing, and only then is the box read. Without the mark,
    // bars could answer with a box from an earlier transform.
    void UpdateBounds() override
    {
        bars.transform = GetWorldTransform();
        bars.SetDirty(BoundsStale | ControlBoundsStale);
        bounds = bars.GetBounds();
        controlBounds = bounds;
    }
    void AccumulateBounds(const XForm&, Rect2&, bool&, bool, bool) override {}
    void CollectSnapPoints(const Point2&, float, SnapList&, qint32) override {}

    PathShape bars;
};
} // namespace

class TestOutputPath : public QObject
{
    Q_OBJECT

private slots:
    void circleBecomesClosedPolyline_data();
    void circleBecomesClosedPolyline();
    void attributesAndWorldCoordinates();
    void unusedVerticesAndSharedEnds();
    void simplify_data();
    void simplify();
    void simplifyShortSegments();
    void subdivide();
    void leads_data();
    void leads();
    void arcLeadLength();
    void nearestPrimStart();
    void orderChildren();
    void edgeOutline();
};

void TestOutputPath::circleBecomesClosedPolyline_data()
{
    QTest::addColumn<bool>("ellipse");
    QTest::newRow("ellipse shape") << true;
    QTest::newRow("path of arc cubics") << false;
}

void TestOutputPath::circleBecomesClosedPolyline()
{
    QFETCH(bool, ellipse);
    const float r = 10.0f;
    std::unique_ptr<Shape> shape;
    if (ellipse)
    {
        auto e = std::make_unique<EllipseShape>();
        e->Rx = r;
        e->Ry = r;
        shape = std::move(e);
    }
    else
    {
        shape = ArcCircle(r);
    }
    shape->powerScale = 0.4f;
    shape->SetTransform(XForm::FromTranslation(Point2(50, 20)));
    const Point2 firstSource = shape->GetWorldTransform().Map(shape->GetPath()->Vertex(0).Pos());

    qsizetype previousCount = 0;
    for (float tol : {0.5f, 0.1f, 0.02f, 0.004f})
    {
        std::unique_ptr<PathShape> out(MakeOutputPath(shape.get(), tol, nullptr));
        QVERIFY(out);
        QVERIFY(out->IsAllLines());
        QVERIFY(out->IsClosed());
        QVERIFY(!out->HasContourBreaks());
        // In a closed loop each vertex starts one line, so equal counts mean that the seam has no
        // doubled vertex.
        QCOMPARE(out->VertexCount(), out->PrimCount());
        QVERIFY2(out->VertexCount() > previousCount, qPrintable(QString::number(out->VertexCount())));
        previousCount = out->VertexCount();
        QVERIFY(out->transform.IsIdentity());
        QVERIFY(!out->parent);
        // The scale of 0.4 has moved into the vertices, as the handles below show, so the path
        // itself has to say 1 or the power would be reduced twice.
        QCOMPARE(out->powerScale, 1.0f);
        QVERIFY(Near(out->Vertex(0).Pos(), firstSource));
        for (qsizetype i = 0; i < out->VertexCount(); ++i)
        {
            const PathVertex& v = out->Vertex(i);
            QCOMPARE(v.OutHandle(), Point2(0.4f, 0.0f));
            QCOMPARE(v.InHandle(), Point2(0.4f, 0.0f));
            QVERIFY(!v.smooth);
            // On the circle (the cubics are within 0.03 % of it).
            QVERIFY(std::fabs((v.Pos() - Point2(50, 20)).Length() - r) < 0.005f);
        }
        for (qsizetype i = 0; i < out->PrimCount(); ++i)
        {
            // The middle of a line is where it strays furthest from the arc. With radius 10 and
            // tolerance 0.5 one line may span about 36 degrees; the added 0.005 allows for the
            // cubics' own distance from a true circle.
            const Point2 mid = (StartOf(*out, i) + EndOf(*out, i)) * 0.5f;
            QVERIFY(r - (mid - Point2(50, 20)).Length() <= tol + 0.005f);
        }
    }
}

void TestOutputPath::attributesAndWorldCoordinates()
{
    CutSetting layer;
    GroupShape group;
    group.transform = XForm::FromScale(2.0f);
    PathPtr owned = ArcCircle(5.0f);
    PathShape* source = owned.get();
    source->transform = XForm::FromTranslation(Point2(10, 0));
    source->layer = &layer;
    source->cutOrder = 3;
    source->direction = -1;
    source->startVertex = 2;
    source->tabsA = {Point2(5, 0)};
    source->SetFlag(Shape::TabsAFlag, false);
    // The group takes over the path, and source stays usable as long as the group lives. The shift
    // of 10 is local to the group, so it gets doubled with the rest.
    group.AddChild(owned.release(), false);

    const XForm extra = XForm::FromTranslation(Point2(0, 100));
    std::unique_ptr<PathShape> out(MakeOutputPath(source, 0.05f, &extra));
    QVERIFY(out);
    QCOMPARE(out->layer, &layer);
    QCOMPARE(out->cutOrder, 3);
    QCOMPARE(out->direction, -1);
    QCOMPARE(out->sourceGroup, &group);
    QVERIFY(!out->TestFlag(Shape::TabsAFlag));
    // World (local, then the group), then the extra transform.
    QCOMPARE(out->tabsA.size(), 1);
    // (5, 0) moves to (15, 0), the group doubles it to (30, 0), and the extra transform lifts it
    // to (30, 100). Scaling before the shift would give x = 20 instead.
    QVERIFY(Near(out->tabsA[0], Point2(30, 100)));
    // Flattening puts new vertices between the old ones, so the old index 2 means nothing here and
    // the start is checked by its position.
    QVERIFY(out->startVertex >= 0);
    QVERIFY(Near(out->Vertex(out->startVertex).Pos(), Point2(10, 100), 1e-3f)); // (-5,0) mapped
    Rect2 box = out->GetBounds();
    QVERIFY(std::fabs(box.x - 10) < 0.01f && std::fabs(box.Right() - 30) < 0.01f);
    QVERIFY(std::fabs(box.y - 90) < 0.01f && std::fabs(box.Top() - 110) < 0.01f);

    // A copy without a parent has no source group; null shapes give nothing.
    PathPtr lone = Lines({Point2(0, 0), Point2(1, 0)}, false);
    std::unique_ptr<PathShape> loneOut(MakeOutputPath(lone.get(), 0.05f, nullptr));
    QVERIFY(!loneOut->sourceGroup);
    QCOMPARE(loneOut->startVertex, -1);
    QVERIFY(!MakeOutputPath(nullptr, 0.05f, nullptr));
    GroupShape empty;
    QVERIFY(!MakeOutputPath(&empty, 0.05f, nullptr));
}

void TestOutputPath::unusedVerticesAndSharedEnds()
{
    PathPtr path = Lines({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)}, true);
    path->verts.Append(PathVertex(Point2(99, 99))); // used by nothing
    // Names the vertex that no primitive uses. It is dropped from the output, so the start has to
    // become -1, no start chosen, rather than an index past the four that remain.
    path->startVertex = 4;
    std::unique_ptr<PathShape> out(MakeOutputPath(path.get(), 0.05f, nullptr));
    QCOMPARE(out->VertexCount(), 4);
    QCOMPARE(out->PrimCount(), 4);
    QVERIFY(out->IsClosed());
    QCOMPARE(out->startVertex, -1);
    for (qsizetype i = 0; i < out->VertexCount(); ++i)
        QVERIFY(out->Vertex(i).Pos() != Point2(99, 99));
}

// Against the tolerance of 0.0025, an offset of 0.0005 goes and one of 0.01 stays. (14, 0) lies on
// the line through both ends but not between them: dropping it would lose the run out to 14 and
// back. A start vertex stays even on a straight line.
void TestOutputPath::simplify_data()
{
    QTest::addColumn<Point2>("middle");
    QTest::addColumn<bool>("middleIsStart");
    QTest::addColumn<int>("lines");
    QTest::newRow("collinear") << Point2(4, 0) << false << 1;
    QTest::newRow("nearly collinear") << Point2(4, 0.0005f) << false << 1;
    QTest::newRow("bent") << Point2(4, 0.01f) << false << 2;
    QTest::newRow("middle is the start vertex") << Point2(4, 0) << true << 2;
    QTest::newRow("beyond the end") << Point2(14, 0) << false << 2;
}

void TestOutputPath::simplify()
{
    QFETCH(Point2, middle);
    QFETCH(bool, middleIsStart);
    QFETCH(int, lines);
    PathPtr path = Lines({Point2(0, 0), middle, Point2(10, 0)}, false);
    if (middleIsStart)
        path->startVertex = 1;
    QCOMPARE(path->SimplifyLines(0.0025f), lines == 1);
    QCOMPARE(path->PrimCount(), qsizetype(lines));
    QCOMPARE(StartOf(*path, 0), Point2(0, 0));
    QCOMPARE(EndOf(*path, path->PrimCount() - 1), Point2(10, 0));
    // A merged point stays in the vertex list until the next compaction.
    path->SimplifyLines(0.0025f);
    QCOMPARE(path->PrimCount(), qsizetype(lines));
    QCOMPARE(path->VertexCount(), qsizetype(lines + 1));
    QVERIFY(!path->SimplifyLines(0.0025f));
}

void TestOutputPath::simplifyShortSegments()
{
    // A square with a tiny step in its top side and a collinear midpoint in
    // its bottom side.
    PathPtr path = Lines({Point2(0, 0), Point2(5, 0), Point2(10, 0), Point2(10, 10), Point2(5.001f, 10),
                          Point2(5, 10), Point2(0, 10)},
                         true);
    // Seven lines become four: the step of 0.001 goes for its length, and the points near x = 5 in
    // the bottom and top sides go because they lie on straight runs.
    QVERIFY(path->SimplifyLines(0.0025f));
    QCOMPARE(path->PrimCount(), 4);
    QVERIFY(path->IsClosed());
    const QList<Point2> corners = {Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)};
    for (qsizetype i = 0; i < 4; ++i)
        QCOMPARE(StartOf(*path, i), corners[i]);
    // The first primitive stays even when it is short.
    PathPtr tiny = Lines({Point2(0, 0), Point2(0.002f, 0), Point2(0.002f, 5)}, false);
    tiny->SimplifyLines(0.0025f);
    QCOMPARE(tiny->PrimCount(), 2);
    // A short closing curve is measured by its ends, whatever its type.
    PathPtr bump = Lines({Point2(0, 0), Point2(10, 0)}, false);
    bump->verts[1].SetOutHandle(Point2(20, 5));
    // Starts and ends at vertex 1, so its ends are 0 apart however far the handle at (20, 5) pulls
    // it; it counts as short and goes.
    bump->prims.Append(PathPrim(PrimType_Bezier, 1, 1));
    QVERIFY(bump->SimplifyLines(0.0025f));
    QCOMPARE(bump->PrimCount(), 1);
}

void TestOutputPath::subdivide()
{
    PathPtr path = Lines({Point2(0, 0), Point2(10, 0), Point2(10, 2)}, false);
    path->verts[0] = PathVertex(Point2(0, 0), Point2(0.7f, 0), Point2(0.7f, 0));
    // 10 / 3 rounds up to 4 pieces of 2.5, and the side of 2 already fits: 4 + 1 = 5 lines.
    path->SubdivideLines(3.0f);
    QCOMPARE(path->PrimCount(), 5);
    for (qsizetype i = 0; i < 4; ++i)
    {
        QVERIFY(Near(StartOf(*path, i), Point2(2.5f * i, 0)));
        QVERIFY(std::fabs((EndOf(*path, i) - StartOf(*path, i)).Length() - 2.5f) < 1e-4f);
        // Points put in between copy the power of the line's start, 0.7; the fourth piece ends on
        // the old vertex, which keeps its own 1.
        QCOMPARE(path->Vertex(path->Prim(i).end).OutHandle().x, i < 3 ? 0.7f : 1.0f);
    }
    QVERIFY(Near(EndOf(*path, 4), Point2(10, 2)));

    // A curve is cut along its chord; a length that fits changes nothing.
    PathShape curve;
    curve.verts.Append(PathVertex(Point2(0, 0), Point2(0, 5), Point2(0, 0)));
    curve.verts.Append(PathVertex(Point2(4, 0), Point2(4, 0), Point2(4, 5)));
    curve.prims.Append(PathPrim(PrimType_Bezier, 0, 1));
    curve.SubdivideLines(5.0f);
    QCOMPARE(curve.PrimCount(), 1);
    QCOMPARE(curve.Prim(0).type, qint32(PrimType_Bezier));
    // The chord is 4 long, so a limit of 2 cuts it in two at (2, 0), and the bulge towards the
    // handles is lost. The limits of 0 and -1 below leave the path alone.
    curve.SubdivideLines(2.0f);
    QCOMPARE(curve.PrimCount(), 2);
    QVERIFY(curve.IsAllLines());
    QVERIFY(Near(EndOf(curve, 0), Point2(2, 0)));
    curve.SubdivideLines(0.0f);
    curve.SubdivideLines(-1.0f);
    QCOMPARE(curve.PrimCount(), 2);

    // Ends that give no length, or a piece count beyond any job, leave the
    // segment whole rather than convert a NaN or a huge count to an integer.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first line is 4 long and is cut as usual. In the third case the last line is 1048577
    // long, which in pieces of 1 is one more than 2^20 and is already refused.
    for (const Point2& far : {Point2(nan, 0), Point2(inf, 0), Point2(4 + (1 << 20) + 1, 0), Point2(1e9f, 0)})
    {
        PathPtr odd = Lines({Point2(0, 0), Point2(4, 0), far}, false);
        odd->SubdivideLines(1.0f);
        QCOMPARE(odd->PrimCount(), 5); // the first line in four, the last whole
        QCOMPARE(odd->Prim(4).type, qint32(PrimType_Line));
    }
}

void TestOutputPath::leads_data()
{
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<int>("style");
    QTest::addColumn<float>("angle");
    // Two directions with four angles for lines and three for arcs make 14 rows. An arc's radius
    // is its length over its angle, so an angle of 0 gives none and is left out; the extra row
    // shows that a tiny angle is drawn straight.
    for (bool cw : {true, false})
    {
        for (int style : {0, 1})
        {
            for (float angle : {0.0f, 30.0f, 45.0f, 90.0f})
            {
                if (style == 1 && angle == 0.0f)
                    continue;
                QTest::addRow("%s %s %g", cw ? "cw" : "ccw", style ? "arc" : "line", double(angle))
                    << cw << style << angle;
            }
        }
    }
    QTest::newRow("ccw arc below 0.1 degrees is a line") << false << 1 << 0.05f;
}

void TestOutputPath::leads()
{
    QFETCH(bool, clockwise);
    QFETCH(int, style);
    QFETCH(float, angle);
    const float length = 2.0f;
    // Open squares (the last side runs back to the first corner through its
    // own vertex), so both ends are free for leads.
    const QList<Point2> corners =
        clockwise ? QList<Point2>{Point2(0, 0), Point2(0, 10), Point2(10, 10), Point2(10, 0), Point2(0, 0)}
                  : QList<Point2>{Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10), Point2(0, 0)};
    PathPtr square = Lines({corners[0], corners[1], corners[2], corners[3]}, true);
    QCOMPARE(square->ComputeArea() < 0.0f, clockwise);

    PathPtr path = Lines(corners, false);
    const qsizetype before = path->PrimCount();
    path->AddLeads(true, true, length, angle, style);
    const qsizetype added = path->PrimCount() - before;
    QVERIFY(added >= 2);

    // The original sides are still there, after the lead-in primitives.
    qsizetype leadIn = 0;
    // Counts the lead-in by looking for the first original side. Exact comparison works because
    // AddLeads must leave the old points as they were. The order is then lead-in, the four sides,
    // lead-out.
    while (StartOf(*path, leadIn) != corners[0] || EndOf(*path, leadIn) != corners[1])
        ++leadIn;
    QVERIFY(leadIn >= 1);
    const qsizetype leadOut = added - leadIn;
    QVERIFY(leadOut >= 1);
    QCOMPARE(EndOf(*path, leadIn - 1), corners[0]);
    QCOMPARE(StartOf(*path, leadIn + before), corners[4]);

    auto leadLength = [&](qsizetype from, qsizetype count)
    {
        double sum = 0;
        for (qsizetype i = from; i < from + count; ++i)
            sum += (EndOf(*path, i) - StartOf(*path, i)).Length();
        return sum;
    };
    // A flattened arc is a chain of chords, a little shorter than the arc, so it gets a wider
    // tolerance. Straight leads, the tiny arc angle among them, must match closely.
    const double tolerance = style == 1 && angle >= 0.1f ? 0.01 : 1e-4;
    QVERIFY(std::fabs(leadLength(0, leadIn) - length) < tolerance);
    QVERIFY(std::fabs(leadLength(leadIn + before, leadOut) - length) < tolerance);

    // Lead vertices carry full power and lie outside the square (on the
    // extension of the side at angle 0).
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        if (i >= leadIn && i < leadIn + before)
            continue;
        // Takes the end that is away from the square: the start for the lead-in and the end for
        // the lead-out. The other end can be the corner itself, which lies on the edge.
        const qint32 v = i < leadIn ? path->Prim(i).start : path->Prim(i).end;
        const PathVertex& vertex = path->Vertex(v);
        QCOMPARE(vertex.OutHandle(), Point2(1, 0));
        QCOMPARE(vertex.InHandle(), Point2(1, 0));
        bool onEdge = false;
        const bool inside = square->ContainsPoint(vertex.Pos(), &onEdge);
        QVERIFY2(!inside, qPrintable(QDebug::toString(vertex.Pos())));
    }

    const Point2 far = StartOf(*path, 0);
    const Point2 a = corners[0];
    const Point2 dir = (corners[1] - corners[0]).Normalized();
    // Outside is left of a clockwise path's travel, right of a
    // counter-clockwise one's, for the lead-in and the lead-out alike.
    if (angle >= 0.1f)
    {
        const float outward = clockwise ? 1.0f : -1.0f;
        // A positive cross product means left. For a clockwise line lead at 90 degrees, dir is (0,
        // 1) and far is (-2, 0), which gives 2, so the lead is outside.
        QVERIFY(dir.Cross(far - a) * outward > 0.0f);
        const Point2 endDir = (corners[4] - corners[3]).Normalized();
        const Point2 farOut = EndOf(*path, path->PrimCount() - 1);
        QVERIFY(endDir.Cross(farOut - corners[4]) * outward > 0.0f);
    }
    if (angle < 0.1f || style == 0)
    {
        // The turn away from the backward extension of the first side.
        const Point2 back = a - dir * length;
        const float rad = angle * Pi / 180.0f;
        QVERIFY(std::fabs((far - a).Length() - length) < 1e-4f);
        // Rounding can take the cosine just above 1 at small angles, and acos would then return
        // NaN; the clamp prevents that.
        QVERIFY(std::fabs(std::acos(std::clamp((far - a).Dot(back - a) / (length * length), -1.0f, 1.0f)) -
                          rad) < 1e-3f);
    }
    else
    {
        // The arc leaves along the first side: its last piece runs with it.
        const Point2 lastPiece = (a - StartOf(*path, leadIn - 1)).Normalized();
        QVERIFY(lastPiece.Dot(dir) > 0.99f);
    }
}

void TestOutputPath::arcLeadLength()
{
    // An arc lead of 45 degrees and length L has radius 4L/pi: its ends are
    // a chord 2R sin(pi/8) apart.
    const float length = 3.0f;
    PathPtr path = Lines({Point2(0, 0), Point2(0, 10), Point2(10, 10), Point2(10, 0), Point2(0, 0)}, false);
    path->AddLeads(true, false, length, 45.0f, 1);
    // Length is radius times angle, so 3 over pi/4 gives about 3.82, and the chord is about 2.92,
    // shorter than the lead's length.
    const float radius = 4.0f * length / Pi;
    const float chord = 2.0f * radius * std::sin(Pi / 8);
    QVERIFY(std::fabs((StartOf(*path, 0) - Point2(0, 0)).Length() - chord) < 1e-3f);
    // The flattened arc stays within the output tolerance of its circle.
    const Point2 centre(-radius, 0); // the first side runs up x = 0
    for (qsizetype i = 0; path->Vertex(path->Prim(i).end).Pos() != Point2(0, 0); ++i)
        QVERIFY(std::fabs((StartOf(*path, i) - centre).Length() - radius) < 1e-3f);

    // Nothing happens without a lead or without primitives.
    PathShape empty;
    empty.AddLeads(true, true, 2.0f, 30.0f, 0);
    QCOMPARE(empty.PrimCount(), 0);
    PathPtr none = Lines({Point2(0, 0), Point2(1, 0)}, false);
    none->AddLeads(false, false, 2.0f, 30.0f, 0);
    QCOMPARE(none->PrimCount(), 1);
}

void TestOutputPath::nearestPrimStart()
{
    PathPtr path = Lines({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)}, true);
    QCOMPARE(path->NearestPrimStart(Point2(9, 11)), 2);
    QCOMPARE(path->NearestPrimStart(Point2(-1, -1)), 0);
    // Equal distances: the first wins.
    QCOMPARE(path->NearestPrimStart(Point2(10, 5)), 1);
    path->transform = XForm::FromTranslation(Point2(100, 0));
    QCOMPARE(path->NearestPrimStart(Point2(100, 10)), 3);
    PathShape empty;
    // An empty path also answers 0, so the result is a usable index only if the path has
    // primitives.
    QCOMPARE(empty.NearestPrimStart(Point2(3, 3)), 0);
}

void TestOutputPath::orderChildren()
{
    GroupShape group;
    group.transform = XForm::FromTranslation(Point2(0, 50));
    QList<Shape*> made;
    for (float x : {20.0f, 0.0f, 10.0f}) // stored middle-left-right scrambled
    {
        auto* rect = new RectShape;
        rect->HalfWidth = 2;
        rect->HalfHeight = 2;
        rect->SetTransform(XForm::FromTranslation(Point2(x, 0)));
        group.AddChild(rect, true);
        made.append(rect);
    }
    auto order = [&]()
    {
        QList<Shape*> list;
        for (Shape* child : group.Children())
        {
            list.append(child);
            // A child with a wrong parent turns the whole list empty, so the comparison fails on a
            // lost parent link as well as on a wrong order.
            if (child->parent != &group)
                return QList<Shape*>();
        }
        return list;
    };
    group.OrderChildrenByDistance(-1.0f, -1.0f);
    QCOMPARE(order(), (QList<Shape*>{made[1], made[2], made[0]}));
    // The arguments choose a side and are not a point: measured from x = 1 the child at 0 would be
    // nearest, yet the one at 20 has to come first.
    group.OrderChildrenByDistance(1.0f, -1.0f);
    QCOMPARE(order(), (QList<Shape*>{made[0], made[2], made[1]}));
    QCOMPARE(group.ChildCount(), 3);
    GroupShape empty;
    empty.OrderChildrenByDistance(1.0f, 1.0f);
    QCOMPARE(empty.ChildCount(), 0);
}

void TestOutputPath::edgeOutline()
{
    EllipseShape ellipse;
    ellipse.Rx = 4;
    ellipse.Ry = 2;
    std::unique_ptr<PathShape> flat(Shape::GetEdgeOutline(&ellipse, 0.05f));
    QVERIFY(flat && flat->IsAllLines() && flat->IsClosed());
    QVERIFY(flat->PrimCount() > 8);

    // A bar code stands as its bounding rectangle, not its many bars.
    FakeBarCode code;
    code.SetTransform(XForm::FromTranslation(Point2(100, 200)));
    std::unique_ptr<PathShape> box(Shape::GetEdgeOutline(&code, 0.05f));
    QVERIFY(box);
    QCOMPARE(box->PrimCount(), 4);
    QVERIFY(box->IsClosed());
    const Rect2 b = box->GetBounds();
    QVERIFY(std::fabs(b.x - 100) < 1e-4f && std::fabs(b.y - 200) < 1e-4f);
    // The last bar starts at 8 and is 1 wide, hence the width of 9.
    QVERIFY(std::fabs(b.width - 9) < 1e-4f && std::fabs(b.height - 6) < 1e-4f);
    QVERIFY(!Shape::GetEdgeOutline(nullptr, 0.05f));
}

QTEST_GUILESS_MAIN(TestOutputPath)
#include "tst_outputpath.moc"
