#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "camera/calibration/CameraTypeChooser.h"
#include "camera/capture/CameraCap.h"
#include "camera/panel/CameraControlWidget.h"
#include "camera/wizards/CameraCalibrationWizard.h"
#include "camera/wizards/HeadCameraAlignmentWizard.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

void MainWindow::on_actionCamera_Calibrate_Lens_triggered()
{
    if (cameraPanel != nullptr && !CameraChosenOrAsk())
        return;
    CameraCalibrationWizard wizard(this);
    wizard.device = GetCurrentDevice();
    wizard.cameraId = cameraPanel ? cameraPanel->CurrentCameraId() : QString();
    wizard.exec();
}

void MainWindow::on_actionCamera_Calibrate_Alignment_triggered()
{
    if (cameraPanel == nullptr || !CameraChosenOrAsk())
        return;
    Protocol* driver = GetCurrentProtocol();
    int type = CameraTypeChooser::Choice_Overhead;
    if (driver == nullptr || !driver->IsGalvo())
    {
        CameraTypeChooser chooser(this);
        chooser.exec();
        type = chooser.ChosenType();
    }
    if (type == CameraTypeChooser::Choice_Overhead)
    {
        RunCameraAlignmentWizard();
    }
    else if (type == CameraTypeChooser::Choice_HeadMounted)
    {
        HeadCameraAlignmentWizard wizard(this);
        wizard.device = GetCurrentDevice();
        wizard.cameraId = cameraPanel->CurrentCameraId();
        wizard.exec();
        cameraPanel->LoadCameraSettings();
    }
}
