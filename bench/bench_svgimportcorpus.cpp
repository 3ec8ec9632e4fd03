// Importing the largest file of the librsvg test corpus (a 465 KB drawing
// of paths, gradients and filters) n times, next to rsvg-convert rendering
// it once.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"

#include <QFile>
#include <QGuiApplication>

namespace
{
const char* const LargestFile = "/usr/libexec/installed-tests/RSVG/fixtures/dimensions/bug760112-wilber.svg";
QByteArray svg;
double rsvgMs = 0.0;
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SvgBenchEnvironment environment;
    BenchSpec spec{"bench_svgimportcorpus",
                   "SVG import of the largest corpus file, n times",
                   {1, 10},
                   [](long)
                   {
                       QFile file(QString::fromLatin1(LargestFile));
                       if (!file.open(QIODevice::ReadOnly))
                       {
                           std::fprintf(stderr, "%s is missing: run tools/install-deps.sh\n", LargestFile);
                           std::exit(1);
                       }
                       svg = file.readAll();
                       rsvgMs = RsvgMilliseconds(file.fileName());
                   },
                   [](long n) { ImportAndCompare(svg, n, rsvgMs); }};
    return BenchMain(argc, argv, spec);
}
