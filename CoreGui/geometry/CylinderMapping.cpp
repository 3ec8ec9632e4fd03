/*
 * Corrects paths for marking on a cylinder by projecting design points from the curved surface to
 * the flat plane at its top, along the beam from the lens. ComputeLimits has to run first, since
 * the mapping measures positions from the centre it stores; CheckFits and ApplyToPaths both call
 * it when the list is not empty. ApplyToPaths then subdivides the paths and moves their vertices
 * one by one through MapPoint.
 */
#include "CoreGui/geometry/CylinderMapping.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/geometry/PositionMap.h"

#include <QDebug>

#include <cmath>

namespace
{
constexpr double kRadToDeg = 57.29578;
constexpr double kDegToRad = 0.017453292;

// Where the line through a and b crosses the horizontal line y = level;
// false when it runs parallel to it.
bool CrossingAt(double level, double ax, double ay, double bx, double by, double& x)
{
    if (ay == by)
        return false;
    const double t = (level - ay) / (by - ay);
    x = ax + t * (bx - ax);
    return true;
}
} // namespace

// Members are initialised in the order of their declaration, so radius has to stay declared before
// circumference and reach, which read it.
CylinderMapping::CylinderMapping(bool isGalvo, qint32 wrapAxis, float diameter, bool isConvex,
                                 float focusDistance, float field)
    : galvo(isGalvo), axis(wrapAxis), radius(diameter * 0.5f), focus(focusDistance),
      circumference(radius * 6.2831855f), convex(isConvex), centreOffset(isGalvo ? field * 0.5f : 0.0f),
      reach(radius + focusDistance), fieldSize(field)
{
}

void CylinderMapping::ComputeLimits(const QList<Shape*>& shapes)
{
    const Rect2 box = GetShapeListBounds(shapes);
    centreX = box.x + box.width * 0.5f;
    centreY = box.y + box.height * 0.5f;

    const double m = axis == 1 ? centreY : centreX;
    const double vx = double(centreOffset) - m;
    const double vy = -double(reach);
    const double dist = std::hypot(vx, vy);
    const double R = radius;
    // The two tangents from the lens to the cylinder's cross-section.
    const double alpha = std::asin(R / dist);
    const double theta = std::atan2(vy, vx);
    // With radius 10, focus 10 and the lens over the centre, dist is 20 and alpha 30 degrees; low
    // and high come out at -60 and 60 degrees, and each limit is 60 / 360 of the circumference,
    // about 10.47.
    const double low = std::atan(std::sin(theta - alpha) * R / (-std::cos(theta - alpha) * R));
    const double high = std::atan(-std::sin(theta + alpha) * R / (std::cos(theta + alpha) * R));
    limitLow = float(std::fabs(low * kRadToDeg / 360.0 * double(circumference)));
    limitHigh = float(std::fabs(high * kRadToDeg / 360.0 * double(circumference)));
    rangeLow = float(m - double(limitLow));
    rangeHigh = float(m + double(limitHigh));
    const float lowEdge = axis == 1 ? box.y : box.x;
    const float highEdge = axis == 1 ? box.Top() : box.Right();
    // A design that just touches the end of the interval still fits.
    outOfRange = rangeLow > lowEdge || highEdge > rangeHigh;
}

Point2 CylinderMapping::MapPoint(const Point2& p) const
{
    const double a = axis == 0 ? p.x : p.y;
    const double b = axis == 0 ? p.y : p.x;
    const double ca = axis == 0 ? centreX : centreY;
    const double cb = axis == 0 ? centreY : centreX;
    const double R = radius;
    const double H = reach;
    const double theta = (a - ca) / double(circumference) * 360.0 * kDegToRad;
    const double sx = R * std::sin(theta);
    // Both forms give R at theta 0 and so touch the plane there; to the sides the convex surface
    // falls away and the concave one rises.
    const double sy = convex ? R * std::cos(theta) : 2.0 * R - R * std::cos(theta);

    // Seen from the lens, the surface point lies on the tangent plane at
    // the top of the cylinder where the beam through it crosses that plane.
    double u = 0.0;
    // With radius 10, reach 20 and the lens over the centre, a convex point 10.47 out has theta 60
    // degrees, sx 8.66 and sy 5, and its beam crosses the plane at u = 5.77.
    if (!CrossingAt(R, sx, sy, double(centreOffset) - ca, H, u))
    {
        qDebug() << "No X int: " << p;
        return p;
    }
    double v = 0.0;
    if (!CrossingAt(R, b - cb, sy, double(centreOffset) - cb, H, v))
    {
        qDebug() << "No y int: " << p;
        return p;
    }
    return axis == 0 ? Point2(float(double(centreX) + u), float(double(centreY) + v))
                     : Point2(float(double(centreX) + v), float(double(centreY) + u));
}

void CylinderMapping::PreparePath(PathShape& path) const
{
    PositionMap map;
    map.axis = axis;
    map.period = circumference;
    map.centre = axis == 0 ? centreX : centreY;
    map.baseStep = factor;
    map.SubdivideLines(path);
}

namespace CylinderCorrection
{
bool CheckFits(CylinderMapping& mapping, const QList<Shape*>& shapes, float& low, float& high)
{
    if (shapes.isEmpty())
        return true;
    mapping.ComputeLimits(shapes);
    if (!mapping.outOfRange)
        return true;
    low = mapping.rangeLow;
    high = mapping.rangeHigh;
    return false;
}

} // namespace CylinderCorrection

void PositionMap::ApplyToPaths(CylinderMapping& mapping, const QList<Shape*>& shapes)
{
    if (shapes.isEmpty())
        return;
    // Runs once for the whole list, before a vertex moves, so that the paths share one centre.
    mapping.ComputeLimits(shapes);
    for (Shape* shape : shapes)
    {
        if (!shape || shape->GetType() != ShapeType_Path)
            continue;
        auto* path = static_cast<PathShape*>(shape);
        // MapPoint moves vertices alone, so a long straight segment would stay straight without
        // the cuts; the copy below must come after them to hold the new vertices.
        mapping.PreparePath(*path);
        QList<PathVertex> moved = path->verts.list;
        for (PathVertex& v : moved)
            v.SetPos(mapping.MapPoint(v.Pos()));
        path->verts.Assign(moved);
        path->verts.DetachFromPool();
        path->InvalidateContent();
        path->InvalidateGeometry();
    }
}
