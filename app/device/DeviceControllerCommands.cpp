// The commands on the current device and its driver: the settings dialogs,
// the set-ups, the work-area size check, the partner machines' commands and
// the controller's reports.

#include "app/device/DeviceController.h"

#include "app/device/DeviceControllerWindow.h"
#include "app/shell/DiscoveryRunners.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laserstatus/LaserStatus.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "CoreGui/settings/ToolSettingsDevice.h"
#include "CoreGui/undo/UndoStack.h"
#include "camera/tools/Corvane2CalibrateWizard.h"
#include "camera/tools/Corvane2TestFire.h"
#include "camera/tools/Corvane3CalibrateWizard.h"
#include "camera/tools/CorvaneLensCleanWizard.h"
#include "camera/tools/CorvaneLensCleanWizard2.h"
#include "camera/tools/GalvoCorrectionWizard.h"
#include "dialogs/devicesettings/DeviceSettingsDialog.h"
#include "dialogs/devicesettings/DeviceSettingsDialog_Galvo.h"
#include "dialogs/devicesetup/DevicesDialog.h"
#include "dialogs/devicesetup/ILaserDeviceInfo.h"
#include "dialogs/devicesetup/MachineSettings.h"
#include "dialogs/devicesetup/SettingsDialog.h"
#include "dialogs/devicesetup/discovery/BridgeDiscoveryWizard.h"
#include "dialogs/devicesetup/discovery/Corvane3WifiWizard.h"
#include "dialogs/devicesetup/discovery/CorvaneWirelessWizard.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/jobrun/FeederOptions.h"
#include "dialogs/jobrun/rotary/ProjectionSetupDialog.h"
#include "dialogs/jobrun/rotary/RepeatMarking_Galvo.h"
#include "dialogs/jobrun/rotary/TaperWarpDialog.h"
#include "dialogs/kit/DialogRunner.h"
#include "dialogs/kit/EditGenericNumberDialog.h"
#include "widgets/FileDialog.h"
#include "widgets/QDynamicComboBox.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>

#include <cmath>

namespace
{
QString Length(float millimetres)
{
    // Turns millimetres into the display unit with three decimals. With a factor of 1/25.4, 400
    // gives "15.748". The unit's abbreviation is left to the caller.
    const Units& units = GetAppGlobals().units;
    return QString::number(double(millimetres * units.lengthFactor), 'f', 3);
}

bool UsableTravel(float value)
{
    // NaN would already fail the comparison, but positive infinity would pass it, so the finite
    // test is needed as well.
    return std::isfinite(value) && value > 0.0f;
}

// A firmware name the Pro's commands can carry: no blank and no control
// character.
bool PlainFirmwareName(const QString& name)
{
    // The loop below would accept an empty name, as it has no character to reject.
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
    {
        // One bad character is enough: "fw 2" fails on its blank, while "fw-2" passes.
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
} // namespace

// --- settings and devices ---

void DeviceController::ShowSettingsDialog()
{
    // The method notes the old preferences, runs the dialog and then compares. Most of what
    // follows happens after a cancel too; only the save at the end depends on acceptance.
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    const float factor = GetAppGlobals().units.lengthFactor;
    // The spin box holds display units, so dividing by the factor gives millimetres. The test
    // keeps a factor of zero out of the division.
    const float supportMm = factor > 0.0f ? float(ui.sbSupportHeight->value()) / factor : 0.0f;
    const bool simple = prefs->SimpleMode;
    const bool defaultCapture = prefs->UseDefaultCameraCapture;
    const bool paletteLabels = prefs->ShowPaletteLabels;
    // High-DPI mode picks which of two font preferences counts. The same choice is made again
    // after the dialog, so switching the mode alone also counts as a font change when the two
    // values differ.
    const float font = prefs->HighDpiScaling ? prefs->DisplayFontOffsetHDPI : prefs->DisplayFontHeight;

    bool accepted = false;
    {
        // The inner block destroys the dialog before its changes are applied to the window.
        SettingsDialog dialog(window.Widget());
        dialog.setStyleSheet(window.Widget()->styleSheet());
        accepted = RunDialog(dialog) == QDialog::Accepted;
    }

    const float newFont = prefs->HighDpiScaling ? prefs->DisplayFontOffsetHDPI : prefs->DisplayFontHeight;
    if (newFont != font)
        window.ApplyUIFontSize(newFont);
    LaserEvent::Send(LaserEvent_ViewChanged);
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
    window.RestartAutoSaveTimer();
    if (prefs->SimpleMode != simple)
    {
        // Exactly one of these two controls is shown: tbArrangeLong in normal mode, tbArrangement
        // in simple mode.
        ui.tbArrangeLong->setVisible(!prefs->SimpleMode);
        ui.tbArrangement->setVisible(prefs->SimpleMode);
    }
    if (prefs->UseDefaultCameraCapture != defaultCapture)
        ShowInfoMessage(tr("Camera system change"),
                        tr("The camera system change will not take effect until you restart %1")
                            .arg(QStringLiteral("Kerfwerks")));
    Q_UNUSED(paletteLabels);
    window.SetToolbarIconSize(prefs->HighDpiScaling ? prefs->ToolButtonSizeHDPI : prefs->ToolButtonSize);
    {
        // The flag is up while code, not the user, sets the spin boxes. The earlier state is put
        // back rather than plain false, so a caller that had already raised the flag keeps it
        // raised.
        const bool wasUpdating = window.SetUpdatingControls(true);
        ui.sbSupportHeight->setValue(double(supportMm * factor));
        if (const Project* project = GetCurrentProject())
            ui.sbMaterialHeight->setValue(double(project->materialHeight * factor));
        window.SetUpdatingControls(wasUpdating);
    }
    // With NoFocus the start button cannot hold the keyboard focus, so a key press such as Space
    // cannot trigger it.
    ui.pbStart->setFocusPolicy(prefs->NoStartKeyboardFocus ? Qt::NoFocus : Qt::StrongFocus);
    // On the disk at once, with the view values just stored: a crash before
    // Exit keeps what the user set.
    if (accepted)
        SavePreferencesWithBackup();
}

void DeviceController::on_actionSettingsMenu_triggered()
{
    ShowSettingsDialog();
}

void DeviceController::on_actionSettingsTool_triggered()
{
    ShowSettingsDialog();
}

void DeviceController::on_pbDevices_clicked()
{
    RegisterDiscoveryRunners();
    DevicesDialog dialog(window.Widget());
    RunDialog(dialog);
}

// The bridge search in select mode: the chosen bridge becomes the current
// device's address and the device is connected again.
void DeviceController::on_pbRescan_clicked()
{
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    BridgeDiscoveryWizard wizard(window.Widget());
    wizard.SetSelectMode(true);
    // A cancelled search, or an accepted one without an address, leaves the device record as it
    // was.
    if (RunDialog(wizard) != QDialog::Accepted || wizard.result.address.isEmpty())
        return;
    device->info = wizard.result.address;
    // Sent after the address is stored, so whoever handles the event finds the new one in the
    // record.
    LaserEvent::Send(LaserEvent_DeviceIndexChanged);
    SavePreferencesWithBackup();
}

void DeviceController::on_actionDevice_Management_triggered()
{
    on_pbDevices_clicked();
}

void DeviceController::on_actionDevice_Settings_triggered()
{
    // Both driver and device are needed, as the dialogs take the two together. A galvo driver gets
    // its own dialog and leaves through its own return; other drivers use the second half of the
    // method.
    Protocol* driver = GetCurrentProtocol();
    DeviceRecord* device = GetCurrentDevice();
    if (!driver || !device)
    {
        ShowWarningMessage(tr("No device selected"),
                           tr("You cannot change device settings without a device selected"));
        return;
    }
    RegisterDeviceSettingsRunners(device);
    AppPrefs* prefs = GetAppPrefs();
    Workspace& workspace = GetAppGlobals().workspace;
    if (driver->IsGalvo())
    {
        DeviceSettingsDialog_Galvo dialog(device, driver, window.Widget());
        // Cancelling here ends the method with no event sent, unlike the branch for other drivers,
        // which sends its events either way.
        if (RunDialog(dialog) != QDialog::Accepted)
            return;
        // For a galvo, the bed and the work area both take the record's width and height. The
        // other branch sets only the bed size.
        workspace.SetBedSize(Point2(device->width, device->height));
        workspace.SetWorkAreaSize(Point2(device->width, device->height));
        if (prefs)
        {
            prefs->DeviceMirrorX = device->mirrorX;
            prefs->DeviceMirrorY = device->mirrorY;
        }
        LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
        LaserEvent::Send(LaserEvent_Repaint);
        // 20 and 80 are the starting limits handed to the two lookups, which can replace them with
        // the device's own.
        float minimum = 20.0f;
        float maximum = 80.0f;
        device->GetSettingFloat(QLatin1StringView("Laser_MinFreq"), minimum);
        device->GetSettingFloat(QLatin1StringView("Laser_MaxFreq"), maximum);
        // Setting the range also pulls the current value inside it: with 20 to 80, a frequency of
        // 100 becomes 80.
        ui.sbFrequency->setRange(double(minimum), double(maximum));
        // The driver reloads only after the dialog has changed the record, and the save comes
        // last.
        driver->LoadSettings();
        SavePreferencesWithBackup();
        return;
    }

    DeviceSettingsDialog dialog(device, driver, window.Widget());
    // The result is kept because it is needed twice: to apply the new settings before the events
    // and to save them after.
    const bool accepted = RunDialog(dialog) == QDialog::Accepted;
    if (accepted)
    {
        workspace.SetBedSize(Point2(device->width, device->height));
        if (prefs)
        {
            prefs->DeviceMirrorX = device->mirrorX;
            prefs->DeviceMirrorY = device->mirrorY;
        }
        bool enableZ = false;
        bool relativeOnly = false;
        device->GetSettingBool(QLatin1StringView("EnableZ"), enableZ);
        device->GetSettingBool(QLatin1StringView("RelativeZOnly"), relativeOnly);
        // Z counts as shown when the device enables it and the driver supports it. RelativeZOnly
        // takes that back, but only for a driver that can move Z relatively; for another driver
        // the setting has no effect here.
        bool showZ = enableZ && driver->SupportsZ();
        if (driver->SupportsRelativeZ() && relativeOnly)
            showZ = false;
        // The height field needs one thing more than Z: with EnableZ on and a driver that supports
        // Z but not material height, it stays hidden.
        const bool materialHeight = showZ && driver->SupportsMaterialHeight();
        ui.lblMaterialHeight->setVisible(materialHeight);
        ui.sbMaterialHeight->setVisible(materialHeight);
        // Brings the tool settings in line with the changed record before
        // LaserEvent_ToolSettingsChanged announces them below.
        LoadFromDevice(GetAppGlobals().toolModel.GetSettings(), *device);
        driver->LoadSettings();
    }
    // These three events go out after a cancel as well.
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
    LaserEvent::Send(LaserEvent_Repaint);
    LaserEvent::Send(LaserEvent_ToolSettingsChanged);
    if (accepted)
        SavePreferencesWithBackup();
}

void DeviceController::on_actionMachine_Settings_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    RegisterMachineBackupChooser();
    MachineSettings dialog(window.Widget(), driver);
    RunDialog(dialog);
}

// --- set-ups ---

void DeviceController::on_actionFeeder_Setup_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    FeederOptions dialog(driver, GetCurrentDevice(), window.Widget());
    RunDialog(dialog);
}

// -- galvo repeat marking --
void DeviceController::on_actionRepeat_Marking_triggered()
{
    RepeatMarking_Galvo::Open(window.Widget(), GetCurrentProtocol(), GetCurrentDevice());
}
// -- end of galvo repeat marking --

void DeviceController::on_actionCylinderProject_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
    {
        ShowWarningMessage(tr("No device configured"),
                           tr("You have not selected a device from the devices list"));
        return;
    }
    // A driver without cylinder correction gets no dialog; the method then only refreshes the mode
    // indicators.
    if (driver->SupportsCylinderCorrection())
    {
        ProjectionSetupDialog dialog(driver, window.Widget());
        dialog.SetGalvo(driver->IsGalvo());
        ProjectionSetupDialog::Values values;
        // The driver fills the values through references, so the dialog opens on its present
        // correction. Nothing is written back unless the dialog is accepted.
        driver->LoadCylinderCorrection(values.on, values.axis, values.diameter, values.focus, values.convex);
        dialog.SetValues(values);
        if (RunDialog(dialog) == QDialog::Accepted)
        {
            values = dialog.GetValues();
            driver->SaveCylinderCorrection(values.on, values.axis, values.diameter, values.focus,
                                           values.convex);
            if (values.on)
            {
                // Cylinder correction excludes the rotary and print-and-cut, so switching it on
                // turns them off. Accepting with the correction off leaves them alone.
                driver->SetRotaryEnabled(false);
                ui.actionAlign_Output_to_Targets->setChecked(false);
                ui.actionAlign_Output_to_Targets_no_scaling->setChecked(false);
                // The status goes off first, then the transform is worked out again, and the
                // repaint comes last so that it shows the result.
                ui.lsLaserStatus->SetPrintAndCut(false, false);
                window.UpdatePrintAndCutTransform();
                LaserEvent::Send(LaserEvent_Repaint);
            }
        }
    }
    window.UpdateModeIndicators();
}

// --- the size the controller reports ---

void DeviceController::ShowMachineSizeMismatch()
{
    // The sizes are not compared here: the method presents the mismatch and carries out the user's
    // choice. It returns silently when the driver has no reported travel to give.
    Protocol* driver = GetCurrentProtocol();
    DeviceRecord* device = GetCurrentDevice();
    float rx = 0.0f;
    float ry = 0.0f;
    if (!driver || !device || !driver->GetReportedTravel(rx, ry))
        return;
    bool swap = false;
    device->GetSettingBool(QLatin1StringView("SwapXYOutput"), swap);
    // The record counts its axes after the swap. A reported 400 x 300 becomes 300 x 400, and these
    // swapped values are both shown and, if the user agrees, stored.
    if (swap)
        std::swap(rx, ry);

    const QString unit = GetAppGlobals().units.lengthAbbrev;
    const QString title = tr("Device Size Mismatch");
    // %1 and %2 are the size in the record, %4 and %5 the reported travel, and %3 is the unit,
    // used after each of the four numbers. The single arg() call replaces them all in one pass, so
    // inserted text is not searched for markers again.
    const QString text =
        tr("You have set the working size of this device to %1%3 x %2%3 in device settings.\n\nYour firmware "
           "is "
           "reporting your actual axis travel as %4%3 x %5%3.\n\nHaving your device setup larger than your "
           "travel area may cause accidental crashes or limit errors.")
            .arg(Length(device->width), Length(device->height), unit, Length(rx), Length(ry));
    const QString readMore = tr("Read More", "Open documentation page about the warning");

    // A travel of 0 (or none at all) would make a work area of nothing:
    // only the explanation is offered then.
    if (!UsableTravel(rx) || !UsableTravel(ry))
    {
        // A false result opens the documentation page. Either way the device record stays
        // unchanged.
        if (!ShowWarningAction(title, text, readMore, true, window.Widget()))
            window.OpenDocsPage(QStringLiteral("MachineSizeMismatch"));
        return;
    }

    // The result follows the order of the button texts: 0 updates the device, 1 opens the
    // documentation, and anything else goes on to the confirmation for ignoring.
    const int choice = ShowWarningChoice(
        title, text,
        tr("Update Device Settings", "Update the in-software definition of the connected device"), readMore,
        tr("Ignore", "Disable this dialog for this device in the future"), 0, window.Widget());
    if (choice == 0)
    {
        device->width = rx;
        device->height = ry;
        QString port = ui.cbSerialPort->currentText();
        // "(Auto)" is a display text, so it is compared in its translated form. It is not a port
        // name, and an empty string is passed in its place.
        if (port == tr("(Auto)"))
            port.clear();
        // The device is released before it is set again, so that the connection starts over with
        // the new size already in the record.
        window.ReleaseDevice(false);
        window.SetDevice(device, port, true);
        return;
    }
    if (choice == 1)
    {
        window.OpenDocsPage(QStringLiteral("MachineSizeMismatch"));
        return;
    }
    // Agreeing switches AllowSettingsFetch off in this device's record. Declining leaves the
    // setting alone and opens the documentation page.
    if (ShowWarningMessage(
            tr("Are you sure?"),
            tr("If you ignore, you will disable Fetch configuration on connect.\n\nThis will disable "
               "the warning, but also disable the dimension checks on this device "
               "profile.\n\nAre you sure?"),
            true, false, window.Widget()))
        device->SetSettingBool(QLatin1StringView("AllowSettingsFetch"), false);
    else
        window.OpenDocsPage(QStringLiteral("MachineSizeMismatch"));
}

// --- partner machines ---

void DeviceController::on_actionCalibrate_Your_Corvane2_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    DeviceRecord* device = GetCurrentDevice();
    if (!driver)
        return;
    const PartnerMachine model = driver->GetPartnerMachine();
    if (IsCorvaneNet(model))
    {
        float z = 0.0f;
        // Starts from the driver's present offset; the record's value is looked up only after an
        // accepted wizard.
        driver->GetCalibrationZOffset(z);
        int result = QDialog::Rejected;
        // Corvane2 has its own wizard. Every other model that IsCorvaneNet accepts gets the
        // Corvane3 one.
        if (model == PartnerMachine::Corvane2)
        {
            Corvane2CalibrateWizard wizard(window.Widget());
            wizard.device = device;
            result = RunDialog(wizard);
        }
        else
        {
            Corvane3CalibrateWizard wizard(window.Widget());
            wizard.device = device;
            result = RunDialog(wizard);
        }
        // The wizard's offset is not taken from the wizard itself. It is read from the device
        // record and then handed to the driver, so without a record nothing is passed on.
        if (result == QDialog::Accepted && device)
        {
            device->GetSettingFloat(QLatin1StringView("CalibrationZOffset"), z);
            driver->SetCalibrationZOffset(z);
        }
    }
    // Goes out for any driver, even when the wizard was cancelled or the model has none.
    LaserEvent::Send(LaserEvent_DisplayPrefsApplied);
}

void DeviceController::on_actionEdit_Calibration_Value_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    if (!IsCorvaneNet(driver->GetPartnerMachine()))
        return;
    float value = 0.0f;
    // The dialog opens on the driver's present offset, within limits of -10 to 15. Cancelling
    // leaves the driver's value as it is.
    driver->GetCalibrationZOffset(value);
    EditGenericNumberDialog dialog(window.Widget());
    dialog.setWindowTitle(
        tr("Corvane2 Calibration value", "dialog title for 'Corvane2 calibration offset' window"));
    dialog.setLabel(tr("Calibration Z Offset", "height offset value for focus calibration"));
    dialog.setRange(-10.0f, 15.0f);
    dialog.setValue(value);
    if (RunDialog(dialog) == QDialog::Accepted)
        driver->SetCalibrationZOffset(dialog.value());
}

void DeviceController::on_actionClean_Your_Corvane2_Lens_triggered()
{
    // Only a driver is required here; the machine's model is not checked, unlike for the test fire
    // below.
    if (!GetCurrentProtocol())
        return;
    CorvaneLensCleanWizard wizard(window.Widget());
    RunDialog(wizard);
}

void DeviceController::on_actionClean_Your_Corvane2_Lens_2_triggered()
{
    if (!GetCurrentProtocol())
        return;
    CorvaneLensCleanWizard2 wizard(window.Widget());
    RunDialog(wizard);
}

void DeviceController::on_actionTest_Fire_Corvane_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    // The test fire is limited to the models IsCorvaneNet accepts; for others the action does
    // nothing.
    if (!IsCorvaneNet(driver->GetPartnerMachine()))
        return;
    Corvane2TestFire dialog(window.Widget());
    dialog.SetDriver(driver);
    dialog.SetDevice(GetCurrentDevice());
    RunDialog(dialog);
}

void DeviceController::on_actionUpload_new_Firmware_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    // Only two models go past this point. They share the choosing and reading of the file and then
    // part: the Pro is sent the image with a name, the Corvane2 the image with two companion
    // files.
    const PartnerMachine model = driver->GetPartnerMachine();
    const bool pro = model == PartnerMachine::CorvanePro;
    if (!pro && model != PartnerMachine::Corvane2)
        return;
    const QString filter =
        pro ? tr("Firmware files (*.bin)",
                 "Filename filter for Corvane3 firmware files - (*.bin) portion cannot change")
            : tr("Firmware files (*.bin)",
                 "Filename filter for Corvane2 firmware files - (*.bin) portion cannot change");
    const QStringList chosen = FileDialog::GetFileNameSingleFilter(
        window.Widget(), tr("Select a firmware file"), filter, QString(), FileDialog_Open);
    // An empty list or an empty first name both count as no file chosen, and the action ends
    // without a message.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const QString path = chosen.first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        ShowCriticalMessage(tr("Open failed"), tr("There was an error opening '%1'").arg(path));
        return;
    }
    // The whole image is in memory before any of it is sent, so the file can be closed at once.
    const QByteArray image = file.readAll();
    file.close();
    // An empty image would leave the machine without firmware after its
    // reset.
    if (image.isEmpty())
    {
        ShowCriticalMessage(tr("Open failed"), tr("The firmware file '%1' is empty").arg(path));
        return;
    }
    const QFileInfo info(path);
    if (pro)
    {
        // The name travels inside the machine's file commands.
        const QString base = info.completeBaseName();
        // completeBaseName() drops only the last suffix, so fw.1.2.bin is checked and sent as
        // fw.1.2. A name such as "fw 2.bin" stops here, before anything reaches the machine.
        if (!PlainFirmwareName(base))
        {
            ShowCriticalMessage(
                tr("Open failed"),
                tr("The firmware file name '%1' must not contain blanks or control characters").arg(base));
            return;
        }
        // The request to restart appears only once the driver reports that the transfer succeeded.
        if (driver->TransferFirmware(image, base.toLocal8Bit()))
            ShowSuccessMessage(
                tr("Restart Machine", "Firmware update process"),
                tr("Restart your machine now. Firmware update may take 5-10sec", "Firmware update process"));
        return;
    }
    // Reads a file from the folder the image came from. One that is missing or cannot be opened
    // gives an empty array instead of an error, so the update goes on without it.
    auto readBeside = [&info](const char* fileName)
    {
        QFile beside(info.absoluteDir().filePath(QString::fromLatin1(fileName)));
        return beside.open(QIODevice::ReadOnly) ? beside.readAll() : QByteArray();
    };
    driver->UpdateFirmware(image, readBeside("on_boot.gcode"), readBeside("config"));
}

void DeviceController::on_actionScan_for_WIFI_Corvane_2_devices_triggered()
{
    CorvaneWirelessWizard wizard(window.Widget());
    RunDialog(wizard);
}

void DeviceController::on_actionFind_Wifi_Device_triggered()
{
    on_actionScan_for_WIFI_Corvane_2_devices_triggered();
}

// --- what the controller reports ---

void DeviceController::on_actionShow_Installed_Firmware_triggered()
{
    // The console opens before the command is sent, and it opens even when there is no driver to
    // ask.
    window.ShowConsole();
    if (Protocol* driver = GetCurrentProtocol())
        driver->SendGCode(QByteArrayLiteral("version"), false);
}

void DeviceController::on_actionGet_Controller_Info_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->SupportsControllerInfo())
        return;
    const QString title = tr("Controller Status Info");
    QString report;
    // The report is filled through the reference and shown only when the call succeeds; a failure
    // gets its own message.
    if (driver->GetControllerInfo(report))
        ShowWarningMessage(title, report);
    else
        ShowCriticalMessage(title,
                            tr("There was an error reading the status information from the controller."));
}

// --- the taper warp, the galvo correction, the partner machines' set-up and
// the red light ---

void DeviceController::on_actionTaper_Warp_triggered()
{
    // Without a selection there is no box to warp.
    SelectionHolder* selection = GetSelectionHolder();
    // A missing selection holder is treated like an empty selection, so both lead to the same
    // warning.
    const QList<Shape*> shapes = selection ? selection->Shapes() : QList<Shape*>();
    if (shapes.isEmpty())
    {
        ShowWarningMessage(tr("Nothing Selected"), tr("Select the shapes to warp first."), false, false,
                           window.Widget());
        return;
    }
    TaperWarpDialog dialog(window.Widget());
    dialog.SetShapes(shapes);
    const int result = RunDialog(dialog);
    // Takes the dialog's preview step over. From here this method owns it and must either push it
    // or delete it. A null step means there is nothing to keep or take back.
    UndoGroup* step = dialog.TakePreviewStep();
    if (!step)
        return;
    if (result == QDialog::Accepted)
    {
        // The undo stack takes the step over, so it must not be deleted on this path.
        GetUndoStack()->Push(step);
        return;
    }
    // The step is undone before it is deleted, because it holds what is needed to put the shapes
    // back. The repaint then shows them restored.
    step->Undo();
    delete step;
    LaserEvent::Send(LaserEvent_Repaint);
}

void DeviceController::on_action9_Point_Correction_triggered()
{
    // The wizard resets the current driver's galvo correction: only for a
    // galvo driver.
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->IsGalvo())
        return;
    GalvoCorrectionWizard wizard(window.Widget());
    RunDialog(wizard);
}

void DeviceController::on_actionConnect_to_WIFI_triggered()
{
    Corvane3WifiWizard wizard(window.Widget());
    RunDialog(wizard);
}

void DeviceController::on_actionILaser_Device_Information_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    // Drivers without machine information end here, so the dialog is always given a driver that
    // supports it.
    if (!driver || !driver->SupportsMachineInfo())
        return;
    ILaserDeviceInfo dialog;
    dialog.SetDriver(driver);
    RunDialog(dialog);
}

void DeviceController::EnableRedLight_StateChanged(int state)
{
    // Only Qt::Checked, which is 2, turns the light on. Unchecked (0) and partially checked (1)
    // both turn it off.
    if (Protocol* driver = GetCurrentProtocol())
        driver->SetRedLight(state == Qt::Checked);
}
