/*
 * Turns cuts and raster segments into G-code lines for a controller whose laser is switched by
 * tool commands, so power is tracked here but gets no word of its own in these lines. Both
 * emitters measure the step from the shared motion state through StepTo, append the words that are
 * needed, and then store the new mode, power, feed and position. Each line is worded against that
 * state, so lines must run in the order they were emitted. Relative steps advance the position by
 * the printed values, which lets the next step make up for rounding.
 */
#include "CoreGui/laser/gcode/Protocol_CanCam.h"

#include "CoreGui/laser/gcode/GCodeNumber.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <cmath>

namespace
{
constexpr auto kBaudRate = QLatin1StringView("BaudRate");
constexpr double kAbsoluteTol = 0.01;
// A relative step below this is not lost, because the tracked position stays put: with targets
// 0.003 and then 0.006 from 0, the first is left out and the second is written as a step of 0.006.
constexpr double kRelativeTol = 0.005;
constexpr double kValueTol = 0.01;
} // namespace

Protocol_CanCam::Protocol_CanCam()
{
    bufferSize = 127;
    powerMode = 0;
}

QByteArray Protocol_CanCam::ToolCommand(bool on, bool /*variable*/)
{
    return on ? QByteArrayLiteral("M03\n") : QByteArrayLiteral("M05\n");
}

Protocol_GCode_Thread* Protocol_CanCam::CreateThread()
{
    return new Protocol_GCode_Thread_Grbl(this);
}

void Protocol_CanCam::ReadConnectionSettings()
{
    if (device)
        device->GetSettingInt(kBaudRate, baudRate);
}

bool Protocol_CanCam::GetSerialSetup(SerialLinkSetup& setup)
{
    setup.baudRate = baudRate;
    setup.textMode = true;
    return true;
}

double Protocol_CanCam::WriteAxis(bool isX, double value, QByteArray& out)
{
    if (isX)
        return WriteX(value, out);
    const GCodeMotionState& m = motion;
    const float lf = LengthFactor();
    const char letter = YWordLetter();
    out.append(letter);
    const double sign = letter == 'A' ? 1.0 : m.axisSign;
    const double printed =
        GCodeNumber(*this, value * m.rotaryScale * lf * sign, letter == 'A' ? 3 : m.coordDecimals, out);
    // Undoes sign, length factor and rotary scale in turn, so callers can add the result to a
    // position in mm; the scale must not be zero.
    return double(printed) * sign / lf / m.rotaryScale;
}

void Protocol_CanCam::EmitCut(qint32 kind, const Point2& target, QByteArray& out, bool /*withZ*/, float /*z*/,
                              bool force)
{
    GCodeMotionState& m = motion;
    const auto [tx, ty, dx, dy] = StepTo(target);
    const double tol = m.relativeMode ? kRelativeTol : kAbsoluteTol;
    const bool movesX = std::fabs(dx) >= tol;
    const bool movesY = std::fabs(dy) >= tol;
    if (!force && !movesX && !movesY)
    {
        // A line without travel is dropped in relative mode. In absolute mode it is still written
        // when the motion kind changes, or when the cut power does, so the laser can be switched
        // in place.
        if (m.relativeMode || (kind == 0 && m.moveMode == 0) ||
            (kind == 1 && m.moveMode == 1 && std::fabs(m.cutPower - m.lastPower) < kValueTol))
            return;
    }

    // The switch is decided from the previous mode, so this must stay ahead of the assignment to
    // moveMode below.
    if (kind == 1 && m.moveMode != 1)
        out.append(ToolCommand(true, true));
    else if (kind == 0 && m.moveMode != 0)
        out.append(ToolCommand(false, true));
    if (kind == 0 || kind == 1)
    {
        if (!(modalMoves && m.moveMode == kind))
            out.append(kind == 0 ? "G0" : "G1");
        m.moveMode = kind;
    }

    double px = 0.0;
    double py = 0.0;
    if (force || movesX)
        px = WriteAxis(true, m.relativeMode ? dx : tx, out);
    if (force || movesY)
        py = WriteAxis(false, m.relativeMode ? dy : ty, out);

    if (kind == 1)
    {
        if (std::fabs(m.cutPower - m.lastPower) >= kValueTol || force)
            m.lastPower = m.cutPower;
        double fx = 0.0;
        if (force || movesX)
            fx = m.relativeMode ? px : std::round(tx * 100.0) / 100.0 - m.lastPos[0];
        const double fy = m.relativeMode ? py : dy;
        const float feed = m.rotaryOn && m.rotaryAxis == 'A' ? RotaryFeed(fx, fy) : m.cutSpeed;
        if (std::fabs(feed - m.lastFeed) > kValueTol || force)
            WriteFeed(feed, out);
        m.lastFeed = feed;
    }
    out.append('\n');
    if (m.relativeMode)
    {
        // Adds what was printed, not what was asked: if a step of 0.3336 prints as 0.334, the next
        // target at 0.6672 gives 0.3332, and the error does not build up.
        if (std::fabs(px) >= kRelativeTol)
            m.lastPos[0] += px;
        if (std::fabs(py) >= kRelativeTol)
            m.lastPos[1] += py;
    }
    else
    {
        m.lastPos[0] = tx;
        m.lastPos[1] = ty;
    }
}

void Protocol_CanCam::EmitRaster(bool burn, const Point2& target, QByteArray& out, bool rapidWhenOff)
{
    GCodeMotionState& m = motion;
    const auto [tx, ty, dx, dy] = StepTo(target);
    const bool movesX = std::fabs(dx) >= kRelativeTol;
    const bool movesY = std::fabs(dy) >= kRelativeTol;
    if (!movesX && !movesY)
        return;

    if (!burn && rapidWhenOff)
    {
        if (m.moveMode != 0 && !modalMoves)
            out.append(ToolCommand(false, true));
        if (!(modalMoves && m.moveMode == 0))
            out.append("G0");
        m.moveMode = 0;
    }
    else
    {
        if (std::fabs(m.cutPower - m.lastPower) >= kValueTol)
            out.append(ToolCommand(m.cutPower >= kValueTol, true));
        if (!(modalMoves && m.moveMode == 1))
            out.append("G1");
        m.moveMode = 1;
    }

    double px = 0.0;
    double py = 0.0;
    if (movesX)
        px = WriteX(dx, out);
    if (movesY)
    {
        const float lf = LengthFactor();
        out.append(YWordLetter());
        const double printed = GCodeNumber(*this, dy * m.rotaryScale * lf * m.axisSign, m.coordDecimals, out);
        py = double(printed) * m.axisSign / lf / m.rotaryScale;
    }

    if (m.moveMode == 1)
    {
        // A blank longer than 1 mm on either axis may run at the skip speed. With a last feed of
        // 100 and a skip speed of 300 it writes 300; a following burn at 100 then differs from
        // lastFeed and writes its own feed again.
        const bool skip =
            !burn && (std::fabs(dx) > 1.0 || std::fabs(dy) > 1.0) && skipWhite && skipWhiteSpeed > m.lastFeed;
        if (std::fabs(m.cutSpeed - m.lastFeed) >= kValueTol && !skip)
        {
            WriteFeed(m.cutSpeed, out);
            m.lastFeed = m.cutSpeed;
        }
        if (skip)
        {
            WriteFeed(skipWhiteSpeed, out);
            m.lastFeed = skipWhiteSpeed;
        }
    }
    // A blank counts as power 0, so the next burn sees a change and switches the laser on again.
    // Keeping the old power here would leave that command out after a rapid blank.
    m.lastPower = burn ? m.cutPower : 0.0f;
    out.append('\n');
    m.lastPos[0] += px;
    m.lastPos[1] += py;
}
