/*
 * Works out, from layer settings and resume options, whether an output item is written, from which
 * primitive, with what power and delays, and where its wobble circles go. GalvoWritableItem comes
 * first: it confirms the layer and sub-layer that the flag and timing functions take by reference.
 */
#include "laser/galvo/GalvoJobItems.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathWalker.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/settings/CutSetting.h"
#include "laser/galvo/GalvoSettings.h"

#include <QDebug>

#include <cmath>
#include <numbers>

GalvoTiming GalvoTimingOf(const CutSubLayer& sub, const GalvoSettings& s)
{
    GalvoTiming t;
    // The switch covers the whole set: an overriding sub-layer supplies all eight values, with no
    // mixing with the device defaults.
    if (sub.OverrideGalvoTimings)
    {
        t.laserOn = sub.LaserOn_TC;
        t.laserOff = sub.LaserOff_TC;
        t.end = sub.End_TC;
        t.polygon = sub.Polygon_TC;
        t.jumpSpeed = sub.JumpSpeed;
        t.minJumpDelay = sub.MinJumpDelay;
        t.maxJumpDelay = sub.MaxJumpDelay;
        t.jumpLimit = sub.JumpDistLimit;
    }
    else
    {
        t.laserOn = s.laserOnDelay;
        t.laserOff = s.laserOffDelay;
        t.end = s.endDelay;
        t.polygon = s.polygonDelay;
        t.jumpSpeed = s.defaultJumpSpeed;
        t.minJumpDelay = s.minJumpDelay;
        t.maxJumpDelay = s.maxJumpDelay;
        t.jumpLimit = s.maxJumpDistance;
    }
    return t;
}

double GalvoPowerOf(const CutSubLayer& sub, double factor)
{
    // With minPower 20 and maxPower 80, a factor of 0.5 gives 50.
    return qBound(0.0, (double(sub.maxPower) - sub.minPower) * factor + sub.minPower, 100.0);
}

GalvoItemFlags GalvoItemFlagsOf(const PathShape& path, const CutSetting& layer)
{
    GalvoItemFlags f;
    if (path.VertexCount() > 0)
        f.firstFactor = path.Vertex(0).outX;
    for (qsizetype v = 1; v < path.VertexCount() && !f.varying; ++v)
        f.varying = path.Vertex(v).outX != f.firstFactor;
    f.grayscaleLayer = layer.IsImage() && layer.ditherMode == DitherMode_Grayscale;
    if (layer.SubLayerCount() > 0)
    {
        const CutSubLayer& own = layer.SubLayersConst().first();
        f.imageDots = own.type == CutType_Image && layer.ditherMode == DitherMode_DotMode;
        f.dots = (own.dotMode && layer.HasLine()) || f.imageDots;
    }
    return f;
}

bool GalvoResumeSkipsItem(const JobOptions& options, qsizetype item)
{
    return options.runFromHere && item < options.runFromItem;
}

PathShape* GalvoWritableItem(const QList<Shape*>& items, qsizetype item, const JobOptions& options)
{
    if (GalvoResumeSkipsItem(options, item))
        return nullptr;
    Shape* shape = items[item];
    if (!shape || shape->GetType() != ShapeType_Path)
    {
        qDebug() << "hit a non-path shape during output";
        return nullptr;
    }
    auto* path = static_cast<PathShape*>(shape);
    const CutSetting* layer = path->layer;
    if (path->PrimCount() == 0 || path->VertexCount() == 0 || !layer || layer->SubLayerCount() == 0)
        return nullptr;
    return path;
}

qint32 GalvoResumeStart(const JobOptions& options, qsizetype item, qint32 pass)
{
    // Resuming at item 4, pass 1, primitive 7 gives -1 for pass 0, 7 for pass 1 and 0 for pass 2.
    // Earlier items also get 0 here, so GalvoResumeSkipsItem has to rule them out.
    if (!options.runFromHere || item != options.runFromItem)
        return 0;
    if (pass < options.runFromPass)
        return -1;
    return pass == options.runFromPass ? qMax(0, options.runFromPrimitive) : 0;
}

qint64 WobbleCirclePoints(double radius)
{
    qint64 n = 4;
    // A radius of 0.5 needs 10 points by the chord formula, which the last line turns into 12. At
    // 0.025 or below the formula is skipped, since the acos argument would fall to 0 and, for tiny
    // radii, past -1; the result is then 8.
    if (radius > 0.025)
    {
        const double exact = std::ceil(2.0 * std::numbers::pi / (2.0 * std::acos((radius - 0.025) / radius)));
        // For huge radii acos tends to 0 and the quotient to infinity, so it is bounded before the
        // integer cast.
        n = qMax<qint64>(4, qint64(qBound(4.0, exact, 100000.0)));
    }
    return (n / 4) * 4 + 4;
}

void ForEachWobblePoint(PathShape& path, const CutSubLayer& sub,
                        const std::function<void(const Point2& point, bool mark)>& visit)
{
    const double r = sub.wobbleSize / 2.0;
    const qint64 n = WobbleCirclePoints(r);
    const double step = 2.0 * std::numbers::pi / double(n);
    const float advance = qMax(sub.wobbleStep, 1e-6f);
    PathWalker walker;
    walker.Start(&path);
    do
    {
        const Point2 c = walker.GetPosition();
        // Read once per circle: within a contour the move to the next circle is marked too, not
        // jumped.
        const bool contourStart = walker.newContour;
        // Running to n inclusive repeats the first point, which closes the circle.
        for (qint64 i = 0; i <= n; ++i)
        {
            const double a = double(i) * step;
            visit(Point2(float(c.x + r * std::sin(a)), float(c.y + r * std::cos(a))),
                  !(i == 0 && contourStart));
        }
    } while (walker.Advance(advance));
}
