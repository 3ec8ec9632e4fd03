#pragma once

// The plug-in's recolouring: the reference colours the icons are drawn
// with, the theme built from the palette when the program gives none, the
// key that tells pixmaps of two themes apart, and the recolouring itself.

#include "CoreGui/foundation/KWIconTheme.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRgb>
#include <QString>

class GlyphTint;

namespace GlyphTintColours
{
// Colour k of an icon's artwork is replaced by colour k of a theme group.
inline constexpr QRgb kReference[IconTheme::ColorCount] = {0xFFFFFFFF, 0xFF000000, 0xFF00E1FF, 0xFF00FF00,
                                                            0xFF170000, 0xFFDB9B11, 0xFFFF0000, 0xFF00B61D};
// How far a channel may be off a reference colour and still count as it.
inline constexpr int kTolerance = 3;
} // namespace GlyphTintColours

// The Normal group holds the reference colours, given as RGB.
bool isDefaultTheme(const IconTheme& theme);
// The cached key, or the colours' digest (then cached).
quint64 themeKey(IconTheme& theme);
// The default theme, or its dark variant when the application palette is
// dark.
void buildBaseTheme(IconTheme& out);
// Which of the theme's groups recolours an icon of this mode: the Selected
// group is never used.
QIcon::Mode RecolourGroupOf(QIcon::Mode mode);
// Recolours `image` (any format; it comes back as ARGB32) with the group of
// `mode` of `theme`: every pixel within the tolerance of reference colour k
// takes the RGB of the group's colour k and keeps its alpha; transparent
// pixels and other colours stay.
void RecolourImage(QImage& image, const IconTheme& theme, QIcon::Mode mode);
// The recoloured copy of `pixmap` for `mode` through the process's current
// theme, or `pixmap` itself when there is nothing to do.
QPixmap recolorPixmap(const GlyphTint& engine, const QPixmap& pixmap, QIcon::Mode mode);
