#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

class Connection;
class Protocol_GCode_Base;

// The one thread that talks to a G-code controller. The driver posts its
// requests into its own request record (Protocol_GCode_Base::request) and
// reads the state below; the thread alone touches the link. Fields written
// by one side and read by the other are atomics; the real-time queue, the
// firmware settings, the probe results and the capture text have locks of
// their own, never held while the link is written.
class Protocol_GCode_Thread : public QThread
{
    Q_OBJECT

public:
    // Connection states.
    enum State : qint32
    {
        State_Disconnected = 0,
        State_Connecting = 1,
        State_Idle = 4,
        State_WaitingForReply = 5,
        State_Streaming = 6,
    };

    explicit Protocol_GCode_Thread(Protocol_GCode_Base* owner);
    // Asks the loop to stop and joins it; the loop notices within its
    // shortest wait, so the thread is never cut off while it holds the link.
    ~Protocol_GCode_Thread() override;

    // 0 buffered (character-counted), else line by line; copied from the
    // driver when a stream starts.
    std::atomic<qint32> syncMode{0};
    // Set by the driver's destructor; the loop ends when it sees it.
    std::atomic<bool> stopRequest{false};
    Protocol_GCode_Base* const driver;

    // Status the driver's queries read.
    std::atomic<qint32> state{State_Disconnected};
    std::atomic<bool> connected{false};
    std::atomic<bool> busy{false};
    std::atomic<bool> resetNeeded{false};
    std::atomic<bool> pauseRequested{false};
    std::atomic<bool> abortRequested{false};
    // An error or alarm reply stopped the current stream; cleared when the
    // next one starts.
    std::atomic<bool> errorHalt{false};
    // xTool controllers report "ok:WORKING_ONLINE" while still executing.
    std::atomic<bool> deviceWorking{false};
    // Vendor drivers stop the status poll while they move files.
    std::atomic<bool> pollingSuspended{false};
    // A position poll has been decided on and may still await its answer,
    // whose "ok" would end a capture begun meanwhile. Set before the
    // suspension is looked at, so a pause that sees it clear sees no poll.
    std::atomic<bool> pollInProgress{false};
    // Vendor dialects that wake with a bare line feed set this at creation.
    std::atomic<bool> wakeWithLineFeed{false};
    std::atomic<bool> xToolMode{false};
    // The greeting was recognised / the controller answered since the link
    // opened.
    std::atomic<bool> bannerSeen{false};
    std::atomic<bool> answered{false};
    // Share of the job's bytes handed to the link, 0 to 1; 1 when idle.
    std::atomic<float> progress{1.0f};
    // Seconds; -1 while no stream runs.
    std::atomic<float> earlierSeconds{-1.0f};
    std::atomic<float> elapsedSeconds{-1.0f};
    std::atomic<float> remainingSeconds{-1.0f};
    std::atomic<float> estimatedSeconds{0.0f};
    // Controller receive buffer, bytes; from the driver, then the firmware's
    // own report.
    std::atomic<qint32> bufferSize{128};
    // Planner blocks the firmware reported ("[OPT:...,B,R]", free while
    // idle); 0 until it has.
    std::atomic<qint32> plannerBlocks{0};
    // Largest power cluster the firmware takes (1 to 16).
    std::atomic<qint32> clusterSize{8};
    // State word of the last GRBL status report: Idle 1, Run 2, Hold 3,
    // Jog 4, Home 5, Alarm 6, Check 7, Sleep 8; 0 before the first.
    std::atomic<qint32> machineState{0};
    // The controller's work offset is known (a "WCO:" field or MPos and
    // WPos together); cleared when the link drops.
    std::atomic<bool> workOffsetKnown{false};
    // From "[TLO:...]".
    std::atomic<float> toolLengthOffset{0.0f};
    // An alarm-unlock question is open on the GUI thread.
    std::atomic<bool> unlockQuestionOpen{false};
    // How long a halted stream waits, without an answer, for the lines the
    // controller still holds (ms; 0 the standing bound).
    std::atomic<qint32> haltAnswerMs{0};

    // Real-time bytes (overrides): written ahead of the queued text.
    void QueueRealtime(const QByteArray& bytes);
    QByteArray TakeRealtime();
    QByteArray PeekRealtime() const;

    // The controller's numbered settings ("$110=..."), as last reported.
    QMap<qint32, float> FirmwareSettings() const;
    void SetFirmwareSetting(qint32 number, float value);
    void ClearFirmwareSettings();

    // Positions of successful probe cycles ("[PRB:...:1]").
    QList<AxisPosition> ProbeResults() const;
    void ClearProbeResults();

    // While capturing, every reply line is collected until the next "ok",
    // error or alarm reply.
    void StartCapture();
    bool IsCapturing() const;
    // Ends a capture that no answer ended; the text stays to be taken.
    void StopCapture();
    QByteArray TakeCapture();

    // --- Dialect parsers (the base handles nothing)
    virtual void ParseStatusReport(const QByteArray& line);
    virtual void ReadProbeReport(const QByteArray& line);
    virtual void ReadToolOffsetReport(const QByteArray& line);
    virtual bool IsProbeReport(const QByteArray& line) const;
    virtual bool IsToolOffsetReport(const QByteArray& line) const;
    // The GRBL explanation of "error:N" / "ALARM:N", with code 1.
    virtual void ReportError(const QByteArray& line);
    // "fire " lines get no acknowledgement.
    virtual bool FireLinesUnacknowledged() const;
    virtual bool IsGrblDialect() const;

    // --- Reply readers; they run on this thread (tests drive them directly
    // over a fake link without starting it).
    // One reply line: trims it in place, updates what it reports and
    // answers whether it acknowledged a command ("ok", error, alarm).
    bool HandleReply(QByteArray& line, bool echoOk, bool echoOther);
    // Every line waiting while connecting, idle or waiting for an answer:
    // greeting, readiness, unlock, buffer and cluster sizes.
    void ScanStartupReplies();
    // Every line waiting during a buffered stream: acknowledgements free
    // the oldest in-flight lengths.
    void ReadReplies(QList<qint32>& inFlight, qint32& inFlightBytes, qint32& replyCount, qint32& okCount);
    // One position query with its replies (up to 200 ms).
    void PollPosition();
    // Takes the driver's posted command and sends it.
    void SendPendingCommand();
    // Streams the driver's posted segments (or its command text).
    void StreamJob();
    // Records G20/G21 of a text in the driver.
    void TrackUnitsMode(const QByteArray& text);
    // The link in use, refreshed from the driver.
    void RefreshLink();

    // "Stream completed in m:ss" (or h:mm:ss from one hour on).
    static QString CompletionText(qint64 seconds);
    // A text as it may be shown or logged: a Wi-Fi join line keeps only the
    // network name.
    static QByteArray MaskSecrets(const QByteArray& text);
    // Whether a "Grbl x.y" version predates variable power (1.1f).
    static bool IsOldGrblVersion(const QByteArray& version);

protected:
    void run() override;

    // The GRBL explanation of an "error:N" or "ALARM:N" line (code 1);
    // nothing for a code without one.
    void ReportGrblExplanation(const QByteArray& line);
    // A line to the driver's message callback, when it has one.
    void Report(const QString& text, qint32 code) const;
    // Writes all of `bytes` (waiting for room), echoing it to the console
    // when comms are logged. False when the link went away first.
    bool WriteText(const QByteArray& bytes, bool echo = true);
    // Debug line with the busy flag and the state.
    void LogStatus(const char* text) const;
    // Publishes a reported position (space 1 machine, 2 work) or the work
    // offset (space -1) with the driver's output axis mapping.
    void PublishPosition(const float values[4], qint32 space);
    void PublishAxes(const AxisPosition& position, qint32 space);
    // The first `axes` pieces of a position field ("10.5", "20>") as axis
    // values; a piece that is no number leaves its axis absent.
    static AxisPosition ReadAxisPieces(const QList<QByteArray>& pieces, qsizetype axes);
    // Reads "name:x,y[,z[,a]]" into `values`; false when it does not parse.
    static bool ReadCoordinateField(const QByteArray& field, float values[4]);

    void AddProbeResult(const AxisPosition& position);

    Connection* m_link = nullptr;
    // The last reported work offset, machine and work positions (X, Y, Z,
    // fourth axis), as the controller gave them; this thread only.
    float m_workOffset[4] = {0, 0, 0, 0};
    float m_machinePos[4] = {0, 0, 0, 0};
    float m_workPos[4] = {0, 0, 0, 0};

private:
    // Sends a command that waits for its answer; `fromRequest`: the
    // driver's posted request, which the answer completes.
    void SendCommandText(const QByteArray& text, bool fromRequest);
    // A reply that answers the command in flight.
    void MarkAnswered();
    void ResetForConnection();
    void StartupStep();
    void HandleStreamRequest();
    // A Stop while a single command waits for its answer.
    void AbortSingleCommand();
    void OfferUnlock();
    void AskUnlock();
    // Sleeps in short steps; false when stopped meanwhile.
    bool Nap(int ms) const;
    // What every segment starts from: the time estimate, the byte totals
    // and the dialect's pause, resume and laser texts.
    struct SegmentStart
    {
        float estimate = 0.0f;
        qint64 total = 0;
        qint64 done = 0;
        QByteArray pauseText;
        QByteArray resumeText;
        QByteArray laserOff;
        QByteArray laserOn;
    };
    SegmentStart BeginSegment();
    // The driver's result; the thread is idle again.
    void EndSegment(bool ok);
    void UpdateTimes(double elapsed, float estimate);
    static void TrackLaser(const QByteArray& written, const SegmentStart& seg, bool& laserIsOn);
    void StreamBuffered(const QByteArray& text);
    void StreamLineByLine(const QByteArray& text);
    // Waits for the answer to line `lineNumber` of a line-by-line stream;
    // true for "ok".
    bool WaitForLineAck(qint32 lineNumber);
    // After an error halt: reads the answers to the lines still in flight
    // (or the greeting of a reset), within the bound.
    void AwaitHaltedLines(QList<qint32>& inFlight, qint32& inFlightBytes);
    bool StreamStopped() const;
    // Reports the end of a segment and gives the driver its result.
    void FinishSegment(bool incomplete, bool buffered, float seconds);
    void ClearRealtime();

    mutable QMutex m_realtimeLock;
    QByteArray m_realtime;
    mutable QMutex m_settingsLock;
    QMap<qint32, float> m_firmwareSettings;
    mutable QMutex m_probeLock;
    QList<AxisPosition> m_probes;
    mutable QMutex m_captureLock;
    bool m_capture = false;
    QByteArray m_captureText;

    // Thread-only state.
    qint32 m_startupStep = 0;
    bool m_settingsQueried = false;
    bool m_commandInFlight = false;
    bool m_requestInFlight = false;
    bool m_statusQueryOutstanding = false;
    QByteArray m_statusQuery;
    QElapsedTimer m_statusTimer;
    QElapsedTimer m_pollTimer;
    bool m_polling = false;
    bool m_portFailureReported = false;
    bool m_writeErrorReported = false;
    bool m_unlockToOffer = false;
};

// GRBL family, CanCam.
class Protocol_GCode_Thread_Grbl : public Protocol_GCode_Thread
{
    Q_OBJECT

public:
    explicit Protocol_GCode_Thread_Grbl(Protocol_GCode_Base* owner);

    void ParseStatusReport(const QByteArray& line) override;
    void ReadProbeReport(const QByteArray& line) override;
    void ReadToolOffsetReport(const QByteArray& line) override;
    bool IsProbeReport(const QByteArray& line) const override;
    bool IsToolOffsetReport(const QByteArray& line) const override;
    bool IsGrblDialect() const override { return true; }

    // GRBL status word to state number.
    QMap<QByteArray, qint32> stateNames;
};

// Marlin, LinuxCNC, SnapMaker.
class Protocol_GCode_Thread_Marlin : public Protocol_GCode_Thread
{
    Q_OBJECT

public:
    using Protocol_GCode_Thread::Protocol_GCode_Thread;
    void ParseStatusReport(const QByteArray& line) override;
};

// Smoothieware.
class Protocol_GCode_Thread_Smoothie : public Protocol_GCode_Thread
{
    Q_OBJECT

public:
    using Protocol_GCode_Thread::Protocol_GCode_Thread;
    void ParseStatusReport(const QByteArray& line) override;
    bool FireLinesUnacknowledged() const override { return true; }
};
