#pragma once

// Paths written as text for the path tests: building them, and writing their
// lists back for comparisons.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/Point2.h"

#include <algorithm>
#include <cmath>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Vertices: "x,y" (handles on the point) or "x,y/outx,outy/inx,iny".
inline QList<PathVertex> ParseVerts(const QString& text)
{
    QList<PathVertex> verts;
    for (const QString& item : text.split(' ', Qt::SkipEmptyParts))
    {
        const QStringList parts = item.split('/');
        auto point = [&](int i)
        {
            const QStringList xy = parts[i].split(',');
            return Point2(xy[0].toFloat(), xy[1].toFloat());
        };
        if (parts.size() == 3)
            verts.append(PathVertex(point(0), point(1), point(2)));
        else
            verts.append(PathVertex(point(0)));
    }
    return verts;
}

// Primitives: "L0-1" (line) or "C1-2" (cubic).
inline QList<PathPrim> ParsePrims(const QString& text)
{
    QList<PathPrim> prims;
    for (const QString& item : text.split(' ', Qt::SkipEmptyParts))
    {
        const QStringList ends = item.mid(1).split('-');
        prims.append(
            PathPrim(item[0] == 'C' ? PrimType_Bezier : PrimType_Line, ends[0].toInt(), ends[1].toInt()));
    }
    return prims;
}

// The forms ParsePrims and ParseVerts read.
inline QString FormatPrims(const QList<PathPrim>& prims)
{
    QStringList items;
    for (const PathPrim& p : prims)
        items.append(QStringLiteral("%1%2-%3").arg(p.IsBezier() ? 'C' : 'L').arg(p.start).arg(p.end));
    return items.join(' ');
}

inline QString FormatVerts(const QList<PathVertex>& verts)
{
    QStringList items;
    for (const PathVertex& v : verts)
    {
        if (v.OutHandle() == v.Pos() && v.InHandle() == v.Pos())
            items.append(QStringLiteral("%1,%2").arg(v.x).arg(v.y));
        else
            items.append(QStringLiteral("%1,%2/%3,%4/%5,%6")
                             .arg(v.x)
                             .arg(v.y)
                             .arg(v.outX)
                             .arg(v.outY)
                             .arg(v.inX)
                             .arg(v.inY));
    }
    return items.join(' ');
}

inline std::unique_ptr<PathShape> MakePath(const QString& verts, const QString& prims)
{
    auto path = std::make_unique<PathShape>();
    path->verts.list = ParseVerts(verts);
    path->prims.list = ParsePrims(prims);
    return path;
}

class CutSetting;

// A polyline through the points, closed back to the first when asked; the
// caller owns it.
inline PathShape* MakePolyline(const QList<Point2>& points, bool closed, CutSetting* layer = nullptr)
{
    auto* path = new PathShape;
    path->layer = layer;
    for (const Point2& p : points)
        path->verts.Append(PathVertex(p));
    for (qint32 i = 1; i < qint32(points.size()); ++i)
        path->prims.Append(PathPrim(PrimType_Line, i - 1, i));
    if (closed && points.size() > 1)
        path->prims.Append(PathPrim(PrimType_Line, qint32(points.size()) - 1, 0));
    return path;
}

// A job whose lines come slower than a fast head runs them: from (30, 30),
// 1,892 moves of 0.05 mm, each turning a little less than the one before
// (0.55 rad at first).
inline QList<Point2> SpiralPoints()
{
    QList<Point2> points;
    Point2 at(30, 30);
    double heading = 0.0;
    points.append(at);
    for (int i = 0; i < 1892; ++i)
    {
        heading += 0.55 * (1.0 - 0.5 * double(i) / 1892.0);
        at = at + Point2(float(0.05 * std::cos(heading)), float(0.05 * std::sin(heading)));
        points.append(at);
    }
    return points;
}

// An axis-aligned square, counter-clockwise (positive area) unless asked otherwise.
inline PathShape* MakeSquare(float x, float y, float size, CutSetting* layer = nullptr, bool clockwise = false)
{
    QList<Point2> pts{Point2(x, y), Point2(x + size, y), Point2(x + size, y + size), Point2(x, y + size)};
    if (clockwise)
        std::reverse(pts.begin(), pts.end());
    return MakePolyline(pts, true, layer);
}

// A circle of four cubic quarters, counter-clockwise from (c.x + r, c.y).
inline PathShape* MakeCircle(const Point2& c, float r, CutSetting* layer = nullptr)
{
    const float k = 0.55228475f * r;
    auto* path = new PathShape;
    path->layer = layer;
    path->verts.Append(PathVertex(c + Point2(r, 0), c + Point2(r, k), c + Point2(r, -k)));
    path->verts.Append(PathVertex(c + Point2(0, r), c + Point2(-k, r), c + Point2(k, r)));
    path->verts.Append(PathVertex(c + Point2(-r, 0), c + Point2(-r, -k), c + Point2(-r, k)));
    path->verts.Append(PathVertex(c + Point2(0, -r), c + Point2(k, -r), c + Point2(-k, -r)));
    for (qint32 i = 0; i < 4; ++i)
        path->prims.Append(PathPrim(PrimType_Bezier, i, (i + 1) % 4));
    return path;
}

// The world positions along a path's primitives: each start, then the last end.
inline QList<Point2> WorldContour(const PathShape* path)
{
    QList<Point2> points;
    const XForm w = path->GetWorldTransform();
    for (qsizetype k = 0; k < path->PrimCount(); ++k)
        points.append(w.Map(path->Vertex(path->Prim(k).start).Pos()));
    if (path->PrimCount() > 0)
        points.append(w.Map(path->Vertex(path->Prim(path->PrimCount() - 1).end).Pos()));
    return points;
}
