/*
 * Turns a bitmap's source image into the picture that is shown. GetAdjustedImage runs the steps in
 * a fixed order (tone table, sharpening, then the vector mask) and keeps the result in finalImage.
 * The stale flags tell whether work is due, while the last... values let the tone and sharpening
 * steps skip settings they have already applied. RebuildPreviews resets both and derives the
 * reduced pixmaps from the result. Mask rendering maps closed outlines into the pixel space of the
 * owning bitmap and fills them with its image; the ink mask at the end reads the finished picture.
 */
#include "CoreGui/document/BitmapShape.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/MatConvert.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace
{
// The enhance values count here too: sharpening is written into adjustedImage itself, so a new
// amount has to start again from a fresh toned copy, or it would sharpen pixels that are already
// sharpened.
bool ToneUnchanged(const BitmapShape& b)
{
    return b.Brightness == b.lastBrightness && b.Contrast == b.lastContrast && b.Gamma == b.lastGamma &&
           b.EnhanceAmount == b.lastAmount && b.EnhanceRadius == b.lastRadius &&
           b.EnhanceDenoise == b.lastDenoise;
}

// Parameters outside their editor ranges are held to the range the fixed
// point arithmetic is made for.
qint32 TruncatedScaled(float value, float scale)
{
    const float v = value * scale;
    // NaN is the one value unequal to itself. It has to go before the clamp, which would pass it
    // on to an undefined integer conversion. Other values are cut towards zero: 0.5 at scale 255
    // gives 127, -0.5 gives -127.
    if (!(v == v))
        return 0;
    return qint32(std::clamp(v, -scale, scale));
}

quint8 ClampByte(float v)
{
    // Written as a negated test so that NaN becomes 0 along with the negative values. Fractions
    // are dropped, so 254.9 gives 254.
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : quint8(v);
}
} // namespace

QPixmap BitmapShape::PixmapFromImage(const QImage& image)
{
    // QPixmap needs a QGuiApplication and its thread. In a console program or on a worker the
    // result is a null pixmap, which callers must expect.
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(app) || QThread::currentThread() != app->thread())
        return QPixmap();
    return QPixmap::fromImage(image);
}

bool BitmapShape::PixmapsDeferred()
{
    // True just for a worker thread of a GUI program, where the pixmaps can still be made later.
    // Without a GUI application it is false, as waiting for another thread would bring no pixmap.
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QGuiApplication*>(app) && QThread::currentThread() != app->thread();
}

qint32 BitmapShape::ContrastFactor(float contrast)
{
    // The result is a factor in 1/256 steps: contrast 0 gives 256 (times one), -1 gives 0 (flat
    // grey) and 1 gives 510 * 259 / (4 * 255) * 256 = 33152. As c is held to 255, the divisor does
    // not reach zero.
    const qint32 c = TruncatedScaled(contrast, 255.0f);
    return qint32(std::trunc(float((c + 255) * 259) / float((259 - c) * 255) * 256.0f));
}

void BitmapShape::BuildToneTable(float brightness, float contrast, float gamma, quint8 table[256])
{
    const qint32 f = ContrastFactor(contrast);
    const qint32 b = TruncatedScaled(brightness, 4095.0f);
    for (int i = 0; i < 256; ++i)
    {
        // Contrast and brightness work on a 12-bit gamma-2.2 scale.
        const qint32 e = qint32(std::trunc(std::pow(float(i) * 0.003921569f, 0.45454544f) * 4095.0f));
        // Contrast turns about the middle value 2048. Adding 255 to a negative product makes the
        // shift round towards zero as a division would: -300 becomes -45 and then -1, where a bare
        // shift gives -2.
        qint32 t = (e - 2048) * f;
        if (t < 0)
            t += 255;
        t >>= 8;
        const qint32 u = std::clamp(b + 2048 + t, 0, 4095);
        // Goes back from the 12-bit scale to linear light, with the user's gamma on top. Both
        // truncations cost a little even at neutral settings: level 1 becomes e = 329, returns as
        // 0.994 and ends as 0. GetAdjustedImage therefore bypasses the table when nothing is set.
        const float v = std::pow(std::pow(float(u) / 4095.0f, 2.2f), gamma) * 255.0f;
        table[i] = ClampByte(v);
    }
}

void BitmapShape::ApplyLevels()
{
    if (ToneUnchanged(*this) || !sourceImage)
        return;
    quint8 table[256];
    BuildToneTable(Brightness, Contrast, Gamma, table);
    lastBrightness = Brightness;
    lastContrast = Contrast;
    lastGamma = Gamma;
    // Invalidates the sharpening, so that ApplyEnhance works on the fresh copy made below even if
    // its own settings did not change.
    lastAmount = -1.0f;

    // A deep copy, since the table is applied in place and the source must keep its original
    // pixels for the next change of settings.
    adjustedImage = sourceImage->copy();
    const int w = adjustedImage.width();
    if (adjustedImage.format() == QImage::Format_Grayscale8)
    {
        for (int y = 0; y < adjustedImage.height(); ++y)
        {
            uchar* row = adjustedImage.scanLine(y);
            for (int x = 0; x < w; ++x)
                row[x] = table[row[x]];
        }
    }
    else if (adjustedImage.format() == QImage::Format_ARGB32)
    {
        for (int y = 0; y < adjustedImage.height(); ++y)
        {
            uchar* px = adjustedImage.scanLine(y);
            // The source is grey, so one colour byte stands for all three. The fourth byte, alpha,
            // stays as it is.
            for (int x = 0; x < w; ++x, px += 4)
                px[0] = px[1] = px[2] = table[px[0]];
        }
    }
}

void BitmapShape::ApplyEnhance()
{
    if (EnhanceRadius == lastRadius && EnhanceAmount == lastAmount && EnhanceDenoise == lastDenoise)
        return;

    // Without enhancement no grey copy is made (camera frames are large).
    const QImage grey = EnhanceRadius < 1 || adjustedImage.format() == QImage::Format_Grayscale8
                            ? adjustedImage
                            : adjustedImage.convertToFormat(QImage::Format_Grayscale8);
    // A blur of another size (the image was exchanged) is never read.
    if (EnhanceRadius > 0 && (blurStale || blurredImage.size() != grey.size()))
    {
        blurredImage = QImage();
        if (EnhanceRadius > MaxEnhanceRadius)
        {
            qDebug() << "Enhance radius" << EnhanceRadius << "beyond" << MaxEnhanceRadius
                     << "- the image is left unsharpened";
        }
        else
        {
            // A failure inside OpenCV leaves the image as it is; it must not
            // take the program down.
            try
            {
                cv::Mat matrix;
                QSize size;
                QImageToMat(adjustedImage, matrix, size, false, false);
                cv::Mat blurred;
                // GaussianBlur wants an odd kernel size, which this gives for each radius from 1:
                // radius 1 is a 1 x 1 kernel without blur, radius 3 is 5 x 5. The zero sigmas let
                // OpenCV derive them from that size.
                const int k = 2 * EnhanceRadius - 1;
                cv::GaussianBlur(matrix, blurred, cv::Size(k, k), 0.0, 0.0, cv::BORDER_REFLECT_101);
                MatToQImage(blurred, blurredImage, false);
            }
            catch (const cv::Exception& e)
            {
                qDebug() << "Enhance failed, the image is left unsharpened:" << e.what();
                blurredImage = QImage();
            }
        }
    }
    blurStale = false;

    // The size comparison also stops the step after a refused or failed blur, because blurredImage
    // is then null while grey is not.
    if (EnhanceRadius >= 1 && blurredImage.size() == grey.size() && !grey.isNull())
    {
        const float threshold = float(EnhanceDenoise);
        const QImage::Format format = adjustedImage.format();
        const int w = grey.width();
        for (int y = 0; y < grey.height(); ++y)
        {
            // For a grey image, grey and adjustedImage first share their pixels. The scanLine call
            // below detaches adjustedImage, so g goes on reading unsharpened values while out is
            // written.
            const uchar* g = grey.constScanLine(y);
            const uchar* blur = blurredImage.constScanLine(y);
            uchar* out = (format == QImage::Format_Grayscale8 || format == QImage::Format_RGB32 ||
                          format == QImage::Format_ARGB32)
                             ? adjustedImage.scanLine(y)
                             : nullptr;
            if (!out)
                break;
            for (int x = 0; x < w; ++x)
            {
                const float o = float(g[x]);
                const float d = o - float(blur[x]);
                // Unsharp masking: the difference to the blur is amplified and added back. With o
                // = 100, a blur of 90 and amount 0.5 the pixel becomes 105; if EnhanceDenoise is
                // 10, the difference of 10 does not exceed it and the pixel stays 100.
                const float v = std::clamp(std::trunc(std::round(d * EnhanceAmount + o)), 0.0f, 255.0f);
                const bool sharpen = std::fabs(d) > threshold;
                if (format == QImage::Format_Grayscale8)
                {
                    if (EnhanceDenoise < 1 || sharpen)
                        out[x] = quint8(v);
                }
                else if (sharpen)
                {
                    // Sharpened pixels of a colour image turn grey.
                    uchar* px = out + 4 * x;
                    px[0] = px[1] = px[2] = quint8(v);
                }
            }
        }
    }
    lastRadius = EnhanceRadius;
    lastAmount = EnhanceAmount;
    lastDenoise = EnhanceDenoise;
}

QImage BitmapShape::GetAdjustedImage()
{
    // A stale mask alone also comes through here. ApplyLevels and ApplyEnhance then return early
    // for unchanged tone settings, and adjustedImage is used again under the new mask.
    if ((!adjustStale && !maskStale) || !sourceImage)
        return finalImage;

    const QImage::Format format = sourceImage->format();
    if ((format == QImage::Format_Grayscale8 || format == QImage::Format_ARGB32) &&
        (Brightness != 0.0f || Contrast != 0.0f || Gamma != 1.0f))
    {
        ApplyLevels();
    }
    else
    {
        adjustedImage = sourceImage->copy();
        lastGamma = Gamma;
        lastBrightness = Brightness;
        lastContrast = Contrast;
        // The copy above is unsharpened, so ApplyEnhance must not take its last settings as still
        // applied.
        lastAmount = -1.0f;
    }
    ApplyEnhance();
    adjustStale = false;

    if (Mask)
    {
        MaskedRender render;
        render.image = adjustedImage;
        render.shape = Mask;
        render.dpi = 254;
        render.owner = this;
        // Uncropped, so the masked picture keeps the pixel size of the source and stays aligned
        // with it.
        finalImage = render.RenderTransformed(false);
    }
    else
    {
        finalImage = adjustedImage;
    }
    maskStale = false;
    return finalImage;
}

void BitmapShape::RebuildPreviews()
{
    // Values no setting is expected to hold, so the comparisons in ApplyLevels and ApplyEnhance
    // fail and both steps run in full.
    lastBrightness = lastContrast = lastGamma = 1e26f;
    lastRadius = -1;
    adjustStale = maskStale = blurStale = true;
    fullPreview = PixmapFromImage(GetAdjustedImage());
    // A bitmap read on a worker gets no pixmaps there: they stay due, for
    // the window's thread to make when it first draws the bitmap.
    previewsStale = PixmapsDeferred();

    const int w = finalImage.width();
    const int h = finalImage.height();
    const QImage half = finalImage.scaled(w / 2, h / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // An image one pixel wide or high has no half; Qt warns on scaling a null one.
    const QImage& quarterSource = half.isNull() ? finalImage : half;
    quarterPreview =
        PixmapFromImage(quarterSource.scaled(w / 4, h / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    eighthPreview =
        PixmapFromImage(finalImage.scaled(w / 8, h / 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Below 4 pixels in width or height the quarter size is zero and the pixmap null, so the next
    // larger preview steps in. An image 6 pixels wide has a quarter of 1 pixel but no eighth, and
    // shows the quarter for both.
    if (quarterPreview.isNull())
        quarterPreview = fullPreview;
    if (eighthPreview.isNull())
        eighthPreview = quarterPreview;
}

QPixmap BitmapShape::GetPreviewPixmap(float scale)
{
    if (previewsStale)
        RebuildPreviews();
    // The limits belong to the larger preview: 0.25 still gets the full one and 0.125 the quarter.
    if (scale >= 0.25f)
        return fullPreview;
    if (scale < 0.125f)
        return eighthPreview;
    return quarterPreview;
}

void BitmapShape::RefreshPreviewsIfMaskChanged()
{
    if (maskStale)
        RebuildPreviews();
}

// --- mask render ---

void MaskedRender::CollectEntries(Shape* s)
{
    // Groups are flattened recursively and do not appear in the list themselves; each leaf is
    // stored with its world transform.
    if (s->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(s)->Children())
            CollectEntries(child);
        return;
    }
    entries.append(qMakePair(s, s->GetWorldTransform()));
}

// Appends the outline in pixel coordinates and returns the number of line points, not counting the
// moves. Primitives that continue where the last one ended share a subpath: 0-1, 1-2, 2-0 give one
// move and three lines, and a following 5-6 starts a new subpath.
qsizetype AppendOutlineToPainterPath(QPainterPath& path, const PathShape& outline, const QTransform& toPixel,
                                     const Rect2& pixelRect, float toleranceSq)
{
    QList<QPointF> points;
    qsizetype added = 0;
    auto flush = [&]()
    {
        for (const QPointF& p : std::as_const(points))
            path.lineTo(p);
        added += points.size();
        points.clear();
    };
    qint32 previousEnd = -1;
    for (qsizetype i = 0; i < outline.PrimCount(); ++i)
    {
        const PathPrim& prim = outline.Prim(i);
        if (prim.start < 0 || prim.end < 0 || prim.start >= outline.VertexCount() ||
            prim.end >= outline.VertexCount())
            continue;
        if (i == 0 || prim.start != previousEnd)
        {
            // Pending points belong to the previous subpath and must be written before the move,
            // or they would be drawn as part of the new one.
            flush();
            path.moveTo(toPixel.map(outline.Vertex(prim.start).Pos().ToQPointF()));
        }
        Point2 ctl[4];
        if (outline.GetPrimBezier(i, ctl))
        {
            QPointF q[4];
            for (int k = 0; k < 4; ++k)
                q[k] = toPixel.map(ctl[k].ToQPointF());
            // A Bezier curve lies within the hull of its control points, so their box is enough to
            // tell that it misses the image. Its end point is still added, which keeps the outline
            // connected for filling.
            Rect2 box{Point2(q[0])};
            for (int k = 1; k < 4; ++k)
                box.Include(Point2(q[k]));
            // A curve that cannot touch the image becomes a straight edge.
            if (box.Intersects(pixelRect))
            {
                points.append(q[0]);
                SubdivideCurveMidpoints(q[0], q[1], q[2], q[3], toleranceSq, true, points);
            }
            points.append(q[3]);
        }
        else
        {
            points.append(toPixel.map(outline.Vertex(prim.end).Pos().ToQPointF()));
        }
        previousEnd = prim.end;
    }
    flush();
    return added;
}

QImage MaskedRender::RenderTransformed(bool crop)
{
    if (!owner || !shape || image.isNull())
        return QImage();
    width = float(image.width());
    height = float(image.height());
    const float d = float(image.dotsPerMeterX()) / 1000.0f;

    // World to pixel: undo the owner's transform, scale millimetres to dots, then move the origin
    // from the bitmap's centre to its corner. With 1000 pixels at 10 dots per millimetre, local x
    // = 50 lands on 50 * 10 + 500 = 1000, the right edge.
    XForm pixel = owner->GetWorldTransform().Inverted();
    pixel *= d;
    pixel.Translate(Point2(width * 0.5f, height * 0.5f));
    toPixel = pixel.ToQTransform();
    pixelRect = Rect2(0.0f, 0.0f, width, height);
    const float tolerance = DisplayTolerance();
    toleranceSq = tolerance * tolerance;

    QImage canvas(int(width), int(height), QImage::Format_ARGB32);
    if (canvas.isNull())
    {
        if (DebugLogEnabled)
            qDebug("Unable to create bitmap buffer");
        return QImage();
    }
    // A new QImage holds undefined pixels. What no outline covers stays transparent white.
    canvas.fill(QColor(255, 255, 255, 0));
    const int dpm = int(float(dpi) * 39.37008f);
    canvas.setDotsPerMeterX(dpm);
    canvas.setDotsPerMeterY(dpm);

    CollectEntries(shape);
    QPainterPath path;
    for (const auto& entry : entries)
    {
        Shape* leaf = entry.first;
        if (!leaf->IsClosed())
            continue;
        PathShape* outline = leaf->GetPath();
        if (!outline)
            continue;
        // QTransform applies the left factor first: leaf to world, then world to pixel.
        current = entry.second.ToQTransform() * toPixel;
        AppendOutlineToPainterPath(path, *outline, current, pixelRect, toleranceSq);
    }
    entries.clear();

    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        // The texture starts at the canvas origin and the painter has no transform, so each source
        // pixel lands on its own place. All outlines share one path with Qt's default odd-even
        // fill, so an outline inside another cuts a hole.
        painter.setBrush(QBrush(image));
        painter.drawPath(path);
    }

    if (!crop)
        return canvas;
    const Rect2 world = shape->GetBounds();
    // All four corners are mapped because a rotated owner can turn any of them into an extreme of
    // the pixel box.
    Rect2 box{Point2(toPixel.map(QPointF(world.x, world.y)))};
    box.Include(Point2(toPixel.map(QPointF(world.Right(), world.y))));
    box.Include(Point2(toPixel.map(QPointF(world.x, world.Top()))));
    box.Include(Point2(toPixel.map(QPointF(world.Right(), world.Top()))));
    return canvas.copy(QRect(int(box.x), int(box.y), int(box.width), int(box.height)));
}

// Writes 0 for ink and 255 for the rest. A pixel counts as ink when it lies between the first and
// last dark pixel of its row and also of its column, so enclosed light areas are filled in.
void MakeBitmapInkMask(BitmapShape* bitmap, QImage& out, qint32 threshold, bool inverted)
{
    if (!bitmap)
    {
        out = QImage();
        return;
    }
    QImage image = bitmap->GetAdjustedImage();
    // Pixels are read from their first byte: one per pixel for grey, four
    // otherwise, so any other layout is brought to four bytes first.
    if (image.format() != QImage::Format_Grayscale8 && image.depth() != 32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    const int step = image.format() == QImage::Format_Grayscale8 ? 1 : 4;

    QList<int> rowFirst(h, 0), rowLast(h, 0), colFirst(w, 0), colLast(w, 0);
    QList<bool> rowInk(h, false), colInk(w, false);
    for (int y = 0; y < h; ++y)
    {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x)
        {
            const int value = row[x * step];
            // The comparison is strict: at threshold 128 the value 127 is ink and 128 is not, and
            // inverted it is the other way round. Alpha is not looked at; a transparent pixel
            // counts by its colour byte.
            const bool ink = inverted ? (255 - value) < threshold : value < threshold;
            if (!ink)
                continue;
            if (!rowInk[y])
            {
                rowInk[y] = true;
                rowFirst[y] = x;
            }
            rowLast[y] = x;
            if (!colInk[x])
            {
                colInk[x] = true;
                colFirst[x] = y;
            }
            colLast[x] = y;
        }
    }

    out = QImage(w, h, QImage::Format_Grayscale8);
    if (out.isNull())
        return;
    out.fill(0);
    for (int y = 0; y < h; ++y)
    {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < w; ++x)
        {
            // A row or column without ink has no span (not the span 0..0,
            // which would mark the image's corner as ink).
            const bool inRow = rowInk[y] && x >= rowFirst[y] && x <= rowLast[y];
            const bool inColumn = colInk[x] && y >= colFirst[x] && y <= colLast[x];
            if (!inRow || !inColumn)
                row[x] = 255;
        }
    }
}
