// The measure and two-point rotate tools: what the measure dialog is told
// while hovering, dragging (Shift constraints) and releasing; the rotation
// and scale by two points as one undo entry, Escape during the drag, the
// drag from the centre, and the posted end of the tool.

#include "CoreGui/foundation/LaserEvent.h"
#include "app/tools/MeasureTool.h"
#include "support/EditingToolFixtures.h"

#include <QCoreApplication>
#include <QtTest>

#include <cmath>
#include <numbers>

Q_DECLARE_METATYPE(Point2)

namespace
{
// Stands in for the measure dialog: records what it is told.
class FakeMeasureDialog : public QObject
{
public:
    void SetShape(Shape* shape)
    {
        calls.append(QStringLiteral("shape %1").arg(shape ? names.value(shape) : QStringLiteral("-")));
    }
    void SetSegment(Shape* shape, int segment)
    {
        calls.append(QStringLiteral("segment %1 %2").arg(names.value(shape)).arg(segment));
    }
    // Logs both points as text and keeps the second one as a value, so that a test can compare it
    // with a tolerance.
    void SetPoints(const Point2& a, const Point2& b)
    {
        calls.append(QStringLiteral("points %1 %2").arg(Text(a), Text(b)));
        end = b;
    }
    QStringList calls;
    QHash<Shape*, QString> names;
    Point2 end;
};

// Rotated by `angle` (counter-clockwise, radians) about c and scaled by s.
Point2 Turned(const Point2& p, const Point2& c, double angle, double s)
{
    // Worked out in double and narrowed to float at the end. Example: (10, 0) about (0, 0) by pi/2
    // with s = 2 has dx = 10 and dy = 0, which gives (0, 20).
    const double dx = p.x - c.x;
    const double dy = p.y - c.y;
    return Point2(float(c.x + s * (dx * std::cos(angle) - dy * std::sin(angle))),
                  float(c.y + s * (dx * std::sin(angle) + dy * std::cos(angle))));
}

// The end of the tool arrives as a posted event, so the queue is flushed before counting. The
// count covers everything the fixture has recorded, not just what this call delivered.
int PostedRotateDone(DocumentFixture& document)
{
    QCoreApplication::sendPostedEvents();
    return int(document.events.types.count(LaserEvent_RotateToolDone));
}
} // namespace

class TestMeasureTools : public QObject
{
    Q_OBJECT

private slots:
    void measureShiftConstrains_data()
    {
        QTest::addColumn<Point2>("to");
        QTest::addColumn<Point2>("end");
        QTest::newRow("near horizontal") << Point2(10, 1) << Point2(10, 0);
        QTest::newRow("near vertical") << Point2(1, 10) << Point2(0, 10);
        // On the diagonal the larger distance wins: (7, 7.5) becomes (7.5, 7.5), and the next row
        // shows that the signs are kept. Near an axis the small part is dropped, so (10, 1)
        // becomes (10, 0).
        QTest::newRow("near diagonal") << Point2(7, 7.5f) << Point2(7.5f, 7.5f);
        QTest::newRow("diagonal down-left") << Point2(-7, -7.5f) << Point2(-7.5f, -7.5f);
        QTest::newRow("horizontal left") << Point2(-10, 1) << Point2(-10, 0);
    }
    void measureShiftConstrains()
    {
        QFETCH(Point2, to);
        QFETCH(Point2, end);
        ToolRig rig;
        auto* tool = rig.Use<MeasureTool>(Tool_Measure);
        FakeMeasureDialog dialog;
        tool->SetDialog(LinkMeasureDialog(&dialog));
        tool->MousePress(Point2(0, 0));
        // Shift goes down after the press, so the constraint has to be applied on the move; the
        // start point in the log stays (0, 0).
        rig.held = Qt::ShiftModifier;
        tool->MouseMove(to);
        QVERIFY2(Near(dialog.end, end), qPrintable(Text(dialog.end)));
        QCOMPARE(dialog.calls.last(), QStringLiteral("points %1 %2").arg(Text(Point2(0, 0)), Text(end)));
    }

    void measureHoverAndRelease()
    {
        ToolRig rig;
        PathShape* square = rig.document.Add(MakeSquare(100, 100, 40, rig.layer.get()));
        auto* tool = rig.Use<MeasureTool>(Tool_Measure);
        FakeMeasureDialog dialog;
        dialog.names.insert(square, QStringLiteral("square"));

        // Without a dialog moves are ignored.
        tool->MouseMove(Point2(120, 100.5f));
        QCOMPARE(tool->HoveredShape(), nullptr);

        tool->SetDialog(LinkMeasureDialog(&dialog));
        // The square spans 100 to 140 both ways: (120, 100.5) is 0.5 from the edge y = 100,
        // segment 0, and (140.5, 120) is 0.5 from the edge x = 140, segment 1. The move to (146,
        // 120) is 6 away and adds no call.
        tool->MouseMove(Point2(120, 100.5f));
        tool->MouseMove(Point2(121, 100.5f)); // the same segment: told once
        tool->MouseMove(Point2(140.5f, 120));
        // Beyond "ClickSelTolerance" (3 pixels, 2.4 mm): the last one stays.
        tool->MouseMove(Point2(146, 120));
        QCOMPARE(dialog.calls,
                 (QStringList{QStringLiteral("segment square 0"), QStringLiteral("segment square 1")}));
        QCOMPARE(tool->HoveredSegment(), 1);

        // A drag shows the distance; the release the hovered shape.
        tool->MousePress(Point2(146, 120));
        tool->MouseMove(Point2(150, 120));
        tool->MouseRelease(Point2(150, 120));
        // The first two calls are the hover lines checked above. The press itself logs nothing.
        QCOMPARE(
            dialog.calls.mid(2),
            (QStringList{QStringLiteral("points %1 %2").arg(Text(Point2(146, 120)), Text(Point2(150, 120))),
                         QStringLiteral("shape square")}));
        QVERIFY(rig.UndoNames().isEmpty());

        // Undo forgets the hovered shape (it may be gone): nothing is shown.
        tool->Cancel();
        tool->MouseRelease(Point2(150, 120));
        QCOMPARE(dialog.calls.last(), QStringLiteral("shape -"));
    }

    void measureDialogGone()
    {
        ToolRig rig;
        auto* tool = rig.Use<MeasureTool>(Tool_Measure);
        auto* dialog = new FakeMeasureDialog;
        tool->SetDialog(LinkMeasureDialog(dialog));
        // The dialog is deleted while the tool still holds its link, and a whole press, move and
        // release then runs through that link.
        delete dialog;
        // Calls into a closed dialog do nothing.
        tool->MousePress(Point2(0, 0));
        tool->MouseMove(Point2(5, 0));
        tool->MouseRelease(Point2(5, 0));
        QVERIFY(tool->StartPoint() == Point2(0, 0));
    }

    void rotateAndScale_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<Point2>("to");
        QTest::addColumn<double>("scale");
        // The drag starts at (10, 0), 10 from the centre: ending at (0, 10) is a quarter turn at
        // equal distance, scale 1, and ending at (0, 20) is the same turn with scale 20 / 10 = 2.
        QTest::newRow("rotate only") << false << Point2(0, 10) << 1.0;
        QTest::newRow("with Shift, twice as far") << true << Point2(0, 20) << 2.0;
    }
    void rotateAndScale()
    {
        QFETCH(bool, shift);
        QFETCH(Point2, to);
        QFETCH(double, scale);
        ToolRig rig;
        PathShape* square = rig.AddSelected(MakeSquare(20, 10, 10));
        const QList<Point2> before = WorldVertices(square);
        auto* tool = rig.Use<TwoPointRotateTool>(Tool_TwoPointRotate);
        QCOMPARE(rig.host.highlight, QStringLiteral("Select the first point - the center of rotation"));
        QVERIFY(!tool->AllowsCommands());
        QVERIFY(!tool->AllowsUndo());
        QVERIFY(!tool->AllowsRedo());

        tool->MousePress(Point2(0, 0));
        tool->MouseRelease(Point2(0, 0));
        QCOMPARE(tool->Step(), 1);
        QCOMPARE(rig.host.messages.last(),
                 QStringLiteral("ok Click and drag the 2nd point, where you will rotate from"));
        rig.held = shift ? Qt::ShiftModifier : Qt::NoModifier;
        tool->MousePress(Point2(10, 0));
        QVERIFY(tool->IsBusy());
        // An intermediate stop at 45 degrees. The result must be measured from the press at (10,
        // 0), as adding the two moves up would give 45 + 90 = 135 degrees, and both moves together
        // must end as one undo entry.
        tool->MouseMove(Point2(7, 7));
        tool->MouseMove(to);
        tool->MouseRelease(to);
        rig.held = Qt::NoModifier;

        const QList<Point2> after = WorldVertices(square);
        for (qsizetype i = 0; i < before.size(); ++i)
        {
            const Point2 expected = Turned(before.at(i), Point2(0, 0), std::numbers::pi / 2.0, scale);
            QVERIFY2(Near(after.at(i), expected, 1e-3f),
                     qPrintable(Text(after.at(i)) + " " + Text(expected)));
        }
        QCOMPARE(rig.UndoNames().size(), 1);
        QCOMPARE(PostedRotateDone(rig.document), 1);
        QCOMPARE(tool->Step(), 0);
        QCOMPARE(rig.host.messages.last(), QStringLiteral("clear"));

        GetUndoStack()->Undo();
        const QList<Point2> undone = WorldVertices(square);
        for (qsizetype i = 0; i < before.size(); ++i)
            QVERIFY(Near(undone.at(i), before.at(i), 1e-3f));
    }

    void escapeDuringTheDragKeepsTheCentre()
    {
        ToolRig rig;
        PathShape* square = rig.AddSelected(MakeSquare(20, 10, 10));
        const QList<Point2> before = WorldVertices(square);
        auto* tool = rig.Use<TwoPointRotateTool>(Tool_TwoPointRotate);
        tool->MousePress(Point2(5, 5));
        tool->MouseRelease(Point2(5, 5));
        tool->MousePress(Point2(15, 5));
        tool->MouseMove(Point2(5, 15));
        QVERIFY(tool->HasPendingRotation());
        // The drag already changes the shape's world vertices before the release, so Escape has
        // something to put back.
        QVERIFY(WorldVertices(square) != before);
        rig.canvas->setFocus();
        QTest::keyClick(rig.canvas, Qt::Key_Escape);
        // During the drag Escape takes back just the drag: the tool stays current and keeps step 1
        // with the centre (5, 5), so no new first click is needed.
        QCOMPARE(rig.canvas->Tool(), tool);
        QCOMPARE(tool->Step(), 1);
        QCOMPARE(tool->Centre(), Point2(5, 5));
        QVERIFY(!tool->HasPendingRotation());
        QCOMPARE(WorldVertices(square), before);
        // A new drag turns about the same centre.
        tool->MousePress(Point2(15, 5));
        tool->MouseMove(Point2(5, 15));
        tool->MouseRelease(Point2(5, 15));
        QVERIFY(Near(WorldVertices(square).at(0),
                     Turned(before.at(0), Point2(5, 5), std::numbers::pi / 2.0, 1.0)));
        // Escape before a drag hands over to the selection tool.
        QCOMPARE(tool->Step(), 0);
        QTest::keyClick(rig.canvas, Qt::Key_Escape);
        // A single request in the list also shows that the first Escape asked for no tool change.
        QCOMPARE(rig.host.toolRequests, QList<int>{Tool_Selection});
    }

    void dragFromTheCentreChangesNothing_data()
    {
        QTest::addColumn<Point2>("first");
        QTest::addColumn<Point2>("to");
        QTest::addColumn<bool>("shift");
        // With the centre as the first point the drag has no reference direction and a reference
        // length of 0, which a scale would have to divide by. Ending on the centre, as in the last
        // row, gives no angle and a scale of 0 / 10 = 0, which would collapse the square into a
        // point.
        QTest::newRow("from the centre") << Point2(0, 0) << Point2(10, 10) << false;
        QTest::newRow("from the centre, Shift") << Point2(0, 0) << Point2(10, 10) << true;
        QTest::newRow("onto the centre, Shift") << Point2(10, 0) << Point2(0, 0) << true;
    }
    void dragFromTheCentreChangesNothing()
    {
        QFETCH(Point2, first);
        QFETCH(Point2, to);
        QFETCH(bool, shift);
        ToolRig rig;
        PathShape* square = rig.AddSelected(MakeSquare(20, 10, 10));
        const QList<Point2> before = WorldVertices(square);
        auto* tool = rig.Use<TwoPointRotateTool>(Tool_TwoPointRotate);
        tool->MousePress(Point2(0, 0));
        tool->MouseRelease(Point2(0, 0));
        rig.held = shift ? Qt::ShiftModifier : Qt::NoModifier;
        tool->MousePress(first);
        tool->MouseMove(to);
        QVERIFY(!tool->HasPendingRotation());
        QVERIFY(!tool->HasPendingScale());
        tool->MouseRelease(to);
        QCOMPARE(WorldVertices(square), before);
        QVERIFY(rig.UndoNames().isEmpty());
        QCOMPARE(PostedRotateDone(rig.document), 0);
        for (const Point2& p : WorldVertices(square))
            QVERIFY(std::isfinite(p.x) && std::isfinite(p.y));
    }

    void leavingDuringTheDragDiscardsTheRotation()
    {
        ToolRig rig;
        PathShape* square = rig.AddSelected(MakeSquare(20, 10, 10));
        const QList<Point2> before = WorldVertices(square);
        auto* tool = rig.Use<TwoPointRotateTool>(Tool_TwoPointRotate);
        tool->MousePress(Point2(0, 0));
        tool->MouseRelease(Point2(0, 0));
        tool->MousePress(Point2(10, 0));
        tool->MouseMove(Point2(0, 10));
        // The tool is switched with the drag still open, before any release. The pending rotation
        // must be taken back then, or the square would stay turned with no undo entry to restore
        // it.
        rig.canvas->SetTool(Tool_Selection);
        QCOMPARE(WorldVertices(square), before);
        QVERIFY(rig.UndoNames().isEmpty());
    }
};

QTEST_MAIN(TestMeasureTools)
#include "tst_measuretools.moc"
