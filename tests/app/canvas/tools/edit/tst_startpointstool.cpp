// The start points tool: the start vertex and direction a click gives on
// closed and open outlines with Shift and Ctrl, the arrow drawn for it,
// the document marked modified, and the click selection away from
// vertices.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "app/canvas/tools/edit/StartPointsTool.h"
#include "support/EditingToolFixtures.h"

#include <QtTest>

Q_DECLARE_METATYPE(Point2)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace
{
const QColor Blue(0, 80, 255);
const QColor Grey(128, 128, 128);

bool Close(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
           std::abs(a.blue() - b.blue()) <= 24;
}

// 5 pixels per mm.
struct StartRig : ToolRig
{
    StartRig()
    {
        canvas->SetView(4.0f, Point2(120, 120));
        tool = Use<StartPointsTool>(Tool_StartPoints);
    }
    void Click(const Point2& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        held = modifiers;
        tool->MousePress(at);
        tool->MouseRelease(at);
        held = Qt::NoModifier;
    }
    StartPointsTool* tool = nullptr;
};
} // namespace

class TestStartPointsTool : public QObject
{
    Q_OBJECT

private slots:
    void startAndDirection_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<Point2>("at");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QPointF>("arrow"); // screen direction from the vertex
        QTest::addColumn<QColor>("colour");
        // The closed square runs (100, 100), (140, 100), (140, 140), (100, 140).
        QTest::newRow("closed, plain")
            << true << Qt::KeyboardModifiers() << Point2(141, 101) << 1 << 0 << QPointF(0, -1) << Blue;
        QTest::newRow("closed, Shift") << true << Qt::KeyboardModifiers(Qt::ShiftModifier) << Point2(141, 99)
                                       << 1 << 1 << QPointF(-1, 0) << Blue;
        QTest::newRow("closed, Ctrl") << true << Qt::KeyboardModifiers(Qt::ControlModifier)
                                      << Point2(140, 101) << -1 << 1 << QPointF(0, -1) << Grey;
        // The open one runs (100, 100), (120, 110), (140, 100).
        QTest::newRow("open, last end with Shift") << false << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                                   << Point2(139, 100) << 2 << 0 << QPointF(-2, -1) << Blue;
        // An inner vertex changes nothing: the start set before stays.
        QTest::newRow("open, inner vertex")
            << false << Qt::KeyboardModifiers() << Point2(120, 111) << 1 << 1 << QPointF(-2, 1) << Blue;
        QTest::newRow("open, first end")
            << false << Qt::KeyboardModifiers() << Point2(100, 99) << 0 << 0 << QPointF(2, -1) << Blue;
        QTest::newRow("beyond 10 pixels")
            << true << Qt::KeyboardModifiers() << Point2(142.5f, 100) << 1 << 1 << QPointF(-1, 0) << Blue;
    }
    void startAndDirection()
    {
        QFETCH(bool, closed);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(Point2, at);
        QFETCH(int, start);
        QFETCH(int, direction);
        QFETCH(QPointF, arrow);
        QFETCH(QColor, colour);
        StartRig rig;
        PathShape* path = closed
                              ? MakeSquare(100, 100, 40)
                              : MakePolyline({Point2(100, 100), Point2(120, 110), Point2(140, 100)}, false);
        path->startVertex = 1;
        path->direction = 1;
        rig.AddSelected(path);
        rig.document.events.Clear();
        const bool changes = start != 1 || direction != 1;
        rig.document.project->modified = false;
        rig.Click(at, modifiers);
        QCOMPARE(path->startVertex, start);
        QCOMPARE(path->direction, direction);
        QCOMPARE(rig.document.project->modified, changes);
        QCOMPARE(rig.document.events.types.contains(LaserEvent_ShapesChanged), changes);
        // No undo step, and no selection for a press near a vertex.
        QVERIFY(rig.UndoNames().isEmpty());

        const QImage frame = rig.Frame();
        const int s = start < 0 ? 0 : start;
        const Point2 vertex = WorldVertices(path).at(s);
        const Point2 screen = rig.canvas->MapToScreen(vertex);
        const double length = std::hypot(arrow.x(), arrow.y());
        const QPointF d(arrow.x() / length, arrow.y() / length);
        // In the arrow's head, beside its shaft and off the outline.
        const QPointF probe(screen.x + d.x() * 8.0 - d.y() * 3.0, screen.y + d.y() * 8.0 + d.x() * 3.0);
        const QColor got = rig.Pixel(frame, probe);
        QVERIFY2(Close(got, colour), qPrintable(got.name()));
    }

    void contourBreaksAndSquares()
    {
        StartRig rig;
        PathShape* two = MakeSquare(100, 100, 20);
        std::unique_ptr<PathShape> second(MakeSquare(130, 100, 20));
        const qint32 offset = qint32(two->VertexCount());
        for (qsizetype v = 0; v < second->VertexCount(); ++v)
            two->verts.Append(second->Vertex(v));
        for (qsizetype k = 0; k < second->PrimCount(); ++k)
        {
            PathPrim p = second->Prim(k);
            two->prims.Append(PathPrim(p.type, p.start + offset, p.end + offset));
        }
        rig.AddSelected(two);
        // The start still moves on a click, with Shift backwards.
        rig.Click(Point2(150, 120), Qt::ShiftModifier);
        QCOMPARE(two->startVertex, 6);
        QCOMPARE(two->direction, 1);
        const QImage frame = rig.Frame();
        // A green square at the first vertex, a red one at the second
        // contour's start, and no arrow at the chosen start.
        auto at = [&](const Point2& p, QPointF offset)
        { return rig.Pixel(frame, rig.canvas->MapToScreen(p).ToQPointF() + offset); };
        const QColor first = at(Point2(100, 100), QPointF(2, -2));
        QVERIFY2(first.green() > first.red() + 40 && first.green() > first.blue() + 40,
                 qPrintable(first.name()));
        const QColor other = at(Point2(130, 100), QPointF(2, -2));
        QVERIFY2(other.red() > other.green() + 40 && other.red() > other.blue() + 40,
                 qPrintable(other.name()));
        for (const QPointF& offset : {QPointF(-8, 3), QPointF(8, 3), QPointF(3, 8), QPointF(3, -8)})
            QVERIFY(!Close(at(Point2(150, 120), offset), Blue));
    }

    void selection()
    {
        StartRig rig;
        PathShape* selected = rig.AddSelected(MakeSquare(100, 100, 20));
        PathShape* other = rig.document.Add(MakeSquare(140, 100, 20, rig.layer.get()));
        auto* group = new GroupShape;
        group->AddChild(MakeSquare(100, 130, 20, rig.layer.get()), true);
        rig.document.Add(group);
        rig.document.Add(MakeTestBitmap(Point2(170, 140), 10, rig.layer.get()));

        // Empty canvas: the selection stays.
        rig.Click(Point2(120, 160));
        QCOMPARE(CurrentSelection(), QList<Shape*>{selected});
        // A bitmap or a group is never selected.
        rig.Click(Point2(170, 140));
        rig.Click(Point2(110, 130));
        QCOMPARE(CurrentSelection(), QList<Shape*>{selected});
        QVERIFY(rig.UndoNames().isEmpty());
        // An edge of another shape away from its vertices selects it alone.
        rig.Click(Point2(150, 100));
        QCOMPARE(CurrentSelection(), QList<Shape*>{other});
        // Shift adds; Ctrl toggles.
        rig.Click(Point2(110, 100), Qt::ShiftModifier);
        QCOMPARE(CurrentSelection(), (QList<Shape*>{other, selected}));
        rig.Click(Point2(150, 100), Qt::ControlModifier);
        QCOMPARE(CurrentSelection(), QList<Shape*>{selected});
        // A press and release farther apart than the drag threshold selects
        // nothing.
        rig.tool->MousePress(Point2(150, 100));
        rig.tool->MouseRelease(Point2(151, 100));
        QCOMPARE(CurrentSelection(), QList<Shape*>{selected});
    }
};

QTEST_MAIN(TestStartPointsTool)
#include "tst_startpointstool.moc"
