// An SVG file of n paths, each after its own style element that gives the
// one class of every path again (n rules of one class), next to the same
// paths without the style elements. Both are also read on this
// thread alone, in turns, before the timed read, and the processor times of
// the best read of each are compared.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"

#include <QGuiApplication>

#include <algorithm>

namespace
{
QByteArray styled;
QByteArray plain;

QByteArray ClassRulesSvg(long n, bool withRules)
{
    QByteArray out = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500mm\" "
                     "height=\"500mm\" viewBox=\"0 0 500 500\">\n";
    for (long i = 0; i < n; ++i)
    {
        const QByteArray x = QByteArray::number(i % 500);
        const QByteArray y = QByteArray::number(i / 500);
        if (withRules)
            out += "<style>.a{fill:red}</style>";
        out += "<path class=\"a\" ";
        out += "d=\"M" + x + ' ' + y + " l0.5 0 0 0.5z\"/>\n";
    }
    out += "</svg>\n";
    return out;
}

// Processor milliseconds of a read on this thread, the shortest of `runs`.
double ImportCpuMs(const QByteArray& bytes, int runs)
{
    double best = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        SVGTranslator reader;
        reader.quiet = true;
        reader.pathDataThreads = 0;
        const double start = BenchThreadCpuMs();
        std::unique_ptr<Shape> root(reader.Import(bytes.constData(), bytes.size()));
        const double ms = BenchThreadCpuMs() - start;
        if (!root)
            std::abort();
        best = i == 0 ? ms : std::min(best, ms);
    }
    return best;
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
                       // Taken in turns, so that neither meets a warmer heap.
                       double styledMs = ImportCpuMs(styled, 1);
                       double plainMs = ImportCpuMs(plain, 1);
                       for (int i = 0; i < 6; ++i)
                       {
                           plainMs = std::min(plainMs, ImportCpuMs(plain, 1));
                           styledMs = std::min(styledMs, ImportCpuMs(styled, 1));
                       }
                       std::fprintf(stderr,
                                    "  one thread: with rules %.1f ms (%.0f KB), without %.1f ms: ratio %.2f\n",
                                    styledMs, styled.size() / 1e3, plainMs, plainMs > 0.0 ? styledMs / plainMs : 0.0);
                   },
                   [](long)
                   {
                       SVGTranslator reader;
                       reader.quiet = true;
                       std::unique_ptr<Shape> root(reader.Import(styled.constData(), styled.size()));
                       if (!root)
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
