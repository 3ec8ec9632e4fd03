#pragma once

// A planned job written straight into a cut builder's lists, as Build
// leaves them, for the G-code writer tests.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include <QList>
#include <QPair>
#include <QString>

// A planned job written straight into a builder's lists, as Build leaves
// them: line entries in world millimetres, each vertex carrying its power
// factor in the handle x values, one layer copy with one sub-layer each.
struct GCodePlan
{
    CutSetting* Layer(const QString& name, CutType type = CutType_Line)
    {
        auto* layer = new CutSetting;
        layer->name = name;
        layer->SubLayers().first().type = type;
        builder.layersUsed.append(layer);
        return layer;
    }
    CutSubLayer& Sub(CutSetting* layer) { return layer->SubLayers().first(); }

    PathShape* Path(const QList<Point2>& points, bool closed, CutSetting* layer, float weight = 1.0f)
    {
        auto* path = new PathShape;
        path->layer = layer;
        for (const Point2& p : points)
            path->verts.Append(PathVertex(p, Point2(weight, 0.0f), Point2(weight, 0.0f)));
        for (qint32 i = 1; i < qint32(points.size()); ++i)
            path->prims.Append(PathPrim(PrimType_Line, i - 1, i));
        if (closed)
            path->prims.Append(PathPrim(PrimType_Line, qint32(points.size()) - 1, 0));
        builder.output.append(path);
        return path;
    }

    // A scan path: burning segments (pairs of vertices) along rows; a
    // segment of no length is an overscan point.
    PathShape* Scan(const QList<QPair<Point2, Point2>>& segments, CutSetting* layer,
                    const QList<float>& weights)
    {
        auto* path = new PathShape;
        path->layer = layer;
        path->outputFlags = PathShape::ScanPath;
        for (qsizetype i = 0; i < segments.size(); ++i)
        {
            const float w = weights.value(i, 1.0f);
            const qint32 v = qint32(path->verts.Count());
            path->verts.Append(PathVertex(segments[i].first, Point2(w, 0), Point2(w, 0)));
            // An overscan point is a primitive from a vertex to itself.
            if (segments[i].first == segments[i].second)
            {
                path->prims.Append(PathPrim(PrimType_Line, v, v));
                continue;
            }
            path->verts.Append(PathVertex(segments[i].second, Point2(w, 0), Point2(w, 0)));
            path->prims.Append(PathPrim(PrimType_Line, v, v + 1));
        }
        builder.output.append(path);
        return path;
    }

    CutBuilder builder;
};
