/*
 * Carries out and reverses grouping, ungrouping, reordering and selecting by relinking existing
 * shapes between the project's top-level list and its groups. The arranging constructors first
 * record which shapes take part and then call Redo, so a first run and a repeated one share one
 * path; the selection step applies itself directly. Redo notes the neighbours of what it moves and
 * Undo works back through those notes, so the two must alternate, on a document left as the other
 * put it. A group outside the document belongs to its step, and an ownership flag passes that duty
 * back and forth. Neighbouring shapes move as one chain where possible, and bounds already known
 * are handed on instead of being worked out again.
 */
#include "CoreGui/undo/UndoArrangeSteps.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionBlocks.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/settings/CutSetting.h"

#include <QSet>
#include <QVarLengthArray>

#include <optional>
#include <vector>


namespace
{
// Ungrouping leaves the transform of such a text alone, and pulling single shapes out of groups
// passes over it altogether.
bool IsBoundText(const Shape* shape)
{
    return shape->GetType() == ShapeType_Text && shape->TestFlag(Shape::UsesLink);
}

// The steps that change the document call this last, once lists, owners and selection agree again.
// The selection step does not call it, so selecting alone does not report a modified document.
void SendModified()
{
    LaserEvent::Send(LaserEvent_DocumentModified);
}

// Whether every shape of a big list goes into a group just as it is: none
// missing, locked, linked to a partner, in an array, in a group or listed
// twice. Any other list takes the walk that finds partners and arrays.
bool AllPlainMembers(const QList<Shape*>& shapes)
{
    // The link flag tested depends on the type, just as in the constructor's walk: a text is asked
    // whether it uses a path, another shape whether something uses it. If the two tests drifted
    // apart, a linked shape could be grouped without its partner.
    return EveryShapeOnce(shapes,
                          [](qsizetype, Shape* shape)
                          {
                              return !shape->IsLocked() && !shape->parent && !shape->ownerArray &&
                                     !shape->TestFlag(shape->GetType() == ShapeType_Text ? Shape::UsesLink
                                                                                         : Shape::UsedByLink);
                          });
}
} // namespace

// --- UndoGroupShapes ---

UndoGroupShapes::UndoGroupShapes(const QList<Shape*>& shapes, bool passLocked) : m_group(new GroupShape)
{
    QList<Shape*> members;
    // Shared by both ways of filling the entries, so a shape listed twice, or listed and also
    // found as a partner, is entered once. A second entry would make Redo take the same shape out
    // of the list twice.
    SeenShapes taken;
    QList<Shape*> partners;
    auto add = [&](Shape* shape)
    {
        if (shape && taken.Insert(shape))
            members.append(shape);
    };
    // Locked shapes are dropped here and not while partners are gathered. Without passLocked, a
    // locked text therefore still brings its path into the group while staying outside itself;
    // with passLocked it is skipped earlier and brings nothing.
    auto enter = [&](Shape* member)
    {
        // A partner that lies inside a group is not a top-level shape and stays.
        if (member->IsLocked() || member->parent)
            return;
        m_entries.append(Entry{member, member->ownerArray});
    };
    // Linked partners first, so that a path lies behind the text set on it;
    // the arrays the shapes belong to on the way. A big selection's shapes
    // are asked for ahead, and while none is linked they are taken in the
    // same walk.
    QList<ArrayShape*> arrays;
    m_entries.reserve(shapes.size());
    // Only a selection large enough for more than one block is worth the extra check. The check
    // has already ruled out nulls, duplicates and arrays, so the entries are made without looking
    // at the shapes again, and m_commonArray stays null.
    if (SelectionBlockCount(shapes.size()) > 1 && AllPlainMembers(shapes))
    {
        // Nothing to find: the shapes go in as given.
        for (Shape* shape : shapes)
            m_entries.append(Entry{shape, nullptr});
        Redo();
        return;
    }
    VisitShapesAhead(shapes, ShapeLinks,
                     [&](Shape* shape)
                     {
                         if (!shape || (passLocked && shape->IsLocked()))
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
                         // Entries are made directly only until the first partner turns up. From
                         // then on the walk just gathers partners and arrays, because the order
                         // has to be built anew below.
                         if (partners.isEmpty() && taken.Insert(shape))
                             enter(shape);
                     });
    if (!partners.isEmpty())
    {
        // What was entered before the first partner was met is thrown away, and the record of
        // taken shapes with it; otherwise those shapes would count as duplicates and be lost. For
        // a selection of text T set on path P, partners is [P] and members becomes [P, T].
        m_entries.clear();
        taken = SeenShapes();
        members.reserve(shapes.size() + partners.size());
        for (Shape* partner : std::as_const(partners))
            add(partner);
        for (Shape* shape : shapes)
            if (!(passLocked && shape && shape->IsLocked()))
                add(shape);
        VisitShapesAhead(members, ShapeLinks, enter);
    }
    // The group takes its members' place in an array only when exactly one array was met. With
    // members from two arrays it joins neither, though each member still leaves its own.
    if (arrays.size() == 1)
        m_commonArray = arrays.first();
    Redo();
}

// After Undo the group is out of the document and nobody else frees it. After Redo it lies in the
// document, and deleting it here would leave a dangling shape there.
UndoGroupShapes::~UndoGroupShapes()
{
    if (m_ownsGroup)
        delete m_group;
}

// Moves the entries into the group, as one run on the pool if TakeOneRun accepts them, otherwise
// run by run in the loop. Both ways fill m_runs, the member list, the summary and, where possible,
// the united bounds, so what follows the loop need not know which was used.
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
    GroupShape::MemberSummary summary;
    // The first member's boxes are assigned, not united with the empty starting boxes, so those
    // take no part in the result. One stale member ends the uniting for good, but the summary
    // still has to take in the members after it.
    auto meet = [&](qsizetype i, Shape* shape)
    {
        summary.Add(shape);
        if (!known)
            return;
        if (shape->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale))
            known = false;
        else if (i == 0)
        {
            bounds = shape->bounds;
            controlBounds = shape->controlBounds;
        }
        else
        {
            bounds.Unite(shape->bounds);
            controlBounds.Unite(shape->controlBounds);
        }
    };
    // The runs describe the latest Redo only. Entries left from an earlier one would make Undo put
    // members back twice.
    m_runs.clear();
    // The members as a list for the group to keep: whoever reads them next
    // (an ungroup) reads an array instead of following the chain.
    QList<Shape*> members;
    std::optional<Shape::LayoutChangeBatch> batch(std::in_place);
    qsizetype i = 0;
    if (doc && !m_commonArray && n > 0 && SelectionBlockCount(n) > 1 &&
        TakeOneRun(doc, members, summary, known, bounds, controlBounds))
        i = n;
    else
        members.reserve(n);
    while (i < n)
    {
        const Entry& entry = m_entries.at(i);
        Shape* const first = entry.shape;
        // Members that follow one another in the top-level list go into the
        // group as one chain: each member is met once, its neighbours not.
        if (doc && !entry.ownerArray && doc->IsLinkedAtTopLevel(first))
        {
            // The shape in front of the run is read now, because TakeRun and AppendRun relink the
            // chain. With top-level shapes A B C D and entries B, C, A, the runs are {0, 2, after
            // A} and {2, 1, null}.
            Run run{i, 0, static_cast<Shape*>(first->prev)};
            Shape* last = nullptr;
            qsizetype k = i;
            do
            {
                if (k + ShapesAhead < n)
                    AskForShape(m_entries.at(k + ShapesAhead).shape, ShapeLinks | ShapeBoxes);
                last = m_entries.at(k).shape;
                doc->ShapeLeft(last, false);
                last->parent = m_group;
                meet(k, last);
                members.append(last);
                ++k;
            } while (k < n && !m_entries.at(k).ownerArray && m_entries.at(k).shape == last->next);
            // Until here the members still hang in the top-level list, which is what lets the loop
            // test follow last->next. Only now is the chain cut out and hung into the group, with
            // its inner links kept.
            run.count = k - i;
            doc->TakeRun(first, last, run.count);
            m_group->AppendRun(first, last, run.count);
            m_runs.append(run);
            i = k;
            continue;
        }
        // Reached by a member of an array, by one that is not linked at the top level, and by all
        // members when there is no project. It is recorded as a run of one, with its neighbour
        // read before the removal.
        m_runs.append(Run{i, 1, static_cast<Shape*>(first->prev)});
        if (doc)
            doc->RemoveShape(first, false);
        m_group->AddChild(first, false);
        if (first->ownerArray)
        {
            first->ownerArray->RemoveSource(first, true);
            first->ownerArray = nullptr;
        }
        meet(i, first);
        members.append(first);
        ++i;
    }
    // The batch is ended by hand, not at the end of the function, so that it is closed before the
    // array takes in the group and regenerates.
    batch.reset();
    m_group->SetKnownChildList(members);
    if (m_commonArray)
    {
        m_commonArray->AddSource(m_group, true, false);
        m_group->ownerArray = m_commonArray;
        m_commonArray->InvalidateGeometry();
        m_commonArray->Regenerate(true);
    }
    // A new group at the identity moves none of its members: what they know
    // of their geometry stays, and what was met of them above answers the
    // window's questions about the new selection.
    if (m_group->KeepsPlaces())
    {
        // Invalidating comes before the known bounds and summary are handed over, since these
        // describe the group with its new members and must outlast the call.
        m_group->InvalidateOwnGeometry();
        if (known && n > 0)
            m_group->SetKnownBounds(bounds, controlBounds);
        m_group->SetKnownMembers(summary);
    }
    else
        m_group->InvalidateGeometry();
    if (doc)
        doc->AppendShape(m_group, false);
    m_ownsGroup = false;
    SetCurrentSelection({m_group});
    SendModified();
}

// Works in two passes over the blocks. The first only reads, so a refusal leaves the shapes and
// the list untouched and Redo can fall back to its loop; the second writes, once the whole
// selection has proved to be one chain.
bool UndoGroupShapes::TakeOneRun(Project* doc, QList<Shape*>& members, GroupShape::MemberSummary& summary, bool& known,
                                 Rect2& bounds, Rect2& controlBounds)
{
    const qsizetype n = m_entries.size();
    const Entry* entries = m_entries.constData();
    if (entries[0].ownerArray || !doc->IsLinkedAtTopLevel(entries[0].shape))
        return false;
    // Read first, on the pool, each block with its own answers: whether the
    // members follow one another in the list, what the group learns of them,
    // their boxes (united below in order, as a union rounds) and layers.
    struct Block
    {
        GroupShape::MemberSummary summary;
        bool known = true;
        // Layers are gathered per block, so threads do not write to the same CutSetting. The
        // calling thread marks them after the pass.
        QVarLengthArray<CutSetting*, 4> layers;
    };
    std::vector<Block> blocks(size_t(SelectionBlockCount(n)));
    const bool wantBoxes = known;
    // One slot per member lets the blocks store boxes without locking, and lets them be united
    // later in member order, whichever block finishes first.
    std::vector<Rect2> boxes(wantBoxes ? size_t(n) : 0);
    std::vector<Rect2> controlBoxes(wantBoxes ? size_t(n) : 0);
    const qsizetype read = RunSelectionBlocks(
        n,
        [&](qsizetype b, qsizetype begin, qsizetype end)
        {
            Block& block = blocks[size_t(b)];
            block.known = wantBoxes;
            for (qsizetype k = begin; k < end; ++k)
            {
                if (k + ShapesAhead < end)
                    AskForShape(entries[k + ShapesAhead].shape, ShapeLinks | ShapeBoxes);
                Shape* shape = entries[k].shape;
                // The first member of a block is compared with the last of the block before it, so
                // a gap at a block boundary is found too. That reads a shape of another block,
                // which works because nothing is written in this pass.
                if (k > 0 && (entries[k].ownerArray || entries[k - 1].shape->next != shape))
                    return false;
                block.summary.Add(shape);
                if (block.known)
                {
                    if (shape->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale))
                        block.known = false;
                    else
                    {
                        boxes[size_t(k)] = shape->bounds;
                        controlBoxes[size_t(k)] = shape->controlBounds;
                    }
                }
                if (shape->layer && !block.layers.contains(shape->layer))
                    block.layers.append(shape->layer);
            }
            return true;
        });
    if (read < n)
        return false;

    // One run: the members leave the list together, their layers marked as
    // each one's leaving marks it.
    for (const Block& block : blocks)
        for (CutSetting* layer : block.layers)
            layer->tabsDirty = true;
    members.resize(n);
    // A non-const data() call detaches the list if it is shared. Taking the pointer once, before
    // the blocks start, means the threads only fill their own slots and never touch the list
    // object itself.
    Shape** list = members.data();
    RunSelectionBlocks(n,
                       [&](qsizetype, qsizetype begin, qsizetype end)
                       {
                           for (qsizetype k = begin; k < end; ++k)
                           {
                               if (k + ShapesAhead < end)
                                   AskForShape(entries[k + ShapesAhead].shape, ShapeLinks);
                               entries[k].shape->parent = m_group;
                               list[k] = entries[k].shape;
                           }
                           return true;
                       });
    for (const Block& block : blocks)
    {
        // Merged in block order on the calling thread. A single block with a stale box makes the
        // whole union unknown, and the boxes, some of them never filled in, are then left unread.
        summary.Merge(block.summary);
        known = known && block.known;
    }
    if (known)
    {
        bounds = boxes[0];
        bounds.UniteEach(boxes.data() + 1, size_t(n - 1));
        controlBounds = controlBoxes[0];
        controlBounds.UniteEach(controlBoxes.data() + 1, size_t(n - 1));
    }
    Shape* first = entries[0].shape;
    Shape* last = entries[n - 1].shape;
    m_runs.append(Run{0, n, static_cast<Shape*>(first->prev)});
    doc->TakeRun(first, last, n);
    m_group->AppendRun(first, last, n);
    return true;
}

// Puts one run back behind the shape it followed and restores the members' arrays. Entry k goes to
// slot n - 1 - k of the selection: of three entries, the first lands in slot 2 and the last in
// slot 0.
void UndoGroupShapes::UndoRun(const Run& run, bool inPlace, QList<Shape*>& selection)
{
    Project* doc = GetCurrentProject();
    const qsizetype n = m_entries.size();
    const qsizetype end = run.first + run.count;
    // The selection lists the members from the last to the first.
    if (doc && inPlace && run.count > 1)
    {
        // The chain leaves the group and goes back to its place as one.
        Shape* first = m_entries.at(run.first).shape;
        Shape* last = m_entries.at(end - 1).shape;
        m_group->ReleaseRunInPlace(first, last, run.count);
        for (qsizetype k = run.first; k < end; ++k)
        {
            if (k + ShapesAhead < end)
                AskForShape(m_entries.at(k + ShapesAhead).shape, ShapeLinks);
            Shape* shape = m_entries.at(k).shape;
            shape->parent = nullptr;
            shape->ownerArray = nullptr;
            doc->ShapeCame(shape, false);
            selection[n - 1 - k] = shape;
        }
        doc->PutRun(first, last, run.count, run.previousSibling);
        return;
    }
    // Goes backwards because each member is inserted directly behind the same sibling. For X, Y, Z
    // that followed P, inserting Z, then Y, then X gives P X Y Z; going forwards would reverse
    // them.
    for (qsizetype k = end - 1; k >= run.first; --k)
    {
        const Entry& entry = m_entries.at(k);
        if (inPlace)
            m_group->ReleaseChildInPlace(entry.shape);
        else
            m_group->RemoveChild(entry.shape, false);
        entry.shape->ownerArray = entry.ownerArray;
        if (entry.ownerArray)
        {
            entry.ownerArray->AddSource(entry.shape, true, entry.shape->hiddenSource);
            entry.ownerArray->InvalidateGeometry();
        }
        if (doc)
            doc->InsertShape(entry.shape, false, run.previousSibling);
        selection[n - 1 - k] = entry.shape;
    }
}

// Takes the group out of its array and the document first, then empties it. The group object
// survives with its place in m_entries and m_runs intact, ready for another Redo.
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
    // Sized beforehand with nulls, because the runs fill it by index. The runs together cover each
    // entry once, so no null is left.
    QList<Shape*> selection(m_entries.size(), nullptr);
    // Out of a group at the identity the members go back where they lie.
    const bool inPlace = m_group->KeepsPlaces();
    {
        const Shape::LayoutChangeBatch batch;
        // The last run taken goes back first, since a run may have followed a shape that was
        // itself taken later. With the runs {B, C after A} and {A at the front}, A has to be in
        // the list again before B and C can be hung behind it.
        for (qsizetype r = m_runs.size() - 1; r >= 0; --r)
            UndoRun(m_runs.at(r), inPlace, selection);
    }
    m_ownsGroup = true;
    SetCurrentSelection(selection);
    SendModified();
}

// --- UndoUngroupShapes ---

UndoUngroupShapes::UndoUngroupShapes(const QList<Shape*>& groups, bool selectResult)
    : m_selectResult(selectResult)
{
    // Nulls, shapes that are not groups and repeated groups are passed over. A group entered twice
    // would release its children twice and be deleted twice by the destructor.
    QSet<GroupShape*> met;
    qsizetype children = 0;
    for (Shape* shape : groups)
    {
        if (!shape || shape->GetType() != ShapeType_Group)
            continue;
        auto* group = static_cast<GroupShape*>(shape);
        if (met.contains(group))
            continue;
        met.insert(group);
        m_groups.append(group);
        children += group->ChildCount();
    }
    for (GroupShape* group : std::as_const(m_groups))
    {
        const bool keeps = group->KeepsPlaces();
        // Take two groups with three and two children, the first at the identity and the second
        // not. Their entries hold firstChild 0 and 3, and firstTransform -1 and 0, so child 4
        // finds its transform at 0 + 4 - 3 = 1.
        m_groupEntries.append(GroupEntry{group, group->ownerArray, m_children.size(), keeps ? -1 : m_transforms.size()});
        // A group that knows its children as a list is read as an array.
        const QList<Shape*> known = group->KnownChildList();
        if (!known.isEmpty())
        {
            // Assigning a QList shares its storage, so a single big group costs no copy here. Only
            // a further group makes the list grow.
            if (m_children.isEmpty())
                m_children = known;
            else
            {
                m_children.reserve(children);
                m_children.append(known);
            }
            if (!keeps)
                for (Shape* child : known)
                    m_transforms.append(child->transform);
        }
        else
        {
            m_children.reserve(children);
            for (Shape* child : group->Children())
            {
                m_children.append(child);
                if (!keeps)
                    m_transforms.append(child->transform);
            }
        }
        // Remembers which bitmap the group masks before Redo cuts the link, since Undo could not
        // find it again from the group.
        if (group->TestFlag(Shape::UsedByLink) && group->usedBy &&
            group->usedBy->GetType() == ShapeType_Bitmap)
            m_maskUsers.insert(group, group->usedBy);
    }
    Redo();
}

// The reverse of the grouping step: here the groups lie outside the document after Redo, and
// inside it after Undo.
UndoUngroupShapes::~UndoUngroupShapes()
{
    if (m_ownsGroups)
        qDeleteAll(m_groups);
}

// The children of all groups lie one after another in m_children, so a group ends where the next
// begins, and the last ends with the list.
qsizetype UndoUngroupShapes::ChildEnd(qsizetype g) const
{
    return g + 1 < m_groupEntries.size() ? m_groupEntries.at(g + 1).firstChild : m_children.size();
}

// For a group without kept transforms this is the child's present transform, which holds only
// while the child has not been moved since the step ran.
XForm UndoUngroupShapes::OwnTransform(qsizetype g, qsizetype k) const
{
    const GroupEntry& at = m_groupEntries.at(g);
    return at.firstTransform < 0 ? m_children.at(k)->transform
                                 : m_transforms.at(at.firstTransform + k - at.firstChild);
}

// Appends this group's children behind what is already at the top level, so several groups keep
// their given order there. It can only turn boundsKnown off, never on.
void UndoUngroupShapes::RedoGroup(qsizetype g, QList<Shape*>& selection, bool& boundsKnown)
{
    Project* doc = GetCurrentProject();
    const GroupEntry& at = m_groupEntries.at(g);
    GroupShape* group = at.group;
    const qsizetype begin = at.firstChild;
    const qsizetype end = ChildEnd(g);
    // Children of a group at the identity, in no array, go to the front as
    // the chain they are, each where it lies: each child is met once, its
    // neighbours not.
    if (doc && !at.array && at.firstTransform < 0 && group->KeepsPlaces() && end - begin > 1)
    {
        Shape* first = m_children.at(begin);
        Shape* last = m_children.at(end - 1);
        group->ReleaseRunInPlace(first, last, end - begin);
        bool anyArray = false;
        for (qsizetype k = begin; k < end; ++k)
        {
            if (k + ShapesAhead < end)
                AskForShape(m_children.at(k + ShapesAhead), ShapeLinks);
            Shape* child = m_children.at(k);
            child->parent = nullptr;
            if (child->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale))
                boundsKnown = false;
            doc->ShapeCame(child, false);
            anyArray = anyArray || child->GetType() == ShapeType_VirtualArray;
        }
        doc->PutRun(first, last, end - begin, doc->LastShape());
        // The children are the new selection (a virtual array is not).
        if (anyArray)
        {
            boundsKnown = false;
            for (qsizetype k = begin; k < end; ++k)
                if (m_children.at(k)->GetType() != ShapeType_VirtualArray)
                    selection.append(m_children.at(k));
        }
        else if (selection.isEmpty() && begin == 0 && end == m_children.size())
            selection = m_children;
        else
            selection.append(m_children.mid(begin, end - begin));
        return;
    }
    boundsKnown = false;
    for (qsizetype k = begin; k < end; ++k)
    {
        Shape* child = m_children.at(k);
        const XForm own = OwnTransform(g, k);
        // Out of a group at the identity a child stays where it lies.
        if (group->KeepsPlaces() && child->transform == own)
            group->ReleaseChildInPlace(child);
        else
        {
            // RemoveChild comes before SetTransform, so the world placement is set on a shape that
            // is already free of the group. With the child at +5 in a group moved by +10, own *
            // group->transform puts it at +15.
            group->RemoveChild(child, false);
            // A text on a path follows its path and keeps its own transform.
            if (!IsBoundText(child))
                child->SetTransform(own * group->transform);
        }
        if (at.array)
            at.array->AddSource(child, false, child->hiddenSource);
        if (doc)
            doc->AppendShape(child, false);
        if (child->GetType() != ShapeType_VirtualArray)
            selection.append(child);
    }
}

// All groups leave their masks, arrays and the document before any child moves. This code does not
// clear a group's ownerArray, because AttachSources below and Undo still read it.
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

    // One group's children keep their bounds in place: the group's own,
    // when it knows them, are the new selection's, united in the same order.
    bool boundsKnown = m_groups.size() == 1 && m_groups.first()->KeepsPlaces() &&
                       !m_groups.first()->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale);
    // Copied now, because emptying the group and invalidating it further down would leave nothing
    // to hand to the selection.
    const Rect2 groupBounds = m_groups.isEmpty() ? Rect2() : m_groups.first()->bounds;
    QList<Shape*> selection;
    {
        const Shape::LayoutChangeBatch batch;
        for (qsizetype g = 0; g < m_groupEntries.size(); ++g)
            RedoGroup(g, selection, boundsKnown);
    }

    for (GroupShape* group : std::as_const(m_groups))
    {
        group->InvalidateGeometry();
        if (group->ownerArray)
            group->ownerArray->AttachSources();
    }
    m_ownsGroups = true;
    if (m_selectResult)
    {
        SelectionHolder* holder = GetSelectionHolder();
        // The size test makes sure that the selection covers all children before it is given the
        // bounds of the whole group. A group of a single child takes the slower path, which turns
        // boundsKnown off, and so ends in the plain call.
        if (boundsKnown && holder && selection.size() == m_children.size() && !selection.isEmpty())
            holder->SetSelection(selection, groupBounds);
        else
            SetCurrentSelection(selection);
    }
    SendModified();
}

// Brings one group's children back, as a chain if they still lie together at the top level,
// otherwise one by one. The group itself is put back into the document later, by Undo.
void UndoUngroupShapes::UndoGroup(qsizetype g)
{
    Project* doc = GetCurrentProject();
    const GroupEntry& at = m_groupEntries.at(g);
    GroupShape* group = at.group;
    const qsizetype begin = at.firstChild;
    const qsizetype end = ChildEnd(g);
    // The children went to the front as one chain and come back as one.
    if (doc && !at.array && at.firstTransform < 0 && group->KeepsPlaces() && end - begin > 1 &&
        doc->IsLinkedAtTopLevel(m_children.at(begin)) &&
        doc->TakeRun(m_children.at(begin), m_children.at(end - 1), end - begin))
    {
        bool known = true;
        Rect2 bounds;
        Rect2 controlBounds;
        GroupShape::MemberSummary summary;
        for (qsizetype k = begin; k < end; ++k)
        {
            if (k + ShapesAhead < end)
                AskForShape(m_children.at(k + ShapesAhead), ShapeLinks | ShapeBoxes);
            Shape* child = m_children.at(k);
            child->parent = group;
            doc->ShapeLeft(child, false);
            summary.Add(child);
            if (!known)
                continue;
            if (child->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale))
                known = false;
            else if (k == begin)
            {
                bounds = child->bounds;
                controlBounds = child->controlBounds;
            }
            else
            {
                bounds.Unite(child->bounds);
                controlBounds.Unite(child->controlBounds);
            }
        }
        group->AppendRun(m_children.at(begin), m_children.at(end - 1), end - begin);
        group->SetKnownChildList(m_children.mid(begin, end - begin));
        group->InvalidateOwnGeometry();
        if (known)
            group->SetKnownBounds(bounds, controlBounds);
        group->SetKnownMembers(summary);
        return;
    }
    for (qsizetype k = begin; k < end; ++k)
    {
        Shape* child = m_children.at(k);
        if (doc)
            doc->RemoveShape(child, false);
        // The kept transform is set again, not worked back from the world placement, so repeated
        // undo and redo gathers no rounding error. It is read before AddChild and set only where
        // it differs.
        const XForm own = OwnTransform(g, k);
        if (!(group->KeepsPlaces() && child->transform == own))
            child->SetTransform(own);
        group->AddChild(child, false);
        if (at.array)
        {
            child->ownerArray = nullptr;
            at.array->RemoveSource(child, true);
        }
    }
    if (group->KeepsPlaces())
        group->InvalidateOwnGeometry();
    else
        group->InvalidateGeometry();
}

void UndoUngroupShapes::Undo()
{
    Project* doc = GetCurrentProject();
    {
        const Shape::LayoutChangeBatch batch;
        for (qsizetype g = 0; g < m_groupEntries.size(); ++g)
            UndoGroup(g);
    }

    QList<Shape*> selection;
    for (GroupShape* group : std::as_const(m_groups))
    {
        if (doc)
            doc->AppendShape(group, false);
        // Mirrors the detaching in Redo: the link, usedBy, the flag and the project's link pair
        // are four records of one relation and have to change together.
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
    // Keeps the local transform and array from before the move. The previous siblings stay null
    // here, since they depend on what has already been pulled out, and are filled in by Redo.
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

// Only groups that were left empty were taken out; the others still stand in the document with
// their remaining children and must not be deleted.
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
        // Noted just before this shape leaves, so it reflects earlier removals. Pulling B and C
        // out of A B C notes A for both; Undo puts C behind A, then B behind A, and gets A B C.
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
    // Runs after all shapes have left, as only then is it certain which groups are empty. takenOut
    // is set anew on each Redo, and both Undo and the destructor rely on it.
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

// Reverses Redo end to end: the groups, which went last, come back first, and then the shapes
// return to them. Both loops run backwards so that a noted sibling is in place again before
// something is hung behind it.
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
    // Shapes inside groups, repeats, and shapes already at the end they would move towards are
    // left out. Shapes() can therefore be empty or shorter than the list given.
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

// Moves the shapes one at a time in list order, so a later shape sees the neighbours that earlier
// moves gave it. A null `after` means the start of the list, which is where moving all the way
// back leads.
void UndoChangeDrawOrder::Redo()
{
    Project* doc = GetCurrentProject();
    m_savedPrevious.clear();
    for (Shape* shape : std::as_const(m_shapes))
    {
        auto* previous = static_cast<Shape*>(shape->prev);
        // Appended even for a shape that then stays put, so both lists keep the same indices. Undo
        // simply sets such a shape back behind the same neighbour.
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
            // One place back means behind the neighbour's own predecessor: in A B C, moving C
            // finds B, takes A as `after` and gives A C B.
            after = static_cast<Shape*>(previous->prev);
        }
        doc->RemoveShape(shape, false);
        // Asked only after the removal, or the shape could be told to follow itself when it is
        // already last.
        if (m_forward && m_allTheWay)
            after = doc->LastShape();
        doc->InsertShape(shape, false, after);
    }
    SendModified();
}

// Moving B and C of A B C all the way back gives B A C and then C B A, with A noted both times.
// Undone from the end, C goes behind A, then B behind A, which is A B C again; from the start it
// would end as A C B.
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
    // The previous selection was already read in the initializer list, before this line replaces
    // it. Nulls are removed so that the name and the selection count real shapes only.
    m_newSelection.removeAll(nullptr);
    SetCurrentSelection(m_newSelection);
}

UndoChangeSelection::UndoChangeSelection(const QList<Shape*>& shapes, const Rect2& knownBounds)
    : m_newSelection(shapes), m_previousSelection(CurrentSelection())
{
    // The known bounds serve this first selection only and are not kept. A later Redo selects the
    // same shapes without them.
    m_newSelection.removeAll(nullptr);
    if (SelectionHolder* holder = GetSelectionHolder())
        holder->SetSelection(m_newSelection, knownBounds);
}

// A null shape becomes an empty list in the constructor called here, so the step then clears the
// selection and is named accordingly.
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
