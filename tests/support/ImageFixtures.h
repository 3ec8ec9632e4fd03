#pragma once

// Small images for the bitmap tests.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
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

// A grey n x n picture like a scanned logo: a ring, a disc with a hole,
// bars, lettering, faint paper noise and dark specks of one to four pixels.
// Needs a GUI application for the lettering.
inline QImage ScannedLogo(int n, quint32 seed)
{
    QImage canvas(n, n, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, n * 0.03));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(n * 0.5, n * 0.5), n * 0.45, n * 0.45);
        QPainterPath disc;
        disc.addEllipse(QPointF(n * 0.3, n * 0.32), n * 0.12, n * 0.12);
        disc.addEllipse(QPointF(n * 0.3, n * 0.32), n * 0.05, n * 0.05);
        p.fillPath(disc, Qt::black);
        for (int i = 0; i < 4; ++i)
            p.fillRect(QRectF(n * (0.55 + i * 0.07), n * 0.2, n * 0.035, n * 0.25 - i * n * 0.04), Qt::black);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(qMax(8, n / 9));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(n * 0.12, n * 0.55, n * 0.76, n * 0.3), Qt::AlignCenter, QStringLiteral("KERF & Co."));
    }
    QImage image = canvas.convertToFormat(QImage::Format_Grayscale8);
    QRandomGenerator random(seed);
    for (int y = 0; y < n; ++y)
    {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < n; ++x)
            row[x] = uchar(qBound(0, int(row[x]) + int(random.bounded(21)) - 10, 255));
    }
    for (int k = 0; k < n / 4; ++k)
    {
        const int x = int(random.bounded(n - 2));
        const int y = int(random.bounded(n - 2));
        const int size = 1 + int(random.bounded(2));
        for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx)
                image.scanLine(y + dy)[x + dx] = 20;
    }
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    return image;
}
