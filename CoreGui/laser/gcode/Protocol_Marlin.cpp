/*
 * Turns cuts, raster steps and job start and end into Marlin-style G-code text, with LinuxCNC and
 * SnapMaker as variants of the same writer. The shared motion state records the position, feed and
 * power last written, and the writers compare against it to leave out words that would only repeat
 * them. WriteJobHeader has to run before the moves because it sets the decimals that later
 * coordinates are printed with. EmitCut and EmitRaster then switch the laser through EmitPower, or
 * through words on the move itself with inline power, and print coordinates through WriteXY.
 */
#include "CoreGui/laser/gcode/Protocol_Marlin.h"

#include "CoreGui/laser/gcode/GCodeNumber.h"
#include "CoreGui/laser/gcode/GrblSettings.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <cmath>

namespace
{
constexpr auto kToolIndex = QLatin1StringView("MarlinToolIndex");
constexpr auto kUseM3 = QLatin1StringView("MarlinUseM3");
constexpr auto kInlinePower = QLatin1StringView("MarlinUseInlinePower");
constexpr auto kBaudRate = QLatin1StringView("BaudRate");
constexpr auto kEnableDTR = QLatin1StringView("EnableDTR");
// Relative steps below this are not written by the Marlin writers.
constexpr double kRelativeTol = 0.005;
} // namespace

Protocol_Marlin::Protocol_Marlin()
{
    sScale = 255.0f;
    bufferSize = 127;
    baudRate = 250000;
    homeOnStartup = false;
}

void Protocol_Marlin::LoadSettings()
{
    Protocol_GCode::LoadSettings();
    // Back to defaults first, so that values from an earlier load do not survive when there is no
    // device.
    toolIndex = 0;
    useM3 = false;
    inlinePower = false;
    if (device)
    {
        device->GetSettingInt(kToolIndex, toolIndex);
        device->GetSettingBool(kUseM3, useM3);
        device->GetSettingBool(kInlinePower, inlinePower);
    }
    // Set again after the base class has loaded its settings, so this dialect never homes on
    // startup whatever was read there.
    homeOnStartup = false;
}

void Protocol_Marlin::GetMachineSettingsTable(MachineSettingList& rows)
{
    BuildMarlinSettingsTable(rows);
}

bool Protocol_Marlin::ReadMachineSettings(MachineSettingValues& values)
{
    return ReadMarlinSettings(values, *this);
}

bool Protocol_Marlin::WriteMachineSettings(const MachineSettingValues& changes)
{
    return WriteMarlinSettings(changes, *this, kMarlinSettingDecimals);
}

QByteArray Protocol_Marlin::ToolIndexWord() const
{
    return toolIndex != 0 ? QByteArray("P") + QByteArray::number(toolIndex) : QByteArray();
}

// The S value is the percentage times sScale: at the constructor's scale of 255, 50 percent gives
// 50 * 255 * 0.01 = 127.5. The SnapMaker form carries the plain percentage in P as well, so P
// cannot also hold a tool index there.
QByteArray Protocol_Marlin::ToolOn(float powerPercent)
{
    QByteArray text;
    if (snapMakerPower)
    {
        text.append("M03 P");
        GCodeNumber(*this, powerPercent, 1, text);
        text.append(' ');
    }
    else
    {
        text.append(useM3 || inlinePower ? "M03 " : "M106 ");
        if (toolIndex != 0)
            text.append(ToolIndexWord()).append(' ');
    }
    text.append('S');
    GCodeNumber(*this, powerPercent * sScale * 0.01f, 1, text);
    text.append('\n');
    return text;
}

// Switching on yields no text because the power is not known here; EmitPower or the inline S word
// turns the laser on with the first burning move. Switching off must name the same tool index as
// the lines that switched it on, for example "M106 S0 P2".
QByteArray Protocol_Marlin::ToolCommand(bool on, bool /*variable*/)
{
    if (on)
        return QByteArray();
    if (snapMakerPower)
        return QByteArrayLiteral("M05\n");
    if (toolIndex != 0)
        return QByteArray(useM3 || inlinePower ? "M05" : "M106 S0") + ' ' + ToolIndexWord() + '\n';
    return useM3 || inlinePower ? QByteArrayLiteral("M05\n") : QByteArrayLiteral("M106 S0\n");
}

QByteArray Protocol_Marlin::AirAssistCommand(bool on, const CutSetting* /*layer*/)
{
    return CoolantAirAssist(on);
}

Protocol_GCode_Thread* Protocol_Marlin::CreateThread()
{
    // The thread keeps working with this driver, which is why the destructors call StopThread
    // before the object goes away.
    return new Protocol_GCode_Thread_Marlin(this);
}

// Has to run before GetSerialSetup for the device's values to reach the port. Without a device the
// constructor's baud rate stays in force.
void Protocol_Marlin::ReadConnectionSettings()
{
    if (!device)
        return;
    device->GetSettingInt(kBaudRate, baudRate);
    device->GetSettingBool(kEnableDTR, enableDTR);
}

bool Protocol_Marlin::GetSerialSetup(SerialLinkSetup& setup)
{
    setup.baudRate = baudRate;
    setup.dtr = enableDTR;
    setup.textMode = true;
    return true;
}

void Protocol_Marlin::WriteTravelFeed(QByteArray& out)
{
    WriteFeed(skipWhiteSpeed, out, " F");
}

void Protocol_Marlin::WriteRapidTo(double x, double y, QByteArray& out)
{
    const float lf = LengthFactor();
    out.append("G0 X");
    GCodeNumber(*this, x * lf, motion.coordDecimals, out);
    out.append(" Y");
    GCodeNumber(*this, y * lf, motion.coordDecimals, out);
    // Without a travel speed an F word would only say F0.
    if (skipWhiteSpeed > 0.0f)
    {
        WriteTravelFeed(out);
        motion.lastFeed = skipWhiteSpeed;
    }
    out.append('\n');
}

QByteArray Protocol_Marlin::ReturnToStartCommand(qint32 startFrom)
{
    // The laser goes off before any travel is written, so the way back cannot burn. ToolCommand is
    // virtual, so each variant gets its own switching line.
    QByteArray text = ToolCommand(false, true);
    if (startFrom == 0)
    {
        text.append("; return to starting pos\n");
        if (motion.rotaryOn)
        {
            // The moves' own words, rotary scale included, so the return
            // undoes exactly what they wrote.
            text.append("G0 ");
            double printedX = 0.0;
            double printedY = 0.0;
            // In this mode lastPos is the offset from where the job began, so its negative leads
            // back: from (30, 20) the step is (-30, -20). Both words are written even when one is
            // zero.
            WriteXY(-motion.lastPos[0], -motion.lastPos[1], true, true, text, printedX, printedY);
            if (skipWhiteSpeed > 0.0f)
            {
                WriteTravelFeed(text);
                motion.lastFeed = skipWhiteSpeed;
            }
            text.append('\n');
        }
        else
            WriteRapidTo(-motion.lastPos[0], -motion.lastPos[1], text);
    }
    else if (startFrom == 1 || startFrom == 2)
    {
        // These start modes work in absolute coordinates, so G90 has to precede the finish
        // position or it would be read as a step.
        text.append("G90\n");
        if (enableUserFinish)
        {
            text.append("; return to user-defined finish pos\n");
            WriteRapidTo(userFinish.x, userFinish.y, text);
        }
    }
    return text;
}

void Protocol_Marlin::WriteJobHeader(qint32 startFrom, QByteArray& out)
{
    const bool inches = InchUnits();
    out.append(inches ? "G20\n" : "G21\n");
    // Must be set before WriteRapidTo prints the origin below. An inch needs the extra digit:
    // 0.001 inch is 0.0254 mm, while 0.0001 inch is 0.00254 mm.
    motion.coordDecimals = inches ? 4 : 3;
    QByteArray rapid;
    if (startFrom == 1)
        WriteRapidTo(userOrigin.x, userOrigin.y, rapid);
    WriteStartMode(startFrom, rapid, out);
}

// Each word is converted to output units and rounded, then the printed number is converted back to
// mm by dividing out the same factors. With a rotary scale of 2, y = 5 mm is written as 10 and
// comes back as 5. An axis that is not written reports 0, so callers must check their write flag
// before using it as a position. The scale is a divisor and must not be zero.
void Protocol_Marlin::WriteXY(double x, double y, bool writeX, bool writeY, QByteArray& out, double& printedX,
                              double& printedY)
{
    const GCodeMotionState& m = motion;
    const float lf = LengthFactor();
    const double scale = m.rotaryScale;
    printedX = 0.0;
    printedY = 0.0;
    if (snapMakerPower && m.rotaryOn)
    {
        // The rotary carries the X motion here.
        if (writeX)
        {
            out.append(m.rotaryAxis);
            printedX = double(GCodeNumber(*this, x * scale * lf, m.coordDecimals, out)) / lf / scale;
        }
        if (writeY)
        {
            out.append(writeX ? " Y" : "Y");
            printedY = double(GCodeNumber(*this, y * lf, m.coordDecimals, out)) / lf;
        }
        return;
    }
    if (writeX)
    {
        out.append('X');
        printedX = double(GCodeNumber(*this, x * lf, m.coordDecimals, out)) / lf;
    }
    if (writeY)
    {
        if (writeX)
            out.append(' ');
        const char letter = YWordLetter() == 'Y' ? 'Y' : m.rotaryAxis;
        out.append(letter);
        // An A word leaves out the length factor and keeps 3 decimals, so switching between mm and
        // inches does not change it.
        if (letter == 'A')
            printedY = double(GCodeNumber(*this, y * scale, 3, out)) / scale;
        else
            printedY = double(GCodeNumber(*this, y * scale * lf, m.coordDecimals, out)) / lf / scale;
    }
}

// Kind 0 is a travel move and kind 1 a cut. Other kinds write neither a power line, a motion word
// nor a feed, just the coordinates. With force set, nothing is left out as a repeat, and both axes
// are printed.
void Protocol_Marlin::EmitCut(qint32 kind, const Point2& target, QByteArray& out, bool /*withZ*/, float /*z*/,
                              bool force)
{
    GCodeMotionState& m = motion;
    const auto [tx, ty, dx, dy] = StepTo(target);
    if (!force && GCodeNearlyEqual(tx, m.lastPos[0]) && GCodeNearlyEqual(ty, m.lastPos[1]))
        return;
    // lastPos stays put when a step is dropped, so the distance is carried over: two steps of
    // 0.003 mm write nothing for the first and 0.006 mm for the second.
    if (!force && m.relativeMode && std::fabs(dx) < kRelativeTol && std::fabs(dy) < kRelativeTol)
        return;

    // Comes before the motion word because a power change is a line of its own and would otherwise
    // split the move.
    EmitPower(kind, out, force);
    if (kind == 0 || kind == 1)
        WriteMotionWord(kind, out);

    const double tol = m.relativeMode ? kRelativeTol : GCodeTolerance;
    const bool writeX = force || std::fabs(dx) >= tol;
    const bool writeY = force || std::fabs(dy) >= tol;
    double px = 0.0;
    double py = 0.0;
    WriteXY(m.relativeMode ? dx : tx, m.relativeMode ? dy : ty, writeX, writeY, out, px, py);

    if (kind == 1)
    {
        float feed = m.cutSpeed;
        if (snapMakerPower && m.rotaryOn && m.rotaryAxis == 'B')
        {
            // RotaryFeed needs the distance actually printed. In absolute mode that is the printed
            // position less lastPos, so lastPos must still hold the old position here and is
            // updated at the very end.
            const double fx = writeX ? (m.relativeMode ? px : px - m.lastPos[0]) : 0.0;
            const double fy = writeY ? (m.relativeMode ? py : py - m.lastPos[1]) : 0.0;
            feed = RotaryFeed(fy, fx);
        }
        if (std::fabs(feed - m.lastFeed) > 0.01f || force)
            WriteFeed(feed, out);
        m.lastFeed = feed;
        if (inlinePower)
        {
            // EmitPower leaves lastPower alone in inline mode, so a changed power is still visible
            // here and goes out with the move: 40 percent at a scale of 255 becomes "I S" with
            // 102.
            if (m.cutPower != m.lastPower || force || forceSValue)
            {
                out.append(" I S");
                GCodeNumber(*this, double(m.cutPower) / 100.0 * sScale, 1, out);
            }
            m.lastPower = m.cutPower;
        }
    }
    else if (kind == 0 && skipWhiteSpeed != 0.0f && (skipWhiteSpeed != m.lastFeed || force))
    {
        WriteTravelFeed(out);
        m.lastFeed = skipWhiteSpeed;
    }
    out.append('\n');
    // Keeps the printed value rather than the requested one, so rounding does not build up: a step
    // of 0.3334 mm printed as 0.333 advances lastPos by 0.333. An axis that was not written keeps
    // its old value.
    if (writeX)
        m.lastPos[0] = m.relativeMode ? m.lastPos[0] + px : px;
    if (writeY)
        m.lastPos[1] = m.relativeMode ? m.lastPos[1] + py : py;
}

void Protocol_Marlin::EmitZMove(float z, QByteArray& out)
{
    WriteZMove(z, out, true);
}

void Protocol_Marlin::ZMoveLaserOff(QByteArray& out)
{
    EmitPower(0, out, false);
}

// Writes steps, never absolute positions, so the program must be in relative mode (G91) when these
// lines run. Every move is a G1, blank ones included.
void Protocol_Marlin::EmitRaster(bool burn, const Point2& target, QByteArray& out, bool /*rapidWhenOff*/)
{
    GCodeMotionState& m = motion;
    const auto [tx, ty, dx, dy] = StepTo(target);
    if (std::fabs(dx) < GCodeTolerance && std::fabs(dy) < GCodeTolerance)
        return;

    // Without inline power the laser is switched on a line before the move. The tolerance keeps
    // tiny float differences between neighbouring pixels from each costing a power line.
    if (!inlinePower)
    {
        if (!burn)
            EmitPower(0, out, false);
        else if (!GCodeNearlyEqual(m.cutPower, m.lastPower))
            EmitPower(1, out, false);
    }
    WriteMotionWord(1, out);

    const bool writeX = std::fabs(dx) >= kRelativeTol;
    const bool writeY = std::fabs(dy) >= kRelativeTol;
    double px = 0.0;
    double py = 0.0;
    WriteXY(dx, dy, writeX, writeY, out, px, py);

    // A blank step is sped up when it covers more than 1 mm on one axis, skipping is enabled and
    // the skip speed beats the feed in force. A gap of 0.8 mm stays at cutting speed.
    const bool skip =
        !burn && (std::fabs(dx) > 1.0 || std::fabs(dy) > 1.0) && skipWhite && skipWhiteSpeed > m.lastFeed;
    // Held back on a skip, where the travel feed is written further down, so that a line never
    // carries two F words.
    if (!GCodeNearlyEqual(m.cutSpeed, m.lastFeed) && !skip)
    {
        WriteFeed(m.cutSpeed, out, " F");
        m.lastFeed = m.cutSpeed;
    }
    if (inlinePower)
    {
        if (burn)
        {
            if (!GCodeNearlyEqual(m.cutPower, m.lastPower))
            {
                out.append(" I S");
                GCodeNumber(*this, double(m.cutPower) / 100.0 * sScale, 1, out);
            }
            m.lastPower = m.cutPower;
        }
        else
        {
            // Blank steps state zero power every time; lastPower = 0 then makes the next burning
            // step write its S word again.
            out.append(" I S0");
            m.lastPower = 0.0f;
        }
    }
    if (!burn && skip)
    {
        WriteTravelFeed(out);
        m.lastFeed = skipWhiteSpeed;
    }
    out.append('\n');
    m.lastPos[0] += px;
    m.lastPos[1] += py;
}

// State 1 switches on at cutPower and state 0 switches off; other values write nothing. Both do
// nothing when lastPower already matches, unless forced.
void Protocol_Marlin::EmitPower(qint32 state, QByteArray& out, bool force)
{
    GCodeMotionState& m = motion;
    if (state == 1)
    {
        // Inline power belongs on the move, so nothing is written even when forced, and lastPower
        // is left for EmitCut and EmitRaster to compare.
        if (inlinePower || (m.lastPower == m.cutPower && !force))
            return;
        if (snapMakerPower)
        {
            out.append("M03 P");
            GCodeNumber(*this, m.cutPower, 1, out);
            out.append(' ');
        }
        else
        {
            out.append(useM3 ? "M03 " : "M106 ");
            if (toolIndex != 0)
                out.append(ToolIndexWord()).append(' ');
        }
        out.append('S');
        GCodeNumber(*this, double(m.cutPower) / 100.0 * sScale, 3, out);
        out.append('\n');
        m.lastPower = m.cutPower;
    }
    else if (state == 0)
    {
        if (m.lastPower == 0.0f && !force)
            return;
        if (snapMakerPower || inlinePower)
            out.append("M05");
        else
        {
            out.append(useM3 ? "M05 " : "M106 S0 ");
            out.append(ToolIndexWord());
        }
        out.append('\n');
        m.lastPower = 0.0f;
    }
}

// With a scale of 1 the output value is a fraction, so 40 percent becomes Q0.4.
Protocol_LinuxCNC::Protocol_LinuxCNC()
{
    sScale = 1.0f;
}

QByteArray Protocol_LinuxCNC::FireOn(float powerPercent)
{
    QByteArray text("M67 E0 Q");
    GCodeNumber(*this, powerPercent * sScale * 0.01f, 1, text);
    text.append('\n');
    return text;
}

QByteArray Protocol_LinuxCNC::ToolCommand(bool on, bool /*variable*/)
{
    return on ? QByteArray() : QByteArrayLiteral("M67 E0 Q0\n");
}

// Same state rules as the Marlin version, but through M67, which LinuxCNC applies in step with the
// motion that follows.
void Protocol_LinuxCNC::EmitPower(qint32 state, QByteArray& out, bool force)
{
    GCodeMotionState& m = motion;
    if (state == 1)
    {
        if (m.lastPower == m.cutPower && !force)
            return;
        out.append("M67 E0 Q");
        GCodeNumber(*this, double(m.cutPower) / 100.0 * sScale, 1, out);
        out.append('\n');
        m.lastPower = m.cutPower;
    }
    else if (state == 0)
    {
        if (m.lastPower == 0.0f && !force)
            return;
        out.append("M67 E0 Q0\n");
        m.lastPower = 0.0f;
    }
}

// ToolOn, ToolCommand and EmitPower test snapMakerPower before useM3 and toolIndex, so the
// switching lines here are M03 and M05 without an index.
Protocol_SnapMaker::Protocol_SnapMaker()
{
    snapMakerPower = true;
    useM3 = true;
}

QByteArray Protocol_SnapMaker::AirAssistCommand(bool on, const CutSetting* /*layer*/)
{
    return on ? QByteArrayLiteral("M106 P0 S255\n") : QByteArrayLiteral("M107\n");
}
