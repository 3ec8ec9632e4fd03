#pragma once

// Small images for the bitmap tests.

#include <QImage>
#include <QRandomGenerator>

// A grey image of random pixels (the same for the same seed) with the
// given resolution on both axes.
inline QImage GreyNoise(int w, int h, quint32 seed, int dotsPerMeter)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar(random.bounded(256));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}
