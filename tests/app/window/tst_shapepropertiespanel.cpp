// The shape properties panel in the window: rows by selection, "multi",
// one undo entry for an edit of several shapes or a group, editors left
// alone by tabbing, design units, refresh after undo, and edits after the
// selected shape was undone out of the document.

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"

#include "support/EditCommandFixtures.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

namespace
{
// Takes full sizes and stores halves, so 10 by 10 becomes HalfWidth 5 and HalfHeight 5. The fields
// are written directly, so the geometry is invalidated by hand before the shape joins the rig.
RectShape* MakeRect(EditRig& rig, float w, float h)
{
    auto* rect = new RectShape();
    rect->HalfWidth = w / 2;
    rect->HalfHeight = h / 2;
    rect->InvalidateGeometry();
    return rig.Add(rect);
}

// Rx and Ry of 5 give a circle 10 across. Tests use it as a second kind of shape, so that a mixed
// selection shares just a few properties with a rectangle.
EllipseShape* MakeEllipse(EditRig& rig)
{
    auto* ellipse = new EllipseShape();
    ellipse->Rx = 5;
    ellipse->Ry = 5;
    ellipse->InvalidateGeometry();
    return rig.Add(ellipse);
}

// Shown, as the user sees it: a hidden panel waits until it shows.
ShapePropertiesWidget* Panel(EditRig& rig)
{
    ShapePropertiesWidget* panel = rig.window->shapePropertiesDock;
    // A child widget counts as visible only when its window is shown too, so both are shown here.
    // Once the panel is visible, later calls just return it, which lets tests call this freely.
    if (!panel->isVisible())
    {
        rig.window->show();
        panel->show();
    }
    return panel;
}

void SendSelectionChanged(QWidget* to)
{
    LaserEvent changed(LaserEvent_SelectionChanged);
    // sendEvent delivers before it returns, so the event can live on the stack and the panel has
    // handled the change by the time the caller looks at its rows.
    QCoreApplication::sendEvent(to, &changed);
}

// The order matters: the selection is set first, then Panel() shows the panel if needed, and the
// event goes last, when the panel is visible and the new selection can be read.
void Selected(EditRig& rig, const QList<Shape*>& shapes)
{
    rig.Select(shapes);
    SendSelectionChanged(Panel(rig));
}

// Keeps the order of Editors(), so comparing the result with a list checks the order of the rows
// as well as their names.
QStringList Labels(ShapePropertiesWidget* panel)
{
    QStringList out;
    for (const auto& editor : panel->Editors())
        out.append(editor.label->text());
    return out;
}

// Reads property 1, the same number that EditorFor(1) takes for the power box. The value comes
// from the shape itself, so a check on it does not depend on what the editor displays.
float PowerScale(Shape* s)
{
    float v = 0;
    s->GetFloatProperty(1, v);
    return v;
}
} // namespace

// Each test builds its own EditRig, but the undo stack is reached through a global. Tests that
// compare the full list of entries therefore clear the stack just before the edit they measure.
class TestShapePropertiesPanel : public QObject
{
    Q_OBJECT

private slots:
    void rowsBySelection()
    {
        EditRig rig;
        RectShape* rect = MakeRect(rig, 10, 10);
        EllipseShape* ellipse = MakeEllipse(rig);
        Selected(rig, {rect});
        QCOMPARE(Panel(rig)->Editors().size(), rect->PropertyCount());
        QVERIFY(Labels(Panel(rig)).contains(QStringLiteral("Width")));
        // Adding the ellipse cuts the rows to those both kinds share. The three left stand in
        // property order, which is why other tests ask for editors 0, 1 and 2.
        Selected(rig, {rect, ellipse});
        QCOMPARE(Labels(Panel(rig)), (QStringList{QStringLiteral("Cut Order Priority"),
                                                  QStringLiteral("Power Scale"), QStringLiteral("Locked")}));
        Selected(rig, {});
        QVERIFY(Panel(rig)->Editors().isEmpty());
    }

    // Hidden, the panel holds no shapes and builds nothing; shown, it reads
    // the selection of that moment.
    void hiddenPanelReadsTheSelectionWhenShown()
    {
        EditRig rig;
        RectShape* rect = MakeRect(rig, 10, 10);
        EllipseShape* ellipse = MakeEllipse(rig);
        // Takes the dock straight from the window, because Panel() would show it and spoil the
        // hidden case.
        ShapePropertiesWidget* panel = rig.window->shapePropertiesDock;
        QVERIFY(!panel->isVisible());
        rig.Select({rect, ellipse});
        SendSelectionChanged(panel);
        QVERIFY(panel->Editors().isEmpty());
        QVERIFY(panel->shapes.isEmpty());
        rig.window->show();
        // No selection event follows the show, so the labels checked next must come from showing
        // the panel.
        panel->show();
        QCOMPARE(Labels(panel), (QStringList{QStringLiteral("Cut Order Priority"),
                                             QStringLiteral("Power Scale"), QStringLiteral("Locked")}));

        // Edits and changes while hidden leave nothing behind to refresh.
        panel->hide();
        rig.Select({rect});
        SendSelectionChanged(panel);
        LaserEvent edited(LaserEvent_SelectionEdited);
        QCoreApplication::sendEvent(panel, &edited);
        QVERIFY(panel->Editors().isEmpty());
        panel->show();
        // The selection shrank from two shapes to one while the panel was hidden. Finding just the
        // rectangle proves that the earlier pair was not kept.
        QCOMPARE(panel->shapes, QList<Shape*>{rect});
        QCOMPARE(panel->Editors().size(), rect->PropertyCount());
        rig.Select({});
    }

    void multiAndOneEntry()
    {
        EditRig rig;
        RectShape* a = MakeRect(rig, 10, 10);
        RectShape* b = MakeRect(rig, 20, 10);
        // The two values differ so that the power box has no common number to show, and so that
        // undo has two separate values to bring back.
        a->SetFloatProperty(1, 30);
        b->SetFloatProperty(1, 70);
        Selected(rig, {a, b});
        auto* power = qobject_cast<QDoubleSpinBox*>(Panel(rig)->EditorFor(1));
        QVERIFY(power);
        QCOMPARE(power->text(), QStringLiteral("multi"));
        // The widths differ too; the heights agree.
        auto* height = qobject_cast<QDoubleSpinBox*>(Panel(rig)->EditorFor(RectShape::PropWidth + 1));
        QVERIFY(height && height->text() != QStringLiteral("multi"));
        GetUndoStack()->Clear();
        // Selecting all makes the typed digits replace the text "multi" instead of joining it, and
        // Return commits the number.
        power->selectAll();
        QTest::keyClicks(power, QStringLiteral("50"));
        QTest::keyClick(power, Qt::Key_Return);
        QCOMPARE(PowerScale(a), 50.0f);
        QCOMPARE(PowerScale(b), 50.0f);
        QCOMPARE(EditRig::Entries(), QStringList{"Edit Shape Properties"});
        // A single undo must bring back 30 and 70, so the one entry has to hold the old value of
        // each shape, not one value for both.
        GetUndoStack()->Undo();
        QCOMPARE(PowerScale(a), 30.0f);
        QCOMPARE(PowerScale(b), 70.0f);
        rig.Select({});
    }

    void tabbingThroughMultiChangesNothing()
    {
        EditRig rig;
        RectShape* a = MakeRect(rig, 10, 10);
        RectShape* b = MakeRect(rig, 20, 10);
        a->SetFloatProperty(1, 30);
        b->SetFloatProperty(1, 70);
        rig.window->show();
        Selected(rig, {a, b});
        Panel(rig)->show();
        auto* power = qobject_cast<QDoubleSpinBox*>(Panel(rig)->EditorFor(1));
        QVERIFY(power);
        GetUndoStack()->Clear();
        // Tab leaves the box with nothing typed. Were the number behind "multi" written on
        // leaving, both shapes would end up with the same power and an entry would appear.
        power->setFocus();
        QTest::keyClick(power, Qt::Key_Tab);
        auto* priority = qobject_cast<QSpinBox*>(Panel(rig)->EditorFor(0));
        QVERIFY(priority);
        // Focus is set by hand so the priority box gets its turn wherever the first Tab landed.
        priority->setFocus();
        QTest::keyClick(priority, Qt::Key_Tab);
        QCOMPARE(EditRig::EntryCount(), 0);
        QCOMPARE(PowerScale(a), 30.0f);
        QCOMPARE(PowerScale(b), 70.0f);
        rig.Select({});
    }

    void groupLockedLocksEveryMember()
    {
        EditRig rig;
        RectShape* a = MakeRect(rig, 10, 10);
        EllipseShape* b = MakeEllipse(rig);
        GroupShape* group = rig.Group({a, b});
        Selected(rig, {group});
        // The group is one selected shape, yet it shows just the three common rows, without a
        // width or radius from its members.
        QCOMPARE(Panel(rig)->Editors().size(), 3);
        auto* locked = qobject_cast<QCheckBox*>(Panel(rig)->EditorFor(2));
        QVERIFY(locked);
        GetUndoStack()->Clear();
        locked->click();
        QVERIFY(group->IsLocked());
        QVERIFY(a->IsLocked());
        QVERIFY(b->IsLocked());
        // Three shapes change their lock, the group and both members, but the user made one click,
        // so one entry must cover them and one undo must release them all.
        QCOMPARE(EditRig::Entries(), QStringList{"Edit Shape Properties"});
        GetUndoStack()->Undo();
        QVERIFY(!a->IsLocked() && !b->IsLocked() && !group->IsLocked());
        rig.Select({});
    }

    void partlyLockedClickSetsAll()
    {
        EditRig rig;
        RectShape* a = MakeRect(rig, 10, 10);
        RectShape* b = MakeRect(rig, 10, 10);
        b->SetFlag(Shape::Locked, true);
        Selected(rig, {a, b});
        auto* locked = qobject_cast<QCheckBox*>(Panel(rig)->EditorFor(2));
        QCOMPARE(locked->checkState(), Qt::PartiallyChecked);
        locked->click();
        // The check compares the shapes with each other and with the box, not with a fixed state:
        // what counts is that the mixed state is gone and the box tells the truth.
        QCOMPARE(a->IsLocked(), b->IsLocked());
        QCOMPARE(a->IsLocked(), locked->isChecked());
        // The stack was not cleared before the click, so the first name is compared and not the
        // whole list.
        QCOMPARE(EditRig::Entries().first(), QStringLiteral("Edit Shape Properties"));
        rig.Select({});
    }

    void lengthsInDesignUnits()
    {
        EditRig rig;
        Units& design = GetAppGlobals().designUnits;
        // The units are global to the program, so the old system is kept here and put back at the
        // end for the tests that follow.
        const int system = design.system;
        design.SetUnits(2);
        RectShape* rect = MakeRect(rig, 25.4f, 50.8f);
        Selected(rig, {rect});
        auto* width = qobject_cast<QDoubleSpinBox*>(Panel(rig)->EditorFor(RectShape::PropWidth));
        QVERIFY(width);
        QCOMPARE(width->value(), 1.0);
        // With these units 25.4 reads as 1.0, so entering 2.0 must store 50.8 in the shape. The
        // comparison allows 0.001 because the value passes between double and float.
        width->setValue(2.0);
        float mm = 0;
        rect->GetFloatProperty(RectShape::PropWidth, mm);
        QVERIFY(std::fabs(mm - 50.8f) < 0.001f);
        design.SetUnits(system);
        rig.Select({});
    }

    void undoRefreshesTheEditors()
    {
        EditRig rig;
        RectShape* rect = MakeRect(rig, 10, 10);
        Selected(rig, {rect});
        auto* power = qobject_cast<QDoubleSpinBox*>(Panel(rig)->EditorFor(1));
        const double before = power->value();
        GetUndoStack()->Clear();
        power->setValue(42);
        // With one plain shape selected the entry is named "Edit Value", unlike the "Edit Shape
        // Properties" entry of several shapes or a group.
        QCOMPARE(EditRig::Entries(), QStringList{"Edit Value"});
        QCOMPARE(PowerScale(rect), 42.0f);
        GetUndoStack()->Undo();
        // Reads through the pointer taken before the edit, so the refresh has to update the
        // existing box and not replace it with a new one.
        QCOMPARE(power->value(), before);
        rig.Select({});
    }

    // The shape leaves the document by undo while the panel still lists it.
    void editAfterTheShapeWasUndoneAway()
    {
        EditRig rig;
        RectShape* rect = new RectShape();
        rect->HalfWidth = 5;
        rect->HalfHeight = 5;
        rect->layer = rig.Layer();
        // The shape enters the document through an undo step and not through MakeRect, so that
        // Undo can take it out again while the test still holds the pointer. Its layer is set by
        // hand beforehand.
        GetUndoStack()->Push(new UndoAddNewShapes(rect, nullptr, true));
        Selected(rig, {rect});
        QCOMPARE(Panel(rig)->shapes, QList<Shape*>{rect});
        auto* power = qobject_cast<QDoubleSpinBox*>(Panel(rig)->EditorFor(1));
        QVERIFY(power);
        GetUndoStack()->Undo();
        QVERIFY(!rig.TopLevel().contains(rect));
        // Whatever the window did with the selection, an edit now must not
        // reach the shape.
        Panel(rig)->shapes = {rect};
        // Counted after the undo, so any new entry comes from the edit below. The panel may have
        // dropped its editors by then; both outcomes pass as long as the count stays the same.
        const int entries = EditRig::EntryCount();
        if (Panel(rig)->EditorFor(1))
            static_cast<QDoubleSpinBox*>(Panel(rig)->EditorFor(1))->setValue(33);
        QCOMPARE(EditRig::EntryCount(), entries);
        rig.Select({});
    }
};

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(TestShapePropertiesPanel)
#include "tst_shapepropertiespanel.moc"
