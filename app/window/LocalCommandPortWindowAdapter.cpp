/*
 * Carries out on the window what arrives through the local command port. File requests go to the
 * document controller, device selection goes through the device box of the form, and a job start
 * goes to the job road after the laser output has been prepared. Asking whether a start is allowed
 * and starting are separate calls.
 */
#include "app/window/LocalCommandPortWindowAdapter.h"

#include "app/device/DeviceSwitch.h"
#include "app/document/DocumentController.h"
#include "app/jobroad/JobRoad.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/services/Core_MachineControl.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"

bool LocalCommandPortWindowAdapter::ToolDialogOpen()
{
    return !w.modelessDialog.isNull();
}

void LocalCommandPortWindowAdapter::Activate()
{
    w.activateWindow();
}

void LocalCommandPortWindowAdapter::OpenProject(const QString& path, bool remember, bool showNotes,
                                                bool noDevicePrompt)
{
    w.documentController().OpenProject(path, remember, showNotes, noDevicePrompt);
}

void LocalCommandPortWindowAdapter::ImportFile(const QString& path, const Point2& position, bool asUndoStep,
                                               bool silent)
{
    w.documentController().ImportFile(path, position, asUndoStep, silent);
}

void LocalCommandPortWindowAdapter::ReportMissingFile(const QString& path)
{
    w.documentController().ReportMissingFile(path);
}

bool LocalCommandPortWindowAdapter::SelectDevice(const QString& name)
{
    // The whole name has to match, including case; findText() gives -1 if no entry does.
    const int index = w.ui->cbDeviceList->findText(name, Qt::MatchExactly);
    if (index < 0)
        return false;
    w.ui->cbDeviceList->setCurrentIndex(index);
    return true;
}

bool LocalCommandPortWindowAdapter::StartAllowed()
{
    return w.jobRoad().FindStartBlock() == JobRoad::StartBlock::None;
}

// Does not consult StartAllowed(), so the caller has to ask first.
void LocalCommandPortWindowAdapter::StartJob()
{
    // Ends a test fire before the job output begins.
    w.machineControl->StopTestFire();
    // The flag keeps the rotary setting from being applied a second time when it is already in
    // force.
    if (!w.rotaryOutputApplied)
    {
        w.m_deviceSwitch->SyncRotaryOutput(true);
        w.rotaryOutputApplied = true;
    }
    w.jobRoad().OutputJob(JobAction::Start);
}
