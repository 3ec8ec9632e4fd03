/*
 * Runs one camera as a four-state machine and exchanges queued calls with a worker that may live
 * on another thread. Requests go out through the link; answers come back through the worker's
 * Answer into the device's worker... functions, which complete a start or a stop. Start and Stop
 * calls that arrive during a transition wait in lists and are carried out when it ends. A frame is
 * offered to the streams open on its mode, and its buffer handle returns to the worker through the
 * link. Callbacks may re-enter the device, so waiter and stream lists are moved or copied before
 * callbacks run over them.
 */
#include "camera/capture/VisionDevice.h"

#include "CoreGui/foundation/ThreadHandOff.h"

#include <QDateTime>
#include <QDebug>
#include <QThread>

#include <algorithm>

VisionWorker::VisionWorker(QObject* parent) : QObject(parent) {}

VisionWorker::~VisionWorker() = default;

void VisionWorker::accepted(void* ref)
{
    Q_UNUSED(ref);
    // Only this worker's thread changes the count.
    const quint32 out = inFlight.load();
    // The count is unsigned: taking one from 0 would wrap to 4294967295 and read as far over any
    // limit.
    if (out > 0)
        inFlight.store(out - 1);
}

// The default for a back end without controls: it still answers, with an empty map, so that
// settings waiters are not left hanging.
void VisionWorker::requestSettings()
{
    ReportSettings(VisionCameraSettings());
}

// Shares its lock with Answer, so once AnswerTo(nullptr) returns, this worker queues nothing more
// to the old device.
void VisionWorker::AnswerTo(VisionDevice* device)
{
    std::lock_guard<std::mutex> guard(m_answerLock);
    m_answerTo = device;
}

void VisionWorker::Answer(std::function<void(VisionDevice&)> answer)
{
    std::unique_lock<std::mutex> guard(m_answerLock);
    VisionDevice* device = m_answerTo;
    if (!device)
        return;
    // The choice is made by the device's thread, not by workerThread, so a worker kept on the
    // device's own thread is answered by a direct call, before its Report function returns.
    if (device->thread() != QThread::currentThread())
    {
        // Queued under the lock: the device stops taking answers, under the
        // same lock, before it goes.
        ThreadHandOffQueue(device, [device, answer] { answer(*device); });
        return;
    }
    // The answer may let the worker go, under the lock.
    guard.unlock();
    // workerFinished calls AnswerTo, which takes m_answerLock again; a std::mutex still held at
    // this point would deadlock.
    answer(*device);
}

void VisionWorker::ReportStarted(ModeList* list)
{
    emit started(list);
    Answer([list](VisionDevice& device) { device.workerStarted(list); });
}

void VisionWorker::ReportFinished()
{
    emit finished();
    Answer([](VisionDevice& device) { device.workerFinished(); });
}

void VisionWorker::ReportFrame(int mode, VisionFrame frame)
{
    emit frameReady(mode, frame);
    Answer([mode, frame](VisionDevice& device) { device.workerFrameReady(mode, frame); });
}

void VisionWorker::ReportSettings(VisionCameraSettings settings)
{
    emit cameraSettings(settings);
    Answer([settings](VisionDevice& device) { device.workerCameraSettings(settings); });
}

void VisionWorker::updateSettings(VisionCameraSettings settings)
{
    Q_UNUSED(settings);
}

// The action holds a shared pointer to this very streamer. Moving it into a local breaks that
// cycle and keeps the streamer alive until the call is over; clearing the member first makes a
// nested Stop from onStopped find nothing to run.
void VisionStreamer::Stop()
{
    std::function<void()> action = std::move(stopAction);
    stopAction = nullptr;
    if (action)
        action();
}

// Holds the lock across both the check and the posting, so a Clear on another thread waits for a
// post in progress and no call is posted after it. False means that nothing was queued.
bool VisionWorkerLink::Queue(std::function<void(VisionWorker&)> call)
{
    std::lock_guard<std::mutex> guard(m_lock);
    VisionWorker* worker = m_worker.data();
    return worker && ThreadHandOffQueue(worker, [worker, call] { call(*worker); });
}

bool VisionWorkerLink::QueueAccepted(void* ref)
{
    return Queue([ref](VisionWorker& worker) { worker.accepted(ref); });
}

void VisionWorkerLink::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_worker = nullptr;
}

VisionDevice::VisionDevice(VisionWorker* worker_, QThread* thread)
    : workerThread(thread), worker(worker_), clock([] { return QDateTime::currentMSecsSinceEpoch(); }),
      m_link(std::make_shared<VisionWorkerLink>(worker_))
{
    if (workerThread)
        connect(workerThread, &QThread::finished, this, &VisionDevice::threadFinished);
}

VisionDevice::~VisionDevice()
{
    Detach();
}

// The callback gets the mode list at once when Running, otherwise when workerStarted runs. Starts
// asked while one is under way join the same list, so the worker is started once for all of them.
void VisionDevice::Start(StartedFn onStarted)
{
    switch (state)
    {
    case Idle:
        state = Starting;
        if (onStarted)
            startWaiters.push_back(std::move(onStarted));
        if (!worker)
            return;
        // QObject::moveToThread has to be called from the object's current thread, so the move
        // happens before any work is queued, and is skipped on later starts when the worker is
        // already there.
        if (workerThread && worker->thread() != workerThread)
            worker->moveToThread(workerThread);
        // Set on each start because workerFinished clears it; without it the worker's started
        // answer would be dropped and the state would stay Starting.
        worker->AnswerTo(this);
        m_link->Queue([](VisionWorker& w) { w.start(); });
        break;
    case Stopping:
    case Starting:
        // A start asked while stopping needs a waiter to be carried out.
        startWaiters.push_back(onStarted ? std::move(onStarted) : StartedFn([](ModeList*) {}));
        break;
    case Running:
        if (onStarted)
            onStarted(modes);
        break;
    }
}

// The state is Running before the waiters run, so a waiter that opens a stream is accepted. A stop
// asked during the start comes last: Stop(nullptr) adds no waiter, and those already listed stay
// until workerFinished.
void VisionDevice::workerStarted(ModeList* list)
{
    modes = list;
    state = Running;
    std::vector<StartedFn> waiters = std::move(startWaiters);
    startWaiters.clear();
    for (StartedFn& waiter : waiters)
        waiter(list);
    if (!stopWaiters.empty())
        Stop(nullptr);
}

void VisionDevice::Stop(VisionStoppedFn onStopped)
{
    switch (state)
    {
    case Idle:
        if (onStopped)
            onStopped();
        break;
    case Stopping:
    case Starting:
        // A stop asked while starting needs a waiter to be carried out.
        stopWaiters.push_back(onStopped ? std::move(onStopped) : VisionStoppedFn([] {}));
        break;
    case Running:
        // Must come before the state changes: DetachStream queues stopMode only while Starting or
        // Running, so the worker is asked to end its modes before it is asked to stop.
        FullStop();
        state = Stopping;
        if (onStopped)
            stopWaiters.push_back(std::move(onStopped));
        m_link->Queue([](VisionWorker& w) { w.stop(); });
        break;
    }
}

void VisionDevice::FullStop()
{
    qDebug() << "VISION: full stop";
    // The stop actions erase entries from the map, which would invalidate a running iterator. The
    // keys are copied, and each is looked up again since a callback may have ended that mode
    // already.
    std::vector<int> keys;
    for (const auto& entry : streams)
        keys.push_back(entry.first);
    for (const int mode : keys)
    {
        const auto found = streams.find(mode);
        if (found == streams.end())
            continue;
        const std::vector<VisionStreamerPtr> snapshot = found->second;
        for (const VisionStreamerPtr& streamer : snapshot)
            RunStopAction(streamer);
    }
    if (!streams.empty())
        qDebug() << "VISION: streams are still active after Stop";
}

void VisionDevice::RunStopAction(const VisionStreamerPtr& streamer)
{
    if (streamer)
        streamer->Stop();
}

// Completes a stop. The waiters are moved out first, so one that calls Start or Stop works on
// fresh lists. A start asked while stopping is then carried out by Start(nullptr), which finds its
// callback still in startWaiters.
void VisionDevice::workerFinished()
{
    qDebug() << "VISION: worker finished" << int(state) << QThread::currentThreadId();
    state = Idle;
    if (worker)
        worker->AnswerTo(nullptr);
    std::vector<VisionStoppedFn> waiters = std::move(stopWaiters);
    stopWaiters.clear();
    for (VisionStoppedFn& waiter : waiters)
        waiter();
    if (!startWaiters.empty())
        Start(nullptr);
}

void VisionDevice::workerCameraSettings(VisionCameraSettings settings)
{
    // One answer serves all waiters; one added by a callback goes into the emptied list and gets
    // the next answer.
    std::vector<SettingsFn> waiters = std::move(settingsWaiters);
    settingsWaiters.clear();
    for (SettingsFn& waiter : waiters)
        waiter(settings);
}

void VisionDevice::threadFinished()
{
    qDebug() << "VISION: thread finished" << QThread::currentThreadId();
}

// Opens a stream on a back-end mode. The first stream on a mode asks the worker to start it, and
// later ones share it. The result has a stop action only if the stream was registered.
VisionStreamerPtr VisionDevice::Stream(int deviceMode, int skipFrames, int frameBudget, float fps,
                                       VisionFrameFn onFrame, VisionStoppedFn onStopped)
{
    auto streamer = std::make_shared<VisionStreamer>();
    streamer->onFrame = std::move(onFrame);
    streamer->onStopped = std::move(onStopped);
    streamer->skipFrames = skipFrames;
    streamer->frameBudget = frameBudget;
    streamer->deviceMode = deviceMode;
    if (fps > 0.1f)
    {
        // Truncated to whole milliseconds: fps 30 gives 33, fps 10 gives 100. Rates up to 0.1
        // leave the interval at 0, which means no throttling.
        streamer->intervalMs = qint64(1000.0 / double(fps));
        streamer->nextDueMs = clock();
    }

    // No worker is running to deliver frames, so the stream ends at once: onStopped is called
    // before the caller has the pointer, and an exception from it is swallowed.
    if (state == Idle || state == Stopping)
    {
        if (streamer->onStopped)
        {
            try
            {
                streamer->onStopped();
            }
            catch (...)
            {
            }
        }
        return streamer;
    }

    auto found = streams.find(deviceMode);
    if (found != streams.end())
    {
        found->second.push_back(streamer);
    }
    else
    {
        streams[deviceMode].push_back(streamer);
        qDebug() << "VISION: stream start";
        m_link->Queue([deviceMode](VisionWorker& w) { w.startMode(deviceMode); });
    }
    // The action keeps its own stream alive until the stream is stopped.
    streamer->stopAction = [this, streamer] { DetachStream(streamer); };
    return streamer;
}

// Reached through the stop action. Both early returns leave without calling onStopped, so it is
// called only for a stream that was still registered.
void VisionDevice::DetachStream(const VisionStreamerPtr& streamer)
{
    const int mode = streamer->deviceMode;
    auto found = streams.find(mode);
    if (found == streams.end())
        return;
    std::vector<VisionStreamerPtr>& list = found->second;
    auto it = std::find(list.begin(), list.end(), streamer);
    if (it == list.end())
        return;
    list.erase(it);
    const VisionStoppedFn onStopped = streamer->onStopped;
    if (list.empty())
    {
        // The last stream on the mode is gone. Erasing the entry also makes the next Stream call
        // on this mode queue startMode again.
        streams.erase(found);
        if (state == Starting || state == Running)
        {
            m_link->Queue([mode](VisionWorker& w) { w.stopMode(mode); });
            qDebug() << "VISION: stream stop";
        }
        else
        {
            qDebug() << "VISION: stream unexpected state" << int(state);
        }
    }
    if (!onStopped)
        return;
    try
    {
        onStopped();
    }
    catch (...)
    {
        qDebug() << "VISION: exception in stream stop";
    }
}

VisionStreamerPtr VisionDevice::StreamMode(int modeIndex, float modeFps, int skipFrames, int frameBudget,
                                           float fps, VisionFrameFn onFrame, VisionStoppedFn onStopped)
{
    // modes is null until the first start. A bad index yields the empty streamer, and onStopped is
    // not called for it.
    if (modeIndex < 0 || !modes || size_t(modeIndex) >= modes->modes.size())
        return std::make_shared<VisionStreamer>();
    const qint32 deviceMode = modes->modes[size_t(modeIndex)]->DeviceModeForRate(modeFps);
    return Stream(deviceMode, skipFrames, frameBudget, fps, std::move(onFrame), std::move(onStopped));
}

void VisionDevice::RequestWorkerSettings()
{
    m_link->Queue([](VisionWorker& w) { w.requestSettings(); });
}

void VisionDevice::UpdateWorkerSettings(const VisionCameraSettings& settings)
{
    m_link->Queue([settings](VisionWorker& w) { w.updateSettings(settings); });
}

void VisionDevice::workerFrameReady(int device_mode, VisionFrame frame)
{
    if (!frame.data)
        return;
    const qint64 now = clock();
    auto found = streams.find(device_mode);
    if (found == streams.end())
    {
        // Nobody listens, so the handle goes straight back; otherwise the frame would stay counted
        // in inFlight and use up the worker's limit.
        m_link->QueueAccepted(frame.data->TakeRef());
        return;
    }

    // The function captures the link, not the device, because a consumer can drop the last copy
    // after the device is gone.
    std::shared_ptr<VisionWorkerLink> link = m_link;
    frame.data->SetAcceptFn(
        [link](VisionFrameData* data)
        {
            if (!data->ref)
            {
                qDebug() << "  workerFrameReady accept_fn: already accepted";
                return;
            }
            link->QueueAccepted(data->ref);
            data->ref = nullptr;
        });

    // Callbacks may open or stop streams, so both passes walk a copy.
    const std::vector<VisionStreamerPtr> snapshot = found->second;
    for (const VisionStreamerPtr& streamer : snapshot)
    {
        if (streamer->skipFrames > 0)
            continue;
        // With an interval of 100 and a delivery at 1000, the next due time is 1100: a frame at
        // 1100 is still held back, one at 1101 goes out.
        if (streamer->intervalMs > 0 && now <= streamer->nextDueMs)
            continue;
        if (streamer->onFrame)
            streamer->onFrame(frame);
        if (streamer->intervalMs > 0)
            streamer->nextDueMs = now + streamer->intervalMs;
    }
    // The budget counts every frame past the skip count, throttled or not.
    for (const VisionStreamerPtr& streamer : snapshot)
    {
        // With skipFrames 2 and frameBudget 1, frames one and two only lower the skip count to 0;
        // frame three is delivered, takes the budget from 1 to 0 and stops the stream. A budget of
        // 0 never enters the branch below.
        if (streamer->skipFrames != 0)
        {
            --streamer->skipFrames;
        }
        else if (streamer->frameBudget > 0)
        {
            const qint32 was = streamer->frameBudget--;
            if (was == 1)
                streamer->Stop();
        }
    }
}

// With one frame out and two streams on mode 3, an available worker gives the name followed by "
// on cart:1 listen: 3(2)".
QString VisionDevice::DiagnosticsLine() const
{
    const quint32 out = worker ? worker->inFlight.load() : 0u;
    if (streams.empty() && out == 0)
        return QString();
    QString line = QStringLiteral("  ") + name;
    line += (worker && worker->isAvailable()) ? QStringLiteral(" on") : QStringLiteral(" off");
    line += QStringLiteral(" cart:") + QString::number(out);
    if (!startWaiters.empty())
        line += QStringLiteral(" starts:") + QString::number(startWaiters.size());
    if (!stopWaiters.empty())
        line += QStringLiteral(" stops:") + QString::number(stopWaiters.size());
    line += QStringLiteral(" listen:");
    for (const auto& entry : streams)
        line += QStringLiteral(" %1(%2)").arg(entry.first).arg(entry.second.size());
    return line;
}

void VisionDevice::LogDiagnostics() const
{
    const QString line = DiagnosticsLine();
    if (!line.isEmpty())
        qDebug().noquote() << line;
}

// The streams are stopped while the state and the link are still in place, so stopMode can reach
// the worker. Stop waiters run last, when the device is already Idle with its link cut and its
// mode list dropped.
VisionDevice::DeviceState VisionDevice::Detach()
{
    const DeviceState was = state;
    std::vector<int> keys;
    for (const auto& entry : streams)
        keys.push_back(entry.first);
    for (const int mode : keys)
    {
        const auto found = streams.find(mode);
        if (found == streams.end())
            continue;
        const std::vector<VisionStreamerPtr> snapshot = found->second;
        for (const VisionStreamerPtr& streamer : snapshot)
            RunStopAction(streamer);
    }
    streams.clear();
    startWaiters.clear();
    settingsWaiters.clear();
    if (worker)
        worker->AnswerTo(nullptr);
    m_link->Clear();
    state = Idle;
    modes = nullptr;
    std::vector<VisionStoppedFn> waiters = std::move(stopWaiters);
    stopWaiters.clear();
    for (VisionStoppedFn& waiter : waiters)
        waiter();
    return was;
}
