/*
 * Loads the link settings, steers a running job, and builds the short G-code texts for framing and
 * jogging. Each frame or jog is collected in one byte array and handed to SendJob whole, and is
 * refused while IsBusy reports work or the link is down. Pause and Resume only set request flags
 * on the streaming thread, as Stop does while a job runs. Position queries do not return
 * coordinates themselves; the callers read them from the application's tool model afterwards.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/makers/Protocol_XTool.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <cmath>

namespace
{
constexpr auto kBaudRate = QLatin1StringView("BaudRate");
constexpr auto kEnableDTR = QLatin1StringView("EnableDTR");
constexpr auto kNegativeZ = QLatin1StringView("NegativeZ");

bool StartsWithNoCase(const QByteArray& text, const char* prefix)
{
    return text.size() >= qsizetype(qstrlen(prefix)) &&
           qstrnicmp(text.constData(), prefix, qstrlen(prefix)) == 0;
}
} // namespace

QString Protocol_XTool::Tr(const char* text) const
{
    // The context string is the lookup key of the translations, so changing it would make the
    // texts fall back to their source wording.
    return QCoreApplication::translate("laser\\protocol_xtool", text);
}

void Protocol_XTool::ReadConnectionSettings()
{
    // Without a device record the baud rate and DTR members keep their present values, which
    // GetSerialSetup then hands out.
    if (!device)
        return;
    device->GetSettingInt(kBaudRate, baudRate);
    device->GetSettingBool(kEnableDTR, enableDTR);
}

bool Protocol_XTool::GetSerialSetup(SerialLinkSetup& setup)
{
    setup.baudRate = baudRate;
    setup.dtr = enableDTR;
    setup.textMode = true;
    return true;
}

Protocol_GCode_Thread* Protocol_XTool::CreateThread()
{
    return new Protocol_GCode_Thread_XTool(this);
}

// --- State and job control

bool Protocol_XTool::IsBusy()
{
    // The machine can still be working after the last line was streamed, so deviceWorking counts
    // as busy too, as does a pending reset. Without a thread nothing is busy.
    return thread && (thread->busy || thread->resetNeeded || thread->deviceWorking);
}

bool Protocol_XTool::Pause()
{
    if (!thread)
        return true;
    // False tells the caller there is nothing to pause. A pending reset alone makes IsBusy true
    // but does not get past this test.
    if (!thread->busy && !thread->deviceWorking)
        return false;
    thread->pauseRequested = true;
    return true;
}

bool Protocol_XTool::Resume()
{
    if (thread)
        thread->pauseRequested = false;
    return true;
}

bool Protocol_XTool::Stop()
{
    if (!thread)
        return true;
    // A running job is ended by the thread through its flag; only an idle link gets the abort
    // command sent directly.
    if (thread->busy || thread->deviceWorking)
    {
        thread->abortRequested = true;
        return true;
    }
    const QByteArray abort = AbortCommand();
    if (!abort.isEmpty())
        SendCommand(abort, true);
    return true;
}

// --- Position, origin and finish

bool Protocol_XTool::QueryMachinePosition(const QByteArray& query, Point2& at)
{
    if (IsBusy() || !IsConnected())
        return false;
    if (!SendCommand(query, true))
        return false;
    const AxisPosition p = GetAppGlobals().toolModel.GetState().GetSpaceOffset(ToolSpace_Machine);
    // Both axes must be known, since a half-valid point would be stored as an origin or finish
    // with a made-up coordinate.
    if (!p.X().valid || !p.Y().valid)
        return false;
    at = Point2(p.X().value, p.Y().value);
    return true;
}

bool Protocol_XTool::SetUserOrigin(qint32 /*space*/)
{
    Point2 at;
    if (!QueryMachinePosition(QByteArrayLiteral("?\n\n"), at))
        return false;
    StoreUserOrigin(at);
    return true;
}

bool Protocol_XTool::SetUserFinish()
{
    Point2 at;
    if (!QueryMachinePosition(QByteArrayLiteral("?\n"), at))
        return false;
    return AcceptUserFinish(at);
}

// --- Frame

bool Protocol_XTool::Frame(const QList<Point2>& points, const JobOptions& options, float speed, float power,
                           bool keepFiring, bool wait)
{
    if (IsBusy() || !IsConnected() || points.size() < 2)
        return false;
    GCodeMotionState& m = motion;
    const qint32 originType = options.startFrom;

    Point2 reported(0.0f, 0.0f);
    if (originType == StartFrom_UserOrigin && SendCommand(PositionQuery(), true))
    {
        const AxisPosition p = GetAppGlobals().toolModel.GetState().GetSpaceOffset(ToolSpace_Machine);
        reported = Point2(p.X().valid ? p.X().value : 0.0f, p.Y().valid ? p.Y().value : 0.0f);
    }
    // The rotary mapping has to be in place before the first WriteMove and is dropped once the
    // text is complete, so it cannot leak into a later job.
    SetRotary(options);

    QByteArray text("M17 S1\nM106 S1\n");
    // From here each motion field is set next to the word that puts the controller in the same
    // state. WriteMove works from these fields, so text and fields must change together.
    m.relativeMode = false;
    text.append("G0\n");
    m.moveMode = 0;
    text.append("G21\n");
    m.coordDecimals = 3;
    text.append("G54\n");
    if (originType == StartFrom_AbsoluteCoords)
        text.append("G90\n");
    else
    {
        text.append("G91\n");
        m.relativeMode = true;
    }
    m.outputOrigin[0] = m.outputOrigin[1] = 0.0;
    m.lastPos[0] = m.lastPos[1] = 0.0;
    // No real feed or power is -1, so values left from an earlier job cannot pass for the current
    // ones.
    m.lastFeed = -1.0f;
    m.lastPower = -1.0f;
    m.cutPower = power;
    m.cutSpeed = speed;

    // The start point is subtracted from every frame point. With the head at (50,50), the user
    // origin at (20,20) and a job origin of (0,0), start is (30,30), so a frame point (0,0)
    // becomes (-30,-30), the offset from the head to the user origin. Absolute coordinates keep
    // start at zero.
    Point2 start(0.0f, 0.0f);
    if (originType == StartFrom_CurrentPosition)
        start = Point2(options.originX, options.originY);
    else if (originType == StartFrom_UserOrigin)
        start =
            Point2(reported.x + options.originX - userOrigin.x, reported.y + options.originY - userOrigin.y);

    float hx = 0.0f;
    float hy = 0.0f;
    std::optional<float> hz;
    std::optional<float> ha;
    GetPosition(hx, hy, hz, ha);

    bool forceFirstCut = false;
    for (qsizetype i = 0; i < points.size(); ++i)
    {
        const Point2 d = points[i] - start;
        if (i == 0)
        {
            // A first point within 0.1 of the head on both axes needs no travel. No coordinates
            // have been written then, so the first cut is forced instead.
            if (std::fabs(hx - d.x) > 0.1f || std::fabs(hy - d.y) > 0.1f)
                WriteMove(0, d, text, true);
            else
                forceFirstCut = true;
            if (power != 0.0f)
                text.append(ToolCommand(true, true));
        }
        else
            WriteMove(1, d, text, i == 1 && forceFirstCut);
    }
    // The loop stops at the last point, so this closes the outline back to the first one.
    WriteMove(1, points.constFirst() - start, text, false);
    if (power != 0.0f && !keepFiring)
        text.append(ToolCommand(false, true));
    // In the relative modes (0,0) is where the head stood before the frame, so it returns there.
    if (originType != StartFrom_AbsoluteCoords)
        WriteMove(0, Point2(0.0f, 0.0f), text, false);
    if (power != 0.0f && !keepFiring)
    {
        text.append("G0\n");
        m.moveMode = 0;
    }
    text.append("G90\nM18\n");
    ResetRotary();

    const bool sent = SendJob(text, false, true) == Send_Started;
    if (sent && wait)
    {
        // The wait blocks the calling thread and also ends when the connection drops. The result
        // therefore says that the frame was started, not that it was completed.
        QThread::msleep(500);
        while (IsBusy() && IsConnected())
            QThread::msleep(100);
    }
    return sent;
}

// --- Jogs

void Protocol_XTool::JogFeedPower(QByteArray& text, const char* feedPrefix, float speed, float power)
{
    text.append(feedPrefix);
    // Speeds come in per second and feeds go out per minute, so 50 becomes F3000. Power is a
    // percentage of sScale: with a scale of 1000, 20 becomes S200.
    FormatNumber(double(speed) * 60.0, 2, text);
    text.append(" S");
    FormatNumber(double(power) / 100.0 * sScale, motion.powerDecimals, text);
}

bool Protocol_XTool::SendJogJob(const QByteArray& text)
{
    if (DebugLogEnabled)
        qDebug() << text;
    return SendJob(text, false, true) == Send_Started;
}

namespace
{
const char* MotionWord(float speed)
{
    // A speed of 0 asks for a rapid move, and the jogs then leave out the feed and power words as
    // well.
    return speed != 0.0f ? "G1 " : "G0 ";
}

const char* DistanceMode(qint32 originType)
{
    // Origin type 0 jogs by a distance, any other value jogs to a position. The jog texts switch
    // back to G90 after the move, so relative mode does not outlast them.
    return originType == 0 ? "G91\n" : "G90\n";
}
} // namespace

void Protocol_XTool::JogXYLine(QByteArray& text, float x, float y, float speed, float power)
{
    text.append(MotionWord(speed));
    text.append(" X");
    FormatNumber(x, 3, text);
    text.append(" Y");
    FormatNumber(y, 3, text);
    if (speed != 0.0f)
        JogFeedPower(text, " F", speed, power);
    text.append('\n');
}

bool Protocol_XTool::JogXY(float x, float y, float speed, float power, qint32 originType)
{
    if (IsBusy() || !IsConnected())
        return false;
    motion.coordDecimals = 3;
    QByteArray text("M17 S1\nM106 S1\nG21\n");
    text.append(DistanceMode(originType));
    JogXYLine(text, x, y, speed, power);
    text.append("G90\nM18\n");
    return SendJogJob(text);
}

bool Protocol_XTool::JogZ(float z, float speed, float power, qint32 originType)
{
    if (IsBusy() || !IsConnected())
        return false;
    motion.coordDecimals = 3;
    // Stays false when there is no device record, so Z keeps its sign. With the setting on, a jog
    // of 2 is written as -2, for distances and positions alike.
    bool negative = false;
    if (device)
        device->GetSettingBool(kNegativeZ, negative);
    if (negative)
        z = -z;
    QByteArray text("G21\nG54\n");
    text.append(DistanceMode(originType));
    text.append(MotionWord(speed));
    text.append("Z ");
    FormatNumber(z, 3, text);
    if (speed != 0.0f)
        JogFeedPower(text, "F", speed, power);
    text.append("\nG90\n");
    if (power != 0.0f)
        text.append(FireOn(power));
    return SendJogJob(text);
}

// Built like JogZ, but the sign of the axis is never flipped.
bool Protocol_XTool::JogA(float a, float speed, float power, qint32 originType)
{
    if (IsBusy() || !IsConnected())
        return false;
    motion.coordDecimals = 3;
    QByteArray text("G21\nG54\n");
    text.append(DistanceMode(originType));
    text.append(MotionWord(speed));
    text.append(" A");
    FormatNumber(a, 3, text);
    if (speed != 0.0f)
        JogFeedPower(text, "F", speed, power);
    text.append("\nG90\n");
    if (power != 0.0f)
        text.append(FireOn(power));
    return SendJogJob(text);
}

bool Protocol_XTool::JogXYZ(float x, float y, float z, float xySpeed, float zSpeed, float power,
                            qint32 originType)
{
    if (IsBusy() || !IsConnected())
        return false;
    motion.coordDecimals = 3;
    QByteArray text("M17 S1\nM106 S1\nG21\nG54\n");
    text.append(DistanceMode(originType));
    // XY and Z go out as two motion lines, so the head finishes the XY move before Z starts. Each
    // has its own speed, and the Z line carries no power word.
    JogXYLine(text, x, y, xySpeed, power);
    text.append(MotionWord(zSpeed));
    text.append(" Z");
    FormatNumber(z, 3, text);
    if (zSpeed != 0.0f)
    {
        text.append(" F");
        FormatNumber(double(zSpeed) * 60.0, 2, text);
    }
    text.append("\nG90\nM2\n");
    return SendJogJob(text);
}

// --- Status thread

Protocol_GCode_Thread_XTool::Protocol_GCode_Thread_XTool(Protocol_GCode_Base* owner)
    : Protocol_GCode_Thread(owner)
{
    // Tells the shared streaming code in the base thread that it is talking to this dialect.
    xToolMode = true;
}

void Protocol_GCode_Thread_XTool::ParseStatusReport(const QByteArray& line)
{
    QByteArray text = line;
    if (text.startsWith('<'))
        text.remove(0, 1);
    if (text.endsWith('>'))
        text.chop(1);

    QList<QByteArray> fields;
    // A report without bars is cut from its position label onwards, with the machine position
    // preferred. In a barred report the first position field wins: "<Idle|MPos:1,2,0|FS:0,0>"
    // yields "MPos:1,2,0".
    if (!text.contains('|'))
    {
        const QByteArray lower = text.toLower();
        qsizetype at = lower.indexOf("mpos:");
        if (at < 0)
            at = lower.indexOf("wpos:");
        if (at < 0)
            return;
        fields.append(text.mid(at));
    }
    else
        fields = text.split('|');

    qint32 space = 0;
    QByteArray field;
    for (const QByteArray& f : fields)
    {
        if (StartsWithNoCase(f, "mpos:"))
            space = ToolSpace_Machine;
        else if (StartsWithNoCase(f, "wpos:"))
            space = ToolSpace_Work;
        else
            continue;
        field = f;
        break;
    }
    // Zero means no field carried a position, and the last known axes stay as they are.
    if (space == 0)
        return;

    // Both labels are five characters long including the colon, so mid(5) leaves just the numbers.
    // Fewer than two of them cannot give X and Y.
    const QList<QByteArray> parts = field.mid(5).split(',');
    if (parts.size() < 2)
        return;
    const AxisPosition position = ReadAxisPieces(parts, 4);
    PublishAxes(position, space);
    // A machine position is published as the work position too, so readers of either space see the
    // same coordinates.
    if (space == ToolSpace_Machine)
        PublishAxes(position, ToolSpace_Work);
}

void Protocol_GCode_Thread_XTool::ReportError(const QByteArray& line)
{
    ReportGrblExplanation(line);
}
