// Union of a sheet of overlapping circles: the even cells of a grid against
// the odd ones, each circle overlapping its four neighbours.

#include "BenchSupport.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/geometry/ShapeBoolean.h"
#include "support/PathFixtures.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>

namespace
{
// Unites two groups of circles that setup fills like the two colours of a chessboard. At pitch 8
// and radius 5, side neighbours overlap by 2, while diagonal ones lie about 11.3 apart and don't
// touch. Each group is therefore free of overlaps within itself, and every crossing is between
// subject and clip.
GroupShape even;
GroupShape odd;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{"bench_shapeboolean",
                   "ShapeBoolean union, n circles r 5 at pitch 8",
                   {100, 1000, 10000},
                   [](long n)
                   {
                       // Rounded up so that the grid holds all n: 1000 circles give side 32, with
                       // 8 in the last row.
                       const int side = int(std::ceil(std::sqrt(double(n))));
                       for (long i = 0; i < n; ++i)
                       {
                           const int col = int(i % side), row = int(i / side);
                           PathShape* circle = MakeCircle(Point2(float(col) * 8, float(row) * 8), 5.0f);
                           ((col + row) % 2 == 0 ? even : odd).AddChild(circle, false);
                       }
                   },
                   [](long)
                   {
                       ShapeBoolean engine;
                       engine.subject = &even;
                       engine.clip = &odd;
                       engine.Execute(ShapeBoolean::OpUnion);
                       if (!engine.result)
                           std::abort();
                       // The result is the caller's to delete, and its release counts in the timed
                       // step.
                       delete engine.result;
                   }};
    return BenchMain(argc, argv, spec);
}
