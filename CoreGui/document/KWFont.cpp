/*
 * Sets up text fonts and measures text for two kinds of font behind one interface: system fonts
 * through Qt and SHX fonts through the shx member. Both metrics classes note the kind when
 * constructed and make a Qt metrics object only for a system font, so a measuring method must test
 * m_isShx before it touches m_metrics. KWFontMetrics answers in whole numbers, passing SHX values
 * through RoundMetric, and TextFontMetrics answers in doubles. SHX heights are the above and below
 * values times the scale.
 */
#include "CoreGui/document/KWFont.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <cmath>
#include <limits>

// Weight applies to system fonts only; an SHX font is left as it is.
void KWFont::SetBold(bool bold)
{
    if (!IsShx())
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
}

void KWFont::SetItalic(bool italic)
{
    if (!IsShx())
        font.setItalic(italic);
    // shx takes the setting for either kind of font, while the QFont changes only for a system
    // font.
    shx.SetItalic(italic);
}

void KWFont::SetLetterSpacing(QFont::SpacingType type, double spacing)
{
    if (!IsShx())
        font.setLetterSpacing(type, spacing);
    shx.SetLetterSpacing(float(spacing));
}

// For a system font a size of 0 or less is dropped and the earlier size stays; an SHX font is
// handed px unchecked.
void KWFont::SetPixelSize(int px)
{
    if (IsShx())
        shx.SetSize(px);
    else if (px > 0)
        font.setPixelSize(px); // Qt refuses sizes below 1 with a warning
}

KWFont KWFont::FromFamily(const QString& family)
{
    KWFont f;
    f.font = QFont(family);
    // Read back from the QFont, this is the family asked for, not the substitute Qt may draw with
    // when that family is not installed.
    f.family = f.font.family();
    f.basename = f.family;
    if (f.family.startsWith(QLatin1String("SLF-OPF"), Qt::CaseSensitive))
        f.flags |= SingleLine;
    return f;
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3, while -2.4 becomes -2.9 and is cut
// to -2.
int RoundMetric(double value)
{
    // Glyph programs of a font file can add up to any size; the metric is
    // held to what an int carries (NaN counts as 0).
    constexpr double high = double(std::numeric_limits<int>::max());
    constexpr double low = double(std::numeric_limits<int>::min());
    const double rounded = value >= 0.0 ? value + 0.5 : value - 0.5;
    // NaN alone differs from itself. It must be caught before the conversion, since both limit
    // tests are false for it and turning it into an int is undefined.
    if (!(rounded == rounded))
        return 0;
    if (rounded >= high)
        return std::numeric_limits<int>::max();
    if (rounded <= low)
        return std::numeric_limits<int>::min();
    return int(rounded);
}

// --- KWFontMetrics ---

KWFontMetrics::KWFontMetrics(const KWFont& font) : m_font(font), m_isShx(font.IsShx())
{
    // QFontMetrics describes the font as it is now; a font changed later needs a new metrics
    // object.
    if (!m_isShx)
        m_metrics = std::make_unique<QFontMetrics>(m_font.font);
}

KWFontMetrics::~KWFontMetrics() = default;

int KWFontMetrics::HorizontalAdvance(const QString& text, int len) const
{
    if (!m_isShx)
        return m_metrics->horizontalAdvance(text, len);
    // Any len below 1 is passed on as -1, so 0 and -1 measure alike for an SHX font.
    return RoundMetric(m_font.shx.TextWidth(text, len < 1 ? -1 : len));
}

int KWFontMetrics::HorizontalAdvance(QChar c) const
{
    if (!m_isShx)
        return m_metrics->horizontalAdvance(c);
    return RoundMetric(m_font.shx.CharWidth(c));
}

int KWFontMetrics::Ascent() const
{
    return m_isShx ? RoundMetric(m_font.shx.scale * m_font.shx.above) : m_metrics->ascent();
}

int KWFontMetrics::CapHeight() const
{
    // An SHX font has one value for both, so its cap height equals its ascent.
    return m_isShx ? RoundMetric(m_font.shx.scale * m_font.shx.above) : m_metrics->capHeight();
}

int KWFontMetrics::Descent() const
{
    return m_isShx ? RoundMetric(m_font.shx.scale * m_font.shx.below) : m_metrics->descent();
}

int KWFontMetrics::Height() const
{
    if (!m_isShx)
        return m_metrics->height();
    const ShxFont& s = m_font.shx;
    // The sum is rounded once, so it can differ from Ascent plus Descent: 10.4 and 3.4 give 14
    // here, but 10 and 3 apart.
    return RoundMetric(s.scale * s.below + s.scale * s.above);
}

int KWFontMetrics::StrikeOutPos() const
{
    if (!m_isShx)
        return m_metrics->strikeOutPos();
    const float h = m_font.shx.scale * m_font.shx.above * 0.5f;
    // Half the ascent, so scale 0.5 and above 21 give 5.25 and then 5. A zero, negative or NaN
    // height falls back to 1.
    return RoundMetric(h > 0.0f ? h : 1.0);
}

// --- TextFontMetrics ---

TextFontMetrics::TextFontMetrics(const KWFont& font) : m_font(font), m_isShx(font.IsShx())
{
    if (!m_isShx)
        m_metrics = std::make_unique<QFontMetricsF>(m_font.font);
}

TextFontMetrics::~TextFontMetrics() = default;

double TextFontMetrics::HorizontalAdvanceF(const QString& text, int len) const
{
    if (!m_isShx)
        return len == -1 ? m_metrics->horizontalAdvance(text) : m_metrics->horizontalAdvance(text, len);
    return m_font.shx.TextWidth(text, len < 1 ? -1 : len);
}

double TextFontMetrics::HorizontalAdvanceF(QChar c) const
{
    return m_isShx ? double(m_font.shx.CharWidth(c)) : m_metrics->horizontalAdvance(c);
}

double TextFontMetrics::AscentF() const
{
    return m_isShx ? double(m_font.shx.scale * m_font.shx.above) : m_metrics->ascent();
}

double TextFontMetrics::CapHeightF() const
{
    return m_isShx ? double(m_font.shx.scale * m_font.shx.above) : m_metrics->capHeight();
}

double TextFontMetrics::StrikeOutPosF() const
{
    if (!m_isShx)
        return m_metrics->strikeOutPos();
    const float h = m_font.shx.scale * m_font.shx.above * 0.5f;
    return h > 0.0f ? double(h) : 1.0;
}

double TextFontMetrics::LineSpacing() const
{
    if (!m_isShx)
        return m_metrics->lineSpacing();
    const ShxFont& s = m_font.shx;
    const float descent = s.scale * s.below;
    const float ascent = s.scale * s.above;
    // A tenth of the full height: with scale 2, above 8 and below 2 the spacing is 4 + 16 + 2 =
    // 22.
    const float gap = 0.1f * (s.above + s.below) * s.scale;
    return double(descent + (ascent + gap));
}

// Gives only the width. Qt's tight box takes no length, so the text is cut first; an SHX font
// answers with its text width.
double TextFontMetrics::TightBoundingRect(const QString& text, int len) const
{
    if (m_isShx)
        return m_font.shx.TextWidth(text, len < 1 ? -1 : len);
    const QString measured = len == -1 ? text : text.left(len);
    return m_metrics->tightBoundingRect(measured).width();
}

double TextFontMetrics::TightBoundingRect(const QString& text, double* left) const
{
    if (m_isShx)
    {
        // SHX text is taken to start at the origin; left may be null when the caller needs only
        // the width.
        if (left)
            *left = 0.0;
        return m_font.shx.TextWidth(text);
    }
    const QRectF r = m_metrics->tightBoundingRect(text);
    if (left)
        *left = r.left();
    return r.width();
}
