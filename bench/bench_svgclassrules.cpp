// An SVG file of n paths, each after its own style element that gives the
// one class of every path again (n rules of one class), next to the same
// paths without classes or style elements, imported before it in the same
// run (untimed).

#include "BenchSupport.h"
#include "SvgBenchSupport.h"

#include <QGuiApplication>

namespace
{
QByteArray styled;
QByteArray plain;
double plainMs = 0.0;

QByteArray ClassRulesSvg(long n, bool withRules)
{
    QByteArray out = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500mm\" "
                     "height=\"500mm\" viewBox=\"0 0 500 500\">\n";
    for (long i = 0; i < n; ++i)
    {
        const QByteArray x = QByteArray::number(i % 500);
        const QByteArray y = QByteArray::number(i / 500);
        if (withRules)
            out += "<style>.a{fill:red}</style><path class=\"a\" ";
        else
            out += "<path ";
        out += "d=\"M" + x + ' ' + y + " l0.5 0 0 0.5z\"/>\n";
    }
    out += "</svg>\n";
    return out;
}

double ImportMs(const QByteArray& bytes)
{
    QElapsedTimer timer;
    timer.start();
    SVGTranslator reader;
    reader.quiet = true;
    std::unique_ptr<Shape> root(reader.Import(bytes.constData(), bytes.size()));
    if (!root)
        std::abort();
    return timer.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SvgBenchEnvironment environment;
    BenchSpec spec{"bench_svgclassrules",
                   "SVG import, n rules of one class, n paths",
                   {1000, 3000, 6000},
                   [](long n)
                   {
                       styled = ClassRulesSvg(n, true);
                       plain = ClassRulesSvg(n, false);
                       // Once to warm up, then the one compared.
                       ImportMs(plain);
                       plainMs = ImportMs(plain);
                   },
                   [](long)
                   {
                       const double ms = ImportMs(styled);
                       std::fprintf(stderr, "  with rules %.1f ms (%.0f KB), without %.1f ms: ratio %.2f\n", ms,
                                    styled.size() / 1e3, plainMs, plainMs > 0.0 ? ms / plainMs : 0.0);
                   }};
    return BenchMain(argc, argv, spec);
}
