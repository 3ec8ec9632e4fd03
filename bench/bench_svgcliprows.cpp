// An SVG file of n rectangles side by side in one group, each clipped by
// the same clip path, as a pattern of tiles clipped to a traced outline in
// Inkscape: the outline is a wavy ring of n / 8 points (at least 64), so
// that a detailed clip grows with the drawing as it does in such files.
// Every other tile is stroked only (cut as lines), the others filled (cut
// as areas); tiles lie inside, across and outside the outline. An import
// about linear in the tiles takes about twice as long for twice as many.
// Read on this thread alone; its processor time goes beside the wall time,
// and the load of the machine beside both.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"

#include "CoreGui/document/GroupShape.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
QByteArray file;

QByteArray ClippedRows(long n)
{
    const long ringPoints = std::max(64L, n / 8);
    QByteArray out = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500mm\" "
                     "height=\"500mm\" viewBox=\"0 0 500 500\">\n<defs><clipPath id=\"outline\"><path d=\"M";
    for (long k = 0; k < ringPoints; ++k)
    {
        const double a = 2.0 * 3.14159265358979 * double(k) / double(ringPoints);
        const double r = 200.0 + 12.0 * std::sin(17.0 * a) + 5.0 * std::sin(61.0 * a);
        out += ' ' + QByteArray::number(250.0 + r * std::cos(a), 'f', 3) + ' ' +
               QByteArray::number(250.0 + r * std::sin(a), 'f', 3);
    }
    out += "Z\"/></clipPath></defs>\n<g>\n";
    const long side = std::max(1L, long(std::ceil(std::sqrt(double(n)))));
    const double pitch = 500.0 / double(side);
    for (long i = 0; i < n; ++i)
    {
        const double x = pitch * double(i % side);
        const double y = pitch * double(i / side);
        out += "<rect x=\"" + QByteArray::number(x + 0.1 * pitch, 'f', 3) + "\" y=\"" +
               QByteArray::number(y + 0.1 * pitch, 'f', 3) + "\" width=\"" +
               QByteArray::number(0.8 * pitch, 'f', 3) + "\" height=\"" + QByteArray::number(0.8 * pitch, 'f', 3) +
               (i % 2 ? "\" fill=\"none\" stroke=\"#00f\"" : "\" fill=\"#f00\"") +
               " clip-path=\"url(#outline)\"/>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SvgBenchEnvironment environment;
    BenchSpec spec{"bench_svgcliprows",
                   "SVG import, n rectangles in one group sharing one clip path",
                   {4000, 8000, 16000, 32000, 64000},
                   [](long n) { file = ClippedRows(n); },
                   [](long n)
                   {
                       PrintLoadAverage();
                       const std::unique_ptr<Shape> root = ImportOnThisThread(file);
                       const qint32 shapes =
                           root->GetType() == ShapeType_Group
                               ? static_cast<GroupShape*>(root.get())->CountShapesRecursive()
                               : 1;
                       std::fprintf(stderr, "  %ld rectangles, %.1f KB, %d shapes imported\n", n,
                                    file.size() / 1024.0, shapes);
                   }};
    return BenchMain(argc, argv, spec);
}
