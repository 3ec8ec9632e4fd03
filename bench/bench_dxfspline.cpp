// Importing a DXF of one uniform cubic SPLINE of n control points: weights
// 1 and evenly spaced knots, clamped at both ends, so that it converts
// exactly into n - 3 Bezier pieces. The control points follow a wave, 1 mm
// apart, no three of them in line.

#include "BenchSupport.h"
#include "DxfLinesBench.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/dxf/DXFTranslator.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
QByteArray dxf;

QByteArray Generate(long n)
{
    QByteArray out = DxfPair(0, "SECTION") + DxfPair(2, "HEADER") + DxfPair(9, "$INSUNITS") + DxfPair(70, "4") +
                     DxfPair(0, "ENDSEC") + DxfPair(0, "SECTION") + DxfPair(2, "ENTITIES");
    out += DxfPair(0, "SPLINE") + DxfPair(8, "0") + DxfPair(70, "8") + DxfPair(71, "3") +
           DxfPair(72, QByteArray::number(qlonglong(n + 4))) + DxfPair(73, QByteArray::number(qlonglong(n)));
    // Clamped and uniform: 0 four times, 1 .. n - 4, n - 3 four times.
    for (long i = 0; i < n + 4; ++i)
        out += DxfPair(40, QByteArray::number(qlonglong(std::clamp(i - 3, 0L, n - 3))));
    for (long i = 0; i < n; ++i)
        out += DxfPair(10, QByteArray::number(double(i), 'f', 1)) +
               DxfPair(20, QByteArray::number(3.0 * std::sin(0.7 * double(i)), 'f', 4)) + DxfPair(30, "0");
    out += DxfPair(0, "ENDSEC") + DxfPair(0, "EOF");
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    InitLayerTables();
    BenchSpec spec{"bench_dxfspline",
                   "DXF import of one uniform cubic spline of n control points",
                   {1000, 2000, 4000, 8000, 16000, 32000, 64000},
                   [](long n) { dxf = Generate(n); },
                   [](long n)
                   {
                       DXFTranslator reader;
                       std::unique_ptr<Shape> root(reader.Import(dxf.constData(), dxf.size()));
                       if (!root)
                           std::abort();
                       QList<Shape*> leaves;
                       AppendShapesUngrouped(leaves, {root.get()});
                       if (leaves.size() != 1 || leaves.first()->GetType() != ShapeType_Path)
                           std::abort();
                       // The exact road: one Bezier piece per knot span.
                       const auto* path = static_cast<const PathShape*>(leaves.first());
                       qsizetype curves = 0;
                       for (qsizetype i = 0; i < path->PrimCount(); ++i)
                           curves += path->Prim(i).IsBezier() ? 1 : 0;
                       std::fprintf(stderr, "%lld byte file: %lld of %lld primitives Bezier pieces, %ld spans\n",
                                    qlonglong(dxf.size()), qlonglong(curves), qlonglong(path->PrimCount()), n - 3);
                       if (curves != n - 3)
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
