// The operations through which the text tool edits a text in place: caret
// positions, hits on characters and moves between lines.

#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/BezierMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Line and column of a caret index in Str; past the end is the end of the
// last line, before the start the start.
void LineAndColumn(const QStringList& lines, qint32 index, qint32& line, qint32& column)
{
    line = 0;
    column = std::max(index, 0);
    while (line + 1 < lines.size() && column > lines[line].size())
    {
        column -= qint32(lines[line].size()) + 1;
        ++line;
    }
    column = std::min(column, qint32(lines[line].size()));
}

// Advance of the first `count` characters; nothing for none (the metrics
// read a count below 1 as the whole text for SHX fonts).
double PrefixAdvance(const TextFontMetrics& m, const QString& text, qint32 count)
{
    return count <= 0 ? 0.0 : m.HorizontalAdvanceF(text, count);
}

// Turns a caret counted from one end of a line into one counted from the other, kept within 0 to
// length - 1. For length 5, 2 gives 3, while 0 and 1 both give 4; an empty line gives 0.
qint32 ReverseInLine(qint32 k, qint32 length)
{
    k = length - k;
    if (k >= length)
        k = length - 1;
    return std::max(k, 0);
}
} // namespace

Point2 TextShape::CaretPosition(qint32 index, bool world)
{
    const QStringList lines = Str.split(QLatin1Char('\n'));
    qint32 k = 0;
    qint32 c = 0;
    LineAndColumn(lines, index, k, c);
    float squeeze = 1.0f;
    const Point2 o = LineOrigin(lines[k], k, -1, squeeze);
    const TextFontMetrics m(font);
    const float s = WorldPerPixel();
    const float x = float(PrefixAdvance(m, lines[k], c)) * s * squeeze * MirrorX() + o.x;
    // Half a line pitch off the baseline, so the point sits mid-band and a shift by whole lines in
    // CharIndexOnOtherLine lands mid-band again.
    const float y = o.y - (LnS / 100.0f + 1.0f) * float(m.LineSpacing()) * s * MirrorY() / 2.0f;
    const Point2 p(x, y);
    return world ? transform.Map(p) : p;
}

// Baseline of a line in unscaled layout units, before the mirror. With three lines of height 10,
// AlignTop gives 10, 20, 30, AlignCentre -5, 5, 15, and any other alignment -20, -10, 0.
float TextShape::LineBaseY(qint32 lineIndex, float lineH) const
{
    const float n = float(lineCount);
    float y = 0.0f;
    if (Av == AlignTop)
        y = n * lineH;
    else if (Av == AlignCentre)
        y = n * lineH * 0.5f;
    return y - (n - 1.0f - float(lineIndex)) * lineH;
}

qint32 TextShape::HitCharIndex(const Point2& worldPoint)
{
    const qint32 length = qint32(Str.size());
    if (pathShape)
    {
        float best = 1e22f;
        qint32 k = 0;
        for (qsizetype i = 0; i < charFrames.size(); ++i)
        {
            const TextCharFrame& f = charFrames[i];
            const float d = DistanceToSegment(worldPoint, f.bottom, f.top);
            if (d < best)
            {
                best = d;
                k = qint32(i);
            }
        }
        if (!charFrames.isEmpty())
        {
            const TextCharFrame& f = charFrames[k];
            if ((worldPoint - f.bottom).Dot(f.top - f.bottom) > 0.0f)
                ++k;
        }
        // LayoutOnPath reverses the text as a whole, so the index is flipped over the full length,
        // not per line.
        return RTL ? ReverseInLine(k, length) : k;
    }

    Point2 local = GetInverseTransform().Map(worldPoint);
    SetupFont(false);
    const TextFontMetrics m(font);
    const float lineH = (LnS / 100.0f + 1.0f) * float(m.LineSpacing()) * MaxWidthScale();
    const float my = MirrorY();
    const float toWorld = H / layoutSize;
    const Point2 c = bendCentre;
    float y = local.y;
    if (bendActive)
        y = (local - c).Length();
    const QStringList lines = Str.split(QLatin1Char('\n'));
    qint32 hit = 0;
    for (qint32 i = 0; i < lineCount && i < lines.size(); ++i)
    {
        const float yi = LineBaseY(i, lineH);
        float a = (yi - lineH) * my * toWorld;
        float b = yi * my * toWorld;
        if (bendActive)
        {
            // On a bend, the band edges become radii about the centre, to match y. With the centre
            // at 100, a band from 0 to 10 becomes 100 to 90, so the test below has to order the
            // edges itself.
            a = std::fabs(c.y - a);
            b = std::fabs(c.y - b);
        }
        if (y >= std::min(a, b) && y < std::max(a, b))
            hit = i;
    }
    hit = std::min(hit, qint32(lines.size()) - 1);

    const QString& line = lines[hit];
    float squeeze = 1.0f;
    const Point2 o = LineOrigin(line, hit, -1, squeeze);
    const TextFontMetrics lm(font);
    const float s = WorldPerPixel();
    float x = local.x;
    if (bendActive)
    {
        const Point2 d = local - c;
        // Inverse of BendMap::Map: recovers the angle from the bend centre. Times the baseline
        // radius it is a straight x again, so 0.5 at radius 100 compares as 50.
        const float angle = c.y >= 0.0f ? std::atan2(d.x, -d.y) : std::atan2(d.x, d.y);
        x = angle * std::fabs(c.y - o.y);
    }
    qint32 k = 0;
    float bestGap = 1e30f;
    for (qint32 j = 0; j <= line.size(); ++j)
    {
        const float caret = o.x + float(PrefixAdvance(lm, line, j)) * MirrorX() * s * squeeze;
        const float gap = std::fabs(caret - x);
        if (gap < bestGap)
        {
            bestGap = gap;
            k = j;
        }
    }
    if (RTL)
        k = ReverseInLine(k, qint32(line.size()));
    // Counts the earlier lines and their breaks back in, the reverse of LineAndColumn.
    for (qint32 i = 0; i < hit; ++i)
        k += qint32(lines[i].size()) + 1;
    return k;
}

qint32 TextShape::CharIndexOnOtherLine(qint32 index, qint32 lineDelta)
{
    Point2 p = CaretPosition(index, false);
    SetupFont();
    const TextFontMetrics m(font);
    p.y += WorldPerPixel() * MirrorY() * (LnS / 100.0f + 1.0f) * float(m.LineSpacing()) * float(lineDelta);
    return HitCharIndex(transform.Map(p));
}

TextCharFrame TextShape::GetCharFrame(qint32 index) const
{
    if (charFrames.isEmpty())
        return TextCharFrame();
    // An empty text on a path has a single frame for its caret. Returning here also keeps the
    // clamp below from getting an upper bound of -1.
    if (Str.isEmpty())
        return charFrames.size() == 1 ? charFrames.first() : TextCharFrame();
    qint32 k = std::clamp(index, 0, qint32(Str.size()) - 1);
    // Layout stops where the path ends, so there can be fewer frames than characters; later
    // indexes share the last frame.
    k = std::min(k, qint32(charFrames.size()) - 1);
    return charFrames[k];
}

float TextShape::CharAdvance(const QString& text, qint32 index)
{
    if (index < 0 || index >= text.size())
        return 0.0f;
    SetupFont();
    const KWFontMetrics m(font);
    return (float(m.HorizontalAdvance(text[index])) + LS / 100.0f * layoutSize) * WorldPerPixel();
}
