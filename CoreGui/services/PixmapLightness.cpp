/*
 * Converts a pixmap to an image, flips the lightness pixel by pixel and wraps the result in a new
 * pixmap.
 */
#include "CoreGui/services/PixmapLightness.h"

#include <QColor>
#include <QImage>

QPixmap InvertPixmapLightness(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return pixmap;
    // Straight alpha: the lightness of a premultiplied pixel is not its own.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb pixel = row[x];
            if (qAlpha(pixel) <= 5)
                continue;
            float h = 0.0f;
            float s = 0.0f;
            float l = 0.0f;
            float a = 0.0f;
            QColor::fromRgba(pixel).getHslF(&h, &s, &l, &a);
            QColor inverted;
            // Black (l = 0) becomes white, while pure red (l = 0.5) stays red. Greys have the hue
            // -1, which setHslF accepts.
            inverted.setHslF(h, s, 1.0f - l, a);
            // The alpha comes from the source pixel, not from the float round trip.
            row[x] = qRgba(inverted.red(), inverted.green(), inverted.blue(), qAlpha(pixel));
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}
