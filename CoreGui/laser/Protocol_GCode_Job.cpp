#include "CoreGui/laser/Protocol_GCode.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/GCodeNumber.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/raster/ShapeRenderer.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QBuffer>
#include <QDebug>
#include <QGuiApplication>

#include <cmath>

namespace
{
constexpr auto kStartGCode = QLatin1StringView("StartGCode");
constexpr auto kEndGCode = QLatin1StringView("EndGCode");
constexpr qsizetype kReserve = 1048576;

const char* StartFromText(qint32 startFrom)
{
    switch (startFrom)
    {
    case 0:
        return "current position";
    case 1:
        return "user origin";
    case 2:
        return "absolute coords";
    default:
        return "origin type unset (error)";
    }
}

// The output shapes' bounds; an empty plan gives an empty rectangle.
Rect2 OutputBounds(const QList<Shape*>& output)
{
    Rect2 box;
    bool started = false;
    for (Shape* shape : output)
    {
        if (!shape)
            continue;
        const Rect2& b = shape->GetBounds();
        if (started)
            box.Unite(b);
        else
            box = b;
        started = true;
    }
    return box;
}

// The preview of the job as a PNG: one pixel per millimetre of the bed.
QByteArray Thumbnail(const QList<Shape*>& output, const DeviceRecord* device)
{
    if (!device)
        return QByteArray();
    const int w = int(device->width);
    const int h = int(device->height);
    if (w <= 0 || h <= 0)
        return QByteArray();
    ShapeRenderer renderer;
    renderer.SetSize(w, h);
    renderer.SetShapes(output);
    renderer.RenderShapes(true, true);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    renderer.image.save(&buffer, "PNG");
    return png;
}

// Positions of one output path in world millimetres.
class PathPoints
{
public:
    explicit PathPoints(PathShape& path) : m_path(path), m_world(path.GetWorldTransform())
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
} // namespace

void Protocol_GCode::SetRotaryFromOptions(const JobOptions& options)
{
    GCodeMotionState& m = motion;
    if (options.rotaryEnabled)
    {
        m.rotaryOn = true;
        const qint32 index = options.rotaryAxis;
        m.rotaryAxis = index >= 0 && index < axisLetters.size() ? axisLetters.at(index) : 'Y';
        m.rotaryCircumference = options.rotaryDiameter * 3.1415927f;
        // A diameter of 0 has no circumference to wrap onto.
        m.rotaryScale = m.rotaryCircumference > 0.0f ? options.rotarySteps / m.rotaryCircumference : 1.0f;
    }
    else
    {
        m.rotaryOn = false;
        m.rotaryAxis = 'Y';
        m.rotaryScale = 1.0f;
    }
}

bool Protocol_GCode::GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out,
                                  bool /*forFile*/)
{
    GCodeMotionState& m = motion;
    if (clustering && thread)
        maxCluster = thread->clusterSize;
    out.reserve(out.size() + kReserve);
    qsizetype countAt = -1;

    SetRotaryFromOptions(options);

    m.jobOrigin = Point2(options.originX, options.originY);
    if (device && device->enableProcessOffset)
        m.jobOrigin = m.jobOrigin - Point2(device->processOffsetX, device->processOffsetY);

    m.jobBounds = OutputBounds(plan.output);
    if (options.startFrom == 0)
    {
        m.jobBounds.x -= m.jobOrigin.x;
        m.jobBounds.y -= m.jobOrigin.y;
    }
    const Rect2& b = m.jobBounds;

    if (snapMakerPower)
    {
        out.append(";Header Start\n;header_type: laser\n;file_total_lines:");
        countAt = out.size();
        out.append("\n;max_x(mm): ");
        GCodeNumber(*this, double(b.x) + b.width, 2, out);
        out.append("\n;max_y(mm): ");
        GCodeNumber(*this, double(b.y) + b.height, 2, out);
        out.append("\n;max_z(mm): 0\n;min_x(mm): ");
        GCodeNumber(*this, b.x, 2, out);
        out.append("\n;min_y(mm): ");
        GCodeNumber(*this, b.y, 2, out);
        out.append("\n;min_z(mm): 0\n");
        const QByteArray png = Thumbnail(plan.output, device);
        if (!png.isEmpty())
        {
            out.append(";thumbnail: data:image/png;base64,");
            out.append(png.toBase64());
            out.append('\n');
        }
        out.append(";Header End\n");
    }

    out.append("; ");
    out.append(QGuiApplication::applicationDisplayName().toUtf8());
    out.append("\n; ");
    out.append(GetName().toUtf8());
    out.append(" device profile, ");
    out.append(StartFromText(options.startFrom));
    out.append("\n; Bounds: X");
    GCodeNumber(*this, b.x, 2, out);
    out.append(" Y");
    GCodeNumber(*this, b.y, 2, out);
    out.append(" to X");
    GCodeNumber(*this, double(b.x) + b.width, 2, out);
    out.append(" Y");
    GCodeNumber(*this, double(b.y) + b.height, 2, out);
    out.append('\n');

    QString script;
    if (device && device->GetSettingString(kStartGCode, script) && !script.isEmpty())
    {
        out.append("\n;USER START SCRIPT\n");
        out.append(script.toUtf8());
        out.append("\n;USER START SCRIPT\n\n");
    }
    if (GetName() == QLatin1StringView("iLaser"))
    {
        out.append("M101 P");
        countAt = out.size();
        out.append('\n');
    }

    WriteJobHeader(options.startFrom, out);
    WriteJobBody(plan, options, out);
    WriteJobFooter(options.startFrom, out);

    script.clear();
    if (device && device->GetSettingString(kEndGCode, script) && !script.isEmpty())
    {
        out.append("\n;USER END SCRIPT\n");
        out.append(script.toUtf8());
        out.append("\n;USER END SCRIPT\n");
    }
    if (EndsWithM2())
        out.append("M2\n");

    if (countAt >= 0)
        out.insert(countAt, QByteArray::number(out.count('\n')));
    return true;
}

void Protocol_GCode::WriteDelay(float milliseconds, bool pierce, float piercePower, QByteArray& out)
{
    GCodeMotionState& m = motion;
    if (milliseconds <= 0.0f)
        return;
    if (pierce && SupportsCutThrough())
    {
        EmitFire(piercePower, milliseconds, out);
        return;
    }
    if (m.moveMode == 1)
    {
        if (powerMode == 0)
            out.append(ToolCommand(false, true));
        out.append("G0\n");
        m.moveMode = 0;
    }
    WriteDwell(milliseconds, out);
}

void Protocol_GCode::WriteJobBody(CutBuilder& plan, const JobOptions& options, QByteArray& out)
{
    GCodeMotionState& m = motion;
    BeginJobBody();
    const Units& units = GetAppGlobals().units;
    const bool clustered = clustering && SupportsClustering();
    const QList<Shape*>& entries = plan.output;

    const CutSetting* commentedLayer = nullptr;
    const CutSetting* passLayer = nullptr;
    qint32 passIndex = -1;
    PowerCluster cluster;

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
            out.append("; ");
            out.append(layer->GetTypeName().toUtf8());
            out.append(" @ ");
            GCodeNumber(*this, double(sub.speed) * units.speedFactor, m.coordDecimals, out);
            out.append(' ');
            out.append(units.speedName.toUtf8());
            out.append(", ");
            GCodeNumber(*this, sub.maxPower, 1, out);
            out.append("% power\n");
            out.append(AirAssistCommand(sub.runBlower, layer));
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
        const PathPoints points(*path);
        auto power = [&](qint32 v) { return minPower + range * scale * points.Weight(v); };

        EmitCut(0, points.At(path->Prim(0).start), out, false, 0.0f, true);

        if (powerMode == 1)
        {
            const bool wasConstant = m.constantPowerActive;
            m.constantPowerActive = sub.forceConstantPower;
            if (m.constantPowerActive != wasConstant)
                out.append(ToolCommand(true, true));
        }
        if (GetName() == QLatin1StringView("Corvane Pro"))
        {
            m.constantPowerActive = sub.forceConstantPower;
            out.append(sub.forceConstantPower ? "M902S" : "M901S");
            out.append(QByteArray::number(double(sub.dccValue), 'g', 6));
            out.append('\n');
        }
        const bool zMoves = SupportsZ() && m.enableZ;
        if (zMoves)
            EmitZMove((options.zStart - sub.zOffset) * m.zSign, out);
        WriteDelay(startDelay, sub.enableCutThroughStart, sub.throughPower, out);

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
                out.append("; Layer ");
                out.append(layer->name.toUtf8());
                if (passes > 1)
                {
                    out.append(" Pass ");
                    out.append(QByteArray::number(p + 1));
                    out.append(" of ");
                    out.append(QByteArray::number(passes));
                }
                out.append('\n');
                passLayer = layer;
                passIndex = p;
            }
            if (zMoves)
                EmitZMove((options.zStart - sub.zOffset - float(p) * sub.zPerPass) * m.zSign, out);

            if (!raster)
            {
                walk(
                    [&](qint32 v, bool, bool)
                    {
                        m.cutPower = minPower;
                        EmitCut(0, points.At(v), out, false, 0.0f, false);
                    },
                    [&](qint32 v)
                    {
                        m.cutPower = power(v);
                        EmitCut(1, points.At(v), out, false, 0.0f, false);
                    });
                if (p == passes - 1 && sub.overcut > 0.0f && closed)
                    WriteOvercut(*path, sub.overcut, minPower, range * scale, out);
                continue;
            }

            if (!m.relativeMode)
                out.append("G91\n");
            const bool g0Overscan = useG0ForOverscan;
            const bool g0White = skipWhiteAtFullSpeed;
            if (!clustered || !layer->IsImage() || layer->usePen)
            {
                walk(
                    [&](qint32 v, bool single, bool previousSingle)
                    {
                        m.cutPower = minPower;
                        const bool rapid =
                            single || (g0Overscan && previousSingle) ? g0Overscan || g0White : g0White;
                        EmitRaster(false, points.At(v), out, rapid);
                    },
                    [&](qint32 v)
                    {
                        m.cutPower = power(v);
                        EmitRaster(true, points.At(v), out, false);
                    });
            }
            else
            {
                // The written position (world) where the pending cluster starts.
                auto here = [&]() {
                    return Point2(float(m.outputOrigin[0] + m.lastPos[0]),
                                  float(m.outputOrigin[1] + m.lastPos[1]));
                };
                Point2 clusterEnd = here();
                cluster.count = 0;
                auto flush = [&]()
                {
                    if (cluster.count > 0)
                        EmitRasterCluster(true, clusterEnd, cluster.count, cluster.values, out, false);
                    cluster.count = 0;
                    clusterEnd = here();
                };
                auto offer = [&](const Point2& to, float value)
                {
                    if (!AddClusterSegment(cluster, maxCluster, to, clusterEnd, value))
                    {
                        flush();
                        AddClusterSegment(cluster, maxCluster, to, clusterEnd, value);
                    }
                    clusterEnd = to;
                };
                walk(
                    [&](qint32 v, bool single, bool previousSingle)
                    {
                        if (single || (g0Overscan && previousSingle))
                        {
                            // Overscan points and dots break the cluster.
                            flush();
                            m.cutPower = minPower;
                            EmitRaster(false, points.At(v), out, g0Overscan);
                            clusterEnd = here();
                        }
                        else
                            offer(points.At(v), minPower);
                    },
                    [&](qint32 v) { offer(points.At(v), power(v)); });
                flush();
            }
            if (!m.relativeMode)
                out.append("G90\n");
        }

        WriteDelay(endDelay, sub.enableCutThroughEnd, sub.throughPower, out);

        if (powerMode == 0 || m.constantPowerActive)
        {
            m.cutPower = 0.0f;
            const Point2 at(float(m.outputOrigin[0] + m.lastPos[0]), float(m.outputOrigin[1] + m.lastPos[1]));
            EmitCut(1, at, out, false, 0.0f, false);
        }
        if (zMoves && (!optimizeZ || (e == entries.size() - 1 && !partnerDevice)))
            EmitZMove(m.zSign * options.zStart, out);
    }

    if (powerMode == 0)
        out.append(ToolCommand(false, true));
    out.append(AirAssistCommand(false, nullptr));
    m.constantPowerActive = false;
}

void Protocol_GCode::WriteOvercut(PathShape& path, float length, float minPower, float factor,
                                  QByteArray& out)
{
    const PathPoints points(path);
    auto power = [&](qint32 v) { return minPower + factor * points.Weight(v); };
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
        motion.cutPower = power(pr.end);
        if (piece >= remaining)
        {
            EmitCut(1, Point2::Lerp(a, b, float(remaining / piece)), out, false, 0.0f, false);
            break;
        }
        EmitCut(1, b, out, false, 0.0f, false);
        remaining -= piece;
    }
}
