#pragma once

#include "camera/calibration/CameraReproject.h"
#include "camera/capture/TaskQueue.h"
#include "camera/capture/VisionDevice.h"

#include <QDialog>
#include <QImage>
#include <QPointF>

#include <functional>
#include <memory>

class BitmapInteractionWidget;
class Protocol;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
struct DeviceRecord;

// Aligns an overhead camera to the bed: cuts the built-in target at the bed
// centre, takes one corrected picture of it and has the user double-click
// its four numbered corner marks; Finish stores the perspective and map
// scale in the device record.
class CameraAlignmentWizard : public QDialog
{
    Q_OBJECT

public:
    explicit CameraAlignmentWizard(QWidget* parent = nullptr);
    ~CameraAlignmentWizard() override;

    DeviceRecord* device = nullptr;
    Protocol* driver = nullptr;
    CameraReproject calibration;
    bool shownOnce = false;
    bool targetLoaded = false;
    bool isCorvane2 = false;
    bool captureRequested = false;
    bool autoCaptureArmed = false;
    bool cameraReady = false;
    bool captureInProgress = false;
    QImage capturedImage;
    VisionStreamerPtr previewStream;
    std::unique_ptr<TaskQueue> taskQueue;
    Cancellable cancel;

    // Process-wide: the scale the target is cut at, kept between runs.
    static float targetScale;
    static bool targetScaleSet;

    // The partner capture's waits and clock; tests put their own in.
    std::function<void(int ms)> sleep;
    std::function<qint64()> clock;
    // The resource the target job is read from.
    QString targetResource = QStringLiteral(":/res/misc/alignmenttargets.kwrk");

    // --- the form ---
    QWidget* wPreviewColumn = nullptr;
    QStackedWidget* swPreview = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QListWidget* lvCameras = nullptr;
    QPushButton* pbScaleFill = nullptr;
    QPushButton* pbScale100 = nullptr;
    QSpinBox* sbScale = nullptr;
    QDoubleSpinBox* sbMatThickness = nullptr;
    QLabel* lblSupportHeight = nullptr;
    QDoubleSpinBox* sbSupportHeight = nullptr;
    QDoubleSpinBox* sbLineSpeed = nullptr;
    QDoubleSpinBox* sbLinePower = nullptr;
    QDoubleSpinBox* sbFillSpeed = nullptr;
    QDoubleSpinBox* sbFillPower = nullptr;
    QCheckBox* cbAirAssist = nullptr;
    QPushButton* pbFrame = nullptr;
    QPushButton* pbStart = nullptr;
    QPushButton* pbStop = nullptr;
    QPushButton* pbCapture = nullptr;
    QLabel* lblUndistortInstruction = nullptr;
    QLabel* lblCapView = nullptr;
    QPushButton* pbUndoLast = nullptr;
    BitmapInteractionWidget* bmPreview = nullptr;
    QLabel* lblPleaseClick = nullptr;
    QLabel* lblNextMarker = nullptr;
    QPushButton* pbZoomIn = nullptr;
    QPushButton* pbZoomOut = nullptr;
    QPushButton* pbCancel = nullptr;
    QPushButton* pbBack = nullptr;
    QPushButton* pbNext = nullptr;

    void SetupPage();
    bool LoadAlignmentTarget();
    bool ApplyTargetSettings();
    void MoveHeadToEdge(int dx, int dy);
    void UpdateMarkerPrompt();
    void StartPreview();

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void on_pbNext_clicked();
    void on_pbBack_clicked();
    void on_pbCancel_clicked();
    void readyForCapture(bool ready);
    void on_sbScale_valueChanged(int arg1);
    void on_pbFrame_clicked();
    void on_pbStart_clicked();
    void on_pbStop_clicked();
    void on_pbCapture_clicked();
    void on_image_doubleClicked(QPointF& pt);
    void on_pbZoomIn_clicked();
    void on_pbZoomOut_clicked();
    void on_pbUndoLast_clicked();
    void AutoCorvaneCapture();
    void processCapturedImage(int requestId, QImage img);
    void on_CameraAlignmentWizard_accepted();
    void on_pbScale100_clicked();
    void on_pbScaleFill_clicked();

private:
    void BuildForm();
    void EnableNextForMarks();
    bool m_doubleClickConnected = false;
};
