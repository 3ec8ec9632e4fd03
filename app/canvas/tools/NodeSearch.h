#pragma once

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/foundation/Point2.h"

class Shape;

// Which part of a vertex a node selection means; bit 0 set is the vertex.
enum NodePart
{
    NodePart_OutHandle = 2,
    NodePart_InHandle = 4,
    NodePart_Vertex = 7,
};

// One picked node: a vertex (or one of its handles) of a shape's outline,
// with the vertex as it was when picked (local coordinates).
struct SelectedNode
{
    int index = -1;
    int part = NodePart_Vertex;
    Shape* shape = nullptr; // not owned
    PathVertex snapshot;

    // The same node: index and shape equal, whatever the part.
    bool SameNode(const SelectedNode& other) const { return index == other.index && shape == other.shape; }
    bool IsVertex() const { return (part & 1) != 0; }
};

// The nearest segment found so far: primitive index and parameter on it.
struct SegmentHit
{
    int prim = -1;
    float t = 0.0f;
    Shape* shape = nullptr; // null: nothing found
};

// Searches under the pointer, in world millimetres. Tolerances are pixels
// (0 or less: NodeMarkSize), converted with MmPerPixel; a candidate must be
// strictly nearer to replace one found before, so the first searched keeps
// a tie.

// A primitive of the shape's outline nearer than `maxDistance`; the hit and
// the distance are then updated.
bool ShapeNearestSegment(const Point2& pt, Shape* shape, SegmentHit& hit, float& maxDistance);
// The nearest segment of any visible leaf shape of the document; its
// distance, or 1e26 when none lies within the tolerance.
float FindNearestSegment(const Point2& pt, SegmentHit& hit, float tolerancePx, bool skipLocked);
// The same among the selected shapes; group members after the others.
float FindNearestSelectedOutline(const Point2& pt, SegmentHit& hit, float tolerancePx, bool pathsOnly,
                                 bool enterGroups);
// A vertex or curve handle of the shape nearer than sqrt(bestSquared).
bool FindNearestNodeOfShape(const Point2& pt, Shape* shape, SelectedNode& node, float& bestSquared);
// The nearest node among the selected paths (and rectangles, polygons and
// stars when asked); its distance, or 1e26 when none lies within reach.
float FindNearestNode(const Point2& pt, SelectedNode& node, float tolerancePx, bool includeOtherKinds);
