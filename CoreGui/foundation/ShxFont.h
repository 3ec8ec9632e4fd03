#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

// Where a glyph program draws its strokes (font units, y up): the
// document's path, filled by the document room.
class ShxOutline
{
public:
    virtual ~ShxOutline() = default;
    virtual void AppendLine(const Point2& from, const Point2& to) = 0;
    // Angles in radians.
    virtual void AppendArc(const Point2& from, const Point2& to, const Point2& centre, float radius,
                           float startAngle, float endAngle, bool clockwise) = 0;
    // `bulge`: signed height above the chord, positive counter-clockwise.
    virtual void AppendBulgeArc(const Point2& from, const Point2& to, float bulge) = 0;
};

// One glyph of a stroke font: its character code, name and the byte program
// that draws it.
struct ShxGlyph
{
    quint16 code = 0;
    qint32 length = 0; // bytes of `program`
    QString name;
    QByteArray program;
};

// A single-line stroke font in the SHX format (shape files, big fonts and
// Unicode fonts): the glyph table read from the file, the metrics measured
// from it, and the state of the glyph decoder. A plain value: the glyph
// table is implicitly shared between copies.
//
// Font units have y up. `scale` maps them to output units (layout pixels),
// set through SetSize from the font's height above the baseline.
//
// A value the preferences' font lists hold. It draws into an ShxOutline;
// the paths of text (ShxTextPath) and the bounds its metrics come from are
// the document room's.
class ShxFont
{
public:
    // Refused: a glyph program stops after this many commands, subshape
    // calls included, and subshapes nest this deep at most.
    static constexpr qint32 MaxSteps = 1 << 17;
    static constexpr qint32 MaxDepth = 16;
    static constexpr qint32 MaxStack = 256;
    // Reading runs every glyph once; all of them together get this many.
    static constexpr qint64 MaxCheckSteps = qint64(1) << 25;

    ShxFont();

    // Reads a whole file. False, with the reason in `error`, for anything
    // that is not a complete SHX file; every read is bounded by the data.
    // The glyph table and metrics are only replaced on success.
    bool Parse(const QByteArray& data, QString* error = nullptr);
    // Measures capital height, descent and x width from "X" and "Xj"
    // (all 0 while no measure is set).
    void FinishLoad();
    // The bounds of the raw outline of `text` drawn by `raw` (Trace); an
    // empty rectangle for no stroke. The document room sets it as it
    // loads (MeasureShxFontsByPaths).
    using OutlineBounds = Rect2 (*)(ShxFont& raw, const QString& text);
    static void SetOutlineBounds(OutlineBounds measure);

    bool HasGlyph(quint16 code) const { return codeIndex.contains(code); }
    bool IsEmpty() const { return glyphs.isEmpty(); }

    // Runs glyph `index` from the current pen, drawing into `path` (may be
    // null: only the pen moves). Uses and updates the decoder state; gives
    // the number of commands run.
    qint32 DecodeGlyph(qint32 index, ShxOutline* path);
    // Draws the raw outline of the first `count` characters of `text` (-1:
    // all) in font units (no scale, no slant) from a fresh pen at the
    // origin; characters without a glyph are skipped without advance.
    void Trace(const QString& text, qsizetype count, ShxOutline* outline);
    // Advance of the text in output units, letter spacing after every found
    // glyph included; of one character without letter spacing.
    float TextWidth(const QString& text, qsizetype count = -1) const;
    float CharWidth(QChar c) const;

    // Only a size above 0 counts; the scale follows from the height above
    // the baseline (1 when that is not above 0).
    void SetSize(int px);
    void SetItalic(bool on) { italic = on; }
    void SetLetterSpacing(float spacing) { letterSpacing = spacing; }

    // --- file data ---
    QString name;     // from the font-information record; may be empty
    QString fileName; // the file it was read from, when known
    QList<ShxGlyph> glyphs;
    QMap<quint16, qint32> codeIndex; // code -> index into glyphs
    float above = 0.0f;              // capital height in font units
    float below = 0.0f;              // descent in font units
    float xWidth = 0.0f;             // width of "X" in font units

    // --- rendering state ---
    float letterSpacing = 0.0f; // output units after each glyph
    qint32 size = 100;
    float scale = 1.0f; // output units per font unit
    bool italic = false;

    // --- decoder state ---
    float vectorScale = 1.0f; // the program's own length multiplier
    QList<Point2> positionStack;
    Point2 pen;
    bool penDown = true;
    bool drawEnabled = true;
    bool limitHit = false; // a program was cut off by MaxSteps or MaxDepth

private:
    // Takes its own reference to the program: nothing it calls can free it.
    void RunProgram(const QByteArray program, ShxOutline* path, qint32 depth, qint32& steps);
    // Decodes the first `count` characters (-1: all) from the pen, letter
    // spacing after each glyph found.
    void DrawText(const QString& text, qsizetype count, ShxOutline* path);
};
