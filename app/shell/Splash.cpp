/*
 * Composes the splash picture from built-in art, optionally with a partner's logo, and scales it
 * for the screen. Partner drawing uses the coordinates of the unscaled art, so it comes before the
 * scaling.
 */
#include "app/shell/Splash.h"

#include "CoreGui/foundation/BuiltInResources.h"

#include <QPainter>

#ifndef KW_PARTNER_BRAND
#define KW_PARTNER_BRAND ""
#endif

QStringList PartnerBrandNames()
{
    return {QStringLiteral("Carvessa"), QStringLiteral("Grenholt"), QStringLiteral("Pavoline"),
            QStringLiteral("Ustrel"), QStringLiteral("Velloran")};
}

QString PartnerBrandName()
{
    const QString configured = QStringLiteral(KW_PARTNER_BRAND);
    // An unlisted name counts as no partner, so no logo path is built from it.
    return PartnerBrandNames().contains(configured) ? configured : QString();
}

void DrawPartnerArea(QPixmap& splash, const QPixmap& logo, bool dark, const QColor& background)
{
    if (logo.width() <= 0)
        return;
    // Within this area rows 336 to 509 move up to 236 to 409. Rows 410 to 509 keep their old
    // pixels, which the fill then covers.
    splash.scroll(0, -100, QRect(300, 236, 830, 274));
    QPainter painter(&splash);
    painter.fillRect(QRect(300, 410, 830, 100), background);
    painter.setPen(dark ? Qt::white : Qt::black);
    painter.drawLine(500, 475, 940, 475);
    QPixmap placed = logo;
    if (placed.height() > 180)
    {
        // Keeps the proportions: 600 by 360 becomes 300 by 180. Smaller logos are not enlarged.
        const int width = int(float(placed.width()) * 180.0f / float(placed.height()));
        placed = placed.scaled(width, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    painter.drawPixmap(720 - placed.width() / 2, 512, placed);
}

QPixmap BuildSplashPixmap(bool dark, const QColor& background, const QString& partner, qreal devicePixelRatio)
{
    RegisterBuiltInResources();
    QPixmap splash;
    QColor fill = Qt::white;
    if (dark)
    {
        fill = background;
        const QPixmap art(QStringLiteral(":/res/graphics/Kerfwerks_Dark_Splash.png"));
        splash = QPixmap(art.size());
        splash.fill(fill);
        // Ends with this block, before DrawPartnerArea opens its own painter on the same pixmap.
        QPainter painter(&splash);
        painter.drawPixmap(0, 0, art);
    }
    else
        splash = QPixmap(QStringLiteral(":/res/graphics/Kerfwerks_Light_Splash.png"));

    if (!partner.isEmpty())
    {
        const QPixmap logo(QStringLiteral(":/res/graphics/vendor_") + partner +
                           (dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png")));
        DrawPartnerArea(splash, logo, dark, fill);
    }

    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap scaled = splash.scaled(QSize(qRound(kSplashWidth * ratio), qRound(kSplashHeight * ratio)),
                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // With a ratio of 2 the doubled pixels still show at kSplashWidth by kSplashHeight.
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}
