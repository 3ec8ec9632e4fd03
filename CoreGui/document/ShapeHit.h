#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QList>
#include <QtGlobal>

class Shape;

// What a snap candidate or a canvas snap stands for. Shapes offer 1 to 7;
// the canvas's snapping adds the rest.
enum SnapKind : qint32
{
    SnapKind_None = 0,
    SnapKind_Center = 1,
    SnapKind_Vertex = 2,   // corner, outline vertex, ellipse quadrant point
    SnapKind_Handle1 = 4,  // first handle of a cubic; index = its start vertex
    SnapKind_Handle2 = 5,  // second handle of a cubic; index = its end vertex
    SnapKind_Edge = 6,     // nearest point on an edge
    SnapKind_Midpoint = 7, // edge midpoint, ellipse 45-degree point
    SnapKind_Intersection = 8, // crossing of two segments
    SnapKind_Grid = 9,
    SnapKind_BoxY = 10,  // selection box aligned in y only
    SnapKind_BoxX = 11,  // selection box aligned in x only
    SnapKind_BoxXY = 12, // selection box aligned in both
};

// Bits of the snap mask; a set bit suppresses. Other bits of the same word
// belong to the calling tool.
enum SnapFlags : qint32
{
    SnapFlag_NoCenter = 0x0002,
    SnapFlag_NoVertex = 0x0004,
    SnapFlag_NoHandle = 0x0008,
    SnapFlag_SkipOwnOutHandle = 0x0010, // the excluded node's outgoing handle
    SnapFlag_SkipOwnInHandle = 0x0020,  // the excluded node's incoming handle
    SnapFlag_NoEdge = 0x0040,
    SnapFlag_NoMidpoint = 0x0080,
    SnapFlag_NoGrid = 0x0200,
    SnapFlag_NoGroups = 0x2000,   // do not descend into groups
    SnapFlag_SkipLocked = 0x4000, // locked shapes offer nothing
    // Segment points of the segments meeting at the excluded node.
    SnapFlag_SkipAdjacentSegments = 0x8000,
    SnapFlag_IgnoreAlt = 0x40000000, // Alt does not widen the radii
};

// One snap point offered to the canvas, in world coordinates.
struct SnapCandidate
{
    Point2 pos;
    qint32 kind = 0;        // a SnapKind
    qint32 index = -1;      // primitive or vertex index, -1 when none applies
    Shape* shape = nullptr; // not owned
    float value = 1e26f;
};

using SnapList = QList<SnapCandidate>;

// Optional output of Shape::HitTest: the path whose outline was hit.
struct HitDetails
{
    Shape* shape = nullptr; // not owned
};
