// The canvas's commands without the window: the form's tool buttons choose
// their tools, the view modes set the preferences, zoom steps and the page,
// debug drawing, the units button swaps millimetres and inches a moment later
// and keeps the support height in millimetres, the handle switches reach the
// preferences and the selection tool, and the recent fonts take the last
// text settings 3 s later.

#include "app/canvas/CanvasCommands.h"
#include "app/canvas/CanvasCommandsWindow.h"
#include "app/canvas/EditWindow.h"
#include "app/window/ControllerSlots.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"

#include "support/CanvasFixtures.h"
#include "support/TestSupport.h"
#include "widgets/MultiActionButton.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QMainWindow>
#include <QMetaMethod>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
class FakeCanvasCommandsWindow : public CanvasCommandsWindow
{
public:
    QWidget* Widget() override { return widget; }
    EditWindow* Canvas() override { return canvas; }
    void SetTool(int number) override { tools.append(number); }
    ShapeList& Selection() override { return selection.List(); }
    MultiActionButton* ShapeToolButton() override { return shapeToolButton; }
    QAction* ShapeToolAction(int tool) override
    {
        // Rig leaves the form null, so its tests run without shape actions.
        if (!form)
            return nullptr;
        // The list order is the tool number less 3: tool 4 gives index 1, the ellipse, and tool 9
        // gives index 6, the star. Reordering it would pair tools with the wrong buttons.
        const QList<QAction*> shapes{form->actionRectangle, form->actionEllipse, form->actionTriangle,
                                     form->actionPentagon,  form->actionPolygon, form->actionOctagon,
                                     form->actionStar,      form->actionDualStar};
        return tool >= 3 && tool <= 10 ? shapes.at(tool - 3) : nullptr;
    }
    QDockWidget* ShapePropertiesDock() override
    {
        // Logged so that a test can prove the dock was not asked for: toolActionsChooseTheirTool
        // expects this list to stay empty.
        calls << QStringLiteral("ShapePropertiesDock");
        return nullptr;
    }
    QList<QAction*> DebugDrawingActions() override
    {
        if (!form)
            return {};
        return {form->actionDebug_BezierPoints, form->actionDebug_BoundingBox, form->actionDebug_ClosingPrim};
    }
    QDoubleSpinBox* SupportHeightBox() override { return &supportHeight; }
    QTextOptions* TextOptions() override { return nullptr; }
    void UpdateUnitLabels() override { calls << QStringLiteral("UpdateUnitLabels"); }

    // These four pointers are borrowed. The test that sets them owns the objects and must keep
    // them alive while the commands may use them.
    QWidget* widget = nullptr;
    EditWindow* canvas = nullptr;
    Ui_MainWindow* form = nullptr;
    MultiActionButton* shapeToolButton = nullptr;
    SelectionHolder selection;
    QDoubleSpinBox supportHeight;
    QList<int> tools;
    QStringList calls;
};

// The commands as the window builds them: the form on a plain window, the
// slots connected to the form by name.
struct FormRig
{
    AppPrefsScope prefs;
    QMainWindow mainWindow;
    Ui_MainWindow form;
    FakeCanvasCommandsWindow window;
    // Held by pointer because it is built in the constructor body, after the form is set up and
    // the window's pointers are filled. Declared after the window it refers to, it is destroyed
    // before it.
    std::unique_ptr<CanvasCommands> commands;
    int connected = 0;

    FormRig()
    {
        form.setupUi(&mainWindow);
        window.widget = &mainWindow;
        window.form = &form;
        commands = std::make_unique<CanvasCommands>(window, nullptr);
        // The count of connections made is kept for formReachesTheCommands to compare with the
        // number of by-name slots.
        connected = ConnectControllerSlots(commands.get(), &mainWindow);
    }
    // Looks the action up by its object name, at run time. An unknown name gives null, so callers
    // check the result before triggering it.
    QAction* Action(const QString& name) { return mainWindow.findChild<QAction*>(name); }
};

// The preferences, the units and the events while a test runs.
struct Rig
{
    Rig()
    {
        // The members are already built when this body runs, so the recorder sees only what
        // happens after construction.
        SetEventReceiver(&events);
        GetAppGlobals().units.SetUnits(0);
        GetAppGlobals().designUnits.SetUnits(0);
        // A spin box by default stops at 99.99 and rounds to two decimals. The wider range and
        // four decimals leave room for heights such as 101.6 mm, or 12.5 mm shown as 0.4921 in.
        window.supportHeight.setRange(0.0, 1000.0);
        window.supportHeight.setDecimals(4);
    }
    ~Rig()
    {
        // The destructor body runs before the members are destroyed, so the global receiver is
        // cleared while the recorder still exists. The units are global too and go back to 0 for
        // the next test.
        SetEventReceiver(nullptr);
        GetAppGlobals().units.SetUnits(0);
        GetAppGlobals().designUnits.SetUnits(0);
    }
    AppPrefsScope prefs;
    LaserEventRecorder events;
    FakeCanvasCommandsWindow window;
    // Declared last because it takes a reference to the window: members are built in order of
    // declaration and destroyed in reverse.
    CanvasCommands commands{window, nullptr};
};

// Fills the family and the basename alike; recentFontFollowsTheLastEdit tells its two fonts apart
// by the basename.
KWFont Font(const QString& name)
{
    KWFont font;
    font.family = name;
    font.basename = name;
    return font;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one of the same name. Each test builds its own rig, so preferences and recorded calls start
// fresh.
class TestCanvasCommands : public QObject
{
    Q_OBJECT

private slots:
    // Display unit systems: 0 mm, mm/s; 1 mm, mm/min; 2 in, in/s; 3 in,
    // in/min; 4 in, mm/s; 5 in, mm/min. Lengths swap, the time base stays,
    // inch speeds go back to millimetres.
    void switchUnits_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // The shown height is in the unit of the system being left, the stored one always in
        // millimetres: 2.0 in is 2.0 x 25.4 = 50.8 mm.
        QTest::addColumn<double>("shownHeight");
        QTest::addColumn<double>("storedMm");
        QTest::newRow("mm, mm/s") << 0 << 4 << 12.5 << 12.5;
        QTest::newRow("mm, mm/min") << 1 << 5 << 30.0 << 30.0;
        // The switch is not its own inverse here: 2 goes to 0, and 0 would go on to 4, since the
        // inch speeds are dropped on the way.
        QTest::newRow("in, in/s") << 2 << 0 << 2.0 << 50.8;
        QTest::newRow("in, in/min") << 3 << 1 << 0.5 << 12.7;
        QTest::newRow("in, mm/s") << 4 << 0 << 1.0 << 25.4;
        QTest::newRow("in, mm/min") << 5 << 1 << 4.0 << 101.6;
    }
    void switchUnits()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, shownHeight);
        QFETCH(double, storedMm);
        Rig rig;
        rig.prefs.prefs.SetDefaultUnits(from);
        // The preference and the display units start out agreeing. The design units stay at the 0
        // set by Rig, so rows ending in 4, 5 or 1 show that they follow.
        GetAppGlobals().units.SetUnits(from);
        rig.window.supportHeight.setValue(shownHeight);

        // Called directly, without the button's delay, so the results can be checked at once.
        rig.commands.SwitchUnits();

        QCOMPARE(rig.prefs.prefs.GetDefaultUnits(), to);
        QCOMPARE(GetAppGlobals().units.system, to);
        QCOMPARE(GetAppGlobals().designUnits.system, to);
        // Compared within 0.001 mm because the inch conversion is not exact in floating point. The
        // message prints the height actually stored.
        QVERIFY2(std::fabs(double(rig.prefs.prefs.GetSupportHeight()) - storedMm) < 1e-3,
                 qPrintable(QString::number(double(rig.prefs.prefs.GetSupportHeight()))));
        QCOMPARE(rig.window.calls, QStringList{"UpdateUnitLabels"});
        QCOMPARE(rig.events.types, QList<int>{int(LaserEvent_Repaint)});
    }

    // The button only schedules the switch: the click's handler returns
    // before the units change.
    void unitsButtonSwitchesLater()
    {
        Rig rig;
        rig.prefs.prefs.SetDefaultUnits(0);
        rig.commands.pbUnits_clicked(true);
        QCOMPARE(rig.prefs.prefs.GetDefaultUnits(), 0);
        QVERIFY(rig.window.calls.isEmpty());
        // Runs the event loop until the value matches or the wait times out; without it the
        // scheduled switch could not happen.
        QTRY_COMPARE(rig.prefs.prefs.GetDefaultUnits(), 4);
        QCOMPARE(rig.window.calls, QStringList{"UpdateUnitLabels"});
    }

    void handleSwitches_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("checked");
        for (const char* which : {"move", "scale", "rotate", "shear"})
        {
            QTest::newRow(qPrintable(QStringLiteral("%1 off").arg(QLatin1String(which))))
                << QString::fromLatin1(which) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 on").arg(QLatin1String(which))))
                << QString::fromLatin1(which) << true;
        }
    }
    void handleSwitches()
    {
        QFETCH(QString, which);
        QFETCH(bool, checked);
        Rig rig;
        AppPrefs& p = rig.prefs.prefs;
        // All four start opposite to the value being set. With checked true they are all false and
        // exactly one may turn true, so a handler that touches the wrong switch shows up.
        p.ShowMoveHandles = p.ShowScaleHandles = p.ShowRotateHandles = p.ShowShearHandles = !checked;
        // Remembers which preference the chosen handler should write, so the loop below can skip
        // it.
        bool* changed = nullptr;
        if (which == QLatin1String("move"))
        {
            rig.commands.ShowMove_Clicked(checked);
            changed = &p.ShowMoveHandles;
        }
        else if (which == QLatin1String("scale"))
        {
            rig.commands.ShowScale_Clicked(checked);
            changed = &p.ShowScaleHandles;
        }
        else if (which == QLatin1String("rotate"))
        {
            rig.commands.ShowRotate_Clicked(checked);
            changed = &p.ShowRotateHandles;
        }
        else
        {
            rig.commands.ShowShear_Clicked(checked);
            changed = &p.ShowShearHandles;
        }
        QCOMPARE(*changed, checked);
        // The others keep their state.
        for (bool* other :
             {&p.ShowMoveHandles, &p.ShowScaleHandles, &p.ShowRotateHandles, &p.ShowShearHandles})
        {
            if (other != changed)
                QCOMPARE(*other, !checked);
        }
        QCOMPARE(rig.events.types, QList<int>{int(LaserEvent_ToolRefresh)});
    }

    // The last settings of a run of text edits, once, 3 s after the last.
    void recentFontFollowsTheLastEdit()
    {
        Rig rig;
        rig.commands.SetRecentTextSettings(Font(QStringLiteral("First")));
        QElapsedTimer sinceLast;
        // Started just before the second call, so the reading covers the whole wait after that
        // edit.
        sinceLast.start();
        rig.commands.SetRecentTextSettings(Font(QStringLiteral("Second")));
        // Neither call stores anything at once; the list fills only when the timer runs in the
        // event loop.
        QVERIFY(rig.prefs.prefs.FontRecents.isEmpty());
        // Kept 3 s after the last edit (a coarse timer may fire 5 % early),
        // however late a loaded machine runs the timer.
        QTRY_COMPARE_WITH_TIMEOUT(rig.prefs.prefs.FontRecents.size(), 1, 15000);
        // 2850 ms is 3000 ms less the 5 % a coarse timer may be early.
        QVERIFY2(sinceLast.elapsed() >= 2850, qPrintable(QString::number(sinceLast.elapsed())));
        QCOMPARE(rig.prefs.prefs.FontRecents.first().basename, QStringLiteral("Second"));
    }

    void recentFontWithoutANameIsNotKept()
    {
        Rig rig;
        // Runs the timer's handler directly with no text settings given before, so there is no
        // font name to keep.
        rig.commands.recent_font_timer();
        QVERIFY(rig.prefs.prefs.FontRecents.isEmpty());
    }

    void formReachesTheCommands()
    {
        FormRig rig;
        // Every by-name slot found its object on the form.
        int byName = 0;
        const QMetaObject& meta = CanvasCommands::staticMetaObject;
        // Starting at methodOffset leaves out the slots inherited from the base classes.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Slot && meta.method(i).name().startsWith("on_"))
                ++byName;
        // Guards the comparison below, which would also hold if both counts were 0.
        QVERIFY(byName > 0);
        QCOMPARE(rig.connected, byName);
    }

    // The tool buttons ask the window for their canvas tool and nothing
    // else; a shape tool also becomes the face of the shape button.
    void toolActionsChooseTheirTool_data()
    {
        // Holds object names, not pointers, so renaming an action on the form breaks the row at
        // run time rather than at compile time.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("shape");
        QTest::newRow("select") << "actionSelect" << 1 << false;
        QTest::newRow("lines") << "actionDraw_Lines" << 2 << false;
        QTest::newRow("ellipse") << "actionEllipse" << 4 << true;
        QTest::newRow("star") << "actionStar" << 9 << true;
        QTest::newRow("text") << "actionEditText" << 11 << false;
        QTest::newRow("position laser") << "actionPosition_Laser" << 12 << false;
        QTest::newRow("pan") << "actionPan_Drag_View" << 15 << false;
        QTest::newRow("nodes") << "actionEditNodes" << 16 << false;
        QTest::newRow("deform") << "actionDeform_Selection" << 21 << false;
        QTest::newRow("shape maker") << "actionShape_Maker" << 22 << false;
        QTest::newRow("measure") << "actionMeasure" << 25 << false;
    }
    void toolActionsChooseTheirTool()
    {
        QFETCH(QString, action);
        QFETCH(int, tool);
        QFETCH(bool, shape);
        FormRig rig;
        // Declared after the rig, so it is destroyed first and leaves its parent window before
        // that window deletes its children.
        MultiActionButton button(&rig.mainWindow);
        for (QAction* a : {rig.form.actionRectangle, rig.form.actionEllipse, rig.form.actionStar})
            button.AddAction(a);
        // No row triggers the rectangle, so a changed face can only come from the triggered shape,
        // and an unchanged one is still the rectangle.
        button.SetCurrentAction(rig.form.actionRectangle);
        rig.window.shapeToolButton = &button;
        QAction* trigger = rig.Action(action);
        QVERIFY(trigger);
        trigger->trigger();
        QCOMPARE(rig.window.tools, QList<int>{tool});
        QCOMPARE(button.CurrentAction(), shape ? trigger : rig.form.actionRectangle);
        QVERIFY(rig.window.calls.isEmpty());
    }

    // The view modes are the preferences' antialiasing and filling; the
    // toggle flips the filling and keeps the smoothing.
    void viewModesSetThePreferences_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("smoothBefore");
        QTest::addColumn<bool>("filledBefore");
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<bool>("filled");
        // The four view mode rows start with both settings opposite to the expected ones, so each
        // mode must write both.
        QTest::newRow("wireframe coarse") << "actionView_Wireframe_Coarse" << true << true << false << false;
        QTest::newRow("wireframe smooth") << "actionView_Wireframe_Smooth" << false << true << true << false;
        QTest::newRow("filled coarse") << "actionView_Filled_Coarse" << true << false << false << true;
        QTest::newRow("filled smooth") << "actionView_Filled_Smooth" << false << false << true << true;
        // Smoothing is true before and after while filling flips; the next row does the same with
        // smoothing off.
        QTest::newRow("toggle to filled") << "actionToggle_Wireframe_Filled" << true << false << true << true;
        QTest::newRow("toggle to wireframe")
            << "actionToggle_Wireframe_Filled" << false << true << false << false;
    }
    void viewModesSetThePreferences()
    {
        QFETCH(QString, action);
        QFETCH(bool, smoothBefore);
        QFETCH(bool, filledBefore);
        QFETCH(bool, smooth);
        QFETCH(bool, filled);
        FormRig rig;
        LaserEventRecorder events;
        SetEventReceiver(&events);
        rig.prefs.prefs.Antialiasing = smoothBefore;
        rig.prefs.prefs.FilledView = filledBefore;
        QAction* trigger = rig.Action(action);
        QVERIFY(trigger);
        trigger->trigger();
        // Cleared before the comparisons, because a failing one returns from the function and
        // would leave the global receiver pointing at a dead local.
        SetEventReceiver(nullptr);
        QCOMPARE(rig.prefs.prefs.Antialiasing, smooth);
        QCOMPARE(rig.prefs.prefs.FilledView, filled);
        QVERIFY(rig.window.tools.isEmpty());
        // The views redraw with the settings, changed or not.
        QCOMPARE(events.types, QList<int>{int(LaserEvent_ViewChanged)});
    }

    // Debug drawing shows its three detail switches only while it is on.
    void debugDrawingShowsItsDetails()
    {
        FormRig rig;
        // CanvasDebug is global and outlives the rig, so its state is saved here and put back on
        // the last line.
        const bool before = CanvasDebug.drawing;
        rig.commands->on_actionDebug_Drawing_triggered(true);
        QVERIFY(CanvasDebug.drawing);
        // The list is empty when the window has no form, and the loop would then check nothing;
        // this test therefore needs FormRig. An action's visibility is its own flag, so the window
        // need not be shown.
        for (QAction* action : rig.window.DebugDrawingActions())
            QVERIFY(action->isVisible());
        rig.commands->on_actionDebug_Drawing_triggered(false);
        QVERIFY(!CanvasDebug.drawing);
        for (QAction* action : rig.window.DebugDrawingActions())
            QVERIFY(!action->isVisible());
        CanvasDebug.drawing = before;
    }

    // Zoom in and out by 1.25 and 0.8 about the view.
    void zoomSteps()
    {
        CanvasRig canvasRig;
        FakeCanvasCommandsWindow window;
        window.canvas = canvasRig.canvas;
        CanvasCommands commands(window, nullptr);
        canvasRig.canvas->SetView(2.0f, Point2(200.0f, 200.0f));
        // 2.0 x 1.25 = 2.5. The two steps out then give 2.5 x 0.8 = 2.0 and 2.0 x 0.8 = 1.6.
        commands.on_actionZoom_In_triggered();
        QCOMPARE(canvasRig.canvas->Zoom(), 2.5f);
        commands.on_actionZoom_Out_triggered();
        commands.on_actionZoom_Out_triggered();
        QCOMPARE(canvasRig.canvas->Zoom(), 1.6f);
    }

    void zoomToPage()
    {
        CanvasRig canvasRig;
        FakeCanvasCommandsWindow window;
        window.canvas = canvasRig.canvas;
        CanvasCommands commands(window, nullptr);
        // Starts zoomed in on a corner, so both the centre and the zoom have to change.
        canvasRig.canvas->SetView(4.0f, Point2(0.0f, 0.0f));
        commands.on_actionZoom_to_Page_triggered();
        // The 400 x 400 mm work area, centred.
        QCOMPARE(canvasRig.canvas->ViewCentre().x, 200.0f);
        QCOMPARE(canvasRig.canvas->ViewCentre().y, 200.0f);
        // Only a smaller zoom is required, not an exact fit.
        QVERIFY(canvasRig.canvas->Zoom() < 4.0f);
    }

    void lastLaserPosition()
    {
        CanvasRig canvasRig;
        FakeCanvasCommandsWindow window;
        CanvasCommands commands(window, nullptr);
        // Without a canvas nothing is stored.
        commands.on_pbShowLaserPos_clicked(true);
        QVERIFY(!canvasRig.prefs.ShowLaserPosition);
        // The canvas is plugged in after the commands were built, so they must ask the window for
        // it at each click instead of keeping the null they saw first.
        window.canvas = canvasRig.canvas;
        commands.on_pbShowLaserPos_clicked(true);
        QVERIFY(canvasRig.prefs.ShowLaserPosition);
        commands.on_pbShowLaserPos_clicked(false);
        QVERIFY(!canvasRig.prefs.ShowLaserPosition);
    }
};

// Creates the application object that the widgets need, then runs the tests. The moc include after
// it is required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestCanvasCommands)
#include "tst_canvascommands.moc"
