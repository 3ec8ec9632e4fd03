/*
 * Writes a list of shapes to a device as an Illustrator-style PostScript text file, in points.
 * Export emits the header, a few drawing defaults, the shapes and then the trailer, and the order
 * of those calls is the order of the file. WriteShape recurses through groups and arrays until it
 * reaches shapes with a path, which become move, line and curve operators. Each stage opens its
 * own QTextStream on the shared device, so one stream must be flushed before another writes.
 * Header bounds and path points both take their scale from CurrentScale, which keeps them in the
 * same coordinate space.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "formats/AITranslator.h"

#include <QGuiApplication>
#include <QIODevice>
#include <QTextStream>

#include <cmath>

namespace
{
// 72 points per inch divided by 25.4 mm per inch, so 25.4 mm becomes 72 points.
constexpr float PointsPerMillimetre = 2.8346457f;

struct ExportScale
{
    float sx = PointsPerMillimetre;
    float sy = PointsPerMillimetre;
};

// Mirroring is only a sign flip, so mirrored coordinates come out negative rather than shifted
// back into a positive page. Without preferences both axes stay unmirrored.
ExportScale CurrentScale()
{
    const AppPrefs* prefs = GetAppPrefs();
    ExportScale s;
    if (prefs && prefs->DeviceMirrorX)
        s.sx = -s.sx;
    if (prefs && prefs->DeviceMirrorY)
        s.sy = -s.sy;
    return s;
}

// A zero is written without its sign.
double Plain(float v)
{
    // Negative zero compares equal to 0.0f, so this also catches 0 multiplied by a mirrored,
    // negative scale.
    return v == 0.0f ? 0.0 : double(v);
}

void Lines(QTextStream& out, std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        out << line << '\n';
}
} // namespace

bool AITranslator::Export(const QList<Shape*>& shapes, QIODevice* device)
{
    if (shapes.isEmpty() || !device)
        return false;
    WriteHeader(shapes, device);
    {
        // The inner scope destroys this stream, which flushes its buffer before WriteShape writes
        // to the same device through another stream.
        QTextStream out(device);
        Lines(out, {"1 XR", "0 A", "0 O", "0 J 0 j 1 w 10 M []0 d"});
    }
    for (Shape* shape : shapes)
    {
        if (!WriteShape(shape, device))
            return false;
    }
    QTextStream out(device);
    Lines(out, {"LB", "%AI5_EndLayer--", "%%PageTrailer", "gsave annotatepage grestore showpage", "%%Trailer",
                "Adobe_Illustrator_AI5 /terminate get exec", "Adobe_ColorImage_AI6 /terminate get exec",
                "Adobe_typography_AI5 /terminate get exec", "Adobe_cshow /terminate get exec",
                "Adobe_level2_AI5 /terminate get exec", "%%EOF"});
    return true;
}

bool AITranslator::WriteHeader(const QList<Shape*>& shapes, QIODevice* device)
{
    const ExportScale s = CurrentScale();
    Rect2 box;
    bool started = false;
    for (Shape* shape : shapes)
    {
        const Rect2& b = shape->GetBounds();
        // The first bounds replace the box instead of being united with it, so the initial Rect2
        // never affects the result.
        if (!started)
            box = b;
        else
            box.Unite(b);
        started = true;
    }
    const float ax = box.x * s.sx;
    const float bx = box.Right() * s.sx;
    const float ay = box.y * s.sy;
    const float by = box.Top() * s.sy;
    // A negative scale swaps the edges, so they are sorted again. With X mirrored, 10 to 20 mm
    // scales to -28.35 and -56.69, giving x0 = -56.69 and x1 = -28.35; the integer box then rounds
    // outwards to -57 and -28.
    const float x0 = std::min(ax, bx), x1 = std::max(ax, bx);
    const float y0 = std::min(ay, by), y1 = std::max(ay, by);

    const Project* project = GetCurrentProject();
    QTextStream out(device);
    out << "%!PS-Adobe-3.0\n";
    out << "%%Creator: " << QGuiApplication::applicationDisplayName() << '\n';
    out << "%%Title: " << (project ? project->filePath : QString()) << '\n';
    // The integer casts keep large values as plain digits; a double could be printed in exponent
    // form.
    out << "%%BoundingBox: " << qint64(std::floor(x0)) << ' ' << qint64(std::floor(y0)) << ' '
        << qint64(std::ceil(x1)) << ' ' << qint64(std::ceil(y1)) << '\n';
    out.setRealNumberPrecision(6);
    out << "%%HiResBoundingBox: " << Plain(x0) << ' ' << Plain(y0) << ' ' << Plain(x1) << ' ' << Plain(y1)
        << '\n';
    Lines(out, {"%%DocumentProcessColors: Cyan Magenta Yellow Black",
                "%%DocumentSuppliedResources: procset Adobe_level2_AI5 1.2 0",
                "%%+ procset Adobe_typography_AI5 1.0 1",
                "%%+ procset Adobe_ColorImage_AI6 1.1 0",
                "%%+ procset Adobe_Illustrator_AI5 1.2 0",
                "%%+ procset Adobe_cshow 2.0 8",
                "%AI3_ColorUsage: Color",
                "%AI3_DocumentPreview: None",
                "%AI5_NumLayers: 1",
                "%AI5_FileFormat 2.0",
                "%%EndComments",
                "%%BeginProlog",
                "%%IncludeResource: procset Adobe_level2_AI5 1.2 0",
                "%%IncludeResource: procset Adobe_typography_AI5 1.0 1",
                "%%IncludeResource: procset Adobe_ColorImage_AI6 1.1 0",
                "%%IncludeResource: procset Adobe_Illustrator_AI5 1.2 0",
                "%%IncludeResource: procset Adobe_cshow 2.0 8",
                "%%EndProlog",
                "%%BeginSetup",
                "Adobe_level2_AI5 /initialize get exec",
                "Adobe_cshow /initialize get exec",
                "Adobe_Illustrator_AI5_vars Adobe_Illustrator_AI5 Adobe_typography_AI5 /initialize get exec",
                "Adobe_ColorImage_AI6 /initialize get exec",
                "Adobe_Illustrator_AI5 /initialize get exec",
                "%%EndSetup",
                "%AI5_BeginLayer",
                "1 1 1 1 0 0 0 0 0 0 Lb",
                "(Layer 1) Ln"});
    return true;
}

// Groups and arrays recurse before this call opens a stream, so no parent text is left buffered
// while children write. Shapes with nothing to draw return true, which lets the export carry on.
bool AITranslator::WriteShape(Shape* shape, QIODevice* device)
{
    if (!shape)
        return true;
    switch (shape->GetType())
    {
    case ShapeType_Group:
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
        {
            if (!WriteShape(child, device))
                return false;
        }
        return true;
    case ShapeType_VirtualArray:
    {
        const QList<Shape*> copies = static_cast<ArrayShape*>(shape)->BuildCopies();
        bool ok = true;
        for (Shape* copy : copies)
        {
            // After a failure the remaining copies are no longer written, but the loop continues
            // because each copy has to be deleted here.
            if (ok)
                ok = WriteShape(copy, device);
            delete copy;
        }
        return ok;
    }
    case ShapeType_Bitmap:
        return true;
    default:
        break;
    }
    PathShape* path = shape->GetPath();
    if (!path || path->VertexCount() < 2 || path->PrimCount() == 0)
        return true;

    QTextStream out(device);
    out.setRealNumberPrecision(8);
    if (const LayerRecord* record = shape->GetCutSettingRecord())
    {
        const QColor cmyk = record->color.toCmyk();
        out << Plain(float(cmyk.cyanF())) << ' ' << Plain(float(cmyk.magentaF())) << ' '
            << Plain(float(cmyk.yellowF())) << ' ' << Plain(float(cmyk.blackF())) << " K\n";
    }
    const ExportScale s = CurrentScale();
    const XForm world = shape->GetWorldTransform();
    // Applies the world transform first and the unit scale with mirroring second, so mirroring
    // acts on final positions. Curve handles go through it too, as they are absolute points.
    auto point = [&](float x, float y)
    {
        const float X = (x * world.m11 + y * world.m21 + world.dx) * s.sx;
        const float Y = (x * world.m12 + y * world.m22 + world.dy) * s.sy;
        out << Plain(X) << ' ' << Plain(Y);
    };
    const qsizetype count = path->VertexCount();
    // Contours are tracked by vertex index, not position. Prims 0-1, 1-2, 2-0 give one move, three
    // segments and a closing "s", as the last end equals contourFirst. If 0-1 is followed by 3-4,
    // the first contour ends with "S" and a new move goes to vertex 3.
    qint32 previousEnd = -1;
    qint32 contourFirst = -1;
    bool started = false;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        // A skipped prim leaves previousEnd alone, so the next valid prim joins the contour only
        // if it starts where the last written one ended.
        if (prim.start < 0 || prim.end < 0 || prim.start >= count || prim.end >= count)
            continue;
        if (!started || prim.start != previousEnd)
        {
            if (started)
                out << (previousEnd == contourFirst ? "s\n" : "S\n");
            const PathVertex& v = path->Vertex(prim.start);
            point(v.x, v.y);
            out << " m\n";
            contourFirst = prim.start;
            started = true;
        }
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& b = path->Vertex(prim.end);
        // The current point is already the start vertex, so a curve needs only its outgoing
        // handle, the end's incoming handle and the end itself.
        if (prim.IsBezier())
        {
            point(a.outX, a.outY);
            out << ' ';
            point(b.inX, b.inY);
            out << ' ';
            point(b.x, b.y);
            out << " C\n";
        }
        else
        {
            point(b.x, b.y);
            out << " L\n";
        }
        previousEnd = prim.end;
    }
    // The loop finishes a contour only when another begins, so the last one is finished here. If
    // every prim was skipped, there is none to finish.
    if (started)
        out << (previousEnd == contourFirst ? "s\n" : "S\n");
    return true;
}
