// Importing a generated DXF of n loose LINE entities, as a CAD drawing
// exploded into lines: rectangles of four lines, chains of ten, and lone
// lines, shuffled, in four colours, the sheet growing with n. The import
// joins the lines that meet (the DXF auto-close).
//
//   bench_dxfjoin --write in.dxf out.txt [tolerance]
// imports a file instead and writes every path it gave, in order (vertices
// and primitives as stored), so that two builds can be compared with cmp;
//   bench_dxfjoin --generate n out.dxf
// writes the drawing of size n.

#include "BenchSupport.h"
#include "DxfLinesBench.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/dxf/DXFTranslator.h"

#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Generate draws figures as separate lines, shuffles them and turns them into DXF text, which
// setup stores in dxf for the run to import. The two command-line modes bypass the benchmark: one
// saves what Generate gives, the other imports a file and dumps the resulting shape tree through
// WriteShape. All three need the preferences and layer tables that main sets up first.
QByteArray dxf;

QByteArray Generate(long n)
{
    // A fixed seed, used for the figures and the shuffle alike, so that a given n repeats the same
    // drawing.
    QRandomGenerator random(127);
    struct Line
    {
        double x0, y0, x1, y1;
        int colour;
    };
    std::vector<Line> lines;
    lines.reserve(size_t(n));
    // About 40 lines per 100 mm square of sheet.
    const double side = 100.0 * std::sqrt(double(n) / 40.0);
    auto coordinate = [&] { return random.bounded(side); };
    // Drops lines beyond n, so the last figure may be left incomplete but the count is exact. Half
    // the lines are stored end to start, so the import cannot rely on one line's end meeting the
    // next one's start.
    auto add = [&](double x0, double y0, double x1, double y1, int colour)
    {
        if (long(lines.size()) < n)
            lines.push_back(random.bounded(2) ? Line{x0, y0, x1, y1, colour} : Line{x1, y1, x0, y0, colour});
    };
    while (long(lines.size()) < n)
    {
        // One colour for the whole figure, so lines meant to meet share it.
        const int colour = int(random.bounded(4)) + 1;
        const double x = coordinate();
        const double y = coordinate();
        // The kinds are equally likely but hold 4, 10 and 1 lines, so about two thirds of all
        // lines belong to chains.
        switch (random.bounded(3))
        {
        case 0:
        {
            const double w = 1.0 + random.bounded(9.0);
            const double h = 1.0 + random.bounded(9.0);
            add(x, y, x + w, y, colour);
            add(x + w, y, x + w, y + h, colour);
            add(x + w, y + h, x, y + h, colour);
            add(x, y + h, x, y, colour);
            break;
        }
        case 1:
        {
            double px = x;
            double py = y;
            for (int k = 0; k < 10; ++k)
            {
                const double a = random.bounded(6.283185307179586);
                const double qx = px + 2.0 * std::cos(a);
                const double qy = py + 2.0 * std::sin(a);
                add(px, py, qx, qy, colour);
                // The next line starts from the very same values, so neighbours meet exactly
                // before they are written as text.
                px = qx;
                py = qy;
            }
            break;
        }
        default:
            add(x, y, x + random.bounded(20.0) - 10.0, y + random.bounded(20.0) - 10.0, colour);
            break;
        }
    }
    // Fisher-Yates shuffle from the back: each place swaps with one at or before it, which
    // scatters the lines of a figure over the file.
    for (size_t i = lines.size(); i > 1; --i)
        std::swap(lines[i - 1], lines[size_t(random.bounded(quint32(i)))]);

    std::vector<DxfLine> drawn;
    drawn.reserve(lines.size());
    for (const Line& l : lines)
        drawn.push_back(DxfLine{l.x0, l.y0, l.x1, l.y1, l.colour});
    return DxfOfLines(drawn);
}

// Writes the tree depth first, with group and end lines around the children so that a change in
// grouping shows up as well. The transform is printed beside the vertices, not applied to them.
// Shapes other than paths give just their header line.
void WriteShape(Shape* shape, QByteArray& out)
{
    if (shape->GetType() == ShapeType_Group)
    {
        out += "group\n";
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            WriteShape(child, out);
        out += "end\n";
        return;
    }
    const XForm& m = shape->transform;
    // Layer -1 stands for a shape without a cut setting, or one whose setting has no layer.
    out += "shape " + QByteArray::number(shape->GetType()) + " layer " +
           QByteArray::number(shape->layer && shape->layer->layer ? shape->layer->layer->index : -1) +
           " xform";
    // Nine significant digits are enough to tell any two floats apart, so even a last-bit
    // difference shows in the comparison.
    for (float v : {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy})
        out += ' ' + QByteArray::number(v, 'g', 9);
    out += '\n';
    if (shape->GetType() != ShapeType_Path)
        return;
    auto* path = static_cast<PathShape*>(shape);
    for (const PathVertex& v : path->verts.list)
    {
        out += 'v';
        for (float f : {v.x, v.y, v.outX, v.outY, v.inX, v.inY})
            out += ' ' + QByteArray::number(f, 'g', 9);
        out += v.smooth ? " s\n" : "\n";
    }
    for (const PathPrim& p : path->prims.list)
        out += "p " + QByteArray::number(p.type) + ' ' + QByteArray::number(p.start) + ' ' +
               QByteArray::number(p.end) + '\n';
}

// Returns 0 on success and 1 if the input cannot be opened or the output not written. An import
// that gives nothing still writes an empty file and returns 0.
int Write(const char* in, const char* outName, float tolerance)
{
    QFile file(QString::fromLocal8Bit(in));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    // Must be set before the import. Zero, which is also what a missing argument gives, keeps the
    // preference's own default.
    if (tolerance > 0.0f)
        GetAppPrefs()->DXFAutoClose = tolerance;
    DXFTranslator reader;
    std::unique_ptr<Shape> root(reader.Import(bytes.constData(), bytes.size()));
    QByteArray text;
    if (root)
        WriteShape(root.get(), text);
    QFile out(QString::fromLocal8Bit(outName));
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        return 1;
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    InitLayerTables();
    // With too few arguments, either mode falls through to the benchmark.
    if (argc >= 4 && std::strcmp(argv[1], "--write") == 0)
        return Write(argv[2], argv[3], argc >= 5 ? std::strtof(argv[4], nullptr) : 0.0f);
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0)
    {
        QFile out(QString::fromLocal8Bit(argv[3]));
        const QByteArray drawing = Generate(std::strtol(argv[2], nullptr, 10));
        return out.open(QIODevice::WriteOnly) && out.write(drawing) == drawing.size() ? 0 : 1;
    }
    BenchSpec spec{"bench_dxfjoin",
                   "DXF import of n loose lines that join",
                   {25000, 50000, 100000, 200000, 400000},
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
