// An SVG file of n clones (use elements) side by side in one group, each of
// a part of ten shapes (a rectangle, a circle and eight slots), as a sheet of
// parts copied in Inkscape: an import about linear in the clones takes about twice as long
// for twice as many. Read on this thread alone; its processor time goes
// beside the wall time, and the load of the machine beside both.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace
{
QByteArray file;

QByteArray UsesSideBySide(long n)
{
    QByteArray out = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                     "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"500mm\" height=\"500mm\" "
                     "viewBox=\"0 0 500 500\">\n<defs><g id=\"part\" stroke=\"red\" fill=\"none\"><rect "
                     "width=\"4\" height=\"3\"/><circle cx=\"2\" cy=\"1.5\" r=\"1\"/>";
    for (int k = 0; k < 8; ++k)
        out += "<path d=\"M" + QByteArray::number(0.4 + 0.4 * k) + " 0.2 v0.5\"/>";
    out += "</g></defs>\n<g>\n";
    for (long i = 0; i < n; ++i)
        out += "<use xlink:href=\"#part\" x=\"" + QByteArray::number(5 * (i % 100)) + "\" y=\"" +
               QByteArray::number(4 * (i / 100)) + "\"/>\n";
    out += "</g>\n</svg>\n";
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SvgBenchEnvironment environment;
    BenchSpec spec{"bench_svgusesidebyside",
                   "SVG import, n uses side by side in one group",
                   {400, 800, 1600, 3200, 6400, 12800},
                   [](long n) { file = UsesSideBySide(n); },
                   [](long n)
                   {
                       PrintLoadAverage();
                       const std::unique_ptr<Shape> root = ImportOnThisThread(file);
                       std::fprintf(stderr, "  %ld uses, %.1f KB\n", n, file.size() / 1024.0);
                   }};
    return BenchMain(argc, argv, spec);
}
