#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCheckBox>
#include <QDoubleSpinBox>

bool MainWindow::CloseDocument(bool prompt)
{
    if (!prompt)
    {
        if (Project* project = GetCurrentProject())
            project->modified = false;
    }
    return CloseProject();
}

bool MainWindow::MakeProjectCurrent(Project* project)
{
    if (project == nullptr)
        return false;
    if (GetCurrentProject() != nullptr && !CloseDocument(false))
        return false;
    project->SetGeometrySharing(true);
    SetCurrentProject(project);
    project->modified = false;
    RefreshStartFromBox();
    return true;
}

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
