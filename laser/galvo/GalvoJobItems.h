#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QList>
#include <QtGlobal>

#include <functional>

class CutSetting;
class PathShape;
class Shape;
struct CutSubLayer;
struct GalvoSettings;
struct JobOptions;

// Pieces of job writing that both galvo drivers share.

// The delays and jump settings of a layer: its own when it overrides the
// device's galvo timings, else the device defaults.
struct GalvoTiming
{
    qint32 laserOn = 0;
    qint32 laserOff = 0;
    qint32 end = 0;
    qint32 polygon = 0;
    double jumpSpeed = 0.0;
    double minJumpDelay = 0.0;
    double maxJumpDelay = 0.0;
    double jumpLimit = 0.0;
};
GalvoTiming GalvoTimingOf(const CutSubLayer& sub, const GalvoSettings& s);

// Percent for a vertex power fraction: minPower .. maxPower, held to 0 .. 100.
double GalvoPowerOf(const CutSubLayer& sub, double factor);

// How one output item is written, worked out for every item.
struct GalvoItemFlags
{
    float firstFactor = 0.0f;    // the power fraction of the first vertex
    bool varying = false;        // some vertex carries another fraction
    bool grayscaleLayer = false; // an image layer in grayscale mode
    bool imageDots = false;      // an image layer in dot mode
    bool dots = false;           // image dots, or a line layer in dot mode
};
GalvoItemFlags GalvoItemFlagsOf(const PathShape& path, const CutSetting& layer);

// Resume point: whether item `item` is left out, and where pass `pass` of it
// starts (-1 when the pass is left out).
bool GalvoResumeSkipsItem(const JobOptions& options, qsizetype item);
// Item `item` of the plan's output when it is written: not left out by the
// resume point, a path with primitives and vertices on a layer with a
// sub-layer; else null (a shape that is not a path is logged).
PathShape* GalvoWritableItem(const QList<Shape*>& items, qsizetype item, const JobOptions& options);
qint32 GalvoResumeStart(const JobOptions& options, qsizetype item, qint32 pass);

// Points of the circles a wobbled item is marked with: one closed circle of
// "wobbleSize" at every "wobbleStep" along the outline (at least 1e-6 mm, so
// a step of 0 still ends). `visit` gets each point and whether it is marked
// (the first point of a contour is a jump).
void ForEachWobblePoint(PathShape& path, const CutSubLayer& sub,
                        const std::function<void(const Point2& point, bool mark)>& visit);
// Points per circle for a radius: a multiple of 4 above the count that keeps
// the chord within 0.025 mm of the circle.
qint64 WobbleCirclePoints(double radius);
