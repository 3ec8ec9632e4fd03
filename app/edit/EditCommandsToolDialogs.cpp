// The edit commands' tool dialogs of the canvas: the measure tool's dialog
// and the Edit Text dialog over the selected text.

#include "app/edit/EditCommands.h"

#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/edit/MeasureTool.h"
#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "dialogs/shapeops/MeasureToolDialog.h"
#include "dialogs/shapeops/text/EditTextDialog.h"
#include "dialogs/shapeops/text/QTextOptions.h"

#include <QDialog>

// --- the measure tool's dialog ---

void EditCommands::ShowMeasureDialog()
{
    auto* dialog = new MeasureToolDialog(Parent());
    // The cast gives null when there is no tool or another kind is current; the dialog then opens
    // without a link to the canvas.
    if (auto* tool = dynamic_cast<MeasureTool*>(ui.ewEdit->Tool()))
        tool->SetDialog(LinkMeasureDialog(dialog));
    if (!m_window.ShowModelessTool(dialog, {ui.centralWidget},
                                   [this](int result) { action_measureToolClosed(result); }))
        delete dialog;
}

// The dialog only reports; the tool change that closed it has done the rest.
void EditCommands::action_measureToolClosed(int) {}

// --- text editing ---

void EditCommands::on_actionEdit_Text_triggered()
{
    ShowEditTextDialog();
}

void EditCommands::ShowEditTextDialog()
{
    // Another modeless dialog keeps the window as it is.
    const ShapeList& selection = m_window.Selection();
    if (m_window.ModelessDialog() || selection.IsEmpty())
        return;
    Shape* first = selection.Shapes().first();
    if (!first || first->GetType() != ShapeType_Text)
        return;
    // Both numbers must be read before SetSavedTool and SetTool replace them; a refused dialog
    // puts them back.
    const int previousTool = m_window.CurrentTool();
    const int previousSaved = m_window.SavedTool();
    auto* dialog = new EditTextDialog(Parent());
    dialog->SetShape(static_cast<TextShape*>(first));
    // The close callback reads this number: with tool 1 current on opening, 1 is saved, 15 is
    // selected meanwhile, and 1 comes back.
    m_window.SetSavedTool(previousTool);
    m_window.SetTool(15);
    ui.ewEdit->SetDialogPanLock(true);
    if (!m_window.ShowModelessTool(dialog, {ui.centralWidget},
                                   [this](int result) { Edit_Text_closed_callback(result); }))
    {
        // The window changes nothing when it refuses, so the lock, both tool numbers and the
        // dialog are given back here.
        ui.ewEdit->SetDialogPanLock(false);
        m_window.SetTool(previousTool);
        m_window.SetSavedTool(previousSaved);
        delete dialog;
    }
}

void EditCommands::Edit_Text_closed_callback(int result)
{
    m_window.SetTool(m_window.SavedTool());
    ui.ewEdit->SetDialogPanLock(false);
    // The window deletes the dialog only after this callback, so its shape and backup can still be
    // read.
    auto* dialog = qobject_cast<EditTextDialog*>(m_window.ModelessDialog());
    if (dialog && dialog->Shape() && dialog->Backup())
    {
        TextShape* shape = dialog->Shape();
        if (result != QDialog::Accepted)
        {
            // The shape itself holds the edits, so any result but Accepted copies the backup over
            // it before the change is announced.
            shape->CopyFrom(*dialog->Backup());
            LaserEvent::Send(LaserEvent_SelectionChanged);
            LaserEvent::Send(LaserEvent_Repaint);
        }
        else
        {
            TextShape edited;
            // The edited state is taken first because the next line overwrites it with the backup;
            // the undo step is then built with the shape in its old state.
            edited.CopyFrom(*shape);
            shape->CopyFrom(*dialog->Backup());
            GetUndoStack()->Push(new UndoEditTextShape(shape, edited));
        }
    }
    if (QTextOptions* bar = m_window.TextOptions())
        bar->UpdateControls();
}
