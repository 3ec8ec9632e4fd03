#pragma once

// The walk of a job body that every G-code dialect shares: layers, entries,
// passes with their direction and resume point, overcuts and Z moves. The
// dialect words each step through a writer object:
//   LayerStart(layer, sub, out)            a layer not seen just before
//   EntryLines(sub, out)                   lines of the dialect after the
//                                          entry's forced rapid
//   ZMove(z, out), Delay(ms, pierce, power, out)
//   PassStart(layer, pass, passes, out)    a layer or pass not seen just before
//   Move(kind, point, out, force)          vector travel (0) or cut (1)
//   RasterPass(layer, walk, points, power, minPower, out)
//   EntryEnd(out), BodyEnd(out), and the flag `partner`.
// Only the job writers include this.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include <QByteArray>
#include <QDebug>

// Positions of one output path in world millimetres.
class GCodePathPoints
{
public:
    explicit GCodePathPoints(PathShape& path) : m_path(path), m_world(path.GetWorldTransform())
    {
        m_identity = m_world.IsIdentity();
    }
    Point2 At(qint32 v) const
    {
        const Point2 p = m_path.Vertex(v).Pos();
        return m_identity ? p : m_world.Map(p);
    }
    // The power weight of the segment ending at the vertex.
    float Weight(qint32 v) const { return m_path.Vertex(v).outX; }

private:
    PathShape& m_path;
    XForm m_world;
    bool m_identity = true;
};

struct Units;

// "; Cut @ 20 mm/s, 50.0% power": the comment that opens a layer.
void GCodeLayerComment(const Protocol_GCode_Base& driver, const CutSetting& layer, const CutSubLayer& sub,
                       const Units& units, QByteArray& out);
// "; Layer name" with " Pass 2 of 3" where the layer has more than one.
void GCodePassComment(const CutSetting& layer, qint32 pass, qint32 passes, QByteArray& out);
// The start-from mode as the job's comment names it.
const char* GCodeStartFromText(qint32 startFrom);
// Feed (mm/s, or degrees per second on the A axis) that keeps the surface
// speed of a rotary wrapped on A for a step of dx, dy mm.
float GCodeRotaryFeed(const GCodeMotionState& m, double dx, double dy);

// The rotary mapping of a job (or frame) from its options.
void SetJobRotary(Protocol_GCode_Base& driver, const JobOptions& options);
// The job geometry every dialect sets before its header: rotary mapping and
// job origin.
void SetJobGeometry(Protocol_GCode_Base& driver, const JobOptions& options);
// The motion state at the start of a body: nothing written yet, positions
// from the job origin, the device's Z settings.
void BeginBodyMotion(Protocol_GCode_Base& driver);

// Cutting on around a closed path for `length` mm after its last pass.
template <class Writer>
void WalkOvercut(Protocol_GCode_Base& driver, Writer& w, PathShape& path, float length, float minPower,
                 float factor, QByteArray& out)
{
    const GCodePathPoints points(path);
    const qsizetype n = path.PrimCount();
    double total = 0.0;
    for (qsizetype i = 0; i < n; ++i)
        total += double((points.At(path.Prim(i).end) - points.At(path.Prim(i).start)).Length());
    if (!(total > 0.0))
        return;
    double remaining = length;
    for (qsizetype k = 0; remaining > 0.0; ++k)
    {
        const PathPrim& pr = path.Prim(k % n);
        const Point2 a = points.At(pr.start);
        const Point2 b = points.At(pr.end);
        const double piece = double((b - a).Length());
        if (piece <= 0.0)
            continue;
        driver.motion.cutPower = minPower + factor * points.Weight(pr.end);
        if (piece >= remaining)
        {
            w.Move(1, Point2::Lerp(a, b, float(remaining / piece)), out);
            break;
        }
        w.Move(1, b, out);
        remaining -= piece;
    }
}

// The plain scan walk of a raster pass: travels at the layer's minimum power
// (rapid where overscan or white skipping allows it), burns at the point's
// power; `step` (burn, point, rapid) writes each.
template <class Walk, class Power, class Step>
void WalkPlainRaster(Protocol_GCode_Base& driver, Walk& walk, const GCodePathPoints& points, Power& power,
                     float minPower, Step&& step)
{
    GCodeMotionState& m = driver.motion;
    const bool g0Overscan = driver.useG0ForOverscan;
    const bool g0White = driver.skipWhiteAtFullSpeed;
    walk(
        [&](qint32 v, bool single, bool previousSingle)
        {
            m.cutPower = minPower;
            const bool rapid = single || (g0Overscan && previousSingle) ? g0Overscan || g0White : g0White;
            step(false, points.At(v), rapid);
        },
        [&](qint32 v)
        {
            m.cutPower = power(v);
            step(true, points.At(v), false);
        });
}

template <class Writer>
void WalkJobBody(Protocol_GCode_Base& driver, Writer& w, CutBuilder& plan, const JobOptions& options,
                 QByteArray& out)
{
    GCodeMotionState& m = driver.motion;
    const QList<Shape*>& entries = plan.output;
    const bool zMoves = driver.SupportsZ() && m.enableZ;

    const CutSetting* commentedLayer = nullptr;
    const CutSetting* passLayer = nullptr;
    qint32 passIndex = -1;

    for (qsizetype e = 0; e < entries.size(); ++e)
    {
        if (options.runFromHere && e < options.runFromItem)
            continue;
        Shape* shape = entries[e];
        CutSetting* layer = shape ? shape->layer : nullptr;
        if (!layer)
            continue;
        const CutSubLayer& sub = layer->SubLayersConst().constFirst();

        if (layer != commentedLayer)
        {
            w.LayerStart(*layer, sub, out);
            commentedLayer = layer;
        }
        m.cutSpeed = sub.speed;

        const float minPower =
            layer->IsImage() && layer->ditherMode == DitherMode_Grayscale ? sub.minPower : 0.0f;
        const float range = sub.maxPower - minPower;
        const float scale = shape->powerScale;
        const bool hasCut = layer->HasLine();
        const float startDelay = hasCut ? sub.startDelay : 0.0f;
        const float endDelay = hasCut ? sub.endDelay : 0.0f;

        if (shape->GetType() != ShapeType_Path)
        {
            qDebug() << "Hit a non-PathShape entry in the group??";
            continue;
        }
        auto* path = static_cast<PathShape*>(shape);
        if (path->PrimCount() == 0 || path->VertexCount() == 0)
            continue;
        const GCodePathPoints points(*path);
        auto power = [&](qint32 v) { return minPower + range * scale * points.Weight(v); };

        w.Move(0, points.At(path->Prim(0).start), out, true);
        if (driver.powerMode == 1)
        {
            // M3 instead of M4 where the layer asks for constant power.
            const bool wasConstant = m.constantPowerActive;
            m.constantPowerActive = sub.forceConstantPower;
            if (m.constantPowerActive != wasConstant)
                out.append(driver.ToolCommand(true, true));
        }
        w.EntryLines(sub, out);
        if (zMoves)
            w.ZMove((options.zStart - sub.zOffset) * m.zSign, out);
        w.Delay(startDelay, sub.enableCutThroughStart, sub.throughPower, out);

        const qint32 passes = sub.numPasses;
        const bool closed = path->IsClosedByPosition();
        const bool raster = layer->IsImage() || layer->HasScan();
        const qsizetype n = path->PrimCount();
        // Where the previous primitive ended, across the passes of the entry:
        // a pass that starts there needs no travel.
        qint32 previousEnd = -1;
        for (qint32 p = 0; p < passes; ++p)
        {
            qsizetype first = 0;
            if (options.runFromHere && e == options.runFromItem)
            {
                if (p < options.runFromPass)
                    continue;
                if (p == options.runFromPass)
                {
                    first = options.runFromPrimitive;
                    previousEnd = -1;
                }
            }
            const bool backwards = passes >= 2 && !closed && (p % 2) == 1;
            // The primitives of the pass in order: `travel` (start vertex, it
            // is a single point, the previous one was) where one does not
            // start where the previous ended, then `burn` (end vertex).
            auto walk = [&](auto&& travel, auto&& burn)
            {
                bool previousSingle = false;
                for (qsizetype i = first; i < n; ++i)
                {
                    const PathPrim& pr = path->Prim(backwards ? n - 1 - i : i);
                    const qint32 s = backwards ? pr.end : pr.start;
                    const qint32 t = backwards ? pr.start : pr.end;
                    const bool single = s == t;
                    if (s != previousEnd)
                        travel(s, single, previousSingle);
                    burn(t);
                    previousEnd = t;
                    previousSingle = single;
                }
            };

            if (layer != passLayer || p != passIndex)
            {
                w.PassStart(*layer, p, passes, out);
                passLayer = layer;
                passIndex = p;
            }
            if (zMoves)
                w.ZMove((options.zStart - sub.zOffset - float(p) * sub.zPerPass) * m.zSign, out);

            if (!raster)
            {
                walk(
                    [&](qint32 v, bool, bool)
                    {
                        m.cutPower = minPower;
                        w.Move(0, points.At(v), out);
                    },
                    [&](qint32 v)
                    {
                        m.cutPower = power(v);
                        w.Move(1, points.At(v), out);
                    });
                if (p == passes - 1 && sub.overcut > 0.0f && closed)
                    WalkOvercut(driver, w, *path, sub.overcut, minPower, range * scale, out);
                continue;
            }
            w.RasterPass(*layer, walk, points, power, minPower, out);
        }

        w.Delay(endDelay, sub.enableCutThroughEnd, sub.throughPower, out);
        w.EntryEnd(out);
        if (zMoves && (!driver.optimizeZ || (e == entries.size() - 1 && !w.partner)))
            w.ZMove(m.zSign * options.zStart, out);
    }
    w.BodyEnd(out);
}
