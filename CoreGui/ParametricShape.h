#pragma once

#include "CoreGui/PathShape.h"

#include <memory>

class CutSetting;

// Pieces shared by the shapes that describe their geometry by a few numbers
// (ellipse, rectangle, polygon, star, dual star) and own a cached outline.
namespace Parametric
{
// Handle length of a quarter circle of radius 1: 4/3 (sqrt 2 - 1).
float QuarterArcHandle();

// Creates the outline on first use (with the owner's local transform and
// layer) and empties it for a rebuild.
PathShape& BeginOutline(Shape& owner, std::unique_ptr<PathShape>& outline);
// Hands the owner's cut order and power scale to the rebuilt outline.
void EndOutline(const Shape& owner, PathShape& outline);
// Brings the owner's boxes up to date and gives the outline the owner's
// bounds (for shapes whose bounds come from their parameters).
void ShareBoundsWithOutline(Shape& owner, PathShape& outline);

// Gives the outline a transform and marks its geometry caches stale. Unlike
// Shape::SetTransform it leaves the tab marks alone: moving the cached
// outline around is not an edit.
void PlaceOutline(PathShape& outline, const XForm& xf);
// Places the outline at `xf` and recomputes its boxes there.
void RefreshOutlineBounds(PathShape& outline, const XForm& xf);

// Whether a shape on `layer` contributes to the bounds of AccumulateBounds.
bool LayerAddsBounds(const CutSetting* layer, bool includeNonOutput, bool includeNonFrame);

// Fills the id and the defaults of a class property row (a length >= 0).
void FillPropertyDefaults(qint32 id, PropertyInfo& info);

// Collects the snap candidates of one shape. The constructor runs the
// common prologue (locked shapes, box test); when it leaves the collector
// inactive the shape offers nothing.
class SnapCollector
{
public:
    SnapCollector(Shape& shape, const Point2& pt, float range, SnapList& out, qint32 mask);

    bool Active() const { return active; }
    bool Allows(qint32 flag) const { return (mask & flag) == 0; }
    const XForm& World() const { return world; }
    // Edge candidates follow only when no vertex or midpoint was offered.
    bool WantsEdges() const { return active && !pointAdded && Allows(SnapFlag_NoEdge); }

    // A point candidate (world position) when strictly within the range.
    void AddPoint(const Point2& pos, SnapKind kind);
    // Nearest point on the segment a-b (world), treated as a straight line.
    void AddLineEdge(const Point2& a, const Point2& b, qint32 index);
    // Nearest point on a cubic (world control points).
    void AddCurveEdge(const Point2* curve, qint32 index);

private:
    Shape& shape;
    Point2 pt;
    float range;
    SnapList& out;
    qint32 mask;
    XForm world;
    bool active = false;
    bool pointAdded = false;
};

// Snap body of the shapes whose outline is a ring of straight corners
// (polygon, star, dual star): vertices, chord midpoints, then chord edges.
void CollectCornerSnapPoints(Shape& shape, PathShape* outline, const Point2& pt, float range, SnapList& out,
                             qint32 mask);
} // namespace Parametric
