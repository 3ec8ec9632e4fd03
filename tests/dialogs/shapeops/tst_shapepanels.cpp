// The panels that try their change on the document: shape smoothing with
// its counts, closing nearly closed paths, and resizing slots with Apply,
// the status lines and the sizes a new dialog starts from. Expected shapes
// and counts follow from the drawings.

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "dialogs/shapeops/CloseShapesWidget.h"
#include "dialogs/shapeops/OptimizeShapesDialog.h"
#include "dialogs/shapeops/SlotResizerDialog.h"
#include "support/DocumentFixture.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include <memory>

// QList<Point2> is used as a test data column, which needs Point2 known to the meta-type system.
// The macro must stand at global scope and ahead of the first use.
Q_DECLARE_METATYPE(Point2)

namespace
{
// A closed outline of unit steps round a w x h rectangle at (x, y):
// 2 (w + h) vertices, all lines, most of them in straight runs.
PathShape* SteppedRectangle(int x, int y, int w, int h)
{
    // Each side adds its starting corner and leaves its end corner to the next side, so no point
    // appears twice, and the closed flag supplies the last edge. For w = h = 25 that is four runs
    // of 25, or 100 vertices.
    QList<Point2> points;
    for (int i = 0; i < w; ++i)
        points.append(Point2(float(x + i), float(y)));
    for (int i = 0; i < h; ++i)
        points.append(Point2(float(x + w), float(y + i)));
    for (int i = 0; i < w; ++i)
        points.append(Point2(float(x + w - i), float(y + h)));
    for (int i = 0; i < h; ++i)
        points.append(Point2(float(x), float(y + h - i)));
    return MakePolyline(points, true);
}

QPushButton* Button(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which);
}

// Returns null when no child has this name and type. The callers use the result unchecked, so the
// names have to match the dialogs' object names.
template <typename T = QWidget> T* W(const QObject& dialog, const char* name)
{
    return dialog.findChild<T*>(QLatin1String(name));
}

// The display unit is process-wide. A failing QCOMPARE returns from the test early, and the
// destructor still sets the unit back to 0, millimetres. Declare it before the dialog, so the unit
// is set when the dialog is built and lasts until it is gone.
struct DisplayUnits
{
    explicit DisplayUnits(int system) { GetAppGlobals().units.SetUnits(system); }
    ~DisplayUnits() { GetAppGlobals().units.SetUnits(0); }
};
} // namespace

class TestShapePanels : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so all of them start in
    // millimetres.
    void init() { GetAppGlobals().units.SetUnits(0); }

    // --- slot resizer; the remembered sizes are process-wide, so the
    // first dialog comes first ---

    void slotDialogStartsFromTheRememberedSizes()
    {
        DocumentFixture document;
        {
            // The inner block ends the first dialog's life before the next one is built, so the
            // second can only get its sizes from what was remembered. The values 0.1, 3.0 and 2.0
            // hold only while no earlier test in this process has changed them, and Qt Test runs
            // the slots in the order they are declared.
            SlotResizerDialog dialog;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Resize Slots"));
            QCOMPARE(W<QDoubleSpinBox>(dialog, "sbTolerance")->value(), 0.1);
            QCOMPARE(W<QDoubleSpinBox>(dialog, "sbNewSize")->value(), 3.0);
            QCOMPARE(W<QDoubleSpinBox>(dialog, "sbOldSize")->value(), 2.0);
            QVERIFY(W<QRadioButton>(dialog, "rbSlotDepth")->isChecked());
            QCOMPARE(dialog.Resizer().mode, qint32(SlotResizer::SlotDepth));
            W<QRadioButton>(dialog, "rbSlotWidth")->click();
            QCOMPARE(dialog.Resizer().mode, qint32(SlotResizer::SlotWidth));
            W<QDoubleSpinBox>(dialog, "sbOldSize")->setValue(3.0);
            W<QDoubleSpinBox>(dialog, "sbNewSize")->setValue(4.0);
            W<QDoubleSpinBox>(dialog, "sbTolerance")->setValue(0.25);
            QCOMPARE(dialog.Resizer().oldSize, 3.0f);
            // 0.25 has an exact float form, so passing through the double spin box loses nothing.
            QCOMPARE(dialog.Resizer().tolerance, 0.25f);
        }
        SlotResizerDialog next;
        QCOMPARE(W<QDoubleSpinBox>(next, "sbOldSize")->value(), 3.0);
        QCOMPARE(W<QDoubleSpinBox>(next, "sbNewSize")->value(), 4.0);
        QCOMPARE(W<QDoubleSpinBox>(next, "sbTolerance")->value(), 0.25);
        // The mode always starts at Slot Depth.
        QVERIFY(W<QRadioButton>(next, "rbSlotDepth")->isChecked());
        // The first dialog was left on Slot Width, so this shows that the mode, unlike the three
        // sizes, is not carried over.
        QCOMPARE(next.Resizer().mode, qint32(SlotResizer::SlotDepth));
        QCOMPARE(next.Resizer().newSize, 4.0f);
    }

    void slotDialogInInches()
    {
        DisplayUnits inches(2);
        SlotResizerDialog dialog;
        auto* old = W<QDoubleSpinBox>(dialog, "sbOldSize");
        QCOMPARE(old->decimals(), 5);
        QVERIFY(std::fabs(old->maximum() - 200.0 / 25.4) < 1e-4);
        // The 3.0 mm is the old size left by the test before, so the order of these two tests
        // matters. It shows as about 0.11811 in; with five decimals the rounding error is at most
        // half of 1e-5, which the tolerance allows.
        QVERIFY(std::fabs(old->value() - 3.0 / 25.4) < 1e-5);
        QCOMPARE(W<QLabel>(dialog, "lblOldUnits")->text(), QStringLiteral("in"));
        // Typed inches reach the engine as millimetres.
        old->setValue(0.125);
        // 0.125 in times 25.4 is 3.175 mm. The engine keeps millimetres whatever unit is
        // displayed.
        QVERIFY(std::fabs(dialog.Resizer().oldSize - 3.175f) < 1e-4f);
        // Put the remembered old size back for the tests after this one.
        old->setValue(3.0 / 25.4);
    }

    void slotDialogStatusLines_data()
    {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QString>("status");
        const QString head = QStringLiteral("Your selection contains the following unsupported items:\n");
        QTest::newRow("group, ellipse and open path")
            << "geo"
            << head + "- Grouped shapes\n- Shapes that are not paths or rectangles\n- Shapes that are not "
                      "closed\n";
        // The open path comes first in the selection, but the group line is still printed first:
        // the lines have a fixed order that does not follow the selection.
        QTest::newRow("open path first") << "og" << head + "- Grouped shapes\n- Shapes that are not closed\n";
        // A locked square is a closed path, yet it is reported under the same line as an ellipse
        // and is kept out of the working list.
        QTest::newRow("a locked square") << "lr" << head + "- Shapes that are not paths or rectangles\n";
        QTest::newRow("closed path and rectangle") << "pr" << QString();
    }
    void slotDialogStatusLines()
    {
        QFETCH(QString, kinds);
        QFETCH(QString, status);
        DocumentFixture document;
        QList<Shape*> selection;
        QList<Shape*> working;
        // Each letter makes one shape: g a group, e an ellipse, o an open path, l a locked square,
        // r a rectangle, and anything else a plain closed square.
        for (const QChar c : kinds)
        {
            Shape* shape = nullptr;
            if (c == QLatin1Char('g'))
            {
                auto* group = new GroupShape;
                group->AddChild(MakeSquare(0, 0, 5), true);
                shape = group;
            }
            else if (c == QLatin1Char('e'))
            {
                auto* ellipse = new EllipseShape;
                ellipse->Rx = ellipse->Ry = 3;
                shape = ellipse;
            }
            else if (c == QLatin1Char('o'))
                shape = MakePolyline({Point2(0, 0), Point2(5, 0), Point2(5, 5)}, false);
            else if (c == QLatin1Char('l'))
            {
                shape = MakeSquare(20, 20, 5);
                shape->SetFlag(Shape::Locked, true);
            }
            else if (c == QLatin1Char('r'))
            {
                auto* rect = new RectShape;
                rect->HalfWidth = rect->HalfHeight = 2;
                shape = rect;
            }
            else
                shape = MakeSquare(40, 40, 5);
            document.Add(shape);
            selection.append(shape);
            // An open path gets a status line and is still worked on, so o counts here along with
            // r and p. The expected list keeps the order of the selection.
            if (c == QLatin1Char('o') || c == QLatin1Char('r') || c == QLatin1Char('p'))
                working.append(shape);
        }
        SlotResizerDialog dialog(nullptr, selection);
        QCOMPARE(W<QLabel>(dialog, "lblStatus")->text(), status);
        QCOMPARE(dialog.WorkingList(), working);
        // The dialog and its engine must hold the same list, or a search would cover other shapes
        // than the dialog reports.
        QCOMPARE(dialog.Resizer().workingShapes, working);
    }

    void slotDialogApply()
    {
        DocumentFixture document;
        // A 60 x 40 plate with a 3 x 5 notch, and a plain square.
        PathShape* plate = document.Add(
            MakePolyline({Point2(100, 100), Point2(160, 100), Point2(160, 140), Point2(133, 140),
                          Point2(133, 135), Point2(130, 135), Point2(130, 140), Point2(100, 140)},
                         true));
        PathShape* square = document.Add(MakeSquare(0, 0, 10));
        document.selection.SetSelection({plate, square});
        // Held by pointer so that the dialog can be destroyed halfway through, to check that its
        // destructor leaves the committed step alone.
        auto dialog = std::make_unique<SlotResizerDialog>(nullptr, CurrentSelection());
        W<QRadioButton>(*dialog, "rbSlotWidth")->click();
        W<QDoubleSpinBox>(*dialog, "sbOldSize")->setValue(3.0);
        W<QDoubleSpinBox>(*dialog, "sbNewSize")->setValue(4.0);
        W<QDoubleSpinBox>(*dialog, "sbTolerance")->setValue(0.1);
        // The first show runs the first search.
        dialog->show();
        // Only the notch, 3 wide from x = 130 to 133, lies within 0.1 of the old size. The square
        // with its sides of 10 gives no candidate.
        QCOMPARE(dialog->Resizer().candidates.size(), 1);

        W<QPushButton>(*dialog, "pbApply")->click();
        QCOMPARE(document.Stack()->GetUndoNames(), QStringList{QStringLiteral("Resize Slots")});
        // Apply puts a new shape in the plate's place and leaves the unmatched square as the same
        // object. The replacement also takes the plate's place in the selection, ahead of the
        // square.
        QVERIFY(!document.Contains(plate));
        QVERIFY(document.Contains(square));
        const QList<Shape*> selected = CurrentSelection();
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.at(1), square);
        Shape* resized = selected.at(0);
        QVERIFY(document.Contains(resized));
        // Vertices are stored in the shape's own coordinates, so they go through the world
        // transform before being compared with positions in the drawing.
        const XForm world = resized->GetWorldTransform();
        QList<Point2> corners;
        for (qsizetype i = 0; i < resized->GetPath()->VertexCount(); ++i)
            corners.append(world.Map(resized->GetPath()->Vertex(i).Pos()));
        // The slot grows evenly about its centre at x = 131.5: half of the new width 4 on each
        // side gives 129.5 and 133.5, while the bottom stays at y = 135.
        QVERIFY(corners.contains(Point2(133.5f, 135)) && corners.contains(Point2(129.5f, 135)));
        // The dialog works on the resized shape: nothing of 3 mm is left.
        QCOMPARE(dialog->WorkingList(), selected);
        QVERIFY(dialog->Resizer().candidates.isEmpty());
        // With no candidates left, Apply must not push an empty undo step, so the count stays at
        // one.
        W<QPushButton>(*dialog, "pbApply")->click();
        QCOMPARE(document.Stack()->GetUndoNames().size(), 1);

        // Cancel keeps what Apply committed.
        Button(*dialog, QDialogButtonBox::Cancel)->click();
        dialog.reset();
        QCOMPARE(document.Stack()->GetUndoNames(), QStringList{QStringLiteral("Resize Slots")});
        QVERIFY(document.Contains(resized));
        // One undo brings the plate back.
        document.Stack()->Undo();
        QVERIFY(document.Contains(plate));
        QVERIFY(!document.Contains(resized));
        // Undo restores the selection as well, with the original plate object and in the original
        // order.
        QCOMPARE(CurrentSelection(), (QList<Shape*>{plate, square}));
    }

    // --- shape optimiser ---

    void optimiserCountsAndTheOneStep()
    {
        DocumentFixture document;
        PathShape* a = document.Add(SteppedRectangle(0, 0, 25, 25));  // 100 nodes
        PathShape* b = document.Add(SteppedRectangle(40, 0, 13, 12)); // 50 nodes
        QCOMPARE(int(a->VertexCount()) + int(b->VertexCount()), 150);
        auto* other = document.Add(new EllipseShape); // not a path: left alone
        document.selection.SetSelection({a, other, b});
        {
            // The constructor already runs a first trial, so from here on the selection holds the
            // replacement copies and no longer a and b.
            OptimizeShapesDialog dialog;
            QVERIFY(dialog.TrialPushed());
            // The counts after are the copies now in the document; line
            // fitting at 0 merged the straight runs and made no curves.
            int nodes = 0;
            int lines = 0;
            int curves = 0;
            for (Shape* shape : CurrentSelection())
            {
                const PathShape* path = shape->GetPath();
                nodes += int(path->VertexCount());
                // The label's numbers are recounted from the shapes in the document, so the test
                // does not depend on how many points the fitting leaves.
                for (qsizetype i = 0; i < path->PrimCount(); ++i)
                    (path->Prim(i).type == PrimType_Line ? lines : curves) += 1;
                // The same rectangle as before.
                QVERIFY(shape->GetBounds().width == 25.0f || shape->GetBounds().width == 13.0f);
            }
            QCOMPARE(W<QLabel>(dialog, "lblResults")->text(),
                     QStringLiteral("150 points  -=>  %1 points").arg(nodes));
            QCOMPARE(W<QLabel>(dialog, "lblResults_stats")->text(),
                     QStringLiteral("150 lines / 0 curves -=>  %1 lines / %2 curves").arg(lines).arg(curves));
            // Two rectangles need four lines each, so 8 is the least possible. The upper limit of
            // 12 allows up to four points left over inside the straight runs.
            QVERIFY(lines >= 8 && lines <= 12);
            QCOMPARE(curves, 0);
            // Three shapes were selected, but only the two path copies remain selected. The
            // ellipse leaves the selection and stays in the document.
            QCOMPARE(CurrentSelection().size(), 2);
            QVERIFY(document.Contains(other));
            // Slider moves make new trials, one step at a time.
            W<QSlider>(dialog, "hsLineFit")->setValue(25);
            W<QSlider>(dialog, "hsSmoothDist")->setValue(40); // its box is off: nothing smoothed
            QCOMPARE(W<QLabel>(dialog, "lblLineTolerance")->text(), QStringLiteral("0.050 mm"));
            QCOMPARE(W<QLabel>(dialog, "lblSmoothDistance")->text(), QStringLiteral("0.000 mm"));
            QCOMPARE(dialog.SmoothDistance(), 0.0f);
            // Each trial replaces the one before it, so after several slider moves the stack still
            // holds one step.
            QCOMPARE(document.Stack()->GetUndoNames(),
                     QStringList{QStringLiteral("Smooth / Optimize shapes")});
            // The block ends right after OK, so the checks below also show that destroying an
            // accepted dialog does not take its step back.
            Button(dialog, QDialogButtonBox::Ok)->click();
        }
        QCOMPARE(document.Stack()->GetUndoNames(), QStringList{QStringLiteral("Smooth / Optimize shapes")});
        QVERIFY(!document.Contains(a) && !document.Contains(b));
    }

    void optimiserCancel()
    {
        DocumentFixture document;
        PathShape* a = document.Add(SteppedRectangle(0, 0, 25, 25));
        // The user's step before the dialog.
        document.Stack()->Push(new UndoMoveShapes(a, Point2(5, 0)));
        document.selection.SetSelection({a});
        {
            OptimizeShapesDialog dialog;
            W<QSlider>(dialog, "hsArcFit")->setValue(10);
            // Smoothing counts only while this box is on, so it is clicked before the slider is
            // moved. The label then shows 0.100 mm and not 0.000.
            W<QCheckBox>(dialog, "cbSmoothShapes")->click();
            W<QSlider>(dialog, "hsSmoothDist")->setValue(4);
            QCOMPARE(W<QLabel>(dialog, "lblSmoothDistance")->text(), QStringLiteral("0.100 mm"));
            Button(dialog, QDialogButtonBox::Cancel)->click();
        }
        QVERIFY(document.Contains(a));
        QCOMPARE(document.TopLevel().size(), 1);
        // Cancel may take back only the dialog's own trial. One undo too many would also remove
        // the user's move, and a's left edge would be at 0, not 5.
        QCOMPARE(document.Stack()->GetUndoNames(), QStringList{QStringLiteral("Move selection")});
        QCOMPARE(a->GetBounds().x, 5.0f);
        document.Stack()->Undo();
        QCOMPARE(a->GetBounds().x, 0.0f);
    }

    void optimiserLabels_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("text");
        QTest::newRow("millimetres") << 0 << "0.050 mm";
        // 0.05 / 25.4 is 0.0019685, shown with five decimals as 0.00197. Millimetres are shown
        // with three.
        QTest::newRow("inches") << 2 << "0.00197 in";
    }
    void optimiserLabels()
    {
        QFETCH(int, units);
        DisplayUnits display(units);
        DocumentFixture document;
        OptimizeShapesDialog dialog;
        // Nothing to work on: no step, all counts 0.
        QVERIFY(!dialog.TrialPushed());
        QCOMPARE(W<QLabel>(dialog, "lblResults")->text(), QStringLiteral("0 points  -=>  0 points"));
        W<QSlider>(dialog, "hsLineFit")->setValue(25);
        QTEST(W<QLabel>(dialog, "lblLineTolerance")->text(), "text");
        QVERIFY(!document.Stack()->CanUndo());
    }

    // --- close paths ---

    void closeAtTheDistanceThreshold_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<bool>("closed");
        // The path's ends are 0.5 apart. The distances shown in these tests follow (slider / 20)
        // squared in millimetres: 15 gives 0.5625 and reaches the gap, while 14 gives 0.49 and
        // just misses it.
        QTest::newRow("15: 0.5625 mm") << 15 << true;
        QTest::newRow("14: 0.49 mm") << 14 << false;
        QTest::newRow("0: exact ends only") << 0 << false;
    }
    void closeAtTheDistanceThreshold()
    {
        QFETCH(int, slider);
        QFETCH(bool, closed);
        DocumentFixture document;
        PathShape* path =
            document.Add(MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 0.5f)}, false));
        document.selection.SetSelection({path});
        CloseShapesWidget dialog;
        // Moving the slider runs the closing at once, with no Apply step in between.
        W<QSlider>(dialog, "hsTolerance")->setValue(slider);
        QCOMPARE(dialog.Applied(), closed);
        QCOMPARE(document.Contains(path), !closed);
        QCOMPARE(document.Stack()->GetUndoNames(),
                 closed ? QStringList{QStringLiteral("Close Shapes")} : QStringList{});
        if (closed)
            QVERIFY(document.TopLevel().first()->IsClosed());
        // Back to 0 takes the run back.
        W<QSlider>(dialog, "hsTolerance")->setValue(0);
        QVERIFY(document.Contains(path));
        QVERIFY(!document.Stack()->CanUndo());
    }

    void closeModes_data()
    {
        QTest::addColumn<float>("gap");
        QTest::addColumn<bool>("withLine");
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("prims");
        QTest::addColumn<QList<Point2>>("kept"); // corners the closed outline runs through
        QTest::addColumn<QList<Point2>>("gone"); // and those it no longer has
        // The ends at (0, 0) and (0, gap).
        QTest::newRow("moved together") << 0.5f << false << 15 << 3 << QList<Point2>{Point2(0, 0.25f)}
                                        << QList<Point2>{Point2(0, 0), Point2(0, 0.5f)};
        QTest::newRow("joined with a line")
            << 0.5f << true << 15 << 4 << QList<Point2>{Point2(0, 0), Point2(0, 0.5f)} << QList<Point2>{};
        // Slider 1 allows 0.0025 mm, enough for a gap of 0.0001. Although the line mode is chosen,
        // the ends become one point at (0, 0), so there are still three primitives and not four.
        QTest::newRow("tiny gap: one point, no line")
            << 0.0001f << true << 1 << 3 << QList<Point2>{Point2(0, 0)} << QList<Point2>{Point2(0, 0.0001f)};
    }
    void closeModes()
    {
        QFETCH(float, gap);
        QFETCH(bool, withLine);
        QFETCH(int, slider);
        QFETCH(int, prims);
        QFETCH(QList<Point2>, kept);
        QFETCH(QList<Point2>, gone);
        DocumentFixture document;
        PathShape* path =
            document.Add(MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, gap)}, false));
        document.selection.SetSelection({path});
        CloseShapesWidget dialog;
        // The mode is chosen before the slider moves, so the run that closes the path already uses
        // it. Without this click the ends are moved together.
        if (withLine)
            W<QRadioButton>(dialog, "rbJoinWithLine")->click();
        W<QSlider>(dialog, "hsTolerance")->setValue(slider);
        QVERIFY(dialog.Applied());
        Shape* replacement = document.TopLevel().first();
        QVERIFY(replacement != path && replacement->IsClosed());
        const PathShape* closed = replacement->GetPath();
        QCOMPARE(int(closed->PrimCount()), prims);
        const XForm world = replacement->GetWorldTransform();
        // In a closed outline every corner is the start of some primitive, so checking the starts
        // is enough. The limit of 1e-5 is well below the smallest gap tested, 0.0001, so the two
        // ends of that path are still told apart.
        auto passes = [&](const Point2& p)
        {
            for (qsizetype i = 0; i < closed->PrimCount(); ++i)
                if ((world.Map(closed->Vertex(closed->Prim(i).start).Pos()) - p).Length() < 1e-5f)
                    return true;
            return false;
        };
        for (const Point2& p : kept)
            QVERIFY2(passes(p), qPrintable(QStringLiteral("%1 %2").arg(p.x).arg(p.y)));
        for (const Point2& p : gone)
            QVERIFY2(!passes(p), qPrintable(QStringLiteral("%1 %2").arg(p.x).arg(p.y)));
    }

    void closeCountsAndUnits()
    {
        DisplayUnits inches(2);
        DocumentFixture document;
        // The open paths have end gaps of 0.5, 5 and 10 mm. The two-point line counts as an open
        // shape as well.
        QList<Shape*> paths{
            document.Add(MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 0.5f)}, false)),
            document.Add(MakePolyline({Point2(20, 0), Point2(30, 0), Point2(30, 10), Point2(20, 5)}, false)),
            document.Add(MakePolyline({Point2(40, 0), Point2(50, 0)}, false)),
            document.Add(MakeSquare(60, 0, 5)), // closed: not taken
        };
        document.selection.SetSelection(paths);
        CloseShapesWidget dialog;
        QCOMPARE(W<QLabel>(dialog, "lblResults")->text(),
                 QStringLiteral("Found 3 open shapes, closed 0 shapes, 3 remain"));
        // 20 stands for exactly 1 mm, or 0.03937 in. Only the 0.5 gap fits within it, so one of
        // the three open paths closes and two remain.
        W<QSlider>(dialog, "hsTolerance")->setValue(20);
        QCOMPARE(W<QLabel>(dialog, "lblTolerance")->text(), QStringLiteral("0.03937 in"));
        QCOMPARE(W<QLabel>(dialog, "lblResults")->text(),
                 QStringLiteral("Found 3 open shapes, closed 1 shapes, 2 remain"));
        QCOMPARE(document.Stack()->GetUndoNames(), QStringList{QStringLiteral("Close Shapes")});
    }

    void closeCancelAndEscape_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel undoes") << false;
        QTest::newRow("escape keeps") << true;
    }
    void closeCancelAndEscape()
    {
        QFETCH(bool, escape);
        DocumentFixture document;
        PathShape* path =
            document.Add(MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 0.5f)}, false));
        document.selection.SetSelection({path});
        CloseShapesWidget dialog;
        // 16 gives 0.64 mm, more than the 0.5 gap, so the path is already replaced by its closed
        // copy before the dialog is left.
        W<QSlider>(dialog, "hsTolerance")->setValue(16);
        QCOMPARE(W<QLabel>(dialog, "lblTolerance")->text(), QStringLiteral("0.640 mm"));
        QVERIFY(!document.Contains(path));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Escape and Cancel differ here, although a plain QDialog treats both as a rejection.
        // Escape keeps the closed shape and its undo step, while Cancel undoes the run and brings
        // the original path back. Sending both through one handler would break one of the two
        // rows.
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            Button(dialog, QDialogButtonBox::Cancel)->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(document.Contains(path), !escape);
        QCOMPARE(document.Stack()->CanUndo(), escape);
    }
};

QTEST_MAIN(TestShapePanels)
#include "tst_shapepanels.moc"
