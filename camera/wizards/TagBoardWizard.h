#pragma once

#include "camera/capture/TaskQueue.h"
#include "camera/capture/VisionDevice.h"
#include "camera/capture/VisionFrame.h"

#include <QDebug>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <memory>

class BitmapInteractionWidget;
class GraphicsViewZoom;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsView;
class QLabel;
class QPushButton;
class QStackedWidget;
class VisionMarkersInteractionLayer;
struct DeviceRecord;
struct JogPadButtons;

// What the two wizards that watch the printed tag board live share (the
// lens calibration from live views and the head-camera alignment): the
// camera stream, the task queue that works one frame at a time off the GUI
// thread, the preview bitmap with its tag markers, the workspace preview
// stack and the jog pad with its slots. GUI thread.
class TagBoardWizard : public QDialog
{
    Q_OBJECT

public:
    // The lines the frame pipeline logs.
    struct PipelineLog
    {
        const char* streamOpen; // a stream was still open at a start; null: not logged
        const char* ownerGone;  // a frame came after the wizard went away
        const char* streamClosed;
        const char* jobCancelled; // a job's token was cancelled, or the wizard went away
    };

    ~TagBoardWizard() override;

    DeviceRecord* device = nullptr;
    QString cameraId;

    // --- the frame pipeline ---
    std::unique_ptr<TaskQueue> taskQueue;
    Cancellable streamToken{nullptr};
    VisionStreamerPtr stream;
    QImage previewImage;
    GraphicsViewZoom* zoom = nullptr;
    std::shared_ptr<VisionMarkersInteractionLayer> markersLayer;

    // A fresh token; the camera's frames go to processCapturedFrame while
    // it stands and the wizard lives.
    void StartStream();
    void StopStream();

    // --- the shared form ---
    BitmapInteractionWidget* bmPreview = nullptr;
    QLabel* lblInstructions = nullptr;
    QStackedWidget* swTagProperties = nullptr;
    QComboBox* cbSamples = nullptr;
    QLabel* lbStatus = nullptr;
    QStackedWidget* swPreviewStack = nullptr;
    QGraphicsView* gvWorkspace = nullptr;
    QLabel* lblImage = nullptr;
    QPushButton* pbHomeXY = nullptr;
    QPushButton* pbYRear = nullptr;
    QPushButton* pbYFront = nullptr;
    QPushButton* pbLeft = nullptr;
    QPushButton* pbRight = nullptr;
    QPushButton* pbJogZPos = nullptr;
    QPushButton* pbJogZNeg = nullptr;
    QDoubleSpinBox* sbDistance = nullptr;
    QLabel* lbDistUnits = nullptr;
    QDoubleSpinBox* sbZDistance = nullptr;
    QLabel* lbZDistUnits = nullptr;
    QPushButton* pbBack = nullptr;
    QPushButton* pbNext = nullptr;

public slots:
    virtual void processCapturedFrame(VisionFrame frame, Cancellable can) = 0;
    void on_pbYRear_clicked();
    void on_pbYFront_clicked();
    void on_pbRight_clicked();
    void on_pbLeft_clicked();
    void on_pbJogZNeg_clicked();
    void on_pbJogZPos_clicked();
    void on_pbHomeXY_clicked();

protected:
    TagBoardWizard(QWidget* parent, const PipelineLog& log);

    // Whether a frame may go to the task queue now: its token stands and
    // the queue is free.
    bool QueueTakes(const Cancellable& can) const;
    // `job` worked on the task queue by Wizard::ProcessFrame, then handed
    // to OnFrameProcessed on the GUI thread unless its token was cancelled
    // or the wizard went away.
    template <class Wizard, class Job> static void QueueFrame(Wizard* wizard, const std::shared_ptr<Job>& job)
    {
        QPointer<Wizard> self(wizard);
        const char* cancelled = wizard->m_log.jobCancelled;
        wizard->taskQueue->Queue(
            [job]() -> void*
            {
                Wizard::ProcessFrame(*job);
                return nullptr;
            },
            [job, self, cancelled](void*, bool, TaskElapsed elapsed)
            {
                if (job->token.IsCancelled() || !self)
                {
                    qDebug() << cancelled;
                    return;
                }
                self->OnFrameProcessed(job, elapsed);
            });
    }
    // The frame as 8-bit grey.
    static cv::Mat GreyFrame(const VisionFrame& frame);
    // The board's tags found in `image` merged into `markers`; with `ids`
    // and `corners` also the raw detections.
    static void AddTagDetections(const cv::Mat& image, VisionMarkersInteractionLayer& markers,
                                 QList<int>* ids = nullptr, QList<QList<cv::Point2f>>* corners = nullptr);
    // A picture into the preview bitmap: the first one sets its marker at
    // the centre.
    void ShowPreviewPicture(const QImage& img);

    // The workspace preview stack in `parent`: a blank page, the camera
    // view with the workspace and the picture page.
    QStackedWidget* AddWorkspaceStack(QWidget* parent);
    // The sample box in `parent`: how many frames the tag markers average,
    // 32 down to 1, 8 at first.
    QComboBox* AddSampleBox(QWidget* parent);
    // The jog pad's buttons as the wizard's.
    void UseJogPad(const JogPadButtons& pad);
    // The jog distances in the display length: 10 mm (0 to 100) and 1 mm
    // (0 to 10) for Z.
    void SetUpJogDistances();
    // Runs before every jog and the homing.
    virtual void BeforeJog() {}

private:
    void JogXY(float dx, float dy);
    void JogZ(float dz);

    const PipelineLog m_log;
};
