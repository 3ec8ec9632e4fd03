// Importing a DXF whose n LINE entities form one closed chain, as a CAD
// program exports a circle or a spline as many short lines: 0.2 mm chords of
// one circle, each drawn either way, in a shuffled order. The import joins
// them (the DXF auto-close) into one path that grows line by line.

#include "BenchSupport.h"
#include "DxfLinesBench.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/dxf/DXFTranslator.h"

#include <QGuiApplication>
#include <QRandomGenerator>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

namespace
{
QByteArray dxf;

QByteArray Generate(long n)
{
    QRandomGenerator random(127);
    const double step = 2.0 * M_PI / double(n);
    const double radius = 0.2 * double(n) / (2.0 * M_PI);
    auto at = [&](long k) { return std::pair(radius * std::cos(double(k % n) * step), radius * std::sin(double(k % n) * step)); };
    std::vector<DxfLine> lines;
    lines.reserve(size_t(n));
    for (long k = 0; k < n; ++k)
    {
        auto [x0, y0] = at(k);
        auto [x1, y1] = at(k + 1);
        if (random.bounded(2))
            lines.push_back(DxfLine{x1, y1, x0, y0, 1});
        else
            lines.push_back(DxfLine{x0, y0, x1, y1, 1});
    }
    for (size_t i = lines.size(); i > 1; --i)
        std::swap(lines[i - 1], lines[size_t(random.bounded(quint32(i)))]);
    return DxfOfLines(lines);
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    InitLayerTables();
    BenchSpec spec{"bench_dxfjoin_chain",
                   "DXF import of n lines in one closed chain",
                   {50000, 100000, 200000, 400000},
                   [](long n) { dxf = Generate(n); },
                   [](long)
                   {
                       DXFTranslator reader;
                       std::unique_ptr<Shape> root(reader.Import(dxf.constData(), dxf.size()));
                       // The chain must have joined whole: one closed path.
                       if (!root)
                           std::abort();
                       QList<Shape*> leaves;
                       AppendShapesUngrouped(leaves, {root.get()});
                       if (leaves.size() != 1 || !leaves.first()->IsClosed())
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
