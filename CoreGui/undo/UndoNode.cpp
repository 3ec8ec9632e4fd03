/*
 * Supplies the defaults by which a step neither cancels nor merges, runs a group's children from
 * list head to tail on undo and from tail to head on redo, and sends the same two events when the
 * event step is built, undone or redone.
 */
#include "CoreGui/undo/UndoNode.h"

#include "CoreGui/foundation/LaserEvent.h"

UndoNode::~UndoNode() = default;

bool UndoNode::Cancels(UndoNode*)
{
    return false;
}

bool UndoNode::MergeWith(UndoNode*)
{
    return false;
}

UndoGroup::~UndoGroup() = default;  // the owning child list deletes the children

void UndoGroup::Undo()
{
    for (MinNode* n = children.head; n; n = n->next)
        static_cast<UndoNode*>(n)->Undo();
}

void UndoGroup::Redo()
{
    for (MinNode* n = children.tail; n; n = n->prev)
        static_cast<UndoNode*>(n)->Redo();
}

UndoShapeLEEvents::UndoShapeLEEvents()
{
    SendEvents();
}

UndoShapeLEEvents::~UndoShapeLEEvents() = default;

void UndoShapeLEEvents::Undo()
{
    SendEvents();
}

void UndoShapeLEEvents::Redo()
{
    SendEvents();
}

void UndoShapeLEEvents::SendEvents()
{
    LaserEvent::Send(LaserEvent_SelectionEdited);
    LaserEvent::Send(LaserEvent_ShapesChanged);
}
