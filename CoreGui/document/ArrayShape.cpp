#include "CoreGui/document/ArrayShape.h"

#include "CoreGui/document/ShapeCloner.h"

namespace
{
// Every array alive, so that a dying shape can leave their source lists.
// Never freed: shapes may be destroyed during static destruction.
QList<ArrayShape*>& LiveArrays()
{
    static auto* arrays = new QList<ArrayShape*>;
    return *arrays;
}

Rect2 MappedBox(const XForm& xf, const Rect2& box)
{
    const auto corners = box.GetCorners();
    Rect2 mapped(xf.Map(corners[0]));
    for (int i = 1; i < 4; ++i)
        mapped.Include(xf.Map(corners[i]));
    return mapped;
}
} // namespace

ArrayShape::ArrayShape()
{
    LiveArrays().append(this);
}

ArrayShape::~ArrayShape()
{
    LiveArrays().removeOne(this);
    // The sources are document shapes and are not deleted here, but they
    // must not keep pointing at this array.
    for (Shape* source : sources)
        if (source && source->ownerArray == this)
            source->ownerArray = nullptr;
}

void ArrayShape::ForgetShape(Shape* shape)
{
    for (ArrayShape* array : LiveArrays())
    {
        if (array == shape)
            continue;
        array->grid.sources.removeAll(shape);
        if (array->sources.removeAll(shape) > 0)
        {
            array->needsRegeneration = true;
            array->SetDirty(BoundsStale | ControlBoundsStale | ClosedStale);
        }
    }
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
    if (sources.contains(shape))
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
    // The path of a text or the mask of a bitmap travels with the array.
    const ShapeType type = shape->GetType();
    if (shape->TestFlag(UsesLink) && (type == ShapeType_Text || type == ShapeType_Bitmap))
        if (Shape* used = GetUsedShape(shape))
            AddSource(used, false, true);
    if (invalidate)
        InvalidateLayout();
}

void ArrayShape::SetSources(const QList<Shape*>& shapes)
{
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
        grid.sources.removeAll(shape);
        shape->InvalidateGeometry();
        if (invalidate)
            InvalidateLayout();
    }
    return !sources.isEmpty();
}

bool ArrayShape::ReplaceSource(Shape* oldShape, Shape* newShape, bool invalidate)
{
    const qsizetype at = oldShape ? sources.indexOf(oldShape) : -1;
    if (at < 0 || !newShape)
        return false;
    sources[at] = newShape;
    grid.sources.removeAll(oldShape);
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
    copy->grid = grid.CopyLayout();
    copy->Regenerate(true);
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}

void ArrayShape::AddCopyBoxes(Rect2& target, const Rect2& box) const
{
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
    for (Shape* source : sources)
        if (source && source->IsOutput())
            return true;
    return false;
}

void ArrayShape::PropagateChange()
{
    needsRegeneration = true;
    Shape::PropagateChange();
}
