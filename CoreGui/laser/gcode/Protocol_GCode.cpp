/*
 * Words the lines of a G-code job: the header, cuts, raster segments, Z moves, dots, dwells and
 * the closing return. All of them share the motion state, which holds the last written mode,
 * power, feed and position, and compare against it to leave out words that did not change. The
 * header fixes relative or absolute mode and the number of decimals, so it has to come before the
 * body, and BeginJobBody before the first move. Axis writers return the printed value converted
 * back to mm, and the emitters track that value, so the state follows what the controller was
 * told. In power mode 1 the laser is armed once in the header instead of being switched around
 * moves.
 */
#include "CoreGui/laser/gcode/Protocol_GCode.h"

#include "CoreGui/laser/gcode/GCodeJobWalk.h"
#include "CoreGui/laser/gcode/GCodeNumber.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto kEnableZ = QLatin1StringView("EnableZ");
constexpr double kTol = GCodeTolerance;

bool Moved(double delta)
{
    return std::fabs(delta) >= kTol;
}
} // namespace

char Protocol_GCode::YWordLetter() const
{
    // A rotary axis of 'Y' stands for the ordinary Y motion and gives way to the configured Y
    // letter; another rotary letter replaces it.
    return motion.rotaryAxis != 'Y' ? motion.rotaryAxis : motion.yLetter;
}

double Protocol_GCode::WriteX(double value, QByteArray& out)
{
    const float lf = LengthFactor();
    out.append(motion.xLetter);
    const double printed = GCodeNumber(*this, value * lf * motion.axisSign, motion.coordDecimals, out);
    // Multiplying by the sign a second time cancels it for 1 and -1, so the result is again in the
    // direction of the job's coordinates.
    return double(printed) * motion.axisSign / lf;
}

double Protocol_GCode::WriteY(double value, QByteArray& out)
{
    const char letter = YWordLetter();
    out.append(letter);
    const double scale = motion.rotaryScale;
    if (letter == 'A')
    {
        // Degrees (or the axis' own units): no length factor, no sign.
        const double printed = GCodeNumber(*this, value * scale, 3, out);
        // The scale must not be zero: the division would give a value that is not finite, and the
        // emitters add it to the tracked position.
        return double(printed) / scale;
    }
    const float lf = LengthFactor();
    const double printed =
        GCodeNumber(*this, value * scale * lf * motion.axisSign, motion.coordDecimals, out);
    return double(printed) * motion.axisSign / lf / scale;
}

void Protocol_GCode::WriteFeed(float feed, QByteArray& out, const char* prefix)
{
    out.append(prefix);
    // Feeds are kept in mm/s and written per minute: 10 mm/s at a length factor of 1 becomes 600.
    // It takes one decimal less than the coordinates, so coordDecimals must be set first.
    GCodeNumber(*this, double(feed) * 60.0 * LengthFactor(), motion.coordDecimals - 1, out);
}

void Protocol_GCode::WriteS(float power, QByteArray& out, qint32 decimals)
{
    out.append('S');
    // Percent to the controller's own range: 50 percent with an sScale of 1000 becomes 500.
    GCodeNumber(*this, double(power) / 100.0 * sScale, decimals, out);
}

float Protocol_GCode::RotaryFeed(double dx, double dy) const
{
    return GCodeRotaryFeed(motion, dx, dy);
}

void Protocol_GCode::WriteDwell(float milliseconds, QByteArray& out)
{
    out.append("G4 P");
    // A delay of 250 ms is written as 250 where the dialect counts in milliseconds, else as 0.25
    // seconds.
    if (DwellInMilliseconds())
        GCodeNumber(*this, milliseconds, 0, out);
    else
        GCodeNumber(*this, double(milliseconds) / 1000.0, 4, out);
    out.append('\n');
}

void Protocol_GCode::EmitPower(qint32 state, QByteArray& out, bool force)
{
    if (powerMode == 1 || (state != 0 && state != 1))
        return;
    // Compares with the previous motion, so callers must run this before WriteMotionWord, which
    // overwrites moveMode.
    if (motion.moveMode != state || force)
        out.append(ToolCommand(state == 1, true));
}

void Protocol_GCode::EmitCut(qint32 kind, const Point2& target, QByteArray& out, bool withZ, float z,
                             bool force)
{
    GCodeMotionState& m = motion;
    const auto [tx, ty, dx, dy] = StepTo(target);
    const double tz = double(z) - m.outputOrigin[2];
    const double dz = tz - m.lastPos[2];

    // Without travel, relative mode writes nothing at all. Absolute mode still writes a line when
    // the motion kind changes, or when a cut's power does.
    if (!force && !Moved(dx) && !Moved(dy) && (!withZ || !Moved(dz)))
    {
        if (kind == 0 && m.moveMode == 0)
            return;
        if (kind == 1 && m.moveMode == 1 && GCodeNearlyEqual(m.lastPower, m.cutPower))
            return;
        if (m.relativeMode)
            return;
    }

    EmitPower(kind, out, force);
    if (kind == 0 || kind == 1)
        WriteMotionWord(kind, out);

    // Rotary feed inputs: what the controller is told to travel.
    double feedDx = 0.0;
    double feedDy = m.relativeMode ? 0.0 : dy;
    double newX = m.lastPos[0];
    double newY = m.lastPos[1];
    double newZ = m.lastPos[2];
    if (force || Moved(dx))
    {
        const double printed = WriteX(m.relativeMode ? dx : tx, out);
        newX = m.relativeMode ? m.lastPos[0] + printed : printed;
        // The rotary feed needs the distance from the old position, which is why lastPos is only
        // updated at the end of the line. In absolute mode the target is first rounded to
        // hundredths: 10.004 from 5 counts as 5.
        feedDx = m.relativeMode ? printed : std::round(tx * 100.0) / 100.0 - m.lastPos[0];
    }
    if (force || Moved(dy))
    {
        const double printed = WriteY(m.relativeMode ? dy : ty, out);
        newY = m.relativeMode ? m.lastPos[1] + printed : printed;
        if (m.relativeMode)
            feedDy = printed;
    }
    if (withZ && (force || Moved(dz)))
    {
        const float lf = LengthFactor();
        out.append('Z');
        const double printed =
            double(GCodeNumber(*this, (m.relativeMode ? dz : tz) * lf, m.coordDecimals, out)) / lf;
        newZ = m.relativeMode ? m.lastPos[2] + printed : printed;
    }

    if (kind == 1)
    {
        if (!GCodeNearlyEqual(m.cutPower, m.lastPower) || force || forceSValue)
            WriteS(m.cutPower, out, m.powerDecimals);
        m.lastPower = m.cutPower;
        const float feed = m.rotaryOn && m.rotaryAxis == 'A' ? RotaryFeed(feedDx, feedDy) : m.cutSpeed;
        if (std::fabs(feed - m.lastFeed) > 0.01f || force)
            WriteFeed(feed, out);
        m.lastFeed = feed;
    }
    out.append('\n');
    m.lastPos[0] = newX;
    m.lastPos[1] = newY;
    if (withZ)
        m.lastPos[2] = newZ;
}

Protocol_GCode::Step Protocol_GCode::StepTo(const Point2& target) const
{
    Step s;
    s.tx = double(target.x) - motion.outputOrigin[0];
    // Targets lose the output origin first: a target y of 30 with an origin of 10 and a last
    // position of 15 gives ty 20 and dy 5.
    s.ty = double(target.y) - motion.outputOrigin[1];
    s.dx = s.tx - motion.lastPos[0];
    s.dy = s.ty - motion.lastPos[1];
    return s;
}

void Protocol_GCode::ZMoveLaserOff(QByteArray& out)
{
    if (powerMode == 0 && motion.moveMode != 0)
        out.append(ToolCommand(false, true));
}

void Protocol_GCode::EmitZMove(float z, QByteArray& out)
{
    WriteZMove(z, out, false);
}

void Protocol_GCode::WriteZMove(float z, QByteArray& out, bool exactSkip)
{
    GCodeMotionState& m = motion;
    if (m.rotaryAxis == 'Z')
        return;
    double dz = 0.0;
    if (m.relativeZ)
    {
        // Steps are rounded to hundredths and a zero step is dropped without touching the tracked
        // Z. Targets 0.004 and then 0.008 from 0 therefore give no move first and then one of
        // 0.01.
        dz = std::round((double(z) - m.lastPos[2]) * 100.0) / 100.0;
        if (dz == 0.0)
            return;
        // A relative Z step inside an absolute job needs G91 around it; the matching G90 below
        // restores the mode for the X and Y words that follow.
        if (!m.relativeMode)
            out.append("G91\n");
    }
    else if (exactSkip ? double(z) == m.lastPos[2] : GCodeNearlyEqual(z, m.lastPos[2]))
        return;

    // Must run before moveMode becomes 0, since it uses the old mode to tell whether the laser
    // still has to be switched off.
    ZMoveLaserOff(out);
    out.append("G0 Z");
    const float lf = LengthFactor();
    // In inches a step of 0.01 mm is about 0.00039, which at four decimals prints as 0.0004, or
    // 0.01016 mm.
    const double printed =
        double(GCodeNumber(*this, (m.relativeZ ? dz : double(z)) * lf, m.coordDecimals, out)) / lf;
    out.append('\n');
    m.moveMode = 0;
    if (m.relativeZ)
    {
        // The step as written: in inches a hundredth of a millimetre is
        // not one.
        m.lastPos[2] += printed;
        if (!m.relativeMode)
            out.append("G90\n");
    }
    else
        m.lastPos[2] = z;
}

void Protocol_GCode::WriteBlankWords(bool skip, QByteArray& out)
{
    GCodeMotionState& m = motion;
    if (skip && skipWhiteSpeed > m.lastFeed)
    {
        WriteFeed(skipWhiteSpeed, out);
        m.lastFeed = skipWhiteSpeed;
    }
    if (!GCodeNearlyEqual(m.lastPower, m.cutPower))
    {
        out.append("S0");
        // Recording zero makes the next burn write its S word again, even at the same power as the
        // burn before the blank.
        m.lastPower = 0.0f;
    }
}

void Protocol_GCode::EmitRaster(bool burn, const Point2& target, QByteArray& out, bool rapidWhenOff)
{
    GCodeMotionState& m = motion;
    const auto [tx, ty, dx, dy] = StepTo(target);
    if (!Moved(dx) && !Moved(dy))
        return;

    // Only a blank that may use a rapid becomes G0. Other blanks stay G1 and depend on the S word
    // to keep the laser dark.
    const qint32 mode = !burn && rapidWhenOff ? 0 : 1;
    if (powerMode == 0 && !modalMoves && m.moveMode != mode)
        out.append(ToolCommand(mode == 1, true));
    WriteMotionWord(mode, out);

    double wx = 0.0;
    double wy = 0.0;
    if (Moved(dx))
        wx = WriteX(dx, out);
    if (Moved(dy))
        wy = WriteY(dy, out);

    if (m.moveMode == 1)
    {
        // Blanks longer than 1 mm on either axis can take the skip speed. The cut feed is then
        // held back here, and WriteBlankWords writes the faster one if it is not already in force.
        const bool skip =
            !burn && (std::fabs(dx) > 1.0 || std::fabs(dy) > 1.0) && skipWhite && skipWhiteSpeed > m.cutSpeed;
        const float feed = burn && m.rotaryOn && m.rotaryAxis == 'A' ? RotaryFeed(wx, wy) : m.cutSpeed;
        if (!GCodeNearlyEqual(feed, m.lastFeed) && !skip)
        {
            WriteFeed(feed, out);
            m.lastFeed = feed;
        }
        if (burn)
        {
            if (!GCodeNearlyEqual(m.cutPower, m.lastPower))
                WriteS(m.cutPower, out, m.powerDecimals);
            m.lastPower = m.cutPower;
        }
        else
            WriteBlankWords(skip, out);
    }
    out.append('\n');
    // Advances by the printed step, or by 0 for an axis left out, so small remainders carry over
    // into the next segment.
    m.lastPos[0] += wx;
    m.lastPos[1] += wy;
}

void Protocol_GCode::EmitRasterCluster(bool burn, const Point2& target, qint32 count, const float* powers,
                                       QByteArray& out, bool rapidWhenOff)
{
    GCodeMotionState& m = motion;
    if (count <= 0)
        return;
    const double dx = double(target.x) - m.outputOrigin[0] - m.lastPos[0];
    const double dy = double(target.y) - m.outputOrigin[1] - m.lastPos[1];
    if (!Moved(dx) && !Moved(dy))
        return;

    if (powerMode == 1)
        WriteMotionWord(!burn && rapidWhenOff ? 0 : 1, out);
    double wx = 0.0;
    double wy = 0.0;
    if (Moved(dx))
        wx = WriteX(dx, out);
    if (Moved(dy))
    {
        // Unlike WriteY, a rotary word here keeps the length factor, the coordinate decimals and
        // no axis sign even for an A axis. The value read back has to undo exactly these factors.
        if (m.rotaryAxis != 'Y')
        {
            const float lf = LengthFactor();
            out.append(m.rotaryAxis);
            const double printed = GCodeNumber(*this, dy * m.rotaryScale * lf, m.coordDecimals, out);
            wy = double(printed) / lf / m.rotaryScale;
        }
        else
            wy = WriteY(dy, out);
    }

    if (m.moveMode == 1)
    {
        const bool skip =
            !burn && (std::fabs(dx) > 1.0 || std::fabs(dy) > 1.0) && skipWhite && skipWhiteSpeed > m.lastFeed;
        if (!GCodeNearlyEqual(m.cutSpeed, m.lastFeed) && !skip)
        {
            WriteFeed(m.cutSpeed, out);
            m.lastFeed = m.cutSpeed;
        }
        if (burn)
        {
            // One S word carries the powers of the whole move, separated by colons: 10 and 20
            // percent with an sScale of 1000 and no decimals give S100:200.
            out.append('S');
            for (qint32 i = 0; i < count; ++i)
            {
                if (i > 0)
                    out.append(':');
                GCodeNumber(*this, double(powers[i]) / 100.0 * sScale, m.powerDecimals, out);
            }
            m.lastPower = powers[0];
        }
        else
            WriteBlankWords(skip, out);
    }
    out.append('\n');
    m.lastPos[0] += wx;
    m.lastPos[1] += wy;
}

void Protocol_GCode::EmitFire(float power, float milliseconds, QByteArray& out)
{
    GCodeMotionState& m = motion;
    // The dot is burnt while the head stands still. GRBL's dynamic mode M4 gives no power at
    // standstill in laser mode, so M3 is used and the job's own mode is put back at the end.
    out.append("M3\n");
    m.moveMode = 1;
    out.append("G1 F100 ");
    WriteS(power, out, m.powerDecimals);
    out.append('\n');
    m.lastPower = power;
    WriteDwell(milliseconds, out);
    out.append("G1 S0\nG0\n");
    m.moveMode = 0;
    m.lastPower = 0.0f;
    // The line above wrote F100, which is not the job's feed. A negative value matches no real
    // feed, so the next cut writes its own.
    m.lastFeed = -1.0f;
    if (powerMode == 1)
        out.append(VariablePowerWord());
    else
        out.append("M5");
    out.append('\n');
}

QByteArray Protocol_GCode::ReturnToStartCommand(qint32 startFrom)
{
    GCodeMotionState& m = motion;
    QByteArray text("G1 S0\n");
    if (powerMode == 1)
        text.append(ToolCommand(false, true));
    bool enableZ = false;
    if (SupportsZ() && device)
        device->GetSettingBool(kEnableZ, enableZ);
    // Z goes back to 0 before the X and Y return, except for absolute jobs. Without a device
    // enableZ stays false and no Z line is written.
    if (startFrom != 2 && enableZ)
        EmitZMove(0.0f, text);

    const float lf = LengthFactor();
    if (startFrom == 0)
    {
        text.append("; return to starting pos\nG0 ");
        text.append(m.xLetter);
        // The job is still in G91 here, so the return is one step of minus the tracked position:
        // at 12.5 with factor and sign 1 it writes -12.5.
        GCodeNumber(*this, -m.lastPos[0] * lf * m.axisSign, m.coordDecimals, text);
        // The rule of the moves' own Y or rotary word, so the return undoes
        // exactly what they wrote.
        WriteY(-m.lastPos[1], text);
        text.append('\n');
    }
    else if (startFrom == 1 || startFrom == 2)
    {
        // The finish position is an absolute coordinate, so a job that ran in relative steps has
        // to leave G91 before it.
        text.append("G90\n");
        if (enableUserFinish)
        {
            text.append("; return to user-defined finish pos\nG0 ");
            text.append(m.xLetter);
            GCodeNumber(*this, double(userFinish.x) * lf * m.axisSign, m.coordDecimals, text);
            text.append(m.yLetter);
            GCodeNumber(*this, double(userFinish.y) * lf * m.axisSign, m.coordDecimals, text);
            text.append('\n');
        }
    }
    return text;
}

void Protocol_GCode::WriteJobHeader(qint32 startFrom, QByteArray& out)
{
    GCodeMotionState& m = motion;
    const bool inches = InchUnits();
    out.append("G00 G17 G40 ");
    out.append(inches ? "G20 " : "G21 ");
    out.append("G54\n");
    m.moveMode = 0;
    // Set before the first number is written, as later axis and feed words use it too. Inches need
    // the extra digit: 0.001 inch is already 0.0254 mm.
    m.coordDecimals = inches ? 4 : 3;

    QByteArray rapid;
    if (startFrom == 1)
    {
        const float lf = LengthFactor();
        rapid.append("G0 ");
        rapid.append(m.xLetter);
        GCodeNumber(*this, double(userOrigin.x) * lf * m.axisSign, m.coordDecimals, rapid);
        rapid.append(' ');
        rapid.append(m.yLetter);
        GCodeNumber(*this, double(userOrigin.y) * lf * m.axisSign, m.coordDecimals, rapid);
        rapid.append('\n');
    }
    WriteStartMode(startFrom, rapid, out);

    if (clustering && SupportsClustering())
    {
        out.append("; GCode clustering enabled (max ");
        out.append(QByteArray::number(maxCluster));
        out.append(")\nG4 P1\n");
    }
    // Comes after the rapid to the user origin, so that travel is finished being written before
    // the laser is armed.
    if (powerMode == 1)
        out.append(ToolCommand(true, true));
}

void Protocol_GCode::WriteMotionWord(qint32 mode, QByteArray& out)
{
    if (!(modalMoves && motion.moveMode == mode))
        out.append(mode == 0 ? "G0 " : "G1 ");
    // Updated even when the word was left out, because the emitters read it next to decide whether
    // feed and power words belong on the line.
    motion.moveMode = mode;
}

void Protocol_GCode::WriteStartMode(qint32 startFrom, const QByteArray& originRapid, QByteArray& out)
{
    switch (startFrom)
    {
    case 1:
        out.append("G90\n");
        // The origin is an absolute position, so its rapid has to stand between G90 and G91; after
        // G91 it would be taken as a step.
        out.append(originRapid);
        out.append("G91\n");
        motion.relativeMode = true;
        break;
    case 2:
        out.append("G90\n");
        motion.relativeMode = false;
        break;
    case 0:
        out.append("G91\n");
        motion.relativeMode = true;
        break;
    // Another value writes nothing and leaves relativeMode as it was.
    default:
        break;
    }
}

void Protocol_GCode::WriteJobFooter(qint32 startFrom, QByteArray& out)
{
    out.append(ReturnToStartCommand(startFrom));
}

void Protocol_GCode::BeginJobBody()
{
    BeginBodyMotion(*this);
    // Only for absolute Z. A relative step is measured from this value, so the placeholder would
    // turn the first move into one of about 10000 mm.
    if (!motion.relativeZ)
        motion.lastPos[2] = -10000.0; // the first Z move is always written
    const QString name = GetName();
    // The match is on the exact name, so renaming one of these dialects in GetName also changes
    // this flag.
    partnerDevice = name == QLatin1StringView("Corvane 2 / Core") || name == QLatin1StringView("Corvane Pro");
}
