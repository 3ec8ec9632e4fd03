#pragma once

#include "camera/calibration/CameraReproject.h"
#include "camera/wizards/TagBoardWizard.h"

class QWidget;

// A "Labs" lens calibration from live views of the printed AprilTag board:
// samples of the tracked tags, three candidate models solved from them
// (standard, extended, fisheye), a comparison with the device's own, and
// the chosen one stored in the device record (and on three machines on the
// machine). Frames are searched for tags off the GUI thread, one at a time.
class CameraCalibrationWizard : public TagBoardWizard
{
    Q_OBJECT

public:
    // One frame in work: made on the GUI thread, filled on the task thread,
    // read back by the completion. Freed with its last holder.
    struct FrameProcessingJob
    {
        VisionFrame frame;
        Cancellable token{nullptr};
        cv::Mat image;
        float imageWidth = 0.0f;
        float imageHeight = 0.0f;
        QImage preview;
        bool detectTags = false;
        std::shared_ptr<VisionMarkersInteractionLayer> markers;
        int tagCount = 0;
        std::shared_ptr<CameraReproject> model;
        bool undistort = false;
        float tagSize = 20.0f;
        float tagSpacing = 10.0f;
        int firstTagId = kBoardFirstId;
        int boardColumns = kBoardColumns;
        int boardRows = kBoardRows;
    };

    explicit CameraCalibrationWizard(QWidget* parent = nullptr);
    ~CameraCalibrationWizard() override;

    int sampleCount = 0;
    std::shared_ptr<CameraReproject> working;
    std::shared_ptr<CameraReproject> currentModel;
    std::shared_ptr<CameraReproject> standardModel;
    std::shared_ptr<CameraReproject> extendedModel;
    std::shared_ptr<CameraReproject> fisheyeModel;
    std::shared_ptr<CameraReproject> deviceModel;
    int step = 0;

    // --- the frame pipeline ---
    float imageWidth = 0.0f;
    float imageHeight = 0.0f;
    std::shared_ptr<FrameProcessingJob> lastJob;

    void OnFrameProcessed(const std::shared_ptr<FrameProcessingJob>& job, TaskElapsed elapsed);
    // The job's work, on any thread: grey matrix, correction, tags, preview.
    static void ProcessFrame(FrameProcessingJob& job);
    // Detection in the job's image, merged into its markers; counts the
    // board tags with four averaged corners.
    static void DetectTags(FrameProcessingJob& job);

    void SetStep();
    void UpdateInstructions();
    void BuildModels();
    // The candidate chosen first: 0 standard, 1 extended, 2 fisheye.
    static int BestModelIndex(float standard, float extended, float fisheye);
    void Save();

    // --- the form ---
    QLabel* lblLabsIcon = nullptr;
    QLabel* lblLabsText = nullptr;
    QStackedWidget* swPages = nullptr;
    QLabel* lbStep1 = nullptr;
    QLabel* lbStep2 = nullptr;
    QLabel* lbStep3 = nullptr;
    QComboBox* cbCameraModel = nullptr;
    QLabel* lbErrorValue = nullptr;
    QWidget* wSidePanel = nullptr;
    QPushButton* pbCancel = nullptr;
    QPushButton* pbDiscard = nullptr;
    QPushButton* pbCapture = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void processCapturedFrame(VisionFrame frame, Cancellable can) override;
    void processCapturedTags(FrameProcessingJob* job);
    void updatePreviewBitmap(QImage img);
    void do_image_doubleClicked(QPointF& pt);
    void on_pbDiscard_clicked();
    void on_pbCapture_clicked();
    void on_pbCancel_clicked();
    void on_pbBack_clicked();
    void on_pbNext_clicked();
    void on_cbSamples_currentIndexChanged(int index);
    void on_cbCameraModel_currentIndexChanged(int index);

private:
    void BuildForm();
};
