/*
 * Supplies what is particular to GRBL: command texts, machine limits read from the numbered
 * settings, and the serial setup. The command texts depend on powerMode, sScale and
 * motion.constantPowerActive, and the constructors of the variants set such values and share the
 * methods. The thread made by CreateThread asks for the pause, resume and tool texts at the start
 * of each streamed segment, so what these return decides how a running job is paused.
 */
#include "CoreGui/laser/gcode/Protocol_GRBL.h"

#include "CoreGui/laser/gcode/GrblSettings.h"
#include "CoreGui/laser/MachineLimits.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <algorithm>

namespace
{
constexpr auto kBaudRate = QLatin1StringView("BaudRate");
constexpr auto kEnableDTR = QLatin1StringView("EnableDTR");
constexpr auto kAllowSettingsFetch = QLatin1StringView("AllowSettingsFetch");
constexpr auto kSkipWhiteFlag = QLatin1StringView("SkipWhiteFlag");
constexpr auto kSkipWhiteSpeed = QLatin1StringView("SkipWhiteSpeed");

// A numbered setting as a number, when the controller reported it.
bool Setting(const MachineSettingValues& values, qint32 n, float& out)
{
    // A setting that was not reported leaves out unchanged; the caller picks the fallback.
    const auto it = values.constFind(n);
    if (it == values.constEnd())
        return false;
    out = it.value().toFloat();
    return true;
}
} // namespace

Protocol_GRBL::Protocol_GRBL()
{
    // The S value that stands for full power; FireOn scales its percentage by it.
    sScale = 1000.0f;
    bufferSize = 127;
}

void Protocol_GRBL::GetMachineSettingsTable(MachineSettingList& rows)
{
    BuildGrblSettingsTable(rows);
}

bool Protocol_GRBL::ReadMachineSettings(MachineSettingValues& values)
{
    return ReadGrblSettings(values, *this);
}

bool Protocol_GRBL::WriteMachineSettings(const MachineSettingValues& changes)
{
    return WriteGrblSettings(changes, *this);
}

// Needs the X and Y speeds and accelerations; Z is optional and falls back to the Y value. On
// false the limits may already be cleared or partly filled and must not be used.
bool Protocol_GRBL::GetMachineLimits(MachineLimits& limits)
{
    MachineSettingValues values;
    if (!ReadMachineSettings(values))
        return false;
    limits = MachineLimits();

    float speedX = 0.0f;
    float speedY = 0.0f;
    if (!Setting(values, 110, speedX) || !Setting(values, 111, speedY))
        return false;
    // GRBL keeps its maximum rates per minute, the limits are per second: a setting of 6000
    // becomes 100.
    limits.MaxSpeedX = speedX / 60.0f;
    limits.MaxSpeedY = speedY / 60.0f;
    // The mean of both axes: 100 and 50 give 75.
    limits.RapidSpeed = (limits.MaxSpeedX + limits.MaxSpeedY) * 0.5f;
    float speedZ = 0.0f;
    limits.MaxSpeedZ = Setting(values, 112, speedZ) ? speedZ / 60.0f : limits.MaxSpeedY;

    float accelX = 0.0f;
    float accelY = 0.0f;
    if (!Setting(values, 120, accelX) || !Setting(values, 121, accelY))
        return false;
    limits.MaxAccelX = limits.ScanAccelX = accelX;
    limits.MaxAccelY = limits.ScanAccelY = accelY;
    float accelZ = 0.0f;
    limits.MaxAccelZ = Setting(values, 122, accelZ) ? accelZ : limits.MaxAccelY;

    // The driver's own values are the defaults; the device record, if there is one, may replace
    // them.
    bool fastWhite = skipWhite;
    float whiteSpeed = skipWhiteSpeed;
    if (device)
    {
        device->GetSettingBool(kSkipWhiteFlag, fastWhite);
        device->GetSettingFloat(kSkipWhiteSpeed, whiteSpeed);
    }
    limits.FastWhiteScan = fastWhite;
    // Never faster than the X axis can go: 200 asked for with a maximum of 100 gives 100.
    limits.FastWhiteScanSpeed = std::min(limits.MaxSpeedX, whiteSpeed);
    return true;
}

// True means that the command was started, not that the controller has carried it out.
bool Protocol_GRBL::ZeroAxis(qint32 axis)
{
    if (axis < 0 || axis > 2 || IsBusy() || !IsConnected())
        return false;
    // With swapped axes the user's X is the machine's Y, so 0 and 1 trade places; Z is unaffected.
    if (motion.swapXY && axis < 2)
        axis = 1 - axis;
    // G10 L20 P1 moves the origin of the first work coordinate system so that the present position
    // reads as the given value, here 0. Nothing moves.
    QByteArray text("G10 L20 P1 ");
    text.append("XYZ"[axis]);
    text.append('0');
    return SendJob(text, false, true) == Send_Started;
}

void Protocol_GRBL::GetCalibrationAxes(QMap<QString, qint32>& axes, const MachineSettingValues& settings)
{
    static const char* const names[] = {"X", "Y", "Z", "A"};
    // Settings 100 and up hold the steps of each axis. Only reported ones are listed, so a
    // three-axis controller offers no "A".
    for (qint32 i = 0; i < 4; ++i)
        if (settings.contains(100 + i))
            axes.insert(QString::fromLatin1(names[i]), 100 + i);
}

QByteArray Protocol_GRBL::FireOn(float powerPercent)
{
    // In laser mode GRBL keeps the beam off during G0, so a G1 is needed, and G1 in turn needs a
    // feed rate. 50 percent gives S500 at a scale of 1000 and 127.5 at 255.
    QByteArray text("M3\nG1 F100 S");
    const float scaled = powerPercent * sScale * 0.01f;
    GCodeNumber(*this, scaled, 1, text);
    text.append('\n');
    return text;
}

QByteArray Protocol_GRBL::FireOff()
{
    return QByteArrayLiteral("S0\nG0\nM5\n");
}

QByteArray Protocol_GRBL::ToolCommand(bool on, bool variable)
{
    if (!on)
        return QByteArrayLiteral("M5\n");
    // M4 lets GRBL vary the power with the speed. It is used only if the caller allows it,
    // powerMode is 1 and constant power is not active; otherwise M3.
    if (variable && powerMode == 1 && !motion.constantPowerActive)
        return QByteArrayLiteral("M4\n");
    return QByteArrayLiteral("M3\n");
}

QByteArray Protocol_GRBL::VariablePowerWord()
{
    return motion.constantPowerActive ? QByteArrayLiteral("M3") : QByteArrayLiteral("M4");
}

QByteArray Protocol_GRBL::AirAssistCommand(bool on, const CutSetting* /*layer*/)
{
    return CoolantAirAssist(on);
}

QByteArray Protocol_GRBL::PauseCommand()
{
    // A real-time byte, hence no line feed. An empty text makes the stream switch the laser off
    // with a normal line instead.
    return powerMode == 1 ? QByteArrayLiteral("!") : QByteArray();
}

QByteArray Protocol_GRBL::ResumeCommand()
{
    return powerMode == 1 ? QByteArrayLiteral("~") : QByteArray();
}

void Protocol_GRBL::AfterConnect()
{
    ApplyGrblSettings(this, thread);
}

Protocol_GCode_Thread* Protocol_GRBL::CreateThread()
{
    return new Protocol_GCode_Thread_Grbl(this);
}

void Protocol_GRBL::ReadConnectionSettings()
{
    settingsFetch = false;
    if (!device)
        return;
    device->GetSettingInt(kBaudRate, baudRate);
    device->GetSettingBool(kEnableDTR, enableDTR);
    bool fetch = false;
    device->GetSettingBool(kAllowSettingsFetch, fetch);
    settingsFetch = fetch;
}

bool Protocol_GRBL::GetSerialSetup(SerialLinkSetup& setup)
{
    setup.baudRate = baudRate;
    setup.dtr = enableDTR;
    setup.textMode = true;
    return true;
}

Protocol_GRBL_LPC::Protocol_GRBL_LPC()
{
    // Runs after the base constructor and replaces its 127.
    bufferSize = 512;
    omitLeadingZero = true;
    modalMoves = true;
}

Protocol_GRBL_M3::Protocol_GRBL_M3()
{
    sScale = 255.0f;
    // With powerMode 0 the pause and resume texts are empty and ToolCommand never gives M4.
    powerMode = 0;
}

Protocol_Gerbil_STM::Protocol_Gerbil_STM()
{
    bufferSize = 250;
}

bool Protocol_Gerbil_STM::GetSerialSetup(SerialLinkSetup& setup)
{
    // Fixed values; neither baudRate nor enableDTR is consulted.
    setup.baudRate = 230400;
    setup.dtr = true;
    setup.textMode = true;
    setup.portFilter = QStringLiteral("22336:1155");
    setup.filterIfUnset = true;
    return true;
}
