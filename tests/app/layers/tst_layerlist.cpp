// The cut-layer list without the main window: a plain window with the form,
// a fake of what the list asks of the window and a document of the test's
// own. The form's actions and boxes reach the list by name, the window's
// answers steer it (driver kind, the window's own box updates, the
// selection), and the list answers the layer hooks only while it lives.

#include "app/layers/LayerList.h"
#include "app/window/ControllerSlots.h"
#include "app/window/MainWindowForm.h"
#include "app/window/MainWindowFormRoles.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LayerHooks.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "widgets/QDragTreeWidget.h"
#include "widgets/QNumEntry.h"

#include "support/DocumentFixture.h"
#include "support/app/FakeLayerListWindow.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QMainWindow>
#include <QMenu>
#include <QMetaMethod>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace
{
// Needs a layer with at least one sub-layer; first() on an empty list is not allowed.
CutSubLayer& First(CutSetting* s)
{
    return s->SubLayers().first();
}

// Separators have no text worth comparing, so they become "-" and the grouping of the menu is
// checked along with its entries.
QStringList ActionTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The form on a plain window, the list over it and a document.
struct LayerListRig
{
    DocumentFixture doc;
    QMainWindow mainWindow;
    Ui_MainWindow form;
    FakeLayerListWindow window;
    std::unique_ptr<LayerList> list;
    int connections = 0;

    LayerListRig()
    {
        // The layer tables are global and outlive a rig, so they are built once and the next rig
        // finds them ready.
        if (!LayerTablesReady())
            InitLayerTables();
        for (bool image : {false, true})
            for (CutSetting* s : CopyCutSettingList(image))
            {
                // Resets what an earlier test may have left in the shared layers, in both the cut
                // and the image list. Expected values below build on this: output on, shown, no
                // uses, air off.
                s->doOutput = true;
                s->hide = false;
                s->refCount = 0;
                First(s).runBlower = false;
            }
        // The order matters: the widgets must exist before the list is given them, and the list
        // must exist before its slots are connected by name.
        form.setupUi(&mainWindow);
        // A pointer to the document's own selection, so a later SetSelection() is seen by the list
        // without telling the window again.
        window.selection = &doc.selection.List();
        list = std::make_unique<LayerList>(LayerWidgetsOf(form), window, nullptr);
        connections = ConnectControllerSlots(list.get(), &mainWindow);
        list->InitCutSettingsList();
    }
    // The list goes first, while the form, window and document it works on still live. The units
    // are global, so the change made by quickSpeedFollowsTheWindow is taken back here.
    ~LayerListRig()
    {
        list.reset();
        GetAppGlobals().units.SetUnits(0);
    }

    // Points into the global table, so a change through it stays until the next rig resets the
    // field.
    static CutSetting* Layer(int index) { return GetCutSetting(index, false); }
    // Squares are 10 wide, so a second one at x = 20 stands clear of the first.
    PathShape* On(int index, float x = 0.0f) { return doc.Add(MakeSquare(x, 0.0f, 10.0f, Layer(index))); }
    QTreeWidget* Rows() const { return form.tvCutSettings; }
    static QStringList Entries() { return GetUndoStack()->GetUndoNames(); }
};
} // namespace

class TestLayerList : public QObject
{
    Q_OBJECT

private slots:
    void everySlotFindsItsFormObject()
    {
        LayerListRig rig;
        int byName = 0;
        // Starting at methodOffset() leaves out the methods inherited from the base classes, whose
        // slots are not meant to match form objects.
        const QMetaObject& meta = LayerList::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Slot && meta.method(i).name().startsWith("on_"))
                ++byName;
        // Guards the comparison below, which would also hold as 0 == 0 if no slot were found.
        QVERIFY(byName > 40);
        QCOMPARE(rig.connections, byName);
        // The moved-tab handler is connected as a member, never by name.
        QVERIFY(meta.indexOfSlot("QuickCutTabMoved(int,int)") >= 0);
    }

    void rowsFromTheDocument()
    {
        LayerListRig rig;
        rig.On(2);
        rig.On(2, 20.0f);
        rig.On(5);
        rig.list->RefreshCutSettingsList();
        // Three shapes on two layers give two rows: a layer is listed once however many shapes use
        // it.
        QCOMPARE(rig.Rows()->topLevelItemCount(), 2);
        QCOMPARE(rig.Rows()->topLevelItem(0)->toolTip(0), QStringLiteral("C02"));
        QCOMPARE(rig.Rows()->topLevelItem(1)->toolTip(0), QStringLiteral("C05"));
        // The refresh numbers the layers by their row, so C02 gets priority 0 and C05 gets 1.
        QCOMPARE(rig.Layer(2)->priority, 0);
        QCOMPARE(rig.Layer(5)->priority, 1);
        QVERIFY(!rig.list->GetSelectedCutSetting());
        rig.Rows()->setCurrentItem(rig.Rows()->topLevelItem(1));
        QCOMPARE(rig.list->GetSelectedCutSetting(), rig.Layer(5));
    }

    void formActionsSwitchLayers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("output");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("air");
        // From the rig's starting state of output on, shown and air off, each row flips one value
        // and expects the other two unchanged.
        QTest::newRow("disable all") << "actionDisable_all_cut_layers"
                                     << "Disable all cut layers" << false << false << false;
        QTest::newRow("hide all") << "actionHide_all_cut_layers"
                                  << "Hide all cut layers" << true << true << false;
        QTest::newRow("invert air") << "actionInvert_all_air"
                                    << "Invert all air assist" << true << false << true;
    }
    void formActionsSwitchLayers()
    {
        QFETCH(QString, action);
        QFETCH(QString, entry);
        QFETCH(bool, output);
        QFETCH(bool, hidden);
        QFETCH(bool, air);
        LayerListRig rig;
        rig.On(1);
        rig.On(4);
        rig.list->RefreshCutSettingsList();
        QAction* chosen = rig.mainWindow.findChild<QAction*>(action);
        QVERIFY(chosen);
        chosen->trigger();
        // Both layers change in one undo entry, so the single Undo() below has to bring back
        // everything.
        QCOMPARE(rig.Entries(), QStringList{entry});
        for (int index : {1, 4})
        {
            QCOMPARE(rig.Layer(index)->doOutput, output);
            QCOMPARE(rig.Layer(index)->hide, hidden);
            QCOMPARE(First(rig.Layer(index)).runBlower, air);
        }
        GetUndoStack()->Undo();
        QVERIFY(rig.Layer(1)->doOutput);
        QVERIFY(!rig.Layer(1)->hide);
        QVERIFY(!First(rig.Layer(1)).runBlower);
    }

    void galvoWindowDropsAir_data()
    {
        QTest::addColumn<bool>("nonGalvo");
        QTest::newRow("gantry") << true;
        QTest::newRow("galvo") << false;
    }
    void galvoWindowDropsAir()
    {
        QFETCH(bool, nonGalvo);
        LayerListRig rig;
        rig.window.nonGalvo = nonGalvo;
        rig.On(1);
        rig.list->RefreshCutSettingsList();
        rig.list->AdaptLayerListToDevice();
        // Column 6 is hidden for a galvo device, and the interval box gets a fourth decimal.
        QCOMPARE(rig.Rows()->isColumnHidden(6), !nonGalvo);
        QCOMPARE(rig.form.sbInterval->decimals(), nonGalvo ? 3 : 4);
        // The menu has a parent and a scoped pointer. That works because the pointer is declared
        // after the rig and deletes the menu first, which also takes it off its parent.
        QScopedPointer<QMenu> menu(rig.list->BuildCutSettingsHeaderMenu());
        QVERIFY(menu);
        QCOMPARE(menu->parentWidget(), &rig.window.widget);
        QStringList expected{"Enable All Layers", "Disable all layers", "Invert enabled layers", "-",
                             "Show all layers",   "Hide all layers",    "Invert visible layers", "-"};
        // The air entries go together with their separator; otherwise a galvo menu would show two
        // separators in a row.
        if (nonGalvo)
            expected << "Enable All Air Assist"
                     << "Disable all air assist"
                     << "Invert all air assist"
                     << "-";
        expected << "Sort Cuts Last";
        QCOMPARE(ActionTexts(menu.data()), expected);
    }

    void quickSpeedFollowsTheWindow_data()
    {
        QTest::addColumn<bool>("windowUpdating");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<float>("speed");
        // 660 mm/min is 11 mm/s.
        QTest::newRow("user edit") << false << QStringList{"Set cut speed"} << 11.0f;
        QTest::newRow("the window fills the box") << true << QStringList{} << 5.0f;
    }
    void quickSpeedFollowsTheWindow()
    {
        QFETCH(bool, windowUpdating);
        QFETCH(QStringList, entries);
        QFETCH(float, speed);
        LayerListRig rig;
        GetAppGlobals().units.SetUnits(1); // mm/min
        First(rig.Layer(3)).speed = 5.0f;
        rig.On(3);
        rig.list->RefreshCutSettingsList();
        // The quick box edits the layer of the current row, so a row has to be chosen before a
        // value is entered.
        rig.Rows()->setCurrentItem(rig.Rows()->topLevelItem(0));
        // Set just before the value: the box signals its change in both cases, and only this flag
        // tells the list that the window, not the user, filled it.
        rig.window.updating = windowUpdating;
        rig.form.sbSpeed->setValue(660.0);
        QCOMPARE(rig.Entries(), entries);
        QCOMPARE(First(rig.Layer(3)).speed, speed);
    }

    void paletteTakesTheWindowSelection()
    {
        LayerListRig rig;
        PathShape* square = rig.On(1);
        PathShape* other = rig.On(1, 20.0f);
        // Only `square` is selected, though both shapes share layer 1, so the check on `other`
        // shows that the palette moves shapes and not the whole layer.
        rig.doc.selection.SetSelection({square});
        rig.form.actionCut_6->trigger();
        QCOMPARE(rig.Entries(), QStringList{"Select new cut index"});
        QCOMPARE(square->layer, rig.Layer(6));
        QCOMPARE(other->layer, rig.Layer(1));
        GetUndoStack()->Undo();
        QCOMPARE(square->layer, rig.Layer(1));
    }

    void hooksWhileTheListLives()
    {
        LayerListRig rig;
        QCOMPARE(GetLayerHooks(), static_cast<LayerHooks*>(rig.list.get()));
        rig.On(2);
        rig.On(2, 20.0f);
        // A wrong count on purpose: the recount must start from zero and end at the two shapes,
        // not add to the 7.
        rig.Layer(2)->refCount = 7;
        GetLayerHooks()->RecountLayerUsage();
        QCOMPARE(rig.Layer(2)->refCount, 2);
        rig.list->RefreshCutSettingsList();
        rig.Rows()->setCurrentItem(rig.Rows()->topLevelItem(0));
        QCOMPARE(GetLayerHooks()->GetSelectedCutSetting(), rig.Layer(2));
        QVERIFY(!GetLayerHooks()->LayerIcon(3).isNull());
        // An index without a layer gives a null icon.
        QVERIFY(GetLayerHooks()->LayerIcon(40).isNull());
        // Destroying the list has to take back its registration, or the global hooks would point
        // to a dead object.
        rig.list.reset();
        QVERIFY(!GetLayerHooks());
    }
};

QTEST_MAIN(TestLayerList)
#include "tst_layerlist.moc"
