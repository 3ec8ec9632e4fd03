// Duplicate search over a drawing pasted partly on top of itself: n shapes,
// one in ten a copy of another, the rest spread over a sheet.

#include "BenchSupport.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/geometry/DuplicateSearch.h"
#include "support/PathFixtures.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// Setup lays circles and squares on a grid and counts in expected the ones it puts on an occupied
// cell. The run then requires the search to report exactly that many. owned keeps the shapes
// alive, while shapes lists the same pointers in the same order for the search.
std::vector<std::unique_ptr<Shape>> owned;
QList<Shape*> shapes;
long expected = 0;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{"bench_duplicatesearch",
                   "FindDuplicateShapes, n shapes, 10 % copies",
                   {100, 1000, 10000, 100000, 1000000},
                   [](long n)
                   {
                       const int side = int(std::ceil(std::sqrt(double(n))));
                       for (long i = 0; i < n; ++i)
                       {
                           const bool copy = i % 10 == 9;
                           // A copy takes the cell of the shape nine places before it, and so its
                           // kind and size too: i = 19 lands on cell 10, a square since 10 % 3 is
                           // 1. Cell 19 stays empty.
                           const long cell = copy ? i - 9 : i;
                           const float x = float(cell % side) * 12, y = float(cell / side) * 12;
                           PathShape* path =
                               (cell % 3 == 0) ? MakeCircle(Point2(x, y), 4.0f) : MakeSquare(x, y, 8.0f);
                           owned.emplace_back(path);
                           shapes.append(path);
                           expected += copy ? 1 : 0;
                       }
                   },
                   [](long)
                   {
                       QList<Shape*> duplicates;
                       FindDuplicateShapes(shapes, duplicates, 0.025f);
                       // Checks the number only, not which shape of a pair was reported.
                       if (duplicates.size() != expected)
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
