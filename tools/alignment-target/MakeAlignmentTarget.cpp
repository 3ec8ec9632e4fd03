// Writes the camera alignment target job through the program's own project
// writer: one group centred on the origin holding a centre mark and four
// numbered corner marks 180 mm apart, line work on layer 1 and filled
// quarter discs on layer 0. Usage: kw_make_alignment_target <out.kwrk>
//
// With --picture it reads such a job back through the project reader and
// draws what it cuts as the wizard's SVG picture: line work stroked, fills
// filled, y up, 2 px to the millimetre.
// Usage: kw_make_alignment_target --picture <in.kwrk> <out.svg>

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace
{
constexpr float kPi = 3.14159265358979f;

// Edge i joins vertex i to i + 1, and closing adds one more edge whose modulo leads back to vertex
// 0: four points give 4 edges closed (the last 3 to 0) and 3 open. The caller takes over the new
// path; layer is only pointed to.
PathShape* Polyline(const QList<Point2>& points, bool closed, CutSetting* layer)
{
    auto* path = new PathShape;
    path->layer = layer;
    for (const Point2& p : points)
        path->verts.Append(PathVertex(p));
    const qint32 n = qint32(points.size());
    const qint32 edges = closed ? n : n - 1;
    for (qint32 i = 0; i < edges; ++i)
        path->prims.Append(PathPrim(PrimType_Line, i, (i + 1) % n));
    return path;
}

PathShape* Ring(Point2 c, float r, CutSetting* layer)
{
    QList<Point2> points;
    // 72 corners 5 degrees apart. The first is not repeated at the end, because the closing edge
    // of Polyline() returns to it.
    for (int i = 0; i < 72; ++i)
    {
        const float a = 2.0f * kPi * float(i) / 72.0f;
        points.append(Point2(c.x + r * std::cos(a), c.y + r * std::sin(a)));
    }
    return Polyline(points, true, layer);
}

// A filled quarter disc from angle a0, radius r.
PathShape* Quarter(Point2 c, float r, float a0, CutSetting* layer)
{
    // The centre comes first, so the first and the closing edge become the two radii of the disc.
    QList<Point2> points{c};
    // The <= makes 19 arc points in 5 degree steps, so the arc reaches the full 90 degrees.
    for (int i = 0; i <= 18; ++i)
    {
        const float a = a0 + 0.5f * kPi * float(i) / 18.0f;
        points.append(Point2(c.x + r * std::cos(a), c.y + r * std::sin(a)));
    }
    return Polyline(points, true, layer);
}

// Stroke digits 1 to 4 in a 4 x 6 mm box whose lower left is `at`.
QList<PathShape*> Digit(int digit, Point2 at, CutSetting* layer)
{
    auto p = [at](float x, float y) { return Point2(at.x + x, at.y + y); };
    // Each inner list is one pen stroke and becomes an open path of its own, so a 1 takes two
    // paths.
    QList<QList<Point2>> strokes;
    switch (digit)
    {
    case 1:
        strokes = {{p(1, 5), p(2, 6), p(2, 0)}, {p(1, 0), p(3, 0)}};
        break;
    case 2:
        strokes = {{p(0, 5), p(1, 6), p(3, 6), p(4, 5), p(4, 4), p(0, 0), p(4, 0)}};
        break;
    case 3:
        strokes = {{p(0, 6), p(4, 6), p(2, 3.5f), p(4, 2), p(4, 1), p(3, 0), p(1, 0), p(0, 1)}};
        break;
    default:
        strokes = {{p(3, 0), p(3, 6), p(0, 2), p(4, 2)}};
        break;
    }
    QList<PathShape*> out;
    for (const QList<Point2>& s : strokes)
        out.append(Polyline(s, false, layer));
    return out;
}

// One contour of a path as SVG path data, y flipped.
QString PathData(const PathShape& path)
{
    QString d;
    // No vertex has index -1, so the first prim opens with an M. A later one gets its own M only
    // where it does not start at the vertex the last one ended on; a closed polygon thus stays one
    // run that ends on its first point.
    qint32 last = -1;
    const XForm world = path.GetWorldTransform();
    auto point = [&path, &world](qint32 v)
    {
        const Point2 p = world.Map(path.Vertex(v).Pos());
        return QString::asprintf("%.3f %.3f", double(p.x), double(-p.y));
    };
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        const PathPrim& prim = path.Prim(i);
        if (prim.start != last)
            d += QStringLiteral("M") + point(prim.start) + QLatin1Char(' ');
        // The prim's type is not looked at: each becomes a straight segment, which fits the line
        // prims Polyline() makes.
        d += QStringLiteral("L") + point(prim.end) + QLatin1Char(' ');
        last = prim.end;
    }
    return d.trimmed();
}

// Walks the siblings and goes down into groups, so the paths come out flat in document order;
// other shape types are passed over. The list only points into the project, which must outlive it.
void Collect(Shape* shape, QList<PathShape*>& out)
{
    for (; shape; shape = static_cast<Shape*>(shape->next))
    {
        if (shape->GetType() == ShapeType_Group)
            Collect(static_cast<GroupShape*>(shape)->FirstChild(), out);
        else if (shape->GetType() == ShapeType_Path)
            out.append(static_cast<PathShape*>(shape));
    }
}

int WritePicture(const char* in, const char* out)
{
    QFile job(QString::fromLocal8Bit(in));
    Project project;
    if (!job.open(QIODevice::ReadOnly | QIODevice::Text) || !ProjectFileIO(project).Load(&job))
    {
        std::fprintf(stderr, "cannot read %s\n", in);
        return 1;
    }
    QList<PathShape*> paths;
    Collect(project.FirstShape(), paths);
    Rect2 bounds;
    // The first vertex seeds the box, so nothing Rect2 starts out with can stretch it. Still true
    // after the loops, it means that no vertex was found at all, even if there were empty paths.
    bool first = true;
    for (PathShape* path : paths)
    {
        const XForm world = path->GetWorldTransform();
        for (qsizetype v = 0; v < path->verts.Count(); ++v)
        {
            const Point2 p = world.Map(path->Vertex(v).Pos());
            if (first)
                bounds = Rect2(p);
            else
                bounds.Include(p);
            first = false;
        }
    }
    if (first)
    {
        std::fprintf(stderr, "%s holds no paths\n", in);
        return 1;
    }
    // Room for strokes, which reach 0.8 beyond the vertices at a width of 1.6.
    constexpr float kMargin = 6.0f;
    bounds.Inflate(kMargin);
    QFile svg(QString::fromLocal8Bit(out));
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    QTextStream text(&svg);
    // Flipping y turns the top edge into the smallest y, so the view starts at -Top(): a box from
    // 0 to 100 becomes -100 to 0.
    text << QString::asprintf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                              "viewBox=\"%.3f %.3f %.3f %.3f\">\n",
                              int(std::lround(bounds.width * 2.0f)), int(std::lround(bounds.height * 2.0f)),
                              double(bounds.x), double(-bounds.Top()), double(bounds.width),
                              double(bounds.height));
    // SVG paints in document order, so the white ground has to precede the paths.
    text << QString::asprintf(
        "  <rect x=\"%.3f\" y=\"%.3f\" width=\"%.3f\" height=\"%.3f\" fill=\"#FFFFFF\"/>\n", double(bounds.x),
        double(-bounds.Top()), double(bounds.width), double(bounds.height));
    for (PathShape* path : paths)
    {
        const bool fill = path->layer && path->layer->HasFill();
        text << "  <path d=\"" << PathData(*path) << "\" "
             << (fill ? "fill=\"#2C3E50\" stroke=\"none\""
                      : "fill=\"none\" stroke=\"#2C3E50\" stroke-width=\"1.6\" stroke-linecap=\"round\" "
                        "stroke-linejoin=\"round\"")
             << "/>\n";
    }
    text << "</svg>\n";
    // Text may still wait in the stream's buffer; without the flush a failed write could go unseen
    // by the error check.
    text.flush();
    return svg.error() == QFile::NoError ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InitLayerTables();
    if (argc == 4 && QByteArray(argv[1]) == "--picture")
        return WritePicture(argv[2], argv[3]);
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <out.kwrk>\n       %s --picture <in.kwrk> <out.svg>\n", argv[0],
                     argv[0]);
        return 2;
    }
    CutSetting* fill = GetCutSetting(0);
    CutSetting* line = GetCutSetting(1);
    {
        CutSubLayer& s = fill->SubLayers()[0];
        s.type = CutType_Fill;
        s.interval = 0.2f;
        s.bidir = true;
        s.overscan = true;
        s.overscanPercent = 5.0f;
        s.minPower = 20.0f;
        s.maxPower = 50.0f;
        s.speed = 50.0f;
        fill->priority = 0;
    }
    {
        CutSubLayer& s = line->SubLayers()[0];
        s.type = CutType_Line;
        s.minPower = 20.0f;
        s.maxPower = 50.0f;
        s.speed = 50.0f;
        line->priority = 1;
    }

    Project project;
    auto* group = new GroupShape;
    auto add = [group](Shape* s) { group->AddChild(s, false); };
    add(Ring(Point2(0, 0), 5.5f, line));
    add(Ring(Point2(0, 0), 10.5f, line));
    // Clockwise from the top left, y up; the index plus one is the number drawn beside the mark.
    const Point2 centres[4] = {Point2(-90, 90), Point2(90, 90), Point2(90, -90), Point2(-90, -90)};
    for (int i = 0; i < 4; ++i)
    {
        const Point2 c = centres[i];
        add(Ring(c, 10.5f, line));
        add(Polyline({Point2(c.x - 10.5f, c.y), Point2(c.x + 10.5f, c.y)}, false, line));
        add(Polyline({Point2(c.x, c.y - 10.5f), Point2(c.x, c.y + 10.5f)}, false, line));
        // The ring ends 10.5 right of the centre; the digit box covers 13 to 17, clear of it.
        for (PathShape* stroke : Digit(i + 1, Point2(c.x + 13.0f, c.y + 4.0f), line))
            add(stroke);
        // Two opposite quarters, so the mark's centre stands out.
        add(Quarter(c, 10.5f * 0.75f, 0.0f, fill));
        add(Quarter(c, 10.5f * 0.75f, kPi, fill));
    }
    // Comes after the last AddChild(), so the bounds cover every mark.
    group->UpdateBounds();
    project.AppendShape(group, true);
    if (!ProjectFileIO(project).SaveToPath(QString::fromLocal8Bit(argv[1]), 0, QString()))
    {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
