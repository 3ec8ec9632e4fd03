// The scissor tool: the piece between the nearest cuts under the pointer,
// what a click removes and what it joins, Ctrl keeping pieces apart, whole
// deletes, grouped shapes refused with a message, and the red preview.

#include "CoreGui/document/GroupShape.h"
#include "app/canvas/tools/edit/ScissorTool.h"
#include "app/canvas/tools/ToolCursors.h"
#include "support/EditingToolFixtures.h"

#include <QtTest>

namespace
{
// 5 pixels per mm.
struct ScissorRig : ToolRig
{
    // The view is set before the tool starts. The tests' shapes lie mostly between 100 and 140 on
    // both axes, so at this scale a 40 mm line covers 200 pixels and pieces are far enough apart
    // to be hit and sampled one by one.
    ScissorRig()
    {
        canvas->SetView(4.0f, Point2(120, 120));
        tool = Use<ScissorTool>(Tool_Scissor);
    }
    PathShape* Line(const Point2& a, const Point2& b)
    {
        return document.Add(MakePolyline({a, b}, false, layer.get()));
    }
    // The move comes first so that the tool has indicated a piece by the time the button goes
    // down. The modifier is held for the release alone, so the Ctrl row of joiningAndCtrl passes
    // only if the tool reads the keys at that moment.
    void ClickAt(const Point2& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        tool->MouseMove(at);
        tool->MousePress(at);
        held = modifiers;
        tool->MouseRelease(at);
        // Cleared again so that a later click on the same rig starts unmodified.
        held = Qt::NoModifier;
    }
    // The document's paths as lists of world points, sorted for comparing.
    QList<QList<Point2>> Paths() const
    {
        // The order is that of TopLevel(), so the tests look contours up with HasContour and not
        // by index. Members of a group are not listed.
        QList<QList<Point2>> out;
        for (Shape* shape : document.TopLevel())
            if (shape->GetType() == ShapeType_Path)
                out.append(WorldContour(static_cast<PathShape*>(shape)));
        return out;
    }
    ScissorTool* tool = nullptr;
};

// A trimmed path may run either way, so both directions count as equal. The start still matters: a
// closed contour that begins at another vertex does not match. The expected list is taken by value
// because it is reversed in place for the second try.
bool SameContour(const QList<Point2>& got, QList<Point2> expected)
{
    auto equal = [](const QList<Point2>& a, const QList<Point2>& b)
    {
        // Must come before the loop, which indexes both lists by the length of the first.
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!Near(a.at(i), b.at(i), 1e-3f))
                return false;
        return true;
    };
    if (equal(got, expected))
        return true;
    std::reverse(expected.begin(), expected.end());
    return equal(got, expected);
}

// One match is enough and extra paths go unnoticed, so tests that care about leftovers compare the
// number of paths as well.
bool HasContour(const QList<QList<Point2>>& paths, const QList<Point2>& expected)
{
    for (const QList<Point2>& p : paths)
        if (SameContour(p, expected))
            return true;
    return false;
}
} // namespace

class TestScissorTool : public QObject
{
    Q_OBJECT

private slots:
    // The two diagonals cross at (120, 120), which cuts the first one into two halves. Each row
    // hovers over one half and names the ends of the other, which has to survive: hovering at
    // (105, 105) leaves (120, 120) to (140, 140).
    void crossingLines_data()
    {
        QTest::addColumn<QPointF>("hover");
        QTest::addColumn<QPointF>("keptFrom");
        QTest::addColumn<QPointF>("keptTo");
        QTest::newRow("lower piece") << QPointF(105, 105) << QPointF(120, 120) << QPointF(140, 140);
        QTest::newRow("upper piece") << QPointF(135, 135) << QPointF(100, 100) << QPointF(120, 120);
    }
    void crossingLines()
    {
        QFETCH(QPointF, hover);
        QFETCH(QPointF, keptFrom);
        QFETCH(QPointF, keptTo);
        ScissorRig rig;
        PathShape* one = rig.Line(Point2(100, 100), Point2(140, 140));
        PathShape* other = rig.Line(Point2(100, 140), Point2(140, 100));
        // Hovering alone has to set the indicated shape, the trim state and the cursor, so these
        // are checked before any button is pressed.
        rig.tool->MouseMove(Point2(hover));
        QCOMPARE(rig.tool->IndicatedShape(), one);
        QVERIFY(rig.tool->TrimReady());
        QCOMPARE(CursorPicture(rig.canvas->cursor()),
                 CursorPicture(ToolCursors::Get(ToolCursors::Trim, false)));
        rig.ClickAt(Point2(hover));
        // The trimmed line is not edited in place: it leaves the document and a new path for the
        // kept half comes in. Two paths therefore remain, that half and the untouched diagonal.
        QVERIFY(!rig.document.Contains(one));
        QVERIFY(rig.document.Contains(other));
        const auto paths = rig.Paths();
        QCOMPARE(paths.size(), 2);
        QVERIFY(HasContour(paths, {Point2(keptFrom), Point2(keptTo)}));
        QCOMPARE(rig.UndoNames(), QStringList{QStringLiteral("Trim Path")});
        GetUndoStack()->Undo();
        QVERIFY(rig.document.Contains(one));
        // A count of two shows that undoing also took the kept half out; otherwise there would be
        // three paths.
        QCOMPARE(rig.Paths().size(), 2);
    }

    void loneLineIsDeleted()
    {
        ScissorRig rig;
        // (120, 105) is the exact midpoint of this line. Nothing crosses it, so there is no cut to
        // trim to and the click removes the whole shape, under the undo name of a deletion.
        PathShape* line = rig.Line(Point2(100, 100), Point2(140, 110));
        rig.tool->MouseMove(Point2(120, 105));
        QCOMPARE(rig.tool->IndicatedShape(), line);
        QVERIFY(!rig.tool->TrimReady());
        rig.ClickAt(Point2(120, 105));
        QVERIFY(!rig.document.Contains(line));
        QCOMPARE(rig.UndoNames(), QStringList{QStringLiteral("Delete selection")});
    }

    void joiningAndCtrl_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<int>("paths");
        QTest::newRow("joined") << false << 1;
        QTest::newRow("Ctrl keeps them apart") << true << 2;
    }
    void joiningAndCtrl()
    {
        QFETCH(bool, ctrl);
        QFETCH(int, paths);
        ScissorRig rig;
        // A T: the upright stands on the bar. Cutting the bar's right part
        // leaves its left part ending where the upright starts.
        rig.Line(Point2(100, 120), Point2(140, 120));
        // The upright only touches the bar with its end at (120, 120), and that is enough to cut
        // the bar there.
        rig.Line(Point2(120, 120), Point2(120, 140));
        rig.ClickAt(Point2(135, 120), ctrl ? Qt::ControlModifier : Qt::NoModifier);
        const auto got = rig.Paths();
        QCOMPARE(got.size(), paths);
        if (ctrl)
        {
            QVERIFY(HasContour(got, {Point2(100, 120), Point2(120, 120)}));
            QVERIFY(HasContour(got, {Point2(120, 120), Point2(120, 140)}));
        }
        else
        {
            QVERIFY(HasContour(got, {Point2(100, 120), Point2(120, 120), Point2(120, 140)}));
        }
    }

    void rectangleCrossedByALine()
    {
        ScissorRig rig;
        PathShape* square = rig.document.Add(MakeSquare(100, 100, 40, rig.layer.get()));
        // The line meets the square at (120, 100) and (120, 140). The removed piece runs through
        // the corners (140, 100) and (140, 140), so a piece may span several edges.
        rig.Line(Point2(120, 90), Point2(120, 150));
        // From the right-hand edge the piece between the two crossings runs
        // round the right half; the left half stays, open.
        rig.tool->MouseMove(Point2(140, 120));
        QCOMPARE(rig.tool->IndicatedShape(), square);
        QVERIFY(rig.tool->TrimReady());
        rig.ClickAt(Point2(140, 120));
        QVERIFY(!rig.document.Contains(square));
        QVERIFY(HasContour(rig.Paths(),
                           {Point2(120, 140), Point2(100, 140), Point2(100, 100), Point2(120, 100)}));
    }

    void groupedShapesAreRefused()
    {
        ScissorRig rig;
        auto* group = new GroupShape;
        PathShape* member = MakePolyline({Point2(100, 100), Point2(140, 140)}, false, rig.layer.get());
        group->AddChild(member, true);
        // The same crossing as in crossingLines, where a click at (105, 105) does trim; the
        // grouping is the only difference here.
        group->AddChild(MakePolyline({Point2(100, 140), Point2(140, 100)}, false, rig.layer.get()), true);
        rig.document.Add(group);
        rig.ClickAt(Point2(105, 105));
        QCOMPARE(rig.host.highlight, QStringLiteral("Indicated shape is grouped - Ungroup first to trim"));
        QCOMPARE(rig.tool->IndicatedShape(), nullptr);
        QCOMPARE(group->ChildCount(), 2);
        QVERIFY(rig.UndoNames().isEmpty());
        // Off every shape the message goes.
        rig.tool->MouseMove(Point2(170, 160));
        QVERIFY(rig.host.highlight.isEmpty());
    }

    void redPreview()
    {
        ScissorRig rig;
        rig.Line(Point2(100, 100), Point2(140, 140));
        rig.Line(Point2(100, 140), Point2(140, 100));
        auto red = [&](const QImage& frame, const Point2& at)
        {
            // Sampled away from the pointer: (110, 110) lies on the hovered half and (130, 130) on
            // the other, so the red must cover the piece up to the crossing and stop there.
            const QColor c = rig.Pixel(frame, rig.canvas->MapToScreen(at).ToQPointF());
            return c.red() > c.green() + 40 && c.red() > c.blue() + 40;
        };
        rig.tool->MouseMove(Point2(105, 105));
        QImage frame = rig.Frame();
        QVERIFY(red(frame, Point2(110, 110)));
        QVERIFY(!red(frame, Point2(130, 130)));
        // Moving off every shape clears it.
        rig.tool->MouseMove(Point2(170, 160));
        QCOMPARE(rig.tool->IndicatedShape(), nullptr);
        // A frame is a still picture, so a new one is needed to see the change.
        frame = rig.Frame();
        QVERIFY(!red(frame, Point2(110, 110)));
    }
};

QTEST_MAIN(TestScissorTool)
#include "tst_scissortool.moc"
