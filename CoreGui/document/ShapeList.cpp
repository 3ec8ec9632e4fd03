/*
 * Keeps ordered lists of shapes that either own their members or mark them as selected, and works
 * out bounds, flattened copies and common property values over such lists. The list methods here
 * that change members raise a revision, and a cached union of bounds holds only while that number
 * and the global layout revision stand still. Large lists are handled in blocks on several
 * threads, with stale bounds stored back on the calling thread. ShapeBoundsCatchUp spreads the
 * refreshing of stale bounds over timer slices, and can be finished early when the boxes are
 * needed at once. The functions that collect paths leave the originals in place and hand new
 * shapes to the caller.
 */
#include "CoreGui/document/ShapeList.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/OutputPath.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/SelectionBlocks.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <vector>

namespace
{
// Sets or clears the selected mark of every listed shape. A big list is
// marked in blocks on the shared pool; a shape listed twice may be met by
// two blocks, so there the mark changes atomically.
void MarkSelected(const QList<Shape*>& list, bool on)
{
    // Entries must not be null, as they are used unchecked; Add, InsertAt and Assign keep nulls
    // out.
    const qsizetype n = list.size();
    if (SelectionBlockCount(n) <= 1)
    {
        VisitShapesAhead(list, ShapeLinks, [on](Shape* shape) { shape->SetFlag(Shape::Selected, on); });
        return;
    }
    Shape* const* at = list.constData();
    RunSelectionBlocks(n,
                       [&](qsizetype, qsizetype begin, qsizetype end)
                       {
                           for (qsizetype i = begin; i < end; ++i)
                           {
                               if (i + ShapesAhead < end)
                                   AskForShape(at[i + ShapesAhead], ShapeLinks);
                               // Relaxed order is enough: only the bit itself matters, and no
                               // other data is passed on through it.
                               std::atomic_ref<quint8> flags(at[i]->flags);
                               if (on)
                                   flags.fetch_or(Shape::Selected, std::memory_order_relaxed);
                               else
                                   flags.fetch_and(quint8(~Shape::Selected), std::memory_order_relaxed);
                           }
                           return true;
                       });
}
} // namespace

// --- ShapeList ---

ShapeList::ShapeList(qint32 listKind) : kind(listKind) {}

ShapeList::~ShapeList()
{
    // Deletes the members of an owning list. Otherwise it clears their marks, so those shapes must
    // still be alive when the list goes.
    Clear();
}

void ShapeList::Release(Shape* shape)
{
    if (kind == Owning)
        delete shape;
    else
        shape->SetFlag(Shape::Selected, false);
}

bool ShapeList::Contains(const Shape* shape) const
{
    return shape && shapes.contains(shape);
}

bool ShapeList::Add(Shape* shape)
{
    // Raised even when the shape is then refused. That costs at most one needless recount of the
    // bounds and never leaves an outdated box in use.
    ++revision;
    // The search runs over the whole list, so adding many shapes one by one grows with the square
    // of their number; Assign does no such search.
    if (!shape || shapes.contains(shape))
        return false;
    shapes.append(shape);
    if (kind == NonOwning)
        shape->SetFlag(Shape::Selected);
    return true;
}

bool ShapeList::InsertAt(qint32 index, Shape* shape)
{
    ++revision;
    // An index equal to the size appends. Unlike in Add, a shape already listed is not refused.
    if (!shape || index < 0 || index > shapes.size())
        return false;
    shapes.insert(index, shape);
    shape->SetFlag(Shape::Selected);
    return true;
}

bool ShapeList::Remove(Shape* shape)
{
    ++revision;
    const qsizetype at = shape ? shapes.indexOf(shape) : -1;
    if (at < 0)
        return false;
    // Out of the list before Release, which may delete it.
    shapes.removeAt(at);
    Release(shape);
    return true;
}

// Never deletes the shape, not even in an owning list: the caller has to take care of it. Remove,
// by contrast, deletes it there.
bool ShapeList::RemoveAt(qint32 index)
{
    ++revision;
    if (index < 0 || index >= shapes.size())
        return false;
    shapes.at(index)->SetFlag(Shape::Selected, false);
    shapes.removeAt(index);
    return true;
}

void ShapeList::Replace(Shape* oldShape, Shape* newShape)
{
    ++revision;
    const qsizetype at = oldShape ? shapes.indexOf(oldShape) : -1;
    if (at < 0 || !newShape)
        return;
    shapes[at] = newShape;
    // Cleared before the new mark is set, so that replacing a shape with itself leaves it
    // selected. The old shape is not deleted; it passes to the caller.
    oldShape->SetFlag(Shape::Selected, false);
    newShape->SetFlag(Shape::Selected);
}

void ShapeList::Clear()
{
    ++revision;
    // Emptied first: a deleted shape must not stay reachable from the list.
    const QList<Shape*> members = shapes;
    shapes.clear();
    if (kind == NonOwning)
        MarkSelected(members, false);
    else
        for (Shape* shape : members)
            Release(shape);
}

void ShapeList::Assign(const QList<Shape*>& other)
{
    // In an owning list Clear deletes the present members, so `other` must not name any of them.
    // Duplicates in `other` are kept.
    ++revision;
    const QList<Shape*> incoming = other; // `other` may be this list's own
    Clear();
    // Without nulls the list is shared, not copied shape by shape.
    if (!incoming.contains(nullptr))
        shapes = incoming;
    else
        for (Shape* shape : incoming)
            if (shape)
                shapes.append(shape);
    if (kind != NonOwning)
        return;
    // Comes after Clear has taken the old marks away, so a shape in both the old and the new list
    // ends up selected.
    MarkSelected(shapes, true);
}

void ShapeList::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput) const
{
    for (Shape* shape : shapes)
        shape->AccumulateBounds(extra, box, started, includeNonOutput, false);
}

// --- bounds ---

namespace
{
void UniteBounds(Rect2& box, bool& started, const Rect2& bounds)
{
    // The first box replaces the zero box instead of joining it; otherwise a lone shape at (100,
    // 100) would give a union reaching back to the origin.
    if (started)
        box.Unite(bounds);
    else
        box = bounds;
    started = true;
}
} // namespace

Rect2 GetShapeListBounds(const QList<Shape*>& shapes)
{
    // An empty list, or one of nulls only, returns this zero rectangle; ShapeListBounds tells that
    // case apart.
    Rect2 box(0, 0, 0, 0);
    bool started = false;
    const qsizetype n = shapes.size();
    Shape* const* at = shapes.constData();
    qsizetype from = 0;
    if (SelectionBlockCount(n) > 1)
    {
        // A union keeps a size, not a far corner, so it is not exact in
        // another grouping: the boxes of a round are read side by side and
        // united here in list order. Rounds bound the memory.
        const qsizetype round =
            SelectionBlockShapes() * qsizetype(std::max<size_t>(1, ThreadFanOut::SharedThreads())) * 2;
        std::vector<Rect2> boxes(size_t(std::min(n, round)));
        while (from < n)
        {
            const qsizetype count = std::min(n - from, round);
            Shape* const* first = at + from;
            const qsizetype read = RunSelectionBlocks(count,
                                                      [&](qsizetype, qsizetype begin, qsizetype end)
                                                      {
                                                          for (qsizetype i = begin; i < end; ++i)
                                                          {
                                                              if (i + ShapesAhead < end)
                                                                  AskForShape(first[i + ShapesAhead],
                                                                              ShapeLinks | ShapeBoxes);
                                                              Shape* shape = first[i];
                                                              // GetBounds on a stale shape would write to it,
                                                              // which must not happen on several threads, so the
                                                              // block stops here. A null entry stops it as well.
                                                              if (!shape || shape->TestDirty(Shape::BoundsStale |
                                                                                             Shape::ControlBoundsStale))
                                                                  return false;
                                                              boxes[size_t(i)] = shape->GetBounds();
                                                          }
                                                          return true;
                                                      });
            // The first `read` boxes are valid. Without this check, read - 1 would wrap to a huge
            // count when nothing was read.
            if (read > 0)
            {
                UniteBounds(box, started, boxes[0]);
                box.UniteEach(boxes.data() + 1, size_t(read - 1));
            }
            from += read;
            // A short read means a null or stale shape is in the way. If a first round reads all
            // of 65,536 and the next only 4,464, `from` is 70,000 and the loop below does the
            // rest.
            if (read < count)
                break;
        }
    }
    // A small list, or the rest from a shape a read would update, on this
    // thread with its shapes asked for ahead.
    for (qsizetype i = from; i < n; ++i)
    {
        if (i + ShapesAhead < n)
            AskForShape(at[i + ShapesAhead], ShapeLinks | ShapeBoxes);
        if (Shape* shape = at[i])
            UniteBounds(box, started, shape->GetBounds());
    }
    return box;
}

void ShapeList::Assign(const QList<Shape*>& other, const Rect2& knownBounds)
{
    Assign(other);
    // The sizes differ when nulls were dropped; the given box is then not kept and Bounds works it
    // out when asked.
    if (shapes.size() != other.size())
        return;
    known.box = knownBounds;
    // Read after the assignment, which raises the revision itself. The box is taken unchecked, so
    // it must be the union of these shapes as they are laid out now.
    known.revision = revision;
    known.layout = Shape::LayoutRevision();
}

Rect2 ShapeList::Bounds() const
{
    // A shape whose bounds were known and go stale moves the layout
    // revision: the union stays right while neither changed.
    const quint32 layout = Shape::LayoutRevision();
    if (known.revision != revision || known.layout != layout)
    {
        // The cache is written from a const method without a lock, so two threads must not ask the
        // same list at once.
        known.box = GetShapeListBounds(shapes);
        known.revision = revision;
        // Stores the number read before the union was made. Had the work itself moved the layout,
        // the next call would work the box out again.
        known.layout = layout;
    }
    return known.box;
}

bool ShapeList::BoundsIfKnown(Rect2& bounds) const
{
    // On false `bounds` is left untouched and nothing is worked out.
    if (known.revision != revision || known.layout != Shape::LayoutRevision())
        return false;
    bounds = known.box;
    return true;
}

Rect2 GetShapeListBounds(const ShapeList& shapes)
{
    return shapes.Bounds();
}

void UpdateShapeBounds(const QList<Shape*>& shapes)
{
    // Below this many paths a thread costs more than it gives.
    constexpr size_t SpreadFrom = 4096;
    // A path to refresh, with its world transform fetched on the calling thread before any block
    // starts.
    struct Stale
    {
        PathShape* path;
        XForm world;
    };
    std::vector<Stale> stale;
    VisitShapesAhead(shapes, ShapeLinks,
                     [&stale](Shape* shape)
                     {
                         if (!shape || !shape->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale))
                             return;
                         // Only paths are put off for the threads; any other stale shape is
                         // brought up to date right here.
                         if (shape->GetType() == ShapeType_Path)
                             stale.push_back({static_cast<PathShape*>(shape), shape->GetWorldTransform()});
                         else
                             shape->GetBounds();
                     });
    const size_t parts = ThreadFanOut::PartsFor(stale.size(), SpreadFrom);
    if (parts < 2)
    {
        for (const Stale& s : stale)
            s.path->GetBounds();
        return;
    }
    // Read once, so that all blocks work with the same tolerance.
    const float tolerance = OutputTolerance();
    // Each block writes only its own slots, so no lock is needed, and a path listed twice simply
    // fills two of them.
    std::vector<std::pair<Rect2, Rect2>> boxes(stale.size());
    ThreadFanOut::RunBlocks(parts, stale.size(),
                            [&](size_t, size_t begin, size_t end)
                            {
                                for (size_t i = begin; i < end; ++i)
                                    PathShape::WorkOutBounds(*stale[i].path, stale[i].world, tolerance,
                                                             boxes[i].first, boxes[i].second);
                            });
    for (size_t i = 0; i < stale.size(); ++i)
    {
        PathShape* path = stale[i].path;
        path->bounds = boxes[i].first;
        path->controlBounds = boxes[i].second;
        // The flags are cleared only after both boxes are stored, as a clean flag tells readers to
        // use them.
        path->SetDirty(Shape::BoundsStale | Shape::ControlBoundsStale, false);
    }
}

// --- ShapeBoundsCatchUp ---

namespace
{
// From this many shapes the boxes are worked out in slices.
constexpr qsizetype CatchUpFrom = qsizetype(ThreadFanOut::kSpreadWalk);
// A slice's blocks, and how long a slice goes on taking them.
constexpr qsizetype CatchUpBlock = 16384;
// The clock is read between blocks, so a slice can run over by up to one block.
constexpr qint64 CatchUpSliceMs = 12;

// The catch-ups still under way. The constructor adds them; Done and the destructor take them out.
// There is no lock, so all of this belongs to one thread.
std::vector<ShapeBoundsCatchUp*>& CatchUps()
{
    static std::vector<ShapeBoundsCatchUp*> all;
    return all;
}
} // namespace

ShapeBoundsCatchUp::ShapeBoundsCatchUp(const QList<Shape*>& shapes, std::function<void()> done)
    : m_shapes(shapes), m_done(std::move(done))
{
    // A short list is finished inside the constructor: `done` runs before the caller holds the new
    // object and must not rely on it.
    if (m_shapes.size() < CatchUpFrom)
    {
        Finish();
        return;
    }
    CatchUps().push_back(this);
    m_context = std::make_unique<QObject>();
    Schedule();
}

ShapeBoundsCatchUp::~ShapeBoundsCatchUp()
{
    // Dropping an unfinished catch-up does not call `done`. The erase does nothing when Done has
    // already taken the entry out.
    auto& all = CatchUps();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void ShapeBoundsCatchUp::Schedule()
{
    // The timer is bound to m_context. Once that is destroyed, by Done or along with this object,
    // the slice is not delivered and the captured `this` is not used.
    QTimer::singleShot(0, m_context.get(), [this] { Slice(); });
}

void ShapeBoundsCatchUp::Slice()
{
    QElapsedTimer clock;
    clock.start();
    while (Pending() && clock.elapsed() < CatchUpSliceMs)
    {
        // The last block takes what is left: 50,000 shapes go as three blocks of 16,384 and one of
        // 848.
        const qsizetype count = std::min(CatchUpBlock, m_shapes.size() - m_next);
        UpdateShapeBounds(m_shapes.mid(m_next, count));
        m_next += count;
    }
    // Either call must stay the last step, since the callback run by Done may destroy this object.
    if (Pending())
        Schedule();
    else
        Done();
}

void ShapeBoundsCatchUp::Finish()
{
    // Only what the slices have not reached; an untouched list is passed as it is, without a copy.
    if (Pending())
        UpdateShapeBounds(m_next == 0 ? m_shapes : m_shapes.mid(m_next));
    m_next = m_shapes.size();
    Done();
}

void ShapeBoundsCatchUp::Done()
{
    // Cancels a slice still waiting when Finish gets ahead of the timer. The callback is moved
    // into a local below, so it outlives this object, and no member may be used after it has run.
    m_context.reset();
    auto& all = CatchUps();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    m_shapes = QList<Shape*>();
    // Once: a done callback may drop this.
    if (std::function<void()> done = std::exchange(m_done, nullptr))
        done();
}

bool ShapeBoundsCatchUp::AnyPending()
{
    return !CatchUps().empty();
}

void ShapeBoundsCatchUp::FinishAll()
{
    // Takes the front afresh each time, because Finish removes the entry and its callback may
    // start or drop others. One started that way is finished here too.
    while (!CatchUps().empty())
        CatchUps().front()->Finish();
}

bool ShapeListBounds(Rect2& bounds, const QList<Shape*>& shapes)
{
    // One non-null shape is enough. Without any, `bounds` keeps its old value.
    for (Shape* shape : shapes)
    {
        if (shape)
        {
            bounds = GetShapeListBounds(shapes);
            return true;
        }
    }
    return false;
}

// --- ShapeIterator ---

bool ShapeIterator::Next(bool intoGroups)
{
    // Goes depth first, a group before its children. With a group G holding a and b, followed by
    // c, the order is G, a, b, c: c waits in `pending` while a and b are visited.
    if (current)
    {
        Shape* sibling = static_cast<Shape*>(current->next);
        if (intoGroups && current->GetType() == ShapeType_Group)
        {
            if (sibling)
                pending.append(sibling);
            current = static_cast<GroupShape*>(current)->FirstChild();
        }
        else
        {
            current = sibling;
        }
        if (current)
            return true;
    }
    // Reached at the end of a sibling chain and after an empty group; the last entry belongs to
    // the innermost group left.
    if (!pending.isEmpty())
        current = pending.takeLast();
    return current != nullptr;
}

// --- flattening ---

namespace
{
void AppendUngrouped(QList<Shape*>& out, Shape* shape)
{
    if (shape->GetType() != ShapeType_Group)
    {
        out.append(shape);
        return;
    }
    // Groups themselves are not listed, so an empty one adds nothing. The entries are the original
    // shapes, not copies.
    for (Shape* child : static_cast<GroupShape*>(shape)->Children())
        AppendUngrouped(out, child);
}

// Whether one contour runs on from `a` into `b`.
bool Joined(const PathShape* path, const PathPrim& a, const PathPrim& b)
{
    return a.end == b.start || path->Vertex(a.end) == path->Vertex(b.start);
}
} // namespace

void AppendShapesUngrouped(QList<Shape*>& out, const QList<Shape*>& shapes)
{
    for (Shape* shape : shapes)
        if (shape)
            AppendUngrouped(out, shape);
}

Shape* Shape::CollectPaths(float tolerance, const XForm& extra)
{
    // Builds a new tree that the caller owns. Shapes without an output path give null and are
    // skipped, while a group always gives a group, even an empty one. `extra` goes down unchanged
    // and is applied at the leaves.
    const ShapeType type = GetType();
    if (type == ShapeType_Group)
    {
        auto* collected = new GroupShape;
        collected->sourceGroup = parent;
        for (Shape* child : static_cast<GroupShape*>(this)->Children())
            if (Shape* part = child->CollectPaths(tolerance, extra))
                collected->AddChild(part, true);
        return collected;
    }
    if (type == ShapeType_VirtualArray)
    {
        auto* collected = new GroupShape;
        collected->sourceGroup = parent;
        // BuildCopies regenerates with force and honours selected-sources mode.
        for (Shape* copy : static_cast<ArrayShape*>(this)->BuildCopies())
        {
            if (Shape* part = copy->CollectPaths(tolerance, extra))
                collected->AddChild(part, true);
            // The copies serve only as a source for the paths made from them.
            delete copy;
        }
        return collected;
    }
    return MakeOutputPath(this, tolerance, &extra);
}

void Shape::CollectClosedSubpaths(QList<Shape*>& out, float tolerance, const XForm& extra)
{
    const ShapeType type = GetType();
    if (type == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(this)->Children())
            child->CollectClosedSubpaths(out, tolerance, extra);
        return;
    }
    // Bitmaps give nothing, nor does anything else without an outline.
    if (type == ShapeType_Bitmap)
        return;
    PathShape* copy = MakeOutputPath(this, tolerance, &extra);
    if (!copy)
        return;
    const qsizetype n = copy->PrimCount();
    // The pair of the last and the first primitive does not count.
    for (qsizetype i = 0; i + 1 < n; ++i)
    {
        // With four primitives the pairs 0-1, 1-2 and 2-3 are tested. If all join, the path is one
        // chain and is appended whole below; at the first gap it is split instead.
        if (!Joined(copy, copy->Prim(i), copy->Prim(i + 1)))
        {
            copy->SplitSubpaths(out);
            // The pieces in `out` replace the copy; on the other way out the copy itself goes to
            // the caller.
            delete copy;
            return;
        }
    }
    out.append(copy);
}

namespace
{
bool HoldsValue(Shape* shape, qint32 id, const PropertyValue& value)
{
    switch (id)
    {
    case Shape::PropCutOrder:
        return shape->cutOrder == value.intValue;
    case Shape::PropPowerScale:
        // The value is a percentage and the field a fraction, so 50 matches 0.5. The comparison is
        // exact.
        return shape->powerScale == value.floatValue / 100.0f;
    case Shape::PropLocked:
        return shape->IsLocked() == (value.intValue != 0);
    default:
        break;
    }
    // Beyond the three properties above a group holds no value, so for any other id a group in the
    // list makes the answer false, whatever its children hold.
    if (shape->GetType() == ShapeType_Group || id < 0 || id >= shape->PropertyCount())
        return false;
    PropertyInfo info;
    // A property of the same id but another kind does not count as equal.
    if (!shape->GetPropertyInfo(id, info) || info.kind != value.kind)
        return false;
    if (info.kind == PropertyKind_Float || info.kind == PropertyKind_Length)
    {
        float v = 0.0f;
        return shape->GetFloatProperty(id, v) && v == value.floatValue;
    }
    qint32 v = 0;
    return shape->GetIntProperty(id, v) && v == value.intValue;
}

bool HoldsValueDeep(Shape* shape, qint32 id, const PropertyValue& value)
{
    // The group itself must hold the value as well as everything below it; an empty group is
    // judged by its own value alone.
    if (!HoldsValue(shape, id, value))
        return false;
    if (shape->GetType() == ShapeType_Group)
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            if (!HoldsValueDeep(child, id, value))
                return false;
    return true;
}
} // namespace

bool PropertyValueIsCommon(qint32 id, const PropertyValue& value, const ShapeList& shapes)
{
    // Null entries are passed over, so a list with no shapes gives true.
    for (Shape* shape : shapes)
        if (shape && !HoldsValueDeep(shape, id, value))
            return false;
    return true;
}
