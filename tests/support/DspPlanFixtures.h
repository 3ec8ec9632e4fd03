#pragma once

// Job plans for the DSP encoder tests, filled by hand as the planner fills
// them: output paths whose vertices carry their power in the out-handle,
// one layer copy per used layer.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/PlanFixtures.h"

#include <QColor>
#include <QList>

#include <functional>

// A path of line primitives through the points, closed on request, each
// vertex with power factor `power`.
inline PathShape* OutputPath(const QList<Point2>& points, bool closed, CutSetting* layer, float power = 1.0f)
{
    auto* path = new PathShape;
    path->layer = layer;
    for (const Point2& p : points)
        path->verts.Append(PathVertex(p, Point2(power, 0.0f), Point2(power, 0.0f)));
    for (qint32 i = 1; i < qint32(points.size()); ++i)
        path->prims.Append(PathPrim(PrimType_Line, i - 1, i));
    if (closed && points.size() > 1)
        path->prims.Append(PathPrim(PrimType_Line, qint32(points.size()) - 1, 0));
    return path;
}

struct JobPlan
{
    // A used-layer entry with one sub-layer of `type`; `edit` sets it up.
    CutSetting* Layer(qint32 priority, CutType type = CutType_Line,
                      const std::function<void(CutSubLayer&)>& edit = {})
    {
        CutSetting* layer = MakeLayer(priority, {type}).release();
        if (edit)
            edit(layer->SubLayers().first());
        builder.layersUsed.append(layer);
        return layer;
    }
    PathShape* Path(const QList<Point2>& points, bool closed, CutSetting* layer, float power = 1.0f)
    {
        PathShape* path = OutputPath(points, closed, layer, power);
        builder.output.append(path);
        return path;
    }

    CutBuilder builder;
};
