/*
 * Lets one font value stand for a Qt font or an SHX font and measures text with whichever applies.
 * KWFontMetrics gives whole numbers and TextFontMetrics fractions, both choosing the branch once
 * at construction. For very long Qt text, TextFontMetrics measures pieces and adds them up in
 * doubles, because Qt's 32-bit sums would overflow. The joined figure is returned only when it
 * leaves the range Qt holds, so ordinary text keeps Qt's own result.
 */
#include "CoreGui/foundation/KWFont.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

void KWFont::SetBold(bool bold)
{
    if (!IsShx())
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
}

// The SHX side takes the setting for both kinds of font, the Qt font only when it is the one in
// use.
void KWFont::SetItalic(bool italic)
{
    if (!IsShx())
        font.setItalic(italic);
    shx.SetItalic(italic);
}

// The spacing type reaches only the Qt font; the SHX side gets the bare number.
void KWFont::SetLetterSpacing(QFont::SpacingType type, double spacing)
{
    if (!IsShx())
        font.setLetterSpacing(type, spacing);
    shx.SetLetterSpacing(float(spacing));
}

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
    f.family = f.font.family();
    f.basename = f.family;
    if (f.family.startsWith(QLatin1String("SLF-OPF"), Qt::CaseSensitive))
        f.flags |= SingleLine;
    return f;
}

int RoundMetric(double value)
{
    // Glyph programs of a font file can add up to any size; the metric is
    // held to what an int carries (NaN counts as 0).
    constexpr double high = double(std::numeric_limits<int>::max());
    constexpr double low = double(std::numeric_limits<int>::min());
    // int() cuts towards zero, so half is added away from zero first: 2.5 gives 3 and -2.5 gives
    // -3.
    const double rounded = value >= 0.0 ? value + 0.5 : value - 0.5;
    // Only NaN differs from itself. This and the two range checks must come before the cast, which
    // is undefined for values an int cannot hold.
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
    // For an SHX font m_metrics stays null, so each method has to test m_isShx before using it.
    if (!m_isShx)
        m_metrics = std::make_unique<QFontMetrics>(m_font.font);
}

KWFontMetrics::~KWFontMetrics() = default;

int KWFontMetrics::HorizontalAdvance(const QString& text, int len) const
{
    if (!m_isShx)
        return m_metrics->horizontalAdvance(text, len);
    // A length of 0 is passed on as -1, like any negative length, whereas Qt measures 0 characters
    // as 0.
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
    // Rounded once after adding, so it can differ from Ascent() + Descent(): 10.4 and 2.4 give 13
    // here, but 10 + 2 there.
    return RoundMetric(s.scale * s.below + s.scale * s.above);
}

int KWFontMetrics::StrikeOutPos() const
{
    if (!m_isShx)
        return m_metrics->strikeOutPos();
    // Half the height above the baseline, with 1 as the fallback when that is not positive.
    const float h = m_font.shx.scale * m_font.shx.above * 0.5f;
    return RoundMetric(h > 0.0f ? h : 1.0);
}

// --- TextFontMetrics ---

TextFontMetrics::TextFontMetrics(const KWFont& font) : m_font(font), m_isShx(font.IsShx())
{
    if (!m_isShx)
        m_metrics = std::make_unique<QFontMetricsF>(m_font.font);
}

TextFontMetrics::~TextFontMetrics() = default;

namespace
{
// Half the pixels Qt's 26.6 sums in 32 bits hold.
constexpr double HalfQtRange = double(1 << 24);

// A cut before `at` would part what the font shapes as one: a surrogate
// pair, a character and the marks or joiners that go with it.
bool JoinedAt(QStringView text, qsizetype at)
{
    // Reads the characters on both sides of the cut, so `at` must be at least 1 and below the
    // text's size.
    const QChar c = text[at];
    if (c.isLowSurrogate())
        return true;
    const QChar before = text[at - 1];
    if (before.unicode() == 0x200d || c.unicode() == 0x200c || c.unicode() == 0x200d)
        return true;
    char32_t code = c.unicode();
    // Marks beyond the 16-bit range show their category only as a whole code point, not as a
    // surrogate half.
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(c, text[at + 1]);
    const QChar::Category category = QChar::category(code);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// Where the piece that starts at `from` ends, for pieces of at most
// `length` characters: after a space in its second half where there is
// one (words keep their ligatures and joined forms), else as late as
// parts nothing that goes together.
qsizetype PieceEnd(QStringView text, qsizetype from, qsizetype length)
{
    qsizetype end = from + length;
    if (end >= text.size())
        return text.size();
    // With `from` 0 and `length` 10 this looks for a space at index 9 down to 5. The cut falls
    // after it, so the space stays with the left piece.
    for (qsizetype at = end; at > from + length / 2; --at)
        if (text[at - 1] == QLatin1Char(' '))
            return at;
    // Stops at one character, so a piece is never empty and the loop in Join always moves on.
    while (end > from + 1 && JoinedAt(text, end))
        --end;
    return end;
}

// The kerning across a cut before `at`: what the code points on either
// side advance together beyond their own advances.
template <typename Advance> double KerningAt(QStringView text, qsizetype at, Advance&& advance)
{
    // Surrogate pairs are taken whole on either side, since half a pair has no advance of its own
    // to compare.
    const qsizetype before =
        at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate() ? 2 : 1;
    const qsizetype after =
        at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate() ? 2 : 1;
    const QString a = text.sliced(at - before, before).toString();
    const QString b = text.sliced(at, after).toString();
    // If A and V advance 10 each but AV together 18.5, the kerning is -1.5.
    return advance(a + b) - advance(a) - advance(b);
}
} // namespace

qsizetype TextFontMetrics::PieceLength() const
{
    const QFont& f = m_font.font;
    double unit = m_metrics->maxWidth();
    if (f.letterSpacingType() == QFont::PercentageSpacing)
        unit *= std::max(1.0, f.letterSpacing() / 100.0);
    else
        unit += std::fabs(f.letterSpacing());
    // Twice over, for ink past the advances and for fallback fonts.
    const double fits = HalfQtRange / (2.0 * unit + 1.0);
    return fits >= 1.0 ? qsizetype(std::min(fits, 1e9)) : 1;
}

// Walks the text piece by piece, adding advances and the kerning at each cut, and unites the ink
// boxes when `box` is set. Without `box`, left and width say nothing about the ink.
TextFontMetrics::Joined TextFontMetrics::Join(QStringView text, bool box) const
{
    const qsizetype length = PieceLength();
    // A long text repeats pieces and pairs more often than not.
    struct Piece
    {
        double advance;
        QRectF box;
    };
    QHash<QString, Piece> pieces;
    QHash<QString, double> advances;
    auto advanceOf = [&](const QString& s)
    {
        auto it = advances.constFind(s);
        if (it == advances.constEnd())
            it = advances.insert(s, m_metrics->horizontalAdvance(s));
        return it.value();
    };
    Joined joined;
    double right = 0.0;
    bool any = false;
    for (qsizetype from = 0; from < text.size();)
    {
        const qsizetype end = PieceEnd(text, from, length);
        const QString s = text.sliced(from, end - from).toString();
        auto it = pieces.constFind(s);
        if (it == pieces.constEnd())
            it = pieces.insert(
                s, {m_metrics->horizontalAdvance(s), box ? m_metrics->tightBoundingRect(s) : QRectF()});
        // The reference holds for the rest of this round, because KerningAt's measurements go into
        // the other hash.
        const Piece& piece = it.value();
        // Qt's box of a piece without glyphs: empty, far off.
        const bool noGlyphs =
            piece.box.width() == 0.0 && piece.box.height() == 0.0 && piece.box.left() >= 100000.0;
        // A piece without glyphs still advances, but its far-off box would stretch the joined
        // extent.
        if (box && !noGlyphs)
        {
            // The box is placed at the sum so far, before this piece's own advance: after a piece
            // of 100 and a kerning of -2, the next box shifts by 98.
            const double l = joined.advance + piece.box.left();
            const double r = joined.advance + piece.box.right();
            joined.left = any ? std::min(joined.left, l) : l;
            right = any ? std::max(right, r) : r;
            any = true;
        }
        joined.advance += piece.advance;
        if (end < text.size())
            joined.advance += KerningAt(text, end, advanceOf);
        from = end;
    }
    joined.width = any ? right - joined.left : 0.0;
    double reach = std::fabs(joined.advance);
    if (any)
        reach = std::max({reach, std::fabs(joined.left), std::fabs(right)});
    // Ink counts as well as the advance, since either can leave the range Qt holds.
    joined.withinQt = reach < HalfQtRange;
    return joined;
}

double TextFontMetrics::HorizontalAdvanceF(const QString& text, int len) const
{
    if (m_isShx)
        return m_font.shx.TextWidth(text, len < 1 ? -1 : len);
    // Qt measures up to a string separator.
    qsizetype n = text.indexOf(QChar(0x9c));
    if (n < 0)
        n = text.size();
    // From here n is the number of characters Qt would measure: up to the separator, and no more
    // than a given length.
    if (len >= 0)
        n = std::min<qsizetype>(n, len);
    auto qt = [&]
    { return len == -1 ? m_metrics->horizontalAdvance(text) : m_metrics->horizontalAdvance(text, len); };
    // Text that fits in one piece cannot overflow, so the joining is skipped.
    if (n <= PieceLength())
        return qt();
    const Joined joined = Join(QStringView(text).first(n), false);
    if (joined.withinQt)
        return qt();
    // The first n characters advance by their kerning against the next.
    double advance = joined.advance;
    if (n < text.size() && text[n].unicode() != 0x9c)
        advance += KerningAt(text, n, [this](const QString& s) { return m_metrics->horizontalAdvance(s); });
    return advance;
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
    // A tenth of the full height is added between lines: with scale 1, 8 above and 2 below, the
    // spacing is 11.
    const float gap = 0.1f * (s.above + s.below) * s.scale;
    return double(descent + (ascent + gap));
}

double TextFontMetrics::TightBoundingRect(const QString& text, int len) const
{
    if (m_isShx)
        return m_font.shx.TextWidth(text, len < 1 ? -1 : len);
    // The text is cut before it is measured, so the character after the cut has no influence on
    // the width.
    return TightBoundingRect(len == -1 ? text : text.left(len), nullptr);
}

// Returns the ink width and, where `left` is not null, stores the ink's left edge there on every
// path; an SHX font reports 0 for it.
double TextFontMetrics::TightBoundingRect(const QString& text, double* left) const
{
    if (m_isShx)
    {
        if (left)
            *left = 0.0;
        return m_font.shx.TextWidth(text);
    }
    if (text.size() > PieceLength())
    {
        // When the joined extent is within Qt's range, control falls through to Qt's own measure
        // below.
        if (const Joined joined = Join(text, true); !joined.withinQt)
        {
            if (left)
                *left = joined.left;
            return joined.width;
        }
    }
    const QRectF r = m_metrics->tightBoundingRect(text);
    if (left)
        *left = r.left();
    return r.width();
}
