// Containment tree of a sheet of parts: squares in a grid, each holding a
// circle with a smaller square in it, as a nesting job brings them; n
// outlines in all.

#include "BenchSupport.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/PathFixtures.h"

#include <QCoreApplication>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Declared before owned, so static destruction, which runs in reverse, frees the paths before the
// layer whose address they were made with.
CutSetting layer;
std::vector<std::unique_ptr<Shape>> owned;
QList<Shape*> shapes;

// The half-step offset of pi / sides turns a four-sided outline flat to the axes: with r = 7 its
// corners lie at 45 degrees, about 4.95 from the centre. The 4.5 circle therefore fits inside it,
// and neighbours 12 apart do not touch.
PathShape* Polygon(float cx, float cy, float r, int sides)
{
    QList<Point2> points;
    for (int i = 0; i < sides; ++i)
    {
        const double a = 2 * M_PI * i / sides + M_PI / sides;
        points.append(Point2(float(cx + r * std::cos(a)), float(cy + r * std::sin(a))));
    }
    PathShape* path = MakePolyline(points, true, &layer);
    // owned frees the path; shapes keeps a plain pointer to it for Build.
    owned.emplace_back(path);
    shapes.append(path);
    return path;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{"bench_pathtree",
                   "PathTree::Build, parts of 3 nested outlines",
                   {1000, 10000, 100000, 1000000},
                   [](long n)
                   {
                       // Rounded up: n = 1000 gives 334 parts in ceil(18.3) = 19 columns.
                       const long parts = (n + 2) / 3;
                       const int side = int(std::ceil(std::sqrt(double(parts))));
                       for (long i = 0; shapes.size() < n; ++i)
                       {
                           const float x = float(i % side) * 12, y = float(i / side) * 12;
                           Polygon(x, y, 7.0f, 4);
                           // Checked before each inner outline, so the count stops at n even
                           // partway through a part.
                           if (shapes.size() < n)
                               Polygon(x, y, 4.5f, 48);
                           if (shapes.size() < n)
                               Polygon(x, y, 2.5f, 4);
                       }
                   },
                   [](long)
                   {
                       PathTree tree;
                       tree.logTiming = false;
                       tree.Build(shapes, false, false, true);
                       // Build must leave one node per outline; the nesting itself is not
                       // compared.
                       if (tree.nodes.size() != shapes.size())
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
