// The window's shape edit commands: which undo entries each leaves (name and
// count) for a given selection, what stays in the document, the messages of
// the commands that refuse, and the box about locked shapes.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoArrangeSteps.h"

#include "app/edit/EditCommands.h"

#include "support/EditCommandFixtures.h"

#include <QLabel>
#include <QtTest>

#include <cmath>
#include <functional>

namespace
{
// Builds the document and returns the selection to run the command on.
using Setup = std::function<QList<Shape*>(EditRig&)>;
// Checks the document afterwards; empty when all is well.
using Check = std::function<QString(EditRig&)>;

// Compares two boxes with a tolerance, since shape bounds come out of float arithmetic. An empty
// string means they match; otherwise the text gives both boxes, so a failed row shows its numbers.
// Checks return this text as their own result, while other tests ask whether it is empty.
QString BoxIs(const Rect2& got, const Rect2& want)
{
    const float e = 0.01f;
    // All four differences must stay under 0.01: a width of 5.005 passes for 5, one of 5.02 does
    // not. A NaN fails its comparison and is reported as a mismatch.
    if (std::fabs(got.x - want.x) < e && std::fabs(got.y - want.y) < e &&
        std::fabs(got.width - want.width) < e && std::fabs(got.height - want.height) < e)
        return QString();
    return QStringLiteral("box %1,%2 %3x%4, wanted %5,%6 %7x%8")
        .arg(got.x)
        .arg(got.y)
        .arg(got.width)
        .arg(got.height)
        .arg(want.x)
        .arg(want.y)
        .arg(want.width)
        .arg(want.height);
}

// The one top-level shape has these bounds.
Check OnlyShapeWithBox(const Rect2& box)
{
    // The box is captured by value: the check is stored in a data row and runs after the Rect2
    // given to this function is gone.
    return [box](EditRig& rig) -> QString
    {
        const QList<Shape*> top = rig.TopLevel();
        if (top.size() != 1)
            return QStringLiteral("%1 top-level shapes").arg(top.size());
        // Both lists hold pointers, so this asks for the very shape found in the document,
        // selected and alone. The size test above has to come first, because first() must not be
        // called on an empty list.
        if (rig.Selected() != top)
            return QStringLiteral("the result is not the selection");
        return BoxIs(top.first()->GetBounds(), box);
    };
}

Check TopLevelCount(int n)
{
    return [n](EditRig& rig) -> QString
    {
        const int got = int(rig.TopLevel().size());
        return got == n ? QString() : QStringLiteral("%1 top-level shapes, wanted %2").arg(got).arg(n);
    };
}

// The squares span x 0 to 10 and x 5 to 15 at the same height, so they overlap in x 5 to 10. The
// order matters to subtract, which keeps the first minus the second; swapped, it would leave x 10
// to 15.
Setup TwoOverlappingSquares()
{
    return [](EditRig& rig) -> QList<Shape*> {
        return {rig.Square(0, 0, 10), rig.Square(5, 0, 10)};
    };
}

// A rectangle shape of 10 x 6, set through its half sizes. The convert rows need it because
// Square() already gives a path, which has nothing to convert.
RectShape* Rect(EditRig& rig, bool locked = false)
{
    auto* rect = new RectShape();
    rect->HalfWidth = 5.0f;
    rect->HalfHeight = 3.0f;
    return rig.Add(rect, locked);
}

TextShape* AddText(EditRig& rig, const QString& text)
{
    auto* shape = new TextShape();
    shape->SetText(text);
    return rig.Add(shape);
}
} // namespace

// These let the data columns store the three types and QFETCH read them back. They stand outside
// the unnamed namespace because the macro specialises a Qt template. Setup and Check are aliases
// and can both be declared because their return types differ; with equal signatures they would be
// one type declared twice.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Rect2)
Q_DECLARE_METATYPE(Check)

class TestEditCommands : public QObject
{
    Q_OBJECT

private slots:
    // Command, selection -> undo entries (name and count) and the document.
    void undoEntries_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QStringList>("entries"); // new ones, newest first
        QTest::addColumn<Check>("check");

        // First minus second: x 0 to 10 without x 5 to 15 leaves a box 5 wide and 10 high. The
        // undo entry is named after welding here and in the other boolean rows.
        QTest::newRow("subtract") << TwoOverlappingSquares() << "on_actionSubtract_triggered"
                                  << QStringList{"Weld shapes"} << OnlyShapeWithBox(Rect2(0, 0, 5, 10));
        QTest::newRow("intersection") << TwoOverlappingSquares() << "on_actionIntersection_triggered"
                                      << QStringList{"Weld shapes"} << OnlyShapeWithBox(Rect2(5, 0, 5, 10));
        QTest::newRow("union") << TwoOverlappingSquares() << "on_actionUnion_triggered"
                               << QStringList{"Weld shapes"} << OnlyShapeWithBox(Rect2(0, 0, 15, 10));
        QTest::newRow("weld") << TwoOverlappingSquares() << "on_actionWeld_Shapes_triggered"
                              << QStringList{"Weld shapes"} << OnlyShapeWithBox(Rect2(0, 0, 15, 10));
        // The third shape takes no part but goes with the others.
        QTest::newRow("subtract with three shapes removes all three")
            << Setup(
                   [](EditRig& rig) -> QList<Shape*> {
                       // Had the square at 50 been left behind, there would be two top-level
                       // shapes; had it been merged into the result, the box would reach 60
                       // instead of 5.
                       return {rig.Square(0, 0, 10), rig.Square(5, 0, 10), rig.Square(50, 50, 10)};
                   })
            << "on_actionSubtract_triggered" << QStringList{"Weld shapes"}
            << OnlyShapeWithBox(Rect2(0, 0, 5, 10));
        QTest::newRow("boolean of one shape does nothing")
            << Setup([](EditRig& rig) -> QList<Shape*> { return {rig.Square(0, 0, 10)}; })
            << "on_actionUnion_triggered" << QStringList() << TopLevelCount(1);
        QTest::newRow("two open paths close as one entry")
            << Setup(
                   [](EditRig& rig) -> QList<Shape*>
                   {
                       // The paths end just short of their starts, by 0.3 and 0.2, and both gaps
                       // are small enough to close. Two closures in one command share an entry
                       // with the plural name.
                       return {rig.Add(MakePolyline(
                                   {Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 0.3f)}, false,
                                   rig.Layer())),
                               rig.Add(MakePolyline(
                                   {Point2(20, 0), Point2(30, 0), Point2(30, 10), Point2(20, 0.2f)}, false,
                                   rig.Layer()))};
                   })
            << "on_actionClose_Path_triggered" << QStringList{"Close paths"}
            << Check(
                   [](EditRig& rig) -> QString
                   {
                       for (Shape* s : rig.TopLevel())
                           if (!s->IsClosed())
                               return QStringLiteral("a path stayed open");
                       return QString();
                   });
        QTest::newRow("one open path is its own step")
            << Setup(
                   [](EditRig& rig) -> QList<Shape*>
                   {
                       // The square is closed already and is not counted, so one closure is left
                       // and the entry takes the singular name.
                       return {rig.Add(MakePolyline(
                                   {Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 0.3f)}, false,
                                   rig.Layer())),
                               rig.Square(40, 0, 10)};
                   })
            << "on_actionClose_Path_triggered" << QStringList{"Close path"} << TopLevelCount(2);
        QTest::newRow("a gap beyond the tolerance stays open")
            << Setup(
                   [](EditRig& rig) -> QList<Shape*>
                   {
                       // The gap is 0.6 here, where 0.3 closed above, so these rows place the
                       // tolerance somewhere between the two. Moving it outside that range breaks
                       // one of them.
                       return {rig.Add(
                           MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 0.6f)}, false,
                                        rig.Layer()))};
                   })
            << "on_actionClose_Path_triggered" << QStringList() << TopLevelCount(1);
        QTest::newRow("lock with everything locked records nothing")
            << Setup(
                   [](EditRig& rig) -> QList<Shape*> {
                       return {rig.Square(0, 0, 10, true), rig.Square(20, 0, 10, true)};
                   })
            << "on_actionLock_Selected_Shapes_triggered" << QStringList() << TopLevelCount(2);
        QTest::newRow("lock with one unlocked")
            << Setup(
                   [](EditRig& rig) -> QList<Shape*> {
                       // Locked first, unlocked second: the check looks at index 1, which relies
                       // on the top level keeping the order in which shapes were added.
                       return {rig.Square(0, 0, 10, true), rig.Square(20, 0, 10)};
                   })
            << "on_actionLock_Selected_Shapes_triggered" << QStringList{"Lock Shapes"}
            << Check([](EditRig& rig) -> QString
                     { return rig.TopLevel().at(1)->IsLocked() ? QString() : QStringLiteral("not locked"); });
        QTest::newRow("unlock with nothing locked records nothing")
            << Setup([](EditRig& rig) -> QList<Shape*> { return {rig.Square(0, 0, 10)}; })
            << "on_actionUnlock_Selected_Shapes_triggered" << QStringList() << TopLevelCount(1);
        QTest::newRow("convert one rectangle")
            << Setup([](EditRig& rig) -> QList<Shape*> { return {Rect(rig)}; })
            << "on_actionConvert_to_Path_triggered" << QStringList{"Convert to Path"}
            << Check(
                   [](EditRig& rig) -> QString
                   {
                       // value(0) gives a null pointer for an empty list, so a lost shape reads as
                       // "no path" instead of an access past the end.
                       return rig.TopLevel().value(0) && rig.TopLevel().first()->GetType() == ShapeType_Path
                                  ? QString()
                                  : QStringLiteral("no path");
                   });
        QTest::newRow("convert two, a locked one and a path")
            << Setup(
                   [](EditRig& rig) -> QList<Shape*> {
                       // Two rectangles can be converted, the locked one must be left, and the
                       // square is a path already. Exactly one rectangle may remain: zero would
                       // mean the lock was ignored, three that nothing was converted.
                       return {Rect(rig), Rect(rig), Rect(rig, true), rig.Square(0, 0, 5)};
                   })
            << "on_actionConvert_to_Path_triggered" << QStringList{"Convert shapes to paths"}
            << Check(
                   [](EditRig& rig) -> QString
                   {
                       const QList<Shape*> top = rig.TopLevel();
                       int rects = 0;
                       for (Shape* s : top)
                           rects += s->GetType() == ShapeType_Rect ? 1 : 0;
                       return rects == 1 ? QString() : QStringLiteral("%1 rectangles left").arg(rects);
                   });
        QTest::newRow("outline hull of two squares")
            << Setup(
                   [](EditRig& rig) -> QList<Shape*> {
                       return {rig.Square(0, 0, 10), rig.Square(30, 20, 10)};
                   })
            << "on_actionRubber_band_outline_from_selection_triggered" << QStringList{"Commputed Hull"}
            << Check(
                   [](EditRig& rig) -> QString
                   {
                       const QList<Shape*> top = rig.TopLevel();
                       // The two squares stay and the hull comes after them as the third shape,
                       // selected on its own. The size is tested first, so last() is reached with
                       // a shape present.
                       if (top.size() != 3 || rig.Selected() != QList<Shape*>{top.last()})
                           return QStringLiteral("no selected hull");
                       if (!top.last()->IsClosed())
                           return QStringLiteral("the hull is open");
                       // The squares reach from 0 to 10 both ways, and from 30 to 40 by 20 to 30,
                       // so a hull around both measures 40 x 30 from the origin.
                       return BoxIs(top.last()->GetBounds(), Rect2(0, 0, 40, 30));
                   });
        QTest::newRow("text on a path")
            << Setup(
                   [](EditRig& rig) -> QList<Shape*> {
                       return {rig.Line(Point2(0, 0), Point2(50, 0)), AddText(rig, QStringLiteral("abc"))};
                   })
            << "on_actionApply_Path_to_Text_triggered" << QStringList{"Apply Path to Text"}
            << TopLevelCount(2);
        QTest::newRow("two texts do nothing")
            << Setup(
                   [](EditRig& rig) -> QList<Shape*> {
                       return {AddText(rig, QStringLiteral("a")), AddText(rig, QStringLiteral("b"))};
                   })
            << "on_actionApply_Path_to_Text_triggered" << QStringList() << TopLevelCount(2);
        QTest::newRow("cut shapes with one shape says why and records nothing")
            << Setup([](EditRig& rig) -> QList<Shape*> { return {rig.Square(0, 0, 10)}; })
            << "on_actionCut_Shapes_triggered" << QStringList()
            << Check(
                   [](EditRig& rig) -> QString
                   {
                       // The refusal is shown in the window's label, not in a box, so the check
                       // reads it there and reports what it found when the text differs.
                       const QString text = rig.window->messageLabel->text();
                       return text == QLatin1String(
                                          "You need to select at least one shape to be cut, and one "
                                          "shape as the cutter")
                                  ? QString()
                                  : QStringLiteral("label: ") + text;
                   });
        QTest::newRow("cut shapes with an open cutter says why")
            << Setup(
                   [](EditRig& rig) -> QList<Shape*> {
                       // The second shape is the cutter, here an open line across the square. In
                       // the next row the order is reversed, and the same kind of pair is cut.
                       return {rig.Square(0, 0, 10), rig.Line(Point2(-5, 5), Point2(15, 5))};
                   })
            << "on_actionCut_Shapes_triggered" << QStringList()
            << Check(
                   [](EditRig& rig) -> QString
                   {
                       const QString text = rig.window->messageLabel->text();
                       return text == QLatin1String(
                                          "The cutting shape must be a single, closed path, not a group, "
                                          "bitmap, or text")
                                  ? QString()
                                  : QStringLiteral("label: ") + text;
                   });
        QTest::newRow("cut shapes with a square cutter")
            << Setup(
                   [](EditRig& rig) -> QList<Shape*> {
                       // The line runs from x -10 to 20 and crosses the square at x 0 and 10, so
                       // it has a part inside the cutter and parts on both sides. The check counts
                       // the resulting top-level shapes without looking at what they hold.
                       return {rig.Line(Point2(-10, 5), Point2(20, 5)), rig.Square(0, 0, 10)};
                   })
            << "on_actionCut_Shapes_triggered" << QStringList{"Cut Shapes"} << TopLevelCount(2);
    }

    void undoEntries()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, slot);
        QFETCH(QStringList, entries);
        QFETCH(Check, check);

        EditRig rig;
        rig.Select(setup(rig));
        // Cleared after the setup and the selection, so whatever those may have pushed is not
        // taken for the command's own entries.
        GetUndoStack()->Clear();
        // invokeMethod returns false when no slot has that name, so a misspelt row fails here.
        // Within one thread the call is direct: the slot has finished when the entries are
        // compared.
        QVERIFY(QMetaObject::invokeMethod(&rig.window->editCommands(), slot.toLatin1().constData()));
        QCOMPARE(EditRig::Entries(), entries);
        const QString problem = check(rig);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // One undo takes the whole command back.
        if (!entries.isEmpty())
        {
            // Rows expect one entry or none, so a single undo must bring the count to 0. Rows
            // without an entry have nothing to take back and skip this.
            GetUndoStack()->Undo();
            QCOMPARE(EditRig::EntryCount(), 0);
        }
        rig.Select({});
    }

    void subtractUndoesInOneStep()
    {
        EditRig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(5, 0, 10);
        PathShape* c = rig.Square(50, 50, 10);
        rig.Select({a, b, c});
        rig.window->editCommands().on_actionSubtract_triggered();
        QCOMPARE(rig.TopLevel().size(), 1);
        GetUndoStack()->Undo();
        // Lists of pointers are compared, so undo must return the same three objects in their old
        // order, not equal copies, and select them again. That includes the far square, which had
        // no part in the result.
        QCOMPARE(rig.TopLevel(), (QList<Shape*>{a, b, c}));
        QCOMPARE(rig.Selected(), (QList<Shape*>{a, b, c}));
        rig.Select({});
    }

    // The boolean tools dialog passes 3 too; anything above 3 subtracts.
    void booleanOperationNumbers_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<Rect2>("box");
        // What is covered once stays: x 0 to 5 and x 10 to 15. The bounds of the two pieces
        // together run from 0 to 15, the same as for union.
        QTest::newRow("exclusive or") << 3 << Rect2(0, 0, 15, 10);
        QTest::newRow("7 subtracts") << 7 << Rect2(0, 0, 5, 10);
    }

    void booleanOperationNumbers()
    {
        QFETCH(int, op);
        QFETCH(Rect2, box);
        EditRig rig;
        rig.Select({rig.Square(0, 0, 10), rig.Square(5, 0, 10)});
        QVERIFY(rig.window->editCommands().BooleanSelected(op));
        QVERIFY(!rig.window->jobBusy);
        // The stack is not cleared in this test, so the single entry also shows that adding and
        // selecting shapes records nothing.
        QCOMPARE(EditRig::Entries(), QStringList{"Weld shapes"});
        QCOMPARE(rig.TopLevel().size(), 1);
        QVERIFY(BoxIs(rig.TopLevel().first()->GetBounds(), box).isEmpty());
        rig.Select({});
    }

    // A bitmap has no part in the welded outline, yet it is removed along with the square it was
    // selected with. The one shape left must be a path with the square's own box.
    void weldSkipsBitmapsButRemovesThem()
    {
        EditRig rig;
        PathShape* square = rig.Square(0, 0, 10);
        auto* image = new BitmapShape();
        QImage pixels(4, 4, QImage::Format_Grayscale8);
        // A QImage made from a size holds uninitialised pixels, so they are filled before use.
        pixels.fill(0);
        image->SetImage(pixels, false, false, false);
        rig.Add(image);
        rig.Select({square, image});
        rig.window->editCommands().on_actionWeld_Shapes_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Weld shapes"});
        const QList<Shape*> top = rig.TopLevel();
        QCOMPARE(top.size(), 1);
        QCOMPARE(top.first()->GetType(), ShapeType_Path);
        QVERIFY(BoxIs(top.first()->GetBounds(), Rect2(0, 0, 10, 10)).isEmpty());
        rig.Select({});
    }

    void deletingALockedShapeWarnsOnce()
    {
        EditRig rig;
        ScriptedBoxes boxes;
        // Set by hand, so the first warning does not depend on what the preference was before the
        // test.
        GetAppPrefs()->ShowLockedShapesWarning = true;
        PathShape* locked = rig.Square(0, 0, 10, true);
        PathShape* free = rig.Square(20, 0, 10);
        rig.Select({locked, free});
        rig.window->editCommands().on_actionDelete_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Delete selection"});
        // ScriptedBoxes records a box as its kind, title and text joined by " | ", so one
        // comparison covers all three.
        const QString box =
            QStringLiteral("information | Locked shapes | Some shapes in your selection are "
                           "locked.\nTo delete, select the shapes, right-click, choose 'Unlock "
                           "Selected Shapes'\nThen you can delete them as usual.");
        QCOMPARE(boxes.boxes, QStringList{box});
        // The locked shape stays.
        QVERIFY(rig.TopLevel().contains(locked));
        // contains() compares addresses and does not read through the pointer, so it may be asked
        // about a shape that has been deleted.
        QVERIFY(!rig.TopLevel().contains(free));

        rig.Select({locked});
        rig.window->editCommands().on_actionDelete_triggered();
        // Still one recorded box: the second delete is quiet because the preference has been
        // switched off, as the next line confirms.
        QCOMPARE(boxes.boxes, QStringList{box});
        QVERIFY(!GetAppPrefs()->ShowLockedShapesWarning);
        rig.Select({});
    }

    void deleteWithNothingSelectedDoesNothing()
    {
        EditRig rig;
        rig.Square(0, 0, 10);
        // The square exists but is not selected. No entry may appear, not even an empty one.
        rig.window->editCommands().on_actionDelete_triggered();
        QCOMPARE(EditRig::EntryCount(), 0);
        QCOMPARE(rig.TopLevel().size(), 1);
    }

    void autoGroupByContainment_data()
    {
        QTest::addColumn<bool>("selectOuter");
        QTest::newRow("nothing selected groups the outer with its inner") << false;
        QTest::newRow("a selected outer shape alone is grouped alone") << true;
    }

    void autoGroupByContainment()
    {
        QFETCH(bool, selectOuter);
        EditRig rig;
        // The outer square spans 0 to 50 and holds the inner one at 10 to 20; the third starts at
        // 100 and touches neither.
        PathShape* outer = rig.Square(0, 0, 50);
        PathShape* inner = rig.Square(10, 10, 10);
        PathShape* lone = rig.Square(100, 0, 10);
        // With no selection the command works on the whole document. With one, shapes outside it
        // are left alone even when they lie inside a selected shape.
        if (selectOuter)
            rig.Select({outer});
        rig.window->editCommands().on_actionAuto_Group_triggered();
        QCOMPARE(EditRig::Entries(), QStringList{"Group shapes"});
        const QList<Shape*> top = rig.TopLevel();
        QVERIFY(top.contains(lone));
        if (selectOuter)
        {
            // The inner square was not selected, so it stays at the top level and the outer one
            // gets a group with itself as sole child. The parent is tested before ChildCount() is
            // read through it.
            QVERIFY(top.contains(inner));
            QVERIFY(outer->parent);
            QCOMPARE(outer->parent->ChildCount(), 1);
        }
        else
        {
            QVERIFY(outer->parent);
            QCOMPARE(inner->parent, outer->parent);
            QCOMPARE(top.size(), 2);
        }
        rig.Select({});
    }

    void duplicatesAreAskedAboutAndDeleted()
    {
        EditRig rig;
        ScriptedBoxes boxes;
        // Two of the three squares coincide. One of them counts as the duplicate, so the box
        // speaks of 1, and deleting it leaves 2.
        rig.Square(0, 0, 10);
        rig.Square(0, 0, 10);
        rig.Square(40, 0, 10);
        rig.window->editCommands().on_actionDelete_Duplicate_Shapes_triggered();
        QCOMPARE(
            boxes.boxes,
            QStringList{"question | Duplicates found | 1 duplicate shapes were found - would you like to "
                        "delete them?"});
        QCOMPARE(EditRig::Entries(), QStringList{"Delete shapes"});
        QCOMPARE(rig.TopLevel().size(), 2);

        // Forgets the first question so the next comparison sees the second run alone. The undo
        // entry is kept: the count of 1 below shows that the second run added none.
        boxes.boxes.clear();
        rig.window->editCommands().on_actionDelete_Duplicate_Shapes_triggered();
        QCOMPARE(boxes.boxes, QStringList{"information | No duplicates found | No duplicate shapes found"});
        QCOMPARE(EditRig::EntryCount(), 1);
    }

    void overlappingLines()
    {
        EditRig rig;
        ScriptedBoxes boxes;
        rig.Square(0, 0, 10);
        rig.Square(40, 0, 10);
        rig.window->editCommands().on_actionDelete_Overlapping_Lines_triggered();
        QCOMPARE(boxes.boxes, QStringList{"information | No overlaps found | No overlapping lines found"});
        QCOMPARE(EditRig::EntryCount(), 0);

        // A square sharing its left side with the first one's right side.
        boxes.boxes.clear();
        // Its left side and the first square's right side both run along x 10 from y 0 to 10,
        // which is the one overlap to be found.
        rig.Square(10, 0, 10);
        rig.window->editCommands().on_actionDelete_Overlapping_Lines_triggered();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(
            boxes.boxes.first(),
            QStringLiteral("question | Overlaps found | 1 overlapping lines were found - would you like to "
                           "delete them?"));
        QCOMPARE(EditRig::EntryCount(), 1);
        int primitives = 0;
        for (Shape* s : rig.TopLevel())
            primitives += int(s->GetPath()->PrimCount());
        // Three squares have 4 sides each, 12 in all; with one of the doubled sides deleted, 11
        // are left. Undo must bring back 12.
        QCOMPARE(primitives, 11);
        GetUndoStack()->Undo();
        primitives = 0;
        for (Shape* s : rig.TopLevel())
            primitives += int(s->GetPath()->PrimCount());
        QCOMPARE(primitives, 12);
    }

    void unlockShapesOfAGroupInOneEntry()
    {
        EditRig rig;
        PathShape* a = rig.Square(0, 0, 10, true);
        PathShape* b = rig.Square(20, 0, 10, true);
        GroupShape* group = rig.Group({a, b});
        PathShape* free = rig.Square(50, 0, 10);
        // The group is passed, not its children, so the command has to go down into it. The free
        // square is unlocked already and must not add an entry.
        rig.window->editCommands().UnlockShapes({group, free}, true);
        QVERIFY(!a->IsLocked());
        QVERIFY(!b->IsLocked());
        QCOMPARE(EditRig::EntryCount(), 1);
        // Undo gives back the earlier state of the shapes instead of locking all it was given: the
        // two in the group are locked again and the free one stays unlocked.
        GetUndoStack()->Undo();
        QVERIFY(a->IsLocked());
        QVERIFY(b->IsLocked());
        QVERIFY(!free->IsLocked());
    }
};

// Supplies main() with a QApplication. The moc output is included last because the class with
// Q_OBJECT is defined in this source file and the generated code needs to see it.
QTEST_MAIN(TestEditCommands)
#include "tst_editcommands.moc"
