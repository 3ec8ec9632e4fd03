// The canvas's keys of the selection order and the docking of the selection.

#include "app/edit/EditCommands.h"

#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/geometry/Docking.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoStack.h"

namespace
{
// Steps the selection backwards through the project's top-level shapes as an undoable change,
// hands the forward step to SelectNext, and sends the four docking commands through one helper
// that needs both the preferences and a selection to act.
void Dock(ShapeList& selection, DockAction action)
{
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs || selection.IsEmpty())
        return;
    DockSelection(selection.Shapes(), DockDirectionForAction(action, *prefs), *prefs);
}
} // namespace

void EditCommands::action_selectNext()
{
    SelectNext();
}

void EditCommands::action_selectPrev()
{
    Project* project = GetCurrentProject();
    if (!project || !project->FirstShape())
        return;
    Shape* target = nullptr;
    // With nothing selected the step starts from the end, as if it had just wrapped round.
    if (m_window.Selection().IsEmpty())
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
        // A selection without a selected top-level shape gives no place to step from, so it stays
        // as it is.
        if (!anchor)
            return;
        // With A, B and C in the list, B leads to A, and A wraps round to C.
        target = anchor == project->FirstShape() ? project->LastShape() : static_cast<Shape*>(anchor->prev);
    }
    if (target)
        GetUndoStack()->Push(new UndoChangeSelection(target));
}

void EditCommands::on_actionDock_Left_triggered()
{
    Dock(m_window.Selection(), DockAction_Left);
}

void EditCommands::on_actionDock_Right_triggered()
{
    Dock(m_window.Selection(), DockAction_Right);
}

void EditCommands::on_actionDock_Up_triggered()
{
    Dock(m_window.Selection(), DockAction_Up);
}

void EditCommands::on_actionDock_Down_triggered()
{
    Dock(m_window.Selection(), DockAction_Down);
}
