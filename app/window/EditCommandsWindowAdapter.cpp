/*
 * Gives the edit commands their access to the window: members are returned as they are, and
 * actions are forwarded. Layer and job questions are passed on to the layer list and the job road,
 * which the window owns. The accessor for the edit commands themselves is defined here too.
 */
#include "app/window/EditCommandsWindowAdapter.h"

#include "app/canvas/EditWindow.h"
#include "app/edit/EditCommands.h"
#include "app/jobroad/JobRoad.h"
#include "app/layers/LayerList.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "dialogs/shapeops/ShapePropertiesWidget.h"

// Dereferences the owning pointer, so it may be called only after the constructor has built the
// edit commands and before the destructor resets them.
EditCommands& MainWindow::editCommands()
{
    return *m_editCommands;
}

QWidget* EditCommandsWindowAdapter::Widget()
{
    return &m_window;
}

ShapeList& EditCommandsWindowAdapter::Selection()
{
    return m_window.selection;
}

OriginWidget* EditCommandsWindowAdapter::AnchorWidget()
{
    return m_window.anchorWidget;
}

Core_MachineControl* EditCommandsWindowAdapter::MachineControl()
{
    return m_window.machineControl;
}

int EditCommandsWindowAdapter::CurrentTool()
{
    return m_window.currentTool;
}

void EditCommandsWindowAdapter::SetTool(int number)
{
    m_window.SetTool(number);
}

CutSetting* EditCommandsWindowAdapter::SelectedLayer()
{
    return m_window.layerList().GetSelectedCutSetting();
}

QTextOptions* EditCommandsWindowAdapter::TextOptions()
{
    return m_window.textOptions;
}

// Hands out the window's own flag. The job road's adapter returns the same one, so a change made
// by either side is seen by the other.
bool& EditCommandsWindowAdapter::JobBusy()
{
    return m_window.jobBusy;
}

QLabel* EditCommandsWindowAdapter::MessageLabel()
{
    return m_window.messageLabel;
}

bool EditCommandsWindowAdapter::JobBounds(Rect2& bounds)
{
    return m_window.jobRoad().GetJobBounds(bounds, true, false);
}

QTransform EditCommandsWindowAdapter::OutputTransform()
{
    return m_window.jobRoad().outputTransform;
}

Point2 EditCommandsWindowAdapter::ViewCenter()
{
    // Falls back to a default-constructed point when the form or its canvas does not exist.
    return m_window.ui && m_window.ui->ewEdit ? m_window.ui->ewEdit->ViewCentre() : Point2();
}

// Goes straight to the protocol message handler, unlike the document adapter, which uses the
// window's QueueMessage().
void EditCommandsWindowAdapter::QueueMessage(const QString& text, qint32 code)
{
    m_window.OnProtocolMessage(text, code);
}

void EditCommandsWindowAdapter::StopAutoSaveTimer()
{
    m_window.StopAutoSaveTimer();
}

void EditCommandsWindowAdapter::StartAutoSaveTimer()
{
    m_window.StartAutoSaveTimer();
}

int EditCommandsWindowAdapter::RunModalDialog(QDialog* dialog)
{
    return m_window.RunModalDialog(dialog);
}

bool EditCommandsWindowAdapter::ShowModelessTool(QDialog* dialog, const QList<QWidget*>& keepEnabled,
                                                 std::function<void(int result)> closed)
{
    return m_window.ShowModeless(dialog, keepEnabled, std::move(closed));
}

QDialog* EditCommandsWindowAdapter::ModelessDialog()
{
    return m_window.modelessDialog.data();
}

// First step of opening a tool dialog. The returned value has to be kept, because
// GiveBackToolDialog() needs it to undo the preparation if the dialog cannot be shown.
EditToolDialogOpening EditCommandsWindowAdapter::PrepareToolDialog(int tool)
{
    return m_window.PrepareToolDialog(tool);
}

void EditCommandsWindowAdapter::GiveBackToolDialog(const EditToolDialogOpening& opening)
{
    m_window.GiveBackToolDialog(opening);
}

int EditCommandsWindowAdapter::SavedTool()
{
    return m_window.savedTool;
}

void EditCommandsWindowAdapter::SetSavedTool(int tool)
{
    m_window.savedTool = tool;
}
