/*
 * Checks the steps that change layers, their priorities and settings, tabs, material height and
 * mesh points. These steps act in their constructor, so a test can look at the result and the
 * recorded events before, or without, handing the step to the undo stack. The layers live in
 * tables shared by the whole run, as do the current layer index, the current project and the event
 * receiver, so init sets them to a known state before a test and cleanup detaches them afterwards.
 * Steps that are not pushed are local objects or are deleted by the test.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoLayerSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
// Puts the shape on a layer and counts it there, as the document does.
template <typename T> T* OnLayer(T* shape, int index, bool image = false)
{
    // The layer is set first because UpdateLayerRefs takes no layer and so works on the one the
    // shape has. With image set, the shape goes to the image list instead of the vector list.
    shape->layer = GetCutSetting(index, image);
    shape->UpdateLayerRefs(+1);
    return shape;
}

// The index does not tell a vector layer from an image layer with the same number, so tests on
// bitmaps compare layer pointers instead.
int LayerOf(const Shape* s)
{
    return s->GetCutSettingRecord()->index;
}

// A shape has one mode flag for each tab list, and TabModeB says which of them counts. A set flag
// means manual tabs, and a new KindShape starts out manual.
bool IsManual(const Shape* s)
{
    return s->TestFlag(s->TestFlag(Shape::TabModeB) ? Shape::TabsBFlag : Shape::TabsAFlag);
}

// Clears the flag of list A only, so it has an effect on IsManual for shapes that are not in
// TabModeB.
void SetAutomatic(Shape* s)
{
    s->SetFlag(Shape::TabsAFlag, false);
}

// Stands in for the mesh tool and logs its calls in order, so a test can see that the points are
// set before the preview is rebuilt.
class FakeMeshTool : public MeshPointsTool
{
public:
    void SetMeshPoints(const QList<Point2>& pts) override
    {
        points = pts;
        log.append("set");
    }
    void RebuildMeshPreview() override { log.append("rebuild"); }
    QList<Point2> points;
    QStringList log;
};
} // namespace

class TestUndoLayerSteps : public QObject
{
    Q_OBJECT

    LaserEventRecorder m_events;
    // The project is owned here while the global holds a bare pointer, so the global must be
    // cleared before this is reset.
    std::unique_ptr<Project> m_project;

    // The lists are copies but hold pointers to the shared layers, so a change made through them
    // reaches the real ones.
    static QList<CutSetting*> AllSettings() { return CopyCutSettingList(false) + CopyCutSettingList(true); }

private slots:
    // Must succeed outright, with no fallback, because this class also frees the tables at the
    // end.
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase()
    {
        SetCheckedLayerHandler(nullptr);
        FreeLayerTables();
    }

    void init()
    {
        // What the tests change of the shared layers.
        for (CutSetting* s : AllSettings())
        {
            s->manualTabs = true;
            s->SetTabsEnabled(false);
            // A priority of -1 marks a layer as unused; the priority tests number the ones they
            // need.
            s->priority = -1;
            s->refCount = 0;
            // The colour record has its own count, which covers the vector and the image list
            // together.
            if (s->layer)
                s->layer->refCount = 0;
        }
        SetCurrentLayerIndex(-1);
        // The cut index test installs a handler that refers to a list local to that test, so it
        // must not be called in a later one.
        SetCheckedLayerHandler(nullptr);
        DestroyUndoStack();
        m_project = std::make_unique<Project>();
        SetCurrentProject(m_project.get());
        SetEventReceiver(&m_events);
        // Cleared last, so that the event lists hold nothing but what the test itself causes.
        m_events.Clear();
    }
    void cleanup()
    {
        // The stack goes first, while the project its steps work on still exists.
        DestroyUndoStack();
        SetEventReceiver(nullptr);
        SetCurrentProject(nullptr);
        m_project.reset();
    }

    // --- cut index ----------------------------------------------------------

    void cutIndexMovesEachShapeAndUndoRestoresItsOwn()
    {
        // The shapes that move start on layers 1, 2, 6, 7 and image layer 4, so undo cannot pass
        // by giving them one common old index. The locked shape, the array and the group's own
        // layer must stay put.
        KindShape a, b, locked;
        OnLayer(&a, 1);
        OnLayer(&b, 2);
        OnLayer(&locked, 3);
        locked.SetFlag(Shape::Locked);
        ArrayShape array;
        OnLayer(&array, 3);
        GroupShape group;
        auto* c1 = OnLayer(new KindShape, 6);
        auto* c2 = OnLayer(new KindShape, 7);
        c2->SetFlag(Shape::Locked); // children are not skipped
        group.AddChild(c1, false);
        group.AddChild(c2, false);
        // Set without counting, so layer 8 gets no reference from the group.
        group.layer = GetCutSetting(8);
        KindShape bitmap(ShapeType_Bitmap);
        OnLayer(&bitmap, 4, true);

        QList<int> handled;
        SetCheckedLayerHandler([&handled](int index) { handled.append(index); });
        SetCurrentLayerIndex(2);
        const QList<Shape*> shapes{&a, &b, &locked, &array, &group, &bitmap};
        // The old index comes first and the new one second; undo returns the current layer to the
        // old one, whatever layers the shapes came from.
        GetUndoStack()->Push(new UndoChangeCutIndex(2, 5, shapes, false));

        QCOMPARE(GetCurrentLayerIndex(), 5);
        // One call, made by the step. The direct SetCurrentLayerIndex(2) above does not reach the
        // handler.
        QCOMPARE(handled, QList<int>{5});
        for (Shape* s : QList<Shape*>{&a, &b, c1, c2})
            QCOMPARE(s->layer, GetCutSetting(5));
        QCOMPARE(bitmap.layer, GetCutSetting(5, true)); // bitmaps go to the image list
        QCOMPARE(locked.layer, GetCutSetting(3));
        QCOMPARE(array.layer, GetCutSetting(3));
        QCOMPARE(group.layer, GetCutSetting(8));
        // The four are a, b, c1 and c2; the two left on layer 3 are the locked shape and the
        // array.
        QCOMPARE(GetCutSetting(5)->refCount, 4);
        QCOMPARE(GetCutSetting(5, true)->refCount, 1);
        QCOMPARE(GetCutSetting(1)->refCount, 0);
        QCOMPARE(GetCutSetting(3)->refCount, 2);
        QCOMPARE(GetLayerColor(5)->refCount, 5); // the record counts both lists
        // The step sends the first four; the last comes from the stack when the step is pushed.
        QCOMPARE(m_events.types,
                 (QList<int>{LaserEvent_CurrentLayerChanged, LaserEvent_ShapesChanged,
                             LaserEvent_LayersChanged, LaserEvent_Repaint, LaserEvent_UndoStackChanged}));

        m_events.Clear();
        GetUndoStack()->Undo();
        QCOMPARE(GetCurrentLayerIndex(), 2);
        QCOMPARE(handled, (QList<int>{5, 2}));
        QCOMPARE(LayerOf(&a), 1);
        QCOMPARE(LayerOf(&b), 2);
        QCOMPARE(LayerOf(c1), 6);
        QCOMPARE(LayerOf(c2), 7);
        QCOMPARE(bitmap.layer, GetCutSetting(4, true));
        QCOMPARE(GetCutSetting(5)->refCount, 0);
        QCOMPARE(GetCutSetting(1)->refCount, 1);
        QCOMPARE(GetCutSetting(6)->refCount, 1);
        QCOMPARE(m_events.types.first(), int(LaserEvent_CurrentLayerChanged));

        GetUndoStack()->Redo();
        // The locked child moves again on redo, as it did the first time.
        QCOMPARE(LayerOf(c2), 5);
        QCOMPARE(GetCutSetting(5)->refCount, 4);
    }

    void cutIndexToToolLayerSkipsBitmaps()
    {
        KindShape a, b;
        OnLayer(&a, 1);
        OnLayer(&b, 2);
        KindShape bitmap(ShapeType_Bitmap);
        OnLayer(&bitmap, 4, true);
        auto* step = new UndoChangeCutIndex(0, 30, {&a, &bitmap, &b}, true);
        QCOMPARE(LayerOf(&a), 30);
        QCOMPARE(LayerOf(&b), 30);
        QCOMPARE(bitmap.layer, GetCutSetting(4, true));
        // The bitmap does not move, yet its index 4 is saved too, which keeps the saved list in
        // line with the list of shapes.
        QCOMPARE(step->SavedIndices(), (QList<int>{1, 4, 2}));
        QCOMPARE(m_events.types, (QList<int>{LaserEvent_CurrentLayerChanged, LaserEvent_SelectionChanged,
                                             LaserEvent_ShapesChanged, LaserEvent_LayersChanged}));

        m_events.Clear();
        step->Undo(); // off the tool layer again
        QCOMPARE(LayerOf(&a), 1);
        QCOMPARE(LayerOf(&b), 2);
        QCOMPARE(bitmap.layer, GetCutSetting(4, true));
        QCOMPARE(m_events.types, (QList<int>{LaserEvent_CurrentLayerChanged, LaserEvent_SelectionChanged,
                                             LaserEvent_ShapesChanged, LaserEvent_LayersChanged}));
        // The step was not pushed, so the test still owns it.
        delete step;
    }

    void cutIndexEmptyListSendsOnlyCurrentLayer()
    {
        // With no shapes the step still changes the current layer, but sends none of the events
        // about shapes or layers.
        UndoChangeCutIndex step(3, 4, {}, false);
        QCOMPARE(GetCurrentLayerIndex(), 4);
        QCOMPARE(m_events.types, QList<int>{LaserEvent_CurrentLayerChanged});
        QCOMPARE(step.GetName(), QString("Select new cut index"));
    }

    // --- priorities ---------------------------------------------------------

    void priorityMove_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("after"); // priorities of vector layers 0..6
        QTest::addColumn<int>("imageAfter");   // an image layer that starts at 4
        // The moved layer takes priority 5 and those at 3, 4 and 5 step down by one to close the
        // gap. The image layer at 4 becomes 3.
        QTest::newRow("2 to 5") << 2 << 5 << QList<int>{0, 1, 5, 2, 3, 4, 6} << 3;
        // The other direction: the layers at 2, 3 and 4 step up by one to make room, and the image
        // layer goes from 4 to 5.
        QTest::newRow("5 to 2") << 5 << 2 << QList<int>{0, 1, 3, 4, 5, 2, 6} << 5;
        QTest::newRow("same") << 3 << 3 << QList<int>{0, 1, 2, 3, 4, 5, 6} << 4;
        // Only priorities 1 to 3 shift down; the image layer at 4 lies outside the range and keeps
        // its value.
        QTest::newRow("0 to 3, image layer above") << 0 << 3 << QList<int>{3, 0, 1, 2, 4, 5, 6} << 4;
    }
    void priorityMove()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, after);
        QFETCH(int, imageAfter);
        for (int i = 0; i < 7; ++i)
            GetCutSetting(i)->priority = i;
        // It shares priority 4 with vector layer 4, so the rows also show that equal priorities
        // shift together.
        GetCutSetting(9, true)->priority = 4; // image layers take part too
        GetCutSetting(9)->priority = -1;      // unused layers outside the range stay

        GetUndoStack()->Push(new UndoChangeCutPriority(GetCutSetting(from), to));
        QList<int> got;
        for (int i = 0; i < 7; ++i)
            got.append(GetCutSetting(i)->priority);
        QCOMPARE(got, after);
        QCOMPARE(GetCutSetting(9, true)->priority, imageAfter);
        QCOMPARE(GetCutSetting(9)->priority, -1);
        // Only the first two events are compared, because the push adds one from the stack.
        QCOMPARE(m_events.types.mid(0, 2), (QList<int>{LaserEvent_ShapesChanged, LaserEvent_LayersChanged}));

        GetUndoStack()->Undo();
        for (int i = 0; i < 7; ++i)
            QCOMPARE(GetCutSetting(i)->priority, i);
        QCOMPARE(GetCutSetting(9, true)->priority, 4);
        GetUndoStack()->Redo();
        QCOMPARE(GetCutSetting(from)->priority, to);
    }

    void bulkPriorities()
    {
        const QList<CutSetting*> settings{GetCutSetting(1), GetCutSetting(2), GetCutSetting(3, true)};
        settings[0]->priority = 0;
        settings[1]->priority = 1;
        settings[2]->priority = 2;
        // New priorities are matched to layers by position: layer 1 gets 2, layer 2 gets 0 and
        // image layer 3 gets 1. They are given outright, so nothing else is shifted.
        auto* step = new UndoChangeCutPriority_Bulk(settings, {2, 0, 1});
        QCOMPARE(settings[0]->priority, 2);
        QCOMPARE(settings[1]->priority, 0);
        QCOMPARE(settings[2]->priority, 1);
        // One pair of events for the whole list, not one pair per layer.
        QCOMPARE(m_events.types, (QList<int>{LaserEvent_ShapesChanged, LaserEvent_LayersChanged}));
        GetUndoStack()->Push(step);
        GetUndoStack()->Undo();
        QCOMPARE(settings[0]->priority, 0);
        QCOMPARE(settings[1]->priority, 1);
        QCOMPARE(settings[2]->priority, 2);
        GetUndoStack()->Redo();
        QCOMPARE(settings[2]->priority, 1);
        QCOMPARE(GetUndoStack()->GetUndoName(), QString("Sort Layer Order"));
    }

    // --- whole settings -----------------------------------------------------

    void replaceWholeRecord()
    {
        CutSetting* target = GetCutSetting(4);
        target->priority = 3;
        // Acts as if two shapes used the layer. The count belongs to the document and not to the
        // settings, so the replacement must not overwrite it.
        target->refCount = 2;
        CutSetting replacement;
        replacement.name = "Engrave";
        replacement.priority = 7;
        replacement.SubLayers()[0].speed = 400;
        replacement.SubLayers().append(CutSubLayer());
        replacement.layer->index = 12; // a private record

        GetUndoStack()->Push(new UndoReplaceCutSetting(target, replacement, false));
        QCOMPARE(target->name, QString("Engrave"));
        QCOMPARE(target->priority, 7);
        QCOMPARE(target->SubLayerCount(), 2);
        QCOMPARE(target->SubLayersConst().at(0).speed, 400.0f);
        QCOMPARE(target->layer->index, 12);
        // The replacement brings its own colour record, so the layer stops sharing the one in the
        // table until undo.
        QVERIFY(target->layer != GetLayerColor(4));
        QCOMPARE(target->refCount, 2); // the document's count stays
        QCOMPARE(m_events.types.mid(0, 2),
                 (QList<int>{LaserEvent_ShapesChanged, LaserEvent_SelectCutSetting}));
        // The selecting event carries the address of the layer itself, not of the replacement it
        // was filled from.
        QCOMPARE(m_events.args.at(1), PointerArg(target));

        GetUndoStack()->Undo();
        QCOMPARE(target->name, QString("C04"));
        QCOMPARE(target->priority, 3);
        QCOMPARE(target->SubLayerCount(), 1);
        QCOMPARE(target->SubLayersConst().at(0).speed, 100.0f);
        // Compared by pointer: undo has to link the shared record again, since a copy with equal
        // values would no longer follow it.
        QCOMPARE(target->layer, GetLayerColor(4)); // the shared record again
        GetUndoStack()->Redo();
        QCOMPARE(target->name, QString("Engrave"));
        // Leaves layer 4 with its own name and sublayers, which init does not reset for later
        // tests.
        GetUndoStack()->Undo();
    }

    void replaceSettingsOnly()
    {
        CutSetting* target = GetCutSetting(6);
        target->priority = 2;
        CutSetting defaults;
        target->SubLayers()[0].speed = 55;
        target->globalRepeat = 4;
        // With the last argument true, the name, priority and colour record stay, while the speed
        // and the repeat count come from the other record.
        auto* step = new UndoReplaceCutSetting(target, defaults, true);
        QCOMPARE(target->name, QString("C06"));
        QCOMPARE(target->priority, 2);
        QCOMPARE(target->layer, GetLayerColor(6));
        QCOMPARE(target->SubLayersConst().at(0).speed, 100.0f);
        QCOMPARE(target->globalRepeat, 1);
        // After the change the step holds the values it replaced, here the repeat count of 4, and
        // undo puts them back.
        QCOMPARE(step->Held().globalRepeat, 4);
        step->Undo();
        QCOMPARE(target->SubLayersConst().at(0).speed, 55.0f);
        QCOMPARE(target->globalRepeat, 4);
        QCOMPARE(target->name, QString("C06"));
        delete step;
    }

    // --- tabs ---------------------------------------------------------------

    void firstManualTabSwitchesLayer()
    {
        CutSetting* layer = GetCutSetting(2);
        layer->manualTabs = false;
        KindShape s;
        OnLayer(&s, 2);
        SetAutomatic(&s);
        s.tabsA = {Point2(9, 9)}; // automatic tabs, replaced on the next refresh

        auto* step = new UndoChangeTabs(&s, UndoChangeTabs::AddTab, Point2(1, 2), true);
        QCOMPARE(step->GetName(), QString("Add tab"));
        // The first manual tab needs two changes to the layer as well: the switch to manual tabs
        // and turning tabs on. Both are steps of their own inside this one, so that one undo
        // reverts the lot.
        QCOMPARE(step->SideStepCount(), 2);
        QVERIFY(layer->manualTabs);
        QVERIFY(layer->AnySubLayerHasTabs());
        QVERIFY(layer->tabsEnabled);
        QVERIFY(IsManual(&s));
        // The automatic tab already in the list is kept and the new one is put after it.
        QCOMPARE(s.tabsA, (QList<Point2>{Point2(9, 9), Point2(1, 2)}));
        // Each of the two layer changes sends its own pair of events; the tab change itself
        // reports last.
        QCOMPARE(m_events.types,
                 (QList<int>{LaserEvent_ShapesChanged, LaserEvent_SelectCutSetting, LaserEvent_ShapesChanged,
                             LaserEvent_SelectCutSetting, LaserEvent_TabsChanged}));
        GetUndoStack()->Push(step);

        m_events.Clear();
        GetUndoStack()->Undo();
        QVERIFY(!layer->manualTabs);
        QVERIFY(!layer->AnySubLayerHasTabs());
        QVERIFY(!IsManual(&s));
        QVERIFY(m_events.types.contains(LaserEvent_TabsChanged));

        GetUndoStack()->Redo();
        // Redo runs the recorded side steps again and must not add new ones, although the layer is
        // back in its old state.
        QCOMPARE(step->SideStepCount(), 2);
        QVERIFY(layer->manualTabs);
        QVERIFY(layer->AnySubLayerHasTabs());
    }

    void removeAllTabsTurnsLayerTabsOff()
    {
        CutSetting* layer = GetCutSetting(3);
        layer->SetTabsEnabled(true);
        KindShape s;
        OnLayer(&s, 3);
        const QList<Point2> tabs{Point2(1, 1), Point2(2, 2)};
        s.tabsA = tabs;

        // Removing the last tabs also turns the layer's tabs off, which is the one side step. Undo
        // restores both the list and the layer.
        UndoChangeTabs step(&s, UndoChangeTabs::RemoveAllTabs, Point2(), true);
        QCOMPARE(step.SideStepCount(), 1); // the layer was manual already
        QVERIFY(s.tabsA.isEmpty());
        QVERIFY(!layer->AnySubLayerHasTabs());
        step.Undo();
        QVERIFY(layer->AnySubLayerHasTabs());
        QCOMPARE(s.tabsA, tabs);
        QVERIFY(IsManual(&s));
    }

    void removeTabRemovesExactCopies()
    {
        KindShape s; // no layer: no side steps
        // The last value rounds to the float just above 1. It stays because points are compared
        // exactly, while both copies of (1, 1) go: 4 - 2 = 2.
        s.tabsA = {Point2(1, 1), Point2(2, 2), Point2(1, 1), Point2(1, 1.0000001f)};
        UndoChangeTabs step(&s, UndoChangeTabs::RemoveTab, Point2(1, 1), true);
        QCOMPARE(step.SideStepCount(), 0);
        QCOMPARE(s.tabsA, (QList<Point2>{Point2(2, 2), Point2(1, 1.0000001f)}));
        step.Undo();
        QCOMPARE(s.tabsA.size(), 4);
    }

    void backupTabStateRestoresRecordedList()
    {
        KindShape s;
        OnLayer(&s, 1);
        const QList<Point2> tabs{Point2(3, 4)};
        s.tabsA = tabs;
        // Changes no tabs and merely records the list, so that edits made directly afterwards,
        // like the one below, can be undone through this step.
        UndoChangeTabs step(&s, UndoChangeTabs::BackupTabState, Point2(), true);
        QCOMPARE(step.GetName(), QString("Backup tab state"));
        QCOMPARE(s.tabsA, tabs);
        QCOMPARE(step.SideStepCount(), 0);
        QCOMPARE(m_events.types, QList<int>{LaserEvent_TabsChanged});
        s.tabsA = {Point2(7, 7), Point2(8, 8)};
        step.Undo();
        QCOMPARE(s.tabsA, tabs);
    }

    // While the working list B is active, additions still go to list A, and
    // a switch of list B to manual starts it from list A.
    void tabsWithWorkingList()
    {
        KindShape s;
        // From here on the flag of list B decides whether the shape is manual.
        s.SetFlag(Shape::TabModeB);
        s.SetFlag(Shape::TabsBFlag, false);
        s.tabsA = {Point2(1, 1)};
        s.tabsB = {Point2(5, 5)};
        UndoChangeTabs add(&s, UndoChangeTabs::AddTab, Point2(2, 2), false);
        QCOMPARE(s.tabsA, (QList<Point2>{Point2(1, 1), Point2(2, 2)}));
        QVERIFY(s.TestFlag(Shape::TabsBFlag));

        s.SetFlag(Shape::TabsBFlag, false);
        UndoChangeTabs manual(&s, UndoChangeTabs::SetManual, Point2(), false);
        // List B loses its old point (5, 5) and now holds (1, 1) and (2, 2), the contents of list
        // A.
        QCOMPARE(s.tabsB, s.tabsA);
        QVERIFY(s.TestFlag(Shape::TabsBFlag));
        manual.Undo();
        QVERIFY(!s.TestFlag(Shape::TabsBFlag));
    }

    void generatedTabsAndUnknownKind()
    {
        KindShape s;
        OnLayer(&s, 5);
        SetAutomatic(&s);
        const QList<Point2> generated{Point2(1, 0), Point2(0, 1)};
        // The points passed in become the whole list. The shape turns manual and the layer's tabs
        // are turned on, both undone together.
        UndoChangeTabs gen(&s, UndoChangeTabs::GeneratedTabs, Point2(), false, generated);
        QCOMPARE(s.tabsA, generated);
        QVERIFY(IsManual(&s));
        QVERIFY(GetCutSetting(5)->AnySubLayerHasTabs());
        gen.Undo();
        QVERIFY(!IsManual(&s));
        QVERIFY(!GetCutSetting(5)->AnySubLayerHasTabs());

        // A kind the step does not know gives an empty name, no side steps and no change of mode.
        UndoChangeTabs unknown(&s, 42, Point2(1, 1), true);
        QCOMPARE(unknown.GetName(), QString());
        QCOMPARE(unknown.SideStepCount(), 0);
        QVERIFY(!IsManual(&s));
    }

    // Each shape's own mode is recorded: undoing a change of a mixed
    // selection gives every shape back its own mode and tabs.
    void tabTypeMixedSelection()
    {
        KindShape manual1, automatic, manual2;
        manual1.tabsA = {Point2(1, 1)};
        manual2.tabsA = {Point2(2, 2)};
        SetAutomatic(&automatic);
        automatic.tabsA = {Point2(3, 3)};

        // True asks for automatic tabs. The automatic shape stands in the middle so that undo
        // cannot copy one shape's old mode to its neighbours.
        GetUndoStack()->Push(new UndoChangeTabType({&manual1, &automatic, &manual2}, true));
        QVERIFY(!IsManual(&manual1));
        QVERIFY(!IsManual(&automatic));
        QVERIFY(!IsManual(&manual2));
        QCOMPARE(m_events.types.first(), int(LaserEvent_TabsChanged));
        GetUndoStack()->Undo();
        QVERIFY(IsManual(&manual1));
        QVERIFY(!IsManual(&automatic));
        QVERIFY(IsManual(&manual2));
        QCOMPARE(manual1.tabsA, QList<Point2>{Point2(1, 1)});
        QCOMPARE(manual2.tabsA, QList<Point2>{Point2(2, 2)});
        GetUndoStack()->Redo();
        QVERIFY(!IsManual(&manual2));

        // The first shape already has the new mode; the others still change.
        KindShape a, b;
        SetAutomatic(&b);
        UndoChangeTabType toManual({&a, &b}, false);
        QVERIFY(IsManual(&a));
        QVERIFY(IsManual(&b));
        // The first shape was manual before the step, so undo leaves it manual; only the second
        // goes back to automatic.
        toManual.Undo();
        QVERIFY(IsManual(&a));
        QVERIFY(!IsManual(&b));
    }

    void tabTypeWithoutChange()
    {
        KindShape a, b;
        a.tabsA = {Point2(1, 1)};
        // Both shapes are manual already and the second step has no shapes, so neither sends an
        // event, and undoing the first is silent too.
        UndoChangeTabType step({&a, &b}, false);
        UndoChangeTabType empty({}, true);
        QCOMPARE(m_events.types, QList<int>());
        step.Undo();
        QCOMPARE(a.tabsA, QList<Point2>{Point2(1, 1)});
        QCOMPARE(m_events.types, QList<int>());
        QCOMPARE(step.GetName(), QString("Change tab type"));
    }

    // --- material height and mesh points ------------------------------------

    void materialHeight()
    {
        m_project->materialHeight = 3.0f;
        // The new height comes first and the old one second, the reverse of the cut index step,
        // where the old index leads.
        GetUndoStack()->Push(new UndoEditMaterialHeight(5.5f, 3.0f));
        QCOMPARE(m_project->materialHeight, 5.5f);
        GetUndoStack()->Undo();
        QCOMPARE(m_project->materialHeight, 3.0f);
        GetUndoStack()->Redo();
        QCOMPARE(m_project->materialHeight, 5.5f);
        // One event each for the change, the undo and the redo.
        QCOMPARE(m_events.types.count(LaserEvent_MaterialHeightChanged), 3);
        QCOMPARE(m_events.types.first(), int(LaserEvent_MaterialHeightChanged));
        QCOMPARE(GetUndoStack()->GetUndoName(), QString("Set Material Height"));
    }

    void meshPoints()
    {
        FakeMeshTool tool;
        UndoChangeDeformPoints::Points before, after;
        for (int i = 0; i < 16; ++i)
        {
            // Fills a 4 by 4 grid row by row: point 6 is at (2, 1), as 6 % 4 = 2 and 6 / 4 = 1 in
            // whole numbers. The changed grid is half a unit further along x.
            before[i] = Point2(float(i % 4), float(i / 4));
            after[i] = Point2(float(i % 4) + 0.5f, float(i / 4));
        }
        auto* deform = new UndoChangeDeformPoints(&tool, before, after);
        QCOMPARE(tool.points, QList<Point2>(after.begin(), after.end()));
        QCOMPARE(tool.log, (QStringList{"set", "rebuild"}));
        QCOMPARE(m_events.types, QList<int>{LaserEvent_Repaint});
        QCOMPARE(deform->GetTypeId(), int(UndoType_ChangeDeformPoints));
        GetUndoStack()->Push(deform);
        GetUndoStack()->Undo();
        QCOMPARE(tool.points, QList<Point2>(before.begin(), before.end()));
        GetUndoStack()->Redo();
        QCOMPARE(tool.points, QList<Point2>(after.begin(), after.end()));

        FakeMeshTool warpTool;
        const UndoChangeWarpPoints::Points corners0{Point2(0, 0), Point2(1, 0), Point2(0, 1), Point2(1, 1)};
        // Only the second corner moves, from (1, 0) to (2, 0).
        const UndoChangeWarpPoints::Points corners1{Point2(0, 0), Point2(2, 0), Point2(0, 1), Point2(1, 1)};
        auto* warp = new UndoChangeWarpPoints(&warpTool, corners0, corners1);
        QCOMPARE(warp->GetTypeId(), int(UndoType_ChangeWarpPoints));
        QCOMPARE(warp->GetName(), QString("Move Warp Points"));
        // Undo and redo are called directly before the push, so the step is handed over in its
        // applied state.
        warp->Undo();
        QCOMPARE(warpTool.points, QList<Point2>(corners0.begin(), corners0.end()));
        warp->Redo();
        GetUndoStack()->Push(warp);

        // The tools drop their interim steps by type id when they close.
        QVERIFY(GetUndoStack()->DropNewestOfType(UndoType_ChangeWarpPoints));
        QVERIFY(GetUndoStack()->DropNewestOfType(UndoType_ChangeDeformPoints));
        // Fails because the call before it removed the only deform step on the stack.
        QVERIFY(!GetUndoStack()->DropNewestOfType(UndoType_ChangeDeformPoints));
    }
};

// A plain core application is enough here, as nothing in these tests needs fonts or windows. The
// .moc include must follow because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestUndoLayerSteps)
#include "tst_undolayersteps.moc"
