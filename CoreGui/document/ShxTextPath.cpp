#include "CoreGui/document/ShxTextPath.h"

#include "CoreGui/document/PathShape.h"

#include <memory>

namespace
{
PathShape* RawTextPath(ShxFont& font, const QString& text)
{
    auto* path = new PathShape;
    ShxPathOutline outline(path);
    font.Trace(text, -1, &outline);
    return path;
}

// The font's metrics are measured as the paths of its text are bounded.
Rect2 RawOutlineBounds(ShxFont& raw, const QString& text)
{
    const std::unique_ptr<PathShape> path(RawTextPath(raw, text));
    return path->PrimCount() > 0 ? path->GetBounds() : Rect2();
}

// Set as the library loads, so that every font read where the document room
// is linked is measured; MeasureShxFontsByPaths sets it where it must be.
[[maybe_unused]] const bool g_measureSet = (ShxFont::SetOutlineBounds(&RawOutlineBounds), true);
} // namespace

void ShxPathOutline::AppendLine(const Point2& from, const Point2& to)
{
    m_path->AppendLine(from, to);
}

void ShxPathOutline::AppendArc(const Point2& from, const Point2& to, const Point2& centre, float radius,
                               float startAngle, float endAngle, bool clockwise)
{
    m_path->AppendArc(from, to, centre, radius, startAngle, endAngle, clockwise);
}

void ShxPathOutline::AppendBulgeArc(const Point2& from, const Point2& to, float bulge)
{
    m_path->AppendBulgeArc(from, to, bulge);
}

void MeasureShxFontsByPaths()
{
    ShxFont::SetOutlineBounds(&RawOutlineBounds);
}

PathShape* ShxTextPath(ShxFont& font, const QString& text)
{
    PathShape* path = RawTextPath(font, text);
    path->SetTransform(
        XForm(font.scale, 0.0f, font.italic ? 0.3f * font.scale : 0.0f, font.scale, 0.0f, 0.0f));
    path->BakeTransform(0);
    return path;
}
