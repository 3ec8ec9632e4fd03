// The window-wide function keys and the hooks the edit commands answer.

#include "app/window/MainWindow.h"

#include "app/device/DeviceController.h"
#include "app/edit/EditCommands.h"
#include "app/jobroad/JobRoad.h"
#include "app/shell/HelpCommands.h"

#include "CoreGui/laser/Protocol.h"

// --- the function keys ---

void MainWindow::f1_action_triggered()
{
    // F1 frames on a galvo driver. With any other driver, or none, it opens the help, which on a
    // galvo moves to F4.
    Protocol* driver = GetCurrentProtocol();
    if (driver && driver->IsGalvo())
        m_jobRoad->OpenGalvoFrame();
    else
        m_helpCommands->help_action_triggered();
}

void MainWindow::f2_action_triggered()
{
    // Starts the job on a galvo as the Start button does; otherwise the key does nothing.
    Protocol* driver = GetCurrentProtocol();
    if (driver && driver->IsGalvo())
        m_jobRoad->on_pbStart_clicked();
}

void MainWindow::f3_action_triggered()
{
    // The same for every driver, and it works with none.
    m_deviceController->on_actionDevice_Settings_triggered();
}

void MainWindow::f4_action_triggered()
{
    // Stands in for F1, which framing takes on a galvo; without a galvo driver the key does
    // nothing.
    Protocol* driver = GetCurrentProtocol();
    if (driver && driver->IsGalvo())
        m_helpCommands->help_action_triggered();
}

// --- the hooks the edit commands answer ---

void MainWindow::RotateSelection(float radians)
{
    m_editCommands->RotateSelectionBy(radians);
}

void MainWindow::DeleteSelection()
{
    m_editCommands->DeleteSelected(false);
}

bool MainWindow::BooleanSelected(int op)
{
    return m_editCommands->BooleanSelected(op);
}
