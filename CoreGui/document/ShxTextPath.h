#pragma once

#include "CoreGui/foundation/ShxFont.h"

#include <QString>

class PathShape;

// The strokes of a glyph program as the primitives of a path.
class ShxPathOutline final : public ShxOutline
{
public:
    explicit ShxPathOutline(PathShape* path) : m_path(path) {}

    void AppendLine(const Point2& from, const Point2& to) override;
    void AppendArc(const Point2& from, const Point2& to, const Point2& centre, float radius, float startAngle,
                   float endAngle, bool clockwise) override;
    void AppendBulgeArc(const Point2& from, const Point2& to, float bulge) override;

private:
    PathShape* m_path;
};

// A new path (the caller owns it) with the glyphs of `text` drawn by `font`
// in output units, y up, slanted when italic. Characters without a glyph are
// skipped without advance.
PathShape* ShxTextPath(ShxFont& font, const QString& text);

// Lets ShxFont::Parse measure a font's metrics by the bounds of these paths.
// Done as the document room loads; the font file list also does it before it
// reads a font, so that a static link that leaves this file out still
// measures.
void MeasureShxFontsByPaths();
