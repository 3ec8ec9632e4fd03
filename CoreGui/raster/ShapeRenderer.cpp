#include "CoreGui/raster/ShapeRenderer.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

void ShapeRenderer::SetSize(int pixelWidth, int pixelHeight)
{
    width = pixelWidth;
    height = pixelHeight;
    image = QImage(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    fillFactor = 0.99f;
}

void ShapeRenderer::SetShapes(const QList<Shape*>& list)
{
    shapes = list;
    bounds = Rect2();
    bool started = false;
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        const Rect2& b = shape->GetBounds();
        if (started)
            bounds.Unite(b);
        else
            bounds = b;
        started = true;
    }
}

void ShapeRenderer::RenderShapes(bool antialias, bool drawBitmapImages)
{
    RenderShapes(antialias, drawBitmapImages, {}, 0);
}

void ShapeRenderer::BeginRender()
{
    image.fill(Qt::white);
    centre = Point2(bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f);

    const double sw = bounds.width > 0.0f ? double(width) / bounds.width : HUGE_VAL;
    const double sh = bounds.height > 0.0f ? double(height) / bounds.height : HUGE_VAL;
    double s = std::min(sw, sh);
    if (!std::isfinite(s))
        s = 1.0; // a single point: nothing to fit
    s *= fillFactor;
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    renderTransform = QTransform();
    renderTransform.translate(width * 0.5, height * 0.5);
    renderTransform.scale(mirrorX ? -s : s, mirrorY ? s : -s);
    renderTransform.translate(-centre.x, -centre.y);
}

void ShapeRenderer::RenderShapes(bool antialias, bool drawBitmapImages, const std::function<void()>& pause,
                                 int sliceMs)
{
    if (image.isNull())
        return;
    BeginRender();
    QPainter painter(&image);
    if (antialias)
        painter.setRenderHint(QPainter::Antialiasing);
    drawBitmaps = drawBitmapImages;
    QElapsedTimer sinceBreak;
    sinceBreak.start();
    for (Shape* shape : shapes)
    {
        if (shape)
            DrawShape(painter, shape);
        if (pause && sinceBreak.elapsed() >= sliceMs)
        {
            pause();
            sinceBreak.restart();
        }
    }
    painter.end();
}

namespace
{
// Whether a line or curve whose points span `low` to `high` down the image
// may touch a row of `rows`: a line of one pixel's width with its caps and
// its smoothing reaches a little over two rows past its ends; every row
// when it has no place.
bool MayTouch(double low, double high, const QRect& rows)
{
    if (!(std::isfinite(low) && std::isfinite(high)))
        return true;
    return high + 4.0 >= rows.top() && low - 4.0 <= rows.bottom() + 1;
}

// What DrawOutline draws of an outline: its lines, each cubic flattened to
// half a pixel.
auto OutlineLines(std::vector<QLineF>& lines)
{
    return [&lines](const QPointF& a, const QPointF& b) { lines.emplace_back(a, b); };
}
auto OutlineCurves(std::vector<QLineF>& lines, QList<QPointF>& flat)
{
    return [&lines, &flat](const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3)
    {
        flat.clear();
        FlattenBezier(p0, c1, c2, p3, 0.5, flat);
        for (qsizetype k = 1; k < flat.size(); ++k)
            lines.emplace_back(flat[k - 1], flat[k]);
    };
}

// Rows from 0 where `bands` bands begin, and the end: each band at least
// `least` rows (when they fit) and about an equal share of `weights`, the
// work of each row.
std::vector<int> BalancedBandTops(const std::vector<double>& weights, int bands, int least)
{
    const int height = int(weights.size());
    bands = std::max(bands, 1);
    least = std::min(least, height / bands);
    // below[r]: the weight of the rows above row r.
    std::vector<double> below(size_t(height) + 1, 0.0);
    for (int r = 0; r < height; ++r)
        below[size_t(r) + 1] = below[size_t(r)] + weights[size_t(r)];
    std::vector<int> tops(size_t(bands) + 1, height);
    tops[0] = 0;
    for (int b = 1; b < bands; ++b)
    {
        const double share = below.back() * double(b) / double(bands);
        const int at = int(std::lower_bound(below.begin(), below.end(), share) - below.begin());
        tops[size_t(b)] = std::clamp(at, tops[size_t(b) - 1] + least, height - (bands - b) * least);
    }
    return tops;
}

// Shapes whose outline a thread of the pool may take and draw: it reads
// the shape alone (a parametric shape builds its own outline from its
// numbers). Pictures, texts, bar codes, models and arrays reach the
// window's resources (pixmaps, fonts, the shapes an array copies).
bool DrawnOffWindow(const Shape* shape)
{
    return IsOutlineShapeType(shape->GetType());
}

// The leaves in drawing order: groups give their children.
template <typename Visit> void VisitDrawn(Shape* shape, Visit&& visit)
{
    if (shape->GetType() != ShapeType_Group)
    {
        visit(shape);
        return;
    }
    std::vector<std::pair<GroupShape*, Shape*>> levels;
    levels.emplace_back(static_cast<GroupShape*>(shape),
                        static_cast<Shape*>(static_cast<GroupShape*>(shape)->children.head));
    while (!levels.empty())
    {
        Shape* child = levels.back().second;
        if (!child)
        {
            levels.pop_back();
            continue;
        }
        levels.back().second = static_cast<Shape*>(child->next);
        if (child->GetType() == ShapeType_Group)
            levels.emplace_back(static_cast<GroupShape*>(child),
                                static_cast<Shape*>(static_cast<GroupShape*>(child)->children.head));
        else
            visit(child);
    }
}

// Whether a leaf of `shapes` may be drawn only on the window's thread.
template <typename Shapes> bool AnyDrawnOnWindow(const Shapes& shapes)
{
    bool any = false;
    for (Shape* top : shapes)
        if (top && !any)
            VisitDrawn(top, [&any](Shape* leaf) { any = any || !DrawnOffWindow(leaf); });
    return any;
}
} // namespace

void ShapeRenderer::RenderShapesInBands(bool antialias, bool drawBitmapImages,
                                        const std::function<void(const std::function<void()>&)>& onWindow)
{
    if (image.isNull())
        return;
    BeginRender();
    drawBitmaps = drawBitmapImages;

    // A drawing with a shape only the window's thread may draw is drawn
    // there whole, by one painter: a picture drawn into a band that a
    // painter of the pool drew as well came out wrong.
    const bool anyOnWindow = AnyDrawnOnWindow(shapes);
    if (anyOnWindow)
    {
        const auto whole = [&]
        {
            QPainter painter(&image);
            if (antialias)
                painter.setRenderHint(QPainter::Antialiasing);
            const QRect rows = image.rect();
            BandPen pen;
            std::vector<QLineF> lines;
            QList<QPointF> flat;
            for (Shape* top : shapes)
                if (top)
                    VisitDrawn(top,
                               [&](Shape* leaf)
                               {
                                   if (DrawnOffWindow(leaf))
                                       DrawOutlineRows(painter, leaf, rows, pen, lines, flat);
                                   else
                                   {
                                       DrawShape(painter, leaf);
                                       pen.set = false;
                                   }
                               });
            painter.end();
        };
        if (onWindow)
            onWindow(whole);
        else
            whole();
        return;
    }

    // Bands of 16 rows on average, each drawn whole by one part: no part
    // waits for another. The drawing runs on the pool beside the writer of
    // the text: one band for each of the pool's other threads, so that all
    // take part at once. The lines are made once for all bands, a run of
    // shapes at a time; a band draws those of them that may touch its rows.
    const int bandCount = int(std::clamp<size_t>(std::max<size_t>(ThreadFanOut::SharedThreads(), 3) - 2, 1,
                                                 size_t(std::max(1, height / 16))));
    constexpr int kBandRowsLeast = 8;
    std::vector<QImage> bands(static_cast<size_t>(bandCount), image);
    for (QImage& band : bands)
        band.detach();
    // The bands' rows, each with about as many lines to draw: a drawing is
    // seldom even down the image (curves gather towards their middles).
    std::vector<QRect> rows(static_cast<size_t>(bandCount));
    {
        const std::vector<int> tops = BalancedBandTops(RowWeights(), bandCount, kBandRowsLeast);
        for (int b = 0; b < bandCount; ++b)
            rows[size_t(b)] = QRect(0, tops[size_t(b)], width, tops[size_t(b) + 1] - tops[size_t(b)]);
    }
    // What a band draws of a block of shapes: each outline's lines that may
    // touch its rows, in drawing order, and the colour of each outline.
    struct Outline
    {
        QColor colour;
        size_t lines = 0;
    };
    struct BandShare
    {
        std::vector<QLineF> lines;
        std::vector<Outline> outlines;
    };
    // So many shapes' lines are held at once.
    constexpr qsizetype kRun = 4096;
    const size_t blocks = std::max<size_t>(1, ThreadFanOut::SharedThreads() * 2);
    std::vector<std::vector<BandShare>> shares(blocks, std::vector<BandShare>(size_t(bandCount)));
    for (qsizetype from = 0; from < shapes.size(); from += kRun)
    {
        const qsizetype count = std::min(kRun, shapes.size() - from);
        ThreadFanOut::RunParts(
            blocks,
            [&](size_t block)
            {
                std::vector<BandShare>& mine = shares[block];
                for (BandShare& share : mine)
                {
                    share.lines.clear();
                    share.outlines.clear();
                }
                std::vector<QLineF> lines;
                QList<QPointF> flat;
                const qsizetype begin = from + count * qsizetype(block) / qsizetype(blocks);
                const qsizetype end = from + count * qsizetype(block + 1) / qsizetype(blocks);
                for (qsizetype i = begin; i < end; ++i)
                {
                    Shape* top = shapes[i];
                    if (!top)
                        continue;
                    VisitDrawn(
                        top,
                        [&](Shape* leaf)
                        {
                            if (HiddenHere(leaf))
                                return;
                            QColor colour;
                            lines.clear();
                            if (!WalkOutline(leaf, colour, OutlineLines(lines), OutlineCurves(lines, flat)))
                                return;
                            for (int b = 0; b < bandCount; ++b)
                            {
                                BandShare& share = mine[size_t(b)];
                                const size_t before = share.lines.size();
                                for (const QLineF& l : lines)
                                    if (MayTouch(std::min(l.y1(), l.y2()), std::max(l.y1(), l.y2()),
                                                 rows[size_t(b)]))
                                        share.lines.push_back(l);
                                if (share.lines.size() > before)
                                    share.outlines.push_back({colour, share.lines.size() - before});
                            }
                        });
                }
            });
        ThreadFanOut::RunParts(bands.size(),
                               [&](size_t b)
                               {
                                   // A painter stays with the thread that made it: one for each
                                   // run of shapes.
                                   QPainter painter(&bands[b]);
                                   if (antialias)
                                       painter.setRenderHint(QPainter::Antialiasing);
                                   painter.setClipRect(rows[b]);
                                   BandPen pen;
                                   for (const std::vector<BandShare>& block : shares)
                                   {
                                       const BandShare& share = block[b];
                                       const QLineF* next = share.lines.data();
                                       for (const Outline& outline : share.outlines)
                                       {
                                           if (!pen.set || pen.colour != outline.colour)
                                           {
                                               painter.setPen(QPen(outline.colour, 0));
                                               pen.colour = outline.colour;
                                               pen.set = true;
                                           }
                                           painter.drawLines(next, int(outline.lines));
                                           next += outline.lines;
                                       }
                                   }
                                   painter.end();
                               });
    }
    for (size_t b = 0; b < bands.size(); ++b)
    {
        const size_t rowBytes = size_t(bands[b].bytesPerLine());
        for (int y = rows[b].top(); y <= rows[b].bottom(); ++y)
            std::memcpy(image.scanLine(y), bands[b].constScanLine(y), rowBytes);
    }
}

void ShapeRenderer::DrawShape(QPainter& painter, Shape* shape)
{
    switch (shape->GetType())
    {
    case ShapeType_Group:
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            DrawShape(painter, child);
        break;
    case ShapeType_VirtualArray:
    {
        // Copies made for the drawing only.
        const QList<Shape*> copies = static_cast<ArrayShape*>(shape)->BuildCopies();
        for (Shape* copy : copies)
        {
            std::unique_ptr<Shape> owned(copy);
            DrawShape(painter, copy);
        }
        break;
    }
    case ShapeType_Bitmap:
        if (drawBitmaps)
            DrawBitmap(painter, static_cast<BitmapShape*>(shape));
        else
            DrawOutline(painter, shape);
        break;
    default:
        DrawOutline(painter, shape);
        break;
    }
}

void ShapeRenderer::DrawBitmap(QPainter& painter, BitmapShape* bitmap)
{
    if (bitmap->IsHidden() || !bitmap->GetPath())
        return;
    const QTransform combined = bitmap->GetWorldTransform().ToQTransform() * renderTransform;
    const QTransform previous = painter.transform();
    painter.setTransform(QTransform::fromTranslate(-bitmap->HalfWidth, -bitmap->HalfHeight) * combined);

    // The preview whose resolution suits the drawing scale.
    const QImage* image = bitmap->finalImage.isNull() ? bitmap->GetSourceImage() : &bitmap->finalImage;
    float scale = 1.0f;
    if (image && image->dotsPerMeterX() > 0 && image->dotsPerMeterY() > 0)
    {
        const double sx = std::hypot(combined.m11(), combined.m12());
        const double sy = std::hypot(combined.m21(), combined.m22());
        scale = float(std::min(sx * 1000.0 / image->dotsPerMeterX(), sy * 1000.0 / image->dotsPerMeterY()));
    }
    const QPixmap pixmap = bitmap->GetPreviewPixmap(scale);
    const QRectF target(0.0, 0.0, bitmap->Width, bitmap->Height);
    const QRectF onDevice = painter.transform().mapRect(target);
    if (!pixmap.isNull() && (onDevice.width() < 2.0 || onDevice.height() < 2.0))
    {
        // Qt's raster engine reads past the pixmap when it scales one into
        // less than a pixel or so: a picture that small is its mean colour.
        const QImage mean = pixmap.toImage().scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!mean.isNull())
            painter.fillRect(target, QColor::fromRgba(mean.pixel(0, 0)));
    }
    else if (!pixmap.isNull())
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    painter.setTransform(previous);
}

template <typename Line, typename Curve>
bool ShapeRenderer::WalkOutline(Shape* shape, QColor& penColour, Line&& line, Curve&& curve) const
{
    PathShape* path = shape->GetPath();
    if (!path)
        return false;
    const LayerRecord* record = shape->GetCutSettingRecord();
    penColour = record && record->color.isValid() ? record->color : QColor(Qt::black);

    const XForm world = shape->GetWorldTransform();
    auto toImage = [&](const Point2& p) { return renderTransform.map(QPointF(world.Map(p).ToQPointF())); };
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        if (prim.start == prim.end)
            continue;
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& b = path->Vertex(prim.end);
        if (!prim.IsBezier())
            line(toImage(a.Pos()), toImage(b.Pos()));
        else
            curve(toImage(a.Pos()), toImage(a.OutHandle()), toImage(b.InHandle()), toImage(b.Pos()));
    }
    return true;
}

void ShapeRenderer::DrawOutlineRows(QPainter& painter, Shape* shape, const QRect& rows, BandPen& pen,
                                    std::vector<QLineF>& lines, QList<QPointF>& flat) const
{
    if (HiddenHere(shape))
        return;
    lines.clear();
    QColor colour;
    const auto line = [&](const QPointF& a, const QPointF& b)
    {
        if (MayTouch(std::min(a.y(), b.y()), std::max(a.y(), b.y()), rows))
            lines.emplace_back(a, b);
    };
    // A curve lies inside its four points: one that stays clear of the
    // rows is not flattened at all, nor a piece of one that does (its lines
    // would stay clear of them too), so that each band flattens about its
    // own share.
    const auto clear = [&rows](const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3)
    {
        return !MayTouch(std::min({p0.y(), c1.y(), c2.y(), p3.y()}),
                         std::max({p0.y(), c1.y(), c2.y(), p3.y()}), rows);
    };
    const std::function<bool(const QPointF&, const QPointF&, const QPointF&, const QPointF&)> skip = clear;
    const auto curve = [&](const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3)
    {
        if (clear(p0, c1, c2, p3))
            return;
        flat.clear();
        FlattenBezier(p0, c1, c2, p3, 0.5, flat, skip);
        for (qsizetype k = 1; k < flat.size(); ++k)
            line(flat[k - 1], flat[k]);
    };
    if (!WalkOutline(shape, colour, line, curve) || lines.empty())
        return;
    if (!pen.set || pen.colour != colour)
    {
        painter.setPen(QPen(colour, 0));
        pen.colour = colour;
        pen.set = true;
    }
    painter.drawLines(lines.data(), int(lines.size()));
}

std::vector<double> ShapeRenderer::RowWeights() const
{
    // Points along each outline stand for its lines: a cubic's at sixteen
    // steps, a line's at its middle; every row weighs one at least.
    const size_t blocks = std::max<size_t>(1, ThreadFanOut::SharedThreads() * 2);
    std::vector<std::vector<double>> parts(blocks);
    ThreadFanOut::RunParts(shapes.isEmpty() ? 0 : blocks,
                           [&](size_t block)
                           {
                               std::vector<double>& weights = parts[block];
                               weights.assign(size_t(height), 0.0);
                               const auto take = [&weights, this](const QPointF& p)
                               {
                                   if (std::isfinite(p.y()) && p.y() >= 0.0 && p.y() < double(height))
                                       weights[size_t(p.y())] += 1.0;
                               };
                               const auto line = [&take](const QPointF& a, const QPointF& b)
                               { take((a + b) * 0.5); };
                               const auto curve = [&take](const QPointF& p0, const QPointF& c1,
                                                          const QPointF& c2, const QPointF& p3)
                               {
                                   for (int k = 0; k < 16; ++k)
                                   {
                                       const double t = (double(k) + 0.5) / 16.0;
                                       const double u = 1.0 - t;
                                       take(p0 * (u * u * u) + c1 * (3.0 * u * u * t) +
                                            c2 * (3.0 * u * t * t) + p3 * (t * t * t));
                                   }
                               };
                               const qsizetype begin = shapes.size() * qsizetype(block) / qsizetype(blocks);
                               const qsizetype end = shapes.size() * qsizetype(block + 1) / qsizetype(blocks);
                               for (qsizetype i = begin; i < end; ++i)
                                   if (Shape* top = shapes[i])
                                       VisitDrawn(top,
                                                  [&](Shape* leaf)
                                                  {
                                                      QColor colour;
                                                      WalkOutline(leaf, colour, line, curve);
                                                  });
                           });
    std::vector<double> weights(size_t(height), 1.0);
    for (const std::vector<double>& part : parts)
        for (size_t r = 0; r < part.size(); ++r)
            weights[r] += part[r];
    return weights;
}

bool ShapeRenderer::HiddenHere(const Shape* shape) const
{
    return hiddenLayers ? shape->layer && hiddenLayers->contains(shape->layer) : shape->IsHidden();
}

void ShapeRenderer::DrawOutline(QPainter& painter, Shape* shape)
{
    std::vector<QLineF> lines;
    QList<QPointF> flat;
    QColor colour;
    if (shape->IsHidden() || !WalkOutline(shape, colour, OutlineLines(lines), OutlineCurves(lines, flat)))
        return;
    painter.setPen(QPen(colour, 0));
    // One call for all: each line is drawn as it would be alone.
    painter.drawLines(lines.data(), int(lines.size()));
}

// --- the project's thumbnail ---

namespace
{
// What a thumbnail draws: the project's top-level shapes.
QList<Shape*> ThumbnailShapes(const Project& project)
{
    QList<Shape*> list;
    for (Shape* shape : MinListRange<Shape>(project.shapes))
        list.append(shape);
    return list;
}

// The drawn image as the project's thumbnail.
void KeepThumbnail(Project& project, const QImage& image)
{
    QBuffer buffer(&project.thumbnail);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
}

constexpr int kThumbnailSize = 256;
} // namespace

void RenderProjectThumbnail(Project& project, const std::function<void()>& pause, int sliceMs)
{
    project.thumbnail.clear();
    ShapeRenderer renderer;
    renderer.SetSize(kThumbnailSize, kThumbnailSize);
    renderer.SetShapes(ThumbnailShapes(project));
    renderer.RenderShapes(true, true, pause, sliceMs);
    KeepThumbnail(project, renderer.image);
}

void PrepareProjectThumbnailInBands(Project& project,
                                    const std::function<void(const std::function<void()>&)>& onWindow)
{
    const bool anyOnWindow = AnyDrawnOnWindow(MinListRange<Shape>(project.shapes));
    const auto build = [&project]
    {
        for (Shape* top : MinListRange<Shape>(project.shapes))
        {
            top->GetBounds();
            VisitDrawn(top, [](Shape* leaf) { leaf->GetPath(); });
        }
    };
    if (anyOnWindow && onWindow)
        onWindow(build);
    else
        build();
}

void RenderProjectThumbnailInBands(Project& project,
                                   const std::function<void(const std::function<void()>&)>& onWindow)
{
    project.thumbnail.clear();
    const QList<Shape*> list = ThumbnailShapes(project);
    ShapeRenderer renderer;
    renderer.SetSize(kThumbnailSize, kThumbnailSize);
    renderer.hiddenLayers = &project.hiddenLayers;
    // The bounds build the outlines of texts and the like too, which only
    // the window's thread may do (the writer has it build them meanwhile):
    // with any such shape all is done there.
    const bool anyOnWindow = AnyDrawnOnWindow(list);
    if (anyOnWindow && onWindow)
        onWindow(
            [&]
            {
                renderer.SetShapes(list);
                renderer.RenderShapesInBands(true, true, nullptr);
            });
    else
    {
        renderer.SetShapes(list);
        renderer.RenderShapesInBands(true, true, onWindow);
    }
    KeepThumbnail(project, renderer.image);
}
