/*
 * Drives the window's frame, start and stop buttons through their click handlers, and exchanges
 * the support height in millimetres while the spin box shows display units: with a lengthFactor of
 * 0.5, 10 mm is shown as 5.
 */
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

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
