// Merging straight runs of an open polyline of n points that runs along two
// sides of a triangle into lines.

#include "BenchSupport.h"

#include "CoreGui/document/PathShape.h"

#include <QCoreApplication>

#include <memory>

namespace
{
// Filled by the prepare step and worked on by the timed one; FitLines merges this very path, so a
// path that has been through it is down to three vertices.
std::unique_ptr<PathShape> path;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{"bench_fitlines",
                   "PathShape::FitLines, n points on 2 straight runs",
                   {25000, 100000, 400000},
                   [](long n)
                   {
                       path = std::make_unique<PathShape>();
                       const long half = n / 2;
                       for (long i = 0; i < half; ++i)
                           path->verts.Append(PathVertex(Point2(float(i), 0.0f)));
                       // The second run starts on the corner, one step past the end of the first:
                       // with n = 25000, half is 12500, the first run ends at (12499, 0), and this
                       // one goes from (12500, 0) back to (1, 6249.5).
                       for (long i = 0; i < n - half; ++i)
                           path->verts.Append(PathVertex(Point2(float(half - i), float(i) * 0.5f)));
                       // n points get n - 1 lines and none back to the start, so the path stays
                       // open.
                       for (qint32 i = 0; i + 1 < qint32(path->VertexCount()); ++i)
                           path->prims.Append(PathPrim(PrimType_Line, i, i + 1));
                   },
                   [](long)
                   {
                       // Two ends and the corner are what must remain.
                       if (!path->FitLines(0.001f) || path->VertexCount() != 3)
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
