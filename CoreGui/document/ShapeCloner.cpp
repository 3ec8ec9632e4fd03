/*
 * Copies shapes and rebuilds the links among the copies. CloneShapes completes the source list
 * with used shapes, numbers every source, clones, then walks the numbers to record which copy uses
 * which. Sources and copies are flattened in the same order, so one index names a source and its
 * copy. RelinkClones, LinkShapePairs and DeleteClones work from the recorded pairs, so they act on
 * the latest CloneShapes call.
 */
#include "CoreGui/document/ShapeCloner.h"

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeDisposal.h"
#include "CoreGui/document/TextShape.h"

namespace
{
bool IsGroup(const Shape* shape)
{
    return shape && shape->GetType() == ShapeType_Group;
}

// A link counts only when the used shape confirms it through its flag and its back pointer, so an
// outdated mask or table entry is rejected. Null and a shape paired with itself give false.
bool Uses(const Shape* used, const Shape* user)
{
    return used && used != user && used->TestFlag(Shape::UsedByLink) && used->usedBy == user;
}

Shape* FindUsedAmong(const QList<Shape*>& shapes, const Shape* user)
{
    for (Shape* shape : shapes)
    {
        if (Uses(shape, user))
            return shape;
        if (IsGroup(shape))
        {
            const QList<Shape*> leaves = static_cast<GroupShape*>(shape)->CollectLeafShapes();
            for (Shape* leaf : leaves)
                if (Uses(leaf, user))
                    return leaf;
        }
    }
    return nullptr;
}

} // namespace

Shape* GetUsedShape(Shape* user, Project* document, const QList<Shape*>* candidates)
{
    // Without the flag no source is consulted, not even the link table.
    if (!user || !user->TestFlag(Shape::UsesLink))
        return nullptr;
    // A bitmap names its mask itself; links resolved by id leave no entry
    // in the link table.
    if (const auto* bitmap = dynamic_cast<const BitmapShape*>(user); bitmap && Uses(bitmap->Mask, user))
        return bitmap->Mask;
    if (!document)
        document = GetCurrentProject();
    if (document)
    {
        Shape* partner = document->linkTable.value(user, nullptr);
        if (Uses(partner, user))
            return partner;
    }
    if (candidates)
        return FindUsedAmong(*candidates, user);
    return nullptr;
}

// Recurses into groups, so a user deep inside one still brings its used shape along, as a new
// top-level entry of the list.
void ShapeCloner::AddLinkedShapes(Shape* shape, QList<Shape*>& list)
{
    if (!shape)
        return;
    if (IsGroup(shape))
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            AddLinkedShapes(child, list);
        return;
    }
    if (!shape->TestFlag(Shape::UsesLink) || !IsLinkUserKind(shape))
        return;
    Shape* used = GetUsedShape(shape, document, &list);
    if (!used)
        return;
    for (Shape* entry : list)
    {
        // Appending a shape already present, directly or inside a listed group, would copy it
        // twice.
        if (entry == used)
            return;
        if (IsGroup(entry) && static_cast<GroupShape*>(entry)->ContainsDescendant(used))
            return;
    }
    list.append(used);
}

// For the list [G(a, b), c] the numbers are a=0, b=1, G=2, c=3. For [a, a, b], a keeps 0, its
// second entry fills slot 1 and b gets 2, so links to a lead to its first copy.
void ShapeCloner::NumberShapes(Shape* shape)
{
    if (IsGroup(shape))
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            NumberShapes(child);
    // The running count, not the map size: a shape listed twice is copied
    // twice and must not shift the numbers of the shapes after it.
    if (!indexOf.contains(shape))
        indexOf.insert(shape, qint32(m_flatSources.size()));
    m_flatSources.append(shape);
}

// Must visit children in the same order as NumberShapes, or slot k would pair a copy with the
// wrong source.
void ShapeCloner::AppendClones(Shape* clone)
{
    if (IsGroup(clone))
        for (Shape* child : static_cast<GroupShape*>(clone)->Children())
            AppendClones(child);
    flatClones.append(clone);
}

// The list is taken by value, so added shapes don't reach the caller's list. Passing only a text
// that follows a path leaves two entries in `clones`, the path's copy last.
void ShapeCloner::CloneShapes(QList<Shape*> sources, qint32 increment)
{
    sources.removeAll(nullptr);
    const qsizetype given = sources.size();
    // The bound is fixed beforehand because the list grows in the loop; entries appended here are
    // not searched for links of their own.
    for (qsizetype i = 0; i < given; ++i)
        AddLinkedShapes(sources.at(i), sources);

    // Only forgets earlier copies; nothing is deleted, since they belong to the caller.
    clones.clear();
    indexOf.clear();
    flatClones.clear();
    m_flatSources.clear();
    // Pairs of an earlier call name copies the caller has taken (and may
    // have deleted); keep only this call's.
    linkUsers.clear();
    linkTargets.clear();

    for (Shape* source : sources)
        NumberShapes(source);
    for (Shape* source : sources)
    {
        Shape* copy = source->Clone(callback);
        clones.append(copy);
        AppendClones(copy);
    }

    if (increment != 0)
        for (Shape* copy : clones)
            AdvanceVariableText(copy, increment);

    // A class whose Clone dropped or added children would break the pairing.
    if (flatClones.size() != m_flatSources.size())
    {
        // `clones` stays filled, but no geometry is shared and no link pairs are recorded.
        m_flatSources.clear();
        return;
    }

    // Paths join the document's pools only while it shares geometry.
    Project* pools = document ? document : GetCurrentProject();
    if (pools && pools->shareGeometry)
    {
        for (qsizetype k = 0; k < flatClones.size(); ++k)
        {
            if (flatClones.at(k)->GetType() != ShapeType_Path)
                continue;
            // The cast of the source relies on the pairing: only the copy's type was tested.
            static_cast<PathShape*>(m_flatSources.at(k))->ShareGeometry(pools->vertexPool, pools->primPool);
            static_cast<PathShape*>(flatClones.at(k))->ShareGeometry(pools->vertexPool, pools->primPool);
        }
    }

    for (qsizetype k = 0; k < m_flatSources.size(); ++k)
    {
        Shape* user = m_flatSources.at(k);
        if (!user->TestFlag(Shape::UsesLink))
            continue;
        // Numbering is complete by now, so a user may precede the shape it uses. With text=0 and
        // path=1, the pair is flatClones[0] and flatClones[1].
        Shape* used = GetUsedShape(user, document, &sources);
        const auto at = indexOf.constFind(used);
        if (!used || at == indexOf.cend())
            continue;
        linkUsers.append(flatClones.at(k));
        linkTargets.append(flatClones.at(at.value()));
    }
    m_flatSources.clear();
}

void ShapeCloner::RelinkClones()
{
    const qsizetype n = qMin(linkUsers.size(), linkTargets.size());
    for (qsizetype i = 0; i < n; ++i)
    {
        Shape* user = linkUsers.at(i);
        Shape* target = linkTargets.at(i);
        if (!IsLinkUserKind(user))
            continue;
        AttachUserToPartner(user, target);
        // The flag and back pointer are what Uses tests, so GetUsedShape can find the link between
        // the copies.
        target->SetFlag(Shape::UsedByLink);
        target->usedBy = user;
        target->InvalidateGeometry();
        user->InvalidateContent();
    }
}

void ShapeCloner::LinkShapePairs()
{
    // No fallback to the current project here, unlike in CloneShapes: without a document nothing
    // is registered.
    if (!document)
        return;
    const qsizetype n = qMin(linkUsers.size(), linkTargets.size());
    for (qsizetype i = 0; i < n; ++i)
        if (IsLinkUserKind(linkUsers.at(i)))
            document->AddShapeLink(linkUsers.at(i), linkTargets.at(i));
}

void ShapeCloner::UnlinkShapePairs()
{
    if (!document)
        return;
    for (Shape* user : std::as_const(linkUsers))
        document->RemoveLinkPair(user);
}

void ShapeCloner::DeleteClones(bool removeFromDocument)
{
    // Comes first because it reads linkUsers, and the table entries must go while the copies still
    // exist.
    UnlinkShapePairs();
    linkUsers.clear();
    linkTargets.clear();
    flatClones.clear();
    indexOf.clear();
    // The local list keeps the pointers for removal and disposal after the members are emptied.
    // Disposal may finish after this call returns when the list is long.
    const QList<Shape*> copies = clones;
    clones.clear();
    if (removeFromDocument && document)
        for (Shape* copy : copies)
            document->RemoveShape(copy, true);
    ShapeDisposal::Dispose(copies);
}

// The amount is added to the present offset: 3 advanced by 2 gives 5, and a negative amount counts
// back.
void ShapeCloner::AdvanceVariableText(Shape* shape, qint32 amount)
{
    if (!shape || amount == 0)
        return;
    if (IsGroup(shape))
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            AdvanceVariableText(child, amount);
        return;
    }
    // Texts and bar codes carry the offset; no other shape changes.
    if (auto* code = dynamic_cast<BarCodeShape*>(shape))
    {
        code->VariableOffset += amount;
        code->InvalidateContent();
        code->InvalidateGeometry();
    }
    else if (auto* text = dynamic_cast<TextShape*>(shape))
        text->VariableOffset += amount;
}
