#pragma once

#include "camera/capture/TaskQueue.h"
#include "camera/capture/VisionDevice.h"
#include "camera/capture/VisionSource.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

struct Qt6CameraEntry;

class HTTPVisionDeviceSource;
class QComboBox;
class QEvent;
class QLabel;
class QStackedWidget;

// The one object through which the program uses cameras: selects a camera
// and its capture mode, shows previews, opens raw frame streams, takes
// photos and reads and changes the camera's controls. GUI thread only.
class CameraCap : public QObject
{
    Q_OBJECT

public:
    CameraCap();
    // The preview queue goes first, then the two handles (not stopped), then
    // the sources.
    ~CameraCap() override;
    CameraCap(const CameraCap&) = delete;
    CameraCap& operator=(const CameraCap&) = delete;

    using PreviewDoneFn = std::function<void(VisionStreamerPtr)>;

    void SetUseWinRT(bool on) { useWinRT = on; }
    bool UseWinRT() const { return useWinRT; }
    // Closes the camera first, so that nothing of the facade refers to a
    // device of the old sources, then deletes every source.
    void ReleaseSources();
    VisionSourceList& Sources() { return sources; }

    // Builds the two sources of a set-up: the local cameras first (the
    // Windows capture layer with useWinRT where a media capture platform
    // exists, else Qt Multimedia), the network cameras second, each
    // publishing once.
    void CreateSources();
    // The network source of the last set-up; null before the first one and
    // after ReleaseSources.
    HTTPVisionDeviceSource* NetworkCameraSource() const { return networkCameraSource; }
    // What a set-up builds its sources from; tests put their own here.
    struct SourceSetupHooks
    {
        // The local camera list; null for the system's.
        std::function<QList<Qt6CameraEntry>()> localCameras;
        // Runs on each source as soon as it is made (the network source
        // before its discovery starts).
        std::function<void(VisionDeviceSource*)> sourceCreated;
    };
    SourceSetupHooks setupHooks;

    // The head camera of a network laser at `address` (a driver's calls).
    void AddLaserCamera(const QString& address, const QString& name);
    void RemoveLaserCamera(const QString& address);
    // Makes this facade the receiver of the drivers' head-camera calls
    // until it is destroyed.
    void InstallLaserCameraHandlers();

    // The present cameras as (name, id) pairs; their number.
    int ListCameras();
    const QList<QPair<QString, QString>>& CameraChoices() const { return cameraChoices; }
    bool HasCamera() const { return camera != nullptr; }
    VisionDevice* Camera() const { return camera; }
    // The selected camera's id, else the one last asked for.
    QString CameraId() const;
    // Exact id first, then ignoring case. An unknown id is remembered and
    // gives false. The previous camera is not stopped.
    bool SelectCamera(const QString& id);
    void SelectCamera(VisionDevice* device);

    // Null without a camera.
    VisionStreamerPtr Stream(int skipFrames, int frameBudget, float fps, VisionFrameFn onFrame,
                             VisionStoppedFn onStopped);
    VisionStreamerPtr Preview(QStackedWidget* widget, TaskQueue* queue, Cancellable cancel);
    // Once the camera has started, done gets the preview (unless cancelled
    // meanwhile); without a camera done is never called.
    void StartPreview(QStackedWidget* widget, TaskQueue* queue, Cancellable cancel, PreviewDoneFn done);
    // The facade's own preview on its own queue; false without a camera.
    bool StartPreview(QStackedWidget* widget, Cancellable& cancel);
    void StopPreview();
    void StopPhoto();
    void StopCamera(VisionStoppedFn onStopped);
    bool CloseCamera();
    // Emits processCapturedImage with the frame after skipFrames frames.
    bool TakePhoto(int skipFrames);

    void RequestSettings();
    void UpdateSettings(const QString& cameraId, const VisionCameraSettings& settings);

    void FillFpsChoices(QComboBox* box);
    void FillPreferredFpsChoice(QComboBox* box);
    // Shows page 1 and gives its first label, searched among all its
    // descendants; null for a null widget or without one.
    static QLabel* PreviewLabel(QStackedWidget* widget);
    bool CaptureSize(int& width, int& height) const;
    void LogDiagnostics() const;

    int ModeIndex() const { return modeIndex; }
    float ModeFps() const { return modeFps; }
    int PhotoRequestId() const { return photoRequestId; }

signals:
    void readyForCapture(bool ready);
    void processCapturedImage(int requestId, QImage img);
    void imageSaved(int id, QString filename);
    void displayCaptureError(QString errorString);
    void settingsUpdate(QString cameraId, VisionCameraSettings settings);

public slots:
    // Connected to the source list's deviceChange; the panel watches that
    // signal itself.
    void devicesChanged();

public:
    // Swallows the application event 1022.
    bool event(QEvent* ev) override;

private:
    void ChooseMode(VisionDevice* device, ModeList* list);

    HTTPVisionDeviceSource* networkCameraSource = nullptr;
    bool useWinRT = true;
    int captureWidth = 400;
    int captureHeight = 300;
    int photoRequestId = 1;
    QString wantedCameraId;
    QList<QPair<QString, QString>> cameraChoices;
    VisionSourceList sources;
    VisionDevice* camera = nullptr;
    VisionStreamerPtr previewStream;
    VisionStreamerPtr photoStream;
    int modeIndex = -1;
    float modeFps = 0.0f;
    std::unique_ptr<TaskQueue> taskQueue;
};

// The process-wide facade, made on first use (the application object must
// exist by then) and destroyed as the application object goes.
CameraCap* GetCameraCap();

// The window's camera steps after the preferences are (re)loaded: the
// local source chosen from "UseDefaultCameraCapture", the old sources
// released, new ones made.
void SetUpCameraSources();

// The process-wide facade has a camera selected.
bool CameraIsActive();
