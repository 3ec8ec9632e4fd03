// The measure and two-point rotate tools: what the measure dialog is told
// while hovering, dragging (Shift constraints) and releasing; the rotation
// and scale by two points as one undo entry, Escape during the drag, the
// drag from the centre, and the posted end of the tool.

#include "CoreGui/foundation/LaserEvent.h"
#include "app/canvas/tools/edit/MeasureTool.h"
#include "dialogs/shapeops/MeasureToolDialog.h"
#include "support/EditingToolFixtures.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QtTest>

#include <cmath>
#include <numbers>

// Registers Point2 with the meta-type system, so that it can be a column type in the _data
// functions and be read back by QFETCH.
Q_DECLARE_METATYPE(Point2)

namespace
{
// The name must be the objectName of a QLabel below the dialog: findChild returns null for
// anything else, and the pointer is used at once.
QString Label(const MeasureToolDialog& dialog, const char* name)
{
    return dialog.findChild<QLabel*>(QLatin1String(name))->text();
}

// Rotated by `angle` (counter-clockwise, radians) about c and scaled by s.
Point2 Turned(const Point2& p, const Point2& c, double angle, double s)
{
    // Computed in double and narrowed to float only at the end, so that rounding stays well below
    // the tolerance of the comparisons. Example: (20, 10) about (0, 0) by pi/2 with s = 2 gives (2
    // * -10, 2 * 20) = (-20, 40).
    const double dx = p.x - c.x;
    const double dy = p.y - c.y;
    return Point2(float(c.x + s * (dx * std::cos(angle) - dy * std::sin(angle))),
                  float(c.y + s * (dx * std::sin(angle) + dy * std::cos(angle))));
}

// The event is posted, not sent, so the queue has to be run before the recorded types are counted.
// The result is the total recorded for this document so far, not just what this call delivered.
int PostedRotateDone(DocumentFixture& document)
{
    QCoreApplication::sendPostedEvents();
    return int(document.events.types.count(LaserEvent_RotateToolDone));
}
} // namespace

// The tools are driven by direct mouse calls with canvas points in mm, and rig.held stands for the
// modifier keys, so it has to be set before the call that should see it. Only Escape goes through
// the canvas as a key event. Every function builds its own ToolRig, so that tool, document and
// selection start fresh for each data row.
class TestMeasureTools : public QObject
{
    Q_OBJECT

private slots:
    void measureShiftConstrains_data()
    {
        QTest::addColumn<Point2>("to");
        QTest::addColumn<Point2>("end");
        // Near an axis the smaller component is dropped: (10, 1) becomes (10, 0). Near a diagonal
        // both components take the larger length, so (7, 7.5) becomes (7.5, 7.5). The rows with
        // negative values check that each component keeps its own sign.
        QTest::newRow("near horizontal") << Point2(10, 1) << Point2(10, 0);
        QTest::newRow("near vertical") << Point2(1, 10) << Point2(0, 10);
        QTest::newRow("near diagonal") << Point2(7, 7.5f) << Point2(7.5f, 7.5f);
        QTest::newRow("diagonal down-left") << Point2(-7, -7.5f) << Point2(-7.5f, -7.5f);
        QTest::newRow("horizontal left") << Point2(-10, 1) << Point2(-10, 0);
    }
    void measureShiftConstrains()
    {
        QFETCH(Point2, to);
        QFETCH(Point2, end);
        // The expected label texts use a decimal point, so the default locale is pinned before the
        // dialog formats any number.
        QLocale::setDefault(QLocale::c());
        ToolRig rig;
        auto* tool = rig.Use<MeasureTool>(Tool_Measure);
        MeasureToolDialog dialog;
        tool->SetDialog(LinkMeasureDialog(&dialog));
        tool->MousePress(Point2(0, 0));
        // Shift goes down only after the press: the constraint follows the keys held at the move,
        // not those at the start of the drag.
        rig.held = Qt::ShiftModifier;
        tool->MouseMove(to);
        QVERIFY2(Near(tool->EndPoint(), end), qPrintable(Text(tool->EndPoint())));
        QCOMPARE(dialog.CurrentMode(), int(MeasureToolDialog::ModePoints));
        QCOMPARE(Label(dialog, "lblStartPt"), QStringLiteral("0.00x, 0.00y"));
        // The label has to show the constrained end and not the mouse position: for a move to (10,
        // 1) it reads "10.00x, 0.00y".
        QCOMPARE(Label(dialog, "lblEndPt"),
                 QStringLiteral("%1x, %2y").arg(double(end.x), 0, 'f', 2).arg(double(end.y), 0, 'f', 2));
    }

    void measureHoverAndRelease()
    {
        QLocale::setDefault(QLocale::c());
        ToolRig rig;
        rig.document.Add(MakeSquare(100, 100, 40, rig.layer.get()));
        auto* tool = rig.Use<MeasureTool>(Tool_Measure);
        MeasureToolDialog dialog;

        // Without a dialog moves are ignored.
        tool->MouseMove(Point2(120, 100.5f));
        QCOMPARE(tool->HoveredShape(), nullptr);

        tool->SetDialog(LinkMeasureDialog(&dialog));
        // The point lies 0.5 mm off the edge from (100, 100) to (140, 100), so that edge is the
        // hovered segment. The area is that of the whole square, 40 * 40 = 1600.
        tool->MouseMove(Point2(120, 100.5f));
        QCOMPARE(dialog.CurrentMode(), int(MeasureToolDialog::ModeSegment));
        QCOMPARE(Label(dialog, "lblStartPt"), QStringLiteral("100.00x, 100.00y"));
        QCOMPARE(Label(dialog, "lblEndPt"), QStringLiteral("140.00x, 100.00y"));
        QCOMPARE(Label(dialog, "lblArea"), QStringLiteral("1600.00 mm^2"));
        tool->MouseMove(Point2(140.5f, 120));
        // Beyond "ClickSelTolerance" (3 pixels, 2.4 mm): the last one stays.
        tool->MouseMove(Point2(146, 120));
        // Segment 1 is the edge x = 140, found by the move to (140.5, 120). The move to (146, 120)
        // is 6 mm away from it and picks nothing new, but does not clear it either.
        QCOMPARE(tool->HoveredSegment(), 1);
        QCOMPARE(Label(dialog, "lblStartPt"), QStringLiteral("140.00x, 100.00y"));
        QCOMPARE(Label(dialog, "lblAngle"), QStringLiteral("90.0°"));

        // A drag shows the distance; the release the hovered shape.
        tool->MousePress(Point2(146, 120));
        tool->MouseMove(Point2(150, 120));
        // Only the distance from the press counts, 150 - 146 = 4 mm. The area label is emptied
        // because two free points enclose nothing.
        QCOMPARE(Label(dialog, "lblLength"), QStringLiteral("4.00 mm"));
        QVERIFY(Label(dialog, "lblArea").isEmpty());
        tool->MouseRelease(Point2(150, 120));
        QCOMPARE(dialog.CurrentMode(), int(MeasureToolDialog::ModeShape));
        QCOMPARE(Label(dialog, "lblArea"), QStringLiteral("1600.00 mm^2"));
        // The length of the drag stays beside the values of the shape after the release.
        QCOMPARE(Label(dialog, "lblLength"), QStringLiteral("4.00 mm"));
        QVERIFY(rig.UndoNames().isEmpty());

        // Undo forgets the hovered shape (it may be gone): nothing is shown.
        tool->Cancel();
        // The same release as before, but with no hovered shape left to fall back on, so the
        // dialog is emptied instead of showing the square again.
        tool->MouseRelease(Point2(150, 120));
        QCOMPARE(dialog.CurrentMode(), int(MeasureToolDialog::ModeNothing));
        QVERIFY(Label(dialog, "lblArea").isEmpty());
    }

    void measureDialogGone()
    {
        ToolRig rig;
        rig.document.Add(MakeSquare(100, 100, 40, rig.layer.get()));
        auto* tool = rig.Use<MeasureTool>(Tool_Measure);
        // On the heap, so that it can be destroyed while the tool still holds its link to it.
        auto* dialog = new MeasureToolDialog;
        tool->SetDialog(LinkMeasureDialog(dialog));
        delete dialog;
        // Calls into a closed dialog do nothing.
        tool->MouseMove(Point2(120, 100.5f));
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
        QTest::newRow("rotate only") << false << Point2(0, 10) << 1.0;
        // The factor is the distance of the release point from the centre over that of the press
        // point: 20 / 10 = 2. In the row above both distances are 10.
        QTest::newRow("with Shift, twice as far") << true << Point2(0, 20) << 2.0;
    }
    void rotateAndScale()
    {
        QFETCH(bool, shift);
        QFETCH(Point2, to);
        QFETCH(double, scale);
        ToolRig rig;
        // The square lies away from the centre (0, 0), so a wrong centre, angle or factor shows in
        // the position of its vertices.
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
        // A stop at 45 degrees on the way. The result must depend on the press and the last point
        // only; if moves were added up, the final turn would be more than 90 degrees.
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
        // The moves of the drag, the turn and the scaling must all end up in a single undo entry.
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
        // The shapes themselves follow the drag before anything is committed, which is why Escape
        // has to put them back.
        QVERIFY(WorldVertices(square) != before);
        rig.canvas->setFocus();
        QTest::keyClick(rig.canvas, Qt::Key_Escape);
        QCOMPARE(rig.canvas->Tool(), tool);
        // Escape takes back only the drag: the tool stays active and returns to waiting for the
        // second point, with the centre already set.
        QCOMPARE(tool->Step(), 1);
        QCOMPARE(tool->Centre(), Point2(5, 5));
        QVERIFY(!tool->HasPendingRotation());
        QCOMPARE(WorldVertices(square), before);
        // A new drag turns about the same centre.
        tool->MousePress(Point2(15, 5));
        // Relative to the centre (5, 5) this goes from (10, 0) to (0, 10), a quarter turn. The
        // vertex (20, 10) has the offset (15, 5), which turns into (-5, 15), so it lands on (0,
        // 20).
        tool->MouseMove(Point2(5, 15));
        tool->MouseRelease(Point2(5, 15));
        QVERIFY(Near(WorldVertices(square).at(0),
                     Turned(before.at(0), Point2(5, 5), std::numbers::pi / 2.0, 1.0)));
        // Escape before a drag hands over to the selection tool.
        QCOMPARE(tool->Step(), 0);
        QTest::keyClick(rig.canvas, Qt::Key_Escape);
        QCOMPARE(rig.host.toolRequests, QList<int>{Tool_Selection});
    }

    void dragFromTheCentreChangesNothing_data()
    {
        QTest::addColumn<Point2>("first");
        QTest::addColumn<Point2>("to");
        QTest::addColumn<bool>("shift");
        // A press on the centre gives no direction to measure the angle from and a distance of
        // zero to divide by. In the last row it is the end that has no direction, and a factor of
        // 0 would collapse the square into a point.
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
        // Checked before the release, so that a degenerate drag does not even show a preview.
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
        // The tool is changed with the button still down and no release. The previewed turn must
        // be taken back from the shapes, as no undo step exists that could do it later.
        rig.canvas->SetTool(Tool_Selection);
        QCOMPARE(WorldVertices(square), before);
        QVERIFY(rig.UndoNames().isEmpty());
    }
};

// The moc output is included after the class because Q_OBJECT is used in a .cpp file and the
// generated code needs the full class definition.
QTEST_MAIN(TestMeasureTools)
#include "tst_measuretools.moc"
