// The grid array dialog in the window: counts from a total size, the
// spacing modes, the total-size line, inch boxes, the 1 x 1 question, and
// the undo entries each way of closing it leaves.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "app/edit/EditCommands.h"
#include "dialogs/shapeops/GridArrayDialog.h"

#include "support/EditCommandFixtures.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <cmath>

namespace
{
// Runs the menu command and picks up the dialog it leaves open in the window. The dialog is
// modeless, so the command returns and the test can drive it. The result is null when no dialog is
// open or it is of another kind, which is why callers test it first.
GridArrayDialog* OpenGrid(EditRig& rig)
{
    rig.window->editCommands().on_actionGrid_Array_triggered();
    return qobject_cast<GridArrayDialog*>(rig.window->modelessDialog.data());
}

QList<Point2> Centres(const QList<Shape*>& shapes)
{
    QList<Point2> out;
    for (Shape* s : shapes)
        out.append(s->GetBounds().Center());
    return out;
}

// Null means the top level holds no array, which some tests expect. The type is tested before the
// static_cast, which checks nothing itself.
ArrayShape* FirstArray(EditRig& rig)
{
    for (Shape* s : rig.TopLevel())
        if (s->GetType() == ShapeType_VirtualArray)
            return static_cast<ArrayShape*>(s);
    return nullptr;
}

// Counts events of one type on their way to the object it is installed on. The wanted type must be
// set before the event arrives.
struct EventCounter : QObject
{
    int wanted = 0;
    int seen = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (int(event->type()) == wanted)
            ++seen;
        // False lets the event travel on to its receiver, so counting does not change how the
        // window behaves.
        return false;
    }
};
} // namespace

class TestGridArrayDialog : public QObject
{
    Q_OBJECT

private slots:
    void countFromTotal_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("centres");
        QTest::addColumn<int>("count");
        // Edge to edge, the pitch is 10 + 5 = 15. Three columns take 10 + 2 x 15 = 40 of the 50; a
        // fourth would need 55.
        QTest::newRow("edges 5") << 50.0 << 5.0 << 10.0 << false << 3;
        // Centre to centre, the pitch is the 5 itself: 10 + 8 x 5 = 50, so nine fit exactly.
        QTest::newRow("centres 5") << 50.0 << 5.0 << 10.0 << true << 9;
        QTest::newRow("wider than the total") << 8.0 << 5.0 << 10.0 << false << 1;
        QTest::newRow("no width") << 50.0 << 5.0 << 0.0 << false << 1;
        QTest::newRow("centres 0") << 50.0 << 0.0 << 10.0 << true << 1;
        // A gap of -5 makes the pitch 5, the same as in the centres row, so nine again.
        QTest::newRow("overlap by half") << 50.0 << -5.0 << 10.0 << false << 9;
        // S = -W: no pitch at all.
        QTest::newRow("pitch zero") << 50.0 << -10.0 << 10.0 << false << 1;
        // The pitch is 10 - 25 = -15. Its size counts, not its direction: 10 + 2 x 15 = 40 fits
        // and a fourth would need 55.
        QTest::newRow("past each other") << 50.0 << -25.0 << 10.0 << false << 3;
        // The quotient is far too large for an int, so the count must stop at a million instead of
        // overflowing.
        QTest::newRow("huge total") << 1e30 << 1.0 << 10.0 << false << 1000000;
    }
    void countFromTotal()
    {
        QFETCH(double, total);
        QFETCH(double, spacing);
        QFETCH(double, size);
        QFETCH(bool, centres);
        QFETCH(int, count);
        QCOMPARE(GridArrayDialog::CountFromTotal(total, spacing, size, centres), count);
    }

    void switchingToCentresKeepsTheLayout()
    {
        EditRig rig;
        rig.Select({rig.Square(0, 0, 10)});
        GridArrayDialog* dialog = OpenGrid(rig);
        QVERIFY(dialog);
        // 3 x 2 gives six cells; the source fills one, so five copies are made.
        dialog->PreviewCopies(3, 2);
        QCOMPARE(dialog->copies.size(), 5);
        const QList<Point2> before = Centres(dialog->copies);
        QCOMPARE(dialog->sbColSpacing->value(), 5.0);
        // Switching the mode adds the width of 10 to the gap of 5. The number in the box changes
        // to 15 while the copies stay where they were.
        dialog->rbColSpaceCenters->click();
        QCOMPARE(dialog->sbColSpacing->value(), 15.0);
        QCOMPARE(Centres(dialog->copies), before);
        // Centre to centre 15 is an edge gap of 5: the first copy's left edge at 15.
        QCOMPARE(dialog->copies.first()->GetBounds().x, 15.0f);
        dialog->reject();
    }

    void totalWidthGivesColumns_data()
    {
        QTest::addColumn<bool>("centres");
        QTest::addColumn<int>("columns");
        QTest::newRow("edges") << false << 3;
        QTest::newRow("centres") << true << 9;
    }
    void totalWidthGivesColumns()
    {
        QFETCH(bool, centres);
        QFETCH(int, columns);
        EditRig rig;
        rig.Select({rig.Square(0, 0, 10)});
        GridArrayDialog* dialog = OpenGrid(rig);
        QVERIFY(dialog);
        // Starts from a single column, so that the count checked below can only come from the
        // typed total width.
        dialog->PreviewCopies(1, 1);
        if (centres)
        {
            // The click itself turns the 5 in the box into 15, so the 5 has to be entered after
            // it. The other order would test a pitch of 15.
            dialog->rbColSpaceCenters->click();
            dialog->sbColSpacing->setValue(5.0);
        }
        // With edges this yields 3 columns, which take up 40. The box must go on showing 50 and
        // not be rewritten to the size really used.
        dialog->sbTotalWidth->setValue(50.0);
        QCOMPARE(dialog->sbCols->value(), columns);
        QCOMPARE(dialog->copies.size(), columns - 1);
        // The typed total stays as typed.
        QCOMPARE(dialog->sbTotalWidth->value(), 50.0);
        dialog->reject();
    }

    void totalSizeLine()
    {
        EditRig rig;
        rig.Select({rig.Square(0, 0, 10)});
        GridArrayDialog* dialog = OpenGrid(rig);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Create Grid Array"));
        QVERIFY(!dialog->windowIcon().pixmap(32).isNull());
        dialog->PreviewCopies(3, 2);
        // 3 x 10 + 2 x 5 = 40 wide and 2 x 10 + 5 = 25 high; the count includes the source. A
        // virtual array of the same size must give the same line.
        QCOMPARE(dialog->TotalSizeText(), QStringLiteral("Total Size: 40 mm x 25 mm  (Count: 6)"));
        QCOMPARE(dialog->sbTotalWidth->value(), 40.0);
        QCOMPARE(dialog->sbTotalHeight->value(), 25.0);
        dialog->PreviewVirtual(3, 2);
        QCOMPARE(dialog->TotalSizeText(), QStringLiteral("Total Size: 40 mm x 25 mm  (Count: 6)"));
        dialog->reject();
    }

    void inchBoxes()
    {
        EditRig rig;
        Units& units = GetAppGlobals().units;
        // The units are global, so the old system is kept here and put back at the end for the
        // tests that follow.
        const int system = units.system;
        units.SetUnits(2);
        rig.Select({rig.Square(0, 0, 10)});
        GridArrayDialog* dialog = OpenGrid(rig);
        QVERIFY(dialog);
        for (QDoubleSpinBox* box :
             {dialog->sbColSpacing, dialog->sbColShift, dialog->sbRowSpacing, dialog->sbRowShift})
        {
            QCOMPARE(box->decimals(), 5);
            // 118.11 in is 3000 mm divided by 25.4. The minimum is the same distance below zero,
            // as gaps and shifts may be negative.
            QVERIFY2(std::fabs(box->maximum() - 118.11) < 0.005, qPrintable(QString::number(box->maximum())));
            QVERIFY(std::fabs(box->minimum() + 118.11) < 0.005);
        }
        // A gap of 5 mm shown in inches is about 0.19685, which five decimals hold to within 1e-5.
        QVERIFY(std::fabs(dialog->sbColSpacing->value() - 5.0 / 25.4) < 1e-5);
        dialog->PreviewCopies(2, 1);
        QVERIFY2(dialog->TotalSizeText().contains(QStringLiteral(" in x ")),
                 qPrintable(dialog->TotalSizeText()));
        dialog->reject();
        units.SetUnits(system);
    }

    void oneByOneVirtualAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no keeps the dialog") << false;
        QTest::newRow("yes makes no array") << true;
    }
    void oneByOneVirtualAsks()
    {
        QFETCH(bool, yes);
        EditRig rig;
        ScriptedBoxes boxes;
        boxes.yes = yes;
        PathShape* square = rig.Square(0, 0, 10);
        rig.Select({square});
        GetUndoStack()->Clear();
        GridArrayDialog* dialog = OpenGrid(rig);
        QVERIFY(dialog);
        dialog->PreviewVirtual(1, 1);
        // Accepting a 1 x 1 virtual array brings up the warning. Yes closes the dialog; no leaves
        // it open, and the test must then close it itself.
        dialog->accept();
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY2(boxes.boxes.first().startsWith(
                     QStringLiteral("warning | Invalid virtual array size | A virtual "
                                    "array cannot be of 1x1 size.\nIf you continue, no")),
                 qPrintable(boxes.boxes.first()));
        QCOMPARE(bool(rig.window->modelessDialog), !yes);
        if (!yes)
            dialog->reject();
        // Neither answer may leave a trace: no undo entry, no extra shape, and no link from the
        // square to an array.
        QCOMPARE(EditRig::EntryCount(), 0);
        QCOMPARE(rig.TopLevel(), QList<Shape*>{square});
        QVERIFY(!square->ownerArray);
        rig.Select({});
    }

    void editingAndCancellingRestores()
    {
        EditRig rig;
        PathShape* square = rig.Square(0, 0, 10);
        rig.Select({square});
        GridArrayDialog* dialog = OpenGrid(rig);
        QVERIFY(dialog);
        dialog->PreviewVirtual(3, 2);
        dialog->accept();
        ArrayShape* array = FirstArray(rig);
        QVERIFY(array);
        // A copy, because the open dialog writes its changes straight into the array's grid; a
        // reference would follow them and the comparison would prove nothing.
        const GridArray before = array->grid.CopyLayout();
        const QList<QList<XForm>> transforms = array->GetCopyTransforms();
        QCOMPARE(transforms.size(), 2);
        GetUndoStack()->Clear();
        rig.window->editCommands().EditGridArray(array);
        dialog = qobject_cast<GridArrayDialog*>(rig.window->modelessDialog.data());
        QVERIFY(dialog && dialog->editing);
        QCOMPARE(dialog->sbCols->value(), 3);
        QCOMPARE(dialog->sbRows->value(), 2);
        QVERIFY(dialog->cbSelectResults->isHidden());
        dialog->sbCols->setValue(5);
        dialog->sbRowSpacing->setValue(12.5);
        dialog->cbRowMirrorAltsX->click();
        // The edit has reached the array itself before the dialog is accepted, so reject() has
        // real changes to take back.
        QCOMPARE(array->grid.numCols, 5);
        dialog->reject();
        QCOMPARE(EditRig::EntryCount(), 0);
        const GridArray& after = array->grid;
        QCOMPARE(after.numCols, before.numCols);
        QCOMPARE(after.numRows, before.numRows);
        QCOMPARE(after.rowSpace, before.rowSpace);
        QCOMPARE(after.colSpace, before.colSpace);
        QCOMPARE(after.rowXMirror, before.rowXMirror);
        QCOMPARE(array->GetCopyTransforms(), transforms);
        rig.Select({});
    }

    void editOutcomes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("topLevel");
        QTest::addColumn<bool>("arrayLeft");
        // A group of one step is pushed as that step, under its own name.
        QTest::newRow("new layout") << "virtual 4x1" << QStringList{"Remove Array Shapes"} << 2 << true;
        // Five copies and the source; the array is gone.
        QTest::newRow("flatten") << "copies 3x2" << QStringList{"Edit and Flatten Grid Array"} << 6 << false;
        // The 1 x 1 warning is answered with yes, which removes the array and leaves the source
        // alone.
        QTest::newRow("confirmed 1x1") << "virtual 1x1" << QStringList{"Remove Array Shapes"} << 1 << false;
    }
    void editOutcomes()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, entries);
        QFETCH(int, topLevel);
        QFETCH(bool, arrayLeft);
        EditRig rig;
        ScriptedBoxes boxes;
        PathShape* square = rig.Square(0, 0, 10);
        rig.Select({square});
        GridArrayDialog* dialog = OpenGrid(rig);
        QVERIFY(dialog);
        dialog->PreviewVirtual(3, 2);
        dialog->accept();
        ArrayShape* array = FirstArray(rig);
        QVERIFY(array);
        // Turned off so that flattening leaves its six shapes loose at the top level; grouped,
        // they would count as one.
        GetAppPrefs()->GridArray_SelectResults = false;
        GetAppPrefs()->GridArray_GroupResults = false;
        GetUndoStack()->Clear();
        rig.window->editCommands().EditGridArray(array);
        dialog = qobject_cast<GridArrayDialog*>(rig.window->modelessDialog.data());
        QVERIFY(dialog);
        // "copies 3x2" splits into "copies" and "3x2", and the second part into 3 columns and 2
        // rows.
        const QStringList words = action.split(QLatin1Char(' '));
        const QStringList counts = words.at(1).split(QLatin1Char('x'));
        if (words.first() == QLatin1String("virtual"))
            dialog->PreviewVirtual(counts.at(0).toInt(), counts.at(1).toInt());
        else
            dialog->PreviewCopies(counts.at(0).toInt(), counts.at(1).toInt());
        dialog->accept();
        QVERIFY(!rig.window->modelessDialog);
        QCOMPARE(EditRig::Entries(), entries);
        QCOMPARE(rig.TopLevel().size(), topLevel);
        QCOMPARE(bool(FirstArray(rig)), arrayLeft);
        QVERIFY(rig.TopLevel().contains(square));
        // The source points to its array while the array exists, and must be released when the
        // array is flattened or removed.
        QCOMPARE(bool(square->ownerArray), arrayLeft);
        if (action == QLatin1String("virtual 4x1"))
            QCOMPARE(array->grid.numCols, 4);
        // One undo gives the 3 x 2 array back.
        GetUndoStack()->Undo();
        ArrayShape* back = FirstArray(rig);
        QVERIFY(back);
        QCOMPARE(back->grid.numCols, 3);
        QCOMPARE(back->grid.numRows, 2);
        QCOMPARE(rig.TopLevel().size(), 2);
        rig.Select({});
    }

    void copiesOneByOneMakesNoCopies()
    {
        EditRig rig;
        PathShape* square = rig.Square(0, 0, 10);
        rig.Select({square});
        GetUndoStack()->Clear();
        GridArrayDialog* dialog = OpenGrid(rig);
        QVERIFY(dialog);
        // The one cell is the source itself, so there is nothing to copy, and accepting leaves the
        // document as it was.
        dialog->PreviewCopies(1, 1);
        QVERIFY(dialog->copies.isEmpty());
        dialog->accept();
        QCOMPARE(rig.TopLevel(), QList<Shape*>{square});
        QVERIFY(!FirstArray(rig));
        rig.Select({});
    }

    // Select Results off with Group Results on still selects, then groups;
    // the dialog posts 1026 and the next new grid reads its choices back.
    void resultsAndPreferences()
    {
        EditRig rig;
        EventCounter counter;
        counter.wanted = LaserEvent_DisplayPrefsApplied;
        rig.window->installEventFilter(&counter);
        PathShape* square = rig.Square(0, 0, 10);
        rig.Select({square});
        GetUndoStack()->Clear();
        GridArrayDialog* dialog = OpenGrid(rig);
        QVERIFY(dialog);
        dialog->PreviewCopies(2, 2);
        dialog->cbSelectResults->setChecked(false);
        dialog->cbGroupResults->setChecked(true);
        // Clicked before the spacing is entered, because switching the mode may convert the number
        // in the box.
        dialog->rbRowSpaceCenters->click();
        dialog->sbRowSpacing->setValue(30.0);
        dialog->cbColReverse->setChecked(true);
        dialog->accept();
        // The event is posted, not sent, so it reaches the window and the counter once the queue
        // is processed.
        QCoreApplication::processEvents();
        QCOMPARE(counter.seen, 1);
        // Making the three copies and grouping them with the source share a single undo entry.
        QCOMPARE(EditRig::Entries(), QStringList{"Create Grid Array"});
        QCOMPARE(rig.TopLevel().size(), 1);
        Shape* group = rig.TopLevel().first();
        QCOMPARE(group->GetType(), ShapeType_Group);
        QCOMPARE(static_cast<GroupShape*>(group)->ChildCount(), 4);
        QCOMPARE(rig.Selected(), QList<Shape*>{group});
        rig.window->removeEventFilter(&counter);

        rig.Select({rig.Square(100, 100, 10)});
        dialog = OpenGrid(rig);
        QVERIFY(dialog);
        QVERIFY(!dialog->cbSelectResults->isChecked());
        QVERIFY(dialog->cbGroupResults->isChecked());
        QVERIFY(dialog->rbRowSpaceCenters->isChecked());
        QCOMPARE(dialog->sbRowSpacing->value(), 30.0);
        QVERIFY(dialog->cbColReverse->isChecked());
        // The size is not among the remembered choices: the first dialog had 2 columns, the new
        // one starts at 1.
        QCOMPARE(dialog->sbCols->value(), 1);
        dialog->reject();
        rig.Select({});
    }
};

QTEST_MAIN(TestGridArrayDialog)
#include "tst_gridarraydialog.moc"
