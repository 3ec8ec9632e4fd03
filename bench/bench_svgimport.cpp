// Importing a generated SVG of n filled and stroked paths (4 cubic pieces
// each, 10 colours, about 220 bytes a path: 100,000 paths are 22 MB), next
// to rsvg-convert reading the same file and drawing it at 20 x 20 pixels.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"

#include <QFile>
#include <QGuiApplication>

namespace
{
QByteArray svg;
double rsvgMs = 0.0;
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SvgBenchEnvironment environment;
    BenchSpec spec{"bench_svgimport",
                   "SVG import of n generated paths",
                   {1000, 10000, 100000, 1000000},
                   [](long n)
                   {
                       svg = GenerateBenchSvg(n, 4);
                       QTemporaryDir dir;
                       QFile file(dir.filePath("generated.svg"));
                       if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
                           std::abort();
                       file.close();
                       rsvgMs = RsvgMilliseconds(file.fileName());
                   },
                   [](long) { ImportAndCompare(svg, 1, rsvgMs); }};
    return BenchMain(argc, argv, spec);
}
