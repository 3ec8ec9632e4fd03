#pragma once

#include "app/window/MainWindowFormNames.h"

#include <QList>

class EditWindow;
class LaserStatus;
class OriginWidget;
class QAction;
class QCheckBox;
class QComboBox;
class QDeviceComboBox;
class QDockWidget;
class QDoubleSpinBox;
class QDragTreeWidget;
class QDynamicComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QNumEntry;
class QPushButton;
class QRadioButton;
class QSpacerItem;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QToolBar;
class QVBoxLayout;
class QWidget;

// The switch look of the form's on/off check boxes.
extern const char* const kSwitchStyleSheet;

// The main window's form: one non-owning pointer per object in creation
// order. Every object is a Qt child of the window; the record owns nothing.
// Object names bind the window's slots, hot keys and help keys.
struct Ui_MainWindow
{
#define KW_FORM_DECLARE(name) QAction* name = nullptr;
    KW_FORM_ACTIONS(KW_FORM_DECLARE)
#undef KW_FORM_DECLARE

    QWidget* centralWidget = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    EditWindow* ewEdit = nullptr;
    QMenuBar* menuBar = nullptr;

#define KW_FORM_DECLARE(name) QMenu* name = nullptr;
    KW_FORM_MENUS(KW_FORM_DECLARE)
#undef KW_FORM_DECLARE

    QToolBar* tbMain = nullptr;
    QStatusBar* statusBar = nullptr;
    QToolBar* tbArrangement = nullptr;
    QToolBar* tbArrangeLong = nullptr;
    QToolBar* tbCutPalette = nullptr;
    QToolBar* tbNumericEdits = nullptr;

    // --- "Cuts / Layers" dock ---
    QDockWidget* dwCuts = nullptr;
    QWidget* dockWidgetContents = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout_9 = nullptr;
    QDragTreeWidget* tvCutSettings = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QPushButton* pbDecPriority = nullptr;
    QPushButton* pbIncPriority = nullptr;
    QSpacerItem* verticalSpacer_2 = nullptr;
    QPushButton* pbDeleteLayer = nullptr;
    QSpacerItem* verticalSpacer_3 = nullptr;
    QPushButton* pbCopyCut = nullptr;
    QPushButton* pbPasteCut = nullptr;
    QSpacerItem* verticalSpacer_4 = nullptr;
    QStackedWidget* stackCutInfo = nullptr;
    QGroupBox* gbCutInfoBox = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QHBoxLayout* layoutTabs = nullptr;
    QTabBar* tabCuts = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QRadioButton* rbLaser1 = nullptr;
    QRadioButton* rbLaser2 = nullptr;
    QCheckBox* cbLaserEnabled = nullptr;
    QLabel* lblLaser12Spacer = nullptr;
    QLabel* lblLabelColor = nullptr;
    QLabel* lblCutColor = nullptr;
    QLabel* lblSpeed = nullptr;
    QDoubleSpinBox* sbSpeed = nullptr;
    QLabel* lblPasses = nullptr;
    QSpinBox* sbNumberOfPasses = nullptr;
    QLabel* lblMaxPower = nullptr;
    QDoubleSpinBox* sbMaxPower = nullptr;
    QLabel* lblInterval = nullptr;
    QNumEntry* sbInterval = nullptr;
    QLabel* lblMinPower = nullptr;
    QDoubleSpinBox* sbMinPower = nullptr;
    QLabel* lblSupportHeight = nullptr;
    QDoubleSpinBox* sbSupportHeight = nullptr;
    QLabel* lblMaterialHeight = nullptr;
    QDoubleSpinBox* sbMaterialHeight = nullptr;
    QLabel* lblQPulseWidth = nullptr;
    QDoubleSpinBox* sbQPulseWidth = nullptr;
    QLabel* lblFrequency = nullptr;
    QDoubleSpinBox* sbFrequency = nullptr;
    QWidget* pgLinkedLayerDetails = nullptr;
    QVBoxLayout* layoutLinkedLayerDetails = nullptr;
    QLabel* lblLinkPath = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QPushButton* pbUnlinkLayer = nullptr;
    QSpacerItem* horizontalSpacer_3 = nullptr;
    QWidget* pgMulti = nullptr;
    QVBoxLayout* layoutMulti = nullptr;
    QLabel* lblMultiSubLayers = nullptr;

    // --- "Laser" dock ---
    QDockWidget* dwLaser = nullptr;
    QWidget* dockWidgetContents_2 = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    LaserStatus* lsLaserStatus = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QPushButton* pbPause = nullptr;
    QPushButton* pbStop = nullptr;
    QPushButton* pbStart = nullptr;
    QPushButton* pbSendFile = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QPushButton* pbHomeAlternate = nullptr;
    QPushButton* pbFrame = nullptr;
    QPushButton* pbOFrame = nullptr;
    QPushButton* pbSaveToUFile = nullptr;
    QPushButton* pbRunFile = nullptr;
    QGridLayout* gridLayout = nullptr;
    QPushButton* pbHome = nullptr;
    QPushButton* pbGotoUserOrigin = nullptr;
    QLabel* lblStartPos = nullptr;
    QComboBox* cbCutOrigin = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QCheckBox* cbRotaryEnabled = nullptr;
    QPushButton* pbFocus = nullptr;
    QLabel* lblJobOrigin = nullptr;
    OriginWidget* owJobOrigin = nullptr;
    QCheckBox* cbCylCorEnabled = nullptr;
    QCheckBox* cbCutSelected = nullptr;
    QPushButton* pbShowLaserPos = nullptr;
    QCheckBox* cbSelectionOrigin = nullptr;
    QPushButton* pbOptimizationSettings = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QPushButton* pbDevices = nullptr;
    QDynamicComboBox* cbSerialPort = nullptr;
    QDeviceComboBox* cbDeviceList = nullptr;
    QPushButton* pbRescan = nullptr;
    QSpacerItem* verticalSpacer_5 = nullptr;

    QToolBar* tbText = nullptr;
    QToolBar* tbBoolTools = nullptr;
    QToolBar* tbTools = nullptr;
    QToolBar* tbModes = nullptr;
    QToolBar* tbDocking = nullptr;

    // Builds the whole form on `window`; once per window.
    void setupUi(QMainWindow* window);
    // (Re)sets every translatable text of the form, context "MainWindow".
    void retranslateUi(QMainWindow* window);

    // The form's actions, menus and tool bars in creation order.
    QList<QAction*> Actions() const;
    QList<QMenu*> Menus() const;
    QList<QToolBar*> ToolBars() const;
};
