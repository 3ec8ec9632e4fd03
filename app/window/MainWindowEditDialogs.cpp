// The window's side of the tool dialogs (the opening and giving back of a
// modeless tool, the modal runner), side panels, and the window services
// the canvas tools call; the tool dialogs themselves are the edit
// commands'.

#include "app/window/MainWindow.h"

#include "app/canvas/CanvasCommands.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/ToolEditors.h"
#include "app/edit/EditCommands.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "camera/panel/CameraControlWidget.h"
#include "camera/tools/MaterialTest.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/jobrun/LaserFilesWidget.h"
#include "dialogs/jobrun/MacroDock.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"
#include "dialogs/shapeops/text/BarCodeWidget.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "widgets/ArtBrowser.h"

#include <QAction>
#include <QDockWidget>
#include <QRegion>

#include <memory>

namespace
{
// The bar-code editor the bar-code tool opens: the window's dialog.
class WindowBarCodeEditor : public BarCodeEditor
{
public:
    QWidget* CreateEditor(BarCodeShape* shape, QWidget* parent) override
    {
        auto* dialog = new BarCodeWidget(parent);
        dialog->SetShape(shape);
        return dialog;
    }
    void ApplyEditor(QWidget* editor, BarCodeShape* shape) override
    {
        if (auto* dialog = qobject_cast<BarCodeWidget*>(editor))
            dialog->ApplyTo(shape);
    }
};

WindowBarCodeEditor g_barCodeEditor;
} // namespace

MainWindow::ToolDialogOpening MainWindow::PrepareToolDialog(int tool)
{
    ToolDialogOpening opening;
    opening.tool = currentTool;
    opening.savedTool = savedTool;
    opening.autoSave = autoSaveTimerId != 0;
    opening.panLock = ui->ewEdit->DialogPanLock();
    StopAutoSaveTimer();
    savedTool = currentTool;
    if (tool != currentTool)
        SetTool(tool);
    ui->ewEdit->SetDialogPanLock(true);
    return opening;
}

void MainWindow::GiveBackToolDialog(const ToolDialogOpening& opening)
{
    ui->ewEdit->SetDialogPanLock(opening.panLock);
    if (currentTool != opening.tool)
        SetTool(opening.tool);
    savedTool = opening.savedTool;
    if (opening.autoSave)
        StartAutoSaveTimer();
}

int MainWindow::RunModalDialog(QDialog* dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    if (dialogRunner)
        return dialogRunner(dialog);
    return dialog->exec();
}

void MainWindow::TraceBitmap(BitmapShape* bitmap)
{
    m_editCommands->TraceBitmap(bitmap);
}

// --- window services of the canvas tools ---

bool MainWindow::ShowModelessTool(QWidget* widget, QWidget* keepEnabled, std::function<void(int)> closed)
{
    auto* dialog = qobject_cast<QDialog*>(widget);
    return dialog && ShowModeless(dialog, QList<QWidget*>{keepEnabled}, std::move(closed));
}

void MainWindow::SetCanvasTextEditMode(bool on)
{
    ui->ewEdit->SetTextEditMode(on);
}

QWidget* MainWindow::CentralWidget()
{
    return ui ? ui->centralWidget : nullptr;
}

void MainWindow::RunCommand(Command command)
{
    switch (command)
    {
    case Command::AlignBottom:
        m_editCommands->on_actionAlign_Bottom_triggered();
        break;
    case Command::AlignVerticalCenters:
        m_editCommands->on_actionAlign_Vertical_Centers_triggered();
        break;
    case Command::AlignHorizontalCenters:
        m_editCommands->on_actionAlign_Horizontal_Centers_triggered();
        break;
    case Command::AlignLeft:
        m_editCommands->on_actionAlign_Left_triggered();
        break;
    case Command::AlignRight:
        m_editCommands->on_actionAlign_Right_triggered();
        break;
    case Command::AlignTop:
        m_editCommands->on_actionAlign_Top_triggered();
        break;
    case Command::FlipHorizontal:
        m_editCommands->on_actionFlip_Horizontal_triggered();
        break;
    case Command::FlipVertical:
        m_editCommands->on_actionFlip_Vertical_triggered();
        break;
    case Command::MoveToPageCenter:
        m_editCommands->on_actionMove_to_Page_Center_triggered();
        break;
    case Command::AlignCenters:
        m_editCommands->on_actionAlign_Centers_triggered();
        break;
    case Command::ShowEditTextDialog:
        m_editCommands->ShowEditTextDialog();
        break;
    case Command::EditText:
        m_canvasCommands->on_actionEditText_triggered();
        break;
    case Command::EditBarCode:
        m_editCommands->on_actionEdit_BarCode_triggered();
        break;
    }
}

void MainWindow::InstallEditingCommands()
{
    SetBarCodeEditor(&g_barCodeEditor);
    m_editCommands->InstallTextEditing();
}

void MainWindow::RemoveEditingCommands()
{
    if (GetBarCodeEditor() == &g_barCodeEditor)
        SetBarCodeEditor(nullptr);
    m_editCommands->RemoveTextEditing();
    // The material test's layer settings go with the window.
    GetMaterialTestSettings() = MaterialTestSettings();
}

// --- side panels ---

void MainWindow::SetSidePanelsHidden(bool restore)
{
    if (restore)
    {
        for (QDockWidget* dock : std::as_const(hiddenPanels))
        {
            if (dock)
                dock->show();
        }
        hiddenPanels.clear();
        panelsHidden = false;
        return;
    }
    const QList<QDockWidget*> candidates{moveDock,         consoleDock,         laserFilesDock, macroDock,
                                         variableTextDock, shapePropertiesDock, cameraPanel,    artBrowser,
                                         cutLibrary,       ui->dwLaser,         ui->dwCuts};
    hiddenPanels.clear();
    for (QDockWidget* dock : candidates)
    {
        if (!dock || !dock->isVisible())
            continue;
        // A panel tabbed behind another has nothing on the screen.
        if (dock->visibleRegion().isEmpty())
            hiddenPanels.append(dock);
        else
            hiddenPanels.prepend(dock);
    }
    for (QDockWidget* dock : std::as_const(hiddenPanels))
        dock->hide();
    panelsHidden = true;
}

void MainWindow::on_actionToggle_Side_Panels_triggered()
{
    SetSidePanelsHidden(panelsHidden);
}
