#pragma once

#include "CoreGui/document/PathShape.h"

// Writing scan paths, the form in which fills and images reach the drivers:
// both handle x values of a vertex hold the power factor of its segment
// (1.0 = the layer's power), handle y values 0; a burning segment is two
// vertices joined by a line; a line from a vertex to itself is a point the
// head travels to with the laser off (an overscan point) or a dot; the
// smooth flag marks the first vertex of a scan line.
namespace ScanPathWriter
{
inline qint32 AddVertex(PathShape& path, const Point2& p, float power, bool lineStart)
{
    path.verts.Append(PathVertex(p, Point2(power, 0.0f), Point2(power, 0.0f), lineStart));
    return qint32(path.verts.Count() - 1);
}

// One vertex with a primitive from it to itself.
inline void AddPoint(PathShape& path, const Point2& p, float power, bool lineStart)
{
    const qint32 v = AddVertex(path, p, power, lineStart);
    path.prims.Append(PathPrim(PrimType_Line, v, v));
}

// Two new vertices joined by a line.
inline void AddSegment(PathShape& path, const Point2& a, const Point2& b, float power, bool lineStart)
{
    const qint32 v0 = AddVertex(path, a, power, lineStart);
    const qint32 v1 = AddVertex(path, b, power, false);
    path.prims.Append(PathPrim(PrimType_Line, v0, v1));
}

// A line from the path's last vertex to a new one.
inline void ContinueTo(PathShape& path, const Point2& p, float power)
{
    const qint32 from = qint32(path.verts.Count() - 1);
    const qint32 v = AddVertex(path, p, power, false);
    path.prims.Append(PathPrim(PrimType_Line, from, v));
}

// Finishes the geometry caches after the lists were written directly.
inline void Finish(PathShape& path)
{
    path.InvalidateContent();
    path.InvalidateGeometry();
}
} // namespace ScanPathWriter
