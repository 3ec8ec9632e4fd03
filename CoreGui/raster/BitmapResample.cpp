/*
 * Provides the steps by which a distorted picture becomes a new bitmap of about the same pixel
 * count. ResampleIntoBox ties them together: it reads the source, turns pixel count and covered
 * area into a scale, allocates a transparent output over the box, has the caller's `fill` draw
 * into it and wraps the result in a new shape. A missing area or an unusable size ends the chain
 * with null before `fill` is called.
 */
#include "CoreGui/raster/BitmapResample.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/foundation/DebugLog.h"

#include <QDebug>
#include <QElapsedTimer>

#include <cmath>

bool BitmapWorldCorners(BitmapShape* bitmap, Point2 corners[4])
{
    PathShape* outline = bitmap ? bitmap->GetPath() : nullptr;
    if (!outline || outline->VertexCount() != 4)
        return false;
    const XForm world = bitmap->GetWorldTransform();
    for (int k = 0; k < 4; ++k)
        corners[k] = world.Map(outline->Vertex(k).Pos());
    return true;
}

double QuadDoubleArea(Point2 q0, Point2 q1, Point2 q2, Point2 q3)
{
    auto cross = [](const Point2& prev, const Point2& at, const Point2& next)
    { return double((at - prev).Cross(next - at)); };
    const double c[4] = {cross(q3, q0, q1), cross(q0, q1, q2), cross(q1, q2, q3), cross(q2, q3, q0)};
    const bool allPositive = c[0] > 0 && c[1] > 0 && c[2] > 0 && c[3] > 0;
    const bool allNegative = c[0] < 0 && c[1] < 0 && c[2] < 0 && c[3] < 0;
    // For corners (0,0), (1,0), (0,1), (1,1) the shoelace sum below would cancel to 0; with the
    // first two exchanged it gives 2, twice the unit square.
    if (!allPositive && !allNegative)
        std::swap(q0, q1);
    const Point2 q[4] = {q0, q1, q2, q3};
    double sum = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        const Point2& a = q[k];
        const Point2& b = q[(k + 1) % 4];
        sum += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    return std::fabs(sum);
}

QImage ResampleSourceImage(BitmapShape* bitmap)
{
    const QImage* kept = bitmap->GetSourceImage();
    const QImage image = kept && !kept->isNull() ? *kept : bitmap->GetAdjustedImage();
    return image.convertToFormat(QImage::Format_ARGB32);
}

double ResampleScale(qint64 sourcePixels, double doubleArea)
{
    // Written as a negation so that a NaN area is refused too.
    if (!(doubleArea > 0.0) || sourcePixels <= 0)
        return 0.0;
    // The 2 cancels the doubling of the area: 500000 pixels on a doubled area of 10000 give
    // sqrt(100), 10 pixels per millimetre.
    const double s = std::sqrt(2.0 * double(sourcePixels) / doubleArea);
    return std::isfinite(s) ? s : 0.0;
}

QImage AllocateResampleOutput(double scale, const Rect2& box)
{
    const double w = std::round(scale * double(box.width));
    const double h = std::round(scale * double(box.height));
    // QImage refuses sizes it cannot address; larger values are held first
    // so that the conversion to int stays defined.
    if (!(w >= 1.0) || !(h >= 1.0) || w > 1.0e9 || h > 1.0e9)
        return QImage();
    QImage out(int(w), int(h), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and a `fill` that writes just the pixels it hits relies
    // on the rest being transparent.
    if (!out.isNull())
        out.fill(0);
    return out;
}

namespace
{
int DotsPerMeter(int pixels, float millimetres)
{
    const double dpm = std::trunc(double(pixels) / (double(millimetres) / 1000.0));
    // A side of zero millimetres makes the quotient infinite, which fails the comparison and takes
    // the largest int instead of an undefined conversion.
    return dpm < 2147483647.0 ? int(dpm) : 2147483647;
}
} // namespace

BitmapShape* MakeResampledBitmap(const BitmapShape& source, QImage image, const Rect2& box)
{
    // `image` is a by-value copy, so setting the resolution leaves the caller's image as it was.
    image.setDotsPerMeterX(DotsPerMeter(image.width(), box.width));
    image.setDotsPerMeterY(DotsPerMeter(image.height(), box.height));
    auto* bitmap = new BitmapShape;
    bitmap->layer = source.layer;
    bitmap->SetImage(image, false, false, false);
    bitmap->SetTransform(XForm::FromTranslation(box.Center()));
    return bitmap;
}

BitmapShape* ResampleIntoBox(BitmapShape* bitmap, double doubleArea, const Rect2& box,
                             const std::function<void(const QImage& source, QImage& out, float scale)>& fill)
{
    const QImage source = ResampleSourceImage(bitmap);
    const qint64 sourcePixels = qint64(source.width()) * source.height();
    const double scale = ResampleScale(sourcePixels, doubleArea);
    if (DebugLogEnabled)
        qDebug() << "Src area:" << sourcePixels << "Dest area:" << doubleArea << "scale:" << scale;
    if (scale <= 0.0)
        return nullptr;
    QImage out = AllocateResampleOutput(scale, box);
    if (DebugLogEnabled)
        qDebug() << "srcSize:" << source.width() << "x" << source.height() << "dstSize:" << out.width() << "x"
                 << out.height();
    if (out.isNull())
        return nullptr;
    QElapsedTimer timer;
    timer.start();
    fill(source, out, float(scale));
    if (DebugLogEnabled)
        qDebug() << "uSec:" << timer.nsecsElapsed() / 1000;
    return MakeResampledBitmap(*bitmap, out, box);
}
