/*
 * Hooks the dialogs of the controller tools into the settings editors, which call them through
 * registered functions instead of creating them directly. Each runner builds its dialog on the
 * stack, runs it modally and hands back a result only when it was accepted; the custom G-code page
 * is the exception, being created on the heap and saved by a second function. The mirror flags for
 * the orientation chooser are captured at registration, so registering again is what brings in
 * another device's values.
 */
#include "app/device/DeviceController.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "app/shell/BackupBrowser.h"
#include "camera/tools/CalibrateGalvoFieldDialog.h"
#include "dialogs/devicesettings/CustomGCodeConfig.h"
#include "dialogs/devicesettings/DeviceSettingsDialog.h"
#include "dialogs/devicesettings/DeviceSettingsDialog_Galvo.h"
#include "dialogs/devicesetup/CalibrateSingleAxisDialog.h"
#include "dialogs/devicesetup/MachineSettings.h"
#include "dialogs/devicesetup/PortraitToLandscapeChooser.h"
#include "dialogs/devicesetup/discovery/BridgeDiscoveryWizard.h"

#include <QDoubleSpinBox>

#include <algorithm>

// --- controller tools and preferences ---

// The controller settings editor's Load from Backup runs the shell's
// backup browser over the device's backups.
void RegisterMachineBackupChooser()
{
    SetMachineBackupChooser(
        [](const QString& guid, QWidget* parent) -> QString
        {
            MachineBackupHandler handler(guid);
            BackupBrowser browser(&handler, parent);
            // An empty path tells the editor that nothing was chosen. The handler is declared
            // before the browser that uses it, so it is destroyed after it.
            if (browser.exec() != QDialog::Accepted)
                return QString();
            return browser.SelectedPath();
        });
}

// The device settings dialogs open the controller tools through runners:
// the orientation chooser (drawn as the device is mirrored), the embedded
// custom G-code page and the galvo scale calibration.
void RegisterDeviceSettingsRunners(const DeviceRecord* device)
{
    // Copied by value, so the runner holds no pointer to a record that may go away. No device
    // counts as not mirrored.
    const bool mirrorX = device && device->mirrorX;
    const bool mirrorY = device && device->mirrorY;
    DeviceSettingsRunners::SetOrientationChooser(
        [mirrorX, mirrorY](QWidget* parent, int& turn)
        {
            PortraitToLandscapeChooser chooser(parent);
            chooser.mirrorX = mirrorX;
            chooser.mirrorY = mirrorY;
            if (chooser.exec() != QDialog::Accepted)
                return false;
            // The caller's value is written only on acceptance; a cancelled dialog leaves it as it
            // was.
            turn = chooser.rotation;
            return true;
        });
    DeviceSettingsRunners::SetCustomGCodePage(
        [](QWidget* parent, DeviceRecord* record, Protocol* driver) -> QWidget*
        {
            auto* page = new CustomGCodeConfig(parent);
            // Makes the page an ordinary child widget that sits inside its parent instead of
            // opening as a window of its own.
            page->setWindowFlags(Qt::Widget);
            page->Init(record, driver);
            return page;
        },
        [](QWidget* page, DeviceRecord*, Protocol*)
        {
            // A page of another type gives null here and nothing is saved.
            if (auto* config = qobject_cast<CustomGCodeConfig*>(page))
                config->SaveToDevice();
        });
    // The address field's scan button: the bridge search from its scanning
    // page.
    DeviceSettingsRunners::SetAddressPicker(
        [](QWidget* parent, QString& address)
        {
            BridgeDiscoveryWizard wizard(parent);
            wizard.SetSelectMode(true);
            // Accepting without an address counts as cancelling, so the address field is not
            // emptied.
            if (wizard.exec() != QDialog::Accepted || wizard.result.address.isEmpty())
                return false;
            address = wizard.result.address;
            return true;
        });
    GalvoSettingsRunners::SetScaleCalibrator(
        [](QWidget* parent, const QString& title, double currentPercent, double& resultPercent)
        {
            CalibrateSingleAxisDialog dialog(parent);
            dialog.SetTitle(title);
            dialog.SetCurrentValue(currentPercent);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            // A measured size of 0 gives 0: no change.
            const double adjusted = dialog.AdjustedValue();
            // Written as a negated comparison so that a value that is not a number is refused
            // along with zero and negative ones.
            if (!(adjusted > 0.0))
                return false;
            resultPercent = adjusted;
            return true;
        });
    // -- galvo field size --
    GalvoSettingsRunners::SetFieldCalibrator(
        [](QWidget* parent, GalvoFieldCalibration& io)
        {
            CalibrateGalvoFieldDialog dialog(parent);
            const float field = float(io.currentSize);
            // The result fields start equal to the current ones, so accepting without a change
            // hands back the same size and scales.
            dialog.currentField = dialog.newField = field;
            dialog.galvo1Scale = dialog.adjustedGalvo1Scale = float(io.scale1);
            dialog.galvo2Scale = dialog.adjustedGalvo2Scale = float(io.scale2);
            // Sizes come in the display length unit.
            const Units& units = GetAppGlobals().units;
            for (QDoubleSpinBox* box : {dialog.sbCurrentField, dialog.sbNewField, dialog.sbMaximumField})
            {
                // Set before the values further down, because a spin box clamps what it is given
                // to its range. A length factor of 1 allows 10 to 1000.
                box->setRange(double(10.0f * units.lengthFactor), double(1000.0f * units.lengthFactor));
                box->setDecimals(UnitSpinBox::ScaledDecimals(3, units.lengthFactor));
                box->setSuffix(units.lengthAbbrev);
            }
            // Without a positive scale no field follows from the scales: the
            // box's own maximum holds.
            const float larger = std::max(dialog.galvo1Scale, dialog.galvo2Scale);
            // The larger scale reaches full range first and so limits the field: a field of 100 at
            // scales 0.5 and 0.8 can grow to 100 / 0.8 = 125.
            dialog.maximumField = larger > 0.0f ? field / larger : float(dialog.sbNewField->maximum());
            dialog.sbMaximumField->setValue(double(dialog.maximumField));
            // Raised or lowered before the size is filled in, so the value is checked against the
            // limit just worked out.
            dialog.sbNewField->setMaximum(double(dialog.maximumField));
            {
                // Filling in the starting size must not look like an edit by the user, so the
                // box's signals are held back for this one call.
                const QSignalBlocker block(dialog.sbNewField);
                dialog.sbNewField->setValue(double(field));
            }
            dialog.sbCurrentField->setValue(double(field));
            // The boxes show percent while the fields hold factors: 0.8 appears as 80.
            dialog.sbG1Scale->setValue(double(dialog.galvo1Scale * 100.0f));
            dialog.sbG2Scale->setValue(double(dialog.galvo2Scale * 100.0f));
            if (dialog.exec() != QDialog::Accepted)
                return false;
            // Taken from the dialog's fields, so the scales go back as factors, not as the percent
            // shown.
            io.newSize = double(dialog.newField);
            io.newScale1 = double(dialog.adjustedGalvo1Scale);
            io.newScale2 = double(dialog.adjustedGalvo2Scale);
            return true;
        });
    // -- end of galvo field size --
}
