#pragma once

#include "CoreGui/foundation/ShxFont.h"

#include <QFont>
#include <QString>

#include <memory>

class QFontMetrics;
class QFontMetricsF;

// A text font: a system font drawn through QFont, or an SHX single-line
// stroke font. A cheap value: strings, font and glyph table are shared.
// A lookup that finds nothing gives a default font, whose basename is empty.
struct KWFont
{
    enum Flag : quint32
    {
        Shx = 2,        // an SHX stroke font
        SingleLine = 4, // a system font whose family begins "SLF-OPF"
        Hidden = 128,   // the user has hidden this font
    };

    quint32 flags = 0;
    QString family;   // SHX: the name in the file, else the base name
    QString basename; // the key: family name, or the SHX file's base name
    QFont font;       // SHX: a default font, never used
    ShxFont shx;      // system fonts: a default record

    bool IsShx() const { return (flags & Shx) != 0; }
    bool IsSingleLine() const { return (flags & SingleLine) != 0; }

    // Equal flags and basename.
    bool SameFont(const KWFont& other) const { return flags == other.flags && basename == other.basename; }
    // Equal SHX bits and basename: the comparison of the preference lists.
    bool SameKindAndName(const KWFont& other) const
    {
        return (flags & Shx) == (other.flags & Shx) && basename == other.basename;
    }

    // SHX fonts ignore bold; italic and letter spacing go to both kinds'
    // records, the QFont changes only for system fonts.
    void SetBold(bool bold);
    void SetItalic(bool italic);
    // SHX fonts always read the spacing as an absolute distance.
    void SetLetterSpacing(QFont::SpacingType type, double spacing);
    // SHX: sizes of 0 or less do nothing; the scale follows the size.
    void SetPixelSize(int px);

    // A system font of `family` with the toolkit's defaults.
    static KWFont FromFamily(const QString& family);
};

// Rounds half away from zero, as the integer metrics do.
int RoundMetric(double value);

// Whole-number measures of a font as it was at construction (a copy is
// kept), like QFontMetrics; SHX fonts measure through their glyph table.
class KWFontMetrics
{
public:
    explicit KWFontMetrics(const KWFont& font);
    ~KWFontMetrics();
    KWFontMetrics(const KWFontMetrics&) = delete;
    KWFontMetrics& operator=(const KWFontMetrics&) = delete;

    // SHX: len below 1 measures the whole text.
    int HorizontalAdvance(const QString& text, int len = -1) const;
    int HorizontalAdvance(QChar c) const;
    int Ascent() const;
    int CapHeight() const;
    int Descent() const;
    int Height() const;
    int StrikeOutPos() const;

private:
    KWFont m_font;
    bool m_isShx;
    std::unique_ptr<QFontMetrics> m_metrics;
};

// Floating-point measures, like QFontMetricsF.
class TextFontMetrics
{
public:
    explicit TextFontMetrics(const KWFont& font);
    ~TextFontMetrics();
    TextFontMetrics(const TextFontMetrics&) = delete;
    TextFontMetrics& operator=(const TextFontMetrics&) = delete;

    // System fonts: len -1 is the whole text; SHX: len below 1 is.
    double HorizontalAdvanceF(const QString& text, int len = -1) const;
    double HorizontalAdvanceF(QChar c) const;
    double AscentF() const;
    double CapHeightF() const;
    double StrikeOutPosF() const;
    double LineSpacing() const;
    // Width of the tight box of the text (len -1) or its first len
    // characters; SHX: the advance.
    double TightBoundingRect(const QString& text, int len = -1) const;
    // The tight box's width, with its left edge in `left` (SHX: 0).
    double TightBoundingRect(const QString& text, double* left) const;

    bool IsShx() const { return m_isShx; }

private:
    // Qt sums a text's measures in 26.6 fixed point in 32 bits, which wraps
    // past 2^25 pixels (at 4096 pixels some 16,000 characters): a text that
    // may reach that far is measured in pieces Qt measures whole, joined in
    // double with the kerning across each cut. Where the joined measure
    // stays within half that range, Qt's own measure of the whole text
    // holds and is the one given.
    struct Joined
    {
        double advance = 0.0;
        double left = 0.0;
        double width = 0.0;
        // Whether Qt's own measure of the whole text holds.
        bool withinQt = false;
    };
    // The most characters that surely stay within Qt's range.
    qsizetype PieceLength() const;
    Joined Join(QStringView text, bool box) const;

    KWFont m_font;
    bool m_isShx;
    std::unique_ptr<QFontMetricsF> m_metrics;
};
