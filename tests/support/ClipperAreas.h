#pragma once

// Areas of outlines worked out by Clipper (polyclipping) on the flattened
// world outlines, as an independent measure of region geometry.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"

#include <polyclipping/clipper.hpp>

#include <cmath>

namespace ClipperAreas
{
// Clipper works in integers: micrometres.
constexpr double Scale = 1000.0;

// The path's contours, flattened to 0.1 micrometre, in world coordinates.
inline ClipperLib::Paths Flatten(const PathShape* path)
{
    ClipperLib::Paths out;
    ClipperLib::Path current;
    const XForm world = path->GetWorldTransform();
    qint32 previousEnd = -1;
    auto add = [&](const Point2& p)
    {
        current.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(double(p.x) * Scale)),
                                               ClipperLib::cInt(std::llround(double(p.y) * Scale))));
    };
    for (qsizetype k = 0; k < path->PrimCount(); ++k)
    {
        const PathPrim& prim = path->Prim(k);
        if (prim.start != previousEnd)
        {
            if (current.size() > 2)
                out.push_back(current);
            current.clear();
            add(world.Map(path->Vertex(prim.start).Pos()));
        }
        Point2 c[4];
        if (path->GetPrimBezier(k, c))
        {
            CurvePointList points;
            FlattenBezier(world.Map(c[0]), world.Map(c[1]), world.Map(c[2]), world.Map(c[3]), 0.0001f,
                          points);
            for (qsizetype i = 1; i < points.size(); ++i)
                add(points.at(i));
        }
        else
        {
            add(world.Map(path->Vertex(prim.end).Pos()));
        }
        previousEnd = prim.end;
    }
    if (current.size() > 2)
        out.push_back(current);
    return out;
}

// mm^2 of the result of one Clipper operation on two outlines.
inline double Area(ClipperLib::ClipType op, const PathShape* subject, const PathShape* clip)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(Flatten(subject), ClipperLib::ptSubject, true);
    if (clip)
        clipper.AddPaths(Flatten(clip), ClipperLib::ptClip, true);
    ClipperLib::Paths result;
    clipper.Execute(op, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    double area = 0.0;
    for (const ClipperLib::Path& p : result)
        area += ClipperLib::Area(p);
    return std::fabs(area) / (Scale * Scale);
}

inline double Area(const PathShape* path)
{
    return Area(ClipperLib::ctUnion, path, nullptr);
}
} // namespace ClipperAreas
