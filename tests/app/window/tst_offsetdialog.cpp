// The offset dialog in the window: previews that follow the keyboard, the
// edit's end, switching away from Both, Cancel, inch values, and every
// preview and final outline measured by an independent geometry library.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "app/edit/EditCommands.h"
#include "dialogs/shapeops/GridArrayDialog.h"
#include "dialogs/shapeops/OffsetDialog.h"
#include "widgets/QNumEntry.h"

#include "support/EditCommandFixtures.h"
#include "support/Python.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <cmath>

namespace
{
// Gives null when the window's modeless dialog is absent or of another type, so callers verify the
// result before they use it.
OffsetDialog* OpenOffset(EditRig& rig)
{
    rig.window->editCommands().on_actionOffset_triggered();
    return qobject_cast<OffsetDialog*>(rig.window->modelessDialog.data());
}

// End points of every primitive of the shape's outlines, world millimetres.
void OutlinePoints(Shape* shape, QList<Point2>& out)
{
    // A missing shape adds no points, which ShapelyError() then turns into a failure instead of a
    // crash.
    if (!shape)
        return;
    if (shape->GetType() == ShapeType_Group)
    {
        // An offset result may be a group, so its children are walked recursively and their points
        // join the same list.
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            OutlinePoints(child, out);
        return;
    }
    PathShape* path = shape->GetPath();
    if (!path)
        return;
    // Vertices are stored in the path's own coordinates, while the reference square in
    // ShapelyError() is in world millimetres.
    const XForm xf = path->GetWorldTransform();
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
        out.append(xf.Map(path->Vertex(path->Prim(i).end).Pos()));
}

// The largest error of |distance to the 20 mm square's outline| - d over
// the outline's points, measured by shapely.
double ShapelyError(Shape* shape, double d)
{
    // The sign of d gives the side: positive for an outline outside the square, negative for one
    // inside.
    QList<Point2> points;
    OutlinePoints(shape, points);
    // Without points the worst error would stay 0 and pass, so an empty outline reports a huge
    // error.
    if (points.isEmpty())
        return 1e9;
    // The script reads d from the first line and one "x y" pair from each further line.
    // QByteArray::number() writes a decimal point in any locale, as Python's float() expects.
    QByteArray input = QByteArray::number(d, 'g', 10) + '\n';
    for (const Point2& p : points)
        input += QByteArray::number(p.x, 'g', 10) + ' ' + QByteArray::number(p.y, 'g', 10) + '\n';
    // The distance to the outline has no sign, so for negative d a point that isn't inside is
    // negated. With d = -4, (4, 10) gives |4 - 4| = 0, but (-4, 10) gives |-4 - 4| = 8. The square
    // is fixed at (0, 0) to (20, 20) and must match the one the tests draw.
    const QString script = QStringLiteral("import sys\n"
                                          "from shapely.geometry import Point, Polygon\n"
                                          "lines = sys.stdin.read().split('\\n')\n"
                                          "d = float(lines[0])\n"
                                          "square = Polygon([(0, 0), (20, 0), (20, 20), (0, 20)])\n"
                                          "worst = 0.0\n"
                                          "for line in lines[1:]:\n"
                                          "    if not line.strip():\n"
                                          "        continue\n"
                                          "    x, y = map(float, line.split())\n"
                                          "    p = Point(x, y)\n"
                                          "    dist = square.exterior.distance(p)\n"
                                          "    if d < 0 and not square.contains(p):\n"
                                          "        dist = -dist\n"
                                          "    worst = max(worst, abs(dist - abs(d)))\n"
                                          "print(worst)\n");
    QByteArray output;
    QString error;
    // If Python can't run the script, the measurement counts as failed, and the warning tells why.
    if (!RunPython(script, input, output, error))
    {
        qWarning() << error;
        return 1e9;
    }
    return output.trimmed().toDouble();
}

void TypeDistance(OffsetDialog* dialog, const QString& text)
{
    // Clearing the old text first makes the typed digits replace it. The keys arrive one by one,
    // as from a user, so the dialog can react to each.
    QLineEdit* edit = dialog->sbDistance->lineEdit();
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}
} // namespace

class TestOffsetDialog : public QObject
{
    Q_OBJECT

private slots:
    void previewsFollowTheKeyboard()
    {
        EditRig rig;
        PathShape* square = rig.Square(0, 0, 20);
        rig.Select({square});
        OffsetDialog* dialog = OpenOffset(rig);
        QVERIFY(dialog);
        // Runs the event loop while it waits, so the first preview may come after the command has
        // returned.
        QTRY_COMPARE(dialog->previewCount, 1);
        dialog->activateWindow();
        // A widget has the keyboard focus only in an active window; without this the focus check
        // after Tab would prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        dialog->sbDistance->setFocus();
        TypeDistance(dialog, QStringLiteral("1"));
        QVERIFY(dialog->firstPreview);
        // Clearing the field and typing may already have made previews, so later counts are
        // compared with this one.
        const int afterOne = dialog->previewCount;
        // The outline grows on both sides: 20 + 2 * 1 = 22.
        QCOMPARE(dialog->firstPreview->GetBounds().width, 22.0f);
        // The 2 is added behind the 1, so the field reads 12 and the width becomes 20 + 2 * 12 =
        // 44, with one more preview.
        QTest::keyClicks(dialog->sbDistance->lineEdit(), QStringLiteral("2"));
        QCOMPARE(dialog->previewCount, afterOne + 1);
        QVERIFY(std::fabs(dialog->firstPreview->GetBounds().width - 44.0f) < 0.01f);
        // Finishing the edit unchanged (the focus moves on) makes no preview of its own.
        QTest::keyClick(dialog->sbDistance->lineEdit(), Qt::Key_Tab);
        QVERIFY(!dialog->sbDistance->hasFocus());
        QCOMPARE(dialog->previewCount, afterOne + 1);
        // The square and one preview: each new preview replaces the last one instead of piling up.
        QCOMPARE(rig.TopLevel().size(), 2);
        dialog->reject();
        // Runs pending deleteLater() calls now, as the test doesn't return to the event loop
        // before it compares the shapes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(rig.TopLevel(), QList<Shape*>{square});
        rig.Select({});
    }

    void bothThenOutward()
    {
        EditRig rig;
        PathShape* square = rig.Square(0, 0, 20);
        rig.Select({square});
        OffsetDialog* dialog = OpenOffset(rig);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Offset"));
        QVERIFY(!dialog->windowIcon().pixmap(32).isNull());
        dialog->rbBoth->click();
        QVERIFY(dialog->firstPreview && dialog->secondPreview);
        QCOMPARE(rig.TopLevel().size(), 3);
        // Outward first, inward second.
        QVERIFY(std::fabs(dialog->firstPreview->GetBounds().width - 30.0f) < 0.01f);
        // No distance is typed here, so the stored one of 5 applies: 20 + 2 * 5 = 30 outward and
        // 20 - 2 * 5 = 10 inward.
        QVERIFY(std::fabs(dialog->secondPreview->GetBounds().width - 10.0f) < 0.01f);
        dialog->rbOutward->click();
        QVERIFY(!dialog->secondPreview);
        // The inward preview must leave the project too, not just the dialog's pointer.
        QCOMPARE(rig.TopLevel().size(), 2);
        dialog->reject();
        rig.Select({});
    }

    void cancelChangesNothing()
    {
        EditRig rig;
        PathShape* square = rig.Square(0, 0, 20);
        rig.Select({square});
        GetUndoStack()->Clear();
        // Taken before the dialog opens, so that whatever the dialog writes to these settings
        // shows up in the comparison at the end.
        struct
        {
            float distance;
            int direction;
            int corners;
            bool deleteOriginals;
        } before{GetAppPrefs()->OffsetDistance, GetAppPrefs()->OffsetDirection, GetAppPrefs()->OffsetCorners,
                 GetAppPrefs()->OffsetDeleteOriginals};
        OffsetDialog* dialog = OpenOffset(rig);
        QVERIFY(dialog);
        TypeDistance(dialog, QStringLiteral("7"));
        dialog->rbInward->click();
        dialog->rbMiteredCorner->click();
        dialog->cbDeleteOriginal->setChecked(true);
        dialog->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(rig.TopLevel(), QList<Shape*>{square});
        QCOMPARE(EditRig::EntryCount(), 0);
        QCOMPARE(GetAppPrefs()->OffsetDistance, before.distance);
        QCOMPARE(GetAppPrefs()->OffsetDirection, before.direction);
        QCOMPARE(GetAppPrefs()->OffsetCorners, before.corners);
        QCOMPARE(GetAppPrefs()->OffsetDeleteOriginals, before.deleteOriginals);
        rig.Select({});
    }

    void inchValues()
    {
        EditRig rig;
        Units& units = GetAppGlobals().units;
        // The unit system is shared by the whole program, so it is kept here and put back once the
        // dialog is closed.
        const int system = units.system;
        // Has to come before the dialog opens, as the text it starts with is expected in inches.
        units.SetUnits(2);
        rig.Select({rig.Square(0, 0, 20)});
        OffsetDialog* dialog = OpenOffset(rig);
        QVERIFY(dialog);
        // The stored 5 mm are 5 / 25.4 = 0.19685 inches, shown with four decimals.
        QCOMPARE(dialog->sbDistance->text(), QStringLiteral("0.1969"));
        dialog->StoreSettings();
        // Storing reads back the rounded text: 0.1969 * 25.4 = 5.00126 mm. The tolerance of 0.0001
        // is tight enough to tell this from the original 5.
        QVERIFY2(std::fabs(GetAppPrefs()->OffsetDistance - 5.00126f) < 1e-4f,
                 qPrintable(QString::number(GetAppPrefs()->OffsetDistance, 'g', 8)));
        dialog->reject();
        units.SetUnits(system);
        rig.Select({});
    }

    // Ctrl at the command offsets with the stored settings, no dialog; the
    // outline of a virtual array's source joins that array's sources.
    void ctrlOffsetOfAnArraySource()
    {
        EditRig rig;
        PathShape* square = rig.Square(0, 0, 20);
        rig.Select({square});
        rig.window->editCommands().on_actionGrid_Array_triggered();
        auto* grid = qobject_cast<GridArrayDialog*>(rig.window->modelessDialog.data());
        QVERIFY(grid);
        // The array is made through its own dialog, and accepting it is what gives the square its
        // ownerArray.
        grid->PreviewVirtual(2, 1);
        grid->accept();
        ArrayShape* array = square->ownerArray;
        QVERIFY(array);
        rig.Select({square});
        // Drops the undo step of the array, so the list checked below holds the offset alone.
        GetUndoStack()->Clear();
        // With no dialog to type into, distance and direction come straight from the preferences;
        // direction 0 is outward.
        GetAppPrefs()->OffsetDistance = 2.0f;
        GetAppPrefs()->OffsetDirection = 0;
        // The action is triggered from code with no key held, so the modifier query is replaced to
        // report Ctrl. It is reset right after the command, or later commands would see Ctrl too.
        SetKeyboardModifierQuery([] { return Qt::KeyboardModifiers(Qt::ControlModifier); });
        rig.window->editCommands().on_actionOffset_triggered();
        SetKeyboardModifierQuery(nullptr);
        QVERIFY(!rig.window->modelessDialog);
        QCOMPARE(EditRig::Entries(), QStringList{"Offset"});
        const QList<Shape*> sources = array->GetSources();
        QCOMPARE(sources.size(), 2);
        // The original source keeps its place at the front and the outline is added behind it,
        // owned by the same array.
        QCOMPARE(sources.first(), static_cast<Shape*>(square));
        QCOMPARE(sources.last()->ownerArray, array);
        QVERIFY2(ShapelyError(sources.last(), 2.0) < 0.01, "result");
        GetUndoStack()->Undo();
        QCOMPARE(array->GetSources(), QList<Shape*>{square});
        rig.Select({});
    }

    void outlinesAtTheDistance_data()
    {
        // Direction is an index into the radio buttons outward, inward, both; corners is 0 for
        // round and 1 for the square corner button.
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("corners");
        QTest::newRow("outward round") << 0 << 3.0 << 0;
        QTest::newRow("inward round") << 1 << 4.0 << 0;
        QTest::newRow("both bevel") << 2 << 2.5 << 1;
    }
    void outlinesAtTheDistance()
    {
        QFETCH(int, direction);
        QFETCH(double, distance);
        QFETCH(int, corners);
        EditRig rig;
        PathShape* square = rig.Square(0, 0, 20);
        rig.Select({square});
        GetUndoStack()->Clear();
        OffsetDialog* dialog = OpenOffset(rig);
        QVERIFY(dialog);
        TypeDistance(dialog, QString::number(distance));
        // The order must match the direction column of the table.
        QList<QRadioButton*> directions{dialog->rbOutward, dialog->rbInward, dialog->rbBoth};
        directions.at(direction)->click();
        if (corners == 1)
            dialog->rbSquareCorner->click();
        // Bevelled corners cut inside the distance: only round corners are
        // at the distance everywhere.
        const bool everywhere = corners == 0;
        // ShapelyError() expects a negative distance for an inward outline. For "both" this is the
        // outward one, which the dialog previews first.
        const double first = direction == 1 ? -distance : distance;
        if (everywhere)
            QVERIFY2(ShapelyError(dialog->firstPreview, first) < 0.01, "preview");
        // Insetting a square leaves sharp corners whatever the corner style: at 2.5 the corner
        // (2.5, 2.5) is exactly 2.5 from two sides. The inner outline can therefore be measured in
        // the bevel row too.
        if (direction == 2)
            QVERIFY2(ShapelyError(dialog->secondPreview, -distance) < 0.01, "inner preview");
        dialog->accept();
        QVERIFY(!rig.window->modelessDialog);
        const QList<Shape*> top = rig.TopLevel();
        // The original square stays at index 0, so the results start at 1: one outline for a
        // single direction, two for both.
        QCOMPARE(top.size(), direction == 2 ? 3 : 2);
        if (everywhere)
            QVERIFY2(ShapelyError(top.at(1), first) < 0.01, "result");
        if (direction == 2)
        {
            // The first offsetter is the inward one.
            QVERIFY2(ShapelyError(top.at(1), -distance) < 0.01, "inner result");
            // The results come in the reverse order of the previews, with the outward one last. A
            // bevel cuts just the corners, so the straight sides still give the full width of 20 +
            // 2 * 2.5 = 25.
            QVERIFY(std::fabs(top.at(2)->GetBounds().width - float(20 + 2 * distance)) < 0.01f);
        }
        // Accepting leaves a single undo step, even when it makes two outlines.
        QCOMPARE(EditRig::Entries(), QStringList{"Offset"});
        rig.Select({});
    }
};

QTEST_MAIN(TestOffsetDialog)
#include "tst_offsetdialog.moc"
