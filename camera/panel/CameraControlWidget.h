#pragma once

#include "CoreGui/foundation/XForm.h"
#include "camera/calibration/CameraReproject.h"
#include "camera/capture/TaskQueue.h"
#include "camera/capture/VisionFrame.h"

#include <QDockWidget>
#include <QImage>
#include <QMetaType>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>

#include <opencv2/core.hpp>

#include <array>
#include <memory>

class QMenu;
class QProgressDialog;
struct CameraControlForm;

// A camera as the camera box lists it: display name and id.
struct KWCamInfo
{
    QString name;
    QString id;
};
Q_DECLARE_METATYPE(KWCamInfo)

// The camera dock panel: the one place where the camera is chosen. It shows
// the live preview while the camera is ready, the dock visible and the
// display on (or a grid capture runs), keeps the current device's camera
// calibration, and puts corrected photos of the bed behind the design as
// the canvas's background capture. GUI thread only.
class CameraControlWidget : public QDockWidget
{
    Q_OBJECT

public:
    // Preview run conditions.
    enum PreviewCondition
    {
        CameraReady = 0,
        DockVisible = 1,
        DisplayOn = 2,
        GridCaptureRunning = 3,
    };

    explicit CameraControlWidget(QWidget* parent = nullptr);
    ~CameraControlWidget() override;

    void SelectCameraById(const QString& id);
    QString CurrentCameraId() const;
    void LoadCameraSettings();
    void ReloadCameraSettings();
    void CameraPreferencesChanged();
    void SetPreviewCondition(int index, bool value);
    void Retranslate();

    // The context menu as the panel opens it (the caller owns it).
    QMenu* BuildContextMenu();
    // The overhead photo in lastCapture onto the canvas.
    void PlaceCapturedImage();
    void ApplyAdjustments();
    void ShowStatusMessage(const QString& text);
    void UpdateStatusTip();

    std::unique_ptr<CameraControlForm> ui;
    QTimer settingsPollTimer;
    VisionCameraSettings lastSettings; // the camera's last control report
    QString wantedCameraId;
    bool previewRunning = false;
    std::array<bool, 4> conditions{false, false, true, false};
    QTimer hideTimer;
    int hideDelayMs = 5000;
    CameraReproject calibration;
    cv::Mat lastCapture;
    bool isHeadCamera = false;
    float cameraScale = 1.0f;
    float cameraResolutionX = 640.0f;
    float cameraResolutionY = 480.0f;
    float cameraOffsetX = 320.0f;
    float cameraOffsetY = 240.0f;
    QImage lastTileImage;
    XForm captureBase;
    bool capturePending = false;
    bool traceRequested = false;
    int lastRequestId = 2147483647;
    QSize lastCaptureSize;
    bool enableZ = false;
    bool relativeZOnly = false;
    int progressMaximum = 0;
    QProgressDialog* progress = nullptr;
    Cancellable lifetimeToken;
    Cancellable previewToken;

public slots:
    void dockVisibilityTimeout();
    void dockVisibilityChanged(bool visible);
    void on_cbCamera_currentIndexChanged(int index);
    void on_cbCameraFPS_currentIndexChanged(int index);
    void devicesChanged();
    void readyForCapture(bool ready);
    void processCapturedImage(int requestId, QImage img);
    void settingsUpdated(QString cameraId, VisionCameraSettings settings);
    void on_pbUpdateOverlay_clicked();
    void on_cbCamera_popupShown();
    void on_cbFade_stateChanged(int arg1);
    void on_pbTrace_clicked();
    void on_sbWidth_valueChanged(double value);
    void on_sbHeight_valueChanged(double value);
    void on_sbXShift_valueChanged(double value);
    void on_sbYShift_valueChanged(double value);
    void on_cbShowBackground_stateChanged(int checked);
    void on_pbSave_clicked();
    void DisplayCameraError();
    void DisplayCaptureError(QString errorString);
    void on_CameraControlWidget_customContextMenuRequested(QPoint pos);

private:
    bool ConnectCamera(const KWCamInfo& info);
    void DisconnectCamera();
    void StopPreview();
    void SetTabShown(QWidget* tab, bool show, bool select);
    void SetButtonsEnabled(bool enabled);
    // The box's current camera; empty for "None" or no item.
    KWCamInfo CurrentInfo() const;
    void SetDefaultLens();

    QMetaObject::Connection m_readyConnection;
    QMetaObject::Connection m_photoConnection;
    QMetaObject::Connection m_errorConnection;
};
