/*
 * Gathers pointers to the form's widgets in one struct, so that device code can reach them without
 * knowing the window class. A single macro list names each object with its type, and the struct is
 * generated from that list, so the two cannot drift apart. The pointers start as null and own
 * nothing; the form has to fill them before the struct is handed on. DeviceSwitch takes its own
 * copy at construction and uses most of those pointers without a test, so a missing object shows
 * up as a null dereference there. Adding a widget means one more entry in the list and, for a new
 * type, a forward declaration.
 */
#pragma once

// The widgets the device controller drives: the device and port boxes, and
// everything it shows, hides or enables as the driver changes: the machine
// buttons and switches of the Laser panel, the layer settings a driver has
// or lacks, the arrange and boolean commands and bars, and the machine,
// camera and profile menus.

class EditWindow;
// Forward declarations are enough because the struct holds only pointers, which keeps the widget
// headers out of whatever includes this one. A source file that calls a member or converts a
// pointer to a base class must include the full header itself.
class LaserStatus;
class OriginWidget;
// An action is not a QWidget, so it cannot join a list of QWidget pointers such as the one
// DeviceSwitch::SetDevice loops over for the laser pair. Its own setVisible is called instead, as
// done there for actionCylinderProject.
class QAction;
// Setting a box from code emits the same toggled signal as a click whenever the state changes.
// DeviceSwitch::SyncRotaryOutput therefore sets cbRotaryEnabled inside the window's updating
// guard.
class QCheckBox;
class QComboBox;
// Despite its prefix this is not a class of Qt, so its header comes from the program and not from
// the Qt modules. The same goes for QDynamicComboBox.
class QDeviceComboBox;
class QDockWidget;
// A spin box and its caption are separate entries, for example sbFrequency and lblFrequency. Code
// that hides or shows a setting has to treat both, or a caption is left standing alone.
class QDoubleSpinBox;
class QDynamicComboBox;
class QGroupBox;
// lblLaser12Spacer is shown and hidden together with the laser switches, though it has no state of
// its own. The loop in DeviceSwitch::SetDevice casts it to QWidget*, which needs the full QLabel
// definition.
class QLabel;
class QMenu;
// pbRescan is the one button the device switch itself drives: SetDevice hides it and
// ConfigureTransport shows it again for a relay link.
class QPushButton;
// Qt makes radio buttons with the same parent exclusive by default, so the device switch selects a
// laser by checking rbLaser1 alone and never unchecks rbLaser2 itself.
class QRadioButton;
// The list below may use only types declared above or built into the language, since each entry
// becomes a member of that pointer type. In the list each line but the last ends in a backslash. A
// double-slash comment inside it would swallow the entries after it, because lines are joined
// before comments are removed.
class QToolBar;

// The form objects this role drives, by their object names.
#define KW_DEVICE_WIDGETS(X)                                                                                 \
    X(QAction, actionSave_cut_file)                                                                          \
    X(QAction, actionAddTabs)                                                                                \
    X(QAction, actionPosition_Laser)                                                                         \
    X(QAction, actionUnion)                                                                                  \
    X(QAction, actionSubtract)                                                                               \
    X(QAction, actionIntersection)                                                                           \
    X(QAction, actionBoolean_Tools)                                                                          \
    X(QAction, actionMirror_Across_Line)                                                                     \
    X(QAction, actionAlign_Centers)                                                                          \
    X(QAction, actionAlign_Left)                                                                             \
    X(QAction, actionAlign_Right)                                                                            \
    X(QAction, actionAlign_Top)                                                                              \
    X(QAction, actionAlign_Bottom)                                                                           \
    X(QAction, actionAlign_Horizontal_Centers)                                                               \
    X(QAction, actionAlign_Vertical_Centers)                                                                 \
    X(QAction, actionDistribute_Horizontal_Spaced)                                                           \
    X(QAction, actionDistribute_Horizontal_Centered)                                                         \
    X(QAction, actionDistribute_Vertical_Spaced)                                                             \
    X(QAction, actionDistribute_Vertical_Centered)                                                           \
    X(QAction, actionMove_to_Laser_Position)                                                                 \
    X(QAction, actionMove_Laser_to_Selection_Center)                                                         \
    X(QAction, actionMove_Laser_to_Upper_Left_of_Selection)                                                  \
    X(QAction, actionMove_Laser_to_Upper_Right_of_Selection)                                                 \
    X(QAction, actionMove_Laser_to_Lower_Left_of_Selection)                                                  \
    X(QAction, actionMove_Laser_to_Lower_Right_of_Selection)                                                 \
    X(QAction, actionMove_Laser_to_Top_of_Selection)                                                         \
    X(QAction, actionMove_Laser_to_Bottom_of_Selection)                                                      \
    X(QAction, actionMove_Laser_to_Left_of_Selection)                                                        \
    X(QAction, actionMove_Laser_to_Right_of_Selection)                                                       \
    X(QAction, actionAlign_Output_to_Targets)                                                                \
    X(QAction, actionAlign_Output_to_Targets_no_scaling)                                                     \
    X(QAction, actionCamera_Calibrate)                                                                       \
    X(QAction, actionCamera_Calibrate_Alignment)                                                             \
    X(QAction, actionRotary_Setup)                                                                           \
    X(QAction, actionFeeder_Setup)                                                                           \
    X(QAction, actionRepeat_Marking)                                                                         \
    X(QAction, actionFocus_Test)                                                                             \
    X(QAction, actionInterval_Test)                                                                          \
    X(QAction, actionCenter_Finder)                                                                          \
    X(QAction, actionMachine_Settings)                                                                       \
    X(QAction, actionGet_Controller_Info)                                                                    \
    X(QAction, actionProfile_Manager)                                                                        \
    X(QAction, actionVisit_the_Vellor_Labs_Help_Center)                                                      \
    X(QAction, actionAlign_Vertically)                                                                       \
    X(QAction, actionAlign_Horizontally)                                                                     \
    X(QAction, actionDistribute_Horizontally)                                                                \
    X(QAction, actionDistribute_Vertically)                                                                  \
    X(QAction, actionStart_Points)                                                                           \
    X(QAction, actionPrint_and_Cut)                                                                          \
    X(QAction, actionAlignment_Tools)                                                                        \
    X(QMenu, menuAlignArrange)                                                                               \
    X(QMenu, menuAlign)                                                                                      \
    X(QMenu, menuMove_Laser_to_Selection)                                                                    \
    X(QMenu, menuPrint_and_Cut)                                                                              \
    X(QMenu, menuCalibrate_Galvo_Lens)                                                                       \
    X(QMenu, menuCorvane2)                                                                                   \
    X(QMenu, menuCorvane_Pro)                                                                                \
    X(QMenu, menuiLaser)                                                                                     \
    X(QMenu, menuProfiles)                                                                                   \
    X(QToolBar, tbArrangement)                                                                               \
    X(QToolBar, tbArrangeLong)                                                                               \
    X(QGroupBox, gbCutInfoBox)                                                                               \
    X(QRadioButton, rbLaser1)                                                                                \
    X(QRadioButton, rbLaser2)                                                                                \
    X(QCheckBox, cbLaserEnabled)                                                                             \
    X(QLabel, lblMaxPower)                                                                                   \
    X(QDoubleSpinBox, sbMaxPower)                                                                            \
    X(QLabel, lblMinPower)                                                                                   \
    X(QDoubleSpinBox, sbMinPower)                                                                            \
    X(QLabel, lblSupportHeight)                                                                              \
    X(QDoubleSpinBox, sbSupportHeight)                                                                       \
    X(QLabel, lblMaterialHeight)                                                                             \
    X(QDoubleSpinBox, sbMaterialHeight)                                                                      \
    X(QLabel, lblQPulseWidth)                                                                                \
    X(QDoubleSpinBox, sbQPulseWidth)                                                                         \
    X(QLabel, lblFrequency)                                                                                  \
    X(QDoubleSpinBox, sbFrequency)                                                                           \
    X(QDockWidget, dwLaser)                                                                                  \
    X(LaserStatus, lsLaserStatus)                                                                            \
    X(QPushButton, pbPause)                                                                                  \
    X(QPushButton, pbStop)                                                                                   \
    X(QPushButton, pbStart)                                                                                  \
    X(QPushButton, pbSendFile)                                                                               \
    X(QPushButton, pbHomeAlternate)                                                                          \
    X(QPushButton, pbFrame)                                                                                  \
    X(QPushButton, pbOFrame)                                                                                 \
    X(QPushButton, pbSaveToUFile)                                                                            \
    X(QPushButton, pbRunFile)                                                                                \
    X(QPushButton, pbHome)                                                                                   \
    X(QPushButton, pbGotoUserOrigin)                                                                         \
    X(QLabel, lblStartPos)                                                                                   \
    X(QComboBox, cbCutOrigin)                                                                                \
    X(QCheckBox, cbRotaryEnabled)                                                                            \
    X(QPushButton, pbFocus)                                                                                  \
    X(QLabel, lblJobOrigin)                                                                                  \
    X(OriginWidget, owJobOrigin)                                                                             \
    X(QCheckBox, cbCylCorEnabled)                                                                            \
    X(QCheckBox, cbCutSelected)                                                                              \
    X(QPushButton, pbShowLaserPos)                                                                           \
    X(QCheckBox, cbSelectionOrigin)                                                                          \
    X(QPushButton, pbOptimizationSettings)                                                                   \
    X(QDynamicComboBox, cbSerialPort)                                                                        \
    X(QDeviceComboBox, cbDeviceList)                                                                         \
    X(QToolBar, tbBoolTools)                                                                                 \
    X(QPushButton, pbRescan)                                                                                 \
    X(QLabel, lblLaser12Spacer)                                                                              \
    X(QAction, actionCylinderProject)                                                                        \
    X(EditWindow, ewEdit)

// One non-owning pointer per object; the window's form fills them.
struct DeviceWidgets
{
// Turns one entry into one member: X(QPushButton, pbRescan) becomes QPushButton* pbRescan =
// nullptr; with the semicolon supplied here, which is why the entries carry none. The null default
// lets code test for an object the form did not supply, as SyncRotaryOutput does for
// cbRotaryEnabled.
#define KW_ROLE_DECLARE(type, name) type* name = nullptr;
    // Expands the whole list into members in list order. The list takes the macro to apply as its
    // argument, so other code can walk the same entries with a macro of its own, for instance to
    // fill each pointer. A name entered twice fails to compile here as a repeated member. The
    // helper macro is undefined right after, so its name stays free for other headers.
    KW_DEVICE_WIDGETS(KW_ROLE_DECLARE)
#undef KW_ROLE_DECLARE
};
