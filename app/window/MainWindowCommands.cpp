// The commands that only the slot dispatch of the window specifies: the
// function keys, the selection order keys, the Laser panel switches, the
// docking commands and a few thin forwards; and the hot-key editor.

#include "app/window/MainWindow.h"

#include "app/device/DeviceController.h"
#include "app/edit/EditCommands.h"
#include "app/jobroad/JobRoad.h"

#include "app/canvas/EditWindow.h"
#include "app/shell/BackupBrowser.h"
#include "app/shell/HelpCommands.h"
#include "app/shell/HotKeyEditor.h"
#include "app/shell/HotKeyManager.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/geometry/Docking.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/shell/PrefsTransfer.h"
#include "dialogs/kit/DialogRunner.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QMenuBar>
#include <QPushButton>

namespace
{
void Dock(MainWindow& window, DockAction action)
{
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs || window.selection.IsEmpty())
        return;
    DockSelection(window.selection.Shapes(), DockDirectionForAction(action, *prefs), *prefs);
}
} // namespace

// --- the function keys ---

void MainWindow::f1_action_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    if (driver && driver->IsGalvo())
        m_jobRoad->OpenGalvoFrame();
    else
        m_helpCommands->help_action_triggered();
}

void MainWindow::f2_action_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    if (driver && driver->IsGalvo())
        m_jobRoad->on_pbStart_clicked();
}

void MainWindow::f3_action_triggered()
{
    m_deviceController->on_actionDevice_Settings_triggered();
}

void MainWindow::f4_action_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    if (driver && driver->IsGalvo())
        m_helpCommands->help_action_triggered();
}

// --- hot keys ---

void MainWindow::UpdateMenuMnemonics()
{
    if (ui)
        HotKeyManager::UpdateMenuMnemonics(ui->menuBar);
}

void MainWindow::on_actionEdit_Hotkeys_triggered()
{
    {
        HotKeyEditor editor(this);
        RunDialog(editor);
    }
    UpdateMenuMnemonics();
}

// --- the canvas keys of the edit commands and the hooks they answer ---

void MainWindow::action_selectNext()
{
    m_editCommands->SelectNext();
}

void MainWindow::InvertSelection()
{
    m_editCommands->on_actionInvert_Selection_triggered();
}

void MainWindow::PushForwardInDrawOrder()
{
    m_editCommands->on_actionPush_forward_in_draw_order_triggered();
}

void MainWindow::PushBackwardInDrawOrder()
{
    m_editCommands->on_actionPush_backward_in_draw_order_triggered();
}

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

// --- selection order on the canvas (Shift+Tab) ---

void MainWindow::action_selectPrev()
{
    Project* project = GetCurrentProject();
    if (!project || !project->FirstShape())
        return;
    Shape* target = nullptr;
    if (selection.IsEmpty())
        target = project->LastShape();
    else
    {
        // The first selected top-level shape in drawing order.
        Shape* anchor = nullptr;
        for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
        {
            if (shape->IsSelected())
            {
                anchor = shape;
                break;
            }
        }
        if (!anchor)
            return;
        target = anchor == project->FirstShape() ? project->LastShape() : static_cast<Shape*>(anchor->prev);
    }
    if (target)
        GetUndoStack()->Push(new UndoChangeSelection(target));
}

// --- Laser panel switches ---

void MainWindow::on_actionZoom_to_Page_triggered()
{
    ui->ewEdit->ZoomToRect(Point2(0.0f, 0.0f), GetAppGlobals().workspace.workAreaSize);
}

void MainWindow::on_pbShowLaserPos_clicked(bool checked)
{
    if (!ui->ewEdit)
        return;
    ui->ewEdit->SetShowLaserPosition(checked);
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ShowLaserPosition = checked;
}

void MainWindow::on_actionEnable_Debug_Log_toggled(bool arg1)
{
    EnableDebugLog(arg1);
}

// --- docking the selection ---

void MainWindow::on_actionDock_Left_triggered()
{
    Dock(*this, DockAction_Left);
}

void MainWindow::on_actionDock_Right_triggered()
{
    Dock(*this, DockAction_Right);
}

void MainWindow::on_actionDock_Up_triggered()
{
    Dock(*this, DockAction_Up);
}

void MainWindow::on_actionDock_Down_triggered()
{
    Dock(*this, DockAction_Down);
}

// --- thin forwards to dialogs of their own ---
