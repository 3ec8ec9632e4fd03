// An SVG file whose definitions build a tree of uses, nine at each of five
// levels (66430 shapes), and define every id of it again n - 1 times: each
// round withdraws the shapes of the one before from the colour table.

#include "BenchSupport.h"

#include "CoreGui/settings/AppPrefs.h"
#include "formats/svg/SVGTranslator.h"
#include "support/BadInputFixtures.h"

#include <QGuiApplication>

#include <memory>

namespace
{
QByteArray file;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    BenchSpec spec{"bench_svgredefine",
                   "SVG import, n rounds of a redefined 5-level tree",
                   {1, 2, 4},
                   [](long n) { file = RedefinedUseTreeSvg(5, int(n)); },
                   [](long)
                   {
                       SVGTranslator reader;
                       reader.quiet = true;
                       std::unique_ptr<Shape> root(reader.Import(file.constData(), file.size()));
                       if (!root)
                           std::abort();
                   }};
    const int result = BenchMain(argc, argv, spec);
    SetAppPrefs(nullptr);
    return result;
}
