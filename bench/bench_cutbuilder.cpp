// Planning a job: CutBuilder::Build over n closed shapes (rectangles and
// circles, one in five cells a rectangle around a circle) spread over a
// 600 x 400 bed on two line layers, listed in random order, with the
// default optimisation settings (by layer, then priority; inner shapes
// first; reduce travel; best direction). Built as bench_cutbuilder_framed,
// one more rectangle on the first layer lies around all of them, as the
// edge of a sheet does.

#include "BenchSupport.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/PathFixtures.h"
#include "support/PlanFixtures.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{
#ifdef KW_BENCH_FRAMED
constexpr bool kFramed = true;
#else
constexpr bool kFramed = false;
#endif

CutSetting layers[2];
std::vector<std::unique_ptr<Shape>> owned;
QList<Shape*> shapes;
std::unique_ptr<Project> project;
std::unique_ptr<CutBuilder> builder;

void Keep(PathShape* shape)
{
    owned.emplace_back(shape);
    shapes.append(shape);
}

void MakeDesign(long n)
{
    for (int i = 0; i < 2; ++i)
    {
        layers[i].priority = i + 1;
        layers[i].layer->index = i + 1;
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Cells of equal area; a nested cell holds two shapes.
    const long cells = std::max(1L, n * 5 / 6);
    const double cell = std::sqrt(600.0 * 400.0 / double(cells));
    const long columns = std::max(1L, long(600.0 / cell));
    long made = 0;
    for (long c = 0; made < n; ++c)
    {
        const float x = float((c % columns) * cell);
        const float y = float((c / columns) * cell);
        const float size = float(cell * (0.5 + 0.3 * unit(rng)));
        CutSetting* layer = &layers[unit(rng) < 0.5f ? 0 : 1];
        const bool nested = c % 5 == 0 && made + 2 <= n;
        if (nested || unit(rng) < 0.5f)
            Keep(MakeSquare(x, y, size, layer));
        else
            Keep(MakeCircle(Point2(x + size / 2, y + size / 2), size / 2, layer));
        ++made;
        if (nested)
        {
            Keep(MakeCircle(Point2(x + size / 2, y + size / 2), size / 4, layer));
            ++made;
        }
    }
    std::shuffle(shapes.begin(), shapes.end(), rng);
    if (kFramed)
        Keep(MakeSquare(-5.0f, -5.0f, 610.0f, &layers[0]));

    project = std::make_unique<Project>();
    UseDefaultOptimisation(project->uiPrefs);
    SetCurrentProject(project.get());
    builder = std::make_unique<CutBuilder>();
    builder->options = CutBuilder::Optimize | CutBuilder::InnerToOuter;
    std::fprintf(stderr, "document: %.0f MB resident\n", BenchRssKiB() / 1024.0);
}

// What the plan holds: its paths' vertices and primitives, and how many
// primitive lists they share.
void PrintOutput()
{
    qint64 vertices = 0;
    qint64 primitives = 0;
    QSet<const void*> primLists;
    for (const Shape* entry : std::as_const(builder->output))
    {
        if (entry->GetType() != ShapeType_Path)
            continue;
        const auto* path = static_cast<const PathShape*>(entry);
        vertices += path->VertexCount();
        primitives += path->PrimCount();
        primLists.insert(path->prims.list.constData());
    }
    std::fprintf(stderr,
                 "output: %lld paths, %lld vertices, %lld primitives in %lld lists; %.0f MB resident\n",
                 qint64(builder->output.size()), vertices, primitives, qint64(primLists.size()),
                 BenchRssKiB() / 1024.0);
    // Tells a changed plan from the same one across builds.
    std::fprintf(stderr, "plan digest %016llx\n",
                 static_cast<unsigned long long>(PlanDigest(builder->output)));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{kFramed ? "bench_cutbuilder_framed" : "bench_cutbuilder",
                   kFramed ? "CutBuilder::Build, closed shapes in one outline, 2 layers"
                           : "CutBuilder::Build, closed shapes, 2 layers",
                   {1000, 10000, 100000, 1000000},
                   MakeDesign,
                   [](long n)
                   {
                       Protocol_Dummy driver;
                       builder->Build(shapes, Point2(0, 0), &driver, XForm::Identity);
                       if (builder->cancelled || builder->output.size() != qsizetype(n) + (kFramed ? 1 : 0))
                           std::abort();
                   }};
    const int result = BenchMain(argc, argv, spec);
    if (builder)
        PrintOutput();
    // Before the statics of the document code go.
    builder.reset();
    SetCurrentProject(nullptr);
    project.reset();
    shapes.clear();
    owned.clear();
    return result;
}
