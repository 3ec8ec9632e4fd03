/*
 * Replaces the reference colours in an icon's pixels with those of the current theme.
 * recolorPixmap() is the entry: it makes sure the theme is loaded, returns early when there is
 * nothing to change, picks the colour group and passes the image to RecolourImage(). themeKey()
 * condenses a theme into a number by which engines notice a change, and buildBaseTheme() supplies
 * a theme from the palette.
 */
#include "plugins/iconengine/IconRecolor.h"

#include "plugins/iconengine/GlyphTint.h"
#include "plugins/iconengine/GlyphTintState.h"

#include <QCryptographicHash>
#include <QPalette>
#include <QtDebug>
#include <QtEndian>

#include <cstdlib>
#include <cstring>

namespace
{
bool Debug()
{
    return PluginState().debug;
}
} // namespace

bool isDefaultTheme(const IconTheme& theme)
{
    for (int i = 0; i < IconTheme::ColorCount; ++i)
    {
        if (theme.ColorAt(i, QIcon::Normal) != QColor::fromRgb(GlyphTintColours::kReference[i]))
            return false;
    }
    return true;
}

quint64 themeKey(IconTheme& theme)
{
    // The digest is computed only while the valid flag is clear, so a change of colours shows in
    // the key only once that flag has been cleared.
    if (theme.cachedKeyValid)
        return theme.cachedKey;
    static constexpr QIcon::Mode kOrder[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int i = 0; i < IconTheme::ColorCount; ++i)
    {
        for (QIcon::Mode mode : kOrder)
        {
            const quint32 argb = qToLittleEndian(quint32(theme.ColorAt(i, mode).rgba()));
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&argb), sizeof argb));
        }
    }
    const QByteArray digest = hash.result();
    quint64 low = 0;
    quint64 high = 0;
    std::memcpy(&low, digest.constData(), 8);
    std::memcpy(&high, digest.constData() + 8, 8);
    // Folds the 16 digest bytes into 64 bits, so both halves count.
    theme.cachedKey = low ^ high;
    theme.cachedKeyValid = true;
    return theme.cachedKey;
}

void buildBaseTheme(IconTheme& out)
{
    out = IconTheme();
    const QColor window = QPalette().color(QPalette::Active, QPalette::Window);
    // The weights add up to 1, so the result runs from 0 to 1. A window grey of 240 gives about
    // 0.94 and keeps the default theme; a grey of 53 gives about 0.21 and goes on to the dark
    // colours.
    const float luminance = 0.3f * float(window.redF()) + 0.6f * float(window.greenF()) + 0.1f * float(window.blueF());
    if (luminance > 0.51f)
        return;
    if (Debug())
        qDebug() << "\t plugin icon engine - Detected Dark Mode while generating base theme";
    static constexpr int kDark[IconTheme::ColorCount][4] = {
        {0, 0, 0, 0},         {250, 250, 250, 255}, {20, 184, 166, 255}, {59, 130, 246, 255},
        {14, 165, 233, 255},  {245, 158, 11, 255},  {239, 68, 68, 255},  {34, 197, 94, 255},
    };
    QColor normal[IconTheme::ColorCount];
    QColor disabled[IconTheme::ColorCount];
    QColor selected[IconTheme::ColorCount];
    QColor active[IconTheme::ColorCount];
    for (int i = 0; i < IconTheme::ColorCount; ++i)
    {
        const QColor c(kDark[i][0], kDark[i][1], kDark[i][2], kDark[i][3]);
        normal[i] = c;
        // The other groups keep the hue and vary saturation or lightness. A grey has hue -1, which
        // fromHsl() takes as colourless, so the 250 grey becomes a plain mid grey here.
        disabled[i] = QColor::fromHsl(c.hslHue(), 30, 100, 255);
        selected[i] = QColor::fromHsl(c.hslHue(), 220, c.lightness(), 255);
        active[i] = QColor::fromHsl(c.hslHue(), c.hslSaturation(), c.lightness(), 255);
    }
    out.SetGroup(QIcon::Normal, normal);
    out.SetGroup(QIcon::Disabled, disabled);
    out.SetGroup(QIcon::Selected, selected);
    out.SetGroup(QIcon::Active, active);
}

QIcon::Mode RecolourGroupOf(QIcon::Mode mode)
{
    switch (mode)
    {
    case QIcon::Disabled:
        return QIcon::Disabled;
    case QIcon::Active:
        return QIcon::Active;
    case QIcon::Normal:
    // Selected shares the Normal colours, so under the default theme recolorPixmap() returns both
    // unchanged.
    case QIcon::Selected:
        break;
    }
    return QIcon::Normal;
}

void RecolourImage(QImage& image, const IconTheme& theme, QIcon::Mode mode)
{
    // ARGB32 is not premultiplied, so a half-transparent pixel still holds its full colour and can
    // be compared with the references directly.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    QRgb target[IconTheme::ColorCount];
    // The theme's alpha is cut off, because the pixel's own alpha is put back later.
    for (int k = 0; k < IconTheme::ColorCount; ++k)
        target[k] = theme.ColorAt(k, mode).rgb() & 0x00FFFFFFu;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y)
    {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
        {
            const QRgb p = line[x];
            if (qAlpha(p) == 0)
                continue;
            for (int k = 0; k < IconTheme::ColorCount; ++k)
            {
                const QRgb r = GlyphTintColours::kReference[k];
                // Each channel must fit: (3, 2, 0) counts as the black reference, (4, 0, 0)
                // matches none. The references lie more than twice the tolerance apart in some
                // channel, so at most one can match.
                if (std::abs(qRed(p) - qRed(r)) <= GlyphTintColours::kTolerance &&
                    std::abs(qGreen(p) - qGreen(r)) <= GlyphTintColours::kTolerance &&
                    std::abs(qBlue(p) - qBlue(r)) <= GlyphTintColours::kTolerance)
                {
                    // Example: 0x80020100 is near black, and with a target of 0xFAFAFA it becomes
                    // 0x80FAFAFA.
                    line[x] = (p & 0xFF000000u) | target[k];
                    break;
                }
            }
        }
    }
}

QPixmap recolorPixmap(const GlyphTint& engine, const QPixmap& pixmap, QIcon::Mode mode)
{
    loadApplicationTheme();
    if (Debug())
        qDebug() << "\tplugin icon engine - Recolor Started";
    IconTheme* theme = PluginState().current;
    if (theme == nullptr)
    {
        if (Debug())
            qDebug() << "\tplugin icon engine - Recolor Fail - No Theme";
        return pixmap;
    }
    if (!engine.RecolouringEnabled())
    {
        if (Debug())
            qDebug() << "\tplugin icon engine - Cancel Recolor - This icon is excluded from recolor";
        return pixmap;
    }
    const QIcon::Mode group = RecolourGroupOf(mode);
    // Only the Normal group can be skipped: isDefaultTheme() does not look at the Disabled and
    // Active colours, which may differ.
    if (group == QIcon::Normal && isDefaultTheme(*theme))
    {
        if (Debug())
            qDebug() << "\tplugin icon engine - Cancel Recolor - Theme is default and Group is normal";
        return pixmap;
    }
    QImage image = pixmap.toImage();
    RecolourImage(image, *theme, group);
    if (Debug())
        qDebug() << "\t plugin icon engine - Pixmap Recoloured";
    QPixmap result = QPixmap::fromImage(image);
    // Gives the result the source's ratio, so both have the same logical size.
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}
