/*
 * Builds star outlines as closed rings of straight lines or Bézier curves and gives two shape
 * classes their bounds, snapping, properties and cloning. The classes are thin: they differ mainly
 * in the ratio pattern they hand to BuildStarRing, while shared helpers and templates do the work.
 * The outline is derived from the radii, ratios, point count and bulge, and is reached through
 * GetPath. It gets placed at different transforms, so the bounds helpers place it again before
 * reading it.
 */
#include "CoreGui/document/StarShape.h"

#include "CoreGui/document/ParametricShape.h"

#include <QCoreApplication>

#include <cmath>
#include <type_traits>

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
    const float step = 6.2831855f / float(count);
    QList<Point2> pts;
    pts.reserve(count);
    for (qint32 i = 0; i < count; ++i)
    {
        // With 10 ring points the step is 36 degrees: point 0 lands at (0, -ry) and point 1 at
        // (0.588 * rx * s, -0.809 * ry * s), where s is its ratio.
        const float t = float(i) * step;
        const float s = ratios[i % period];
        pts.append(Point2(rx * s * std::sin(t), -ry * s * std::cos(t)));
    }
    const Point2 unit(1, 0);
    for (const Point2& p : pts)
        path.verts.Append(bulge == 0.0f ? PathVertex(p, unit, unit) : PathVertex(p));
    const qint32 type = bulge == 0.0f ? PrimType_Line : PrimType_Bezier;
    for (qint32 i = 0; i < count; ++i)
        path.prims.Append(PathPrim(type, i, (i + 1) % count));
    if (bulge == 0.0f)
        return;
    // (v.y, -v.x) is at right angles to the radius. At point 0, (0, -ry), it normalizes to (-1,
    // 0), so the out handle, got by subtracting, points to +x, the way the ring runs. The handle
    // length is bulge times half the distance to the next tip: four full-size tips at radius 10
    // are 14.14 apart, and bulge 0.5 gives 3.54.
    for (qint32 i = 0; i < count; i += 2)
    {
        PathVertex& v = path.verts[i];
        const Point2 u = Point2(v.y, -v.x).Normalized();
        const float d = (pts[(i + 2) % count] - pts[i]).Length();
        const Point2 h = u * (bulge * 0.5f * d);
        v.SetOutHandle(v.Pos() - h);
        v.SetInHandle(v.Pos() + h);
    }
    // Runs after the tips are done, because each valley reads the handles of both neighbours. The
    // count must be even: then i + 1 wraps from the last valley to tip 0 and every valley lies
    // between two tips. Each handle ends 0.33 of the way to the neighbour's handle end.
    for (qint32 i = 1; i < count; i += 2)
    {
        const Point2 nextIn = path.verts[(i + 1) % count].InHandle();
        const Point2 prevOut = path.verts[i - 1].OutHandle();
        PathVertex& v = path.verts[i];
        const Point2 p = v.Pos();
        v.SetOutHandle(p + (nextIn - p) * 0.33f);
        v.SetInHandle(p + (prevOut - p) * 0.33f);
    }
}

// Outline builder of both stars; their boxes come from the outline, placed
// at the owner's local transform.
void BuildStarOutline(Shape& owner, std::unique_ptr<PathShape>& outline, float rx, float ry, qint32 count,
                      const float* ratios, int period, float bulge)
{
    PathShape& path = Parametric::BeginOutline(owner, outline);
    BuildStarRing(path, rx, ry, count, ratios, period, bulge);
    Parametric::EndOutline(owner, path);
    Parametric::RefreshOutlineBounds(path, owner.transform);
}

// Property rows of both stars, up to `lastId` (the dual star adds Ratio2).
bool StarPropertyInfo(const Shape& owner, const char* context, qint32 lastId, qint32 id, PropertyInfo& info)
{
    // Qualified, so it calls the base version directly; a virtual call would come back to the
    // star's override and recurse without end.
    if (id < Shape::FirstClassProperty)
        return owner.Shape::GetPropertyInfo(id, info);
    Parametric::FillPropertyDefaults(id, info);
    if (id > lastId)
        return false;
    if (Parametric::NameSizeRow(context, id, info))
        return true;
    if (id == StarShape::PropPoints)
    {
        Parametric::FillCountRow(context, "Points", "Number of points", info);
        return true;
    }
    // The ids of StarShape serve both classes, so DualStarShape has to keep the same numbers for
    // these rows. The last branch is for Ratio2; a plain star passes PropRatio as `lastId`, which
    // refuses later ids above.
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
    return true;
}

// The float field behind a star row other than width and height, or null.
template <class S> float* StarField(S& star, qint32 id)
{
    if (id == StarShape::PropBulge)
        return &star.Bulge;
    if (id == StarShape::PropRatio)
        return &star.Ratio;
    // The Ratio2 access has to be discarded at compile time for StarShape; a plain if would still
    // need the member to exist there.
    if constexpr (std::is_same_v<S, DualStarShape>)
    {
        if (id == DualStarShape::PropRatio2)
            return &star.Ratio2;
    }
    return nullptr;
}

template <class S> bool GetStarFloat(S& star, qint32 id, float& value)
{
    return Parametric::GetSizeProperty(star, id, star.Rx, star.Ry, StarField(star, id), value);
}

template <class S> bool SetStarFloat(S& star, qint32 id, float value)
{
    return Parametric::SetSizeProperty(star, id, value, star.Rx, star.Ry, StarField(star, id));
}

// Copies the parameters but not the outline, so the copy does not share its path with the source.
// A new parameter must be added here, or clones silently keep its default.
template <class S> Shape* CloneStar(const S& source, CloneCallback* callback)
{
    auto* copy = new S;
    copy->Rx = source.Rx;
    copy->Ry = source.Ry;
    copy->Ratio = source.Ratio;
    if constexpr (std::is_same_v<S, DualStarShape>)
        copy->Ratio2 = source.Ratio2;
    copy->Bulge = source.Bulge;
    copy->Points = source.Points;
    return Parametric::FinishClone(source, copy, callback);
}

// Bounds through the outline, placed at the owner's world transform.
void StarBounds(Shape& owner, PathShape& path)
{
    // Building the outline measures it at the local transform, so the bounds are taken again at
    // the world transform before they go to the owner.
    Parametric::RefreshOutlineBounds(path, owner.GetWorldTransform());
    owner.bounds = path.bounds;
    owner.controlBounds = path.controlBounds;
}

void StarAccumulateBounds(Shape& owner, PathShape& path, const XForm& extra, Rect2& box, bool& started,
                          bool includeNonOutput, bool includeNonFrame)
{
    if (!Parametric::LayerAddsBounds(owner.layer, includeNonOutput, includeNonFrame))
        return;
    Parametric::PlaceOutline(path, owner.GetWorldTransform());
    PathShape::AddOutlineToBounds(&path, owner.layer, extra, box, started, includeNonOutput, includeNonFrame);
}
} // namespace

// --- StarShape ---

StarShape::StarShape() = default;

StarShape::~StarShape() = default;

PathShape* StarShape::GetPath()
{
    return Parametric::CachedOutline(*this, outline, [this] { BuildOutline(); });
}

void StarShape::BuildOutline()
{
    const float ratios[2] = {1.0f, Ratio};
    BuildStarOutline(*this, outline, Rx, Ry, Points * 2, ratios, 2, Bulge);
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
    return StarPropertyInfo(*this, "StarShape", PropRatio, id, info);
}

bool StarShape::GetFloatProperty(qint32 id, float& value)
{
    return GetStarFloat(*this, id, value);
}

bool StarShape::GetIntProperty(qint32 id, qint32& value)
{
    return Parametric::GetCountProperty(*this, id, PropPoints, Points, value);
}

bool StarShape::SetFloatProperty(qint32 id, float value)
{
    return SetStarFloat(*this, id, value);
}

bool StarShape::SetIntProperty(qint32 id, qint32 value)
{
    return Parametric::SetCountProperty(*this, id, value, PropPoints, Points);
}

Shape* StarShape::Clone(CloneCallback* callback) const
{
    return CloneStar(*this, callback);
}

void StarShape::PropagateChange()
{
    Parametric::PropagateChange(*this, outline.get());
}

// --- DualStarShape ---

DualStarShape::DualStarShape() = default;

DualStarShape::~DualStarShape() = default;

PathShape* DualStarShape::GetPath()
{
    return Parametric::CachedOutline(*this, outline, [this] { BuildOutline(); });
}

void DualStarShape::BuildOutline()
{
    // The pattern is full tip, valley, Ratio2 tip, valley, so the two tip sizes alternate and both
    // fall on even places, which BuildStarRing treats as tips. Points 5 gives 20 ring points 18
    // degrees apart, with a full tip every 72 degrees; the count is a multiple of 4, so the
    // pattern closes without a break.
    const float ratios[4] = {1.0f, Ratio, Ratio2, Ratio};
    BuildStarOutline(*this, outline, Rx, Ry, Points * 4, ratios, 4, Bulge);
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
    return StarPropertyInfo(*this, "DualStarShape", PropRatio2, id, info);
}

bool DualStarShape::GetFloatProperty(qint32 id, float& value)
{
    return GetStarFloat(*this, id, value);
}

bool DualStarShape::GetIntProperty(qint32 id, qint32& value)
{
    return Parametric::GetCountProperty(*this, id, PropPoints, Points, value);
}

bool DualStarShape::SetFloatProperty(qint32 id, float value)
{
    return SetStarFloat(*this, id, value);
}

bool DualStarShape::SetIntProperty(qint32 id, qint32 value)
{
    return Parametric::SetCountProperty(*this, id, value, PropPoints, Points);
}

Shape* DualStarShape::Clone(CloneCallback* callback) const
{
    return CloneStar(*this, callback);
}

void DualStarShape::PropagateChange()
{
    // The pointer is null until an outline has been built; passing it instead of calling GetPath
    // means a change does not force a build here.
    Parametric::PropagateChange(*this, outline.get());
}
