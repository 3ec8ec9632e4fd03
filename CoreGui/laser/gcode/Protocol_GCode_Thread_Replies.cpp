// How the streaming thread reads the controller's reply lines: while
// connecting and idle, during a buffered stream, during a status poll, and
// the dialect parsers for status, position, settings, probe and tool-offset
// lines.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/gcode/GrblMessages.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/laser/transport/Connection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("gcode_thread", text);
}

// PollPosition stops waiting for an answer after this long, so a silent controller holds the
// thread for about a fifth of a second at most per poll.
constexpr int kPollReplyMs = 200;
// During connecting and idle, an unanswered status query is sent again once it is older than this.
constexpr int kStatusResendMs = 200;
// More planner blocks than any firmware has: such a report is not believed.
constexpr qint32 kMaxPlannerBlocks = 4096;

// Drops whitespace and line ends from the end alone; leading blanks stay. A trailing NUL is not in
// the set and survives, which is why ScanStartupReplies chops one itself.
void TrimTrailing(QByteArray& line)
{
    qsizetype n = line.size();
    while (n > 0 && (line.at(n - 1) == ' ' || line.at(n - 1) == '\t' || line.at(n - 1) == '\r' ||
                     line.at(n - 1) == '\n' || line.at(n - 1) == '\v' || line.at(n - 1) == '\f'))
        --n;
    line.truncate(n);
}

bool StartsWithNoCase(const QByteArray& text, const char* prefix)
{
    const QByteArrayView p(prefix);
    // The size test has to come first, because first() requires at least that many characters.
    return text.size() >= p.size() &&
           QByteArrayView(text).first(p.size()).compare(p, Qt::CaseInsensitive) == 0;
}

// Leading decimal digits as a number; 0 without any.
qint32 LeadingNumber(QByteArrayView text)
{
    qint64 n = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            break;
        // The cap below keeps n within 31 bits before each pass, so multiplying by ten cannot
        // overflow the 64-bit n. "128,5" gives 128, and longer digit runs end at 0x7fffffff.
        n = n * 10 + (c - '0');
        if (n > 0x7fffffff)
            return 0x7fffffff;
    }
    return qint32(n);
}

// Tells "error:9" from an error line with plain words, which LeadingNumber would otherwise turn
// into code 0.
bool HasLeadingDigit(QByteArrayView text)
{
    return !text.isEmpty() && text.front() >= '0' && text.front() <= '9';
}

// One number of a coordinate field, without a leading ',' or else a
// trailing '>'.
QByteArray CoordinatePart(QByteArray part)
{
    if (part.startsWith(','))
        part.remove(0, 1);
    else if (part.endsWith('>'))
        part.chop(1);
    return part;
}

// Splits a status report's inner text into its fields. The older form has
// no '|': its position fields follow one another, so each starts at its own
// name.
QList<QByteArray> StatusFields(QByteArray text)
{
    if (text.startsWith('<'))
        text.remove(0, 1);
    if (text.endsWith('>'))
        text.chop(1);
    // "<Idle|MPos:1,2,3|FS:0,0>" becomes "Idle", "MPos:1,2,3" and "FS:0,0", so the state word is
    // the first field.
    if (text.contains('|'))
        return text.split('|');
    QList<QByteArray> fields;
    // Lowering ASCII names keeps the length, so positions found in this copy also index the
    // original text.
    const QByteArray lower = text.toLower();
    qsizetype at = lower.indexOf("mpos:");
    const qsizetype w = lower.indexOf("wpos:");
    // Start at whichever name comes first. When neither is there, at stays -1 and the list comes
    // back empty.
    if (at < 0 || (w >= 0 && w < at))
        at = w;
    while (at >= 0)
    {
        // Searching from five characters on steps over the name just found; without that the loop
        // would find the same field forever.
        const qsizetype m = lower.indexOf("mpos:", at + 5);
        const qsizetype n = lower.indexOf("wpos:", at + 5);
        // The nearer of the two names ends this field. It is -1 when none is left, and then the
        // field takes the rest of the text.
        qsizetype next = m < 0 ? n : (n < 0 ? m : qMin(m, n));
        QByteArray field = text.mid(at, next < 0 ? -1 : next - at);
        // The comma that separates two position fields ends up on the first one:
        // "MPos:1,2,3,WPos:4,5,6" yields "MPos:1,2,3" and "WPos:4,5,6".
        while (field.endsWith(','))
            field.chop(1);
        fields.append(field);
        at = next;
    }
    return fields;
}
} // namespace

// --- Base parsers: the dialect threads give their own.

void Protocol_GCode_Thread::ParseStatusReport(const QByteArray& /*line*/) {}

void Protocol_GCode_Thread::ReadProbeReport(const QByteArray& /*line*/) {}

void Protocol_GCode_Thread::ReadToolOffsetReport(const QByteArray& /*line*/) {}

// HandleReply asks this before calling ReadProbeReport, so a dialect without its own test has
// bracketed probe lines passed over.
bool Protocol_GCode_Thread::IsProbeReport(const QByteArray& /*line*/) const
{
    return false;
}

bool Protocol_GCode_Thread::IsToolOffsetReport(const QByteArray& /*line*/) const
{
    return false;
}

void Protocol_GCode_Thread::ReportError(const QByteArray& line)
{
    if (IsGrblDialect())
        ReportGrblExplanation(line);
}

// Adds the plain-text meaning of a numeric error or alarm code. HandleReply has already shown the
// raw line by then, so a line without a number, or a code with an empty text, adds nothing here.
void Protocol_GCode_Thread::ReportGrblExplanation(const QByteArray& line)
{
    QString text;
    // "error:" and "ALARM:" are both six characters long, so the code starts at index 6 in either
    // case.
    if (line.startsWith("error:") && HasLeadingDigit(QByteArrayView(line).sliced(6)))
        text = GrblErrorText(LeadingNumber(QByteArrayView(line).sliced(6)));
    else if (line.startsWith("ALARM:") && HasLeadingDigit(QByteArrayView(line).sliced(6)))
        text = GrblAlarmText(LeadingNumber(QByteArrayView(line).sliced(6)));
    if (!text.isEmpty())
        Report(text, ProtocolMsgCallback::Code_Error);
}

// --- Publishing

void Protocol_GCode_Thread::PublishAxes(const AxisPosition& position, qint32 space)
{
    ToolState& model = GetAppGlobals().toolModel.GetState();
    // A negative space stands for the work offset; other values are passed on as the coordinate
    // space, with 1 used by the parsers for the machine position and 2 for the work position.
    if (space < 0)
        model.SetWorkOffset(position, this);
    else
        model.SetSpaceOffset(position, space, this);
}

// Turns controller axes into the model's. The sign is applied to X and Y before they are swapped,
// and the last two values pass unchanged. With sign -1 and swapXY set, 10, 20 is published as X
// -20, Y -10.
void Protocol_GCode_Thread::PublishPosition(const float values[4], qint32 space)
{
    const float sign = driver->motion.axisSign;
    const bool swap = driver->motion.swapXY;
    const float x = values[0] * sign;
    const float y = values[1] * sign;
    PublishAxes(swap ? AxisPosition(y, x, values[2], values[3]) : AxisPosition(x, y, values[2], values[3]),
                space);
}

// Reads up to four numbers after the colon into values. Entries without a number keep what the
// caller put there, and a failure can leave some already overwritten, so callers should pass a
// scratch array and copy it on success.
bool Protocol_GCode_Thread::ReadCoordinateField(const QByteArray& field, float values[4])
{
    const qsizetype colon = field.indexOf(':');
    if (colon < 0)
        return false;
    const QList<QByteArray> parts = field.mid(colon + 1).split(',');
    // A position needs at least X and Y; a single number is refused.
    if (parts.size() < 2)
        return false;
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i)
    {
        bool ok = false;
        values[i] = CoordinatePart(parts.at(i)).toFloat(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// Unlike ReadCoordinateField, an unreadable piece does not reject the rest: that axis is merely
// not marked as valid.
AxisPosition Protocol_GCode_Thread::ReadAxisPieces(const QList<QByteArray>& pieces, qsizetype axes)
{
    AxisPosition position;
    for (qsizetype i = 0; i < pieces.size() && i < axes && i < 4; ++i)
    {
        bool ok = false;
        const float value = CoordinatePart(pieces.at(i)).trimmed().toFloat(&ok);
        if (ok)
            position.axis[i] = {value, true};
    }
    return position;
}

// --- The line handler shared by every reader

bool Protocol_GCode_Thread::HandleReply(QByteArray& line, bool echoOk, bool echoOther)
{
    TrimTrailing(line);
    if (line.isEmpty())
        return false;
    GCodeRequest& r = driver->request;
    QByteArray text = line;
    bool prefixOnly = false;
    // A braced prefix is cut from text but stays in line, so "{...}ok" is handled as "ok" here
    // while the caller still sees the whole line. Without a closing brace nothing is cut.
    if (text.startsWith('{'))
    {
        const qsizetype close = text.indexOf('}', 1);
        if (close > 0)
        {
            text.remove(0, close + 1);
            prefixOnly = text.isEmpty();
        }
    }
    // The capture ends at the acknowledgement. Since those branches return before the append at
    // the bottom, the closing "ok" or error is not part of the captured text.
    auto endCapture = [this]
    {
        QMutexLocker lock(&m_captureLock);
        m_capture = false;
    };

    // The result flag belongs to the command in flight; a late answer to
    // an earlier one leaves it alone.
    if (text.size() >= 2 && text.startsWith("ok"))
    {
        if (m_requestInFlight)
            r.ok = true;
        if (echoOk)
            Report(QString::fromLatin1(text), ProtocolMsgCallback::Code_Info);
        endCapture();
        // In this mode the acknowledgement can carry the device state: "ok:IDLE" clears
        // deviceWorking, and text with neither word leaves it as it was.
        if (xToolMode && text.size() > 2 && text.at(2) == ':')
        {
            const QByteArray rest = text.mid(3);
            if (rest.contains("WORKING_ONLINE"))
                deviceWorking = true;
            else if (rest.contains("IDLE"))
                deviceWorking = false;
        }
        return true;
    }
    if (text.size() >= 2 && (text.startsWith("er") || text.startsWith("AL")))
    {
        if (m_requestInFlight)
            r.ok = false;
        // GRBL refuses the wake-up text while it is locked.
        if (state == State_Connecting && text == "error:9")
            return true;
        Report(QString::fromLatin1(text), ProtocolMsgCallback::Code_Warning);
        endCapture();
        ReportError(text);
        return true;
    }
    // A settings line such as "$13=1 (inches)" is stored as number 13 with value 1. A name that is
    // not a number is stored under 0. The line then goes on to be echoed and captured like any
    // other.
    if (text.startsWith('$') && text.contains('='))
    {
        const QList<QByteArray> parts = text.mid(1).split('=');
        if (parts.size() == 2)
        {
            bool numbered = false;
            qint32 number = parts.at(0).toInt(&numbered);
            if (!numbered)
                number = 0;
            QByteArray value = parts.at(1);
            const qsizetype comment = value.indexOf(" (");
            if (comment > 0)
                value.truncate(comment);
            SetFirmwareSetting(number, value.toFloat());
        }
    }
    if (echoOther && driver->messageCallback)
        Report(QString::fromLatin1(text), ProtocolMsgCallback::Code_Info);

    if (text.startsWith('<'))
    {
        ParseStatusReport(text);
        // Clearing the flag stops ScanStartupReplies from sending the status query again.
        m_statusQueryOutstanding = false;
    }
    else if (text.startsWith("X:"))
    {
        // Lines of this form are taken as positions for these two drivers alone; for others they
        // are just echoed or captured.
        const QString name = driver->GetName();
        if (name == QLatin1StringView("Marlin") || name == QLatin1StringView("SnapMaker"))
            ParseStatusReport(text);
    }
    else if (text.startsWith('['))
    {
        if (text == "[MSG:Reset to continue]")
        {
            if (IsGrblDialect())
            {
                if (DebugLogEnabled)
                    qDebug() << "issuing reset";
                // 0x18 is GRBL's soft-reset byte, a real-time command that takes no line end.
                // Other dialects get the resetNeeded flag instead.
                SendCommandText(QByteArray(1, char(0x18)), false);
            }
            else
                resetNeeded = true;
        }
        else if (text.startsWith("[xTool"))
            xToolMode = true;
        else if (IsProbeReport(text))
            ReadProbeReport(text);
        else if (IsToolOffsetReport(text))
            ReadToolOffsetReport(text);
    }
    else if (prefixOnly && DebugLogEnabled)
        qDebug() << "Got an empty response\n";

    {
        // The same lock guards ending the capture, so the flag and the text are handled together.
        // The text is stored without its braced prefix.
        QMutexLocker lock(&m_captureLock);
        if (m_capture)
        {
            m_captureText.append(text);
            m_captureText.append('\n');
        }
    }
    return false;
}

// --- Connecting, idle and waiting for an answer

bool Protocol_GCode_Thread::IsOldGrblVersion(const QByteArray& version)
{
    // Reads past the end as NUL, so short versions need no length checks; an empty one compares as
    // old.
    auto at = [&version](qsizetype i) { return i < version.size() ? version.at(i) : '\0'; };
    if (!version.startsWith("1."))
        return at(0) <= '1';
    const char minor = at(2);
    const char build = at(3);
    if (minor > '1' || (minor == '1' && build >= 'f'))
        return false;
    // 1.1.x versions
    return !(minor >= '1' && build == '.');
}

// Handles the lines waiting on the link while connecting or idle. Each passes through HandleReply
// first, then is checked for a banner, for signs that the controller is ready and for build
// information.
void Protocol_GCode_Thread::ScanStartupReplies()
{
    if (!m_link)
        return;
    QByteArray line;
    if (!m_link->ReadLine(line))
    {
        // Nothing has arrived, so pause briefly to avoid a busy loop, and repeat a status query
        // that may have been lost.
        QThread::msleep(5);
        if (m_statusQueryOutstanding && m_statusTimer.elapsed() > kStatusResendMs)
            SendCommandText(m_statusQuery, m_requestInFlight);
        return;
    }
    do
    {
        // "ok", error and alarm lines, a braced prefix allowed.
        const bool acknowledged = HandleReply(line, true, true);
        if (line.endsWith('\0'))
            line.chop(1);
        // The code below reads the character at index 1, so shorter lines are dropped. In a
        // do-while loop, continue still runs the condition and so fetches the next line.
        if (line.size() < 2)
            continue;

        // The first recognised banner latches the flag, so a later one does not rename the
        // controller or repeat the power mode warning.
        if (!bannerSeen)
        {
            if (xToolMode && line.startsWith("M100 "))
            {
                bannerSeen = true;
                QByteArray name = line.mid(5);
                if (name.startsWith('"'))
                    name.remove(0, 1);
                if (name.endsWith('"'))
                    name.chop(1);
                driver->SetControllerName(QString::fromLatin1(name));
                if (name.endsWith("S1"))
                    SendCommandText(QByteArrayLiteral("$I\n"), false);
            }
            else if (line.startsWith("Grbl "))
            {
                bannerSeen = true;
                // "Grbl 1.1f ['$' for help]" gives the name "Grbl 1.1f".
                const qsizetype bracket = line.indexOf('[');
                driver->SetControllerName(QString::fromLatin1(line.left(bracket).trimmed()));
                if (IsOldGrblVersion(line.mid(5)) && driver->powerMode == 1)
                {
                    Report(Tr("Your Grbl may not support Variable Power mode (M4)"),
                           ProtocolMsgCallback::Code_Warning);
                    Report(Tr("If your laser does not turn off between cuts,"),
                           ProtocolMsgCallback::Code_Warning);
                    Report(Tr("switch to the GRBL-M3 device"), ProtocolMsgCallback::Code_Warning);
                }
            }
            else if (line.startsWith("Smoothie"))
            {
                bannerSeen = true;
                driver->SetControllerName(QStringLiteral("Smoothie"));
            }
            else if (line.startsWith("[WeCreat"))
            {
                bannerSeen = true;
                driver->SetControllerName(QStringLiteral("WeCreat"));
            }
        }

        // The prefixes are tested again on line itself, which by now has lost a trailing NUL.
        bool ready = acknowledged || line.startsWith("ok") || line.startsWith("er") || line.startsWith("AL");
        if (!ready && xToolMode && line.at(0) == 'M' && line.at(1) >= '0' && line.at(1) <= '9')
            ready = true;
        // The help text is 14 characters long, so finding it past index 0 of the last 15 means
        // that it ends the line with one character before it.
        if (!ready && line.startsWith("Grbl ") && line.size() >= 15 &&
            line.right(15).indexOf("['$' for help]") > 0)
            ready = true;
        if (ready)
            MarkAnswered();
        // While connecting, this loop leaves the state to MarkAnswered; otherwise a line of two or
        // more characters returns it to idle.
        if (state != State_Connecting)
            state = State_Idle;

        if (line.startsWith('[') || line.startsWith('A'))
        {
            // These lines say the controller is locked or was aborted, and the user is offered the
            // unlock.
            if (line == "[MSG:'$H'|'$X' to unlock]" || line == "['$H'|'$X' to unlock]" ||
                line == "ALARM:Abort during cycle" || line == "ALARM: Abort during cycle")
            {
                OfferUnlock();
            }
            else if (line.startsWith("[OPT:"))
            {
                // "[OPT:VL,15,128]" gives 15 planner blocks and a buffer of 128. A missing or
                // rejected number leaves the earlier value in place.
                const qsizetype first = line.indexOf(',');
                const qsizetype second = first < 0 ? -1 : line.indexOf(',', first + 1);
                // The planner's free block count follows the first comma.
                const qint32 blocks = first > 0 ? LeadingNumber(QByteArrayView(line).sliced(first + 1)) : 0;
                if (blocks > 0 && blocks <= kMaxPlannerBlocks)
                    plannerBlocks = blocks;
                if (second > 0 && second + 1 < line.size())
                {
                    // A size of 0 would stop every stream; such a report
                    // is not believed.
                    const qint32 size = LeadingNumber(QByteArrayView(line).sliced(second + 1));
                    if (size > 0)
                    {
                        bufferSize = size;
                        Report(Tr("Target buffer size found"), ProtocolMsgCallback::Code_Info);
                    }
                }
            }
            else if (line.startsWith("[CLUSTER:"))
            {
                const qint32 n = LeadingNumber(QByteArrayView(line).sliced(9));
                // A report without digits reads as 0 and becomes 1, so the size stays between 1
                // and 16.
                clusterSize = qBound(1, n, 16);
                Report(Tr("Cluster size found"), ProtocolMsgCallback::Code_Info);
            }
        }
    } while (m_link->ReadLine(line));
}

// Matches replies with the lines already streamed. inFlight holds the lengths of the sent lines,
// oldest first, and inFlightBytes their sum, which shows how much of the controller's buffer is in
// use.
void Protocol_GCode_Thread::ReadReplies(QList<qint32>& inFlight, qint32& inFlightBytes, qint32& replyCount,
                                        qint32& okCount)
{
    if (!m_link)
        return;
    QByteArray line;
    while (m_link->ReadLine(line))
    {
        TrimTrailing(line);
        if (line.isEmpty())
            continue;
        bool acknowledged = HandleReply(line, false, true);
        if (line == "ok")
        {
            ++replyCount;
            ++okCount;
            acknowledged = true;
        }
        else if (!line.startsWith("ok"))
        {
            // HandleReply does not know this refusal as an acknowledgement, so it is counted here
            // as a reply that stops the job.
            const bool cannotRun =
                line.startsWith("Cannot run") && driver->GetName() == QLatin1StringView("Corvane Pro");
            if (line.startsWith("error") || cannotRun)
            {
                ++replyCount;
                acknowledged = true;
                errorHalt = true;
            }
            else if (line.startsWith("ALARM:"))
                errorHalt = true;
            if (errorHalt && driver->messageCallback)
                Report(Tr("On or near line %1:").arg(okCount + 1), ProtocolMsgCallback::Code_Error);
        }
        if (!acknowledged)
            continue;
        // Replies come in the order of the lines, so the oldest length is released. With lengths
        // 20 and 35 in flight, one reply lowers the sum from 55 to 35. A reply with nothing in
        // flight is ignored, so the sum does not drop for it.
        if (!inFlight.isEmpty())
        {
            const qint32 length = inFlight.takeFirst();
            inFlightBytes -= length;
            if (DebugLogEnabled)
                qDebug() << "R:" << length << "TB:" << inFlightBytes << "OK:" << okCount
                         << "RC:" << replyCount;
        }
    }
}

// Sends the dialect's position query and handles replies until an "ok", the time limit or a stop
// request. The position itself is published by ParseStatusReport, called through HandleReply.
void Protocol_GCode_Thread::PollPosition()
{
    pollInProgress = true;
    // Clears the flag on each way out, including the early returns below.
    struct Done
    {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{pollInProgress};
    if (pollingSuspended || !m_link)
        return;
    const QByteArray query = driver->PositionQuery();
    // An empty query means there is nothing to ask for, and no time is spent waiting.
    if (query.isEmpty())
        return;
    if (!WriteText(query, false))
        return;
    QElapsedTimer timer;
    timer.start();
    QByteArray line;
    while (timer.elapsed() < kPollReplyMs && !stopRequest)
    {
        if (!m_link->ReadLine(line))
        {
            QThread::msleep(5);
            continue;
        }
        // Without echo, so that regular polling does not fill the message log. It also trims the
        // line, which the test for "ok" relies on.
        HandleReply(line, false, false);
        if (line.size() >= 2 && line.startsWith("ok"))
            break;
    }
}

// --- GRBL

void Protocol_GCode_Thread_Grbl::ParseStatusReport(const QByteArray& line)
{
    const QList<QByteArray> fields = StatusFields(line);
    if (!fields.isEmpty())
    {
        const QByteArray& first = fields.constFirst();
        for (auto it = stateNames.constBegin(); it != stateNames.constEnd(); ++it)
            if (StartsWithNoCase(first, it.key().constData()))
                machineState = it.value();
    }

    const auto settings = FirmwareSettings();
    // Setting 13 is GRBL's switch for reports in inches. Until it has been read, reports count as
    // millimetres.
    const bool inches = settings.value(13, 0.0f) > 0.0f;
    bool mposRead = false;
    bool wposRead = false;
    bool wcoRead = false;
    for (const QByteArray& field : fields)
    {
        // A scratch copy: a field with an unreadable number leaves the stored position untouched.
        float values[4] = {m_machinePos[0], m_machinePos[1], m_machinePos[2], m_machinePos[3]};
        float* target = nullptr;
        bool* read = nullptr;
        if (StartsWithNoCase(field, "mpos:"))
        {
            target = m_machinePos;
            read = &mposRead;
        }
        else if (StartsWithNoCase(field, "wpos:"))
        {
            std::copy(m_workPos, m_workPos + 4, values);
            target = m_workPos;
            read = &wposRead;
        }
        else if (StartsWithNoCase(field, "WCO:"))
        {
            std::copy(m_workOffset, m_workOffset + 4, values);
            target = m_workOffset;
            read = &wcoRead;
        }
        // Fields such as "FS:" have no target and are skipped.
        if (!target || !ReadCoordinateField(field, values))
            continue;
        for (float& v : values)
            if (inches)
                v *= 25.4f;
        std::copy(values, values + 4, target);
        *read = true;
        // GRBL does not put the offset in every report, so once known it is kept for those that
        // lack it.
        if (target == m_workOffset)
            workOffsetKnown = true;
    }

    const float tlo = toolLengthOffset;
    // Two of the three values give the third. With machine X 100 and work X 30 the offset is 70; a
    // later report with machine X 110 alone then gives work X 40. A single position without a
    // known offset derives nothing.
    if (!workOffsetKnown && mposRead && wposRead)
    {
        for (int i = 0; i < 4; ++i)
            m_workOffset[i] = m_machinePos[i] - m_workPos[i];
        m_workOffset[3] -= tlo;
        workOffsetKnown = true;
        // Marks the derived offset as read so that it is published below like a reported one.
        wcoRead = true;
    }
    else if (workOffsetKnown && mposRead && !wposRead)
    {
        for (int i = 0; i < 4; ++i)
            m_workPos[i] = m_machinePos[i] - m_workOffset[i];
        m_workPos[3] -= tlo;
        wposRead = true;
    }
    else if (workOffsetKnown && wposRead && !mposRead)
    {
        for (int i = 0; i < 4; ++i)
            m_machinePos[i] = m_workPos[i] + m_workOffset[i];
        m_machinePos[3] += tlo;
        mposRead = true;
    }

    const bool derivedWork = wposRead;
    if (wcoRead)
        PublishPosition(m_workOffset, -1);
    if (wposRead)
        PublishPosition(m_workPos, 2);
    if (mposRead)
    {
        PublishPosition(m_machinePos, 1);
        // With no work position read or derived, this mode shows the machine position in the work
        // space too.
        if (!derivedWork && xToolMode)
            PublishPosition(m_machinePos, 2);
    }
}

// "[PRB:1.000,2.000,-3.500:1]" adds a probe point at 1, 2, -3.5. The five characters up to the
// first colon are skipped, and an unreadable number discards the whole report.
void Protocol_GCode_Thread_Grbl::ReadProbeReport(const QByteArray& line)
{
    QByteArray text = line.mid(5);
    if (text.endsWith(']'))
        text.chop(1);
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return;
    const QList<QByteArray> numbers = text.left(colon).split(',');
    if (numbers.size() < 2 || numbers.size() > 4)
        return;
    float v[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < numbers.size(); ++i)
    {
        bool ok = false;
        v[i] = numbers.at(i).toFloat(&ok);
        if (!ok)
            return;
    }
    // The digit after the second colon tells whether the probe made contact; 0 means it did not,
    // and the point is dropped.
    if (LeadingNumber(QByteArrayView(text).sliced(colon + 1)) <= 0)
        return;
    AxisPosition probe;
    probe.X() = {v[0], true};
    probe.Y() = {v[1], true};
    probe.Z() = {v[2], true};
    AddProbeResult(probe);
}

void Protocol_GCode_Thread_Grbl::ReadToolOffsetReport(const QByteArray& line)
{
    QByteArray text = line.mid(5);
    if (text.endsWith(']'))
        text.chop(1);
    bool ok = false;
    const float value = text.toFloat(&ok);
    // An unreadable value keeps the earlier offset.
    if (ok)
        toolLengthOffset = value;
}

// --- Marlin: "X:10.00 Y:20.00 Z:0.00 E:0.00 Count X:..."

void Protocol_GCode_Thread_Marlin::ParseStatusReport(const QByteArray& line)
{
    if (!line.startsWith("X:"))
        return;
    float x = 0.0f;
    float y = 0.0f;
    bool hasX = false;
    bool hasY = false;
    AxisPosition position;
    for (const QByteArray& word : line.split(' '))
    {
        if (word.isEmpty())
            continue;
        // The words after "Count" repeat the axis letters with stepper counts, which would
        // overwrite the position just read.
        if (word.size() == 5 && word.toUpper() == "COUNT")
            break;
        const char axis = word.at(0);
        // This also skips the extruder word, "E:0.00".
        if (axis != 'X' && axis != 'Y' && axis != 'Z' && axis != 'A')
            continue;
        bool ok = false;
        // Two characters, the letter and its colon, precede the number.
        const float value = word.mid(2).toFloat(&ok);
        if (!ok)
            continue;
        if (axis == 'X')
        {
            x = value;
            hasX = true;
        }
        else if (axis == 'Y')
        {
            y = value;
            hasY = true;
        }
        else if (axis == 'Z')
            position.Z() = {value, true};
        else
            position.U() = {value, true};
    }
    // X and Y wait until the whole line is read, because sign and swap need both. Each valid flag
    // moves with its value, so if X alone was reported and the axes are swapped, Y alone is valid.
    const float sign = driver->motion.axisSign;
    AxisPosition::Axis ax{x * sign, hasX};
    AxisPosition::Axis ay{y * sign, hasY};
    if (driver->motion.swapXY)
        std::swap(ax, ay);
    position.X() = ax;
    position.Y() = ay;
    PublishAxes(position, 1);
}

// --- Smoothieware: "<Idle|MPos:..|WPos:..>"

void Protocol_GCode_Thread_Smoothie::ParseStatusReport(const QByteArray& line)
{
    const float sign = driver->motion.axisSign;
    for (const QByteArray& field : StatusFields(line))
    {
        qint32 space = 0;
        if (StartsWithNoCase(field, "mpos:"))
            space = 1;
        else if (StartsWithNoCase(field, "wpos:"))
            space = 2;
        else
            continue;
        const QList<QByteArray> parts = field.mid(5).split(',');
        // A field with fewer than two numbers ends the whole report, though a position published
        // before it stands.
        if (parts.size() < 2)
            return;
        AxisPosition position;
        for (qsizetype i = 0; i < parts.size() && i < 4; ++i)
        {
            bool ok = false;
            const float value = CoordinatePart(parts.at(i)).toFloat(&ok);
            // Only X and Y take the sign. An unreadable number is handed on with its valid flag
            // false, so the other axes still count.
            position.axis[i] = {i < 2 ? value * sign : value, ok};
        }
        if (driver->motion.swapXY)
            std::swap(position.axis[0], position.axis[1]);
        PublishAxes(position, space);
    }
}
