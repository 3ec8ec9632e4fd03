/*
 * Runs CutBuilder's checks for duplicate shapes, open shapes on fill layers and doubtful layer
 * settings, and compares the questions asked with the expected wording. Most tests fill a PlanJob
 * and call Build; the layer list tests place shapes straight into a builder's output and call only
 * CheckLayerSettings. Either way, a ScriptedPrompter gives the replies and records each question,
 * and a RecordingProgress counts how often the display closes and reopens. Layers, shapes and
 * scripted replies must therefore be in place before the build or check starts.
 */
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/geometry/BoundsOrder.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/undo/UndoStack.h"

#include "support/ImageFixtures.h"
#include "support/PlanJob.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
// The order matters: tests script a reply by its index here, so 1 stands for "Show me" and 2 for
// "Cancel".
const QStringList kButtons{"Continue", "Show me", "Cancel"};

// n counts the surplus copies, not all the shapes that coincide: three identical squares give 2.
QString DuplicateText(int n)
{
    return QStringLiteral(
               "%1 shape(s) were duplicates on the same layer, and likely not intended.\n\nContinue?")
        .arg(n);
}

// A driver that offers minimum power, optionally as a galvo or a G-code
// driver.
class MinPowerDriver : public Protocol_Dummy
{
public:
    bool SupportsMinPower() override { return true; }
    // The flags are read at each call, so a test can set them after construction, as long as it
    // does so before the check.
    bool IsGalvo() override { return galvo; }
    bool CanSendGCode() override { return gcode; }
    bool galvo = false;
    bool gcode = false;
};

// A finished plan laid out by hand for the layer check.
struct Checked
{
    // The builder keeps the addresses of this object's own members. 1234 is only a mark:
    // layerLists looks for it again after the display has been closed and reopened.
    Checked()
    {
        builder.progress = &progress;
        builder.prompter = &prompter;
        progress.value = 1234;
    }
    // release() ends the smart pointer's hold, and the bare pointer goes into layersUsed. The same
    // pointer is returned, so changes a test makes afterwards are seen by the check.
    CutSetting* Layer(qint32 priority, const QList<CutType>& types = {CutType_Line})
    {
        CutSetting* copy = MakeLayer(priority, types).release();
        builder.layersUsed.append(copy);
        return copy;
    }
    // Returns a reference, so assignments reach the layer itself. The layer must have at least one
    // sub-layer.
    CutSubLayer& Sub(CutSetting* copy) { return copy->SubLayers().first(); }
    // Sets the layer here, so shapes can be made without one. The entry goes directly into the
    // output, as if planning had already finished.
    Shape* Add(Shape* entry, CutSetting* copy)
    {
        entry->layer = copy;
        builder.output.append(entry);
        return entry;
    }
    bool Check(Protocol* driver) { return builder.CheckLayerSettings(driver); }
    // Every note joined, as the question shows them.
    QString Notes() const { return builder.notes.join('\n'); }

    // Members are destroyed in reverse order, so the builder goes first, while the progress and
    // prompter it points to still exist.
    RecordingProgress progress;
    ScriptedPrompter prompter;
    CutBuilder builder;
};

// The selection and the undo history live for one test; made after the
// shapes, so that they let go of them first.
struct Canvas
{
    Canvas() { SetSelectionHolder(&selection); }
    // This body runs before the selection member is destroyed, so the global pointer is cleared
    // while its target still exists.
    ~Canvas()
    {
        SetSelectionHolder(nullptr);
        DestroyUndoStack();
    }
    SelectionHolder selection;
};
} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs first and fills the table
// for its partner, which fetches columns by name, so names and types must agree on both sides.
class TestCutChecks : public QObject
{
    Q_OBJECT

private slots:
    void boundsOrder_data();
    void boundsOrder();
    void duplicates_data();
    void duplicates();
    void duplicatesInAColumn();
    void showMeSelectsTheDuplicate();
    void showMeTakesShapesOutOfGroups();
    void cancelStopsTheJob();
    void openShapesOnFillLayers_data();
    void openShapesOnFillLayers();
    void leadLengthNote_data();
    void leadLengthNote();
    void layerLists();
    void minimumPower_data();
    void minimumPower();
    void declinedTroubleshootingCancels();
};

void TestCutChecks::boundsOrder_data()
{
    QTest::addColumn<Rect2>("a");
    QTest::addColumn<Rect2>("b");
    QTest::addColumn<int>("result");
    QTest::newRow("larger x first") << Rect2(2, 0, 1, 1) << Rect2(1, 9, 9, 9) << -1;
    // There is no tolerance: the x values differ by about 0.00001, which a float can still hold
    // near 1, and b comes first.
    QTest::newRow("x alone decides, however small") << Rect2(1.0f, 0, 1, 1) << Rect2(1.00001f, 5, 1, 1) << 1;
    QTest::newRow("then y") << Rect2(1, 3, 1, 1) << Rect2(1, 2, 5, 5) << -1;
    // Width 4 beats width 3 before height is looked at, so b's height of 9 doesn't help it.
    QTest::newRow("then the wider") << Rect2(1, 2, 4, 1) << Rect2(1, 2, 3, 9) << -1;
    QTest::newRow("then the taller") << Rect2(1, 2, 3, 1) << Rect2(1, 2, 3, 2) << 1;
    QTest::newRow("equal") << Rect2(1, 2, 3, 4) << Rect2(1, 2, 3, 4) << 0;
}

void TestCutChecks::boundsOrder()
{
    QFETCH(Rect2, a);
    QFETCH(Rect2, b);
    QFETCH(int, result);
    // Both shape pointers are null, so the bounds alone must decide. The swapped call has to give
    // the opposite sign, which a sort relies on; for equal bounds both are 0.
    QCOMPARE(CompareBoundsDescending({a, nullptr}, {b, nullptr}), result);
    QCOMPARE(CompareBoundsDescending({b, nullptr}, {a, nullptr}), -result);
}

void TestCutChecks::duplicates_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("otherLayer");
    QTest::addColumn<float>("sizeDifference");
    QTest::addColumn<int>("count");
    QTest::newRow("two identical") << 2 << false << 0.0f << 1;
    // The two later copies are counted once each and not again against one another, so the count
    // is 2 and not 3.
    QTest::newRow("three identical: the first finds both") << 3 << false << 0.0f << 2;
    QTest::newRow("on different layers") << 2 << true << 0.0f << 0;
    QTest::newRow("sizes 0.03 apart") << 2 << false << 0.03f << 0;
    // Size is stricter than position: a square 0.01 larger is no duplicate, while
    // duplicatesInAColumn counts one moved by 0.01.
    QTest::newRow("sizes 0.01 apart: not the same path") << 2 << false << 0.01f << 0;
}

void TestCutChecks::duplicates()
{
    QFETCH(int, copies);
    QFETCH(bool, otherLayer);
    QFETCH(float, sizeDifference);
    QFETCH(int, count);
    PlanJob job;
    CutSetting* layer = job.Layer(1);
    CutSetting* second = job.Layer(2);
    // Only the second copy (i == 1) departs from the others, in size or in layer; a third is
    // always identical to the first.
    for (int i = 0; i < copies; ++i)
        job.Add(
            MakeSquare(0, 0, 10 + (i == 1 ? sizeDifference : 0.0f), i == 1 && otherLayer ? second : layer));
    // A square well away from the rest must never be counted, but it does appear in the output:
    // two copies give three entries.
    job.Add(MakeSquare(50, 0, 10, layer));
    job.Build();
    QVERIFY(!job.builder.cancelled);
    if (count == 0)
    {
        QVERIFY(job.prompter.asked.isEmpty());
        return;
    }
    QCOMPARE(job.prompter.asked.size(), 1);
    const ScriptedPrompter::Question& q = job.prompter.asked.first();
    QCOMPARE(q.kind, QString("choice"));
    QCOMPARE(q.title, QString("Duplicate shapes found"));
    QCOMPARE(q.text, DuplicateText(count));
    QCOMPARE(q.buttons, kButtons);
    // Continue plans the job as it is.
    QCOMPARE(job.builder.output.size(), copies + 1);
    QVERIFY(!job.builder.problemShapesSelected);
}

void TestCutChecks::duplicatesInAColumn()
{
    // A long column of squares sharing one x, as a grid of parts lines them
    // up: copies lying exactly on a square are duplicates, and so are copies
    // moved by 0.01 (within the 0.0125 of a duplicate) in x, which start a
    // column of their own; copies moved by 0.02 in y are near, but no
    // duplicates.
    PlanJob job;
    CutSetting* layer = job.Layer(1);
    int expected = 0;
    for (int k = 0; k < 300; ++k)
    {
        // Squares of side 1 placed 2 apart leave a gap of 1, so no row can match its neighbour.
        const float y = 2.0f * float(k);
        job.Add(MakeSquare(0, y, 1, layer));
        if (k % 7 == 0)
        {
            job.Add(MakeSquare(0, y, 1, layer));
            ++expected;
        }
        if (k % 11 == 0)
        {
            job.Add(MakeSquare(0.01f, y, 1, layer));
            ++expected;
        }
        if (k % 5 == 0)
            job.Add(MakeSquare(0, y + 0.02f, 1, layer));
    }
    job.Build();
    QCOMPARE(job.prompter.asked.size(), 1);
    // Multiples of 7 below 300 give 43 exact copies and multiples of 11 give 28 moved ones, 71 in
    // all. At k = 0 both are added, and they count as 2.
    QCOMPARE(job.prompter.asked.first().text, DuplicateText(expected));
}

void TestCutChecks::showMeSelectsTheDuplicate()
{
    // The job comes before the canvas, so the canvas is destroyed first and lets go of the shapes
    // while they still exist.
    PlanJob job;
    Canvas canvas;
    CutSetting* layer = job.Layer(1);
    PathShape* a = job.Add(MakeSquare(0, 0, 10, layer));
    PathShape* b = job.Add(MakeSquare(0, 0, 10, layer));
    job.prompter.choices = {1};
    job.Build();
    QVERIFY(job.builder.cancelled);
    QVERIFY(job.builder.problemShapesSelected);
    // Either may sort later; exactly that one is selected.
    const QList<Shape*> selected = CurrentSelection();
    QCOMPARE(selected.size(), 1);
    QVERIFY(selected.first() == a || selected.first() == b);
    // No group is involved here, so the step has the plain selection name, unlike the one in
    // showMeTakesShapesOutOfGroups.
    QCOMPARE(GetUndoStack()->GetUndoName(), QString("Select object"));
    // No progress display was shown for the stopped build.
    QVERIFY(job.progress.ranges.isEmpty());
}

void TestCutChecks::showMeTakesShapesOutOfGroups()
{
    PlanJob job;
    Canvas canvas;
    CutSetting* fill = job.Layer(1, {CutType_Fill});
    auto* group = new GroupShape;
    PathShape* open = MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10)}, false, fill);
    group->AddChild(open, true);
    group->AddChild(MakeSquare(20, 0, 10, fill), true);
    // Only the group is added to the project and the list; neither child is added on its own.
    job.project.AppendShape(group, false);
    job.list.append(group);
    job.prompter.choices = {1};
    job.Build();
    QVERIFY(job.builder.cancelled && job.builder.problemShapesSelected);
    QCOMPARE(CurrentSelection(), QList<Shape*>{open});
    // One undo step: out of the group, then selected.
    QCOMPARE(GetUndoStack()->GetUndoName(), QString("Select open shapes"));
    QVERIFY(open->parent == nullptr);
    GetUndoStack()->Undo();
    QCOMPARE(open->parent, group);
}

void TestCutChecks::cancelStopsTheJob()
{
    PlanJob job;
    CutSetting* layer = job.Layer(1);
    job.Add(MakeSquare(0, 0, 10, layer));
    job.Add(MakeSquare(0, 0, 10, layer));
    job.prompter.choices = {2};
    job.Build();
    // "Show me" also cancels the build; problemShapesSelected is what tells the two replies apart.
    QVERIFY(job.builder.cancelled);
    QVERIFY(!job.builder.problemShapesSelected);
    QCOMPARE(job.prompter.asked.size(), 1);
}

void TestCutChecks::openShapesOnFillLayers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("asked");
    QTest::newRow("fill layer") << int(CutType_Fill) << true;
    QTest::newRow("offset fill layer") << int(CutType_OffsetFill) << true;
    QTest::newRow("line layer") << int(CutType_Line) << false;
}

void TestCutChecks::openShapesOnFillLayers()
{
    QFETCH(int, type);
    QFETCH(bool, asked);
    PlanJob job;
    CutSetting* layer = job.Layer(1, {CutType(type)});
    job.Add(MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10)}, false, layer));
    // Lies clear of the open path, so there are no duplicates to ask about and the first question
    // is the one on open shapes.
    job.Add(MakeSquare(20, 0, 10, layer));
    job.Build();
    QVERIFY(!job.builder.cancelled);
    QCOMPARE(!job.prompter.asked.isEmpty(), asked);
    if (!asked)
        return;
    const ScriptedPrompter::Question& q = job.prompter.asked.first();
    QCOMPARE(q.title, QString("Open shapes skipped"));
    QCOMPARE(q.text, QString("1 shape(s) were set to fill, but weren't closed.\n"
                             "These have been removed as they cause problems.\n\nContinue?"));
    QCOMPARE(q.buttons, kButtons);
    // The open path is not filled; the closed one is.
    QCOMPARE(job.builder.output.size(), 1);
}

void TestCutChecks::leadLengthNote_data()
{
    QTest::addColumn<float>("length");
    QTest::addColumn<bool>("noted");
    // The wording says zero length, but the limit lies above 0.005 and no higher than 0.01, so
    // very short leads are noted too.
    QTest::newRow("0.005") << 0.005f << true;
    QTest::newRow("0.01") << 0.01f << false;
}

void TestCutChecks::leadLengthNote()
{
    QFETCH(float, length);
    QFETCH(bool, noted);
    PlanJob job;
    CutSetting* layer = job.Layer(1);
    layer->SubLayers().first().leadIn = true;
    layer->SubLayers().first().leadLength = length;
    job.Add(MakeSquare(0, 0, 10, layer));
    job.Build();
    QVERIFY(!job.builder.cancelled);
    if (!noted)
    {
        QVERIFY(job.prompter.asked.isEmpty());
        // With nothing to ask, the display is never interrupted, so there is nothing to reopen.
        QCOMPARE(job.progress.reopens, 0);
        return;
    }
    QCOMPARE(job.prompter.asked.size(), 1);
    const ScriptedPrompter::Question& q = job.prompter.asked.first();
    QCOMPARE(q.kind, QString("yesno"));
    QCOMPARE(q.title, QString("Troubleshooting"));
    QCOMPARE(
        q.text,
        QString("Layer 1 (C01) has Lead In/Out enabled, but with zero length\n\nDo you wish to continue?"));
    // The display comes back where it was.
    QCOMPARE(job.progress.reopens, 1);
}

void TestCutChecks::layerLists()
{
    Checked plan;
    CutSetting* kerf = plan.Layer(1);
    plan.Sub(kerf).kerf = 0.1f;
    plan.Add(WithPowerHandles(MakePolyline({Point2(0, 0), Point2(10, 0)}, false)), kerf);
    plan.Add(WithPowerHandles(MakePolyline({Point2(0, 5), Point2(10, 5)}, false)), kerf);
    // Closed paths are offset: no problem.
    plan.Add(WithPowerHandles(MakeSquare(20, 0, 5)), kerf);
    // The index counts from 0 and the note from 1, so index 1 reads "sub-layer 2". The kerf is
    // negative to show that either sign counts as non-zero.
    CutSetting* second = plan.Layer(3);
    second->subLayerIndex = 1;
    plan.Sub(second).kerf = -0.2f;
    plan.Add(WithPowerHandles(MakePolyline({Point2(0, 20), Point2(10, 20)}, false)), second);
    // This layer gets no shape, yet its note is expected: the setting alone is enough.
    CutSetting* slice = plan.Layer(4, {CutType_Image});
    slice->ditherMode = DitherMode_3DSlice;
    CutSetting* grey = plan.Layer(5, {CutType_Image});
    grey->ditherMode = DitherMode_Grayscale;
    plan.Sub(grey).maxPower = plan.Sub(grey).minPower;
    auto bitmap = PlacedBitmap(GreyNoise(8, 8, 1, 10000), XForm::Identity);
    plan.Add(bitmap.release(), grey);

    plan.prompter.answers = {true};
    Protocol_Dummy noMinPower;
    QVERIFY(plan.Check(&noMinPower));
    // Notes on single layers come first, then each list as a heading followed by its rows. C01
    // appears once although two of its paths are open.
    const QStringList expected{
        "Layer 4 (C04) is set to 3D Slice, but is set to a single pass",
        // A grey image with equal powers is listed whatever the driver offers.
        "Shapes on the following layers have power scale applied,\nbut Min Power is set equal to Max Power:",
        "  5 : C05",
        "The following layer(s) have a non-zero Kerf Offset, but this layer contains one or more shapes that "
        "are "
        "not closed, so Kerf Offset will not be applied to them:",
        "  1 : C01",
        "  3 : C03  (sub-layer 2)",
    };
    QCOMPARE(plan.builder.notes, expected);
    QCOMPARE(plan.prompter.asked.size(), 1);
    QCOMPARE(plan.prompter.asked.first().text, expected.join('\n') + "\n\nDo you wish to continue?");
    QCOMPARE(plan.progress.closes, 1);
    QCOMPARE(plan.progress.reopens, 1);
    QCOMPARE(plan.progress.value, 1234);

    // Nothing wrong: no question, the display untouched.
    Checked fine;
    fine.Add(WithPowerHandles(MakeSquare(0, 0, 5)), fine.Layer(1));
    QVERIFY(fine.Check(&noMinPower));
    QVERIFY(fine.prompter.asked.isEmpty());
    QCOMPARE(fine.progress.closes, 0);
}

void TestCutChecks::minimumPower_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("rfTube");
    QTest::addColumn<float>("power");
    QTest::addColumn<QStringList>("notes");
    const QString scaled =
        "Shapes on the following layers have power scale applied,\nbut Min Power is set equal to Max Power:";
    const QString zero =
        "The following layer(s) have Power Min set to 0,\nwhich could cause the laser tube not to fire:";
    // Only the minimum-power list names the sub-layer.
    QTest::newRow("DSP: both lists") << "dsp" << false << 0.5f
                                     << QStringList{scaled, "  2 : C02", zero, "  2 : C02  (sub-layer 3)"};
    QTest::newRow("DSP, RF tube: fires at 0") << "dsp" << true << 0.5f << QStringList{scaled, "  2 : C02"};
    // At full power no scaling is applied, so equal powers do no harm and only the zero minimum is
    // listed.
    QTest::newRow("DSP, full power everywhere")
        << "dsp" << false << 1.0f << QStringList{zero, "  2 : C02  (sub-layer 3)"};
    QTest::newRow("galvo: never the minimum list")
        << "galvo" << false << 0.5f << QStringList{scaled, "  2 : C02"};
    QTest::newRow("G-code: never the minimum list")
        << "gcode" << false << 0.5f << QStringList{scaled, "  2 : C02"};
}

void TestCutChecks::minimumPower()
{
    QFETCH(QString, driver);
    QFETCH(bool, rfTube);
    QFETCH(float, power);
    QFETCH(QStringList, notes);
    DeviceRecord device;
    device.SetSettingBool(QLatin1StringView("Laser1IsRFTube"), rfTube);
    MinPowerDriver fake;
    fake.device = &device;
    fake.galvo = driver == "galvo";
    fake.gcode = driver == "gcode";
    Checked plan;
    CutSetting* copy = plan.Layer(2);
    copy->subLayerIndex = 2;
    // Both powers at 0 make the minimum equal to the maximum and also zero, so this one layer can
    // appear in both lists.
    plan.Sub(copy).minPower = 0.0f;
    plan.Sub(copy).maxPower = 0.0f;
    plan.Add(WithPowerHandles(MakeSquare(0, 0, 5), power), copy);
    // A second shape on the same layer must not add a second row.
    plan.Add(WithPowerHandles(MakeSquare(10, 0, 5), power), copy);
    plan.Check(&fake);
    QCOMPARE(plan.builder.notes, notes);
}

void TestCutChecks::declinedTroubleshootingCancels()
{
    PlanJob job;
    CutSetting* layer = job.Layer(1);
    // No lead length is set, so the test relies on the layer's default being short enough to raise
    // the question.
    layer->SubLayers().first().leadOut = true;
    job.Add(MakeSquare(0, 0, 10, layer));
    job.prompter.answers = {false};
    job.Build();
    QVERIFY(job.builder.cancelled);
    QVERIFY(!job.builder.problemShapesSelected);
    // After a "no" the display stays closed, whereas leadLengthNote expects one reopening when the
    // job goes on.
    QCOMPARE(job.progress.reopens, 0);
}

// Creates the application object and then runs the slots. The moc include below is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCutChecks)
#include "tst_cutchecks.moc"
