#pragma once

// Raster scan pieces for the job benchmarks: rows of 0.1 mm pieces of
// changing power, 1000 to a scan path, alternating direction, written
// straight into a builder's output as the planner leaves it.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

// A vertex carrying its power factor in the handle x values.
inline PathVertex PoweredVertex(float x, float y, float power)
{
    return PathVertex(Point2(x, y), Point2(power, 0.0f), Point2(power, 0.0f));
}

inline void AppendRasterPieces(CutBuilder& plan, CutSetting* fill, long pieces)
{
    for (long done = 0; done < pieces;)
    {
        auto* scan = new PathShape;
        scan->layer = fill;
        scan->outputFlags = PathShape::ScanPath;
        for (int row = 0; row < 10 && done < pieces; ++row)
        {
            const float y = float(done / 100) * 0.1f;
            const bool back = (done / 100) % 2 == 1;
            for (int i = 0; i < 100 && done < pieces; ++i, ++done)
            {
                const float x0 = back ? 10.0f - float(i) * 0.1f : float(i) * 0.1f;
                const float x1 = back ? x0 - 0.1f : x0 + 0.1f;
                const float power = float((done * 37) % 100) / 100.0f;
                const qint32 v = qint32(scan->verts.Count());
                scan->verts.Append(PoweredVertex(x0, y, power));
                scan->verts.Append(PoweredVertex(x1, y, power));
                scan->prims.Append(PathPrim(PrimType_Line, v, v + 1));
            }
        }
        plan.output.append(scan);
    }
}
