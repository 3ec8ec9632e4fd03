/*
 * Turns the straight lines of a path into integer polygons for the polygon library, mapping,
 * scaling and pinning each point on the way.
 */
#include "CoreGui/document/ClipperContours.h"

#include "CoreGui/document/PathShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

ClipperLib::cInt ToLibraryUnits(float value, double scale)
{
    double r = std::round(double(value) * scale);
    if (!(r == r))
        r = 0.0;
    // The clamp must come before the cast, since converting a double outside the integer's range
    // is undefined.
    r = std::clamp(r, double(std::numeric_limits<qint32>::min()), double(std::numeric_limits<qint32>::max()));
    return ClipperLib::cInt(qint32(r));
}

ClipperLib::Paths LineContours(const PathShape& path, const XForm& world, double scale)
{
    const bool mapped = !world.IsIdentity();
    auto toLibrary = [&](const PathVertex& v)
    {
        const Point2 p = mapped ? world.Map(v.Pos()) : v.Pos();
        return ClipperLib::IntPoint(ToLibraryUnits(p.x, scale), ToLibraryUnits(p.y, scale));
    };

    ClipperLib::Paths contours;
    ClipperLib::Path contour;
    qint32 previousEnd = -1;
    for (const PathPrim& prim : path.prims.list)
    {
        if (prim.IsBezier())
            continue;
        if (contour.empty() || prim.start != previousEnd)
        {
            if (!contour.empty())
                contours.push_back(std::move(contour));
            // A moved-from vector has unspecified contents, so it is emptied before reuse.
            contour.clear();
            contour.push_back(toLibrary(path.Vertex(prim.start)));
        }
        contour.push_back(toLibrary(path.Vertex(prim.end)));
        previousEnd = prim.end;
    }
    if (!contour.empty())
        contours.push_back(std::move(contour));
    return contours;
}
