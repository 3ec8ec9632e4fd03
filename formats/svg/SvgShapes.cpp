/*
 * Turns circles, ellipses, rectangles, lines, polylines and groups of an SVG tree into document
 * shapes. A reader first lets BeginElement fill an ElementPaint with the transform and paint, then
 * reads the geometry and drops the element if that is unusable. TakeShapes must agree before a
 * shape is kept; after that Place, or AddChild and RegisterDefinition, hands the shape over.
 * ReadGroup recurses through ReadChildren and passes its transform and colour down, so the shapes
 * below it are built with both already worked in.
 */
#include "formats/svg/SVGTranslator.h"

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/NumberText.h"
#include "formats/svg/SvgDocument.h"

namespace
{
// A geometry attribute as a plain number of user units (its unit is dropped);
// false when it does not read.
bool Number(const SvgNode* element, QStringView name, float& value)
{
    qint32 unit = 0;
    // ReadLine passes floats it has not set, so the value is given a defined start before the
    // parse.
    value = 0.0f;
    return SVGTranslator::ParseLength(element->Attr(name), value, unit);
}

// For attributes whose absence must not drop the shape, such as x and y of a rectangle. The
// success flag of Number is ignored on purpose.
float NumberOrZero(const SvgNode* element, QStringView name)
{
    float value = 0.0f;
    Number(element, name, value);
    return value;
}
} // namespace

// Common end of ReadCircle and ReadEllipse, which must have settled the radii, since they are not
// checked again here.
void SVGTranslator::PlaceEllipse(const SvgNode* element, const ElementPaint& paint, GroupShape* parent, float rx,
                                 float ry)
{
    // A centre that is given must read.
    float cx = 0.0f, cy = 0.0f;
    // A missing centre coordinate stays 0, while one that is present but unreadable drops the
    // whole ellipse.
    if ((element->HasAttr(u"cx") && !Number(element, u"cx", cx)) ||
        (element->HasAttr(u"cy") && !Number(element, u"cy", cy)))
        return;
    // Asked before the allocation, so a refusal leaves nothing to delete.
    if (!TakeShapes(1))
        return;
    auto* ellipse = new EllipseShape;
    ellipse->Rx = rx;
    ellipse->Ry = ry;
    // The shape has no centre of its own set, so the centre becomes a translation. It stands to
    // the left of paint.transform; swapping the two factors changes the result as soon as that
    // transform scales or rotates.
    ellipse->SetTransform(XForm::FromTranslation(Point2(cx, cy)) * paint.transform);
    Place(element, ellipse, parent, paint);
}

void SVGTranslator::ReadCircle(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                               const QColor& colour)
{
    ElementPaint paint;
    float r = 0.0f;
    // A negative radius is used as it is.
    if (!BeginElement(element, parentXf, colour, paint) || !Number(element, u"r", r) || r == 0.0f)
        return;
    PlaceEllipse(element, paint, parent, r, r);
}

void SVGTranslator::ReadEllipse(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                                const QColor& colour)
{
    ElementPaint paint;
    if (!BeginElement(element, parentXf, colour, paint))
        return;
    // Radii as plain numbers: a unit suffix makes them 0.
    const float rx = NumberText::QtFloat(element->Attr(u"rx"));
    const float ry = NumberText::QtFloat(element->Attr(u"ry"));
    // Written as !(rx > 0) so that NaN fails as well; infinity passes that test and needs
    // isfinite.
    if (!(rx > 0.0f) || !(ry > 0.0f) || !std::isfinite(rx) || !std::isfinite(ry))
        return;
    PlaceEllipse(element, paint, parent, rx, ry);
}

void SVGTranslator::ReadRect(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                             const QColor& colour)
{
    ElementPaint paint;
    if (!BeginElement(element, parentXf, colour, paint))
        return;
    const float x = NumberOrZero(element, u"x");
    const float y = NumberOrZero(element, u"y");
    const float width = NumberOrZero(element, u"width");
    const float height = NumberOrZero(element, u"height");

    // A negative rx counts as not given, and a negative ry takes over whatever rx has. So rx=4
    // ry=8 gives a radius of 6, rx=4 ry=-1 gives 4, rx=4 alone gives 4, and two negative radii
    // give 0.
    float rx = 0.0f, ry = 0.0f;
    const bool hasRx = !element->Attr(u"rx").isEmpty() && Number(element, u"rx", rx) && rx >= 0.0f;
    bool hasRy = !element->Attr(u"ry").isEmpty() && Number(element, u"ry", ry);
    if (hasRy && ry < 0.0f)
    {
        hasRy = hasRx;
        ry = rx;
    }
    // One radius for all corners: elliptical corners are averaged.
    const float radius = hasRx && hasRy ? (rx + ry) * 0.5f : (hasRx ? rx : (hasRy ? ry : 0.0f));

    // A side of zero or less disables the rectangle.
    if (!(width > 0.0f) || !(height > 0.0f))
        return;
    if (!TakeShapes(1))
        return;
    auto* rect = new RectShape;
    // RectShape takes half sides around its centre: x=10 with width=40 becomes HalfWidth 20 and a
    // centre at x=30.
    rect->HalfWidth = width * 0.5f;
    rect->HalfHeight = height * 0.5f;
    rect->CornerRadius = radius;
    rect->SetTransform(XForm::FromTranslation(Point2(x + width * 0.5f, y + height * 0.5f)) * paint.transform);
    Place(element, rect, parent, paint);
}

void SVGTranslator::ReadLine(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                             const QColor& colour)
{
    ElementPaint paint;
    if (!BeginElement(element, parentXf, colour, paint))
        return;
    float x1, y1, x2, y2;
    if (!Number(element, u"x1", x1) || !Number(element, u"y1", y1) || !Number(element, u"x2", x2) ||
        !Number(element, u"y2", y2))
        return;
    if (x1 == x2 && y1 == y2)
        return; // no length, nothing to cut
    if (!TakeShapes(1))
        return;
    auto* path = new PathShape;
    // The end points are mapped at once, so unlike the ellipse and the rectangle no transform is
    // set on the shape.
    path->verts.Append(PathVertex(paint.transform.Map(Point2(x1, y1))));
    path->verts.Append(PathVertex(paint.transform.Map(Point2(x2, y2))));
    path->prims.Append(PathPrim(PrimType_Line, 0, 1));
    Place(element, path, parent, paint);
}

void SVGTranslator::ReadPolyline(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                                 const QColor& colour, bool closed)
{
    // Held in a local because the tokens are views that own no text.
    const QString points = element->Attr(u"points");
    ElementPaint paint;
    if (!BeginElement(element, parentXf, colour, paint))
        return;
    const XForm& w = paint.transform;
    QList<QStringView> tokens;
    TokenizePathData(points, tokens);
    if (tokens.size() < 2)
        return;
    // A coordinate that is unreadable or not finite becomes 0 instead of dropping the outline, so
    // the pairs after it keep their places.
    auto number = [](QStringView token)
    {
        bool ok = false;
        const float v = NumberText::QtFloat(token, &ok);
        return ok && std::isfinite(v) ? v : 0.0f;
    };
    // Integer division drops an odd last token: 7 tokens make 3 pairs, and the last point is read
    // from tokens 4 and 5.
    const qsizetype pairs = tokens.size() / 2;
    const Point2 first(number(tokens.at(0)), number(tokens.at(1)));
    const Point2 last(number(tokens.at(2 * pairs - 2)), number(tokens.at(2 * pairs - 1)));
    auto* path = new PathShape;
    path->verts.Append(PathVertex(w.Map(first)));
    for (qsizetype k = 1; k < pairs; ++k)
        PathLineTo(Point2(number(tokens.at(2 * k)), number(tokens.at(2 * k + 1))), w, *path);
    // TakeShapes comes last in the test, so it is not asked for a path without lines, such as a
    // single point.
    if (path->PrimCount() == 0 || path->VertexCount() < 2 || !TakeShapes(1))
    {
        delete path;
        return;
    }
    File(path, paint);
    const qint32 lastVertex = qint32(path->VertexCount()) - 1;
    // Compared in the element's own coordinates, before mapping, and for open polylines too. With
    // 0,0 10,0 10,10 0,0 the final line is bent back to vertex 0 and the fourth point is no longer
    // needed.
    if (pairs > 1 && last == first)
    {
        // The outline returns to its start: the repeated point goes.
        path->prims[path->PrimCount() - 1].end = 0;
        // Removed only when no line uses it any more. Being the last vertex, it can go without
        // shifting the indices held by the other lines.
        if (path->VertexUseCount(lastVertex) == 0)
            path->verts.list.removeLast();
    }
    else if (closed)
    {
        path->prims.Append(PathPrim(PrimType_Line, lastVertex, 0));
    }
    // Without a parent the path is registered with the identity, because its vertices already
    // carry the transform.
    if (parent)
        parent->AddChild(path, false);
    else
        RegisterDefinition(element, path, XForm::Identity);
}

void SVGTranslator::ReadGroup(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                              const QColor& colour, bool fileById)
{
    const QString id = element->Attr(u"id");
    const XForm w = ElementTransform(element, parentXf);
    QColor c = colour;
    bool none = false;
    // A group is never skipped for its paint; its colour passes to the children.
    ResolvePaint(element, c, none);
    if (!element->HasChildElement())
        return;
    // Once EnterNesting has agreed, each way out must lower depth exactly once: in the refusal
    // below or right after ReadChildren.
    if (!EnterNesting())
        return;
    if (!TakeShapes(1))
    {
        --depth;
        return;
    }
    auto* group = new GroupShape;
    // The transform goes to the children and is not set on the group, so a child that replaces its
    // group loses nothing.
    ReadChildren(element, w, group, c);
    --depth;

    Shape* result = group;
    if (group->ChildCount() == 0)
    {
        Discard(group);
        return;
    }
    if (group->ChildCount() == 1)
    {
        // A group of one stands aside for its child.
        result = group->FirstChild();
        group->RemoveChild(result, false);
        Discard(group);
    }
    if (parent)
        parent->AddChild(result, false);
    else
        RegisterDefinition(element, result, parentXf);

    // The id is filed for result, so when a group of one has stood aside its id leads to the
    // child.
    if (fileById && !id.isEmpty())
    {
        SvgReference ref;
        ref.transform = parentXf;
        ref.shape = result;
        // In the definitions pass nobody else holds a top-level group: the
        // translator keeps owning it.
        ref.owned = !parent;
        if (ref.owned && !definitions.contains(id))
            return; // the registration above was refused
        FileDefinition(id, ref);
    }
}
