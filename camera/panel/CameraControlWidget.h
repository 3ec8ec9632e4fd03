#pragma once

#include "CoreGui/foundation/XForm.h"
#include "camera/calibration/CameraReproject.h"
#include "camera/calibration/ImageCorrection.h"
#include "camera/capture/TaskQueue.h"
#include "camera/capture/VisionFrame.h"

#include <QDockWidget>
#include <QImage>
#include <QMap>
#include <QMetaType>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>

#include <opencv2/core.hpp>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QProgressDialog;
class QSlider;
class QWidget;
struct CameraControlForm;

// One camera control as a tab of the panel: a slider and an Auto box.
struct CameraSettingRow
{
    QWidget* page = nullptr;
    QLabel* titleLabel = nullptr;
    QSlider* slider = nullptr;
    QCheckBox* autoBox = nullptr;
    double minimum = 0.0;
    double maximum = 1.0;
    bool hasValue = true;
    bool hasAuto = true;
};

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

    // --- camera controls as tabs
    static QMap<QString, QMap<QString, QString>> BuildSettingDescriptions();
    void AddSettingControl(const QString& key);
    void UpdateSettingControl(const VisionCameraSettings& settings, const QString& key);
    void OnSettingSliderMoved(const QString& key, int position);
    void OnSettingAutoChanged(const QString& key, bool on);

    // --- the head camera's grid capture
    void CaptureOverlayGrid();
    void MoveHeadToTile(const Point2& target);
    void ShowGridImage(const QImage& image, const Point2& centre, bool intermediate);
    // What the grid capture waits with; tests put their own here.
    struct GridWaits
    {
        std::function<qint64()> clockMs;     // a monotonic clock
        std::function<void(int ms)> sleep;   // sleeps between polls
        std::function<void()> processEvents; // keeps the window alive
    };
    GridWaits gridWaits;
    OverlayComposite overlay;

    std::unique_ptr<CameraControlForm> ui;
    QTimer settingsPollTimer;
    // Key -> "title" (and "icon", "symbol") of the camera controls.
    QMap<QString, QMap<QString, QString>> settingDescriptions;
    QMap<QString, CameraSettingRow*> settingRows; // owned
    bool ignoreNextSettingsUpdate = false;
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
    void settingsReload();
    void settingsClear();
    void on_actionExport_Camera_Settings_triggered();
    void on_actionImport_Camera_Settings_triggered();
    void on_twCameraOptions_currentChanged(int index);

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
