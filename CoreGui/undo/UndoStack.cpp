/*
 * Keeps the edit history as three linked lists: steps that can be undone, steps that can be
 * redone, and groups still being filled. A new step enters through Push, which empties the redo
 * list, may cancel or absorb the step before it, and files the result in the innermost open group
 * or, with none open, in the undo list. Steps arrive already applied, so Push does not run them.
 * Undo and Redo run the head step and move it to the other list. The free functions at the end
 * help step classes change or record many shapes at once.
 */
#include "CoreGui/undo/UndoStack.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/LaserEvent.h"

#include <QSet>

#include <memory>

namespace
{
std::unique_ptr<UndoStack> g_undoStack;

void SendChanged()
{
    LaserEvent::Send(LaserEvent_Repaint);
    LaserEvent::Send(LaserEvent_UndoStackChanged);
}

void SendUndoRedoDone()
{
    LaserEvent::Send(LaserEvent_Repaint);
    LaserEvent::Send(LaserEvent_UndoRedoDone);
}

// Only a real group may be extended; the type id alone is a claim.
UndoGroup* AsGroup(UndoNode* step)
{
    if (!step || step->GetTypeId() != UndoType_Group)
        return nullptr;
    return dynamic_cast<UndoGroup*>(step);
}
}

UndoStack* GetUndoStack()
{
    if (!g_undoStack)
        g_undoStack = std::make_unique<UndoStack>();
    return g_undoStack.get();
}

void DestroyUndoStack()
{
    // Pointers obtained earlier from GetUndoStack dangle from here on, so fetch the stack anew
    // instead of keeping it.
    g_undoStack.reset();
}

UndoStack::~UndoStack()
{
    // Nobody is told: the stack goes with the program.
    m_undo.Clear();
    m_redo.Clear();
    m_groups.Clear();
}

void UndoStack::Push(UndoNode* step)
{
    if (!step)
        return;

    // Runs before the step is compared with anything, so the redo list is emptied even when the
    // step is then cancelled or merged.
    ClearRedo();

    // The comparison below stays inside the target list: the first step of a fresh group finds no
    // previous step and cannot merge with one outside the group.
    MinList& target = m_groups.IsEmpty() ? m_undo : static_cast<UndoGroup*>(m_groups.head)->children;
    UndoNode* previous = Node(target.head);

    if (m_mergeBlocks == 0 && step->GetTypeId() != UndoType_None && previous &&
        previous->GetTypeId() != UndoType_None)
    {
        // Both steps are applied at this point, so they are undone newest first and then deleted.
        // If B cancels A, the document returns to its state before A and neither step is kept.
        if (step->Cancels(previous))
        {
            step->Undo();
            previous->Undo();
            delete target.Remove(previous);
            delete step;
            SendChanged();
            return;
        }
        // The new step has taken over the old values it needs, so the older one is deleted and the
        // newer takes its place. The push still counts.
        if (step->MergeWith(previous))
            delete target.Remove(previous);
    }

    target.Prepend(step);
    if (m_groups.IsEmpty())
        ++m_pushCount;
    SendChanged();
}

void UndoStack::AppendToLast(UndoNode* step)
{
    if (!step)
        return;
    if (!m_groups.IsEmpty() || m_undo.IsEmpty())
    {
        Push(step);
        return;
    }

    UndoNode* last = Node(m_undo.head);
    UndoGroup* group = AsGroup(last);
    if (!group)
    {
        // A plain step is wrapped first: with A newest, appending B gives a group named after A
        // that holds A and B, so one Undo reverts both.
        group = new UndoGroup(last->GetName());
        // A node's links serve one list at a time, so the step must leave the undo list before it
        // joins the group.
        m_undo.Remove(last);
        group->AddNewestChild(last);
        m_undo.Prepend(group);
    }
    group->AddNewestChild(step);
}

void UndoStack::BeginGroup()
{
    m_groups.Prepend(new UndoGroup);
}

void UndoStack::EndGroup()
{
    // Unbalanced calls are a caller bug; with nothing open there is nothing to close.
    if (m_groups.IsEmpty())
        return;

    // The group leaves m_groups before Push is called; otherwise Push would pick this same group
    // as its target.
    auto* group = static_cast<UndoGroup*>(m_groups.Remove(m_groups.head));
    const int children = group->ChildCount();
    if (children >= 2)
    {
        if (group->name.isEmpty())
            group->name = group->NewestChild()->GetName();
        Push(group);
    }
    else if (children == 1)
    {
        // A lone child is pushed without its wrapper, so it can still merge with or cancel the
        // step before it. It is taken out first because the group deletes the children it still
        // holds.
        UndoNode* only = Node(group->children.Remove(group->children.head));
        delete group;
        Push(only);
    }
    else
    {
        delete group;
    }
}

void UndoStack::DiscardGroup()
{
    if (m_groups.IsEmpty())
        return;
    auto* group = static_cast<UndoGroup*>(m_groups.Remove(m_groups.head));
    group->Undo();
    delete group;
    SendUndoRedoDone();
}

void UndoStack::SetGroupName(const QString& name)
{
    if (m_groups.IsEmpty())
        return;
    // BeginGroup prepends, so the tail is the group opened first. The name is lost if that group
    // closes with fewer than two children.
    static_cast<UndoGroup*>(m_groups.tail)->name = name;
}

void UndoStack::MergeLastTwo()
{
    if (m_undo.Count() < 2)
        return;

    // In each branch below the older step stays older inside the group, because a group undoes its
    // newest child first. The result goes through Push, which also drops the redo list and
    // announces the change.
    UndoNode* newest = Node(m_undo.Remove(m_undo.head));
    UndoNode* before = Node(m_undo.Remove(m_undo.head));

    if (UndoGroup* group = AsGroup(before))
    {
        group->AddNewestChild(newest);
        Push(group);
    }
    else if (UndoGroup* newestGroup = AsGroup(newest))
    {
        newestGroup->AddOldestChild(before);
        Push(newestGroup);
    }
    else
    {
        auto* joined = new UndoGroup(before->GetName());
        joined->AddNewestChild(before);
        joined->AddNewestChild(newest);
        Push(joined);
    }
}

void UndoStack::Undo()
{
    if (m_undo.IsEmpty())
        return;
    UndoNode* step = Node(m_undo.Remove(m_undo.head));
    step->Undo();
    // Moving from head to head keeps the order: undoing C and then B leaves B at the redo head, so
    // Redo brings back B before C.
    m_redo.Prepend(step);
    SendUndoRedoDone();
}

void UndoStack::Redo()
{
    if (m_redo.IsEmpty())
        return;
    UndoNode* step = Node(m_redo.Remove(m_redo.head));
    step->Redo();
    m_undo.Prepend(step);
    SendUndoRedoDone();
}

QString UndoStack::GetUndoName() const
{
    return m_undo.IsEmpty() ? QString() : Node(m_undo.head)->GetName();
}

QString UndoStack::GetRedoName() const
{
    return m_redo.IsEmpty() ? QString() : Node(m_redo.head)->GetName();
}

void UndoStack::Clear()
{
    // No events: closing the project tells the window once the document is
    // gone.
    m_undo.Clear();
    m_redo.Clear();
}

void UndoStack::ClearRedo()
{
    m_redo.Clear();
}

bool UndoStack::DropNewestOfType(int typeId)
{
    if (!m_undo.IsEmpty() && Node(m_undo.head)->GetTypeId() == typeId)
    {
        // The step is deleted without being undone, so its effect on the document stays. Just the
        // two heads are looked at, and at most one step goes.
        delete m_undo.Remove(m_undo.head);
        return true;
    }
    if (!m_redo.IsEmpty() && Node(m_redo.head)->GetTypeId() == typeId)
    {
        delete m_redo.Remove(m_redo.head);
        return true;
    }
    return false;
}

QStringList UndoStack::Names(const MinList& list)
{
    QStringList names;
    names.reserve(list.Count());
    for (MinNode* n = list.head; n; n = n->next)
        names.append(Node(n)->GetName());
    return names;
}

QStringList UndoStack::GetUndoNames() const
{
    return Names(m_undo);
}

QStringList UndoStack::GetRedoNames() const
{
    return Names(m_redo);
}

void UndoMoveShapesBy(const QList<Shape*>& shapes, const Point2& delta)
{
    {
        // A big selection moves once for the views, its shapes asked for
        // ahead of the move.
        const Shape::LayoutChangeBatch batch;
        VisitShapesAhead(shapes, ShapeLinks | ShapeBoxes | ShapePlace, [&delta](Shape* shape) { UndoMoveShapeBy(shape, delta); });
    }
    // The batch ended with the block above, so these events go out after it is over.
    LaserEvent::Send(LaserEvent_ToolRefresh);
    LaserEvent::Send(LaserEvent_DocumentModified);
}

void UndoMoveShapeBy(Shape* shape, const Point2& delta)
{
    if (!shape || shape->IsLocked())
        return;
    // A text that uses another shape is bound to a path and follows it.
    if (shape->GetType() == ShapeType_Text && shape->TestFlag(Shape::UsesLink))
        return;
    shape->Translate(delta);
}

void UndoApplyShapeTransforms(const QList<Shape*>& shapes, const QList<XForm>& transforms)
{
    const qsizetype n = qMin(shapes.size(), transforms.size());
    QSet<Shape*> tops;
    for (qsizetype i = 0; i < n; ++i)
    {
        Shape* shape = shapes[i];
        if (!shape)
            continue;
        shape->SetTransform(transforms[i]);
        Shape* top = shape;
        while (top->parent)
            top = top->parent;
        // The set holds each topmost ancestor once: three shapes spread over two top-level groups
        // cause two invalidations, after all transforms are in place.
        tops.insert(top);
    }
    for (Shape* top : std::as_const(tops))
        top->InvalidateGeometry();
}

void UndoRecordShapeProperty(Shape* shape, qint32 propertyId, qint32 kind, QList<Shape*>& shapes,
                             QList<UndoPropertyValue>& values)
{
    if (!shape)
        return;
    UndoPropertyValue value;
    value.kind = kind;
    if (value.IsInteger())
        shape->GetIntProperty(propertyId, value.intValue);
    else
        shape->GetFloatProperty(propertyId, value.floatValue);
    // Both lists grow together, so index i pairs a shape with its value. A group with two plain
    // children adds three entries, its own first.
    shapes.append(shape);
    values.append(value);

    if (shape->GetType() != ShapeType_Group)
        return;
    if (auto* group = dynamic_cast<GroupShape*>(shape))
        for (Shape* child : group->Children())
            UndoRecordShapeProperty(child, propertyId, kind, shapes, values);
}
