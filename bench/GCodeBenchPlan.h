#pragma once

// The planned job the G-code writer benchmarks write: half of the segments
// vector cuts (closed 100-sided outlines), half raster scan pieces of
// changing power.

#include "RasterPlan.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include <algorithm>
#include <cmath>

inline void FillWriterPlan(CutBuilder& plan, long n)
{
    auto* cut = new CutSetting;
    cut->name = QStringLiteral("Cut");
    auto* fill = new CutSetting;
    fill->name = QStringLiteral("Fill");
    fill->SubLayers().first().type = CutType_Fill;
    plan.layersUsed = {cut, fill};

    const long outlines = std::max(1L, n / 2 / 100);
    for (long k = 0; k < outlines; ++k)
    {
        auto* path = new PathShape;
        path->layer = cut;
        const float cx = 20.0f + float(k % 40) * 12.0f;
        const float cy = 20.0f + float(k / 40 % 30) * 12.0f;
        for (int i = 0; i < 100; ++i)
        {
            const double a = 2.0 * M_PI * i / 100.0;
            path->verts.Append(
                PoweredVertex(cx + 5.0f * float(std::cos(a)), cy + 5.0f * float(std::sin(a)), 1.0f));
            path->prims.Append(PathPrim(PrimType_Line, i, (i + 1) % 100));
        }
        plan.output.append(path);
    }
    AppendRasterPieces(plan, fill, n / 2);
}
