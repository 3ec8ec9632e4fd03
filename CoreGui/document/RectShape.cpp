/*
 * Derives a rectangle's outline, bounds, snap points and editable properties from its half sizes
 * and signed corner radius. GetPath serves the path held in `outline` and hands BuildOutline to
 * the caching helper to fill it, while bounds and corner snaps come straight from the half sizes.
 * Property edits change the dimensions, and the radius is limited both when it is set and again
 * when the outline is built.
 */
#include "CoreGui/document/RectShape.h"

#include "CoreGui/document/ParametricShape.h"

#include <QCoreApplication>

#include <algorithm>
#include <cfloat>
#include <cmath>

RectShape::RectShape() = default;

RectShape::~RectShape() = default;

PathShape* RectShape::GetPath()
{
    return Parametric::CachedOutline(*this, outline, [this] { BuildOutline(); });
}

void RectShape::BuildOutline()
{
    PathShape& path = Parametric::BeginOutline(*this, outline);
    const float hw = HalfWidth;
    const float hh = HalfHeight;
    if (CornerRadius == 0.0f)
    {
        Parametric::AppendCornerRing(path, hw, hh);
    }
    else
    {
        // The stored radius is not re-clamped when the size shrinks later.
        const float r = std::min({std::fabs(CornerRadius), hw, hh});
        // Scales the vector from a vertex to its corner, so each handle is k * r long.
        const float k = Parametric::QuarterArcHandle();
        const bool rounded = CornerRadius > 0.0f;
        const Point2 corners[4] = {Point2(hw, -hh), Point2(-hw, -hh), Point2(-hw, hh), Point2(hw, hh)};
        // Two vertices per corner, each r away from it along an edge. For hw = 10, hh = 5, r = 2
        // the walk starts (8, -5), (-8, -5), (-10, -3), (-10, 3) and ends at (10, -3).
        const Point2 pos[8] = {Point2(hw - r, -hh), Point2(r - hw, -hh), Point2(-hw, r - hh),
                               Point2(-hw, hh - r), Point2(r - hw, hh),  Point2(hw - r, hh),
                               Point2(hw, hh - r),  Point2(hw, r - hh)};
        for (int i = 0; i < 8; ++i)
        {
            const Point2 p = pos[i];
            // The index pairs the vertices with corners: i = 1 and 2 give corner 1, 3 and 4 give
            // 2, 5 and 6 give 3, and 7 wraps round to corner 0, which it shares with i = 0.
            const Point2 h = (corners[((i + 1) / 2) % 4] - p) * k;
            const bool odd = (i & 1) != 0;
            Point2 out;
            Point2 in;
            if (rounded)
            {
                // Handles point at the corner the vertex turns around.
                out = odd ? p + h : p - h;
                in = p + h;
            }
            else
            {
                // Turned a quarter so that the arc bulges into the shape.
                out = odd ? Point2(p.x + h.y, p.y - h.x) : Point2(p.x - h.y, p.y + h.x);
                in = out;
            }
            path.verts.Append(PathVertex(p, out, in, rounded));
        }
        // Even primitives are the straight edges and odd ones the corner arcs. The modulo joins
        // vertex 7 back to vertex 0 and closes the ring.
        for (qint32 i = 0; i < 8; ++i)
            path.prims.Append(PathPrim((i & 1) ? PrimType_Bezier : PrimType_Line, i, (i + 1) % 8));
    }
    Parametric::EndOutline(*this, path);
    Parametric::ShareBoundsWithOutline(*this, path);
}

void RectShape::UpdateBounds()
{
    // Cheap enough to refresh both boxes on every call; the corner radius
    // never reaches past the sharp corners.
    bounds = Parametric::CornerBounds(GetWorldTransform(), HalfWidth, HalfHeight);
    controlBounds = bounds;
}

void RectShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                 bool includeNonFrame)
{
    Parametric::AccumulateCorners(*this, extra, box, started, includeNonOutput, includeNonFrame, HalfWidth,
                                  HalfHeight);
}

void RectShape::CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask)
{
    Parametric::SnapCollector snap(*this, pt, range, out, mask);
    if (!snap.Active())
        return;
    const XForm& w = snap.World();
    const Point2 mids[4] = {Point2(0, -HalfHeight), Point2(0, HalfHeight), Point2(-HalfWidth, 0),
                            Point2(HalfWidth, 0)};
    for (int i = 0; i < 4; ++i)
    {
        // The sharp corners, also when the outline rounds them.
        if (snap.Allows(SnapFlag_NoVertex))
        {
            // Bit 0 of i picks the side in x and bit 1 the side in y, so i = 0..3 gives (-,-),
            // (+,-), (-,+), (+,+).
            const float sx = (i & 1) ? 1.0f : -1.0f;
            const float sy = (i & 2) ? 1.0f : -1.0f;
            snap.AddPoint(w.Map(Point2(sx * HalfWidth, sy * HalfHeight)), SnapKind_Vertex);
        }
        if (snap.Allows(SnapFlag_NoMidpoint))
            snap.AddPoint(w.Map(mids[i]), SnapKind_Midpoint);
    }
    // GetPath may have to build the outline, so it is called only when edges are wanted.
    if (snap.WantsEdges())
        snap.AddOutlineEdges(*GetPath());
}

bool RectShape::GetPropertyInfo(qint32 id, PropertyInfo& info) const
{
    if (id < FirstClassProperty)
        return Shape::GetPropertyInfo(id, info);
    // The defaults must be filled in first, since the lines below replace some of them.
    Parametric::FillPropertyDefaults(id, info);
    if (Parametric::NameSizeRow("RectangleShape", id, info))
        return true;
    if (id != PropCornerRadius)
        return false;
    info.name = QCoreApplication::translate("RectangleShape", "Corner Radius");
    info.description =
        QCoreApplication::translate("RectangleShape", "Sets the radius for curved corners on a rectangle");
    // Negative radii are valid, as they cut notches, so the minimum is opened up here; the limit
    // set by the size is applied in SetFloatProperty.
    info.floatMinimum = -FLT_MAX;
    return true;
}

bool RectShape::GetFloatProperty(qint32 id, float& value)
{
    return Parametric::GetSizeProperty(*this, id, HalfWidth, HalfHeight,
                                       id == PropCornerRadius ? &CornerRadius : nullptr, value);
}

bool RectShape::SetFloatProperty(qint32 id, float value)
{
    // A size edit leaves the stored radius alone. With a radius of 4 and a half width cut to 3 the
    // outline uses 3, and widening the shape brings the 4 back.
    if (id != PropCornerRadius)
        return Parametric::SetSizeProperty(*this, id, value, HalfWidth, HalfHeight, nullptr);
    CornerRadius = value;
    // The magnitude is limited to the smaller half size and the sign is kept: on half sizes 10 and
    // 5, 8 becomes 5 and -8 becomes -5. While a half size is still zero any radius ends up as
    // zero, so the size has to be set before the radius.
    if (CornerRadius > 0.0f)
    {
        if (CornerRadius > HalfWidth)
            CornerRadius = HalfWidth;
        if (CornerRadius > HalfHeight)
            CornerRadius = HalfHeight;
    }
    else if (CornerRadius < 0.0f)
    {
        if (CornerRadius < -HalfWidth)
            CornerRadius = -HalfWidth;
        if (CornerRadius < -HalfHeight)
            CornerRadius = -HalfHeight;
    }
    Parametric::MarkEdited(*this);
    return true;
}

Shape* RectShape::Clone(CloneCallback* callback) const
{
    auto* copy = new RectShape;
    copy->HalfWidth = HalfWidth;
    copy->HalfHeight = HalfHeight;
    copy->CornerRadius = CornerRadius;
    return Parametric::FinishClone(*this, copy, callback);
}

void RectShape::PropagateChange()
{
    // The pointer is null as long as no outline has been built.
    Parametric::PropagateChange(*this, outline.get());
}
