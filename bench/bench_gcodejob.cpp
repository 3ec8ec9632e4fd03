// G-code text of a planned job: half of the segments vector cuts (closed
// 100-sided outlines), half raster scan pieces of changing power, written
// by the GRBL dialect. The table's "what" column carries the text rate.

#include "BenchSupport.h"
#include "RasterPlan.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/Protocol_GRBL.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdio>

namespace
{
CutBuilder plan;
char what[160] = "GenerateCuts, GRBL";

void Prepare(long n)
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

void Work(long)
{
    Protocol_GRBL grbl;
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    if (!grbl.GenerateCuts(plan, JobOptions(), out, false) || out.isEmpty())
        std::abort();
    const double seconds = std::max(1e-9, timer.nsecsElapsed() / 1e9);
    std::snprintf(what, sizeof(what), "GenerateCuts, GRBL: %.1f MB of text, %.1f MB/s", out.size() / 1e6,
                  out.size() / 1e6 / seconds);
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BenchSpec spec{"bench_gcodejob", what, {10000, 100000, 1000000}, Prepare, Work};
    const int rc = BenchMain(argc, argv, spec);
    plan.Clear();
    return rc;
}
