// Cutting a sheet of shapes with a circle: n small squares, every other one
// on a filled layer (cut as areas, layer by layer) and the others as lines.

#include "BenchSupport.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/geometry/ShapeCut.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/PathFixtures.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>

namespace
{
// Cuts a grid of squares with one large circle and frees everything within the timed step. Setup
// appends raw pointers here; the step hands them to the job, then deletes them along with the
// result lists.
QList<Shape*> g_targets;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InitLayerTables();
    // Needs the tables from InitLayerTables, and must precede the cut so that layer 5 counts as
    // filled.
    GetCutSetting(5)->SubLayers().first().type = CutType_Fill;
    BenchSpec spec{"bench_shapecut",
                   "CutShapesByShape, n squares 4 mm at pitch 5, half filled, circle over half of them",
                   {100, 1000, 10000},
                   [](long n)
                   {
                       const int side = int(std::ceil(std::sqrt(double(n))));
                       for (long i = 0; i < n; ++i)
                       {
                           const int col = int(i % side), row = int(i / side);
                           // Even i goes to filled layer 5, odd i to layer 1.
                           g_targets.append(MakeSquare(float(col) * 5, float(row) * 5, 4.0f,
                                                       GetCutSetting(i % 2 == 0 ? 5 : 1)));
                       }
                   },
                   [](long n)
                   {
                       // The circle is centred on the grid's corner, so a quarter of it covers the
                       // sheet. For n = 100 the extent is 50 and the radius 40: about 1257 of 2500
                       // square mm, or half.
                       const float extent = float(std::ceil(std::sqrt(double(n)))) * 5.0f;
                       std::unique_ptr<PathShape> circle(MakeCircle(Point2(0, 0), extent * 0.8f));
                       ShapeCutJob job;
                       job.targets = g_targets;
                       job.cutter = static_cast<PathShape*>(circle->CollectPaths(0.05f));
                       // Asked of the collected path, the one that does the cutting, so cutter
                       // must be set first.
                       job.convex = job.cutter->IsQuickConvex();
                       CutShapesByShape(job);
                       if (job.insidePieces.isEmpty() && job.insideWhole.isEmpty())
                           std::abort();
                       // These lists are deleted apart from g_targets, so a shape found in both
                       // would be deleted twice.
                       for (const QList<Shape*>* list :
                            {&job.insideWhole, &job.insidePieces, &job.outsideUntouched, &job.outsidePieces})
                           qDeleteAll(*list);
                       qDeleteAll(g_targets);
                   }};
    return BenchMain(argc, argv, spec);
}
