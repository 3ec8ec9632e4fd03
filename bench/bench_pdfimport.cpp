// Importing a generated PDF of n paths of 60 vertices, its content
// compressed with Flate (100,000 paths make about 50 MB). The rate in MB/s
// goes to standard error.

#include "AiBenchSupport.h"
#include "BenchSupport.h"

#include <QGuiApplication>

namespace
{
QByteArray file;
AppPrefs prefs;
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    InitLayerTables();
    SetAppPrefs(&prefs);
    BenchSpec bench{"bench_pdfimport",
                   "import a PDF of n paths, Flate content",
                   {1000, 10000, 100000},
                   [](long n) { file = BenchDrawing(n, false); },
                   [](long)
                   {
                       double ms = 0;
                       BenchImport(file, ms);
                       std::fprintf(stderr, "%.1f MB in %.0f ms: %.1f MB/s\n", file.size() / 1e6, ms,
                                    file.size() / 1e6 / (ms / 1000.0));
                   }};
    const int rc = BenchMain(argc, argv, bench);
    SetAppPrefs(nullptr);
    FreeLayerTables();
    return rc;
}
