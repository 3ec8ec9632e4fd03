/*
 * Holds plain pointers to the panel's widgets and declares the two functions that create and word
 * them. The pointers are null until setupUi has run, and they own nothing: Qt's parent objects
 * delete the widgets, so destroying this struct leaves them alone.
 */
#pragma once

// Forward declarations are enough for pointers; a source file that calls a widget's methods
// includes its class.
class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QDoubleSpinBox;
class QDynamicComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QWidget;

// The camera panel's form: its widgets by object name, built in code. The
// slots of the panel are connected to them by name.
struct CameraControlForm
{
    QAction* actionExport_Camera_Settings = nullptr;
    QAction* actionImport_Camera_Settings = nullptr;
    QWidget* dockWidgetContents = nullptr;
    QLabel* lblCamera = nullptr;
    QDynamicComboBox* cbCamera = nullptr;
    QComboBox* cbCameraFPS = nullptr;
    QTabWidget* twCameraOptions = nullptr;
    QWidget* tbCapture = nullptr;
    QCheckBox* cbFade = nullptr;
    QPushButton* pbUpdateOverlay = nullptr;
    QCheckBox* cbShowBackground = nullptr;
    QPushButton* pbTrace = nullptr;
    QWidget* tbAdjust = nullptr;
    QLabel* lbWidth = nullptr;
    QDoubleSpinBox* sbWidth = nullptr;
    QLabel* lbXShift = nullptr;
    QDoubleSpinBox* sbXShift = nullptr;
    QLabel* lbHeight = nullptr;
    QDoubleSpinBox* sbHeight = nullptr;
    QLabel* lbYShift = nullptr;
    QDoubleSpinBox* sbYShift = nullptr;
    QPushButton* pbSave = nullptr;
    QWidget* tbStatus = nullptr;
    QLabel* lblStatus = nullptr;
    QStackedWidget* swPreviewStack = nullptr;
    QWidget* pg1_CamView = nullptr;
    QWidget* pg2_Label = nullptr;
    QLabel* lblImg = nullptr;

    // Meant for one call per object: a second would build another set of widgets and overwrite
    // these pointers.
    void setupUi(QDockWidget* dock);
    void retranslateUi(QDockWidget* dock);
};
