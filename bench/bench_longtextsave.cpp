// An SVG file of one text whose tspan holds n characters of numbers and
// spaces, imported into a project that is then saved: the text is welded
// into one outline on the way.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/Project.h"
#include "support/ProjectFixtures.h"

#include <QGuiApplication>
#include <QRandomGenerator>

#include <memory>

namespace
{
QByteArray svg;

QByteArray LongTextSvg(long n)
{
    // The fixed seed makes the text repeatable: the same n gives the same characters in every run,
    // and a shorter text is the beginning of a longer one.
    QRandomGenerator random(96);
    QByteArray text;
    // bounded(201) gives 0 to 200, so the numbers run from -100 to 100. A piece is 2 to 5
    // characters long ("0 " to "-100 "), so the loop can pass n by up to 4, and the truncation
    // then cuts to exactly n, perhaps inside a number.
    while (text.size() < n)
        text += QByteArray::number(int(random.bounded(201)) - 100) + ' ';
    text.truncate(n);
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"80mm\" "
           "viewBox=\"0 0 100 80\"><text x=\"1\" y=\"2\">a<tspan>" +
           text + "</tspan></text></svg>\n";
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SvgBenchEnvironment environment;
    GetFontRegistry().RegisterSystemFonts();
    BenchSpec spec{"bench_longtextsave",
                   "SVG text of n characters imported and saved",
                   {1200, 2400, 4800},
                   [](long n) { svg = LongTextSvg(n); },
                   [](long)
                   {
                       // A new project for each call, so shapes from an earlier call do not add to
                       // the saved bytes.
                       Project doc;
                       SetCurrentProject(&doc);
                       SVGTranslator reader;
                       reader.quiet = true;
                       Shape* root = reader.Import(svg.constData(), svg.size());
                       if (!root)
                           std::abort();
                       doc.AppendShape(root, true);
                       const QByteArray bytes = SaveToBytes(doc, 1);
                       if (bytes.isEmpty())
                           std::abort();
                       std::fprintf(stderr, "  %lld bytes saved\n", qlonglong(bytes.size()));
                       // Cleared before doc goes out of scope, so the current project does not
                       // point at a destroyed document.
                       SetCurrentProject(nullptr);
                   }};
    return BenchMain(argc, argv, spec);
}
