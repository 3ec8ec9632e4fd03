#include "formats/svg/SVGTranslator.h"

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathWalker.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/foundation/NumberText.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/svg/SvgDocument.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

struct SVGTranslator::TextState
{
    float height = 10.0f; // user units
    float letterSpacing = 0.0f;
    float rise = 0.0f; // the baseline's shift up from the pen, user units
    QColor colour;
    QString family;
    XForm transform;
    bool bold = false;
    bool italic = false;
    qint32 vAlign = TextShape::AlignBottom; // the baseline
    qint32 hAlign = TextShape::AlignLeft;
};

// The runs of one text element, gathered chunk by chunk: a chunk (the runs
// from one absolute position to the next) is placed as one line once it is
// complete, so that its anchor takes the advance of all its runs.
struct SVGTranslator::TextLayout
{
    struct Run
    {
        TextShape* shape;
        float start; // the pen's x where the shape's text begins, before the anchor
        float width; // the advance of the shape's text
        float y;
    };
    GroupShape* parent = nullptr;
    XForm transform; // the text element's world transform
    // Each character node's text after the white-space rules.
    QHash<const SvgNode*, QString> text;
    std::vector<Run> runs;
    float chunkStart = 0.0f;
    qint32 chunkAlign = TextShape::AlignLeft;
    // Inside a textPath that names a path: that path's outline in
    // millimetres, and where along it the text starts.
    std::unique_ptr<PathShape> guide;
    float startOffset = 0.0f;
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

// The share of a line's advance that lies before its anchor.
float AnchorShare(qint32 alignment)
{
    if (alignment == TextShape::AlignMiddle)
        return 0.5f;
    if (alignment == TextShape::AlignRight)
        return 1.0f;
    return 0.0f;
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

// A share of the inherited size: "65%" gives 0.65, "1.5em" 1.5. False for
// any other text, and for a share that is not above 0 unless `signedShare`.
bool RelativeSize(QStringView text, float& share, bool signedShare = false)
{
    text = text.trimmed();
    float divisor = 0.0f;
    if (text.endsWith(u'%'))
    {
        text.chop(1);
        divisor = 100.0f;
    }
    else if (text.endsWith(QLatin1String("em")))
    {
        text.chop(2);
        divisor = 1.0f;
    }
    else
    {
        return false;
    }
    bool ok = false;
    const float v = NumberText::QtFloat(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v) || (!signedShare && !(v > 0.0f)))
        return false;
    share = v / divisor;
    return true;
}

// The first of a list of positions: the run starts there (the others, one
// per character, are not read).
QString FirstPosition(const QString& list)
{
    const QString trimmed = list.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed.at(end).isSpace() && trimmed.at(end) != u',')
        ++end;
    return trimmed.left(end);
}

// Whether the element's style attribute itself declares the property (each
// declaration of exactly one name and one value, as the inherited style
// map reads them).
bool StyleDeclares(const SvgNode* element, QStringView property)
{
    const QString style = element->Attr(u"style");
    for (QStringView declaration : QStringView(style).split(u';', Qt::SkipEmptyParts))
    {
        const QList<QStringView> pieces = declaration.split(u':');
        if (pieces.size() == 2 && pieces.at(0).trimmed() == property)
            return true;
    }
    return false;
}

// The xml:space mode an element sets, or the one it inherits.
bool PreservesSpace(const SvgNode* element, bool inherited)
{
    const QString mode = element->Attr(u"xml:space");
    if (mode == QLatin1String("preserve"))
        return true;
    if (mode == QLatin1String("default"))
        return false;
    return inherited;
}

// The character data of a text element after SVG's white-space rules: line
// breaks and tabs become spaces; where xml:space is not "preserve" a run of
// spaces becomes one, also across the nodes, and the text loses the spaces
// it begins and ends with.
QHash<const SvgNode*, QString> TextAfterWhiteSpace(const SvgNode* element, int maxDepth)
{
    bool outside = false;
    for (const SvgNode* e = element->parent; e; e = e->parent)
    {
        if (e->isElement && !e->Attr(u"xml:space").isEmpty())
        {
            outside = PreservesSpace(e, false);
            break;
        }
    }
    QHash<const SvgNode*, QString> out;
    bool spaceBefore = true;
    const SvgNode* last = nullptr;
    bool lastCollapses = false;
    // Each node with its depth and the mode it is under; deeper than the
    // text reader goes, nothing is read.
    struct Item
    {
        const SvgNode* node;
        int depth;
        bool preserve;
    };
    std::vector<Item> stack{{element, 0, outside}};
    while (!stack.empty())
    {
        const Item item = stack.back();
        stack.pop_back();
        const SvgNode* n = item.node;
        if (n->isElement)
        {
            const bool preserve = PreservesSpace(n, item.preserve);
            if (item.depth < maxDepth)
            {
                for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
                    stack.push_back({*it, item.depth + 1, preserve});
            }
            continue;
        }
        QString s = n->text;
        for (QChar& c : s)
        {
            if (c == u'\n' || c == u'\r' || c == u'\t')
                c = u' ';
        }
        if (item.preserve)
        {
            if (!s.isEmpty())
            {
                // Kept spaces do not swallow a collapsible one after them.
                spaceBefore = false;
                last = n;
                lastCollapses = false;
            }
        }
        else
        {
            QString collapsed;
            collapsed.reserve(s.size());
            for (QChar c : std::as_const(s))
            {
                if (c == u' ')
                {
                    if (spaceBefore)
                        continue;
                    spaceBefore = true;
                }
                else
                {
                    spaceBefore = false;
                }
                collapsed += c;
            }
            s = collapsed;
            if (!s.isEmpty())
            {
                last = n;
                lastCollapses = true;
            }
        }
        out.insert(n, s);
    }
    if (last && lastCollapses)
    {
        QString& end = out[last];
        if (end.endsWith(u' '))
            end.chop(1);
    }
    return out;
}

// Where the walker stands at arc length d from the path's start: a
// primitive and the parameter in it.
void PlaceAt(PathShape& path, float d, qint32& prim, float& t)
{
    PathWalker walker;
    walker.Start(&path);
    const qint32 count = qint32(path.PrimCount());
    if (!(d > 0.0f))
    {
        prim = 0;
        t = 0.0f;
        return;
    }
    if (!walker.AdvanceAlongContour(d))
    {
        prim = count - 1;
        t = 1.0f;
        return;
    }
    prim = std::clamp(walker.prim, 0, count - 1);
    t = std::clamp(walker.t, 0.0f, 1.0f);
}

// The stretch of a path from arc length `from` to `to`, measured as the
// text layout walks it; null when nothing of it is left.
std::unique_ptr<PathShape> PathPiece(PathShape& path, float from, float to)
{
    if (path.PrimCount() == 0 || !(to > from))
        return nullptr;
    qint32 firstPrim = 0, lastPrim = 0;
    float firstT = 0.0f, lastT = 1.0f;
    PlaceAt(path, from, firstPrim, firstT);
    PlaceAt(path, to, lastPrim, lastT);
    const XForm& xf = path.transform;
    auto piece = std::make_unique<PathShape>();
    for (qint32 i = firstPrim; i <= lastPrim; ++i)
    {
        const float t0 = i == firstPrim ? firstT : 0.0f;
        const float t1 = i == lastPrim ? lastT : 1.0f;
        if (!(t1 > t0))
            continue;
        const PathPrim& prim = path.Prim(i);
        Point2 c[4];
        if (path.GetPrimBezier(i, c))
        {
            for (Point2& q : c)
                q = xf.Map(q);
            // The curve up to t1, then of that the part after t0.
            Point2 head[7];
            BezierSplit(c, t1, head);
            Point2 part[7];
            if (t0 > 0.0f)
                BezierSplit(head, t0 / t1, part);
            else
                std::copy(head, head + 4, part + 3);
            piece->AppendCubic(part[3], part[4], part[5], part[6]);
        }
        else
        {
            const Point2 a = xf.Map(path.Vertex(prim.start).Pos());
            const Point2 b = xf.Map(path.Vertex(prim.end).Pos());
            piece->AppendLine(a + (b - a) * t0, a + (b - a) * t1);
        }
    }
    if (piece->PrimCount() == 0)
        return nullptr;
    return piece;
}
} // namespace

bool SVGTranslator::ReadFontSize(const QString& text, float inherited, float& height) const
{
    float share = 0.0f;
    if (RelativeSize(text, share))
    {
        const float h = share * inherited;
        if (!std::isfinite(h) || !(h > 0.0f))
            return false;
        height = h;
        return true;
    }
    float v = 0.0f;
    qint32 unit = Unit_None;
    // A size that is not above 0 (unreadable, or a keyword such as
    // "medium") keeps the height.
    if (text.isEmpty() || !ParseLength(text, v, unit) || !(TextLengthToUnits(v, unit) > 0.0f))
        return false;
    height = TextLengthToUnits(v, unit);
    return true;
}

float SVGTranslator::InheritedFontSize(const SvgNode* element) const
{
    // Nearest first: the shares met on the way out times the first size
    // that stands by itself.
    float share = 1.0f;
    for (const SvgNode* e = element; e && e->isElement; e = e->parent)
    {
        const QString value = DeclaredValue(e, u"font-size");
        if (value.isEmpty() || value == QLatin1String("inherit"))
            continue;
        float s = 0.0f;
        if (RelativeSize(value, s))
        {
            share *= s;
            continue;
        }
        float h = 0.0f;
        if (ReadFontSize(value, 0.0f, h))
            return share * h;
    }
    return share * 10.0f;
}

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

    // Where the size that wins is declared: a relative one is a share of
    // what that element inherits.
    const SvgNode* sizeSource = element;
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
    if (inherited.contains(QStringLiteral("font-size")))
    {
        size = inherited.value(QStringLiteral("font-size"));
        while (sizeSource->parent && !StyleDeclares(sizeSource, u"font-size"))
            sizeSource = sizeSource->parent;
    }
    anchor = inherited.value(QStringLiteral("text-anchor"), anchor);
    float spacing = 0.0f;
    float v = 0.0f;
    qint32 unit = Unit_None;
    if (ParseLength(inherited.value(QStringLiteral("letter-spacing")), v, unit))
        spacing = LengthToMM(v, unit);

    TextState state;
    state.family = FirstFamily(family);
    if (!size.isEmpty())
    {
        float h = 0.0f;
        if (ReadFontSize(size, InheritedFontSize(sizeSource->parent), h))
            state.height = h;
    }

    Point2 pen(0.0f, 0.0f);
    if (ParseLength(FirstPosition(element->Attr(u"x")), v, unit))
        pen.x = TextLengthToUnits(v, unit);
    if (ParseLength(FirstPosition(element->Attr(u"y")), v, unit))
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

    TextLayout layout;
    layout.parent = parent;
    layout.transform = paint.transform;
    layout.text = TextAfterWhiteSpace(element, MaxDepth);
    ReadTextSpan(element, pen, state, layout, 0);
    CloseTextChunk(layout, pen);
}

void SVGTranslator::ReadSpanStyle(const SvgNode* node, TextState& state, bool ownElement) const
{
    QColor fresh(0, 0, 0);
    bool none = false;
    if (ResolvePaint(node, fresh, none))
        state.colour = fresh;
    const QMap<QString, QString> inherited = CollectInheritedStyle(node);
    const bool styledSize = inherited.contains(QStringLiteral("font-size"));
    const QString family = inherited.value(QStringLiteral("font-family"), node->Attr(u"font-family"));
    const QString size = inherited.value(QStringLiteral("font-size"), node->Attr(u"font-size"));
    const QString anchor = inherited.value(QStringLiteral("text-anchor"), node->Attr(u"text-anchor"));
    const QString first = FirstFamily(family);
    if (!first.isEmpty())
        state.family = first;
    // The nearest declaration wins; none keeps what the span inherited.
    const QString weight = InheritedValue(node, u"font-weight");
    if (!weight.isEmpty())
        state.bold = BoldWeight(weight);
    const QString slant = InheritedValue(node, u"font-style");
    if (!slant.isEmpty())
        state.italic = ItalicStyle(slant);
    if (!anchor.isEmpty())
        state.hAlign = AnchorAlignment(anchor);
    if (!size.isEmpty())
    {
        // A relative size is this span's own only where the span declares
        // it; one declared further out is in the height already.
        float share = 0.0f;
        const bool relative = RelativeSize(size, share);
        const bool own = ownElement && (!styledSize || StyleDeclares(node, u"font-size"));
        if (!relative || own)
            ReadFontSize(size, state.height, state.height);
    }
    if (!ownElement)
        return;
    // The baseline moves up for super, down for sub, as librsvg reads them.
    const QString shift = DeclaredValue(node, u"baseline-shift");
    if (shift.isEmpty() || shift == QLatin1String("baseline"))
        return;
    if (shift == QLatin1String("super"))
    {
        state.rise += 0.4f * state.height;
        return;
    }
    if (shift == QLatin1String("sub"))
    {
        state.rise -= 0.2f * state.height;
        return;
    }
    const QStringView value = QStringView(shift).trimmed();
    float share = 0.0f;
    if (value.endsWith(u'%') || value.endsWith(QLatin1String("em")))
    {
        if (RelativeSize(value, share, true))
            state.rise += share * state.height;
        return;
    }
    float v = 0.0f;
    qint32 unit = Unit_None;
    if (ParseLength(shift, v, unit) && std::isfinite(v))
        state.rise += TextLengthToUnits(v, unit);
}

void SVGTranslator::ReadTextSpan(const SvgNode* node, Point2& pen, TextState state, TextLayout& layout,
                                 int spanDepth)
{
    if (spanDepth > MaxDepth)
    {
        ++nestingRefused;
        return;
    }
    if (!node->isElement)
    {
        ReadTextRun(node, pen, state, layout);
        return;
    }
    if (spanDepth > 0 && node->name == u"textPath")
    {
        ReadTextPath(node, pen, state, layout, spanDepth);
        return;
    }
    ReadSpanStyle(node, state, spanDepth > 0);
    if (spanDepth == 0)
    {
        layout.chunkStart = pen.x;
        layout.chunkAlign = state.hAlign;
    }
    else if (!layout.guide)
    {
        // An absolute position ends the chunk before it and starts another.
        float v = 0.0f;
        qint32 unit = Unit_None;
        const QString x = FirstPosition(node->Attr(u"x"));
        const QString y = FirstPosition(node->Attr(u"y"));
        const bool movesX = !x.isEmpty() && ParseLength(x, v, unit);
        const float newX = movesX ? TextLengthToUnits(v, unit) : 0.0f;
        const bool movesY = !y.isEmpty() && ParseLength(y, v, unit);
        const float newY = movesY ? TextLengthToUnits(v, unit) : 0.0f;
        if (movesX || movesY)
        {
            // Without an x the chunk goes on from where the one before
            // ends once placed.
            CloseTextChunk(layout, pen);
            if (movesX)
                pen.x = newX;
            if (movesY)
                pen.y = newY;
            layout.chunkStart = pen.x;
            layout.chunkAlign = state.hAlign;
        }
    }
    for (const SvgNode* child : node->children)
        ReadTextSpan(child, pen, state, layout, spanDepth + 1);
}

void SVGTranslator::ReadTextRun(const SvgNode* node, Point2& pen, const TextState& state, TextLayout& layout)
{
    const QString text = layout.text.value(node);
    if (text.isEmpty())
        return;
    const qsizetype n = text.size();
    qsizetype lead = 0;
    while (lead < n && text.at(lead) == u' ')
        ++lead;
    qsizetype trail = 0;
    while (trail < n - lead && text.at(n - 1 - trail) == u' ')
        ++trail;
    const QString core = text.mid(lead, n - lead - trail);

    auto shape = std::make_unique<TextShape>();
    shape->font = FontOfFamily(state.family);
    shape->H = state.height;
    shape->LS = state.letterSpacing;
    shape->Bold = state.bold;
    shape->Italic = state.italic;
    // The file's x is the pen's place, not the ink's: the line is laid out
    // by its advance, the first glyph's side bearing kept, and an anchor
    // takes the advance's middle or end.
    shape->OldWidth = true;
    // Measured as the shape lays itself out, so that each run begins where
    // the one before it ends.
    auto advance = [&shape](const QString& s)
    { return s.isEmpty() ? 0.0f : shape->MeasureLine(s).width * shape->H / shape->layoutSize; };
    if (core.isEmpty())
    {
        pen.x += advance(text);
        return;
    }
    const float before = advance(text.left(lead));
    const float width = advance(core);
    const float after = advance(text.right(trail));
    const float start = pen.x + before;
    pen.x = start + width + after;
    // On a path the text takes a guide of its own.
    if (!TakeShapes(layout.guide ? 2 : 1))
        return;
    AddShapeColor(state.colour, shape.get());
    shape->Ah = state.hAlign;
    shape->Av = state.vAlign;
    shape->SetText(core);
    layout.runs.push_back({shape.release(), start, width, pen.y - state.rise});
}

void SVGTranslator::ReadTextPath(const SvgNode* node, Point2& pen, TextState state, TextLayout& layout,
                                 int spanDepth)
{
    ReadSpanStyle(node, state, true);
    std::unique_ptr<PathShape> guide;
    if (!layout.guide)
    {
        QString reference = node->Attr(u"href");
        if (reference.isEmpty())
            reference = node->Attr(u"xlink:href");
        const SvgNode* target =
            reference.startsWith(u'#') && document ? document->FindId(reference.mid(1)) : nullptr;
        const bool shape = target && target->isElement &&
                           (target->name == u"path" || target->name == u"circle" || target->name == u"ellipse" ||
                            target->name == u"rect" || target->name == u"line" || target->name == u"polyline" ||
                            target->name == u"polygon");
        if (shape)
            guide = GuideOutline(target, layout.transform);
        if (!target || !target->isElement)
            ++unplacedTextPaths;
        else if (!shape)
            ++textPathsOnNoShape;
        else if (!guide)
            ++textPathsNoOutline;
    }
    if (!guide)
    {
        // Naming no path (or inside another textPath): read as a span.
        for (const SvgNode* child : node->children)
            ReadTextSpan(child, pen, state, layout, spanDepth + 1);
        return;
    }

    CloseTextChunk(layout, pen);
    const Point2 saved = pen;
    const qint32 savedAlign = layout.chunkAlign;
    const float scale = std::sqrt(
        std::fabs(layout.transform.m11 * layout.transform.m22 - layout.transform.m12 * layout.transform.m21));
    float offset = 0.0f, v = 0.0f;
    qint32 unit = Unit_None;
    if (ParseLength(node->Attr(u"startOffset").trimmed(), v, unit) && std::isfinite(v))
        offset = unit == Unit_Percent ? v / 100.0f * float(guide->ComputeLength(&XForm::Identity))
                                      : TextLengthToUnits(v, unit) * scale;
    layout.guide = std::move(guide);
    layout.startOffset = std::isfinite(offset) ? offset : 0.0f;
    // Along the path the pen counts the distance from the offset.
    pen.x = 0.0f;
    layout.chunkStart = 0.0f;
    layout.chunkAlign = state.hAlign;
    for (const SvgNode* child : node->children)
        ReadTextSpan(child, pen, state, layout, spanDepth + 1);
    CloseTextChunk(layout, pen);
    layout.guide.reset();
    pen = saved;
    layout.chunkStart = pen.x;
    layout.chunkAlign = savedAlign;
}

void SVGTranslator::CloseTextChunk(TextLayout& layout, Point2& pen)
{
    const float width = pen.x - layout.chunkStart;
    if (layout.guide)
    {
        PlaceOnGuide(layout, width);
        return;
    }
    const float shift = -AnchorShare(layout.chunkAlign) * width;
    // The glyphs stand upright under the document's flip of y.
    const AppPrefs* prefs = GetAppPrefs();
    const float mx = prefs && prefs->DeviceMirrorX ? -1.0f : 1.0f;
    const float my = prefs && prefs->DeviceMirrorY ? 1.0f : -1.0f;
    for (const TextLayout::Run& run : layout.runs)
    {
        TextShape* shape = run.shape;
        // The shape's own anchor lies where its alignment puts the text
        // back on the run's place.
        const float x = run.start + shift + AnchorShare(shape->Ah) * run.width;
        shape->SetTransform(XForm(mx, 0.0f, 0.0f, my, x, run.y) * layout.transform);
        shape->InvalidateGeometry();
        layout.parent->AddChild(shape, false);
    }
    layout.runs.clear();
    pen.x += shift;
    layout.chunkStart = pen.x;
}

void SVGTranslator::PlaceOnGuide(TextLayout& layout, float width)
{
    // The guides are drawn nowhere: they lie on the first tool layer, as
    // clip masks do, and no colour puts them on a cut layer.
    CutSetting* toolLayer = LayerTablesReady() ? GetCutSetting(LayerColorCount, false) : nullptr;
    const XForm& w = layout.transform;
    const float scale = std::sqrt(std::fabs(w.m11 * w.m22 - w.m12 * w.m21));
    PathShape& guide = *layout.guide;
    const float length = float(guide.ComputeLength(&XForm::Identity));
    const float share = AnchorShare(layout.chunkAlign);
    const bool alone = layout.runs.size() == 1;
    for (const TextLayout::Run& run : layout.runs)
    {
        TextShape* text = run.shape;
        // Millimetres along the path where the run begins, and its advance.
        const float begin = layout.startOffset + (run.start - share * width) * scale;
        const float advance = run.width * scale;
        // A text alone on its path keeps its anchor: the guide is cut so
        // that the layout's own alignment puts it where the file does.
        float from = begin;
        float to = length;
        qint32 alignment = TextShape::AlignLeft;
        if (alone && layout.chunkAlign == TextShape::AlignMiddle)
        {
            const float centre = begin + advance / 2.0f;
            alignment = TextShape::AlignMiddle;
            from = centre >= length / 2.0f ? 2.0f * centre - length : 0.0f;
            to = centre >= length / 2.0f ? length : 2.0f * centre;
        }
        else if (alone && layout.chunkAlign == TextShape::AlignRight)
        {
            alignment = TextShape::AlignRight;
            from = 0.0f;
            to = begin + advance;
        }
        from = std::clamp(from, 0.0f, length);
        to = std::clamp(to, 0.0f, length);
        std::unique_ptr<PathShape> piece = std::isfinite(from) && std::isfinite(to) && to - from > 1e-4f
                                               ? PathPiece(guide, from, to)
                                               : nullptr;
        if (!piece)
        {
            // It lies off the path: nothing of it is drawn.
            Discard(text);
            continue;
        }
        piece->layer = toolLayer;
        // Laid out along the guide in millimetres, as the text tool puts a
        // text on a path.
        text->Ah = alignment;
        text->H *= scale;
        text->SetTransform(XForm::Identity);
        PathShape* placed = piece.release();
        placed->InvalidateGeometry();
        layout.parent->AddChild(placed, false);
        layout.parent->AddChild(text, false);
        LinkPartners(text, placed);
        text->InvalidateGeometry();
    }
    layout.runs.clear();
}

std::unique_ptr<PathShape> SVGTranslator::GuideOutline(const SvgNode* element, const XForm& xf)
{
    if (element->name != u"path")
        return ShapeGuide(element, xf);
    // The outline alone, as clip regions read theirs: no paint is asked
    // for, nothing is filed, and it makes no shape of the drawing.
    GroupShape holder;
    const qint64 made = shapesMade;
    ++clipBuilding;
    ReadPath(element, xf, &holder, QColor());
    --clipBuilding;
    shapesMade = made;
    std::unique_ptr<PathShape> outline;
    for (Shape* s : holder.Children())
    {
        if (s->GetType() != ShapeType_Path)
            continue;
        if (!outline)
            outline = std::make_unique<PathShape>();
        outline->Append(*static_cast<PathShape*>(s));
    }
    if (outline && outline->PrimCount() == 0)
        outline.reset();
    return outline;
}

namespace
{
// A geometry attribute as a number of user units (its unit dropped, as the
// shape readers read it); `fallback` when it is missing or does not read.
float GeometryNumber(const SvgNode* element, QStringView name, float fallback = 0.0f)
{
    float value = 0.0f;
    qint32 unit = 0;
    return SVGTranslator::ParseLength(element->Attr(name).trimmed(), value, unit) && std::isfinite(value)
               ? value
               : fallback;
}

// A radius of an ellipse or a rounded rectangle: negative when it is not
// given, does not read or is below 0 (SVG 2's auto).
float GivenRadius(const SvgNode* element, QStringView name)
{
    if (element->Attr(name).trimmed().isEmpty())
        return -1.0f;
    const float r = GeometryNumber(element, name, -1.0f);
    return r >= 0.0f ? r : -1.0f;
}
} // namespace

std::unique_ptr<PathShape> SVGTranslator::ShapeGuide(const SvgNode* element, const XForm& xf)
{
    // The path SVG 2 gives each shape, from the point where it starts; arcs
    // in the positive angle direction (down from the right in user space).
    const XForm w = ElementTransform(element, xf);
    auto path = std::make_unique<PathShape>();
    auto moveTo = [&](const Point2& p) { path->verts.Append(PathVertex(w.Map(p))); };
    auto lineTo = [&](const Point2& p) { PathLineTo(p, w, *path); };
    auto arcTo = [&](const Point2& from, const Point2& to, const Point2& radii)
    { PathArcTo(from, to, radii, 0.0f, 0.0f, 1.0f, w, *path); };
    const QString& name = element->name;
    bool closed = true;
    if (name == u"circle" || name == u"ellipse")
    {
        const float cx = GeometryNumber(element, u"cx");
        const float cy = GeometryNumber(element, u"cy");
        float rx = 0.0f, ry = 0.0f;
        if (name == u"circle")
        {
            rx = ry = GeometryNumber(element, u"r");
        }
        else
        {
            // One radius given stands for both.
            rx = GivenRadius(element, u"rx");
            ry = GivenRadius(element, u"ry");
            if (rx < 0.0f)
                rx = ry;
            if (ry < 0.0f)
                ry = rx;
        }
        if (!(rx > 0.0f) || !(ry > 0.0f))
            return nullptr;
        const Point2 r(rx, ry);
        const Point2 right(cx + rx, cy), down(cx, cy + ry), left(cx - rx, cy), up(cx, cy - ry);
        moveTo(right);
        arcTo(right, down, r);
        arcTo(down, left, r);
        arcTo(left, up, r);
        arcTo(up, right, r);
    }
    else if (name == u"rect")
    {
        const float x = GeometryNumber(element, u"x");
        const float y = GeometryNumber(element, u"y");
        const float width = GeometryNumber(element, u"width");
        const float height = GeometryNumber(element, u"height");
        if (!(width > 0.0f) || !(height > 0.0f))
            return nullptr;
        float rx = GivenRadius(element, u"rx");
        float ry = GivenRadius(element, u"ry");
        if (rx < 0.0f)
            rx = std::max(ry, 0.0f);
        if (ry < 0.0f)
            ry = rx;
        rx = std::min(rx, width / 2.0f);
        ry = std::min(ry, height / 2.0f);
        const Point2 r(rx, ry);
        const bool round = rx > 0.0f && ry > 0.0f;
        const float right = x + width, bottom = y + height;
        moveTo(Point2(x + rx, y));
        lineTo(Point2(right - rx, y));
        if (round)
            arcTo(Point2(right - rx, y), Point2(right, y + ry), r);
        lineTo(Point2(right, bottom - ry));
        if (round)
            arcTo(Point2(right, bottom - ry), Point2(right - rx, bottom), r);
        lineTo(Point2(x + rx, bottom));
        if (round)
            arcTo(Point2(x + rx, bottom), Point2(x, bottom - ry), r);
        lineTo(Point2(x, y + ry));
        if (round)
            arcTo(Point2(x, y + ry), Point2(x + rx, y), r);
    }
    else if (name == u"line")
    {
        closed = false;
        moveTo(Point2(GeometryNumber(element, u"x1"), GeometryNumber(element, u"y1")));
        lineTo(Point2(GeometryNumber(element, u"x2"), GeometryNumber(element, u"y2")));
    }
    else if (name == u"polyline" || name == u"polygon")
    {
        closed = name == u"polygon";
        QList<QStringView> tokens;
        const QString points = element->Attr(u"points");
        TokenizePathData(points, tokens);
        bool started = false;
        for (qsizetype k = 0; k + 1 < tokens.size(); k += 2)
        {
            bool okX = false, okY = false;
            const float px = NumberText::QtFloat(tokens.at(k), &okX);
            const float py = NumberText::QtFloat(tokens.at(k + 1), &okY);
            // SVG stops the points where they stop reading.
            if (!okX || !okY || !std::isfinite(px) || !std::isfinite(py))
                break;
            if (!started)
                moveTo(Point2(px, py));
            else
                lineTo(Point2(px, py));
            started = true;
        }
    }
    else
    {
        return nullptr;
    }
    if (path->PrimCount() == 0)
        return nullptr;
    if (closed)
    {
        // Back to the start: the closing side, or the end joined to it.
        const qint32 last = qint32(path->VertexCount()) - 1;
        if ((path->Vertex(last).Pos() - path->Vertex(0).Pos()).Length() < 0.001f)
        {
            path->verts[0].SetInHandle(path->Vertex(last).InHandle());
            path->prims[path->PrimCount() - 1].end = 0;
            if (path->VertexUseCount(last) == 0)
                path->verts.list.removeLast();
        }
        else
        {
            path->prims.Append(PathPrim(PrimType_Line, last, 0));
        }
    }
    return path;
}
