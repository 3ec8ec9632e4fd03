// The writing side of the SVG translator.

#include "formats/SVGTranslator.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QIODevice>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

QByteArray FormatSvgNumber(float value)
{
    QByteArray text = QByteArray::number(double(value), 'f', 6);
    while (text.size() >= 2 && text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

namespace
{
QString Number(float value)
{
    return QString::fromLatin1(FormatSvgNumber(value));
}

bool MirrorX()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorX;
}

bool MirrorY()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorY;
}

QString Colour(const Shape* shape)
{
    const LayerRecord* record = shape->GetCutSettingRecord();
    const QColor colour = record ? record->color : QColor(Qt::black);
    return QString::asprintf("#%02x%02x%02x", colour.red(), colour.green(), colour.blue());
}
} // namespace

bool SVGTranslator::Export(const QList<Shape*>& shapesIn, QIODevice* device)
{
    QList<Shape*> shapes = shapesIn;
    shapes.removeAll(nullptr);
    if (shapes.isEmpty() || !device)
        return false;

    exportSx = MirrorX() ? -1.0f : 1.0f;
    exportSy = MirrorY() ? 1.0f : -1.0f;

    Rect2 bounds = shapes.first()->GetBounds();
    for (Shape* shape : std::as_const(shapes))
        bounds.Unite(shape->GetBounds());

    nextId = 1;
    QList<Shape*> direct;
    QList<Shape*> copies; // of virtual arrays, deleted after writing
    for (Shape* shape : std::as_const(shapes))
        CollectShapes(shape, direct, copies);

    float bx = exportSx * bounds.x;
    float by = exportSy * bounds.y;
    if (MirrorX())
        bx -= bounds.width;
    if (!MirrorY())
        by -= bounds.height;

    QXmlStreamWriter xml(device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"), false);
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeNamespace(QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("xlink"));
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeAttribute(QStringLiteral("width"), QString::asprintf("%.3fmm", double(bounds.width)));
    xml.writeAttribute(QStringLiteral("height"), QString::asprintf("%.3fmm", double(bounds.height)));
    xml.writeAttribute(QStringLiteral("viewBox"),
                       QString::asprintf("%f %f %f %f", double(bx), double(by), double(bounds.width),
                                         double(bounds.height)));
    for (Shape* shape : std::as_const(direct))
        WriteElement(xml, shape);
    xml.writeEndElement();
    xml.writeEndDocument();
    qDeleteAll(copies);
    return true;
}

void SVGTranslator::CollectShapes(Shape* shape, QList<Shape*>& direct, QList<Shape*>& copies)
{
    const ShapeType type = shape->GetType();
    if (type == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            CollectShapes(child, direct, copies);
        return;
    }
    if (type == ShapeType_VirtualArray)
    {
        for (Shape* copy : static_cast<ArrayShape*>(shape)->BuildCopies())
        {
            copies.append(copy);
            CollectShapes(copy, direct, copies);
        }
        return;
    }
    shape->shapeId = nextId++;
    direct.append(shape);
}

void SVGTranslator::WriteElement(QXmlStreamWriter& xml, Shape* shape)
{
    switch (shape->GetType())
    {
    case ShapeType_Group:
        xml.writeStartElement(QStringLiteral("g"));
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            WriteElement(xml, child);
        xml.writeEndElement();
        break;
    case ShapeType_Bitmap:
    case ShapeType_Model:
    case ShapeType_VirtualArray:
        break;
    default:
        WritePath(xml, shape);
        break;
    }
}

void SVGTranslator::WritePath(QXmlStreamWriter& xml, Shape* shape)
{
    const PathShape* path = shape->GetPath();
    if (!path)
        return;
    QString d;
    qint32 previousEnd = -1;
    qint32 contourStart = -1;
    auto point = [&](const Point2& p) { d += Number(p.x) + u',' + Number(p.y); };
    for (const PathPrim& prim : path->prims.list)
    {
        if (prim.start < 0 || prim.end < 0 || prim.start >= path->VertexCount() ||
            prim.end >= path->VertexCount())
            continue;
        const PathVertex& start = path->Vertex(prim.start);
        const PathVertex& end = path->Vertex(prim.end);
        if (prim.start != previousEnd)
        {
            d += u'M';
            point(start.Pos());
            contourStart = prim.start;
        }
        if (prim.IsBezier())
        {
            d += u'C';
            point(start.OutHandle());
        }
        else if (prim.end == prim.start)
        {
            previousEnd = prim.end;
            continue;
        }
        if (prim.IsBezier())
        {
            d += u',';
            point(end.InHandle());
            d += u',';
        }
        else
        {
            d += u'L';
        }
        point(end.Pos());
        if (prim.end == contourStart)
            d += u'z';
        previousEnd = prim.end;
    }

    xml.writeStartElement(QStringLiteral("path"));
    WriteTransform(xml, shape);
    WriteStyle(xml, shape);
    if (writeIds)
        xml.writeAttribute(QStringLiteral("id"), QString::number(shape->shapeId));
    xml.writeAttribute(QStringLiteral("d"), d);
    xml.writeEndElement();
}

void SVGTranslator::WriteTransform(QXmlStreamWriter& xml, Shape* shape)
{
    XForm m = shape->GetWorldTransform();
    m.Scale(exportSx, exportSy);
    if (m.IsIdentity())
        return;
    QString text;
    if (m.m11 == 1.0f && m.m12 == 0.0f && m.m21 == 0.0f && m.m22 == 1.0f)
        text = QStringLiteral("translate(%1,%2)").arg(Number(m.dx), Number(m.dy));
    else
        text =
            QStringLiteral("matrix(%1,%2,%3,%4,%5,%6)")
                .arg(Number(m.m11), Number(m.m12), Number(m.m21), Number(m.m22), Number(m.dx), Number(m.dy));
    xml.writeAttribute(QStringLiteral("transform"), text);
}

void SVGTranslator::WriteStyle(QXmlStreamWriter& xml, Shape* shape)
{
    const CutSetting* layer = shape->layer;
    if (!layer)
        return;
    QString style;
    if (layer->HasFill())
    {
        style = QStringLiteral("stroke:none;fill:") + Colour(shape) + QStringLiteral(";fill-rule:evenodd");
    }
    else if (layer->HasLine() || layer->IsTool())
    {
        float rotation = 0.0f;
        float shear = 0.0f;
        Point2 translation;
        Point2 scale;
        shape->GetWorldTransform().Decompose(rotation, translation, scale, shear);
        const float width = 0.05f / std::max(0.0001f, std::min(std::fabs(scale.x), std::fabs(scale.y)));
        style = QStringLiteral("stroke:") + Colour(shape) +
                QString::asprintf(";stroke-width:%fmm;", double(width)) + QStringLiteral("fill:none");
    }
    else
    {
        style = QStringLiteral("stroke:none;fill:none");
    }
    xml.writeAttribute(QStringLiteral("style"), style);
}
