/*
 * Holds the selected camera and runs previews, photos and settings requests on it.
 * SetUpCameraSources creates one local and one network source; SelectCamera picks a device from
 * them and starts it, and ChooseMode then fixes the mode index and rate that later streams use. A
 * preview frame is scaled on a task queue and shown in a label, while a photo is copied and sent
 * out with its request id. Since camera points at a device in sources, streams are stopped and the
 * pointer is cleared before the sources are emptied.
 */
#include "camera/capture/CameraCap.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/services/LaserCameras.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/capture/HTTPVisionSource.h"
#include "camera/capture/MediaCapturePlatform.h"
#include "camera/capture/Qt6VisionSource.h"
#include "camera/capture/RTVisionSource.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr auto kPreferredFps = QLatin1StringView("preferredCameraFPS");
constexpr int kIgnoredEvent = 1022;

// A deep copy of the pixels in a buffer of its own, so that the camera gets
// its frame buffer back as soon as the delivery is over.
QImage CopyPixels(const QImage& image)
{
    if (image.isNull())
        return QImage();
    // Counts the padding at the end of each line as well, which is why the copy is built with the
    // same bytesPerLine.
    const size_t bytes = size_t(image.sizeInBytes());
    uchar* buffer = new (std::nothrow) uchar[bytes];
    if (!buffer)
    {
        qDebug() << "CAMERA: no memory for the photo";
        return QImage();
    }
    std::memcpy(buffer, image.constBits(), bytes);
    // QImage does not own a buffer passed in this way; the cleanup function frees it when the last
    // image sharing it goes.
    QImage copy(
        buffer, image.width(), image.height(), image.bytesPerLine(), image.format(),
        [](void* info) { delete[] static_cast<uchar*>(info); }, buffer);
    copy.setColorTable(image.colorTable());
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    return copy;
}

// Two significant digits, as the chooser rounds 29.97 to 30; rates of 100
// and more keep their third digit instead of turning into exponents.
QString FpsText(float rate)
{
    return QString::number(double(rate), 'g', std::fabs(rate) >= 100.0f ? 3 : 2) + QStringLiteral(" fps");
}

// Null for a missing device or mode list and for an index outside the list, so the -1 that stands
// for no mode needs no test of its own.
const CameraMode* ModeAt(const VisionDevice* device, int index)
{
    if (!device || !device->modes || index < 0 || size_t(index) >= device->modes->modes.size())
        return nullptr;
    return device->modes->modes[size_t(index)];
}

CameraCap* g_cameraCap = nullptr;
// The facade the drivers' head-camera calls reach.
CameraCap* g_laserCameraReceiver = nullptr;

void DestroyCameraCap()
{
    delete g_cameraCap;
    g_cameraCap = nullptr;
}
} // namespace

CameraCap::CameraCap() : QObject(nullptr), taskQueue(std::make_unique<TaskQueue>())
{
    RegisterVisionMetaTypes();
}

CameraCap::~CameraCap()
{
    // The handlers capture this object, so they must not outlive it. When another facade has
    // installed its own since, those are left alone.
    if (g_laserCameraReceiver == this)
    {
        LaserCameras::SetLaserCameraHandlers(nullptr, nullptr);
        g_laserCameraReceiver = nullptr;
    }
    networkCameraSource = nullptr;
    taskQueue.reset();
    previewStream.reset();
    photoStream.reset();
    camera = nullptr;
    sources.Clear();
}

void CameraCap::ReleaseSources()
{
    // Comes first so that the streams are stopped while the device they run on still exists.
    CloseCamera();
    networkCameraSource = nullptr;
    sources.Clear();
}

void CameraCap::CreateSources()
{
    // This runs again each time the sources are rebuilt, and the unique connection keeps one
    // change from being reported twice.
    connect(&sources, &VisionSourceList::deviceChange, this, &CameraCap::devicesChanged,
            Qt::UniqueConnection);
    VisionDeviceSource* local = nullptr;
    if (useWinRT && HasMediaCapturePlatform())
    {
        local = new RTVisionDeviceSource;
    }
    else
    {
        if (useWinRT)
            qDebug() << "CAMERA: no Windows media capture here, using Qt Multimedia";
        local = new Qt6VisionDeviceSource(setupHooks.localCameras);
    }
    if (setupHooks.sourceCreated)
        setupHooks.sourceCreated(local);
    sources.AddSource(local);

    auto* network = new HTTPVisionDeviceSource;
    networkCameraSource = network;
    if (setupHooks.sourceCreated)
        setupHooks.sourceCreated(network);
    connect(&network->presenceTimer, &QTimer::timeout, network, &HTTPVisionDeviceSource::CheckWeCreatCamera,
            Qt::UniqueConnection);
    network->presenceTimer.setTimerType(Qt::CoarseTimer);
    network->presenceTimer.start(1000);
    network->StartDiscovery();
    sources.AddSource(network);

    // Walks a copy of the list, so a change to the sources during a refresh does not disturb the
    // loop.
    const QList<VisionDeviceSource*> all = sources.sources;
    for (VisionDeviceSource* source : all)
        source->refreshDevices();
}

void CameraCap::AddLaserCamera(const QString& address, const QString& name)
{
    if (!networkCameraSource || address.isEmpty())
        return;
    const QString url = QStringLiteral("http://") + address + QLatin1Char(':') +
                        QString::number(networkCameraSource->cameraPort) + QStringLiteral("/streamJpg/2");
    // The id is made from the address alone, so RemoveLaserCamera finds the device again whatever
    // name it was added under.
    networkCameraSource->CreateHTTPCamera(NetworkCameraId(address), name + QStringLiteral(" @ ") + address,
                                          url, QStringLiteral("JPG"), 2.0f);
}

void CameraCap::RemoveLaserCamera(const QString& address)
{
    if (!networkCameraSource)
        return;
    VisionDevice* device = networkCameraSource->FindDevice(NetworkCameraId(address));
    HTTPVisionWorker* worker = HTTPVisionDeviceSource::WorkerOf(device);
    // A second removal ends here, as the first has already marked the worker unavailable. The
    // device object is not deleted by this method, since camera may still point at it.
    if (!worker || !worker->available)
        return;
    device->Stop(nullptr);
    worker->available = false;
    networkCameraSource->refreshDevices();
}

void CameraCap::InstallLaserCameraHandlers()
{
    g_laserCameraReceiver = this;
    LaserCameras::SetLaserCameraHandlers([this](const QString& address, const QString& name)
                                         { AddLaserCamera(address, name); },
                                         [this](const QString& address) { RemoveLaserCamera(address); });
}

int CameraCap::ListCameras()
{
    cameraChoices.clear();
    for (const VisionDeviceSource* source : std::as_const(sources.sources))
        for (const VisionDevice* device : source->devices)
            if (device->worker && device->worker->isAvailable())
                cameraChoices.append({device->name, device->id});
    return int(cameraChoices.size());
}

QString CameraCap::CameraId() const
{
    return camera ? camera->id : wantedCameraId;
}

bool CameraCap::SelectCamera(const QString& id)
{
    VisionDevice* device = sources.FindDeviceId(id, true);
    if (!device)
    {
        qDebug() << "camera" << id << "not available yet";
        // Remembered so that CameraId can report it while no camera is selected. A camera selected
        // earlier stays selected.
        wantedCameraId = id;
        return false;
    }
    qDebug() << "camera" << id << "found";
    SelectCamera(device);
    return true;
}

void CameraCap::SelectCamera(VisionDevice* device)
{
    if (!device)
        return;
    captureWidth = 0;
    captureHeight = 0;
    // The mode index of the camera before means nothing for this one.
    modeIndex = -1;
    wantedCameraId = device->id;
    // Has to be set before Start: ChooseMode ignores a device that is not the selected one, so a
    // start that answers at once would be lost.
    camera = device;
    qDebug() << "CAMERA: stream" << device->name;
    device->Start([this, device](ModeList* list) { ChooseMode(device, list); });
}

void CameraCap::ChooseMode(VisionDevice* device, ModeList* list)
{
    // A camera deselected while it started must not set the mode of the
    // one selected since.
    if (device != camera)
        return;
    QStringList names;
    if (list)
        for (const CameraMode* mode : list->modes)
            names.append(mode->name);
    qDebug().noquote() << QStringLiteral("CAMERA: modes ") + names.join(QStringLiteral(", "));

    modeFps = 0.0f;
    // The wanted rate comes from the device record, else from the preferences, else it is 1, and
    // zero counts as unset at each step. A record with 0 and preferences with 15 give 15.
    if (const DeviceRecord* record = GetCurrentDevice())
    {
        float preferred = 0.0f;
        if (record->GetSettingFloat(kPreferredFps, preferred))
            modeFps = preferred;
    }
    if (modeFps == 0.0f)
    {
        const AppPrefs* prefs = GetAppPrefs();
        modeFps = prefs ? prefs->CameraModeFps : 1.0f;
    }
    if (modeFps == 0.0f)
        modeFps = 1.0f;

    modeIndex = list ? list->BestMode(modeFps) : -1;
    if (const CameraMode* mode = ModeAt(device, modeIndex))
    {
        qDebug().noquote() << QStringLiteral("CAMERA: capture mode %1 %2fps")
                                  .arg(mode->name, QString::number(double(mode->maxRate), 'g', 6));
        captureWidth = mode->size.width();
        captureHeight = mode->size.height();
    }
    else
    {
        modeIndex = -1;
        captureWidth = 0;
        captureHeight = 0;
        qDebug() << "CAMERA: no available capture mode";
    }
    // Sent even when no mode was found; CaptureSize then returns false, which is how a receiver
    // can tell the two cases apart.
    emit readyForCapture(true);
}

VisionStreamerPtr CameraCap::Stream(int skipFrames, int frameBudget, float fps, VisionFrameFn onFrame,
                                    VisionStoppedFn onStopped)
{
    if (!camera)
        return nullptr;
    return camera->StreamMode(modeIndex, modeFps, skipFrames, frameBudget, fps, std::move(onFrame),
                              std::move(onStopped));
}

VisionStreamerPtr CameraCap::Preview(QStackedWidget* widget, TaskQueue* queue, Cancellable cancel)
{
    qDebug() << "CAMERA: preview stream started";
    if (!camera)
        return nullptr;
    if (widget)
    {
        QString tip = QStringLiteral("Invalid Mode");
        if (const CameraMode* mode = ModeAt(camera, modeIndex))
        {
            float rate = 0.0f;
            mode->DeviceModeForRate(modeFps, nullptr, &rate);
            tip =
                mode->name + QLatin1Char(' ') + QString::number(double(rate), 'g', 6) + QStringLiteral("fps");
        }
        widget->setToolTip(tip);
    }
    const AppPrefs* prefs = GetAppPrefs();
    const float previewFps = prefs ? prefs->CameraPreviewFps : 2.5f;

    // The widget may go before the stream does.
    const QPointer<QStackedWidget> target(widget);
    auto onFrame = [target, queue, cancel](VisionFrame frame)
    {
        // A frame that arrives while the one before is still being scaled is dropped, so the
        // preview does not fall behind the camera.
        if (cancel.IsCancelled() || !queue || !queue->IsIdle() || !target)
            return;
        QLabel* label = PreviewLabel(target.data());
        if (!label)
            return;
        // Read here because the task may run on the queue's thread, where widgets must not be
        // touched. The task therefore gets just the frame and a size.
        const QSize size = label->size();
        queue->Queue(
            [frame, size]() -> void*
            {
                const QImage image = frame.Image();
                return new QImage(image.isNull()
                                      ? QImage()
                                      : image.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation));
            },
            [target, cancel](void* result, bool error, TaskElapsed elapsed)
            {
                Q_UNUSED(error);
                Q_UNUSED(elapsed);
                // Takes ownership before the checks, so the picture is freed on the early returns
                // too.
                const std::unique_ptr<QImage> picture(static_cast<QImage*>(result));
                if (cancel.IsCancelled() || !target)
                    return;
                QLabel* shown = PreviewLabel(target.data());
                if (!shown || !picture)
                    return;
                shown->setScaledContents(false);
                shown->setPixmap(QPixmap::fromImage(*picture));
                // Without this the label would take the pixmap's size as its minimum, and the
                // window could not be made smaller.
                shown->setMinimumSize(1, 1);
            });
    };
    auto onStopped = [target, cancel]
    {
        // After a cancel the widget may already show another stream, whose tooltip and picture
        // must stay.
        if (cancel.IsCancelled() || !target)
            return;
        target->setToolTip(QString());
        if (QLabel* label = PreviewLabel(target.data()))
            label->setPixmap(QPixmap());
    };
    return camera->StreamMode(modeIndex, modeFps, 0, 0, previewFps, onFrame, onStopped);
}

// The stream goes to the caller through done and is not kept here, so StopPreview does not end it.
// Without a camera, or after a cancel, done is not called.
void CameraCap::StartPreview(QStackedWidget* widget, TaskQueue* queue, Cancellable cancel, PreviewDoneFn done)
{
    if (!camera)
        return;
    const QPointer<QStackedWidget> target(widget);
    camera->Start(
        [this, target, queue, cancel, done](ModeList*)
        {
            if (cancel.IsCancelled() || !done)
                return;
            done(Preview(target.data(), queue, cancel));
        });
}

bool CameraCap::StartPreview(QStackedWidget* widget, Cancellable& cancel)
{
    if (!camera)
        return false;
    const QPointer<QStackedWidget> target(widget);
    const Cancellable token = cancel;
    camera->Start(
        [this, target, token](ModeList*)
        {
            if (token.IsCancelled())
            {
                qDebug() << "CAMERA: preview stream took too long, camera changed.";
                return;
            }
            previewStream = Preview(target.data(), taskQueue.get(), token);
        });
    // True means that the start was requested; the stream itself begins in the callback above,
    // unless it was cancelled by then.
    return true;
}

void CameraCap::StopPreview()
{
    if (!previewStream)
        return;
    // The member is emptied before Stop, so a callback that comes back here finds nothing to stop,
    // while the local pointer keeps the streamer alive until the call returns.
    const VisionStreamerPtr stream = std::move(previewStream);
    previewStream.reset();
    stream->Stop();
}

void CameraCap::StopPhoto()
{
    if (!photoStream)
        return;
    const VisionStreamerPtr stream = std::move(photoStream);
    photoStream.reset();
    stream->Stop();
}

void CameraCap::StopCamera(VisionStoppedFn onStopped)
{
    StopPreview();
    StopPhoto();
    // The callback also runs when no camera is selected, so a caller waiting for the stop is not
    // left hanging.
    if (camera)
        camera->Stop(std::move(onStopped));
    else if (onStopped)
        onStopped();
}

// Ends both streams and forgets the selection, the remembered id included. It does not stop the
// device itself; StopCamera does that.
bool CameraCap::CloseCamera()
{
    emit readyForCapture(false);
    StopPreview();
    StopPhoto();
    camera = nullptr;
    wantedCameraId.clear();
    return true;
}

// True means the photo was asked for. The picture follows through processCapturedImage, and it is
// null when the frame held none or memory ran out, so receivers have to check it.
bool CameraCap::TakePhoto(int skipFrames)
{
    if (!camera)
        return false;
    ++photoRequestId;
    // Each photo reports the id it was asked with, so that a second request
    // before the first frame does not hide the first photo.
    const int requestId = photoRequestId;
    // Weak, or the stream would keep itself alive through its own callback.
    auto handle = std::make_shared<std::weak_ptr<VisionStreamer>>();
    // The handle can be filled only after StreamMode has returned. A stop reported before that
    // finds it empty and leaves photoStream as it is.
    photoStream = camera->StreamMode(
        modeIndex, modeFps, skipFrames, 1, 0.0f,
        [this, requestId](VisionFrame frame)
        { emit processCapturedImage(requestId, CopyPixels(frame.Image())); },
        [this, handle]
        {
            // Only this photo's own handle: a later request's stays.
            const VisionStreamerPtr own = handle->lock();
            if (own && photoStream == own)
                photoStream.reset();
        });
    *handle = photoStream;
    return true;
}

void CameraCap::RequestSettings()
{
    if (!camera || camera->state != VisionDevice::Running)
        return;
    // Queued before the request is made, so that a quick answer finds its waiter.
    camera->settingsWaiters.push_back(
        [this](VisionCameraSettings settings)
        {
            if (camera)
                emit settingsUpdate(camera->id, settings);
        });
    camera->RequestWorkerSettings();
}

void CameraCap::UpdateSettings(const QString& cameraId, const VisionCameraSettings& settings)
{
    // The id has to match, so settings meant for a camera deselected since are not applied to its
    // successor.
    if (!camera || camera->id != cameraId || camera->state != VisionDevice::Running)
        return;
    camera->UpdateWorkerSettings(settings);
}

void CameraCap::FillFpsChoices(QComboBox* box)
{
    if (!box)
        return;
    // Blocked so that filling the box does not look like a choice by the user; the earlier state
    // is restored at the end.
    const bool wasBlocked = box->blockSignals(true);
    box->clear();
    box->addItem(QStringLiteral("-"), QVariant());
    const DeviceRecord* record = GetCurrentDevice();
    const CameraMode* mode = ModeAt(camera, modeIndex);
    if (record && mode)
    {
        // ModeAt found a mode, so camera and its mode list are not null here.
        QList<float> rates = camera->modes->RatesForSize(mode->size);
        float preferred = 0.0f;
        const bool havePreferred = record->GetSettingFloat(kPreferredFps, preferred);
        auto near = [preferred](float rate) { return std::fabs(rate - preferred) <= 0.1f; };
        // Rates within 0.1 count as equal: a stored 30 selects an offered 29.97 and is not listed
        // twice. A stored 12 beside 15 and 30 is added, and after sorting the box holds "-", 12,
        // 15 and 30 with index 1 selected.
        if (havePreferred && std::fabs(preferred) > 0.1f && std::none_of(rates.cbegin(), rates.cend(), near))
            rates.append(preferred);
        std::sort(rates.begin(), rates.end());
        int current = 0;
        for (const float rate : std::as_const(rates))
        {
            box->addItem(FpsText(rate), QVariant(rate));
            if (havePreferred && near(rate))
                current = box->count() - 1;
        }
        box->setCurrentIndex(current);
    }
    box->blockSignals(wasBlocked);
}

void CameraCap::FillPreferredFpsChoice(QComboBox* box)
{
    if (!box)
        return;
    const bool wasBlocked = box->blockSignals(true);
    box->clear();
    box->addItem(QStringLiteral("-"), QVariant());
    // Needs just the stored rate, so this box can be filled while no camera is running.
    if (const DeviceRecord* record = GetCurrentDevice())
    {
        float preferred = 0.0f;
        if (record->GetSettingFloat(kPreferredFps, preferred) && preferred != 0.0f)
        {
            box->addItem(FpsText(preferred), QVariant(preferred));
            box->setCurrentIndex(1);
        }
        else
        {
            box->setCurrentIndex(0);
        }
    }
    box->blockSignals(wasBlocked);
}

// More than a lookup: it also brings page 1 of the stack to the front. Null when there is no such
// page or it holds no label.
QLabel* CameraCap::PreviewLabel(QStackedWidget* widget)
{
    if (!widget)
        return nullptr;
    widget->setCurrentIndex(1);
    QWidget* page = widget->widget(1);
    return page ? page->findChild<QLabel*>() : nullptr;
}

bool CameraCap::CaptureSize(int& width, int& height) const
{
    if (captureWidth >= 1 && captureHeight >= 1)
    {
        width = captureWidth;
        height = captureHeight;
        return true;
    }
    width = 0;
    height = 0;
    return false;
}

void CameraCap::LogDiagnostics() const
{
    sources.LogDiagnostics();
}

bool CameraCap::event(QEvent* ev)
{
    if (int(ev->type()) == kIgnoredEvent)
        return true;
    return QObject::event(ev);
}

void CameraCap::devicesChanged() {}

// Creates the facade on the first call and returns null without an application object, so callers
// have to check. The post routine deletes it while the application object is being destroyed.
CameraCap* GetCameraCap()
{
    if (!g_cameraCap)
    {
        // Its task queue's thread and the sources' threads need the
        // application object, and must be gone before it.
        if (!QCoreApplication::instance())
        {
            qWarning() << "CAMERA: the camera facade needs the application object";
            return nullptr;
        }
        g_cameraCap = new CameraCap;
        g_cameraCap->InstallLaserCameraHandlers();
        qAddPostRoutine(DestroyCameraCap);
    }
    return g_cameraCap;
}

bool CameraIsActive()
{
    // Merely asking creates the facade if there is none yet.
    const CameraCap* cap = GetCameraCap();
    return cap && cap->HasCamera();
}

void SetUpCameraSources()
{
    CameraCap* cap = GetCameraCap();
    if (!cap)
        return;
    const AppPrefs* prefs = GetAppPrefs();
    // CreateSources reads this setting, so it has to be made first. Releasing the old sources next
    // means a repeated call replaces them instead of adding more, and it also closes the selected
    // camera.
    cap->SetUseWinRT(!(prefs ? prefs->UseDefaultCameraCapture : false));
    cap->ReleaseSources();
    cap->CreateSources();
    if (DebugLogEnabled)
        qDebug() << "Camera library initialized";
}
