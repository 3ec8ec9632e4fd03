#include "CoreGui/document/GroupShape.h"

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/settings/AppPrefs.h"

#include <algorithm>
#include <system_error>
#include <thread>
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
    if (transform.IsIdentity())
        return;
    for (Shape* child : Children())
        if (child->GetType() != ShapeType_Text || !child->TestFlag(UsesLink))
            child->SetTransform(child->transform * transform);
    SetTransform(XForm::Identity);
}

QList<Shape*> GroupShape::TakeChildrenInPlace()
{
    QList<Shape*> taken;
    if (parent || !transform.IsIdentity())
        return taken;
    taken.reserve(ChildCount());
    // The whole list goes at once: unlinking each child from its neighbours
    // would touch every shape twice.
    for (MinNode* node = children.head; node;)
    {
        auto* child = static_cast<Shape*>(node);
        node = node->next;
        child->prev = nullptr;
        child->next = nullptr;
        child->parent = nullptr;
        taken.append(child);
    }
    children.head = nullptr;
    children.tail = nullptr;
    children.count = 0;
    NoteLayoutChange();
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
    // it; only the tolerance comes from the preferences.
    AppPrefs* prefs = GetAppPrefs();
    auto work = [&paths, prefs](size_t first, size_t step)
    {
        const ScopedThreadPrefs scope(prefs);
        for (size_t i = first; i < paths.size(); i += step)
            paths[i]->GetBounds();
    };
    const size_t count = std::clamp<size_t>(std::min<size_t>(threads, paths.size() / 4096), 1, 16);
    std::vector<std::thread> workers;
    size_t started = 1;
    for (; started < count; ++started)
    {
        try
        {
            workers.emplace_back(work, started, count);
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    // The strides of threads that could not start are this thread's.
    for (size_t first = started; first < count; ++first)
        work(first, count);
    work(0, count);
    for (std::thread& worker : workers)
        worker.join();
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
    if ((IsLocked() && (mask & SnapFlag_SkipLocked)) || (mask & SnapFlag_NoGroups))
        return;
    if (!GetControlBounds().Contains(pt, range))
        return;
    for (Shape* child : Children())
        if (child->GetControlBounds().Contains(pt, range))
            child->CollectSnapPoints(pt, range, out, mask);
}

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
    if (!layer)
        return;
    VisitDescendants(
        [this](Shape* shape)
        {
            if (shape->GetType() != ShapeType_Group && shape->layer == layer)
                shape->ClearTabsDirty();
        });
}

bool GroupShape::IsFillable()
{
    for (Shape* child : Children())
        if (!child->IsFillable())
            return false;
    return true;
}
