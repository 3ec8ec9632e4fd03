// The window's selection commands: the shapes each selects, the undo entry
// it leaves (shapes leaving their groups in the same entry), and the
// commands that refuse.

#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/CutSetting.h"

#include "app/edit/EditCommands.h"

#include "support/EditCommandFixtures.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QtTest>

namespace
{
// A layer of its own whose one sub-layer is of `type`.
CutSetting* LayerOfType(int index, CutType type)
{
    // Changes the layer that GetCutSetting hands out, not a copy of it, so the type outlasts the
    // test that sets it; selectOpenSetToScanSkipsLineLayers puts its layers back to lines at the
    // end.
    CutSetting* layer = GetCutSetting(index, false);
    layer->SubLayers()[0].type = type;
    return layer;
}

// Orders by address, so two lists compare equal when they hold the same shapes in whatever order.
// Tests where the order of the selection matters compare the lists unsorted.
QList<Shape*> Sorted(QList<Shape*> shapes)
{
    std::sort(shapes.begin(), shapes.end());
    return shapes;
}
} // namespace

class TestSelectCommands : public QObject
{
    Q_OBJECT

private slots:
    void selectSmallerIncludesEqualAreas()
    {
        EditRig rig;
        PathShape* reference = rig.Square(0, 0, 10);
        // 25 by 4 gives an area of 100, the same as the 10 by 10 reference, although the box is
        // much wider. It must be selected, so area is what counts and a tie is enough.
        PathShape* equal = rig.Add(
            MakePolyline({Point2(20, 0), Point2(45, 0), Point2(45, 4), Point2(20, 4)}, true, rig.Layer()));
        PathShape* larger = rig.Square(40, 0, 11);
        // One member qualifies and the other, with an area of 121, doesn't. Only the first may
        // leave the group; the group stays as the parent of the larger square.
        GroupShape* group = rig.Group({equal, larger});
        // Has an area of 25 and gets selected. The two squares after it are just as small but must
        // be left out, the last one because its layer is hidden.
        PathShape* small = rig.Square(60, 0, 5);
        rig.Square(70, 0, 5, true);
        CutSetting* hidden = GetCutSetting(5, false);
        hidden->hide = true;
        rig.Add(MakeSquare(80, 0, 5, hidden));
        rig.Select({reference});
        // Drops the entries made while building the drawing, so what is listed afterwards comes
        // from the command alone.
        GetUndoStack()->Clear();

        rig.window->editCommands().on_actionSelect_shapes_smaller_than_selected_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Select smaller shapes"});
        QCOMPARE(Sorted(rig.Selected()), Sorted({reference, equal, small}));
        QVERIFY(!equal->parent);
        QCOMPARE(larger->parent, group);

        // A single undo has to restore both the group membership and the earlier selection.
        GetUndoStack()->Undo();
        QCOMPARE(equal->parent, group);
        QCOMPARE(rig.Selected(), QList<Shape*>{reference});
        // The layer isn't part of the rig, so the flag is put back before another test uses layer
        // 5.
        hidden->hide = false;
        rig.Select({});
    }

    void selectSmallerNeedsExactlyOne()
    {
        EditRig rig;
        // With two shapes selected there is no single reference area, so the command must do
        // nothing and leave no undo entry.
        rig.Select({rig.Square(0, 0, 10), rig.Square(20, 0, 5)});
        GetUndoStack()->Clear();
        rig.window->editCommands().on_actionSelect_shapes_smaller_than_selected_triggered();
        QCOMPARE(EditRig::EntryCount(), 0);
        rig.Select({});
    }

    void selectOpenTakesShapesOutOfGroups()
    {
        EditRig rig;
        PathShape* inGroup = rig.Line(Point2(0, 0), Point2(10, 0));
        PathShape* closed = rig.Square(0, 20, 10);
        // The group mixes an open and a closed shape, so the command has to take one member out
        // and leave the other behind.
        GroupShape* group = rig.Group({inGroup, closed});
        PathShape* free = rig.Line(Point2(50, 0), Point2(60, 10));
        rig.Square(80, 0, 10);
        GetUndoStack()->Clear();

        rig.window->editCommands().on_actionSelect_open_vectors_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Select open shapes"});
        QCOMPARE(Sorted(rig.Selected()), Sorted({inGroup, free}));
        QVERIFY(!inGroup->parent);
        // One undo brings back the group and the selection.
        GetUndoStack()->Undo();
        QCOMPARE(inGroup->parent, group);
        QVERIFY(rig.Selected().isEmpty());
        QCOMPARE(EditRig::EntryCount(), 0);
    }

    void selectOpenSetToScanSkipsLineLayers()
    {
        EditRig rig;
        CutSetting* fill = LayerOfType(3, CutType_Fill);
        CutSetting* image = LayerOfType(4, CutType_Image);
        PathShape* onFill = rig.Add(MakePolyline({Point2(0, 0), Point2(10, 0)}, false, fill));
        // Open as well, but on an image layer: it must stay unselected, like the line on the rig's
        // ordinary layer below.
        rig.Add(MakePolyline({Point2(0, 10), Point2(10, 10)}, false, image));
        rig.Line(Point2(0, 20), Point2(10, 20));
        rig.window->editCommands().on_actionSelect_open_shapes_set_to_scan_triggered();
        QCOMPARE(rig.Selected(), QList<Shape*>{onFill});
        // Nothing left a group: the entry is the selection step alone.
        QCOMPARE(EditRig::Entries(), QStringList{"Select object"});
        LayerOfType(3, CutType_Line);
        LayerOfType(4, CutType_Line);
        rig.Select({});
    }

    void selectAllSkipsHiddenLayersInvertDoesNot()
    {
        EditRig rig;
        PathShape* a = rig.Square(0, 0, 10);
        CutSetting* hidden = GetCutSetting(6, false);
        hidden->hide = true;
        PathShape* h = rig.Add(MakeSquare(20, 0, 10, hidden));
        PathShape* c = rig.Square(40, 0, 10);
        rig.window->editCommands().on_actionSelect_All_triggered();
        // Compared unsorted: the selection has to follow the order in which the shapes were added.
        QCOMPARE(rig.Selected(), (QList<Shape*>{a, c}));
        QCOMPARE(EditRig::Entries(), QStringList{"Select objects"});
        // Inverting drops a and c and picks up the hidden h, which Select All had passed over.
        rig.window->editCommands().on_actionInvert_Selection_triggered();
        QCOMPARE(rig.Selected(), QList<Shape*>{h});
        hidden->hide = false;
        rig.Select({});
    }

    void selectAllInANumberBoxSelectsItsText()
    {
        EditRig rig;
        rig.Square(0, 0, 10);
        auto* box = new QDoubleSpinBox(rig.window);
        box->setValue(12.5);
        // A widget gets the keyboard focus only in a shown, active window, and the change may need
        // the event loop, hence the waiting comparison below.
        rig.window->show();
        QApplication::setActiveWindow(rig.window);
        box->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
        // Taking the focus can select the text of a spin box by itself. Clearing that first makes
        // sure that a selection found afterwards was made by the command.
        box->findChild<QLineEdit*>()->deselect();
        rig.window->editCommands().on_actionSelect_All_triggered();
        QCOMPARE(box->findChild<QLineEdit*>()->selectedText(), box->text());
        QVERIFY(rig.Selected().isEmpty());
        QCOMPARE(EditRig::EntryCount(), 0);
        delete box;
    }

    void selectNext()
    {
        EditRig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(20, 0, 10);
        PathShape* c = rig.Square(40, 0, 10);
        // With nothing selected the command starts at the first shape.
        rig.window->editCommands().action_selectNext();
        QCOMPARE(rig.Selected(), QList<Shape*>{a});
        // With a and b selected the next shape is c, the one after b, and not b, which follows a.
        rig.Select({b, a});
        rig.window->editCommands().action_selectNext();
        QCOMPARE(rig.Selected(), QList<Shape*>{c});
        // From the last shape it wraps round to the first.
        rig.window->editCommands().action_selectNext();
        QCOMPARE(rig.Selected(), QList<Shape*>{a});

        // Only a shape inside a group selected: nothing happens.
        GroupShape* group = rig.Group({b, c});
        Q_UNUSED(group);
        rig.Select({b});
        GetUndoStack()->Clear();
        rig.window->editCommands().action_selectNext();
        QCOMPARE(rig.Selected(), QList<Shape*>{b});
        QCOMPARE(EditRig::EntryCount(), 0);
        rig.Select({});
    }

    void selectContained()
    {
        EditRig rig;
        ScriptedBoxes boxes;
        // Text can't serve as a frame here; selected along with the circle it must neither cause a
        // message nor stay in the resulting selection.
        auto* text = new TextShape();
        text->SetText(QStringLiteral("t"));
        // Centre (25, 25) and radius 25, so the circle's box runs from 0 to 50 both ways.
        PathShape* frame = rig.Add(MakeCircle(Point2(25, 25), 25, rig.Layer()));
        rig.Add(text);
        PathShape* inside = rig.Square(20, 20, 5);
        // Runs from x = 45 to 55 across the circle's edge at x = 50. It is expected in the result,
        // so a shape partly inside counts as contained.
        PathShape* crossing = rig.Square(45, 20, 10);
        rig.Square(100, 100, 5);
        // Inside the circle's box but outside the circle.
        rig.Square(0.5f, 0.5f, 2);
        rig.Select({frame, text});
        rig.window->editCommands().on_actionSelect_Contained_Shapes_triggered();
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(rig.Selected(), (QList<Shape*>{frame, inside, crossing}));

        // A group can't be the frame, and the refusal has its own text, different from the one for
        // an open shape below.
        GroupShape* group = rig.Group({rig.Square(200, 0, 5), rig.Square(210, 0, 5)});
        rig.Select({group});
        rig.window->editCommands().on_actionSelect_Contained_Shapes_triggered();
        QCOMPARE(boxes.boxes,
                 QStringList{"warning | Not a compatible shape | The selected object is either a "
                             "group or bitmap\nYou must select a basic closed path."});
        // Emptied so that the next comparison sees the message of the second refusal alone.
        boxes.boxes.clear();
        rig.Select({rig.Line(Point2(0, 0), Point2(5, 5))});
        rig.window->editCommands().on_actionSelect_Contained_Shapes_triggered();
        QCOMPARE(boxes.boxes,
                 QStringList{"warning | Not a compatible shape | The selected object is either a "
                             "compound shape or an open shape\nYou must select a basic closed path."});
        rig.Select({});
    }

    void selectLayerShapes()
    {
        EditRig rig;
        CutSetting* other = GetCutSetting(2, false);
        PathShape* a = rig.Add(MakeSquare(0, 0, 10, other));
        PathShape* b = rig.Add(MakeSquare(20, 0, 10, other));
        PathShape* mixed = rig.Square(40, 0, 10);
        // b shares the group with a shape of another layer. Selecting by layer must take b out and
        // leave the group in being, so that the undo below can give b the same parent again.
        GroupShape* group = rig.Group({b, mixed});
        GetUndoStack()->Clear();
        rig.window->editCommands().SelectLayerShapes(other);
        QCOMPARE(EditRig::Entries(), QStringList{"Select layer shapes"});
        QCOMPARE(Sorted(rig.Selected()), Sorted({a, b}));
        QVERIFY(!b->parent);
        GetUndoStack()->Undo();
        QCOMPARE(b->parent, group);
        rig.Select({});
    }
};

QTEST_MAIN(TestSelectCommands)
#include "tst_selectcommands.moc"
