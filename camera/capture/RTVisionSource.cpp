/*
 * Runs cameras on one shared worker thread and turns the platform's frames into frames whose
 * picture and matrix are made on demand. Platform threads never touch a worker or the source
 * directly: they go through a small locked link object, which posts an event or queues a call and
 * is cleared when its target is destroyed. On the worker's thread a frame passes the state and
 * in-flight checks, is entered in a table of frames out and is reported; its acceptance removes
 * the entry. Each worker drives its stream through a small state machine, while the source matches
 * every enumeration against the workers it already has.
 */
#include "camera/capture/RTVisionSource.h"

#include "CoreGui/foundation/ThreadHandOff.h"
#include "camera/capture/PlaneConversion.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <exception>
#include <mutex>

// One delivered platform frame. Its buffer goes back to the platform when
// the last holder lets go: the worker's list of frames out (until the
// frame is accepted), the frame's unused converters and any picture made
// over the buffer without a copy.
struct RTFrameHold
{
    explicit RTFrameHold(void* r) : ref(r) {}
    ~RTFrameHold() { RT_releaseFrame(ref); }
    // A copy would release the same handle a second time, and the capture layer wants exactly one
    // release per frame.
    RTFrameHold(const RTFrameHold&) = delete;
    RTFrameHold& operator=(const RTFrameHold&) = delete;
    void* ref;
};

namespace
{
// A frame on its way from a platform thread to its worker. Dropped
// unhandled (the worker went first), it releases the frame.
struct RTFrameEvent : QEvent
{
    static constexpr QEvent::Type Type = QEvent::Type(QEvent::User + 109);
    RTFrameEvent(int m, QString f, QSize s, VisionPlaneList p, std::shared_ptr<RTFrameHold> h)
        : QEvent(Type), mode(m), format(std::move(f)), size(s), planes(std::move(p)), hold(std::move(h))
    {
    }
    int mode;
    QString format;
    QSize size;
    VisionPlaneList planes;
    std::shared_ptr<RTFrameHold> hold;
};

// `info` is a heap-allocated shared pointer, so this gives up one share; the buffer is released
// only if that was the last.
void ReleaseHeldPicture(void* info)
{
    delete static_cast<std::shared_ptr<RTFrameHold>*>(info);
}

// Grey and BGRA pictures are made over the platform buffer; such a picture
// keeps the buffer for as long as any copy of it lives.
QImage KeepBuffer(const QImage& picture, quint32 code, const std::shared_ptr<RTFrameHold>& hold)
{
    // A null picture has no pixels to keep, and for the other formats the picture goes back
    // without a share in the buffer.
    if (picture.isNull() || (code != PixelCode::L8 && code != PixelCode::Bgra))
        return picture;
    // Wraps the same pixels again, without copying. Qt calls the clean-up function when the last
    // copy of this picture goes, and the const pixel pointer makes it read-only, so writing to it
    // detaches into a copy instead of changing the platform buffer.
    return QImage(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                  picture.format(), ReleaseHeldPicture, new std::shared_ptr<RTFrameHold>(hold));
}

qint64 PixelCount(const CameraMode* mode)
{
    // Widening the width first makes the whole product 64-bit, e.g. 1920 x 1080 = 2073600.
    return qint64(mode->size.width()) * mode->size.height();
}
} // namespace

// The worker as the platform's frame threads reach it; cleared as the
// worker goes.
struct RTWorkerLink
{
    // Held over both the test of `worker` and the post, so the worker cannot be destroyed between
    // the two.
    std::mutex lock;
    RTVisionWorker* worker = nullptr;

    void Post(int mode, const QString& format, QSize size, const std::vector<VisionPlane>& planes, void* ref)
    {
        // Made before the lock and the test, so every way out releases the frame. Being declared
        // before the guard it is destroyed after it, so an early return releases the frame with
        // the lock already free.
        auto hold = std::make_shared<RTFrameHold>(ref);
        std::lock_guard<std::mutex> guard(lock);
        if (!worker)
            return; // the hold releases the frame
        auto* event =
            new RTFrameEvent(mode, format, size, VisionPlaneList(planes.begin(), planes.end()), std::move(hold));
        // The event is acquired by its address as it is delivered.
        ThreadHandOffRelease(static_cast<const void*>(event));
        // Qt owns the event from here. If the worker is destroyed first, Qt deletes the
        // undelivered event and the hold inside it releases the frame.
        QCoreApplication::postEvent(worker, event);
    }
};

// The source as the watcher's threads reach it; cleared as the source goes.
struct RTSourceLink
{
    std::mutex lock;
    RTVisionDeviceSource* source = nullptr;

    void Report(const QString& id, bool active)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!source)
            return;
        RTVisionDeviceSource* to = source;
        ThreadHandOffQueue(to, [to, id, active] { to->groupChanged(id, active); });
    }
};

// --- worker

RTVisionWorker::RTVisionWorker(const RTRecord& record)
    : id(record.value(QStringLiteral("id")).toString()),
      name(record.value(QStringLiteral("name")).toString()), info(record),
      m_link(std::make_shared<RTWorkerLink>())
{
    RegisterVisionPlaneTypes();
    m_link->worker = this;
}

RTVisionWorker::~RTVisionWorker()
{
    {
        // Waits for a post in progress. Frames that arrive later, also while the stream is being
        // stopped below, find no worker and are released at once.
        std::lock_guard<std::mutex> guard(m_link->lock);
        m_link->worker = nullptr;
    }
    // A stream still running would go on calling into nothing.
    if (streamMode != -1 && (streamState == Starting || streamState == Running))
        RT_stopCapture(id, streamMode, nullptr);
    // Gives up only the worker's shares; a buffer still used by a picture or converter lives on.
    m_out.clear();
}

bool RTVisionWorker::event(QEvent* e)
{
    if (e->type() != RTFrameEvent::Type)
        return VisionWorker::event(e);
    // Ordered after its post: the event's address was released then and is
    // acquired as the event is delivered.
    auto* frame = static_cast<RTFrameEvent*>(e);
    HandleFrame(frame->mode, frame->format, frame->size, frame->planes, std::move(frame->hold));
    return true;
}

// Takes over `ref`: whatever becomes of the frame, the hold made here releases it, so the caller
// must not.
void RTVisionWorker::frameChanged(int mode, uint frame_id, QString format, QSize size, VisionPlaneList planes,
                                  void* ref)
{
    Q_UNUSED(frame_id);
    HandleFrame(mode, format, size, planes, std::make_shared<RTFrameHold>(ref));
}

void RTVisionWorker::HandleFrame(int mode, const QString& format, QSize size, const VisionPlaneList& planes,
                                 std::shared_ptr<RTFrameHold> hold)
{
    // A frame posted before a stop can be delivered after it; it is dropped here and released with
    // its hold. Starting counts as well, since frames may come in before the start has been
    // confirmed.
    if (streamState != Starting && streamState != Running)
        return;
    // Keeps a slow receiver from piling up platform buffers: at the limit the new frame is
    // counted, dropped and released, and those already out stay.
    if (inFlight.load() >= inFlightLimit)
    {
        ++droppedFrames;
        return;
    }
    inFlight.store(inFlight.load() + 1);
    const quint32 code = PixelFormatCode(format);
    auto data = std::make_shared<VisionFrameData>();
    data->size = size;
    data->planes = planes;
    data->ref = hold->ref;
    // Both converters hold copies of the planes and a share of the buffer, so they still work
    // after the frame was accepted and its table entry erased.
    data->toImage = [planes, size, code, hold](VisionFrameData*)
    { return KeepBuffer(PlanesToImage(code, planes, size), code, hold); };
    data->toMat = [planes, size, code, hold](VisionFrameData*) { return PlanesToMat(code, planes, size); };
    // Entered before the report, so that accepted() finds the handle however soon the answer
    // comes.
    m_out[hold->ref] = hold;
    ReportFrame(mode, VisionFrame(std::move(data)));
}

void RTVisionWorker::accepted(void* ref)
{
    VisionWorker::accepted(ref);
    if (!ref)
        return;
    const auto found = m_out.find(ref);
    if (found == m_out.end())
    {
        // An unknown handle, such as one accepted twice, is only logged. Releasing it here could
        // free a buffer a second time.
        qDebug() << "VISION_WINRT: a frame came back that was not handed out";
        return;
    }
    m_out.erase(found);
}

void RTVisionWorker::start()
{
    qDebug() << "VISION_WINRT: starting camera device";
    // A failed set-up does not end the start: the modes are still listed and reported.
    try
    {
        RT_initApartment();
    }
    catch (const std::exception& e)
    {
        qDebug() << "VISION_WINRT: apartment set-up failed:" << e.what();
    }
    emit_modes();
}

void RTVisionWorker::emit_modes()
{
    // The callback runs inside this call, on this thread, so capturing `this` is sound.
    RT_enumerateModes(id,
                      [this](QList<RTRecord> list)
                      {
                          modes.Clear();
                          for (const RTRecord& record : std::as_const(list))
                              modes.AddMode(record.value(QStringLiteral("index")).toInt(),
                                            record.value(QStringLiteral("frameSize")).toSize(),
                                            record.value(QStringLiteral("mediaType")).toString(),
                                            record.value(QStringLiteral("fps")).toFloat(), false);
                          // Largest picture first: 1920 x 1080 (2073600 pixels) goes before 1280 x
                          // 720 (921600). The sort is stable, so modes of equal pixel count, say
                          // two frame rates of one size, keep the platform's order.
                          std::stable_sort(modes.modes.begin(), modes.modes.end(),
                                           [](const CameraMode* a, const CameraMode* b)
                                           { return PixelCount(a) > PixelCount(b); });
                          // Hands out a pointer to the worker's own list, which the next
                          // enumeration clears and refills.
                          ReportStarted(&modes);
                      });
}

void RTVisionWorker::startMode(int device_mode)
{
    switch (streamState)
    {
    case Idle:
    {
        qDebug() << "VISION_WINRT: starting camera stream" << device_mode;
        // Must be set before the capture call, because `started` runs inside it and moves on only
        // from Starting.
        streamState = Starting;
        streamMode = device_mode;
        const std::shared_ptr<RTWorkerLink> link = m_link;
        RT_startCapture(
            id, device_mode,
            [link, device_mode](quint32, QString format, QSize size, std::vector<VisionPlane> planes,
                                void* ref) { link->Post(device_mode, format, size, planes, ref); },
            [this]
            {
                // Runs after a failed start too, so Running means that the start call came
                // through, not that frames are flowing.
                if (streamState == Starting)
                    streamState = Running;
            });
        break;
    }
    case Stopping:
        qDebug() << "VISION_WINRT: starting camera stream" << device_mode << " - already stopping";
        break;
    case Starting:
    case Running:
        qDebug() << "VISION_WINRT: starting camera stream" << device_mode << " - already started";
        break;
    case Finishing:
        qDebug() << "VISION_WINRT: starting camera stream" << device_mode << " - already finishing";
        break;
    }
}

void RTVisionWorker::stopMode(int device_mode)
{
    // With mode 3 streaming, a request to stop mode 2 is ignored. The state test also covers a
    // request for -1, which equals `streamMode` when nothing runs.
    if (device_mode != streamMode || (streamState != Starting && streamState != Running))
        return;
    streamMode = -1;
    streamState = Stopping;
    StopCapture(device_mode);
}

void RTVisionWorker::stop()
{
    qDebug() << "VISION_WINRT: stopping camera device";
    stopStream(true);
}

void RTVisionWorker::stopStream()
{
    stopStream(false);
}

void RTVisionWorker::stopStream(bool finish)
{
    // Kept because `streamMode` is reset to -1 before the capture layer is told which mode to
    // stop.
    const int mode = streamMode;
    if (!finish)
    {
        if (streamState == Starting || streamState == Running)
        {
            streamMode = -1;
            streamState = Stopping;
            StopCapture(mode);
        }
        return;
    }
    switch (streamState)
    {
    case Idle:
        ReportFinished();
        break;
    // A stop is already under way; changing the state is enough to make its completion report the
    // finish.
    case Stopping:
        streamState = Finishing;
        break;
    case Starting:
    case Running:
        streamMode = -1;
        // Set before the stop, whose completion runs inside the call and leaves Idle behind; set
        // afterwards, it would overwrite that.
        streamState = Finishing;
        StopCapture(mode);
        break;
    case Finishing:
        break;
    }
}

void RTVisionWorker::StopCapture(int mode)
{
    RT_stopCapture(id, mode, [this, mode] { Stopped(mode); });
}

void RTVisionWorker::Stopped(int mode)
{
    if (streamState != Finishing)
    {
        qDebug() << "VISION_WINRT: stopped camera stream" << mode;
        streamState = Idle;
        return;
    }
    qDebug() << "VISION_WINRT: finished camera stream" << mode;
    // Idle before the report, so a receiver that reacts at once finds a worker that can be started
    // again.
    streamState = Idle;
    ReportFinished();
}

void RTVisionWorker::requestSettings()
{
    if (streamMode == -1)
        return;
    RT_getCameraSettings(id, streamMode,
                         [this](VisionCameraSettings settings) { ReportSettings(settings); });
}

void RTVisionWorker::updateSettings(VisionCameraSettings settings)
{
    if (streamMode == -1)
        return;
    RT_setCameraSettings(id, streamMode, settings, RTDoneFn());
}

// --- source

RTVisionDeviceSource::RTVisionDeviceSource() : m_link(std::make_shared<RTSourceLink>())
{
    RegisterVisionPlaneTypes();
    workerThread = new QThread;
    MarkThreadEnd(workerThread);
    workerThread->start(QThread::InheritPriority);
    // Set before the observers start, since a report may come from another thread immediately.
    m_link->source = this;
    const std::shared_ptr<RTSourceLink> link = m_link;
    RT_startDeviceObservers([link](QString id, bool active) { link->Report(id, active); });
}

RTVisionDeviceSource::~RTVisionDeviceSource()
{
    {
        // Cleared first, so no watcher thread can queue further calls while the rest is taken
        // down.
        std::lock_guard<std::mutex> guard(m_link->lock);
        m_link->source = nullptr;
    }
    m_alive.Cancel();
    RT_stopDeviceObservers();
    // The map holds bare pointers; clearing it deletes no worker.
    workers.clear();
    DisposeDevices(workerThread);
    delete workerThread;
    workerThread = nullptr;
}

void RTVisionDeviceSource::refreshDevices()
{
    new_devices(false, true);
}

void RTVisionDeviceSource::groupChanged(QString id, bool active)
{
    qDebug() << "VISION_WINRT: source group change" << id << active;
    new_devices(true, false);
}

void RTVisionDeviceSource::new_devices(bool notify, bool force)
{
    // The enumeration may complete after the source is gone. The copy shares the flag that the
    // destructor sets, and the guarded pointer turns null with the object.
    const Cancellable alive = m_alive;
    const QPointer<RTVisionDeviceSource> self(this);
    RT_enumerateDevices(
        [alive, self, notify, force](QList<RTRecord> list)
        {
            if (alive.IsCancelled() || !self)
                return;
            self->DevicesEnumerated(list, notify, force);
        });
}

void RTVisionDeviceSource::DevicesEnumerated(const QList<RTRecord>& list, bool notify, bool force)
{
    // Begins with every known id and strikes out those listed. With A and B known and B and C
    // listed, B is struck out, C gets a worker and A is left to be marked unavailable.
    QStringList missing = workers.keys();
    bool changed = false;
    for (const RTRecord& record : list)
    {
        const QString id = record.value(QStringLiteral("id")).toString();
        if (RTVisionWorker* worker = workers.value(id))
        {
            if (!worker->available)
            {
                worker->available = true;
                changed = true;
            }
        }
        else
        {
            // Workers are kept when their camera disappears, so one that returns under the same id
            // gets its old worker back, and an id listed twice creates only one.
            auto* created = new RTVisionWorker(record);
            created->available = true;
            workers.insert(id, created);
            auto* device = new VisionDevice(created, workerThread);
            device->id = id;
            device->name = record.value(QStringLiteral("name")).toString();
            devices.append(device);
            changed = true;
        }
        missing.removeAll(id);
    }
    for (const QString& id : std::as_const(missing))
    {
        RTVisionWorker* worker = workers.value(id);
        if (worker && worker->available)
        {
            worker->available = false;
            changed = true;
        }
    }
    // Without `force`, an enumeration that changed nothing stays silent.
    if ((changed && notify) || force)
        emit_devices();
}

void RTVisionDeviceSource::emit_devices()
{
    QStringList names;
    // Goes through the devices in the order they were added; the worker map is sorted by id.
    // Unavailable cameras are skipped, so a position in `names` need not match one in `devices`.
    for (const VisionDevice* device : std::as_const(devices))
    {
        const RTVisionWorker* worker = workers.value(device->id);
        if (worker && worker->available)
            names.append(worker->info.value(QStringLiteral("name")).toString());
    }
    deviceNames = names;
    emit deviceList(this, names, -1);
}
