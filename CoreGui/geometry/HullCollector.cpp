/*
 * Gathers outline points from shape trees and turns them into a convex hull. AddShape flattens a
 * shape and hands the result to AddPoints, which descends through groups and array copies to paths
 * and appends their vertices in world coordinates. ComputeConvexHull sorts a copy of those points
 * and builds two chains between the rightmost and leftmost columns, so more shapes can be added
 * and the hull computed again. The collector's transform is applied to the finished corners, not
 * to the collected points.
 */
#include "CoreGui/geometry/HullCollector.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/geometry/HullInput.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// > 0 when p lies left of the line a -> b, 0 on it.
double IsLeft(const Point2& a, const Point2& b, const Point2& p)
{
    // Widened to double before subtracting, because the sign near zero decides which corners stay.
    // With a (0,0), b (2,0) and p (1,1) the result is 2.
    return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(p.x) - a.x) * (double(b.y) - a.y);
}
} // namespace

int ComparePointsDescending(const Point2& a, const Point2& b)
{
    if (b.x > a.x)
        return 1;
    if (a.x > b.x)
        return -1;
    if (b.y > a.y)
        return 1;
    if (a.y > b.y)
        return -1;
    return 0;
}

void HullCollector::AddShape(Shape* shape, float tolerance)
{
    if (!shape)
        return;
    // The flattened tree is owned here; its positions are copied into the points before it is
    // freed.
    std::unique_ptr<Shape> flat(shape->CollectPaths(tolerance));
    if (flat)
        AddPoints(flat.get());
}

void HullCollector::AddPoints(Shape* shape)
{
    if (!shape)
        return;
    switch (shape->GetType())
    {
    case ShapeType_Path:
    {
        const auto* path = static_cast<const PathShape*>(shape);
        // Flattened trees are in world coordinates already; an array's copies
        // carry their placement in their transforms.
        const XForm world = path->GetWorldTransform();
        if (world.IsIdentity())
        {
            AddVertexPositions(*this, path->verts);
            break;
        }
        for (const PathVertex& v : std::as_const(path->verts.list))
            points.append(world.Map(v.Pos()));
        break;
    }
    case ShapeType_Group:
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            AddPoints(child);
        break;
    case ShapeType_VirtualArray:
        for (Shape* copy : static_cast<ArrayShape*>(shape)->BuildCopies())
        {
            AddPoints(copy);
            // The copies belong to this loop, so each is freed once its points are taken.
            delete copy;
        }
        break;
    default:
        qDebug() << "Convex hull found a non-group / non-path shape";
        break;
    }
}

// Andrew's monotone chain over the points sorted by decreasing x, then y.
void ComputeConvexHull(HullCollector& collector)
{
    QList<Point2>& hull = collector.hull;
    hull.clear();
    QList<Point2> p = collector.points;
    // A point that is not finite has no place in the order.
    p.removeIf([](const Point2& q) { return !std::isfinite(q.x) || !std::isfinite(q.y); });
    const qsizetype n = p.size();
    if (n == 0)
        return;
    std::sort(p.begin(), p.end(),
              [](const Point2& a, const Point2& b) { return ComparePointsDescending(a, b) < 0; });

    const qsizetype minmin = 0;
    qsizetype minmax = 1;
    while (minmax < n && p[minmax].x == p[0].x)
        ++minmax;
    --minmax;

    // With one x for all points the hull is top, bottom, top, or a lone point twice.
    if (minmax == n - 1)
    {
        hull.append(p[minmin]);
        if (p[minmax].y != p[minmin].y)
            hull.append(p[minmax]);
        hull.append(p[minmin]);
    }
    else
    {
        const qsizetype maxmax = n - 1;
        qsizetype maxmin = n - 2;
        while (maxmin >= 0 && p[maxmin].x == p[n - 1].x)
            --maxmin;
        ++maxmin;

        hull.append(p[minmin]);
        for (qsizetype i = minmax + 1; i <= maxmin; ++i)
        {
            // Skips points on or below the line joining the two top corners; maxmin itself is
            // exempt because it must end the chain. For (2,2), (1,1), (0,0) the middle point gives
            // 0 and drops out.
            if (i < maxmin && IsLeft(p[minmin], p[maxmin], p[i]) >= 0)
                continue;
            while (hull.size() >= 2 && IsLeft(hull[hull.size() - 2], hull.last(), p[i]) <= 0)
                hull.removeLast();
            hull.append(p[i]);
        }

        if (maxmax != maxmin)
            hull.append(p[maxmax]);
        // Corners up to here are final: the lower chain may pop only what it added.
        const qsizetype floor = hull.size();
        for (qsizetype i = maxmin - 1; i >= minmax; --i)
        {
            if (i > minmax && IsLeft(p[maxmax], p[minmax], p[i]) >= 0)
                continue;
            while (hull.size() > floor && IsLeft(hull[hull.size() - 2], hull.last(), p[i]) <= 0)
                hull.removeLast();
            hull.append(p[i]);
        }
        // A single rightmost point has already been appended by the loop, which closes the ring.
        if (minmax != minmin)
            hull.append(p[minmin]);
    }

    for (Point2& corner : hull)
        corner = collector.transform.Map(corner);
}
