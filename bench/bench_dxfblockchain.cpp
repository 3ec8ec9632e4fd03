// Importing a DXF of n blocks in one chain: each block inserts the one
// before it, the first holds one LINE, and the drawing inserts the last
// (6,400 blocks make about 590 KB). Nesting deeper than the reader's bound
// is cut; what was placed goes to standard error.

#include "BenchSupport.h"
#include "DxfLinesBench.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/dxf/DXFTranslator.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace
{
// Setup writes the DXF text into dxf, and the run imports it from memory and reports what came
// out. The file grows linearly with n, but so does the nesting, which is what strains the reader.
// No result is treated as a failure here, since a deep chain may legitimately be cut; the counts
// on standard error show how much survived.
QByteArray dxf;

QByteArray Name(long i)
{
    return "B" + QByteArray::number(qlonglong(i));
}

QByteArray Generate(long n)
{
    QByteArray out = DxfPair(0, "SECTION") + DxfPair(2, "HEADER") + DxfPair(9, "$INSUNITS") + DxfPair(70, "4") +
                     DxfPair(0, "ENDSEC") + DxfPair(0, "SECTION") + DxfPair(2, "BLOCKS");
    // Each block is written after the one it inserts. With n = 3, B1 places B0 at x = 1 and B2
    // places B1 at x = 1, so an uncut import puts the line at (2, 0) to (12, 5).
    for (long i = 0; i < n; ++i)
    {
        out += DxfPair(0, "BLOCK") + DxfPair(8, "0") + DxfPair(2, Name(i)) + DxfPair(70, "0") + DxfPair(10, "0") +
               DxfPair(20, "0");
        if (i == 0)
            out += DxfPair(0, "LINE") + DxfPair(8, "0") + DxfPair(10, "0") + DxfPair(20, "0") + DxfPair(11, "10") +
                   DxfPair(21, "5");
        else
            out += DxfPair(0, "INSERT") + DxfPair(8, "0") + DxfPair(2, Name(i - 1)) + DxfPair(10, "1") +
                   DxfPair(20, "0");
        out += DxfPair(0, "ENDBLK") + DxfPair(8, "0");
    }
    // The drawing itself holds a single INSERT, of the outermost block. Needs n of at least 1, or
    // the name would refer to no block.
    out += DxfPair(0, "ENDSEC") + DxfPair(0, "SECTION") + DxfPair(2, "ENTITIES") + DxfPair(0, "INSERT") +
           DxfPair(8, "0") + DxfPair(2, Name(n - 1)) + DxfPair(10, "0") + DxfPair(20, "0") + DxfPair(0, "ENDSEC") +
           DxfPair(0, "EOF");
    return out;
}

// Counts the shape itself if it is a group, plus the groups below it; other shapes give 0. It
// recurses once per nesting level, so its stack use depends on the reader bounding the depth.
qint64 CountGroups(const Shape* shape)
{
    if (shape->GetType() != ShapeType_Group)
        return 0;
    qint64 n = 1;
    for (const Shape* child : static_cast<const GroupShape*>(shape)->Children())
        n += CountGroups(child);
    return n;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    InitLayerTables();
    BenchSpec spec{"bench_dxfblockchain",
                   "DXF import of a chain of n blocks, each inserting the one before",
                   {200, 1600, 3200, 6400, 12800, 25600},
                   [](long n) { dxf = Generate(n); },
                   [](long)
                   {
                       DXFTranslator reader;
                       std::unique_ptr<Shape> root(reader.Import(dxf.constData(), dxf.size()));
                       QList<Shape*> leaves;
                       // A null root is reported as 0 shapes and 0 groups.
                       if (root)
                           AppendShapesUngrouped(leaves, {root.get()});
                       std::fprintf(stderr, "%lld byte file: %lld shapes and %lld groups placed\n",
                                    qlonglong(dxf.size()), qlonglong(leaves.size()),
                                    qlonglong(root ? CountGroups(root.get()) : 0));
                   }};
    return BenchMain(argc, argv, spec);
}
