/*
 * Describes an ellipse by two radii around its local origin and derives the rest from them. The
 * four-curve outline is a cache that GetPath rebuilds when OutlineStale is set, and control bounds
 * and edge snapping read that outline. Ordinary bounds are sampled from the radii instead and
 * never touch it. A radius change therefore has to mark both the outline and the boxes stale,
 * while a move only re-places the outline.
 */
#include "CoreGui/EllipseShape.h"

#include "CoreGui/BezierMath.h"
#include "CoreGui/ParametricShape.h"

#include <QCoreApplication>

#include <cmath>

EllipseShape::EllipseShape() = default;

EllipseShape::~EllipseShape() = default;

// The shape keeps ownership of the returned path. A rebuild empties and refills the same object,
// so the pointer stays the same but its vertices do not.
PathShape* EllipseShape::GetPath()
{
    if (TestDirty(OutlineStale))
    {
        BuildOutline();
        SetDirty(OutlineStale, false);
    }
    return outline.get();
}

void EllipseShape::BuildOutline()
{
    PathShape& path = Parametric::BeginOutline(*this, outline);
    // For Rx 10 and Ry 5 the factor is about 0.5523, so kx is 5.523 and ky 2.761. The vertex at
    // (10, 0) then gets its handles at (10, -2.761) and (10, 2.761).
    const float k = Parametric::QuarterArcHandle();
    const float kx = k * Rx;
    const float ky = k * Ry;
    // Written out per vertex rather than scaled from a circle, so a zero
    // radius needs no division.
    path.verts.Append(PathVertex(Point2(Rx, 0), Point2(Rx, -ky), Point2(Rx, ky), true));
    path.verts.Append(PathVertex(Point2(0, -Ry), Point2(-kx, -Ry), Point2(kx, -Ry), true));
    path.verts.Append(PathVertex(Point2(-Rx, 0), Point2(-Rx, ky), Point2(-Rx, -ky), true));
    path.verts.Append(PathVertex(Point2(0, Ry), Point2(kx, Ry), Point2(-kx, Ry), true));
    // The primitives rely on the vertex order above; the last one joins vertex 3 back to vertex 0
    // and closes the ring.
    for (qint32 i = 0; i < 4; ++i)
        path.prims.Append(PathPrim(PrimType_Bezier, i, (i + 1) % 4));
    Parametric::EndOutline(*this, path);
}

void EllipseShape::IncludeSamples(const XForm& m, Rect2& box) const
{
    // A quarter turn in 128 steps, mirrored into the four quadrants.
    for (int j = 0; j <= 128; ++j)
    {
        // Steps 0 and 128 give 0 and a quarter turn, so the axis ends are sampled directly. Under
        // rotation the true extreme can fall between two samples, and the box is then smaller by a
        // tiny fraction of the radius.
        const float t = float(j * M_PI / 256.0);
        const float x = Rx * std::sin(t);
        const float y = Ry * std::cos(t);
        box.Include(m.Map(Point2(x, y)));
        box.Include(m.Map(Point2(x, -y)));
        box.Include(m.Map(Point2(-x, y)));
        box.Include(m.Map(Point2(-x, -y)));
    }
}

void EllipseShape::UpdateBounds()
{
    const XForm w = GetWorldTransform();
    if (TestDirty(BoundsStale))
    {
        // The centre lies inside the ellipse, so starting the box there cannot enlarge the result.
        bounds = Rect2(w.Map(Point2(0, 0)));
        IncludeSamples(w, bounds);
    }
    if (TestDirty(ControlBoundsStale))
    {
        // Handles come from the outline, so this call may rebuild it first.
        const PathShape* path = GetPath();
        controlBounds = Rect2(w.Map(Point2(0, 0)));
        for (qsizetype i = 0; i < path->VertexCount(); ++i)
        {
            const PathVertex& v = path->Vertex(i);
            controlBounds.Include(w.Map(v.Pos()));
            controlBounds.Include(w.Map(v.OutHandle()));
            controlBounds.Include(w.Map(v.InHandle()));
        }
    }
}

void EllipseShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                    bool includeNonFrame)
{
    if (!Parametric::LayerAddsBounds(layer, includeNonOutput, includeNonFrame))
        return;
    const XForm m = GetWorldTransform() * extra;
    if (!started)
    {
        // The first contributor replaces whatever the box held. Later ones only extend it.
        box = Rect2(m.Map(Point2(0, 0)));
        started = true;
    }
    IncludeSamples(m, box);
}

void EllipseShape::CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask)
{
    Parametric::SnapCollector snap(*this, pt, range, out, mask);
    if (!snap.Active())
        return;
    const XForm& w = snap.World();
    if (snap.Allows(SnapFlag_NoVertex))
    {
        snap.AddPoint(w.Map(Point2(0, -Ry)), SnapKind_Vertex);
        snap.AddPoint(w.Map(Point2(0, Ry)), SnapKind_Vertex);
        snap.AddPoint(w.Map(Point2(-Rx, 0)), SnapKind_Vertex);
        snap.AddPoint(w.Map(Point2(Rx, 0)), SnapKind_Vertex);
    }
    if (snap.Allows(SnapFlag_NoMidpoint))
    {
        // These are the points at 45 degrees of the ellipse parameter, where neighbouring quarter
        // curves have their middles. Radii 10 and 5 give about (7.07, 3.54).
        const float c = std::cos(float(M_PI / 4.0));
        snap.AddPoint(w.Map(Point2(-c * Rx, -c * Ry)), SnapKind_Midpoint);
        snap.AddPoint(w.Map(Point2(-c * Rx, c * Ry)), SnapKind_Midpoint);
        snap.AddPoint(w.Map(Point2(c * Rx, c * Ry)), SnapKind_Midpoint);
        snap.AddPoint(w.Map(Point2(c * Rx, -c * Ry)), SnapKind_Midpoint);
    }
    if (!snap.WantsEdges())
        return;
    const PathShape* path = GetPath();
    for (qsizetype j = 0; j < path->PrimCount(); ++j)
    {
        Point2 curve[4];
        if (!path->GetPrimBezier(j, curve))
            continue;
        // An affine map of the control points maps the whole curve, so the distance search can run
        // directly in world units.
        for (Point2& p : curve)
            p = w.Map(p);
        snap.AddCurveEdge(curve, qint32(j));
    }
}

bool EllipseShape::GetPropertyInfo(qint32 id, PropertyInfo& info) const
{
    if (id < FirstClassProperty)
        return Shape::GetPropertyInfo(id, info);
    Parametric::FillPropertyDefaults(id, info);
    switch (id)
    {
    case PropWidth:
        info.name = QCoreApplication::translate("EllipseShape", "Width");
        return true;
    case PropHeight:
        info.name = QCoreApplication::translate("EllipseShape", "Height");
        return true;
    default:
        return false;
    }
}

bool EllipseShape::GetFloatProperty(qint32 id, float& value)
{
    switch (id)
    {
    case PropWidth:
        value = Rx * 2.0f;
        return true;
    case PropHeight:
        value = Ry * 2.0f;
        return true;
    default:
        return id < FirstClassProperty ? Shape::GetFloatProperty(id, value) : false;
    }
}

bool EllipseShape::SetFloatProperty(qint32 id, float value)
{
    if (id < FirstClassProperty)
        return Shape::SetFloatProperty(id, value);
    // Properties are full sizes while the fields are radii: a width of 30 is stored as 15, and
    // GetFloatProperty doubles it again.
    if (id == PropWidth)
        Rx = value * 0.5f;
    else if (id == PropHeight)
        Ry = value * 0.5f;
    else
        return false;
    InvalidateContent();
    // The control box follows the handles, which move with the radii.
    SetDirty(BoundsStale | ControlBoundsStale);
    return true;
}

Shape* EllipseShape::Clone(CloneCallback* callback) const
{
    auto* copy = new EllipseShape;
    copy->CopyBaseFrom(*this);
    copy->Rx = Rx;
    copy->Ry = Ry;
    // An outline that was never built stays absent in the copy as well.
    if (outline)
        copy->outline.reset(static_cast<PathShape*>(outline->Clone()));
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}

void EllipseShape::PropagateChange()
{
    // The cached outline carries its own transform, so it must follow the shape's here; otherwise
    // GetPath would return it at the old place until the next rebuild.
    if (outline)
        Parametric::PlaceOutline(*outline, transform);
    Shape::PropagateChange();
}
