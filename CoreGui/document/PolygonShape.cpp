/*
 * Derives a polygon's corners from two radii and a side count, and serves outline, bounds and
 * snapping from them. Corner is the single source of the geometry: BuildOutline turns its points
 * into a closed ring of lines behind GetPath, while the bounds methods map the same points
 * directly and need no outline. Property access and change handling go through the Parametric
 * helpers.
 */
#include "CoreGui/document/PolygonShape.h"

#include "CoreGui/document/ParametricShape.h"

#include <cmath>

PolygonShape::PolygonShape() = default;

PolygonShape::~PolygonShape() = default;

PathShape* PolygonShape::GetPath()
{
    return Parametric::CachedOutline(*this, outline, [this] { BuildOutline(); });
}

// With Sides = 6, corner 0 is at 30 degrees, (0.5 Rx, 0.866 Ry), and corner 5 at 330 degrees,
// (-0.5 Rx, 0.866 Ry); the side joining them is the one facing +y.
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
    // Lines refer to vertices by index, so the vertices must be appended in corner order. The
    // modulo closes the ring: with six sides the last line runs from 5 to 0.
    for (qint32 i = 0; i < Sides; ++i)
        path.prims.Append(PathPrim(PrimType_Line, i, (i + 1) % Sides));
    Parametric::EndOutline(*this, path);
    Parametric::ShareBoundsWithOutline(*this, path);
}

void PolygonShape::UpdateBounds()
{
    // Both boxes on every call: corners are cheap and exact.
    const XForm w = GetWorldTransform();
    // Seeding with the centre does not enlarge the box, since it lies within the corners for three
    // or more sides.
    bounds = Rect2(w.Map(Point2(0, 0)));
    for (qint32 i = 0; i < Sides; ++i)
        bounds.Include(w.Map(Corner(i)));
    controlBounds = bounds;
}

void PolygonShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                    bool includeNonFrame)
{
    XForm m;
    if (!Parametric::BeginAccumulate(*this, extra, box, started, includeNonOutput, includeNonFrame,
                                     Point2(0, 0), m))
        return;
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
    if (Parametric::NameSizeRow("PolygonShape", id, info))
        return true;
    // By now info has been through FillPropertyDefaults, so callers must go by the result.
    if (id != PropSides)
        return false;
    Parametric::FillCountRow("PolygonShape", "Sides", "Number of sides", info);
    return true;
}

bool PolygonShape::GetFloatProperty(qint32 id, float& value)
{
    return Parametric::GetSizeProperty(*this, id, Rx, Ry, nullptr, value);
}

bool PolygonShape::GetIntProperty(qint32 id, qint32& value)
{
    return Parametric::GetCountProperty(*this, id, PropSides, Sides, value);
}

bool PolygonShape::SetFloatProperty(qint32 id, float value)
{
    return Parametric::SetSizeProperty(*this, id, value, Rx, Ry, nullptr);
}

bool PolygonShape::SetIntProperty(qint32 id, qint32 value)
{
    return Parametric::SetCountProperty(*this, id, value, PropSides, Sides);
}

Shape* PolygonShape::Clone(CloneCallback* callback) const
{
    // CornerRadius stays 0 in every polygon and is not copied.
    auto* copy = new PolygonShape;
    // The outline is not copied here; it can be rebuilt from these three values.
    copy->Rx = Rx;
    copy->Ry = Ry;
    copy->Sides = Sides;
    return Parametric::FinishClone(*this, copy, callback);
}

void PolygonShape::PropagateChange()
{
    // The pointer is null before the first GetPath.
    Parametric::PropagateChange(*this, outline.get());
}
