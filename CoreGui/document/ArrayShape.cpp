/*
 * Repeats a set of source shapes over a grid of transforms. The sources stay separate document
 * shapes that the array points to without owning; a file-wide index records the reverse, from
 * shape to arrays, and must follow every change to a source list. Layout is lazy: edits set
 * needsRegeneration, and Regenerate fills the grid when transforms or bounds are next asked for.
 * BuildCopies makes real shapes and hands them to its caller, while bounds are worked out from the
 * cell transforms and the sources' own boxes.
 */
#include "CoreGui/document/ArrayShape.h"

#include "CoreGui/document/ShapeCloner.h"

#include <QHash>

#include <atomic>

namespace
{
// The arrays whose source lists hold a shape, so that a dying shape leaves
// just those: a look at every live array for every dying shape made closing
// a document of many arrays cost the square of their number. Never freed:
// shapes may be destroyed during static destruction.
QHash<const Shape*, QList<ArrayShape*>>& SourceIndex()
{
    static auto* index = new QHash<const Shape*, QList<ArrayShape*>>;
    return *index;
}

// A shape can serve several arrays, but each array stands once in its entry, so a single removeOne
// in Unlist is enough.
void Enlist(const Shape* shape, ArrayShape* array)
{
    QList<ArrayShape*>& arrays = SourceIndex()[shape];
    if (!arrays.contains(array))
        arrays.append(array);
}

bool Listed(const Shape* shape, const ArrayShape* array)
{
    const auto it = SourceIndex().constFind(shape);
    return it != SourceIndex().cend() && it->contains(const_cast<ArrayShape*>(array));
}

void Unlist(const Shape* shape, const ArrayShape* array)
{
    const auto it = SourceIndex().find(shape);
    if (it == SourceIndex().end())
        return;
    it->removeOne(const_cast<ArrayShape*>(array));
    // Emptied entries are erased, which lets AnySourceListed test the index alone and the
    // destructor take constFirst from an entry it finds.
    if (it->isEmpty())
        SourceIndex().erase(it);
}

std::atomic<qint64> g_sourceListSearches{0};

// Drops the shape's entry from the list. A shape is listed once; the
// document deletes front to back, and at the front this costs nothing.
bool RemoveFrom(QList<Shape*>& list, const Shape* shape)
{
    const qsizetype at = list.indexOf(const_cast<Shape*>(shape));
    if (at < 0)
        return false;
    list.removeAt(at);
    return true;
}

Rect2 MappedBox(const XForm& xf, const Rect2& box)
{
    // All four corners are mapped, since a rotation moves the extremes: a box from -1 to 1 both
    // ways, turned by 45 degrees, gives one from -1.41 to 1.41.
    const auto corners = box.GetCorners();
    Rect2 mapped(xf.Map(corners[0]));
    for (int i = 1; i < 4; ++i)
        mapped.Include(xf.Map(corners[i]));
    return mapped;
}
} // namespace

ArrayShape::ArrayShape() = default;

ArrayShape::~ArrayShape()
{
    // The sources are document shapes and are not deleted here, but they
    // must not keep pointing at this array.
    for (Shape* source : sources)
    {
        if (!source)
            continue;
        Unlist(source, this);
        // Another array made of the same source now names it in files.
        if (source->ownerArray == this)
        {
            // Unlist has already dropped this array, so an entry that is still there names other
            // arrays only.
            const auto others = SourceIndex().constFind(source);
            source->ownerArray = others != SourceIndex().cend() ? others->constFirst() : nullptr;
        }
    }
}

bool ArrayShape::AnySourceListed()
{
    return !SourceIndex().isEmpty();
}

void ArrayShape::ForgetShape(Shape* shape)
{
    const auto it = SourceIndex().find(shape);
    if (it == SourceIndex().end())
        return;
    // Copied before the entry is erased, since the loop still needs the arrays.
    const QList<ArrayShape*> arrays = it.value();
    SourceIndex().erase(it);
    for (ArrayShape* array : arrays)
    {
        if (array == shape)
            continue;
        // Counts visits, whether or not the shape is found. Relaxed order is enough for a plain
        // tally.
        g_sourceListSearches.fetch_add(1, std::memory_order_relaxed);
        RemoveFrom(array->grid.sources, shape);
        if (RemoveFrom(array->sources, shape))
        {
            array->needsRegeneration = true;
            array->SetDirty(BoundsStale | ControlBoundsStale | ClosedStale);
        }
    }
}

qint64 ArrayShape::SourceListSearchCount()
{
    return g_sourceListSearches.load(std::memory_order_relaxed);
}

void ArrayShape::InvalidateLayout()
{
    InvalidateGeometry();
    needsRegeneration = true;
}

void ArrayShape::AddSource(Shape* shape, bool invalidate, bool hidden)
{
    if (!shape || shape == this)
        return;
    // Asks the index instead of scanning sources; the two agree because a source is enlisted
    // whenever it is appended.
    if (Listed(shape, this))
    {
        // A hidden source made visible changes the layout.
        if (!hidden && shape->hiddenSource)
        {
            shape->hiddenSource = false;
            if (invalidate)
                InvalidateLayout();
        }
        return;
    }
    shape->hiddenSource = hidden;
    sources.append(shape);
    Enlist(shape, this);
    // The path of a text or the mask of a bitmap travels with the array.
    const ShapeType type = shape->GetType();
    // The shape is already listed at this point, so a chain of used shapes that leads back to it
    // ends at the Listed test. Used shapes come in hidden: they count for bounds but get no place
    // in the grid.
    if (shape->TestFlag(UsesLink) && (type == ShapeType_Text || type == ShapeType_Bitmap))
        if (Shape* used = GetUsedShape(shape))
            AddSource(used, false, true);
    if (invalidate)
        InvalidateLayout();
}

void ArrayShape::SetSources(const QList<Shape*>& shapes)
{
    // Adds to the sources already there. The single calls skip invalidation so that the layout is
    // invalidated once, after the loop.
    for (Shape* shape : shapes)
        AddSource(shape, false, false);
    InvalidateLayout();
    AttachSources();
}

void ArrayShape::AttachSources()
{
    for (Shape* source : sources)
    {
        source->ownerArray = this;
        source->InvalidateGeometry();
    }
}

void ArrayShape::DetachSources()
{
    for (Shape* source : sources)
    {
        source->ownerArray = nullptr;
        source->InvalidateGeometry();
    }
}

bool ArrayShape::RemoveSource(Shape* shape, bool invalidate)
{
    const qsizetype at = shape ? sources.indexOf(shape) : -1;
    if (at >= 0)
    {
        sources.removeAt(at);
        Unlist(shape, this);
        RemoveFrom(grid.sources, shape);
        shape->InvalidateGeometry();
        if (invalidate)
            InvalidateLayout();
    }
    // Tells whether any source remains, not whether this one was removed; a shape that was never
    // listed can give true.
    return !sources.isEmpty();
}

bool ArrayShape::ReplaceSource(Shape* oldShape, Shape* newShape, bool invalidate)
{
    const qsizetype at = oldShape ? sources.indexOf(oldShape) : -1;
    if (at < 0 || !newShape)
        return false;
    // A shape is listed once, so that a dying one leaves with one removal.
    if (newShape != oldShape && Listed(newShape, this))
        sources.removeAt(at);
    else
        sources[at] = newShape;
    Unlist(oldShape, this);
    Enlist(newShape, this);
    RemoveFrom(grid.sources, oldShape);
    // Cleared before the new owner is set, so replacing a source by itself leaves ownerArray at
    // this array.
    oldShape->ownerArray = nullptr;
    newShape->ownerArray = this;
    newShape->InvalidateGeometry();
    if (invalidate)
        InvalidateLayout();
    return true;
}

void ArrayShape::Regenerate(bool force)
{
    if (!force && !needsRegeneration)
        return;
    grid.ClearCopies();
    grid.sources.clear();
    for (Shape* source : sources)
        if (source && !source->hiddenSource)
            grid.sources.append(source);
    grid.appliedMirrorX = layoutMirrorX;
    grid.appliedMirrorY = layoutMirrorY;
    grid.ComputeCellTransforms();
    // Read back so that array and grid hold the same mirror settings once the transforms are
    // computed.
    layoutMirrorX = grid.appliedMirrorX;
    layoutMirrorY = grid.appliedMirrorY;
    needsRegeneration = false;
}

const QList<QList<XForm>>& ArrayShape::GetCopyTransforms()
{
    Regenerate(false);
    return grid.cellTransforms;
}

QList<Shape*> ArrayShape::BuildCopies()
{
    // Forced, so the grid is filled from the current sources even when nothing is marked. The
    // caller owns the returned shapes and has to delete them.
    Regenerate(true);
    grid.BuildCopies(selectedSourcesOnly);
    layoutMirrorX = grid.appliedMirrorX;
    layoutMirrorY = grid.appliedMirrorY;
    return grid.TakeCopies();
}

ArrayShape* ArrayShape::CloneWithoutSources() const
{
    auto* copy = new ArrayShape;
    copy->CopyBaseFrom(*this);
    copy->layoutMirrorX = layoutMirrorX;
    copy->layoutMirrorY = layoutMirrorY;
    copy->grid = grid.CopyLayout();
    return copy;
}

bool ArrayShape::IsClosed()
{
    // ClosedValue counts only while ClosedStale is clear. One open source makes the whole array
    // open, and an array without sources is closed.
    if (!TestDirty(ClosedStale))
        return TestDirty(ClosedValue);
    bool closed = true;
    for (Shape* source : sources)
    {
        if (source && !source->IsClosed())
        {
            closed = false;
            break;
        }
    }
    SetDirty(ClosedValue, closed);
    SetDirty(ClosedStale, false);
    return closed;
}

Shape* ArrayShape::Clone(CloneCallback* callback) const
{
    auto* copy = new ArrayShape;
    copy->CopyBaseFrom(*this);
    copy->layoutMirrorX = layoutMirrorX;
    copy->layoutMirrorY = layoutMirrorY;
    // The same sources: their ownerArray still names this array.
    copy->sources = sources;
    // The clone must be in the index as well, or ForgetShape would leave a dangling pointer in its
    // list.
    for (Shape* source : sources)
        Enlist(source, copy);
    copy->grid = grid.CopyLayout();
    copy->Regenerate(true);
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}

void ArrayShape::AddCopyBoxes(Rect2& target, const Rect2& box) const
{
    // Cell (0, 0) is skipped because target already holds the sources' own box: 2 rows of 3 cells
    // add 5 boxes. The box must be a separate object from target, which grows during the loop;
    // otherwise later copies would be mapped from an ever larger box.
    const QList<QList<XForm>>& cells = grid.cellTransforms;
    for (qsizetype r = 0; r < cells.size(); ++r)
        for (qsizetype c = (r == 0 ? 1 : 0); c < cells.at(r).size(); ++c)
            target.Unite(MappedBox(cells.at(r).at(c), box));
}

void ArrayShape::UpdateBounds()
{
    Regenerate(false);
    bounds = Rect2(0, 0, 0, 0);
    controlBounds = Rect2(0, 0, 0, 0);
    bool started = false;
    // Hidden sources count too: they travel with the array.
    for (Shape* source : sources)
    {
        if (!source)
            continue;
        // The first source's box is taken over as it is, so the zero box set above remains only
        // for an array without sources.
        if (started)
        {
            bounds.Unite(source->GetBounds());
            controlBounds.Unite(source->GetControlBounds());
        }
        else
        {
            bounds = source->GetBounds();
            controlBounds = source->GetControlBounds();
            started = true;
        }
    }
    if (!started)
        return;
    const Rect2 ownBounds = bounds;
    const Rect2 ownControlBounds = controlBounds;
    AddCopyBoxes(bounds, ownBounds);
    AddCopyBoxes(controlBounds, ownControlBounds);
}

void ArrayShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                  bool includeNonFrame)
{
    // Gathered apart from box, so that this array's extent alone is repeated over the cells and
    // not what earlier shapes put into box.
    Rect2 local;
    bool any = false;
    for (Shape* source : sources)
        if (source && (!selectedSourcesOnly || source->IsSelected()))
            source->AccumulateBounds(extra, local, any, includeNonOutput, includeNonFrame);
    if (!any)
        return;
    Regenerate(false);
    const Rect2 own = local;
    AddCopyBoxes(local, own);
    if (started)
    {
        box.Unite(local);
    }
    else
    {
        box = local;
        started = true;
    }
}

bool ArrayShape::IsOutput() const
{
    // One source that is output is enough; an array without sources is not output.
    for (Shape* source : sources)
        if (source && source->IsOutput())
            return true;
    return false;
}

void ArrayShape::PropagateChange()
{
    // Only marks the layout; the transforms are computed again at the next Regenerate, so several
    // changes in a row cost one rebuild.
    needsRegeneration = true;
    Shape::PropagateChange();
}
