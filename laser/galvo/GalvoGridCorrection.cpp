/*
 * Fits lens factors to nine measured points. Init must run first, because Solve reads the size and
 * fraction it stores, and points not set afterwards count at their ideal place. Bulge is solved
 * before scale, which reuses its unscaled value.
 */
#include "laser/galvo/GalvoGridCorrection.h"

#include <QDebug>

#include <cmath>

void GalvoGridCorrection::Init(float size, float patternFraction)
{
    fieldSize = size;
    fraction = patternFraction;
    const float h = size * patternFraction / 2.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            const Point2 p(float(i - 1) * h, float(j - 1) * h);
            ideal[size_t(3 * i + j)] = p;
            measured[size_t(3 * i + j)] = p;
        }
}

void GalvoGridCorrection::SetPoint(int i, int j, const Point2& point)
{
    // Indexes out of range are dropped because 3i + j would hit another point: (0, 3) would land
    // on (1, 0).
    if (i < 0 || i > 2 || j < 0 || j > 2)
        return;
    measured[size_t(3 * i + j)] = point;
}

void GalvoGridCorrection::Solve()
{
    qDebug() << "------ Solve ------";
    const float D = fieldSize;
    const float F = fraction;
    const float S = F * 65536.0f;

    const float a = M(2, 0).x - M(0, 0).x;
    const float b = M(2, 2).x - M(0, 2).x;
    const float W = (a + b) / 2.0f;
    const float c = M(0, 0).y - M(0, 2).y;
    const float d = M(2, 0).y - M(2, 2).y;
    const float H = (c + d) / 2.0f;
    if (W == 0.0f || H == 0.0f || !std::isfinite(W) || !std::isfinite(H))
    {
        // A pattern without width or height says nothing: neutral factors.
        qDebug() << "Pattern has no size";
        scaleX = scaleY = trapezoidX = trapezoidY = bulgeX = bulgeY = 1.0f;
        return;
    }

    const float theta = 0.05235988f;
    const float k = 4096.0f / (1.0f - std::cos(theta)) * F;
    // At F = 1, e is 0 and g is 4096, so bulge drops out of the scale.
    const float e = (std::cos(F * theta) - std::cos(theta)) * k;
    const float g = 4096.0f * F - e;

    // How far the middle of an edge lies from the mean of its corners. Outward bows on both sides
    // add up and push bulge above 1, while a shift common to both cancels.
    const float p0 = (M(0, 0).x + M(0, 2).x) / 2.0f - M(0, 1).x;
    const float p2 = (M(2, 0).x + M(2, 2).x) / 2.0f - M(2, 1).x;
    const float r2 = (M(0, 2).y + M(2, 2).y) / 2.0f - M(1, 2).y;
    const float r0 = (M(0, 0).y + M(2, 0).y) / 2.0f - M(1, 0).y;

    const float uX = (p0 - p2) * 0.5f / W * S / g;
    const float uY = (r2 - r0) * 0.5f / H * S / g;

    bulgeX = uX * 0.125f + 1.0f;
    bulgeY = uY * 0.125f + 1.0f;
    qDebug() << "Bulge" << bulgeX << bulgeY;

    trapezoidX = 1.0f - (b - a) * 0.25f / H * S / 4095.0f * 0.125f;
    trapezoidY = 1.0f - (c - d) * 0.25f / W * S / 4095.0f * 0.125f;
    qDebug() << "Trapezoid:" << trapezoidX << trapezoidY;

    const float P = D * F;
    // Without bulge this is D * F / W: a field of 100, F = 0.8 and a measured width of 82 give
    // about 0.976.
    scaleX = (S - 2.0f * e * uX) / 65536.0f * D / (W - 2.0f * e * uX / P);
    scaleY = (S - 2.0f * e * uY) / 65536.0f * D / (H - 2.0f * e * uY / P);
    qDebug() << "Scale" << scaleX << scaleY;
}
