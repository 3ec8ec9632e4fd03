// The layouts of a text that do not follow a straight baseline: bent on an
// arc (the whole outline mapped, or upright characters) and along the
// outline of another shape.

#include "CoreGui/document/PathWalker.h"
#include "CoreGui/document/TextLayout.h"
#include "CoreGui/document/ShxTextPath.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QDebug>
#include <QHash>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr float Pi = 3.1415927f;

// Maps the layout plane onto circles about the bend centre: x becomes the
// angle x / r0, the distance from the centre's height the radius.
struct BendMap
{
    Point2 c;
    float r0 = 0.0f;

    bool Up() const { return c.y >= 0.0f; }
    float Angle(const Point2& p) const { return p.x / r0; }
    Point2 Map(const Point2& p) const
    {
        const float a = Angle(p);
        const float rho = std::fabs(p.y - c.y);
        return Up() ? Point2(c.x + std::sin(a) * rho, c.y - std::cos(a) * rho)
                    : Point2(c.x + std::sin(a) * rho, c.y + std::cos(a) * rho);
    }
    // A direction at angle a: turned counter-clockwise when the centre lies
    // above, clockwise below.
    Point2 Turn(const Point2& v, float a) const
    {
        XForm r;
        r.SetRotation(Up() ? -a : a);
        return r.MapVector(v);
    }
};

// Writes bent segments: lines become cubics whose handles start from the
// points 5/12 and 7/12 along them, stretched to the arc; curves keep their
// handles, turned with the mapping.
class BentContours
{
public:
    BentContours(PathShape& target, const BendMap& bend) : out(target, false), map(bend) {}

    void Move(const Point2& p)
    {
        out.Move(map.Map(p));
        q = p;
    }
    void Line(const Point2& p)
    {
        const Point2 c1 = (q * 7.0f + p * 5.0f) / 12.0f;
        const Point2 c2 = (q * 5.0f + p * 7.0f) / 12.0f;
        const float runA = c1.x - q.x;
        const float runB = c2.x - p.x;
        const float fA = runA > 1e-6f
                             ? std::fabs((map.Angle(q) - map.Angle(c1)) * std::fabs(c1.y - map.c.y) / runA)
                             : 1.0f;
        const float fB = runB > 1e-6f
                             ? std::fabs((map.Angle(p) - map.Angle(c2)) * std::fabs(c2.y - map.c.y) / runB)
                             : 1.0f;
        const Point2 bq = map.Map(q);
        const Point2 bp = map.Map(p);
        out.Curve(bq + map.Turn((c1 - q) * fA, map.Angle(q)), bp + map.Turn((c2 - p) * fB, map.Angle(p)), bp);
        q = p;
    }
    void Curve(const Point2& k1, const Point2& k2, const Point2& e)
    {
        const Point2 bq = map.Map(q);
        const Point2 be = map.Map(e);
        out.Curve(bq + map.Turn(k1 - q, map.Angle(q)), be + map.Turn(k2 - e, map.Angle(e)), be);
        q = e;
    }
    void Finish() { out.Finish(); }

private:
    TextLayout::ContourBuilder out;
    BendMap map;
    Point2 q;
};

void LogBend(const Point2& centre, float baselineY)
{
    if (DebugLogEnabled)
        qDebug() << "lineRad" << centre.y - baselineY;
}

bool MirrorXOn()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorX;
}

bool MirrorYOn()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorY;
}
} // namespace

float BendPoint(const Point2& p, const Point2& centre, float baselineRadius, Point2& out)
{
    BendMap map{centre, std::fabs(baselineRadius)};
    if (map.r0 == 0.0f)
    {
        out = p;
        return 0.0f;
    }
    out = map.Map(p);
    const float a = map.Angle(p);
    return centre.y < 0.0f ? a : -a;
}

void TextShape::AppendBentPainterPath(const QPainterPath& glyphs, const Point2& scale, const XForm& m,
                                      float baselineY, const Point2& centre)
{
    LogBend(centre, baselineY);
    const BendMap map{centre, std::fabs(centre.y - baselineY)};
    // A baseline through the centre has no circle to follow.
    if (!(map.r0 > 1e-6f))
    {
        AppendPainterPath(glyphs, scale, m);
        return;
    }
    BentContours out(*outline, map);
    TextLayout::WalkPainterPath(
        glyphs, [&](const Point2& p) { return m.Map(Point2(p.x * scale.x, p.y * scale.y)); }, out);
}

void TextShape::AppendBentPath(const PathShape& glyphs, const Point2& scale, const XForm& m, float baselineY,
                               const Point2& centre)
{
    LogBend(centre, baselineY);
    const BendMap map{centre, std::fabs(centre.y - baselineY)};
    auto at = [&](const Point2& p) { return m.Map(Point2(p.x * scale.x, p.y * scale.y)); };
    if (!(map.r0 > 1e-6f))
    {
        PathShape straight;
        straight.Append(glyphs);
        for (PathVertex& v : straight.verts.list)
            v = PathVertex(at(v.Pos()), at(v.OutHandle()), at(v.InHandle()), v.smooth);
        outline->Append(straight);
        return;
    }
    BentContours out(*outline, map);
    for (qsizetype i = 0; i < glyphs.PrimCount(); ++i)
    {
        const PathPrim& p = glyphs.Prim(i);
        const PathVertex& a = glyphs.Vertex(p.start);
        const PathVertex& b = glyphs.Vertex(p.end);
        if (i == 0 || glyphs.Prim(i - 1).end != p.start)
            out.Move(at(a.Pos()));
        if (p.IsBezier())
            out.Curve(at(a.OutHandle()), at(b.InHandle()), at(b.Pos()));
        else
            out.Line(at(b.Pos()));
    }
    out.Finish();
}

double TextShape::LayoutBentCharacters(const QString& line, const Point2& centre, const Point2& origin,
                                       float squeeze, const LineMeasure& measure)
{
    const TextFontMetrics m(font);
    const float s = WorldPerPixel();
    const float w = measure.width * s;
    const float xoff = measure.xoff * s;
    float q = squeeze;
    if (MaxWidth > 0.0f && w > MaxWidth)
        q = MaxWidth / w;
    float x = 0.0f;
    if (Ah == AlignLeft)
        x = -w;
    else if (Ah == AlignMiddle)
        x = -w / 2.0f;
    float ay = 0.0f;
    if (Av == AlignTop)
        ay = -s * float(m.CapHeightF());
    else if (Av == AlignCentre)
        ay = -s * float(m.StrikeOutPosF());
    const float dir = RTL ? -1.0f : 1.0f;
    const float g = MirrorXOn() ? -1.0f : 1.0f;
    const float r0 = std::fabs(centre.y - origin.y);
    if (!(r0 > 1e-6f))
    {
        // A baseline through the centre: laid out straight.
        QPainterPath glyphs;
        if (!font.IsShx())
        {
            glyphs.addText(0.0, 0.0, font.font, line);
            AppendPainterPath(glyphs, Point2(MirrorX() * s, MirrorY() * s),
                              XForm(squeeze, 0.0f, 0.0f, 1.0f, origin.x, origin.y));
        }
        else
        {
            std::unique_ptr<PathShape> p(ShxTextPath(font.shx, line));
            p->SetTransform(XForm(squeeze * MirrorX() * s, 0.0f, 0.0f, -MirrorY() * s, origin.x, origin.y));
            p->BakeTransform(0);
            outline->Append(*p);
        }
        return 0.0;
    }
    const float rho = std::fabs(origin.y - ay - centre.y);
    const float start = dir * (x + xoff);
    const bool up = centre.y >= 0.0f;
    const float gx = MirrorXOn() ? -1.0f : 1.0f;
    const float gy = MirrorYOn() ? -1.0f : 1.0f;
    // The advance of the first k + 1 characters, as the whole line measures
    // it, grows by character k with its kerning against the next one:
    // measured on that pair, so the line costs linear time, not one measure
    // of the line per character. A line repeats few characters and pairs:
    // each is measured, and each glyph built, once.
    QHash<char16_t, double> ownAdvance;
    QHash<char16_t, double> glyphAdvance;
    QHash<quint32, double> pairAdvance;
    QHash<char16_t, QPainterPath> glyphOf;
    QHash<char16_t, std::shared_ptr<PathShape>> shxGlyphOf;
    auto own = [&](QChar c)
    {
        auto it = ownAdvance.constFind(c.unicode());
        if (it == ownAdvance.constEnd())
            it = ownAdvance.insert(c.unicode(), m.HorizontalAdvanceF(QString(c)));
        return it.value();
    };
    auto pair = [&](QChar a, QChar b)
    {
        const quint32 key = (quint32(a.unicode()) << 16) | b.unicode();
        auto it = pairAdvance.constFind(key);
        if (it == pairAdvance.constEnd())
            it = pairAdvance.insert(key, m.HorizontalAdvanceF(QString(a) + b));
        return it.value();
    };
    auto width = [&](QChar c)
    {
        auto it = glyphAdvance.constFind(c.unicode());
        if (it == glyphAdvance.constEnd())
            it = glyphAdvance.insert(c.unicode(), m.HorizontalAdvanceF(c));
        return it.value();
    };
    double prefix = 0.0;
    const qsizetype n = line.size();
    for (qsizetype k = 0; k < n; ++k)
    {
        const QChar c = line[k];
        prefix += k + 1 < n ? pair(c, line[k + 1]) - own(line[k + 1]) : own(c);
        const float adv = float(prefix) * s * q;
        const float cw = (float(width(c)) + LS / 100.0f * layoutSize) * s * q;
        const float theta = (dir * adv - dir * cw / 2.0f + start) * g / r0;
        const Point2 anchor = up ? Point2(centre.x + std::sin(theta) * rho, centre.y - std::cos(theta) * rho)
                                 : Point2(centre.x + std::sin(theta) * rho, centre.y + std::cos(theta) * rho);
        // Glyph pixels (y down) scaled by s, centred on the character and
        // shifted to its baseline, turned upward, mirrored with the view,
        // then turned with the arc so that its upright axis stays radial.
        XForm rotation;
        rotation.SetRotation(up ? -theta : theta);
        const XForm charXf = XForm::FromTranslation(Point2(-cw / 2.0f, -ay)) *
                             XForm(gx, 0.0f, 0.0f, -gy, 0.0f, 0.0f) * rotation *
                             XForm::FromTranslation(anchor);
        if (!font.IsShx())
        {
            auto it = glyphOf.constFind(c.unicode());
            if (it == glyphOf.constEnd())
            {
                QPainterPath glyph;
                glyph.addText(0.0, 0.0, font.font, QString(c));
                it = glyphOf.insert(c.unicode(), glyph);
            }
            AppendPainterPath(it.value(), Point2(s, s), charXf);
        }
        else
        {
            std::shared_ptr<PathShape>& built = shxGlyphOf[c.unicode()];
            if (!built)
                built.reset(ShxTextPath(font.shx, QString(c)));
            std::unique_ptr<PathShape> p(static_cast<PathShape*>(built->Clone()));
            p->SetTransform(XForm(s, 0.0f, 0.0f, -s, 0.0f, 0.0f) * charXf);
            p->BakeTransform(0);
            outline->Append(*p);
        }
    }
    return prefix * double(s) * double(q);
}

namespace
{
// A line of a text on a path as the straight layout sets it, in layout
// pixels from its start: each glyph's place and its shaped advance, and the
// span of each character.
struct PathLine
{
    struct Glyph
    {
        double x = 0.0;       // the glyph's origin
        double advance = 0.0; // its own advance in the line: kerning and ligatures included
        qint32 outline = -1;  // into outlines; -1: no outline (SHX: the character)
        QChar character;      // SHX: what to draw
        double Anchor() const { return x + advance / 2.0; }
    };
    std::vector<Glyph> glyphs; // in order along the line
    std::vector<QPainterPath> outlines;
    std::vector<double> charMid; // each character's middle
    double width = 0.0;
};

// How many characters Qt lays out in one piece without its 26.6 sums in 32
// bits wrapping: half that range, twice over for ink past the advances.
qsizetype PieceLength(const QFont& font)
{
    const QFontMetricsF metrics(font);
    double unit = metrics.maxWidth();
    if (font.letterSpacingType() == QFont::PercentageSpacing)
        unit *= std::max(1.0, font.letterSpacing() / 100.0);
    else
        unit += std::fabs(font.letterSpacing());
    const double fits = double(1 << 24) / (2.0 * unit + 1.0);
    return fits >= 1.0 ? qsizetype(std::min(fits, 1e9)) : 1;
}

// The glyph runs of the line, laid out by the font engine as the straight
// layout's QPainterPath::addText lays it out; a very long line in pieces
// cut where no character joins the next.
PathLine ShapeLine(const QFont& font, const QString& text)
{
    PathLine line;
    line.charMid.resize(size_t(text.size()), 0.0);
    struct Raw
    {
        double x;
        double rawAdvance;
        qint32 outline;
    };
    std::vector<Raw> raw;
    std::vector<QRawFont> fonts;
    std::vector<QHash<quint32, qint32>> outlineOf; // per font: glyph index to outline
    const qsizetype most = PieceLength(font);
    double offset = 0.0;
    for (qsizetype from = 0; from < text.size();)
    {
        qsizetype to = std::min(text.size(), from + most);
        while (to < text.size() && to > from + 1 &&
               (text[to].isLowSurrogate() || text[to].isMark() || text[to] == QChar(0x200D)))
            --to;
        // One line whatever the text holds: a line break would end the
        // layout's line there, and is a space on a path.
        QString piece = text.mid(from, to - from);
        for (QChar& c : piece)
            if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = u' ';
        QTextLayout layout(piece, font);
        QTextOption option = layout.textOption();
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine shaped = layout.createLine();
        layout.endLayout();
        if (!shaped.isValid())
            break;
        for (const QGlyphRun& run : shaped.glyphRuns())
        {
            const QRawFont runFont = run.rawFont();
            size_t slot = 0;
            while (slot < fonts.size() && !(fonts[slot] == runFont))
                ++slot;
            if (slot == fonts.size())
            {
                fonts.push_back(runFont);
                outlineOf.emplace_back();
            }
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            const QList<QPointF> advances = runFont.advancesForGlyphIndexes(indexes, QRawFont::UseDesignMetrics);
            for (qsizetype g = 0; g < indexes.size() && g < positions.size(); ++g)
            {
                auto known = outlineOf[slot].constFind(indexes[g]);
                if (known == outlineOf[slot].constEnd())
                {
                    known = outlineOf[slot].insert(indexes[g], qint32(line.outlines.size()));
                    line.outlines.push_back(runFont.pathForGlyph(indexes[g]));
                }
                const double rawAdvance = g < advances.size() ? advances[g].x() : 0.0;
                raw.push_back({offset + positions[g].x(), rawAdvance, known.value()});
            }
        }
        // A character's span runs between the cursor before it and the one
        // after it (a ligature's characters share it out).
        for (qsizetype k = 0; k < piece.size(); ++k)
        {
            const double a = shaped.cursorToX(int(k));
            const double b = shaped.cursorToX(int(k + 1));
            line.charMid[size_t(from + k)] = offset + (a + b) / 2.0;
        }
        offset += shaped.cursorToX(int(piece.size()));
        from = to;
    }
    line.width = offset;
    // A glyph's advance in the line runs to the next glyph that advances at
    // all (marks stand on their base without advancing).
    std::stable_sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.x < b.x; });
    line.glyphs.reserve(raw.size());
    double next = line.width;
    std::vector<double> advances(raw.size(), 0.0);
    for (size_t i = raw.size(); i-- > 0;)
    {
        if (raw[i].rawAdvance <= 0.0)
            continue;
        advances[i] = std::max(0.0, next - raw[i].x);
        next = raw[i].x;
    }
    for (size_t i = 0; i < raw.size(); ++i)
    {
        PathLine::Glyph glyph;
        glyph.x = raw[i].x;
        glyph.advance = advances[i];
        glyph.outline = raw[i].outline;
        line.glyphs.push_back(glyph);
    }
    return line;
}

// An SHX line: each character by the advance of the text up to it, as the
// font measures it (no shaping).
PathLine MeasureShxLine(const KWFontMetrics& m, const QString& text, double spacing)
{
    PathLine line;
    for (qsizetype k = 0; k < text.size(); ++k)
    {
        const QChar c = text[k];
        const double end = m.HorizontalAdvance(text, int(k + 1));
        PathLine::Glyph glyph;
        glyph.advance = spacing + m.HorizontalAdvance(c);
        glyph.x = end - glyph.advance;
        glyph.character = c;
        line.glyphs.push_back(glyph);
        line.charMid.push_back(glyph.Anchor());
    }
    line.width = m.HorizontalAdvance(text);
    return line;
}
} // namespace

void TextShape::LayoutOnPath()
{
    PathShape* guide = pathShape ? pathShape->GetPath() : nullptr;
    if (!guide)
        return;
    const float mx = MirrorX();
    const float my = MirrorY();
    float fx = mx;
    float fy = my;
    float gx = mx;
    float gy = -my;
    float turn = 0.0f;
    if (MirrorXOn() != MirrorYOn())
    {
        gx = -gx;
        gy = -gy;
        fy = -fy;
        turn = Pi;
    }

    QString text = EvaluatedText();
    if (RTL)
        std::reverse(text.begin(), text.end());
    const KWFontMetrics m(font);
    const float s = WorldPerPixel();
    // Each glyph where the same line set straight has it, so that kerning
    // and ligatures move no letter along the path.
    const PathLine line = font.IsShx() ? MeasureShxLine(m, text, LS / 100.0 * layoutSize)
                                       : ShapeLine(font.font, text);
    const float w = float(line.width) * s;
    float q = 1.0f;
    if (MaxWidth > 0.0f && w > MaxWidth)
        q = MaxWidth / w;
    const float length = float(guide->ComputeLength());
    float start = 0.0f;
    if (Ah == AlignRight)
        start = length - w;
    else if (Ah == AlignMiddle)
        start = (length - w) / 2.0f;
    float ay = 0.0f;
    if (Av == AlignTop)
        ay = -s * float(m.CapHeight());
    else if (Av == AlignCentre)
        ay = -s * float(m.StrikeOutPos());

    const Point2 own(transform.dx, transform.dy);
    auto frameAt = [&](const Point2& p, const Point2& d)
    {
        XForm f;
        f.SetRotation(std::atan2(d.y, d.x) + turn);
        f = f * XForm(fx, 0.0f, 0.0f, fy, 0.0f, 0.0f) * XForm::FromTranslation(p);
        return f;
    };
    auto along = [&](double x) { return float(x) * s * q + start; };

    PathWalker walker;
    walker.Start(pathShape);
    if (text.isEmpty())
    {
        walker.AdvanceAlongContour(start, true);
        Point2 p;
        Point2 d(1.0f, 0.0f);
        walker.GetPositionAndDirection(p, d);
        const XForm f = frameAt(p, d);
        charFrames.append({f.Map(Point2(0.0f, ay * fy)), f.Map(Point2(0.0f, (ay + H) * fy))});
        return;
    }
    // The glyphs in the order of their middles, each turned with the path
    // there and drawn from its origin before it.
    std::vector<size_t> order(line.glyphs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&line](size_t a, size_t b)
                     { return line.glyphs[a].Anchor() < line.glyphs[b].Anchor(); });
    float walked = 0.0f;
    double placedTo = -1e300; // the line's pixels the placed glyphs reach
    for (const size_t i : order)
    {
        const PathLine::Glyph& glyph = line.glyphs[i];
        const float mid = along(glyph.Anchor());
        const float end = along(glyph.x + glyph.advance);
        if (!walker.AdvanceAlongContour(mid - walked, true))
            break;
        Point2 p;
        Point2 d;
        walker.GetPositionAndDirection(p, d);
        const bool last = !walker.AdvanceAlongContour(end - mid, true);
        walked = std::max(walked, end);
        placedTo = std::max(placedTo, glyph.x + glyph.advance);
        XForm placed = frameAt(p, d);
        placed.Translate(-own);
        const float half = float(glyph.Anchor() - glyph.x) * s * q;
        const XForm glyphXf = XForm::FromTranslation(Point2(half * my, ay * fy)) * placed;
        if (!font.IsShx())
        {
            if (glyph.outline >= 0)
                AppendPainterPath(line.outlines[size_t(glyph.outline)], Point2(gx * s, gy * s), glyphXf);
        }
        else
        {
            std::unique_ptr<PathShape> g(ShxTextPath(font.shx, QString(glyph.character)));
            g->SetTransform(XForm(gx * s, 0.0f, 0.0f, -gy * s, 0.0f, 0.0f) * glyphXf);
            g->BakeTransform(0);
            outline->Append(*g);
        }
        if (last)
            break;
    }

    // A frame for each character the placed glyphs reach, in the text's
    // order, at the middle of its span.
    std::vector<size_t> byPlace;
    for (size_t k = 0; k < line.charMid.size() && line.charMid[k] <= placedTo; ++k)
        byPlace.push_back(k);
    std::vector<TextCharFrame> frames(byPlace.size());
    std::vector<bool> framed(byPlace.size(), false);
    std::stable_sort(byPlace.begin(), byPlace.end(),
                     [&line](size_t a, size_t b) { return line.charMid[a] < line.charMid[b]; });
    PathWalker frameWalker;
    frameWalker.Start(pathShape);
    float reached = 0.0f;
    for (const size_t k : byPlace)
    {
        const float mid = along(line.charMid[k]);
        if (!frameWalker.AdvanceAlongContour(mid - reached, true))
            break;
        reached = std::max(reached, mid);
        Point2 p;
        Point2 d;
        frameWalker.GetPositionAndDirection(p, d);
        const XForm f = frameAt(p, d);
        frames[k] = {f.Map(Point2(0.0f, ay * fy)), f.Map(Point2(0.0f, (ay + H) * fy))};
        framed[k] = true;
    }
    for (size_t k = 0; k < frames.size() && framed[k]; ++k)
        charFrames.append(frames[k]);
}
