#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QThread>

#include <atomic>

class Protocol_GCode_Base;

// The one thread that talks to a G-code controller. The driver posts its
// requests into its own request record (Protocol_GCode_Base::request) and
// reads the state below; the thread alone touches the link. Fields written
// by one side and read by the other are atomics; the real-time queue has
// its own lock.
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
    ~Protocol_GCode_Thread() override;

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
    std::atomic<bool> errorHalt{false};
    // Share of the job's bytes handed to the link, 0 to 1; 1 when idle.
    std::atomic<float> progress{1.0f};
    // Seconds; -1 while no stream runs.
    std::atomic<float> elapsedSeconds{-1.0f};
    std::atomic<float> remainingSeconds{-1.0f};
    // Controller receive buffer, bytes; from the driver, then the firmware's
    // own report.
    std::atomic<qint32> bufferSize{128};
    // Largest power cluster the firmware takes (1 to 16).
    std::atomic<qint32> clusterSize{8};

    // Real-time bytes (overrides): written ahead of the queued text.
    void QueueRealtime(const QByteArray& bytes);
    QByteArray TakeRealtime();
    QByteArray PeekRealtime() const;

    // The controller's numbered settings ("$110=..."), as last reported.
    QMap<qint32, float> FirmwareSettings() const;
    void SetFirmwareSetting(qint32 number, float value);
    void ClearFirmwareSettings();

    // How the dialect's replies read.
    virtual bool UsesGrblReplies() const;
    virtual bool UsesSmoothieReplies() const;
    virtual bool IsProbeReply(const QByteArray& line) const;
    virtual bool IsToolOffsetReply(const QByteArray& line) const;

protected:
    // The conversation loop of the dialect threads. This base form only
    // holds the thread until the stop request.
    void run() override;

private:
    mutable QMutex m_realtimeLock;
    QByteArray m_realtime;
    mutable QMutex m_settingsLock;
    QMap<qint32, float> m_firmwareSettings;
};

// GRBL family, CanCam.
class Protocol_GCode_Thread_Grbl : public Protocol_GCode_Thread
{
    Q_OBJECT

public:
    explicit Protocol_GCode_Thread_Grbl(Protocol_GCode_Base* owner);

    bool UsesGrblReplies() const override { return true; }
    bool IsProbeReply(const QByteArray& line) const override;
    bool IsToolOffsetReply(const QByteArray& line) const override;

    // GRBL status word to state number.
    QMap<QByteArray, qint32> stateNames;
};

// Marlin, LinuxCNC, SnapMaker.
class Protocol_GCode_Thread_Marlin : public Protocol_GCode_Thread
{
    Q_OBJECT

public:
    using Protocol_GCode_Thread::Protocol_GCode_Thread;
};

// Smoothieware.
class Protocol_GCode_Thread_Smoothie : public Protocol_GCode_Thread
{
    Q_OBJECT

public:
    using Protocol_GCode_Thread::Protocol_GCode_Thread;
    bool UsesSmoothieReplies() const override { return true; }
};
