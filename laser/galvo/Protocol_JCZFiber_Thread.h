#pragma once

#include "laser/galvo/InputLatch.h"
#include "laser/galvo/JczProtocol.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <mutex>
#include <optional>

class Connection;
class Protocol_JCZFiber;

// The driver's settings as the job thread uses them; the driver hands over
// a fresh copy whenever it reloads its settings.
struct JczThreadSettings : GalvoPortBits
{
    bool startMarkPulseMode = true;
    qint32 doneMarkDurationMs = 50;
    bool redLightAlways = false;

    double restX = 0.0; // galvo units from the field centre
    double restY = 0.0;
    double fieldSize = 100.0; // mm
    double galvo1Scale = 1.0;
    double galvo2Scale = 1.0;
    bool galvo1IsX = true;
    double speedFactor = 65535.0 / 100.0 * 1.278 / 1000.0; // board speed per mm/s
    double defaultJumpSpeed = 4000.0;                      // mm/s

    qint32 laserType = Jcz::Laser_Fiber;
    qint32 fiberType = 0;
    bool pwmEnabled = true;
    bool qPulseWidthEnabled = false;
    bool oscillatorOnDemand = false;
    double maxFrequency = 80.0; // kHz
    double ticklePulseNs = 1000.0;
    double tickleFrequency = 5.0; // kHz
    bool tickleEnable = true;
    qint32 uvMinPulse = 1; // ns
    qint32 uvMaxPulse = 20;
    double spiSimmer = 0.0; // 0..1
    bool spiSimmerOn = false;

    // Both 4225 entries, or both empty for the null table.
    QList<quint16> tableX;
    QList<quint16> tableY;

    // Image for boards that enumerate without their firmware, and the
    // SHA-256 (hex) the user gave for it.
    QString firmwareFile;
    QString firmwareSha256;
};

// One finished list packet in the send queue.
struct JczQueuedPacket
{
    QByteArray bytes; // Jcz::PacketSize
    bool last = false;
};

// The job thread of a JCZ board: it owns all traffic with the board. It
// connects and reconnects, downloads the firmware to boards that need it,
// detects the board and runs its start-up, sends the list packets that job
// writers queue, follows the status bits, debounces the external inputs,
// drives the optional output bits and ends, pauses, resumes and stops
// jobs. Other threads reach it through the request word, the flags below
// and the mutex-guarded packet queue and list operations.
class Protocol_JCZFiber_Thread : public QThread
{
    Q_OBJECT

public:
    enum LinkState : int
    {
        Link_Disconnected = 0,
        Link_Connected = 1, // open, board not yet detected
        Link_Ready = 3,
        Link_Running = 4,
    };
    enum Request : int
    {
        Request_None = 0,
        Request_JobQueued = 2,
        Request_Pause = 3,
        Request_Resume = 4,
        Request_Terminate = 5,
        Request_AxisMove = 7,
        Request_AxisRead = 8,
        Request_FinishOutputs = 9,
    };
    static constexpr qint32 AxisUnread = qint32(0x80000000);

    // `clock` gives steady milliseconds; empty uses the system's.
    Protocol_JCZFiber_Thread(Protocol_JCZFiber* owner, Connection* link, InputLatch::Clock clock = {});
    ~Protocol_JCZFiber_Thread() override;

    void SetSettings(const JczThreadSettings& settings);
    JczThreadSettings Settings() const;
    // The thread uploads the correction tables and start-up parameters the
    // next time the board is idle. Kept apart from the request word so that
    // a queued job, pause or stop survives it; counted, so that tables
    // rebuilt during an upload get an upload of their own.
    void RequestStartupParams() { ++startupPending; }
    // Sets the request when none is pending.
    bool PostRequest(Request r);
    void SetRequest(Request r) { request = r; }

    // --- Board primitives (job thread). All do nothing once a link error is set.
    bool SendCommand(quint16 op, quint16 p1 = 0, quint16 p2 = 0, quint16 p3 = 0, quint16 p4 = 0,
                     quint16 p5 = 0);
    bool ReadReply(QByteArray& buffer, int count);
    bool SendCommandWithReply(QByteArray& reply, quint16 op, quint16 p1 = 0, quint16 p2 = 0, quint16 p3 = 0,
                              quint16 p4 = 0, quint16 p5 = 0);
    // A command whose reply only updates the status bits.
    bool Exchange(quint16 op, quint16 p1 = 0, quint16 p2 = 0, quint16 p3 = 0, quint16 p4 = 0, quint16 p5 = 0);
    void QueryStatus() { Exchange(Jcz::Op_Status, 0); }
    bool GetPositionXY(quint16& x, quint16& y);
    void GotoRest();
    void SetTickle(double frequencyKHz, double pulseNs, bool enable);

    // --- List packets (any thread; under the queue mutex)
    static void EncodeListCommand(QByteArray& packet, quint16 op, quint16 p1 = 0, quint16 p2 = 0,
                                  quint16 p3 = 0, quint16 p4 = 0, quint16 p5 = 0);
    void AppendListCommand(quint16 op, quint16 p1 = 0, quint16 p2 = 0, quint16 p3 = 0, quint16 p4 = 0,
                           quint16 p5 = 0);
    void FlushListPacket(bool last);
    // Pads the packet under construction with no-ops and queues it as last.
    void FinishList();
    void ResetListQueue();
    QByteArray PacketUnderConstruction() const;
    QList<JczQueuedPacket> QueuedPackets() const;
    // Bytes of list commands since the last reset, queued or not.
    qint64 ListBytesWritten() const;

    // --- List operations of the job writers (any thread; cached values
    // suppress repeats).
    void ListDelay(double microseconds);
    void ListJumpSpeed(double mmPerSecond);
    void ListMarkSpeed(double mmPerSecond);
    void ListJumpTo(double x, double y, bool updateDelay);
    void ListMarkTo(double x, double y);
    void ListSetPower(double power, bool force = false);
    void ListLaserOnDelay(qint32 microseconds);
    void ListLaserOffDelay(qint32 microseconds);
    void ListPolygonDelay(qint32 tensOfMicroseconds);
    void ListJumpDelay(qint32 tensOfMicroseconds);
    // A new pulse period: `unit` as sent (100 ns or 50 ns units) and its
    // length in ns. False when it equals the cached period.
    bool ListPeriodChanged(qint32 unit, double ns);
    double CachedPeriodNs() const;
    void SetJumpDelayParams(double minimum, double maximum, double limit);
    // Where the galvos stand, relative to the field centre (galvo units).
    void SetListPosition(double x, double y);
    void ListPosition(double& x, double& y) const;

    // --- Board detection and start-up (job thread)
    bool DetectBoard();
    void SendStartupParams();
    void SendStartupParamsShared();
    void SendCorrectionTable();
    void SendShutdownSequence();

    // --- Job control (job thread)
    void StartJobExecution();
    void SendNextPacket();
    void EndJob();
    void WaitListDone();
    void TerminateJob();
    void PauseList();
    void ResumeList();
    void MoveAxis();
    void ReadAxisPosition();
    void FinishOutputs();
    void ReadInputs();
    void ProcessInputReply(const QByteArray& reply);
    void SetBusyOutput(bool on);
    void SetRedLightOutput(bool on);
    void SetReadyOutput(bool active);
    void PulseDoneOutput();
    void ReportJobTime();
    void FlashCard();

    // The galvo words last read from or sent to the board (0x8000 each
    // before any).
    void LastGalvoWords(quint16& x, quint16& y) const;

    // --- State shared with the driver
    std::atomic<bool> stopFlag{false};
    std::atomic<int> linkState{Link_Disconnected};
    std::atomic<int> request{Request_None};
    std::atomic<int> startupPending{0}; // requests not yet uploaded
    std::atomic<bool> requestDone{true};
    std::atomic<quint8> status{0};
    std::atomic<bool> laserJob{false};
    std::atomic<bool> redLightJob{false};
    std::atomic<bool> detecting{false};
    std::atomic<bool> linkError{false};
    std::atomic<bool> listExecuting{false};
    std::atomic<bool> masterOscillatorOpen{false};
    std::atomic<int> boardType{Jcz::Board_None};
    std::atomic<quint16> inputWord{0}; // active bits 1
    std::atomic<int> packetsQueued{0};
    std::atomic<int> packetsSent{0};
    std::atomic<qint64> jobStartMs{0};

    // External axis request.
    std::atomic<int> axisNumber{0};
    std::atomic<quint16> axisMinSpeed{0};
    std::atomic<quint16> axisMaxSpeed{0};
    std::atomic<quint16> axisAccelTime{0};
    std::atomic<qint32> axisTarget{0};
    std::atomic<bool> axisRelative{true};
    std::atomic<qint32> axisPosition{AxisUnread};

    InputLatch frameLatch;
    InputLatch markLatch;
    InputLatch stopLatch;
    InputLatch doorLatch;

    qint64 NowMs() const { return m_clock(); }

protected:
    void run() override;

private:
    struct ListCache
    {
        std::optional<qint32> jumpSpeed;
        std::optional<qint32> markSpeed;
        std::optional<qint32> laserOnDelay;
        std::optional<qint32> laserOffDelay;
        std::optional<qint32> polygonDelay;
        std::optional<qint32> jumpDelay;
        std::optional<qint32> laserCurrent;
        std::optional<qint32> powerWord;
        std::optional<qint32> period;
        double periodNs = 0.0;
        std::optional<quint32> lastTarget; // x word | y word << 16
        double lastDirection = 0.0;        // degrees
        double curX = 0.0;
        double curY = 0.0;
        double prevX = 0.0;
        double prevY = 0.0;
    };

    void RunStartupLMC2(const JczThreadSettings& s);
    void RunStartupLMC4(const JczThreadSettings& s);
    void RunStartupUSBLite(const JczThreadSettings& s);
    void FiberStart(const JczThreadSettings& s);
    void SendStartupParamsLMC2(const JczThreadSettings& s);
    void SendStartupParamsLMC4(const JczThreadSettings& s);
    void SendStartupParamsUSBLite(const JczThreadSettings& s);
    void FinishStartupParams(const JczThreadSettings& s);
    void StepDisconnected();
    void StepRunning();
    void StepReady(int& round);
    // Door and stop inputs during a laser job: true when a request was set.
    bool TakeJobInputs();
    void WaitWhileBusy();
    // Reads the galvo position and moves one unit off it, as the board
    // wants before a list starts; answers the words moved to.
    void StepOffPosition(quint16& x, quint16& y);
    void WriteOutputWord() { Exchange(Jcz::Op_WriteOutput, m_outputWord); }
    void SetPortBit(qint32 bit, bool level);
    void WriteDirectPacket(const QByteArray& packet);
    void QueuePacketLocked(bool last);
    void RememberGalvoWords(quint16 x, quint16 y);
    void Post(const QString& text, qint32 code) const;
    void Debug(const QString& line) const;

    Protocol_JCZFiber* m_owner;
    Connection* m_link;
    InputLatch::Clock m_clock;

    mutable QMutex m_settingsLock;
    JczThreadSettings m_settings;

    // A standard lock: its order is one a thread-sanitizer build sees.
    mutable std::recursive_mutex m_queueLock;
    QByteArray m_packet;
    QList<JczQueuedPacket> m_queue;
    ListCache m_cache;
    double m_jumpDelayMin = 200.0;
    double m_jumpDelayMax = 400.0;
    double m_jumpDelayLimit = 10.0;

    // Job-thread only.
    quint16 m_outputWord = 0;
    bool m_lastRedLightAlways = false;
    std::atomic<quint32> m_galvoWords{0x80008000u};
    std::atomic<bool> m_firmwareRefused{false};
};
