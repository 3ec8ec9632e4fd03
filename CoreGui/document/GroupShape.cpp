/*
 * Maintains a group's ordered child list and answers the shape queries (bounds, closedness, fill,
 * common layer, hits, snapping) by asking the children. Edits to the list share one sequence:
 * relink, note the layout change, drop the kept child list, then update or forget the member
 * answers. The layer and fill answers are kept per group and forgotten upward through the parent
 * chain, which works because a group relies on the answers of the groups inside it. Closedness and
 * bounds instead follow dirty bits. Two methods spread the measuring of path children over
 * threads, and the single-threaded part fixes the final result.
 */
#include "CoreGui/document/GroupShape.h"

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/settings/AppPrefs.h"

#include <algorithm>
#include <atomic>
#include <vector>

GroupShape::GroupShape() = default;

GroupShape::~GroupShape()
{
    // Gone first, the children's lists have no pool entries left to drop.
    preparedGeometry.reset();
    // The owning list deletes the children, each unlinked first.
    children.Clear();
}

void GroupShape::InsertChild(Shape* child, Shape* after, bool invalidate)
{
    if (!child)
        return;
    children.InsertAfter(after, child);
    child->parent = this;
    NoteLayoutChange();
    ChildrenChanged();
    // A member that joins leaves the layer answer known when it was: it
    // can only make it mixed.
    if (m_layerKnown)
    {
        // The kept answer seeds the summary, so one insertion costs one Add instead of a walk over
        // the children. With layer A known, a child on A keeps A, one without a layer keeps A, and
        // one on B gives mixed with a null layer.
        MemberSummary summary;
        summary.layer = m_commonLayer;
        summary.mixed = m_layerMixed;
        summary.Add(child);
        // This turns false when the child is a group that does not know its own layer. Keeping our
        // answer then would break the upward walk, which stops at a group that does not know.
        if (summary.layerKnown)
        {
            m_commonLayer = summary.layer;
            m_layerMixed = summary.mixed;
            // The new member may have changed what this group contributes, so the groups around it
            // must work theirs out again, although this one stays known.
            if (parent)
                parent->ForgetMemberLayers();
            // Only the layer is carried over the insertion; the fill answer says nothing about the
            // new child and has to go.
            ForgetMemberFill();
        }
        else
            MembersChanged();
    }
    else
        MembersChanged();
    if (invalidate)
        InvalidateGeometry();
}

void GroupShape::AddChild(Shape* child, bool invalidate)
{
    InsertChild(child, LastChild(), invalidate);
}

void GroupShape::RemoveChild(Shape* child, bool invalidate)
{
    if (!child)
        return;
    children.Remove(child);
    child->parent = nullptr;
    NoteLayoutChange();
    ChildrenChanged();
    // A removal cannot be worked into the kept answer as an insertion can: taking out the only
    // member on layer B turns mixed back into a common layer, and that takes a new walk to find
    // out.
    MembersChanged();
    // Comes after the parent link is cleared, because the child's place in the world no longer
    // includes the group's transform and what it worked out under it is stale.
    child->InvalidateGeometry();
    if (invalidate)
        InvalidateGeometry();
}

void GroupShape::ReleaseChildInPlace(Shape* child)
{
    if (!child)
        return;
    children.Remove(child);
    child->parent = nullptr;
    NoteLayoutChange();
    ChildrenChanged();
    MembersChanged();
}

void GroupShape::ReleaseRunInPlace(Shape* first, Shape* last, qsizetype count)
{
    // The run has to be the tail of this list and count its exact length, since the parent links
    // are not touched here and nothing checks either.
    children.TakeRun(first, last, int(count));
    NoteLayoutChange();
    ChildrenChanged();
    MembersChanged();
}

void GroupShape::AppendRun(Shape* first, Shape* last, qsizetype count)
{
    children.InsertRun(LastChild(), first, last, int(count));
    NoteLayoutChange();
    ChildrenChanged();
    MembersChanged();
}

void GroupShape::ChildrenChanged()
{
    // The new revision alone makes a list handed over earlier invalid. Emptying the list as well
    // lets go of its storage and of pointers to shapes that may soon be deleted.
    ++m_childrenRevision;
    if (!m_childList.isEmpty())
        m_childList = QList<Shape*>();
}

// An empty result means "not known" and is also what a group without children gives, so callers
// must fall back to walking Children() and not take it as proof that the group is empty.
QList<Shape*> GroupShape::KnownChildList() const
{
    // A list whose ends and size are not those of the children is not theirs,
    // however it got here.
    if (m_childListAt != m_childrenRevision || m_childList.size() != children.Count() || m_childList.isEmpty() ||
        m_childList.first() != FirstChild() || m_childList.last() != LastChild())
        return {};
    return m_childList;
}

void GroupShape::SetKnownChildList(const QList<Shape*>& list)
{
    m_childList = list;
    // Stamps the list with the present revision, so it must be handed over after the last change
    // to the children. The stamp starts at 0 and the revision at 1, so a list never set does not
    // match.
    m_childListAt = m_childrenRevision;
}

void GroupShape::MembersChanged()
{
    ForgetMemberLayers();
    ForgetMemberFill();
}

// A group knows an answer only while the groups inside it know theirs, so
// each walk up ends at the first group that does not.
void GroupShape::ForgetMemberLayers()
{
    for (GroupShape* group = this; group && group->m_layerKnown; group = group->parent)
        group->m_layerKnown = false;
}

void GroupShape::ForgetMemberFill()
{
    for (GroupShape* group = this; group && group->m_fillableKnown; group = group->parent)
        group->m_fillableKnown = false;
}

// Reads what the member already knows and computes nothing; an answer the member lacks clears the
// matching known flag. Members without a layer do not count: A, none, A gives A, and a following B
// gives mixed with null. Once mixed, the layer stays null whatever comes later.
void GroupShape::MemberSummary::Add(Shape* member)
{
    const ShapeType type = member->GetType();
    CutSetting* memberLayer = nullptr;
    bool memberMixed = false;
    if (type == ShapeType_Group)
    {
        const auto* group = static_cast<const GroupShape*>(member);
        layerKnown = layerKnown && group->m_layerKnown;
        memberLayer = group->m_commonLayer;
        memberMixed = group->m_layerMixed;
        // Both conditions are needed: the fill answer holds only while the group's closed state is
        // not stale, and the closed bit is read beside it.
        if (group->m_fillableKnown && !group->TestDirty(ClosedStale))
        {
            closed = closed && group->TestDirty(ClosedValue);
            fillable = fillable && group->m_fillable;
        }
        else
            closedKnown = false;
    }
    else
    {
        memberLayer = member->layer;
        if (type == ShapeType_Path)
        {
            // A path is fillable when it is closed.
            if (member->TestDirty(ClosedStale))
                closedKnown = false;
            else
            {
                closed = closed && member->TestDirty(ClosedValue);
                fillable = fillable && member->TestDirty(ClosedValue);
            }
        }
        else if (type == ShapeType_Text || type == ShapeType_VirtualArray)
            closedKnown = false;
        else
        {
            // The other kinds answer from their kind alone.
            closed = closed && member->IsClosed();
            fillable = fillable && member->IsFillable();
        }
    }
    // Stands after the closed and fillable part, which must take in the member even when the layer
    // question is already settled.
    if (mixed)
        return;
    if (memberMixed)
    {
        mixed = true;
        layer = nullptr;
    }
    else if (memberLayer)
    {
        if (layer && layer != memberLayer)
        {
            mixed = true;
            layer = nullptr;
        }
        else
            layer = memberLayer;
    }
}

void GroupShape::MemberSummary::Merge(const MemberSummary& later)
{
    // The flags are combined before the early return below, so a mixed summary still learns that a
    // later part was open or unknown.
    layerKnown = layerKnown && later.layerKnown;
    closed = closed && later.closed;
    fillable = fillable && later.fillable;
    closedKnown = closedKnown && later.closedKnown;
    if (mixed)
        return;
    // Two parts on A and B become mixed, A with a part that has no layer stays A, and a part that
    // was mixed by itself makes the whole mixed.
    if (later.mixed || (layer && later.layer && layer != later.layer))
    {
        mixed = true;
        layer = nullptr;
    }
    else if (later.layer)
        layer = later.layer;
}

// Clears ClosedStale when the closed state is known, which is why it has to follow the group's own
// invalidation: run the other way round, the invalidation would mark the state stale again.
void GroupShape::SetKnownMembers(const MemberSummary& summary)
{
    if (parent)
    {
        // The groups around may have built their answers on this group's old ones, so they forget
        // first, whatever the new summary says.
        parent->ForgetMemberLayers();
        parent->ForgetMemberFill();
    }
    m_layerKnown = summary.layerKnown;
    m_commonLayer = summary.layerKnown ? summary.layer : nullptr;
    m_layerMixed = summary.layerKnown && summary.mixed;
    m_fillableKnown = summary.closedKnown;
    // Without a known closed state the dirty bits are left alone, so IsClosed works it out if it
    // was stale.
    if (!summary.closedKnown)
        return;
    m_fillable = summary.fillable;
    SetDirty(ClosedValue, summary.closed);
    SetDirty(ClosedStale, false);
}

// Works the answer out only when it is not known. Member groups are asked first, recursively, so
// that Add finds their answers known; the recursion goes as deep as the groups are nested.
CutSetting* GroupShape::CommonLayer(bool& mixed)
{
    if (!m_layerKnown)
    {
        MemberSummary summary;
        for (Shape* child : Children())
        {
            if (child->GetType() == ShapeType_Group)
            {
                bool inner = false;
                static_cast<GroupShape*>(child)->CommonLayer(inner);
            }
            summary.Add(child);
            // Groups after this point may stay unasked and would not report a change upward. That
            // does no harm to the answer, because nothing they contain can undo a mix found among
            // the members before them.
            if (summary.mixed)
                break;
        }
        m_commonLayer = summary.layer;
        m_layerMixed = summary.mixed;
        m_layerKnown = true;
    }
    mixed = m_layerMixed;
    return m_commonLayer;
}

void GroupShape::InvalidateOwnGeometry()
{
    SetDirty(ClosedStale | ClosedByPositionStale | BoundsStale | ControlBoundsStale | InverseStale);
    PropagateChange();
}

void GroupShape::SetKnownBounds(const Rect2& united, const Rect2& unitedControl)
{
    bounds = united;
    controlBounds = unitedControl;
    SetDirty(BoundsStale | ControlBoundsStale, false);
}

void GroupShape::CarryTransformToChildren()
{
    // With nothing to carry, the children are not given a new transform and keep their state.
    if (transform.IsIdentity())
        return;
    for (Shape* child : Children())
        if (child->GetType() != ShapeType_Text || !child->TestFlag(UsesLink))
            child->SetTransform(child->transform * transform);
    // Has to follow the loop, which multiplies by the group's transform for each child; reset
    // earlier, the children would be multiplied by the identity and move.
    SetTransform(XForm::Identity);
}

QList<Shape*> GroupShape::TakeChildrenInPlace()
{
    QList<Shape*> taken;
    // A refusal looks the same as an empty group to the caller; KeepsPlaces tells the two apart
    // beforehand.
    if (parent || !transform.IsIdentity())
        return taken;
    taken.reserve(ChildCount());
    // The whole list goes at once: unlinking each child from its neighbours
    // would touch every shape twice.
    for (MinNode* node = children.head; node;)
    {
        auto* child = static_cast<Shape*>(node);
        // The next link is read before it is cleared below, otherwise the walk would end after one
        // child.
        node = node->next;
        child->prev = nullptr;
        child->next = nullptr;
        child->parent = nullptr;
        taken.append(child);
    }
    // The list must forget the shapes, or the destructor's Clear would delete what the caller now
    // owns.
    children.head = nullptr;
    children.tail = nullptr;
    children.count = 0;
    NoteLayoutChange();
    ChildrenChanged();
    MembersChanged();
    // Runs once the children are unlinked, so it cannot reach them and discard the geometry they
    // are meant to keep.
    InvalidateGeometry();
    return taken;
}

void GroupShape::UpdateChildBounds(unsigned threads)
{
    std::vector<Shape*> paths;
    for (Shape* child : Children())
    {
        if (child->GetType() == ShapeType_Path)
            paths.push_back(child);
        else
            child->GetBounds();
    }
    // A path's bounds need nothing but its own lists and the placement above
    // it; only the tolerance comes from the preferences. The threads take
    // stretches from one count, so that one held up by a busy machine
    // leaves its share to the others rather than keeping them waiting.
    AppPrefs* prefs = GetAppPrefs();
    // Each fetch_add claims the next 1024 indexes for one thread, so no path is measured twice.
    // With 10000 paths the last stretch starts at 9216 and is cut off at 10000.
    constexpr size_t kStretch = 1024;
    std::atomic<size_t> next{0};
    auto work = [&paths, &next, prefs](size_t, size_t)
    {
        const ScopedThreadPrefs scope(prefs);
        for (size_t from = next.fetch_add(kStretch); from < paths.size(); from = next.fetch_add(kStretch))
            for (size_t i = from, to = std::min(from + kStretch, paths.size()); i < to; ++i)
                paths[i]->GetBounds();
    };
    // One thread per 4096 paths, held to 1..16: 10000 paths with 8 threads allowed use 2, while
    // 4000 paths or a thread limit of 0 give 1 and run on the calling thread.
    const size_t count = std::clamp<size_t>(std::min<size_t>(threads, paths.size() / 4096), 1, 16);
    if (count == 1)
        work(0, 1);
    else
        ThreadFanOut::RunStrided(count, work);
}

bool GroupShape::ChildOutlineBox(Rect2& box, size_t parts, size_t stretch) const
{
    std::vector<Shape*> all;
    all.reserve(size_t(ChildCount()));
    for (Shape* child : Children())
        all.push_back(child);
    auto outlined = [](const Shape* child)
    {
        return child->GetType() == ShapeType_Path && static_cast<const PathShape*>(child)->prims.Count() > 0;
    };
    // Guards the division below against a stretch of 0. The count rounds up: 2500 children in
    // stretches of 1024 make 3, the last one shorter.
    stretch = std::max<size_t>(stretch, 1);
    const size_t stretches = (all.size() + stretch - 1) / stretch;
    if (parts == 0)
        parts = ThreadFanOut::PartsFor(all.size());
    // A box left unchanged by every point of a stretch's outlines gains
    // nothing from the stretch: the exact extremes of those points (which
    // need no box grown before them) tell. Unstarted extremes, as for a
    // stretch with another kind of child in it or all of them on one
    // thread (which would do the work twice), are held by no box.
    std::vector<PointExtremes> extremes(parts > 1 ? stretches : 0);
    // Fetched on the calling thread and installed in the workers, so that they flatten with the
    // same preferences as the serial pass.
    AppPrefs* prefs = GetAppPrefs();
    if (parts > 1)
        ThreadFanOut::RunBlocks(parts, stretches,
                                [&](size_t, size_t begin, size_t end)
                                {
                                    const ScopedThreadPrefs scope(prefs);
                                    for (size_t k = begin; k < end; ++k)
                                    {
                                        PointExtremes own;
                                        const size_t last = std::min(all.size(), (k + 1) * stretch);
                                        bool paths = true;
                                        // Stops at the first child that is not a path with
                                        // primitives; the stretch's extremes are then not stored,
                                        // and the serial pass goes through it child by child.
                                        for (size_t i = k * stretch; i < last && paths; ++i)
                                        {
                                            paths = outlined(all[i]);
                                            if (paths)
                                            {
                                                auto* path = static_cast<const PathShape*>(all[i]);
                                                PathShape::IncludeFlattened(path, path->GetWorldTransform(), own);
                                            }
                                        }
                                        if (paths)
                                            extremes[k] = own;
                                    }
                                });
    // The box grows only in this pass, on one thread and in child order; the measured extremes
    // serve solely to skip stretches. That is what makes the result independent of the number of
    // threads.
    bool started = false;
    for (size_t k = 0; k < stretches; ++k)
    {
        const PointExtremes own = k < extremes.size() ? extremes[k] : PointExtremes();
        // Both extreme corners inside the box mean that every point between them is inside too.
        // The first stretch is never skipped, since there is no box yet to hold it, and neither is
        // one with extremes that are not finite.
        if (started && own.started && own.finite && box.Contains(Point2(own.minX, own.minY)) &&
            box.Contains(Point2(own.maxX, own.maxY)))
            continue;
        const size_t last = std::min(all.size(), (k + 1) * stretch);
        for (size_t i = k * stretch; i < last; ++i)
        {
            Shape* child = all[i];
            if (outlined(child))
            {
                auto* path = static_cast<PathShape*>(child);
                PathShape::IncludeFlattened(path, path->GetWorldTransform(), box, started);
                continue;
            }
            // A path without primitives comes here as well and counts with its bounds. The first
            // child replaces the box instead of being united with it, so whatever the caller left
            // in it has no influence.
            const Rect2& own = child->GetBounds();
            if (started)
                box.Unite(own);
            else
                box = own;
            started = true;
        }
    }
    return started;
}

qint32 GroupShape::CountShapesRecursive() const
{
    qint32 count = 0;
    VisitDescendants([&count](const Shape*) { ++count; });
    return count;
}

QList<Shape*> GroupShape::CollectLeafShapes() const
{
    QList<Shape*> leaves;
    VisitDescendants(
        [&leaves](Shape* shape)
        {
            if (shape->GetType() != ShapeType_Group)
                leaves.append(shape);
        });
    return leaves;
}

bool GroupShape::ContainsDescendant(const Shape* shape) const
{
    if (!shape)
        return false;
    bool found = false;
    // The visit has no early exit, so the whole subtree is walked even after a match. The group
    // itself is not among the shapes visited and does not count as contained.
    VisitDescendants([&found, shape](const Shape* s) { found = found || s == shape; });
    return found;
}

void GroupShape::CollectGroupLayers(const GroupShape* group, QSet<CutSetting*>& layers)
{
    if (!group)
        return;
    group->VisitDescendants(
        [&layers](Shape* shape)
        {
            if (shape->GetType() != ShapeType_Group)
                layers.insert(shape->layer);
        });
}

// An empty group counts as closed. The answer is kept in ClosedValue and holds until ClosedStale
// is set again.
bool GroupShape::IsClosed()
{
    if (!TestDirty(ClosedStale))
        return TestDirty(ClosedValue);
    bool closed = true;
    for (Shape* child : Children())
    {
        if (!child->IsClosed())
        {
            closed = false;
            break;
        }
    }
    SetDirty(ClosedValue, closed);
    SetDirty(ClosedStale, false);
    // Worked out anew, the closed state no longer vouches for the fill
    // answer kept beside it.
    ForgetMemberFill();
    return closed;
}

Shape* GroupShape::Clone(CloneCallback* callback) const
{
    auto* copy = new GroupShape;
    copy->CopyBaseFrom(*this);
    // One invalidation at the end leaves the same state as one per child.
    for (Shape* child : Children())
        copy->AddChild(child->Clone(callback), false);
    if (copy->FirstChild())
        copy->InvalidateGeometry();
    // The callback hears of the group after the children have been cloned into it, so it receives
    // a complete copy.
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}

void GroupShape::UpdateBounds()
{
    bounds = Rect2(0, 0, 0, 0);
    controlBounds = Rect2(0, 0, 0, 0);
    Shape* first = FirstChild();
    if (!first)
        return;
    // Starting from the first child rather than the zero rectangle keeps the origin out: a lone
    // child spanning 10 to 20 gives 10 to 20. A group without children keeps the zero rectangle.
    bounds = first->GetBounds();
    controlBounds = first->GetControlBounds();
    for (Shape* child : Children())
    {
        if (child == first)
            continue;
        bounds.Unite(child->GetBounds());
        controlBounds.Unite(child->GetControlBounds());
    }
}

// The extra transform is handed down as it is; the group's own transform is not multiplied in
// here.
void GroupShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                  bool includeNonFrame)
{
    for (Shape* child : Children())
        child->AccumulateBounds(extra, box, started, includeNonOutput, includeNonFrame);
}

bool GroupShape::IntersectsRect(const Rect2& rect, bool force)
{
    if (!GetBounds().Intersects(rect))
        return false;
    for (Shape* child : Children())
        if (child->GetBounds().Intersects(rect) && child->IntersectsRect(rect, force))
            return true;
    return false;
}

// The boxes are tested before the children's own, finer tests. The first child in drawing order
// that reports a hit wins, so where children overlap, the earlier one answers.
bool GroupShape::HitTest(const Point2& pt, float tolerance, HitDetails* details, bool force)
{
    if (!GetBounds().Contains(pt, tolerance))
        return false;
    for (Shape* child : Children())
        if (child->GetBounds().Contains(pt, tolerance) && child->HitTest(pt, tolerance, details, force))
            return true;
    return false;
}

void GroupShape::CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask)
{
    // Either condition shuts out everything inside as well: a locked group hides its unlocked
    // children from a search that skips locked shapes.
    if ((IsLocked() && (mask & SnapFlag_SkipLocked)) || (mask & SnapFlag_NoGroups))
        return;
    if (!GetControlBounds().Contains(pt, range))
        return;
    for (Shape* child : Children())
        if (child->GetControlBounds().Contains(pt, range))
            child->CollectSnapPoints(pt, range, out, mask);
}

// An empty group is hidden, and by the matching rule in IsOutput it is not output either.
bool GroupShape::IsHidden() const
{
    for (Shape* child : Children())
        if (!child->IsHidden())
            return false;
    return true;
}

bool GroupShape::IsOutput() const
{
    for (Shape* child : Children())
        if (child->IsOutput())
            return true;
    return false;
}

void GroupShape::InvalidateChildren()
{
    for (Shape* child : Children())
    {
        child->InvalidateGeometry();
        // The geometry invalidation of a child group has marked the tabs of
        // everything inside it: marking them again at every level would make
        // deep nesting cost the square of its depth.
        if (child->GetType() == ShapeType_Group)
            static_cast<GroupShape*>(child)->InvalidateContentOfSubtree();
        else
            child->InvalidateContent();
    }
}

void GroupShape::InvalidateContentOfSubtree()
{
    SetDirty(ClosedStale | ClosedByPositionStale | OutlineStale);
    PropagateChange();
}

void GroupShape::MarkTabsDirty()
{
    // Comes before the layer check because a changed member layer is announced through this call,
    // and the groups around must hear of it even when this one has no layer of its own.
    ForgetMemberLayers();
    if (!layer)
        return;
    VisitDescendants(
        [this](Shape* shape)
        {
            if (shape->GetType() != ShapeType_Group && shape->layer == layer)
                shape->MarkTabsDirty();
        });
}

void GroupShape::ClearTabsDirty()
{
    ForgetMemberLayers();
    if (!layer)
        return;
    // Inner groups are passed over but not their contents: the visit descends into them by itself,
    // so calling them too would handle their shapes repeatedly.
    VisitDescendants(
        [this](Shape* shape)
        {
            if (shape->GetType() != ShapeType_Group && shape->layer == layer)
                shape->ClearTabsDirty();
        });
}

// Uses the answer left by SetKnownMembers while the closed state is not stale. Otherwise the
// children are asked on each call and the result is not kept; an empty group is fillable.
bool GroupShape::IsFillable()
{
    if (m_fillableKnown && !TestDirty(ClosedStale))
        return m_fillable;
    for (Shape* child : Children())
        if (!child->IsFillable())
            return false;
    return true;
}
