/*
 * Runs the controller conversation as a state loop: wait for the link to open, send a wake line
 * until something answers, then work from the idle state. Idle takes one start-up step at a time,
 * then serves the driver's posted request, polls the position or reads replies. A single command
 * sets busy and the in-flight flags, and MarkAnswered clears them when its answer arrives; a
 * stream runs to its end inside one pass of the loop. The driver shares its request record, the
 * atomics and the locked stores with this thread, and whatever ends a request must set its
 * complete flag, or the driver goes on waiting.
 */
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/ThreadHandOff.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/Connection_Serial.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("gcode_thread", text);
}

constexpr int kPollIntervalMs = 500;
constexpr int kStartupQueryPauseMs = 400;
constexpr int kPieceSize = 256;
// Shorter texts go out in one write; from this size on they are cut into kPieceSize pieces so that
// progress can move.
constexpr int kWholeWriteLimit = 1024;
// Writes move on in pieces no larger than the transports' rings.
constexpr int kWriteChunk = 4096;
// A line already partly written is finished even after a stop request,
// unless the link takes nothing for this long.
constexpr int kStalledWriteMs = 2000;

constexpr QByteArrayView kWifiJoin("WIFI-JOIN:");

// Real-time bytes only, no line: the controller acts on them without an
// answer line.
bool IsRealtimeOnly(const QByteArray& text)
{
    // At most two bytes count. "?" alone passes, but "?\n" does not, because the line feed makes
    // it a line that is then waited for like any other command.
    if (text.isEmpty() || text.size() > 2)
        return false;
    for (char c : text)
    {
        // Plain char may be signed, in which case a byte from 0x80 up would be negative and fail
        // the range test below.
        const auto u = static_cast<unsigned char>(c);
        if (!(c == '?' || c == '!' || c == '~' || u == 0x18 || u >= 0x80))
            return false;
    }
    return true;
}
} // namespace

Protocol_GCode_Thread::Protocol_GCode_Thread(Protocol_GCode_Base* owner) : driver(owner)
{
    if (owner)
    {
        bufferSize = owner->bufferSize;
        m_link = owner->connection;
    }
}

Protocol_GCode_Thread::~Protocol_GCode_Thread()
{
    // The thread uses this object's members, so destruction has to wait for the loop to end. After
    // two seconds a warning is logged, and the second wait has no limit.
    stopRequest = true;
    if (!wait(2000))
    {
        qWarning() << "G-code streaming thread is slow to stop; waiting for it";
        wait();
    }
}

void Protocol_GCode_Thread::QueueRealtime(const QByteArray& bytes)
{
    QMutexLocker lock(&m_realtimeLock);
    m_realtime.append(bytes);
}

QByteArray Protocol_GCode_Thread::TakeRealtime()
{
    QMutexLocker lock(&m_realtimeLock);
    QByteArray bytes;
    // Swapping under the lock takes and empties the queue in one step, so bytes queued at the same
    // moment are either in this batch or kept for the next.
    bytes.swap(m_realtime);
    return bytes;
}

QByteArray Protocol_GCode_Thread::PeekRealtime() const
{
    QMutexLocker lock(&m_realtimeLock);
    return m_realtime;
}

void Protocol_GCode_Thread::ClearRealtime()
{
    QMutexLocker lock(&m_realtimeLock);
    m_realtime.clear();
}

QMap<qint32, float> Protocol_GCode_Thread::FirmwareSettings() const
{
    QMutexLocker lock(&m_settingsLock);
    return m_firmwareSettings;
}

void Protocol_GCode_Thread::SetFirmwareSetting(qint32 number, float value)
{
    QMutexLocker lock(&m_settingsLock);
    m_firmwareSettings.insert(number, value);
}

void Protocol_GCode_Thread::ClearFirmwareSettings()
{
    QMutexLocker lock(&m_settingsLock);
    m_firmwareSettings.clear();
}

QList<AxisPosition> Protocol_GCode_Thread::ProbeResults() const
{
    QMutexLocker lock(&m_probeLock);
    return m_probes;
}

void Protocol_GCode_Thread::AddProbeResult(const AxisPosition& position)
{
    QMutexLocker lock(&m_probeLock);
    m_probes.append(position);
}

void Protocol_GCode_Thread::ClearProbeResults()
{
    QMutexLocker lock(&m_probeLock);
    m_probes.clear();
}

void Protocol_GCode_Thread::StartCapture()
{
    // Flag and text change under one lock, so a new capture never begins with lines left from an
    // earlier one.
    QMutexLocker lock(&m_captureLock);
    m_capture = true;
    m_captureText.clear();
}

bool Protocol_GCode_Thread::IsCapturing() const
{
    QMutexLocker lock(&m_captureLock);
    return m_capture;
}

void Protocol_GCode_Thread::StopCapture()
{
    QMutexLocker lock(&m_captureLock);
    m_capture = false;
}

// Hands over the text and leaves the buffer empty, but does not end a capture that is still
// running.
QByteArray Protocol_GCode_Thread::TakeCapture()
{
    QMutexLocker lock(&m_captureLock);
    QByteArray text;
    text.swap(m_captureText);
    return text;
}

bool Protocol_GCode_Thread::FireLinesUnacknowledged() const
{
    return driver && driver->IsCustomGCode() && driver->CustomFlavor() == GCodeFlavor_Smoothie;
}

bool Protocol_GCode_Thread::IsGrblDialect() const
{
    return driver && driver->IsCustomGCode() && driver->IsGrblFlavor();
}

// The driver may exchange its connection object, so the pointer is fetched again at the start of a
// run and while there is no link.
void Protocol_GCode_Thread::RefreshLink()
{
    if (driver)
        m_link = driver->connection;
}

void Protocol_GCode_Thread::Report(const QString& text, qint32 code) const
{
    if (driver && driver->messageCallback)
        driver->messageCallback->message(text, code);
}

void Protocol_GCode_Thread::LogStatus(const char* text) const
{
    if (DebugLogEnabled)
        qDebug().nospace() << text << " busy: " << busy.load() << " state: " << state.load();
}

// Sleeps at most 10 ms at a time, so a stop request is noticed quickly: Nap(25) sleeps about 10,
// 10 and 5 ms. A true result means the full time has passed.
bool Protocol_GCode_Thread::Nap(int ms) const
{
    QElapsedTimer timer;
    timer.start();
    while (!stopRequest)
    {
        const qint64 left = ms - timer.elapsed();
        if (left <= 0)
            return true;
        QThread::msleep(unsigned(qMin<qint64>(left, 10)));
    }
    return false;
}

// Works line by line and leaves other lines as they are: "WIFI-JOIN:net,word" becomes
// "WIFI-JOIN:net,********".
QByteArray Protocol_GCode_Thread::MaskSecrets(const QByteArray& text)
{
    if (!text.contains(kWifiJoin))
        return text;
    QByteArray out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size())
    {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(start, end - start);
        const qsizetype join = line.indexOf(kWifiJoin);
        // The marker counts only at the start of a line, apart from blanks; inside other text it
        // is left alone.
        if (join >= 0 && line.left(join).trimmed().isEmpty())
        {
            // The first comma ends the network name. All that follows is replaced, further commas
            // included, and the fixed number of stars does not give away the length.
            const qsizetype comma = line.indexOf(',', join);
            if (comma >= 0)
            {
                // Keep a carriage return that ends the line.
                const bool cr = line.endsWith('\r');
                line = line.left(comma + 1) + "********";
                if (cr)
                    line.append('\r');
            }
        }
        out.append(line);
        // A line feed is put back only where there was one, so a text without a final line feed
        // does not gain one.
        if (end < text.size())
            out.append('\n');
        start = end + 1;
    }
    return out;
}

// Returns once the link has accepted every byte; the controller need not have answered. Empty text
// succeeds as long as there is a link.
bool Protocol_GCode_Thread::WriteText(const QByteArray& bytes, bool echo)
{
    if (!m_link || bytes.isEmpty())
        return m_link != nullptr;
    // The log of the link must not show a password either.
    const bool secret = bytes.contains(kWifiJoin);
    qsizetype done = 0;
    QElapsedTimer stalled;
    // Measures time without progress, not total time: each successful write restarts it, so a long
    // text on a slow link is not given up after a stop while bytes still move.
    stalled.start();
    while (done < bytes.size())
    {
        if (!m_link->IsOpen() || m_link->HasWriteError())
            return false;
        // A stop before the first byte leaves the text unsent; once part of
        // it is out the rest follows, so the controller never gets a torn
        // line.
        if (stopRequest && (done == 0 || stalled.elapsed() > kStalledWriteMs))
            return false;
        const int chunk = int(qMin<qsizetype>(bytes.size() - done, kWriteChunk));
        // The write may still take fewer bytes than asked, or none; the loop goes on from what was
        // really accepted.
        m_link->WaitForWriteSpace(chunk);
        const int written = secret ? m_link->WriteRedacted(bytes.constData() + done, chunk)
                                   : m_link->Write(bytes.constData() + done, chunk);
        if (written > 0)
        {
            done += written;
            stalled.restart();
        }
        else
            QThread::msleep(1);
    }
    if (echo && driver->logComms)
    {
        QByteArray shown = MaskSecrets(bytes);
        while (!shown.isEmpty() && (shown.endsWith('\n') || shown.endsWith('\r')))
            shown.chop(1);
        Report(QString::fromLatin1(shown), ProtocolMsgCallback::Code_Info);
    }
    return true;
}

// The last units word in the text wins, as it would on the controller: "G21\nG0 X1\nG20" records
// inches. A text with neither word leaves the recorded mode unchanged.
void Protocol_GCode_Thread::TrackUnitsMode(const QByteArray& text)
{
    qint32 found = 0; // 20 inches, 21 millimetres
    for (qsizetype i = text.indexOf("G2"); i >= 0 && i + 2 < text.size(); i = text.indexOf("G2", i + 1))
    {
        const char c = text.at(i + 2);
        if (c != '0' && c != '1')
            continue;
        // A further digit makes it another word, so "G200" is not taken for G20.
        if (i + 3 < text.size() && text.at(i + 3) >= '0' && text.at(i + 3) <= '9')
            continue;
        found = c == '0' ? 20 : 21;
    }
    if (found && driver)
        driver->controllerInches = found == 20;
}

void Protocol_GCode_Thread::SendPendingCommand()
{
    GCodeRequest& r = driver->request;
    // The driver wrote the text before raising `pending`.
    const QByteArray text = r.commandText;
    r.pending = false;
    SendCommandText(text, true);
}

// The text counts as one command in flight, and the first answer completes it. With fromRequest
// false the driver's record is left untouched, so the thread's own queries cannot complete a
// request the driver has posted.
void Protocol_GCode_Thread::SendCommandText(const QByteArray& text, bool fromRequest)
{
    GCodeRequest& r = driver->request;
    if (text.isEmpty())
    {
        // Nothing to answer: an empty request fails at once.
        if (fromRequest)
        {
            r.ok = false;
            r.complete = true;
        }
        return;
    }
    // Busy and the in-flight flags are set before the first byte is written, so the answer finds
    // them in place.
    busy = true;
    if (fromRequest)
    {
        r.complete = false;
        r.ok = false;
    }
    m_statusQueryOutstanding = false;
    m_commandInFlight = true;
    m_requestInFlight = fromRequest;
    driver->controllerAnswered = false;

    const qsizetype size = text.size();
    if (size < kWholeWriteLimit)
    {
        WriteText(text);
        // Matches "?" and "?\n"; the text and the time are kept while the status report is
        // awaited.
        if (size < 3 && text.at(0) == '?')
        {
            m_statusQueryOutstanding = true;
            m_statusQuery = text;
            m_statusTimer.start();
        }
        if (IsRealtimeOnly(text))
        {
            // A soft reset, hold, resume, bare status query or override gets
            // no "ok": waiting for one would keep the driver busy for good.
            m_commandInFlight = false;
            m_requestInFlight = false;
            if (fromRequest)
            {
                r.ok = true;
                r.complete = true;
            }
            busy = false;
            return;
        }
    }
    else
    {
        // A text of 1100 bytes goes out as four pieces of 256 and one of 76; after the first,
        // progress is 1 - 844/1100, about 0.23.
        for (qsizetype pos = 0; pos < size;)
        {
            const qsizetype piece = qMin<qsizetype>(kPieceSize, size - pos);
            if (!WriteText(text.mid(pos, piece)))
                break;
            pos += piece;
            progress = 1.0f - float(size - pos) / float(size);
        }
    }
    progress = 1.0f;
    // The command is out but still in flight: busy stays set until MarkAnswered, an abort or a
    // lost link clears it.
    state = State_WaitingForReply;
    LogStatus("Waiting for response...");
}

// An answer with no command in flight, such as one to the wake line, only records that the
// controller is there. Otherwise it ends the command, and completes the driver's request if the
// command came from one.
void Protocol_GCode_Thread::MarkAnswered()
{
    driver->controllerAnswered = true;
    answered = true;
    if (!m_commandInFlight)
        return;
    m_commandInFlight = false;
    if (m_requestInFlight)
    {
        m_requestInFlight = false;
        driver->request.complete = true;
    }
    busy = false;
}

void Protocol_GCode_Thread::ResetForConnection()
{
    connected = false;
    m_portFailureReported = false;
    progress = 1.0f;
    // Goes back to the driver's figure, as the size a firmware reported earlier need not fit the
    // controller now connected.
    bufferSize = driver->bufferSize;
    clusterSize = 8;
    plannerBlocks = 0;
    RefreshLink();
    // -1 tells the driver's queries that no stream is running.
    elapsedSeconds = -1.0f;
    remainingSeconds = -1.0f;
    earlierSeconds = -1.0f;
    estimatedSeconds = 0.0f;
    bannerSeen = false;
    answered = false;
    m_statusQueryOutstanding = false;
    ClearProbeResults();
}

void Protocol_GCode_Thread::OfferUnlock()
{
    Report(Tr("The controller is in its alarm state and locked: it needs unlocking or homing."),
           ProtocolMsgCallback::Code_Warning);
    if (driver->unlockAlarmOnConnect)
    {
        if (DebugLogEnabled)
            qDebug() << "issuing unlock";
        // Sent as the thread's own command; no question is asked in this case.
        SendCommandText(QByteArrayLiteral("$X\n"), false);
        return;
    }
    // Asked once the start-up queries are done, so the answer can be sent.
    m_unlockToOffer = true;
}

void Protocol_GCode_Thread::AskUnlock()
{
    m_unlockToOffer = false;
    // One question at a time, asked where the driver lives.
    if (unlockQuestionOpen.exchange(true))
        return;
    // The lambda captures the driver pointer by itself, so the queued call does not reach through
    // this thread object.
    Protocol_GCode_Base* owner = driver;
    ThreadHandOffQueue(owner, [owner] { owner->OfferAlarmUnlock(); });
}

// Does one step per call and is called only while nothing is in flight. A GRBL controller gets $I,
// then $$ if settings are wanted, then $#; after that come AfterConnect, OnConnect and optional
// homing. Step 4 means done.
void Protocol_GCode_Thread::StartupStep()
{
    switch (m_startupStep)
    {
    case 0:
        m_settingsQueried = false;
        if (driver->IsGrblFlavor())
        {
            if (DebugLogEnabled)
                qDebug() << "issuing buffer check";
            SendCommandText(QByteArrayLiteral("$I\n"), false);
        }
        else if (driver->UsesXToolDialect())
        {
            if (DebugLogEnabled)
                qDebug() << "issuing IP check";
            SendCommandText(QByteArrayLiteral("M2002\nM100\n"), false);
            xToolMode = true;
        }
        m_startupStep = 1;
        break;
    case 1:
        if (!driver->IsGrblFlavor())
        {
            m_startupStep = 2;
            break;
        }
        // Each query waits for the answer to the one before, so no answer is
        // taken for the next command.
        if (driver->settingsFetch && !m_settingsQueried)
        {
            // The step number stays at 1 here, so the next call comes back to this case, finds the
            // flag set and goes on to the $# query.
            m_settingsQueried = true;
            if (DebugLogEnabled)
                qDebug() << "issuing settings query";
            SendCommandText(QByteArrayLiteral("$$\n"), false);
            Nap(kStartupQueryPauseMs);
            break;
        }
        if (DebugLogEnabled)
            qDebug() << "Issuing NGC query";
        SendCommandText(QByteArrayLiteral("$#\n"), false);
        Nap(kStartupQueryPauseMs);
        m_startupStep = 2;
        break;
    case 2:
        if (driver->HasMachineSettings())
            driver->AfterConnect();
        m_startupStep = 3;
        break;
    case 3:
        driver->OnConnect();
        if (driver->homeOnStartup)
        {
            const QByteArray home = driver->HomeCommand();
            if (!home.isEmpty())
            {
                // The same bookkeeping as in SendCommandText for a command of the thread's own:
                // busy lasts until homing is answered, which holds back polls and requests
                // meanwhile.
                busy = true;
                m_commandInFlight = true;
                m_requestInFlight = false;
                driver->controllerAnswered = false;
                Report(Tr("Homing"), ProtocolMsgCallback::Code_Info);
                WriteText(home);
                state = State_WaitingForReply;
                LogStatus("Waiting for response...");
            }
        }
        m_startupStep = 4;
        break;
    default:
        break;
    }
}

void Protocol_GCode_Thread::HandleStreamRequest()
{
    Report(Tr("Starting stream"), ProtocolMsgCallback::Code_Info);
    state = State_Streaming;
    // Copied once per stream, so a later change of the driver's mode does not affect the one
    // running.
    syncMode = driver->transferMode.load();
    // Overrides queued before the stream, and the halt mark of the previous one, must not act on
    // this job.
    ClearRealtime();
    errorHalt = false;
    StreamJob();
    if (abortRequested)
    {
        // The stream's request was taken when it started; one the driver
        // posted since stays for the next turn.
        abortRequested = false;
        if (DebugLogEnabled)
            qDebug() << "User abort";
        Nap(200);
        SendCommandText(driver->AbortCommand(), false);
        Nap(200);
        SendCommandText(driver->ToolCommand(false, true), false);
        // SendCommandText left the state waiting for a reply. Idle reads replies too, so the
        // answer is still picked up, and busy holds new requests back until then.
        state = State_Idle;
    }
    if (m_polling)
        m_pollTimer.restart();
}

void Protocol_GCode_Thread::AbortSingleCommand()
{
    abortRequested = false;
    // With nothing in flight there is nothing to abort, and the request to do so is simply
    // dropped.
    if (!busy)
        return;
    if (DebugLogEnabled)
        qDebug() << "User abort of a waiting command";
    GCodeRequest& r = driver->request;
    // Completed as failed, so a caller waiting on the request is released even though no answer
    // will be matched to it.
    if (m_requestInFlight)
    {
        r.ok = false;
        r.complete = true;
    }
    m_requestInFlight = false;
    m_commandInFlight = false;
    busy = false;
    if (state == State_WaitingForReply)
        state = State_Idle;
    QByteArray abort = driver->AbortCommand();
    if (abort.isEmpty())
        return;
    // A soft reset stays without a line feed: "\x18\n" would fail IsRealtimeOnly and the thread
    // would wait for an "ok". Other abort texts need the line feed to be carried out.
    if (abort.at(0) != char(0x18))
        abort.append('\n');
    SendCommandText(abort, false);
}

void Protocol_GCode_Thread::run()
{
    if (stopRequest)
        return;
    ResetForConnection();
    // Any line that draws an answer will do as a wake line. The checks run in order, so the xTool
    // line replaces whichever was chosen before it.
    QByteArray wake = QByteArrayLiteral("G0\n");
    if (driver->IsGrblFlavor() && wakeWithLineFeed)
        wake = QByteArrayLiteral("\n");
    if (driver->UsesXToolDialect())
        wake = QByteArrayLiteral("M116\n");
    Report(Tr("Waiting for connection..."), ProtocolMsgCallback::Code_Info);
    LogStatus("starting");

    while (!stopRequest)
    {
        // Read again on every pass, so switching position polling on or off takes effect without a
        // reconnect.
        m_polling = driver->pollPosition;
        if (!m_link)
        {
            Nap(20);
            RefreshLink();
            continue;
        }
        if (abortRequested && state != State_Disconnected)
            AbortSingleCommand();

        switch (state.load())
        {
        case State_Disconnected:
            if (!m_link->IsOpen())
            {
                Nap(20);
                auto* serial = qobject_cast<Connection_Serial*>(m_link);
                // The closed link is looked at about every 20 ms, so the flag keeps the message to
                // one until a connection succeeds.
                if (m_link->GetType() == ConnectionType_Serial && serial && serial->portBusy &&
                    !m_portFailureReported)
                {
                    Report(Tr("Port failed to open - already in use?"), ProtocolMsgCallback::Code_Info);
                    m_portFailureReported = true;
                }
                break;
            }
            state = State_Connecting;
            Nap(100);
            // Every new connection repeats the start-up queries and drops an unlock offer left
            // from the last one.
            m_startupStep = 0;
            m_unlockToOffer = false;
            LogStatus("Attempting to connect");
            bannerSeen = false;
            answered = false;
            xToolMode = driver->UsesXToolDialect();
            break;
        case State_Connecting:
            if (busy)
            {
                LogStatus("Waiting for not busy...");
                Nap(20);
                break;
            }
            LogStatus("Connecting...");
            connected = true;
            if (answered)
            {
                state = State_Idle;
                m_portFailureReported = false;
                break;
            }
            // Sent again on each pass, roughly every 250 ms, until a reply sets answered; a
            // controller still booting may miss the first ones.
            WriteText(wake);
            Nap(50);
            ScanStartupReplies();
            Nap(200);
            break;
        case State_Idle:
        {
            GCodeRequest& r = driver->request;
            // A request the driver posted goes first, so the start-up
            // queries never overwrite it.
            if (!busy && m_startupStep < 4 && !r.pending)
            {
                StartupStep();
                break;
            }
            // Reached only after the start-up steps, or while a request is waiting, which the test
            // for pending then rules out.
            if (m_unlockToOffer && !busy && !r.pending)
                AskUnlock();
            if (!m_pollTimer.isValid() && m_polling)
                m_pollTimer.start();
            if (r.pending && !busy)
            {
                if (r.stream)
                    HandleStreamRequest();
                else
                {
                    TrackUnitsMode(r.commandText);
                    SendPendingCommand();
                }
            }
            else if (!answered)
                ScanStartupReplies();
            else if (m_polling && !busy && m_pollTimer.isValid() && m_pollTimer.elapsed() >= kPollIntervalMs)
            {
                PollPosition();
                m_pollTimer.restart();
            }
            else
                ScanStartupReplies();
            break;
        }
        case State_WaitingForReply:
            ScanStartupReplies();
            break;
        // A stream runs entirely within HandleStreamRequest, so meeting this state here means it
        // is over, and the loop returns to idle.
        case State_Streaming:
        default:
            state = State_Idle;
            break;
        }

        // Output the link could not send belongs to the connection that
        // failed: report it and start the link afresh, so nothing of it
        // reaches the controller later.
        if (m_link->HasWriteError())
        {
            if (!m_writeErrorReported)
                Report(m_link->WriteErrorText(), ProtocolMsgCallback::Code_Warning);
            m_writeErrorReported = false;
            m_link->Close();
            m_link->Open();
        }
        // Runs once per lost link, as the state is Disconnected afterwards. No answer can come any
        // more, so busy and the in-flight flags are cleared and a waiting request is completed;
        // otherwise the driver would stay blocked after a reconnect.
        if (!m_link->IsOpen() && state != State_Disconnected)
        {
            state = State_Disconnected;
            connected = false;
            busy = false;
            deviceWorking = false;
            m_commandInFlight = false;
            if (m_requestInFlight)
            {
                m_requestInFlight = false;
                driver->request.complete = true;
            }
            Nap(20);
            LogStatus("Disconnecting...");
            bannerSeen = false;
            answered = false;
            workOffsetKnown = false;
        }
    }
    // The loop can end with a command still in flight, and nothing would clear these flags after
    // it.
    busy = false;
    deviceWorking = false;
}

Protocol_GCode_Thread_Grbl::Protocol_GCode_Thread_Grbl(Protocol_GCode_Base* owner)
    : Protocol_GCode_Thread(owner)
{
    stateNames = {{"Idle", 1}, {"Run", 2},   {"Hold", 3},  {"Jog", 4},
                  {"Home", 5}, {"Alarm", 6}, {"Check", 7}, {"Sleep", 8}};
}

// Tests the prefix alone, so a line cut off after "[PRB:" matches too; true does not promise
// readable coordinates.
bool Protocol_GCode_Thread_Grbl::IsProbeReport(const QByteArray& line) const
{
    return line.startsWith("[PRB:");
}

bool Protocol_GCode_Thread_Grbl::IsToolOffsetReport(const QByteArray& line) const
{
    return line.startsWith("[TLO:");
}
