#include "formats/svg/SVGTranslator.h"

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/KWFont.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/svg/SvgDocument.h"

struct SVGTranslator::TextState
{
    float height = 10.0f; // user units
    float letterSpacing = 0.0f;
    QColor colour;
    QString family;
    XForm transform;
    bool bold = false;
    bool italic = false;
    qint32 vAlign = TextShape::AlignBottom; // the baseline
    qint32 hAlign = TextShape::AlignLeft;
};

namespace
{
// The first family of a list, without single quotes around it.
QString FirstFamily(const QString& list)
{
    QString family = list;
    const qsizetype comma = family.indexOf(u',');
    if (comma >= 0 && !family.left(comma).isEmpty())
        family = family.left(comma);
    if (family.size() >= 2 && family.startsWith(u'\'') && family.endsWith(u'\''))
        family = family.mid(1, family.size() - 2);
    return family;
}

qint32 AnchorAlignment(const QString& anchor)
{
    if (anchor == QLatin1String("middle"))
        return TextShape::AlignMiddle;
    if (anchor == QLatin1String("end"))
        return TextShape::AlignRight;
    return TextShape::AlignLeft;
}

// font-weight values that draw bold: the keywords bold and bolder, and the
// numbers from 600 on.
bool BoldWeight(QStringView value)
{
    value = value.trimmed();
    if (value == QLatin1String("bold") || value == QLatin1String("bolder"))
        return true;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && number >= 600 && number <= 1000;
}

// font-style values that draw slanted.
bool ItalicStyle(QStringView value)
{
    value = value.trimmed();
    return value == QLatin1String("italic") || value.startsWith(QLatin1String("oblique"));
}

KWFont FontOfFamily(const QString& family)
{
    const FontRegistry& registry = GetFontRegistry();
    if (!family.isEmpty() && registry.ContainsSystem(family))
        return registry.FindSystem(family);
    const AppPrefs* prefs = GetAppPrefs();
    return registry.FindSystem(prefs ? prefs->DefaultFontName : QStringLiteral("Arial"));
}
} // namespace

void SVGTranslator::ReadText(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                             const QColor& colour)
{
    // Straight inside defs a text has no group to go to: it is dropped.
    if (!parent)
        return;
    ElementPaint paint;
    if (!BeginElement(element, parentXf, colour, paint))
        return;

    QString family = element->Attr(u"font-family");
    QString size = element->Attr(u"font-size");
    QString baseline = element->Attr(u"alignment-baseline");
    if (baseline.isEmpty())
        baseline = element->Attr(u"dominant-baseline");
    QString anchor = element->Attr(u"text-anchor");
    const QMap<QString, QString> inherited = CollectInheritedStyle(element);

    const QString classes = ClassStyle(element);
    if (!classes.isEmpty())
    {
        QString value;
        if (FindStyleValue(classes, u"font-family", value))
            family = value;
        if (FindStyleValue(classes, u"font-size", value))
            size = value;
    }
    family = inherited.value(QStringLiteral("font-family"), family);
    size = inherited.value(QStringLiteral("font-size"), size);
    anchor = inherited.value(QStringLiteral("text-anchor"), anchor);
    float spacing = 0.0f;
    float v = 0.0f;
    qint32 unit = Unit_None;
    if (ParseLength(inherited.value(QStringLiteral("letter-spacing")), v, unit))
        spacing = LengthToMM(v, unit);

    TextState state;
    state.family = FirstFamily(family);
    // A size that is not above 0 (unreadable, or a keyword such as "medium")
    // keeps the default height.
    if (!size.isEmpty() && ParseLength(size, v, unit) && TextLengthToUnits(v, unit) > 0.0f)
        state.height = TextLengthToUnits(v, unit);

    Point2 pen(0.0f, 0.0f);
    if (ParseLength(element->Attr(u"x"), v, unit))
        pen.x = TextLengthToUnits(v, unit);
    if (ParseLength(element->Attr(u"y"), v, unit))
        pen.y = TextLengthToUnits(v, unit);

    if (baseline == QLatin1String("top") || baseline == QLatin1String("hanging"))
        state.vAlign = TextShape::AlignTop;
    else if (baseline == QLatin1String("middle") || baseline == QLatin1String("central"))
        state.vAlign = TextShape::AlignCentre;
    else
        state.vAlign = TextShape::AlignBottom;
    state.hAlign = AnchorAlignment(anchor);
    state.letterSpacing = 100.0f / state.height * spacing * 4.0f;
    state.colour = paint.colour;
    state.transform = paint.transform;
    // Weight and slant as the element and its ancestors declare them, in
    // attributes, class rules or style properties.
    state.bold = BoldWeight(InheritedValue(element, u"font-weight"));
    state.italic = ItalicStyle(InheritedValue(element, u"font-style"));
    ReadTextSpan(element, pen, state, parent, 0);
}

void SVGTranslator::ReadTextSpan(const SvgNode* node, Point2& pen, TextState state, GroupShape* parent,
                                 int spanDepth)
{
    if (spanDepth > MaxDepth)
        return;
    if (node->isElement)
    {
        QColor fresh(0, 0, 0);
        bool none = false;
        if (ResolvePaint(node, fresh, none))
            state.colour = fresh;
        const QMap<QString, QString> inherited = CollectInheritedStyle(node);
        const QString family = inherited.value(QStringLiteral("font-family"), node->Attr(u"font-family"));
        const QString size = inherited.value(QStringLiteral("font-size"), node->Attr(u"font-size"));
        const QString anchor = inherited.value(QStringLiteral("text-anchor"), node->Attr(u"text-anchor"));
        const QString first = FirstFamily(family);
        if (!first.isEmpty())
            state.family = first;
        float v = 0.0f;
        qint32 unit = Unit_None;
        const QString x = node->Attr(u"x");
        if (!x.isEmpty() && ParseLength(x, v, unit))
            pen.x = TextLengthToUnits(v, unit);
        const QString y = node->Attr(u"y");
        if (!y.isEmpty() && ParseLength(y, v, unit))
            pen.y = TextLengthToUnits(v, unit);
        // The nearest declaration wins; none keeps what the span inherited.
        const QString weight = InheritedValue(node, u"font-weight");
        if (!weight.isEmpty())
            state.bold = BoldWeight(weight);
        const QString slant = InheritedValue(node, u"font-style");
        if (!slant.isEmpty())
            state.italic = ItalicStyle(slant);
        if (!anchor.isEmpty())
            state.hAlign = AnchorAlignment(anchor);
        if (!size.isEmpty() && ParseLength(size, v, unit) && TextLengthToUnits(v, unit) > 0.0f)
            state.height = TextLengthToUnits(v, unit);
    }
    else
    {
        QString text = node->text;
        const bool lineFeed = text.contains(u'\n');
        if (lineFeed)
            text = text.trimmed();
        const SvgNode* up = node->parent;
        const SvgNode* after = up ? up->NextSiblingElement() : nullptr;
        const bool withSpace =
            lineFeed || !up || up->name != u"tspan" || !after || after->name != u"tspan";
        if (!TakeShapes(1))
            return;

        auto* shape = new TextShape;
        AddShapeColor(state.colour, shape);
        shape->Ah = state.hAlign;
        shape->Av = state.vAlign;
        shape->SetText(text);
        shape->font = FontOfFamily(state.family);
        shape->H = state.height;
        shape->LS = state.letterSpacing;
        shape->Bold = state.bold;
        shape->Italic = state.italic;
        // The file's x is the pen's place, not the ink's: the line is laid
        // out by its advance, the first glyph's side bearing kept, and an
        // anchor takes the advance's middle or end.
        shape->OldWidth = true;

        // The glyphs stand upright under the document's flip of y.
        const AppPrefs* prefs = GetAppPrefs();
        const float mx = prefs && prefs->DeviceMirrorX ? -1.0f : 1.0f;
        const float my = prefs && prefs->DeviceMirrorY ? 1.0f : -1.0f;
        shape->SetTransform(XForm(mx, 0.0f, 0.0f, my, pen.x, pen.y) * state.transform);

        KWFont measured = shape->font;
        measured.SetPixelSize(100);
        measured.SetBold(state.bold);
        measured.SetItalic(state.italic);
        const KWFontMetrics metrics(measured);
        const QString advanceText = withSpace ? text + u' ' : text;
        pen.x += float(metrics.HorizontalAdvance(advanceText)) * state.height / 100.0f;

        shape->InvalidateGeometry();
        parent->AddChild(shape, false);
    }
    for (const SvgNode* child : node->children)
        ReadTextSpan(child, pen, state, parent, spanDepth + 1);
}
