/*
 * Declares a plain holder for the widgets of a wizard, plus two free functions that return
 * instruction text. The widget pointers are public and start null, so code that uses one needs
 * setupUi to have filled it first. The class declares no destructor and holds raw pointers, so
 * destroying the holder deletes no widget, and copying it gives a second set of pointers to the
 * same widgets.
 */
#pragma once

#include <QtGlobal>

// Names are enough here because the members are pointers. A source that calls a widget's methods
// or passes it as a QWidget must include that widget's own header.
class KWLineEdit;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTextBrowser;
class QVBoxLayout;
class QWidget;
class QWizard;
class QWizardPage;
class StatusWidget;

// The nine pages of the new device wizard, built in code; page ids follow
// the order in which they are added (0 device type ... 8 summary).
class NewDeviceWizardForm
{
public:
    void setupUi(QWizard* wizard);
    void retranslateUi(QWizard* wizard);

    QWizardPage* wp_ChooseDevice = nullptr;
    // The number in a layout's name is no page id: the first three pages use 10, 11 and 12, and
    // the fourth uses 6.
    QVBoxLayout* verticalLayout_10 = nullptr;
    QLabel* lblDevicePrompt = nullptr;
    QListWidget* lwDevices = nullptr;
    QLabel* lblTip = nullptr;

    QWizardPage* wp_ChooseSubDevice = nullptr;
    QVBoxLayout* verticalLayout_11 = nullptr;
    QLabel* lblSubDevicePrompt = nullptr;
    QListWidget* lwSubDevices = nullptr;
    QLabel* lblSubTip = nullptr;

    QWizardPage* wp_ChooseComm = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lblIcon = nullptr;
    QLabel* lblDeviceName = nullptr;
    QLabel* label_2 = nullptr;
    QListWidget* lw_Comms = nullptr;

    QWizardPage* wpNetworkAddress = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    // A widget has one parent at a time, so the icon and name labels exist three times, plain, _2
    // and _3. A change of the displayed device has to reach each pair.
    QLabel* lblIcon_2 = nullptr;
    QLabel* lblDeviceName_2 = nullptr;
    QLabel* label_17 = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    KWLineEdit* tbAddress = nullptr;
    StatusWidget* addressStatWidget = nullptr;

    QWizardPage* wp_ConfigImport = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QTextBrowser* textEZCadSummary = nullptr;
    QLabel* lblStrongRecommend = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QPushButton* pbImportConfig = nullptr;

    QWizardPage* wpDeviceName = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_4 = nullptr;
    // The inline class keyword stands in for a forward declaration. It introduces the name in the
    // enclosing global namespace, not as a nested class, so this is Qt's own QLineEdit.
    class QLineEdit* leDevName = nullptr;
    QGroupBox* grpUnitAndGrids = nullptr;
    QGridLayout* gridLayout_5 = nullptr;
    QLabel* label_31 = nullptr;
    QLabel* label_32 = nullptr;
    QFrame* line_9 = nullptr;
    QFrame* line_10 = nullptr;
    QFrame* line_11 = nullptr;
    QRadioButton* rbMmSec = nullptr;
    QRadioButton* rbMmMin = nullptr;
    QRadioButton* rbInSec = nullptr;
    QRadioButton* rbInMin = nullptr;
    QRadioButton* rbMixedUnitsSec = nullptr;
    QRadioButton* rbMixedUnitsMin = nullptr;
    // A stacked widget shows one page at a time, so the typed size and the size list below are
    // alternatives.
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pg_NumericArea = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* label_5 = nullptr;
    QLabel* lblSizeDesc = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label_6 = nullptr;
    // QDoubleSpinBox clamps to its range, by default 0 to 99.99. A size of 400 would become 99.99
    // unless the maximum is raised before the value is set.
    QDoubleSpinBox* sbSizeX = nullptr;
    QLabel* lblXUnit = nullptr;
    QLabel* label_8 = nullptr;
    QDoubleSpinBox* sbSizeY = nullptr;
    QLabel* lblYUnit = nullptr;
    QWidget* pg_SelectArea = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    QLabel* label_20 = nullptr;
    QLabel* label_21 = nullptr;
    QListWidget* lwSizes = nullptr;

    QWizardPage* wpOrigin = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QLabel* label_11 = nullptr;
    QLabel* label_12 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label_13 = nullptr;
    QLabel* label_14 = nullptr;
    QLabel* label_15 = nullptr;
    QLabel* label_16 = nullptr;
    // These four are radio buttons despite the pb prefix. Qt makes radio buttons with the same
    // parent widget exclusive, so under one parent checking a corner unchecks the others.
    QRadioButton* pbRL = nullptr;
    QRadioButton* pbRR = nullptr;
    QRadioButton* pbFL = nullptr;
    QRadioButton* pbFR = nullptr;
    QCheckBox* cbAutoHome = nullptr;

    QWizardPage* wpFlavor = nullptr;
    QVBoxLayout* verticalLayout_9 = nullptr;
    QLabel* lblCustomConfig = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QLabel* lblFlavor = nullptr;
    QComboBox* cmbFlavor = nullptr;
    QPushButton* pbResetFlavorValues = nullptr;
    QGroupBox* grpOptions = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* lblFlavor_2 = nullptr;
    QComboBox* cmbDwellUnits = nullptr;
    QLabel* lblFlavor_3 = nullptr;
    QSpinBox* sbSValueMax = nullptr;
    QCheckBox* cbToolStateAuto = nullptr;
    QCheckBox* cbVarLaserPower = nullptr;
    QGroupBox* grpComms = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QCheckBox* cbHardwareFlow = nullptr;
    QLabel* lblBaudRate = nullptr;
    // The cb prefix covers both check boxes and combo boxes in this group, so go by the declared
    // type.
    QComboBox* cbBaudRate = nullptr;
    QCheckBox* cbEnableDTR = nullptr;
    QLabel* lblTransferMode = nullptr;
    QComboBox* cbTransferMode = nullptr;
    QCheckBox* cbTextBased = nullptr;
    QLabel* lblTargetBuffer = nullptr;
    QSpinBox* sbTargetBuffer = nullptr;
    QLabel* lblNetworkPort = nullptr;
    QSpinBox* sbNetworkPort = nullptr;

    QWizardPage* wpSummary = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QLabel* label_18 = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QLabel* lblIcon_3 = nullptr;
    QLabel* lblDeviceName_3 = nullptr;
    QLabel* lblConnIcon_3 = nullptr;
    QLabel* lblConnName_3 = nullptr;
    QLabel* lblGivenName = nullptr;
    QLabel* lblSummary = nullptr;
    QLabel* lblSummary2 = nullptr;
    QLabel* label_19 = nullptr;
};

// A forward declaration suffices for a function returning by value, but callers need the complete
// QString type.
class QString;
// The galvo configuration instructions of the import page.
QString NewDeviceWizardEzCadHtml();
QString NewDeviceWizardSeaCadHtml();
