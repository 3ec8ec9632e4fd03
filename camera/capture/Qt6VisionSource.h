#pragma once

#include "camera/capture/VisionSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <functional>
#include <memory>

class QMediaCaptureSession;
class QMediaDevices;
class QThread;
class QVideoSink;

// One video format of a camera, as the mode list is built from it.
struct Qt6FormatRecord
{
    QSize resolution;
    QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_Invalid;
    float maxFrameRate = 0.0f;
};

// The name of a pixel format in the mode list ("none" for one not known).
QString Qt6PixelFormatName(QVideoFrameFormat::PixelFormat format);
// One mode per format (device mode = the format's index, `current` the
// camera's current format or -1), then sorted by pixel count, largest first.
void FillQt6Modes(ModeList& modes, const QList<Qt6FormatRecord>& formats, int current);

// The camera controls the worker reads and sets, over a QCamera in the
// program and over a fake in tests.
class Qt6CameraControls
{
public:
    virtual ~Qt6CameraControls() = default;
    virtual QCamera::Features supportedFeatures() const = 0;
    virtual bool isWhiteBalanceModeSupported(QCamera::WhiteBalanceMode mode) const = 0;
    virtual QCamera::WhiteBalanceMode whiteBalanceMode() const = 0;
    virtual void setWhiteBalanceMode(QCamera::WhiteBalanceMode mode) = 0;
    virtual int colorTemperature() const = 0;
    virtual void setColorTemperature(int kelvin) = 0;
    virtual bool isExposureModeSupported(QCamera::ExposureMode mode) const = 0;
    virtual QCamera::ExposureMode exposureMode() const = 0;
    virtual void setExposureMode(QCamera::ExposureMode mode) = 0;
    virtual float exposureCompensation() const = 0;
    virtual int isoSensitivity() const = 0;
    virtual int minimumIsoSensitivity() const = 0;
    virtual int maximumIsoSensitivity() const = 0;
    virtual float exposureTime() const = 0;
    virtual float manualExposureTime() const = 0;
    virtual void setManualExposureTime(float seconds) = 0;
    virtual float minimumExposureTime() const = 0;
    virtual float maximumExposureTime() const = 0;
    virtual bool isFocusModeSupported(QCamera::FocusMode mode) const = 0;
    virtual QCamera::FocusMode focusMode() const = 0;
    virtual void setFocusMode(QCamera::FocusMode mode) = 0;
    virtual float focusDistance() const = 0;
    virtual void setFocusDistance(float distance) = 0;
};

// The report of the supported controls; empty without any.
VisionCameraSettings Qt6ControlSettings(const Qt6CameraControls& controls);
// Applies "whitebalance", "exposure" and "focus" ("auto" before "value");
// every other entry is ignored.
void ApplyQt6ControlSettings(Qt6CameraControls& controls, const VisionCameraSettings& settings);

// One camera seen by Qt Multimedia.
struct Qt6CameraEntry
{
    QString id; // QCameraDevice::id as UTF-8 text
    QString description;
    QCameraDevice device;
};
using Qt6CameraListFn = std::function<QList<Qt6CameraEntry>()>;
// The system's video inputs.
QList<Qt6CameraEntry> SystemQt6Cameras();

class Qt6VisionWorker : public VisionWorker
{
    Q_OBJECT

public:
    explicit Qt6VisionWorker(const QCameraDevice& device);
    ~Qt6VisionWorker() override;

    QCameraDevice cameraDevice;
    QCamera* camera = nullptr;
    QMediaCaptureSession* captureSession = nullptr;
    QVideoSink* sink = nullptr;
    quint32 droppedFrames = 0;
    ModeList modes;
    int streamMode = -1;
    std::atomic<bool> available{true};

    bool isAvailable() override { return available; }

public slots:
    void startMode(int device_mode) override;
    void stopMode(int device_mode) override;
    void requestSettings() override;
    void updateSettings(VisionCameraSettings settings) override;
    void start() override;
    void stop() override;

private slots:
    void frameChanged(const QVideoFrame& qframe);

private:
    std::unique_ptr<Qt6CameraControls> m_controls;
};

// The computer's cameras through Qt Multimedia; all of them share one
// worker thread.
class Qt6VisionDeviceSource : public VisionDeviceSource
{
    Q_OBJECT

public:
    // cameras: where the camera list comes from; null for the system's.
    explicit Qt6VisionDeviceSource(Qt6CameraListFn cameras = nullptr);
    ~Qt6VisionDeviceSource() override;

    QString sourceName() override { return QStringLiteral("Qt6"); }

    QMediaDevices* mediaDevices = nullptr;
    QThread* workerThread = nullptr;
    QMap<QString, Qt6VisionWorker*> workers;

    void Refresh(bool notify, bool force);

public slots:
    void refreshDevices() override;
    void inputsChanged();

private:
    Qt6CameraListFn m_cameras;
};
