// The cut-layer list's double click: which layers the dialog gets, the tab
// preview while it runs, and how the accepted copies become undo steps.
// The dialog runs through the runner seam: the test edits the working
// copies (or drives the real dialog) and answers with a result.

#include "app/layers/CutSettingsListEdit.h"

#include "CoreGui/settings/CutSettingParam.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/cutsettings/CutSettingEdit.h"
#include "dialogs/cutsettings/CutSettingEditGalvo.h"

#include "support/LayerDialogFixtures.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QToolButton>
#include <QtTest>

namespace
{
// Runs every dialog with `script`, which gets the dialog and returns its
// result; records the dialog's class and what it was given.
struct ScriptedRun
{
    // The installed lambda holds `this` and its own copy of `script`, so the object must stay at
    // one address until its destructor runs. The names and the index are recorded before the
    // script runs, so what the script does to the copies cannot colour them.
    explicit ScriptedRun(std::function<int(CutSettingEditApi&)> script)
    {
        SetCutSettingDialogRunner(
            [this, script](CutSettingEditApi& dialog)
            {
                ++runs;
                // The cast gives null for a dialog of another class, so the flag tells which
                // dialog class was built, whatever the driver claims to be.
                galvo = qobject_cast<CutSettingEditGalvo*>(dialog.Dialog()) != nullptr;
                for (const CutSetting& copy : dialog.WorkingCopies())
                    names.append(copy.name);
                shownIndex = dialog.CurrentIndex();
                return script(dialog);
            });
    }
    // An empty function takes the place of the lambda, whose captured `this` would otherwise
    // dangle in the next test.
    ~ScriptedRun() { SetCutSettingDialogRunner({}); }
    // A copy's destructor would uninstall the runner while the first object still counts on it,
    // and the lambda would go on filling the first object.
    ScriptedRun(const ScriptedRun&) = delete;
    ScriptedRun& operator=(const ScriptedRun&) = delete;

    int runs = 0;
    bool galvo = false;
    QStringList names;
    // Stays -1 when no dialog ran, which keeps that case apart from a dialog opened on its first
    // layer, index 0.
    int shownIndex = -1;
};

// The reference points into the layer's own list, so the layer needs at least one sub-layer, and
// appending another may leave the reference dangling.
CutSubLayer& First(CutSetting& setting)
{
    return setting.SubLayers()[0];
}

// A group's steps, oldest first.
QStringList ChildNames(const UndoNode* node)
{
    QStringList names;
    // A plain step is no group: the cast gives null and the caller gets an empty list, which fails
    // a comparison with expected child names.
    const auto* group = dynamic_cast<const UndoGroup*>(node);
    if (!group)
        return names;
    // The children are walked from the newest to the oldest, so each name is put in front of those
    // already read.
    for (const UndoNode* child : MinListRange<UndoNode>(group->children))
        names.prepend(child->GetName());
    return names;
}

// Counts top-level entries, so a group with four children is one step, just as one Undo() takes
// all of it back.
int StepCount()
{
    return GetUndoStack()->UndoList().Count();
}

// The head of the undo list is the latest step. Read what is needed from it before calling Undo(),
// which takes the step off this list.
const UndoNode* NewestStep()
{
    return static_cast<const UndoNode*>(GetUndoStack()->UndoList().head);
}
} // namespace

// Qt Test runs init() and cleanup() around each test function and again for each data row, so
// layers, shapes, driver and document are new every time and no test sees the edits of another.
class TestCutSettingsListEdit : public QObject
{
    Q_OBJECT

    std::unique_ptr<LayerDialogScope> scope;
    // Also registered as the current protocol through a plain pointer, so it has to outlive that
    // registration.
    std::unique_ptr<FakeLayerDriver> driver;
    std::unique_ptr<CutSetting> a;
    std::unique_ptr<CutSetting> b;
    std::unique_ptr<CutSetting> tool;
    QList<Shape*> shapesA;
    QList<Shape*> shapesB;

    // The order matters to the row numbers used below: 0 is `a`, 1 has no layer, 2 is the tool
    // layer and 3 is `b`. In the dialog `b` has index 1, because the two rows between are skipped.
    QList<CutSetting*> Rows() const { return {a.get(), nullptr, tool.get(), b.get()}; }

private slots:
    void init()
    {
        scope = std::make_unique<LayerDialogScope>();
        driver = std::make_unique<FakeLayerDriver>(FakeLayerDriver::Gantry);
        SetCurrentProtocol(driver.get());
        a = MakeLayer(1);
        b = MakeLayer(2);
        tool = MakeLayer(30, CutType_Tool);
        shapesA = {AddSquareOn(scope->doc, a.get(), 0), AddSquareOn(scope->doc, a.get(), 20)};
        shapesB = {AddSquareOn(scope->doc, b.get(), 40)};
        // Each shape starts with an empty tab list, so a test that needs tabs sees just the ones
        // it sets itself.
        for (Shape* shape : shapesA + shapesB)
            shape->SetTabs({}, true);
    }
    void cleanup()
    {
        // The registration is dropped before the driver dies, and the document goes before the
        // layers because its shapes were put on them.
        SetCurrentProtocol(nullptr);
        scope.reset();
        a.reset();
        b.reset();
        tool.reset();
        driver.reset();
    }

    void noDriver()
    {
        // Undoes the registration made in init(). The script would accept, so zero runs shows that
        // the check comes before any dialog is opened.
        SetCurrentProtocol(nullptr);
        ScriptedRun run([](CutSettingEditApi&) { return int(QDialog::Accepted); });
        EditCutSettingsFromList(Rows(), 0, nullptr);
        QCOMPARE(scope->boxes.boxes,
                 QStringList{QStringLiteral("No device selected | You cannot change layer settings without a device selected")});
        QCOMPARE(run.runs, 0);
    }

    void whatOpens_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("shown");
        QTest::newRow("first row") << 0 << false << 1 << 0;
        // Row 3 is shown as index 1: the working copies are `a` and `b` only, so the index counts
        // layers in the dialog, not rows in the list.
        QTest::newRow("last row") << 3 << false << 1 << 1;
        QTest::newRow("galvo driver") << 3 << true << 1 << 1;
        QTest::newRow("tool layer") << 2 << false << 0 << -1;
        QTest::newRow("row without a layer") << 1 << false << 0 << -1;
        // Row 9 lies past the four entries of Rows() and has to be turned down without reading the
        // list there.
        QTest::newRow("outside the rows") << 9 << false << 0 << -1;
    }
    void whatOpens()
    {
        QFETCH(int, row);
        QFETCH(bool, galvo);
        QFETCH(int, runs);
        QFETCH(int, shown);
        driver->galvo = galvo;
        ScriptedRun run([](CutSettingEditApi&) { return int(QDialog::Rejected); });
        EditCutSettingsFromList(Rows(), row, nullptr);
        QCOMPARE(run.runs, runs);
        // Without a run the recorder still holds its defaults, and there is nothing more to
        // compare.
        if (runs == 0)
            return;
        QCOMPARE(run.galvo, galvo);
        // Tool layers and empty rows are left out.
        QCOMPARE(run.names, (QStringList{QStringLiteral("C01"), QStringLiteral("C02")}));
        QCOMPARE(run.shownIndex, shown);
    }

    void tabPreviewLastsTheRun_data()
    {
        QTest::addColumn<bool>("beginner");
        QTest::addColumn<int>("result");
        QTest::newRow("accepted") << false << int(QDialog::Accepted);
        QTest::newRow("cancelled") << false << int(QDialog::Rejected);
        QTest::newRow("beginner mode") << true << int(QDialog::Accepted);
    }
    void tabPreviewLastsTheRun()
    {
        QFETCH(bool, beginner);
        QFETCH(int, result);
        // Beginner mode is the case in which the preview must stay off during the run, so the
        // expected flag is the opposite of this setting.
        scope->prefs.SimpleMode = beginner;
        First(*a).tabsEnabled = true;
        shapesA.first()->SetTabs({Point2(0, 5)}, true);
        QList<bool> previewDuringRun;
        ScriptedRun run(
            [&](CutSettingEditApi&)
            {
                // The flag is sampled inside the runner, the one moment at which the dialog counts
                // as open; by the time the edit returns it must be gone again.
                for (Shape* shape : shapesA + shapesB)
                    previewDuringRun.append(shape->TestFlag(Shape::TabModeB));
                return result;
            });
        EditCutSettingsFromList(Rows(), 0, nullptr);
        // One value per shape, two on `a` and one on `b`: the preview covers the layers of the
        // dialog, not just the one it opened on.
        QCOMPARE(previewDuringRun, QList<bool>(3, !beginner));
        for (Shape* shape : shapesA + shapesB)
            QVERIFY(!shape->TestFlag(Shape::TabModeB));
        QCOMPARE(shapesA.first()->ActiveTabs(), QList<Point2>{Point2(0, 5)});
        // The saved-tabs mark must be gone from both layers after accepting as well as cancelling,
        // or preview state would outlive the dialog.
        QVERIFY(!a->savedTabsValid);
        QVERIFY(!b->savedTabsValid);
        // Holds for the accepted rows too: the script leaves the copies alone, so accepting finds
        // no difference to record.
        QCOMPARE(StepCount(), 0);
    }

    void cancelChangesNothing()
    {
        // A full copy taken before the edit. DiffParams() lists what differs from it, so an empty
        // list means the layer was left as it was.
        const CutSetting before(*a);
        ScriptedRun run(
            [](CutSettingEditApi& dialog)
            {
                First(dialog.WorkingCopies()[0]).speed = 5;
                return int(QDialog::Rejected);
            });
        EditCutSettingsFromList(Rows(), 0, nullptr);
        QCOMPARE(a->DiffParams(before), QList<int>{});
        QCOMPARE(StepCount(), 0);
    }

    void speedOnly()
    {
        ScriptedRun run(
            [](CutSettingEditApi& dialog)
            {
                First(dialog.WorkingCopies()[0]).speed = 42;
                return int(QDialog::Accepted);
            });
        // Building the fixture may have sent events of its own; clearing them leaves only what the
        // edit sends.
        scope->doc.events.Clear();
        EditCutSettingsFromList(Rows(), 0, nullptr);
        QCOMPARE(StepCount(), 1);
        // A single changed parameter is recorded under its own name, without a group around it.
        QCOMPARE(GetUndoStack()->GetUndoName(), QStringLiteral("Set cut speed"));
        QCOMPARE(First(*a).speed, 42.0f);
        QVERIFY(scope->doc.events.args.contains(PointerArg(a.get())));
        // A changed value is reported with the layer as argument. The layers-changed event is kept
        // for edits that alter the number of sub-layers, as the `rebuilt` column of
        // wholeReplacements shows.
        QVERIFY(!scope->doc.events.types.contains(LaserEvent_LayersChanged));
        GetUndoStack()->Undo();
        QCOMPARE(First(*a).speed, 100.0f);
    }

    void speedAndPowerOfTwoLayers()
    {
        ScriptedRun run(
            [](CutSettingEditApi& dialog)
            {
                for (CutSetting& copy : dialog.WorkingCopies())
                {
                    First(copy).speed = 55;
                    First(copy).maxPower = 65;
                }
                return int(QDialog::Accepted);
            });
        // Opened on `b`, yet both copies are edited, so the edit has to compare every layer of the
        // dialog and not only the shown one.
        EditCutSettingsFromList(Rows(), 3, nullptr);
        QCOMPARE(StepCount(), 1);
        const UndoNode* group = NewestStep();
        QCOMPARE(group->GetName(), QStringLiteral("Change cut settings"));
        // Two layers with two changed values each give four children, max power before speed
        // within each layer. The names alone do not tell which layer comes first.
        QCOMPARE(ChildNames(group), (QStringList{QStringLiteral("Set cut max power"), QStringLiteral("Set cut speed"),
                                                 QStringLiteral("Set cut max power"), QStringLiteral("Set cut speed")}));
        GetUndoStack()->Undo();
        for (CutSetting* layer : {a.get(), b.get()})
        {
            QCOMPARE(First(*layer).speed, 100.0f);
            QCOMPARE(First(*layer).maxPower, 20.0f);
        }
        GetUndoStack()->Redo();
        QCOMPARE(First(*b).maxPower, 65.0f);
    }

    // Edits that are recorded by replacing the layer's settings as a whole instead of one step per
    // parameter. `change` picks the case in the script below, and `rebuilt` says whether the
    // layers-changed event is due.
    void wholeReplacements_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("seven parameters") << 0 << QStringList{QStringLiteral("Change cut settings")} << false;
        QTest::newRow("a new sub-layer") << 1 << QStringList{QStringLiteral("Change cut settings")} << true;
        QTest::newRow("automatic to manual tabs")
            << 2 << QStringList{QStringLiteral("Change cut settings"), QStringLiteral("Change tab type")} << false;
        QTest::newRow("halftone cells") << 3 << QStringList{QStringLiteral("Change cut settings")} << false;
        QTest::newRow("second sub-layer's speed") << 4 << QStringList{QStringLiteral("Change cut settings")} << false;
    }
    void wholeReplacements()
    {
        QFETCH(int, change);
        QFETCH(QStringList, steps);
        QFETCH(bool, rebuilt);
        // The starting state is set before `before` is copied, so that undo is measured against
        // it. Tabs begin automatic, or case 2 would change nothing.
        a->manualTabs = false;
        First(*a).tabsEnabled = true;
        // Gives the layer a second sub-layer, which case 4 edits at index 1; case 1 therefore goes
        // from two to three.
        a->SubLayers().append(CutSubLayer());
        for (Shape* shape : shapesA)
            shape->SetTabMode(true);
        const CutSetting before(*a);
        ScriptedRun run(
            [change](CutSettingEditApi& dialog)
            {
                CutSetting& copy = dialog.WorkingCopies()[0];
                CutSubLayer& s = copy.SubLayers()[0];
                switch (change)
                {
                case 0:
                    s.speed = 1;
                    s.maxPower = 2;
                    s.minPower = 1;
                    s.kerf = 0.1f;
                    s.numPasses = 3;
                    s.zOffset = 1;
                    s.angle = 45;
                    break;
                case 1:
                    // Appending may move the list's entries, so `s` must not be used after this
                    // line.
                    copy.SubLayers().append(CutSubLayer());
                    break;
                case 2:
                    copy.manualTabs = true;
                    break;
                case 3:
                    copy.cellsPerInch = 80;
                    break;
                case 4:
                    copy.SubLayers()[1].speed = 17;
                    break;
                }
                return int(QDialog::Accepted);
            });
        scope->doc.events.Clear();
        EditCutSettingsFromList(Rows(), 0, nullptr);
        QCOMPARE(StepCount(), 1);
        const UndoNode* newest = NewestStep();
        // With one expected name the step itself is compared. With two, as for the tab change, the
        // newest step has to be a group and its children are compared.
        QCOMPARE(steps.size() == 1 ? QStringList{newest->GetName()} : ChildNames(newest), steps);
        QCOMPARE(scope->doc.events.types.contains(LaserEvent_LayersChanged), rebuilt);
        if (change == 2)
        {
            for (Shape* shape : shapesA)
                QVERIFY(shape->ActiveTabsManual());
        }
        if (change == 4)
            QCOMPARE(a->SubLayersConst().at(1).speed, 17.0f);
        GetUndoStack()->Undo();
        QCOMPARE(a->DiffParams(before), QList<int>{});
        // The count is checked besides the parameters, so a sub-layer left over from case 1 shows
        // up here.
        QCOMPARE(a->SubLayerCount(), before.SubLayerCount());
        if (change == 2)
        {
            for (Shape* shape : shapesA)
                QVERIFY(!shape->ActiveTabsManual());
        }
    }

    // The real dialog clears the tabs; the steps remove them for good.
    void clearAllTabs()
    {
        First(*a).tabsEnabled = true;
        a->manualTabs = true;
        shapesA.at(0)->SetTabs({Point2(0, 5)}, true);
        shapesA.at(1)->SetTabs({Point2(20, 5), Point2(25, 0)}, true);
        // The answer waiting for the question that ClearTabs() asks; the title check below proves
        // that it was this box which took it.
        scope->boxes.answers = {true};
        ScriptedRun run(
            [](CutSettingEditApi& dialog)
            {
                // This cast is unchecked. It relies on init() having registered the gantry driver,
                // for which the dialog is a CutSettingEdit.
                auto* gantry = static_cast<CutSettingEdit*>(dialog.Dialog());
                gantry->ClearTabs();
                PressOk(gantry);
                return gantry->result();
            });
        EditCutSettingsFromList(Rows(), 0, nullptr);
        QCOMPARE(scope->boxes.Titles(), QStringList{QStringLiteral("Clear All Tabs")});
        QCOMPARE(StepCount(), 1);
        const QStringList names = ChildNames(NewestStep());
        // One removal for each of the two shapes on the layer. They are counted, not compared as a
        // full list, because the group may hold other steps as well.
        QCOMPARE(names.count(QStringLiteral("Remove all tabs")), 2);
        for (Shape* shape : shapesA)
        {
            QVERIFY(shape->tabsA.isEmpty());
            QVERIFY(shape->ActiveTabsManual());
        }
        // The request is used up by the edit, while the layer keeps its tabs switched on: only the
        // tabs on the shapes go.
        QVERIFY(!a->clearTabsRequest);
        QVERIFY(a->AnySubLayerHasTabs());
        GetUndoStack()->Undo();
        QCOMPARE(shapesA.at(1)->tabsA.size(), 2);
        QVERIFY(a->AnySubLayerHasTabs());
        // Redo ends where the edit did.
        GetUndoStack()->Redo();
        QVERIFY(shapesA.at(1)->tabsA.isEmpty());
        QVERIFY(a->AnySubLayerHasTabs());
    }

    void cancelDropsTheClearRequest()
    {
        First(*a).tabsEnabled = true;
        shapesA.at(0)->SetTabs({Point2(0, 5)}, true);
        scope->boxes.answers = {true};
        ScriptedRun run(
            [](CutSettingEditApi& dialog)
            {
                static_cast<CutSettingEdit*>(dialog.Dialog())->ClearTabs();
                return int(QDialog::Rejected);
            });
        EditCutSettingsFromList(Rows(), 0, nullptr);
        // The question was answered with yes, but the dialog was cancelled, so the request must
        // not stay behind on either layer and take effect in a later edit.
        QVERIFY(!a->clearTabsRequest);
        QVERIFY(!b->clearTabsRequest);
        QCOMPARE(StepCount(), 0);
        // The shapes show their own tabs again.
        QCOMPARE(shapesA.at(0)->ActiveTabs(), QList<Point2>{Point2(0, 5)});
    }

    void untouchedDialogRecordsNothing_data()
    {
        QTest::addColumn<bool>("galvo");
        QTest::newRow("gantry") << false;
        QTest::newRow("galvo") << true;
    }
    void untouchedDialogRecordsNothing()
    {
        QFETCH(bool, galvo);
        driver->galvo = galvo;
        a->SubLayers()[0].type = CutType_Image;
        // 254.5 dpi is a line distance of about 0.0998 mm. Rounded to three decimals that is 0.100
        // mm, which would come back as 254 dpi, so this value shows whether an untouched dialog
        // writes rounded numbers back.
        a->dpi = 254.5f;
        ScriptedRun run(
            [](CutSettingEditApi& dialog)
            {
                PressOk(dialog.Dialog());
                return dialog.Dialog()->result();
            });
        EditCutSettingsFromList(Rows(), 0, nullptr);
        // Without this check the test would also pass if no dialog had opened at all.
        QCOMPARE(run.runs, 1);
        QCOMPARE(StepCount(), 0);
        QCOMPARE(a->dpi, 254.5f);
    }

    void realDialogSpeed()
    {
        ScriptedRun run(
            [](CutSettingEditApi& dialog)
            {
                // The edit opened on row 3, so the box belongs to `b`; the last check makes sure
                // that `a` keeps its 100.
                Child<QDoubleSpinBox>(dialog.Dialog(), "sbSpeed")->setValue(42);
                PressOk(dialog.Dialog());
                return dialog.Dialog()->result();
            });
        EditCutSettingsFromList(Rows(), 3, nullptr);
        QCOMPARE(StepCount(), 1);
        QCOMPARE(GetUndoStack()->GetUndoName(), QStringLiteral("Set cut speed"));
        QCOMPARE(First(*b).speed, 42.0f);
        QCOMPARE(First(*a).speed, 100.0f);
    }

    void realDialogAddsSubLayer()
    {
        ScriptedRun run(
            [](CutSettingEditApi& dialog)
            {
                Child<QToolButton>(dialog.Dialog(), "btnAddSubLayer")->click();
                PressOk(dialog.Dialog());
                return dialog.Dialog()->result();
            });
        scope->doc.events.Clear();
        EditCutSettingsFromList(Rows(), 0, nullptr);
        QCOMPARE(a->SubLayerCount(), 2);
        QCOMPARE(GetUndoStack()->GetUndoName(), QStringLiteral("Change cut settings"));
        // The layer goes from one sub-layer to two, so the event has to come from the real
        // dialog's path just as from the scripted one.
        QVERIFY(scope->doc.events.types.contains(LaserEvent_LayersChanged));
        GetUndoStack()->Undo();
        QCOMPARE(a->SubLayerCount(), 1);
    }
};

// Creates a QApplication, which the widgets of the real dialogs need.
QTEST_MAIN(TestCutSettingsListEdit)
#include "tst_cutsettingslistedit.moc"
