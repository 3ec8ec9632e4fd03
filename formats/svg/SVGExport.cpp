// Writing shapes as an SVG document in millimetres: rectangles, ellipses and
// images as their own elements, every other outline as a path, each with its
// world transform and the flip to SVG's downward y axis. Shapes on fill
// layers become compound even-odd paths of the regions they enclose.

#include "formats/svg/SVGTranslator.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include <QBuffer>
#include <QIODevice>
#include <QImageWriter>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// The flip from machine to SVG coordinates, with the device's mirroring.
struct Flip
{
    // Multipliers for world x and y. With no mirroring only y changes sign, because machine y
    // points up and SVG y points down.
    float sx = 1.0f;
    float sy = -1.0f;
    // Kept beside the signs because WriteDocument needs to know which edge of the bounds ends up
    // lowest after the flip.
    bool mirrorX = false;
    bool mirrorY = false;
};

// Reads the preferences at the time of the call; without any, the plain y flip is used. Mirroring
// in y and the flip to a downward axis cancel out, so DeviceMirrorY gives sy = 1.
Flip CurrentFlip()
{
    Flip f;
    const AppPrefs* prefs = GetAppPrefs();
    f.mirrorX = prefs && prefs->DeviceMirrorX;
    f.mirrorY = prefs && prefs->DeviceMirrorY;
    if (f.mirrorX)
        f.sx = -1.0f;
    if (f.mirrorY)
        f.sy = 1.0f;
    return f;
}

QString Number(float value)
{
    return QString::fromLatin1(FormatSvgNumber(value));
}

// Masks to the low eight bits and pads to two digits, so 10 gives "0a" and a colour is always six
// digits long.
QString Hex2(int v)
{
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0'));
}

// Alpha is dropped: the result is #rrggbb only.
QString ColourText(const QColor& c)
{
    return QLatin1Char('#') + Hex2(c.red()) + Hex2(c.green()) + Hex2(c.blue());
}

// Returns an empty array for a null image or a failed write, so WriteImage then writes an href
// holding the data prefix and nothing after it.
QByteArray PngBase64(const QImage& image)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return QByteArray();
    return bytes.toBase64();
}

} // namespace

// Fixed notation with six decimals, never an exponent, then shortened: 2.5 goes from "2.500000" to
// "2.5", and 10 from "10.000000" through "10." to "10". Anything finer than a millionth is rounded
// away.
QByteArray FormatSvgNumber(float value)
{
    QByteArray text = QByteArray::number(double(value), 'f', 6);
    // The zeros stop at the decimal point, which is removed separately below, so the zeros of a
    // whole number such as 100 are kept.
    while (text.size() >= 2 && text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

bool SVGTranslator::Export(const QList<Shape*>& shapesIn, QIODevice* device)
{
    // A copy, so dropping the nulls leaves the caller's list as it was. WriteDocument takes the
    // first shape's bounds and therefore needs a list with at least one real shape.
    QList<Shape*> shapes = shapesIn;
    shapes.removeAll(nullptr);
    if (shapes.isEmpty() || !device)
        return false;
    QXmlStreamWriter xml(device);
    WriteDocument(shapes, xml);
    // The writer notes a write the device refused or cut short.
    return !xml.hasError();
}

// Sorts the shape tree into what is written as it stands (directList) and the outlines to be
// merged into filled regions (fillList). Groups and arrays are dissolved on the way, so neither
// reaches either list; their leaves are later written with world transforms. The fill list holds
// new shapes that the caller must delete, while the direct list only borrows.
void SVGTranslator::CollectShapes(Shape* shape, QList<PathShape*>& fillList, QList<Shape*>& directList,
                                  QList<Shape*>& copies)
{
    if (!shape)
        return;
    const ShapeType type = shape->GetType();
    if (type == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            CollectShapes(child, fillList, directList, copies);
        return;
    }
    if (type == ShapeType_VirtualArray)
    {
        for (Shape* copy : static_cast<ArrayShape*>(shape)->BuildCopies())
        {
            // Noted before the descent, because directList may point at the copy until the
            // document is written; WriteDocument deletes the copies at its end.
            copies.append(copy);
            CollectShapes(copy, fillList, directList, copies);
        }
        return;
    }
    if (!shape->layer || !shape->layer->HasScan() || noFillMerge)
    {
        // Numbers follow the order of the walk and are stored in the shape itself, so an export
        // overwrites any earlier shapeId.
        shape->shapeId = nextId++;
        directList.append(shape);
        return;
    }
    PathShape* outline = shape->GetPath();
    if (!outline)
        return;
    // Work goes on in a clone, so the user's shape keeps its own geometry and transform. The world
    // transform is set before the bake, so that outlines from different groups can be compared in
    // one coordinate space.
    auto* clone = static_cast<PathShape*>(outline->Clone());
    clone->layer = shape->layer;
    clone->SetTransform(shape->GetWorldTransform());
    clone->BakeTransform(0);
    if (clone->HasContourBreaks())
    {
        // Each subpath becomes a fill piece of its own, so that nesting is worked out contour by
        // contour. The pieces replace the clone, which is deleted here, and each is given the
        // layer again.
        QList<Shape*> pieces;
        clone->SplitSubpaths(pieces);
        for (Shape* piece : pieces)
        {
            piece->layer = shape->layer;
            fillList.append(static_cast<PathShape*>(piece));
        }
        delete clone;
    }
    else
    {
        fillList.append(clone);
    }
}

// Appends to target the piece behind every contour below node, at any depth. The even-odd rule
// then sorts out holes: with an outer ring, a hole and an island, a point in the island lies
// within three contours, which is odd, so it is filled, while one in the hole lies within two and
// is not.
void SVGTranslator::MergeNestedContours(PathShape* target, const PathTreeNode* node,
                                        const QHash<Shape*, PathShape*>& contourMap)
{
    for (const PathTreeNode* child : node->children)
    {
        if (child->shape)
            if (PathShape* piece = contourMap.value(child->shape, nullptr))
            {
                // Several contours may come from one piece, so a nested contour can lead back to
                // the target, which must not be appended to itself.
                if (piece != target)
                    target->Append(*piece);
            }
        // The descent goes on even where a node has no shape or no piece, so deeper contours are
        // still reached.
        MergeNestedContours(target, child, contourMap);
    }
}

// The order matters: the attributes of the svg element must be written before its first child, and
// exportSx and exportSy must be set before any element, since WriteTransform reads them.
void SVGTranslator::WriteDocument(const QList<Shape*>& shapes, QXmlStreamWriter& xml)
{
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"), false);
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    // Declares the prefix that WriteImage uses for xlink:href.
    xml.writeAttribute(QStringLiteral("xmlns:xlink"), QStringLiteral("http://www.w3.org/1999/xlink"));

    Rect2 bounds = shapes.first()->GetBounds();
    for (Shape* shape : shapes)
        bounds.Unite(shape->GetBounds());

    // Numbering starts again at 1 for each document.
    nextId = 1;
    QList<PathShape*> fillList;
    QList<Shape*> directList;
    QList<Shape*> copies; // of virtual arrays
    for (Shape* shape : shapes)
        CollectShapes(shape, fillList, directList, copies);

    const Flip flip = CurrentFlip();
    exportSx = flip.sx;
    exportSy = flip.sy;
    // Finds the lowest corner of the flipped bounds. For x = 10, y = 5, width 20 and height 10
    // without mirroring, y runs from -15 to -5, so the viewBox is 10 -15 20 10. Mirrored in x, the
    // span runs from -30 to -10 and bx is -30; mirrored in y, by stays 5.
    float bx = flip.sx * bounds.x;
    float by = flip.sy * bounds.y;
    if (flip.mirrorX)
        bx -= bounds.width;
    if (!flip.mirrorY)
        by -= bounds.height;
    // Width and height in millimetres equal the viewBox size, which makes one user unit one
    // millimetre.
    xml.writeAttribute(QStringLiteral("width"), QString::number(double(bounds.width), 'f', 3) + QStringLiteral("mm"));
    xml.writeAttribute(QStringLiteral("height"),
                       QString::number(double(bounds.height), 'f', 3) + QStringLiteral("mm"));
    xml.writeAttribute(QStringLiteral("viewBox"), QString::asprintf("%f %f %f %f", double(bx), double(by),
                                                                    double(bounds.width), double(bounds.height)));

    // Filled regions: every contour inside another joins the outermost one.
    QList<PathShape*> compounds;
    // Owns the flattened contours. The tree and contourMap hold bare pointers to them, so they
    // have to live until the merging is done.
    std::vector<std::unique_ptr<Shape>> contours;
    if (!fillList.isEmpty())
    {
        const float tolerance = OutputTolerance();
        // From a flattened contour to the fill piece it was made from; several contours can share
        // one piece.
        QHash<Shape*, PathShape*> contourMap;
        QList<Shape*> contourList;
        for (PathShape* piece : std::as_const(fillList))
        {
            // The flattened shape belongs to this loop. Contours serve only to find the nesting;
            // what gets written is the piece, with its curves intact.
            Shape* flat = piece->CollectPaths(tolerance);
            auto* flatPath = dynamic_cast<PathShape*>(flat);
            if (!flatPath)
            {
                // Also reached when there is no flat shape at all, where the delete does nothing.
                // Such a piece enters no contour and so no compound of its own.
                delete flat;
                continue;
            }
            QList<Shape*> parts;
            if (flatPath->HasContourBreaks())
            {
                flatPath->SplitSubpaths(parts);
                delete flatPath;
            }
            else
            {
                parts.append(flatPath);
            }
            for (Shape* part : parts)
            {
                auto* contour = static_cast<PathShape*>(part);
                contour->layer = piece->layer;
                contour->CloseOpenEnds(0.0001f, false);
                contours.emplace_back(contour);
                contourList.append(contour);
                contourMap.insert(contour, piece);
            }
        }
        PathTree tree;
        tree.logTiming = false;
        tree.markInnerFlags = false;
        tree.Build(contourList, true, false, true);
        // The fill-list pieces by the contours made from them.
        for (const PathTreeNode* node : std::as_const(tree.nodes))
        {
            // Only outermost contours start a compound; the inner ones are reached through
            // MergeNestedContours.
            if (node->depth != 0 || node->parent || !node->shape)
                continue;
            PathShape* target = contourMap.value(node->shape, nullptr);
            // A piece with several outermost contours turns up once for each, but may be merged
            // and written only once.
            if (!target || compounds.contains(target))
                continue;
            // The compound keeps the outermost piece's layer, which decides both its place in the
            // order below and its style.
            MergeNestedContours(target, node, contourMap);
            compounds.append(target);
        }
        // SVG paints later elements over earlier ones, so a layer of priority 1 ends up beneath
        // one of priority 3. Equal priorities go by the type of the first sublayer, and remaining
        // ties keep the tree's order. A missing layer or sublayer counts as 0.
        std::stable_sort(compounds.begin(), compounds.end(),
                         [](const PathShape* a, const PathShape* b)
                         {
                             const qint32 pa = a->layer ? a->layer->priority : 0;
                             const qint32 pb = b->layer ? b->layer->priority : 0;
                             if (pa != pb)
                                 return pa < pb;
                             const qint32 ta = a->layer && !a->layer->SubLayersConst().isEmpty()
                                                   ? qint32(a->layer->SubLayersConst().first().type)
                                                   : 0;
                             const qint32 tb = b->layer && !b->layer->SubLayersConst().isEmpty()
                                                   ? qint32(b->layer->SubLayersConst().first().type)
                                                   : 0;
                             return ta < tb;
                         });
    }

    // Direct shapes come first, so the filled compounds are painted over them.
    for (Shape* shape : std::as_const(directList))
        WriteElement(xml, shape);
    for (PathShape* path : std::as_const(compounds))
        WriteElement(xml, path);

    xml.writeEndElement();
    xml.writeEndDocument();
    // The compounds are pieces from this list, and direct shapes may be array copies, so both can
    // be deleted only once everything is written.
    qDeleteAll(fillList);
    qDeleteAll(copies);
}

// Shapes without an SVG element of their own go out as their outline; a type not listed here
// writes nothing.
void SVGTranslator::WriteElement(QXmlStreamWriter& xml, Shape* shape)
{
    switch (shape->GetType())
    {
    case ShapeType_Path:
    case ShapeType_Text:
    case ShapeType_Polygon:
    case ShapeType_Star:
    case ShapeType_DualStar:
    case ShapeType_BarCode:
        WritePath(xml, shape);
        break;
    case ShapeType_Ellipse:
        WriteEllipse(xml, shape);
        break;
    case ShapeType_Rect:
        WriteRect(xml, shape);
        break;
    case ShapeType_Bitmap:
        WriteImage(xml, shape);
        break;
    case ShapeType_Group:
        // The group carries no transform, because each child writes its full world transform and
        // would otherwise be moved twice.
        xml.writeStartElement(QStringLiteral("g"));
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            WriteElement(xml, child);
        xml.writeEndElement();
        break;
    default:
        break;
    }
}

// Has to be called while the element's start tag is still open, before any child or the end tag.
void SVGTranslator::WriteId(QXmlStreamWriter& xml, const Shape* shape) const
{
    if (writeIds)
        xml.writeAttribute(QStringLiteral("id"), QString::number(shape->shapeId));
}

// Builds the path data in the shape's own coordinates and leaves the placing to the transform
// attribute. Primitives that follow on from one another share a contour: 0-1, 1-2, 2-0 gives M, L,
// L, L and z. A shape without an outline gets an empty d.
void SVGTranslator::WritePath(QXmlStreamWriter& xml, Shape* shape)
{
    PathShape* outline = shape->GetPath();
    xml.writeStartElement(QStringLiteral("path"));
    WriteTransform(xml, shape);
    WriteStyle(xml, shape);
    WriteId(xml, shape);
    QByteArray d;
    if (outline)
    {
        // No valid start index is -1, so the first primitive always begins with a move.
        qint32 previousEnd = -1;
        qint32 contourStart = -1;
        auto point = [&d](float x, float y)
        {
            d += FormatSvgNumber(x);
            d += ',';
            d += FormatSvgNumber(y);
        };
        for (const PathPrim& prim : std::as_const(outline->prims.list))
        {
            // A primitive pointing outside the vertices is passed over without touching
            // previousEnd, so the next one starts a new contour unless it picks up where the last
            // written one ended.
            if (prim.start < 0 || prim.end < 0 || prim.start >= outline->VertexCount() ||
                prim.end >= outline->VertexCount())
                continue;
            const PathVertex& a = outline->Vertex(prim.start);
            const PathVertex& b = outline->Vertex(prim.end);
            if (prim.start != previousEnd)
            {
                d += 'M';
                point(a.x, a.y);
                contourStart = prim.start;
            }
            if (prim.IsBezier())
            {
                // The curve leaves along the start vertex's out handle and arrives along the end
                // vertex's in handle, followed by the end point.
                d += 'C';
                point(a.outX, a.outY);
            }
            else if (prim.end == prim.start)
            {
                // A straight primitive from a vertex to itself adds no line. Recording its end
                // lets a following primitive from that vertex go on without a second move. A curve
                // back to its own start is a real loop and is drawn.
                previousEnd = prim.end;
                continue;
            }
            if (prim.IsBezier())
            {
                d += ',';
                point(b.inX, b.inY);
                d += ',';
            }
            else
            {
                d += 'L';
            }
            point(b.x, b.y);
            // Back at the vertex of the last move, the contour is closed so that its ends are
            // joined rather than capped.
            if (prim.end == contourStart)
                d += 'z';
            previousEnd = prim.end;
        }
    }
    xml.writeAttribute(QStringLiteral("d"), QString::fromLatin1(d));
    xml.writeEndElement();
}

void SVGTranslator::WriteEllipse(QXmlStreamWriter& xml, Shape* shape)
{
    auto* e = static_cast<EllipseShape*>(shape);
    // Radii closer than 0.00001 count as equal, and the x radius then stands for both.
    if (std::fabs(e->Rx - e->Ry) < 1e-5f)
    {
        xml.writeStartElement(QStringLiteral("circle"));
        WriteTransform(xml, shape);
        WriteStyle(xml, shape);
        xml.writeAttribute(QStringLiteral("r"), Number(e->Rx));
    }
    else
    {
        xml.writeStartElement(QStringLiteral("ellipse"));
        WriteTransform(xml, shape);
        WriteStyle(xml, shape);
        xml.writeAttribute(QStringLiteral("rx"), Number(e->Rx));
        xml.writeAttribute(QStringLiteral("ry"), Number(e->Ry));
    }
    // The ellipse is centred on its own origin; the transform puts it in place.
    xml.writeAttribute(QStringLiteral("cx"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("cy"), QStringLiteral("0"));
    WriteId(xml, shape);
    xml.writeEndElement();
}

void SVGTranslator::WriteRect(QXmlStreamWriter& xml, Shape* shape)
{
    auto* r = static_cast<RectShape*>(shape);
    // An SVG rect cannot have a negative corner radius, so such a shape is written as its outline.
    if (r->CornerRadius < 0.0f)
    {
        WritePath(xml, shape);
        return;
    }
    xml.writeStartElement(QStringLiteral("rect"));
    WriteTransform(xml, shape);
    WriteStyle(xml, shape);
    WriteId(xml, shape);
    // The rectangle is centred on its origin: half sizes 10 and 5 give x = -10, y = -5, width 20
    // and height 10.
    xml.writeAttribute(QStringLiteral("x"), Number(-r->HalfWidth));
    xml.writeAttribute(QStringLiteral("y"), Number(-r->HalfHeight));
    xml.writeAttribute(QStringLiteral("width"), Number(2.0f * r->HalfWidth));
    xml.writeAttribute(QStringLiteral("height"), Number(2.0f * r->HalfHeight));
    // Only rx is written, since SVG uses it for ry too when that is absent.
    if (r->CornerRadius != 0.0f)
        xml.writeAttribute(QStringLiteral("rx"), Number(r->CornerRadius));
    xml.writeEndElement();
}

void SVGTranslator::WriteImage(QXmlStreamWriter& xml, Shape* shape)
{
    auto* b = static_cast<BitmapShape*>(shape);
    xml.writeStartElement(QStringLiteral("image"));
    WriteTransform(xml, shape);
    xml.writeAttribute(QStringLiteral("x"), Number(-b->HalfWidth));
    xml.writeAttribute(QStringLiteral("y"), Number(-b->HalfHeight));
    xml.writeAttribute(QStringLiteral("width"), Number(2.0f * b->HalfWidth));
    xml.writeAttribute(QStringLiteral("height"), Number(2.0f * b->HalfHeight));
    WriteId(xml, shape);
    QImage image;
    // Copying a QImage shares its pixels until one side changes them, so this is cheap and the
    // shape's own image stays untouched.
    if (const QImage* source = b->GetSourceImage())
        image = *source;
    // With a mask, the rendered result replaces the plain image, so the mask is part of the
    // embedded pixels and needs no element of its own.
    if (b->Mask && !image.isNull())
    {
        MaskedRender render;
        render.image = image;
        render.shape = b->Mask;
        render.owner = b;
        image = render.RenderTransformed(false);
    }
    xml.writeAttribute(QStringLiteral("xlink:href"),
                       QStringLiteral("data:image/png;base64,") + QString::fromLatin1(PngBase64(image)));
    xml.writeEndElement();
}

// Combines the world transform with the same signs WriteDocument used for the viewBox; the two
// must agree or shapes fall outside the view.
void SVGTranslator::WriteTransform(QXmlStreamWriter& xml, Shape* shape)
{
    XForm m = shape->GetWorldTransform();
    m.Scale(exportSx, exportSy);
    if (m == XForm::Identity)
        return;
    // The short form needs an exact match. An unrotated, unscaled shape under the default flip has
    // an m22 of -1 and so takes the matrix form.
    if (m.m11 == 1.0f && m.m12 == 0.0f && m.m21 == 0.0f && m.m22 == 1.0f)
    {
        xml.writeAttribute(QStringLiteral("transform"),
                           QStringLiteral("translate(") + Number(m.dx) + QLatin1Char(',') + Number(m.dy) +
                               QLatin1Char(')'));
        return;
    }
    // SVG reads the six values as a, b, c, d, e, f, with the translation last, which is the order
    // of the fields here.
    xml.writeAttribute(QStringLiteral("transform"),
                       QStringLiteral("matrix(") + QStringList{Number(m.m11), Number(m.m12), Number(m.m21),
                                                               Number(m.m22), Number(m.dx), Number(m.dy)}
                                                       .join(QLatin1Char(',')) +
                           QLatin1Char(')'));
}

// Fill takes precedence over line when a layer has both. A shape without a layer gets no style
// attribute, so SVG's own defaults apply to it.
void SVGTranslator::WriteStyle(QXmlStreamWriter& xml, Shape* shape)
{
    CutSetting* layer = shape->layer;
    if (!layer)
        return;
    const LayerRecord* record = shape->GetCutSettingRecord();
    const QColor colour = record ? record->color : QColor(Qt::black);
    QString style;
    if (layer->HasFill())
    {
        style = QStringLiteral("stroke:none;fill:") + ColourText(colour) + QStringLiteral(";fill-rule:evenodd");
    }
    else if (layer->HasLine() || layer->IsTool())
    {
        float rotation = 0.0f;
        float shear = 0.0f;
        Point2 translation;
        Point2 scale;
        shape->GetWorldTransform().Decompose(rotation, translation, scale, shear);
        // The transform attribute scales the stroke too, so the base width of 0.05 is divided by
        // the smaller scale: scales of 2 and 4 give 0.025. Mirrored shapes have negative scales,
        // hence the absolute values, and the floor of 0.0001 prevents a division by zero and
        // limits the width to 500.
        const float width = 0.05f / std::max(0.0001f, std::min(std::fabs(scale.x), std::fabs(scale.y)));
        style = QStringLiteral("stroke:") + ColourText(colour) +
                QString::asprintf(";stroke-width:%fmm;", double(width)) + QStringLiteral("fill:none");
    }
    else
    {
        // The element is still written, only invisible.
        style = QStringLiteral("stroke:none;fill:none");
    }
    xml.writeAttribute(QStringLiteral("style"), style);
}
