/*
 * Builds, places, measures and snaps the cached outline of shapes defined by a few numbers, and
 * reads and writes those numbers as properties. A rebuild runs BeginOutline, then the vertices and
 * primitives, then EndOutline, with ShareBoundsWithOutline last where it is used, because
 * EndOutline marks the boxes stale again. The outline keeps its points in the owner's local
 * coordinates and copies the owner's transform, so moving the owner only needs PlaceOutline.
 * Property writes store the number and go through MarkEdited. Snapping passes its candidates
 * through one SnapCollector, which remembers whether a vertex or midpoint was offered.
 */
#include "CoreGui/document/ParametricShape.h"

#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/settings/CutSetting.h"

#include <QCoreApplication>

#include <cfloat>
#include <cmath>

namespace Parametric
{
// Comes to about 0.5523, so a quarter arc of radius 10 has its handles about 5.52 from its end
// points.
float QuarterArcHandle()
{
    return float(std::sqrt(2.0) - 1.0) * 1.3333334f;
}

void PropagateChange(Shape& owner, PathShape* outline)
{
    if (outline)
        PlaceOutline(*outline, owner.transform);
    // The qualified name calls the base body directly. A virtual call would land in the override
    // again when the override uses this helper.
    owner.Shape::PropagateChange();
}

PathShape& BeginOutline(Shape& owner, std::unique_ptr<PathShape>& outline)
{
    if (!outline)
    {
        // Transform and layer are copied only here. On later rebuilds the same object is emptied
        // and refilled, and its transform follows the owner through PropagateChange.
        outline = std::make_unique<PathShape>();
        outline->transform = owner.transform;
        outline->layer = owner.layer;
    }
    outline->Clear();
    return *outline;
}

void EndOutline(const Shape& owner, PathShape& outline)
{
    outline.cutOrder = owner.cutOrder;
    outline.powerScale = owner.powerScale;
    // This is the outline's own bit. The owner's bit is cleared by CachedOutline after the build.
    outline.SetDirty(Shape::OutlineStale, false);
    // The lists changed under the outline: its closed state and boxes too.
    outline.SetDirty(Shape::ClosedStale | Shape::ClosedByPositionStale | Shape::BoundsStale |
                     Shape::ControlBoundsStale);
}

void ShareBoundsWithOutline(Shape& owner, PathShape& outline)
{
    // Called for its side effect: it refreshes owner.bounds, which the next line copies. Only the
    // bounds bit is cleared on the outline, so its control bounds are still worked out on demand.
    owner.GetBounds();
    outline.bounds = owner.bounds;
    outline.SetDirty(Shape::BoundsStale, false);
}

void PlaceOutline(PathShape& outline, const XForm& xf)
{
    outline.transform = xf;
    // The inverse depends on the transform as well, so it goes stale together with the boxes.
    outline.SetDirty(Shape::ClosedStale | Shape::ClosedByPositionStale | Shape::BoundsStale |
                     Shape::ControlBoundsStale | Shape::InverseStale);
}

void RefreshOutlineBounds(PathShape& outline, const XForm& xf)
{
    PlaceOutline(outline, xf);
    outline.UpdateBounds();
    // PlaceOutline has just set these bits, so they can be cleared only after UpdateBounds. The
    // closed-state bits stay set.
    outline.SetDirty(Shape::BoundsStale | Shape::ControlBoundsStale, false);
}

void AppendCornerRing(PathShape& path, float hw, float hh)
{
    const Point2 unit(1, 0);
    path.verts.Append(PathVertex(Point2(hw, -hh), unit, unit));
    path.verts.Append(PathVertex(Point2(-hw, -hh), unit, unit));
    path.verts.Append(PathVertex(Point2(-hw, hh), unit, unit));
    path.verts.Append(PathVertex(Point2(hw, hh), unit, unit));
    // Counting back from the end lets the ring follow vertices already in the path. With 8
    // vertices present, the lines are 8-9, 9-10, 10-11 and 11-8. Nothing is marked stale here;
    // EndOutline does that.
    const qint32 first = qint32(path.VertexCount()) - 4;
    for (qint32 i = 0; i < 4; ++i)
        path.prims.Append(PathPrim(PrimType_Line, first + i, first + (i + 1) % 4));
}

// All four corners are needed once the transform rotates. For half sizes 2 and 1 turned by 45
// degrees, the corners (-2, -1) and (2, 1) alone span about 1.41 in x, while the full box spans
// about 4.24.
Rect2 CornerBounds(const XForm& xf, float hw, float hh)
{
    Rect2 box(xf.Map(Point2(-hw, -hh)));
    box.Include(xf.Map(Point2(hw, -hh)));
    box.Include(xf.Map(Point2(-hw, hh)));
    box.Include(xf.Map(Point2(hw, hh)));
    return box;
}

void AccumulateCorners(const Shape& owner, const XForm& extra, Rect2& box, bool& started,
                       bool includeNonOutput, bool includeNonFrame, float hw, float hh)
{
    XForm m;
    // The seed is a real corner, so a fresh box is not stretched to a point outside the shape.
    // That corner is included again below because a box already started does not receive the seed.
    if (!BeginAccumulate(owner, extra, box, started, includeNonOutput, includeNonFrame, Point2(-hw, -hh), m))
        return;
    box.Include(m.Map(Point2(-hw, -hh)));
    box.Include(m.Map(Point2(hw, -hh)));
    box.Include(m.Map(Point2(-hw, hh)));
    box.Include(m.Map(Point2(hw, hh)));
}

// The two filters are independent: a frame layer without output needs includeNonOutput, but not
// includeNonFrame. A shape without a layer adds nothing, whatever the flags.
bool LayerAddsBounds(const CutSetting* layer, bool includeNonOutput, bool includeNonFrame)
{
    if (!layer)
        return false;
    if (!includeNonFrame && !layer->frame)
        return false;
    if (!includeNonOutput && !layer->doOutput)
        return false;
    return true;
}

void FillPropertyDefaults(qint32 id, PropertyInfo& info)
{
    info.id = id;
    info.kind = PropertyKind_Length;
    info.floatMinimum = 0.0f;
    info.floatMaximum = FLT_MAX;
    info.floatStep = 1.0f;
}

bool NameSizeRow(const char* context, qint32 id, PropertyInfo& info)
{
    if (id == Shape::FirstClassProperty)
        info.name = QCoreApplication::translate(context, "Width");
    else if (id == Shape::FirstClassProperty + 1)
        info.name = QCoreApplication::translate(context, "Height");
    else
        return false;
    return true;
}

// Must run after FillPropertyDefaults, which would otherwise set the kind back to a length.
void FillCountRow(const char* context, const char* name, const char* disambiguation, PropertyInfo& info)
{
    info.name = QCoreApplication::translate(context, name, disambiguation);
    info.kind = PropertyKind_Int;
    info.intMinimum = 3;
    info.intMaximum = 40;
    info.intStep = 1;
}

bool GetSizeProperty(Shape& owner, qint32 id, float halfWidth, float halfHeight, const float* field,
                     float& value)
{
    if (id < Shape::FirstClassProperty)
        return owner.Shape::GetFloatProperty(id, value);
    if (id == Shape::FirstClassProperty)
        value = halfWidth * 2.0f;
    else if (id == Shape::FirstClassProperty + 1)
        value = halfHeight * 2.0f;
    else if (field)
        value = *field;
    else
        return false;
    return true;
}

bool SetSizeProperty(Shape& owner, qint32 id, float value, float& halfWidth, float& halfHeight, float* field,
                     quint8 staleBits)
{
    if (id < Shape::FirstClassProperty)
        return owner.Shape::SetFloatProperty(id, value);
    // Sizes are edited in full and stored as halves: a width of 10 is kept as 5 and read back as
    // 10.
    if (id == Shape::FirstClassProperty)
        halfWidth = value * 0.5f;
    else if (id == Shape::FirstClassProperty + 1)
        halfHeight = value * 0.5f;
    else if (field)
        *field = value;
    else
        return false;
    MarkEdited(owner, staleBits);
    return true;
}

bool GetCountProperty(Shape& owner, qint32 id, qint32 countId, qint32 count, qint32& value)
{
    if (id == countId)
    {
        value = count;
        return true;
    }
    // The count id is tested first, so only ids below the class range reach the base getter. Other
    // class ids return false and leave value alone.
    return id < Shape::FirstClassProperty ? owner.Shape::GetIntProperty(id, value) : false;
}

bool SetCountProperty(Shape& owner, qint32 id, qint32 value, qint32 countId, qint32& count)
{
    if (id < Shape::FirstClassProperty)
        return owner.Shape::SetIntProperty(id, value);
    if (id != countId)
        return false;
    // The editors keep to the table's range; files and tools are trusted.
    count = value;
    MarkEdited(owner);
    return true;
}

void MarkEdited(Shape& owner, quint8 staleBits)
{
    owner.InvalidateContent();
    owner.SetDirty(staleBits);
}

// On false, box, started and m are untouched, so a filtered shape cannot seed the box for the
// shapes after it.
bool BeginAccumulate(const Shape& owner, const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                     bool includeNonFrame, const Point2& start, XForm& m)
{
    if (!LayerAddsBounds(owner.layer, includeNonOutput, includeNonFrame))
        return false;
    m = owner.GetWorldTransform() * extra;
    if (!started)
    {
        box = Rect2(m.Map(start));
        started = true;
    }
    return true;
}

SnapCollector::SnapCollector(Shape& s, const Point2& p, float r, SnapList& list, qint32 m)
    : shape(s), pt(p), range(r), out(list), mask(m)
{
    // SkipLocked works the other way round from the No flags: locked shapes take part unless it is
    // set.
    if (shape.IsLocked() && (mask & SnapFlag_SkipLocked))
        return;
    if (!shape.GetBounds().Contains(pt, range))
        return;
    world = shape.GetWorldTransform();
    active = true;
    if (Allows(SnapFlag_NoCenter))
    {
        const Point2 centre = world.Map(Point2(0.0f, 0.0f));
        // The centre does not set pointAdded, so offering it still lets edges follow.
        if ((centre - pt).LengthSquared() < range * range)
            out.append(SnapCandidate{centre, SnapKind_Center, -1, nullptr, 1e26f});
    }
}

void SnapCollector::AddPoint(const Point2& pos, SnapKind kind)
{
    // Squared lengths are compared to avoid a root. The limit itself is out: with range 5, an
    // offset of (3, 4) gives 25 >= 25 and is refused.
    if (!active || (pos - pt).LengthSquared() >= range * range)
        return;
    out.append(SnapCandidate{pos, kind, -1, nullptr, 1e26f});
    pointAdded = true;
}

void SnapCollector::AddLineEdge(const Point2& a, const Point2& b, qint32 index)
{
    // A zero-length side has no direction to project on.
    if (!active || a == b)
        return;
    float t = 0.0f;
    const float d = DistanceToLine(pt, a, b, &t);
    // Outside 0 .. 1, Lerp would give a point beyond the segment's ends. Edge candidates carry the
    // shape and the primitive index, unlike point candidates.
    if (t >= 0.0f && t <= 1.0f && d < range)
        out.append(SnapCandidate{Point2::Lerp(a, b, t), SnapKind_Edge, index, &shape, 1e26f});
}

void SnapCollector::AddCurveEdge(const Point2* curve, qint32 index)
{
    if (!active)
        return;
    float t = 0.0f;
    const float d = BezierClosestPoint(pt, curve, &t);
    if (t >= 0.0f && t <= 1.0f && d < range)
        out.append(SnapCandidate{BezierPoint(curve[0], curve[1], curve[2], curve[3], t), SnapKind_Edge, index,
                                 &shape, 1e26f});
}

// Does not consult WantsEdges itself; the caller decides whether edges are wanted.
void SnapCollector::AddOutlineEdges(const PathShape& outline)
{
    for (qsizetype j = 0; j < outline.PrimCount(); ++j)
    {
        Point2 curve[4];
        if (outline.GetPrimBezier(j, curve))
        {
            // Mapped before measuring, because pt and range are in world units and a scaled shape
            // would give other distances locally.
            for (Point2& p : curve)
                p = world.Map(p);
            AddCurveEdge(curve, qint32(j));
            continue;
        }
        const PathPrim& p = outline.Prim(j);
        AddLineEdge(world.Map(outline.Vertex(p.start).Pos()), world.Map(outline.Vertex(p.end).Pos()),
                    qint32(j));
    }
}

void CollectCornerSnapPoints(Shape& shape, PathShape* outline, const Point2& pt, float range, SnapList& out,
                             qint32 mask)
{
    SnapCollector snap(shape, pt, range, out, mask);
    if (!snap.Active() || !outline)
        return;
    const XForm& w = snap.World();
    const qsizetype n = outline->VertexCount();
    for (qsizetype i = 0; i < n; ++i)
    {
        const Point2 a = w.Map(outline->Vertex(i).Pos());
        if (snap.Allows(SnapFlag_NoVertex))
            snap.AddPoint(a, SnapKind_Vertex);
        if (snap.Allows(SnapFlag_NoMidpoint))
        {
            // Takes neighbours by vertex order, so the vertices must be stored in ring order. The
            // remainder pairs the last one with vertex 0, and an empty outline never enters the
            // loop.
            const Point2 b = w.Map(outline->Vertex((i + 1) % n).Pos());
            snap.AddPoint((a + b) * 0.5f, SnapKind_Midpoint);
        }
    }
    // Asked only after the loop, since the answer depends on the points added there.
    if (!snap.WantsEdges())
        return;
    // Bulged stars are snapped on their chords too.
    for (qsizetype j = 0; j < outline->PrimCount(); ++j)
    {
        const PathPrim& p = outline->Prim(j);
        snap.AddLineEdge(w.Map(outline->Vertex(p.start).Pos()), w.Map(outline->Vertex(p.end).Pos()),
                         qint32(j));
    }
}
} // namespace Parametric
