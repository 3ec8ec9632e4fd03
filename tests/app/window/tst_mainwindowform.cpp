// The main window's form: every action, menu and tool bar in creation order,
// their initial states, shortcuts that are easy to get wrong, the tool bar
// areas and contents, the panels' first state, and each controller's share
// of the form.

#include "app/canvas/EditWindow.h"
#include "app/window/MainWindowForm.h"
#include "app/window/MainWindowFormRoles.h"

#include "CoreGui/laserstatus/LaserStatus.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"
#include "dialogs/jobrun/OriginWidget.h"
#include "widgets/QDragTreeWidget.h"
#include "widgets/QDynamicComboBox.h"
#include "widgets/QNumEntry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace
{
// Object names in creation order.
const QStringList kActionNames{
    "action_New",
    "actionNew_Window",
    "action_Open",
    "actionImport",
    "action_ShowNotes",
    "action_Save",
    "actionSave_As",
    "actionSave_cut_file",
    "actionExport",
    "actionImport_Prefs",
    "actionExport_Prefs",
    "actionOpen_prefs_folder",
    "actionLoad_Prefs_Backup",
    "actionEdit_Hotkeys",
    "actionImport_Bundle",
    "actionExport_Bundle",
    "actionExport_Vendor_Bundle",
    "actionPrint",
    "actionPrint_Color",
    "actionSave_Processed_Bitmap",
    "actionSave_Background_Capture",
    "actionExit",
    "actionUndo",
    "actionRedo",
    "actionSelect_All",
    "actionInvert_Selection",
    "actionCut",
    "actionCopy",
    "actionDuplicate",
    "actionPaste",
    "actionPaste_in_place",
    "actionDelete",
    "actionConvert_to_Path",
    "actionConvert_to_Bitmap",
    "actionClose_Path",
    "actionClose_selected_shapes_with_tolerance",
    "actionAuto_Join_selected_shapes",
    "actionOptimize_selected_shapes",
    "actionDelete_Duplicate_Shapes",
    "actionDelete_Overlapping_Lines",
    "actionSelect_open_vectors",
    "actionSelect_open_shapes_set_to_scan",
    "actionSelect_layer_vectors",
    "actionFlash_layer_shapes",
    "actionSelect_Contained_Shapes",
    "actionSelect_shapes_smaller_than_selected",
    "actionRefresh_Image",
    "actionReplace_Image",
    "actionReplace_Image_To_Fit",
    "actionSettingsMenu",
    "actionSelect",
    "actionDraw_Lines",
    "actionRectangle",
    "actionEllipse",
    "actionTriangle",
    "actionPentagon",
    "actionPolygon",
    "actionOctagon",
    "actionStar",
    "actionDualStar",
    "actionEditNodes",
    "actionScissors",
    "actionAddTabs",
    "actionEditText",
    "actionPosition_Laser",
    "actionMeasure",
    "actionCreate_BarCode",
    "actionPathTree_Debug",
    "actionOffset",
    "actionWeld_Shapes",
    "actionUnion",
    "actionSubtract",
    "actionIntersection",
    "actionBoolean_Tools",
    "actionCut_Shapes",
    "actionAdjust_Image",
    "actionTrace_Image",
    "actionMulti_Trace",
    "actionApply_Path_to_Text",
    "actionApply_Crop_Path_to_Image",
    "actionCrop_Image",
    "actionResize_Slots",
    "actionWarp_Selection",
    "actionDeform_Selection",
    "actionShape_Maker",
    "actionGroup",
    "actionUngroup",
    "actionAuto_Group",
    "actionFlip_Horizontal",
    "actionFlip_Vertical",
    "actionMirror_Across_Line",
    "actionRotate_90_Clockwise",
    "actionRotate_90_Counter_Clockwise",
    "actionTwo_Point_Rotate_Scale",
    "actionAlign_Centers",
    "actionAlign_Left",
    "actionAlign_Right",
    "actionAlign_Top",
    "actionAlign_Bottom",
    "actionAlign_Horizontal_Centers",
    "actionAlign_Vertical_Centers",
    "actionDistribute_Horizontal_Spaced",
    "actionDistribute_Horizontal_Centered",
    "actionDistribute_Vertical_Spaced",
    "actionDistribute_Vertical_Centered",
    "actionMove_H_Together",
    "actionMove_V_Together",
    "actionNest_Selected",
    "actionDock_Left",
    "actionDock_Right",
    "actionDock_Up",
    "actionDock_Down",
    "actionMove_to_Laser_Position",
    "actionMove_to_Page_Center",
    "actionMove_to_Upper_Left",
    "actionMove_to_Upper_Right",
    "actionMove_to_Lower_Left",
    "actionMove_to_Lower_Right",
    "actionMove_to_Left",
    "actionMove_to_Right",
    "actionMove_to_Top",
    "actionMove_to_Bottom",
    "actionMove_Laser_to_Selection_Center",
    "actionMove_Laser_to_Upper_Left_of_Selection",
    "actionMove_Laser_to_Upper_Right_of_Selection",
    "actionMove_Laser_to_Lower_Left_of_Selection",
    "actionMove_Laser_to_Lower_Right_of_Selection",
    "actionMove_Laser_to_Top_of_Selection",
    "actionMove_Laser_to_Bottom_of_Selection",
    "actionMove_Laser_to_Left_of_Selection",
    "actionMove_Laser_to_Right_of_Selection",
    "actionJog_Laser_Left",
    "actionJog_Laser_Right",
    "actionJog_Laser_Down",
    "actionJog_Laser_Up",
    "actionGrid_Array",
    "actionCircularArray",
    "actionCopy_Along_Path",
    "actionRubber_band_outline_from_selection",
    "actionBreak_apart",
    "actionPush_forward_in_draw_order",
    "actionPush_backward_in_draw_order",
    "actionPush_to_front",
    "actionPush_to_back",
    "actionLock_Selected_Shapes",
    "actionUnlock_Selected_Shapes",
    "actionPnCWizard",
    "actionSet_First_Target_Position",
    "actionSet_Second_Target_Position",
    "actionAlign_Output_to_Targets",
    "actionAlign_Output_to_Targets_no_scaling",
    "actionReset_Print_Cut",
    "actionCamera_Calibrate",
    "actionCamera_Calibrate_Alignment",
    "actionRotary_Setup",
    "actionFeeder_Setup",
    "actionCylinderProject",
    "actionRepeat_Marking",
    "actionFocus_Test",
    "actionInterval_Test",
    "actionMaterial_Test",
    "actionCenter_Finder",
    "actionTaper_Warp",
    "action9_Point_Correction",
    "actionDevice_Management",
    "actionDevice_Settings",
    "actionMachine_Settings",
    "actionGet_Controller_Info",
    "actionReset_to_Default_Layout",
    "actionPreview",
    "actionZoom_to_Page",
    "actionZoom_In",
    "actionZoom_Out",
    "actionFrame_Selection",
    "actionView_Style",
    "actionView_Wireframe_Coarse",
    "actionView_Wireframe_Smooth",
    "actionView_Filled_Coarse",
    "actionView_Filled_Smooth",
    "actionToggle_Wireframe_Filled",
    "actionToggle_Side_Panels",
    "actionCalibrate_Your_Corvane2",
    "actionEdit_Calibration_Value",
    "actionFind_Wifi_Device",
    "actionClean_Your_Corvane2_Lens",
    "actionClean_Your_Corvane2_Lens_2",
    "actionUpload_new_Firmware",
    "actionScan_for_WIFI_Corvane_2_devices",
    "actionVellor_Labs_Help_Center",
    "actionCamera_Calibrate_Lens",
    "actionConnect_to_WIFI",
    "actionMaintenance_Guides",
    "actionShow_Installed_Firmware",
    "actionVellor_Labs",
    "actionILaser_Device_Information",
    "actionILaser_Help_Center",
    "actionProfile_Manager",
    "actionAbout_Kerfwerks",
    "actionEnd_User_License_Agreement",
    "actionContact_Carvessa_Support",
    "actionContact_Pavoline_Support",
    "actionSupport_Forum",
    "actionHelp_and_Notes",
    "actionOnline_Documentation",
    "actionPDF_Documentation_Link",
    "actionVisit_the_Vellor_Labs_Help_Center",
    "actionOnline_Video_Tutorials",
    "actionCorelDraw_macro_setup_help",
    "actionGenerate_Support_Data",
    "actionCamera_Chooser",
    "actionCheck_for_Updates",
    "actionEnable_Debug_Log",
    "actionDebug_Drawing",
    "actionDebug_BezierPoints",
    "actionDebug_BoundingBox",
    "actionDebug_ClosingPrim",
    "actionConvert_to_cut",
    "actionTest_QNumEntry",
    "actionInspect_Project_Shapes",
    "actionLens_Correction_Test",
    "actionCut_0",
    "actionCut_1",
    "actionCut_2",
    "actionCut_3",
    "actionCut_4",
    "actionCut_5",
    "actionCut_6",
    "actionCut_7",
    "actionCut_8",
    "actionCut_9",
    "actionCut_10",
    "actionCut_11",
    "actionCut_12",
    "actionCut_13",
    "actionCut_14",
    "actionCut_15",
    "actionCut_16",
    "actionCut_17",
    "actionCut_18",
    "actionCut_19",
    "actionCut_20",
    "actionCut_21",
    "actionCut_22",
    "actionCut_23",
    "actionCut_24",
    "actionCut_25",
    "actionCut_26",
    "actionCut_27",
    "actionCut_28",
    "actionCut_29",
    "actionSettingsTool",
    "actionToolCut_1",
    "actionToolCut_2",
    "actionLock_Aspect",
    "actionMake_same_width",
    "actionMake_same_height",
    "actionPan_Drag_View",
    "actionAlign_Vertically",
    "actionAlign_Horizontally",
    "actionMove_Selection",
    "actionDistribute_Horizontally",
    "actionDistribute_Vertically",
    "actionStart_Points",
    "actionCapture_Camera_Image",
    "actionRound_Corners",
    "actionPrint_and_Cut",
    "actionDrag_View",
    "actionRecent_Files",
    "actionTest_Fire_Corvane",
    "actionEdit_Text",
    "actionRemove_Crop_from_Image",
    "actionFlatten_Image_Crop",
    "actionEdit_Array",
    "actionAdd_To_Array",
    "actionRemove_From_Array",
    "actionDuplicate_Array",
    "actionFlatten_Array",
    "actionExit_Array",
    "actionEnable_all_cut_layers",
    "actionDisable_all_cut_layers",
    "actionInvert_enabled_cut_layers",
    "actionShow_all_cut_layers",
    "actionHide_all_cut_layers",
    "actionInvert_visible_cut_layers",
    "actionShow_Properties",
    "actionEdit_BarCode",
    "actionModeless_Test",
    "actionAlignment_Tools",
    "actionEnable_all_air",
    "actionDisable_all_air",
    "actionInvert_all_air",
    "actionSort_Cuts_Last",
    "actionRemove_Backup_Path",
    "actionEdit_Model_DepthMap",
    "actionEdit_Model_WireFrame",
    "actionEdit_Model_3D",
    "actionStartLaser",
    "actionSend_to_Laser",
    "actionPause_Laser",
    "actionStop_Laser",
    "actionHome_Laser",
    "actionGo_to_User_Origin",
    "actionFrame_Laser",
    "actionRubber_Band_Frame_Laser",
    "actionMove_Selected_Layer_Up",
    "actionMove_Selected_Layer_Down",
};

// findChildren without an option searches the whole tree and lists a menu before the menus nested
// in it, so this list follows the parent tree as well as the order of creation. For example,
// menuSetupCorvanePro stands between menuCorvane_Pro and menuLanguage. Giving a menu another
// parent can move its place here even when the visible menus stay the same.
const QStringList kMenuNames{
    "menu_File",
    "menuFilePrefs",
    "menuFileBundles",
    "menuEdit",
    "menuImage_options",
    "menuTools",
    "menuDraw_Shape",
    "menuAlignArrange",
    "menuAlign",
    "menuDistribute",
    "menuDock",
    "menuMove_Selected_Objects",
    "menuMove_Laser_to_Selection",
    "menuLaser_Tools",
    "menuPrint_and_Cut",
    "menuCalibrate_Galvo_Lens",
    "menuWindow",
    "menuCorvane2",
    "menuSetup",
    "menuMaintenance",
    "menuUpdate",
    "menuCorvane_Pro",
    "menuSetupCorvanePro",
    "menuLanguage",
    "menuiLaser",
    "menuProfiles",
    "menuHelp",
};

// The order is that of the bars as children of the window, not their places on screen:
// tbCutPalette sits at the bottom and tbBoolTools at the left, yet both stand among the top bars
// here.
const QStringList kToolBarNames{"tbMain", "tbArrangement", "tbArrangeLong", "tbCutPalette", "tbNumericEdits",
                                "tbText", "tbBoolTools",   "tbTools",       "tbModes",      "tbDocking"};

// This list does not follow creation order, so initialStates sorts a copy of it before comparing.
// A new checkable action may be added at any place, but the count of 66 in that test has to grow
// with it.
const QStringList kCheckable{
    "actionSelect",
    "actionRectangle",
    "actionEllipse",
    "actionEditNodes",
    "actionAddTabs",
    "actionDraw_Lines",
    "actionEditText",
    "actionCut_0",
    "actionCut_1",
    "actionCut_2",
    "actionCut_3",
    "actionCut_4",
    "actionCut_5",
    "actionCut_6",
    "actionCut_7",
    "actionCut_8",
    "actionCut_9",
    "actionCut_10",
    "actionCut_11",
    "actionCut_12",
    "actionCut_13",
    "actionCut_14",
    "actionCut_15",
    "actionCut_16",
    "actionCut_17",
    "actionCut_18",
    "actionCut_19",
    "actionCut_20",
    "actionCut_21",
    "actionCut_22",
    "actionCut_23",
    "actionCut_24",
    "actionCut_25",
    "actionCut_26",
    "actionCut_27",
    "actionCut_28",
    "actionCut_29",
    "actionToolCut_1",
    "actionToolCut_2",
    "actionDebug_Drawing",
    "actionDebug_BezierPoints",
    "actionDebug_BoundingBox",
    "actionDebug_ClosingPrim",
    "actionPosition_Laser",
    "actionLock_Aspect",
    "actionEnable_Debug_Log",
    "actionPan_Drag_View",
    "actionStart_Points",
    "actionPolygon",
    "actionView_Wireframe_Coarse",
    "actionView_Wireframe_Smooth",
    "actionView_Filled_Coarse",
    "actionView_Filled_Smooth",
    "actionRound_Corners",
    "actionSet_First_Target_Position",
    "actionSet_Second_Target_Position",
    "actionAlign_Output_to_Targets",
    "actionPathTree_Debug",
    "actionMeasure",
    "actionAlign_Output_to_Targets_no_scaling",
    "actionScissors",
    "actionStar",
    "actionDualStar",
    "actionTriangle",
    "actionPentagon",
    "actionOctagon",
};

// A menu's or tool bar's entries as object names, "-" for a separator.
QStringList Entries(const QList<QAction*>& actions)
{
    // The result keeps the order of the actions, which is the order in which a menu or bar shows
    // them. Comparing it with a list therefore checks order and separators as well as content.
    QStringList names;
    for (QAction* action : actions)
    {
        // Separators are tested first because they would otherwise fall through to objectName and
        // give whatever name they carry. With the dash, a misplaced separator shows up plainly in
        // a failed comparison.
        if (action->isSeparator())
            names.append(QStringLiteral("-"));
        else if (action->menu())
            names.append(action->menu()->objectName());
        else
            names.append(action->objectName());
    }
    return names;
}

// A role's objects by the names its list gives them.
using RoleObjects = QList<QPair<QString, QObject*>>;
using RoleOf = RoleObjects (*)(const Ui_MainWindow&);

// Expands one entry of a role list into an append, and carries its own semicolon because the list
// macros are used without one. It relies on locals called role and objects in the function around
// it. The stringized member name becomes the expected object name, so member and object must be
// spelled alike. The cast to QObject needs the complete widget class, so the headers of the widget
// classes in the lists have to be included above.
#define KW_ROLE_ENTRY(type, name) objects.append({QStringLiteral(#name), static_cast<QObject*>(role.name)});

// This function and the four after it have one signature, so a RoleOf pointer can stand for
// whichever is wanted and roleObjects can run one body over the five roles.
RoleObjects LayerObjects(const Ui_MainWindow& form)
{
    // The role is taken from the form after setupUi has run, since BuiltForm calls it in its
    // constructor. What gets checked later is thus the pointer that the role function picked, not
    // the form's own member.
    const LayerWidgets role = LayerWidgetsOf(form);
    RoleObjects objects;
    // The list macro drives the appends, so a widget added to the list is tested without a change
    // here. A list entry with no member of that name in the role does not compile.
    KW_LAYER_WIDGETS(KW_ROLE_ENTRY)
    return objects;
}

RoleObjects JobRoadObjects(const Ui_MainWindow& form)
{
    // A widget may belong to more than one role, because the check for repeated objects in
    // roleObjects looks at one role at a time.
    const JobRoadWidgets role = JobRoadWidgetsOf(form);
    RoleObjects objects;
    KW_JOBROAD_WIDGETS(KW_ROLE_ENTRY)
    return objects;
}

RoleObjects EditObjects(const Ui_MainWindow& form)
{
    const EditWidgets role = EditWidgetsOf(form);
    RoleObjects objects;
    KW_EDIT_WIDGETS(KW_ROLE_ENTRY)
    return objects;
}

RoleObjects DocumentObjects(const Ui_MainWindow& form)
{
    // The role is a local and may go when the function returns: the pairs hold a copy of the name
    // and the object's address, and the objects live on in the form's window.
    const DocumentWidgets role = DocumentWidgetsOf(form);
    RoleObjects objects;
    KW_DOCUMENT_WIDGETS(KW_ROLE_ENTRY)
    return objects;
}

RoleObjects DeviceObjects(const Ui_MainWindow& form)
{
    const DeviceWidgets role = DeviceWidgetsOf(form);
    RoleObjects objects;
    // The last use of the entry macro; it is undefined right after this function so that its
    // dependence on the local names role and objects cannot leak into the rest of the file.
    KW_DEVICE_WIDGETS(KW_ROLE_ENTRY)
    return objects;
}

#undef KW_ROLE_ENTRY

// A complete form on a window of its own, built anew by each test or data row, so a state changed
// in one run cannot reach the next. The window is not shown; the tests read what setupUi left
// behind.
struct BuiltForm
{
    // The window owns the widgets and actions parented to it and deletes them with itself. The
    // pointers read from ui must not be used once the BuiltForm is gone. Holding the window in a
    // unique_ptr also makes the struct impossible to copy.
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    Ui_MainWindow ui;
    // An empty name leaves the window unnamed, which is the case in nearly all tests here;
    // windowName passes a name to see whether it survives setupUi.
    explicit BuiltForm(const QString& name = QString())
    {
        // The name has to be set before setupUi runs. Set afterwards, it would simply overwrite
        // the form's choice, and the named row of windowName would pass without testing anything.
        if (!name.isEmpty())
            window->setObjectName(name);
        ui.setupUi(window.get());
    }
    // The search goes through the whole tree and gives a null pointer when no action has that
    // name. Check the result before using it, unless the name has already been checked in the same
    // test.
    QAction* Action(const QString& name) const { return window->findChild<QAction*>(name); }
};
} // namespace

// The macro specializes a Qt template and so has to stand at global scope, after the unnamed
// namespace has closed. It makes the function pointer a type that addColumn and QFETCH can carry
// through a data table.
Q_DECLARE_METATYPE(RoleOf)

class TestMainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    // Adding, removing or moving an action, menu or bar in the form means changing the matching
    // list at the same position. The comparisons depend on order, and Qt Test reports the first
    // index at which two lists differ.
    void objectsInCreationOrder()
    {
        // Checks the list itself before the form is built, so a line lost or added by mistake here
        // is reported as a wrong count and not as a long mismatch against the form.
        QCOMPARE(kActionNames.size(), 306);
        QCOMPARE(kMenuNames.size(), 27);
        BuiltForm form;
        QStringList actions;
        // The search must stop at direct children. Menus own the action that opens them, and tool
        // bars own the action that toggles them, so a full search would bring in actions that are
        // not part of the list.
        for (QAction* action : form.window->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
            actions.append(action->objectName());
        QCOMPARE(actions, kActionNames);
        QStringList menus;
        // Here the search has to go deep, because the sub-menus are children of other menus and
        // not of the window.
        for (QMenu* menu : form.window->findChildren<QMenu*>())
            menus.append(menu->objectName());
        QCOMPARE(menus, kMenuNames);
        QStringList bars;
        for (QToolBar* bar : form.window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            bars.append(bar->objectName());
        QCOMPARE(bars, kToolBarNames);
        // Twelve menus in the bar, fifteen below them.
        QCOMPARE(form.ui.menuBar->actions().size(), 12);
        // The line above counts what the bar shows, this one what it owns. A sub-menu parented to
        // the bar by mistake would leave the first count at 12 and raise this one to 13.
        QCOMPARE(form.ui.menuBar->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), 12);
    }

    void initialStates()
    {
        QCOMPARE(kCheckable.size(), 66);
        BuiltForm form;
        QStringList checkable;
        QStringList checked;
        QStringList disabled;
        // Walking the names and not the window's children gives a failure message with the missing
        // name. It also means that checked is filled in creation order, while the other two lists
        // are sorted before they are compared.
        for (const QString& name : kActionNames)
        {
            QAction* action = form.Action(name);
            // This check also covers the direct uses of Action further down: the names used there
            // are in kActionNames, so the test has returned before them if one is missing.
            QVERIFY2(action, qPrintable(name));
            if (action->isCheckable())
                checkable.append(name);
            if (action->isChecked())
                checked.append(name);
            if (!action->isEnabled())
                disabled.append(name);
        }
        checkable.sort();
        // The expected list is a constant, so it is copied to be sorted. Both sides go through the
        // same sort, which leaves a difference in content as the one way to fail.
        QStringList expected = kCheckable;
        expected.sort();
        QCOMPARE(checkable, expected);
        // A single name is expected, so no sort is needed. Tools such as actionSelect are
        // checkable but start unchecked after setupUi.
        QCOMPARE(checked, QStringList{"actionLock_Aspect"});
        disabled.sort();
        // The names are written in sorted order to match the sort above; in creation order
        // actionExport would come first. The extra parentheses keep the commas of the braced list
        // from being read as macro arguments.
        QCOMPARE(disabled, (QStringList{"actionCopy", "actionCut", "actionExport", "actionPaste"}));
        // On macOS, Qt uses the menu role to move an action into the application menu, so a wrong
        // role there changes where the user finds Quit, Preferences or About.
        QCOMPARE(form.Action("actionExit")->menuRole(), QAction::QuitRole);
        QCOMPARE(form.Action("actionSettingsTool")->menuRole(), QAction::PreferencesRole);
        QCOMPARE(form.Action("actionSettingsMenu")->menuRole(), QAction::PreferencesRole);
        QCOMPARE(form.Action("actionAbout_Kerfwerks")->menuRole(), QAction::AboutRole);
        // NoRole is not the default of a QAction. The default lets Qt guess a role from the text
        // on macOS, so an action without a special role has to say so to stay in its own menu.
        QCOMPARE(form.Action("actionGroup")->menuRole(), QAction::NoRole);
        for (const char* name : {"actionCut", "actionCopy", "actionPaste", "actionDelete"})
            QCOMPARE(form.Action(name)->shortcutContext(), Qt::WindowShortcut);
    }

    // The keys are built from key codes, not parsed from text, so the expected value does not
    // depend on how a shortcut string is read. Qt Test stores the string literals as QString,
    // which matches the column types.
    void shortcutsAndTexts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("back-tick") << "actionEditNodes"
                                   << "Edit &Nodes" << QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft);
        // Written as text this is "Alt++", where the plus sign is both the separator and the key.
        // The key code states which key is meant.
        QTest::newRow("alt plus") << "actionUnion"
                                  << "Boolean &Union" << QKeySequence(Qt::ALT | Qt::Key_Plus);
        QTest::newRow("alt minus") << "actionSubtract"
                                   << "Boolean &Subtract" << QKeySequence(Qt::ALT | Qt::Key_Minus);
        QTest::newRow("alt star") << "actionIntersection"
                                  << "Boolean &Intersection" << QKeySequence(Qt::ALT | Qt::Key_Asterisk);
        QTest::newRow("page up") << "actionPush_forward_in_draw_order"
                                 << "Push Forward in Draw Order" << QKeySequence(Qt::Key_PageUp);
        QTest::newRow("page down") << "actionPush_backward_in_draw_order"
                                   << "Push Backward in Draw Order" << QKeySequence(Qt::Key_PageDown);
        QTest::newRow("pause") << "actionPause_Laser"
                               << "Pause Laser" << QKeySequence(Qt::Key_Pause);
        // On Windows the Pause key pressed together with Ctrl arrives as Key_Cancel, not as
        // Key_Pause. A sequence of Ctrl and Key_Pause would be a different shortcut.
        QTest::newRow("ctrl cancel") << "actionStop_Laser"
                                     << "Stop Laser" << QKeySequence(Qt::CTRL | Qt::Key_Cancel);
        // On macOS, Qt maps CTRL to the Command key and META to the Control key, so the two
        // modifiers are distinct there as well and both have to be present.
        QTest::newRow("meta ctrl shift")
            << "actionDock_Left"
            << "Dock Left" << QKeySequence(Qt::META | Qt::CTRL | Qt::SHIFT | Qt::Key_A);
        QTest::newRow("backslash") << "actionTest_Fire_Corvane"
                                   << "Test Fire Corvane"
                                   << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backslash);
        // The sequence is fixed and not taken from QKeySequence::Redo, whose keys differ between
        // platforms.
        QTest::newRow("redo") << "actionRedo"
                              << "&Redo" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        // An empty sequence compares equal to the shortcut of an action that has none, so this row
        // fails as soon as the action gets a key.
        QTest::newRow("none") << "actionSelect"
                              << "&Select" << QKeySequence();
        // Here the visible text is the object name itself, and the row holds the form to that.
        QTest::newRow("name as text") << "actionDistribute_Horizontally"
                                      << "actionDistribute_Horizontally" << QKeySequence();
        // The object name has a plain number while the text is padded to two digits: 7 gives
        // "C07".
        QTest::newRow("palette") << "actionCut_7"
                                 << "C07" << QKeySequence();
        // The blank at the end of the text is part of the comparison. An editor or a cleanup that
        // trims strings would break this row.
        QTest::newRow("trailing blank") << "actionMulti_Trace"
                                        << "Multi-File Trace Image " << QKeySequence();
        // The degree sign is not ASCII, and Qt Test reads the literal as UTF-8. The source file
        // has to stay in that encoding, or the expected text changes.
        QTest::newRow("degree sign") << "actionRotate_90_Clockwise"
                                     << "Rotate 90° Clockwise" << QKeySequence();
    }

    // Runs once for each row of the data function, which Qt Test finds by the same name with _data
    // added. The names in QFETCH have to match the column names, as they are looked up as strings
    // at run time.
    void shortcutsAndTexts()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QKeySequence, keys);
        BuiltForm form;
        QAction* a = form.Action(action);
        QVERIFY(a);
        // The text includes the ampersand that marks the mnemonic, so "Edit &Nodes" and "Edit
        // Nodes" do not compare equal.
        QCOMPARE(a->text(), text);
        // An action can hold several shortcuts; shortcut returns the primary one, and that is what
        // the rows describe.
        QCOMPARE(a->shortcut(), keys);
    }

    void menuTree()
    {
        BuiltForm form;
        // Sub-menus appear under the name of the menu, because Entries replaces the opening action
        // with it. The order is that of the bar from left to right.
        QCOMPARE(Entries(form.ui.menuBar->actions()),
                 (QStringList{"menu_File", "menuEdit", "menuTools", "menuAlignArrange", "menuLaser_Tools",
                              "menuWindow", "menuCorvane2", "menuCorvane_Pro", "menuLanguage", "menuiLaser",
                              "menuProfiles", "menuHelp"}));
        QCOMPARE(Entries(form.ui.menu_File->actions()), (QStringList{"action_New",
                                                                     "-",
                                                                     "actionNew_Window",
                                                                     "action_Open",
                                                                     "actionImport",
                                                                     "action_ShowNotes",
                                                                     "-",
                                                                     "action_Save",
                                                                     "actionSave_As",
                                                                     "actionSave_cut_file",
                                                                     "actionExport",
                                                                     "-",
                                                                     "menuFilePrefs",
                                                                     "menuFileBundles",
                                                                     "-",
                                                                     "actionPrint",
                                                                     "actionPrint_Color",
                                                                     "-",
                                                                     "actionSave_Processed_Bitmap",
                                                                     "actionSave_Background_Capture",
                                                                     "-",
                                                                     "actionExit"}));
        QCOMPARE(Entries(form.ui.menuDock->actions()),
                 (QStringList{"actionDock_Left", "actionDock_Right", "actionDock_Up", "actionDock_Down"}));
        QCOMPARE(Entries(form.ui.menuSetupCorvanePro->actions()),
                 (QStringList{"actionCalibrate_Your_Corvane2", "actionEdit_Calibration_Value",
                              "actionCamera_Calibrate_Lens", "actionCamera_Calibrate_Alignment",
                              "actionConnect_to_WIFI"}));
        // setupUi leaves this menu without entries, so code that needs entries in it has to add
        // them after the form is built.
        QVERIFY(form.ui.menuLanguage->actions().isEmpty());
        const QList<QAction*> window = form.ui.menuWindow->actions();
        // The empty check comes first because last must not be called on an empty list. Menus by
        // default do not draw a separator at their end, so this one becomes visible once an action
        // is added after it.
        QVERIFY(!window.isEmpty() && window.last()->isSeparator());
        QCOMPARE(form.ui.menu_File->title(), QStringLiteral("&File"));
        // The object name and the title differ here: code finds the menu as menuCorvane2, the user
        // reads "Corvane".
        QCOMPARE(form.ui.menuCorvane2->title(), QStringLiteral("Corvane"));
        // Sub-menus with and without a picture.
        QVERIFY(!form.ui.menuAlign->icon().isNull());
        QVERIFY(!form.ui.menuPrint_and_Cut->icon().isNull());
        QVERIFY(form.ui.menuDraw_Shape->icon().isNull());
        QVERIFY(form.ui.menuSetupCorvanePro->icon().isNull());
        // The parent decides which menu deletes the sub-menu and also where it falls in
        // kMenuNames, independent of the menu in which it is shown.
        QCOMPARE(form.ui.menuAlign->parent(), form.ui.menuAlignArrange);

        // One object wherever it stands.
        QAction* calibrate = form.ui.actionCamera_Calibrate;
        QVERIFY(form.ui.menuSetup->actions().contains(calibrate));
        QVERIFY(form.ui.menuLaser_Tools->actions().contains(calibrate));
        QAction* group = form.ui.actionGroup;
        QVERIFY(form.ui.menuAlignArrange->actions().contains(group));
        QVERIFY(form.ui.tbArrangement->actions().contains(group));
        QVERIFY(form.ui.tbArrangeLong->actions().contains(group));
    }

    void toolBars()
    {
        BuiltForm form;
        QMainWindow* w = form.window.get();
        // The pairs keep creation order, as in kToolBarNames. They name the area where a bar
        // starts; for bars that may be moved, the user can change it later.
        const QList<QPair<QToolBar*, Qt::ToolBarArea>> areas{
            {form.ui.tbMain, Qt::TopToolBarArea},         {form.ui.tbArrangement, Qt::TopToolBarArea},
            {form.ui.tbArrangeLong, Qt::TopToolBarArea},  {form.ui.tbCutPalette, Qt::BottomToolBarArea},
            {form.ui.tbNumericEdits, Qt::TopToolBarArea}, {form.ui.tbText, Qt::TopToolBarArea},
            {form.ui.tbBoolTools, Qt::LeftToolBarArea},   {form.ui.tbTools, Qt::LeftToolBarArea},
            {form.ui.tbModes, Qt::TopToolBarArea},        {form.ui.tbDocking, Qt::TopToolBarArea}};
        for (const auto& [bar, area] : areas)
            QVERIFY2(w->toolBarArea(bar) == area, qPrintable(bar->objectName()));
        // True means that a break comes before this bar, so it starts a new row in the top area
        // instead of following the bars placed before it.
        QVERIFY(w->toolBarBreak(form.ui.tbNumericEdits));
        QCOMPARE(form.ui.tbDocking->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
        QVERIFY(form.ui.tbDocking->isAreaAllowed(Qt::TopToolBarArea));
        // Left and right are checked one by one because the sides are what this bar must refuse,
        // unlike tbBoolTools and tbTools, which start on the left.
        QVERIFY(!form.ui.tbDocking->isAreaAllowed(Qt::LeftToolBarArea));
        QVERIFY(!form.ui.tbDocking->isAreaAllowed(Qt::RightToolBarArea));
        // A tool bar with no icon size of its own follows the main window, which uses 24 by 24.
        // The palette and the text bar differ from that, so a change of the window's size should
        // leave them as they are.
        QCOMPARE(form.ui.tbCutPalette->iconSize(), QSize(18, 18));
        QCOMPARE(form.ui.tbText->iconSize(), QSize(20, 20));
        QCOMPARE(w->iconSize(), QSize(24, 24));
        QCOMPARE(form.ui.tbMain->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // The window has not been shown, so no window manager or screen limit has touched this
        // size yet.
        QCOMPARE(w->size(), QSize(1722, 883));
        QCOMPARE(w->windowTitle(), QStringLiteral("Kerfwerks"));
        QVERIFY(w->acceptDrops());

        QCOMPARE(Entries(form.ui.tbMain->actions()), (QStringList{"action_New",
                                                                  "action_Open",
                                                                  "action_Save",
                                                                  "actionImport",
                                                                  "-",
                                                                  "actionUndo",
                                                                  "actionRedo",
                                                                  "-",
                                                                  "actionCut",
                                                                  "actionCopy",
                                                                  "actionPaste",
                                                                  "actionDelete",
                                                                  "-",
                                                                  "actionPan_Drag_View",
                                                                  "actionZoom_to_Page",
                                                                  "actionZoom_In",
                                                                  "actionZoom_Out",
                                                                  "actionFrame_Selection",
                                                                  "actionCapture_Camera_Image",
                                                                  "-",
                                                                  "actionPreview",
                                                                  "-",
                                                                  "actionSettingsTool",
                                                                  "actionDevice_Settings"}));
        QCOMPARE(Entries(form.ui.tbTools->actions()),
                 (QStringList{"actionSelect", "actionDraw_Lines", "actionEditNodes", "actionScissors",
                              "actionAddTabs", "actionEditText", "actionPosition_Laser", "actionMeasure"}));
        QCOMPARE(Entries(form.ui.tbBoolTools->actions()),
                 (QStringList{"actionOffset", "-", "actionWeld_Shapes", "-", "actionGrid_Array",
                              "actionCircularArray", "-", "actionStart_Points", "actionRound_Corners"}));
        QCOMPARE(Entries(form.ui.tbNumericEdits->actions()), QStringList{"actionLock_Aspect"});
        // A widget placed in a tool bar also counts as an action of the bar, so an empty list
        // means that setupUi put neither actions nor widgets into it.
        QVERIFY(form.ui.tbText->actions().isEmpty());
        const QStringList palette = Entries(form.ui.tbCutPalette->actions());
        // Thirty colour entries from actionCut_0 to actionCut_29, one separator and two tool
        // entries make 33.
        QCOMPARE(palette.size(), 33);
        QCOMPARE(palette.first(), QStringLiteral("actionCut_0"));
        // Index 29 is the last of the thirty colour entries, since they count from 0. From there
        // to the end at index 32 are four entries, which fixes both the separator and what follows
        // it.
        QCOMPARE(palette.mid(29), (QStringList{"actionCut_29", "-", "actionToolCut_1", "actionToolCut_2"}));
    }

    void panelsAfterSetup()
    {
        BuiltForm form;
        // A combo box without items has the index -1. Both values are checked, since an index of
        // -1 is also possible in a filled box with nothing selected.
        QCOMPARE(form.ui.cbCutOrigin->currentIndex(), -1);
        QCOMPARE(form.ui.cbCutOrigin->count(), 0);
        QCOMPARE(form.ui.stackCutInfo->currentIndex(), 0);
        QCOMPARE(form.ui.stackCutInfo->count(), 3);
        QCOMPARE(form.window->dockWidgetArea(form.ui.dwCuts), Qt::RightDockWidgetArea);
        QCOMPARE(form.window->dockWidgetArea(form.ui.dwLaser), Qt::RightDockWidgetArea);
        // The search covers the whole tree, so a dock placed inside another widget would be
        // counted too.
        QCOMPARE(form.window->findChildren<QDockWidget*>().size(), 2);
        QCOMPARE(form.ui.dwCuts->windowTitle(), QStringLiteral("Cuts / Layers"));
        QCOMPARE(form.ui.dwLaser->windowTitle(), QStringLiteral("Laser"));
        QCOMPARE(form.ui.ewEdit->parent(), form.ui.centralWidget);
        QCOMPARE(form.window->centralWidget(), form.ui.centralWidget);
        // ClickFocus lets the canvas take the keyboard by a click but leaves it out of the Tab
        // order, so tabbing through the panels does not land on it.
        QCOMPARE(form.ui.ewEdit->focusPolicy(), Qt::ClickFocus);
        // With this policy Qt emits customContextMenuRequested instead of calling the widget's
        // contextMenuEvent. A slot has to be connected to that signal for a menu to appear.
        QCOMPARE(form.ui.ewEdit->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    // Each role's pointer is the window's object of the name its list gives
    // it, so a controller drives the same widget the window shows.
    void roleObjects_data()
    {
        QTest::addColumn<RoleOf>("roleOf");
        // The cast spells out the pointer type. Qt Test compares the type of a value with that of
        // its column, so the two have to be the same.
        QTest::newRow("layers") << RoleOf(&LayerObjects);
        QTest::newRow("jobroad") << RoleOf(&JobRoadObjects);
        QTest::newRow("edit") << RoleOf(&EditObjects);
        QTest::newRow("document") << RoleOf(&DocumentObjects);
        QTest::newRow("device") << RoleOf(&DeviceObjects);
    }

    void roleObjects()
    {
        QFETCH(RoleOf, roleOf);
        BuiltForm form;
        const RoleObjects objects = roleOf(form.ui);
        // Without this check an empty list would skip the loop and end with 0 equal to 0, and the
        // test would pass having looked at nothing.
        QVERIFY(!objects.isEmpty());
        QSet<QObject*> distinct;
        for (const auto& [name, object] : objects)
        {
            // The null check has to come before the next line, which reads the object's name. On
            // failure it returns at once and reports which entry of the list was empty.
            QVERIFY2(object, qPrintable(name));
            QCOMPARE(object->objectName(), name);
            // The name alone would not prove that the object belongs to this window. The lookup
            // does, and since it returns the first match in the tree, it also fails if another
            // object with the same name comes earlier.
            QCOMPARE(form.window->findChild<QObject*>(name), object);
            distinct.insert(object);
        }
        // A set drops repeats, so two entries that lead to one object make it smaller than the
        // list: ten entries with one repeated give 9 against 10.
        QCOMPARE(distinct.size(), objects.size());
    }

    void windowName_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        // The null QString leaves the window unnamed in BuiltForm, so the expected name can come
        // from setupUi alone.
        QTest::newRow("unnamed") << QString() << "MainWindow";
        QTest::newRow("named") << "Mine"
                               << "Mine";
    }

    // The rule under test is that setupUi fills in a missing name but keeps one that the caller
    // has set. Code that looks a window up by name depends on the second half.
    void windowName()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        BuiltForm form(given);
        QCOMPARE(form.window->objectName(), expected);
    }
};

// Creates the application object before the tests run, which widgets need, and then calls the
// private slots in the order of their declaration. The include below brings in the meta-object
// code, needed here because a class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestMainWindowForm)
#include "tst_mainwindowform.moc"
