#include "camera/capture/VisionSource.h"

#include "CoreGui/foundation/ThreadHandOff.h"

#include <QDebug>
#include <QThread>

namespace
{
// Deletes a worker where it lives, so that its timers and camera objects go
// on the thread that made them; first stops it when its device had it
// started and no stop was already on its way.
class WorkerDisposal : public QObject
{
public:
    WorkerDisposal(VisionWorker* worker, bool stopFirst) : m_worker(worker), m_stopFirst(stopFirst) {}

    void Run()
    {
        QThread* home = m_worker->thread();
        if (!home || home == QThread::currentThread() || !home->isRunning())
        {
            dispose();
            return;
        }
        moveToThread(home);
        // The worker's home thread takes the worker over with this call and
        // hands its end back as the call returns.
        ThreadHandOffBlocking(this, [this] { dispose(); });
    }

private:
    void dispose()
    {
        if (m_stopFirst)
            m_worker->stop();
        delete m_worker;
    }

private:
    VisionWorker* m_worker;
    bool m_stopFirst;
};
} // namespace

VisionDeviceSource::VisionDeviceSource(QObject* parent) : QObject(parent) {}

VisionDeviceSource::~VisionDeviceSource()
{
    DisposeDevices(nullptr);
}

void VisionDeviceSource::DisposeDevices(QThread* thread)
{
    const QList<VisionDevice*> owned = devices;
    devices.clear();
    QList<QPair<VisionWorker*, bool>> workers;
    for (VisionDevice* device : owned)
    {
        const VisionDevice::DeviceState was = device->Detach();
        if (device->worker)
            workers.append({device->worker, was == VisionDevice::Starting || was == VisionDevice::Running});
        device->worker = nullptr;
    }
    for (const auto& entry : std::as_const(workers))
        WorkerDisposal(entry.first, entry.second).Run();
    if (thread && thread->isRunning())
    {
        thread->quit();
        WaitForThreadEnd(thread);
    }
    qDeleteAll(owned);
}

VisionSourceList::VisionSourceList(QObject* parent) : QObject(parent)
{
    refreshTimer.setTimerType(Qt::CoarseTimer);
    refreshTimer.setSingleShot(true);
    connect(&refreshTimer, &QTimer::timeout, this, &VisionSourceList::deviceChange);
}

VisionSourceList::~VisionSourceList()
{
    Clear();
}

void VisionSourceList::AddSource(VisionDeviceSource* source)
{
    if (!source)
        return;
    sources.append(source);
    connect(source, &VisionDeviceSource::deviceList, this, &VisionSourceList::sourceDeviceList);
    Coalesce();
}

void VisionSourceList::Clear()
{
    const QList<VisionDeviceSource*> owned = sources;
    sources.clear();
    qDeleteAll(owned);
}

void VisionSourceList::sourceDeviceList(VisionDeviceSource* source, QStringList names, int index)
{
    Q_UNUSED(source);
    Q_UNUSED(names);
    Q_UNUSED(index);
    Coalesce();
}

void VisionSourceList::Coalesce()
{
    // A running timer is not restarted: a burst gives one notice, one delay
    // after its first.
    if (!refreshTimer.isActive())
        refreshTimer.start(refreshDelay);
}

VisionDevice* VisionSourceList::FindDevice(std::function<VisionDevice*(VisionDevice*)> predicate) const
{
    const std::function<VisionDevice*(VisionDevice*)> accept = std::move(predicate);
    if (!accept)
        return nullptr;
    for (const VisionDeviceSource* source : sources)
        for (VisionDevice* device : source->devices)
            if (VisionDevice* found = accept(device))
                return found;
    return nullptr;
}

VisionDevice* VisionSourceList::FindDeviceId(const QString& id, bool caseInsensitiveFallback) const
{
    VisionDevice* found =
        FindDevice([&id](VisionDevice* device) { return device->id == id ? device : nullptr; });
    if (!found && caseInsensitiveFallback)
        found = FindDevice([&id](VisionDevice* device)
                           { return device->id.compare(id, Qt::CaseInsensitive) == 0 ? device : nullptr; });
    return found;
}

QStringList VisionSourceList::DiagnosticsLines() const
{
    QStringList lines{QStringLiteral("Camera Diagnostics:")};
    bool anyDevice = false;
    for (const VisionDeviceSource* source : sources)
    {
        for (const VisionDevice* device : source->devices)
        {
            anyDevice = true;
            const QString line = device->DiagnosticsLine();
            if (!line.isEmpty())
                lines.append(line);
        }
    }
    if (!anyDevice)
        lines.append(QStringLiteral("  no camera devices"));
    return lines;
}

void VisionSourceList::LogDiagnostics() const
{
    for (const QString& line : DiagnosticsLines())
        qDebug().noquote() << line;
}

