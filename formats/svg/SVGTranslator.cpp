#include "formats/svg/SVGTranslator.h"

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/svg/SvgDocument.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
Shape* ImportForBarCode(const QByteArray& svg)
{
    SVGTranslator reader;
    reader.quiet = true;
    return reader.Import(svg.constData(), svg.size());
}

bool AutoDpi()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs ? prefs->SvgAutoDpi : true;
}
} // namespace

SVGTranslator::SVGTranslator() : pointSize(25.4f / 72.0f)
{
    const AppPrefs* prefs = GetAppPrefs();
    pixelSize = (!prefs || prefs->Svg96dpi) ? 25.4f / 96.0f : 25.4f / 72.0f;
}

SVGTranslator::~SVGTranslator()
{
    for (const SvgReference& ref : std::as_const(definitions))
    {
        if (ref.owned)
            delete ref.shape;
    }
}

void SVGTranslator::InstallBarCodeImporter()
{
    SetBarCodeSvgImporter(&ImportForBarCode);
}

// --- lengths ---

bool SVGTranslator::ParseLength(const QString& text, float& value, qint32& unit)
{
    if (text.isEmpty())
    {
        value = 0.0f;
        unit = Unit_None;
        return false;
    }
    if (text.startsWith(QLatin1String("NaN")))
        return false;
    qsizetype end = text.size();
    while (end > 0)
    {
        const QChar c = text.at(end - 1);
        if (c.isDigit() || c == u'.')
            break;
        --end;
    }
    const QStringView suffix = QStringView(text).mid(end);
    static const char* const names[] = {"mm", "cm", "in", "px", "pt", "pc", "%"};
    unit = Unit_None;
    for (int i = 0; i < 7; ++i)
    {
        if (suffix == QLatin1String(names[i]))
            unit = i + 1;
    }
    bool ok = false;
    const float v = QStringView(text).left(end).toFloat(&ok);
    value = ok && std::isfinite(v) ? v : 0.0f;
    return true;
}

float SVGTranslator::LengthToMM(float value, qint32 unit) const
{
    switch (unit)
    {
    case Unit_CM:
        return value * 10.0f;
    case Unit_IN:
        return value * 25.4f;
    case Unit_PX:
        return value * pixelSize;
    case Unit_PT:
        return value * pointSize;
    case Unit_PC:
        return value * 12.0f * pointSize;
    default:
        return value;
    }
}

float SVGTranslator::TextLengthToUnits(float value, qint32 unit) const
{
    return unit == Unit_PX ? value : LengthToMM(value, unit);
}

// --- import ---

Shape* SVGTranslator::Import(const char* bytes, qsizetype size)
{
    classStyles.clear();
    inDefinitions = false;
    depth = 0;
    depthNoted = false;
    shapesMade = 0;
    limitNoted = false;

    SvgDocument doc;
    QString error;
    qint64 line = 0;
    qint64 column = 0;
    const QByteArray data = bytes && size > 0 ? QByteArray::fromRawData(bytes, size) : QByteArray();
    if (!doc.Parse(data, error, line, column))
    {
        const QString title = QCoreApplication::translate("SVGTranslator", "Error parsing SVG");
        const QString text =
            QCoreApplication::translate("SVGTranslator",
                                        "An error occurred while reading:\n%1 - on line %2, column %3")
                .arg(error)
                .arg(line)
                .arg(column);
        if (quiet)
            qDebug().noquote() << text;
        else
            ShowCriticalMessage(title, text);
        return nullptr;
    }
    if (AutoDpi())
        DetectProducer(doc.TopLevelComments());
    const SvgNode* root = doc.Root();
    if (!root || !root->isElement)
        return nullptr;

    auto group = std::make_unique<GroupShape>();
    documentTransform = XForm::Identity;
    ReadDocumentUnits(root, documentTransform);
    OrientDocumentTransform(documentTransform);
    ReadDefs(root, QColor());
    ReadChildren(root, documentTransform, group.get(), QColor());
    if (group->ChildCount() == 0)
        return nullptr;
    AssignColorLayers();
    group->InvalidateGeometry();
    return group.release();
}

void SVGTranslator::DetectProducer(const QStringList& comments)
{
    for (const QString& c : comments)
    {
        if (c.contains(QLatin1String("Silhouette Studio")))
            continue;
        if (c.contains(QLatin1String("Adobe Illustrator")))
            pixelSize = 25.4f / 72.0f;
        else if (c.contains(QLatin1String("Created with Inkscape")))
            pixelSize = 25.4f / 96.0f;
    }
}

void SVGTranslator::ReadDocumentUnits(const SvgNode* element, XForm& xf)
{
    if (AutoDpi() && (!element->Attr(u"inkscape:version").isEmpty() ||
                      !element->Attr(u"xmlns:inkscape").isEmpty() || !element->Attr(u"xmlns:sodipodi").isEmpty()))
        pixelSize = 25.4f / 96.0f;

    float width = 0.0f, height = 0.0f;
    qint32 widthUnit = Unit_None, heightUnit = Unit_None;
    const bool widthRead = ParseLength(element->Attr(u"width").trimmed(), width, widthUnit);
    const bool heightRead = ParseLength(element->Attr(u"height").trimmed(), height, heightUnit);
    // A size of zero or less ("auto" reads as 0) would shrink the drawing to
    // nothing: it counts as absent.
    bool sizeCounts = widthRead && heightRead && width > 0.0f && height > 0.0f;

    auto factor = [this](qint32 unit, float value)
    {
        switch (unit)
        {
        case Unit_MM:
            return 1.0f;
        case Unit_CM:
            return 10.0f;
        case Unit_IN:
            return 25.4f;
        case Unit_PT:
            return pointSize;
        case Unit_PC:
            return 12.0f * pointSize;
        case Unit_Percent:
            return value / 100.0f * pixelSize;
        default:
            return pixelSize;
        }
    };
    const float widthFactor = factor(widthUnit, width);
    const float heightFactor = factor(heightUnit, height);
    float widthMM = width * widthFactor;

    float x = 0.0f, y = 0.0f;
    float v = 0.0f;
    qint32 u = Unit_None;
    if (ParseLength(element->Attr(u"x").trimmed(), v, u))
        x = LengthToMM(v, u);
    if (ParseLength(element->Attr(u"y").trimmed(), v, u))
        y = LengthToMM(v, u);

    float sx = sizeCounts ? widthFactor : 1.0f;
    float sy = sizeCounts ? heightFactor : 1.0f;
    float tx = 0.0f, ty = 0.0f;
    const QString viewBox = element->Attr(u"viewBox").trimmed();
    if (!viewBox.isEmpty())
    {
        static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
        const QStringList parts = viewBox.split(separators, Qt::SkipEmptyParts);
        float box[4] = {0.0f, 0.0f, -1.0f, -1.0f};
        if (parts.size() >= 4)
        {
            for (int i = 0; i < 4; ++i)
                ParseLength(parts.at(i), box[i], u);
        }
        // A box without area has no scale to give: it counts as absent.
        if (parts.size() >= 4 && box[2] > 0.0f && box[3] > 0.0f)
        {
            const float percentFactor = sizeCounts ? widthFactor : 1.0f;
            if (!sizeCounts)
            {
                widthMM = box[2] * pixelSize;
                sizeCounts = true;
            }
            if (widthUnit == Unit_Percent)
                widthMM = box[2] * percentFactor;
            sx = sy = widthMM / box[2];
            tx = -box[0];
            ty = -box[1];
        }
    }
    xf.m11 = sx;
    xf.m22 = sy;
    xf.dx = tx + x;
    xf.dy = ty + y;
}

void SVGTranslator::OrientDocumentTransform(XForm& xf) const
{
    const AppPrefs* prefs = GetAppPrefs();
    xf.m22 = -xf.m22;
    if (prefs && prefs->DeviceMirrorX)
        xf.m11 = -xf.m11;
    if (prefs && prefs->DeviceMirrorY)
        xf.m22 = -xf.m22;
}

// --- element walk ---

bool SVGTranslator::EnterNesting()
{
    if (depth >= MaxDepth)
    {
        if (!depthNoted && DebugLogEnabled)
            qDebug("SVG import: elements nested more than %d levels deep were skipped", MaxDepth);
        depthNoted = true;
        return false;
    }
    ++depth;
    return true;
}

void SVGTranslator::ReadChildren(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                                 const QColor& colour)
{
    for (const SvgNode* child : element->children)
    {
        if (!child->isElement)
            continue;
        const QString& name = child->name;
        if (name == u"path")
            ReadPath(child, parentXf, parent, colour);
        else if (name == u"g" || name == u"switch")
            ReadGroup(child, parentXf, parent, colour, true);
        else if (name == u"rect")
            ReadRect(child, parentXf, parent, colour);
        else if (name == u"circle")
            ReadCircle(child, parentXf, parent, colour);
        else if (name == u"ellipse")
            ReadEllipse(child, parentXf, parent, colour);
        else if (name == u"line")
            ReadLine(child, parentXf, parent, colour);
        else if (name == u"polygon")
            ReadPolyline(child, parentXf, parent, colour, true);
        else if (name == u"polyline")
            ReadPolyline(child, parentXf, parent, colour, false);
        else if (name == u"text")
            ReadText(child, parentXf, parent, colour);
        else if (name == u"image")
            ReadImage(child, parentXf, parent, colour);
        else if (name == u"use")
            ReadUse(child, parentXf, parent, colour);
        else if (name == u"clipPath")
            ReadGroup(child, parentXf, parent, colour, false);
        else if (name == u"svg")
            ReadNestedSvg(child, parent);
        else if (name == u"symbol")
            ReadSymbol(child, colour);
        else if (name == u"style")
            ReadStyleSheet(child->AllText());
    }
}

void SVGTranslator::ReadDefs(const SvgNode* element, const QColor& colour)
{
    const SvgNode* defs = element->FirstChildElement(u"defs");
    if (!defs)
        return;
    const bool was = inDefinitions;
    inDefinitions = true;
    ReadChildren(defs, XForm::Identity, nullptr, colour);
    inDefinitions = was;
}

void SVGTranslator::ReadNestedSvg(const SvgNode* element, GroupShape* parent)
{
    if (!EnterNesting())
        return;
    const XForm saved = documentTransform;
    documentTransform = XForm::Identity;
    ReadDocumentUnits(element, documentTransform);
    OrientDocumentTransform(documentTransform);
    ReadDefs(element, QColor());
    ReadChildren(element, documentTransform, parent, QColor());
    documentTransform = saved;
    --depth;
}

void SVGTranslator::ReadSymbol(const SvgNode* element, const QColor& colour)
{
    if (!EnterNesting())
        return;
    if (!TakeShapes(1))
    {
        --depth;
        return;
    }
    const XForm saved = documentTransform;
    documentTransform = XForm::Identity;
    ReadDocumentUnits(element, documentTransform);
    auto* group = new GroupShape;
    ReadDefs(element, colour);
    ReadChildren(element, documentTransform, group, colour);
    if (group->ChildCount() > 0)
        RegisterDefinition(element, group, XForm::Identity);
    else
        Discard(group);
    documentTransform = saved;
    --depth;
}

// --- the definitions registry ---

void SVGTranslator::RegisterDefinition(const SvgNode* element, Shape* shape, const XForm& xf)
{
    const QString id = element->Attr(u"id");
    if (id.isEmpty())
    {
        Discard(shape);
        return;
    }
    SvgReference ref;
    ref.transform = xf;
    ref.shape = shape;
    ref.color = QColor(0, 0, 0);
    bool none = false;
    ResolvePaint(element, ref.color, none);
    ref.hasColor = !none;
    ref.owned = true;
    FileDefinition(id, ref);
}

void SVGTranslator::FileDefinition(const QString& id, const SvgReference& ref)
{
    auto old = definitions.find(id);
    if (old != definitions.end())
    {
        Shape* oldShape = old->shape;
        const bool oldOwned = old->owned;
        definitionIds.remove(oldShape, id);
        definitions.erase(old);
        // A definition replaced by another shape is nobody's any more.
        if (oldOwned && oldShape != ref.shape)
            Discard(oldShape);
    }
    definitions.insert(id, ref);
    definitionIds.insert(ref.shape, id);
}

void SVGTranslator::Discard(Shape* shape)
{
    if (!shape)
        return;
    std::vector<Shape*> stack{shape};
    while (!stack.empty())
    {
        Shape* s = stack.back();
        stack.pop_back();
        RemoveShape(s);
        const QStringList ids = definitionIds.values(s);
        for (const QString& id : ids)
        {
            auto it = definitions.find(id);
            if (it != definitions.end() && it->shape == s)
                definitions.erase(it);
        }
        definitionIds.remove(s);
        if (s->GetType() == ShapeType_Group)
        {
            for (Shape* child : static_cast<GroupShape*>(s)->Children())
                stack.push_back(child);
        }
    }
    delete shape;
}

bool SVGTranslator::TakeShapes(qint64 count)
{
    if (shapesMade + count > maxShapes)
    {
        if (!limitNoted && DebugLogEnabled)
            qDebug("SVG import: more than %lld shapes; the rest were skipped", static_cast<long long>(maxShapes));
        limitNoted = true;
        return false;
    }
    shapesMade += count;
    return true;
}

bool SVGTranslator::BeginElement(const SvgNode* element, const XForm& parentXf, const QColor& colour,
                                 ElementPaint& paint) const
{
    paint.transform = ElementTransform(element, parentXf);
    paint.colour = colour;
    bool none = false;
    paint.painted = ResolvePaint(element, paint.colour, none);
    return !none;
}

bool SVGTranslator::Files(const ElementPaint& paint) const
{
    // A definition without paint of its own takes the colour of the use that
    // places it: it is not filed.
    return !inDefinitions || paint.painted;
}

void SVGTranslator::File(Shape* shape, const ElementPaint& paint)
{
    if (Files(paint))
        AddShapeColor(paint.colour, shape);
}

void SVGTranslator::Place(const SvgNode* element, Shape* shape, GroupShape* parent, const ElementPaint& paint)
{
    File(shape, paint);
    if (parent)
        parent->AddChild(shape, false);
    else
        RegisterDefinition(element, shape, XForm::Identity);
}

XForm SVGTranslator::ElementTransform(const SvgNode* element, const XForm& parentXf) const
{
    const QString text = element->Attr(u"transform");
    return text.isEmpty() ? parentXf : ParseTransform(text) * parentXf;
}
