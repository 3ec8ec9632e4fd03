// The window follows the current driver: it never tests driver classes, it
// asks the capability questions and shows, hides, enables and relabels its
// controls. ApplyDriverControls is what a new driver gets, ClearDriverControls
// what no device leaves, UpdateUIForProtocol what follows both and Beginner
// Mode.

#include "app/device/DeviceController.h"

#include "app/device/DeviceControllerWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laserstatus/LaserStatus.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/jobrun/LaserFilesWidget.h"
#include "dialogs/jobrun/MacroDock.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/OriginWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolBar>

namespace
{
bool DeviceBool(const DeviceRecord* device, const char* key, bool fallback)
{
    bool value = fallback;
    if (device)
        device->GetSettingBool(QLatin1StringView(key), value);
    return value;
}

float DeviceFloat(const DeviceRecord* device, const char* key, float fallback)
{
    float value = fallback;
    if (device)
        device->GetSettingFloat(QLatin1StringView(key), value);
    return value;
}

int DeviceInt(const DeviceRecord* device, const char* key, int fallback)
{
    int value = fallback;
    if (device)
        device->GetSettingInt(QLatin1StringView(key), value);
    return value;
}

void SetShown(std::initializer_list<QWidget*> widgets, bool shown)
{
    for (QWidget* widget : widgets)
        widget->setVisible(shown);
}

void SetShownEnabled(std::initializer_list<QWidget*> widgets, bool on)
{
    for (QWidget* widget : widgets)
    {
        widget->setVisible(on);
        widget->setEnabled(on);
    }
}

void SetActionsShownEnabled(std::initializer_list<QAction*> actions, bool on)
{
    for (QAction* action : actions)
    {
        action->setVisible(on);
        action->setEnabled(on);
    }
}

// Starting is not allowed on machines that only take files into their memory.
bool StartAllowed(Protocol* driver)
{
    const DeviceRecord* device = GetCurrentDevice();
    if (!driver || !driver->SupportsFileStorage() || !device)
        return true;
    return !(driver->QueuesJobsInStorage() || DeviceBool(device, "DisableStart", false));
}
} // namespace

bool DeviceController::RotaryBoxVisible()
{
    const AppPrefs* prefs = GetAppPrefs();
    Protocol* driver = GetCurrentProtocol();
    return prefs && prefs->ShowRotaryOnMain && !prefs->SimpleMode && driver && driver->SupportsRotarySetup();
}

bool DeviceController::CylinderBoxVisible()
{
    const AppPrefs* prefs = GetAppPrefs();
    Protocol* driver = GetCurrentProtocol();
    return prefs && prefs->ShowCylinderCorrectionOnMain && !prefs->SimpleMode && driver &&
           driver->SupportsCylinderCorrection();
}

void DeviceController::ApplyMachineFileTexts()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->SupportsMachineFile())
        return;
    const QString type = driver->GetMachineFileType();
    ui.pbSaveToUFile->setText(tr("Save %1", "Save <laser file format name>").arg(type));
    ui.actionSave_cut_file->setText(tr("Save %1", "Save <laser file format name>").arg(type));
    ui.pbRunFile->setText(tr("Run %1", "Run / execute <laser file format name>").arg(type));
    if (driver->QueuesJobsInStorage())
    {
        ui.pbSendFile->setText(tr("Queue", "Send the file and Queue it for execution"));
        ui.pbRunFile->setText(tr("Queue GCode"));
    }
}

void DeviceController::ApplyDriverControls(Protocol* p)
{
    if (!p)
    {
        ClearDriverControls();
        return;
    }
    DeviceRecord* device = GetCurrentDevice();
    const AppPrefs* prefs = GetAppPrefs();
    const bool beginner = prefs && prefs->SimpleMode;
    const PartnerMachine partner = p->GetPartnerMachine();
    const bool galvo = p->IsGalvo();

    // 1 to 4.
    ui.menuCorvane2->menuAction()->setVisible(partner == PartnerMachine::Corvane2);
    ui.actionVisit_the_Vellor_Labs_Help_Center->setVisible(IsCorvane(partner));
    ui.menuCorvane_Pro->menuAction()->setVisible(partner == PartnerMachine::CorvanePro);
    ui.menuiLaser->menuAction()->setVisible(partner == PartnerMachine::ILaser);
    // 5 to 8.
    ui.actionMachine_Settings->setVisible(p->HasMachineSettings());
    ui.actionRotary_Setup->setVisible(p->SupportsRotarySetup());
    ui.cbRotaryEnabled->setVisible(RotaryBoxVisible());
    ui.cbCylCorEnabled->setVisible(CylinderBoxVisible());
    ui.actionFeeder_Setup->setVisible(p->SupportsFeeder());
    ui.lsLaserStatus->SetAutoFeed(p->SupportsFeeder() && DeviceBool(device, "Feeder_Enable", false));
    const DevicePanels panels = window.Panels();
    MoveLaserDock* moveDock = panels.move;
    // 9 to 11, 23 to 25, 35 and 36: the move panel's own rules.
    if (moveDock)
        moveDock->ApplyDeviceRules(p, device);
    // 12.
    ui.pbFocus->setCheckable(false);
    const bool focusButton = partner == PartnerMachine::ILaser && p->SupportsAutoFocus();
    ui.pbFocus->setVisible(focusButton);
    ui.pbFocus->setEnabled(focusButton);
    // 13 to 15.
    ui.lblMinPower->setEnabled(p->SupportsMinPower());
    ui.sbMinPower->setEnabled(p->SupportsMinPower());
    bool zShown = DeviceBool(device, "EnableZ", false) && p->SupportsZ();
    if (p->SupportsRelativeZ() && DeviceBool(device, "RelativeZOnly", p->SupportsRelativeZ()))
        zShown = false;
    SetShown({ui.lblMaterialHeight, ui.sbMaterialHeight}, p->SupportsMaterialHeight() && zShown);
    SetShown({ui.lblSupportHeight, ui.sbSupportHeight}, p->SupportsSupportHeight());
    if (p->SupportHeightIsFocusHeight())
        ui.lblSupportHeight->setText(tr("Focus Height", "Height used for laser focusing"));
    // 16 to 18.
    ui.menuPrint_and_Cut->setEnabled(!galvo);
    ui.actionCenter_Finder->setVisible(!galvo);
    ui.actionInterval_Test->setVisible(!galvo);
    ui.actionRepeat_Marking->setVisible(galvo);
    ui.actionRepeat_Marking->setEnabled(galvo);

    // 19. The galvo block.
    if (galvo)
    {
        p->LoadSettings();
        ui.sbFrequency->setRange(double(DeviceFloat(p->device, "Laser_MinFreq", 20.0f)),
                                 double(DeviceFloat(p->device, "Laser_MaxFreq", 80.0f)));
        SetShown({ui.lblFrequency, ui.sbFrequency}, true);
        if (p->SupportsQPulseWidth())
        {
            // The second source kind takes hundredths of a nanosecond.
            const bool fine = p->UsesFinePulseWidth();
            ui.sbQPulseWidth->setDecimals(fine ? 2 : 0);
            ui.sbQPulseWidth->setMinimum(fine ? 0.05 : 1.0);
            SetShown({ui.sbQPulseWidth, ui.lblQPulseWidth}, true);
        }
        else
            SetShown({ui.sbQPulseWidth, ui.lblQPulseWidth}, false);
        if (!p->SupportsMaxPower())
        {
            ui.sbMaxPower->setEnabled(false);
            ui.lblMaxPower->setEnabled(false);
        }
        panels.redLight->setVisible(DeviceInt(p->device, "RedLightPortBit", -1) >= 0);
        {
            // The driver already knows; it is not told again.
            const QSignalBlocker block(panels.redLight);
            panels.redLight->setChecked(DeviceBool(p->device, "RedLightAlways", false));
        }
        if (p->SupportsFocusLight())
        {
            ui.pbFocus->setCheckable(true);
            ui.pbFocus->setVisible(true);
            ui.pbFocus->setEnabled(true);
        }
    }
    else
        SetShown({ui.lblFrequency, ui.sbFrequency, ui.sbQPulseWidth, ui.lblQPulseWidth, panels.redLight},
                 false);

    // 20.
    if (QLayout* layout = ui.gbCutInfoBox->layout())
        layout->invalidate();
    // 21, 22.
    ui.pbGotoUserOrigin->setVisible(p->SupportsGoToOrigin() && !beginner);
    ui.actionGet_Controller_Info->setVisible(p->SupportsControllerInfo());
    // 26.
    const bool console = p->HasConsole();
    panels.console->toggleViewAction()->setEnabled(console);
    panels.console->setVisible(console);
    panels.macros->setEnabled(console);
    panels.macros->setVisible(console);
    if (console)
        panels.macros->Refresh();
    // 27 to 33.
    ui.actionFocus_Test->setVisible(p->SupportsZ());
    ui.pbOFrame->setVisible(p->SupportsFrame() && !p->UsesGalvoFraming());
    const bool machineFile = p->SupportsMachineFile();
    SetShown({ui.pbSaveToUFile, ui.pbRunFile}, machineFile);
    ui.actionSave_cut_file->setVisible(machineFile);
    ui.pbSendFile->setVisible(p->SupportsFileStorage());
    ui.pbSendFile->setEnabled(p->SupportsFileStorage() && machineFile);
    ui.pbStart->setVisible(StartAllowed(p));
    panels.laserFiles->setEnabled(p->SupportsFileStorage());
    panels.laserFiles->EnableControls(p->SupportsFileStorage());
    panels.laserFiles->UpdateForDevice();
    // 29, 34.
    ApplyMachineFileTexts();
    // 35.
    window.SetFrameWithLaser(p->SupportsFire() && DeviceBool(device, "LaserFrame_Enable", false));
}

void DeviceController::ClearDriverControls()
{
    const DevicePanels panels = window.Panels();
    if (panels.move)
        panels.move->ApplyDeviceRules(nullptr, nullptr);
    SetShown({ui.pbFocus, ui.lblMaterialHeight, ui.sbMaterialHeight, ui.lblSupportHeight, ui.sbSupportHeight,
              ui.pbGotoUserOrigin, ui.lblQPulseWidth, ui.sbQPulseWidth, ui.lblFrequency, ui.sbFrequency,
              ui.rbLaser1, ui.rbLaser2, ui.cbLaserEnabled, panels.redLight},
             false);
    for (QAction* action : {ui.actionMachine_Settings, ui.actionRotary_Setup, ui.menuCorvane2->menuAction(),
                            ui.menuiLaser->menuAction(), ui.actionVisit_the_Vellor_Labs_Help_Center,
                            ui.actionGet_Controller_Info})
        action->setVisible(false);
    panels.console->toggleViewAction()->setEnabled(false);
    panels.console->hide();
    panels.macros->setEnabled(false);
    panels.macros->hide();
    panels.laserFiles->setEnabled(false);
    panels.laserFiles->EnableControls(false);
    panels.laserFiles->hide();
}

void DeviceController::UpdateUIForProtocol(bool beginner)
{
    Protocol* p = GetCurrentProtocol();
    const bool comms = p && p->CanCommunicate();
    const bool galvo = p && p->IsGalvo();
    const bool partner = p && IsCorvane(p->GetPartnerMachine());
    const bool originShown = !galvo && !(beginner && partner);
    const bool jog = p && !galvo && comms;
    const bool storage = p && p->SupportsFileStorage();
    const bool machineFile = p && p->SupportsMachineFile();
    AppPrefs* prefs = GetAppPrefs();
    const DevicePanels panels = window.Panels();

    // 1 to 4.
    if (galvo)
        window.SetStartFromMode(2, false);
    SetShown({panels.showMove, panels.showScale, panels.showRotate, panels.showShear}, !beginner);
    if (beginner)
    {
        for (QCheckBox* box : {panels.showMove, panels.showScale, panels.showRotate, panels.showShear})
        {
            if (!box->isChecked())
                box->click();
        }
        if (prefs)
            prefs->Optimize_OptimizeCuts = true;
        ui.cbCutSelected->setChecked(false);
        ui.pbShowLaserPos->setChecked(false);
        if (!originShown)
            window.SetStartFromMode(2, false);
        // Collapsed tool bars: one button for the boolean and the alignment
        // tools.
        if (!ui.tbBoolTools->widgetForAction(ui.actionBoolean_Tools))
        {
            ui.tbBoolTools->insertAction(ui.actionUnion, ui.actionBoolean_Tools);
            for (QAction* action : {ui.actionUnion, ui.actionSubtract, ui.actionIntersection})
                action->setVisible(false);
        }
        if (!ui.tbArrangement->widgetForAction(ui.actionAlignment_Tools))
        {
            ui.tbArrangeLong->insertAction(ui.actionAlign_Centers, ui.actionAlignment_Tools);
            ui.tbArrangement->insertAction(ui.actionAlign_Centers, ui.actionAlignment_Tools);
            ui.menuAlignArrange->insertAction(ui.menuAlign->menuAction(), ui.actionAlignment_Tools);
            ui.menuAlign->menuAction()->setVisible(false);
            for (QAction* action :
                 {ui.actionAlign_Centers, ui.actionAlign_Top, ui.actionAlign_Bottom, ui.actionAlign_Left,
                  ui.actionAlign_Right, ui.actionAlign_Horizontal_Centers, ui.actionAlign_Vertical_Centers,
                  ui.actionAlign_Horizontally, ui.actionAlign_Vertically})
                action->setVisible(false);
        }
    }
    else
    {
        if (ui.tbBoolTools->actions().contains(ui.actionBoolean_Tools))
        {
            for (QAction* action : {ui.actionUnion, ui.actionSubtract, ui.actionIntersection})
                action->setVisible(true);
            ui.tbBoolTools->removeAction(ui.actionBoolean_Tools);
        }
        if (ui.tbArrangement->actions().contains(ui.actionAlignment_Tools))
        {
            for (QAction* action :
                 {ui.actionAlign_Centers, ui.actionAlign_Top, ui.actionAlign_Bottom, ui.actionAlign_Left,
                  ui.actionAlign_Right, ui.actionAlign_Horizontal_Centers, ui.actionAlign_Vertical_Centers,
                  ui.actionAlign_Horizontally, ui.actionAlign_Vertically})
                action->setVisible(true);
            ui.menuAlign->menuAction()->setVisible(true);
            ui.tbArrangeLong->removeAction(ui.actionAlignment_Tools);
            ui.tbArrangement->removeAction(ui.actionAlignment_Tools);
            ui.menuAlignArrange->removeAction(ui.actionAlignment_Tools);
        }
    }

    // 5 to 8.
    ui.cbRotaryEnabled->setVisible(RotaryBoxVisible());
    ui.cbCylCorEnabled->setVisible(CylinderBoxVisible());
    SetShown({ui.cbCutSelected, ui.cbSelectionOrigin, ui.pbShowLaserPos, ui.pbOptimizationSettings},
             !beginner);
    if (Project* project = GetCurrentProject(); project && !beginner)
    {
        const bool cutSelected =
            (prefs && prefs->Optimize_CutSelected) || project->uiPrefs.Optimize_CutSelected;
        ui.cbCutSelected->setChecked(cutSelected);
        ui.cbSelectionOrigin->setEnabled(cutSelected && project->uiPrefs.CutOrigin != 2);
        ui.cbSelectionOrigin->setChecked(cutSelected && ((prefs && prefs->Optimize_UseSelectedOrigin) ||
                                                         project->uiPrefs.Optimize_UseSelectedOrigin));
    }
    // 9 to 15.
    SetShown({ui.lblStartPos, ui.cbCutOrigin, ui.lblJobOrigin, ui.owJobOrigin}, originShown);
    ui.pbGotoUserOrigin->setVisible(p && p->SupportsGoToOrigin() && originShown);
    ui.pbRunFile->setVisible(!beginner && machineFile && comms);
    ui.pbRunFile->setEnabled(machineFile && comms);
    SetShownEnabled({ui.pbSaveToUFile}, machineFile);
    SetShownEnabled({ui.pbSendFile}, storage);
    if (panels.move && !jog)
    {
        panels.move->hide();
        panels.move->setEnabled(false);
    }
    SetShownEnabled({ui.pbOFrame, ui.pbShowLaserPos, ui.pbFrame, ui.pbPause, ui.pbStop}, comms);
    // 16 to 21.
    if (CameraControlWidget* cameraPanel = window.CameraPanel())
        cameraPanel->setEnabled(comms);
    ui.actionCamera_Calibrate->setEnabled(comms);
    ui.actionCamera_Calibrate_Alignment->setEnabled(comms);
    ui.menuMove_Laser_to_Selection->setEnabled(jog);
    SetActionsShownEnabled(
        {ui.actionMove_Laser_to_Bottom_of_Selection, ui.actionMove_Laser_to_Selection_Center,
         ui.actionMove_Laser_to_Top_of_Selection, ui.actionMove_Laser_to_Left_of_Selection,
         ui.actionMove_Laser_to_Lower_Left_of_Selection, ui.actionMove_Laser_to_Upper_Left_of_Selection,
         ui.actionMove_Laser_to_Right_of_Selection, ui.actionMove_Laser_to_Lower_Right_of_Selection,
         ui.actionMove_Laser_to_Upper_Right_of_Selection, ui.actionMove_to_Laser_Position},
        jog);
    ui.menuPrint_and_Cut->setEnabled(comms && jog);
    SetActionsShownEnabled({ui.actionPrint_and_Cut, ui.actionCenter_Finder}, comms && jog);
    SetActionsShownEnabled({ui.actionRepeat_Marking, ui.menuCalibrate_Galvo_Lens->menuAction()}, galvo);
    SetActionsShownEnabled({ui.actionPosition_Laser}, jog);
    // 22 to 29.
    ui.lsLaserStatus->setVisible(comms);
    ui.pbStart->setVisible(comms && StartAllowed(p));
    ui.actionStart_Points->setVisible(!beginner);
    ui.pbHome->setVisible(originShown && comms);
    ui.pbHomeAlternate->setVisible(!originShown && !galvo);
    ui.cbSelectionOrigin->setVisible(originShown && !beginner);
    for (QAction* action :
         {ui.actionMirror_Across_Line, ui.actionDistribute_Vertically, ui.actionDistribute_Horizontally,
          ui.actionDistribute_Vertical_Spaced, ui.actionDistribute_Vertical_Centered,
          ui.actionDistribute_Horizontal_Spaced, ui.actionDistribute_Horizontal_Centered, ui.actionAddTabs})
        action->setVisible(!beginner);
    // Compact, the panel takes what its contents need.
    ui.dwLaser->setMinimumHeight(beginner ? 120 : (window.CompactPanels() ? 0 : 270));
}
