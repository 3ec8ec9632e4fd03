// The virtual array commands: edit, add to, remove from, duplicate,
// flatten and leave an array, each from the split of the selection by the
// array its shapes belong to.

#include "app/edit/EditCommands.h"

#include "app/edit/ArrayPartition.h"
#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/undo/UndoArraySteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"

// --- virtual arrays ---

void EditCommands::on_actionEdit_Array_triggered()
{
    // The array pointer is null when no single owner was found, so ownerFound is tested before it
    // is used.
    const ArrayPartition p = PartitionByArray(m_window.Selection().Shapes());
    if (p.ownerFound)
        EditGridArray(p.array);
}

void EditCommands::on_actionAdd_To_Array_triggered()
{
    const ArrayPartition p = PartitionByArray(m_window.Selection().Shapes());
    // In a mixed selection the list holds only the free shapes. With two sources and three free
    // shapes selected, those three are added.
    if (!p.mixed || p.list.isEmpty())
        return;
    GetUndoStack()->Push(new UndoEditArray(p.array, p.list, false));
}

void EditCommands::on_actionRemove_From_Array_triggered()
{
    const ArrayPartition p = PartitionByArray(m_window.Selection().Shapes());
    // Here the list holds the selected sources, and the final true makes the same step remove
    // them.
    if (!p.allMembers || p.list.isEmpty())
        return;
    GetUndoStack()->Push(new UndoEditArray(p.array, p.list, true));
}

void EditCommands::on_actionDuplicate_Array_triggered()
{
    const ArrayPartition p = PartitionByArray(m_window.Selection().Shapes());
    // allMembers says that each selected shape is a source, not that each source is selected.
    if (!p.allMembers || p.list.isEmpty())
        return;
    GetUndoStack()->Push(new UndoDuplicateArray(p.array));
}

void EditCommands::on_actionFlatten_Array_triggered()
{
    const ArrayPartition p = PartitionByArray(m_window.Selection().Shapes());
    if (!p.ownerFound)
        return;
    // The copies are built while the array still stands, before the step that deletes it. The
    // group makes import and deletion one undo.
    const QList<Shape*> copies = p.array->BuildCopies();
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(tr("Flatten Virtual Grid Array"));
    if (!copies.isEmpty())
        stack->Push(new UndoImportShape(copies, tr("Flatten Grid Array"), nullptr));
    stack->Push(new UndoDeleteShapes(p.array, true));
    stack->EndGroup();
}

void EditCommands::on_actionExit_Array_triggered()
{
    const ArrayPartition p = PartitionByArray(m_window.Selection().Shapes());
    if (!p.ownerFound)
        return;
    // All the array's sources leave it, even if only one was selected.
    GetUndoStack()->Push(new UndoEditArray(p.array, p.array->GetSources(), true));
}
