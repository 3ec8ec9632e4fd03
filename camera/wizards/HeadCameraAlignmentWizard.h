#pragma once

#include "CoreGui/foundation/JobAction.h"
#include "camera/calibration/CameraReproject.h"
#include "camera/wizards/InteractionLayers.h"
#include "camera/wizards/TagBoardWizard.h"

#include "CoreGui/foundation/Rect2.h"

#include <QGraphicsScene>

class CutSetting;
class QCheckBox;
class QGroupBox;
class Shape;

// Aligns a camera riding on the laser head with the laser: engraves a small
// pattern at the bed centre, then works out from the live picture the
// laser-to-camera offset, the picture scale, the rotation and a perspective
// that squares the picture, by double-clicks on a target (manual) or from a
// board of AprilTags (automated). Finish stores them in the device record.
class HeadCameraAlignmentWizard : public TagBoardWizard
{
    Q_OBJECT

public:
    enum AlignmentMode
    {
        Mode_Manual = 0,
        Mode_Automated = 1,
    };

    // One frame in work, shared by the wizard, the work and the completion.
    struct HeadCameraFrameProcessingJob
    {
        VisionFrame frame;
        Cancellable token{nullptr};
        bool detectTags = false;
        std::shared_ptr<VisionMarkersInteractionLayer> markers;
        QList<int> ids;
        QList<QList<cv::Point2f>> corners;
        cv::Point2f offset{0.0f, 0.0f};
        cv::Mat homography;
        cv::Mat inverseHomography;
        cv::Mat perspective;
        QList<cv::Point2f> crossBoardPoints;
        QList<cv::Point2f> crossImagePoints;
        cv::Mat undistorted;
        float undistortedWidth = 0.0f;
        float undistortedHeight = 0.0f;
        QImage output;
        float tagSize = 4.0f;
        float tagHalfSize = 2.0f;
        int firstTagId = 327;
        int boardColumns = 7;
        int boardRows = 5;
        bool measureScale = false;
        bool applyPerspective = false;
        float targetPixelsPerMM = 0.0f;
        float measuredPixelsPerMM = 0.0f;
        // The lens record the job was made with; a new page entry swaps in
        // a new record and leaves this one to the job.
        std::shared_ptr<CameraReproject> calibration;
        bool machineIdle = true;
        bool warpFailed = false;
    };
    using JobPtr = std::shared_ptr<HeadCameraFrameProcessingJob>;

    explicit HeadCameraAlignmentWizard(QWidget* parent = nullptr);
    ~HeadCameraAlignmentWizard() override;

    CutSetting* lineSetting = nullptr;
    CutSetting* fillSetting = nullptr;
    int mode = Mode_Automated;
    bool enableZ = false;
    bool relativeZOnly = false;
    std::shared_ptr<CameraReproject> calibration;
    int currentPage = 0;
    QList<Shape*> jobShapes;
    QList<CutSetting*> jobLayers;
    Rect2 jobBounds;
    int step = 0;
    QPointF targetCentre;
    QPointF crossing1;
    QPointF crossing2;
    QPointF crossing1Far;
    QPointF crossing2Far;
    QPointF squareHalfSize{0.0, 0.0};
    cv::Mat perspective;
    bool hasPerspective = false;
    QPointF cameraOffset{0.0, 0.0};
    QPointF cameraScale{0.0, 0.0};
    QPointF cameraResolution{0.0, 0.0};
    float cameraRotation = 0.0f;
    bool readySeen = false;
    QGraphicsScene schematicScene;
    GridcrossInteractionLayer crossLayer;
    JobPtr lastJob;

    // --- frames (the jobs, the measurement) ---
    void OnFrameProcessed(const JobPtr& job, TaskElapsed elapsed);
    // The job's work, on any thread: correction, measurement, warp.
    static void ProcessFrame(HeadCameraFrameProcessingJob& job);
    // The tag measurement of one job (offset, homographies, cross, scale).
    static void MeasureTags(HeadCameraFrameProcessingJob& job);
    static QList<cv::Point2f> UndistortedBorderOutline(int width, int height, CameraReproject& calibration, int n);
    JobPtr MakeJob(const VisionFrame& frame, const Cancellable& token);

    // --- steps and solution ---
    bool UpdateStep();
    void Finish();
    // A relative head move (mm), refused when it is not finite, longer than
    // the bed diagonal or (position known) ends outside the bed.
    bool JogRelative(float dx, float dy);
    // Whether the solution may be stored: finite, scales above 0, and a
    // perspective that is not degenerate.
    bool SolutionIsSound() const;

    // --- patterns and the job run ---
    void ClearAlignmentJob();
    void BuildAlignmentJob();
    void BuildManualTarget();
    void BuildTagBoard(float tagSize, float textSize);
    void RunAlignmentJob(JobAction action);

    // --- the dialog ---
    void OnPageChanged(int page);
    void UpdateHeightControls();
    void ResetTagReadout();
    void EditCutSetting(CutSetting* setting, bool hideOutput);

    int FirstStep() const { return mode == Mode_Manual ? 0 : 8; }
    int LastStep() const { return mode == Mode_Manual ? 7 : 10; }

    // --- the form ---
    QStackedWidget* swPages = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* cbMode = nullptr;
    QLabel* lbPatternPreview = nullptr;
    QGroupBox* gbPattern = nullptr;
    QDoubleSpinBox* sbTagSize = nullptr;
    QLabel* lbTagSizeUnits = nullptr;
    QDoubleSpinBox* sbTextSize = nullptr;
    QLabel* lbTextSizeUnits = nullptr;
    QCheckBox* cbEnableText = nullptr;
    QDoubleSpinBox* sbLineSpeed = nullptr;
    QLabel* lbLineSpeedUnits = nullptr;
    QDoubleSpinBox* sbLinePower = nullptr;
    QPushButton* pbEditLineMat = nullptr;
    QDoubleSpinBox* sbFillSpeed = nullptr;
    QLabel* lbFillSpeedUnits = nullptr;
    QDoubleSpinBox* sbFillPower = nullptr;
    QPushButton* pbEditFillMat = nullptr;
    QGroupBox* grpHeightControl = nullptr;
    QLabel* lbSupport = nullptr;
    QDoubleSpinBox* sbSupportHeight = nullptr;
    QLabel* lbSupportUnits = nullptr;
    QLabel* lbMaterial = nullptr;
    QDoubleSpinBox* sbMaterialHeight = nullptr;
    QLabel* lbMaterialUnits = nullptr;
    QPushButton* pbPreview = nullptr;
    QPushButton* pbFrame = nullptr;
    QPushButton* pbStart = nullptr;
    QPushButton* pbPause = nullptr;
    QPushButton* pbSave = nullptr;
    QPushButton* pbSend = nullptr;
    QPushButton* pbStop = nullptr;
    QCheckBox* cbSaveZPosition = nullptr;
    QPushButton* pbAutoCenter = nullptr;
    QLabel* lbPosX = nullptr;
    QLabel* lbPosY = nullptr;
    QDoubleSpinBox* sbPixelsPerMM = nullptr;

protected:
    void showEvent(QShowEvent* ev) override;

public slots:
    void readyForCapture(bool ready);
    void imageSaved(int id, QString filename);
    void processCapturedFrame(VisionFrame frame, Cancellable can) override;
    void processCapturedTags(HeadCameraFrameProcessingJob* job);
    void updateWorkspaceSchematic(HeadCameraFrameProcessingJob* job);
    void updatePreviewBitmap(QImage img);
    void do_image_doubleClicked(QPointF& pt);
    void on_pbNext_clicked();
    void on_pbBack_clicked();
    void on_pbPreview_clicked();
    void on_pbFrame_clicked();
    void on_pbSave_clicked();
    void on_pbSend_clicked();
    void on_pbStart_clicked();
    void on_pbStop_clicked();
    void on_pbPause_clicked();
    void on_cbEnableText_stateChanged(int arg1);
    void on_cbMode_currentIndexChanged(int index);
    void on_pbEditLineMat_clicked();
    void on_pbEditFillMat_clicked();
    void on_sbLinePower_valueChanged(double d);
    void on_sbLineSpeed_valueChanged(double d);
    void on_sbFillPower_valueChanged(double d);
    void on_sbFillSpeed_valueChanged(double d);
    void on_cbSamples_currentIndexChanged(int index);
    void on_sbSupportHeight_valueChanged(double d);
    void on_sbMaterialHeight_valueChanged(double d);
    void on_pbAutoCenter_clicked();

private:
    void BuildForm();
    // A jog or the homing clears the tag readout.
    void BeforeJog() override { ResetTagReadout(); }
    void ManualSolution();
    void ManualPerspective();
    void AutomatedOffset();
    void AutomatedResult();
};
