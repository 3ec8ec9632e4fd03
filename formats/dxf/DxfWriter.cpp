// Writing shapes as an ASCII DXF file: a version header, one layer entry per
// cut layer, and CIRCLE, ELLIPSE and POLYLINE entities.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "formats/dxf/DXFTranslator.h"

#include <QDebug>
#include <QIODevice>
#include <QTextStream>
#include <QVariant>

#include <cmath>
#include <memory>

// A group is a code line followed by a value line. The QVariant type picks how the value prints;
// for an unhandled type the value line stays empty but its line break still goes out, so later
// pairs keep in step.
void WriteDxfGroup(QTextStream& out, qint32 code, const QVariant& value)
{
    out << "  " << code << '\n';
    switch (value.typeId())
    {
    case QMetaType::QString: out << value.toString(); break;
    case QMetaType::Double: out << value.toDouble(); break;
    case QMetaType::Float: out << value.toFloat(); break;
    case QMetaType::Int: out << value.toInt(); break;
    case QMetaType::LongLong: out << value.toLongLong(); break;
    default:
        if (DebugLogEnabled)
            qDebug() << "Invalid DXF property type" << value.typeName();
        break;
    }
    out << '\n';
}

namespace
{
void Group(QTextStream& out, qint32 code, const QString& value)
{
    WriteDxfGroup(out, code, QVariant(value));
}

void Group(QTextStream& out, qint32 code, const char* value)
{
    WriteDxfGroup(out, code, QVariant(QString::fromLatin1(value)));
}

void Group(QTextStream& out, qint32 code, float value)
{
    WriteDxfGroup(out, code, QVariant(value));
}

void Group(QTextStream& out, qint32 code, double value)
{
    WriteDxfGroup(out, code, QVariant(value));
}

void Group(QTextStream& out, qint32 code, qint32 value)
{
    WriteDxfGroup(out, code, QVariant(value));
}
} // namespace

// WriteTables has to run before WriteEntities, because it fills the layer map that LayerOf looks
// in. An empty list or a null device gives false before anything is written.
bool DXFTranslator::Export(const QList<Shape*>& shapes, QIODevice* device)
{
    if (shapes.isEmpty() || !device)
        return false;
    const AppPrefs* prefs = GetAppPrefs();
    SetUnits(prefs ? prefs->DXFUnits : 0);
    const Point2 area = GetAppGlobals().workspace.workAreaSize;
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    // A position is written as (value * scale + offset) / unitScale. With DeviceMirrorX on and a
    // work area 400 wide, x = 30 becomes -30 + 400 = 370 before the division.
    outScaleX = mirrorX ? -1.0f : 1.0f;
    outScaleY = mirrorY ? -1.0f : 1.0f;
    outOffsetX = mirrorX ? area.x : 0.0f;
    outOffsetY = mirrorY ? area.y : 0.0f;
    WriteHeader(device);
    WriteTables(device, shapes);
    return WriteEntities(device, shapes);
}

void DXFTranslator::WriteHeader(QIODevice* device)
{
    // The stream flushes to the device when it is destroyed on return, so the sections land there
    // in call order.
    QTextStream out(device);
    Group(out, 0, "SECTION");
    Group(out, 2, "HEADER");
    Group(out, 9, "$ACADVER");
    Group(out, 1, "AC1009");
    Group(out, 0, "ENDSEC");
}

// Files each cut layer record once, in the order first met, which becomes the order of the layer
// table. The record is looked at before the type, so a group or array with one of its own adds it
// too.
void DXFTranslator::CollectLayers(Shape* shape)
{
    if (const LayerRecord* record = shape->GetCutSettingRecord(); record && !m_exportLayers.contains(record))
    {
        DXFExportLayer layer;
        layer.name = QStringLiteral("Layer_%0").arg(record->index);
        layer.color = record->color;
        layer.colorNumber = NearestAciColor(record->color);
        m_exportLayers.insert(record, layer);
        m_exportOrder.append(record);
    }
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            CollectLayers(child);
    }
    else if (shape->GetType() == ShapeType_VirtualArray)
    {
        for (Shape* copy : static_cast<ArrayShape*>(shape)->BuildCopies())
        {
            // The copies from BuildCopies are owned here and freed once their layers are
            // collected.
            std::unique_ptr<Shape> owned(copy);
            CollectLayers(copy);
        }
    }
}

void DXFTranslator::WriteTables(QIODevice* device, const QList<Shape*>& shapes)
{
    // Emptied first so that a second export does not carry over the layers of the one before.
    m_exportLayers.clear();
    m_exportOrder.clear();
    for (Shape* shape : shapes)
        CollectLayers(shape);
    if (m_exportOrder.isEmpty())
        return;
    QTextStream out(device);
    Group(out, 0, "SECTION");
    Group(out, 2, "TABLES");
    Group(out, 0, "TABLE");
    Group(out, 2, "LAYER");
    Group(out, 70, qint32(m_exportOrder.size()));
    for (const LayerRecord* record : std::as_const(m_exportOrder))
    {
        const DXFExportLayer& layer = m_exportLayers[record];
        Group(out, 0, "LAYER");
        Group(out, 2, layer.name);
        Group(out, 70, 0);
        Group(out, 62, layer.colorNumber);
        Group(out, 6, "CONTINUOUS");
    }
    Group(out, 0, "ENDTAB");
    Group(out, 0, "ENDSEC");
}

DXFExportLayer DXFTranslator::LayerOf(const Shape* shape) const
{
    if (const LayerRecord* record = shape->GetCutSettingRecord())
    {
        auto found = m_exportLayers.constFind(record);
        if (found != m_exportLayers.constEnd())
            return found.value();
    }
    // Shapes without a cut layer go on the drawing's own layer.
    DXFExportLayer layer;
    layer.name = QStringLiteral("0");
    layer.color = QColor(0, 0, 0);
    layer.colorNumber = 7;
    return layer;
}

// Handles are hexadecimal text: WriteEntities starts the counter at 144, so the first entity gets
// 90 and the next 91.
void DXFTranslator::WriteHandle(QTextStream& out)
{
    Group(out, 5, QString::number(m_nextHandle++, 16));
}

bool DXFTranslator::WriteEntities(QIODevice* device, const QList<Shape*>& shapes)
{
    QTextStream out(device);
    // Eight significant digits instead of the default six, which would turn 12345.678 into
    // 12345.7.
    out.setRealNumberPrecision(8);
    out.setRealNumberNotation(QTextStream::SmartNotation);
    m_nextHandle = 144;
    Group(out, 0, "SECTION");
    Group(out, 2, "ENTITIES");
    for (Shape* shape : shapes)
        WriteShape(shape, out);
    Group(out, 0, "ENDSEC");
    Group(out, 0, "EOF");
    out.flush();
    return true;
}

void DXFTranslator::WriteShape(Shape* shape, QTextStream& out)
{
    switch (shape->GetType())
    {
    case ShapeType_Group:
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            WriteShape(child, out);
        return;
    case ShapeType_VirtualArray:
        for (Shape* copy : static_cast<ArrayShape*>(shape)->BuildCopies())
        {
            std::unique_ptr<Shape> owned(copy);
            WriteShape(copy, out);
        }
        return;
    case ShapeType_Bitmap: return;
    default: break;
    }
    const DXFExportLayer layer = LayerOf(shape);
    // WriteEllipse refuses only before its first group, so going on to the outline cannot leave
    // half an entity behind.
    if (shape->GetType() == ShapeType_Ellipse && WriteEllipse(static_cast<EllipseShape*>(shape), layer, out))
        return;
    PathShape* outline = shape->GetPath();
    if (!outline || outline->VertexCount() < 2 || outline->PrimCount() == 0)
        return;
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs || prefs->DXFExportArcs)
        WriteArcPath(shape, layer, out);
    else
        WriteFlattened(shape, layer, out);
}

// The translation t serves as the centre, so the ellipse is taken to lie around its local origin.
// With shear the images of the two radii are no longer perpendicular and cannot serve as axes;
// such an ellipse is refused and left to the outline writers.
bool DXFTranslator::WriteEllipse(EllipseShape* shape, const DXFExportLayer& layer, QTextStream& out)
{
    const XForm w = shape->GetWorldTransform();
    float rotation = 0.0f, shear = 0.0f;
    Point2 t, s;
    w.Decompose(rotation, t, s, shear);
    const float rx = shape->Rx;
    const float ry = shape->Ry;
    auto centre = [&]()
    {
        Group(out, 10, float((t.x * outScaleX + outOffsetX) / unitScale));
        Group(out, 20, float((t.y * outScaleY + outOffsetY) / unitScale));
        Group(out, 30, 0.0f);
    };
    // Only the size of the scales counts, since a mirrored circle is still one: radius 10 with
    // scales -2 and 2 is written as 20 before the unit division.
    if (std::fabs(rx - ry) < 0.0001f && std::fabs(std::fabs(s.x) - std::fabs(s.y)) < 1e-6f &&
        std::fabs(shear) < 1e-5f)
    {
        Group(out, 0, "CIRCLE");
        WriteHandle(out);
        Group(out, 8, layer.name);
        Group(out, 62, layer.colorNumber);
        centre();
        Group(out, 40, float(std::fabs(s.x) * rx / unitScale));
        return true;
    }
    if (!(std::fabs(shear) < 1e-5f))
        return false;
    // These are the ends of the two radii after the transform, and the longer becomes the major
    // axis. Untransformed radii 10 and 20 give (10, 0) and (0, 20), so the major axis is (0, 20)
    // and the ratio 0.5.
    const Point2 p1(w.m11 * rx, w.m12 * rx);
    const Point2 p2(w.m21 * ry, w.m22 * ry);
    const bool first = p1.Length() >= p2.Length();
    const Point2 major = first ? p1 : p2;
    const float minor = first ? p2.Length() : p1.Length();
    if (!(major.Length() > 0.0f))
        return false;
    Group(out, 0, "ELLIPSE");
    WriteHandle(out);
    Group(out, 8, layer.name);
    Group(out, 62, layer.colorNumber);
    centre();
    // The axis is a direction from the centre, so it is scaled and mirrored but gets no offset.
    Group(out, 11, float(major.x * outScaleX / unitScale));
    Group(out, 21, float(major.y * outScaleY / unitScale));
    Group(out, 31, 0.0f);
    Group(out, 40, float(minor / major.Length()));
    Group(out, 41, 0.0f);
    Group(out, 42, 6.283185307179586);
    return true;
}

// The list comes in by value because a closed polyline drops its last point when that exactly
// repeats the first; the closed flag already draws the edge back. A square collected as five
// points is written as four, and a bulge on the fourth then bends the closing edge.
void DXFTranslator::WritePolyline(QList<BulgeVertex> vertices, bool closed, const DXFExportLayer& layer,
                                  QTextStream& out)
{
    Group(out, 0, "POLYLINE");
    WriteHandle(out);
    Group(out, 8, layer.name);
    Group(out, 62, layer.colorNumber);
    if (closed)
    {
        Group(out, 70, 1);
        if (vertices.size() > 1 && vertices.last().x == vertices.first().x && vertices.last().y == vertices.first().y)
            vertices.removeLast();
    }
    Group(out, 66, 1);
    Group(out, 10, 0.0f);
    Group(out, 20, 0.0f);
    Group(out, 30, 0.0f);
    for (const BulgeVertex& v : std::as_const(vertices))
    {
        Group(out, 0, "VERTEX");
        WriteHandle(out);
        Group(out, 8, layer.name);
        Group(out, 10, float((float(v.x) * outScaleX + outOffsetX) / unitScale));
        Group(out, 20, float((float(v.y) * outScaleY + outOffsetY) / unitScale));
        if (v.bulge != 0.0)
            Group(out, 42, v.bulge);
    }
    Group(out, 0, "SEQEND");
    // SEQEND is written without a handle, but a number is passed over for it: a polyline starting
    // at 90 with three vertices uses 90 to 93, and the next entity begins at 95.
    ++m_nextHandle;
}

// Primitives are chained into one list as long as each starts at the vertex where the last one
// ended; otherwise the list is written and a new one begins. Beziers that fit an arc become a
// single bulge, others are flattened to the output tolerance. Points stay in world coordinates,
// since WritePolyline does the mirroring and unit scaling.
void DXFTranslator::WriteArcPath(Shape* shape, const DXFExportLayer& layer, QTextStream& out)
{
    PathShape* path = shape->GetPath();
    const XFormD w(shape->GetWorldTransform());
    const AppPrefs* prefs = GetAppPrefs();
    const double tolerance = prefs ? prefs->OutputTolerance : 0.05;
    auto world = [&w](const Point2& p) { return w.Map(p.ToQPointF()); };
    QList<BulgeVertex> collected;
    qint32 previousEnd = -1;
    qint32 contourStart = -1;
    auto add = [&collected](const QPointF& p) { collected.append(BulgeVertex{p.x(), p.y(), 0.0}); };
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        if (prim.start < 0 || prim.end < 0 || prim.start >= path->VertexCount() || prim.end >= path->VertexCount())
            continue;
        if (prim.start != previousEnd)
        {
            if (previousEnd >= 0 && !collected.isEmpty())
            {
                // A contour counts as closed when its last primitive ends at the vertex index it
                // started from; equal positions at different indices leave it open.
                WritePolyline(collected, previousEnd == contourStart, layer, out);
                collected.clear();
            }
            contourStart = prim.start;
        }
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& b = path->Vertex(prim.end);
        const QPointF p0 = world(a.Pos());
        const QPointF p1 = world(b.Pos());
        if (prim.type != PrimType_Bezier)
        {
            if (prim.start != previousEnd)
                add(p0);
            if (prim.end != prim.start)
                add(p1);
        }
        else
        {
            const QPointF c0 = world(a.OutHandle());
            const QPointF c1 = world(b.InHandle());
            QPointF centre;
            double radius = 0.0;
            if (!FitArcToBezier(p0, c0, c1, p1, &centre, &radius))
            {
                QList<QPointF> points;
                FlattenBezier(p0, c0, c1, p1, tolerance, points);
                for (qsizetype k = (prim.start == previousEnd ? 1 : 0); k < points.size(); ++k)
                    add(points.at(k));
            }
            else
            {
                // The bulge is stored on the last collected point, so there has to be one.
                if (prim.start != previousEnd || collected.isEmpty())
                    add(p0);
                QPointF u0 = p0 - centre;
                QPointF u1 = p1 - centre;
                Normalize(u0);
                Normalize(u1);
                // Rounding can push the product of two unit vectors just past 1, where acos gives
                // NaN.
                const double dot = std::clamp(u0.x() * u1.x() + u0.y() * u1.y(), -1.0, 1.0);
                double sweep = std::acos(dot);
                // acos yields only the size of the angle; the sign of the cross product tells the
                // turn. Mirroring one axis reverses the turn and mirroring both restores it, hence
                // the product of the scales.
                if ((u0.x() * u1.y() - u0.y() * u1.x()) * outScaleX * outScaleY < 0.0)
                    sweep = -sweep;
                // The bulge is the tangent of a quarter of the swept angle: 90 degrees gives
                // tan(22.5 degrees) = 0.414, and a half circle gives 1.
                collected.last().bulge = std::tan(sweep / 4.0);
                add(p1);
            }
        }
        previousEnd = prim.end;
    }
    if (!collected.isEmpty())
        WritePolyline(collected, previousEnd == contourStart, layer, out);
}

// Each path from CollectClosedSubpaths becomes a POLYLINE without bulges. Only vertex positions
// are read, never handles, so this relies on the paths holding straight pieces already.
void DXFTranslator::WriteFlattened(Shape* shape, const DXFExportLayer& layer, QTextStream& out)
{
    const AppPrefs* prefs = GetAppPrefs();
    QList<Shape*> paths;
    shape->CollectClosedSubpaths(paths, prefs ? prefs->OutputTolerance : 0.05f);
    for (Shape* s : std::as_const(paths))
    {
        std::unique_ptr<Shape> owned(s);
        PathShape* path = s->GetPath();
        if (!path || path->PrimCount() == 0)
            continue;
        const XForm w = s->GetWorldTransform();
        Group(out, 0, "POLYLINE");
        WriteHandle(out);
        Group(out, 8, layer.name);
        Group(out, 62, layer.colorNumber);
        if (path->IsClosed())
            Group(out, 70, 1);
        Group(out, 66, 1);
        Group(out, 10, 0.0f);
        Group(out, 20, 0.0f);
        Group(out, 30, 0.0f);
        qint32 written = -1;
        auto vertex = [&](qint32 index)
        {
            // A primitive usually starts where the previous one ended, so a repeat of the index
            // just written is left out: primitives 0-1 and 1-2 write vertices 0, 1, 2.
            if (index == written)
                return;
            written = index;
            const Point2 p = w.Map(path->Vertex(index).Pos());
            Group(out, 0, "VERTEX");
            WriteHandle(out);
            Group(out, 8, layer.name);
            Group(out, 10, float((p.x * outScaleX + outOffsetX) / unitScale));
            Group(out, 20, float((p.y * outScaleY + outOffsetY) / unitScale));
        };
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            vertex(path->Prim(i).start);
            vertex(path->Prim(i).end);
        }
        Group(out, 0, "SEQEND");
        ++m_nextHandle;
    }
}
