// The fillet tool: a tangent arc in a rectangle corner (the rectangle
// becoming a path in the same entry), the concave cut of a negative
// radius, corners that cannot be rounded, a line-to-curve corner rounded
// with the curve split, a made arc taken away again, and the F key.

#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "app/canvas/tools/edit/FilletTool.h"
#include "app/canvas/tools/ToolCursors.h"
#include "support/EditingToolFixtures.h"

#include <QtTest>

#include <cmath>

namespace
{
// 5 pixels per mm.
struct FilletRig : ToolRig
{
    // The radius reaches the tool through the host's number entry, so it is stored there before a
    // test activates the tool with Start.
    explicit FilletRig(float radius)
    {
        canvas->SetView(4.0f, Point2(120, 120));
        host.numEntryValue = radius;
    }
    // The tests select their shape first and then call Start. ClickAt and direct uses of the tool
    // need it too, as the pointer is null until then.
    FilletTool* Start()
    {
        tool = Use<FilletTool>(Tool_Fillet);
        return tool;
    }
    // Calls the tool directly with document coordinates, bypassing the canvas's mouse events. The
    // move comes first because the tool judges the corner under the cursor when the mouse moves.
    void ClickAt(const Point2& at)
    {
        tool->MouseMove(at);
        tool->MousePress(at);
        tool->MouseRelease(at);
    }
    // The one path of the document.
    PathShape* OnlyPath() const
    {
        // The type is checked before the static_cast. No shape, several shapes or a shape of
        // another type all give null.
        const QList<Shape*> shapes = document.TopLevel();
        if (shapes.size() != 1 || shapes.first()->GetType() != ShapeType_Path)
            return nullptr;
        return static_cast<PathShape*>(shapes.first());
    }
    FilletTool* tool = nullptr;
};

// Takes half sizes: centre (120, 120) with 20 and 20 spans 100 to 140 on both axes. The new shape
// belongs to no document until the caller adds it.
RectShape* MakeRect(const Point2& centre, float halfWidth, float halfHeight)
{
    auto* rect = new RectShape;
    rect->HalfWidth = halfWidth;
    rect->HalfHeight = halfHeight;
    rect->SetTransform(XForm::FromTranslation(centre));
    return rect;
}

// Start point, two handles, end point, in the order BezierPoint takes them.
struct Cubic
{
    Point2 p[4];
};

QList<Cubic> WorldCubics(PathShape* path)
{
    QList<Cubic> out;
    const XForm world = path->GetWorldTransform();
    for (qsizetype k = 0; k < path->PrimCount(); ++k)
    {
        Cubic c;
        // Straight segments yield no cubic and are skipped, so the size of the list is the number
        // of curved segments and not of all segments.
        if (!path->GetPrimBezier(k, c.p))
            continue;
        // The path stores its points in its own coordinates; the tests compare with document
        // positions, so the transform is applied here.
        for (Point2& p : c.p)
            p = world.Map(p);
        out.append(c);
    }
    return out;
}

// Largest distance error from `radius` about `centre` along the cubic.
float ArcError(const Cubic& c, const Point2& centre, float radius)
{
    float worst = 0.0f;
    // Samples 17 parameters from 0 to 1, both ends included. A cubic only approximates a circle,
    // so callers compare the result with a small tolerance and never with zero.
    for (int i = 0; i <= 16; ++i)
    {
        const Point2 p = BezierPoint(c.p[0], c.p[1], c.p[2], c.p[3], float(i) / 16.0f);
        worst = std::max(worst, std::fabs((p - centre).Length() - radius));
    }
    return worst;
}

bool Parallel(const Point2& a, const Point2& b)
{
    // The cross product of unit vectors is the sine of the angle between them, so 1e-3 allows
    // about 0.06 degrees. Opposite directions count as parallel as well, which keeps the check
    // independent of which way a segment runs.
    return std::fabs(a.Normalized().Cross(b.Normalized())) < 1e-3f;
}
} // namespace

class TestFilletTool : public QObject
{
    Q_OBJECT

private slots:
    void rectangleCorner_data()
    {
        QTest::addColumn<float>("radius");
        QTest::addColumn<Point2>("centre");
        QTest::addColumn<bool>("tangent");
        // The corner is (140, 100). A tangent arc of radius 2 has its centre 2 mm inside both
        // edges, at (138, 102); the concave cut is centred on the corner itself.
        QTest::newRow("tangent arc") << 2.0f << Point2(138, 102) << true;
        QTest::newRow("concave cut") << -2.0f << Point2(140, 100) << false;
    }
    void rectangleCorner()
    {
        QFETCH(float, radius);
        QFETCH(Point2, centre);
        QFETCH(bool, tangent);
        FilletRig rig(radius);
        RectShape* rect = rig.AddSelected(MakeRect(Point2(120, 120), 20, 20));
        rig.Start();
        QCOMPARE(rig.host.numEntryShown, QList<bool>{true});
        // Half a millimetre off on each axis and outside the rectangle: about 0.7 mm, or 3.5
        // pixels at this zoom, still counts as on the corner.
        rig.tool->MouseMove(Point2(140.5f, 100.5f));
        QCOMPARE(rig.tool->CheckResult(), FilletPossible);
        QCOMPARE(CursorPicture(rig.canvas->cursor()),
                 CursorPicture(ToolCursors::Get(ToolCursors::FilletPoint, false)));
        rig.ClickAt(Point2(140.5f, 100.5f));

        // The rectangle became a path, in one entry.
        QVERIFY(!rig.document.Contains(rect));
        PathShape* path = rig.OnlyPath();
        QVERIFY(path);
        QCOMPARE(rig.UndoNames(), QStringList{QStringLiteral("Radius corner")});
        QCOMPARE(CurrentSelection(), QList<Shape*>{path});
        const QList<Cubic> arcs = WorldCubics(path);
        QCOMPARE(arcs.size(), 1);
        const Cubic& arc = arcs.first();
        // 2 mm from the corner along each edge, on a circle of radius 2.
        const Point2 a = arc.p[0];
        const Point2 b = arc.p[3];
        // Either order of the two ends is accepted, as the direction of the new path is not part
        // of the check.
        const bool ends = (Near(a, Point2(138, 100)) && Near(b, Point2(140, 102))) ||
                          (Near(b, Point2(138, 100)) && Near(a, Point2(140, 102)));
        QVERIFY2(ends, qPrintable(Text(a) + Text(b)));
        // One cubic for a quarter circle is off by about 0.03 % of the radius, some 0.0005 mm
        // here, which leaves room for rounding in the tolerance.
        QVERIFY(ArcError(arc, centre, 2.0f) < 2e-3f);
        // Tangent to both edges, the handles running along them; the cut
        // about the corner meets them square.
        const Point2 alongA = Near(a, Point2(138, 100)) ? Point2(1, 0) : Point2(0, 1);
        const Point2 alongB = Near(b, Point2(140, 102)) ? Point2(0, 1) : Point2(1, 0);
        // A quarter turn of the edge direction: (1, 0) becomes (0, 1). On a circle about (140,
        // 100) the radius to (138, 100) lies along the edge, so the handle there must run across
        // it.
        const Point2 acrossA(-alongA.y, alongA.x);
        const Point2 acrossB(-alongB.y, alongB.x);
        QVERIFY(Parallel(arc.p[1] - arc.p[0], tangent ? alongA : acrossA));
        QVERIFY(Parallel(arc.p[3] - arc.p[2], tangent ? alongB : acrossB));
        QVERIFY(!HasVertexAt(path, Point2(140, 100)));
        // The four edges, two of them shortened, and the arc.
        QCOMPARE(path->PrimCount(), qsizetype(5));

        // One undo gives the rectangle back.
        GetUndoStack()->Undo();
        // The pointer is compared, so undo has to bring back the original rectangle object and not
        // a path or a copy.
        QVERIFY(rig.document.Contains(rect));
        QCOMPARE(rig.document.TopLevel().size(), 1);
    }

    void cornersThatCannotBeRounded_data()
    {
        QTest::addColumn<float>("radius");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("cursor");
        // The corner tried is (120, 100), where both lines run along x. Without a turn there is no
        // arc to fit, whatever the radius.
        QTest::newRow("collinear lines")
            << 2.0f << QStringLiteral("straight") << int(FilletNotApplicable) << int(ToolCursors::Arrow);
        QTest::newRow("radius 0") << 0.0f << QStringLiteral("square") << int(FilletNotApplicable)
                                  << int(ToolCursors::Arrow);
        // Rounding a right angle takes as much of each edge as the radius, 50 mm here, but the
        // edges are only 40 mm long. This is reported apart from a corner that does not apply at
        // all, and has its own cursor.
        QTest::newRow("radius too large")
            << 50.0f << QStringLiteral("square") << int(FilletNoRoom) << int(ToolCursors::FilletNoSpace);
    }
    void cornersThatCannotBeRounded()
    {
        QFETCH(float, radius);
        QFETCH(QString, shape);
        QFETCH(int, result);
        QFETCH(int, cursor);
        FilletRig rig(radius);
        PathShape* path = rig.AddSelected(
            shape == QLatin1String("straight")
                ? MakePolyline({Point2(100, 100), Point2(120, 100), Point2(140, 100), Point2(140, 130)},
                               false)
                : MakeSquare(100, 100, 40));
        const QList<Point2> before = WorldVertices(path);
        rig.Start();
        const Point2 corner = shape == QLatin1String("straight") ? Point2(120, 100) : Point2(140, 140);
        rig.tool->MouseMove(corner);
        QCOMPARE(int(rig.tool->CheckResult()), result);
        // The arrow is a stock cursor and is recognised by its shape; the other cursors are
        // compared by their pictures.
        if (cursor == ToolCursors::Arrow)
            QCOMPARE(rig.canvas->cursor().shape(), Qt::ArrowCursor);
        else
            QCOMPARE(CursorPicture(rig.canvas->cursor()), CursorPicture(ToolCursors::Get(cursor, false)));
        rig.ClickAt(corner);
        // The click after a refused check must leave the vertices as they were and add no undo
        // entry.
        QCOMPARE(WorldVertices(path), before);
        QVERIFY(rig.UndoNames().isEmpty());
    }

    void lineToCurveCorner_data()
    {
        QTest::addColumn<float>("up");
        QTest::newRow("turning left") << 1.0f;
        QTest::newRow("turning right") << -1.0f;
    }
    void lineToCurveCorner()
    {
        QFETCH(float, up);
        FilletRig rig(2.0f);
        // A line along x into (120, 100), then a curve leaving upwards (or,
        // mirrored, downwards).
        auto* path = new PathShape;
        // Mirrors about the line y = 100: with up = -1 a y of 110 becomes 90 and 125 becomes 75.
        // The straight line lies on y = 100 and is the same in both rows.
        auto at = [up](float x, float y) { return Point2(x, 100.0f + up * (y - 100.0f)); };
        const Point2 q0 = at(120, 100), q1 = at(120, 110), q2 = at(130, 120), q3 = at(140, 125);
        path->verts.Append(PathVertex(Point2(100, 100)));
        // The second argument is the handle leaving the vertex and the third the one arriving. The
        // curve leaves q0 towards q1 and, by the next vertex, reaches q3 from q2.
        path->verts.Append(PathVertex(q0, q1, q0));
        path->verts.Append(PathVertex(q3, q3, q2));
        path->prims.Append(PathPrim(PrimType_Line, 0, 1));
        path->prims.Append(PathPrim(PrimType_Bezier, 1, 2));
        rig.AddSelected(path);
        rig.Start();
        rig.tool->MouseMove(Point2(120, 100));
        QCOMPARE(rig.tool->CheckResult(), FilletPossible);
        // A corner with a curve takes another way than one between two lines: its entry is named
        // "Round Corner", and the result is a new path object in place of the old one.
        QVERIFY(!rig.tool->SimpleFillet());
        rig.ClickAt(Point2(120, 100));
        QCOMPARE(rig.UndoNames(), QStringList{QStringLiteral("Round Corner")});
        PathShape* result = rig.OnlyPath();
        QVERIFY(result && result != path);

        const Point2 original[4] = {q0, q1, q2, q3};
        auto onOriginalCurve = [&](const Point2& p)
        {
            float t = 0.0f;
            // BezierClosestPoint also reports the parameter it found, which is not needed; only
            // the distance decides.
            return BezierClosestPoint(p, original, &t) < 0.01f;
        };
        const QList<Point2> contour = WorldContour(result);
        // The line now stops short of the corner...
        QCOMPARE(contour.first(), Point2(100, 100));
        const Point2 lineEnd = contour.at(1);
        QVERIFY2(std::fabs(lineEnd.y - 100.0f) < 1e-3f && lineEnd.x < 119.9f, qPrintable(Text(lineEnd)));
        // ...and the arc's centre lies 2 mm off the line on the inside of
        // the corner, over its end.
        const Point2 centre(lineEnd.x, 100.0f + 2.0f * up);
        const QList<Cubic> cubics = WorldCubics(result);
        // At least one cubic for the arc and, last, the rest of the original curve. The loop below
        // therefore stops one short of the end.
        QVERIFY(cubics.size() >= 2);
        const Cubic& rest = cubics.last();
        for (qsizetype i = 0; i + 1 < cubics.size(); ++i)
            QVERIFY2(ArcError(cubics.at(i), centre, 2.0f) < 5e-3f, qPrintable(QString::number(i)));
        // The curve is split where the arc meets it: what is left of it
        // still lies on it, from 2 mm off the centre to its end.
        QVERIFY(std::fabs((rest.p[0] - centre).Length() - 2.0f) < 5e-3f);
        // Nine points, ends included, so that the whole remaining piece is compared with the old
        // curve. A curve that merely shared its end points would fail.
        for (int i = 0; i <= 8; ++i)
            QVERIFY(
                onOriginalCurve(BezierPoint(rest.p[0], rest.p[1], rest.p[2], rest.p[3], float(i) / 8.0f)));
        QVERIFY(Near(rest.p[3], q3));
    }

    void madeArcIsTakenAway()
    {
        FilletRig rig(3.0f);
        PathShape* square = rig.AddSelected(MakeSquare(100, 100, 40));
        const QList<Point2> before = WorldContour(square);
        rig.Start();
        rig.ClickAt(Point2(140, 140));
        QCOMPARE(rig.UndoNames(), QStringList{QStringLiteral("Radius corner")});
        // Looked up on the same object: a path is changed in place here, whereas the rectangle had
        // to be replaced by a new path.
        QVERIFY(!HasVertexAt(square, Point2(140, 140)));
        // On the arc the cursor offers the corner back.
        const Point2 onArc(137.0f + 3.0f * std::cos(0.785398f), 137.0f + 3.0f * std::sin(0.785398f));
        // The arc's centre is (137, 137), 3 mm inside both edges. The point at 45 degrees, about
        // (139.12, 139.12), is the middle of the arc and away from both of its ends.
        rig.tool->MouseMove(onArc);
        QCOMPARE(CursorPicture(rig.canvas->cursor()),
                 CursorPicture(ToolCursors::Get(ToolCursors::CornerPoint, false)));
        rig.ClickAt(onArc);
        // The names are listed newest first. Taking the arc away is an entry of its own and does
        // not drop the one that made it.
        QCOMPARE(rig.UndoNames(),
                 (QStringList{QStringLiteral("Remove Radiused Corner"), QStringLiteral("Radius corner")}));
        QVERIFY(HasVertexAt(square, Point2(140, 140)));
        // Five segments become four again: the arc is gone and its two neighbours meet in the
        // restored corner.
        QCOMPARE(square->PrimCount(), qsizetype(4));
        QCOMPARE(WorldCubics(square).size(), 0);
        QCOMPARE(WorldContour(square).size(), before.size());
    }

    void keys()
    {
        FilletRig rig(2.0f);
        PathShape* square = rig.AddSelected(MakeSquare(100, 100, 40));
        rig.Start();
        // F has no position of its own and works on the corner last hovered, here (100, 140), so
        // the move must come before the key.
        rig.tool->MouseMove(Point2(100.5f, 140));
        QKeyEvent f(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
        QVERIFY(rig.tool->KeyPress(&f));
        QCOMPARE(rig.UndoNames(), QStringList{QStringLiteral("Radius corner")});
        QVERIFY(!HasVertexAt(square, Point2(100, 140)));
        QKeyEvent d(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
        // The return value tells whether the tool took the key. D is taken but X is not, and
        // neither adds an undo entry.
        QVERIFY(rig.tool->KeyPress(&d));
        QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QVERIFY(!rig.tool->KeyPress(&x));
        QCOMPARE(rig.UndoNames().size(), 1);
        // Leaving hides the number entry again.
        rig.canvas->SetTool(Tool_Selection);
        QCOMPARE(rig.host.numEntryShown, (QList<bool>{true, false}));
    }

    void clickAwaySelects()
    {
        FilletRig rig(2.0f);
        PathShape* square = rig.AddSelected(MakeSquare(100, 100, 20));
        // Spans 130 to 150 in x, clear of the first square, which ends at 120. It is only added to
        // the document and not selected.
        PathShape* other = rig.document.Add(MakeSquare(130, 100, 20, rig.layer.get()));
        rig.Start();
        rig.ClickAt(Point2(150, 150)); // empty canvas
        QCOMPARE(CurrentSelection(), QList<Shape*>{square});
        // The middle of the edge from (130, 100) to (150, 100), 10 mm from either corner, so the
        // click selects instead of rounding. The new selection replaces the old one.
        rig.ClickAt(Point2(140, 100)); // an edge of the other square
        QCOMPARE(CurrentSelection(), QList<Shape*>{other});
    }
};

QTEST_MAIN(TestFilletTool)
#include "tst_fillettool.moc"
