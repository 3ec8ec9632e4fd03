#include "camera/capture/RTVisionAPI.h"

#include "camera/capture/MediaCapturePlatform.h"
#include "camera/capture/TaskQueue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace
{
// One running capture. Members go in reverse order: the callback, the
// reader, the frame source, the capture.
struct RTStream
{
    std::unique_ptr<MediaCaptureSession> capture;
    QString sourceId;
    std::unique_ptr<MediaFrameReader> reader;
    RTFrameFn callback;
    quint32 counter = 0; // the next frame's id; the arrival thread's only
};

// A delivered frame's lock on its platform buffer.
struct RTFrameRef
{
    std::unique_ptr<MediaFrameLock> lock;
};

struct ControlEntry
{
    const char* key;
    const char* name;
    MediaControlKind kind;
};

const ControlEntry kControls[] = {
    {"contrast", "Contrast", MediaControlKind::Contrast},
    {"brightness", "Brightness", MediaControlKind::Brightness},
    {"exposure", "Exposure", MediaControlKind::Exposure},
    {"whitebalance", "White Balance", MediaControlKind::WhiteBalance},
    {"focus", "Focus", MediaControlKind::Focus},
    {"pan", "Pan", MediaControlKind::Pan},
    {"tilt", "Tilt", MediaControlKind::Tilt},
    {"roll", "Roll", MediaControlKind::Roll},
    {"zoom", "Zoom", MediaControlKind::Zoom},
    {"hue", "Hue", MediaControlKind::Hue},
};

std::mutex g_registryLock;
QHash<QString, QMap<int, RTStream*>> g_registry;

std::mutex g_watcherLock;
std::unique_ptr<MediaDeviceWatcher> g_watcher;
std::atomic<bool> g_initialEnumeration{false};

TaskQueue* g_queue = nullptr;

void DestroyLayerQueue()
{
    delete g_queue;
    g_queue = nullptr;
}

// Made on first use, on the thread that owns completions from then on.
TaskQueue* LayerQueue()
{
    if (!g_queue && QCoreApplication::instance())
    {
        g_queue = new TaskQueue;
        qAddPostRoutine(DestroyLayerQueue);
    }
    return g_queue;
}

MediaCapturePlatform& Platform()
{
    MediaCapturePlatform* platform = GetMediaCapturePlatform();
    if (!platform)
        throw MediaCaptureError("no media capture platform");
    return *platform;
}

// The group whose first source belongs to the device; null for none.
MediaSourceGroupPtr RT_findSourceGroup(const QString& id)
{
    for (const MediaSourceGroupPtr& group : Platform().FindAllSourceGroups())
    {
        if (group && group->hasSource && group->deviceId == id)
            return group;
    }
    return nullptr;
}

RTRecord RT_deviceRecord(const MediaSourceGroup& group)
{
    RTRecord record;
    record.insert(QStringLiteral("id"), group.deviceId);
    record.insert(QStringLiteral("name"), group.deviceName);
    return record;
}

RTStream* RT_getStream(const QString& id, int mode)
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    const auto device = g_registry.constFind(id);
    if (device == g_registry.constEnd())
        return nullptr;
    return device->value(mode, nullptr);
}

void RT_setStream(const QString& id, int mode, RTStream* stream)
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    if (stream)
    {
        QMap<int, RTStream*>& modes = g_registry[id];
        if (modes.contains(mode))
            qDebug() << "VISION: RT_setStream entry already existed STREAM LOST";
        modes.insert(mode, stream);
        return;
    }
    auto device = g_registry.find(id);
    if (device == g_registry.end() || !device->contains(mode))
        return;
    device->remove(mode);
    if (device->isEmpty())
        g_registry.erase(device);
}

qint32 PlaneSize(const MediaArrivedFrame& frame, const MediaPlaneDescription& plane)
{
    qint64 size = frame.planes.size() == 1 ? qint64(frame.capacity) : qint64(plane.stride) * plane.height;
    // Never past the locked buffer, whatever the layout claims.
    const qint64 room = qint64(frame.capacity) - plane.startIndex;
    size = std::clamp<qint64>(size, 0, std::max<qint64>(room, 0));
    return qint32(std::min<qint64>(size, 0x7FFFFFFF));
}

void RT_onFrameArrived(RTStream* stream)
{
    MediaArrivedFrame frame;
    if (!stream->reader->TryAcquireLatestFrame(frame))
        return;
    const QString subtype = frame.format.subtype;
    const QSize size(int(frame.format.width), int(frame.format.height));
    const bool first = stream->counter == 0;
    if (first)
        qDebug().noquote() << "VISION_WINRT: frame:" << size.width() << size.height() << subtype;
    if (!frame.hasBitmap)
        return;
    std::vector<VisionPlane> planes;
    planes.reserve(frame.planes.size());
    for (size_t i = 0; i < frame.planes.size(); ++i)
    {
        const MediaPlaneDescription& d = frame.planes[i];
        VisionPlane plane;
        plane.width = d.width;
        plane.height = d.height;
        plane.data = frame.bytes ? frame.bytes + std::max(d.startIndex, 0) : nullptr;
        plane.bytesPerLine = d.stride;
        plane.size = PlaneSize(frame, d);
        if (first)
            qDebug().noquote() << "VISION_WINRT: plane:" << int(i) << plane.width << plane.height
                               << plane.bytesPerLine << plane.size;
        planes.push_back(plane);
    }
    auto* ref = new RTFrameRef{std::move(frame.lock)};
    if (stream->callback)
        stream->callback(stream->counter, subtype, size, std::move(planes), ref);
    else
        RT_releaseFrame(ref);
    ++stream->counter;
}

QMap<QString, QVariant> RT_controlRecord(MediaControl& control, const QString& name)
{
    const MediaControl::Capabilities caps = control.GetCapabilities();
    QMap<QString, QVariant> record;
    record.insert(QStringLiteral("name"), name);
    record.insert(QStringLiteral("has_value"), caps.supported);
    record.insert(QStringLiteral("has_auto"), caps.autoModeSupported);
    record.insert(QStringLiteral("default"), caps.defaultValue);
    record.insert(QStringLiteral("min"), caps.min);
    record.insert(QStringLiteral("max"), caps.max);
    record.insert(QStringLiteral("step"), caps.step);
    if (caps.supported)
    {
        double value = 0.0;
        control.TryGetValue(value);
        record.insert(QStringLiteral("value"), value);
    }
    if (caps.autoModeSupported)
    {
        bool on = false;
        control.TryGetAuto(on);
        record.insert(QStringLiteral("auto"), on);
    }
    return record;
}

void RT_applyControl(const VisionCameraSettings& settings, const QString& key, MediaControl& control)
{
    const auto entry = settings.constFind(key);
    if (entry == settings.constEnd())
        return;
    // Auto first, so that a value sent with auto on is still written.
    if (entry->contains(QStringLiteral("auto")))
        control.TrySetAuto(entry->value(QStringLiteral("auto")).toBool());
    if (entry->contains(QStringLiteral("value")))
        control.TrySetValue(entry->value(QStringLiteral("value")).toDouble());
}

template <typename Fn> void Guarded(const char* what, Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const std::exception& e)
    {
        qDebug().noquote() << "VISION_WINRT:" << what << "failed:" << e.what();
    }
    catch (...)
    {
        qDebug().noquote() << "VISION_WINRT:" << what << "failed";
    }
}
} // namespace

void RT_initApartment()
{
    Platform().InitApartment();
}

void RT_enumerateDevices(RTDevicesFn callback)
{
    TaskQueue* queue = LayerQueue();
    if (!queue)
    {
        qDebug() << "VISION_WINRT: no application object, no enumeration";
        return;
    }
    auto list = std::make_shared<QList<RTRecord>>();
    queue->Queue(
        [list]() -> void*
        {
            RT_initApartment();
            QSet<QString> seen;
            for (const MediaSourceGroupPtr& group : Platform().FindAllSourceGroups())
            {
                if (!group || !group->hasSource || seen.contains(group->deviceId))
                    continue;
                seen.insert(group->deviceId);
                list->append(RT_deviceRecord(*group));
            }
            return nullptr;
        },
        [list, callback](void*, bool, TaskElapsed)
        {
            if (callback)
                callback(*list);
        });
}

void RT_enumerateModes(const QString& id, RTModesFn callback)
{
    auto list = std::make_shared<QList<RTRecord>>();
    TaskQueue::RunNow(
        [id, list]() -> void*
        {
            const MediaSourceGroupPtr group = RT_findSourceGroup(id);
            if (!group)
                return nullptr;
            const std::unique_ptr<MediaCaptureSession> capture =
                Platform().InitializeCapture(group, MediaSharing::SharedReadOnly);
            int index = 0;
            for (const MediaFrameFormat& format : capture->SupportedFormats(group->sourceId))
            {
                RTRecord mode;
                mode.insert(QStringLiteral("index"), index++);
                mode.insert(QStringLiteral("frameSize"), QSize(int(format.width), int(format.height)));
                mode.insert(QStringLiteral("mediaType"), format.subtype);
                mode.insert(QStringLiteral("fps"), float(format.numerator) / float(format.denominator));
                // MJPG keeps its index but is never offered.
                if (mode.value(QStringLiteral("mediaType")) != QVariant(QStringLiteral("MJPG")))
                    list->append(mode);
            }
            return nullptr;
        },
        [list, callback](void*, bool, TaskElapsed)
        {
            if (callback)
                callback(*list);
        });
}

void RT_startCapture(const QString& id, int mode, RTFrameFn onFrame, RTDoneFn started)
{
    TaskQueue::RunNow(
        [id, mode, onFrame]() -> void*
        {
            const MediaSourceGroupPtr group = RT_findSourceGroup(id);
            if (!group)
                return nullptr;
            std::unique_ptr<MediaCaptureSession> capture =
                Platform().InitializeCapture(group, MediaSharing::ExclusiveCpu);
            capture->SetFailedHandler(
                [](const QString& message)
                { qDebug().noquote() << "VISION_WINRT: mediaCapture.Failed:" << message; });
            const QString sourceId = group->sourceId;
            qDebug().noquote() << "VISION_WINRT: selected frame source:"
                               << capture->FrameSourceDeviceId(sourceId);
            const QList<MediaFrameFormat> formats = capture->SupportedFormats(sourceId);
            if (mode < 0 || mode >= formats.size())
                throw MediaCaptureError("format index out of range");
            const MediaFrameFormat& format = formats[mode];
            qDebug().noquote() << "VISION_WINRT: selected format:" << format.width << format.height
                               << format.majorType << format.subtype;
            capture->SetFormat(sourceId, mode);
            std::unique_ptr<MediaFrameReader> reader = capture->CreateFrameReader(sourceId);
            if (!reader)
                return nullptr;
            reader->SetRealtime();
            auto* stream = new RTStream;
            stream->capture = std::move(capture);
            stream->sourceId = sourceId;
            stream->reader = std::move(reader);
            stream->callback = onFrame;
            RT_setStream(id, mode, stream);
            stream->reader->SetFrameArrived(
                [stream]
                {
                    // Nothing thrown here reaches the platform.
                    try
                    {
                        RT_onFrameArrived(stream);
                    }
                    catch (...)
                    {
                    }
                });
            stream->reader->Start();
            return nullptr;
        },
        [started](void*, bool, TaskElapsed elapsed)
        {
            qDebug().nospace().noquote() << "VISION_WINRT: stream start took " << elapsed << "ms";
            if (started)
                started();
        });
}

void RT_stopCapture(const QString& id, int mode, RTDoneFn stopped)
{
    RTStream* stream = RT_getStream(id, mode);
    if (!stream)
    {
        qDebug().noquote() << "VISION_WINRT: could not find stop stream" << id << mode;
        // The worker waits for this to get back to idle.
        if (stopped)
            stopped();
        return;
    }
    TaskQueue::RunNow(
        [stream]() -> void*
        {
            try
            {
                stream->reader->Stop();
            }
            catch (...)
            {
                stream->reader->Close();
                throw;
            }
            stream->reader->Close();
            return nullptr;
        },
        [id, mode, stream, stopped](void*, bool, TaskElapsed elapsed)
        {
            RT_setStream(id, mode, nullptr);
            delete stream;
            qDebug().nospace().noquote() << "VISION_WINRT: stream stop took " << elapsed << "ms";
            if (stopped)
                stopped();
        });
}

void RT_getCameraSettings(const QString& id, int mode, RTSettingsFn callback)
{
    auto settings = std::make_shared<VisionCameraSettings>();
    TaskQueue::RunNow(
        [id, mode, settings]() -> void*
        {
            RTStream* stream = RT_getStream(id, mode);
            if (!stream)
                return nullptr;
            for (const ControlEntry& entry : kControls)
            {
                if (MediaControl* control = stream->capture->Control(entry.kind))
                    settings->insert(QLatin1String(entry.key),
                                     RT_controlRecord(*control, QLatin1String(entry.name)));
            }
            return nullptr;
        },
        [settings, callback](void*, bool error, TaskElapsed)
        {
            if (callback)
                callback(error ? VisionCameraSettings() : *settings);
        });
}

void RT_setCameraSettings(const QString& id, int mode, const VisionCameraSettings& settings, RTDoneFn done)
{
    TaskQueue::RunNow(
        [id, mode, settings]() -> void*
        {
            RTStream* stream = RT_getStream(id, mode);
            if (!stream)
                return nullptr;
            for (const ControlEntry& entry : kControls)
            {
                if (MediaControl* control = stream->capture->Control(entry.kind))
                    RT_applyControl(settings, QLatin1String(entry.key), *control);
            }
            return nullptr;
        },
        [done](void*, bool, TaskElapsed)
        {
            if (done)
                done();
        });
}

void RT_startDeviceObservers(RTDeviceChangeFn callback)
{
    g_initialEnumeration.store(true);
    Guarded("device observers start",
            [&]
            {
                std::unique_ptr<MediaDeviceWatcher> watcher = Platform().CreateSourceGroupWatcher();
                auto report = [callback](const QString& id, bool active)
                {
                    if (g_initialEnumeration.load() || !callback)
                        return;
                    try
                    {
                        callback(id, active);
                    }
                    catch (...)
                    {
                    }
                };
                MediaDeviceWatcher::Handlers handlers;
                handlers.added = [report](const QString& id) { report(id, true); };
                handlers.updated = [report](const QString& id) { report(id, true); };
                handlers.removed = [report](const QString& id) { report(id, false); };
                handlers.enumerationCompleted = [] { g_initialEnumeration.store(false); };
                watcher->SetHandlers(std::move(handlers));
                MediaDeviceWatcher* started = watcher.get();
                std::unique_ptr<MediaDeviceWatcher> previous;
                {
                    std::lock_guard<std::mutex> guard(g_watcherLock);
                    previous = std::move(g_watcher);
                    g_watcher = std::move(watcher);
                }
                previous.reset();
                started->Start();
            });
}

void RT_stopDeviceObservers()
{
    std::unique_ptr<MediaDeviceWatcher> watcher;
    {
        std::lock_guard<std::mutex> guard(g_watcherLock);
        watcher = std::move(g_watcher);
    }
    if (!watcher)
    {
        qDebug() << "VISION_WINRT: double stop of device observers";
        return;
    }
    Guarded("device observers stop", [&] { watcher->Stop(); });
}

void RT_releaseFrame(void* ref)
{
    if (!ref)
        return;
    auto* frame = static_cast<RTFrameRef*>(ref);
    if (frame->lock)
        Guarded("frame release", [&] { frame->lock->Close(); });
    delete frame;
}

QList<QPair<QString, int>> RT_registeredStreams()
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    QList<QPair<QString, int>> streams;
    for (auto device = g_registry.cbegin(); device != g_registry.cend(); ++device)
        for (auto mode = device->cbegin(); mode != device->cend(); ++mode)
            streams.append({device.key(), mode.key()});
    std::sort(streams.begin(), streams.end());
    return streams;
}

bool RT_enumerationIdle()
{
    return !g_queue || g_queue->IsIdle();
}
