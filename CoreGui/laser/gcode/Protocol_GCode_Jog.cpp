/*
 * Turns jog requests into G-code text and sends it to the machine. The base class checks that the
 * connection is free, then picks either GRBL's $J command or the plain moves that each dialect
 * writes through its WriteJog overrides: the fixed dialects build literal text, the custom one
 * expands the user's template blocks. Throughout, originType 0 means a relative move, 1 machine
 * coordinates and 2 work coordinates, and a speed of 0 asks for a rapid move or the controller's
 * own rate. Number formatting reads coordDecimals from the shared motion state, so each writer
 * sets it before adding coordinates.
 */
#include "CoreGui/laser/gcode/Protocol_GCode.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/gcode/GCodeNumber.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>

#include <algorithm>

namespace
{
constexpr auto kSupportsG53 = QLatin1StringView("SupportsG53");
constexpr auto kNegativeZ = QLatin1StringView("NegativeZ");
constexpr float kContinuousReach = 10000.0f; // mm
// GRBL's real-time jog cancel byte, which the controller acts on as it arrives instead of queueing
// it like a line.
constexpr char kJogCancel = char(0x85);

// Speed 0 selects a rapid move, and callers then leave out the feed word.
const char* MotionWord(float speed)
{
    return speed == 0.0f ? "G0 " : "G1 ";
}

// Ends the text's last line where it is not ended yet.
void EndLine(QByteArray& text)
{
    // Template blocks may come without a closing line feed, and the next command would otherwise
    // run on in the same line. Empty text stays empty, so no blank line appears.
    if (!text.isEmpty() && !text.endsWith('\n'))
        text.append('\n');
}
} // namespace

// --- Shared by the family

bool Protocol_GCode_Base::CurrentDeviceTakesG53()
{
    // Starts as true, so with no current device G53 counts as supported.
    bool takes = true;
    if (const DeviceRecord* current = GetCurrentDevice())
        current->GetSettingBool(kSupportsG53, takes);
    return takes;
}

float Protocol_GCode_Base::ControllerSetting(qint32 number) const
{
    // Gives 0 without a streaming thread, and also when the controller hasn't reported that
    // setting number.
    return thread ? thread->FirmwareSettings().value(number, 0.0f) : 0.0f;
}

bool Protocol_GCode_Base::SendJogText(const QByteArray& text)
{
    if (DebugLogEnabled)
        qDebug().noquote() << "Jog:" << text;
    // True means that sending has started, not that the move is finished.
    return SendJob(text, false, true) == Send_Started;
}

// Builds one $J line. GRBL leaves its modal state alone while jogging, so units and distance mode
// are stated in the line itself and needn't be restored afterwards.
QByteArray Protocol_GCode_Base::GrblJogXY(float x, float y, float speed, qint32 originType)
{
    GCodeMotionState& m = motion;
    const bool inches = InchUnits();
    const float lf = LengthFactor();
    m.coordDecimals = inches ? 4 : 3;
    QByteArray text("$J=");
    if (originType == 0)
        text.append("G91");
    else if (originType == 1)
        text.append("G53G90");
    else if (originType == 2)
        text.append("G90");
    text.append(inches ? "G20 " : "G21 ");
    AppendJogXYWords(text, x, y, lf);
    // GRBL rejects a $J line without a feed, so speed 0 can't simply drop the F word here;
    // controller setting 110 stands in for it.
    const float feed = speed == 0.0f ? ControllerSetting(110) : speed;
    text.append(" F");
    // From units per second to units per minute: with a length factor of 1, a speed of 50 becomes
    // F3000. Feeds carry one decimal fewer than coordinates.
    GCodeNumber(*this, double(feed) * 60.0 * lf, m.coordDecimals - 1, text);
    return text;
}

QByteArray Protocol_GCode_Base::GrblJogZA(float z, float a, float speed, qint32 originType)
{
    GCodeMotionState& m = motion;
    const bool inches = InchUnits();
    const float lf = LengthFactor();
    m.coordDecimals = inches ? 4 : 3;
    QByteArray text("$J=");
    text.append(originType == 0 ? "G91" : "G53G90");
    text.append(inches ? "G20 " : "G21 ");
    text.append(" Z");
    GCodeNumber(*this, double(z) * lf, m.coordDecimals, text);
    if (a != 0.0f)
    {
        text.append(" A");
        GCodeNumber(*this, double(a) * lf, m.coordDecimals, text);
    }
    // Setting 112 takes the place that 110 has in the XY version.
    const float feed = speed == 0.0f ? ControllerSetting(112) : speed;
    text.append(" F");
    GCodeNumber(*this, double(feed) * 60.0 * lf, m.coordDecimals - 1, text);
    if (DebugLogEnabled)
        qDebug().noquote() << text;
    return text;
}

// Starts an open-ended move for as long as a jog button is held: one long absolute $J move towards
// the edge, which StopContinuousJog later cuts short.
bool Protocol_GCode_Base::StartContinuousJog(qint32 axisLetter, float direction, float speed)
{
    if (!CanStartJog())
        return false;
    GCodeMotionState& m = motion;
    const bool inches = InchUnits();
    const qint32 decimals = inches ? 4 : 2;
    const qint32 feedDecimals = inches ? 3 : 1;
    const float speedFactor = GetAppGlobals().units.speedFactor;
    QByteArray text("$J=");
    text.append(inches ? "G20 " : "G21 ");
    text.append("G90 ");

    // Deliberately far out, so that the clamp decides where X and Y end. On a bed 400 wide with
    // positive axes, direction 1 gives 10000 and then 399, while direction -1 gives -10000 and
    // then 0.
    float target = direction * m.axisSign * kContinuousReach;
    // The far edge of the work area along the axis (0 .. size - 1, or
    // 1 - size .. 0 on a negative workspace).
    auto clampTo = [&](float size)
    {
        const float reach = std::max(0.0f, size - 1.0f);
        target = m.invertAxes ? std::clamp(target, -reach, 0.0f) : std::clamp(target, 0.0f, reach);
    };
    char letter = char(axisLetter);
    if (axisLetter == 'X')
    {
        letter = m.xLetter;
        // Without a device the size is 0, which makes the reach 0 and the target 0.
        clampTo(device ? device->width : 0.0f);
        if (speed == 0.0f)
            speed = ControllerSetting(110) / speedFactor;
    }
    else if (axisLetter == 'Y')
    {
        letter = m.yLetter;
        clampTo(device ? device->height : 0.0f);
        if (speed == 0.0f)
            speed = ControllerSetting(111) / speedFactor;
    }
    else if (axisLetter == 'Z')
    {
        if (speed == 0.0f)
            speed = ControllerSetting(112) / speedFactor;
    }
    // The work so far is in millimetres; the target is converted after clamping because the bed
    // size is metric as well.
    if (inches)
        target /= 25.4f;
    text.append(letter);
    GCodeNumber(*this, target, decimals, text);
    text.append(" F");
    GCodeNumber(*this, double(speed) * 60.0 * LengthFactor(), feedDecimals, text);
    text.append('\n');
    continuousJogActive = true;
    SendCommand(text, true);
    return true;
}

// Can be called at any time: with no continuous jog running it sends nothing and still returns
// true. The flag is cleared before sending, so a second call won't cancel twice.
bool Protocol_GCode_Base::StopContinuousJog()
{
    if (!continuousJogActive)
        return true;
    continuousJogActive = false;
    SendCommand(QByteArray(1, kJogCancel) + '\n', true);
    return true;
}

// Callers must have set coordDecimals for the current units. The sign follows the workspace
// direction: with an axisSign of -1, an x of 10 is written as -10.
void Protocol_GCode_Base::AppendJogXYWords(QByteArray& text, float x, float y, float lengthFactor)
{
    const GCodeMotionState& m = motion;
    text.append(' ');
    text.append(m.xLetter);
    GCodeNumber(*this, double(x) * lengthFactor * m.axisSign, m.coordDecimals, text);
    text.append(' ');
    text.append(m.yLetter);
    GCodeNumber(*this, double(y) * lengthFactor * m.axisSign, m.coordDecimals, text);
}

bool Protocol_GCode_Base::CanStartJog()
{
    return !IsBusy() && IsConnected();
}

// Both are needed: a dialect that knows $J and the setting that turns it on.
bool Protocol_GCode_Base::TakesGrblJog()
{
    return SupportsJogCommand() && grblJogCommand;
}

// On the $J path power is not passed on, so a jog with the beam lit needs the dialect's own text.
bool Protocol_GCode_Base::JogXY(float x, float y, float speed, float power, qint32 originType)
{
    if (!CanStartJog())
        return false;
    return TakesGrblJog() ? SendJogText(GrblJogXY(x, y, speed, originType))
                          : WriteJogXY(x, y, speed, power, originType);
}

bool Protocol_GCode_Base::JogZ(float z, float speed, float power, qint32 originType)
{
    if (!CanStartJog())
        return false;
    return TakesGrblJog() ? SendJogText(GrblJogZA(z, 0.0f, speed, originType))
                          : WriteJogZ(z, speed, power, originType);
}

bool Protocol_GCode_Base::JogA(float a, float speed, float power, qint32 originType)
{
    if (!CanStartJog())
        return false;
    return TakesGrblJog() ? SendJogText(GrblJogZA(0.0f, a, speed, originType))
                          : WriteJogA(a, speed, power, originType);
}

// --- Fixed dialects

void Protocol_GCode::JogFeedAndPower(QByteArray& text, const char* prefix, double feed, float power)
{
    // The feed arrives already converted to units per minute. Power is a percentage scaled to the
    // S range: 20 percent with an sScale of 1000 gives S200. coordDecimals must be set beforehand.
    text.append(prefix);
    GCodeNumber(*this, feed, motion.coordDecimals - 1, text);
    text.append(" S");
    GCodeNumber(*this, double(power) / 100.0 * sScale, motion.powerDecimals, text);
}

bool Protocol_GCode::FinishJog(QByteArray& text, float power)
{
    // M2 also stops the spindle or laser on GRBL, so the fire command has to come after it; in the
    // reverse order the beam would go out at once.
    if (EndsWithM2())
        text.append("M2\n");
    if (power != 0.0f)
        text.append(FireOn(power));
    return SendJogText(text);
}

bool Protocol_GCode::WriteJogXY(float x, float y, float speed, float power, qint32 originType)
{
    GCodeMotionState& m = motion;
    const bool inches = InchUnits();
    const float lf = LengthFactor();
    m.coordDecimals = inches ? 4 : 3;
    QByteArray text(inches ? "G20 \n" : "G21 \n");
    // An unknown origin type gets a blank line, and the distance mode the machine already has
    // stays in force.
    switch (originType)
    {
    case 2:
        text.append("G54\nG90\n");
        break;
    case 1:
        text.append("G90\n");
        break;
    case 0:
        text.append("G91\n");
        break;
    default:
        text.append('\n');
        break;
    }
    // G53 holds for the line it stands in, so it is put directly in front of the move word. A
    // device that doesn't take it gets the same numbers as a plain G90 move.
    if (originType == 1 && CurrentDeviceTakesG53())
        text.append("G53");
    text.append(MotionWord(speed));
    AppendJogXYWords(text, x, y, lf);
    if (speed != 0.0f)
        JogFeedAndPower(text, " F", double(speed) * 60.0 * lf, power);
    text.append('\n');
    if (originType == 1)
        text.append("G90\n");
    return FinishJog(text, power);
}

bool Protocol_GCode::WriteJogZ(float z, float speed, float power, qint32 originType)
{
    GCodeMotionState& m = motion;
    bool negative = false;
    if (device)
        device->GetSettingBool(kNegativeZ, negative);
    const bool inches = InchUnits();
    const float lf = LengthFactor();
    m.coordDecimals = inches ? 4 : 3;
    QByteArray text(inches ? "G20 \n" : "G21 \n");
    if (originType == 1 || originType == 2)
    {
        text.append("G90\n");
        if (originType == 2)
            text.append("G54");
        else if (CurrentDeviceTakesG53())
            text.append("G53");
    }
    else
        text.append("G91\n");
    text.append(MotionWord(speed));
    text.append("Z ");
    // The NegativeZ setting mirrors the axis: a requested 5 goes out as -5.
    GCodeNumber(*this, double(negative ? -z : z) * lf, m.coordDecimals, text);
    if (speed != 0.0f)
        JogFeedAndPower(text, "F", double(speed) * 60.0 * lf, power);
    text.append("\nG90\n");
    return FinishJog(text, power);
}

bool Protocol_GCode::WriteJogA(float a, float speed, float power, qint32 originType)
{
    GCodeMotionState& m = motion;
    // Always metric, so the axis moves by the value as typed.
    m.coordDecimals = 3;
    QByteArray text("G21 ");
    if (originType == 2)
        text.append("G54\nG90 ");
    else if (originType == 1)
    {
        if (CurrentDeviceTakesG53())
            text.append("G53");
        text.append("G90 ");
    }
    else if (originType == 0)
        text.append("G91 ");
    text.append(MotionWord(speed));
    text.append(" A");
    GCodeNumber(*this, a, m.coordDecimals, text);
    // No length factor here, in step with the fixed G21: a speed of 10 gives F600 whatever units
    // are chosen.
    if (speed != 0.0f)
        JogFeedAndPower(text, "F", double(speed) * 60.0, power);
    text.append("\nG90\n");
    return FinishJog(text, power);
}

// Checks the connection itself because it doesn't pass through JogXY or JogZ. X and Y share the
// first line and Z follows in a second, so the height changes after the sideways move. $J is not
// used.
bool Protocol_GCode::JogXYZ(float x, float y, float z, float xySpeed, float zSpeed, float power,
                            qint32 originType)
{
    if (!CanStartJog())
        return false;
    GCodeMotionState& m = motion;
    const bool inches = InchUnits();
    const float lf = LengthFactor();
    m.coordDecimals = inches ? 4 : 3;
    const bool machine = originType == 1 && CurrentDeviceTakesG53();
    QByteArray text(inches ? "G20 " : "G21 ");
    if (originType == 2)
        text.append("G54\n");
    if (originType == 1 || originType == 2)
    {
        text.append("G90\n");
        if (machine)
            text.append("G53");
    }
    else
        text.append("G91\n");

    text.append(MotionWord(xySpeed));
    AppendJogXYWords(text, x, y, lf);
    if (xySpeed != 0.0f)
    {
        text.append(" F");
        GCodeNumber(*this, double(xySpeed) * 60.0 * lf, m.coordDecimals - 1, text);
    }
    if (power != 0.0f)
    {
        text.append(" S");
        GCodeNumber(*this, double(power) / 100.0 * sScale, m.powerDecimals, text);
    }
    text.append('\n');

    // G53 isn't modal, so the prefix from the XY line no longer applies and the Z line needs its
    // own.
    if (machine)
        text.append("G53");
    text.append(MotionWord(zSpeed));
    text.append(" Z");
    GCodeNumber(*this, double(z) * lf, m.coordDecimals, text);
    if (zSpeed != 0.0f)
    {
        // The same feed rule as the XY line: mm/s to length units per minute.
        text.append(" F");
        GCodeNumber(*this, double(zSpeed) * 60.0 * lf, m.coordDecimals - 1, text);
    }
    text.append("\nG90\n");
    return FinishJog(text, power);
}

// --- Custom dialect: the same moves from its blocks

void Protocol_GCode_Custom::MachinePrefix(QByteArray& out)
{
    // The flavor test keeps the prefix away from Smoothie even when machine coordinates are in
    // use.
    if (UsesMachineCoordinates() && flavor != GCodeFlavor_Smoothie)
        out.append("G53");
}

// Returns the frame in which the move must be written. When machine coordinates were asked for but
// can't be used, x and y are rewritten in place as work coordinates and the result is 2; otherwise
// both values and type stay as they are.
qint32 Protocol_GCode_Custom::JogFrame(qint32 originType, float& x, float& y)
{
    if (originType != 1 || UsesMachineCoordinates())
        return originType;
    const AxisPosition machine(x, y);
    // The conversion rests on the tool model's current state, so it holds for the moment of the
    // jog and shouldn't be stored.
    const AxisPosition work = GetAppGlobals().toolModel.GetState().ConvertPosition(machine, 1, 2);
    x = work.X().value;
    y = work.Y().value;
    return 2;
}

void Protocol_GCode_Custom::SelectWorkCoordinates(QByteArray& text)
{
    templates.ExpandBlock(QStringLiteral("select_wco"), text, commandVars, false);
    EndLine(text);
}

// Callers put the axis values into commandVars first; this adds speed and power and expands the
// matching block. At speed 0 neither is set, and a missing power leaves that variable untouched.
void Protocol_GCode_Custom::JogMotion(QByteArray& text, float speed, std::optional<float> power, bool machine)
{
    GCodeVarTable& v = commandVars;
    if (speed != 0.0f)
    {
        v.SetSpeed(speed);
        if (power)
            v.SetPower(ScaledPower(*power));
    }
    // Must come before the block is expanded, so that G53 lands in the same line as the move.
    if (machine)
        MachinePrefix(text);
    templates.ExpandBlock(speed == 0.0f ? QStringLiteral("move_rapid") : QStringLiteral("move_cut"), text, v,
                          false);
}

// Leaves the machine in absolute mode whatever the jog used. The fire block comes after end_cmd,
// the same order as in the fixed dialects, and needs its power set first, since a rapid jog hasn't
// set any.
bool Protocol_GCode_Custom::FinishJog(QByteArray& text, float power)
{
    GCodeVarTable& v = commandVars;
    templates.RestoreMode(GCodeMode_Absolute, text, v);
    templates.ExpandBlock(QStringLiteral("end_cmd"), text, v, false);
    if (power != 0.0f)
    {
        v.SetPower(ScaledPower(power));
        templates.ExpandBlock(QStringLiteral("fire_on"), text, v, false);
    }
    return SendJogText(text);
}

bool Protocol_GCode_Custom::WriteJogXY(float x, float y, float speed, float power, qint32 originType)
{
    GCodeVarTable& v = commandVars;
    // The table is shared by all commands, so values from the previous one are cleared before this
    // jog fills in its own.
    v.Reset();
    QByteArray text;
    UnitMode(text, v);
    EndLine(text);
    // The type is replaced along with the coordinates: the switch and the machine flag further
    // down must both see 2 once x and y are work coordinates.
    originType = JogFrame(originType, x, y);
    switch (originType)
    {
    case 2:
        SelectWorkCoordinates(text);
        templates.RestoreMode(GCodeMode_Absolute, text, v);
        break;
    case 1:
        templates.RestoreMode(GCodeMode_Absolute, text, v);
        break;
    case 0:
        templates.RestoreMode(GCodeMode_Relative, text, v);
        break;
    default:
        text.append('\n');
        break;
    }
    v.SetVar(GCodeVar_X, x);
    v.SetVar(GCodeVar_Y, y);
    JogMotion(text, speed, power, originType == 1);
    return FinishJog(text, power);
}

bool Protocol_GCode_Custom::WriteJogZ(float z, float speed, float power, qint32 originType)
{
    bool negative = false;
    if (device)
        device->GetSettingBool(kNegativeZ, negative);
    GCodeVarTable& v = commandVars;
    v.Reset();
    QByteArray text;
    if (originType == 2)
        SelectWorkCoordinates(text);
    UnitMode(text, v);
    templates.RestoreMode(originType == 0 ? GCodeMode_Relative : GCodeMode_Absolute, text, v);
    v.SetVar(GCodeVar_Z, negative ? -z : z);
    JogMotion(text, speed, power, originType == 1);
    return FinishJog(text, power);
}

bool Protocol_GCode_Custom::WriteJogA(float a, float speed, float power, qint32 originType)
{
    GCodeVarTable& v = commandVars;
    v.Reset();
    QByteArray text;
    // Metric whatever units the user has chosen, because a rotary value isn't a length to be
    // converted.
    templates.RestoreMode(GCodeMode_Metric, text, v);
    if (originType == 2)
        SelectWorkCoordinates(text);
    templates.RestoreMode(originType == 0 ? GCodeMode_Relative : GCodeMode_Absolute, text, v);
    v.SetVar(GCodeVar_Rotary, a);
    JogMotion(text, speed, power, originType == 1);
    return FinishJog(text, power);
}

bool Protocol_GCode_Custom::JogXYZ(float x, float y, float z, float xySpeed, float zSpeed, float power,
                                   qint32 originType)
{
    // Unlike the fixed dialects' version, this one refuses relative moves, before it looks at the
    // connection.
    if (originType == 0)
    {
        qDebug() << "JogXYZ canceled: only available for OT_MACHINE and OT_WORKPIECE";
        return false;
    }
    if (!CanStartJog())
    {
        qDebug() << "JogXYZ canceled: resource unavailable.";
        return false;
    }
    GCodeVarTable& v = commandVars;
    v.Reset();
    QByteArray text;
    UnitMode(text, v);
    if (originType == 2)
        text.append("G54\n");
    templates.RestoreMode(GCodeMode_Absolute, text, v);
    v.SetVar(GCodeVar_X, x);
    v.SetVar(GCodeVar_Y, y);
    JogMotion(text, xySpeed, power, originType == 1);
    // The Z move carries its speed only.
    v.Reset();
    v.SetVar(GCodeVar_Z, z);
    // No power is given, so the variable stays as the reset left it, even if the XY move was made
    // with the beam on.
    JogMotion(text, zSpeed, std::nullopt, originType == 1);
    return FinishJog(text, power);
}
