// Working a Ruida controller directly: positions, jogs, homing, focus,
// pause, resume, stop and the frame.

#include "laser/dsp/Protocol_Ruida.h"

#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/MachineState.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/DspJobEncoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace
{
// Drives a connected Ruida controller interactively by reading its memory words and sending short
// commands for moves, jogs, job control and framing. Operations open a Session, probe or check the
// controller, then chain their sends so that a failed step stops those after it. Coordinates are
// read as integers in thousandths of a millimetre. Jogs and homing record the commanded target in
// MachineState, while the position reads publish what the controller reports. The status bits
// decide whether a job action or a frame may go ahead, and a frame ends by sending the head back
// to where it started.
constexpr quint16 kMoveSpeed = 0xC902;
constexpr quint16 kMinPower1 = 0xC601;
constexpr quint16 kMaxPower1 = 0xC602;
constexpr quint16 kMinPower2 = 0xC621;
constexpr quint16 kMaxPower2 = 0xC622;
constexpr quint8 kAxisX = 0x00;
constexpr quint8 kAxisY = 0x01;
constexpr quint8 kAxisZ = 0x02;
constexpr quint8 kAxisU = 0x03;
constexpr quint8 kAxisXY = 0x10;
// The status bits are independent flags, not a list of states: a paused job keeps its running bit,
// so it reads as 0x3.
constexpr qint32 kStatusRunning = 0x1;
constexpr qint32 kStatusPaused = 0x2;
constexpr qint32 kStatusFraming = 0x20000;

// Puts the axis in the high byte and the move mode in the low one. Axis Y gives 0x0100 for an
// absolute move and 0x0102 for a relative one; the combined XY axis gives 0x1000 and 0x1002.
quint16 AxisWord(quint8 axis, bool absolute)
{
    return quint16((axis << 8) | (absolute ? 0x00 : 0x02));
}

// Has to agree with the mode given to AxisWord, otherwise the recorded position is taken in a
// different space from the move that was sent.
qint32 Space(bool absolute)
{
    return absolute ? ToolSpace_Machine : ToolSpace_Head;
}

// Takes a percentage, not a fraction: 50 reaches Fraction14 as 0.5.
qint32 PowerValue(float percent)
{
    return DspJob::Fraction14(percent / 100.0f);
}
} // namespace

// ---------------------------------------------------------------- positions

bool Protocol_Ruida::GetPositions(float& x, float& y, float& z, float& u)
{
    // The session is held across the four reads, so they belong to one exchange with the
    // controller.
    const ConnectionSession session = Session();
    if (!StartCommand())
        return false;
    // Values are collected locally first, so a read that fails part way leaves the caller's four
    // coordinates untouched.
    qint32 v[4] = {0, 0, 0, 0};
    const quint16 addresses[4] = {0x0421, 0x0431, 0x0441, 0x0451};
    for (int i = 0; i < 4; ++i)
    {
        if (!ReadMemory(addresses[i], v[i], true))
            return false;
    }
    // The raw words are thousandths of a millimetre: 12500 becomes 12.5.
    x = float(v[0]) / 1000.0f;
    y = float(v[1]) / 1000.0f;
    z = float(v[2]) / 1000.0f;
    u = float(v[3]) / 1000.0f;
    if (model == RuidaModel_KT332N)
    {
        // On this model the fourth axis is the Z drive, so its reading is moved to z and u is
        // reported as zero. JogZ makes the matching choice when it moves.
        z = u;
        u = 0.0f;
    }
    PublishPosition(AxisPosition(x, y, z, u));
    return true;
}

namespace
{
// Two memory values in micrometres as millimetres, after the key probe.
bool ReadPointMm(Protocol_Ruida& ruida, quint16 addressX, quint16 addressY, float& x, float& y)
{
    qint32 vx = 0;
    qint32 vy = 0;
    // The outputs are written after both reads succeed, so a failure cannot leave a new x beside
    // an old y. The caller holds the session, as this helper opens none.
    if (!ruida.StartCommand() || !ruida.ReadMemory(addressX, vx, true) ||
        !ruida.ReadMemory(addressY, vy, true))
        return false;
    x = float(vx) / 1000.0f;
    y = float(vy) / 1000.0f;
    return true;
}
} // namespace

bool Protocol_Ruida::GetPositionXY(float& x, float& y)
{
    const ConnectionSession session = Session();
    if (!ReadPointMm(*this, 0x0421, 0x0431, x, y))
        return false;
    // Publishes just the two axes read here; GetPositions is the call that refreshes all four.
    PublishPosition(AxisPosition(x, y));
    return true;
}

bool Protocol_Ruida::GetUserOrigin(float& x, float& y)
{
    const ConnectionSession session = Session();
    return ReadPointMm(*this, 0x0424, 0x0434, x, y);
}

bool Protocol_Ruida::SetUserOrigin(qint32 /*space*/)
{
    float x = 0.0f;
    float y = 0.0f;
    GetPositionXY(x, y);
    return false;
}

bool Protocol_Ruida::ClearUserOrigin()
{
    const ConnectionSession session = Session();
    return false;
}

// ---------------------------------------------------------------- moves

bool Protocol_Ruida::SendMoveSettings(float speed, float power)
{
    // One power value goes to both minimum-power words. The chain stops at the first failed send,
    // but settings sent before it are not taken back.
    const qint32 p = PowerValue(power);
    return SendCommandValue35(kMoveSpeed, DspJob::Microns(speed)) && SendCommandValue14(kMinPower1, p) &&
           SendCommandValue14(kMinPower2, p);
}

bool Protocol_Ruida::JogXY(float x, float y, float speed, float power, qint32 originType)
{
    const ConnectionSession session = Session();
    // Any nonzero originType means absolute machine coordinates; zero means an offset from the
    // present head position.
    const bool absolute = originType != 0;
    if (!CheckReady() || !SendMoveSettings(speed, power))
        return false;
    if (combinedMove)
    {
        if (!SendMoveXY(AxisWord(kAxisXY, absolute), DspJob::Microns(x), DspJob::Microns(y)))
            return false;
        // Recorded after the controller link has accepted the move, so a failed send does not
        // shift the known position.
        MachineState::ApplyPositionOffsets(AxisPosition(x, y), Space(absolute));
        return true;
    }
    if (!SendMove(AxisWord(kAxisX, absolute), DspJob::Microns(x)))
        return false;
    // With separate axis moves X is recorded before Y is sent. If the Y send then fails, the
    // method returns false but the X move, already sent, stays accounted for.
    MachineState::ApplyPositionX(x, Space(absolute));
    if (!SendMove(AxisWord(kAxisY, absolute), DspJob::Microns(y)))
        return false;
    MachineState::ApplyPositionY(y, Space(absolute));
    return true;
}

// The coordinate is already in controller units, unlike the millimetre arguments of JogZ and JogA.
// Recording the new position is left to the caller, which knows which logical axis was meant.
bool Protocol_Ruida::MoveAxis(quint8 axis, bool absolute, qint32 coordinate, float speed, float power)
{
    const ConnectionSession session = Session();
    return CheckReady() && SendMoveSettings(speed, power) && SendMove(AxisWord(axis, absolute), coordinate);
}

bool Protocol_Ruida::JogZ(float z, float speed, float power, qint32 originType)
{
    const bool absolute = originType != 0;
    // The KT332N drives its Z on the fourth axis.
    const bool onU = model == RuidaModel_KT332N;
    if (!MoveAxis(onU ? kAxisU : kAxisZ, absolute, DspJob::Microns(z), speed, power))
        return false;
    // The position is recorded under the axis that was really driven, so on a KT332N a Z jog
    // updates U.
    if (onU)
        MachineState::ApplyPositionU(z, Space(absolute));
    else
        MachineState::ApplyPositionZ(z, Space(absolute));
    return true;
}

bool Protocol_Ruida::JogA(float a, float speed, float power, qint32 originType)
{
    const bool absolute = originType != 0;
    // Uses the fourth axis on every model, which on a KT332N is the same one that JogZ drives.
    if (!MoveAxis(kAxisU, absolute, DspJob::Microns(a), speed, power))
        return false;
    MachineState::ApplyPositionU(a, Space(absolute));
    return true;
}

bool Protocol_Ruida::JogXYZ(float x, float y, float z, float xySpeed, float zSpeed, float power,
                            qint32 originType)
{
    const ConnectionSession session = Session();
    const bool absolute = originType != 0;
    if (!CheckReady() || !SendMoveSettings(xySpeed, power))
        return false;
    // The Z speed change is built in advance because it can travel in the same payload as the XY
    // move. It must follow that move and precede the Z move, or one of them would run at the
    // other's speed.
    QByteArray zSpeedCommand;
    PackWord(kMoveSpeed, zSpeedCommand);
    PackValue35(DspJob::Microns(zSpeed), zSpeedCommand);
    if (combinedMove)
    {
        // Packed by hand instead of through SendMoveXY so the speed command can be appended. A
        // relative move is 0xD9, the word 0x1002, x, y, and then the Z speed.
        QByteArray payload("\xD9", 1);
        PackWord(AxisWord(kAxisXY, absolute), payload);
        PackValue35(DspJob::Microns(x), payload);
        PackValue35(DspJob::Microns(y), payload);
        if (!SendPayload(payload + zSpeedCommand))
            return false;
    }
    else if (!SendMove(AxisWord(kAxisX, absolute), DspJob::Microns(x)) ||
             !SendMove(AxisWord(kAxisY, absolute), DspJob::Microns(y)) || !SendPayload(zSpeedCommand))
    {
        return false;
    }
    // XY is recorded before Z is attempted, so a failed Z send returns false with the XY part
    // already noted.
    MachineState::ApplyPositionOffsets(AxisPosition(x, y), Space(absolute));
    const bool onU = model == RuidaModel_KT332N;
    if (!SendMove(AxisWord(onU ? kAxisU : kAxisZ, absolute), DspJob::Microns(z)))
        return false;
    if (onU)
        MachineState::ApplyPositionU(z, Space(absolute));
    else
        MachineState::ApplyPositionZ(z, Space(absolute));
    return true;
}

bool Protocol_Ruida::Home(float speed)
{
    // A zero speed is refused before a session is opened. Elsewhere in this code, zero is the
    // speed sent for the rapid parts of a frame.
    if (speed == 0.0f)
        return false;
    const ConnectionSession session = Session();
    if (!CheckReady() || !SendMoveSettings(speed, 0.0f))
        return false;
    MachineState::ApplyPositionOffsets(AxisPosition(0.0f, 0.0f), ToolSpace_Machine);
    // Homing here is an absolute move to 0, 0 at zero power, sent as one XY move or as X followed
    // by Y.
    if (combinedMove)
        return SendMoveXY(AxisWord(kAxisXY, true), 0, 0);
    return SendMove(AxisWord(kAxisX, true), 0) && SendMove(AxisWord(kAxisY, true), 0);
}

bool Protocol_Ruida::FocusZ(float speed)
{
    if (speed == 0.0f)
        return false;
    const ConnectionSession session = Session();
    return CheckReady() && SendCommand(0xD82E);
}

bool Protocol_Ruida::JogKey(qint32 axisLetter, float direction, quint8& key) const
{
    // Without a device record neither axis counts as mirrored.
    const bool mirrorX = device && device->mirrorX;
    const bool mirrorY = device && device->mirrorY;
    const bool zOnU = model == RuidaModel_KT332N;
    switch (axisLetter)
    {
    case 'X':
        // Mirroring flips the sign before the key is chosen: direction 1 gives 0x21 normally and
        // 0x20 with mirrorX. A direction of zero takes the positive key either way.
        key = direction * (mirrorX ? -1.0f : 1.0f) >= 0.0f ? 0x21 : 0x20;
        return true;
    case 'Y':
        // The Y pair runs the other way round from X: the positive direction has the lower code,
        // 0x22, and the negative one 0x23.
        key = direction * (mirrorY ? -1.0f : 1.0f) >= 0.0f ? 0x22 : 0x23;
        return true;
    case 'Z':
        // On a KT332N a Z request falls through to the fourth-axis keys. Neither Z nor A is
        // affected by the mirror settings.
        if (!zOnU)
        {
            key = direction >= 0.0f ? 0x24 : 0x25;
            return true;
        }
        [[fallthrough]];
    case 'A':
        key = direction >= 0.0f ? 0x26 : 0x27;
        return true;
    default:
        // An unknown letter leaves key unset, so callers must test the result before using it.
        return false;
    }
}

bool Protocol_Ruida::StartContinuousJog(qint32 axisLetter, float direction, float speed)
{
    quint8 key = 0;
    if (!JogKey(axisLetter, direction, key))
        return false;
    const ConnectionSession session = Session();
    // The speed has to be in place before the key press is sent, because the key payload itself
    // carries none.
    if (!CheckReady() || !SendCommandValue35(kMoveSpeed, DspJob::Microns(speed)) || !StartCommand())
        return false;
    if (!SendPayload(QByteArray("\xD9\xD8", 2) + char(key)))
        return false;
    // The flag and the remembered axis change only after the press was sent, so a failed start
    // does not look like a running jog.
    continuousJogActive = true;
    RememberJog(axisLetter, direction);
    return true;
}

bool Protocol_Ruida::StopContinuousJog(qint32 axisLetter, float direction)
{
    quint8 key = 0;
    // The key is worked out again here, so the axis and direction must match those given to
    // StartContinuousJog, otherwise a different key is released.
    if (!JogKey(axisLetter, direction, key))
        return false;
    const ConnectionSession session = Session();
    // A release code is the press code plus 0x10: 0x21 is released by 0x31. If this send fails,
    // continuousJogActive stays set.
    if (!CheckReady() || !SendPayload(QByteArray("\xD9\xD8", 2) + char(key + 0x10)))
        return false;
    continuousJogActive = false;
    return true;
}

// ---------------------------------------------------------------- job state

bool Protocol_Ruida::IsPaused()
{
    const ConnectionSession session = Session();
    qint32 status = 0;
    // A failed status read also gives false, so false does not prove that the job is moving.
    if (!StartCommand() || !ReadStatus(status))
        return false;
    QString text;
    if (status & kStatusRunning)
        text += QStringLiteral("running:");
    if (status & kStatusPaused)
        text += QStringLiteral("paused:");
    if (status & kStatusFraming)
        text += QStringLiteral("framing:");
    if (!text.isEmpty())
        LogDebug(text);
    // Both bits are needed: 0x3 counts as paused, while 0x2 alone does not.
    return (status & kStatusRunning) && (status & kStatusPaused);
}

namespace
{
enum class JobAction
{
    Pause,
    Resume,
    Stop,
};

// Reads the status first and sends a code only if the action fits it. With status 0x3, Pause is
// refused, Resume sends 0xD803 and Stop sends 0xD801. False covers both a refusal and a failed
// exchange. The caller must hold the session.
bool RunJobAction(Protocol_Ruida& ruida, JobAction action)
{
    qint32 status = 0;
    if (!ruida.StartCommand() || !ruida.ReadStatus(status))
        return false;
    const bool running = status & kStatusRunning;
    const bool paused = status & kStatusPaused;
    quint16 code = 0;
    switch (action)
    {
    case JobAction::Pause:
        if (!running || paused)
            return false;
        code = 0xD802;
        break;
    case JobAction::Resume:
        if (!running || !paused)
            return false;
        code = 0xD803;
        break;
    case JobAction::Stop:
        // Stop tests only the running bit, so a paused job can be stopped without being resumed
        // first.
        if (!running)
            return false;
        code = 0xD801;
        break;
    }
    return ruida.StartCommand() && ruida.SendCommand(code);
}
} // namespace

bool Protocol_Ruida::Pause()
{
    const ConnectionSession session = Session();
    return RunJobAction(*this, JobAction::Pause);
}

bool Protocol_Ruida::Resume()
{
    const ConnectionSession session = Session();
    return RunJobAction(*this, JobAction::Resume);
}

bool Protocol_Ruida::Stop()
{
    const ConnectionSession session = Session();
    return RunJobAction(*this, JobAction::Stop);
}

// ---------------------------------------------------------------- frame

bool Protocol_Ruida::SendFrameMove(qint32 x, qint32 y, qint32& lastX, qint32& lastY)
{
    // Skips moves that go nowhere. From 0, 0 to 5000, 0 the split mode sends X alone. The
    // comparison is exact, which works because both sides are whole controller units.
    if (combinedMove)
    {
        if (x == lastX && y == lastY)
            return true;
        if (!SendMoveXY(AxisWord(kAxisXY, true), x, y))
            return false;
    }
    else
    {
        if (x != lastX && !SendMove(AxisWord(kAxisX, true), x))
            return false;
        if (y != lastY && !SendMove(AxisWord(kAxisY, true), y))
            return false;
    }
    // Updated after the sends succeed, so the next comparison starts from a point that was really
    // commanded.
    lastX = x;
    lastY = y;
    return true;
}

bool Protocol_Ruida::Frame(const QList<Point2>& points, const JobOptions& options, float speed, float power,
                           bool /*extra*/, bool wait)
{
    const ConnectionSession session = Session();
    qint32 status = 0;
    if (!StartCommand() || !ReadStatus(status))
        return false;
    LogDebug(QStringLiteral("Pre-frame state: %1").arg(quint32(status), 0, 16));
    // A paused job still has the running bit, so it blocks framing too.
    if (status & kStatusRunning)
        return false;
    if (model == RuidaModel_644XG_LY || model == RuidaModel_644XG_LY_1G)
    {
        // The value is discarded; on these two models the frame merely requires that this read
        // succeeds.
        qint32 unused = 0;
        if (!ReadMemory(Addr_RotaryControl, unused, true))
            return false;
    }
    qint32 headX = 0;
    qint32 headY = 0;
    if (!ReadMemory(0x0421, headX, true) || !ReadMemory(0x0431, headY, true))
        return false;
    // Kept in raw units so the final return is to exactly the position read here, with no rounding
    // through millimetres.
    frameReturnX = headX;
    frameReturnY = headY;
    const Point2 head(float(headX) / 1000.0f, float(headY) / 1000.0f);
    Point2 userOrigin(0.0f, 0.0f);
    // The user origin is fetched just for jobs that start from it; for other start modes
    // FrameShift receives 0, 0.
    if (options.startFrom == StartFrom_UserOrigin)
    {
        qint32 ox = 0;
        qint32 oy = 0;
        if (!ReadMemory(0x0424, ox, true) || !ReadMemory(0x0434, oy, true))
            return false;
        userOrigin = Point2(float(ox) / 1000.0f, float(oy) / 1000.0f);
    }
    const QList<Point2> path = FramePath(points, FrameShift(options, head, userOrigin), head);
    if (path.isEmpty())
        return false;

    if (frameBoundsCheck && device)
    {
        bool outside = false;
        // The limits are inclusive: a point exactly at the device width or height is still inside.
        // Path points are in millimetres, like the device size.
        for (const Point2& p : path)
            outside = outside || p.x < 0.0f || p.y < 0.0f || p.x > device->width || p.y > device->height;
        if (outside &&
            !Prompter().AskYesNo(QCoreApplication::translate("RuidaProtocol", "Out of bounds"),
                                 QCoreApplication::translate("RuidaProtocol",
                                                             "Running this frame might exceed the bounds of "
                                                             "your machine - are you sure?"),
                                 false))
            return true;
    }

    // Minimum and maximum get the same value on both lasers, so the power does not vary with
    // speed. The speed of 0 applies to the approach move.
    const qint32 p = PowerValue(power);
    if (!SendCommandValue35(kMoveSpeed, 0) || !SendCommandValue14(kMinPower1, p) ||
        !SendCommandValue14(kMaxPower1, p) || !SendCommandValue14(kMinPower2, p) ||
        !SendCommandValue14(kMaxPower2, p))
        return false;
    qint32 lastX = headX;
    qint32 lastY = headY;
    // The framing speed is set after the first point even if the head was already there and no
    // move was sent. The remaining outline then runs at that speed.
    for (qsizetype i = 0; i < path.size(); ++i)
    {
        if (!SendFrameMove(DspJob::Microns(path[i].x), DspJob::Microns(path[i].y), lastX, lastY))
            return false;
        // The move to the outline's start is a rapid one.
        if (i == 0 && !SendCommandValue35(kMoveSpeed, DspJob::Microns(speed)))
            return false;
    }
    // Speed goes back to 0 for the trip home. If the outline ended at the starting position, no
    // return move is sent.
    if (!SendCommandValue35(kMoveSpeed, 0) || !SendFrameMove(frameReturnX, frameReturnY, lastX, lastY))
        return false;

    if (!wait)
        return true;
    QElapsedTimer timer;
    timer.start();
    // Gives the controller time to raise its running or framing bit; a status read too early could
    // look idle and end the wait at once.
    QThread::msleep(500);
    if (!ReadStatusWord(status))
        return false;
    // The wait ends when both bits clear, the connection drops or 60 seconds have passed, counting
    // the first half second. Each of these returns true; a failed status read returns false.
    while (IsConnected() && (status & (kStatusRunning | kStatusFraming)) && timer.elapsed() < 60000)
    {
        QThread::msleep(200);
        if (!ReadStatusWord(status))
            return false;
    }
    return true;
}
