// Streaming a job (or a multi-line command) to the controller: buffered by
// counting the characters the controller still holds, or line by line
// waiting for every answer; pausing inside a stream, progress and times,
// and the completion report.

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/HighResTimer.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/laser/transport/Connection.h"

#include <QCoreApplication>
#include <QDebug>

#include <cmath>

namespace
{
// Every text goes through the one context "gcode_thread". Qt looks translations up by context and
// source text together, so changing either leaves the message untranslated.
QString Tr(const char* text)
{
    return QCoreApplication::translate("gcode_thread", text);
}

// Plain comparisons, so the result depends neither on the locale nor on char being signed, as
// std::isspace would.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next line of `text` from `pos`: leading white space (line feeds
// included) is skipped; the line ends before the next line feed or
// carriage return.
QByteArrayView NextLine(const QByteArray& text, qsizetype& pos)
{
    // On return pos stands at the start of the line, not behind it; the caller adds the line's
    // size. With "  G0 X1\nM5" and pos 0 the result is "G0 X1" with pos 2, the caller moves on to
    // 7, and the next call skips the line feed and finds "M5" at 8. An empty result means that
    // only white space was left and pos equals the size. The view points into text, which must
    // outlive it.
    const qsizetype size = text.size();
    while (pos < size && IsSpace(text.at(pos)))
        ++pos;
    qsizetype end = pos;
    while (end < size && text.at(end) != '\n' && text.at(end) != '\r')
        ++end;
    return QByteArrayView(text).sliced(pos, end - pos);
}

float Share(qint64 part, qint64 total)
{
    // Having nothing to send counts as finished, which also keeps the division away from zero. 250
    // of 1000 bytes give 0.25.
    return total > 0 ? float(double(part) / double(total)) : 1.0f;
}

// A line that gets no answer and takes no room in the controller's buffer:
// real-time bytes.
bool IsRealtimeLine(QByteArrayView line)
{
    // The line must not be empty, as front() needs a first byte. Only that byte decides. A tab or
    // line feed cannot be it here, because NextLine has already skipped leading white space.
    const auto first = static_cast<unsigned char>(line.front());
    return first < 0x20 || first > 0x7F;
}

// Bytes a GRBL controller acts on the moment they arrive, wherever they
// stand in a line: feed hold, cycle start, status, soft reset, and every
// byte from 0x80 (overrides and the like).
bool IsGrblRealtimeByte(char c)
{
    // The cast matters where char is signed: a byte such as 0x90 would otherwise be negative and
    // fail the test against 0x80.
    const auto u = static_cast<unsigned char>(c);
    return c == '!' || c == '~' || c == '?' || u == 0x18 || u >= 0x80;
}

// A line as it may go to a GRBL controller: its comments ("( ... )" and
// ";" to the end) left out, and no byte the controller would take for a
// real-time command. Empty when nothing but comments was on it.
QByteArray GrblSendable(QByteArrayView line)
{
    // "G1 X5 (cut!) S300 ; end" becomes "G1 X5  S300", the blanks on both sides of the bracket
    // remaining. A ";" inside brackets belongs to that comment, and a bracket that is never closed
    // drops the rest of its line. A "!" let through would hold the machine in the middle of the
    // job, and it would be counted as buffer room it does not take.
    QByteArray out;
    out.reserve(line.size());
    bool inParens = false;
    for (const char c : line)
    {
        if (inParens)
        {
            inParens = c != ')';
            continue;
        }
        if (c == ';')
            break;
        if (c == '(')
        {
            inParens = true;
            continue;
        }
        if (!IsGrblRealtimeByte(c))
            out.append(c);
    }
    while (!out.isEmpty() && IsSpace(out.back()))
        out.chop(1);
    return out;
}

// A halted job's lines still in the controller get their answers as it
// runs them; this long without one, they are not coming.
constexpr int kHaltAnswerMs = 30000;
} // namespace

// Hours appear only when there are some: 59 gives 0:59, 125 gives 2:05 and 3725 gives 1:02:05. The
// leading field is not padded, the later ones have two digits. A negative time reads as 0:00.
QString Protocol_GCode_Thread::CompletionText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    if (h == 0)
        return Tr("Stream completed in %1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    return Tr("Stream completed in %1:%2:%3")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

// The three flags end a stream alike but are reported differently: FinishSegment stays silent
// about a stopRequest and calls the other two a halted job. Loops that wait for the controller
// must test this, or a stop would hang until an answer comes.
bool Protocol_GCode_Thread::StreamStopped() const
{
    return stopRequest || errorHalt || abortRequested;
}

// Runs on the request the driver has posted and sends its segments in order, each with its own
// BeginSegment and EndSegment. The byte counts in the request and earlierSeconds carry progress
// and time from one segment to the next, so they are reset here and not per segment.
void Protocol_GCode_Thread::StreamJob()
{
    GCodeRequest& r = driver->request;
    earlierSeconds = 0.0f;
    r.doneBytes = 0;
    r.totalBytes = 0;
    // The segments become the thread's before anything is sent; the driver
    // may post again once the stream reports completion.
    QList<QByteArray> segments;
    // The swap leaves the request's own list empty. A request without segments is sent as the
    // single text in commandText.
    segments.swap(r.segments);
    if (segments.isEmpty())
        segments.append(r.commandText);
    if (DebugLogEnabled)
        qDebug() << "SS: Command Count: " << segments.size();

    qint64 total = 0;
    for (const QByteArray& s : segments)
        total += s.size();
    // The total has to stand before the first segment starts, since BeginSegment copies it to work
    // out the progress.
    r.totalBytes = total;

    for (qsizetype i = 0; i < segments.size(); ++i)
    {
        if (DebugLogEnabled)
            qDebug() << "SS: Sending command #" << i;
        const QByteArray& text = segments.at(i);
        TrackUnitsMode(text);
        // Any syncMode other than 0 waits for the answer to each line; 0 keeps the controller's
        // buffer filled.
        if (syncMode != 0)
        {
            if (DebugLogEnabled)
                qDebug() << "Got stream - sending synchronous";
            StreamLineByLine(text);
        }
        else
        {
            if (DebugLogEnabled)
                qDebug() << "Got stream - sending asynchronous";
            StreamBuffered(text);
        }
        // The next segment's progress starts from here: with segments of 300 and 700 bytes the
        // second begins at 0.3.
        r.doneBytes = r.doneBytes + text.size();
        if (StreamStopped())
            break;
    }
    driver->jobRunning = false;
}

// Called once at the end of each segment, before EndSegment marks the request complete. The
// seconds are those of this segment alone, without the pauses.
void Protocol_GCode_Thread::FinishSegment(bool incomplete, bool buffered, float seconds)
{
    if (driver->messageCallback)
    {
        // A stream that did not get every line answered never reads as done.
        if ((incomplete || errorHalt || abortRequested) && !stopRequest)
        {
            // An incomplete stream with neither an error nor an abort can only have lost its link,
            // as a stopRequest has been ruled out above.
            Report(errorHalt || abortRequested ? Tr("Job halted") : Tr("Connection lost"),
                   ProtocolMsgCallback::Code_Warning);
            // The write error text is reported once; the flag keeps later segments from repeating
            // it.
            if (m_link && m_link->HasWriteError() && !m_writeErrorReported)
            {
                Report(m_link->WriteErrorText(), ProtocolMsgCallback::Code_Warning);
                m_writeErrorReported = true;
            }
        }
        // Fractions are cut off, so 59.9 seconds read as 59. The two forms differ from an hour on:
        // 3725 seconds show as 1:02:05 after a buffered stream and as 62:05 after a line-by-line
        // one.
        const qint64 whole = qint64(seconds);
        if (buffered)
            Report(CompletionText(whole), ProtocolMsgCallback::Code_StatusLabel);
        else
            Report(Tr("Stream completed in %1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0')),
                   ProtocolMsgCallback::Code_Info);
    }
}

// Must be paired with EndSegment, which lets the system sleep again and clears busy. Neither
// stream method returns in between; their loops leave by break so that the end is always reached.
Protocol_GCode_Thread::SegmentStart Protocol_GCode_Thread::BeginSegment()
{
    GCodeRequest& r = driver->request;
    // Comes first because the stream methods use m_link straight after this call.
    RefreshLink();
    busy = true;
    r.complete = false;
    r.pending = false;
    r.ok = false;
    SegmentStart seg;
    // No estimate (0 or less) leaves the remaining time unknown.
    seg.estimate = driver->estimatedSeconds;
    estimatedSeconds = seg.estimate;
    seg.total = r.totalBytes;
    seg.done = r.doneBytes;
    progress = Share(seg.done, seg.total);
    // The four texts are asked for once and kept for the whole segment, so a pause and its resume
    // match even if the driver's modes change meanwhile.
    seg.pauseText = driver->PauseCommand();
    seg.resumeText = driver->ResumeCommand();
    seg.laserOff = driver->ToolCommand(false, true);
    seg.laserOn = driver->ToolCommand(true, true);
    AllowSystemSleep(false);
    return seg;
}

// The elapsed time passed in includes the earlier segments, because the estimate is compared with
// the job as a whole. With an estimate of 60 and 45 seconds elapsed, 15 remain. Without an
// estimate the remaining time is left as it was.
void Protocol_GCode_Thread::UpdateTimes(double elapsed, float estimate)
{
    elapsedSeconds = float(elapsed);
    if (estimate > 0.0f)
        remainingSeconds = estimate - float(elapsed);
}

// The text must be passed as written, with its line feed: GRBL's laser-off text is "M5\n", so the
// line feed is part of the match. Laser off is looked for first and wins when a text holds both. A
// text with neither leaves the state alone.
void Protocol_GCode_Thread::TrackLaser(const QByteArray& written, const SegmentStart& seg, bool& laserIsOn)
{
    // An empty laser-off text counts as contained in every line.
    if (written.contains(seg.laserOff))
        laserIsOn = false;
    else if (written.contains(seg.laserOn))
        laserIsOn = true;
}

// The result is stored before complete is set, so that whoever waits for complete finds ok already
// valid. Clearing pauseRequested means a pause does not carry over into the next segment.
void Protocol_GCode_Thread::EndSegment(bool ok)
{
    GCodeRequest& r = driver->request;
    AllowSystemSleep(true);
    pauseRequested = false;
    progress = 1.0f;
    r.ok = ok;
    r.complete = true;
    elapsedSeconds = -1.0f;
    remainingSeconds = -1.0f;
    estimatedSeconds = 0.0f;
    busy = false;
}

// Each pass of the loop sends at most one line, applies a pause or resume, and then takes in the
// answers. The controller's free room is never asked for; it is worked out from the lengths of the
// lines sent and not yet answered.
void Protocol_GCode_Thread::StreamBuffered(const QByteArray& text)
{
    const SegmentStart seg = BeginSegment();
    const QByteArray& pauseText = seg.pauseText;
    const QByteArray& resumeText = seg.resumeText;
    const QByteArray& laserOff = seg.laserOff;
    const QByteArray& laserOn = seg.laserOn;
    const qint64 total = seg.total;
    const qint64 done = seg.done;
    // Room kept free for the pause and resume texts. GRBL with "!", "~", "M5\n" and "M4\n" needs 1
    // + 1 + 3 + 3 = 8 bytes, so with a buffer of 127 a pause waits until fewer than 119 bytes are
    // in flight.
    const qint32 reserve = qint32(pauseText.size() + resumeText.size() + laserOff.size() + laserOn.size());
    bool laserIsOn = false;
    bool pauseApplied = false;
    const qint32 buffer = bufferSize;
    qint32 linesSent = 0;
    qint32 linesCounted = 0;
    qint32 okCount = 0;
    qint32 replyCount = 0;
    qint32 inFlightBytes = 0;
    QList<qint32> inFlight;
    m_link->Flush();
    QElapsedTimer timer;
    timer.start();
    double savedSeconds = 0.0;
    elapsedSeconds = 0.0f;
    const float earlier = earlierSeconds;

    // The list and the sum must change together: the list gives the length to subtract when the
    // oldest line is answered. The length includes the line feed, so "G1 X5" counts as 6.
    auto count = [&](qint32 length)
    {
        inFlight.append(length);
        inFlightBytes += length;
        ++linesCounted;
    };

    const qsizetype size = text.size();
    qsizetype pos = 0;
    bool linkFailed = false;
    const bool grbl = IsGrblDialect();
    for (;;)
    {
        // Reading the whole text is not enough; the loop goes on until the last counted line has
        // been answered.
        if (pos >= size && inFlightBytes == 0)
            break;
        if (!m_link->IsOpen() || m_link->HasWriteError())
        {
            linkFailed = true;
            break;
        }
        // The shown times stand still from the moment a pause is asked for until the resume has
        // been sent.
        if (!pauseRequested && !pauseApplied)
            UpdateTimes(timer.elapsed() / 1000.0 + savedSeconds + earlier, seg.estimate);

        // Real-time bytes go out on every pass, even while paused or with the buffer full, and are
        // not added to the bytes in flight.
        const QByteArray realtime = TakeRealtime();
        if (!realtime.isEmpty())
            WriteText(realtime, false);

        bool sent = false;
        if (!pauseRequested && inFlightBytes < buffer)
        {
            // A copy of the position, so that a line that does not fit yet is read again on the
            // next pass; pos moves only once the line is dealt with. When only white space is
            // left, pos still has to move to the end, or the loop would never finish.
            qsizetype at = pos;
            const QByteArrayView raw = NextLine(text, at);
            const bool comment = !raw.isEmpty() && raw.front() == ';';
            QByteArray cleaned;
            QByteArrayView line = raw;
            // A line that starts with a real-time byte skips the cleaning, which would remove the
            // very byte it is there to send.
            if (!raw.isEmpty() && !comment && grbl && !IsRealtimeLine(raw))
            {
                cleaned = GrblSendable(raw);
                line = cleaned;
            }
            // The test below adds one for the line feed and keeps the sum under the buffer size.
            // With 100 bytes in flight and a buffer of 127, a line of 25 characters goes out
            // (126), while one of 26 (127) waits for an answer.
            const qint32 length = qint32(line.size());
            // Nothing is sent of a comment. A line as long as the whole
            // buffer goes out alone, once nothing else is in flight; it
            // could never fit otherwise.
            if (!raw.isEmpty() &&
                (comment || line.isEmpty() || inFlightBytes + length + 1 < buffer || inFlightBytes == 0))
            {
                pos = at + raw.size();
                sent = true;
                if (comment)
                {
                    // "; Layer " comments stand in the job where the layer begins, so "; Layer
                    // C01" puts "Layer C01" on the status label. That happens as the stream reads
                    // past it, which is ahead of the machine by whatever is still buffered.
                    if (raw.size() > 7 && raw.startsWith("; Layer "))
                        Report(QString::fromUtf8(raw.sliced(2)), ProtocolMsgCallback::Code_StatusLabel);
                }
                else if (!line.isEmpty())
                {
                    QByteArray out(line.data(), length);
                    out.append('\n');
                    if (!WriteText(out))
                    {
                        // A write that fails because the thread is being stopped is not a lost
                        // connection.
                        linkFailed = !stopRequest;
                        break;
                    }
                    TrackLaser(out, seg, laserIsOn);
                    // Every line takes room and gets an answer, "$" lines
                    // included; real-time bytes and unanswered "fire " lines
                    // do not.
                    const bool unanswered =
                        IsRealtimeLine(line) || (FireLinesUnacknowledged() && line.startsWith("fire "));
                    if (!unanswered)
                        count(length + 1);
                    ++linesSent;
                    if (DebugLogEnabled)
                        qDebug() << "S:" << length + 1 << "TB:" << inFlightBytes << "LC:" << linesSent
                                 << "OK:" << okCount << "RC:" << replyCount;
                    // Counts bytes read from the text, comments and blanks included, so that it
                    // reaches the full share at the end of the segment.
                    progress = Share(done + pos, total);
                }
            }
            else if (line.isEmpty())
                pos = at;
        }

        // No new lines are sent once a pause is requested, so the bytes in flight shrink with each
        // answer until the pause texts fit.
        if (pauseRequested && !pauseApplied && inFlightBytes + reserve < buffer)
        {
            // Without a pause command of its own the controller only runs dry, and the laser must
            // be switched off by a normal line, which is counted like any other. It bypasses
            // TrackLaser on purpose: laserIsOn keeps the state from before the pause and tells the
            // resume whether to switch it on again.
            if (!laserOff.isEmpty() && laserIsOn && pauseText.isEmpty())
            {
                WriteText(laserOff);
                count(qint32(laserOff.size()));
                ++linesSent;
            }
            if (!pauseText.isEmpty())
                WriteText(pauseText);
            pauseApplied = true;
            // The running time is banked here and the timer restarted on resume, so pauses do not
            // count. 10 seconds of work, a pause of 5 and 20 more seconds give 30.
            savedSeconds += timer.elapsed() / 1000.0;
        }
        if (!pauseRequested && pauseApplied)
        {
            if (!resumeText.isEmpty())
                WriteText(resumeText);
            else if (!laserOn.isEmpty() && laserIsOn)
            {
                WriteText(laserOn);
                count(qint32(laserOn.size()));
                ++linesSent;
            }
            pauseApplied = false;
            timer.restart();
        }

        const qint32 repliesBefore = replyCount;
        ReadReplies(inFlight, inFlightBytes, replyCount, okCount);
        // More replies than lines sent means the counts no longer match what the controller holds,
        // so nothing further is sent on the strength of them.
        if (replyCount > linesSent || StreamStopped())
            break;
        // Sleeps only when a pass neither sent nor received anything; short lines therefore follow
        // each other without delay while there is room.
        if (!sent && replyCount == repliesBefore)
            QThread::msleep(1);
    }

    // In a pause the timer's time is already part of savedSeconds and must not be added twice.
    const double own = (pauseApplied ? 0.0 : timer.elapsed() / 1000.0) + savedSeconds;
    if (DebugLogEnabled && !errorHalt && !abortRequested)
    {
        const double s = std::max(own, 1e-6);
        qDebug() << size << "bytes in" << own << "seconds," << double(size) / s << "avg bytes per second";
        qDebug() << linesSent << "lines @" << double(linesSent) / s << "avg lines per second";
    }
    // All lines answered does not mean all motion done: the wait goes on while deviceWorking is
    // set.
    while ((deviceWorking || inFlightBytes > 0) && m_link->IsOpen() && !m_link->HasWriteError() &&
           !StreamStopped())
    {
        ReadReplies(inFlight, inFlightBytes, replyCount, okCount);
        QThread::msleep(1);
    }
    // The controller runs on through what it holds after an error: until
    // those lines are answered the next job could not count on its buffer.
    if (errorHalt && !abortRequested && !stopRequest)
        AwaitHaltedLines(inFlight, inFlightBytes);

    elapsedSeconds = float(own);
    earlierSeconds = earlierSeconds + float(own);
    // All three are needed: text never sent, lines sent but not answered, and a link that failed
    // in between.
    const bool incomplete = pos < size || inFlightBytes > 0 || linkFailed;
    FinishSegment(incomplete, true, float(own));

    // Stricter than the report: every counted line must also have come back as an ok.
    EndSegment(!incomplete && !errorHalt && !abortRequested && okCount == linesCounted);
}

// Takes over the stream's in-flight list and works it off answer by answer, changing the caller's
// counters, which then decide whether the segment was incomplete.
void Protocol_GCode_Thread::AwaitHaltedLines(QList<qint32>& inFlight, qint32& inFlightBytes)
{
    // A haltAnswerMs of 0 or less selects the built-in limit.
    const int limit = haltAnswerMs > 0 ? haltAnswerMs.load() : kHaltAnswerMs;
    QElapsedTimer quiet;
    quiet.start();
    QByteArray line;
    while (inFlightBytes > 0 && m_link->IsOpen() && !m_link->HasWriteError() && !stopRequest &&
           !abortRequested)
    {
        if (!m_link->ReadLine(line))
        {
            // The limit applies to silence, not to the whole wait: any line received restarts the
            // clock, so long moves still in the buffer may take their time.
            if (quiet.elapsed() > limit)
            {
                Report(Tr("The controller has not answered the last %1 bytes of the halted job; "
                          "reset it before the next job")
                           .arg(inFlightBytes),
                       ProtocolMsgCallback::Code_Warning);
                return;
            }
            QThread::msleep(1);
            continue;
        }
        quiet.restart();
        const bool acknowledged = HandleReply(line, false, true);
        // A controller that was reset greets again and holds nothing.
        if (line.startsWith("Grbl "))
        {
            inFlight.clear();
            inFlightBytes = 0;
            return;
        }
        // Answers come in the order the lines were sent, so each one frees the oldest. With 20 and
        // 31 bytes in flight, one answer leaves 31.
        if (acknowledged && !inFlight.isEmpty())
            inFlightBytes -= inFlight.takeFirst();
    }
}

// True only for an ok. False has several causes: an error or alarm, which also sets errorHalt, a
// stop or abort, or a link that closed or failed. Callers check the flags to tell a lost link from
// the rest.
bool Protocol_GCode_Thread::WaitForLineAck(qint32 lineNumber)
{
    QByteArray line;
    while (m_link->IsOpen() && !m_link->HasWriteError() && !StreamStopped())
    {
        if (!m_link->ReadLine(line))
        {
            QThread::usleep(100);
            continue;
        }
        // Every line passes through HandleReply first. One that is neither an ok, an error nor an
        // alarm, such as a status report, does not end the wait.
        HandleReply(line, false, true);
        if (line.isEmpty())
            continue;
        if (line.startsWith("ok"))
            return true;
        if (line.startsWith("error") || line.startsWith("ALARM:"))
        {
            errorHalt = true;
            if (driver->messageCallback)
                Report(Tr("On or near line %1:").arg(lineNumber), ProtocolMsgCallback::Code_Error);
            return false;
        }
    }
    return false;
}

// At most one line is unanswered at a time, so no buffer is counted and a pause needs no reserve.
// An error belongs to the line just sent.
void Protocol_GCode_Thread::StreamLineByLine(const QByteArray& text)
{
    const SegmentStart seg = BeginSegment();
    const QByteArray& pauseText = seg.pauseText;
    const QByteArray& resumeText = seg.resumeText;
    const QByteArray& laserOff = seg.laserOff;
    const QByteArray& laserOn = seg.laserOn;
    const qint64 total = seg.total;
    const qint64 done = seg.done;
    bool laserIsOn = false;
    bool pauseApplied = false;

    // Answers to earlier commands must not count for this text's lines.
    QByteArray stale;
    // An ok left over from before would be taken for the first line's answer and put every later
    // answer one line off.
    while (m_link->IsOpen() && !StreamStopped() && m_link->ReadLine(stale))
    {
    }

    QElapsedTimer timer;
    timer.start();
    double savedSeconds = 0.0;
    elapsedSeconds = 0.0f;
    const float earlier = earlierSeconds;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    qint32 lineNumber = 0;
    bool linkFailed = false;
    const bool grbl = IsGrblDialect();
    while (pos < size && !StreamStopped())
    {
        if (!m_link->IsOpen() || m_link->HasWriteError())
        {
            linkFailed = true;
            break;
        }
        // Sending stops as soon as a pause is requested; the loop then only waits for the resume.
        if (!pauseRequested && !pauseApplied)
        {
            UpdateTimes(timer.elapsed() / 1000.0 + savedSeconds + earlier, seg.estimate);
            qsizetype at = pos;
            const QByteArrayView raw = NextLine(text, at);
            // Unlike the buffered stream this moves past the line at once, as there is no line
            // that has to wait for room.
            pos = at + raw.size();
            if (raw.isEmpty())
                continue;
            ++lineNumber;
            QByteArray cleaned;
            QByteArrayView line = raw;
            if (raw.front() != ';' && grbl && !IsRealtimeLine(raw))
            {
                cleaned = GrblSendable(raw);
                line = cleaned;
            }
            if (!line.isEmpty() && line.front() != ';')
            {
                QByteArray out(line.data(), line.size());
                out.append('\n');
                if (!WriteText(out))
                {
                    linkFailed = true;
                    break;
                }
                TrackLaser(out, seg, laserIsOn);
                progress = Share(done + pos, total);
                // False with none of the three flags set leaves only a closed or failed link.
                if (!WaitForLineAck(lineNumber) && !errorHalt && !abortRequested && !stopRequest)
                {
                    linkFailed = true;
                    break;
                }
            }
        }
        if (pauseRequested && !pauseApplied)
        {
            if (!laserOff.isEmpty() && laserIsOn && pauseText.isEmpty())
            {
                WriteText(laserOff);
                // The answer is awaited here too; left unread, it would be taken for that of the
                // next line.
                WaitForLineAck(lineNumber);
            }
            if (!pauseText.isEmpty())
                WriteText(pauseText);
            pauseApplied = true;
            savedSeconds += timer.elapsed() / 1000.0;
        }
        if (!pauseRequested && pauseApplied)
        {
            if (!resumeText.isEmpty())
                WriteText(resumeText);
            else if (!laserOn.isEmpty() && laserIsOn)
            {
                WriteText(laserOn);
                WaitForLineAck(lineNumber);
            }
            pauseApplied = false;
            timer.restart();
        }
        if (pauseApplied)
            QThread::msleep(1);
    }

    const double own = (pauseApplied ? 0.0 : timer.elapsed() / 1000.0) + savedSeconds;
    if (DebugLogEnabled)
    {
        const double s = std::max(own, 1e-6);
        qDebug() << size << "bytes in" << own << "seconds," << double(size) / s << "avg bytes per second";
        qDebug() << lineNumber << "lines @" << double(lineNumber) / s << "avg lines per second";
    }
    elapsedSeconds = float(own);
    earlierSeconds = earlierSeconds + float(own);
    const bool incomplete = pos < size || linkFailed;
    FinishSegment(incomplete, false, float(own));

    EndSegment(!incomplete && !errorHalt && !abortRequested);
}
