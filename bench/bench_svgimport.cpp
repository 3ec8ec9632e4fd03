// Importing a generated SVG of n filled and stroked paths (4 cubic pieces
// each, 10 colours, about 220 bytes a path: 100,000 paths are 22 MB), next
// to rsvg-convert rendering the same file.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>

namespace
{
QByteArray svg;
double rsvgMs = 0.0;

QByteArray Generate(long n)
{
    QRandomGenerator random(19);
    QByteArray out = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500mm\" "
                     "height=\"500mm\" viewBox=\"0 0 500 500\">\n";
    auto coordinate = [&random] { return QByteArray::number(random.bounded(50000) / 100.0, 'f', 2); };
    for (long i = 0; i < n; ++i)
    {
        out += "<path fill=\"#" + QByteArray::number(0x102030 * (i % 10 + 1) & 0xffffff, 16).rightJustified(6, '0') +
               "\" stroke=\"#000\" d=\"M" + coordinate() + ' ' + coordinate();
        for (int k = 0; k < 4; ++k)
            out += " C" + coordinate() + ' ' + coordinate() + ' ' + coordinate() + ' ' + coordinate() + ' ' +
                   coordinate() + ' ' + coordinate();
        out += "Z\"/>\n";
    }
    out += "</svg>\n";
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SvgBenchEnvironment environment;
    BenchSpec spec{"bench_svgimport",
                   "SVG import of n generated paths",
                   {1000, 10000, 100000},
                   [](long n)
                   {
                       svg = Generate(n);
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
