/*
 * Groups existing document shapes into one virtual array and answers questions about closedness,
 * output and bounds by asking those sources in turn. The ownerArray pointer on a source is the
 * link back to the array, and it is kept apart from the list itself: AttachSources sets it and
 * DetachSources clears it for the sources listed at that moment. A changed list reaches
 * needsRegeneration through InvalidateLayout, while PropagateChange raises that flag on its own.
 */
#include "CoreGui/ArrayShape.h"

ArrayShape::ArrayShape() = default;

// The sources are document shapes and are not deleted here.
ArrayShape::~ArrayShape() = default;

void ArrayShape::InvalidateLayout()
{
    InvalidateGeometry();
    needsRegeneration = true;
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

// A shape that is not listed changes nothing, yet the result still tells whether sources remain.
// Removing the only source returns false.
bool ArrayShape::RemoveSource(Shape* shape, bool invalidate)
{
    const qsizetype at = sources.indexOf(shape);
    if (at >= 0)
    {
        sources.removeAt(at);
        shape->InvalidateGeometry();
        if (invalidate)
            InvalidateLayout();
    }
    return !sources.isEmpty();
}

bool ArrayShape::ReplaceSource(Shape* oldShape, Shape* newShape, bool invalidate)
{
    const qsizetype at = sources.indexOf(oldShape);
    if (at < 0 || !newShape)
        return false;
    // The new shape takes the old one's position, so the order of the sources is kept.
    sources[at] = newShape;
    oldShape->ownerArray = nullptr;
    newShape->ownerArray = this;
    newShape->InvalidateGeometry();
    if (invalidate)
        InvalidateLayout();
    return true;
}

bool ArrayShape::IsClosed()
{
    if (!TestDirty(ClosedStale))
        return TestDirty(ClosedValue);
    // With no sources the loop never clears this, so an empty array counts as closed.
    bool closed = true;
    for (Shape* source : sources)
    {
        if (!source->IsClosed())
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
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}

void ArrayShape::UpdateBounds()
{
    bounds = Rect2(0, 0, 0, 0);
    controlBounds = Rect2(0, 0, 0, 0);
    if (sources.isEmpty())
        return;
    // Seeding from the first source keeps the zero rectangle at the origin out of the union.
    bounds = sources.first()->GetBounds();
    controlBounds = sources.first()->GetControlBounds();
    for (qsizetype i = 1; i < sources.size(); ++i)
    {
        bounds.Unite(sources[i]->GetBounds());
        controlBounds.Unite(sources[i]->GetControlBounds());
    }
}

void ArrayShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                  bool includeNonFrame)
{
    // Sources collect into a box of their own first, so an array with nothing to add leaves both
    // box and started untouched.
    Rect2 local;
    bool any = false;
    for (Shape* source : sources)
        if (!selectedSourcesOnly || source->IsSelected())
            source->AccumulateBounds(extra, local, any, includeNonOutput, includeNonFrame);
    if (!any)
        return;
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
        if (source->IsOutput())
            return true;
    return false;
}

void ArrayShape::PropagateChange()
{
    needsRegeneration = true;
    Shape::PropagateChange();
}
