// The line tool driven by mouse events on a canvas of 10 pixels per mm:
// clicks and Escape, corner and smooth points by the drag distance, the
// Shift constraint, the status text with its turn angle, a tool switch in
// mid-stroke; smooth mode with its automatic handles, closing on the
// start, continuing and reversing an open path, and joining another path.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "app/canvas/tools/draw/LineTool.h"
#include "support/PathToolFixtures.h"

#include <QtTest>

// Feeds clicks, drags and keys to the line tool and checks the path that grows in the document. A
// press places a point, a long enough drag from it pulls handles, and a preview segment runs from
// the last point to the pointer. The preview is already part of the path in the document, so tests
// read it there before the stroke ends. Escape, a tool switch, closing on the start or joining
// another path ends a stroke, and each treats the preview and the undo steps in its own way.
Q_DECLARE_METATYPE(Point2)

namespace
{
// Null when the document holds no shape, several shapes, or one that isn't a path, so a QVERIFY on
// the result also checks that nothing else was drawn.
PathShape* OnlyPath(PathToolRig& t)
{
    const QList<Shape*> shapes = t.rig.document.TopLevel();
    return shapes.size() == 1 ? dynamic_cast<PathShape*>(shapes.first()) : nullptr;
}

// Gives the vertices in storage order, which need not be the order along the path; that order is
// set by the primitives' start and end indices.
QList<Point2> Positions(const PathShape* path)
{
    QList<Point2> points;
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
        points.append(path->Vertex(i).Pos());
    return points;
}

// Joining the points into one string lets a failed QCOMPARE print both complete lists instead of a
// single differing point.
QString Describe(const QList<Point2>& points)
{
    QStringList items;
    for (const Point2& p : points)
        items.append(Text(p));
    return items.join(' ');
}
} // namespace

class TestLineTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // Fills the tables before the first test runs; cleanupTestCase frees the layer tables
        // after the last one.
        InitPathToolTables();
    }
    void cleanupTestCase() { FreeLayerTables(); }

    void clicksThenEscape_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::newRow("one click: nothing stays") << 1;
        QTest::newRow("two clicks: one segment") << 2;
        QTest::newRow("three clicks: two segments") << 3;
    }
    // Escape drops the segment that follows the pointer and keeps only clicked points. With three
    // clicks the path ends at (30, 60), not at the pointer's (60, 70).
    void clicksThenEscape()
    {
        QFETCH(int, clicks);
        PathToolRig t(Tool_Line);
        const QList<Point2> points{Point2(10, 40), Point2(30, 40), Point2(30, 60)};
        for (int i = 0; i < clicks; ++i)
            t.Click(points[i]);
        // The segment to the pointer follows it.
        t.Move(Point2(60, 70));
        t.Key(Qt::Key_Escape);
        // The first Escape ends only the stroke. The line tool stays active with no points, ready
        // for a new path.
        QCOMPARE(t.rig.canvas->ToolNumber(), int(Tool_Line));
        QCOMPARE(t.Tool<LineTool>()->PointCount(), 0);
        // A single point without its preview has no segment left, so the whole path goes from the
        // document.
        if (clicks == 1)
        {
            QVERIFY(t.rig.document.TopLevel().isEmpty());
            return;
        }
        PathShape* path = OnlyPath(t);
        QVERIFY(path);
        QCOMPARE(Describe(Positions(path)), Describe(points.mid(0, clicks)));
        QCOMPARE(path->PrimCount(), qsizetype(clicks - 1));
        // Primitive i joins vertices i and i + 1: three clicks give segments 0-1 and 1-2.
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            QCOMPARE(path->Prim(i).type, qint32(PrimType_Line));
            QCOMPARE(path->Prim(i).start, qint32(i));
            QCOMPARE(path->Prim(i).end, qint32(i + 1));
        }
        // Line ends carry the plain handle value and no smooth flag.
        for (qsizetype i = 0; i < path->VertexCount(); ++i)
        {
            const PathVertex& v = path->Vertex(i);
            QVERIFY(!v.smooth);
            // Only handles that face a segment are checked, so the last vertex's out handle and
            // the first vertex's in handle are left out.
            if (i < path->VertexCount() - 1)
                QCOMPARE(v.OutHandle(), Point2(1, 0));
            if (i > 0)
                QCOMPARE(v.InHandle(), Point2(1, 0));
        }
        // A second Escape has nothing to finish and hands over to tool 1.
        t.Key(Qt::Key_Escape);
        QCOMPARE(t.rig.host.toolRequests.last(), int(Tool_Selection));
    }

    void dragDistanceMakesCornerOrSmooth_data()
    {
        // Index of the point that is dragged. The test reads the segment after it, so the last of
        // the three points can't be used here.
        QTest::addColumn<int>("point");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("smooth");
        QTest::newRow("first point, 11 px: corner") << 0 << 11 << false;
        // The limit lies between 11 and 12 pixels, and 12 itself already counts as smooth.
        QTest::newRow("first point, 12 px: smooth") << 0 << 12 << true;
        QTest::newRow("middle point, 11 px: corner") << 1 << 11 << false;
        QTest::newRow("middle point, 12 px: smooth") << 1 << 12 << true;
    }
    // One of three points is placed with a drag and the other two with clicks, so a single gesture
    // decides whether the neighbouring segments are lines or curves.
    void dragDistanceMakesCornerOrSmooth()
    {
        QFETCH(int, point);
        QFETCH(int, pixels);
        QFETCH(bool, smooth);
        PathToolRig t(Tool_Line);
        const QList<Point2> points{Point2(10, 40), Point2(30, 40), Point2(50, 60)};
        // Straight up from the point: 0.1 mm per pixel.
        const Point2 drag(0.0f, float(pixels) / 10.0f);
        for (int i = 0; i < 3; ++i)
        {
            if (i == point)
                t.Drag(points[i], points[i] + drag);
            else
                t.Click(points[i]);
        }
        t.Key(Qt::Key_Escape);
        PathShape* path = OnlyPath(t);
        QVERIFY(path);
        QCOMPARE(path->VertexCount(), qsizetype(3));
        const PathVertex& v = path->Vertex(point);
        // The press placed the point; the drag only pulls its handles.
        QCOMPARE(v.Pos(), points[point]);
        QCOMPARE(v.smooth, smooth);
        if (smooth)
        {
            // The in handle mirrors the out handle about the point. For 12 px at (30, 40) the
            // handles lie at (30, 41.2) and (30, 38.8).
            QVERIFY2(Near(v.OutHandle(), points[point] + drag), qPrintable(Text(v.OutHandle())));
            QVERIFY2(Near(v.InHandle(), points[point] - drag), qPrintable(Text(v.InHandle())));
            // Both segments at a smooth point stay curves.
            if (point > 0)
                QCOMPARE(path->Prim(point - 1).type, qint32(PrimType_Bezier));
            QCOMPARE(path->Prim(point).type, qint32(PrimType_Bezier));
        }
        else
        {
            // A corner among corners leaves every segment a straight line, so even a drag of 11 px
            // has no lasting effect on the path.
            for (qsizetype i = 0; i < path->PrimCount(); ++i)
                QCOMPARE(path->Prim(i).type, qint32(PrimType_Line));
        }
    }

    void shiftConstrainsAboutTheLastPoint_data()
    {
        QTest::addColumn<Point2>("offset");
        QTest::addColumn<Point2>("expected");
        // About 30 degrees: the diagonal, both components the larger one.
        QTest::newRow("30 degrees") << Point2(8.7f, 5.0f) << Point2(8.7f, 8.7f);
        QTest::newRow("-150 degrees") << Point2(-8.7f, -5.0f) << Point2(-8.7f, -8.7f);
        // About 10 degrees: horizontal.
        QTest::newRow("10 degrees") << Point2(10.0f, 1.8f) << Point2(10.0f, 0.0f);
        // About 80 degrees: vertical.
        QTest::newRow("80 degrees") << Point2(1.8f, -10.0f) << Point2(0.0f, -10.0f);
    }
    // The constraint is read from the preview's end in the document, with the last clicked point
    // as anchor.
    void shiftConstrainsAboutTheLastPoint()
    {
        QFETCH(Point2, offset);
        QFETCH(Point2, expected);
        PathToolRig t(Tool_Line);
        const Point2 a(30, 40);
        t.Click(a);
        // Held keys reach the tool with the next mouse event, which is why a move follows each
        // change.
        t.rig.held = Qt::ShiftModifier;
        t.Move(a + offset);
        auto* tool = t.Tool<LineTool>();
        QVERIFY(tool->Constrained());
        PathShape* path = OnlyPath(t);
        QVERIFY(path);
        // Vertex 0 is the clicked point and vertex 1 is the end that follows the pointer.
        const Point2 end = path->Vertex(1).Pos();
        QVERIFY2(Near(end, a + expected, 1e-3f), qPrintable(Text(end)));
        // Without Shift the end follows the pointer again.
        t.rig.held = Qt::NoModifier;
        // The same offset as before, so only the released key can account for the different end.
        t.Move(a + offset);
        QVERIFY(!tool->Constrained());
        QVERIFY(Near(path->Vertex(1).Pos(), a + offset, 1e-3f));
    }

    void statusShowsTheTurnAngle_data()
    {
        QTest::addColumn<Point2>("pointer");
        QTest::addColumn<QString>("text");
        // The first segment runs right along y = 40. Turning up to (30, 60) is a left turn and
        // reads as -90, turning down as +90.
        QTest::newRow("left turn") << Point2(30, 60)
                                   << QStringLiteral("x: 30.00,  y: 40.00  -  x: 30.00,  y: 60.00  "
                                                     "(dx: 0.00,  dy: 20.00,  len: 20.00),  -90.000");
        QTest::newRow("right turn") << Point2(30, 20)
                                    << QStringLiteral("x: 30.00,  y: 40.00  -  x: 30.00,  y: 20.00  "
                                                      "(dx: 0.00,  dy: -20.00,  len: 20.00),  90.000");
    }
    // Before the first press the readout holds just the pointer position. During the stroke it
    // holds the last point, the pointer, the difference, the length and the turn against the
    // previous segment.
    void statusShowsTheTurnAngle()
    {
        QFETCH(Point2, pointer);
        QFETCH(QString, text);
        PathToolRig t(Tool_Line);
        t.Move(Point2(12, 34));
        QCOMPARE(t.rig.host.coordinates, QStringLiteral("x: 12.00,  y: 34.00"));
        // Hovering before the first press draws nothing.
        QVERIFY(t.rig.document.TopLevel().isEmpty());
        QCOMPARE(t.UndoCount(), 0);
        t.Click(Point2(10, 40));
        t.Click(Point2(30, 40));
        t.Move(pointer);
        QCOMPARE(t.rig.host.coordinates, text);
    }

    // Unlike Escape, a tool switch turns the preview into a real segment, so the pointer's (30,
    // 60) becomes the third point.
    void switchingToolsKeepsTheLastPreviewSegment()
    {
        PathToolRig t(Tool_Line);
        t.Click(Point2(10, 40));
        t.Click(Point2(30, 40));
        t.Move(Point2(30, 60));
        t.rig.canvas->SetTool(Tool_Selection);
        PathShape* path = OnlyPath(t);
        QVERIFY(path);
        QCOMPARE(Describe(Positions(path)), Describe({Point2(10, 40), Point2(30, 40), Point2(30, 60)}));
        // It is an undo step of its own.
        t.Stack()->Undo();
        // One undo removes just that point; the two clicked ones stay.
        QCOMPARE(Describe(Positions(path)), Describe({Point2(10, 40), Point2(30, 40)}));
    }

    void smoothModeGivesAutomaticHandles()
    {
        PathToolRig t(Tool_Line);
        // S is pressed before the first click, so the whole stroke is drawn in smooth mode.
        t.Key(Qt::Key_S);
        QVERIFY(t.Tool<LineTool>()->SmoothMode());
        t.Click(Point2(10, 40));
        t.Click(Point2(20, 40));
        t.Move(Point2(40, 40));
        PathShape* path = OnlyPath(t);
        QVERIFY(path);
        QCOMPARE(path->PrimCount(), qsizetype(2));
        // Both segments are curves while drawing although the points lie on one line; straight
        // ones turn into lines only when the stroke ends.
        QCOMPARE(path->Prim(0).type, qint32(PrimType_Bezier));
        QCOMPARE(path->Prim(1).type, qint32(PrimType_Bezier));
        // Neighbours 10 mm before and 20 mm after: 3.5 and 7 mm handles.
        const PathVertex& middle = path->Vertex(1);
        QVERIFY(middle.smooth);
        // A handle is 0.35 times the distance to the neighbour on its side: 20 - 0.35 * 10 = 16.5
        // and 20 + 0.35 * 20 = 27.
        QVERIFY2(Near(middle.InHandle(), Point2(16.5f, 40)), qPrintable(Text(middle.InHandle())));
        QVERIFY2(Near(middle.OutHandle(), Point2(27, 40)), qPrintable(Text(middle.OutHandle())));
        // The moving end has both handles on itself.
        const PathVertex& end = path->Vertex(2);
        QCOMPARE(end.OutHandle(), Point2(40, 40));
        QCOMPARE(end.InHandle(), Point2(40, 40));

        // A turn, then finish: straight curves become lines, bent ones stay.
        t.Click(Point2(40, 40));
        t.Click(Point2(40, 60));
        t.Move(Point2(70, 70));
        t.Key(Qt::Key_Escape);
        // Four clicked points remain; the preview end at (70, 70) was dropped by Escape.
        QCOMPARE(path->VertexCount(), qsizetype(4));
        QCOMPARE(path->Prim(0).type, qint32(PrimType_Line));
        // This segment joins two points on y = 40, but the handle at its far end leaves that line
        // because of the turn, so it stays a curve.
        QCOMPARE(path->Prim(1).type, qint32(PrimType_Bezier));
        QCOMPARE(path->Prim(2).type, qint32(PrimType_Bezier));
        // The corner at (40, 40) got handles along the mean direction.
        const PathVertex& turn = path->Vertex(2);
        // The path comes in along (1, 0) and leaves along (0, 1), which gives the mean direction
        // (1, 1) / sqrt(2). Both neighbours are 20 mm away, so each handle is 7 mm long, or about
        // 4.95 along each axis.
        const float k = 0.35f * 20.0f / std::sqrt(2.0f);
        QVERIFY2(Near(turn.InHandle(), Point2(40 - k, 40 - k), 1e-3f), qPrintable(Text(turn.InHandle())));
        QVERIFY2(Near(turn.OutHandle(), Point2(40 + k, 40 + k), 1e-3f), qPrintable(Text(turn.OutHandle())));
    }

    void clickOnTheSnappedStartClosesThePath()
    {
        PathToolRig t(Tool_Line);
        t.Click(Point2(10, 40));
        t.Click(Point2(30, 40));
        t.Click(Point2(30, 60));
        // 0.5 mm off: object snapping (10 px) takes it to the start.
        t.Click(Point2(10.4f, 40.3f));
        PathShape* path = OnlyPath(t);
        QVERIFY(path);
        QVERIFY(path->IsClosed());
        // Closing reuses the start vertex: three clicked points, three segments, and no fourth
        // vertex on top of the first.
        QCOMPARE(path->VertexCount(), qsizetype(3));
        QCOMPARE(path->PrimCount(), qsizetype(3));
        QCOMPARE(path->Prim(2).end, path->Prim(0).start);
        // The stroke is over: the next move draws nothing.
        QCOMPARE(t.Tool<LineTool>()->PointCount(), 0);
        const int steps = t.UndoCount();
        t.Move(Point2(70, 70));
        QCOMPARE(t.UndoCount(), steps);
        QCOMPARE(path->VertexCount(), qsizetype(3));
    }

    void pressOnAPathEnd_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("continues");
        QTest::newRow("end, current layer") << QStringLiteral("end") << true;
        QTest::newRow("start, current layer") << QStringLiteral("start") << true;
        QTest::newRow("end, other layer") << QStringLiteral("other layer") << false;
        QTest::newRow("corner of a closed path") << QStringLiteral("closed") << false;
        QTest::newRow("inner vertex") << QStringLiteral("inner") << false;
    }
    // Only an open path's first or last vertex on the current layer is continued. In the other
    // cases the press starts a separate path and the old one keeps its three vertices.
    void pressOnAPathEnd()
    {
        QFETCH(QString, target);
        QFETCH(bool, continues);
        PathToolRig t(Tool_Line);
        // World (10, 40) - (20, 40) - (30, 40) through a translation that
        // the continued path gets baked into its vertices.
        PathShape* path = MakePolyline({Point2(0, 0), Point2(10, 0), Point2(20, 0)}, target == "closed");
        // Lifts the third corner off the line, so the closed path is a real triangle. In world
        // terms it lies at (20, 50).
        if (target == "closed")
            path->verts.list[2].SetPos(Point2(10, 10));
        path->SetTransform(XForm::FromTranslation(Point2(10, 40)));
        t.AddPath(path);
        if (target == "other layer")
            path->layer = GetCutSetting(3);
        // The "end" and "other layer" rows both press the last vertex, so the layer alone makes
        // the difference between them.
        const Point2 press = target == "start" || target == "closed" ? Point2(10, 40)
                             : target == "inner"                     ? Point2(20, 40)
                                                                     : Point2(30, 40);
        t.Click(press);
        t.Click(Point2(10, 70));
        t.Key(Qt::Key_Escape);

        const QList<Shape*> shapes = t.rig.document.TopLevel();
        // A continued path remains a single shape, while a new one makes two.
        QCOMPARE(shapes.size(), continues ? 1 : 2);
        if (!continues)
        {
            auto* line = dynamic_cast<PathShape*>(shapes.last());
            QVERIFY(line && line != path);
            // The new path still begins exactly at the pressed point.
            QCOMPARE(Describe(Positions(line)), Describe({press, Point2(10, 70)}));
            QCOMPARE(path->VertexCount(), qsizetype(3));
            return;
        }
        // New points arrive in world coordinates, so the translation must be worked into the old
        // vertices before points are added.
        QVERIFY(path->transform.IsIdentity());
        const QList<Point2> expected =
            target == "end" ? QList<Point2>{Point2(10, 40), Point2(20, 40), Point2(30, 40), Point2(10, 70)}
                            : QList<Point2>{Point2(30, 40), Point2(20, 40), Point2(10, 40), Point2(10, 70)};
        QCOMPARE(Describe(Positions(path)), Describe(expected));
        QCOMPARE(path->PrimCount(), qsizetype(3));
        // The new segment runs from old last vertex 2 to new vertex 3, so the indices are
        // consecutive after a reversal too.
        QCOMPARE(path->Prim(2).start, qint32(2));
        QCOMPARE(path->Prim(2).end, qint32(3));
    }

    void joinWithAnotherPathUndoesWithTheLastPoint()
    {
        PathToolRig t(Tool_Line);
        PathShape* other = t.AddPath(MakePolyline({Point2(40, 40), Point2(40, 60)}, false));
        t.Click(Point2(10, 40));
        t.Click(Point2(30, 40));
        // Near the other path's end: the snap takes the click onto it.
        t.Click(Point2(40.3f, 60.2f));
        QList<Shape*> shapes = t.rig.document.TopLevel();
        QCOMPARE(shapes.size(), 1);
        auto* joined = dynamic_cast<PathShape*>(shapes.first());
        QVERIFY(joined && joined != other);
        // The meeting point is stored once: two drawn points and the two of the other path make
        // four, not five.
        QCOMPARE(joined->VertexCount(), qsizetype(4));
        // The ends are found through the first and last primitives, and either order is accepted,
        // so the test doesn't depend on the direction of the joined path.
        const QList<Point2> ends{joined->Vertex(joined->Prim(0).start).Pos(),
                                 joined->Vertex(joined->Prim(joined->PrimCount() - 1).end).Pos()};
        QVERIFY2(ends.contains(Point2(10, 40)) && ends.contains(Point2(40, 40)), qPrintable(Describe(ends)));
        QCOMPARE(t.Tool<LineTool>()->PointCount(), 0);

        // One undo takes back the join and the point that reached the end.
        t.Stack()->Undo();
        shapes = t.rig.document.TopLevel();
        QCOMPARE(shapes.size(), 2);
        // The other path returns as the same object, not as a copy.
        QVERIFY(shapes.contains(other));
        auto* line = dynamic_cast<PathShape*>(shapes.first() == other ? shapes.last() : shapes.first());
        QVERIFY(line);
        QCOMPARE(Describe(Positions(line)), Describe({Point2(10, 40), Point2(30, 40)}));
        QCOMPARE(Describe(Positions(other)), Describe({Point2(40, 40), Point2(40, 60)}));
    }

    void marksOfTheLineAndTheHKey()
    {
        PathToolRig t(Tool_Line);
        // Without antialiasing and with this grid shade the frame has exact colours, so single
        // pixels can be compared with QCOMPARE.
        t.rig.prefs.Antialiasing = false;
        t.rig.prefs.GridShade = 255;
        t.Click(Point2(23, 43));
        t.Drag(Point2(43, 43), Point2(43, 46)); // a smooth point
        t.Move(Point2(63, 63));
        // The offset is in pixels from the point's place on screen, with y pointing down.
        auto probe = [&](const QImage& frame, const Point2& world, int dx, int dy)
        { return frame.pixelColor(t.Px(world) + QPoint(dx, dy)); };
        // Blends one colour channel over another by alpha and rounds. With 64 over 248 at alpha 48
        // it gives 12.05 + 201.32, so 213.
        auto over = [](int below, int above, int alpha)
        { return int(std::lround(above * alpha / 255.0 + below * (1.0 - alpha / 255.0))); };
        const QColor corner(over(248, 64, 48), over(248, 0, 48), over(248, 0, 48));
        const QColor smooth(over(248, 0, 48), over(248, 64, 48), over(248, 64, 48));
        QImage frame = t.rig.Frame();
        // A corner: a square of half size 3; a smooth point: a circle of 4.
        QCOMPARE(probe(frame, Point2(23, 43), 2, 2), corner);
        QCOMPARE(probe(frame, Point2(23, 43), 4, 4), QColor(248, 248, 248));
        // Offset (-2, 3) is about 3.6 pixels from the centre, inside the circle of 4; (3, 3) is
        // about 4.2 and outside it.
        QCOMPARE(probe(frame, Point2(43, 43), -2, 3), smooth);
        QCOMPARE(probe(frame, Point2(43, 43), 3, 3), QColor(248, 248, 248));
        // H hides them for the rest of the run, and shows them again.
        t.Key(Qt::Key_H);
        QVERIFY(!LineNodesVisible);
        frame = t.rig.Frame();
        QCOMPARE(probe(frame, Point2(23, 43), 2, 2), QColor(248, 248, 248));
        // The flag is global, so the second press also restores the marks for later tests.
        t.Key(Qt::Key_H);
        QVERIFY(LineNodesVisible);
    }

    void constraintTable_data()
    {
        QTest::addColumn<Point2>("offset");
        QTest::addColumn<Point2>("expected");
        QTest::newRow("exactly 45 degrees") << Point2(3, 3) << Point2(3, 3);
        QTest::newRow("x only") << Point2(-4, 0) << Point2(-4, 0);
        QTest::newRow("y only") << Point2(0, 4) << Point2(0, 4);
        // The rule leaves the horizontal where 3 tan^2 - 8 tan + 3 = 0,
        // tan = 0.4514 (24.3 degrees): either side of it.
        QTest::newRow("tan 0.44: horizontal") << Point2(10, 4.4f) << Point2(10, 0);
        QTest::newRow("tan 0.46: diagonal") << Point2(10, 4.6f) << Point2(10, 10);
        QTest::newRow("zero x counts as positive") << Point2(0, 0) << Point2(0, 0);
    }
    // Calls the static constraint directly, with no rig or pixel rounding, so values close to the
    // limit can be tested exactly.
    void constraintTable()
    {
        QFETCH(Point2, offset);
        QFETCH(Point2, expected);
        // An anchor away from the origin shows that the offset, not the position, is constrained:
        // (15, 11.6) becomes (15, 17).
        const Point2 anchor(5, 7);
        Point2 p = anchor + offset;
        LineTool::ConstrainAbout(p, anchor);
        QVERIFY2(Near(p, anchor + expected, 1e-5f), qPrintable(Text(p)));
    }
};

QTEST_MAIN(TestLineTool)
#include "tst_linetool.moc"
