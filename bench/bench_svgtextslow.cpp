// Importing the kept SVG files of long texts in tspans, links and fallback
// elements (sizes 1 to 6), and each of them with every text twice as long
// (sizes 11 to 16), with the texts' outlines laid out as the window's read
// does before it places them: an import about linear in its texts takes
// about twice as long for the doubled file. The machine's load goes beside
// the figures.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"
#include "support/TestData.h"

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextOutlines.h"

#include <QFile>
#include <QGuiApplication>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace
{
QByteArray svg;

QByteArray Kept(long n)
{
    QFile file(TestDataPath(QStringLiteral("/svg/svg-text-slow-%1.svg").arg(n)));
    if (!file.open(QIODevice::ReadOnly))
    {
        std::fprintf(stderr, "%s is missing\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    return file.readAll();
}

// Every text twice as long: each run of characters between elements that
// holds more than white space, twice over.
QByteArray Doubled(const QByteArray& text)
{
    QXmlStreamReader in(text);
    in.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    while (!in.atEnd())
    {
        in.readNext();
        if (in.isCharacters() && !in.isWhitespace() && !in.isCDATA())
        {
            const QString run = in.text().toString();
            writer.writeCharacters(run + run);
            continue;
        }
        writer.writeCurrentToken(in);
    }
    if (in.hasError())
    {
        std::fprintf(stderr, "not XML: %s\n", qPrintable(in.errorString()));
        std::exit(1);
    }
    return out;
}

QByteArray Load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("?");
    return file.readAll().split(' ').value(0);
}

QByteArray what;
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    SvgBenchEnvironment environment;
    GetFontRegistry().RegisterSystemFonts();
    what = "SVG text file n (10 + n: its texts twice as long), load " + Load();
    BenchSpec spec{"bench_svgtextslow",
                   what.constData(),
                   {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16},
                   [](long n) { svg = n > 10 ? Doubled(Kept(n - 10)) : Kept(n); },
                   [](long)
                   {
                       timespec cpuStart{};
                       clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
                       SVGTranslator reader;
                       reader.quiet = true;
                       std::unique_ptr<Shape> root(reader.Import(svg.constData(), svg.size()));
                       // As the window's read does before it places the shapes.
                       LayOutTextOutlines(root.get());
                       long shapes = 0;
                       long vertices = 0;
                       if (root)
                       {
                           std::vector<Shape*> stack{root.get()};
                           while (!stack.empty())
                           {
                               Shape* s = stack.back();
                               stack.pop_back();
                               ++shapes;
                               if (PathShape* path = s->GetPath())
                                   vertices += long(path->VertexCount());
                               if (s->GetType() == ShapeType_Group)
                                   for (Shape* child : static_cast<GroupShape*>(s)->Children())
                                       stack.push_back(child);
                           }
                       }
                       timespec cpuEnd{};
                       clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
                       const double cpuMs = (cpuEnd.tv_sec - cpuStart.tv_sec) * 1e3 +
                                            (cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e6;
                       std::fprintf(stderr, "  %lld bytes: %ld shapes, %ld outline vertices, %.0f ms on all threads' CPU\n",
                                    qlonglong(svg.size()), shapes, vertices, cpuMs);
                   }};
    return BenchMain(argc, argv, spec);
}
