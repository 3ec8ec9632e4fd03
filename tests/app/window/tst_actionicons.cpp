// The look of the window's actions: every picture they name is a resource,
// each action shows its own (and the drawing tools their checked one), the
// others show none, the tool and status tips read as written, the Undo and
// Redo texts follow the undo stack and the Labs mark stays on its two
// actions' icons.

#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include "support/MainWindowFixture.h"
#include "support/PathFixtures.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QtTest>

#include <memory>

namespace
{
// Generated from the icon and tip tables of the form; kept by hand since.
struct TwoStateRow
{
    // Object name of the action, which Form::Action hands to findChild. It must match the name set
    // by setupUi letter for letter, case and underscores included, or the lookup gives null and
    // the test stops at this row.
    const char* action;
    // Resource path of the picture shown while the action is unchecked. The same path stands in
    // the action's row of kIconRows, so a new off picture has to be entered in both tables.
    const char* off;
    // Resource path of the picture for QIcon::On. It must differ in its pixels from the off
    // picture, not just in its file name, because checkedToolsShowTheirSecondPicture compares the
    // two before it looks at the icon.
    const char* on;
};
// The actions whose icon holds one picture for each state. A tool that gains a checked picture
// needs a row here as well as its row in kIconRows; without it only its off state is tested. An on
// picture may serve another action too: padlock-3-128.png is the on picture of actionLock_Aspect
// and the plain picture of actionLock_Selected_Shapes.
const TwoStateRow kTwoStateRows[] = {
    {"actionRectangle", ":/res/icons/square-outline-128.png", ":/res/icons/square-outline-C-128.png"},
    {"actionEllipse", ":/res/icons/circle-outline-128.png", ":/res/icons/circle-outline-C-128.png"},
    {"actionEditNodes", ":/res/icons/polygon-128.png", ":/res/icons/polygon-C-128.png"},
    {"actionAddTabs", ":/res/icons/tabs-128.png", ":/res/icons/tabs-C-128.png"},
    {"actionDraw_Lines", ":/res/icons/edit-2-128.png", ":/res/icons/edit-C-128.png"},
    {"actionEditText", ":/res/icons/letter-a-128.png", ":/res/icons/letter-a-C-128.png"},
    {"actionOffset", ":/res/icons/offset.png", ":/res/icons/offset-C.png"},
    {"actionPosition_Laser", ":/res/icons/pin-5-128.png", ":/res/icons/pin-C-128.png"},
    {"actionLock_Aspect", ":/res/icons/padlock-4-128.png", ":/res/icons/padlock-3-128.png"},
    {"actionPolygon", ":/res/icons/hexagon-128.png", ":/res/icons/hexagon-C-128.png"},
    {"actionSet_First_Target_Position", ":/res/icons/pnc-target-1.png", ":/res/icons/pnc-target-c1.png"},
    {"actionSet_Second_Target_Position", ":/res/icons/pnc-target-2.png", ":/res/icons/pnc-target-c2.png"},
    {"actionStar", ":/res/icons/star-128.png", ":/res/icons/star-C-128.png"},
    {"actionDualStar", ":/res/icons/dualstar-128.png", ":/res/icons/dualstar-C-128.png"},
    {"actionTriangle", ":/res/icons/triangle-128.png", ":/res/icons/triangle-C-128.png"},
    {"actionPentagon", ":/res/icons/pentagon-128.png", ":/res/icons/pentagon-C-128.png"},
    {"actionOctagon", ":/res/icons/octagon-128.png", ":/res/icons/octagon-C-128.png"},
};

// Pairs an action with the picture its icon gives for the off state. Actions with a checked
// picture have a row of this kind too, so that actionsShowTheirPictures covers them in the same
// loop as the rest.
struct IconRow
{
    // Object name for Form::Action, and also the message QVERIFY2 prints when the row fails, so a
    // failure in the long loop can be traced to its action.
    const char* action;
    // Resource path of the expected picture. Several rows may name the same one;
    // picturesAreResources_data reduces them to one test row for each picture.
    const char* image;
};
// What the form itself gives each action, before MainWindow changes anything. That is why
// actionCamera_Calibrate_Lens has lensClean.png here although labsMark finds the labs picture on
// it in the real window. An action with blank.png belongs in this table and not in kWithoutIcon,
// since its icon holds a picture and is therefore not null. The tests walk the tables and not the
// form, so a new action's icon is checked only once it has a row.
const IconRow kIconRows[] = {
    {"actionCalibrate_Your_Corvane2", ":/res/corvane/calibration.png"},
    {"actionVellor_Labs_Help_Center", ":/res/corvane/VellorBulb.png"},
    {"actionVisit_the_Vellor_Labs_Help_Center", ":/res/corvane/VellorBulb.png"},
    {"actionClean_Your_Corvane2_Lens", ":/res/corvane/lensClean.png"},
    {"actionCamera_Calibrate", ":/res/corvane/lensClean.png"},
    {"actionClean_Your_Corvane2_Lens_2", ":/res/corvane/lensClean.png"},
    {"actionCamera_Calibrate_Lens", ":/res/corvane/lensClean.png"},
    {"action_New", ":/res/icons/add-file-128.png"},
    {"actionAlign_Bottom", ":/res/icons/align-bottom-128.png"},
    {"actionAlign_Vertical_Centers", ":/res/icons/align-center-128.png"},
    {"actionAlign_Horizontal_Centers", ":/res/icons/align-h-center-128.png"},
    {"actionAlign_Horizontally", ":/res/icons/align-horizontal.png"},
    {"actionAlign_Left", ":/res/icons/align-left-128.png"},
    {"actionAlignment_Tools", ":/res/icons/align-left-128.png"},
    {"actionAlign_Right", ":/res/icons/align-right-128.png"},
    {"actionAlign_Top", ":/res/icons/align-top-128.png"},
    {"actionAlign_Vertically", ":/res/icons/align-vertical.png"},
    {"actionMove_Selected_Layer_Up", ":/res/icons/arrow-141-up-128.png"},
    {"actionMove_Selected_Layer_Down", ":/res/icons/arrow-203-down-128.png"},
    {"actionInterval_Test", ":/res/icons/bidirectional.png"},
    {"actionConvert_to_Path", ":/res/icons/blank.png"},
    {"actionConvert_to_Bitmap", ":/res/icons/blank.png"},
    {"actionClose_Path", ":/res/icons/blank.png"},
    {"actionAuto_Join_selected_shapes", ":/res/icons/blank.png"},
    {"actionOptimize_selected_shapes", ":/res/icons/blank.png"},
    {"actionReset_to_Default_Layout", ":/res/icons/blank.png"},
    {"actionDelete_Duplicate_Shapes", ":/res/icons/blank.png"},
    {"actionTrace_Image", ":/res/icons/blank.png"},
    {"actionSelect_open_vectors", ":/res/icons/blank.png"},
    {"actionSelect_layer_vectors", ":/res/icons/blank.png"},
    {"actionSelect_open_shapes_set_to_scan", ":/res/icons/blank.png"},
    {"actionPush_forward_in_draw_order", ":/res/icons/blank.png"},
    {"actionPush_backward_in_draw_order", ":/res/icons/blank.png"},
    {"actionPush_to_front", ":/res/icons/blank.png"},
    {"actionPush_to_back", ":/res/icons/blank.png"},
    {"actionDelete_Overlapping_Lines", ":/res/icons/blank.png"},
    {"actionPaste_in_place", ":/res/icons/blank.png"},
    {"actionTest_QNumEntry", ":/res/icons/blank.png"},
    {"actionBreak_apart", ":/res/icons/blank.png"},
    {"actionMove_H_Together", ":/res/icons/blank.png"},
    {"actionMove_V_Together", ":/res/icons/blank.png"},
    {"actionSelect_Contained_Shapes", ":/res/icons/blank.png"},
    {"actionApply_Path_to_Text", ":/res/icons/blank.png"},
    {"actionApply_Crop_Path_to_Image", ":/res/icons/blank.png"},
    {"actionCopy_Along_Path", ":/res/icons/blank.png"},
    {"actionGet_Controller_Info", ":/res/icons/blank.png"},
    {"actionClose_selected_shapes_with_tolerance", ":/res/icons/blank.png"},
    {"actionSave_Processed_Bitmap", ":/res/icons/blank.png"},
    {"actionSave_Background_Capture", ":/res/icons/blank.png"},
    {"actionCut_Shapes", ":/res/icons/blank.png"},
    {"actionReset_Print_Cut", ":/res/icons/blank.png"},
    {"actionRubber_band_outline_from_selection", ":/res/icons/blank.png"},
    {"actionInspect_Project_Shapes", ":/res/icons/blank.png"},
    {"actionAdjust_Image", ":/res/icons/blank.png"},
    {"actionNest_Selected", ":/res/icons/blank.png"},
    {"actionExport_Prefs", ":/res/icons/blank.png"},
    {"actionImport_Prefs", ":/res/icons/blank.png"},
    {"actionPnCWizard", ":/res/icons/blank.png"},
    {"actionTwo_Point_Rotate_Scale", ":/res/icons/blank.png"},
    {"actionAuto_Group", ":/res/icons/blank.png"},
    {"actionJog_Laser_Left", ":/res/icons/blank.png"},
    {"actionJog_Laser_Right", ":/res/icons/blank.png"},
    {"actionJog_Laser_Down", ":/res/icons/blank.png"},
    {"actionJog_Laser_Up", ":/res/icons/blank.png"},
    {"actionLens_Correction_Test", ":/res/icons/blank.png"},
    {"actionResize_Slots", ":/res/icons/blank.png"},
    {"actionSelect_shapes_smaller_than_selected", ":/res/icons/blank.png"},
    {"actionWarp_Selection", ":/res/icons/blank.png"},
    {"actionDeform_Selection", ":/res/icons/blank.png"},
    {"actionShape_Maker", ":/res/icons/blank.png"},
    {"actionExport_Bundle", ":/res/icons/blank.png"},
    {"actionImport_Bundle", ":/res/icons/blank.png"},
    {"actionSubtract", ":/res/icons/bool-difference.png"},
    {"actionIntersection", ":/res/icons/bool-intersection.png"},
    {"actionUnion", ":/res/icons/bool-union.png"},
    {"actionBoolean_Tools", ":/res/icons/boolean.png"},
    {"actionContact_Carvessa_Support", ":/res/icons/carvessa_icon.png"},
    {"actionCamera_Calibrate_Alignment", ":/res/icons/camera-4-128.png"},
    {"actionCapture_Camera_Image", ":/res/icons/camera-4-128.png"},
    {"actionCamera_Chooser", ":/res/icons/camera-4-128.png"},
    {"actionRotate_90_Counter_Clockwise", ":/res/icons/ccw-2-128.png"},
    {"actionMove_to_Page_Center", ":/res/icons/cenetered-128.png"},
    {"actionMove_Laser_to_Selection_Center", ":/res/icons/cenetered-128.png"},
    {"actionMove_Selection", ":/res/icons/cenetered-menu.png"},
    {"actionAlign_Centers", ":/res/icons/center-both-icon-128.png"},
    {"actionCenter_Finder", ":/res/icons/center-both-icon-128.png"},
    {"actionEllipse", ":/res/icons/circle-outline-128.png"},
    {"actionCircularArray", ":/res/icons/CircularArray.png"},
    {"actionExit", ":/res/icons/close-window-128.png"},
    {"actionMachine_Settings", ":/res/icons/cnc-machine-128.png"},
    {"actionGroup", ":/res/icons/conference-128.png"},
    {"actionFeeder_Setup", ":/res/icons/conveyor.png"},
    {"actionCopy", ":/res/icons/copy-128.png"},
    {"actionDuplicate", ":/res/icons/copy-128.png"},
    {"actionRepeat_Marking", ":/res/icons/copy-128.png"},
    {"actionRound_Corners", ":/res/icons/cornerfillet.png"},
    {"actionSelect", ":/res/icons/cursor-128.png"},
    {"actionPan_Drag_View", ":/res/icons/cursor-move_323814_256.png"},
    {"actionScissors", ":/res/icons/cut-128.png"},
    {"actionCut", ":/res/icons/cut-clipboard-icon.png"},
    {"actionRotate_90_Clockwise", ":/res/icons/cw-2-128.png"},
    {"actionCylinderProject", ":/res/icons/cylinder-project.png"},
    {"actionDelete", ":/res/icons/delete-128.png"},
    {"actionPreview", ":/res/icons/desktop-2-128.png"},
    {"actionOnline_Video_Tutorials", ":/res/icons/desktop-2-128.png"},
    {"actionDistribute_Horizontal_Centered", ":/res/icons/distribute-h-center-128.png"},
    {"actionDistribute_Horizontal_Spaced", ":/res/icons/distribute-h-spaced-128.png"},
    {"actionDistribute_Horizontally", ":/res/icons/distribute-horizontal.png"},
    {"actionDistribute_Vertical_Centered", ":/res/icons/distribute-v-center-128.png"},
    {"actionDistribute_Vertical_Spaced", ":/res/icons/distribute-v-spaced-128.png"},
    {"actionDistribute_Vertically", ":/res/icons/distribute-vertical.png"},
    {"actionDock_Down", ":/res/icons/dock-down-128.png"},
    {"actionDock_Left", ":/res/icons/dock-left-128.png"},
    {"actionDock_Right", ":/res/icons/dock-right-128.png"},
    {"actionDock_Up", ":/res/icons/dock-up-128.png"},
    {"actionDualStar", ":/res/icons/dualstar-128.png"},
    {"actionDraw_Lines", ":/res/icons/edit-2-128.png"},
    {"actionExport", ":/res/icons/export-icon.png"},
    {"actionExport_Vendor_Bundle", ":/res/icons/export-icon.png"},
    {"actionEdit_Hotkeys", ":/res/icons/filetype-hotkeys-256.png"},
    {"actionFlip_Horizontal", ":/res/icons/flip-horizontal-128.png"},
    {"actionFlip_Vertical", ":/res/icons/flip-vertical-128.png"},
    {"actionFocus_Test", ":/res/icons/focus.png"},
    {"actionSelect_All", ":/res/icons/frame-all-128.png"},
    {"actionInvert_Selection", ":/res/icons/frame-all-128.png"},
    {"actionGrid_Array", ":/res/icons/grid-three-up-128.png"},
    {"actionMaterial_Test", ":/res/icons/grid-three-up-128.png"},
    {"actionDrag_View", ":/res/icons/hand-3-128.png"},
    {"actionEdit_Calibration_Value", ":/res/icons/hashtag.png"},
    {"actionHelp_and_Notes", ":/res/icons/help-128.png"},
    {"actionOnline_Documentation", ":/res/icons/help-128.png"},
    {"actionPDF_Documentation_Link", ":/res/icons/help-128.png"},
    {"actionCorelDraw_macro_setup_help", ":/res/icons/help-128.png"},
    {"actionGenerate_Support_Data", ":/res/icons/help-128.png"},
    {"actionPolygon", ":/res/icons/hexagon-128.png"},
    {"actionImport", ":/res/icons/import-icon.png"},
    {"actionMove_to_Laser_Position", ":/res/icons/laserpos-128.png"},
    {"actionEditText", ":/res/icons/letter-a-128.png"},
    {"actionCheck_for_Updates", ":/res/icons/kerfwerks-square-256.png"},
    {"actionSupport_Forum", ":/res/icons/kerfwerks-square-256.png"},
    {"actionAbout_Kerfwerks", ":/res/icons/kerfwerks-square-256.png"},
    {"actionContact_Pavoline_Support", ":/res/icons/Pavoline-Icon.png"},
    {"actionMove_to_Lower_Left", ":/res/icons/lower-left-128.png"},
    {"actionMove_Laser_to_Lower_Left_of_Selection", ":/res/icons/lower-left-128.png"},
    {"actionMove_to_Lower_Right", ":/res/icons/lower-right-128.png"},
    {"actionMove_Laser_to_Lower_Right_of_Selection", ":/res/icons/lower-right-128.png"},
    {"actionMove_to_Bottom", ":/res/icons/mid-bottom.png"},
    {"actionMove_Laser_to_Bottom_of_Selection", ":/res/icons/mid-bottom.png"},
    {"actionMove_to_Left", ":/res/icons/mid-left.png"},
    {"actionMove_Laser_to_Left_of_Selection", ":/res/icons/mid-left.png"},
    {"actionMove_to_Right", ":/res/icons/mid-right.png"},
    {"actionMove_Laser_to_Right_of_Selection", ":/res/icons/mid-right.png"},
    {"actionMove_to_Top", ":/res/icons/mid-top.png"},
    {"actionMove_Laser_to_Top_of_Selection", ":/res/icons/mid-top.png"},
    {"actionMirror_Across_Line", ":/res/icons/mirror-along-line.png"},
    {"action_ShowNotes", ":/res/icons/notes-icon.png"},
    {"actionOctagon", ":/res/icons/octagon-128.png"},
    {"actionOffset", ":/res/icons/offset.png"},
    {"action_Open", ":/res/icons/open-folder-128.png"},
    {"actionOpen_prefs_folder", ":/res/icons/open-folder-128.png"},
    {"actionLock_Selected_Shapes", ":/res/icons/padlock-3-128.png"},
    {"actionLock_Aspect", ":/res/icons/padlock-4-128.png"},
    {"actionUnlock_Selected_Shapes", ":/res/icons/padlock-4-128.png"},
    {"actionPaste", ":/res/icons/paste-icon.png"},
    {"actionPentagon", ":/res/icons/pentagon-128.png"},
    {"actionMake_same_height", ":/res/icons/picture-size-height_128.png"},
    {"actionMake_same_width", ":/res/icons/picture-size-width_128.png"},
    {"actionPosition_Laser", ":/res/icons/pin-5-128.png"},
    {"actionSet_First_Target_Position", ":/res/icons/pnc-target-1.png"},
    {"actionSet_Second_Target_Position", ":/res/icons/pnc-target-2.png"},
    {"actionEditNodes", ":/res/icons/polygon-128.png"},
    {"actionPrint", ":/res/icons/Print.png"},
    {"actionPrint_Color", ":/res/icons/Print.png"},
    {"actionPrint_and_Cut", ":/res/icons/print_and_cut.png"},
    {"actionProfile_Manager", ":/res/icons/ProfileManager.png"},
    {"actionCreate_BarCode", ":/res/icons/qrcode.png"},
    {"actionRedo", ":/res/icons/redo-5-128.png"},
    {"actionRotary_Setup", ":/res/icons/rotate-rotary.png"},
    {"actionMeasure", ":/res/icons/ruler-120.png"},
    {"action_Save", ":/res/icons/save-128.png"},
    {"actionSave_cut_file", ":/res/icons/save-128.png"},
    {"actionSave_As", ":/res/icons/save-as-128.png"},
    {"actionDevice_Settings", ":/res/icons/settings-24-128.png"},
    {"actionSettingsTool", ":/res/icons/settings-5-256.png"},
    {"actionLoad_Prefs_Backup", ":/res/icons/settings-5-256.png"},
    {"actionSettingsMenu", ":/res/icons/settings-5-256.png"},
    {"actionFrame_Selection", ":/res/icons/square-dashed-rounded-128.png"},
    {"actionRectangle", ":/res/icons/square-outline-128.png"},
    {"actionStar", ":/res/icons/star-128.png"},
    {"actionStart_Points", ":/res/icons/startpoint-128.png"},
    {"actionAddTabs", ":/res/icons/tabs-128.png"},
    {"actionTaper_Warp", ":/res/icons/TaperWarp-Icon.png"},
    {"actionTriangle", ":/res/icons/triangle-128.png"},
    {"actionUndo", ":/res/icons/undo-5-128.png"},
    {"actionMove_to_Upper_Left", ":/res/icons/upper-left-128.png"},
    {"actionMove_Laser_to_Upper_Left_of_Selection", ":/res/icons/upper-left-128.png"},
    {"actionMove_to_Upper_Right", ":/res/icons/upper-right-128.png"},
    {"actionMove_Laser_to_Upper_Right_of_Selection", ":/res/icons/upper-right-128.png"},
    {"actionUngroup", ":/res/icons/user-4-128.png"},
    {"actionWeld_Shapes", ":/res/icons/weld-128.png"},
    {"actionNew_Window", ":/res/icons/Window-New.png"},
    {"actionScan_for_WIFI_Corvane_2_devices", ":/res/icons/wireless-128.png"},
    {"actionFind_Wifi_Device", ":/res/icons/wireless-128.png"},
    {"actionConnect_to_WIFI", ":/res/icons/wireless-128.png"},
    {"actionZoom_In", ":/res/icons/zoom-in-2-128.png"},
    {"actionZoom_Out", ":/res/icons/zoom-out-2-128.png"},
    {"actionZoom_to_Page", ":/res/icons/zoom-page-128.png"},
};

// Actions whose icon must be null in the bare form. A name may stand here or in kIconRows but not
// in both, because one loop demands a null icon and the other a picture. actionMulti_Trace is
// listed although it carries the labs picture in the real window: the list is checked against
// Form, where MainWindow's own code has not run.
const char* const kWithoutIcon[] = {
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
    "actionConvert_to_cut",
    "actionRecent_Files",
    "actionEnable_Debug_Log",
    "actionTest_Fire_Corvane",
    "actionUpload_new_Firmware",
    "actionRefresh_Image",
    "actionReplace_Image",
    "actionReplace_Image_To_Fit",
    "actionView_Wireframe_Coarse",
    "actionView_Wireframe_Smooth",
    "actionView_Filled_Coarse",
    "actionView_Filled_Smooth",
    "actionView_Style",
    "actionEdit_Text",
    "actionRemove_Crop_from_Image",
    "actionFlatten_Image_Crop",
    "actionEdit_Array",
    "actionAdd_To_Array",
    "actionRemove_From_Array",
    "actionDuplicate_Array",
    "actionFlatten_Array",
    "actionExit_Array",
    "actionILaser_Device_Information",
    "actionILaser_Help_Center",
    "actionEnable_all_cut_layers",
    "actionDisable_all_cut_layers",
    "actionInvert_enabled_cut_layers",
    "actionShow_all_cut_layers",
    "actionHide_all_cut_layers",
    "actionInvert_visible_cut_layers",
    "actionShow_Properties",
    "actionAlign_Output_to_Targets",
    "actionToggle_Wireframe_Filled",
    "actionPathTree_Debug",
    "actionEdit_BarCode",
    "actionModeless_Test",
    "actionAlign_Output_to_Targets_no_scaling",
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
    "action9_Point_Correction",
    "actionToggle_Side_Panels",
    "actionCrop_Image",
    "actionDevice_Management",
    "actionMaintenance_Guides",
    "actionVellor_Labs",
    "actionEnd_User_License_Agreement",
    "actionShow_Installed_Firmware",
    "actionMulti_Trace",
    "actionFlash_layer_shapes",
};

// Pairs an action with one expected text. The type serves both tip tables; which property the text
// is compared with depends on the loop in tips() that reads the table.
struct TipRow
{
    // Object name of the action. For rows of kToolTips it is also kept in a set, which exempts the
    // action from the rule for tips derived from the action's text.
    const char* action;
    // The whole expected text, compared character by character. It holds signs outside ASCII, such
    // as ⌘ and the arrows, so it is read with fromUtf8 and this source has to stay encoded as
    // UTF-8; fromLatin1 would turn each of those signs into several wrong characters.
    const char* tip;
};
// Tool tips set explicitly in the form. Spacing counts: the two spaces in "Ctrl/⌘ +  L" and the
// line breaks and indents inside the HTML tips are part of the expected text. Where a tip is split
// over several literals, the compiler joins them with nothing between, so the blank at a break has
// to stand inside one of them, as in "Shift + Drag " followed by "to make a square". Removing a
// row does not skip its action: its tip is then expected to equal its plain text.
const TipRow kToolTips[] = {
    {"action_New", "New (Ctrl/⌘ + N)"},
    {"action_Open", "Open (Ctrl/⌘ + O)"},
    {"action_Save", "Save (Ctrl/⌘ + S)"},
    {"actionZoom_In", "Zoom In (Ctrl/⌘ + =)"},
    {"actionZoom_Out", "Zoom Out (Ctrl/⌘ + -)"},
    {"actionSettingsTool", "General Kerfwerks settings, like display options, units of measure, etc"},
    {"actionUndo", "Undo (Ctrl/⌘ + Z)"},
    {"actionRedo", "Redo (Ctrl/⌘ + Shift + Z)"},
    {"actionCopy", "Copy (Ctrl/⌘ + C)"},
    {"actionCut", "Cut (Ctrl/⌘ + X)"},
    {"actionPaste", "Paste (Ctrl/⌘ + V)"},
    {"actionDelete", "Delete (Del/Backspace)"},
    {"actionSelect", "Select (Esc)"},
    {"actionRectangle", "<html><head/><body>\n    <p>Create Rectangle (Ctrl/⌘ + R)</p>\n    <p>Shift + Drag "
                        "to make a square\n        <br/>Ctrl/⌘ + Drag to create from center </p>\n    "
                        "<p>Edit corner radius in the Shape Properties window</p>\n</body></html>"},
    {"actionEllipse", "<html><head/><body>\n    <p>Create Ellipse (Ctrl/⌘ + E)</p>\n    <p>Shift + Drag to "
                      "make a circle\n        <br/>Ctrl/⌘ + Drag to create from center </p>\n</body></html>"},
    {"actionEditNodes", "<html><head/><body><p>Edit Nodes </p><p>S - Smooth Node or Line <br/>L - Convert "
                        "Curve to line <br/>C - Convert Node to Corner <br/>D - Delete Node or Line <br/>I - "
                        "Insert Node point <br/>M - Insert Node at midpoint <br/>B - Break Shape at point "
                        "<br/>T - Trim Line <br/>E - Extend Line <br/>A - Align Selected</p></body></html>"},
    {"actionAddTabs", "Add Tabs (Ctrl/⌘ + Tab)"},
    {"actionGroup", "Group Selection (Ctrl/⌘ + G)"},
    {"actionUngroup", "Ungroup Selection (Ctrl/⌘ + U)"},
    {"actionDraw_Lines", "Draw Lines (Ctrl/⌘ +  L)"},
    {"actionEditText", "Create / Edit Text (Ctrl/⌘ + T)"},
    {"actionFlip_Vertical", "Mirror Selection Vertically (Ctrl/⌘ + Shift + V)"},
    {"actionFlip_Horizontal", "Mirror Selection Horizontally (Ctrl/⌘ + Shift + H)"},
    {"actionGrid_Array", "Create an Array of the Selected Objects"},
    {"actionAlign_Left", "Align selected objects along left edges (Alt + ←)"},
    {"actionAlign_Right", "Align selected objects along right edges (Alt + →)"},
    {"actionAlign_Top", "Align selected objects along top edges (Alt + ↑)"},
    {"actionAlign_Bottom", "Align selected objects along bottom edges (Alt + ↓)"},
    {"actionAlign_Vertical_Centers", "Align selected objects along their vertical centers (Alt + PgUp)"},
    {"actionAlign_Horizontal_Centers", "Align selected objects along their horizontal centers (Alt + PgDn)"},
    {"actionFrame_Selection", "Zoom to frame selection (Ctrl/⌘ + Shift + A)"},
    {"actionImport", "Import (Ctrl/⌘ + I)"},
    {"actionConvert_to_Path", "Convert shape to path"},
    {"actionConvert_to_Bitmap", "Convert shape to bitmap image"},
    {"actionOffset", "Offset Shapes (Alt + O)"},
    {"actionDebug_Drawing", "Enable Debug Drawing"},
    {"actionDebug_BezierPoints", "Toggle Debug Bezier Points"},
    {"actionDebug_BoundingBox", "Toggle Debug Bounding Box"},
    {"actionDebug_ClosingPrim", "Toggle Debug Closing Prim"},
    {"actionDuplicate", "Duplicate Selection in-place"},
    {"actionConvert_to_cut", "Convert to cut (debugging feature)"},
    {"actionCircularArray", "Create a circular array of the selected objects"},
    {"actionPosition_Laser", "Set laser position by clicking on the page (Alt + L)"},
    {"actionPreview", "Preview (Alt + P)"},
    {"actionHelp_and_Notes", "How to use Kerfwerks"},
    {"actionLock_Aspect", "Lock the aspect ratio for numeric size entry"},
    {"actionAuto_Join_selected_shapes", "Try to connect shapes together if they have lines that touch"},
    {"actionOptimize_selected_shapes", "Recover arcs and lines from shapes"},
    {"actionCalibrate_Your_Corvane2", "Start the Focus Calibration Process"},
    {"actionMake_same_width", "Make selected items same width"},
    {"actionMake_same_height", "Make selected items same height"},
    {"actionWeld_Shapes", "Weld all selected shapes together (Ctrl/⌘ + W)"},
    {"actionOnline_Documentation", "Launch the Online Documentation in your default browser"},
    {"actionDelete_Duplicate_Shapes",
     "Delete Duplicate Shapes, from the current selection, or the whole project if nothing is selected"},
    {"actionMove_to_Upper_Left", "Move to Upper Left of Page"},
    {"actionMove_to_Upper_Right", "Move to Upper Right of Page"},
    {"actionMove_to_Lower_Left", "Move to Lower Left of Page"},
    {"actionMove_to_Page_Center", "Move to Center of Page ( P )"},
    {"actionZoom_to_Page", "Zoom to Page (Ctrl/⌘ + 0)"},
    {"actionTrace_Image", "Convert a bitmap image into a vector outline"},
    {"actionMirror_Across_Line",
     "<html><head/><body>\n    <p>Mirror the current selection across a line (Ctrl/⌘ + Shift + M)</p>\n    "
     "<p>(select the line last)</p>\n</body></html>"},
    {"actionScan_for_WIFI_Corvane_2_devices", "Find / Update Corvane WiFi devices"},
    {"actionDistribute_Horizontal_Centered", "Distribute selected objects horizontally on centers"},
    {"actionDistribute_Horizontal_Spaced",
     "Distribute selected objects horizontally with even space between them"},
    {"actionDistribute_Vertical_Spaced",
     "Distribute selected objects vertically with even spacing between them"},
    {"actionDistribute_Vertical_Centered", "Distribute selected objects vertically on centers"},
    {"actionAlign_Vertically", "Align selected objects vertically"},
    {"actionAlign_Horizontally", "Align selected objects horizontally"},
    {"actionMove_Selection", "Move Selection to ..."},
    {"actionDistribute_Horizontally", "Distribute selected objects horizontally"},
    {"actionDistribute_Vertically", "Distribute selected objects vertically"},
    {"actionStart_Points",
     "Set shape start point (Shift-Click to reverse direction, Control-Click to reset to default)"},
    {"actionSubtract", "Boolean Subtract - Subtract one shape from another (A - B) (Alt + - )"},
    {"actionIntersection", "Boolean Intersection of two shapes (A and B) (Alt+*)"},
    {"actionUnion", "Boolean Union of two shapes (A + B)"},
    {"action_ShowNotes", "Show project notes"},
    {"actionRefresh_Image", "Reload the existing image from file"},
    {"actionReplace_Image", "Replace the image with a new image"},
    {"actionReplace_Image_To_Fit", "Replace the image with a new image scaled to fit in the same boundry"},
    {"actionPolygon", "<html><head/><body>\n    <p>Create Regular Polygon </p>\n    <p>Shift + Drag to width "
                      "and height\n        <br/>Ctrl/⌘ + Drag to create from center </p>\n    <p>Edit the "
                      "number of sides in the Shape Properties window</p>\n</body></html>"},
    {"actionAlign_Centers", "Align both vertical and horizontal centers (Alt + Home)"},
    {"actionSelect_Contained_Shapes", "Select all shapes contained within the selected shape"},
    {"actionCapture_Camera_Image", "Update the background from the camera (Alt + C)"},
    {"actionGet_Controller_Info", "Read status information from the controller"},
    {"actionRound_Corners", "Click corners to round them"},
    {"actionMove_to_Lower_Right", "Move to Lower Right of Page"},
    {"actionSave_Processed_Bitmap", "Save a bitmap that includes all processing and dithering"},
    {"actionCut_Shapes", "Cut shapes using the last selected shape like a cookie cutter"},
    {"actionEdit_BarCode", "Edit Bar Code contents"},
    {"actionMeasure",
     "<html><head/><body>\n    <p>View Shape Measurements (Alt + M)</p>\n    <p>Click on two points to "
     "measure\n        <br/>Click and drag to measure a distance</p>\n</body></html>"},
    {"actionSave_cut_file", "Save the cut data to a file you can upload later (Alt+Shift+L)"},
    {"actionPrint", "Print your design to a printer"},
    {"actionPrint_Color", "Print your design to a laser print-driver, preserving all layer colors"},
    {"actionInterval_Test", "Run a test with different interval values to help find the best spacing"},
    {"actionAdjust_Image", "Adjust image settings and see changes in real-time"},
    {"actionExport_Prefs", "Export Kerfwerks preferences and devices for import to another system"},
    {"actionImport_Prefs", "Import Kerfwerks preferences and devices that were exported from another system"},
    {"actionBoolean_Tools", "Open the Boolean Tools Assistant"},
    {"actionAlignment_Tools", "Open the Alignment Tools Helper"},
    {"actionPnCWizard", "Start Print and Cut Wizard"},
    {"actionEnable_all_air", "Enable Air Assist on all layers"},
    {"actionDisable_all_air", "Disable Air Assist on all layers"},
    {"actionInvert_all_air", "Invert Air Assist on all layers"},
    {"actionTwo_Point_Rotate_Scale",
     "Rotate and optionally Scale the selection by selecting a rotation point, and dragging to rotate"},
    {"actionRemove_Backup_Path", "Remove text backup, replacing the backup shape with a known font."},
    {"actionDock_Left", "Dock objects leftward"},
    {"actionDock_Right", "Dock objects rightward"},
    {"actionDock_Up", "Dock objects upward"},
    {"actionDock_Down", "Dock objects downward"},
    {"actionCylinderProject", "Show cylinder correction setup"},
    {"actionPrint_and_Cut", "Show Print and Cut setup"},
    {"actionStartLaser", "Start Current Job on Laser"},
    {"actionSend_to_Laser", "Send Current Job to Laser"},
    {"actionFrame_Laser", "Frame Current Job on Laser"},
    {"actionRubber_Band_Frame_Laser", "Rubber-Band Frame Current Job on Laser"},
    {"actionTaper_Warp", "Correct for distortion when rotary engraving tapered objects"},
    {"actionSettingsMenu", "General Kerfwerks settings, like display options, units of measure, etc"},
    {"actionScissors", "Cut away sections of paths by clicking (Ctrl/⌘ + K)\nHold Ctrl or ⌘ when clicking to "
                       "prevent automatic joining of the result"},
    {"actionCrop_Image", "Mask and Flatten in a single step"},
    {"actionStar", "<html><head/><body>\n    <p>Create Star</p>\n    <p>Shift + Drag to make a square\n      "
                   "  <br/>Ctrl/⌘ + Drag to create from center </p>\n    <p>Edit point count and other "
                   "properties in the Shape Properties window</p>\n</body></html>"},
    {"actionDualStar", "<html><head/><body>\n    <p>Create Dual-Radius Star</p>\n    <p>Shift + Drag to make "
                       "a square\n        <br/>Ctrl/⌘ + Drag to create from center </p>\n    <p>Edit point "
                       "count and other properties in the Shape Properties window</p>\n</body></html>"},
    {"actionTriangle", "<html><head/><body>\n    <p>Create Regular Triangle </p>\n    <p>Shift + Drag to "
                       "width and height\n        <br/>Ctrl/⌘ + Drag to create from center </p>\n    <p>Edit "
                       "the number of sides in the Shape Properties window</p>\n</body></html>"},
    {"actionPentagon", "<html><head/><body>\n    <p>Create Regular Pentagon </p>\n    <p>Shift + Drag to "
                       "width and height\n        <br/>Ctrl/⌘ + Drag to create from center </p>\n    <p>Edit "
                       "the number of sides in the Shape Properties window</p>\n</body></html>"},
    {"actionOctagon", "<html><head/><body>\n    <p>Create Regular Octagon </p>\n    <p>Shift + Drag to width "
                      "and height\n        <br/>Ctrl/⌘ + Drag to create from center </p>\n    <p>Edit the "
                      "number of sides in the Shape Properties window</p>\n</body></html>"},
    {"actionCamera_Calibrate_Lens", "Calibrate camera lens using tag tracking"},
    {"actionMove_Selected_Layer_Up", "Move selected layer up in the Cuts/Layers list"},
    {"actionMove_Selected_Layer_Down", "Move selected layer down in the Cuts/Layers list"},
};

// Status tips, which are independent of the tool tips: an action may have a row in both tables, as
// actionCut_Shapes has with the same text, or in only one. Qt does not derive a status tip from
// the action's text, so there is no general rule to test for the others, and a status tip without
// a row here goes unchecked.
const TipRow kStatusTips[] = {
    {"actionFlip_Vertical",
     "Flips the selection vertically.  You can also do this by pressing V in the edit window."},
    {"actionFlip_Horizontal",
     "Flips the selection horizontally.  You can also do this by pressing H in the edit window."},
    {"actionPan_Drag_View", "Pan / Drag the view by pressing the left mouse button.  You can also enable "
                            "this by holding the Space bar, or pressing the middle mouse button."},
    {"actionSubtract", "Subtracts the second shape from the first. The two shapes can be groups, and all "
                       "shapes used must be closed."},
    {"actionIntersection", "Keeps the common area shared by the two selected shapes. The two shapes can be "
                           "groups, and all shapes used must be closed."},
    {"actionUnion", "Keeps the full area covered by either of the two selected shapes (similar to weld). The "
                    "two shapes can be groups, and all shapes used must be closed."},
    {"actionView_Wireframe_Coarse", "Fastest possible display, but not pretty. Does not show filled shapes, "
                                    "but allows you to see through to things that might be hidden"},
    {"actionView_Wireframe_Smooth", "Best display mode for editing, does not show filled shapes, but allows "
                                    "you to see through to things that might be hidden"},
    {"actionView_Filled_Coarse",
     "Shows filled shapes, but might hide things behind them.  Faster than 'Filled / Smooth'"},
    {"actionView_Filled_Smooth",
     "Shows filled shapes, but might hide things behind them. Pretty, but slower than other modes."},
    {"actionPush_to_front", "Make this object draw first (does not work in Filled Rendering mode)"},
    {"actionPush_to_back", "Make this object draw last (does not work in Filled Rendering mode)"},
    {"actionPaste_in_place",
     "Paste the clipboard contents to the exact same location they were when copied."},
    {"actionBreak_apart", "Shatter the selected shapes into individual lines and curve. For example, a "
                          "rectangle becomes four lines."},
    {"actionMove_H_Together", "Move all selected shapes so their left and right sides are touching."},
    {"actionMove_V_Together", "Move all selected shapes so their top and bottom edges are touching."},
    {"actionEdit_Array", "Edit the parameters for the selected virtual array."},
    {"actionAdd_To_Array",
     "Add any selected shapes not currently on a virtual array to the array in the selection."},
    {"actionRemove_From_Array", "Remove any selected shapes currently on a virtual array from that array."},
    {"actionDuplicate_Array", "Make a copy of the virtual array along with the associated source shapes."},
    {"actionFlatten_Array", "Convert virtual array into standard array by making copies of all shapes."},
    {"actionExit_Array", "Removes virtual array completely while preserving all shapes associated with it."},
    {"actionCopy_Along_Path", "Create copies of the 1st item selected along the path of the 2nd item, "
                              "starting from the first node in the path."},
    {"actionFocus_Test", "If you have an enabled Z axis, the focus test will draw a series of lines at "
                         "different Z depths to help find your focal point."},
    {"actionAlign_Output_to_Targets", "When checked, automatically aligns your job with the targets you've "
                                      "indicated.  Un-check this to turn off Print & Cut mode"},
    {"actionFeeder_Setup", "Configure the automatic feed settings for this job"},
    {"actionGenerate_Support_Data", "Gather support information including settings and system info to help "
                                    "Kerfwerks support diagnose issues"},
    {"actionLock_Selected_Shapes", "Prevent the selected shapes from being moved until they are unlocked"},
    {"actionCut_Shapes", "Cut shapes using the last selected shape like a cookie cutter"},
};

// The generated form on a plain QMainWindow. None of MainWindow's own code runs, so tests that use
// it see exactly what setupUi sets, while the tests that need the window's behaviour use
// SandboxedWindow instead. Each test builds its own Form, so nothing one of them does to an action
// can reach the next.
struct Form
{
    // Owns the window and, through Qt's parent and child tree, the actions in it. Pointers
    // returned by Action() are therefore good only as long as the Form lives. The initializer runs
    // before the constructor body, so setupUi gets a window that already exists.
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    // Holds plain pointers into the window's object tree and owns none of it. The tests look
    // actions up by name instead of through these members, because their tables carry the names as
    // strings.
    Ui_MainWindow ui;
    Form() { ui.setupUi(window.get()); }
    // Searches the whole tree below the window, since findChild descends into children by default,
    // and gives null when no action has that name. The looping tests check the result with
    // QVERIFY2 before they use it, so a misspelt row is reported by name instead of crashing the
    // run.
    QAction* Action(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }
};

// Loads the expected side of a comparison from the resource itself. A path that is missing or
// cannot be decoded gives a null image and no error, and the conversion leaves it null;
// picturesAreResources relies on that to find unreadable pictures.
QImage Picture(const QString& path)
{
    // QImage's operator== treats images of different formats as unequal even when they look the
    // same. PNG files may load in various formats, so this function and Shown both convert to this
    // one before anything is compared.
    return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Renders the icon for one state, in the normal mode, as an image that can be compared with
// Picture(). Callers pass the picture's own size, so that no scaling changes the pixels. QIcon
// falls back to the picture of the other state when it has none for the state asked for, so a
// match alone does not prove that the picture was set for that state.
QImage Shown(const QIcon& icon, const QSize& size, QIcon::State state)
{
    // The state is passed straight to the icon, so no action has to be checked or even checkable
    // to have its on picture tested. A null icon gives a null pixmap and then a null image.
    return icon.pixmap(size, QIcon::Normal, state)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

// Qt Test runs each private slot as a test, apart from those with special names such as
// initTestCase and the _data function. The first tests check the tables against the bare form; the
// last two use the full MainWindow, where texts and icons change at run time. QVERIFY and QCOMPARE
// leave the function at the first failure, so one run reports at most one bad row from each table
// loop, and others may show up only after that one is put right.
class TestActionIcons : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the data function and the tests. It has to come first
    // because everything below opens ":/res" paths, either directly or through the icons that
    // setupUi creates.
    void initTestCase() { RegisterBuiltInResources(); }

    // Qt Test finds this by its name, the test's name plus _data, and calls it before
    // picturesAreResources. It collects the paths from the tables so that every picture they name
    // gets its own row, and a broken one is reported under its path without stopping the others.
    void picturesAreResources_data()
    {
        // The column has to exist before the first row is added, and its name and type must match
        // the QFETCH in the test.
        QTest::addColumn<QString>("path");
        // Paths that already have a row. Many actions share a picture, blank.png above all, and
        // without the set each of them would add another row with the same tag and load the same
        // file again.
        QSet<QString> seen;
        // Adds a row unless the path has one. The path serves both as the row's tag, which is
        // printed on failure, and as its data.
        auto add = [&](const char* path)
        {
            // For actionLock_Aspect the first loop adds padlock-4-128.png and padlock-3-128.png.
            // When the second loop reaches actionLock_Selected_Shapes, actionLock_Aspect and
            // actionUnlock_Selected_Shapes, which name the same two files, it adds nothing.
            if (!seen.contains(QString::fromLatin1(path)))
                QTest::newRow(path) << QString::fromLatin1(path);
            // Runs for repeated paths as well, which changes nothing, since a set keeps one copy
            // of each value.
            seen.insert(QString::fromLatin1(path));
        };
        // Both pictures of a row are added. The on pictures need this loop, because most of them
        // appear in no row of kIconRows.
        for (const TwoStateRow& row : kTwoStateRows)
        {
            add(row.off);
            add(row.on);
        }
        for (const IconRow& row : kIconRows)
            add(row.image);
        // Neither this picture nor the next is named by a table, so they are added by hand. This
        // one is the picture labsMark compares with; if it could not be loaded, that test would
        // compare against a null image.
        add(":/res/icons/labs_128.png");
        add(":/res/icons/Pavoline-Logo.png");
    }
    // Runs once for each row of the data function. The comparisons in the other tests depend on
    // it: two null QImages count as equal, so a missing file could look like a match there, and it
    // is this test that reports it.
    void picturesAreResources()
    {
        QFETCH(QString, path);
        // Kept apart from the next check so that a failure tells the two cases apart: here the
        // path is not in the resources, there the file exists but cannot be read as an image.
        QVERIFY(QFile::exists(path));
        QVERIFY(!Picture(path).isNull());
    }

    // Checks each row of kIconRows for its picture and each name of kWithoutIcon for a null icon.
    // It uses the bare form, so the labs picture that the real window puts on two of these actions
    // plays no part.
    void actionsShowTheirPictures()
    {
        Form form;
        for (const IconRow& row : kIconRows)
        {
            QAction* action = form.Action(row.action);
            // QVERIFY2 returns from the test when the pointer is null, so the lines below may use
            // it without a further check. The action's name is the message.
            QVERIFY2(action, row.action);
            const QImage picture = Picture(QString::fromLatin1(row.image));
            // Tested before the pixels so that an action without any icon fails with a clear
            // cause, and not as a mismatch of images.
            QVERIFY2(!action->icon().isNull(), row.action);
            // Equal means the same size, format and pixels. The dock actions pass here through
            // QIcon's fallback: their picture is set for the on state only, and QIcon returns it
            // when asked for the off state.
            QVERIFY2(Shown(action->icon(), picture.size(), QIcon::Off) == picture, row.action);
        }
        for (const char* name : kWithoutIcon)
        {
            QAction* action = form.Action(name);
            QVERIFY2(action, name);
            // A null icon is one with no picture at all. An action given blank.png would fail
            // here, although it looks just as empty in a menu.
            QVERIFY2(action->icon().isNull(), name);
        }
    }

    // Asks each icon in kTwoStateRows for both states and expects a different picture from each.
    // The off side repeats what actionsShowTheirPictures checks, but here it shows together with
    // the on side that the two pictures are not swapped.
    void checkedToolsShowTheirSecondPicture()
    {
        Form form;
        for (const TwoStateRow& row : kTwoStateRows)
        {
            QAction* action = form.Action(row.action);
            QVERIFY2(action, row.action);
            const QImage off = Picture(QString::fromLatin1(row.off));
            const QImage on = Picture(QString::fromLatin1(row.on));
            // Without this the test could pass for the wrong reason. If both files held the same
            // pixels, an icon with only an off picture would fall back to it for the on state and
            // still match.
            QVERIFY2(off != on, row.action);
            // Each state is requested at the size of its own picture, because the two files of a
            // row need not be equally large.
            QVERIFY2(Shown(action->icon(), off.size(), QIcon::Off) == off, row.action);
            // Since the pictures are known to differ, a match here means the icon really holds the
            // on picture. With only the off picture set, QIcon would return that one for QIcon::On
            // and the comparison would fail.
            QVERIFY2(Shown(action->icon(), on.size(), QIcon::On) == on, row.action);
        }
        // Offset is never checked, so it keeps its first picture.
        QVERIFY(!form.Action("actionOffset")->isCheckable());
        // The dock directions give their one picture to the on state.
        const QImage left = Picture(QStringLiteral(":/res/icons/dock-left-128.png"));
        // Stands for the four dock directions. Their off state is covered by the rows in
        // kIconRows, so both states are expected to show the same picture, and these actions have
        // no row in kTwoStateRows, whose pictures must differ.
        QVERIFY(Shown(form.Action("actionDock_Left")->icon(), left.size(), QIcon::On) == left);
    }

    // Works in three passes: the listed tool tips, the listed status tips, and then every named
    // action that has no listed tool tip. The first pass fills the set that the last one uses to
    // skip actions, so their order matters.
    void tips()
    {
        Form form;
        // Names of the actions with a row in kToolTips. The status tip loop adds nothing to it: an
        // action such as actionPush_to_front, which has only a status tip, is still expected to
        // have a tool tip derived from its text.
        QSet<QString> withTip;
        for (const TipRow& row : kToolTips)
        {
            QAction* action = form.Action(row.action);
            QVERIFY2(action, row.action);
            // QCOMPARE prints both texts when they differ, which helps with the long HTML tips,
            // where one blank is enough to fail. It does not print the action's name; the printed
            // tip has to identify the row.
            QCOMPARE(action->toolTip(), QString::fromUtf8(row.tip));
            withTip.insert(QString::fromLatin1(row.action));
        }
        for (const TipRow& row : kStatusTips)
        {
            QAction* action = form.Action(row.action);
            QVERIFY2(action, row.action);
            // Only the listed actions are looked at. The form may hold other status tips without
            // this test noticing them.
            QCOMPARE(action->statusTip(), QString::fromUtf8(row.tip));
        }
        // Any other action's tip is its text without the mnemonic marker.
        for (QAction* action : form.window->findChildren<QAction*>())
        {
            // Actions without an object name are passed over. Qt makes such actions itself, for
            // example for separators and for the entries of submenus, and they have no name by
            // which a table could list them.
            if (action->objectName().isEmpty() || withTip.contains(action->objectName()))
                continue;
            // Rebuilds what QAction::toolTip() returns when no tip was set: the text without its
            // "&" and without blanks at the ends. With a text of "&Group" both sides would be
            // "Group". If someone sets a different tip in the form without adding it to kToolTips,
            // the comparison fails, so this pass also finds tips missing from the table.
            QString plain = action->text();
            plain.remove(QLatin1Char('&'));
            QCOMPARE(action->toolTip(), plain.trimmed());
        }
    }

    // Follows one step through the stack and checks text and enabled state of both actions after
    // each move. It starts with 0 steps to undo and 0 to redo, has 1 and 0 after the push, and 0
    // and 1 after the undo. The bare form would not do here, since its texts are fixed by setupUi.
    void undoAndRedoTexts()
    {
        SandboxedWindow sandbox;
        // The reference and the action pointers taken from it are good only while sandbox is in
        // scope, so sandbox is declared first and stays alive to the end of the test.
        MainWindow& window = *sandbox.window;
        QAction* undo = window.ui->actionUndo;
        QAction* redo = window.ui->actionRedo;
        // With nothing on the stack the texts are the bare words, with no trailing blank, and both
        // actions are disabled. These checks also make sure the test starts from an empty stack; a
        // step left behind by something else would show up here.
        QCOMPARE(undo->text(), QStringLiteral("Undo"));
        QVERIFY(!undo->isEnabled());
        QCOMPARE(redo->text(), QStringLiteral("Redo"));
        QVERIFY(!redo->isEnabled());

        // The step needs a shape to refer to, and the shape is put into the project before the
        // step is created from it.
        Shape* square = MakeSquare(10, 10, 20);
        GetCurrentProject()->AppendShape(square, true);
        auto* step = new UndoChangeSelection(square);
        // Read before the push, so the test does not touch the step again once it has been handed
        // to the stack. The name comes from the step itself, so rewording it does not break this
        // test.
        const QString name = step->GetName();
        GetUndoStack()->Push(step);
        // The test changes the stack directly, so it sends the notification itself. The texts are
        // compared only after the event, and Redo must still be disabled, because a new step
        // leaves nothing to redo.
        LaserEvent::Send(LaserEvent_UndoStackChanged);
        QCOMPARE(undo->text(), QStringLiteral("Undo ") + name);
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());

        GetUndoStack()->Undo();
        // An undo is announced with a different event from a push, so the two halves of this test
        // cover the window's response to both.
        LaserEvent::Send(LaserEvent_UndoRedoDone);
        // The same step has changed sides: Undo is back to its bare word and disabled, while Redo
        // now carries the name that Undo had before.
        QCOMPARE(undo->text(), QStringLiteral("Undo"));
        QVERIFY(!undo->isEnabled());
        QCOMPARE(redo->text(), QStringLiteral("Redo ") + name);
        QVERIFY(redo->isEnabled());
    }

    // Checks the mark in the real window, because it is not part of the form. In the bare form
    // actionMulti_Trace has no icon and actionCamera_Calibrate_Lens shows lensClean.png, as the
    // tables above say; here both must show the labs picture and carry the suffix in text and tool
    // tip.
    void labsMark()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        const QImage labs = Picture(QStringLiteral(":/res/icons/labs_128.png"));
        for (QAction* action : {window.ui->actionCamera_Calibrate_Lens, window.ui->actionMulti_Trace})
        {
            // The suffix includes its leading blank, so a mark run together with the last word
            // fails. The message prints the actual text, since the loop itself does not tell which
            // action failed.
            QVERIFY2(action->text().endsWith(QLatin1String(" (Labs)")), qPrintable(action->text()));
            // Tested apart from the text because a tool tip set explicitly does not follow it. The
            // form gives actionCamera_Calibrate_Lens its own tip, "Calibrate camera lens using tag
            // tracking", so a suffix added to the text alone would not show up in the tip.
            QVERIFY2(action->toolTip().endsWith(QLatin1String(" (Labs)")), qPrintable(action->toolTip()));
            QVERIFY(Shown(action->icon(), labs.size(), QIcon::Off) == labs);
        }
        // The form's texts come back with a language change; the icon stays.
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers the event before it returns, so the checks below already see its
        // effect. It does not take ownership either, which is why the event may live on the stack;
        // postEvent would need one made with new.
        QCoreApplication::sendEvent(&window, &change);
        // Compares the whole text, so it also pins down that " (Labs)" is gone after the language
        // change. Code that puts the suffix back at that moment would have to change this
        // expectation too.
        QCOMPARE(window.ui->actionCamera_Calibrate_Lens->text(),
                 QStringLiteral("Calibrate Camera Lens with Tag Tracking"));
        // actionMulti_Trace is the stricter of the two to test here: it has no icon in the form,
        // so the labs picture can only be the one the window gave it earlier.
        QVERIFY(Shown(window.ui->actionMulti_Trace->icon(), labs.size(), QIcon::Off) == labs);
    }
};

// Supplies main() with an application object, which widgets and pixmaps need before they can be
// created. The moc include after it is required because a class with Q_OBJECT is defined in this
// .cpp and not in a header; its generated code has to be compiled where the class is visible.
QTEST_MAIN(TestActionIcons)
#include "tst_actionicons.moc"
