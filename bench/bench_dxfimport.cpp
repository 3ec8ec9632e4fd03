// Importing a generated DXF of n entities: lines, arcs and closed
// polylines with bulges in ten colours, and n / 100 inserts of a block of 20
// entities (100,000 entities hold 1,000 inserts).

#include "BenchSupport.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/dxf/DXFTranslator.h"

#include <QGuiApplication>
#include <QRandomGenerator>

#include <memory>

namespace
{
// Setup generates the DXF text into dxf and the run imports it from memory, so the run needs no
// file access. Generate writes one block definition, then the plain entities, then the inserts
// that refer to the block. The run checks only that the import gave a shape, not what it holds.
QByteArray dxf;

QByteArray Generate(long n)
{
    // The fixed seed makes the sequence of random values the same on each run.
    QRandomGenerator random(26);
    // Gives a coordinate from 0.000 to 499.999, always with three decimals.
    auto number = [&random] { return QByteArray::number(random.bounded(500000) / 1000.0, 'f', 3); };
    auto pair = [](int code, const QByteArray& value) { return QByteArray::number(code) + '\n' + value + '\n'; };
    QByteArray out = pair(0, "SECTION") + pair(2, "HEADER") + pair(9, "$INSUNITS") + pair(70, "4") + pair(0, "ENDSEC");
    out += pair(0, "SECTION") + pair(2, "BLOCKS") + pair(0, "BLOCK") + pair(2, "PART") + pair(10, "0") + pair(20, "0");
    // The block is 20 upright lines, 5 high and 1 apart, so each insert brings in 20 lines for one
    // entity of the file.
    for (int i = 0; i < 20; ++i)
        out += pair(0, "LINE") + pair(8, "0") + pair(62, QByteArray::number(i % 7 + 1)) + pair(10, QByteArray::number(i)) +
               pair(20, "0") + pair(11, QByteArray::number(i)) + pair(21, "5");
    out += pair(0, "ENDBLK") + pair(0, "ENDSEC");
    out += pair(0, "SECTION") + pair(2, "ENTITIES");
    // Inserts count towards n: 1000 gives 10 inserts and 990 plain entities. Below 100 there are
    // none.
    const long inserts = n / 100;
    for (long i = 0; i < n - inserts; ++i)
    {
        // Colour repeats every 10 entities and kind every 3. As 10 and 3 share no factor, each run
        // of 30 entities pairs every kind with every colour once.
        const QByteArray colour = QByteArray::number(i % 10 + 1);
        switch (i % 3)
        {
        case 0:
            out += pair(0, "LINE") + pair(8, "0") + pair(62, colour) + pair(10, number()) + pair(20, number()) +
                   pair(11, number()) + pair(21, number());
            break;
        case 1:
            out += pair(0, "ARC") + pair(8, "0") + pair(62, colour) + pair(10, number()) + pair(20, number()) +
                   pair(40, "3.5") + pair(50, "15") + pair(51, "200");
            break;
        default:
        {
            const QByteArray x = number(), y = number();
            out += pair(0, "LWPOLYLINE") + pair(8, "0") + pair(62, colour) + pair(90, "4") + pair(70, "1") +
                   pair(10, x) + pair(20, y) + pair(42, "0.4") + pair(10, x + "1") + pair(20, y) + pair(10, x + "1") +
                   pair(20, y + "1") + pair(10, x) + pair(20, y + "1");
            break;
        }
        }
    }
    // Each insert is turned one degree further than the last, starting over after 359.
    for (long i = 0; i < inserts; ++i)
        out += pair(0, "INSERT") + pair(8, "0") + pair(2, "PART") + pair(10, number()) + pair(20, number()) +
               pair(50, QByteArray::number(i % 360));
    out += pair(0, "ENDSEC") + pair(0, "EOF");
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    AppPrefs prefs;
    // The preferences live in main's frame, so they outlast the BenchMain call that runs the
    // imports.
    SetAppPrefs(&prefs);
    InitLayerTables();
    BenchSpec spec{"bench_dxfimport",
                   "DXF import of n generated entities",
                   {1000, 10000, 100000},
                   [](long n) { dxf = Generate(n); },
                   [](long)
                   {
                       DXFTranslator reader;
                       std::unique_ptr<Shape> root(reader.Import(dxf.constData(), dxf.size()));
                       if (!root)
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
