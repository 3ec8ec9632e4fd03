#pragma once

#include "camera/calibration/CameraReproject.h"
#include "camera/capture/TaskQueue.h"
#include "camera/capture/VisionSource.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class Protocol;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
struct DeviceRecord;

// One row of the lens preset list. A row of width 0 is a special choice
// whose height is its choice code (0 full calibration, 1 precalibrated, 2
// keep the stored lens at the new resolution, 3 turn the stored lens back a
// quarter turn).
struct LensPreset
{
    QString name;
    qint32 width = 0;
    qint32 height = 0;
    QString resource;
    bool fisheye = false;
};

// The process-wide preset table (16 rows), rebuilt by every wizard.
QList<LensPreset>& LensPresets();

// Gives the selected camera a lens model: a preset, or a full calibration
// from photos of the printed pattern at nine positions. Finish stores it in
// the device record (and, for three machines, on the machine).
class LensCalibrationWizard : public QDialog
{
    Q_OBJECT

public:
    explicit LensCalibrationWizard(QWidget* parent = nullptr);
    ~LensCalibrationWizard() override;

    Protocol* driver = nullptr;
    DeviceRecord* device = nullptr;
    bool alignCameraNext = false;
    CameraReproject calibration;
    bool shownOnce = false;
    bool isCorvane2 = false;
    VisionStreamerPtr previewStream;
    std::unique_ptr<TaskQueue> taskQueue;
    Cancellable cancel;

    // --- the form ---
    QLabel* lblCaptureAngle = nullptr;
    QLabel* lblTicTac = nullptr;
    QStackedWidget* swPreview = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QLabel* lblUsePreset = nullptr;
    QComboBox* cbCameraPreset = nullptr;
    QComboBox* cbCalibrationPattern = nullptr;
    QRadioButton* rbStandardLens = nullptr;
    QRadioButton* rbFisheyeLens = nullptr;
    QLabel* lblUsePresetDesc = nullptr;
    QLabel* label_10 = nullptr;
    QCheckBox* cbHoneycombCheck = nullptr;
    QPushButton* pbCapture = nullptr;
    QLabel* lblCaptureStatus = nullptr;
    QLabel* lblCapResult = nullptr;
    QPushButton* pbAlignCamera = nullptr;
    QPushButton* pbCancel = nullptr;
    QPushButton* pbBack = nullptr;
    QPushButton* pbNext = nullptr;

    // The status line a capture result gives, and its effect on Next.
    // Public for the wizard's tests.
    void ShowCaptureResult(float score, bool found, int markerCount, int width, int height);

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void readyForCapture(bool ready);
    void processCapturedImage(int requestId, QImage img);
    void on_pbNext_clicked();
    void on_pbBack_clicked();
    void on_pbCancel_clicked();
    void on_pbCapture_clicked();
    void on_pbAlignCamera_clicked();
    void on_LensCalibrationWizard_accepted();
    void on_label_8_linkActivated(const QString& link);
    void on_cbHoneycombCheck_stateChanged(int arg1);

public:
    void StartPreview();
    void UpdatePage();
    void RefreshPresets();
    bool ApplyPreset();

private:
    void BuildForm();
};
