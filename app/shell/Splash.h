#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The start-up splash: 820 x 462 device-independent pixels.
inline constexpr int kSplashWidth = 820;
inline constexpr int kSplashHeight = 462;

// The partner brand of this edition: one of PartnerBrandNames(), set when
// building (KW_PARTNER_BRAND); empty for none.
QString PartnerBrandName();
QStringList PartnerBrandNames();

// Dark: the dark picture over `background` (it has transparent parts);
// light: the light picture on white. A partner name adds its logo from
// ":/res/graphics/vendor_<name>_dark.png" or "_light.png" when that exists.
// Scaled to the splash size at `devicePixelRatio`.
QPixmap BuildSplashPixmap(bool dark, const QColor& background, const QString& partner,
                          qreal devicePixelRatio);

// Makes room for a partner logo below the art and draws it (source pixels):
// the band from y 236 moves up by 100, a rule at y 475, the logo (at most
// 180 high) centred on x 720 from y 512. A logo of zero width changes nothing.
void DrawPartnerArea(QPixmap& splash, const QPixmap& logo, bool dark, const QColor& background);
