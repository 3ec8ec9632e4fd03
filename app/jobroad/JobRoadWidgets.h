/*
 * Names the form objects the job road works with once, as a macro list, and builds a struct of
 * pointers from it. Each row pairs a widget class with a name that serves both as the form's
 * object name and as the struct's field name. Code that passes its own two-argument macro to
 * KW_JOBROAD_WIDGETS gets one expansion per row, so it can walk the same list the struct is
 * declared from and the two cannot drift apart.
 */
#pragma once

// The widgets the job road drives: the machine buttons and switches of the
// Laser panel, the height boxes, the print-and-cut and rotary commands, and
// the canvas and status bar it shows the job's progress and modes on.

class EditWindow;
// Forward declarations are enough because the struct holds only pointers. A source file that calls
// into a widget includes that widget's header itself, as JobRoadStartFrom.cpp does for QComboBox
// and QCheckBox.
class LaserStatus;
class OriginWidget;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QDynamicComboBox;
class QPushButton;
class QStatusBar;
class QWidget;

// The form objects this role drives, by their object names.
#define KW_JOBROAD_WIDGETS(X)                                                                                \
    X(QAction, actionSet_First_Target_Position)                                                              \
    X(QAction, actionSet_Second_Target_Position)                                                             \
    X(QAction, actionAlign_Output_to_Targets)                                                                \
    X(QAction, actionAlign_Output_to_Targets_no_scaling)                                                     \
    X(QAction, actionRotary_Setup)                                                                           \
    X(QAction, actionCylinderProject)                                                                        \
    X(QAction, actionPrint_and_Cut)                                                                          \
    X(QWidget, centralWidget)                                                                                \
    X(EditWindow, ewEdit)                                                                                    \
    X(QStatusBar, statusBar)                                                                                 \
    X(QDoubleSpinBox, sbSupportHeight)                                                                       \
    X(QDoubleSpinBox, sbMaterialHeight)                                                                      \
    X(LaserStatus, lsLaserStatus)                                                                            \
    X(QPushButton, pbPause)                                                                                  \
    X(QPushButton, pbStart)                                                                                  \
    X(QPushButton, pbSendFile)                                                                               \
    X(QPushButton, pbFrame)                                                                                  \
    X(QPushButton, pbOFrame)                                                                                 \
    X(QPushButton, pbGotoUserOrigin)                                                                         \
    X(QComboBox, cbCutOrigin)                                                                                \
    X(QCheckBox, cbRotaryEnabled)                                                                            \
    X(OriginWidget, owJobOrigin)                                                                             \
    X(QCheckBox, cbCylCorEnabled)                                                                            \
    X(QCheckBox, cbCutSelected)                                                                              \
    X(QCheckBox, cbSelectionOrigin)                                                                          \
    X(QDynamicComboBox, cbSerialPort)

// One non-owning pointer per object; the window's form fills them.
struct JobRoadWidgets
{
// Turns a row into a field that starts as null: the row for pbStart becomes a QPushButton pointer
// of that name. A field must not be dereferenced before the form has filled it.
#define KW_ROLE_DECLARE(type, name) type* name = nullptr;
    // A row added to the list appears here as a field by itself; a class not yet named above also
    // needs a forward declaration. The helper macro is undefined right afterwards so that it does
    // not leak into including files.
    KW_JOBROAD_WIDGETS(KW_ROLE_DECLARE)
#undef KW_ROLE_DECLARE
};
