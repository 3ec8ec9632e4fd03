#include "CoreGui/document/Project.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeDisposal.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
Project* g_currentProject = nullptr;
thread_local Project* t_threadProject = nullptr;
thread_local QList<LinkRecordTable::Record> g_linkRecords;

bool HasOutline(const Shape* shape)
{
    const ShapeType type = shape->GetType();
    return type != ShapeType_Group && type != ShapeType_VirtualArray;
}

void CollectInto(const MinList& list, bool includeGroups, QList<Shape*>& out)
{
    for (Shape* shape : MinListRange<Shape>(list))
    {
        if (shape->GetType() == ShapeType_Group)
        {
            if (includeGroups)
                out.append(shape);
            CollectInto(static_cast<GroupShape*>(shape)->children, includeGroups, out);
        }
        else
        {
            out.append(shape);
        }
    }
}

// Whether `array` lies in `shape`, in a group inside it or among the sources
// of an array inside it. The links made so far form no cycle, so the walk ends.
bool ReachesArray(Shape* shape, const ArrayShape* array)
{
    if (shape == array)
        return true;
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            if (ReachesArray(child, array))
                return true;
    }
    else if (shape->GetType() == ShapeType_VirtualArray)
    {
        for (Shape* source : static_cast<ArrayShape*>(shape)->sources)
            if (source && ReachesArray(source, array))
                return true;
    }
    return false;
}

// Whether a group holds, at any depth, a shape whose bounds reach further
// than its own outline: a bitmap taking a mask, or an array of sources.
bool HoldsReachingShape(const GroupShape* group, QHash<const GroupShape*, bool>& memo)
{
    const auto known = memo.constFind(group);
    if (known != memo.cend())
        return *known;
    bool holds = false;
    for (Shape* child : group->Children())
    {
        const ShapeType type = child->GetType();
        if ((type == ShapeType_Bitmap && child->TestFlag(Shape::UsesLink)) || type == ShapeType_VirtualArray ||
            (type == ShapeType_Group && HoldsReachingShape(static_cast<GroupShape*>(child), memo)))
        {
            holds = true;
            break;
        }
    }
    memo.insert(group, holds);
    return holds;
}

// Whether a link named in a file may be joined. A text follows what the
// window lets it follow; a mask is no bitmap, bar code or array and holds no
// masked bitmap: links between masks could otherwise run in a circle or a
// chain as long as the file, and every bounds query would follow it.
bool FileLinkAllowed(const Shape* user, const Shape* partner, QHash<const GroupShape*, bool>& memo)
{
    const ShapeType type = partner->GetType();
    if (user->GetType() == ShapeType_Text)
        return type != ShapeType_Text && type != ShapeType_Group && type != ShapeType_Bitmap;
    if (type == ShapeType_Bitmap || type == ShapeType_BarCode || type == ShapeType_VirtualArray)
        return false;
    for (const GroupShape* up = user->parent; up; up = up->parent)
        if (up == partner)
            return false;
    return type != ShapeType_Group || !HoldsReachingShape(static_cast<const GroupShape*>(partner), memo);
}

// The partner side of a joined link.
void MarkUsedBy(Shape* partner, Shape* user)
{
    partner->usedBy = user;
    partner->SetFlag(Shape::UsedByLink);
}

// A shape that fills where `pt` lies, on a layer above `threshold`.
bool FilledAt(Shape* shape, const Point2& pt, qint32 threshold, bool includeHidden)
{
    if (!includeHidden && shape->IsHidden())
        return false;
    if (!shape->GetBounds().Contains(pt))
        return false;
    if (!shape->layer || !shape->layer->HasFill() || shape->GetLayerPriority() <= threshold)
        return false;
    if (!shape->IsClosed())
        return false;
    PathShape* outline = shape->PrepareOutlineForTest();
    return outline && outline->ContainsPoint(pt);
}

// Whether any shape inside a group has an outline, and whether every such
// shape matches.
struct GroupSummary
{
    bool anyOutline = false;
    bool allMatch = true;
};

// Summaries of a group and of every group inside it, in one walk: asking
// each level for its leaves again made deep nesting cost the square of its
// depth.
template <typename Match>
GroupSummary Summarize(const GroupShape* group, const Match& match,
                       QHash<const GroupShape*, GroupSummary>& memo)
{
    GroupSummary summary;
    for (Shape* child : group->Children())
    {
        if (child->GetType() == ShapeType_Group)
        {
            const GroupSummary inner = Summarize(static_cast<GroupShape*>(child), match, memo);
            summary.anyOutline = summary.anyOutline || inner.anyOutline;
            summary.allMatch = summary.allMatch && inner.allMatch;
        }
        else if (HasOutline(child))
        {
            summary.anyOutline = true;
            summary.allMatch = summary.allMatch && match(child);
        }
    }
    memo.insert(group, summary);
    return summary;
}

template <typename Match>
void CollectGroupedInto(const MinList& list, bool insideGroup, const Match& match, QList<Shape*>& out,
                        QList<Shape*>* nested, QHash<const GroupShape*, GroupSummary>& memo)
{
    for (Shape* shape : MinListRange<Shape>(list))
    {
        if (shape->GetType() != ShapeType_Group)
        {
            if (HasOutline(shape) && match(shape))
            {
                out.append(shape);
                if (insideGroup && nested)
                    nested->append(shape);
            }
            continue;
        }
        auto* group = static_cast<GroupShape*>(shape);
        const auto known = memo.constFind(group);
        const GroupSummary summary = known != memo.cend() ? known.value() : Summarize(group, match, memo);
        if (summary.anyOutline && summary.allMatch)
        {
            out.append(group);
            if (insideGroup && nested)
                nested->append(group);
        }
        else
        {
            CollectGroupedInto(group->children, true, match, out, nested, memo);
        }
    }
}
} // namespace

bool IsLinkUserKind(const Shape* shape)
{
    const ShapeType type = shape->GetType();
    return type == ShapeType_Text || type == ShapeType_Bitmap;
}

bool AttachUserToPartner(Shape* user, Shape* partner)
{
    // A shape cannot mask itself or run along itself.
    if (!user || !partner || user == partner)
        return false;
    if (auto* bitmap = dynamic_cast<BitmapShape*>(user))
    {
        bitmap->SetMask(partner);
        return true;
    }
    if (!IsLinkUserKind(user) || partner == user)
        return false;
    user->SetFlag(Shape::UsesLink);
    if (auto* text = dynamic_cast<TextShape*>(user))
        text->pathShape = partner;
    user->InvalidateContent();
    return true;
}

void DetachUserFromPartner(Shape* user)
{
    if (!user)
        return;
    if (auto* bitmap = dynamic_cast<BitmapShape*>(user))
    {
        bitmap->ClearMask();
        return;
    }
    user->SetFlag(Shape::UsesLink, false);
    if (auto* text = dynamic_cast<TextShape*>(user))
        text->pathShape = nullptr;
    user->InvalidateContent();
}

Shape* PartnerUsedBy(const Shape* user)
{
    if (!user || !user->TestFlag(Shape::UsesLink))
        return nullptr;
    if (const auto* bitmap = dynamic_cast<const BitmapShape*>(user))
        return bitmap->Mask;
    if (const auto* text = dynamic_cast<const TextShape*>(user))
        return text->pathShape;
    return nullptr;
}

void JoinShapeLink(Shape* user, Shape* used)
{
    if (!user || !used)
        return;
    AttachUserToPartner(user, used);
    MarkUsedBy(used, user);
    if (Project* doc = GetCurrentProject())
        doc->AddShapeLink(user, used);
}

void SplitShapeLink(Shape* user, Shape* used)
{
    if (!user)
        return;
    DetachUserFromPartner(user);
    if (used && used->usedBy == user)
    {
        used->usedBy = nullptr;
        used->SetFlag(Shape::UsedByLink, false);
    }
    if (Project* doc = GetCurrentProject())
        doc->RemoveLinkPair(user);
}

Project* GetCurrentProject()
{
    return t_threadProject ? t_threadProject : g_currentProject;
}

bool ThreadHasOwnDocument()
{
    return t_threadProject != nullptr;
}

ScopedThreadProject::ScopedThreadProject(Project* project) : m_previous(std::exchange(t_threadProject, project))
{
}

ScopedThreadProject::~ScopedThreadProject()
{
    t_threadProject = m_previous;
}

void SetCurrentProject(Project* project)
{
    g_currentProject = project;
}

void DeleteFromCurrentProject(QList<Shape*>& shapes)
{
    Project* doc = GetCurrentProject();
    for (Shape* shape : std::as_const(shapes))
    {
        if (doc)
        {
            doc->RemoveShapeLinks(shape);
            if (doc->ContainsShape(shape))
                doc->RemoveShape(shape, true);
        }
        delete shape;
    }
    shapes.clear();
}

// --- LinkRecordTable ---

void LinkRecordTable::Clear()
{
    g_linkRecords.clear();
}

void LinkRecordTable::Add(Shape* shape, qint32 linkId)
{
    g_linkRecords.append(Record{shape, nullptr, linkId});
}

LinkRecordTable::Record* LinkRecordTable::Find(qint32 linkId)
{
    for (Record& record : g_linkRecords)
        if (record.linkId == linkId)
            return &record;
    return nullptr;
}

void LinkRecordTable::Forget(const Shape* shape)
{
    g_linkRecords.removeIf([shape](const Record& r) { return r.shape == shape || r.partner == shape; });
}

const QList<LinkRecordTable::Record>& LinkRecordTable::Records()
{
    return g_linkRecords;
}

// --- Project ---

Project::Project()
    : vertexPool(std::make_shared<GeometryPool>()), primPool(std::make_shared<GeometryPool>()),
      appVersion(AppVersion::VersionText())
{
    uiPrefs.CopyFromPreferences();
}

Project::~Project()
{
    // The pools go first, held by nothing else: the paths then just drop
    // their lists, instead of each asking the pools to forget its copy.
    // Paths that outlive the document (undo, clipboard) only hold weak links
    // to the pools, so emptying them is safe.
    const std::weak_ptr<GeometryPool> vertices = std::exchange(vertexPool, std::make_shared<GeometryPool>());
    const std::weak_ptr<GeometryPool> prims = std::exchange(primPool, std::make_shared<GeometryPool>());
    // Front to back; each shape leaves the list before it is deleted.
    shapes.Clear();
    Shape::NoteLayoutChange();
    for (const std::weak_ptr<GeometryPool>& pool : {vertices, prims})
        if (const std::shared_ptr<GeometryPool> held = pool.lock())
            held->Clear();
    if (g_currentProject == this)
        g_currentProject = nullptr;
}

Shape* Project::FirstShape() const
{
    return static_cast<Shape*>(shapes.head);
}

Shape* Project::LastShape() const
{
    return static_cast<Shape*>(shapes.tail);
}

qint32 Project::CountShapes() const
{
    qint32 count = 0;
    for (const Shape* shape : MinListRange<Shape>(shapes))
    {
        ++count;
        if (shape->GetType() == ShapeType_Group)
            count += static_cast<const GroupShape*>(shape)->CountShapesRecursive();
    }
    return count;
}

bool Project::IsEmpty() const
{
    return CountShapes() == 0 && !modified && filePath.isEmpty();
}

void Project::AppendShape(Shape* shape, bool takeLayerRefs)
{
    InsertShape(shape, takeLayerRefs, LastShape());
}

void Project::InsertShape(Shape* shape, bool takeLayerRefs, Shape* after)
{
    if (!shape)
        return;
    shapes.InsertAfter(after, shape);
    Shape::NoteLayoutChange();
    ShapeCame(shape, takeLayerRefs);
}

void Project::ShapeCame(Shape* shape, bool takeLayerRefs)
{
    if (takeLayerRefs)
        shape->UpdateLayerRefs(+1);
    modified = true;
    // The layers are the window's: a reader's worker leaves them alone, its
    // shapes mark them as they join the document (UpdateLayerRefs).
    if (shape->layer && !ThreadHasOwnDocument())
        shape->layer->tabsDirty = true;
}

void Project::ShapeLeft(Shape* shape, bool releaseLayerRefs)
{
    if (releaseLayerRefs)
        shape->UpdateLayerRefs(-1);
    modified = true;
    if (shape->layer && !ThreadHasOwnDocument())
        shape->layer->tabsDirty = true;
}

bool Project::TakeRun(Shape* first, Shape* last, qsizetype count)
{
    if (!first || !last || count <= 0)
        return false;
    if (first->prev ? first->prev->next != first : shapes.head != first)
    {
        qWarning("Project::TakeRun: shape is not in the document");
        return false;
    }
    shapes.TakeRun(first, last, int(count));
    Shape::NoteLayoutChange();
    modified = true;
    return true;
}

void Project::PutRun(Shape* first, Shape* last, qsizetype count, Shape* after)
{
    if (!first || !last || count <= 0)
        return;
    shapes.InsertRun(after, first, last, int(count));
    Shape::NoteLayoutChange();
    modified = true;
}

bool Project::IsLinkedAtTopLevel(const Shape* shape) const
{
    // A group's child has neighbours too, but also a parent.
    if (!shape || shape->parent)
        return false;
    return shape->prev ? shape->prev->next == shape : shapes.head == shape;
}

bool Project::ContainsShape(const Shape* shape) const
{
    if (!shape)
        return false;
    for (Shape* node : MinListRange<Shape>(shapes))
        if (node == shape)
            return true;
    return false;
}

void Project::RemoveShape(Shape* shape, bool releaseLayerRefs)
{
    if (!shape)
        return;
    // A shape that is not linked here would corrupt the list.
    if (!IsLinkedAtTopLevel(shape))
    {
        qWarning("Project::RemoveShape: shape is not in the document");
        return;
    }
    shapes.Remove(shape);
    Shape::NoteLayoutChange();
    ShapeLeft(shape, releaseLayerRefs);
}

bool Project::CollectShapesInRect(const Rect2& rect, ShapeList& out, bool includeHidden) const
{
    QList<Shape*> found;
    CollectShapesInRect(rect, found, includeHidden);
    for (Shape* shape : std::as_const(found))
        out.Add(shape);
    return !out.IsEmpty();
}

bool Project::CollectShapesInRect(const Rect2& rect, QList<Shape*>& out, bool includeHidden) const
{
    for (Shape* shape : MinListRange<Shape>(shapes))
    {
        if (!includeHidden && shape->IsHidden())
            continue;
        if (rect.Contains(shape->GetBounds()) && !out.contains(shape))
            out.append(shape);
    }
    return !out.isEmpty();
}

bool Project::CollectShapesTouchingRect(const Rect2& rect, QList<Shape*>& out, bool includeHidden) const
{
    for (Shape* shape : MinListRange<Shape>(shapes))
    {
        if (!includeHidden && shape->IsHidden())
            continue;
        // The bounds test first: the outline is only examined near the rect.
        if (!rect.Intersects(shape->GetBounds()))
            continue;
        if (shape->IntersectsRect(rect, false))
            out.append(shape);
    }
    return !out.isEmpty();
}

bool Project::CollectShapesInOrTouchingRect(const Rect2& rect, QList<Shape*>& out, bool includeHidden) const
{
    for (Shape* shape : MinListRange<Shape>(shapes))
    {
        const Rect2& bounds = shape->GetBounds();
        if (!includeHidden && shape->IsHidden())
            continue;
        if (rect.Contains(bounds))
            out.append(shape);
        else if (rect.Intersects(bounds) && shape->IntersectsRect(rect, false))
            out.append(shape);
    }
    return !out.isEmpty();
}

bool Project::CollectShapesAt(const Point2& pt, float tolerance, ShapeList& out, bool includeHidden,
                              bool firstOnly) const
{
    QList<Shape*> found;
    CollectShapesAt(pt, tolerance, found, includeHidden, firstOnly);
    for (Shape* shape : std::as_const(found))
        out.Add(shape);
    return !out.IsEmpty();
}

bool Project::CollectShapesAt(const Point2& pt, float tolerance, QList<Shape*>& out, bool includeHidden,
                              bool firstOnly) const
{
    for (MinNode* node = shapes.tail; node; node = node->prev)
    {
        auto* shape = static_cast<Shape*>(node);
        if (!includeHidden && shape->IsHidden())
            continue;
        if (!shape->HitTest(pt, tolerance, nullptr, false))
            continue;
        if (!out.contains(shape))
            out.append(shape);
        if (firstOnly)
            return true;
    }
    return !out.isEmpty();
}

QList<Shape*> Project::CollectAllShapes(bool includeGroups) const
{
    QList<Shape*> out;
    CollectInto(shapes, includeGroups, out);
    return out;
}

bool Project::UsesVariableText() const
{
    for (Shape* shape : CollectAllShapes(false))
    {
        const ShapeType type = shape->GetType();
        if ((type == ShapeType_Text || type == ShapeType_BarCode) && shape->VariableTextMode() != 0 &&
            shape->layer && shape->layer->doOutput)
            return true;
    }
    return false;
}

QList<Shape*> Project::CollectShapesOnLayer(const LayerRecord* record) const
{
    QList<Shape*> out;
    if (!record)
        return out;
    for (Shape* shape : CollectAllShapes(false))
        if (HasOutline(shape) && shape->GetCutSettingRecord() == record)
            out.append(shape);
    return out;
}

void Project::MarkLayerShapes(const LayerRecord* record) const
{
    for (Shape* shape : CollectShapesOnLayer(record))
        shape->MarkTabsDirty();
}

QList<Shape*> Project::CollectLayerShapesGrouped(const LayerRecord* record, QList<Shape*>* nested) const
{
    QList<Shape*> out;
    if (!record)
        return out;
    QHash<const GroupShape*, GroupSummary> memo;
    CollectGroupedInto(
        shapes, false, [record](const Shape* s) { return s->GetCutSettingRecord() == record; }, out, nested,
        memo);
    return out;
}

QList<Shape*> Project::CollectCutSettingShapesGrouped(const CutSetting* setting, QList<Shape*>* nested) const
{
    QList<Shape*> out;
    if (!setting)
        return out;
    QHash<const GroupShape*, GroupSummary> memo;
    CollectGroupedInto(
        shapes, false, [setting](const Shape* s) { return s->layer == setting; }, out, nested, memo);
    return out;
}

Shape* Project::FindFilledShapeAt(const Point2& pt, qint32& threshold, bool includeHidden) const
{
    Shape* found = nullptr;
    for (Shape* shape : MinListRange<Shape>(shapes))
    {
        const ShapeType type = shape->GetType();
        if (type == ShapeType_VirtualArray)
            continue;
        if (type != ShapeType_Group)
        {
            if (FilledAt(shape, pt, threshold, includeHidden))
            {
                found = shape;
                threshold = shape->GetLayerPriority();
            }
            continue;
        }
        auto* group = static_cast<GroupShape*>(shape);
        if ((!includeHidden && group->IsHidden()) || !group->GetBounds().Contains(pt))
            continue;
        for (Shape* leaf : group->CollectLeafShapes())
        {
            if (leaf->GetType() == ShapeType_VirtualArray || !FilledAt(leaf, pt, threshold, includeHidden))
                continue;
            threshold = leaf->GetLayerPriority();
            found = group;
        }
    }
    return found;
}

// --- links ---

void Project::AddShapeLink(Shape* user, Shape* used)
{
    if (!user || !used)
        return;
    // A shape has one partner: an older pair of either side is dropped whole
    // so that no entry points at a shape that no longer points back.
    for (Shape* side : {user, used})
    {
        Shape* old = linkTable.value(side, nullptr);
        if (old && old != user && old != used && linkTable.value(old, nullptr) == side)
            linkTable.remove(old);
    }
    linkTable.insert(user, used);
    linkTable.insert(used, user);
}

void Project::RemoveLinkPair(Shape* shape)
{
    Shape* partner = linkTable.value(shape, nullptr);
    if (!partner)
        return;
    linkTable.remove(shape);
    // Leave a partner that has been linked to another shape since.
    if (linkTable.value(partner, nullptr) == shape)
        linkTable.remove(partner);
}

void Project::RemoveShapeLinks(Shape* shape)
{
    if (!shape)
        return;
    if (shape->TestFlag(Shape::UsedByLink) && linkTable.value(shape, nullptr))
        RemoveLinkPair(shape);
    if (shape->GetType() == ShapeType_Group)
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            RemoveShapeLinks(child);
}

// --- geometry sharing ---

void Project::SetGeometrySharing(bool on)
{
    shareGeometry = on;
    if (on)
    {
        ShareAllGeometry();
        return;
    }
    // What freed shapes still have the pools forget goes first.
    ShapeDisposal::Settle();
    vertexPool->Clear();
    primPool->Clear();
}

namespace
{
// The digests of the lists the pools do not hold yet (null for the others),
// made on up to 8 threads: hashing needs nothing shared.
struct UnstoredDigests
{
    std::vector<std::pair<QByteArray, QByteArray>> digests;
    qsizetype verts = 0;
    qsizetype prims = 0;
};

UnstoredDigests DigestsOfUnstored(const std::vector<PathShape*>& paths, const GeometryPool& vertexPool,
                                  const GeometryPool& primPool)
{
    UnstoredDigests out;
    std::vector<std::pair<bool, bool>> needed(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
    {
        needed[i] = {!paths[i]->verts.IsEmpty() && !vertexPool.HoldsStored(paths[i]->verts),
                     !paths[i]->prims.IsEmpty() && !primPool.HoldsStored(paths[i]->prims)};
        out.verts += qsizetype(needed[i].first);
        out.prims += qsizetype(needed[i].second);
    }
    out.digests.resize(paths.size());
    // Few to make: each Put makes its own.
    const size_t count = size_t(out.verts + out.prims);
    if (count < 2048)
        return out;
    auto hash = [&](size_t first, size_t step)
    {
        for (size_t i = first; i < paths.size(); i += step)
        {
            if (needed[i].first)
                out.digests[i].first = GeometryPool::Digest(paths[i]->verts.list);
            if (needed[i].second)
                out.digests[i].second = GeometryPool::Digest(paths[i]->prims.list);
        }
    };
    ThreadFanOut::RunStrided(count / 1024, hash);
    return out;
}
} // namespace

void Project::ShareAllGeometry()
{
    if (!shareGeometry)
        return;
    const QList<Shape*> all = CollectAllShapes(false);
    std::vector<PathShape*> paths;
    for (Shape* shape : all)
        if (shape->GetType() == ShapeType_Path)
            paths.push_back(static_cast<PathShape*>(shape));
    // A document shared before costs a look-up per list; one never shared
    // (the first save after building it) has every list to hash.
    const UnstoredDigests unstored = DigestsOfUnstored(paths, *vertexPool, *primPool);
    vertexPool->Reserve(unstored.verts, 0);
    primPool->Reserve(0, unstored.prims);
    for (size_t i = 0; i < paths.size(); ++i)
    {
        vertexPool->PutVerts(paths[i]->verts, -1, unstored.digests[i].first);
        primPool->PutPrims(paths[i]->prims, -1, unstored.digests[i].second);
    }
    for (Shape* shape : all)
    {
        if (shape->GetType() == ShapeType_Path)
            continue;
        else if (auto* text = dynamic_cast<TextShape*>(shape))
            text->ShareBackupPath();
        // Logos are saved with shared geometry too.
        else if (auto* code = dynamic_cast<BarCodeShape*>(shape); code && code->GetLogo())
            AddToGeometryPools(code->GetLogo());
    }
}

void Project::AddToGeometryPools(PathShape* path)
{
    if (!shareGeometry || !path)
        return;
    path->ShareGeometry(vertexPool, primPool);
}

namespace
{
// Gives the paths that took another's storage in PrepareGeometry a copy of
// their own again.
void UnsharePrepared(GroupShape* group, const PreparedGeometry& prepared)
{
    size_t next = 0;
    group->VisitDescendants(
        [&](Shape* inside)
        {
            if (inside->GetType() != ShapeType_Path || next >= prepared.paths.size())
                return;
            auto* path = static_cast<PathShape*>(inside);
            const PreparedGeometry::Path& entry = prepared.paths[next++];
            if (entry.vertsTaken && path->verts.list.constData() == entry.verts)
                path->verts.list.detach();
            if (entry.primsTaken && path->prims.list.constData() == entry.prims)
                path->prims.list.detach();
        });
}
} // namespace

Project::GeometryDigests Project::DigestGeometry(Shape* shape)
{
    GeometryDigests out;
    if (!shape || shape->GetType() != ShapeType_Group)
        return out;
    std::vector<PathShape*>& paths = out.paths;
    static_cast<GroupShape*>(shape)->VisitDescendants(
        [&paths](Shape* inside)
        {
            if (inside->GetType() == ShapeType_Path)
                paths.push_back(static_cast<PathShape*>(inside));
        });
    // The hashing takes most of the time and needs nothing shared.
    std::vector<std::pair<QByteArray, QByteArray>>& digests = out.digests;
    digests.resize(paths.size());
    auto hash = [&paths, &digests](size_t first, size_t step)
    {
        for (size_t i = first; i < paths.size(); i += step)
            digests[i] = {GeometryPool::Digest(paths[i]->verts.list),
                          GeometryPool::Digest(paths[i]->prims.list)};
    };
    ThreadFanOut::RunStrided(paths.size() / 1024 + 1, hash);
    return out;
}

void Project::PrepareGeometry(Shape* shape)
{
    PrepareGeometry(shape, DigestGeometry(shape));
}

void Project::PrepareGeometry(Shape* shape, GeometryDigests made)
{
    if (!shape || shape->GetType() != ShapeType_Group)
        return;
    auto* group = static_cast<GroupShape*>(shape);
    // The pools are filled in order, as sharing path after path would.
    const std::vector<PathShape*>& paths = made.paths;
    const std::vector<std::pair<QByteArray, QByteArray>>& digests = made.digests;
    auto prepared = std::make_shared<PreparedGeometry>();
    prepared->paths.resize(paths.size());
    // The two pools fill side by side, each one in path order; a path's
    // vertex and primitive lists are apart, and so are their entries' fields.
    auto putVerts = [&paths, &digests, &prepared]
    {
        prepared->vertexPool->Reserve(qsizetype(paths.size()), 0);
        for (size_t i = 0; i < paths.size(); ++i)
        {
            const void* verts = paths[i]->verts.list.constData();
            prepared->vertexPool->PutVerts(paths[i]->verts, -1, digests[i].first);
            PreparedGeometry::Path& entry = prepared->paths[i];
            entry.verts = paths[i]->verts.list.constData();
            entry.vertsTaken = entry.verts != verts;
        }
    };
    auto putPrims = [&paths, &digests, &prepared]
    {
        for (size_t i = 0; i < paths.size(); ++i)
        {
            const void* prims = paths[i]->prims.list.constData();
            prepared->primPool->PutPrims(paths[i]->prims, -1, digests[i].second);
            PreparedGeometry::Path& entry = prepared->paths[i];
            entry.prims = paths[i]->prims.list.constData();
            entry.primsTaken = entry.prims != prims;
        }
    };
    ThreadFanOut::RunStrided(paths.size() >= 4096 ? 2 : 1,
                             [&putVerts, &putPrims](size_t first, size_t step)
                             {
                                 if (first == 0)
                                     putVerts();
                                 if (first == 1 || step == 1)
                                     putPrims();
                             });
    group->preparedGeometry = std::move(prepared);
}

void Project::ShareNewGeometry(Shape* shape)
{
    if (!shape)
        return;
    std::shared_ptr<PreparedGeometry> prepared;
    if (shape->GetType() == ShapeType_Group)
        prepared = std::exchange(static_cast<GroupShape*>(shape)->preparedGeometry, nullptr);
    // A bitmap read elsewhere holds an image of its own until it comes in
    // (one that asked to keep its image keeps it).
    auto shareImage = [this](Shape* inside)
    {
        auto* bitmap = static_cast<BitmapShape*>(inside);
        if (!bitmap->StoreImageData)
            bitmap->ShareImage(imageStore);
    };
    if (!shareGeometry)
    {
        // Without sharing, a path keeps storage of its own, as it was read.
        if (prepared)
            UnsharePrepared(static_cast<GroupShape*>(shape), *prepared);
        if (shape->GetType() == ShapeType_Bitmap)
            shareImage(shape);
        else if (shape->GetType() == ShapeType_Group)
            static_cast<GroupShape*>(shape)->VisitDescendants(
                [&shareImage](Shape* inside)
                {
                    if (inside->GetType() == ShapeType_Bitmap)
                        shareImage(inside);
                });
        return;
    }
    // Lists new to the pools keep their storage; the holders of one the
    // pools had take the stored copy under the digest already made.
    GeometryPool::StorageDigests duplicates;
    if (prepared)
    {
        vertexPool->TakeLists(*prepared->vertexPool, duplicates);
        primPool->TakeLists(*prepared->primPool, duplicates);
    }
    // A path still holding the storage it was prepared with only needs the
    // link; one changed since is put as any other path.
    const std::vector<PreparedGeometry::Path> noPaths;
    const auto& storage = prepared ? prepared->paths : noPaths;
    size_t nextPath = 0;
    bool allAsPrepared = true;
    auto link = [&duplicates](GeometryPool& pool, auto& record, const void* held)
    {
        if (record.list.constData() != held)
            return false;
        const QByteArray digest = duplicates.isEmpty() ? QByteArray() : duplicates.value(held);
        if (digest.isNull())
            pool.LinkTaken(record);
        else if constexpr (std::is_same_v<std::decay_t<decltype(record)>, VertList>)
            pool.PutVerts(record, -1, digest);
        else
            pool.PutPrims(record, -1, digest);
        return true;
    };
    auto share = [&](Shape* inside)
    {
        if (inside->GetType() == ShapeType_Path)
        {
            auto* path = static_cast<PathShape*>(inside);
            const size_t at = nextPath++;
            const bool known = at < storage.size();
            if (!known || !link(*vertexPool, path->verts, storage[at].verts))
            {
                allAsPrepared = false;
                vertexPool->PutVerts(path->verts);
            }
            if (!known || !link(*primPool, path->prims, storage[at].prims))
            {
                allAsPrepared = false;
                primPool->PutPrims(path->prims);
            }
        }
        else if (inside->GetType() == ShapeType_Bitmap)
            shareImage(inside);
        else if (auto* text = dynamic_cast<TextShape*>(inside))
            text->ShareBackupPath();
        else if (auto* code = dynamic_cast<BarCodeShape*>(inside); code && code->GetLogo())
            AddToGeometryPools(code->GetLogo());
    };
    if (shape->GetType() != ShapeType_Group)
        share(shape);
    else
        static_cast<GroupShape*>(shape)->VisitDescendants(
            [&share](Shape* inside)
            {
                if (inside->GetType() != ShapeType_Group)
                    share(inside);
            });
    // Paths changed or gone since the read may have left lists that only
    // the pools hold now; the pools keep none of those.
    if (prepared && (!allAsPrepared || nextPath != storage.size()))
        for (const PreparedGeometry::Path& entry : storage)
        {
            vertexPool->ReleaseStorageIfUnused(entry.verts);
            primPool->ReleaseStorageIfUnused(entry.prims);
        }
}

// --- variable text ---

void Project::RefreshVariableText()
{
    for (Shape* shape : CollectAllShapes(false))
    {
        const ShapeType type = shape->GetType();
        if ((type != ShapeType_Text && type != ShapeType_BarCode) || shape->VariableTextMode() == 0)
            continue;
        shape->InvalidateGeometry();
        shape->InvalidateContent();
        shape->GetPath();
    }
}

// --- numbering and resolution ---

void Project::NumberLinkedShapes()
{
    ClearShapeIds();
    qint32 next = 0;
    for (Shape* shape : CollectAllShapes(true))
        if (shape->TestFlag(Shape::UsedByLink | Shape::UsesLink))
            shapeIds.insert(shape, next++);
}

void Project::NumberArrayShapes()
{
    arrayIds.clear();
    qint32 next = 0;
    for (Shape* shape : CollectAllShapes(false))
        if (shape->GetType() == ShapeType_VirtualArray)
            arrayIds.insert(static_cast<ArrayShape*>(shape), next++);
}

void Project::ClearShapeIds()
{
    shapeIds.clear();
    shapesById.clear();
    shapeRefs.clear();
}

void Project::ClearArrayIds()
{
    arrayIds.clear();
    arraySources.clear();
}

void Project::ResolveLinksById()
{
    // Every user is flagged before any link is judged. The links are joined
    // in file order, not in the order of the users' addresses: of several
    // users of one shape the last in the file is its used-by shape, in
    // every read of the same bytes.
    QList<std::pair<Shape*, qint32>> refs;
    refs.reserve(shapeRefs.size());
    for (auto it = shapeRefs.cbegin(); it != shapeRefs.cend(); ++it)
    {
        it.key()->SetFlag(Shape::UsesLink);
        refs.append({it.key(), it.value()});
    }
    std::stable_sort(refs.begin(), refs.end(),
                     [](const auto& a, const auto& b) { return a.first->loadIndex < b.first->loadIndex; });
    QHash<const GroupShape*, bool> memo;
    for (const auto& [user, id] : std::as_const(refs))
    {
        Shape* partner = shapesById.value(id, nullptr);
        if (partner && IsLinkUserKind(user) && FileLinkAllowed(user, partner, memo) &&
            AttachUserToPartner(user, partner))
            MarkUsedBy(partner, user);
    }
}

void Project::ResolveLegacyLinks(const MinList& list)
{
    // Partners come from the link table alone.
    if (linkTable.isEmpty())
        return;
    QHash<const GroupShape*, bool> memo;
    ResolveLegacyLinks(list, memo);
}

void Project::ResolveLegacyLinks(const MinList& list, QHash<const GroupShape*, bool>& memo)
{
    for (Shape* shape : MinListRange<Shape>(list))
    {
        if (shape->GetType() == ShapeType_Group)
        {
            ResolveLegacyLinks(static_cast<GroupShape*>(shape)->children, memo);
            continue;
        }
        const ShapeType type = shape->GetType();
        if (type != ShapeType_Text && type != ShapeType_Bitmap)
            continue;
        if (!shape->TestFlag(Shape::UsesLink) || shapeIds.contains(shape))
            continue;
        Shape* partner = linkTable.value(shape, nullptr);
        if (partner && FileLinkAllowed(shape, partner, memo) && AttachUserToPartner(shape, partner))
            MarkUsedBy(partner, shape);
    }
}

void Project::ResolveArraySources()
{
    for (auto it = arrayIds.cbegin(); it != arrayIds.cend(); ++it)
    {
        QList<Shape*> named = arraySources.value(it.value());
        // A source that holds the array, also through the sources of other
        // arrays, would make the array's bounds depend on themselves.
        ArrayShape* array = it.key();
        named.removeIf([array](Shape* source) { return ReachesArray(source, array); });
        if (named.isEmpty())
            continue;
        array->SetSources(named);
    }
}

void Project::FixMirroredPaths()
{
    if (!hasMirrorState)
        return;
    const AppPrefs* prefs = GetAppPrefs();
    const bool viewX = prefs && prefs->DeviceMirrorX;
    const bool viewY = prefs && prefs->DeviceMirrorY;
    const float sx = mirrorX == viewX ? 1.0f : -1.0f;
    const float sy = mirrorY == viewY ? 1.0f : -1.0f;
    if (sx == 1.0f && sy == 1.0f)
        return;
    for (PathShape* path : std::as_const(mirrorFixPaths))
    {
        if (!path)
            continue;
        // A zero stays +0: a file cannot carry the sign of a zero handle, so a
        // -0 here would make the lists differ from what the saved file reads
        // back, and with them the numbers the next save gives them.
        const auto mirrored = [](float value, float s)
        {
            const float m = value * s;
            return m == 0.0f ? 0.0f : m;
        };
        QList<PathVertex> verts = path->verts.list;
        for (PathVertex& v : verts)
        {
            v.x = mirrored(v.x, sx);
            v.inX = mirrored(v.inX, sx);
            v.outX = mirrored(v.outX, sx);
            v.y = mirrored(v.y, sy);
            v.inY = mirrored(v.inY, sy);
            v.outY = mirrored(v.outY, sy);
        }
        path->verts.Assign(verts);
        path->InvalidateGeometry();
    }
}

void Project::PostLoadFixups()
{
    if (!hasMirrorState)
        return;
    const AppPrefs* prefs = GetAppPrefs();
    const bool viewX = prefs && prefs->DeviceMirrorX;
    const bool viewY = prefs && prefs->DeviceMirrorY;
    const bool flipX = mirrorX != viewX;
    const bool flipY = mirrorY != viewY;
    if (!flipX && !flipY)
        return;

    Rect2 all;
    bool started = false;
    for (Shape* shape : MinListRange<Shape>(shapes))
    {
        const Rect2& b = shape->GetBounds();
        if (started)
            all.Unite(b);
        else
            all = b;
        started = true;
    }
    const Point2 c = started ? all.Center() : Point2(0.0f, 0.0f);
    const XForm mirror = XForm::FromTranslation(Point2(-c.x, -c.y)) *
                         XForm(flipX ? -1.0f : 1.0f, 0.0f, 0.0f, flipY ? -1.0f : 1.0f, 0.0f, 0.0f) *
                         XForm::FromTranslation(c);

    QList<ArrayShape*> arrays;
    for (Shape* shape : MinListRange<Shape>(shapes))
    {
        // A text on a path follows its path, which is mirrored itself.
        if (shape->GetType() == ShapeType_Text && shape->TestFlag(Shape::UsesLink))
            continue;
        if (shape->ownerArray && !arrays.contains(shape->ownerArray))
            arrays.append(shape->ownerArray);
        shape->SetTransform(shape->transform * mirror);
    }
    // The grid of a turned array runs the other way.
    for (ArrayShape* array : std::as_const(arrays))
    {
        if (flipX)
        {
            array->grid.colReverseDir = !array->grid.colReverseDir;
            array->grid.rowShift = -array->grid.rowShift;
        }
        if (flipY)
        {
            array->grid.rowReverseDir = !array->grid.rowReverseDir;
            array->grid.colShift = -array->grid.colShift;
        }
    }

    if (flipX)
        mirrorX = !mirrorX;
    if (flipY)
        mirrorY = !mirrorY;
    modified = true;
}
