// The layouts of a text that do not follow a straight baseline: bent on an
// arc (the whole outline mapped, or upright characters) and along the
// outline of another shape.

#include "CoreGui/document/PathWalker.h"
#include "CoreGui/document/TextLayout.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QDebug>
#include <QHash>
#include <QPainterPath>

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
            std::unique_ptr<PathShape> p(font.shx.BuildTextPath(line));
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
                built.reset(font.shx.BuildTextPath(QString(c)));
            std::unique_ptr<PathShape> p(static_cast<PathShape*>(built->Clone()));
            p->SetTransform(XForm(s, 0.0f, 0.0f, -s, 0.0f, 0.0f) * charXf);
            p->BakeTransform(0);
            outline->Append(*p);
        }
    }
    return prefix * double(s) * double(q);
}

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
    const float w = float(m.HorizontalAdvance(text)) * s;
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
    float walked = 0.0f;
    const float spacing = LS / 100.0f * layoutSize;
    for (qsizetype k = 0; k < text.size(); ++k)
    {
        const QChar c = text[k];
        const float end = float(m.HorizontalAdvance(text, int(k + 1))) * s * q + start;
        const float half = (spacing + float(m.HorizontalAdvance(c))) * s * q / 2.0f;
        const float mid = end - half;
        if (!walker.AdvanceAlongContour(mid - walked, true))
            break;
        Point2 p;
        Point2 d;
        walker.GetPositionAndDirection(p, d);
        const bool last = !walker.AdvanceAlongContour(end - mid, true);
        walked = end;
        const XForm f = frameAt(p, d);
        charFrames.append({f.Map(Point2(0.0f, ay * fy)), f.Map(Point2(0.0f, (ay + H) * fy))});
        XForm placed = f;
        placed.Translate(-own);
        const XForm glyphXf = XForm::FromTranslation(Point2(half * my, ay * fy)) * placed;
        if (!font.IsShx())
        {
            QPainterPath glyph;
            glyph.addText(0.0, 0.0, font.font, QString(c));
            AppendPainterPath(glyph, Point2(gx * s, gy * s), glyphXf);
        }
        else
        {
            std::unique_ptr<PathShape> g(font.shx.BuildTextPath(QString(c)));
            g->SetTransform(XForm(gx * s, 0.0f, 0.0f, -gy * s, 0.0f, 0.0f) * glyphXf);
            g->BakeTransform(0);
            outline->Append(*g);
        }
        if (last)
            break;
    }
}
