#include "laser/dsp/DspJobEncoding.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace DspJob
{
void Val35(QByteArray& out, qint64 value)
{
    PackValue35(qint32(value), out);
}

void Wide35(QByteArray& out, qint64 value)
{
    PackValue35Wide(qint32(value), out);
}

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

bool XorJobSection::Opens(const PathShape* path, bool& closePrevious)
{
    const CutSetting* layer = path->layer;
    const bool absolute = HasAbsolutePower(path);
    if (open && layer == setting && layer->subLayerIndex == 0 && path->scanAngle == scanAngle &&
        absolute == absolutePower)
        return false;
    closePrevious = open;
    open = true;
    setting = layer;
    scanAngle = path->scanAngle;
    absolutePower = absolute;
    return true;
}

PathShape* OutputPathAt(CutBuilder& plan, qsizetype index, const JobOptions& options)
{
    if (SkipForResume(options, index))
        return nullptr;
    Shape* shape = plan.output[index];
    if (!shape || shape->GetType() != ShapeType_Path)
    {
        qDebug() << "hit a non-path shape during output";
        return nullptr;
    }
    auto* path = static_cast<PathShape*>(shape);
    if (path->PrimCount() == 0 || path->VertexCount() == 0 || !FirstSubLayer(path->layer))
        return nullptr;
    return path;
}

void WalkXorBody(
    CutBuilder& plan, const JobOptions& options,
    const std::function<void(PathShape* path, const CutSubLayer& sub, const XorBodyStep& step)>& write)
{
    XorJobSection section;
    for (qsizetype i = 0; i < plan.output.size(); ++i)
    {
        PathShape* path = OutputPathAt(plan, i, options);
        if (!path)
            continue;
        XorBodyStep step;
        step.index = i;
        step.absolute = HasAbsolutePower(path);
        step.opensSection = section.Opens(path, step.closesPrevious);
        step.profile = HasPowerProfile(path);
        const PathPoints points(path);
        step.points = &points;
        write(path, *FirstSubLayer(path->layer), step);
    }
}

BoundsMicrons OutputBoundsMicrons(CutBuilder& plan, qint32 originX, qint32 originY)
{
    Rect2 b;
    plan.GetOutputBounds(b);
    BoundsMicrons m;
    m.x0 = Microns(double(b.x)) - originX;
    m.y0 = Microns(double(b.y)) - originY;
    m.w = Microns(b.width);
    m.h = Microns(b.height);
    m.x1 = m.x0 + m.w;
    m.y1 = m.y0 + m.h;
    return m;
}

Segment WriteXorSegment(bool cut, qint32 x, qint32 y, qint32& lastX, qint32& lastY, bool wide,
                        QByteArray& out)
{
    const qint64 dx = qint64(x) - lastX;
    const qint64 dy = qint64(y) - lastY;
    if (dx == 0 && dy == 0)
        return Segment::None;
    lastX = x;
    lastY = y;
    if (cut && std::llabs(dx) < 8000 && std::llabs(dy) < 8000)
    {
        if (dx != 0 && dy != 0)
        {
            out.append(char(0xA1));
            PackValue14(qint32(dx), out);
            PackValue14(qint32(dy), out);
        }
        else if (dy == 0)
        {
            out.append(char(0xA2));
            PackValue14(qint32(dx), out);
        }
        else
        {
            out.append(char(0xA3));
            PackValue14(qint32(dy), out);
        }
        return Segment::Relative;
    }
    out.append(char(cut ? 0xA0 : 0x80));
    for (qint32 v : {x, y})
    {
        if (wide)
            PackValue35Wide(v, out);
        else
            PackValue35(v, out);
    }
    return Segment::Absolute;
}

qint32 WalkXorPasses(const PathShape* path, const PathPoints& points, const JobOptions& options, qsizetype index,
                     qint32 passes, const std::function<void(const Point2&, qint32)>& moveTo,
                     const std::function<void(const Point2&, const Point2&, qint32)>& cutTo, Point2& lastPoint)
{
    qint32 previousEnd = -1;
    for (qint32 pass = ResumePass(options, index); pass < passes; ++pass)
    {
        for (qint32 k = ResumePrimitive(options, index, pass); k < path->PrimCount(); ++k)
        {
            const PathPrim& prim = path->Prim(k);
            const Point2 start = points.At(prim.start);
            const Point2 end = points.At(prim.end);
            if (previousEnd < 0 || start != lastPoint)
                moveTo(start, prim.end);
            cutTo(start, end, prim.end);
            previousEnd = prim.end;
            lastPoint = end;
        }
    }
    return previousEnd;
}

void XorJobState::SetOrigin(const JobOptions& options, const DeviceRecord* device)
{
    Point2 origin(options.originX, options.originY);
    if (device && device->enableProcessOffset)
        origin = origin - Point2(device->processOffsetX, device->processOffsetY);
    originX = Microns(origin.x);
    originY = Microns(origin.y);
}

Segment XorJobState::WriteSegment(bool cut, const Point2& point, bool wide, QByteArray& out)
{
    const qint32 x = qint32(qint64(Microns(point.x)) - originX);
    const qint32 y = qint32(qint64(Microns(point.y)) - originY);
    return WriteXorSegment(cut, x, y, lastX, lastY, wide, out);
}

void WalkOvercut(const PathShape* path, const PathPoints& points, double lengthUm, qint32 lastEnd,
                 const std::function<void(qint32, qint32)>& moveTo,
                 const std::function<void(const Point2&)>& cutTo)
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
