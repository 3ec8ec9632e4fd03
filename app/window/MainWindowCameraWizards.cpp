#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "camera/capture/CameraCap.h"
#include "camera/panel/CameraControlWidget.h"
#include "camera/wizards/CameraAlignmentWizard.h"
#include "camera/wizards/LensCalibrationWizard.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCheckBox>
#include <QDoubleSpinBox>

void MainWindow::FrameAction()
{
    on_pbFrame_clicked();
}

void MainWindow::StartAction()
{
    on_pbStart_clicked();
}

void MainWindow::StopAction()
{
    on_pbStop_clicked();
}

float MainWindow::SupportHeight()
{
    return float(ui->sbSupportHeight->value()) / GetAppGlobals().units.lengthFactor;
}

void MainWindow::SetSupportHeight(float mm)
{
    ui->sbSupportHeight->setValue(double(mm * GetAppGlobals().units.lengthFactor));
}

bool MainWindow::CameraChosenOrAsk()
{
    if (CameraIsActive())
        return true;
    ShowWarningMessage(tr("Choose Camera First"),
                       tr("Select a camera in the Camera Control window before running any wizards"), false, false,
                       this);
    if (cameraPanel != nullptr)
    {
        cameraPanel->show();
        cameraPanel->raise();
    }
    return false;
}

void MainWindow::RunCameraAlignmentWizard()
{
    CameraAlignmentWizard wizard(this);
    wizard.device = GetCurrentDevice();
    wizard.driver = GetCurrentProtocol();
    wizard.exec();
}

void MainWindow::on_actionCamera_Calibrate_triggered()
{
    if (cameraPanel == nullptr || !CameraChosenOrAsk())
        return;
    Protocol* driver = GetCurrentProtocol();
    if (driver != nullptr)
    {
        // Moves the head out of the camera's view first.
        if (IsCorvaneNet(driver->GetPartnerMachine()))
            driver->SendGCode(QByteArrayLiteral("G0 X500 Y100 Z50 F3000"), false);
    }
    bool alignNext = false;
    {
        LensCalibrationWizard wizard(this);
        wizard.driver = driver;
        wizard.device = GetCurrentDevice();
        wizard.exec();
        alignNext = wizard.alignCameraNext;
    }
    if (alignNext)
        RunCameraAlignmentWizard();
}
