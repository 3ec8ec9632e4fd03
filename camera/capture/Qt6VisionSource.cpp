#include "camera/capture/Qt6VisionSource.h"

#include "CoreGui/foundation/ThreadHandOff.h"

#include <QCameraFormat>
#include <QDebug>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QThread>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

namespace
{
// The controls of a real camera.
class QCameraControls : public Qt6CameraControls
{
public:
    explicit QCameraControls(QCamera* camera) : c(camera) {}
    QCamera::Features supportedFeatures() const override { return c->supportedFeatures(); }
    bool isWhiteBalanceModeSupported(QCamera::WhiteBalanceMode mode) const override
    {
        return c->isWhiteBalanceModeSupported(mode);
    }
    QCamera::WhiteBalanceMode whiteBalanceMode() const override { return c->whiteBalanceMode(); }
    void setWhiteBalanceMode(QCamera::WhiteBalanceMode mode) override { c->setWhiteBalanceMode(mode); }
    int colorTemperature() const override { return c->colorTemperature(); }
    void setColorTemperature(int kelvin) override { c->setColorTemperature(kelvin); }
    bool isExposureModeSupported(QCamera::ExposureMode mode) const override
    {
        return c->isExposureModeSupported(mode);
    }
    QCamera::ExposureMode exposureMode() const override { return c->exposureMode(); }
    void setExposureMode(QCamera::ExposureMode mode) override { c->setExposureMode(mode); }
    float exposureCompensation() const override { return c->exposureCompensation(); }
    int isoSensitivity() const override { return c->isoSensitivity(); }
    int minimumIsoSensitivity() const override { return c->minimumIsoSensitivity(); }
    int maximumIsoSensitivity() const override { return c->maximumIsoSensitivity(); }
    float exposureTime() const override { return c->exposureTime(); }
    float manualExposureTime() const override { return c->manualExposureTime(); }
    void setManualExposureTime(float seconds) override { c->setManualExposureTime(seconds); }
    float minimumExposureTime() const override { return c->minimumExposureTime(); }
    float maximumExposureTime() const override { return c->maximumExposureTime(); }
    bool isFocusModeSupported(QCamera::FocusMode mode) const override
    {
        return c->isFocusModeSupported(mode);
    }
    QCamera::FocusMode focusMode() const override { return c->focusMode(); }
    void setFocusMode(QCamera::FocusMode mode) override { c->setFocusMode(mode); }
    float focusDistance() const override { return c->focusDistance(); }
    void setFocusDistance(float distance) override { c->setFocusDistance(distance); }

private:
    QCamera* c;
};

QMap<QString, QVariant> Control(const QString& name, bool hasValue, bool hasAuto)
{
    QMap<QString, QVariant> control;
    control.insert(QStringLiteral("name"), name);
    control.insert(QStringLiteral("has_value"), hasValue);
    control.insert(QStringLiteral("has_auto"), hasAuto);
    return control;
}

void Range(QMap<QString, QVariant>& control, const QVariant& def, const QVariant& min, const QVariant& max,
           const QVariant& step)
{
    control.insert(QStringLiteral("default"), def);
    control.insert(QStringLiteral("min"), min);
    control.insert(QStringLiteral("max"), max);
    control.insert(QStringLiteral("step"), step);
}

QList<Qt6FormatRecord> Records(const QList<QCameraFormat>& formats)
{
    QList<Qt6FormatRecord> records;
    for (const QCameraFormat& f : formats)
        records.append({f.resolution(), f.pixelFormat(), f.maxFrameRate()});
    return records;
}
} // namespace

QString Qt6PixelFormatName(QVideoFrameFormat::PixelFormat format)
{
    switch (format)
    {
    case QVideoFrameFormat::Format_Invalid:
        return QStringLiteral("Invalid");
    case QVideoFrameFormat::Format_ARGB8888:
        return QStringLiteral("ARGB8888");
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
        return QStringLiteral("ARGB8888_Premultiplied");
    case QVideoFrameFormat::Format_XRGB8888:
        return QStringLiteral("XRGB8888");
    case QVideoFrameFormat::Format_BGRA8888:
        return QStringLiteral("BGRA8888");
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
        return QStringLiteral("BGRA8888_Premultiplied");
    case QVideoFrameFormat::Format_BGRX8888:
        return QStringLiteral("BGRX8888");
    case QVideoFrameFormat::Format_ABGR8888:
        return QStringLiteral("ABGR8888");
    case QVideoFrameFormat::Format_XBGR8888:
        return QStringLiteral("XBGR8888");
    case QVideoFrameFormat::Format_RGBA8888:
        return QStringLiteral("RGBA8888");
    case QVideoFrameFormat::Format_RGBX8888:
        return QStringLiteral("RGBX8888");
    case QVideoFrameFormat::Format_AYUV:
        return QStringLiteral("AYUV");
    case QVideoFrameFormat::Format_AYUV_Premultiplied:
        return QStringLiteral("AYUV_Premultiplied");
    case QVideoFrameFormat::Format_YUV420P:
        return QStringLiteral("YUV420P");
    case QVideoFrameFormat::Format_YUV422P:
        return QStringLiteral("YUV422P");
    case QVideoFrameFormat::Format_YV12:
        return QStringLiteral("YV12");
    case QVideoFrameFormat::Format_UYVY:
        return QStringLiteral("UYVY");
    case QVideoFrameFormat::Format_YUYV:
        return QStringLiteral("YUYV");
    case QVideoFrameFormat::Format_NV12:
        return QStringLiteral("NV12");
    case QVideoFrameFormat::Format_NV21:
        return QStringLiteral("NV21");
    case QVideoFrameFormat::Format_IMC1:
        return QStringLiteral("IMC1");
    case QVideoFrameFormat::Format_IMC2:
        return QStringLiteral("IMC2");
    case QVideoFrameFormat::Format_IMC3:
        return QStringLiteral("IMC3");
    case QVideoFrameFormat::Format_IMC4:
        return QStringLiteral("IMC4");
    case QVideoFrameFormat::Format_Y8:
        return QStringLiteral("Y8");
    case QVideoFrameFormat::Format_Y16:
        return QStringLiteral("Y16");
    case QVideoFrameFormat::Format_P010:
        return QStringLiteral("P010");
    case QVideoFrameFormat::Format_P016:
        return QStringLiteral("P016");
    case QVideoFrameFormat::Format_SamplerExternalOES:
        return QStringLiteral("SamplerExternalOES");
    case QVideoFrameFormat::Format_Jpeg:
        return QStringLiteral("JPEG");
    case QVideoFrameFormat::Format_SamplerRect:
        return QStringLiteral("SamplerRect");
    case QVideoFrameFormat::Format_YUV420P10:
        return QStringLiteral("YUV420P10");
    }
    return QStringLiteral("none");
}

void FillQt6Modes(ModeList& modes, const QList<Qt6FormatRecord>& formats, int current)
{
    modes.Clear();
    for (int i = 0; i < formats.size(); ++i)
    {
        const Qt6FormatRecord& f = formats[i];
        modes.AddMode(i, f.resolution, Qt6PixelFormatName(f.pixelFormat), f.maxFrameRate, i == current);
    }
    std::stable_sort(
        modes.modes.begin(), modes.modes.end(),
        [](const CameraMode* a, const CameraMode* b)
        { return qint64(a->size.width()) * a->size.height() > qint64(b->size.width()) * b->size.height(); });
}

VisionCameraSettings Qt6ControlSettings(const Qt6CameraControls& c)
{
    VisionCameraSettings settings;
    const QCamera::Features features = c.supportedFeatures();
    const bool manualExposure = c.isExposureModeSupported(QCamera::ExposureManual);
    const bool autoExposure = c.isExposureModeSupported(QCamera::ExposureAuto);
    const bool exposureIsAuto = c.exposureMode() == QCamera::ExposureAuto;

    if (features.testFlag(QCamera::Feature::ColorTemperature))
    {
        const bool manual = c.whiteBalanceMode() == QCamera::WhiteBalanceManual;
        auto control = Control(QStringLiteral("whitebalance"),
                               c.isWhiteBalanceModeSupported(QCamera::WhiteBalanceManual),
                               c.isWhiteBalanceModeSupported(QCamera::WhiteBalanceAuto));
        Range(control, 0, 0, 10000, 100);
        control.insert(QStringLiteral("value"), manual ? c.colorTemperature() : 0);
        control.insert(QStringLiteral("auto"), !manual);
        settings.insert(QStringLiteral("whitebalance"), control);
    }
    if (features.testFlag(QCamera::Feature::ExposureCompensation))
    {
        auto control = Control(QStringLiteral("exposure compensation"), manualExposure, autoExposure);
        Range(control, 0, -20, 20, 1);
        control.insert(QStringLiteral("value"), double(c.exposureCompensation()));
        control.insert(QStringLiteral("auto"), exposureIsAuto);
        settings.insert(QStringLiteral("exposure compensation"), control);
    }
    if (features.testFlag(QCamera::Feature::IsoSensitivity))
    {
        auto control = Control(QStringLiteral("iso"), manualExposure, autoExposure);
        Range(control, 1000, c.minimumIsoSensitivity(), c.maximumIsoSensitivity(), 1);
        control.insert(QStringLiteral("value"), double(c.isoSensitivity()));
        settings.insert(QStringLiteral("iso"), control);
    }
    if (features.testFlag(QCamera::Feature::ManualExposureTime))
    {
        auto control = Control(QStringLiteral("exposure"), manualExposure, autoExposure);
        Range(control, 0, double(c.minimumExposureTime()), double(c.maximumExposureTime()), 0.1);
        control.insert(QStringLiteral("value"),
                       double(exposureIsAuto ? c.exposureTime() : c.manualExposureTime()));
        control.insert(QStringLiteral("auto"), exposureIsAuto);
        settings.insert(QStringLiteral("exposure"), control);
    }
    if (features.testFlag(QCamera::Feature::FocusDistance))
    {
        auto control = Control(QStringLiteral("focus"), true, c.isFocusModeSupported(QCamera::FocusModeAuto));
        Range(control, 0.5, 0.0, 1.0, 0.001);
        control.insert(QStringLiteral("value"), double(c.focusDistance()));
        control.insert(QStringLiteral("auto"), c.focusMode() == QCamera::FocusModeAuto);
        settings.insert(QStringLiteral("focus"), control);
    }
    return settings;
}

void ApplyQt6ControlSettings(Qt6CameraControls& c, const VisionCameraSettings& settings)
{
    const QString autoKey = QStringLiteral("auto");
    const QString valueKey = QStringLiteral("value");
    if (settings.contains(QStringLiteral("whitebalance")))
    {
        const auto& control = settings[QStringLiteral("whitebalance")];
        if (control.contains(autoKey))
            c.setWhiteBalanceMode(control[autoKey].toBool() ? QCamera::WhiteBalanceAuto
                                                            : QCamera::WhiteBalanceManual);
        if (control.contains(valueKey))
        {
            const double kelvin = control[valueKey].toDouble();
            if (std::isfinite(kelvin))
                c.setColorTemperature(int(std::clamp(std::trunc(kelvin), -1.0e9, 1.0e9)));
        }
    }
    if (settings.contains(QStringLiteral("exposure")))
    {
        const auto& control = settings[QStringLiteral("exposure")];
        if (control.contains(autoKey))
            c.setExposureMode(control[autoKey].toBool() ? QCamera::ExposureAuto : QCamera::ExposureManual);
        if (control.contains(valueKey))
            c.setManualExposureTime(control[valueKey].toFloat());
    }
    if (settings.contains(QStringLiteral("focus")))
    {
        const auto& control = settings[QStringLiteral("focus")];
        if (control.contains(autoKey))
            c.setFocusMode(control[autoKey].toBool() ? QCamera::FocusModeAuto : QCamera::FocusModeManual);
        if (control.contains(valueKey))
            c.setFocusDistance(control[valueKey].toFloat());
    }
}

QList<Qt6CameraEntry> SystemQt6Cameras()
{
    QList<Qt6CameraEntry> list;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        list.append({QString::fromUtf8(device.id()), device.description(), device});
    return list;
}

// --- worker

Qt6VisionWorker::Qt6VisionWorker(const QCameraDevice& device) : cameraDevice(device) {}

Qt6VisionWorker::~Qt6VisionWorker()
{
    m_controls.reset();
    delete sink;
    delete captureSession;
    delete camera;
}

void Qt6VisionWorker::start()
{
    qDebug() << "starting camera device";
    m_controls.reset();
    delete sink;
    sink = nullptr;
    delete captureSession;
    captureSession = nullptr;
    delete camera;
    camera = new QCamera(cameraDevice);
    m_controls = std::make_unique<QCameraControls>(camera);
    const QList<QCameraFormat> formats = cameraDevice.videoFormats();
    const QCameraFormat now = camera->cameraFormat();
    int current = -1;
    for (int i = 0; i < formats.size() && current < 0; ++i)
        if (formats[i] == now)
            current = i;
    FillQt6Modes(modes, Records(formats), current);
    ReportStarted(&modes);
}

void Qt6VisionWorker::stop()
{
    qDebug() << "stopping camera device";
    stopMode(streamMode);
    m_controls.reset();
    delete sink;
    sink = nullptr;
    delete captureSession;
    captureSession = nullptr;
    delete camera;
    camera = nullptr;
    ReportFinished();
}

void Qt6VisionWorker::startMode(int device_mode)
{
    if (streamMode != -1 || !camera)
        return;
    const QList<QCameraFormat> formats = cameraDevice.videoFormats();
    if (device_mode < 0 || device_mode >= formats.size())
    {
        qDebug() << "VISION Qt6: no format" << device_mode;
        return;
    }
    const QCameraFormat f = formats[device_mode];
    qDebug() << "VISION Qt6: mode change" << f.resolution() << Qt6PixelFormatName(f.pixelFormat())
             << f.maxFrameRate();
    camera->setCameraFormat(f);
    if (!captureSession)
    {
        captureSession = new QMediaCaptureSession;
        captureSession->setCamera(camera);
    }
    if (!sink)
    {
        sink = new QVideoSink;
        captureSession->setVideoOutput(sink);
        connect(sink, &QVideoSink::videoFrameChanged, this, &Qt6VisionWorker::frameChanged);
    }
    streamMode = device_mode;
    camera->setActive(true);
}

void Qt6VisionWorker::stopMode(int device_mode)
{
    if (streamMode == -1 || streamMode != device_mode)
        return;
    if (camera)
        camera->setActive(false);
    streamMode = -1;
}

void Qt6VisionWorker::requestSettings()
{
    if (!camera || !m_controls)
        return;
    const VisionCameraSettings settings = Qt6ControlSettings(*m_controls);
    ReportSettings(settings);
}

void Qt6VisionWorker::updateSettings(VisionCameraSettings settings)
{
    if (!camera || !m_controls)
        return;
    ApplyQt6ControlSettings(*m_controls, settings);
}

void Qt6VisionWorker::frameChanged(const QVideoFrame& qframe)
{
    if (inFlight.load() >= inFlightLimit)
    {
        ++droppedFrames;
        return;
    }
    inFlight.store(inFlight.load() + 1);
    auto data = std::make_shared<VisionFrameData>();
    data->size = qframe.size();
    data->ref = data.get();
    // The picture is made only when someone asks, from a copy of its own.
    const QVideoFrame copy = qframe;
    data->toImage = [copy](VisionFrameData*) { return copy.toImage(); };
    ReportFrame(streamMode, VisionFrame(std::move(data)));
}

// --- source

Qt6VisionDeviceSource::Qt6VisionDeviceSource(Qt6CameraListFn cameras) : m_cameras(std::move(cameras))
{
    mediaDevices = new QMediaDevices(this);
    workerThread = new QThread;
    MarkThreadEnd(workerThread);
    workerThread->start(QThread::InheritPriority);
    Refresh(false, false);
    connect(mediaDevices, &QMediaDevices::videoInputsChanged, this, &Qt6VisionDeviceSource::inputsChanged);
}

Qt6VisionDeviceSource::~Qt6VisionDeviceSource()
{
    workers.clear();
    DisposeDevices(workerThread);
    delete workerThread;
    workerThread = nullptr;
}

void Qt6VisionDeviceSource::refreshDevices()
{
    Refresh(false, true);
}

void Qt6VisionDeviceSource::inputsChanged()
{
    Refresh(true, false);
}

void Qt6VisionDeviceSource::Refresh(bool notify, bool force)
{
    QStringList missing = workers.keys();
    bool changed = false;
    const QList<Qt6CameraEntry> cameras = m_cameras ? m_cameras() : SystemQt6Cameras();
    for (const Qt6CameraEntry& entry : cameras)
    {
        if (Qt6VisionWorker* worker = workers.value(entry.id))
        {
            if (!worker->available)
            {
                worker->available = true;
                changed = true;
            }
        }
        else
        {
            auto* created = new Qt6VisionWorker(entry.device);
            workers.insert(entry.id, created);
            auto* device = new VisionDevice(created, workerThread);
            device->id = entry.id;
            device->name = entry.description;
            devices.append(device);
            changed = true;
        }
        missing.removeAll(entry.id);
    }
    for (const QString& id : std::as_const(missing))
    {
        Qt6VisionWorker* worker = workers.value(id);
        if (worker && worker->available)
        {
            worker->available = false;
            changed = true;
        }
    }
    if ((changed && notify) || force)
    {
        QStringList names;
        for (const VisionDevice* device : std::as_const(devices))
            if (device->worker && device->worker->isAvailable())
                names.append(device->name);
        deviceNames = names;
        emit deviceList(this, deviceNames, -1);
    }
}
