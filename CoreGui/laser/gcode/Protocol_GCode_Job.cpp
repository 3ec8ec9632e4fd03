/*
 * Writes a complete G-code job into one byte array: an identifying header with the bounds, the
 * user's start script, the machine header, body and footer, the end script and, for dialects that
 * need it, a closing M2. WalkJobBody drives the body and calls back into BodyWriter, which words
 * layers, moves, raster passes and delays through the protocol's own Emit and Write methods. They
 * share the protocol's motion state, which follows position, move mode and power as text is
 * written, so the order of the calls shapes the output.
 */
#include "CoreGui/laser/gcode/Protocol_GCode.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/gcode/GCodeJobWalk.h"
#include "CoreGui/laser/gcode/GCodeNumber.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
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
// Room for 1 MiB more is set aside up front, so that many small appends don't keep regrowing the
// buffer.
constexpr qsizetype kReserve = 1048576;

// The preview of the job as a PNG: one pixel per millimetre of the bed.
QByteArray Thumbnail(const QList<Shape*>& output, const DeviceRecord* device)
{
    if (!device)
        return QByteArray();
    // Sizes are cut to whole pixels: a bed 300.7 mm wide gives 300. An empty bed, like a missing
    // device, returns an empty array, and GenerateCuts then leaves the thumbnail line out.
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
} // namespace

void Protocol_GCode::SetRotaryFromOptions(const JobOptions& options)
{
    SetJobRotary(*this, options);
}

// Text is added behind whatever out already holds, and the result is true on every path.
bool Protocol_GCode::GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out,
                                  bool /*forFile*/)
{
    GCodeMotionState& m = motion;
    // The limit is taken afresh from the streaming thread for each job; without a thread
    // maxCluster keeps the value it had.
    if (clustering && thread)
        maxCluster = thread->clusterSize;
    out.reserve(out.size() + kReserve);
    qsizetype countAt = -1;

    SetJobGeometry(*this, options);

    plan.GetOutputBounds(m.jobBounds);
    // For startFrom 0 the bounds are reported relative to the job origin: with an origin at X 100,
    // an outline that begins at X 110 is listed as beginning at 10.
    if (options.startFrom == 0)
    {
        m.jobBounds.x -= m.jobOrigin.x;
        m.jobBounds.y -= m.jobOrigin.y;
    }
    const Rect2& b = m.jobBounds;

    if (snapMakerPower)
    {
        out.append(";Header Start\n;header_type: laser\n;file_total_lines:");
        // The header announces a line total that isn't known yet, so its place is marked here.
        // Later text is appended behind this offset, which therefore stays valid until the number
        // goes in.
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
    out.append(GCodeStartFromText(options.startFrom));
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
    // An unset or empty script leaves no marker lines behind.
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

    // Runs last so that the footer, end script and M2 are counted too. The digits contain no line
    // feed, so inserting them doesn't upset the total: text with 1200 line feeds gets 1200.
    if (countAt >= 0)
        out.insert(countAt, QByteArray::number(out.count('\n')));
    return true;
}

// A zero or negative time writes nothing. A pierce becomes a timed fire at piercePower where the
// dialect supports it; any other delay is a plain dwell, and a G1 state still in force is ended
// first.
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
        // Keeps the tracked mode equal to the G0 just written, so later moves don't assume that G1
        // is still in force.
        m.moveMode = 0;
    }
    WriteDwell(milliseconds, out);
}

// The fixed dialects' wording of the body walk.
struct Protocol_GCode::BodyWriter
{
    Protocol_GCode& d;
    const Units& units;
    const bool clustered;
    const bool partner;
    PowerCluster cluster;

    void LayerStart(CutSetting& layer, const CutSubLayer& sub, QByteArray& out)
    {
        GCodeLayerComment(d, layer, sub, units, out);
        out.append(d.AirAssistCommand(sub.runBlower, &layer));
    }

    void EntryLines(const CutSubLayer& sub, QByteArray& out)
    {
        // One profile, matched by name, gets a line here: a dccValue of 0.5 gives M902S0.5 with
        // forced constant power and M901S0.5 without. The flag is kept because EntryEnd tests it.
        if (d.GetName() == QLatin1StringView("Corvane Pro"))
        {
            d.motion.constantPowerActive = sub.forceConstantPower;
            out.append(sub.forceConstantPower ? "M902S" : "M901S");
            out.append(QByteArray::number(double(sub.dccValue), 'g', 6));
            out.append('\n');
        }
    }

    void ZMove(float z, QByteArray& out) { d.EmitZMove(z, out); }
    void Delay(float ms, bool pierce, float power, QByteArray& out) { d.WriteDelay(ms, pierce, power, out); }

    void PassStart(const CutSetting& layer, qint32 pass, qint32 passes, QByteArray& out)
    {
        GCodePassComment(layer, pass, passes, out);
    }

    void Move(qint32 kind, const Point2& p, QByteArray& out, bool force = false)
    {
        d.EmitCut(kind, p, out, false, 0.0f, force);
    }

    template <class Walk, class Power>
    void RasterPass(CutSetting& layer, Walk& walk, const GCodePathPoints& points, Power& power,
                    float minPower, QByteArray& out)
    {
        GCodeMotionState& m = d.motion;
        // Raster moves are written as distances, so an absolute job is switched to G91 for the
        // pass and back to G90 after it. relativeMode is left alone: it tells the mode of the job,
        // and the closing test relies on it.
        if (!m.relativeMode)
            out.append("G91\n");
        const bool g0Overscan = d.useG0ForOverscan;
        // Clusters are kept for image layers without the pen; other raster work goes out segment
        // by segment.
        if (!clustered || !layer.IsImage() || layer.usePen)
        {
            WalkPlainRaster(d, walk, points, power, minPower,
                            [&](bool burn, const Point2& p, bool rapid)
                            { d.EmitRaster(burn, p, out, rapid); });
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
                // The cluster is written up to clusterEnd first, and only then is clusterEnd
                // reread from the motion state. The next cluster so starts where the text left the
                // head. With nothing pending, no text is written.
                if (cluster.count > 0)
                    d.EmitRasterCluster(true, clusterEnd, cluster.count, cluster.values, out, false);
                cluster.count = 0;
                clusterEnd = here();
            };
            auto offer = [&](const Point2& to, float value)
            {
                // A refused segment forces the pending cluster out, which sets the count to 0; the
                // same segment is then offered again as the first of a new cluster.
                if (!AddClusterSegment(cluster, d.maxCluster, to, clusterEnd, value))
                {
                    flush();
                    AddClusterSegment(cluster, d.maxCluster, to, clusterEnd, value);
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
                        d.EmitRaster(false, points.At(v), out, g0Overscan);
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

    void EntryEnd(QByteArray& out)
    {
        GCodeMotionState& m = d.motion;
        // Ends the entry with a G1 to the position the head already has, at power 0, so the power
        // drops without any travel. The output origin is added back because lastPos is stored
        // relative to it.
        if (d.powerMode == 0 || m.constantPowerActive)
        {
            m.cutPower = 0.0f;
            const Point2 at(float(m.outputOrigin[0] + m.lastPos[0]), float(m.outputOrigin[1] + m.lastPos[1]));
            d.EmitCut(1, at, out, false, 0.0f, false);
        }
    }

    void BodyEnd(QByteArray& out)
    {
        if (d.powerMode == 0)
            out.append(d.ToolCommand(false, true));
        out.append(d.AirAssistCommand(false, nullptr));
        // EntryLines sets this flag for one profile only, so a value left over here would still
        // steer EntryEnd in a later job on another profile.
        d.motion.constantPowerActive = false;
    }
};

void Protocol_GCode::WriteJobBody(CutBuilder& plan, const JobOptions& options, QByteArray& out)
{
    // Clustering needs both the setting and a dialect that supports it. The answer is fixed in the
    // writer for the whole body.
    BeginJobBody();
    BodyWriter writer{*this, GetAppGlobals().units, clustering && SupportsClustering(), partnerDevice, {}};
    WalkJobBody(*this, writer, plan, options, out);
}
