#pragma once

#include <QPixmap>

// A copy of `pixmap` for dark themes: every pixel with an alpha above 5 gets
// its HSL lightness l replaced by 1 - l, hue, saturation and alpha kept.
// The device pixel ratio is kept too.
QPixmap InvertPixmapLightness(const QPixmap& pixmap);
