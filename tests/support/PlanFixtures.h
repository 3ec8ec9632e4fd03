#pragma once

// Design layers, drivers and shapes for the cut planner tests.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ProjectOptions.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/PathFixtures.h"

#include <QColor>
#include <QList>

#include <cmath>
#include <memory>
#include <numbers>

// A design layer with one sub-layer per listed type; its record carries the
// priority as index and a name like "C03".
inline std::unique_ptr<CutSetting> MakeLayer(qint32 priority, const QList<CutType>& types = {CutType_Line})
{
    auto layer = std::make_unique<CutSetting>();
    layer->priority = priority;
    layer->name = QStringLiteral("C%1").arg(priority, 2, 10, QLatin1Char('0'));
    layer->layer->index = priority;
    layer->layer->color = QColor(Qt::red);
    layer->layer->name = layer->name;
    QList<CutSubLayer>& subs = layer->SubLayers();
    subs.clear();
    for (CutType type : types)
    {
        CutSubLayer sub;
        sub.type = type;
        subs.append(sub);
    }
    return layer;
}

// A path of lines through `points` whose vertices carry the power factor
// `factor` in their handles, as the planner's output paths do.
inline PathShape* MakePowerPolyline(const QList<Point2>& points, float factor, CutSetting* layer = nullptr,
                                    bool closed = false)
{
    auto* path = new PathShape;
    path->layer = layer;
    for (const Point2& p : points)
        path->verts.Append(PathVertex(p, Point2(factor, 0), Point2(factor, 0)));
    for (qint32 i = 1; i < qint32(points.size()); ++i)
        path->prims.Append(PathPrim(PrimType_Line, i - 1, i));
    if (closed && points.size() > 1)
        path->prims.Append(PathPrim(PrimType_Line, qint32(points.size()) - 1, 0));
    return path;
}

// A regular polygon of lines, counter-clockwise from angle 0.
inline PathShape* MakePolygon(const Point2& centre, float radius, int sides, CutSetting* layer = nullptr)
{
    QList<Point2> points;
    for (int i = 0; i < sides; ++i)
    {
        const double a = 2.0 * std::numbers::pi * i / sides;
        points.append(centre + Point2(float(radius * std::cos(a)), float(radius * std::sin(a))));
    }
    return MakePolyline(points, true, layer);
}

// The program's default optimisation settings: by layer, then priority;
// inner shapes first, reduce travel, choose the best direction.
inline void UseDefaultOptimisation(UIPrefsRecord& o)
{
    o = UIPrefsRecord();
    o.Optimize_ByLayer = 0;
    o.Optimize_ByGroup = -1;
    o.Optimize_ByPriority = 1;
    o.Optimize_InnerToOuter = true;
    o.Optimize_ReduceTravel = true;
    o.Optimize_AllowReverse = true;
}

// "No Machine" answering as a galvo marker.
class GalvoDummy : public Protocol_Dummy
{
public:
    bool IsGalvo() override { return true; }
};

// The points a path passes: the start of its first primitive, then the end
// of each primitive.
inline QList<Point2> WalkPath(const PathShape* path)
{
    QList<Point2> points;
    if (path->PrimCount() == 0)
        return points;
    points.append(path->Vertex(path->Prim(0).start).Pos());
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
        points.append(path->Vertex(path->Prim(i).end).Pos());
    return points;
}

// The form of an output path: the power factor in the x of both handles of
// every vertex, their y 0.
inline PathShape* WithPowerHandles(PathShape* path, float power = 1.0f)
{
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
    {
        PathVertex& v = path->verts[i];
        v.SetOutHandle(Point2(power, 0.0f));
        v.SetInHandle(Point2(power, 0.0f));
    }
    return path;
}

// A 64-bit FNV-1a digest of a plan as a driver reads it: per entry in order
// its type, layer priority and sub-layer, start vertex, output flags and
// power scale, then every vertex field and every primitive of a path.
inline quint64 PlanDigest(const QList<Shape*>& output)
{
    quint64 h = 0xcbf29ce484222325ull;
    auto mix = [&h](const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
        {
            h ^= bytes[i];
            h *= 0x100000001b3ull;
        }
    };
    auto mixValue = [&mix](auto value) { mix(&value, sizeof value); };
    for (const Shape* entry : output)
    {
        if (!entry)
        {
            mixValue(qint32(-1));
            continue;
        }
        mixValue(qint32(entry->GetType()));
        mixValue(entry->layer ? entry->layer->priority : -1);
        mixValue(entry->layer ? entry->layer->subLayerIndex : -1);
        mixValue(entry->powerScale);
        if (entry->GetType() != ShapeType_Path)
            continue;
        const auto* path = static_cast<const PathShape*>(entry);
        mixValue(path->startVertex);
        mixValue(path->outputFlags);
        mixValue(path->direction);
        mixValue(qint64(path->VertexCount()));
        for (qsizetype i = 0; i < path->VertexCount(); ++i)
        {
            const PathVertex& v = path->Vertex(i);
            for (float f : {v.x, v.y, v.outX, v.outY, v.inX, v.inY})
                mixValue(f);
            mixValue(quint8(v.smooth));
        }
        mixValue(qint64(path->PrimCount()));
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            const PathPrim& p = path->Prim(i);
            mixValue(p.type);
            mixValue(p.start);
            mixValue(p.end);
        }
    }
    return h;
}
