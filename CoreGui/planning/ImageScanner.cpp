/*
 * Converts a group of bitmaps into one path of horizontal burn segments. Scan renders a target for
 * each image and gives up if one cannot be made; ScanLines then finds the burn runs of each pixel
 * row, and EmitLines writes them out with overscan, shifts and alternating direction. The steps
 * share targets, lines and lineY, where lines[i] and lineY[i] describe the same row and must be
 * reordered together. The finished path stays in output until TakeOutput hands it over.
 */
#include "CoreGui/planning/ImageScanner.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/geometry/SpanList.h"
#include "CoreGui/raster/BitRow.h"
#include "CoreGui/raster/ScanPathWriter.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

namespace
{
// A pixel index of the position v on a row starting at `origin`; the small
// allowance keeps a run's own end from rounding into the pixel before it.
int PixelAt(float v, float origin, float p)
{
    // A quotient of 2.99995 becomes 3.00005 and gives pixel 3, where plain truncation would give
    // 2.
    return int(std::trunc((v - origin) / p + 1e-4f));
}
} // namespace

ImageScanner::ImageScanner() = default;

ImageScanner::~ImageScanner()
{
    // Frees a result that nobody took; after TakeOutput this pointer is null.
    delete output;
}

void ImageScanner::SetProgress(ProgressSink* sink, int base, int span)
{
    progress = sink;
    progressBase = base;
    progressSpan = span;
}

PathShape* ImageScanner::TakeOutput()
{
    PathShape* taken = output;
    output = nullptr;
    return taken;
}

TargetResult ImageScanner::GenerateTargetImage(BitmapShape* shape, float interval)
{
    try
    {
        ImageTarget target;
        const TargetResult result = MakeImageTarget(shape, interval, target);
        if (result == TargetResult::Made)
            targets.insert(shape, target);
        return result;
    }
    catch (const std::bad_alloc&)
    {
        qDebug() << "Bad alloc in ImageScanner::GenerateTargetImage";
    }
    catch (...)
    {
        qDebug() << "Unhandled exception in ImageScanner::GenerateTargetImage";
    }
    // Every exception is reported as OutOfMemory, which Scan treats as a failed image.
    return TargetResult::OutOfMemory;
}

void ImageScanner::Scan(const QList<BitmapShape*>& images, float angle, bool mirrorY, float pixelSize,
                        float overscan, bool bidirectional)
{
    if (images.isEmpty())
        return;
    try
    {
        bool failed = false;
        failedImage = nullptr;
        for (BitmapShape* image : images)
        {
            const TargetResult result = GenerateTargetImage(image, pixelSize);
            // The loop goes on after a failure, but failedImage keeps the first image that failed.
            if ((result == TargetResult::TooLarge || result == TargetResult::OutOfMemory) && !failed)
            {
                failed = true;
                failedImage = image;
            }
        }
        // The old result goes before the failure check, so a failed scan leaves null and not the
        // path of an earlier call.
        delete output;
        output = nullptr;
        // An image left out would silently be missing from the job.
        if (failed)
            return;

        output = new PathShape;
        output->layer = images.first()->layer;
        output->outputFlags = PathShape::ScanPath;
        output->scanAngle = angle;
        output->powerScale = 1.0f;
        // If no image has usable runs, output remains a valid path without points; null is kept
        // for failure.
        ScanLines(images, angle, mirrorY, pixelSize, overscan, bidirectional);
    }
    catch (const std::bad_alloc&)
    {
        delete output;
        output = nullptr;
        qDebug() << "Bad alloc in ImageScanner::Scan";
    }
    catch (...)
    {
        delete output;
        output = nullptr;
        qDebug() << "Unhandled exception in ImageScanner::Scan";
    }
}

void ImageScanner::ScanLines(const QList<BitmapShape*>& images, float angle, bool mirrorY, float p,
                             float overscan, bool bidirectional)
{
    lines.clear();
    lineY.clear();
    // Topmost (last in the list) first; only 1-bit targets have runs.
    QList<ImageTarget*> order;
    // The pointers refer to values inside the targets hash, so nothing may be inserted there while
    // order is in use.
    for (qsizetype i = images.size() - 1; i >= 0; --i)
    {
        auto it = targets.find(images.at(i));
        if (it == targets.end() || it->image.depth() != 1 || it->mask.size() != it->image.size())
            continue;
        order.append(&it.value());
    }
    if (order.isEmpty())
        return;

    try
    {
        Rect2 all = order.first()->bounds;
        for (const ImageTarget* t : std::as_const(order))
            all.Unite(t->bounds);
        // One line through the middle of each pixel row, counted from the
        // images' first row: every row burns over its own pixels.
        const qsizetype count = qsizetype(std::ceil(double(all.height) / double(p) - 1e-4));
        if (count <= 0)
            return;
        for (ImageTarget* t : std::as_const(order))
        {
            t->firstRow = qint32(std::trunc(t->bounds.y / p));
            t->lastRow = qint32(std::trunc((t->bounds.y + t->bounds.height) / p));
        }
        lines.resize(count);
        lineY.resize(count);

        SpanList claimed;
        for (qsizetype i = 0; i < count; ++i)
        {
            const float y = all.y + (float(i) + 0.5f) * p;
            lineY[i] = y;
            claimed.Clear();
            QList<ScanRun>& runs = lines[i];
            for (const ImageTarget* t : std::as_const(order))
            {
                const Rect2& b = t->bounds;
                // The lower edge is included and the upper one is not, so a line on the border of
                // two stacked images belongs to one of them.
                if (!(b.y <= y && y < b.y + b.height))
                    continue;
                const int row = int(std::floor((y - b.y) / p));
                if (row < 0 || row >= t->image.height())
                    continue;
                const int width = t->image.width();
                const uchar* bits = t->image.constScanLine(row);
                const uchar* mask = t->mask.constScanLine(row);
                // The worst case is every other pixel burning: a row 5 pixels wide can hold 3
                // runs, which is 5 / 2 + 1.
                runs.reserve(runs.size() + width / 2 + 1);
                for (int a = BitRow::Find(mask, 0, width, true); a < width;)
                {
                    const int e = BitRow::Find(mask, a, width, false);
                    const Span covered{b.x + float(a) * p, b.x + float(e) * p};
                    // Only the parts of this opaque stretch that no upper image has claimed are
                    // searched for burn pixels.
                    for (const Span& visible : claimed.Subtract(covered))
                    {
                        const int from = std::max(PixelAt(visible.start, b.x, p), 0);
                        const int to = std::min(PixelAt(visible.end, b.x, p), width);
                        // A clear bit burns and a set bit is white, so a run lasts from a clear
                        // bit to the next set one.
                        for (int i0 = BitRow::Find(bits, from, to, false); i0 < to;)
                        {
                            const int i1 = BitRow::Find(bits, i0, to, true);
                            if (i0 < i1)
                                runs.append({b.x + float(i0) * p, b.x + float(i1) * p, t->shape->powerScale});
                            i0 = BitRow::Find(bits, i1, to, false);
                        }
                    }
                    // The whole opaque stretch is claimed, white pixels included, so white in an
                    // upper image also hides what lies below. Claiming it before the search would
                    // hide the image from itself.
                    claimed.Add(covered.start, covered.end);
                    a = BitRow::Find(mask, e, width, true);
                }
            }
            if (progress && (i % 128) == 127)
                progress->SetValue(progressBase + int((qint64(i) * progressSpan) / 2 / count));
        }

        // Runs were collected image by image, but EmitLines takes the first and last run as the
        // ends of the line and so needs them in x order.
        for (QList<ScanRun>& runs : lines)
            std::stable_sort(runs.begin(), runs.end(),
                             [](const ScanRun& a, const ScanRun& b) { return a.start < b.start; });
        // An angle of 180 and mirrorY each turn the row order round; together they cancel out.
        if ((std::fabs(angle - 180.0f) < 0.001f) != mirrorY)
        {
            std::reverse(lines.begin(), lines.end());
            std::reverse(lineY.begin(), lineY.end());
        }
    }
    catch (const std::bad_alloc& e)
    {
        qDebug().noquote() << QString::fromLatin1(e.what()) +
                                  QStringLiteral(": ran out of memory allocating output data");
        lines.clear();
        lineY.clear();
        delete output;
        output = nullptr;
        return;
    }
    EmitLines(lines.size(), 0.0f, bidirectional, overscan);
}

void ImageScanner::EmitLines(qsizetype count, float yOffset, bool bidirectional, float overscan)
{
    if (!output)
        return;
    PathShape& path = *output;
    // The sign changes after each line that has runs: a lineShift of 0.1 moves the first by +0.1
    // and the second by -0.1. Empty rows change neither the shift nor the direction.
    float shift = lineShift;
    bool forward = true;
    for (qsizetype i = 0; i < count; ++i)
    {
        const QList<ScanRun>& runs = lines.at(i);
        if (!runs.isEmpty())
        {
            const float y = lineY.at(i) + yOffset;
            auto X = [&](float x) { return x + startShift + shift; };
            const bool reverse = bidirectional && !forward;
            // The runs stay in ascending x, so a reverse line starts at the end of the last run
            // and puts its lead-in to the right.
            const float first = reverse ? X(runs.last().end) + overscan : X(runs.first().start) - overscan;
            const float last = reverse ? X(runs.first().start) - overscan : X(runs.last().end) + overscan;
            bool marked = false;
            if (overscan > 0.0f)
            {
                if (xToolDialect && path.VertexCount() > 0)
                    ScanPathWriter::AddPoint(path, Point2(first, path.Vertex(path.VertexCount() - 1).y), 1.0f,
                                             false);
                ScanPathWriter::AddPoint(path, Point2(first, y), 1.0f, true);
                marked = true;
            }
            for (qsizetype k = 0; k < runs.size(); ++k)
            {
                const ScanRun& run = runs.at(reverse ? runs.size() - 1 - k : k);
                const float x0 = X(run.start) + dotShrink;
                const float x1 = X(run.end) - dotShrink;
                // A run no longer than twice dotShrink vanishes: 0.1 mm with a shrink of 0.06 mm
                // leaves nothing to burn.
                if (!(x0 < x1))
                    continue;
                const Point2 a(reverse ? x1 : x0, y);
                const Point2 b(reverse ? x0 : x1, y);
                // Without overscan the first surviving segment opens the line; with it the lead-in
                // point has already done so.
                ScanPathWriter::AddSegment(path, a, b, run.power, !marked);
                marked = true;
            }
            if (overscan > 0.0f)
                ScanPathWriter::AddPoint(path, Point2(last, y), 1.0f, false);
            if (bidirectional)
            {
                forward = !forward;
                shift = -shift;
            }
        }
        if (progress && (i % 128) == 127)
            progress->SetValue(progressBase + progressSpan / 2 + int((qint64(progressSpan) * i) / 2 / count));
    }
    ScanPathWriter::Finish(path);
}
