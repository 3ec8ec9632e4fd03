/*
 * Describes an ellipse centred on its local origin by its two radii. The outline is a ring of four
 * Bezier quarters, built on demand and used for the control box and for snapping to edges. The
 * plain bounds do not use it: they come from points sampled on the true ellipse. Work shared with
 * other shapes, such as caching, property access and cloning, goes through the Parametric helpers.
 */
#include "CoreGui/document/EllipseShape.h"

#include "CoreGui/document/ParametricShape.h"

#include <cmath>

EllipseShape::EllipseShape() = default;

EllipseShape::~EllipseShape() = default;

PathShape* EllipseShape::GetPath()
{
    return Parametric::CachedOutline(*this, outline, [this] { BuildOutline(); });
}

void EllipseShape::BuildOutline()
{
    PathShape& path = Parametric::BeginOutline(*this, outline);
    const float k = Parametric::QuarterArcHandle();
    const float kx = k * Rx;
    const float ky = k * Ry;
    // Written out per vertex rather than scaled from a circle, so a zero
    // radius needs no division.
    path.verts.Append(PathVertex(Point2(Rx, 0), Point2(Rx, -ky), Point2(Rx, ky), true));
    // In each vertex the second point leans towards the next vertex and the third towards the
    // previous one. The order of the vertices and of these handles has to change together, or the
    // curves would loop.
    path.verts.Append(PathVertex(Point2(0, -Ry), Point2(-kx, -Ry), Point2(kx, -Ry), true));
    path.verts.Append(PathVertex(Point2(-Rx, 0), Point2(-Rx, ky), Point2(-Rx, -ky), true));
    path.verts.Append(PathVertex(Point2(0, Ry), Point2(kx, Ry), Point2(-kx, Ry), true));
    // The modulo joins vertex 3 back to vertex 0, which closes the ring.
    for (qint32 i = 0; i < 4; ++i)
        path.prims.Append(PathPrim(PrimType_Bezier, i, (i + 1) % 4));
    Parametric::EndOutline(*this, path);
}

// Samples are used because under rotation or shear the extremes of the box no longer fall on the
// ellipse's axes.
void EllipseShape::IncludeSamples(const XForm& m, Rect2& box) const
{
    // A quarter turn in 128 steps, mirrored into the four quadrants.
    for (int j = 0; j <= 128; ++j)
    {
        // j = 0 gives the points (0, ±Ry) and j = 128 gives a quarter turn, (±Rx, 0). The loop
        // therefore has to include 128, or an unrotated box would fall short in x.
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
        // The centre lies inside the ellipse, so starting the box there never widens it.
        bounds = Rect2(w.Map(Point2(0, 0)));
        IncludeSamples(w, bounds);
    }
    // Each box has its own flag, so the outline is requested only when the control box is stale.
    // Handles count here, which can make this box larger than the plain bounds under rotation.
    if (TestDirty(ControlBoundsStale))
    {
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
    XForm m;
    // m is used only when BeginAccumulate returns true.
    if (Parametric::BeginAccumulate(*this, extra, box, started, includeNonOutput, includeNonFrame,
                                    Point2(0, 0), m))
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
        // Sine and cosine are equal at 45 degrees, so one factor of about 0.7071 serves both axes:
        // radii 10 and 4 give (7.07, 2.83), halfway through the quarter in angle parameter.
        const float c = std::cos(float(M_PI / 4.0));
        snap.AddPoint(w.Map(Point2(-c * Rx, -c * Ry)), SnapKind_Midpoint);
        snap.AddPoint(w.Map(Point2(-c * Rx, c * Ry)), SnapKind_Midpoint);
        snap.AddPoint(w.Map(Point2(c * Rx, c * Ry)), SnapKind_Midpoint);
        snap.AddPoint(w.Map(Point2(c * Rx, -c * Ry)), SnapKind_Midpoint);
    }
    // The four quarter curves.
    if (snap.WantsEdges())
        snap.AddOutlineEdges(*GetPath());
}

bool EllipseShape::GetPropertyInfo(qint32 id, PropertyInfo& info) const
{
    if (id < FirstClassProperty)
        return Shape::GetPropertyInfo(id, info);
    Parametric::FillPropertyDefaults(id, info);
    return Parametric::NameSizeRow("EllipseShape", id, info);
}

bool EllipseShape::GetFloatProperty(qint32 id, float& value)
{
    return Parametric::GetSizeProperty(*this, id, Rx, Ry, nullptr, value);
}

bool EllipseShape::SetFloatProperty(qint32 id, float value)
{
    // The control box follows the handles, which move with the radii.
    return Parametric::SetSizeProperty(*this, id, value, Rx, Ry, nullptr, BoundsStale | ControlBoundsStale);
}

Shape* EllipseShape::Clone(CloneCallback* callback) const
{
    auto* copy = new EllipseShape;
    copy->Rx = Rx;
    copy->Ry = Ry;
    return Parametric::FinishClone(*this, copy, callback);
}

void EllipseShape::PropagateChange()
{
    // The pointer is null as long as no outline has been built.
    Parametric::PropagateChange(*this, outline.get());
}
