#pragma once

#include "CoreGui/document/PathShape.h"

#include <memory>

class CutSetting;

// Pieces shared by the shapes that describe their geometry by a few numbers
// (ellipse, rectangle, polygon, star, dual star) and own a cached outline.
namespace Parametric
{
// Handle length of a quarter circle of radius 1: 4/3 (sqrt 2 - 1).
float QuarterArcHandle();

// Shape::GetPath of these shapes: runs `build` when the owner's outline is
// stale, clears the bit and returns the (possibly new) outline.
template <class Build>
PathShape* CachedOutline(Shape& owner, const std::unique_ptr<PathShape>& outline, Build&& build)
{
    if (owner.TestDirty(Shape::OutlineStale))
    {
        build();
        owner.SetDirty(Shape::OutlineStale, false);
    }
    return outline.get();
}

// Shape::Clone of these shapes, once the class has copied its own fields
// into `copy`: the base state, a clone of the outline, then the callback.
template <class S> Shape* FinishClone(const S& source, S* copy, CloneCallback* callback)
{
    copy->CopyBaseFrom(source);
    if (source.outline)
        copy->outline.reset(static_cast<PathShape*>(source.outline->Clone()));
    if (callback)
        callback->ShapeCloned(copy, &source);
    return copy;
}

// Shape::PropagateChange of these shapes: the outline follows the owner's
// local transform, then the base body runs.
void PropagateChange(Shape& owner, PathShape* outline);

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

// The corners (hw, -hh), (-hw, -hh), (-hw, hh), (hw, hh) joined by four
// lines, each vertex with both handles at (1, 0): the outline of the shapes
// that are a plain box around their origin.
void AppendCornerRing(PathShape& path, float halfWidth, float halfHeight);
// The box of the corners (+-hw, +-hh) mapped by `xf`.
Rect2 CornerBounds(const XForm& xf, float halfWidth, float halfHeight);
// AccumulateBounds of those shapes: the four corners through the world
// transform and `extra`, filtered by the layer.
void AccumulateCorners(const Shape& owner, const XForm& extra, Rect2& box, bool& started,
                       bool includeNonOutput, bool includeNonFrame, float halfWidth, float halfHeight);

// Whether a shape on `layer` contributes to the bounds of AccumulateBounds.
bool LayerAddsBounds(const CutSetting* layer, bool includeNonOutput, bool includeNonFrame);

// Fills the id and the defaults of a class property row (a length >= 0).
void FillPropertyDefaults(qint32 id, PropertyInfo& info);
// Names the rows every class has, "Width" (3) and "Height" (4), in the
// translation context; false for any other id.
bool NameSizeRow(const char* context, qint32 id, PropertyInfo& info);
// Makes `info` the Int row 3 .. 40 of a count (sides, points).
void FillCountRow(const char* context, const char* name, const char* disambiguation, PropertyInfo& info);

// Float properties: base ids go to Shape, 3 and 4 are twice the half sizes,
// any other id is the class's own `field` (null: not a float row).
bool GetSizeProperty(Shape& owner, qint32 id, float halfWidth, float halfHeight, const float* field,
                     float& value);
// Stores as GetSizeProperty reads; after a write, MarkEdited(owner, staleBits).
bool SetSizeProperty(Shape& owner, qint32 id, float value, float& halfWidth, float& halfHeight, float* field,
                     quint8 staleBits = Shape::BoundsStale);
// Int properties of the classes with a count row (id `countId`).
bool GetCountProperty(Shape& owner, qint32 id, qint32 countId, qint32 count, qint32& value);
bool SetCountProperty(Shape& owner, qint32 id, qint32 value, qint32 countId, qint32& count);
// After a property write: the content changed and the boxes in `staleBits`.
void MarkEdited(Shape& owner, quint8 staleBits = Shape::BoundsStale);

// Common start of AccumulateBounds for the shapes that add points of their
// own: false when the layer adds nothing; otherwise `m` is the world
// transform followed by `extra`, and an unstarted box starts at m(start).
bool BeginAccumulate(const Shape& owner, const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                     bool includeNonFrame, const Point2& start, XForm& m);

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
    // Every primitive of the outline: cubics as curves, lines as lines.
    void AddOutlineEdges(const PathShape& outline);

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
