/*
 * Turns single machine actions, such as firing, homing, pausing or zeroing, into G-code by
 * expanding named template blocks. The methods that return bytes only build text, while Home,
 * HomeAxis, FocusZ, ZeroAxis and OnConnect also send theirs. Two variable tables are shared and
 * reset before use: plainVars for blocks without a live power or speed, commandVars for the rest.
 * Neither is jobVars, so a command built in the middle of a job or frame leaves the position
 * tracked there alone.
 */
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/gcode/GrblSettings.h"

#include <QDebug>

namespace
{
// Indexed by axis number, 0 to 2 for X, Y and Z, so both lists must keep this order.
const char* const kZeroBlocks[] = {"zero_x", "zero_y", "zero_z"};
const char* const kHomeBlocks[] = {"home_x", "home_y", "home_z"};
} // namespace

// plainVars is reset first so that no value of an earlier command, such as the 0 power set by
// ToolCommand, reaches this block. The result of the expansion is dropped: if nothing is written,
// the caller gets an empty array.
QByteArray Protocol_GCode_Custom::ExpandCommandBlock(const QString& name)
{
    plainVars.Reset();
    QByteArray text;
    templates.ExpandBlock(name, text, plainVars, false);
    return text;
}

// Both halves are required, so a profile that can start firing but has no text to stop it counts
// as unsupported.
bool Protocol_GCode_Custom::SupportsFire()
{
    return templates.HasBlockText(QStringLiteral("fire_on")) &&
           templates.HasBlockText(QStringLiteral("fire_off"));
}

qint32 Protocol_GCode_Custom::GetLaserMask()
{
    return templates.HasBlockText(QStringLiteral("alt_tool_on")) ? 2 : 1;
}

QByteArray Protocol_GCode_Custom::FireOn(float powerPercent)
{
    commandVars.Reset();
    commandVars.SetPower(ScaledPower(powerPercent));
    QByteArray text;
    templates.ExpandBlock(QStringLiteral("fire_on"), text, commandVars, false);
    return text;
}

QByteArray Protocol_GCode_Custom::FireOff()
{
    return ExpandCommandBlock(QStringLiteral("fire_off"));
}

QByteArray Protocol_GCode_Custom::ToolOn(float powerPercent)
{
    commandVars.Reset();
    commandVars.SetPower(ScaledPower(powerPercent));
    QByteArray text;
    templates.ExpandBlock(useAlternateTool ? QStringLiteral("alt_tool_on") : QStringLiteral("tool_on"), text,
                          commandVars, false);
    return text;
}

QByteArray Protocol_GCode_Custom::ToolOff()
{
    return ExpandCommandBlock(QStringLiteral("tool_off"));
}

// A profile without coolant gives an empty array, so AbortCommand can append the result without
// checking for the hardware. The vacuum pair works the same way.
QByteArray Protocol_GCode_Custom::CoolantOff()
{
    return hasCoolant ? ExpandCommandBlock(QStringLiteral("coolant_off")) : QByteArray();
}

QByteArray Protocol_GCode_Custom::CoolantOn()
{
    return hasCoolant ? ExpandCommandBlock(QStringLiteral("coolant_on")) : QByteArray();
}

QByteArray Protocol_GCode_Custom::VacuumOff()
{
    return hasVacuum ? ExpandCommandBlock(QStringLiteral("vacuum_off")) : QByteArray();
}

QByteArray Protocol_GCode_Custom::VacuumOn()
{
    return hasVacuum ? ExpandCommandBlock(QStringLiteral("vacuum_on")) : QByteArray();
}

QByteArray Protocol_GCode_Custom::HomeCommand()
{
    return ExpandCommandBlock(QStringLiteral("home"));
}

// The shut-offs go in ahead of the abort block, so the machine receives them before it is told to
// abort.
QByteArray Protocol_GCode_Custom::AbortCommand()
{
    QByteArray text;
    if (abortVacuumOff)
        text.append(VacuumOff());
    if (abortCoolantOff)
        text.append(CoolantOff());
    text.append(ExpandCommandBlock(QStringLiteral("abort")));
    return text;
}

// useAlternateTool picks the block that switches on, whereas one block switches off either tool.
// As the tool comes on at 0, the burn power has to follow in a later line.
QByteArray Protocol_GCode_Custom::ToolCommand(bool on, bool /*variable*/)
{
    if (!on)
        return ExpandCommandBlock(QStringLiteral("tool_off"));
    // A tool-on word without its power would mean full power on some
    // firmware (Marlin's M106): here it is 0.
    plainVars.Reset();
    plainVars.SetPower(0.0f);
    QByteArray text;
    templates.ExpandBlock(useAlternateTool ? QStringLiteral("alt_tool_on") : QStringLiteral("tool_on"), text,
                          plainVars, false);
    return text;
}

QByteArray Protocol_GCode_Custom::VariablePowerWord()
{
    // No block carries this word.
    return ExpandCommandBlock(QString());
}

QByteArray Protocol_GCode_Custom::AirAssistCommand(bool on, const CutSetting* /*layer*/)
{
    return ExpandCommandBlock(on ? QStringLiteral("air_on") : QStringLiteral("air_off"));
}

QByteArray Protocol_GCode_Custom::PositionQuery()
{
    return ExpandCommandBlock(QStringLiteral("get_pos"));
}

QByteArray Protocol_GCode_Custom::StatusQuery()
{
    return ExpandCommandBlock(QStringLiteral("get_status"));
}

QByteArray Protocol_GCode_Custom::PauseCommand()
{
    return ExpandCommandBlock(QStringLiteral("pause"));
}

QByteArray Protocol_GCode_Custom::ResumeCommand()
{
    return ExpandCommandBlock(QStringLiteral("resume"));
}

// Refuses while busy or disconnected. With needsText an expansion to nothing is a failure, so
// FocusZ returns false for a blank focus_z block; without it the empty text still goes to
// SendCommand, which decides the result.
bool Protocol_GCode_Custom::SendSpeedBlock(const QString& name, float speed, bool wait, bool needsText)
{
    if (IsBusy() || !IsConnected())
        return false;
    commandVars.Reset();
    commandVars.SetSpeed(speed);
    QByteArray text;
    if (!templates.ExpandBlock(name, text, commandVars, true) || (needsText && text.isEmpty()))
        return false;
    return SendCommand(text, wait);
}

bool Protocol_GCode_Custom::FocusZ(float speed)
{
    return SendSpeedBlock(QStringLiteral("focus_z"), speed, false, true);
}

bool Protocol_GCode_Custom::HomeAxis(qint32 axis, float speed)
{
    // Has to come before the lookup: axis 3 would read past the end of kHomeBlocks.
    if (axis < 0 || axis > 2)
        return false;
    return SendSpeedBlock(QString::fromLatin1(kHomeBlocks[axis]), speed, false, false);
}

bool Protocol_GCode_Custom::Home(float speed)
{
    return SendSpeedBlock(QStringLiteral("home"), speed, true, false);
}

// Axis -1 means all axes, 0 to 2 a single one. The text goes out as a job, so true means that the
// job has started, not that the machine has finished zeroing.
bool Protocol_GCode_Custom::ZeroAxis(qint32 axis)
{
    if (DebugLogEnabled)
        qDebug() << (axis < 0 ? QStringLiteral("zero all") : QStringLiteral("zero %1").arg(axis));
    if (axis < -1 || axis > 2 || IsBusy() || !IsConnected())
        return false;
    commandVars.Reset();
    QByteArray text;
    const QString name = axis < 0 ? QStringLiteral("zero_all") : QString::fromLatin1(kZeroBlocks[axis]);
    if (!templates.ExpandBlock(name, text, commandVars, false) || text.isEmpty())
        return false;
    return SendJob(text, false, true) == Send_Started;
}

bool Protocol_GCode_Custom::ZeroAll()
{
    return ZeroAxis(-1);
}

void Protocol_GCode_Custom::AfterConnect()
{
    if (UsesGrblStatusFlavor())
        ApplyGrblSettings(this, thread);
}

void Protocol_GCode_Custom::OnConnect()
{
    commandVars.Reset();
    QByteArray text;
    templates.ExpandBlock(QStringLiteral("on_connect"), text, commandVars, false);
    if (!text.isEmpty())
        SendGCode(text, false);
}

// userBlocks is rebuilt from what the store holds after saving, not from texts directly. Clearing
// it first drops blocks that are no longer in customBlocks, and FindPowerWords runs once the new
// texts are in place.
void Protocol_GCode_Custom::SetGCodeBlocks(const QMap<QString, QString>& texts)
{
    blocks.StoreUserBlocks(texts, device);
    userBlocks.clear();
    for (auto it = blocks.customBlocks.constBegin(); it != blocks.customBlocks.constEnd(); ++it)
        userBlocks.insert(it.key(), it.value().toString());
    FindPowerWords();
}
