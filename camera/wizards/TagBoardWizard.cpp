/*
 * Feeds camera frames to a derived wizard, merges the tags found in them into the preview's
 * markers and turns jog pad clicks into machine moves. StartStream ties its callback to a token
 * and a guarded pointer, and StopStream cancels that token, so frames stop reaching
 * processCapturedFrame. GreyFrame and AddTagDetections are static and touch no wizard state. The
 * form helpers fill the widget pointers that the slots read. The distance boxes and their unit
 * labels must already exist when SetUpJogDistances runs.
 */
#include "camera/wizards/TagBoardWizard.h"

#include "camera/calibration/CameraReproject.h"
#include "camera/capture/CameraCap.h"
#include "camera/wizards/InteractionLayers.h"
#include "camera/wizards/WizardJog.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "widgets/BitmapInteractionWidget.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <opencv2/imgproc.hpp>

TagBoardWizard::TagBoardWizard(QWidget* parent, const PipelineLog& log)
    : QDialog(parent), taskQueue(std::make_unique<TaskQueue>()), m_log(log)
{
}

TagBoardWizard::~TagBoardWizard() = default;

void TagBoardWizard::StartStream()
{
    // StopStream leaves this member cancelled, so each start needs a new token or its frames would
    // all be dropped.
    streamToken = Cancellable();
    if (stream && m_log.streamOpen)
        qDebug() << m_log.streamOpen;
    // The callback keeps its own copy, so a later start that replaces streamToken does not change
    // which token it tests.
    const Cancellable token = streamToken;
    QPointer<TagBoardWizard> self(this);
    // The text pointers are copied out because the callbacks can run after the wizard is gone,
    // when m_log can no longer be read. The strings must outlive the wizard, as literals do.
    const char* gone = m_log.ownerGone;
    const char* closed = m_log.streamClosed;
    stream = GetCameraCap()->Stream(
        0, 0, 0.0f,
        [self, token, gone](VisionFrame frame)
        {
            if (token.IsCancelled() || !self)
            {
                qDebug() << gone;
                return;
            }
            self->processCapturedFrame(frame, token);
        },
        [closed]() { qDebug() << closed; });
}

void TagBoardWizard::StopStream()
{
    // Cancelled before Stop, so a frame delivered while the stream is stopping is dropped by the
    // callback. With no stream open, this is all the call does.
    streamToken.Cancel();
    if (stream)
    {
        stream->Stop();
        stream.reset();
        GetCameraCap()->LogDiagnostics();
    }
}

bool TagBoardWizard::QueueTakes(const Cancellable& can) const
{
    // A frame that arrives while a job is running is refused, not queued, so slow detection cannot
    // build up a backlog of old frames.
    return !can.IsCancelled() && taskQueue && taskQueue->IsIdle();
}

cv::Mat TagBoardWizard::GreyFrame(const VisionFrame& frame)
{
    cv::Mat m = frame.Mat();
    if (m.empty() || m.type() == CV_8UC1)
        return m;
    // Four channels are read as BGRA and three as BGR. The last branch changes depth without
    // scaling, so a 16-bit value of 300 becomes 255.
    cv::Mat grey;
    if (m.channels() == 4)
        cv::cvtColor(m, grey, cv::COLOR_BGRA2GRAY);
    else if (m.channels() == 3)
        cv::cvtColor(m, grey, cv::COLOR_BGR2GRAY);
    else
        m.convertTo(grey, CV_8UC1);
    return grey;
}

void TagBoardWizard::AddTagDetections(const cv::Mat& image, VisionMarkersInteractionLayer& markers,
                                      QList<int>* ids, QList<QList<cv::Point2f>>* corners)
{
    std::vector<int> found;
    std::vector<std::vector<cv::Point2f>> foundCorners;
    DetectAprilTags(image, found, foundCorners);
    QList<QList<QPointF>> cornerLists;
    QList<qint32> idList;
    // Both lists gain one entry per tag, so an index means the same tag in each.
    for (size_t i = 0; i < found.size(); ++i)
    {
        QList<QPointF> four;
        QList<cv::Point2f> raw;
        for (const cv::Point2f& p : foundCorners[i])
        {
            four.append(QPointF(double(p.x), double(p.y)));
            raw.append(p);
        }
        cornerLists.append(four);
        idList.append(found[i]);
        // The optional lists are appended to and not cleared, so a caller that reuses them keeps
        // the earlier detections.
        if (ids)
            ids->append(found[i]);
        if (corners)
            corners->append(raw);
    }
    markers.AddDetections(cornerLists, idList);
}

void TagBoardWizard::ShowPreviewPicture(const QImage& img)
{
    if (!bmPreview->HasImage())
    {
        bmPreview->SetImage(img);
        bmPreview->markers.clear();
        // Y is negated and the halves are whole numbers: a 641 by 481 picture puts the marker at
        // (320, -240). Later pictures leave the marker list as it is.
        bmPreview->markers.append(QPointF(img.width() / 2, -(img.height() / 2)));
    }
    else
    {
        bmPreview->UpdateImage(img);
    }
    bmPreview->update();
}

QComboBox* TagBoardWizard::AddSampleBox(QWidget* parent)
{
    cbSamples = new QComboBox(parent);
    cbSamples->setObjectName(QStringLiteral("cbSamples"));
    for (const char* n : {"32", "24", "16", "12", "8", "6", "4", "3", "2", "1"})
        cbSamples->addItem(QString::fromLatin1(n));
    // Index 4 is the entry "8", the same count historyFrames starts with in VisionMarkers.
    // Reordering the list changes this default.
    cbSamples->setCurrentIndex(4);
    return cbSamples;
}

QStackedWidget* TagBoardWizard::AddWorkspaceStack(QWidget* parent)
{
    swPreviewStack = new QStackedWidget(parent);
    swPreviewStack->setObjectName(QStringLiteral("swPreviewStack"));
    auto* blank = new QWidget;
    blank->setObjectName(QStringLiteral("pg0_Blank"));
    auto* camView = new QWidget;
    camView->setObjectName(QStringLiteral("pg1_CamView"));
    gvWorkspace = new QGraphicsView(camView);
    gvWorkspace->setObjectName(QStringLiteral("gvWorkspace"));
    (new QVBoxLayout(camView))->addWidget(gvWorkspace);
    auto* imagePage = new QWidget;
    imagePage->setObjectName(QStringLiteral("pg2_Image"));
    lblImage = new QLabel(imagePage);
    lblImage->setObjectName(QStringLiteral("lblImage"));
    (new QVBoxLayout(imagePage))->addWidget(lblImage);
    // The order of adding fixes the page indexes 0, 1 and 2 that the object names carry. The stack
    // also takes ownership of the pages, which were created without a parent.
    swPreviewStack->addWidget(blank);
    swPreviewStack->addWidget(camView);
    swPreviewStack->addWidget(imagePage);
    return swPreviewStack;
}

void TagBoardWizard::UseJogPad(const JogPadButtons& pad)
{
    pbHomeXY = pad.home;
    pbYRear = pad.yRear;
    pbYFront = pad.yFront;
    pbLeft = pad.left;
    pbRight = pad.right;
    pbJogZPos = pad.zPos;
    pbJogZNeg = pad.zNeg;
}

void TagBoardWizard::SetUpJogDistances()
{
    const Units& units = GetAppGlobals().units;
    // The range is set before the value because a spin box clamps a value to the range it has at
    // that moment.
    sbDistance->setRange(0.0, 100.0);
    sbDistance->setValue(10.0);
    UnitSpinBox::SetLengthValue(units, sbDistance, 0.0f, 100.0f, 1.0f, 1);
    lbDistUnits->setText(units.lengthName);
    sbZDistance->setRange(0.0, 10.0);
    sbZDistance->setValue(1.0);
    UnitSpinBox::SetLengthValue(units, sbZDistance, 0.0f, 10.0f, 1.0f, 1);
    lbZDistUnits->setText(units.lengthName);
}

void TagBoardWizard::JogXY(float dx, float dy)
{
    // The four XY slots all jog through here, so an override of BeforeJog runs before the move
    // starts.
    BeforeJog();
    JogKeepingSetting(dx, dy, this);
}

void TagBoardWizard::JogZ(float dz)
{
    BeforeJog();
    JogZKeepingSetting(dz, this);
}

void TagBoardWizard::on_pbYRear_clicked()
{
    // Rear is plus Y and front is minus Y: a distance of 10 jogs by (0, 10) or (0, -10). The box
    // is read at the click, so an edit counts from the next press.
    JogXY(0.0f, JogPadMm(sbDistance));
}

void TagBoardWizard::on_pbYFront_clicked()
{
    JogXY(0.0f, -JogPadMm(sbDistance));
}

void TagBoardWizard::on_pbRight_clicked()
{
    JogXY(JogPadMm(sbDistance), 0.0f);
}

void TagBoardWizard::on_pbLeft_clicked()
{
    JogXY(-JogPadMm(sbDistance), 0.0f);
}

void TagBoardWizard::on_pbJogZNeg_clicked()
{
    JogZ(-JogPadMm(sbZDistance));
}

void TagBoardWizard::on_pbJogZPos_clicked()
{
    JogZ(JogPadMm(sbZDistance));
}

void TagBoardWizard::on_pbHomeXY_clicked()
{
    // Homing bypasses JogXY and so calls the hook itself, even when there is no machine control
    // and nothing moves.
    BeforeJog();
    if (Core_MachineControl* control = GetMachineControl())
        control->HomeXY_clicked();
}
