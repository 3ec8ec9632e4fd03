/*
 * Builds two kinds of star from radii, ratios, a bulge and a point count. Both feed BuildStarRing
 * a repeating pattern of ratios, period 2 for StarShape and 4 for DualStarShape, and cache the
 * resulting outline. GetPath rebuilds it while OutlineStale is set, and bounds and snapping go
 * through GetPath, so they work on a current outline. Setters change a field, call
 * InvalidateContent and mark BoundsStale; PropagateChange just places the outline again. The
 * file-local helpers serve both classes, so a change there touches both stars.
 */
#include "CoreGui/StarShape.h"

#include "CoreGui/ParametricShape.h"

#include <QCoreApplication>

#include <cmath>

namespace
{
// Ring of `count` points around the origin, point i at ratios[i % period] of
// the radii; the first points along -y and the ring runs toward +x. Even
// points are tips: with a bulge they get handles across the radius and the
// odd points (valleys) lean their handles toward the neighbouring tips'.
void BuildStarRing(PathShape& path, float rx, float ry, qint32 count, const float* ratios, int period,
                   float bulge)
{
    if (count < 1)
        return;
    // With count 10 a step is 36 degrees; when period is 2, points 0, 2, 4 take ratios[0] and
    // points 1, 3, 5 take ratios[1].
    const float step = 6.2831855f / float(count);
    QList<Point2> pts;
    pts.reserve(count);
    for (qint32 i = 0; i < count; ++i)
    {
        const float t = float(i) * step;
        const float s = ratios[i % period];
        pts.append(Point2(rx * s * std::sin(t), -ry * s * std::cos(t)));
    }
    const Point2 unit(1, 0);
    // The test is for exactly zero, so even a tiny bulge gives curves. The primitive type below
    // hangs on the same test, and the two must agree.
    for (const Point2& p : pts)
        path.verts.Append(bulge == 0.0f ? PathVertex(p, unit, unit) : PathVertex(p));
    const qint32 type = bulge == 0.0f ? PrimType_Line : PrimType_Bezier;
    for (qint32 i = 0; i < count; ++i)
        path.prims.Append(PathPrim(type, i, (i + 1) % count));
    if (bulge == 0.0f)
        return;
    // Here and in the next loop count must be even, or the wrap-around would mix up tips and
    // valleys. Both callers ensure this by passing Points times 2 or 4.
    for (qint32 i = 0; i < count; i += 2)
    {
        PathVertex& v = path.verts[i];
        // A quarter turn of the radius. At a first tip of (0, -10), u is (-1, 0), so the out
        // handle at Pos() - h points toward +x, the way the ring runs.
        const Point2 u = Point2(v.y, -v.x).Normalized();
        // Measures to the next even point. Four tips on radius 10 lie 14.14 apart, so a bulge of
        // 0.5 makes each handle 0.5 * 0.5 * 14.14 = 3.54 long, and the first tip's out handle
        // lands at (3.54, -10).
        const float d = (pts[(i + 2) % count] - pts[i]).Length();
        const Point2 h = u * (bulge * 0.5f * d);
        v.SetOutHandle(v.Pos() - h);
        v.SetInHandle(v.Pos() + h);
    }
    // Must follow the loop over the tips, whose finished handles are read here. The index i - 1
    // needs no wrap because i starts at 1.
    for (qint32 i = 1; i < count; i += 2)
    {
        const Point2 nextIn = path.verts[(i + 1) % count].InHandle();
        const Point2 prevOut = path.verts[i - 1].OutHandle();
        PathVertex& v = path.verts[i];
        const Point2 p = v.Pos();
        // Each handle goes about a third of the way from the valley to the facing handle of its
        // neighbour: one 6 units off puts it 1.98 units out.
        v.SetOutHandle(p + (nextIn - p) * 0.33f);
        v.SetInHandle(p + (prevOut - p) * 0.33f);
    }
}

// Expects an id the caller has range-checked, since whatever matches no other name is labelled
// Ratio2. Ids are compared with StarShape's constants, so DualStarShape's must have the same
// values. Width and Height set only a name and keep what FillPropertyDefaults gave.
void FillStarPropertyInfo(const char* context, qint32 id, PropertyInfo& info)
{
    switch (id)
    {
    case StarShape::PropWidth:
        info.name = QCoreApplication::translate(context, "Width");
        break;
    case StarShape::PropHeight:
        info.name = QCoreApplication::translate(context, "Height");
        break;
    case StarShape::PropPoints:
        info.name = QCoreApplication::translate(context, "Points", "Number of points");
        info.kind = PropertyKind_Int;
        info.intMinimum = 3;
        info.intMaximum = 40;
        info.intStep = 1;
        break;
    default:
        if (id == StarShape::PropBulge)
            info.name = QCoreApplication::translate(context, "Bulge");
        else if (id == StarShape::PropRatio)
            info.name = QCoreApplication::translate(context, "Ratio");
        else
            info.name = QCoreApplication::translate(context, "Ratio2");
        info.kind = PropertyKind_Float;
        info.floatMinimum = 0.0f;
        info.floatMaximum = 1.0f;
        info.floatStep = 0.05f;
        break;
    }
}

// Bounds through the outline, placed at the owner's world transform.
void StarBounds(Shape& owner, PathShape& path)
{
    // With a bulge the curve can reach beyond the corners, so the boxes are read from the outline
    // and not from the points.
    Parametric::RefreshOutlineBounds(path, owner.GetWorldTransform());
    owner.bounds = path.bounds;
    owner.controlBounds = path.controlBounds;
}

void StarAccumulateBounds(Shape& owner, PathShape& path, const XForm& extra, Rect2& box, bool& started,
                          bool includeNonOutput, bool includeNonFrame)
{
    if (!Parametric::LayerAddsBounds(owner.layer, includeNonOutput, includeNonFrame))
        return;
    // BuildOutline and PropagateChange place this same outline by transform, so it is placed by
    // the world transform before its box is taken.
    Parametric::PlaceOutline(path, owner.GetWorldTransform());
    PathShape::AddOutlineToBounds(&path, owner.layer, extra, box, started, includeNonOutput, includeNonFrame);
}
} // namespace

// --- StarShape ---

StarShape::StarShape() = default;

StarShape::~StarShape() = default;

PathShape* StarShape::GetPath()
{
    if (TestDirty(OutlineStale))
    {
        BuildOutline();
        SetDirty(OutlineStale, false);
    }
    return outline.get();
}

void StarShape::BuildOutline()
{
    PathShape& path = Parametric::BeginOutline(*this, outline);
    // Two ring points per star point, tip then valley: Points 5 gives 10 vertices.
    const float ratios[2] = {1.0f, Ratio};
    BuildStarRing(path, Rx, Ry, Points * 2, ratios, 2, Bulge);
    Parametric::EndOutline(*this, path);
    Parametric::RefreshOutlineBounds(path, transform);
}

void StarShape::UpdateBounds()
{
    StarBounds(*this, *GetPath());
}

void StarShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                 bool includeNonFrame)
{
    StarAccumulateBounds(*this, *GetPath(), extra, box, started, includeNonOutput, includeNonFrame);
}

void StarShape::CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask)
{
    Parametric::CollectCornerSnapPoints(*this, GetPath(), pt, range, out, mask);
}

bool StarShape::GetPropertyInfo(qint32 id, PropertyInfo& info) const
{
    if (id < FirstClassProperty)
        return Shape::GetPropertyInfo(id, info);
    Parametric::FillPropertyDefaults(id, info);
    // Relies on PropRatio being the highest id of this class; a higher one would be labelled
    // Ratio2 by the helper.
    if (id > PropRatio)
        return false;
    FillStarPropertyInfo("StarShape", id, info);
    return true;
}

// Maps the ids of fields stored as they are. Width and Height get null because they are stored as
// half sizes and converted by the callers; an unknown id gets null too.
float* StarShape::FloatField(qint32 id)
{
    switch (id)
    {
    case PropBulge:
        return &Bulge;
    case PropRatio:
        return &Ratio;
    default:
        return nullptr;
    }
}

bool StarShape::GetFloatProperty(qint32 id, float& value)
{
    if (id < FirstClassProperty)
        return Shape::GetFloatProperty(id, value);
    if (id == PropWidth)
        value = Rx * 2.0f;
    else if (id == PropHeight)
        value = Ry * 2.0f;
    else if (const float* field = FloatField(id))
        value = *field;
    else
        return false;
    return true;
}

bool StarShape::GetIntProperty(qint32 id, qint32& value)
{
    if (id == PropPoints)
    {
        value = Points;
        return true;
    }
    return id < FirstClassProperty ? Shape::GetIntProperty(id, value) : false;
}

bool StarShape::SetFloatProperty(qint32 id, float value)
{
    if (id < FirstClassProperty)
        return Shape::SetFloatProperty(id, value);
    if (id == PropWidth)
        Rx = value * 0.5f;
    else if (id == PropHeight)
        Ry = value * 0.5f;
    else if (float* field = FloatField(id))
        *field = value;
    else
        return false;
    // Reached only when a field was written; an unknown id returns before anything is marked
    // stale.
    InvalidateContent();
    SetDirty(BoundsStale);
    return true;
}

bool StarShape::SetIntProperty(qint32 id, qint32 value)
{
    if (id < FirstClassProperty)
        return Shape::SetIntProperty(id, value);
    if (id != PropPoints)
        return false;
    Points = value;
    InvalidateContent();
    SetDirty(BoundsStale);
    return true;
}

Shape* StarShape::Clone(CloneCallback* callback) const
{
    auto* copy = new StarShape;
    copy->CopyBaseFrom(*this);
    copy->Rx = Rx;
    copy->Ry = Ry;
    copy->Ratio = Ratio;
    copy->Bulge = Bulge;
    copy->Points = Points;
    if (outline)
        copy->outline.reset(static_cast<PathShape*>(outline->Clone()));
    // Comes last, so the callback sees a copy with its fields and outline in place.
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}

void StarShape::PropagateChange()
{
    // There is no outline until GetPath has built one or Clone has copied one.
    if (outline)
        Parametric::PlaceOutline(*outline, transform);
    Shape::PropagateChange();
}

// --- DualStarShape ---

DualStarShape::DualStarShape() = default;

DualStarShape::~DualStarShape() = default;

PathShape* DualStarShape::GetPath()
{
    if (TestDirty(OutlineStale))
    {
        BuildOutline();
        SetDirty(OutlineStale, false);
    }
    return outline.get();
}

void DualStarShape::BuildOutline()
{
    PathShape& path = Parametric::BeginOutline(*this, outline);
    // Four ring points per star point: outer tip, valley, second tip at Ratio2, valley again.
    // Ratio stands at both odd places, so the valleys are equally deep, and Points 5 gives 20
    // vertices.
    const float ratios[4] = {1.0f, Ratio, Ratio2, Ratio};
    BuildStarRing(path, Rx, Ry, Points * 4, ratios, 4, Bulge);
    Parametric::EndOutline(*this, path);
    Parametric::RefreshOutlineBounds(path, transform);
}

void DualStarShape::UpdateBounds()
{
    StarBounds(*this, *GetPath());
}

void DualStarShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                     bool includeNonFrame)
{
    StarAccumulateBounds(*this, *GetPath(), extra, box, started, includeNonOutput, includeNonFrame);
}

void DualStarShape::CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask)
{
    Parametric::CollectCornerSnapPoints(*this, GetPath(), pt, range, out, mask);
}

bool DualStarShape::GetPropertyInfo(qint32 id, PropertyInfo& info) const
{
    if (id < FirstClassProperty)
        return Shape::GetPropertyInfo(id, info);
    Parametric::FillPropertyDefaults(id, info);
    if (id > PropRatio2)
        return false;
    FillStarPropertyInfo("DualStarShape", id, info);
    return true;
}

float* DualStarShape::FloatField(qint32 id)
{
    switch (id)
    {
    case PropBulge:
        return &Bulge;
    case PropRatio:
        return &Ratio;
    // Both float methods find Ratio2 through this case; without it the value could be neither read
    // nor set by id.
    case PropRatio2:
        return &Ratio2;
    default:
        return nullptr;
    }
}

bool DualStarShape::GetFloatProperty(qint32 id, float& value)
{
    if (id < FirstClassProperty)
        return Shape::GetFloatProperty(id, value);
    if (id == PropWidth)
        value = Rx * 2.0f;
    else if (id == PropHeight)
        value = Ry * 2.0f;
    else if (const float* field = FloatField(id))
        value = *field;
    else
        return false;
    return true;
}

bool DualStarShape::GetIntProperty(qint32 id, qint32& value)
{
    if (id == PropPoints)
    {
        value = Points;
        return true;
    }
    return id < FirstClassProperty ? Shape::GetIntProperty(id, value) : false;
}

bool DualStarShape::SetFloatProperty(qint32 id, float value)
{
    if (id < FirstClassProperty)
        return Shape::SetFloatProperty(id, value);
    if (id == PropWidth)
        Rx = value * 0.5f;
    else if (id == PropHeight)
        Ry = value * 0.5f;
    else if (float* field = FloatField(id))
        *field = value;
    else
        return false;
    InvalidateContent();
    SetDirty(BoundsStale);
    return true;
}

bool DualStarShape::SetIntProperty(qint32 id, qint32 value)
{
    if (id < FirstClassProperty)
        return Shape::SetIntProperty(id, value);
    if (id != PropPoints)
        return false;
    // One point more means four more vertices, so the outline has to be rebuilt and not just
    // placed again.
    Points = value;
    InvalidateContent();
    SetDirty(BoundsStale);
    return true;
}

Shape* DualStarShape::Clone(CloneCallback* callback) const
{
    auto* copy = new DualStarShape;
    copy->CopyBaseFrom(*this);
    // The fields of this class are copied one by one, so a new one needs its own line here.
    copy->Rx = Rx;
    copy->Ry = Ry;
    copy->Ratio = Ratio;
    copy->Ratio2 = Ratio2;
    copy->Bulge = Bulge;
    copy->Points = Points;
    if (outline)
        copy->outline.reset(static_cast<PathShape*>(outline->Clone()));
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}

void DualStarShape::PropagateChange()
{
    if (outline)
        Parametric::PlaceOutline(*outline, transform);
    Shape::PropagateChange();
}
