/*
 * Reads SVG colours, style attributes and class rules, and works out the paint and computed style
 * of an element. ReadStyleSheet cuts a sheet into rules and AddClassRule stores them by class
 * name; ForEachClass then finds the rules of an element and remembers the last look-up.
 * ResolvePaint climbs the ancestors for a single drawing colour, while StyleOf computes the
 * inherited properties from the outermost ancestor down and caches them in styles through the
 * styleSlot of a node. The cached results are not recomputed, so the sheets must be read before
 * the first call of StyleOf.
 */
#include "formats/svg/SVGTranslator.h"

#include "CoreGui/foundation/NumberText.h"
#include "formats/svg/SvgDocument.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The SVG 1.1 colour keywords by lower-case name ("transparent" is no colour
// here).
const QHash<QString, QRgb>& NamedSvgColors()
{
    // Filled on the first call and kept. The keys are lower case because ParseColor lower-cases a
    // name before it looks here.
    static const QHash<QString, QRgb> table = []
    {
        QHash<QString, QRgb> t;
        for (const QString& name : QColor::colorNames())
        {
            if (name != QLatin1String("transparent"))
                t.insert(name.toLower(), QColor::fromString(name).rgb());
        }
        return t;
    }();
    return table;
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Changes the colour but keeps the alpha of a valid one, so an opacity already held in it
// survives. An invalid colour becomes opaque.
void SetRgb(QColor& colour, int r, int g, int b)
{
    const int alpha = colour.isValid() ? colour.alpha() : 255;
    colour.setRgb(r, g, b, alpha);
}

// What follows the first ':' of a declaration up to the next ':' (the
// second part of the declaration split at each ':').
QStringView SecondPart(QStringView part)
{
    // The callers have matched a prefix that ends in a colon, so there is one. "stroke:red:x"
    // gives "red", and the blanks around a value are left in place.
    const qsizetype colon = part.indexOf(u':');
    const qsizetype next = part.indexOf(u':', colon + 1);
    return part.mid(colon + 1, next < 0 ? -1 : next - colon - 1);
}

// The scan of ParseStyleColor; `read` reads one paint value into the colour.
template <typename Read> bool ScanStyleColor(QStringView declarations, bool& none, Read&& read)
{
    // A stroke decides on the spot, but a fill is only remembered until the end, since a stroke
    // may still follow. "fill:red;stroke:blue" gives blue. Among fills a later one replaces an
    // earlier: "fill:red;fill:none" ends with none set.
    bool fillRead = false;
    bool fillNone = false;
    for (QStringView part : declarations.tokenize(u';'))
    {
        part = part.trimmed();
        // The colon belongs to the prefix, otherwise "stroke-width:" and "stroke-opacity:" would
        // be taken for a stroke colour.
        if (part.startsWith(QLatin1String("stroke:")))
        {
            const QStringView second = SecondPart(part);
            if (second == QLatin1String("none"))
                continue;
            // A spaced " none" is no value this scan knows: it stops here.
            if (second != second.trimmed() && second.trimmed() == QLatin1String("none"))
                return false;
            // The first stroke colour decides, readable or not; a reference
            // to nothing is passed over like none.
            const SVGTranslator::PaintResult kind = read(second);
            if (kind == SVGTranslator::PaintResult::None)
                continue;
            if (kind == SVGTranslator::PaintResult::Colour)
            {
                none = false;
                return true;
            }
            return false;
        }
        if (part.startsWith(QLatin1String("fill:")))
        {
            const QStringView second = SecondPart(part);
            const SVGTranslator::PaintResult kind =
                second == QLatin1String("none") ? SVGTranslator::PaintResult::None : read(second);
            if (kind == SVGTranslator::PaintResult::None)
            {
                fillNone = true;
                fillRead = false;
            }
            else
            {
                fillRead = kind == SVGTranslator::PaintResult::Colour;
            }
        }
    }
    if (fillRead)
    {
        none = false;
        return true;
    }
    // none is raised here but not cleared, so without any fill or stroke the caller's value
    // stands.
    if (fillNone)
        none = true;
    return false;
}

// One declaration, "name: value"; a trailing !important is dropped. False
// without a colon.
bool SplitDeclaration(QStringView part, QStringView& name, QStringView& value)
{
    // Splits at the first colon only, so a value may contain more of them. Both results are views
    // into part, which AddClassRule needs for working out offsets.
    const qsizetype colon = part.indexOf(u':');
    if (colon < 0)
        return false;
    name = part.left(colon).trimmed();
    value = part.mid(colon + 1).trimmed();
    // "!important" has 10 characters; the second trim removes the blank before it, so "red
    // !important" gives "red".
    if (value.endsWith(QLatin1String("!important"), Qt::CaseInsensitive))
        value = value.chopped(10).trimmed();
    return true;
}

// The declarations of a style text, in order.
template <typename Visit> void ForEachDeclaration(QStringView text, Visit&& visit)
{
    if (text.isEmpty())
        return; // most elements carry no style at all
    // Visited in text order, so a visitor that overwrites its result ends with the last
    // declaration. Empty pieces have no colon and drop out.
    for (QStringView part : text.split(u';'))
    {
        QStringView name;
        QStringView value;
        if (SplitDeclaration(part, name, value) && !name.isEmpty())
            visit(name, value);
    }
}

// An opacity: a number or a percentage, clamped to 0 .. 1; false when it
// does not read.
bool ReadOpacity(QStringView text, float& value)
{
    // "50%" gives 0.5 and "1.5" is cut to 1. On failure value is not touched; StyleOf counts on
    // that to keep the parent's opacity for an empty or unreadable text.
    bool ok = false;
    double v = text.endsWith(u'%') ? NumberText::QtDouble(text.chopped(1), &ok) / 100.0
                                   : NumberText::QtDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = float(std::clamp(v, 0.0, 1.0));
    return true;
}

// The properties the computed style is made of, in this order.
enum StyleProperty
{
    // The values index PropertyNames and the declared array in StyleOf, so a new property needs
    // its name at the same position there.
    Prop_Fill,
    Prop_Stroke,
    Prop_FillOpacity,
    Prop_StrokeOpacity,
    Prop_StrokeWidth,
    Prop_Visibility,
    Prop_Color,
    Prop_FillRule,
    Prop_ClipRule,
    PropCount
};
// A name left out would still compile, as an empty view at the end of the array.
constexpr QStringView PropertyNames[PropCount] = {u"fill",           u"stroke",       u"fill-opacity",
                                                  u"stroke-opacity", u"stroke-width", u"visibility",
                                                  u"color",          u"fill-rule",    u"clip-rule"};

// Exact, case-sensitive match; -1 lets StyleOf pass over properties it does not compute.
int PropertyIndex(QStringView name)
{
    for (int i = 0; i < PropCount; ++i)
    {
        if (name == PropertyNames[i])
            return i;
    }
    return -1;
}
} // namespace

// On false the colour is unchanged. Text that starts with '#' is always accepted, and digits that
// do not read count as 0. All results go through SetRgb and so keep the alpha.
bool SVGTranslator::ParseColor(QStringView text, QColor& colour)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    if (text.startsWith(u'#'))
    {
        // The usual "#rgb" and "#rrggbb" spelled in plain hex digits; any
        // other text after '#' goes the long way below.
        if (text.size() == 4 || text.size() == 7)
        {
            // Six entries are enough, as the length is 4 or 7 including the '#'. The loop stops at
            // the first bad digit and leaves the rest unset, so they may be used only while plain
            // holds.
            int digits[6];
            bool plain = true;
            for (qsizetype i = 1; i < text.size() && plain; ++i)
            {
                const char16_t ch = text.at(i).unicode();
                digits[i - 1] = HexDigit(ch);
                plain = digits[i - 1] >= 0;
            }
            if (plain && text.size() == 4)
            {
                // Times 17 doubles a hex digit: "#f80" gives 15*17=255, 8*17=136 and 0.
                SetRgb(colour, digits[0] * 17, digits[1] * 17, digits[2] * 17);
                return true;
            }
            if (plain)
            {
                SetRgb(colour, digits[0] * 16 + digits[1], digits[2] * 16 + digits[3],
                       digits[4] * 16 + digits[5]);
                return true;
            }
        }
        if (text.size() == 4)
        {
            // Reached when one of the three digits is not hex. Each is read alone, so a bad one
            // does not spoil the others: "#1g3" gives 17, 0, 51.
            int c[3];
            for (int i = 0; i < 3; ++i)
            {
                bool ok = false;
                const int d = QStringView(text.mid(1 + i, 1)).toInt(&ok, 16);
                c[i] = ok ? d * 17 : 0;
            }
            SetRgb(colour, c[0], c[1], c[2]);
            return true;
        }
        bool ok = false;
        // Only the low 24 bits are used, so "#12345678" gives 0x34, 0x56, 0x78. A number too long
        // for 64 bits fails to parse and ends as black.
        const qulonglong v = text.mid(1).toULongLong(&ok, 16);
        const qulonglong rgb = ok ? v : 0;
        SetRgb(colour, int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff));
        return true;
    }
    if (text.startsWith(QLatin1String("rgb(")))
    {
        // Drops the 4 characters of "rgb(" and the last character: "rgb(1,2,3)" has 10, which
        // leaves 5, "1,2,3". The max keeps the length from going negative when nothing follows the
        // bracket.
        const QStringView inner = text.mid(4, std::max<qsizetype>(0, text.size() - 5));
        const QList<QStringView> parts = inner.split(u',');
        if (parts.size() != 3)
            return false;
        int c[3];
        for (int i = 0; i < 3; ++i)
        {
            const QStringView part = parts.at(i).trimmed();
            int value = 0;
            if (part.endsWith(u'%'))
            {
                bool ok = false;
                const double percent = NumberText::QtDouble(part.chopped(1), &ok);
                // Clamped before the cast because converting a double outside the range of int is
                // undefined. "50%" gives 127.5, cut to 127; the clamp below brings -1 and 256 into
                // range.
                value = ok && std::isfinite(percent) ? int(std::clamp(percent * 255.0 / 100.0, -1.0, 256.0)) : 0;
            }
            else
            {
                bool ok = false;
                value = part.toInt(&ok);
                if (!ok)
                    value = 0;
            }
            c[i] = std::clamp(value, 0, 255);
        }
        SetRgb(colour, c[0], c[1], c[2]);
        return true;
    }
    const auto& names = NamedSvgColors();
    // A name in plain ASCII, the usual case, is lower-cased on the stack.
    QVarLengthArray<char16_t, 32> lower(text.size());
    bool ascii = true;
    // Stops at the first character outside ASCII. The buffer is then incomplete, and the look-up
    // below takes the slower toLower path instead.
    for (qsizetype i = 0; i < text.size() && ascii; ++i)
    {
        const char16_t c = text.at(i).unicode();
        ascii = c < 128;
        lower[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    // fromRawData copies nothing, which is fine for a key that lives only during the look-up while
    // lower still exists.
    const auto found = ascii ? names.constFind(QString::fromRawData(reinterpret_cast<const QChar*>(lower.constData()),
                                                                    lower.size()))
                             : names.constFind(text.toString().toLower());
    if (found == names.constEnd())
        return false;
    SetRgb(colour, qRed(*found), qGreen(*found), qBlue(*found));
    return true;
}

bool SVGTranslator::ParseStyleColor(QStringView declarations, QColor& colour, bool& none)
{
    // Without a document: currentColor is black, a reference its fallback
    // colour or black.
    return ScanStyleColor(declarations, none,
                          [&colour](QStringView value)
                          {
                              const QStringView v = value.trimmed();
                              if (v == QLatin1String("currentColor"))
                              {
                                  SetRgb(colour, 0, 0, 0);
                                  return PaintResult::Colour;
                              }
                              if (v.startsWith(QLatin1String("url(")))
                              {
                                  const qsizetype close = v.indexOf(u')');
                                  if (close < 0 || !ParseColor(v.mid(close + 1), colour))
                                      SetRgb(colour, 0, 0, 0);
                                  return PaintResult::Colour;
                              }
                              return ParseColor(v, colour) ? PaintResult::Colour : PaintResult::Unreadable;
                          });
}

// Unlike ParseStyleColor this one can follow references into the document. element is the one
// currentColor is resolved for, which need not be the one that carries the declarations.
bool SVGTranslator::ParseStyleColorFor(QStringView declarations, QColor& colour, bool& none,
                                       const SvgNode* element) const
{
    return ScanStyleColor(declarations, none,
                          [this, &colour, element](QStringView value)
                          { return ReadPaint(value, element, &colour); });
}

// A null colour asks only for the kind of paint. The colour is written only when the result is
// Colour.
SVGTranslator::PaintResult SVGTranslator::ReadPaint(QStringView value, const SvgNode* element,
                                                    QColor* colour) const
{
    value = value.trimmed();
    if (value == QLatin1String("none"))
        return PaintResult::None;
    if (value == QLatin1String("currentColor"))
    {
        // This test also ends a recursion: StyleOf calls here with null while the element has no
        // slot yet, and asking StyleOf again at that point would never return.
        if (colour)
        {
            const QRgb rgb = StyleOf(element).color;
            SetRgb(*colour, qRed(rgb), qGreen(rgb), qBlue(rgb));
        }
        return PaintResult::Colour;
    }
    if (value.startsWith(QLatin1String("url(")))
    {
        const qsizetype close = value.indexOf(u')');
        if (close < 0)
            return PaintResult::Unreadable;
        // For "url(#g)" the bracket closes at 6, so 2 characters from position 4 give "#g". The
        // size test keeps a lone quote from counting as both the opening and the closing one.
        QStringView id = value.mid(4, close - 4).trimmed();
        if (id.size() >= 2 && (id.front() == u'"' || id.front() == u'\'') && id.back() == id.front())
            id = id.mid(1, id.size() - 2);
        const QStringView fallback = value.mid(close + 1).trimmed();
        const SvgNode* server =
            document && id.startsWith(u'#') ? document->FindId(id.mid(1).toString()) : nullptr;
        static const QStringList servers = {
            QStringLiteral("linearGradient"), QStringLiteral("radialGradient"), QStringLiteral("pattern"),
            QStringLiteral("meshgradient"),   QStringLiteral("solidcolor"),     QStringLiteral("hatch")};
        if (server && servers.contains(server->name))
        {
            // A gradient or pattern is reduced to one colour: its fallback if that reads, else
            // black. "url(#g) red" gives red. Starting from the caller's colour keeps its alpha.
            QColor c = colour ? *colour : QColor(0, 0, 0);
            if (fallback.isEmpty() || fallback == QLatin1String("none") || !ParseColor(fallback, c))
                SetRgb(c, 0, 0, 0);
            if (colour)
                *colour = c;
            return PaintResult::Colour;
        }
        // A reference to nothing paints with its fallback, if any.
        if (fallback.isEmpty() || fallback == QLatin1String("none"))
            return PaintResult::None;
        // The fallback may be currentColor or another reference. It is shorter than value each
        // time, so the recursion ends.
        return ReadPaint(fallback, element, colour);
    }
    QColor c = colour ? *colour : QColor(0, 0, 0);
    if (!ParseColor(value, c))
        return PaintResult::Unreadable;
    if (colour)
        *colour = c;
    return PaintResult::Colour;
}

template <typename Visit> void SVGTranslator::ForEachClass(const SvgNode* element, Visit&& visit) const
{
    if (classStyles.isEmpty())
        return;
    // classesFound holds pointers into classStyles. They are good only for this element and as
    // long as declarationsRead has not moved, since AddClassRule raises it whenever it touches the
    // table.
    if (element != classesOf || classesAt != declarationsRead)
    {
        classesOf = element;
        classesAt = declarationsRead;
        classesFound.clear();
        const QString attribute = element->Attr(u"class");
        // The rules are found in the order of the class attribute, not in the order of the sheet;
        // names without a rule are left out.
        for (QStringView name : QStringView(attribute).tokenize(u' '))
        {
            name = name.trimmed();
            const auto found = classStyles.constFind(QString::fromRawData(name.data(), name.size()));
            if (found != classStyles.constEnd())
                classesFound.append(&*found);
        }
    }
    // visit must not look up the classes of another element, since that would clear classesFound
    // in the middle of this loop.
    for (const ClassRules* rules : std::as_const(classesFound))
        visit(*rules);
}

// Joins the rules with ';' so that ScanStyleColor can read them like a single style text.
QString SVGTranslator::ClassStyle(const SvgNode* element) const
{
    QString joined;
    bool first = true;
    ForEachClass(element,
                 [&](const ClassRules& rules)
                 {
                     if (!first)
                         joined += u';';
                     joined += rules.text;
                     first = false;
                 });
    return joined;
}

// Climbs from the element to the root and stops at the first colour. At each level the style
// attribute comes first, then the classes, then the stroke attribute, then fill. Values found on
// an ancestor are still read for the starting element, so currentColor means its colour.
bool SVGTranslator::ResolvePaint(const SvgNode* element, QColor& colour, bool& none) const
{
    for (const SvgNode* e = element; e && e->isElement; e = e->parent)
    {
        if (e->HasAttr(u"style") && ParseStyleColorFor(e->Attr(u"style"), colour, none, element))
            return true;
        const QString classes = ClassStyle(e);
        if (!classes.isEmpty() && ParseStyleColorFor(classes, colour, none, element))
            return true;
        for (QStringView attribute : {QStringView(u"stroke"), QStringView(u"fill")})
        {
            const QString value = e->Attr(attribute);
            if (value.isEmpty())
                continue;
            // A value that gives no colour sets none but does not end the search. With
            // stroke="none" fill="red" the first pass raises none, the second clears it again and
            // returns red.
            none = false;
            if (value == QLatin1String("undefined"))
            {
                // Replaces the whole colour, alpha included, unlike the paths through SetRgb.
                colour = QColor(0, 0, 0);
                return true;
            }
            if (ReadPaint(value, element, &colour) == PaintResult::Colour)
                return true;
            none = true;
        }
    }
    return false;
}

// Uses the same precedence as StyleOf, read from the strongest source down: style attribute, class
// rules, plain attribute. An empty value counts as not declared and falls through to the next
// source.
QString SVGTranslator::DeclaredValue(const SvgNode* element, QStringView property) const
{
    QString found;
    ForEachDeclaration(element->Attr(u"style"),
                       [&](QStringView name, QStringView value)
                       {
                           if (name == property)
                               found = value.toString();
                       });
    if (!found.isEmpty())
        return found;
    // The later class wins, as in the classes' joined declarations.
    const QString key = QString::fromRawData(property.data(), property.size());
    ForEachClass(element,
                 [&](const ClassRules& rules)
                 {
                     // placeOf leads from the property name to the number of its current
                     // declaration, so the rules need not be scanned.
                     const auto place = rules.placeOf.constFind(key);
                     if (place == rules.placeOf.cend())
                         return;
                     const auto declaration = rules.declarations.constFind(*place);
                     if (declaration != rules.declarations.cend())
                         found = declaration->Value().toString();
                 });
    if (!found.isEmpty())
        return found;
    return element->Attr(property).trimmed();
}

// The nearest element with a real value wins; "inherit" moves the search one level up. The result
// is empty when no ancestor declares the property.
QString SVGTranslator::InheritedValue(const SvgNode* element, QStringView property) const
{
    for (const SvgNode* e = element; e && e->isElement; e = e->parent)
    {
        QString value = DeclaredValue(e, property);
        if (!value.isEmpty() && value != QLatin1String("inherit"))
            return value;
    }
    return QString();
}

// Looks at the element's own declarations only. Opacity is clamped first, so "-1" hides just as
// "0%" does, while an unreadable opacity hides nothing.
bool SVGTranslator::HidesSubtree(const SvgNode* element) const
{
    if (DeclaredValue(element, u"display") == QLatin1String("none"))
        return true;
    float opacity = 1.0f;
    const QString value = DeclaredValue(element, u"opacity");
    return !value.isEmpty() && ReadOpacity(value, opacity) && opacity <= 0.0f;
}

// Returned by value because styles grows with later calls, and a reference into it could be left
// dangling.
SVGTranslator::ComputedStyle SVGTranslator::StyleOf(const SvgNode* element) const
{
    if (!element || !element->isElement)
        return ComputedStyle();
    if (element->styleSlot >= 0)
        return styles[size_t(element->styleSlot)];
    // The ancestors not computed yet, nearest first; then down from the
    // first one that is.
    QVarLengthArray<const SvgNode*, 16> chain;
    const SvgNode* e = element;
    for (; e && e->isElement && e->styleSlot < 0; e = e->parent)
        chain.push_back(e);
    // Starts from the nearest ancestor already computed, or from the defaults at the top of the
    // tree.
    ComputedStyle style = e && e->isElement ? styles[size_t(e->styleSlot)] : ComputedStyle();
    // Runs from the outermost ancestor inwards. style is carried from turn to turn, so each node
    // starts with its parent's result and changes only what it declares itself.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        const SvgNode* node = *it;
        // Attributes first, then class rules, then the style attribute: the
        // later source wins.
        QString declared[PropCount];
        for (int i = 0; i < PropCount; ++i)
            declared[i] = node->Attr(PropertyNames[i]).trimmed();
        auto take = [&declared](QStringView name, QStringView value)
        {
            const int i = PropertyIndex(name);
            if (i >= 0)
                declared[i] = value.toString();
        };
        ForEachClass(node,
                     [&take](const ClassRules& rules)
                     {
                         for (const ClassDeclaration& d : rules.declarations)
                             take(d.Name(), d.Value());
                     });
        if (node->HasAttr(u"style"))
            ForEachDeclaration(node->Attr(u"style"), take);

        // An unreadable value or "inherit" keeps the parent's.
        auto paint = [&](const QString& value, bool& isNone)
        {
            if (value.isEmpty() || value == QLatin1String("inherit"))
                return;
            // Null is required here: the colour of this node is not known yet, and only none or
            // not none is wanted.
            const PaintResult kind = ReadPaint(value, node, nullptr);
            if (kind != PaintResult::Unreadable)
                isNone = kind == PaintResult::None;
        };
        paint(declared[Prop_Fill], style.fillNone);
        paint(declared[Prop_Stroke], style.strokeNone);
        // A text that does not read leaves the inherited opacity as it is.
        ReadOpacity(declared[Prop_FillOpacity], style.fillOpacity);
        ReadOpacity(declared[Prop_StrokeOpacity], style.strokeOpacity);
        float width = 0.0f;
        qint32 unit = Unit_None;
        const QString& w = declared[Prop_StrokeWidth];
        // A width of 0 counts only when the text starts with a digit or a point. "0" sets the
        // flag, "2" clears it, and "-1" keeps the parent's. The empty test must come first, as
        // at(0) needs a character.
        if (!w.isEmpty() && w != QLatin1String("inherit") && ParseLength(w, width, unit) && width >= 0.0f &&
            (width > 0.0f || w.at(0).isDigit() || w.at(0) == u'.'))
            style.strokeWidthZero = width == 0.0f;
        const QString& visibility = declared[Prop_Visibility];
        // A visible child can undo the hidden state of its parent, so hidden is inherited and not
        // final.
        if (visibility == QLatin1String("hidden") || visibility == QLatin1String("collapse"))
            style.hidden = true;
        else if (visibility == QLatin1String("visible"))
            style.hidden = false;
        QColor colour;
        if (ParseColor(declared[Prop_Color], colour))
            style.color = colour.rgb();
        auto rule = [](const QString& value, bool& evenOdd)
        {
            if (value == QLatin1String("evenodd"))
                evenOdd = true;
            else if (value == QLatin1String("nonzero"))
                evenOdd = false;
        };
        rule(declared[Prop_FillRule], style.evenOdd);
        rule(declared[Prop_ClipRule], style.clipEvenOdd);
        // Taken before push_back, when the size is exactly the index the new entry will get.
        node->styleSlot = qint32(styles.size());
        styles.push_back(style);
    }
    return style;
}

void SVGTranslator::AddClassRule(QStringView name, QStringView body)
{
    // A class given rule after rule would otherwise carry every one of them
    // into each look-up of its properties.
    auto known = classStyles.find(QString::fromRawData(name.data(), name.size()));
    // The look-up key borrows the text of the sheet, but the stored key must be a copy because it
    // outlives that text.
    if (known == classStyles.end())
        known = classStyles.insert(name.toString(), ClassRules());
    ClassRules& rules = *known;
    // Any class looked up so far may have moved in the table.
    ++declarationsRead;
    for (QStringView part : body.tokenize(u';', Qt::SkipEmptyParts))
    {
        part = part.trimmed();
        QStringView name;
        QStringView value;
        if (!SplitDeclaration(part, name, value))
            continue;
        ClassDeclaration declaration;
        declaration.text = part.toString();
        // Kept as offsets because text is a copy and views into part would not outlive the sheet.
        // For "fill: red" the name is 4 characters from 0 and the value 3 from 6.
        declaration.nameFrom = name.data() - part.data();
        declaration.nameLength = name.size();
        declaration.valueFrom = value.data() - part.data();
        declaration.valueLength = value.size();
        auto known = rules.placeOf.find(QString::fromRawData(name.data(), name.size()));
        // 0 marks a property not seen before; real numbers are raised before use and so start
        // above it.
        if (known == rules.placeOf.end())
            known = rules.placeOf.insert(name.toString(), 0);
        // A property given again gives up its old number for a new, higher one. After
        // "fill:red;stroke:blue" and then "fill:green" a single fill is left, numbered after the
        // stroke.
        if (*known != 0)
            rules.declarations.remove(*known);
        *known = ++declarationsRead;
        rules.declarations.insert(*known, std::move(declaration));
    }
    // Counts one separator per declaration, so the reserved space is enough for the joined text.
    qsizetype length = 0;
    for (const ClassDeclaration& declaration : std::as_const(rules.declarations))
        length += declaration.text.size() + 1;
    QString text;
    text.reserve(length);
    for (const ClassDeclaration& declaration : std::as_const(rules.declarations))
    {
        if (!text.isEmpty())
            text += u';';
        text += declaration.text;
    }
    rules.text = std::move(text);
}

// Reads up to the next '{' or the end, decodes escapes and leaves position there for the caller.
QString SVGTranslator::ReadSelector(const QString& text, qsizetype& position)
{
    QString out;
    while (position < text.size() && text.at(position) != u'{')
    {
        if (text.at(position) != u'\\')
        {
            // The plain run up to the next escape or brace in one piece.
            qsizetype end = position + 1;
            while (end < text.size() && text.at(end) != u'{' && text.at(end) != u'\\')
                ++end;
            out += QStringView(text).mid(position, end - position);
            position = end;
            continue;
        }
        // What follows a backslash, up to a blank or brace, is read as a hex code. "\41 b" gives
        // "Ab": 0x41 is A, and the one blank that ends the escape is swallowed. A code that does
        // not read or exceeds 0x10FFFF becomes the null character.
        ++position;
        const qsizetype start = position;
        while (position < text.size() && !text.at(position).isSpace() && text.at(position) != u'{')
            ++position;
        bool ok = false;
        const uint code = QStringView(text).mid(start, position - start).toUInt(&ok, 16);
        const char32_t character = ok && code <= 0x10FFFF ? char32_t(code) : 0;
        out += QString::fromUcs4(&character, 1);
        if (position < text.size() && text.at(position).isSpace())
            ++position;
    }
    return out;
}

void SVGTranslator::ReadStyleSheet(const QString& sheet)
{
    qsizetype pos = 0;
    const qsizetype n = sheet.size();
    auto skipSpace = [&]
    {
        while (pos < n && sheet.at(pos).isSpace())
            ++pos;
    };
    while (true)
    {
        skipSpace();
        if (pos >= n)
            return;
        const QChar first = sheet.at(pos);
        const bool classRule = first == u'.';
        const bool fontFace = first == u'@' && QStringView(sheet).mid(pos + 1).startsWith(QLatin1String("font-face"));
        // Any other kind of rule ends the reading of the sheet; the rules taken so far stay in
        // force.
        if (!classRule && !fontFace)
            return;
        const QString selector = ReadSelector(sheet, pos);
        skipSpace();
        if (pos >= n || sheet.at(pos) != u'{')
            return;
        // An empty rule ("{}") closes at once and must not swallow the next one.
        const qsizetype close = sheet.indexOf(u'}', pos + 1);
        if (close < 0)
            return;
        const QStringView body = QStringView(sheet).mid(pos + 1, close - pos - 1).trimmed();
        // Each name in a list gets the whole body: ".a, .b{fill:red}" adds the rule to "a" and to
        // "b".
        for (QStringView s : QStringView(selector).tokenize(u',', Qt::SkipEmptyParts))
        {
            QStringView name = s.trimmed();
            // Stored without the dot, because ForEachClass looks up names as they stand in the
            // class attribute.
            if (name.startsWith(u'.'))
                name = name.mid(1);
            AddClassRule(name, body);
        }
        pos = close + 1;
    }
}

// Gathers properties from style attributes only, without classes or plain attributes. The walk
// goes upwards and the first entry for a name is kept, so the nearest element wins, and within one
// text the first declaration.
QMap<QString, QString> SVGTranslator::CollectInheritedStyle(const SvgNode* element)
{
    QMap<QString, QString> properties;
    for (const SvgNode* e = element; e && e->isElement; e = e->parent)
    {
        const QString style = e->Attr(u"style");
        if (style.isEmpty())
            continue;
        for (QStringView declaration : QStringView(style).split(u';', Qt::SkipEmptyParts))
        {
            // A declaration with no colon, or with more than one, is left out.
            const QList<QStringView> pieces = declaration.split(u':');
            if (pieces.size() != 2)
                continue;
            const QString name = pieces.at(0).trimmed().toString();
            if (!properties.contains(name))
                properties.insert(name, pieces.at(1).trimmed().toString());
        }
    }
    return properties;
}

// Searches the raw text for the first place where property occurs. When it is not found, value is
// left untouched.
bool SVGTranslator::FindStyleValue(const QString& declarations, QStringView property, QString& value)
{
    const qsizetype at = declarations.indexOf(property);
    if (at < 0)
        return false;
    // The extra 1 steps over the colon, and the min keeps start inside a text that ends with the
    // property name. In "font-family:'Sans';fill:red" the value runs from 12 to 18, and the quotes
    // are then taken off to give Sans.
    const qsizetype start = std::min(declarations.size(), at + property.size() + 1);
    const qsizetype end = declarations.indexOf(u';', start);
    value = declarations.mid(start, end < 0 ? -1 : end - start);
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
        value = value.mid(1, value.size() - 2);
    return true;
}
