// The tabs tool: adding, removing and dragging tabs on selected line-layer
// outlines with their modifiers and double click, drags onto another
// shape, shapes that never take tabs, the hover cursors and the selection
// gesture away from the outlines.

#include "CoreGui/document/GroupShape.h"
#include "app/canvas/tools/edit/AddTabsTool.h"
#include "app/canvas/tools/ToolCursors.h"
#include "support/EditingToolFixtures.h"

#include <QtTest>

// QTest carries table columns as QVariant, so these types must be registered before addColumn and
// QFETCH can use them; Qt then accepts QList<Point2>, the Points column, without a line of its
// own.
Q_DECLARE_METATYPE(Point2)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace
{
using Points = QList<Point2>;

// 5 pixels per mm: a square of 40 mm from (100, 100) with one tab in the
// middle of its bottom edge.
struct TabRig : ToolRig
{
    // The square and its tab are put in place directly and not through the tool, so they leave no
    // undo step. The tests depend on that, because they compare the whole list of step names.
    TabRig()
    {
        canvas->SetView(4.0f, Point2(120, 120));
        layer->tabsEnabled = true;
        layer->SubLayers().first().tabsEnabled = true;
        layer->manualTabs = true;
        square = AddSelected(MakeSquare(100, 100, 40));
        square->SetTabs({Point2(120, 100)}, true);
        tool = Use<AddTabsTool>(Tool_AddTabs);
    }
    // Sends no move between press and release. The modifiers are cleared afterwards because Drag
    // and the direct mouse calls in the tests use whatever is still held.
    void Click(const Point2& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        held = modifiers;
        tool->MousePress(at);
        tool->MouseRelease(at);
        held = Qt::NoModifier;
    }
    // The last point gets both a move and the release, so two points give press, move, release.
    // The list must not be empty, as first() and last() need an element.
    void Drag(const QList<Point2>& path)
    {
        tool->MousePress(path.first());
        for (const Point2& p : path.mid(1))
            tool->MouseMove(p);
        tool->MouseRelease(path.last());
    }
    // The result is compared as a list, so order counts: a newly added tab is expected after the
    // one at (120, 100).
    static Points Tabs(Shape* shape) { return shape->CollectTabs(false, false); }

    PathShape* square = nullptr;
    AddTabsTool* tool = nullptr;
};
} // namespace

// Each test builds its own rig, so no tabs or selection carry over from one test to the next. Step
// names are checked as a complete list, which requires a rig to start with an empty undo history.
class TestTabsTool : public QObject
{
    Q_OBJECT

private slots:
    void clicks_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<Point2>("at");
        QTest::addColumn<Points>("tabs");
        QTest::addColumn<QStringList>("steps");
        // At 5 pixels per mm this is 0.5 mm or 2.5 pixels from the tab's centre, while the next
        // point is 15 mm or 75 pixels from it. Both lie on the bottom edge, so the distance to the
        // tab is what separates the rows.
        const Point2 onTab(120.5f, 100); // within the 15 pixels that find a tab
        const Point2 away(105, 100);
        QTest::newRow("Ctrl on the outline") << Qt::KeyboardModifiers(Qt::ControlModifier) << away << Points{}
                                             << QStringList{QStringLiteral("Remove all tabs")};
        QTest::newRow("Shift on a tab") << Qt::KeyboardModifiers(Qt::ShiftModifier) << onTab << Points{}
                                        << QStringList{QStringLiteral("Remove tab")};
        QTest::newRow("Shift away from tabs")
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << away << Points{Point2(120, 100), Point2(105, 100)}
            << QStringList{QStringLiteral("Add tab")};
        QTest::newRow("plain, away from tabs")
            << Qt::KeyboardModifiers() << Point2(140, 125) << Points{Point2(120, 100), Point2(140, 125)}
            << QStringList{QStringLiteral("Add tab")};
        // The press is 0.6 mm or 3 pixels right of the edge at x = 140, inside the press reach.
        // The tab must land on the outline, so x becomes 140 and y stays 125.
        QTest::newRow("plain, beside the outline")
            << Qt::KeyboardModifiers() << Point2(140.6f, 125) << Points{Point2(120, 100), Point2(140, 125)}
            << QStringList{QStringLiteral("Add tab")};
        // A click on a tab takes it up and puts it back; a click beside its
        // centre takes it to the click.
        QTest::newRow("plain, on a tab")
            << Qt::KeyboardModifiers() << Point2(120, 100) << Points{Point2(120, 100)} << QStringList{};
        // Unlike the row above, the tab ends 0.5 mm from where it was, so a step is recorded.
        QTest::newRow("plain, beside a tab's centre")
            << Qt::KeyboardModifiers() << onTab << Points{onTab} << QStringList{QStringLiteral("Move tab")};
        // 1.2 mm is 6 pixels, one more than the reach.
        QTest::newRow("plain, beyond the press reach (5 pixels)")
            << Qt::KeyboardModifiers() << Point2(141.2f, 125) << Points{Point2(120, 100)} << QStringList{};
    }
    void clicks()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(Point2, at);
        QFETCH(Points, tabs);
        QFETCH(QStringList, steps);
        TabRig rig;
        rig.Click(at, modifiers);
        QCOMPARE(TabRig::Tabs(rig.square), tabs);
        QCOMPARE(rig.UndoNames(), steps);
        // A row that changes something expects one step, so a single undo must bring back the
        // starting tab. Rows without steps have nothing to undo.
        if (!steps.isEmpty())
        {
            GetUndoStack()->Undo();
            QCOMPARE(TabRig::Tabs(rig.square), Points{Point2(120, 100)});
        }
    }

    void noSecondTabOnAnExistingOne()
    {
        // Pressed on the outline away from the tab, released on the
        // outline right beside it: no tab is stacked on the one there.
        TabRig rig;
        // The release is 0.3 mm from the existing tab; the second drag ends 0.8 mm from it, so the
        // two lie on either side of the limit. The second drag uses the same rig and needs the
        // first to have left it unchanged.
        rig.Drag({Point2(105, 100), Point2(112, 100), Point2(119.7f, 100)});
        QCOMPARE(TabRig::Tabs(rig.square), Points{Point2(120, 100)});
        QVERIFY(rig.UndoNames().isEmpty());
        // Released farther off (beyond 1.1 times the tab size), it adds one.
        rig.Drag({Point2(105, 100), Point2(119.2f, 100)});
        QCOMPARE(TabRig::Tabs(rig.square), (Points{Point2(120, 100), Point2(119.2f, 100)}));
    }

    void dragAlongTheOutline()
    {
        TabRig rig;
        // The drag starts 0.5 mm beside the tab's centre and strays up to 0.4 mm off the edge.
        // However many moves it takes, it must leave one step.
        rig.Drag({Point2(120.5f, 100), Point2(125, 100.4f), Point2(132, 99.7f), Point2(135, 100)});
        QCOMPARE(TabRig::Tabs(rig.square), Points{Point2(135, 100)});
        QCOMPARE(rig.UndoNames(), QStringList{QStringLiteral("Move tab")});
        GetUndoStack()->Undo();
        QCOMPARE(TabRig::Tabs(rig.square), Points{Point2(120, 100)});

        // A release off the outline takes the point the drag followed on it.
        TabRig off;
        // The release is 2 mm or 10 pixels above the bottom edge, farther than a press would
        // reach, yet the tab still goes to (130, 100).
        off.Drag({Point2(120, 100), Point2(130, 101), Point2(130, 102)});
        QCOMPARE(TabRig::Tabs(off.square), Points{Point2(130, 100)});
        QCOMPARE(off.UndoNames(), QStringList{QStringLiteral("Move tab")});
    }

    void releaseAwayFromEveryOutline()
    {
        TabRig rig;
        rig.tool->MousePress(Point2(120, 100));
        QVERIFY(rig.tool->DraggingTab());
        // The tab is taken up while dragged.
        QCOMPARE(rig.square->ActiveTabs(), Points{});
        // These points are 20 and 30 mm below the bottom edge, too far for the drag to find a
        // place for the tab.
        rig.tool->MouseMove(Point2(120, 80));
        rig.tool->MouseRelease(Point2(120, 70));
        QCOMPARE(TabRig::Tabs(rig.square), Points{Point2(120, 100)});
        QVERIFY(rig.UndoNames().isEmpty());
    }

    void leavingDuringADragPutsTheTabBack()
    {
        TabRig rig;
        rig.tool->MousePress(Point2(120, 100));
        rig.tool->MouseMove(Point2(130, 100));
        // The tool is switched with no release sent. (130, 100) would have been a valid place to
        // drop the tab, so this shows that leaving cancels the drag instead of completing it.
        rig.canvas->SetTool(Tool_Selection);
        QCOMPARE(TabRig::Tabs(rig.square), Points{Point2(120, 100)});
        QVERIFY(rig.UndoNames().isEmpty());
    }

    void doubleClickAddsAndRemoves()
    {
        TabRig rig;
        const Point2 at(140, 130);
        // Qt delivers the second press of a double click as a double click event, hence this
        // order. The first click adds a tab at (140, 130) and the double click removes it.
        // UndoNames lists the newest step first.
        rig.tool->MousePress(at);
        rig.tool->MouseRelease(at);
        rig.tool->MouseDoubleClick(at);
        rig.tool->MouseRelease(at);
        QCOMPARE(TabRig::Tabs(rig.square), Points{Point2(120, 100)});
        QCOMPARE(rig.UndoNames(), (QStringList{QStringLiteral("Remove tab"), QStringLiteral("Add tab")}));
    }

    void dragOntoAnotherShape()
    {
        TabRig rig;
        PathShape* other = rig.AddSelected(MakeSquare(150, 100, 40));
        // Replaces the rig's tab with one on the right edge, x = 140, facing the other square's
        // left edge at x = 150. The drag crosses the 10 mm gap between them.
        rig.square->SetTabs({Point2(140, 120)}, true);
        rig.Drag({Point2(140, 120), Point2(144, 120), Point2(149, 120), Point2(150, 125)});
        QCOMPARE(TabRig::Tabs(rig.square), Points{});
        QCOMPARE(TabRig::Tabs(other), Points{Point2(150, 125)});
        QCOMPARE(rig.UndoNames(), QStringList{QStringLiteral("Move tab")});
        // One step covers both shapes: undo must return the tab to the first and take it from the
        // second, and redo must reverse both.
        GetUndoStack()->Undo();
        QCOMPARE(TabRig::Tabs(rig.square), Points{Point2(140, 120)});
        QCOMPARE(TabRig::Tabs(other), Points{});
        GetUndoStack()->Redo();
        QCOMPARE(TabRig::Tabs(rig.square), Points{});
        QCOMPARE(TabRig::Tabs(other), Points{Point2(150, 125)});
    }

    void fillLayerTakesNoTabs()
    {
        TabRig rig;
        rig.prefs.ObjSnapEnabled = true;
        auto fill = MakeLayer(QColor(255, 0, 0), 2, CutType_Fill);
        PathShape* filled = rig.AddSelected(MakeSquare(150, 100, 40, fill.get()));
        // The pointer visits the fill square's left edge, then the line square's right edge, then
        // a point 20 mm above both squares, where neither outline is in reach.
        rig.tool->MouseMove(Point2(150, 120));
        QCOMPARE(CursorPicture(rig.canvas->cursor()),
                 CursorPicture(ToolCursors::Get(ToolCursors::Invalid, false)));
        rig.tool->MouseMove(Point2(140, 120));
        QCOMPARE(CursorPicture(rig.canvas->cursor()),
                 CursorPicture(ToolCursors::Get(ToolCursors::InsertTab, false)));
        rig.tool->MouseMove(Point2(170, 160));
        QCOMPARE(rig.canvas->cursor().shape(), Qt::ArrowCursor);

        rig.Click(Point2(150, 120));
        QVERIFY(filled->ActiveTabs().isEmpty());
        // A selection click: the shape was not the only one selected.
        QCOMPARE(rig.UndoNames(), QStringList{QStringLiteral("Select object")});
        QCOMPARE(CurrentSelection(), QList<Shape*>{filled});
    }

    void shapesThatNeverTakeTabs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("locked") << QStringLiteral("locked");
        QTest::newRow("hidden") << QStringLiteral("hidden");
        QTest::newRow("bitmap") << QStringLiteral("bitmap");
        QTest::newRow("locked in a group") << QStringLiteral("group");
    }
    void shapesThatNeverTakeTabs()
    {
        QFETCH(QString, kind);
        // A plain ToolRig has no tabbed square, so the target is the only outline the clicks can
        // meet.
        ToolRig rig;
        rig.canvas->SetView(4.0f, Point2(120, 120));
        auto hiddenLayer = MakeLayer(QColor(0, 255, 0), 3);
        hiddenLayer->hide = true;
        Shape* target = nullptr;
        if (kind == QLatin1String("bitmap"))
        {
            target = rig.AddSelected(MakeTestBitmap(Point2(120, 120), 40, rig.layer.get()));
        }
        else if (kind == QLatin1String("group"))
        {
            auto* group = new GroupShape;
            PathShape* member = MakeSquare(100, 100, 40, rig.layer.get());
            // The lock is on the member and not on the group, while the group is what gets
            // selected. The target is the member, since a tab would appear on its outline.
            member->SetFlag(Shape::Locked);
            group->AddChild(member, true);
            rig.AddSelected(group);
            target = member;
        }
        else
        {
            PathShape* square =
                MakeSquare(100, 100, 40, kind == QLatin1String("hidden") ? hiddenLayer.get() : nullptr);
            if (kind == QLatin1String("locked"))
                square->SetFlag(Shape::Locked);
            target = rig.AddSelected(square);
        }
        auto* tool = rig.Use<AddTabsTool>(Tool_AddTabs);
        // Points on the left, bottom and right edges of the 40 mm square.
        for (const Point2& at : {Point2(100, 120), Point2(120, 100), Point2(140, 130)})
        {
            tool->MousePress(at);
            tool->MouseRelease(at);
        }
        QVERIFY(target->ActiveTabs().isEmpty());
        // The clicks may leave selection steps, so the history is searched for the one name and
        // not required to be empty.
        QVERIFY(!rig.UndoNames().contains(QStringLiteral("Add tab")));
    }

    void selectionGesture()
    {
        TabRig rig;
        // Spans (170, 110) to (180, 120), wholly within the rectangle dragged below, while the
        // rig's square ends at x = 140 and stays outside it.
        PathShape* inside = rig.document.Add(MakeSquare(170, 110, 10, rig.layer.get()));
        rig.document.Add(MakeTestBitmap(Point2(190, 115), 10, rig.layer.get()));
        // A click on empty canvas keeps the selection.
        rig.Click(Point2(160, 150));
        QCOMPARE(CurrentSelection(), QList<Shape*>{rig.square});
        QVERIFY(rig.UndoNames().isEmpty());
        // A rectangle dragged rightwards takes what lies wholly inside,
        // bitmaps left out.
        rig.tool->MousePress(Point2(165, 105));
        // The press is over 7 mm, or 35 pixels, from the nearest corner of the small square, so it
        // starts a selection and not a tab.
        QCOMPARE(rig.tool->State(), int(AddTabsTool::PressSelect));
        rig.tool->MouseMove(Point2(200, 130));
        rig.tool->MouseRelease(Point2(200, 130));
        QCOMPARE(CurrentSelection(), QList<Shape*>{inside});
        // The rig's square loses its selection but must keep its tab.
        QVERIFY(rig.square->ActiveTabs() == Points{Point2(120, 100)});
    }
};

QTEST_MAIN(TestTabsTool)
#include "tst_tabstool.moc"
