/*
 * Writes jobs for these engravers as G-code text. GenerateCuts lays out the job: header, user
 * start script, start sequence, body, return move and user end script. WriteCuts hands the body to
 * a shared walk that calls back into Writer, and Writer passes on to the move writers. They share
 * the motion state, which mirrors what the machine has been told so far: last position, power,
 * feed and move mode. Values that already apply are left out of a line, so code that writes a line
 * must also keep that state in step.
 */
#include "laser/makers/Protocol_XTool.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/gcode/GCodeJobWalk.h"
#include "CoreGui/laser/gcode/GCodeNumber.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace
{
constexpr qsizetype kReserve = 1048576;
constexpr auto kStartGCode = QLatin1StringView("StartGCode");
constexpr auto kEndGCode = QLatin1StringView("EndGCode");
constexpr auto kEnableZ = QLatin1StringView("EnableZ");
constexpr auto kAirAssistM7 = QLatin1StringView("AirAssistM7");
// Moves shorter than this on both axes are not worth a relative line.
constexpr double kMinStep = 0.005;
// The slowest layer speed a rotary feed is computed from, mm/s.
constexpr float kSpeedFloor = 0.1f;

bool Near(double a, double b)
{
    return GCodeNearlyEqual(a, b);
}

// The tracked positions keep the written value in double precision, so
// that relative lines never drift from what the machine adds up.
double Written(double value, qint32 decimals, QByteArray& out)
{
    return GCodeNumberFormatCustom(value, decimals, out, false);
}

// "%g": the two rotary offset moves keep the general notation.
QByteArray General(float value)
{
    return QByteArray::number(double(value), 'g', 6);
}
} // namespace

Protocol_XTool::Protocol_XTool()
{
    baudRate = 230400;
    enableDTR = false;
    bufferSize = 128;
    // Full power is S1000, so 45.5 percent is written as 455.
    sScale = 1000.0f;
    // The layers' constant-power flag switches M3 / M4 inside the moves;
    // the shared walk must not add tool lines of its own.
    powerMode = 0;
    enableUserFinish = true;
    motion.coordDecimals = 3;
    motion.powerDecimals = 1;
    motion.relativeMode = false;
    motion.relativeZ = true;
}

float Protocol_XTool::FormatNumber(double value, qint32 decimals, QByteArray& out)
{
    return GCodeNumberFormat(value, decimals, out, false);
}

bool Protocol_XTool::ModelEndsWithS1() const
{
    // Only the ending counts, so a name with text after S1 is taken for another model. Homing and
    // the rotary axis letter depend on this.
    return ControllerName().endsWith(QLatin1StringView("S1"));
}

// --- Command texts

QByteArray Protocol_XTool::FireOn(float powerPercent)
{
    // The G1 has no coordinates, so the beam comes on where the head stands. A power of 2 percent
    // gives 2 / 100 * 1000, an S value of 20.
    QByteArray text("M3\nG1 F100 S");
    FormatNumber(double(powerPercent) / 100.0 * sScale, 1, text);
    text.append('\n');
    return text;
}

QByteArray Protocol_XTool::FireOff()
{
    // Power drops to 0 before M5, and G0 takes the machine out of the G1 that FireOn left active.
    return QByteArrayLiteral("S0\nG0\nM5\nM9 S0 N0\n");
}

QByteArray Protocol_XTool::HomeCommand()
{
    return ModelEndsWithS1() ? QByteArrayLiteral("M111 S3\n") : QByteArrayLiteral("M28\n");
}

QByteArray Protocol_XTool::ToolCommand(bool on, bool variable)
{
    if (!on)
        return QByteArrayLiteral("M5\nM9 S0 N0\n");
    // In GRBL-style G-code M4 varies the power with speed and M3 holds it. Constant power wins:
    // with constantPowerActive set, a request for variable power still gets M3.
    return variable && !motion.constantPowerActive ? QByteArrayLiteral("M4\n") : QByteArrayLiteral("M3\n");
}

QByteArray Protocol_XTool::AirAssistCommand(bool on, const CutSetting* /*layer*/)
{
    if (!on)
        return QByteArrayLiteral("M15 S0\n");
    bool m7 = false;
    if (device)
        device->GetSettingBool(kAirAssistM7, m7);
    return m7 ? QByteArrayLiteral("\n") : QByteArrayLiteral("M15 S4\n");
}

QByteArray Protocol_XTool::ProbeZCommand()
{
    // The shift counts from where the head stands; G90 is back before M368, so that later absolute
    // moves are not read as steps.
    return QByteArrayLiteral("G91\nG21\nG0 X-21.5 Y12.5\nG90\nM368\n");
}

QByteArray Protocol_XTool::ReturnToStartCommand(qint32 originType)
{
    GCodeMotionState& m = motion;
    // Power and tool go off before any travel, so that the way back leaves no mark.
    QByteArray out("G1 S0\n");
    out.append(ToolCommand(false, false));
    bool zOn = false;
    if (device)
        device->GetSettingBool(kEnableZ, zOn);
    // Brings Z back to the job's zero height, only where Z moves are enabled. Absolute jobs leave
    // Z as it is.
    if (originType != StartFrom_AbsoluteCoords && zOn)
        WriteZMove(0.0f, out);
    if (originType == StartFrom_CurrentPosition)
    {
        out.append("; return to starting pos\nG0 X");
        // The job ran in relative steps, so lastPos is the distance from the start and its
        // negative leads back: at 120, 40 with a scale of 1 the move is -120, -40. The second axis
        // is scaled again because lastPos is kept unscaled.
        FormatNumber(-m.lastPos[0], m.coordDecimals, out);
        out.append(m.rotaryAxis);
        FormatNumber(-m.lastPos[1] * m.rotaryScale, m.coordDecimals, out);
        out.append('\n');
    }
    else if (originType == StartFrom_UserOrigin || originType == StartFrom_AbsoluteCoords)
    {
        // A user-origin job ran in G91, while the finish position is an absolute one.
        out.append("G90\n");
        if (enableUserFinish)
        {
            out.append("; return to user-defined finish pos\nG0 X");
            FormatNumber(userFinish.x, m.coordDecimals, out);
            out.append(" Y");
            FormatNumber(userFinish.y, m.coordDecimals, out);
            out.append('\n');
        }
    }
    return out;
}

// --- Move writers

float Protocol_XTool::RotaryFeed(double dx, double dy)
{
    // A layer speed of 0 would make the surface feed F0, which stalls the
    // machine: the speed floor stands in for it.
    GCodeMotionState& m = motion;
    // GCodeRotaryFeed gets its speed through the motion state, so the floor is put there for the
    // call and the layer's own speed is restored afterwards.
    const float speed = m.cutSpeed;
    m.cutSpeed = std::max(speed, kSpeedFloor);
    const float feed = GCodeRotaryFeed(m, dx, dy);
    m.cutSpeed = speed;
    return feed;
}

// Writes a tool line when burning or travel begins and nothing while the mode stays the same,
// unless forced. It leaves moveMode alone; WriteMove sets that together with G0 or G1.
void Protocol_XTool::WriteLaserMode(qint32 mode, QByteArray& out, bool force)
{
    GCodeMotionState& m = motion;
    if (mode == 1)
    {
        if (m.moveMode == 1 && !force)
            return;
        out.append(m.constantPowerActive ? "M3\n" : "M4\n");
    }
    else if (mode == 0)
    {
        if (m.moveMode == 0 && !force)
            return;
        out.append("M5 S0\n");
        // The machine now holds S0, and recording it makes the next burning move write its power
        // again.
        m.lastPower = 0.0f;
    }
}

// Writes one vector move, mode 0 for travel and 1 for burning. A move to the present position is
// left out unless forced, since a forced one must also repeat the tool line, power and feed.
void Protocol_XTool::WriteMove(qint32 mode, const Point2& point, QByteArray& out, bool force)
{
    GCodeMotionState& m = motion;
    const double x = double(point.x) - m.outputOrigin[0];
    const double y = double(point.y) - m.outputOrigin[1];
    if (!force && Near(x, m.lastPos[0]) && Near(y, m.lastPos[1]))
        return;
    double vx = x;
    double vy = y;
    if (m.relativeMode)
    {
        vx = x - m.lastPos[0];
        vy = y - m.lastPos[1];
        // A step this short is dropped without touching lastPos, so it is not lost: going to
        // 0.002, 0.004 and 0.006 writes nothing twice, then 0.006 in one line.
        if (!force && std::fabs(vx) < kMinStep && std::fabs(vy) < kMinStep)
            return;
    }
    WriteLaserMode(mode, out, force);
    if (mode == 0)
    {
        out.append("G0 ");
        m.moveMode = 0;
    }
    else if (mode == 1)
    {
        out.append("G1 ");
        m.moveMode = 1;
    }
    const char letter = m.rotaryAxis;
    out.append('X');
    double xr = Written(vx, m.coordDecimals, out);
    out.append(letter);
    // The rotary scale belongs in the text only; dividing it out again keeps lastPos in job units.
    // With a scale of 1.5, a step of 10 is written as 15 and tracked as 10.
    const double yr = Written(vy * m.rotaryScale, letter == 'A' ? 3 : m.coordDecimals, out) / m.rotaryScale;
    if (mode == 1)
    {
        // S stays in force on the machine, so it is repeated only after a change or on request.
        if (!Near(m.lastPower, m.cutPower) || force || forceSValue)
        {
            out.append('S');
            FormatNumber(double(m.cutPower) / 100.0 * sScale, m.powerDecimals, out);
            m.lastPower = m.cutPower;
        }
        float feed = m.cutSpeed;
        if (m.rotaryOn && letter == 'A')
        {
            double dx = xr;
            double dy = yr;
            // In absolute mode these are positions, but the feed depends on the step, so the last
            // position is subtracted.
            if (!m.relativeMode)
            {
                xr = GCodeRoundedValue(xr, 2);
                dx = xr - m.lastPos[0];
                dy = yr - m.lastPos[1];
            }
            feed = RotaryFeed(dx, dy);
        }
        if (std::fabs(m.lastFeed - feed) > 0.01f || force)
        {
            out.append('F');
            // Speeds are kept per second and written per minute: 50 mm/s becomes F3000.
            FormatNumber(double(feed) * 60.0, m.coordDecimals - 1, out);
            m.lastFeed = feed;
        }
    }
    out.append('\n');
    m.lastPos[0] = m.relativeMode ? m.lastPos[0] + xr : xr;
    m.lastPos[1] = m.relativeMode ? m.lastPos[1] + yr : yr;
}

// Writes one raster step, relative whatever relativeMode says; RasterPass puts the machine in G91
// for it. It writes no M3 or M4 of its own: white parts are either G0 or G1 with S0.
void Protocol_XTool::WriteRasterMove(qint32 mode, const Point2& point, QByteArray& out, bool allowRapid)
{
    GCodeMotionState& m = motion;
    const double x = double(point.x) - m.outputOrigin[0];
    const double y = double(point.y) - m.outputOrigin[1];
    if (Near(x, m.lastPos[0]) && Near(y, m.lastPos[1]))
        return;
    const double dx = x - m.lastPos[0];
    const double dy = y - m.lastPos[1];
    if (std::fabs(dx) < kMinStep && std::fabs(dy) < kMinStep)
        return;
    if (mode == 0 && allowRapid)
    {
        out.append("G0 ");
        m.moveMode = 0;
    }
    else
    {
        out.append("G1 ");
        m.moveMode = 1;
    }
    const char letter = m.rotaryAxis;
    double xr = 0.0;
    double yr = 0.0;
    // An axis that hardly moves is left out and adds 0 to lastPos, so its remainder goes into a
    // later step.
    if (std::fabs(dx) >= kMinStep)
    {
        out.append('X');
        xr = Written(dx, m.coordDecimals, out);
    }
    if (std::fabs(dy) >= kMinStep)
    {
        out.append(letter);
        yr = Written(dy * m.rotaryScale, letter == 'A' ? 3 : m.coordDecimals, out) / m.rotaryScale;
    }
    if (m.moveMode == 1)
    {
        const bool travel = mode == 0;
        // White gaps of more than 1 mm may run faster than the burn. With a cut speed of 100 and a
        // skip speed of 300, a gap of 5 gets F18000 and S0; lastFeed remembers this, so the next
        // burn writes F6000 again.
        const bool skip = travel && (std::fabs(xr) > 1.0 || std::fabs(yr) > 1.0) && skipWhite &&
                          skipWhiteSpeed > m.cutSpeed;
        if (!skip)
        {
            float feed = m.cutSpeed;
            if (!travel && m.rotaryOn && letter == 'A')
                feed = RotaryFeed(xr, yr);
            if (!Near(m.lastFeed, feed))
            {
                out.append('F');
                FormatNumber(double(feed) * 60.0, m.coordDecimals - 1, out);
                m.lastFeed = feed;
            }
        }
        if (!travel)
        {
            if (!Near(m.lastPower, m.cutPower))
            {
                out.append('S');
                FormatNumber(double(m.cutPower) / 100.0 * sScale, m.powerDecimals, out);
                m.lastPower = m.cutPower;
            }
        }
        else
        {
            if (skip && m.lastFeed < skipWhiteSpeed)
            {
                out.append('F');
                FormatNumber(double(skipWhiteSpeed) * 60.0, m.coordDecimals - 1, out);
                m.lastFeed = skipWhiteSpeed;
            }
            out.append("S0");
            // The next burning step has to write S again, even at the same power as before the
            // gap.
            m.lastPower = 0.0f;
        }
    }
    out.append('\n');
    m.lastPos[0] += xr;
    m.lastPos[1] += yr;
}

void Protocol_XTool::WriteZMove(float z, QByteArray& out)
{
    GCodeMotionState& m = motion;
    // The rotary has taken the Z letter, so a height move would turn the workpiece instead.
    if (m.rotaryAxis == 'Z')
        return;
    if (m.relativeZ)
    {
        // The rounded step is both written and tracked, so what rounding leaves goes into the next
        // move: 0 to 1.236 writes 1.24, and going on to 2.5 writes 1.26.
        const double dz = GCodeRoundedValue(double(z) - m.lastPos[2], 2);
        if (dz == 0.0)
            return;
        // Only an absolute job needs the switch; in a relative job the closing G90 would make
        // later steps read as positions.
        if (!m.relativeMode)
            out.append("G91\n");
        out.append("G0 Z");
        FormatNumber(dz, m.coordDecimals, out);
        out.append('\n');
        if (!m.relativeMode)
            out.append("G90\n");
        // The G0 ended any burning run, so the next burning vector move writes M3 or M4 again.
        m.moveMode = 0;
        m.lastPos[2] += dz;
        return;
    }
    if (Near(z, m.lastPos[2]))
        return;
    out.append("G0 Z");
    FormatNumber(z, m.coordDecimals, out);
    out.append('\n');
    m.lastPos[2] = z;
}

// --- Job text

void Protocol_XTool::SetRotary(const JobOptions& options)
{
    SetJobRotary(*this, options);
    // Tested after SetJobRotary because that call settles whether the rotary is on.
    if (motion.rotaryOn && ModelEndsWithS1())
        motion.rotaryAxis = 'U';
}

void Protocol_XTool::ResetRotary()
{
    motion.ResetRotary();
}

bool Protocol_XTool::GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out,
                                  bool /*forFile*/)
{
    GCodeMotionState& m = motion;
    // Room is reserved up front so that a long job does not regrow the buffer again and again.
    out.reserve(out.size() + kReserve);
    // Must come before the offset and the header, since rotaryOn and the axis letter decide parts
    // of both the origin and the shift below.
    SetRotary(options);
    m.jobOrigin = Point2(options.originX, options.originY);
    const bool offset = device && device->enableProcessOffset;
    // An offset of 5, 3 turns an origin of 0, 0 into -5, -3, or into -5, 0 with a rotary, where Y
    // is left out.
    if (offset)
        m.jobOrigin =
            m.jobOrigin - Point2(device->processOffsetX, m.rotaryOn ? 0.0f : device->processOffsetY);

    plan.GetOutputBounds(m.jobBounds);
    // A job started from the head has no fixed place on the bed, so its bounds are given from the
    // job origin.
    if (options.startFrom == StartFrom_CurrentPosition)
    {
        m.jobBounds.x -= m.jobOrigin.x;
        m.jobBounds.y -= m.jobOrigin.y;
    }
    const Rect2& b = m.jobBounds;

    out.append("; ");
    out.append(QGuiApplication::applicationDisplayName().toLatin1());
    out.append("\n; ");
    out.append(GetName().toLatin1());
    out.append(" device profile, ");
    out.append(GCodeStartFromText(options.startFrom));
    out.append("\n; Bounds: X");
    FormatNumber(b.x, 2, out);
    out.append(" Y");
    FormatNumber(b.y, 2, out);
    out.append(" to X");
    FormatNumber(double(b.x) + b.width, 2, out);
    out.append(" Y");
    FormatNumber(double(b.y) + b.height, 2, out);
    out.append('\n');

    QString script;
    if (device && device->GetSettingString(kStartGCode, script) && !script.isEmpty())
    {
        out.append("\n;USER START SCRIPT\n");
        // Converted to Latin-1, so characters outside that set are lost.
        out.append(script.toLatin1());
        out.append("\n;USER START SCRIPT\n\n");
    }

    WriteJobStart(plan, options.startFrom, out);
    // A rotary on its own axis letter starts from the head, shifted by the
    // process offset; the shift is undone after the body.
    const bool shift = m.rotaryOn && m.rotaryAxis != 'Y';
    const float px = offset ? device->processOffsetX : 0.0f;
    const float py = offset ? device->processOffsetY : 0.0f;
    if (shift)
        out.append("\nG91\nG0 X" + General(px) + " Y" + General(py) + "\n");
    WriteCuts(plan, options, out);
    if (shift)
        out.append("\nG91\nG0 X" + General(-px) + " Y" + General(-py) + "\n");
    WriteJobEnd(plan, options.startFrom, out);

    script.clear();
    if (device && device->GetSettingString(kEndGCode, script) && !script.isEmpty())
    {
        out.append("\n;USER END SCRIPT\n");
        out.append(script.toLatin1());
        out.append("\n;USER END SCRIPT\n");
    }
    // Comes after the user's end script, so that its lines run before M18.
    out.append("M18\n");
    return true;
}

// Writes the fixed preamble and settles how the body counts. In the three known start modes
// relativeMode matches the G90 or G91 written last, because WriteMove chooses by it between
// positions and steps.
void Protocol_XTool::WriteJobStart(CutBuilder& /*plan*/, qint32 originType, QByteArray& out)
{
    GCodeMotionState& m = motion;
    out.append("M9 S0 N0\nM101\nM17 S1\nM106 S0\nM3 S0\n");
    m.moveMode = 0;
    out.append("G0 F3000\nG21\n");
    m.coordDecimals = 3;
    const bool d1 = ControllerName().startsWith(QLatin1StringView("xTool D1"));
    switch (originType)
    {
    case StartFrom_CurrentPosition:
        out.append("G91\n");
        m.relativeMode = true;
        break;
    case StartFrom_UserOrigin:
        // These models are homed before absolute positions are used, and M17 S1 is repeated after
        // it. A start from the current position is not homed, as that would lose the position.
        if (d1)
            out.append("M28\nM17 S1\n");
        // Travels to the origin in absolute coordinates, then switches to steps so that the body
        // is drawn from there.
        out.append("G90\nG0 X");
        FormatNumber(userOrigin.x, m.coordDecimals, out);
        out.append(" Y");
        FormatNumber(userOrigin.y, m.coordDecimals, out);
        out.append("\nG91\n");
        m.relativeMode = true;
        break;
    case StartFrom_AbsoluteCoords:
        if (d1)
            out.append("M28\nM17 S1\n");
        out.append("G90\n");
        m.relativeMode = false;
        break;
    default:
        break;
    }
}

void Protocol_XTool::WriteJobEnd(CutBuilder& /*plan*/, qint32 originType, QByteArray& out)
{
    out.append(ReturnToStartCommand(originType));
}

// How the xTool dialect words the shared body walk.
struct Protocol_XTool::Writer
{
    // Both references are borrowed; the writer lives only as long as one WriteCuts call.
    Protocol_XTool& d;
    const Units& units;
    const bool partner = false;

    void LayerStart(CutSetting& layer, const CutSubLayer& sub, QByteArray& out)
    {
        GCodeLayerComment(d, layer, sub, units, out);
        // Air assist is set for the sublayer whether on or off, so that the previous setting does
        // not carry over.
        out.append(d.AirAssistCommand(sub.runBlower, &layer));
    }

    void EntryLines(const CutSubLayer& sub, QByteArray& /*out*/)
    {
        // Writes nothing by itself: the flag takes effect at the next tool line, which becomes M3
        // instead of M4.
        d.motion.constantPowerActive = sub.forceConstantPower;
    }

    void ZMove(float z, QByteArray& out) { d.WriteZMove(z, out); }

    // Start and end delays are plain dwells: no pierce on this dialect.
    void Delay(float ms, bool /*pierce*/, float /*power*/, QByteArray& out)
    {
        if (ms <= 0.0f)
            return;
        // Leaves G1 before the dwell, and with moveMode at 0 the next burning move writes its tool
        // line again.
        if (d.motion.moveMode == 1)
        {
            out.append("G0\n");
            d.motion.moveMode = 0;
        }
        out.append("G4 P");
        FormatNumber(ms, 0, out);
        out.append('\n');
    }

    void PassStart(const CutSetting& layer, qint32 pass, qint32 passes, QByteArray& out)
    {
        GCodePassComment(layer, pass, passes, out);
    }

    void Move(qint32 kind, const Point2& p, QByteArray& out, bool force = false)
    {
        d.WriteMove(kind, p, out, force);
    }

    template <class Walk, class Power>
    void RasterPass(CutSetting& /*layer*/, Walk& walk, const GCodePathPoints& points, Power& power,
                    float minPower, QByteArray& out)
    {
        // Raster lines are steps, so an absolute job is switched to G91 for the pass and back
        // afterwards. relativeMode stays false for the vector moves that follow, and lastPos goes
        // on counting in job coordinates.
        const bool absolute = !d.motion.relativeMode;
        if (absolute)
            out.append("G91\n");
        WalkPlainRaster(d, walk, points, power, minPower,
                        [&](bool burn, const Point2& p, bool rapid)
                        { d.WriteRasterMove(burn ? 1 : 0, p, out, rapid); });
        if (absolute)
            out.append("G90\n");
    }

    void EntryEnd(QByteArray& /*out*/) {}

    void BodyEnd(QByteArray& out)
    {
        out.append(d.AirAssistCommand(false));
        // Cleared so that the last layer's choice does not reach tool lines written after the
        // body.
        d.motion.constantPowerActive = false;
    }
};

void Protocol_XTool::WriteCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out)
{
    GCodeMotionState& m = motion;
    BeginBodyMotion(*this);
    // Set after BeginBodyMotion and valid until EntryLines puts in the sublayer's own choice.
    m.constantPowerActive = true;
    // Absolute Z starts from nowhere so that the first Z move is written.
    if (!m.relativeZ)
        m.lastPos[2] = -10000.0;
    Writer writer{*this, GetAppGlobals().units};
    WalkJobBody(*this, writer, plan, options, out);
}
