// The material test grid built from its input record at n x n cells, as the
// dialog rebuilds it on every change of a control: one layer setting and
// one rectangle per cell, the value labels, titles, summary and border,
// centred. 40 x 40 is the largest grid the count boxes allow.

#include "BenchSupport.h"

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "camera/tools/MaterialTest.h"

#include <QApplication>
#include <QFontDatabase>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The generator asks for "Arial"; DejaVu stands in under that name.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    GetFontRegistry().RegisterSystemFonts();
    KWFont arial = GetFontRegistry().FindSystem(QStringLiteral("DejaVu Sans"));
    arial.basename = QStringLiteral("arial");
    GetFontRegistry().Insert(arial);

    CutSetting material;
    CutSetting text;
    CutSetting border;
    MaterialTestInput in;
    in.material = &material;
    in.text = &text;
    in.border = &border;
    in.yMin = 10.0f;
    in.yMax = 300.0f;
    in.xMin = 10.0f;
    in.xMax = 100.0f;
    in.title = QStringLiteral("Birch plywood 3 mm");
    in.suffixes = {QStringLiteral("mm/s"), QStringLiteral("mm"), QStringLiteral("KHz"), QStringLiteral("%"),
                   QStringLiteral("ns"), QString()};
    MaterialTestGrid grid;
    const BenchSpec spec{"materialtestgrid", "grid build, n x n cells", {10, 20, 40},
                         [&](long n) {
                             in.rows = int(n);
                             in.columns = int(n);
                         },
                         [&](long) {
                             BuildMaterialTestGrid(in, grid);
                             if (!grid.group)
                                 std::abort();
                         }};
    return BenchMain(argc, argv, spec);
}
