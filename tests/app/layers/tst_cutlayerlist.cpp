// The main window's cut-layer list: the palette actions, the rows and their
// cells over different drivers, the edits made through the list (each an
// undo step of its own name), putting shapes on a palette layer, and the
// quick settings panel under the list.

#include "app/device/DeviceController.h"
#include "support/BoxRecorder.h"
#include "support/CutListFixtures.h"

#include "app/jobroad/JobRoad.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/SelectionBlocks.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/LayerPalette.h"
#include "widgets/LayerSwatches.h"
#include "widgets/QNumEntry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

#include <limits>

namespace
{
// The menu's entries in order with separators as "-", so a comparison covers the grouping as well
// as the texts.
QStringList ActionTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Needs the exact text and gives nullptr if no entry has it. Used as the answer of a menu runner,
// nullptr means that nothing was chosen.
QAction* ActionByText(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The layer's first sub-layer, by reference, so tests can write through it. The list must not be
// empty, and the reference must not be kept over an append, which may move the elements.
CutSubLayer& First(CutSetting* s)
{
    return s->SubLayers().first();
}

// Three sub-layers: Line, Fill named "Outline", Offset Fill.
void MakeThreeSubLayers(CutSetting* layer)
{
    // Two sub-layers are appended to what is there, so the count of three holds for a layer that
    // starts with one.
    QList<CutSubLayer>& subs = layer->SubLayers();
    subs.first().type = CutType_Line;
    CutSubLayer fill;
    fill.type = CutType_Fill;
    fill.subname = QStringLiteral("Outline");
    CutSubLayer offset;
    offset.type = CutType_OffsetFill;
    // Output is off for this one alone; quickTabs expects its tab in red for that reason.
    offset.suboutput = false;
    subs.append(fill);
    subs.append(offset);
}
} // namespace

// Each test builds its own ListRig, puts shapes on layers with On or BitmapOn, calls Rebuild to
// fill the list and then works the window's real widgets and slots. Entries() gives the names of
// the undo steps with the newest first, so value(0) is the latest edit.
class TestCutLayerList : public QObject
{
    Q_OBJECT

private slots:
    // The units and the cut library are globals that a rig does not take with it. Left at mm/min,
    // a speed of 10 would read 600 in the next test. Runs after failed tests too.
    void cleanup()
    {
        GetAppGlobals().units.SetUnits(0);
        CutLibrary::Current().Clear();
    }

    // --- the palette and the layer set ---

    void paletteActions()
    {
        // An action's place in the palette is its layer index: 0 to 29 for the cut layers, then 30
        // and 31 for the tool layers T1 and T2. The same order is checked on the tool bar and in
        // the list held by the code.
        ListRig rig;
        QStringList expected;
        for (int i = 0; i < 30; ++i)
            expected.append(QStringLiteral("actionCut_%1").arg(i));
        expected << "actionToolCut_1"
                 << "actionToolCut_2";
        QStringList onBar;
        // The bar has separators between its groups; they carry no layer and are left out of the
        // count.
        for (QAction* action : rig.window->ui->tbCutPalette->actions())
            if (!action->isSeparator())
                onBar.append(action->objectName());
        QCOMPARE(onBar, expected);
        QStringList held;
        for (QAction* action : rig.window->layerList().paletteActions)
            held.append(action->objectName());
        QCOMPARE(held, expected);
        QVERIFY(rig.window->layerList().paletteActions.at(30)->iconText().startsWith(QLatin1Char('T')));
        QVERIFY(rig.window->layerList().paletteActions.at(31)->iconText().startsWith(QLatin1Char('T')));
        QVERIFY(!rig.window->layerList().paletteActions.at(29)->iconText().startsWith(QLatin1Char('T')));
        // The palette icon is the 128 x 128 picture in the layer's colour.
        const QImage icon = rig.window->layerList().paletteActions.at(3)->icon().pixmap(128, 128).toImage();
        QCOMPARE(icon.pixelColor(2, 2), QColor(0x00, 0xE0, 0x00));
        // Seven columns with their headers.
        QCOMPARE(rig.List()->columnCount(), 7);
        // The other tests address cells by these numbers: 2 for the mode, 3 for speed and power, 4
        // for output, 5 for show and 6 for air.
        const QStringList headers{" # ", "Layer", "Mode", "Spd/Pwr", "Output", "Show", "Air"};
        for (int c = 0; c < 7; ++c)
            QCOMPARE(rig.List()->headerItem()->text(c), headers.at(c));
    }

    void paletteFileOnStart()
    {
        WindowSandbox sandbox;
        QFile file(sandbox.Path("palette.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One usable colour and two entries that are none, a number and a text. The file has to be
        // complete before the window is made, since the palette is read while the window starts.
        file.write(R"(["ff0000", 5, "zz"])");
        file.close();
        auto window = std::make_unique<MainWindow>();
        QCOMPARE(GetLayerColor(0)->color, QColor(0xFF, 0x00, 0x00));
        // A bad entry does not shift or drop the others: layers 1 and 2 have their own colours and
        // entry 0 still counts.
        QCOMPARE(GetLayerColor(1)->color, QColor(0x00, 0x00, 0xFF));
        QCOMPARE(GetLayerColor(2)->color, QColor(0xFF, 0x00, 0x00));
        // Layers 0 and 2 are now both pure red. Of two equal matches the lower index is given.
        QCOMPARE(FindNearestPaletteIndex(QColor(0xFF, 0, 0), false), 0);
        window.reset();
    }

    // --- rows ---

    void emptyList()
    {
        // A rebuild without shapes must still run to its end: it sends the library reload event,
        // selects nothing and shuts the settings panel.
        ListRig rig;
        EventCounter events(rig.window);
        rig.Rebuild();
        QCOMPARE(rig.Rows(), 0);
        QVERIFY(events.Count(LaserEvent_MaterialLibraryReload) >= 1);
        QVERIFY(!rig.window->layerList().GetSelectedCutSetting());
        QVERIFY(!rig.window->ui->gbCutInfoBox->isEnabled());
        // isHidden() tells what the code asked for. isVisible() would be false here in any case,
        // because this test does not show the window.
        QVERIFY(rig.window->ui->tabCuts->isHidden());
    }

    // Unplaced layers go after the placed ones, in collection order; of
    // two equal priorities the later collected goes last; then 0 .. n-1.
    void priorities()
    {
        ListRig rig;
        for (int index : {3, 5, 7, 9})
            rig.On(index);
        rig.BitmapOn(2);
        rig.Layer(3)->priority = 0;
        rig.Layer(5)->priority = 0;
        rig.Layer(7)->priority = -1;
        rig.Layer(9)->priority = 4;
        // The image settings of index 2 are an object apart from the vector layer of that index,
        // with a priority of their own.
        GetCutSetting(2, true)->priority = -1;
        // Has to be announced before the rebuild that prints it. The test also fails if the
        // message does not come, so this checks that the duplicate was noticed.
        QTest::ignoreMessage(QtDebugMsg, "Found two cut settings with same priority");
        rig.Rebuild();
        // Collected: C03 C05 C07 C09 then the image C02. Highest 4: C07 5,
        // image 6; the duplicate C05 becomes 7.
        QCOMPARE(rig.RowNames(), (QStringList{"C03", "C09", "C07", "C02", "C05"}));
        // The sorted priorities 0, 4, 5, 6, 7 have gaps; after the rebuild each layer's priority
        // is its row number, 0 to 4.
        for (int r = 0; r < rig.Rows(); ++r)
            QCOMPARE(rig.RowLayer(r)->priority, r);
        QCOMPARE(rig.Row(3)->text(2), QStringLiteral("Image"));
        QCOMPARE(rig.Row(3)->toolTip(0), QStringLiteral("C02"));
        QCOMPARE(rig.Row(1)->toolTip(0), QStringLiteral("C09"));
    }

    // The rows vary what decides the text: the driver and its number of lasers, the units, which
    // laser is on and whether the controller's defaults are used.
    void speedPowerText_data()
    {
        QTest::addColumn<QString>("driver"); // "" none, else name
        QTest::addColumn<int>("lasers");
        QTest::addColumn<int>("system");
        QTest::addColumn<float>("speed");
        QTest::addColumn<float>("power");
        QTest::addColumn<bool>("laser2Only");
        QTest::addColumn<bool>("defaults");
        QTest::addColumn<QString>("text");
        QTest::newRow("5 mm/s, 12 %") << "" << 1 << 0 << 5.0f << 12.0f << false << false << "5.0 / 12";
        // 10 mm/s times 60 is 600 mm/min. The power has no unit to convert and keeps its half.
        QTest::newRow("10 mm/s in mm/min, 12.5 %")
            << "GRBL" << 1 << 1 << 10.0f << 12.5f << false << false << "600 / 12.5";
        // From 20 up no decimals are shown: 20.4 gives 20. The power of 19.96 rounds up to 20.
        QTest::newRow("20.4 rounds") << "GRBL" << 1 << 0 << 20.4f << 19.96f << false << false << "20 / 20";
        // With one laser the flag for laser 2 has no effect on the text and the first power, 12,
        // is shown.
        QTest::newRow("laser 2 only, one laser")
            << "GRBL" << 1 << 0 << 15.0f << 12.0f << true << false << "15 / 12";
        // With two lasers and just the second one on, its power counts: the 33 that the test gives
        // to maxPower2.
        QTest::newRow("laser 2 only, two lasers")
            << "Ruida" << 2 << 0 << 15.0f << 12.0f << true << false << "15 / 33";
        // Dashes stand for values left to the controller. The driver has to support that, which
        // the test switches on for both.
        QTest::newRow("controller defaults")
            << "Ruida" << 2 << 0 << 15.0f << 12.0f << false << true << "--- / ---";
        // With no driver there is no controller to supply a default, so the layer's own numbers
        // are shown.
        QTest::newRow("defaults without a driver")
            << "" << 1 << 0 << 15.0f << 12.0f << false << true << "15 / 12";
    }
    void speedPowerText()
    {
        QFETCH(QString, driver);
        QFETCH(int, lasers);
        QFETCH(int, system);
        QFETCH(float, speed);
        QFETCH(float, power);
        QFETCH(bool, laser2Only);
        QFETCH(bool, defaults);
        QFETCH(QString, text);
        ListRig rig;
        // An empty name leaves the rig without a driver. Otherwise the function passed in sets up
        // the driver's abilities for this row of data.
        if (!driver.isEmpty())
            rig.UseDriver(driver,
                          [lasers](ListDriver& d)
                          {
                              d.lasers = lasers;
                              d.mask = lasers > 1 ? 3 : 1;
                              d.defaultSpeed = true;
                              d.defaultPower = true;
                          });
        GetAppGlobals().units.SetUnits(system);
        // Values are written before Rebuild, which makes the row's text from them. A later write
        // straight into the layer would not show until the next rebuild.
        CutSetting* layer = rig.Layer(4);
        CutSubLayer& f = First(layer);
        f.speed = speed;
        f.maxPower = power;
        f.maxPower2 = 33.0f;
        f.enableLaser1 = !laser2Only;
        f.enableLaser2 = laser2Only;
        f.defaultSpeed = defaults;
        f.defaultPower1 = defaults;
        rig.On(4);
        rig.Rebuild();
        QCOMPARE(rig.Rows(), 1);
        QCOMPARE(rig.Row(0)->text(3), text);
    }

    // The rows pin down the number format. Below 10 one decimal is kept, so 5 is "5.0" and 9.96 is
    // "10.0"; between 10 and 20 a decimal shows if it is not zero, so 12 is "12" and 12.5 stays;
    // from 20 on there is none.
    void decimals_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("5") << 5.0f << "5.0";
        QTest::newRow("9.96") << 9.96f << "10.0";
        QTest::newRow("12") << 12.0f << "12";
        QTest::newRow("12.5") << 12.5f << "12.5";
        // Starts below 20 but rounds to 20.0, whose zero is dropped.
        QTest::newRow("19.96") << 19.96f << "20";
        QTest::newRow("20.4") << 20.4f << "20";
    }
    void decimals()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        ListRig rig;
        // Speed and power get the same value, so one row of data checks both halves of the cell.
        First(rig.Layer(1)).speed = value;
        First(rig.Layer(1)).maxPower = value;
        rig.On(1);
        rig.Rebuild();
        QCOMPARE(rig.Row(0)->text(3), text + " / " + text);
    }

    void toolRow()
    {
        ListRig rig;
        rig.On(30);
        rig.On(1);
        rig.Rebuild();
        // The tool layer's row is looked up and not assumed; with two rows the other one is 1 - r.
        const int r = rig.RowLayer(0) == rig.Layer(30) ? 0 : 1;
        QCOMPARE(rig.Row(r)->text(2), QStringLiteral("Tool"));
        QCOMPARE(rig.Row(r)->toolTip(0), QStringLiteral("T1"));
        QVERIFY(!rig.Combo(r));
        // A tool row uses the speed and power column for its Frame box, as it has no such values
        // to show.
        CutCheckBox* frame = rig.Box(r, 3);
        QVERIFY(frame);
        QCOMPARE(frame->text(), QStringLiteral("Frame"));
        // The boxes for output and air exist in a tool row too but are hidden, so code that looks
        // them up still gets a widget.
        QVERIFY(rig.Box(r, 4)->isHidden());
        QVERIFY(rig.Box(r, 6)->isHidden());
        QVERIFY(!rig.Box(r, 5)->isHidden());
        // An ordinary row has its combo box and all four boxes.
        QVERIFY(rig.Combo(1 - r));
        QVERIFY(!rig.Box(1 - r, 4)->isHidden());
        QVERIFY(!rig.Box(1 - r, 6)->isHidden());
        // Frame is an undo step.
        frame->setChecked(!frame->isChecked());
        QCOMPARE(rig.Entries().value(0), QStringLiteral("Set cut frame flag"));
    }

    // A linked layer shows the entry's values; its mode and air are locked.
    // Titles and names with markup show literally.
    void linkedLayer()
    {
        ListRig rig;
        CutLibrary loaded;
        CutSetting entry;
        First(&entry).type = CutType_Fill;
        First(&entry).speed = 33.0f;
        First(&entry).maxPower = 44.0f;
        First(&entry).runBlower = false;
        // Title, thickness and description together are what the layer's link path names further
        // down.
        loaded.AddEntry("<b>x</b>", 3.0f, "A&B", QString(), entry, false);
        // The library has to be in place before the rebuild, which looks the linked entry up.
        CutLibrary::Current() = loaded;
        CutSetting* layer = rig.Layer(2);
        First(layer).type = CutType_Fill;
        First(layer).speed = 70.0f;
        First(layer).runBlower = true;
        // The path is title, thickness with four decimals and description, joined by slashes. It
        // must match the entry above or the row would not find its values.
        layer->LinkPath = QStringLiteral("<b>x</b>/3.0000/A&B");
        layer->name = QStringLiteral("<i>n</i>");
        rig.On(2);
        rig.Rebuild();
        rig.SelectRow(0);
        // The entry's 33 and 44 and not the layer's own speed of 70.
        QCOMPARE(rig.Row(0)->text(3), QStringLiteral("33 / 44"));
        QVERIFY(rig.Combo(0));
        // Index 1 of the mode box is Fill.
        QCOMPARE(rig.Combo(0)->currentIndex(), 1);
        QVERIFY(!rig.Combo(0)->isEnabled());
        QVERIFY(!rig.Box(0, 6)->isEnabled());
        // The layer itself has air on and the entry has it off: the entry wins as long as the link
        // holds.
        QVERIFY(!rig.Box(0, 6)->isChecked());
        // Output and show belong to the layer and not to the library entry, so they stay open to
        // edits.
        QVERIFY(rig.Box(0, 4)->isEnabled());
        QVERIFY(rig.Box(0, 5)->isEnabled());

        QLabel* label = rig.window->ui->lblLinkPath;
        // Page 1 of the stack tells about the link, page 0 holds the settings that can be edited.
        // Unlinking must bring page 0 back.
        QCOMPARE(rig.window->ui->stackCutInfo->currentIndex(), 1);
        QCOMPARE(label->text(), QStringLiteral("Linked to: <b>x</b> > 3.0000mm > A&B"));
        // Without the plain format a label guesses from the text and would draw a title with tags
        // in bold.
        QCOMPARE(label->textFormat(), Qt::PlainText);

        // The palette button's tip carries the name as text.
        rig.window->layerList().UpdatePaletteToolTip(2);
        auto* button = qobject_cast<QToolButton*>(
            rig.window->ui->tbCutPalette->widgetForAction(rig.window->layerList().paletteActions.at(2)));
        QVERIFY(button);
        // The tip is rich text, so the layer's name has to be escaped in it. The checks below want
        // the escaped form and reject the raw tag.
        QVERIFY(Qt::mightBeRichText(button->toolTip()));
        QVERIFY(button->toolTip().contains(QStringLiteral("&lt;i&gt;n&lt;/i&gt;")));
        QVERIFY(!button->toolTip().contains(QStringLiteral("<i>")));

        rig.window->layerList().on_pbUnlinkLayer_clicked();
        QCOMPARE(rig.Entries().value(0), QStringLiteral("Unlink from cut library"));
        QVERIFY(layer->LinkPath.isEmpty());
        QCOMPARE(rig.window->ui->stackCutInfo->currentIndex(), 0);
        QVERIFY(rig.window->ui->gbCutInfoBox->isEnabled());
        // Linking did not overwrite the layer's own speed; once the link is gone 70 is back in the
        // box.
        QCOMPARE(rig.window->ui->sbSpeed->value(), 70.0);
    }

    // The high/low wording needs both the driver and the model: Ruida with 6 or 7. Model 5 falls
    // outside, and model 6 on another driver does too.
    void airWording_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("tip");
        const QString highLow = QStringLiteral("Set high/low air assist for this layer");
        const QString onOff = QStringLiteral("Enable/Disable air assist for this layer");
        QTest::newRow("Ruida 6") << "Ruida" << 6 << highLow;
        QTest::newRow("Ruida 7") << "Ruida" << 7 << highLow;
        QTest::newRow("Ruida 5") << "Ruida" << 5 << onOff;
        QTest::newRow("other driver, 6") << "GRBL" << 6 << onOff;
        // Without a driver the model number is not used.
        QTest::newRow("no driver") << "" << -1 << onOff;
    }
    void airWording()
    {
        QFETCH(QString, driver);
        QFETCH(int, model);
        QFETCH(QString, tip);
        ListRig rig;
        if (!driver.isEmpty())
            rig.UseDriver(driver, [model](ListDriver& d) { d.model = model; });
        rig.On(1);
        rig.Rebuild();
        QCOMPARE(rig.Box(0, 6)->toolTip(), tip);
    }

    void galvoDevice()
    {
        ListRig rig;
        rig.On(1);
        // The gantry case comes first, so the checks after the switch show that a change of device
        // alters a list that is already built.
        rig.UseDriver("GRBL");
        QVERIFY(!rig.List()->isColumnHidden(6));
        QNumEntry* interval = rig.window->ui->sbInterval;
        QCOMPARE(interval->decimals(), 3);
        QCOMPARE(interval->minimum(), 0.01f);
        // The menu is handed to the caller, who has to delete it; the scoped pointer does so also
        // when a check fails.
        QScopedPointer<QMenu> gantryMenu(rig.window->layerList().BuildCutSettingsHeaderMenu());
        QVERIFY(ActionTexts(gantryMenu.data()).contains(QStringLiteral("Enable All Air Assist")));

        rig.UseDriver("JCZFiber", [](ListDriver& d) { d.galvo = true; });
        // The air column goes as a whole, and the header menu compared below has no air entries
        // either.
        QVERIFY(rig.List()->isColumnHidden(6));
        // The smallest interval drops from 0.01 to 0.001 and the box gets a fourth decimal along
        // with it.
        QCOMPARE(interval->decimals(), 4);
        QCOMPARE(interval->minimum(), 0.001f);
        QCOMPARE(interval->maximum(), 100.0f);
        QScopedPointer<QMenu> galvoMenu(rig.window->layerList().BuildCutSettingsHeaderMenu());
        QCOMPARE(ActionTexts(galvoMenu.data()),
                 (QStringList{"Enable All Layers", "Disable all layers", "Invert enabled layers", "-",
                              "Show all layers", "Hide all layers", "Invert visible layers", "-",
                              "Sort Cuts Last"}));
    }

    void wheelLeavesMode()
    {
        ListRig rig;
        // Thirty rows are more than the list can show at once, so it gets a scroll range to move
        // in.
        for (int i = 0; i < 30; ++i)
            rig.On(i, float(i) * 12.0f);
        // The window has to be shown for the list to be laid out; the check on the scroll bar's
        // maximum depends on that.
        QVERIFY(rig.Show());
        rig.Rebuild();
        QScrollBar* bar = rig.List()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(0);
        CutComboBox* combo = rig.Combo(0);
        QVERIFY(combo);
        const int before = rig.EntryCount();
        // As the window system delivers it: only such wheel events travel on
        // to the parent widgets.
        const QPoint at = combo->rect().center();
        // One notch of the wheel downwards, in Qt's eighths of a degree: -120.
        QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(combo, &wheel);
        // The mode box must let the wheel pass: its index, the layer's type and the undo list stay
        // as they were, while the list below scrolls.
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(First(rig.Layer(0)).type, CutType_Line);
        QCOMPARE(rig.EntryCount(), before);
        QVERIFY(bar->value() > 0);
    }

    // --- edits ---

    void upAndDown()
    {
        // Moves past either end must do nothing: the first row up, then the last row down. After
        // that a real move, C03 from row 2 to row 1.
        ListRig rig;
        for (int index : {1, 2, 3})
            rig.On(index);
        rig.Rebuild();
        rig.SelectRow(0);
        rig.window->layerList().on_pbDecPriority_clicked();
        // The move is carried out by a timer, so the test has to let time pass. Without the wait
        // the count of 0 further on would prove nothing.
        QTest::qWait(40);
        rig.SelectRow(2);
        rig.window->layerList().on_pbIncPriority_clicked();
        QTest::qWait(40);
        QCOMPARE(rig.EntryCount(), 0);
        rig.SelectRow(2);
        rig.window->layerList().on_actionMove_Selected_Layer_Up_triggered();
        QCOMPARE(rig.EntryCount(), 0); // not before its timer
        // Polls until the timer has run, and so does not depend on its exact delay.
        QTRY_COMPARE(rig.EntryCount(), 1);
        QCOMPARE(rig.Entries().value(0), QStringLiteral("Change cut priority"));
        QCOMPARE(rig.RowNames(), (QStringList{"C01", "C03", "C02"}));
        // The rebuild keeps the moved layer selected.
        QCOMPARE(rig.window->layerList().GetSelectedCutSetting(), rig.Layer(3));
    }

    void dragRow()
    {
        ListRig rig;
        for (int index : {1, 2, 3})
            rig.On(index);
        rig.Rebuild();
        rig.SelectRow(2);
        // The drop has moved the row; the list tells from and to.
        QTreeWidgetItem* third = rig.List()->takeTopLevelItem(2);
        rig.List()->insertTopLevelItem(0, third);
        // Sent by hand, as no mouse drag takes place here; the numbers are the row's old and new
        // place.
        emit rig.DragList()->itemMoved(2, 0);
        QCOMPARE(rig.Entries(), QStringList{"Change cut priority"});
        // The moved layer gets priority 0 and the two it passed go up by one each, all of it in a
        // single undo step.
        QCOMPARE(rig.Layer(3)->priority, 0);
        QCOMPARE(rig.Layer(1)->priority, 1);
        QCOMPARE(rig.Layer(2)->priority, 2);
        QCOMPARE(rig.RowNames(), (QStringList{"C03", "C01", "C02"}));
        QCOMPARE(rig.window->layerList().GetSelectedCutSetting(), rig.Layer(3));
        // The list is expected in its old order straight away, with no Rebuild called by the test.
        GetUndoStack()->Undo();
        QCOMPARE(rig.RowNames(), (QStringList{"C01", "C02", "C03"}));
    }

    void sortCutsLast()
    {
        ListRig rig;
        // Puts a line layer on the list with a given speed and a fixed power of 50, so the speed
        // alone tells these layers apart.
        auto line = [&](int index, float speed)
        {
            First(rig.Layer(index)).type = CutType_Line;
            First(rig.Layer(index)).speed = speed;
            First(rig.Layer(index)).maxPower = 50.0f;
            rig.On(index);
        };
        // T2 goes on before the rest and T1 last, yet the rebuilt list shows both at the end with
        // T1 first.
        rig.On(31);
        line(1, 100.0f);
        line(3, 10.0f);
        line(5, 0.0f);
        First(rig.Layer(2)).type = CutType_Fill;
        First(rig.Layer(2)).speed = 1.0f;
        First(rig.Layer(2)).maxPower = 100.0f;
        rig.On(2);
        rig.On(30);
        rig.Rebuild();
        QCOMPARE(rig.RowNames(), (QStringList{"C01", "C02", "C03", "C05", "T1", "T2"}));
        rig.window->layerList().on_actionSort_Cuts_Last_triggered();
        QCOMPARE(rig.Entries(), QStringList{"Sort Layer Order"});
        // The fill moves ahead of the lines though it is the slowest. The lines follow with speeds
        // 100, 10 and 0, and the tool layers keep the end.
        QCOMPARE(rig.RowNames(), (QStringList{"C02", "C01", "C03", "C05", "T1", "T2"}));
        rig.window->layerList().on_actionSort_Cuts_Last_triggered();
        // A list that is in order already gives no second undo step.
        QCOMPARE(rig.EntryCount(), 1);
        GetUndoStack()->Undo();
        QCOMPARE(rig.RowNames(), (QStringList{"C01", "C02", "C03", "C05", "T1", "T2"}));
    }

    // No speed, a negative speed or a power that is not a number must not
    // break the order std::sort relies on.
    void sortOrderIsStrictWeak()
    {
        struct Case
        {
            CutType type;
            float speed;
            float power;
        };
        // Comparisons with a not-a-number value are all false, so it can look equal to everything
        // at once and break the transitivity checked below.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const QList<Case> cases{{CutType_Line, 100, 50},  {CutType_Line, 0, 50},      {CutType_Line, -5, 50},
                                {CutType_Line, 10, nan},  {CutType_Fill, 0, 20},      {CutType_Fill, 50, 20},
                                {CutType_Image, 100, 20}, {CutType_OffsetFill, 0, 0}, {CutType_Line, 0, 0}};
        QList<CutSetting*> layers;
        for (const Case& c : cases)
        {
            // Free-standing settings, on no list and in no project; the test deletes them itself
            // at the end.
            auto* s = new CutSetting;
            First(s).type = c.type;
            First(s).speed = c.speed;
            First(s).maxPower = c.power;
            layers.append(s);
        }
        // Tries the 9 cases in each combination of three, 729 in all: no layer before itself, no
        // two before each other, and both "before" and "neither before" carried on from a, b and
        // b, c to a, c.
        for (CutSetting* a : layers)
        {
            QVERIFY(!CompareLayersForSort(a, a));
            for (CutSetting* b : layers)
            {
                QVERIFY(!(CompareLayersForSort(a, b) && CompareLayersForSort(b, a)));
                for (CutSetting* c : layers)
                {
                    if (CompareLayersForSort(a, b) && CompareLayersForSort(b, c))
                        QVERIFY(CompareLayersForSort(a, c));
                    // Incomparability is transitive too.
                    const bool ab = !CompareLayersForSort(a, b) && !CompareLayersForSort(b, a);
                    const bool bc = !CompareLayersForSort(b, c) && !CompareLayersForSort(c, b);
                    if (ab && bc)
                        QVERIFY(!CompareLayersForSort(a, c) && !CompareLayersForSort(c, a));
                }
            }
        }
        // No speed comes after every line with a speed.
        QVERIFY(CompareLayersForSort(layers.at(0), layers.at(1)));
        // A speed below zero is treated like none: -5 comes after 100, just as 0 does.
        QVERIFY(CompareLayersForSort(layers.at(0), layers.at(2)));
        QVERIFY(!CompareLayersForSort(layers.at(1), layers.at(0)));
        qDeleteAll(layers);
    }

    void rowMenus()
    {
        ListRig rig;
        rig.On(1);
        rig.On(2);
        rig.On(3);
        rig.On(30);
        // The start state is mixed on purpose of the checks: C01 is off, C02 is off and hidden,
        // C03 is on and T1 is a tool layer.
        rig.Layer(1)->doOutput = false;
        rig.Layer(2)->hide = true;
        rig.Layer(2)->doOutput = false;
        QVERIFY(rig.Show());
        rig.Rebuild();
        QScopedPointer<QMenu> off(rig.window->layerList().BuildCutSettingRowMenu(rig.Row(0)));
        QCOMPARE(ActionTexts(off.data()),
                 (QStringList{"Enable this layer", "Disable all layers but this one", "-", "Hide this layer",
                              "Hide all layers but this one", "-", "Select All Shapes in Current Layer",
                              "Flash Shapes in Current Layer"}));
        QScopedPointer<QMenu> hidden(rig.window->layerList().BuildCutSettingRowMenu(rig.Row(1)));
        QVERIFY(ActionTexts(hidden.data()).contains(QStringLiteral("Show this layer")));
        QScopedPointer<QMenu> tool(rig.window->layerList().BuildCutSettingRowMenu(rig.Row(3)));
        // A tool layer has no output to switch, so its menu starts with the entry for hiding.
        QCOMPARE(ActionTexts(tool.data()).first(), QStringLiteral("Hide this layer"));
        QVERIFY(!ActionTexts(tool.data()).contains(QStringLiteral("Disable all layers but this one")));

        // "Disable all layers but this one" on the row that is off.
        rig.window->layerList().SetLayerMenuRunner(
            [](QMenu* menu) { return ActionByText(menu, "Disable all layers but this one"); });
        // The runner set above takes the place of the open menu: it is given the menu built for
        // this row and returns the entry as if it had been clicked. The position is the middle of
        // the row, in the list's viewport.
        rig.window->layerList().on_tvCutSettings_customContextMenuRequested(
            rig.List()->visualItemRect(rig.Row(0)).center());
        QCOMPARE(rig.Entries(), QStringList{"Disable all cut layers"});
        // The chosen layer is switched on and the others off: C01 was off before, and C03 was on.
        QVERIFY(rig.Layer(1)->doOutput);
        QVERIFY(!rig.Layer(2)->doOutput);
        QVERIFY(!rig.Layer(3)->doOutput);
        QVERIFY(!rig.Layer(30)->doOutput);
        GetUndoStack()->Undo();
        // Undo gives back what each layer had, off, off and on, and does not simply reverse the
        // command.
        QVERIFY(!rig.Layer(1)->doOutput);
        QVERIFY(!rig.Layer(2)->doOutput);
        QVERIFY(rig.Layer(3)->doOutput);

        // "Hide all layers but this one" hides the tool layer too.
        rig.window->layerList().SetLayerMenuRunner(
            [](QMenu* menu) { return ActionByText(menu, "Hide all layers but this one"); });
        rig.window->layerList().on_tvCutSettings_customContextMenuRequested(
            rig.List()->visualItemRect(rig.Row(0)).center());
        // C01 is the row that was asked for and stays visible.
        QVERIFY(!rig.Layer(1)->hide);
        QVERIFY(rig.Layer(3)->hide);
        QVERIFY(rig.Layer(30)->hide);
        QCOMPARE(rig.Entries().value(0), QStringLiteral("Hide all cut layers"));
    }

    // The undo entry depends on how many layers really change: none gives no step, one gives the
    // name of the single flag, and more give the name of the command.
    void bulkActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QList<bool>>("output"); // C01, C02, C03 after the action
        QTest::addColumn<QList<bool>>("air");
        // C01 off, C02 and C03 on; air on C01 only.
        QTest::newRow("enable all: one row changes")
            << "actionEnable_all_cut_layers" << QStringList{"Set cut output flag"}
            << QList<bool>{true, true, true} << QList<bool>{true, false, false};
        // C01 is off already, so two layers change and the step takes the command's name.
        QTest::newRow("disable all") << "actionDisable_all_cut_layers"
                                     << QStringList{"Disable all cut layers"}
                                     << QList<bool>{false, false, false} << QList<bool>{true, false, false};
        QTest::newRow("invert enabled")
            << "actionInvert_enabled_cut_layers" << QStringList{"Invert enabled cut layers"}
            << QList<bool>{true, false, false} << QList<bool>{true, false, false};
        QTest::newRow("show all: nothing hidden")
            << "actionShow_all_cut_layers" << QStringList{} << QList<bool>{false, true, true}
            << QList<bool>{true, false, false};
        QTest::newRow("enable all air") << "actionEnable_all_air" << QStringList{"Enable all air assist"}
                                        << QList<bool>{false, true, true} << QList<bool>{true, true, true};
        // Only C01 has air on, so this is a change of one layer and is named after the flag.
        QTest::newRow("disable all air: one row")
            << "actionDisable_all_air" << QStringList{"Set cut run blower flag"}
            << QList<bool>{false, true, true} << QList<bool>{false, false, false};
        QTest::newRow("invert air") << "actionInvert_all_air" << QStringList{"Invert all air assist"}
                                    << QList<bool>{false, true, true} << QList<bool>{false, true, true};
    }
    void bulkActions()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, entries);
        QFETCH(QList<bool>, output);
        QFETCH(QList<bool>, air);
        ListRig rig;
        for (int index : {1, 2, 3})
        {
            rig.On(index);
            // Air is on for C01 and off for the other two, which is the start state that the data
            // rows count from.
            First(rig.Layer(index)).runBlower = index == 1;
        }
        rig.On(30);
        rig.Layer(1)->doOutput = false;
        rig.Rebuild();
        // Found by its object name and triggered like a click, so the link from the action to its
        // handler is tested too.
        QAction* chosen = rig.window->findChild<QAction*>(action);
        QVERIFY(chosen);
        chosen->trigger();
        // The complete list is compared, so a superfluous step for an unchanged layer would show.
        QCOMPARE(rig.Entries(), entries);
        for (int i = 0; i < 3; ++i)
        {
            QCOMPARE(rig.Layer(i + 1)->doOutput, output.at(i));
            QCOMPARE(First(rig.Layer(i + 1)).runBlower, air.at(i));
        }
        // The tool layer stays without output under each of these commands, the one that enables
        // all layers included.
        QVERIFY(!rig.Layer(30)->doOutput);
    }

    void cellEdits()
    {
        ListRig rig;
        rig.On(1);
        rig.Rebuild();
        // The column says Show while the layer stores hide, so clearing the box sets the flag to
        // true.
        rig.Box(0, 5)->setChecked(false);
        QCOMPARE(rig.Entries(), QStringList{"Set cut hide flag"});
        QVERIFY(rig.Layer(1)->hide);
        rig.Box(0, 4)->setChecked(false);
        QCOMPARE(rig.Entries().value(0), QStringLiteral("Set cut output flag"));
        QVERIFY(!rig.Layer(1)->doOutput);
        // Index 2 of the mode box is the offset fill, which the check on the layer's type
        // confirms.
        rig.Combo(0)->setCurrentIndex(2);
        QCOMPARE(rig.Entries().value(0), QStringLiteral("Set cut type"));
        QCOMPARE(First(rig.Layer(1)).type, CutType_OffsetFill);
        // The rebuilt row follows the layer.
        QCOMPARE(rig.Combo(0)->currentIndex(), 2);
        // The box is looked up anew: an edit rebuilds the row, so a pointer from before it must
        // not be used. The hide flag set at the start has to survive the later edits.
        QVERIFY(rig.Box(0, 5) && !rig.Box(0, 5)->isChecked());
    }

    void copyAndPaste()
    {
        ListRig rig;
        rig.On(1);
        rig.BitmapOn(1);
        First(rig.Layer(1)).speed = 77.0f;
        // The clipboard has one place for image layers and one for the others. The image place is
        // filled by hand here with a dpi of 300.
        GetSettingsClipboard(true).dpi = 300.0f;
        GetCutSetting(1, true)->dpi = 100.0f;
        rig.Rebuild();
        // Both layers have index 1, so the rows are told apart by the settings object and not by
        // name.
        const int vectorRow = rig.RowLayer(0) == rig.Layer(1) ? 0 : 1;
        rig.SelectRow(vectorRow);
        rig.window->layerList().on_pbCopyCut_clicked();
        // Copying the vector row fills the place for vector layers.
        QCOMPARE(First(&GetSettingsClipboard(false)).speed, 77.0f);
        rig.SelectRow(1 - vectorRow);
        rig.window->layerList().on_pbPasteCut_clicked();
        QCOMPARE(rig.Entries(), QStringList{"Change cut settings"});
        CutSetting* image = GetCutSetting(1, true);
        // Pasting onto the image row takes from the image place: 300 dpi arrives, and the copied
        // speed of 77 does not.
        QCOMPARE(image->dpi, 300.0f);
        QCOMPARE(First(image).type, CutType_Image);
        QVERIFY(First(image).speed != 77.0f);
        // A paste leaves the layer its own name.
        QCOMPARE(image->name, QStringLiteral("C01"));
        // A tool layer is neither copied nor pasted onto.
        rig.On(31);
        rig.Rebuild();
        for (int r = 0; r < rig.Rows(); ++r)
            if (rig.RowLayer(r) == rig.Layer(31))
                rig.SelectRow(r);
        rig.window->layerList().on_pbPasteCut_clicked();
        // Still the one step of the paste before, so nothing was pasted onto the tool layer.
        QCOMPARE(rig.EntryCount(), 1);
    }

    void deleteLayer()
    {
        ListRig rig;
        rig.On(1);
        // A second shape on the same layer: deleting the layer has to take both and leave the one
        // on C02.
        rig.On(1, 20.0f);
        rig.On(2);
        rig.Rebuild();
        rig.SelectRow(0);
        rig.window->layerList().on_pbDeleteLayer_clicked(); // asked, answered No
        QCOMPARE(rig.answers.titles, QStringList{"Delete Layer"});
        QCOMPARE(rig.EntryCount(), 0);
        // With Shift held the question is skipped; the number of recorded titles stays at 1.
        rig.keys.held = Qt::ShiftModifier;
        rig.window->layerList().on_pbDeleteLayer_clicked();
        QCOMPARE(rig.answers.titles.size(), 1);
        QCOMPARE(rig.Entries(), QStringList{"Delete Layer"});
        // Three shapes before, one after.
        QCOMPARE(rig.TopLevel().size(), 1);
        rig.Rebuild();
        QCOMPARE(rig.RowNames(), QStringList{"C02"});
    }

    void shiftClicks()
    {
        ListRig rig;
        PathShape* a = rig.On(1);
        rig.On(2);
        PathShape* b = rig.On(1, 30.0f);
        QVERIFY(rig.Show());
        rig.Rebuild();
        rig.SelectRow(1);
        EventCounter events(rig.window);
        // A plain click must not ask for the layer's shapes to be selected, so the event count
        // stays at 0.
        rig.window->layerList().on_tvCutSettings_itemClicked(rig.Row(0), 0);
        QCOMPARE(events.Count(LaserEvent_SelectLayerShapes), 0);
        rig.SelectRow(0);
        rig.keys.held = Qt::ShiftModifier;
        rig.window->layerList().on_tvCutSettings_itemClicked(rig.Row(0), 0);
        QCOMPARE(events.Count(LaserEvent_SelectLayerShapes), 1);
        // Both shapes of C01 and not the one of C02 that was added between them.
        QCOMPARE(rig.Selected(), (QList<Shape*>{a, b}));

        // Shift with the right button flashes the selected layer, no menu.
        int menus = 0;
        rig.window->layerList().SetLayerMenuRunner(
            [&menus](QMenu*)
            {
                ++menus;
                return nullptr;
            });
        // Row 0 is selected and the click falls on row 1. The layer that flashes is the selected
        // one, C01, and not the one under the pointer.
        rig.SelectRow(0);
        rig.window->layerList().on_tvCutSettings_customContextMenuRequested(
            rig.List()->visualItemRect(rig.Row(1)).center());
        QCOMPARE(menus, 0);
        QCOMPARE(rig.window->ui->ewEdit->FlashLayer(), rig.Layer(1));
        // The same click without Shift opens the menu, which shows that Shift alone made the
        // difference.
        rig.keys.held = Qt::NoModifier;
        rig.window->layerList().on_tvCutSettings_customContextMenuRequested(
            rig.List()->visualItemRect(rig.Row(1)).center());
        QCOMPARE(menus, 1);
    }

    void headerMenu()
    {
        ListRig rig;
        int menus = 0;
        rig.window->layerList().SetLayerMenuRunner(
            [&menus](QMenu*)
            {
                ++menus;
                return nullptr;
            });
        rig.window->layerList().cutSettingsHeader_customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(menus, 0);
        // With no rows there is no header menu: the builder returns null and the runner is not
        // called. One layer is enough to get it.
        QVERIFY(!rig.window->layerList().BuildCutSettingsHeaderMenu());
        rig.On(1);
        rig.Rebuild();
        rig.window->layerList().cutSettingsHeader_customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(menus, 1);
    }

    void followsShapeSelection()
    {
        ListRig rig;
        PathShape* a = rig.On(1);
        PathShape* b = rig.On(2);
        PathShape* c = rig.On(2, 30.0f);
        rig.Rebuild();
        rig.SelectRow(0);
        // Both shapes are on C02, so the list moves there from C01.
        rig.Select({b, c});
        QCOMPARE(rig.window->layerList().GetSelectedCutSetting(), rig.Layer(2));
        rig.Select({a, b}); // mixed: the list stays
        QCOMPARE(rig.window->layerList().GetSelectedCutSetting(), rig.Layer(2));
        // A group counts by what it contains: its one shape on C01 brings the list back to that
        // layer.
        GroupShape* group = rig.Group({a});
        rig.Select({group});
        QCOMPARE(rig.window->layerList().GetSelectedCutSetting(), rig.Layer(1));
    }

    // A selection of tens of thousands of shapes follows the same rules:
    // one layer is selected; another layer, a mixed group or a shape without
    // a layer after the first layer leaves the list as it was; a shape
    // without a layer before the first layer is passed over.
    void followsABigSelection_data()
    {
        // The text is taken apart by the test: its start says what is put into the selection and
        // its end where. A new row has to follow that pattern.
        QTest::addColumn<QString>("change");
        // The index of the layer selected afterwards. The list starts on layer 1, so 2 means that
        // it followed the selection and 1 that it stayed.
        QTest::addColumn<int>("selected");
        QTest::newRow("one layer") << "" << 2;
        QTest::newRow("another layer last") << "other last" << 1;
        QTest::newRow("another layer in the middle") << "other middle" << 1;
        QTest::newRow("no layer first") << "bare first" << 2;
        QTest::newRow("no layer last") << "bare last" << 1;
        QTest::newRow("no layer in the middle") << "bare middle" << 1;
        QTest::newRow("a group of the layer first") << "group first" << 2;
        QTest::newRow("a mixed group in the middle") << "mixed middle" << 1;
        QTest::newRow("a group of another layer last") << "other group last" << 1;
        QTest::newRow("a group of the layer first, no layer in the middle") << "group first, bare" << 1;
        QTest::newRow("another layer at a block's start") << "other block" << 1;
        QTest::newRow("no layer at a block's start") << "bare block" << 1;
    }

    void followsABigSelection()
    {
        QFETCH(QString, change);
        QFETCH(int, selected);
        ListRig rig;
        // Enough shapes for a selection as large as the comment above speaks of. Nearly all are on
        // layer 2, so a single odd one among 70000 has to be found.
        constexpr int n = 70000;
        QList<Shape*> shapes;
        shapes.reserve(n + 1);
        for (int i = 0; i < n; ++i)
            shapes.append(rig.On(2, float(i % 300)));
        rig.On(1);
        rig.Rebuild();
        rig.SelectRow(0);
        QCOMPARE(rig.window->layerList().GetSelectedCutSetting(), rig.Layer(1));
        // Searched in one walk, then in blocks of this many side by side.
        constexpr qsizetype block = 97;
        // The places are index 0, index 69999, index 485 as the first shape of the sixth block of
        // 97, and index 35017 for the middle.
        const qsizetype at = change.contains(QLatin1String("first"))   ? 0
                             : change.endsWith(QLatin1String("last"))  ? n - 1
                             : change.endsWith(QLatin1String("block")) ? block * 5
                                                                       : n / 2 + 17;
        // The layers keep their counts.
        auto move = [](Shape* shape, CutSetting* layer)
        {
            // The old layer has to be counted down before the pointer changes and the new one
            // counted up after, because the count goes to the layer the shape has at that moment.
            shape->UpdateLayerRefs(-1);
            shape->layer = layer;
            shape->UpdateLayerRefs(+1);
        };
        // Tested ahead of the plain "other", which is a prefix of it and would take this case as
        // well.
        if (change.startsWith(QLatin1String("other group")))
            shapes[at] = rig.Group({rig.On(1, 50.0f)});
        else if (change.startsWith(QLatin1String("other")))
            move(shapes[at], rig.Layer(1));
        else if (change.startsWith(QLatin1String("bare")))
            move(shapes[at], nullptr);
        else if (change.startsWith(QLatin1String("group")))
            shapes[at] = rig.Group({rig.On(2, 60.0f)});
        else if (change.startsWith(QLatin1String("mixed")))
            shapes[at] = rig.Group({rig.On(1, 70.0f), rig.On(2, 80.0f)});
        // A second change in the same selection: the group at index 0 sets layer 2, then the shape
        // at index 35000 has no layer, and the list must stay on layer 1.
        if (change.endsWith(QLatin1String(", bare")))
            move(shapes[n / 2], nullptr);
        rig.Select(shapes);
        QCOMPARE(rig.window->layerList().GetSelectedCutSetting(), rig.Layer(selected));
        // Back to the start state, so the second search cannot pass on the result of the first.
        rig.Select({});
        rig.SelectRow(0);
        QCOMPARE(rig.window->layerList().GetSelectedCutSetting(), rig.Layer(1));
        // Makes the search work in blocks of 97 from the smallest selection on, so that block
        // edges fall at known places.
        SetSpreadSelection(1, block);
        rig.Select(shapes);
        // Put back before the comparison, because a failed comparison leaves the function and the
        // setting would stay for the tests that follow.
        SetSpreadSelection(kSpreadSelectionFrom, kSelectionBlockShapes);
        QCOMPARE(rig.window->layerList().GetSelectedCutSetting(), rig.Layer(selected));
        rig.Select({});
    }

    // --- palette assignment ---

    void paletteNothingSelected()
    {
        ListRig rig;
        // Makes layer 4 the current one without an undo step, as the list of entries below shows.
        rig.window->layerList().SetCheckedToolAction(4);
        const int before = GetCurrentLayerIndex();
        // With no shape selected a palette click just changes the current layer, yet that is a
        // step which can be undone.
        rig.window->ui->actionCut_7->trigger();
        QCOMPARE(rig.Entries(), QStringList{"Select new cut index"});
        QCOMPARE(GetCurrentLayerIndex(), 7);
        QCOMPARE(rig.CheckedPalette(), QStringList{"actionCut_7"});
        GetUndoStack()->Undo();
        QCOMPARE(GetCurrentLayerIndex(), before);
        // The checked button has to follow the undo as well and not stay on layer 7.
        QCOMPARE(rig.CheckedPalette(), rig.CurrentPalette());
        // The current action again: it stays checked.
        rig.window->ui->actionCut_4->trigger();
        // Triggering a checkable action that is on switches it off, so the list has to check it
        // again for the current layer.
        QCOMPARE(rig.CheckedPalette(), QStringList{"actionCut_4"});
    }

    void paletteMovesShapes()
    {
        ListRig rig;
        PathShape* a = rig.On(1);
        PathShape* b = rig.On(1, 20.0f);
        PathShape* locked = rig.On(1, 40.0f);
        locked->SetFlag(Shape::Locked, true);
        rig.Rebuild();
        rig.Select({a, b});
        // Moves both shapes, and the list goes along to the row of their new layer.
        rig.window->ui->actionCut_9->trigger();
        QCOMPARE(a->layer, rig.Layer(9));
        QCOMPARE(b->layer, rig.Layer(9));
        QCOMPARE(rig.window->layerList().GetSelectedCutSetting(), rig.Layer(9));
        QCOMPARE(rig.CheckedPalette(), QStringList{"actionCut_9"});
        // A locked shape stays; its layer only becomes current.
        rig.Select({locked});
        rig.window->ui->actionCut_5->trigger();
        // The locked shape keeps layer 1 although the palette goes to 5: the two no longer match,
        // and that is intended.
        QCOMPARE(locked->layer, rig.Layer(1));
        QCOMPARE(GetCurrentLayerIndex(), 5);
        QCOMPARE(rig.CheckedPalette(), QStringList{"actionCut_5"});
    }

    void bitmapToToolLayer()
    {
        ListRig rig;
        rig.window->layerList().SetCheckedToolAction(2);
        PathShape* square = rig.On(1);
        BitmapShape* bitmap = rig.BitmapOn(1);
        rig.Select({square, bitmap});
        rig.window->ui->actionToolCut_1->trigger();
        // One picture in the selection stops the change for the whole of it: the square stays on
        // layer 1 too, and no step is made.
        QCOMPARE(rig.EntryCount(), 0);
        QCOMPARE(square->layer, rig.Layer(1));
        QCOMPARE(GetCurrentLayerIndex(), 2);
        // The click had already checked the tool button, so a refused change must set the check
        // back to the current layer.
        QCOMPARE(rig.CheckedPalette(), QStringList{"actionCut_2"});
    }

    void manualTabsToToolLayer()
    {
        ListRig rig;
        rig.window->layerList().SetCheckedToolAction(1);
        // The tab setting exists on the sub-layer and on the layer; both are switched on so that
        // the shapes' own tabs count.
        First(rig.Layer(1)).tabsEnabled = true;
        rig.Layer(1)->tabsEnabled = true;
        PathShape* a = rig.On(1);
        PathShape* b = rig.On(1, 20.0f);
        a->SetTabs({Point2(5.0f, 0.0f)}, true);
        b->SetTabs({Point2(25.0f, 0.0f)}, true);
        rig.Select({a, b});
        // The answers are used up in order: yes for the first shape, no for the second. That one
        // no cancels the change for both, so the questions have to come before the first shape is
        // moved.
        rig.answers.answers = {true, false};
        rig.window->ui->actionToolCut_2->trigger();
        QCOMPARE(rig.answers.titles, (QStringList{"Switch to Tool layer", "Switch to Tool layer"}));
        QCOMPARE(rig.EntryCount(), 0);
        QCOMPARE(a->layer, rig.Layer(1));
        QCOMPARE(b->layer, rig.Layer(1));
        QCOMPARE(rig.CheckedPalette(), QStringList{"actionCut_1"});
        rig.answers.answers = {true, true};
        rig.window->ui->actionToolCut_2->trigger();
        // Both questions answered with yes: now the shapes go to layer 31, which is T2.
        QCOMPARE(a->layer, rig.Layer(31));
        QCOMPARE(rig.CheckedPalette(), QStringList{"actionToolCut_2"});
    }

    void manualTabsToAutomatic_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void manualTabsToAutomatic()
    {
        QFETCH(bool, yes);
        ListRig rig;
        rig.window->layerList().SetCheckedToolAction(1);
        // The target layer places its tabs automatically, so tabs set by hand would be lost there.
        // That is what the question is about.
        rig.Layer(4)->manualTabs = false;
        First(rig.Layer(1)).tabsEnabled = true;
        rig.Layer(1)->tabsEnabled = true;
        PathShape* a = rig.On(1);
        PathShape* b = rig.On(1, 20.0f);
        // A shape without tabs among the two that have some; it needs no backup but must move
        // along with them.
        PathShape* plain = rig.On(1, 40.0f);
        a->SetTabs({Point2(5.0f, 0.0f)}, true);
        b->SetTabs({Point2(25.0f, 0.0f)}, true);
        rig.Select({a, b, plain});
        rig.answers.answers = {yes};
        rig.window->ui->actionCut_4->trigger();
        // Asked once for the whole selection, although two shapes have tabs.
        QCOMPARE(rig.answers.titles, QStringList{"Switch to Automatic Tabs"});
        if (!yes)
        {
            // A no leaves everything as it was, the checked palette button included.
            QCOMPARE(rig.EntryCount(), 0);
            QCOMPARE(a->layer, rig.Layer(1));
            QCOMPARE(rig.CheckedPalette(), QStringList{"actionCut_1"});
            return;
        }
        QCOMPARE(rig.Entries(), QStringList{"Select new cut index"});
        auto* group = dynamic_cast<UndoGroup*>(ListRig::Newest());
        QVERIFY(group);
        // Three children for three shapes: a tab backup for each of the two with tabs, and one
        // layer change for the whole selection.
        QCOMPARE(group->ChildCount(), 3);
        // The backup has to come first in the group, while the tabs are still there to be saved.
        QCOMPARE(group->OldestChild()->GetName(), QStringLiteral("Backup tab state"));
        QCOMPARE(group->NewestChild()->GetName(), QStringLiteral("Select new cut index"));
        QCOMPARE(a->layer, rig.Layer(4));
        QCOMPARE(plain->layer, rig.Layer(4));
        QCOMPARE(rig.CheckedPalette(), QStringList{"actionCut_4"});
        GetUndoStack()->Undo();
        QCOMPARE(a->layer, rig.Layer(1));
        QCOMPARE(plain->layer, rig.Layer(1));
        // The tab set by hand is back along with the layer.
        QCOMPARE(a->CollectTabs(true, false).size(), 1);
        QCOMPARE(rig.CheckedPalette(), QStringList{"actionCut_1"});
    }

    void manualTabsTarget()
    {
        ListRig rig;
        // The target keeps tabs set by hand, so there is nothing to ask and nothing to back up.
        // The change is then a plain step and not a group.
        rig.Layer(4)->manualTabs = true;
        First(rig.Layer(1)).tabsEnabled = true;
        rig.Layer(1)->tabsEnabled = true;
        PathShape* a = rig.On(1);
        a->SetTabs({Point2(5.0f, 0.0f)}, true);
        rig.Select({a});
        rig.window->ui->actionCut_4->trigger();
        QVERIFY(rig.answers.titles.isEmpty());
        QCOMPARE(rig.Entries(), QStringList{"Select new cut index"});
        QVERIFY(!dynamic_cast<UndoGroup*>(ListRig::Newest()));
    }

    // --- the quick settings panel ---

    void quickTabs()
    {
        ListRig rig;
        MakeThreeSubLayers(rig.Layer(1));
        rig.On(1);
        rig.BitmapOn(2);
        rig.Rebuild();
        const int vectorRow = rig.RowLayer(0) == rig.Layer(1) ? 0 : 1;
        rig.SelectRow(vectorRow);
        QTabBar* tabs = rig.window->ui->tabCuts;
        QVERIFY(!tabs->isHidden());
        QCOMPARE(tabs->count(), 3);
        // A tab shows its number from 1 on and then the sub-layer's own name, or its type if it
        // has no name: the second is a fill but reads "2 Outline".
        QCOMPARE(tabs->tabText(0), QStringLiteral("1 Line"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("2 Outline"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("3 Offset Fill"));
        // Red marks the sub-layer whose output is off.
        QCOMPARE(tabs->tabTextColor(2), QColor(Qt::red));
        QVERIFY(tabs->tabTextColor(0) != QColor(Qt::red));
        // With several sub-layers no single mode fits the cell.
        QCOMPARE(rig.Row(vectorRow)->text(2), QStringLiteral("Multi"));

        // Tab 3 dragged first: one step, the sub-layers follow.
        tabs->moveTab(2, 0);
        QCOMPARE(rig.Entries(), QStringList{"Change cut settings"});
        const QList<CutSubLayer>& subs = rig.Layer(1)->SubLayersConst();
        // Line, Outline, Offset Fill has become Offset Fill, Line, Outline: the dragged one is
        // inserted in front and the others keep their order.
        QCOMPARE(subs.at(0).type, CutType_OffsetFill);
        QCOMPARE(subs.at(1).type, CutType_Line);
        QCOMPARE(subs.at(2).subname, QStringLiteral("Outline"));
        GetUndoStack()->Undo();
        QCOMPARE(rig.Layer(1)->SubLayersConst().at(0).type, CutType_Line);

        rig.SelectRow(1 - vectorRow);
        // The image layer in the other row has no tabs to show, so the bar has to go when the
        // selection changes.
        QVERIFY(tabs->isHidden());
    }

    void toolLayerPanel()
    {
        ListRig rig;
        rig.On(30);
        rig.Rebuild();
        rig.SelectRow(0);
        QVERIFY(!rig.window->ui->gbCutInfoBox->isEnabled());
        // The panel is disabled for a tool layer, but its colour field still shows the colour of
        // T1.
        QCOMPARE(rig.window->ui->lblCutColor->styleSheet(),
                 QStringLiteral("QLabel { background-color : #f36926; }"));
    }

    void powerEdits()
    {
        ListRig rig;
        First(rig.Layer(1)).minPower = 10.0f;
        First(rig.Layer(1)).maxPower = 50.0f;
        rig.On(1);
        rig.Rebuild();
        rig.SelectRow(0);
        QDoubleSpinBox* minBox = rig.window->ui->sbMinPower;
        QDoubleSpinBox* maxBox = rig.window->ui->sbMaxPower;
        QCOMPARE(minBox->value(), 10.0);
        QCOMPARE(maxBox->value(), 50.0);
        minBox->setValue(80.0);
        // Sent by hand: setValue() on a spin box does not report that editing is finished, as
        // leaving the box would.
        emit minBox->editingFinished();
        // Min power may not be above max power. Setting 80 over a maximum of 50 makes a step for
        // the minimum and another that lifts the maximum to 80.
        QCOMPARE(rig.Entries(), (QStringList{"Set cut max power", "Set cut min power"}));
        QCOMPARE(First(rig.Layer(1)).maxPower, 80.0f);
        QCOMPARE(First(rig.Layer(1)).minPower, 80.0f);
        maxBox->setValue(30.0);
        emit maxBox->editingFinished();
        // The same rule from the other side: a maximum of 30 pulls the minimum of 80 down, again
        // with two steps, which makes four.
        QCOMPARE(First(rig.Layer(1)).minPower, 30.0f);
        QCOMPARE(rig.EntryCount(), 4);
    }

    void speedEdits()
    {
        ListRig rig;
        GetAppGlobals().units.SetUnits(1); // mm/min
        rig.On(1);
        rig.Rebuild();
        rig.SelectRow(0);
        QDoubleSpinBox* speed = rig.window->ui->sbSpeed;
        speed->setValue(600.0);
        speed->setValue(660.0);
        // Each change of value is a step of its own at once; the two are not merged into one.
        QCOMPARE(rig.Entries(), (QStringList{"Set cut speed", "Set cut speed"}));
        // The layer stores mm/s whatever the units: 660 mm/min divided by 60 is 11.
        QCOMPARE(First(rig.Layer(1)).speed, 11.0f);
        emit speed->editingFinished(); // no change, no step
        QCOMPARE(rig.EntryCount(), 2);
        // The row in the list was brought up to date by the edit itself and shows the display
        // units.
        QCOMPARE(rig.Row(0)->text(3).section(" / ", 0, 0), QStringLiteral("660"));
    }

    void intervalEdits()
    {
        ListRig rig;
        CutSetting* image = GetCutSetting(3, true);
        // The two values of an image layer belong together: 25.4 divided by 0.2 is 127 dpi.
        First(image).interval = 0.2f;
        image->dpi = 127.0f;
        rig.BitmapOn(3);
        First(rig.Layer(1)).type = CutType_Fill;
        First(rig.Layer(1)).interval = 0.2f;
        rig.On(1);
        rig.Rebuild();
        QNumEntry* interval = rig.window->ui->sbInterval;
        // Both rows get the same edit, so it does not matter which of them is the image.
        for (int r = 0; r < 2; ++r)
        {
            rig.SelectRow(r);
            interval->setValue(0.1f);
            rig.window->layerList().on_sbInterval_editingFinished();
        }
        // One step for each layer, although the image layer has two values changed.
        QCOMPARE(rig.Entries().size(), 2);
        QVERIFY(rig.Entries().contains(QStringLiteral("Set scan interval")));
        QCOMPARE(First(image).interval, 0.1f);
        // The dpi has followed the interval: 25.4 divided by 0.1 is 254. The fill layer has just
        // its interval changed.
        QCOMPARE(image->dpi, 254.0f);
        QCOMPARE(First(rig.Layer(1)).interval, 0.1f);
        // The image layer's step is a group of two.
        GetUndoStack()->Undo();
        GetUndoStack()->Undo();
        QCOMPARE(image->dpi, 127.0f);
        QCOMPARE(First(image).interval, 0.2f);
    }

    void lineLayerInterval()
    {
        ListRig rig;
        rig.On(1);
        rig.Rebuild();
        rig.SelectRow(0);
        // A line layer scans no area, so an interval has no meaning for it and the box and its
        // label are disabled.
        QVERIFY(!rig.window->ui->sbInterval->isEnabled());
        QVERIFY(!rig.window->ui->lblInterval->isEnabled());
    }

    void galvoSpeedLimit()
    {
        ListRig rig;
        rig.UseDriver(
            "JCZFiber", [](ListDriver& d) { d.galvo = true; },
            [](DeviceRecord& device) { device.SetSettingFloat(QLatin1StringView("MaxSpeed"), 5000.0f); });
        First(rig.Layer(1)).speed = 8000.0f;
        First(rig.Layer(1)).frequency = 20000;
        rig.On(1);
        rig.Rebuild();
        rig.SelectRow(0);
        // The box can show no more than the device's limit, while the layer keeps its 8000. Merely
        // selecting the row must not edit it.
        QCOMPARE(rig.window->ui->sbSpeed->value(), 5000.0);
        QCOMPARE(First(rig.Layer(1)).speed, 8000.0f);
        QCOMPARE(rig.EntryCount(), 0);
        // Leaving the box takes over what it shows, and this does make a step.
        emit rig.window->ui->sbSpeed->editingFinished();
        QCOMPARE(First(rig.Layer(1)).speed, 5000.0f);
        QCOMPARE(rig.Entries(), QStringList{"Set cut speed"});

        rig.window->ui->sbFrequency->setValue(30.5);
        // The box counts in thousands: 30.5 is stored as 30500.
        QCOMPARE(First(rig.Layer(1)).frequency, 30500);
        QCOMPARE(rig.Entries().value(0), QStringLiteral("Set Frequency"));
    }

    void onlyOneLaser()
    {
        ListRig rig;
        rig.UseDriver(
            "Ruida",
            [](ListDriver& d)
            {
                d.lasers = 2;
                d.mask = 3;
            },
            [](DeviceRecord& device)
            { device.SetSettingBool(QLatin1StringView("Laser2_OnlyOneAtOnce"), true); });
        First(rig.Layer(1)).enableLaser1 = true;
        First(rig.Layer(1)).enableLaser2 = false;
        First(rig.Layer(1)).maxPower2 = 66.0f;
        rig.On(1);
        rig.Rebuild();
        rig.SelectRow(0);
        rig.window->ui->rbLaser2->setChecked(true);
        // Called by hand, since setChecked() does not send the clicked signal.
        rig.window->layerList().on_rbLaser2_clicked(true);
        // Choosing laser 2 changes what the panel shows, its power of 66 and its unchecked enable
        // box, but not the layer: there is no step yet.
        QCOMPARE(rig.window->ui->sbMaxPower->value(), 66.0);
        QVERIFY(!rig.window->ui->cbLaserEnabled->isChecked());
        QCOMPARE(rig.EntryCount(), 0);
        rig.window->ui->cbLaserEnabled->setChecked(true);
        // Both flags change in one step, so one undo is enough to bring laser 1 back and take
        // laser 2 away.
        QCOMPARE(rig.EntryCount(), 1);
        QVERIFY(First(rig.Layer(1)).enableLaser2);
        QVERIFY(!First(rig.Layer(1)).enableLaser1);
        GetUndoStack()->Undo();
        QVERIFY(!First(rig.Layer(1)).enableLaser2);
        QVERIFY(First(rig.Layer(1)).enableLaser1);
    }

    void heights()
    {
        ListRig rig;
        rig.window->ui->sbMaterialHeight->setValue(5.0);
        // The material height belongs to the document, so changing it can be undone.
        QCOMPARE(rig.Entries(), QStringList{"Set Material Height"});
        QCOMPARE(rig.project->materialHeight, 5.0f);
        rig.window->ui->sbSupportHeight->setValue(20.0);
        // The support height is a preference of the program: it is stored, but the count of steps
        // stays at 1.
        QCOMPARE(rig.EntryCount(), 1);
        QCOMPARE(GetAppPrefs()->GetSupportHeight(), 20.0f);
    }

    // -- head-camera wizards: the window's height boxes and layer swatches --
    // The stored support height and the document's material height, shown
    // in display units (inches here), without an edit step.
    void updateHeightBoxesShowsStoredHeights()
    {
        ListRig rig;
        // Inches. The heights are stored in millimetres, so 12.7 has to appear as 0.5 and 25.4 as
        // 1.0.
        GetAppGlobals().units.SetUnits(2);
        GetAppPrefs()->SetSupportHeight(12.7f);
        rig.project->materialHeight = 25.4f;
        rig.window->jobRoad().UpdateHeightBoxes();
        // Compared with a tolerance, because the stored values are floats and the box rounds to
        // its own decimals.
        QVERIFY(std::abs(rig.window->ui->sbSupportHeight->value() - 0.5) < 1e-6);
        QVERIFY(std::abs(rig.window->ui->sbMaterialHeight->value() - 1.0) < 1e-6);
        // Filling the boxes must not count as typing into them, or it would make a step and write
        // the rounded value back.
        QCOMPARE(rig.EntryCount(), 0);
        QCOMPARE(rig.project->materialHeight, 25.4f);
        const QImage swatch = rig.window->layerList().LayerIcon(3).pixmap(60, 40).toImage();
        QVERIFY(!swatch.isNull());
        QCOMPARE(swatch, LayerSwatchIcon(3, false).pixmap(60, 40).toImage());
        // An index beyond the last layer, 31, gives an empty icon.
        QVERIFY(rig.window->layerList().LayerIcon(40).isNull());
        GetAppGlobals().units.SetUnits(0);
    }
    // Without an active camera both camera commands only ask for one and
    // bring the camera panel forward.
    void cameraCommandsNeedACamera()
    {
        ListRig rig;
        BoxRecorder boxes;
        rig.window->deviceController().on_actionCamera_Calibrate_Lens_triggered();
        rig.window->deviceController().on_actionCamera_Calibrate_Alignment_triggered();
        const QString box =
            QStringLiteral("warning | Choose Camera First | Select a camera in the Camera Control "
                           "window before running any wizards");
        // One message for each of the two commands, with the same text.
        QCOMPARE(boxes.boxes, (QStringList{box, box}));
        // No wizard was left open behind the message.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
    // -- end of head-camera wizards --

    // A document that comes in shows its height; that is no edit of it, even
    // where the box's rounding cannot hold the value exactly.
    void replacedDocumentHeight()
    {
        ListRig rig;
        GetAppGlobals().units.SetUnits(2);
        // 3 mm is 0.11811 inch. Cut to three decimals, for example, that is 0.118 inch or 2.9972
        // mm, so writing the shown value back would alter the document.
        rig.project->materialHeight = 3.0f;
        LaserEvent::Send(LaserEvent_DocumentReplaced);
        QCOMPARE(rig.EntryCount(), 0);
        QCOMPARE(rig.project->materialHeight, 3.0f);
        // The box did take the new height; the unchanged document is not due to an event that went
        // nowhere.
        QVERIFY(rig.window->ui->sbMaterialHeight->value() > 0.0);
    }

    // --- per-pass fill rotation ---

    void layerStepValues()
    {
        ListRig rig;
        CutSubLayer& fill = First(rig.Layer(2));
        fill.type = CutType_Fill;
        fill.autoRotate = true;
        fill.suboutput = true;
        fill.numPasses = 2;
        fill.anglePerPass = 10.0f;
        QVERIFY(!rig.window->jobRoad().AnyOutputLayerHasStepValue()); // not in use
        // A layer counts once a shape is on it; the settings alone, made above, were not enough.
        rig.On(2);
        QVERIFY(rig.window->jobRoad().AnyOutputLayerHasStepValue());
        QVERIFY(rig.window->jobRoad().AdvanceLayerStepValues());
        // Two passes of 10 degrees each move the starting angle on by 20.
        QCOMPARE(First(rig.Layer(2)).rotationOffset, 20.0f);
        rig.Layer(2)->doOutput = false;
        QVERIFY(!rig.window->jobRoad().AnyOutputLayerHasStepValue());
        // With the layer's output off there is nothing to advance; the return value says so and
        // the offset stays at 20.
        QVERIFY(!rig.window->jobRoad().AdvanceLayerStepValues());
        QCOMPARE(First(rig.Layer(2)).rotationOffset, 20.0f);
    }

    void usageCounts()
    {
        ListRig rig;
        rig.On(1);
        // The shapes sit inside a group, so the count has to go down into groups to arrive at 2.
        GroupShape* group = rig.Group({rig.On(2), rig.On(2, 20.0f)});
        Q_UNUSED(group);
        // A wrong count made on purpose, to see who repairs it.
        rig.Layer(2)->refCount = 9;
        QTest::ignoreMessage(QtDebugMsg, "RefCount mismatch - Calc'd: 2 vs actual: 9");
        rig.window->layerList().VerifyLayerUsage();
        // Verifying reports the mismatch and leaves the count alone; the recount is what corrects
        // it.
        QCOMPARE(rig.Layer(2)->refCount, 9);
        rig.window->layerList().RecountLayerUsage();
        QCOMPARE(rig.Layer(2)->refCount, 2);
        QCOMPARE(rig.Layer(1)->refCount, 1);
        rig.window->layerList().ClearLayerUsage();
        // Clearing empties the list and sets the counts to 0 while the shapes remain in the
        // project.
        QCOMPARE(rig.Rows(), 0);
        QCOMPARE(rig.Layer(1)->refCount, 0);
        rig.window->layerList().RecountLayerUsage(); // the shapes still hold their layers
    }
};

// Creates the QApplication that the widgets need and then runs the private slots, taking those
// ending in _data as sources of rows for the test of the same name.
QTEST_MAIN(TestCutLayerList)
#include "tst_cutlayerlist.moc"
