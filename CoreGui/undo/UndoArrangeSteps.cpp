#include "CoreGui/undo/UndoArrangeSteps.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/LaserEvent.h"

#include <optional>


namespace
{
bool IsBoundText(const Shape* shape)
{
    return shape->GetType() == ShapeType_Text && shape->TestFlag(Shape::UsesLink);
}

void SendModified()
{
    LaserEvent::Send(LaserEvent_DocumentModified);
}
} // namespace

// --- UndoGroupShapes ---

UndoGroupShapes::UndoGroupShapes(const QList<Shape*>& shapes) : m_group(new GroupShape)
{
    QList<Shape*> members;
    SeenShapes taken;
    QList<Shape*> partners;
    auto add = [&](Shape* shape)
    {
        if (shape && taken.Insert(shape))
            members.append(shape);
    };
    auto enter = [&](Shape* member)
    {
        // A partner that lies inside a group is not a top-level shape and stays.
        if (member->IsLocked() || member->parent)
            return;
        Entry entry;
        entry.shape = member;
        entry.transform = member->transform;
        entry.ownerArray = member->ownerArray;
        m_entries.append(entry);
    };
    // Linked partners first, so that a path lies behind the text set on it;
    // the arrays the shapes belong to on the way. A big selection's shapes
    // are asked for ahead, and while none is linked they are taken in the
    // same walk.
    QList<ArrayShape*> arrays;
    m_entries.reserve(shapes.size());
    VisitShapesAhead(shapes, 1u | 4u | 8u,
                     [&](Shape* shape)
                     {
                         if (!shape)
                             return;
                         if (shape->GetType() == ShapeType_Text)
                         {
                             if (shape->TestFlag(Shape::UsesLink))
                                 partners.append(PartnerUsedBy(shape));
                         }
                         else if (shape->TestFlag(Shape::UsedByLink))
                         {
                             partners.append(shape->usedBy);
                         }
                         if (shape->ownerArray && !arrays.contains(shape->ownerArray))
                             arrays.append(shape->ownerArray);
                         if (partners.isEmpty() && taken.Insert(shape))
                             enter(shape);
                     });
    if (!partners.isEmpty())
    {
        m_entries.clear();
        taken = SeenShapes();
        members.reserve(shapes.size() + partners.size());
        for (Shape* partner : std::as_const(partners))
            add(partner);
        for (Shape* shape : shapes)
            add(shape);
        VisitShapesAhead(members, 1u | 4u | 8u, enter);
    }
    if (arrays.size() == 1)
        m_commonArray = arrays.first();
    Redo();
}

UndoGroupShapes::~UndoGroupShapes()
{
    if (m_ownsGroup)
        delete m_group;
}

void UndoGroupShapes::Redo()
{
    Project* doc = GetCurrentProject();
    const qsizetype n = m_entries.size();
    // A group at the identity leaves its members where they are: its bounds
    // are theirs united in order, as working them out would unite them,
    // when every member knows its own.
    bool known = m_group->KeepsPlaces() && !m_commonArray;
    Rect2 bounds;
    Rect2 controlBounds;
    std::optional<Shape::LayoutChangeBatch> batch(std::in_place);
    for (qsizetype i = 0; i < n; ++i)
    {
        Entry& entry = m_entries[i];
        // The shapes ahead are asked for from memory before they are met.
        if (i + 12 < n)
            __builtin_prefetch(m_entries.at(i + 12).shape);
        entry.previousSibling = static_cast<Shape*>(entry.shape->prev);
        if (doc)
            doc->RemoveShape(entry.shape, false);
        m_group->AddChild(entry.shape, false);
        if (entry.shape->ownerArray)
        {
            entry.shape->ownerArray->RemoveSource(entry.shape, true);
            entry.shape->ownerArray = nullptr;
        }
        if (!known)
            continue;
        if (entry.shape->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale))
            known = false;
        else if (i == 0)
        {
            bounds = entry.shape->bounds;
            controlBounds = entry.shape->controlBounds;
        }
        else
        {
            bounds.Unite(entry.shape->bounds);
            controlBounds.Unite(entry.shape->controlBounds);
        }
    }
    batch.reset();
    if (m_commonArray)
    {
        m_commonArray->AddSource(m_group, true, false);
        m_group->ownerArray = m_commonArray;
        m_commonArray->InvalidateGeometry();
        m_commonArray->Regenerate(true);
    }
    // A new group at the identity moves none of its members: what they know
    // of their geometry stays.
    if (m_group->KeepsPlaces())
    {
        m_group->InvalidateOwnGeometry();
        if (known && n > 0)
            m_group->SetKnownBounds(bounds, controlBounds);
    }
    else
        m_group->InvalidateGeometry();
    if (doc)
        doc->AppendShape(m_group, false);
    m_ownsGroup = false;
    SetCurrentSelection({m_group});
    SendModified();
}

void UndoGroupShapes::Undo()
{
    Project* doc = GetCurrentProject();
    if (m_commonArray)
    {
        m_group->ownerArray = nullptr;
        m_commonArray->RemoveSource(m_group, true);
    }
    if (doc)
        doc->RemoveShape(m_group, false);
    QList<Shape*> selection;
    selection.reserve(m_entries.size());
    // Out of a group at the identity the members go back where they lie.
    const bool inPlace = m_group->KeepsPlaces();
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
    {
        const Entry& entry = m_entries.at(i);
        if (inPlace && entry.shape->transform == entry.transform)
            m_group->ReleaseChildInPlace(entry.shape);
        else
        {
            m_group->RemoveChild(entry.shape, false);
            entry.shape->SetTransform(entry.transform);
        }
        entry.shape->ownerArray = entry.ownerArray;
        if (entry.ownerArray)
        {
            entry.ownerArray->AddSource(entry.shape, true, entry.shape->hiddenSource);
            entry.ownerArray->InvalidateGeometry();
        }
        if (doc)
            doc->InsertShape(entry.shape, false, entry.previousSibling);
        selection.append(entry.shape);
    }
    m_ownsGroup = true;
    SetCurrentSelection(selection);
    SendModified();
}

// --- UndoUngroupShapes ---

UndoUngroupShapes::UndoUngroupShapes(const QList<Shape*>& groups, bool selectResult)
    : m_selectResult(selectResult)
{
    for (Shape* shape : groups)
    {
        if (!shape || shape->GetType() != ShapeType_Group)
            continue;
        auto* group = static_cast<GroupShape*>(shape);
        if (m_groups.contains(group))
            continue;
        m_groups.append(group);
        m_children.reserve(m_children.size() + group->ChildCount());
        for (Shape* child : group->Children())
            m_children.append(ChildEntry{child, child->transform, group, group->ownerArray});
        if (group->TestFlag(Shape::UsedByLink) && group->usedBy &&
            group->usedBy->GetType() == ShapeType_Bitmap)
            m_maskUsers.insert(group, group->usedBy);
    }
    Redo();
}

UndoUngroupShapes::~UndoUngroupShapes()
{
    if (m_ownsGroups)
        qDeleteAll(m_groups);
}

void UndoUngroupShapes::Redo()
{
    Project* doc = GetCurrentProject();
    for (GroupShape* group : std::as_const(m_groups))
    {
        if (Shape* user = m_maskUsers.value(group, nullptr))
        {
            DetachUserFromPartner(user);
            group->usedBy = nullptr;
            group->SetFlag(Shape::UsedByLink, false);
            if (doc)
                doc->RemoveLinkPair(group);
        }
        if (group->ownerArray)
            group->ownerArray->RemoveSource(group, true);
        if (doc)
            doc->RemoveShape(group, false);
    }

    QList<Shape*> selection;
    selection.reserve(m_children.size());
    std::optional<Shape::LayoutChangeBatch> batch(std::in_place);
    for (const ChildEntry& entry : std::as_const(m_children))
    {
        // Out of a group at the identity a child stays where it lies.
        if (entry.group->KeepsPlaces() && entry.child->transform == entry.transform)
            entry.group->ReleaseChildInPlace(entry.child);
        else
        {
            entry.group->RemoveChild(entry.child, false);
            // A text on a path follows its path and keeps its own transform.
            if (!IsBoundText(entry.child))
                entry.child->SetTransform(entry.transform * entry.group->transform);
        }
        if (entry.groupArray)
            entry.groupArray->AddSource(entry.child, false, entry.child->hiddenSource);
        if (doc)
            doc->AppendShape(entry.child, false);
        if (entry.child->GetType() != ShapeType_VirtualArray)
            selection.append(entry.child);
    }
    batch.reset();

    for (GroupShape* group : std::as_const(m_groups))
    {
        group->InvalidateGeometry();
        if (group->ownerArray)
            group->ownerArray->AttachSources();
    }
    m_ownsGroups = true;
    if (m_selectResult)
        SetCurrentSelection(selection);
    SendModified();
}

void UndoUngroupShapes::Undo()
{
    Project* doc = GetCurrentProject();
    for (const ChildEntry& entry : std::as_const(m_children))
    {
        if (doc)
            doc->RemoveShape(entry.child, false);
        if (!(entry.group->KeepsPlaces() && entry.child->transform == entry.transform))
            entry.child->SetTransform(entry.transform);
        entry.group->AddChild(entry.child, false);
        if (entry.groupArray)
        {
            entry.child->ownerArray = nullptr;
            entry.groupArray->RemoveSource(entry.child, true);
        }
    }

    QList<Shape*> selection;
    for (GroupShape* group : std::as_const(m_groups))
    {
        if (group->KeepsPlaces())
            group->InvalidateOwnGeometry();
        else
            group->InvalidateGeometry();
        if (doc)
            doc->AppendShape(group, false);
        if (Shape* user = m_maskUsers.value(group, nullptr))
        {
            AttachUserToPartner(user, group);
            user->InvalidateGeometry();
            group->usedBy = user;
            group->SetFlag(Shape::UsedByLink);
            if (doc)
                doc->AddShapeLink(user, group);
        }
        if (group->ownerArray)
            group->ownerArray->AddSource(group, true, group->hiddenSource);
        selection.append(group);
    }
    m_ownsGroups = false;
    if (m_selectResult)
        SetCurrentSelection(selection);
    SendModified();
}

// --- UndoUngroupSingleShapes ---

UndoUngroupSingleShapes::UndoUngroupSingleShapes(const QList<Shape*>& shapes)
{
    for (Shape* shape : shapes)
    {
        if (!shape || !shape->parent || shape->IsLocked() || IsBoundText(shape))
            continue;
        bool listed = false;
        for (const ShapeEntry& entry : std::as_const(m_shapes))
            listed = listed || entry.shape == shape;
        if (listed)
            continue;
        GroupShape* group = shape->parent;
        m_shapes.append(ShapeEntry{shape, shape->transform, group, nullptr, group->ownerArray});
        bool known = false;
        for (const GroupEntry& entry : std::as_const(m_groups))
            known = known || entry.group == group;
        if (!known)
            m_groups.append(GroupEntry{group, group->parent, nullptr, false});
    }
    Redo();
}

UndoUngroupSingleShapes::~UndoUngroupSingleShapes()
{
    if (!m_ownsGroups)
        return;
    for (const GroupEntry& entry : std::as_const(m_groups))
        if (entry.takenOut)
            delete entry.group;
}

void UndoUngroupSingleShapes::Redo()
{
    Project* doc = GetCurrentProject();
    for (ShapeEntry& entry : m_shapes)
    {
        entry.previousSibling = static_cast<Shape*>(entry.shape->prev);
        // The group's place in the world, taken while it is still in its parent.
        const XForm groupWorld = entry.group->GetWorldTransform();
        entry.group->RemoveChild(entry.shape, false);
        entry.shape->SetTransform(entry.transform * groupWorld);
        if (entry.groupArray)
        {
            entry.shape->ownerArray = entry.groupArray;
            entry.groupArray->AddSource(entry.shape, true, entry.shape->hiddenSource);
        }
        if (doc)
            doc->AppendShape(entry.shape, false);
    }
    for (GroupEntry& entry : m_groups)
    {
        if (entry.group->ChildCount() > 0)
        {
            entry.takenOut = false;
            entry.group->InvalidateGeometry();
            continue;
        }
        entry.takenOut = true;
        entry.previousSibling = static_cast<Shape*>(entry.group->prev);
        if (entry.parent)
            entry.parent->RemoveChild(entry.group, true);
        else if (doc)
            doc->RemoveShape(entry.group, true);
    }
    m_ownsGroups = true;
    SendModified();
}

void UndoUngroupSingleShapes::Undo()
{
    Project* doc = GetCurrentProject();
    for (qsizetype i = m_groups.size() - 1; i >= 0; --i)
    {
        const GroupEntry& entry = m_groups.at(i);
        if (entry.takenOut)
        {
            if (entry.parent)
                entry.parent->InsertChild(entry.group, entry.previousSibling, true);
            else if (doc)
                doc->InsertShape(entry.group, true, entry.previousSibling);
        }
        entry.group->InvalidateGeometry();
    }
    for (qsizetype i = m_shapes.size() - 1; i >= 0; --i)
    {
        const ShapeEntry& entry = m_shapes.at(i);
        if (entry.groupArray)
        {
            entry.groupArray->RemoveSource(entry.shape, true);
            entry.shape->ownerArray = nullptr;
        }
        if (doc)
            doc->RemoveShape(entry.shape, false);
        entry.shape->SetTransform(entry.transform);
        entry.group->InsertChild(entry.shape, entry.previousSibling, false);
    }
    m_ownsGroups = false;
    SendModified();
}

// --- UndoChangeDrawOrder ---

UndoChangeDrawOrder::UndoChangeDrawOrder(const QList<Shape*>& shapes, bool forward, bool allTheWay)
    : m_forward(forward), m_allTheWay(allTheWay)
{
    for (Shape* shape : shapes)
    {
        if (!shape || shape->parent || m_shapes.contains(shape))
            continue;
        if (forward ? shape->next != nullptr : shape->prev != nullptr)
            m_shapes.append(shape);
    }
    Redo();
}

UndoChangeDrawOrder::~UndoChangeDrawOrder() = default;

QString UndoChangeDrawOrder::GetName() const
{
    return m_forward ? QStringLiteral("Move selection forward") : QStringLiteral("Move selection back");
}

void UndoChangeDrawOrder::Redo()
{
    Project* doc = GetCurrentProject();
    m_savedPrevious.clear();
    for (Shape* shape : std::as_const(m_shapes))
    {
        auto* previous = static_cast<Shape*>(shape->prev);
        m_savedPrevious.append(previous);
        if (!doc)
            continue;
        Shape* after = nullptr;
        if (m_forward && !m_allTheWay)
        {
            // A shape already in front (moved there by a neighbour) stays.
            after = static_cast<Shape*>(shape->next);
            if (!after)
                continue;
        }
        else if (!m_forward && !m_allTheWay)
        {
            if (!previous)
                continue;
            after = static_cast<Shape*>(previous->prev);
        }
        doc->RemoveShape(shape, false);
        if (m_forward && m_allTheWay)
            after = doc->LastShape();
        doc->InsertShape(shape, false, after);
    }
    SendModified();
}

void UndoChangeDrawOrder::Undo()
{
    Project* doc = GetCurrentProject();
    // Newest move first: each shape goes back behind the shape it followed.
    for (qsizetype i = qMin(m_shapes.size(), m_savedPrevious.size()) - 1; doc && i >= 0; --i)
    {
        Shape* shape = m_shapes.at(i);
        doc->RemoveShape(shape, false);
        doc->InsertShape(shape, false, m_savedPrevious.at(i));
    }
    SendModified();
}

// --- UndoChangeSelection ---

UndoChangeSelection::UndoChangeSelection(const QList<Shape*>& shapes)
    : m_newSelection(shapes), m_previousSelection(CurrentSelection())
{
    m_newSelection.removeAll(nullptr);
    SetCurrentSelection(m_newSelection);
}

UndoChangeSelection::UndoChangeSelection(const QList<Shape*>& shapes, const Rect2& knownBounds)
    : m_newSelection(shapes), m_previousSelection(CurrentSelection())
{
    m_newSelection.removeAll(nullptr);
    if (SelectionHolder* holder = GetSelectionHolder())
        holder->SetSelection(m_newSelection, knownBounds);
}

UndoChangeSelection::UndoChangeSelection(Shape* shape) : UndoChangeSelection(QList<Shape*>{shape}) {}

UndoChangeSelection::~UndoChangeSelection() = default;

QString UndoChangeSelection::GetName() const
{
    if (m_newSelection.isEmpty())
        return QStringLiteral("Clear selection");
    return m_newSelection.size() == 1 ? QStringLiteral("Select object") : QStringLiteral("Select objects");
}

void UndoChangeSelection::Undo()
{
    SetCurrentSelection(m_previousSelection);
}

void UndoChangeSelection::Redo()
{
    SetCurrentSelection(m_newSelection);
}
