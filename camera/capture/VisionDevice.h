#pragma once

#include "camera/capture/VisionFrame.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QThread;
class VisionDevice;

// A back end's per-camera object. It captures on its own thread and is
// driven only by calls queued to it; it answers through its Report
// functions, which emit its signals and hand the answer to its device.
// A worker never has more than inFlightLimit frames out: a picture that
// arrives at the limit is dropped, not queued.
class VisionWorker : public QObject
{
    Q_OBJECT

public:
    explicit VisionWorker(QObject* parent = nullptr);
    ~VisionWorker() override;

    // The camera is present (sources clear it when the camera goes away).
    virtual bool isAvailable() = 0;

    // The device that takes this worker's answers: set by the device as it
    // starts the worker, cleared once the worker finished or the device
    // let it go.
    void AnswerTo(VisionDevice* device);

    // A back end answers through these, on the worker's thread: each emits
    // its signal and hands the answer to the device, queued to the device's
    // thread as a call with a key of its own (ThreadHandOff.h), at once when
    // the device lives on this thread.
    void ReportStarted(ModeList* list);
    void ReportFinished();
    void ReportFrame(int mode, VisionFrame frame);
    void ReportSettings(VisionCameraSettings settings);

    // Frames handed out and not yet accepted. Written on the worker's
    // thread; the diagnostics dump reads it from the GUI thread.
    std::atomic<quint32> inFlight{0};
    quint32 inFlightLimit = 2;

public slots:
    // Opens the camera, refills the worker's mode list, emits started.
    virtual void start() = 0;
    // Stops any running mode, releases the camera, emits finished.
    virtual void stop() = 0;
    // May arrive before the worker has emitted started.
    virtual void startMode(int device_mode) = 0;
    virtual void stopMode(int device_mode) = 0;
    // A frame handed out earlier is no longer used.
    virtual void accepted(void* ref);
    virtual void requestSettings();
    virtual void updateSettings(VisionCameraSettings settings);

signals:
    void started(ModeList* modes);
    void cameraSettings(VisionCameraSettings settings);
    void frameReady(int mode, VisionFrame frame);
    void finished();

private:
    void Answer(std::function<void(VisionDevice&)> answer);

    std::mutex m_answerLock;
    VisionDevice* m_answerTo = nullptr;
};

using VisionFrameFn = std::function<void(VisionFrame)>;
using VisionStoppedFn = std::function<void()>;

// One open frame stream, always held through a shared pointer. The empty
// streamer (deviceMode -1, no callbacks, no stop action) is what a caller
// gets when no mode could be found.
struct VisionStreamer
{
    VisionFrameFn onFrame;
    VisionStoppedFn onStopped;
    qint32 skipFrames = 0;  // frames still to let pass before the first delivery
    qint32 frameBudget = 0; // frames still to deliver; 0 is unlimited
    qint64 intervalMs = 0;  // smallest time between deliveries; 0 is every frame
    qint64 nextDueMs = 0;   // ms since the epoch
    qint32 deviceMode = -1;
    std::function<void()> stopAction; // detaches the stream; runs at most once

    // Safe any number of times and on an empty streamer.
    void Stop();
};
using VisionStreamerPtr = std::shared_ptr<VisionStreamer>;

// The worker as frames and calls reach it. Frames may outlive the device
// and the worker (a consumer may hold one), so they return through this
// link, which the source clears before it deletes the worker.
class VisionWorkerLink
{
public:
    explicit VisionWorkerLink(VisionWorker* worker) : m_worker(worker) {}
    // Queues the call on the worker's thread (ThreadHandOff.h), dropped if
    // the worker goes first; nothing once cleared.
    bool Queue(std::function<void(VisionWorker&)> call);
    bool QueueAccepted(void* ref);
    void Clear();

private:
    std::mutex m_lock;
    QPointer<VisionWorker> m_worker;
};

// One camera on the GUI thread: starts and stops its worker, fans the
// worker's frames out to any number of streams and hands every frame back
// to the worker when its last copy is dropped.
class VisionDevice : public QObject
{
    Q_OBJECT

public:
    enum DeviceState : qint32
    {
        Idle = 0,
        Stopping = 1,
        Starting = 2,
        Running = 3,
    };
    using StartedFn = std::function<void(ModeList*)>;
    using SettingsFn = std::function<void(VisionCameraSettings)>;
    using ClockFn = std::function<qint64()>;

    // thread: where the worker runs once started (shared by the cameras of
    // one source); null keeps it on the GUI thread.
    VisionDevice(VisionWorker* worker, QThread* thread);
    ~VisionDevice() override;

    QThread* workerThread = nullptr;
    VisionWorker* worker = nullptr; // created by the source; not deleted here
    DeviceState state = Idle;
    std::vector<StartedFn> startWaiters;
    std::vector<SettingsFn> settingsWaiters;
    std::vector<VisionStoppedFn> stopWaiters;
    std::map<int, std::vector<VisionStreamerPtr>> streams; // by back-end mode
    ModeList* modes = nullptr;                             // the worker's list; null until it first started
    QString id;
    QString name;
    // Milliseconds since the epoch; tests put their own clock here.
    ClockFn clock;

    void Start(StartedFn onStarted);
    void Stop(VisionStoppedFn onStopped);
    VisionStreamerPtr Stream(int deviceMode, int skipFrames, int frameBudget, float fps,
                             VisionFrameFn onFrame, VisionStoppedFn onStopped);
    // modeFps picks the back-end mode of the list entry; fps only throttles.
    VisionStreamerPtr StreamMode(int modeIndex, float modeFps, int skipFrames, int frameBudget, float fps,
                                 VisionFrameFn onFrame, VisionStoppedFn onStopped);
    // The queued calls the facade makes.
    void RequestWorkerSettings();
    void UpdateWorkerSettings(const VisionCameraSettings& settings);

    // This device's line of the camera dump; empty when it has no open
    // stream and no frame out.
    QString DiagnosticsLine() const;
    void LogDiagnostics() const;

    // For the owning source before it deletes the worker: ends every stream,
    // runs the stop waiters, drops the other waiters, takes no more answers
    // and cuts the link so that frames still held return nowhere. Gives the state it
    // left (Starting or Running: the worker still needs its stop).
    DeviceState Detach();

public slots:
    void workerStarted(ModeList* modes);
    void workerCameraSettings(VisionCameraSettings settings);
    void workerFrameReady(int device_mode, VisionFrame frame);
    void workerFinished();
    void threadFinished();

private:
    void RunStopAction(const VisionStreamerPtr& streamer);
    void DetachStream(const VisionStreamerPtr& streamer);
    void FullStop();

    std::shared_ptr<VisionWorkerLink> m_link;
};
