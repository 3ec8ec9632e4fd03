#include "laser/DspJobEncoding.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/settings/CutSetting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DspJob
{
qint32 RoundClamped(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::round(value);
    if (r >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (r <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(r);
}

qint32 TruncClamped(double value)
{
    if (std::isnan(value))
        return 0;
    return RoundClamped(std::trunc(value));
}

qint32 Microns(double mm)
{
    return RoundClamped(mm * 1000.0);
}

qint32 Power14(float percent)
{
    return std::clamp(RoundClamped(double(percent) * 163.83), 16, 16383);
}

qint32 Fraction14(float fraction)
{
    return std::clamp(RoundClamped(double(fraction) * 16383.0), 0, 16383);
}

qint32 Box35(float mm)
{
    return qint32(std::clamp<qint64>(qint64(RoundClamped(double(mm) * 100.0)) * 10,
                                     std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

float NormaliseAngle(float a)
{
    if (a > 180.0f)
        a -= 360.0f;
    if (a <= -180.0f)
        a += 360.0f;
    return a;
}

const CutSubLayer* FirstSubLayer(const CutSetting* setting)
{
    if (!setting || setting->SubLayersConst().isEmpty())
        return nullptr;
    return &setting->SubLayersConst().first();
}

bool RunsAsLine(const CutSetting* setting)
{
    const CutSubLayer* sub = FirstSubLayer(setting);
    return setting && (setting->HasLine() || (sub && sub->type == CutType_OffsetFill));
}

namespace
{
bool Near(float a, float b)
{
    return std::fabs(a - b) < 0.00001f;
}

// 1 for the X axis, 2 for the Y axis, 0 for any other angle.
int ScanAxis(float degrees)
{
    const float a = NormaliseAngle(degrees);
    if (Near(a, 0.0f) || Near(a, 180.0f))
        return 1;
    if (Near(a, 90.0f) || Near(a, -90.0f))
        return 2;
    return 0;
}
} // namespace

quint8 SectionScanMode(const CutSetting* setting, float pathAngle)
{
    const CutSubLayer* sub = FirstSubLayer(setting);
    if (!sub || RunsAsLine(setting))
        return 0;
    switch (ScanAxis(pathAngle))
    {
    case 1:
        return sub->bidir ? 1 : 2;
    case 2:
        return sub->bidir ? 3 : 4;
    default:
        return 0;
    }
}

quint8 TableScanMode(const CutSetting* setting)
{
    const CutSubLayer* sub = FirstSubLayer(setting);
    if (!sub || RunsAsLine(setting))
        return 0;
    switch (ScanAxis(sub->angle))
    {
    case 1:
        return sub->bidir ? 2 : 1;
    case 2:
        return sub->bidir ? 4 : 3;
    default:
        return 0;
    }
}

float VertexPower(const PathShape* path, qint32 vertex)
{
    return path->Vertex(vertex).outX;
}

bool HasPowerProfile(const PathShape* path)
{
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
    {
        const float p = path->Vertex(i).outX;
        if (std::isnan(p) || p != 1.0f)
            return true;
    }
    return false;
}

bool HasAbsolutePower(const PathShape* path)
{
    return (path->outputFlags & PathShape::ScanPath) != 0;
}

PathPoints::PathPoints(const PathShape* path) : m_path(path), m_world(path->GetWorldTransform())
{
    m_identity = m_world.IsIdentity();
}

Point2 PathPoints::At(qint32 vertex) const
{
    const Point2 p = m_path->Vertex(vertex).Pos();
    return m_identity ? p : m_world.Map(p);
}

bool SkipForResume(const JobOptions& options, qsizetype index)
{
    return options.runFromHere && index < options.runFromItem;
}

qint32 ResumePass(const JobOptions& options, qsizetype index)
{
    return (options.runFromHere && index == options.runFromItem) ? std::max(options.runFromPass, 0) : 0;
}

qint32 ResumePrimitive(const JobOptions& options, qsizetype index, qint32 pass)
{
    if (options.runFromHere && index == options.runFromItem && pass == options.runFromPass)
        return std::max(options.runFromPrimitive, 0);
    return 0;
}

void WalkOvercut(const PathShape* path, const PathPoints& points, double lengthUm, qint32 lastEnd,
                 const std::function<void(qint32, qint32)>& moveTo, const std::function<void(const Point2&)>& cutTo)
{
    const qsizetype n = path->PrimCount();
    double remaining = lengthUm;
    qint32 previousEnd = lastEnd;
    double roundLength = 0.0;
    bool firstRound = true;
    for (qsizetype k = 0; n > 0 && remaining > 0.0; k = (k + 1) % n)
    {
        if (k == 0)
        {
            // A round without any length would never use the overcut up.
            if (!firstRound && roundLength == 0.0)
                break;
            firstRound = false;
            roundLength = 0.0;
        }
        const PathPrim& prim = path->Prim(k);
        if (prim.start != previousEnd || k == 0)
            moveTo(prim.start, qint32(k));
        const Point2 a = points.At(prim.start);
        const Point2 b = points.At(prim.end);
        const double length = std::hypot(double(b.x) - a.x, double(b.y) - a.y) * 1000.0;
        roundLength += length;
        previousEnd = prim.end;
        if (length > remaining)
        {
            const double t = remaining / length;
            cutTo(Point2(float(a.x + (b.x - a.x) * t), float(a.y + (b.y - a.y) * t)));
            return;
        }
        cutTo(b);
        remaining -= length;
    }
}
} // namespace DspJob
