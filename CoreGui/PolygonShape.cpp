/*
 * Computes a regular polygon, inscribed in an ellipse of radii Rx and Ry, from three numbers
 * instead of stored points. Corner gives the points, and the cached outline and all bounds are
 * built from it. Setters write a number, call InvalidateContent and mark BoundsStale; GetPath
 * rebuilds the outline while OutlineStale is set. Ids below FirstClassProperty go to Shape.
 */
#include "CoreGui/PolygonShape.h"

#include "CoreGui/ParametricShape.h"

#include <QCoreApplication>

#include <cmath>

PolygonShape::PolygonShape() = default;

PolygonShape::~PolygonShape() = default;

// Built on demand; the outline stays owned by this shape and callers borrow the pointer.
PathShape* PolygonShape::GetPath()
{
    if (TestDirty(OutlineStale))
    {
        BuildOutline();
        SetDirty(OutlineStale, false);
    }
    return outline.get();
}

// With Sides 4 and both radii 10, corner 0 is at 45 degrees, (7.07, 7.07), and corner 3 at (-7.07,
// 7.07), so the side between them is level. The polygon is then 14.14 wide although its Width
// reads 20.
Point2 PolygonShape::Corner(qint32 i) const
{
    // Half a step off the axis, so that a side (not a corner) faces +y.
    const float t = (float(i) + 0.5f) * 6.2831855f / float(Sides);
    return Point2(Rx * std::sin(t), Ry * std::cos(t));
}

void PolygonShape::BuildOutline()
{
    PathShape& path = Parametric::BeginOutline(*this, outline);
    const Point2 unit(1, 0);
    for (qint32 i = 0; i < Sides; ++i)
        path.verts.Append(PathVertex(Corner(i), unit, unit));
    // The modulo closes the ring: with 4 sides the last line runs from vertex 3 back to vertex 0.
    for (qint32 i = 0; i < Sides; ++i)
        path.prims.Append(PathPrim(PrimType_Line, i, (i + 1) % Sides));
    Parametric::EndOutline(*this, path);
    Parametric::ShareBoundsWithOutline(*this, path);
}

void PolygonShape::UpdateBounds()
{
    // Both boxes on every call: corners are cheap and exact.
    const XForm w = GetWorldTransform();
    // The box needs a first point; the centre lies inside a polygon of three or more sides, so it
    // does not widen the result.
    bounds = Rect2(w.Map(Point2(0, 0)));
    for (qint32 i = 0; i < Sides; ++i)
        bounds.Include(w.Map(Corner(i)));
    controlBounds = bounds;
}

void PolygonShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                    bool includeNonFrame)
{
    if (!Parametric::LayerAddsBounds(layer, includeNonOutput, includeNonFrame))
        return;
    const XForm m = GetWorldTransform() * extra;
    // The first contributor starts the box and later ones extend it. If the layer test fails, box
    // and started stay as they came.
    if (!started)
    {
        box = Rect2(m.Map(Point2(0, 0)));
        started = true;
    }
    for (qint32 i = 0; i < Sides; ++i)
        box.Include(m.Map(Corner(i)));
}

void PolygonShape::CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask)
{
    Parametric::CollectCornerSnapPoints(*this, GetPath(), pt, range, out, mask);
}

bool PolygonShape::GetPropertyInfo(qint32 id, PropertyInfo& info) const
{
    if (id < FirstClassProperty)
        return Shape::GetPropertyInfo(id, info);
    Parametric::FillPropertyDefaults(id, info);
    switch (id)
    {
    case PropWidth:
        info.name = QCoreApplication::translate("PolygonShape", "Width");
        return true;
    case PropHeight:
        info.name = QCoreApplication::translate("PolygonShape", "Height");
        return true;
    case PropSides:
        info.name = QCoreApplication::translate("PolygonShape", "Sides", "Number of sides");
        info.kind = PropertyKind_Int;
        info.intMinimum = 3;
        info.intMaximum = 40;
        info.intStep = 1;
        return true;
    default:
        return false;
    }
}

bool PolygonShape::GetFloatProperty(qint32 id, float& value)
{
    switch (id)
    {
    case PropWidth:
        // Radii are stored, full sizes are shown: Rx 15 reads as Width 30, and SetFloatProperty
        // halves it again.
        value = Rx * 2.0f;
        return true;
    case PropHeight:
        value = Ry * 2.0f;
        return true;
    default:
        return id < FirstClassProperty ? Shape::GetFloatProperty(id, value) : false;
    }
}

bool PolygonShape::GetIntProperty(qint32 id, qint32& value)
{
    if (id == PropSides)
    {
        value = Sides;
        return true;
    }
    return id < FirstClassProperty ? Shape::GetIntProperty(id, value) : false;
}

bool PolygonShape::SetFloatProperty(qint32 id, float value)
{
    if (id < FirstClassProperty)
        return Shape::SetFloatProperty(id, value);
    if (id == PropWidth)
        Rx = value * 0.5f;
    else if (id == PropHeight)
        Ry = value * 0.5f;
    else
        return false;
    InvalidateContent();
    SetDirty(BoundsStale);
    return true;
}

bool PolygonShape::SetIntProperty(qint32 id, qint32 value)
{
    if (id < FirstClassProperty)
        return Shape::SetIntProperty(id, value);
    if (id != PropSides)
        return false;
    // The editors keep to the table's range; files and tools are trusted.
    Sides = value;
    InvalidateContent();
    SetDirty(BoundsStale);
    return true;
}

Shape* PolygonShape::Clone(CloneCallback* callback) const
{
    auto* copy = new PolygonShape;
    copy->CopyBaseFrom(*this);
    copy->Rx = Rx;
    copy->Ry = Ry;
    copy->Sides = Sides;
    if (outline)
        copy->outline.reset(static_cast<PathShape*>(outline->Clone()));
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}

void PolygonShape::PropagateChange()
{
    // Corners are relative to the shape's own origin, so a move places the existing outline anew
    // and needs no rebuild.
    if (outline)
        Parametric::PlaceOutline(*outline, transform);
    Shape::PropagateChange();
}
