/*
 * Answers a caller's driver queries from public fields and keeps a text log of what it was told to
 * do. Motion, origin, focus, override and send calls append a line to one shared list, and the
 * outcome of many of them is read from a field. Capability and state queries leave no line, so the
 * log does not depend on how often a caller asks. Command builders such as FireOn leave none
 * either; their text shows up once the caller hands it to SendGCode. GetPosition also writes the
 * reported position to the tool state in the application globals.
 */
#pragma once

// A driver that records every machine call as one line of text and answers
// from fields the test sets: what the machine-control service asks of the
// current driver, without a machine.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/Protocol.h"
#include "support/NamedMachine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// ControllerRotary and ScriptedHead derive from this class, so a changed default or line format
// reaches them too. Their own overrides of Frame, IsReady and the rotary calls do not write to
// `calls`.
class RecordingProtocol : public PlaysNamedMachine<Protocol>
{
public:
    // Answers.
    QString name = QStringLiteral("Recorder");
    // The defaults describe an idle, ready machine that accepts jogs, sends and overrides, so a
    // test sets just the fields whose answer should differ.
    bool ready = true;
    bool busy = false;
    qint32 jogMode = 0;
    bool invertsZ = false;
    bool continuousXY = false;
    bool continuousZ = false;
    bool continuousA = false;
    bool zMove = true;
    // Independent of `zMove`: by default SupportsZ answers false while SupportsZMove answers true.
    bool z = false;
    bool autoFocus = true;
    bool axisA = true;
    bool machineCoordinates = false;
    bool fire = true;
    bool overrides = true;
    bool userOrigin = true;
    bool goToOrigin = true;
    bool userFinish = true;
    // Shared by JogXY, JogZ and JogA. The line is logged before this is returned, so a refused jog
    // still shows in `calls`.
    bool jogResult = true;
    bool startContinuousResult = true;
    bool sendResult = true;
    // Shared by AdjustSpeedOverride and AdjustPowerOverride.
    bool overrideResult = true;
    // A query that succeeds stores this head position into the tool state
    // (the space `reportedSpace`, both for 0), as drivers do.
    bool positionResult = true;
    AxisPosition reportedPosition{0.0f, 0.0f, 0.0f, 0.0f};
    qint32 reportedSpace = 2;
    // Empty makes GetUserOrigin fail. SetUserOrigin and ClearUserOrigin only log and leave this
    // field alone, so a test that needs an origin reported sets it here.
    std::optional<Point2> userOriginPoint;
    // The on texts for fire and tool get a space and the power appended; the other six are
    // returned as they stand, so an empty one gives an empty command.
    QByteArray fireOnCommand = "FIRE_ON";
    QByteArray fireOffCommand = "FIRE_OFF";
    QByteArray toolOnCommand = "TOOL_ON";
    QByteArray toolOffCommand = "TOOL_OFF";
    QByteArray coolantOnCommand = "COOL_ON";
    QByteArray coolantOffCommand = "COOL_OFF";
    QByteArray vacuumOnCommand = "VAC_ON";
    QByteArray vacuumOffCommand = "VAC_OFF";

    // Every call, in order.
    QStringList calls;

    // Six significant digits hide the noise of widening a float: 0.1f is logged as 0.1. Large
    // values turn to exponent form, 1234567 becoming 1.23457e+06.
    static QString N(float v) { return QString::number(double(v), 'g', 6); }

    void SetConnection(Connection*) override {}
    bool Init() override { return true; }
    QString GetName() override { return name; }
    QString GetMachineFileType() override { return QStringLiteral("Test"); }
    QStringList GetMachineFileExtensions() override { return {QStringLiteral("tst")}; }
    // Job output is refused here and in GenerateCuts, and neither leaves a line in `calls`.
    qint32 SendJob(const QByteArray&, bool, bool) override { return Send_Failed; }
    bool GenerateCuts(CutBuilder&, const JobOptions&, QByteArray&, bool) override { return false; }

    bool IsReady() override { return ready; }
    bool IsBusy() override { return busy; }
    qint32 GetAJogMode() override { return jogMode; }
    bool InvertsZJog() override { return invertsZ; }
    bool SupportsContinuousJogXY() override { return continuousXY; }
    bool SupportsContinuousJogZ() override { return continuousZ; }
    bool SupportsContinuousJogA() override { return continuousA; }
    bool SupportsZMove() override { return zMove; }
    bool SupportsZ() override { return z; }
    bool SupportsAutoFocus() override { return autoFocus; }
    bool SupportsAxisA() override { return axisA; }
    bool UsesMachineCoordinates() override { return machineCoordinates; }
    bool SupportsFire() override { return fire; }
    bool SupportsOverrides() override { return overrides; }
    bool SupportsUserOrigin() override { return userOrigin; }
    bool SupportsGoToOrigin() override { return goToOrigin; }
    bool SupportsUserFinish() override { return userFinish; }

    bool GetPosition(float& x, float& y, std::optional<float>& z, std::optional<float>& a) override
    {
        // Logged before the result is decided, so failed queries count too. On failure the output
        // arguments and the tool state keep their old values.
        calls.append(QStringLiteral("GetPosition"));
        if (!positionResult)
            return false;
        ToolState& state = GetAppGlobals().toolModel.GetState();
        if (reportedSpace == 0)
            state.SetSpaceOffsets(reportedPosition, nullptr);
        else
            state.SetSpaceOffset(reportedPosition, reportedSpace, nullptr);
        x = reportedPosition.X().value;
        y = reportedPosition.Y().value;
        // The parameter z hides the bool field `z`, so this fills the caller's value. On success
        // both optionals are set, `a` from the U axis.
        z = reportedPosition.Z().value;
        a = reportedPosition.U().value;
        return true;
    }
    bool JogXY(float x, float y, float speed, float power, qint32 originType) override
    {
        // The four numbers are filled in one step and the origin type takes the remaining %5: a
        // jog to 10, -5.5 at speed 100, power 0 and origin type 2 gives "JogXY 10 -5.5 100 0 2".
        calls.append(
            QStringLiteral("JogXY %1 %2 %3 %4 %5").arg(N(x), N(y), N(speed), N(power)).arg(originType));
        return jogResult;
    }
    bool JogZ(float z, float speed, float power, qint32 originType) override
    {
        calls.append(QStringLiteral("JogZ %1 %2 %3 %4").arg(N(z), N(speed), N(power)).arg(originType));
        return jogResult;
    }
    bool JogA(float a, float speed, float power, qint32 originType) override
    {
        calls.append(QStringLiteral("JogA %1 %2 %3 %4").arg(N(a), N(speed), N(power)).arg(originType));
        return jogResult;
    }
    bool StartContinuousJog(qint32 axisLetter, float direction, float speed) override
    {
        // The axis arrives as a character code and is logged as its letter: 88 with direction 1
        // and speed 50 gives "Start X 1 50". HomeAxis and ZeroAxis log their axis as a number
        // instead.
        calls.append(QStringLiteral("Start %1 %2 %3").arg(QChar(axisLetter)).arg(N(direction), N(speed)));
        return startContinuousResult;
    }
    bool StopContinuousJog(qint32 axisLetter, float direction) override
    {
        calls.append(QStringLiteral("Stop %1 %2").arg(QChar(axisLetter)).arg(N(direction)));
        return true;
    }
    bool Home(float speed) override
    {
        calls.append(QStringLiteral("Home %1").arg(N(speed)));
        return true;
    }
    bool HomeAxis(qint32 axis, float speed) override
    {
        calls.append(QStringLiteral("HomeAxis %1 %2").arg(axis).arg(N(speed)));
        return true;
    }
    bool ZeroAxis(qint32 axis) override
    {
        calls.append(QStringLiteral("ZeroAxis %1").arg(axis));
        return true;
    }
    bool ZeroAll() override
    {
        calls.append(QStringLiteral("ZeroAll"));
        return true;
    }
    bool SetUserOrigin(qint32 space) override
    {
        calls.append(QStringLiteral("SetUserOrigin %1").arg(space));
        return true;
    }
    bool ClearUserOrigin() override
    {
        calls.append(QStringLiteral("ClearUserOrigin"));
        return true;
    }
    bool GetUserOrigin(float& x, float& y) override
    {
        calls.append(QStringLiteral("GetUserOrigin"));
        if (!userOriginPoint)
            return false;
        x = userOriginPoint->x;
        y = userOriginPoint->y;
        return true;
    }
    bool SetUserFinish() override
    {
        calls.append(QStringLiteral("SetUserFinish"));
        return true;
    }
    // Power 20 gives "FIRE_ON 20". Even with `fireOnCommand` empty the result holds the space and
    // the number, so it is never an empty command.
    QByteArray FireOn(float power) override { return fireOnCommand + ' ' + N(power).toLatin1(); }
    QByteArray FireOff() override { return fireOffCommand; }
    QByteArray ToolOn(float power) override { return toolOnCommand + ' ' + N(power).toLatin1(); }
    QByteArray ToolOff() override { return toolOffCommand; }
    QByteArray CoolantOn() override { return coolantOnCommand; }
    QByteArray CoolantOff() override { return coolantOffCommand; }
    QByteArray VacuumOn() override { return vacuumOnCommand; }
    QByteArray VacuumOff() override { return vacuumOffCommand; }
    bool SendGCode(const QByteArray& text, bool wait) override
    {
        // The suffix tells waiting sends apart: "FIRE_OFF" is logged as "Send FIRE_OFF wait" or
        // "Send FIRE_OFF".
        calls.append(QStringLiteral("Send %1%2").arg(QString::fromLatin1(text), wait ? " wait" : ""));
        return sendResult;
    }
    bool FocusZ(float speed) override
    {
        calls.append(QStringLiteral("FocusZ %1").arg(N(speed)));
        return true;
    }
    void PrepareAutoFocus() override { calls.append(QStringLiteral("PrepareAutoFocus")); }
    bool AdjustSpeedOverride(qint32 step) override
    {
        calls.append(QStringLiteral("Speed %1").arg(step));
        return overrideResult;
    }
    bool AdjustPowerOverride(qint32 step) override
    {
        calls.append(QStringLiteral("Power %1").arg(step));
        return overrideResult;
    }
};
