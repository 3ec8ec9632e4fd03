// The Camera menu's capture into the panel's overlay and its wizards: the
// overhead camera's lens and alignment wizards and the head camera's, each
// for the camera the panel runs.

#include "app/device/DeviceController.h"

#include "app/device/DeviceControllerWindow.h"

#include "camera/calibration/CameraTypeChooser.h"
#include "camera/capture/CameraCap.h"
#include "camera/panel/CameraControlWidget.h"
#include "camera/wizards/CameraAlignmentWizard.h"
#include "camera/wizards/CameraCalibrationWizard.h"
#include "camera/wizards/HeadCameraAlignmentWizard.h"
#include "camera/wizards/LensCalibrationWizard.h"

#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

// The menu entry runs the panel's own button handler, so both take one capture path. With no panel
// it does nothing.
void DeviceController::on_actionCapture_Camera_Image_triggered()
{
    if (CameraControlWidget* cameraPanel = window.CameraPanel())
        cameraPanel->on_pbUpdateOverlay_clicked();
}

// Gate for the wizards below. A false result means the user has been told to pick a camera, and
// the caller must stop. Nothing resumes by itself, so the wizard has to be started again after the
// choice.
bool DeviceController::CameraChosenOrAsk()
{
    if (CameraIsActive())
        return true;
    ShowWarningMessage(tr("Choose Camera First"),
                       tr("Select a camera in the Camera Control window before running any wizards"), false,
                       false, window.Widget());
    if (CameraControlWidget* cameraPanel = window.CameraPanel())
    {
        // raise() only changes the stacking order, so a hidden panel has to be shown first.
        cameraPanel->show();
        cameraPanel->raise();
    }
    return false;
}

void DeviceController::RunCameraAlignmentWizard()
{
    // exec() blocks until the wizard closes, so the wizard can live on the stack. Device and
    // driver must be set before it.
    CameraAlignmentWizard wizard(window.Widget());
    wizard.device = GetCurrentDevice();
    wizard.driver = GetCurrentProtocol();
    wizard.exec();
}

void DeviceController::on_actionCamera_Calibrate_triggered()
{
    // The panel test comes first: without a panel the action ends silently instead of asking for a
    // camera.
    if (window.CameraPanel() == nullptr || !CameraChosenOrAsk())
        return;
    Protocol* driver = GetCurrentProtocol();
    if (driver != nullptr)
    {
        // Moves the head out of the camera's view first.
        if (IsCorvaneNet(driver->GetPartnerMachine()))
            driver->SendGCode(QByteArrayLiteral("G0 X500 Y100 Z50 F3000"), false);
    }
    // Kept outside the block because the lens wizard is destroyed at its closing brace, before the
    // alignment wizard opens.
    bool alignNext = false;
    {
        LensCalibrationWizard wizard(window.Widget());
        wizard.driver = driver;
        wizard.device = GetCurrentDevice();
        wizard.exec();
        alignNext = wizard.alignCameraNext;
    }
    if (alignNext)
        RunCameraAlignmentWizard();
}

void DeviceController::on_actionCamera_Calibrate_Lens_triggered()
{
    CameraControlWidget* cameraPanel = window.CameraPanel();
    // A missing panel does not stop this wizard; it then runs with an empty camera id.
    if (cameraPanel != nullptr && !CameraChosenOrAsk())
        return;
    CameraCalibrationWizard wizard(window.Widget());
    wizard.device = GetCurrentDevice();
    wizard.cameraId = cameraPanel ? cameraPanel->CurrentCameraId() : QString();
    wizard.exec();
}

void DeviceController::on_actionCamera_Calibrate_Alignment_triggered()
{
    CameraControlWidget* cameraPanel = window.CameraPanel();
    if (cameraPanel == nullptr || !CameraChosenOrAsk())
        return;
    Protocol* driver = GetCurrentProtocol();
    // A galvo driver keeps this value and is never asked. The chooser opens for other drivers and
    // when there is no driver.
    int type = CameraTypeChooser::Choice_Overhead;
    if (driver == nullptr || !driver->IsGalvo())
    {
        CameraTypeChooser chooser(window.Widget());
        chooser.exec();
        type = chooser.ChosenType();
    }
    if (type == CameraTypeChooser::Choice_Overhead)
    {
        RunCameraAlignmentWizard();
    }
    else if (type == CameraTypeChooser::Choice_HeadMounted)
    {
        HeadCameraAlignmentWizard wizard(window.Widget());
        wizard.device = GetCurrentDevice();
        wizard.cameraId = cameraPanel->CurrentCameraId();
        wizard.exec();
        // Runs however the wizard ended, since the result of exec() is not looked at.
        cameraPanel->LoadCameraSettings();
    }
}
