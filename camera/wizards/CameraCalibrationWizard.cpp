/*
 * Takes the user through four steps that turn pictures of a tag board into a lens model:
 * introduction, sampling, model choice, then check and save. The step number steers both the form,
 * through SetStep, and what is done to a camera frame. A frame is packed into a job, worked on in
 * ProcessFrame and handed to OnFrameProcessed, which updates the widgets. Captured corners gather
 * in one working model, and BuildModels copies that model to solve three candidates. The chosen
 * candidate corrects the later preview and is what Save writes. Sampling has to come first, as
 * BuildModels needs a committed sample and the picture size from a sampling frame.
 */
#include "camera/wizards/CameraCalibrationWizard.h"
#include "camera/wizards/WizardJog.h"

#include "camera/calibration/ImageCorrection.h"
#include "camera/calibration/PartnerLensData.h"
#include "camera/capture/CameraCap.h"
#include "camera/wizards/InteractionLayers.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "widgets/BitmapInteractionWidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace
{
// Where the printable board can be had; a setting of this program.
const char* const kBoardAddress = "https://kerfwerks.example/calibration-pattern";

QPushButton* JogButton(QWidget* parent, const char* name, const QString& tip, const char* icon)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setIcon(QIcon(QString::fromLatin1(icon)));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(40, 36);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter typed in a
    // distance box could press one and move the head.
    b->setAutoDefault(false);
    return b;
}

// The label keeps the full size while the picture keeps its proportions, so the picture may fill
// only part of it: a square source in a 160 x 120 label is drawn at 120 x 120.
QLabel* Picture(QWidget* parent, const char* name, const char* resource, QSize size)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedSize(size);
    label->setPixmap(QPixmap(QString::fromLatin1(resource)).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return label;
}

QLabel* Text(QWidget* parent, const QString& text, bool wrap = true)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(wrap);
    return label;
}

// The frame as an 8-bit grey picture, row by row.
QImage GreyImage(const cv::Mat& m)
{
    // Anything but single-channel 8-bit data gives a null image, as does an empty frame, so
    // callers must accept a null result.
    if (m.empty() || m.type() != CV_8UC1)
        return QImage();
    // The image owns its pixels, so it stays valid after the matrix is released. Rows are copied
    // one at a time because QImage pads them to four bytes: 641 columns take 644 bytes a row, and
    // the matrix may have a different stride.
    QImage image(m.cols, m.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(image.scanLine(y), m.ptr(y), size_t(m.cols));
    return image;
}

// What the frame pipeline logs.
const TagBoardWizard::PipelineLog kPipelineLog{
    "CAMERA_CALIBRATION: warning: capture stream already existed", "CAMERA_CALIBRATION: container went away!",
    "CAMERA_CALIBRATION: capture stream closed",
    "CAMERA_CALIBRATION: processCapturedFrame cancelled, !dialog_exists"};
} // namespace

CameraCalibrationWizard::CameraCalibrationWizard(QWidget* parent) : TagBoardWizard(parent, kPipelineLog)
{
    qDebug() << "CAMERA_CALIBRATION: start";
    // The form has to exist before the rest of the constructor, which uses its preview, sample box
    // and stacks straight away.
    BuildForm();
    working = std::make_shared<CameraReproject>();
    markersLayer = std::make_shared<VisionMarkersInteractionLayer>();
    // The overlay list gets a bare pointer while markersLayer keeps ownership, so the destructor
    // has to take the entry out again.
    bmPreview->Overlays().append(markersLayer.get());
    // The sample box is not connected to its slot until the end of the constructor, so its
    // starting value is fetched by hand.
    markersLayer->historyFrames = cbSamples->currentText().toInt();

    SetUpJogDistances();

    step = 0;
    swPreviewStack->setCurrentIndex(0);
    swTagProperties->setCurrentIndex(0);
    swPages->setCurrentIndex(0);
    SetStep();
    connect(bmPreview, &BitmapInteractionWidget::imageDoubleClicked, this,
            &CameraCalibrationWizard::do_image_doubleClicked);
    zoom = new GraphicsViewZoom(gvWorkspace);
    // Joins slots named on_<object>_<signal> to the children with those object names, so it must
    // follow BuildForm. Renaming an object there without its slot silently breaks the connection.
    // The double-click slot does not follow the pattern and is connected explicitly above.
    QMetaObject::connectSlotsByName(this);
}

CameraCalibrationWizard::~CameraCalibrationWizard()
{
    qDebug() << "CAMERA_CALIBRATION: end";
    // The stream is stopped before the queue is torn down, so that frames do not keep arriving
    // while the running job is being waited for.
    StopStream();
    delete zoom;
    zoom = nullptr;
    // A running job is waited for here; its completion sees the cancelled
    // token and touches nothing.
    taskQueue.reset();
    // The preview is a child widget and outlives this body and the shared pointer to the layer; an
    // entry left in its list would point at freed memory.
    bmPreview->Overlays().removeAll(markersLayer.get());
}

// The order of addWidget calls on the stacks matters as much as the layout: SetStep selects pages
// by number. The object names are part of the wiring too, since the constructor connects slots
// through them.
void CameraCalibrationWizard::BuildForm()
{
    setObjectName(QStringLiteral("CameraCalibrationWizard"));
    setWindowTitle(tr("Camera Calibration Wizard"));
    resize(1100, 750);

    auto* outer = new QVBoxLayout(this);
    auto* labs = new QHBoxLayout;
    lblLabsIcon = Picture(this, "lblLabsIcon", ":/res/icons/labs_128.png", QSize(64, 64));
    lblLabsText = Text(this, tr("This is a Labs feature. Please use it with caution, and report any issues on our forum."));
    lblLabsText->setObjectName(QStringLiteral("lblLabsText"));
    labs->addWidget(lblLabsIcon);
    labs->addWidget(lblLabsText, 1);
    outer->addLayout(labs);

    auto* middle = new QHBoxLayout;
    swPages = new QStackedWidget(this);
    swPages->setObjectName(QStringLiteral("swPages"));
    middle->addWidget(swPages, 1);

    // Page 0: the introduction.
    auto* intro = new QWidget;
    intro->setObjectName(QStringLiteral("pg_TargetSetup"));
    auto* grid = new QGridLayout(intro);
    lbStep1 = Picture(intro, "lbStep1", ":/res/graphics/camera-calibration-step1.png", QSize(160, 120));
    lbStep2 = Picture(intro, "lbStep2", ":/res/graphics/camera-calibration-step2.png", QSize(160, 120));
    lbStep3 = Picture(intro, "lbStep3", ":/res/graphics/camera-calibration-step3.png", QSize(160, 120));
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\" style=\"text-decoration: underline; color:#0000ff;\">%2</a>")
                                .arg(QString::fromLatin1(kBoardAddress),
                                     tr("Click here to download the calibration pattern")),
                            intro);
    link->setObjectName(QStringLiteral("lblDownloadLink"));
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(true);
    auto heading = [intro](const QString& text) {
        QLabel* l = Text(intro, QStringLiteral("<b>%1</b>").arg(text), false);
        l->setTextFormat(Qt::RichText);
        return l;
    };
    grid->addWidget(lbStep1, 0, 0, 2, 1);
    grid->addWidget(heading(tr("Print calibration target")), 0, 1);
    auto* col1 = new QVBoxLayout;
    col1->addWidget(Text(intro, tr("Create the AprilTag calibration target, affix it to a flat and rigid surface.")));
    col1->addWidget(link);
    grid->addLayout(col1, 1, 1);
    grid->addWidget(lbStep2, 2, 0, 2, 1);
    grid->addWidget(heading(tr("Capture calibration frames")), 2, 1);
    grid->addWidget(
        Text(intro, tr("Capture samples in several positions and orientations so that the same calibration tags are "
                       "visible in most samples, but in total they cover most of the image. Nine image samples are "
                       "usually enough, but more is better.\n\nThe pattern must be well lit and in focus, and should "
                       "be at least 1/3 the size of the camera image. Larger is better, the pattern is allowed to "
                       "exceed the bounds of the camera. \n\nFor improved accuracy, increase the number of samples to "
                       "as many as you are prepared to wait for. You can zoom into the image to see individual "
                       "pixels.")),
        3, 1);
    grid->addWidget(lbStep3, 4, 0, 2, 1);
    grid->addWidget(heading(tr("Choose calibration model")), 4, 1);
    grid->addWidget(Text(intro, tr("The collected samples are used to calculate a Standard Camera model and a Fisheye "
                                   "Camera model.\n\nYou can then choose which produces the best result, and compare "
                                   "them against your existing calibration.")),
                    5, 1);
    grid->addWidget(heading(tr("Verify and Save")), 6, 1);
    grid->addWidget(Text(intro, tr("You can preview the results of the calibration, and if all is well, save it.\n\nIf "
                                   "the results are not good enough you can go back and capture additional samples, "
                                   "or change the model choice.")),
                    7, 1);
    grid->addWidget(Text(intro, tr("Press 'Next' to begin")), 8, 1);
    grid->setRowStretch(9, 1);
    swPages->addWidget(intro);

    // Page 1: the live preview.
    auto* previewPage = new QWidget;
    previewPage->setObjectName(QStringLiteral("page_2"));
    auto* pv = new QVBoxLayout(previewPage);
    bmPreview = new BitmapInteractionWidget(previewPage);
    bmPreview->setObjectName(QStringLiteral("bmPreview"));
    bmPreview->setMinimumSize(480, 360);
    pv->addWidget(bmPreview, 1);
    lblInstructions = new QLabel(tr("Instructions:"), previewPage);
    lblInstructions->setObjectName(QStringLiteral("lblInstructions"));
    lblInstructions->setWordWrap(true);
    lblInstructions->setAlignment(Qt::AlignCenter);
    pv->addWidget(lblInstructions);
    auto* tagRow = new QHBoxLayout;
    swTagProperties = new QStackedWidget(previewPage);
    swTagProperties->setObjectName(QStringLiteral("swTagProperties"));
    auto* tp0 = new QWidget;
    (new QHBoxLayout(tp0))
        ->addWidget(Text(tp0, tr("Use the jog controls if you need to reposition your laser head during calibration")));
    auto* tp1 = new QWidget;
    auto* tp1l = new QHBoxLayout(tp1);
    tp1l->addWidget(Text(tp1, tr("Sample:"), false));
    tp1l->addWidget(AddSampleBox(tp1));
    tp1l->addWidget(Text(tp1, tr("frames"), false));
    tp1l->addStretch(1);
    auto* tp2 = new QWidget;
    auto* tp2l = new QHBoxLayout(tp2);
    cbCameraModel = new QComboBox(tp2);
    cbCameraModel->setObjectName(QStringLiteral("cbCameraModel"));
    // These first items carry no user data, so the selection handler matches none of them and
    // leaves currentModel alone. BuildModels replaces them with items that do carry a key.
    cbCameraModel->addItem(tr("Standard Camera"));
    cbCameraModel->addItem(tr("Fisheye Camera"));
    cbCameraModel->addItem(tr("Original Calibration"));
    tp2l->addWidget(cbCameraModel);
    tp2l->addWidget(Text(tp2, tr("Error:"), false));
    lbErrorValue = new QLabel(QStringLiteral("0"), tp2);
    lbErrorValue->setObjectName(QStringLiteral("lbErrorValue"));
    tp2l->addWidget(lbErrorValue);
    tp2l->addStretch(1);
    // Index 0 is the jog hint, 1 the sample count and 2 the model choice. SetStep shows 1 while
    // sampling, 2 while choosing and 0 again for the final check.
    swTagProperties->addWidget(tp0);
    swTagProperties->addWidget(tp1);
    swTagProperties->addWidget(tp2);
    tagRow->addWidget(swTagProperties, 1);
    lbStatus = new QLabel(QStringLiteral("status"), previewPage);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    tagRow->addWidget(lbStatus);
    pv->addLayout(tagRow);
    swPages->addWidget(previewPage);

    // Page 2: the second preview stack, kept for the form's sake.
    auto* page5 = new QWidget;
    page5->setObjectName(QStringLiteral("page_5"));
    auto* p5 = new QVBoxLayout(page5);
    p5->addWidget(AddWorkspaceStack(page5));
    swPages->addWidget(page5);

    // The jog panel.
    wSidePanel = new QWidget(this);
    wSidePanel->setObjectName(QStringLiteral("wSidePanel"));
    auto* side = new QGridLayout(wSidePanel);
    // AddJogPad makes its buttons through this callback, which parents them to wSidePanel, so the
    // panel must be created first.
    const JogPadButtons pad =
        AddJogPad(side, [this](const char* name, const QString& tip, const char* icon)
                  { return JogButton(wSidePanel, name, tip, icon); });
    UseJogPad(pad);
    auto* lbDist = Text(wSidePanel, tr("Distance"), false);
    lbDist->setObjectName(QStringLiteral("lbDist"));
    sbDistance = new QDoubleSpinBox(wSidePanel);
    sbDistance->setObjectName(QStringLiteral("sbDistance"));
    lbDistUnits = Text(wSidePanel, QString(), false);
    lbDistUnits->setObjectName(QStringLiteral("lbDistUnits"));
    auto* lbZDist = Text(wSidePanel, tr("Z-Distance"), false);
    lbZDist->setObjectName(QStringLiteral("lbZDist"));
    sbZDistance = new QDoubleSpinBox(wSidePanel);
    sbZDistance->setObjectName(QStringLiteral("sbZDistance"));
    lbZDistUnits = Text(wSidePanel, QString(), false);
    lbZDistUnits->setObjectName(QStringLiteral("lbZDistUnits"));
    side->addWidget(lbDist, 3, 0, 1, 2);
    side->addWidget(sbDistance, 4, 0, 1, 3);
    side->addWidget(lbDistUnits, 4, 3);
    side->addWidget(lbZDist, 5, 0, 1, 2);
    side->addWidget(sbZDistance, 6, 0, 1, 3);
    side->addWidget(lbZDistUnits, 6, 3);
    side->setRowStretch(7, 1);
    middle->addWidget(wSidePanel);
    outer->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [this](const char* name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        return b;
    };
    pbCancel = button("pbCancel", tr("Cancel"), QString());
    pbDiscard = button("pbDiscard", tr("Discard"), tr("Removes the latest capture sample"));
    pbCapture = button("pbCapture", tr("Capture"), tr("Capture a new sample"));
    pbBack = button("pbBack", tr("Back"), QString());
    pbNext = button("pbNext", tr("Next"), QString());
    buttons->addWidget(pbCancel);
    buttons->addStretch(1);
    buttons->addWidget(pbDiscard);
    buttons->addWidget(pbCapture);
    buttons->addStretch(1);
    buttons->addWidget(pbBack);
    buttons->addWidget(pbNext);
    outer->addLayout(buttons);
}

// The device's stored lens is read here, not in the constructor, so the owner can set the device
// in between. Each show event replaces deviceModel with a fresh one; with no device it stays at
// its defaults.
void CameraCalibrationWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    deviceModel = std::make_shared<CameraReproject>();
    if (device != nullptr)
        deviceModel->ReadJson(*device);
    // Just the stored lens is wanted for comparison, not samples that came with it; new samples go
    // into the working model.
    deviceModel->ClearSamples();
}

void CameraCalibrationWizard::do_image_doubleClicked(QPointF& pt)
{
    Q_UNUSED(pt);
}

void CameraCalibrationWizard::on_pbCancel_clicked()
{
    reject();
}

void CameraCalibrationWizard::on_pbDiscard_clicked()
{
    if (sampleCount > 0)
    {
        // The rollback and the decrement belong together, mirroring the commit and increment in
        // the capture handler. If they part, the count shown and the limits on Discard and Next no
        // longer match the working model.
        working->RollbackSamples(true);
        --sampleCount;
        UpdateInstructions();
    }
    pbDiscard->setEnabled(sampleCount > 0);
    // With no samples left BuildModels would have nothing to solve, so Next is closed along with
    // Discard.
    pbNext->setEnabled(sampleCount > 0);
}

void CameraCalibrationWizard::on_pbCapture_clicked()
{
    MarkerCornerMap markers;
    // The corners come from the marker layer, which gathers detections over several frames, rather
    // than from the latest frame alone.
    const QMap<qint32, QList<QPointF>> averaged = markersLayer->MarkerCorners();
    for (auto it = averaged.cbegin(); it != averaged.cend(); ++it)
    {
        // Indexing creates the entry, so a marker with an empty corner list is still passed on,
        // with no points. The reference stays valid while its corners are appended.
        std::vector<cv::Point2f>& corners = markers[it.key()];
        for (const QPointF& p : it.value())
            corners.emplace_back(float(p.x()), float(p.y()));
    }
    working->AddMarkerSample(markers);
    working->CommitSamples();
    ++sampleCount;
    UpdateInstructions();
    pbDiscard->setEnabled(sampleCount > 0);
    pbNext->setEnabled(sampleCount > 0);
}

void CameraCalibrationWizard::on_cbSamples_currentIndexChanged(int index)
{
    Q_UNUSED(index);
    if (markersLayer)
    {
        // Frame jobs share this layer through their markers pointer, so the history length is
        // changed under the layer's mutex.
        QMutexLocker lock(&markersLayer->mutex);
        markersLayer->historyFrames = cbSamples->currentText().toInt();
    }
}

void CameraCalibrationWizard::on_cbCameraModel_currentIndexChanged(int index)
{
    Q_UNUSED(index);
    // The model is chosen by the item's key, not its position, so the list can be reordered
    // without touching this code. An item with an unknown key leaves the current model in place.
    const QString which = cbCameraModel->currentData(Qt::UserRole).toString();
    if (which == QLatin1String("standard"))
        currentModel = standardModel;
    else if (which == QLatin1String("extended"))
        currentModel = extendedModel;
    else if (which == QLatin1String("fisheye"))
        currentModel = fisheyeModel;
    else if (which == QLatin1String("device"))
        currentModel = deviceModel;
    if (currentModel)
    {
        const float error = currentModel->avgReprojectionError;
        // An error of exactly 0 stands for a model without a solve and is shown as a dash. Other
        // values get six significant digits, so 0.41234567 reads 0.412346.
        lbErrorValue->setText(error == 0.0f ? QStringLiteral("-") : QString::number(double(error), 'g', 6));
    }
    // Save follows the chosen model while it is shown.
    if (step == 3)
        pbNext->setEnabled(currentModel && currentModel->isCalibrated);
}

void CameraCalibrationWizard::on_pbBack_clicked()
{
    // The stream runs from step 1 onwards and ends only on the way back to the introduction. Going
    // back from step 2 to step 1 leaves it running and keeps the samples, so more can be added and
    // the models built again.
    if (step == 1)
        StopStream();
    if (step > 0)
    {
        --step;
        SetStep();
    }
}

void CameraCalibrationWizard::on_pbNext_clicked()
{
    switch (step)
    {
    case 0:
        StartStream();
        step = 1;
        break;
    case 1:
        BuildModels();
        step = 2;
        break;
    case 2:
        step = 3;
        break;
    case 3:
        Save();
        // Save has already closed the dialog, so this returns without advancing the step or
        // refreshing the form.
        return;
    default:
        return;
    }
    SetStep();
}

void CameraCalibrationWizard::BuildModels()
{
    // lastJob is set only by frames that went through tag detection. Without one, or without a
    // sample, the method shows a dash and leaves the models and the list as they were.
    if (!lastJob || sampleCount < 1)
    {
        lbErrorValue->setText(QStringLiteral("-"));
        return;
    }
    // A single size serves all samples. It comes from a sampling frame, which is not undistorted,
    // so it matches the picture in which the corners were found.
    working->SetImageSize(QSize(int(lastJob->imageWidth), int(lastJob->imageHeight)));
    {
        // Clearing the list changes the current index and would run the selection handler in the
        // middle of the rebuild.
        const QSignalBlocker block(cbCameraModel);
        cbCameraModel->clear();
    }
    float errors[3] = {0.0f, 0.0f, 0.0f};
    QElapsedTimer timer;
    timer.start();
    struct Candidate
    {
        const char* building;
        const char* log;
        const char* item;
        const char* data;
        std::shared_ptr<CameraReproject>* slot;
    };
    // Row order is shared: row i fills errors[i], becomes list item i and is the i-th argument of
    // BestModelIndex. The loop also picks the extended flags at 1 and fisheye at 2, so moving a
    // row means changing all of these.
    const Candidate candidates[] = {
        {QT_TR_NOOP("Building Standard camera model"), "CAMERA_CALIBRATION: standard calibration in",
         QT_TR_NOOP("Standard Camera"), "standard",
         &standardModel},
        {QT_TR_NOOP("Building Extended camera model"), "CAMERA_CALIBRATION: extended calibration in",
         QT_TR_NOOP("Extended Camera"), "extended",
         &extendedModel},
        {QT_TR_NOOP("Building Fisheye camera model"), "CAMERA_CALIBRATION: fisheye calibration in",
         QT_TR_NOOP("Fisheye Camera"), "fisheye",
         &fisheyeModel},
    };
    for (int i = 0; i < 3; ++i)
    {
        const Candidate& c = candidates[i];
        lblInstructions->setText(tr(c.building));
        // The solve below blocks this thread, so the new text would not be painted without
        // handling events first.
        QCoreApplication::processEvents();
        // Every candidate starts from a copy of the working model, so the flags set for one do not
        // carry over to the next and the working model can go on taking samples.
        auto model = std::make_shared<CameraReproject>(*working);
        // Lets the pinhole solve fit rational, thin-prism and tilted-sensor terms as well.
        // CALIB_USE_LU trades some accuracy for speed, which helps with the larger set of
        // unknowns.
        if (i == 1)
            model->pinholeFlags = cv::CALIB_RATIONAL_MODEL | cv::CALIB_THIN_PRISM_MODEL | cv::CALIB_USE_LU |
                                  cv::CALIB_TILTED_MODEL;
        model->cameraIsFisheye = i == 2;
        timer.restart();
        model->Calibrate();
        qDebug().noquote() << QString::fromLatin1(c.log) << timer.elapsed() << "ms";
        *c.slot = model;
        // The model is stored before its item is added, because the first item put into an empty
        // list becomes current and runs the selection handler, which reads standardModel at once.
        cbCameraModel->addItem(tr(c.item, "Lens Calibration Model Type"), QString::fromLatin1(c.data));
        errors[i] = model->avgReprojectionError;
    }
    const int bestIndex = BestModelIndex(errors[0], errors[1], errors[2]);
    {
        const QSignalBlocker block(cbCameraModel);
        // The device's own model goes last, at index 3. Its error is not among those compared, so
        // it can be picked by hand but is not preselected.
        cbCameraModel->addItem(tr("Original Calibration", "Lens Calibration Model Type"), QStringLiteral("device"));
    }
    lblInstructions->setText(QStringLiteral("complete"));
    // Setting an index that is already current emits no signal, so the handler is called directly.
    // With errors 0.30, 0.40 and 0.50 the best is 0, which is current since the first item was
    // added; with 0.42, 0.31 and 0.55 the change to 1 triggers it.
    if (cbCameraModel->currentIndex() == bestIndex)
        on_cbCameraModel_currentIndexChanged(bestIndex);
    else
        cbCameraModel->setCurrentIndex(bestIndex);
}

int CameraCalibrationWizard::BestModelIndex(float standard, float extended, float fisheye)
{
    // An error of 0 is no solve; ties keep the earlier model.
    float best = 1000.0f;
    // Also the answer when all three errors are 0, so the caller always gets a valid list index.
    int index = 0;
    const float errors[3] = {standard, extended, fisheye};
    for (int i = 0; i < 3; ++i)
    {
        // A nonzero standard error is taken whatever its size; the others must be strictly below
        // the best so far. For example 0, 0.42, 0.42 gives 1, as the standard model is skipped and
        // the tie does not move on to fisheye.
        if (errors[i] != 0.0f && (i == 0 || errors[i] < best))
        {
            best = errors[i];
            index = i;
        }
    }
    return index;
}

void CameraCalibrationWizard::Save()
{
    if (currentModel && device != nullptr)
    {
        // The record is written before the events go out, so listeners that reread it find the new
        // lens. Without a model or a device nothing is written, yet the events are still sent and
        // the dialog closes as accepted.
        currentModel->WriteLensJson(*device);
        // Only the three partner machines keep a copy of their own.
        PartnerLensData(GetCurrentProtocol(), PartnerLensOp::Write);
    }
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
    LaserEvent::Send(LaserEvent_CameraCalibrationChanged);
    accept();
}

// Derives the form's state from step, so callers change step first and call this afterwards. A
// step leaves alone what its neighbours have already set: step 3, for instance, relies on step 2
// having enabled Back.
void CameraCalibrationWizard::SetStep()
{
    switch (step)
    {
    case 0:
        pbBack->setEnabled(false);
        pbNext->setEnabled(true);
        pbCapture->setEnabled(false);
        pbDiscard->setEnabled(false);
        swPages->setCurrentIndex(0);
        lbStatus->clear();
        break;
    case 1:
        pbBack->setEnabled(true);
        pbNext->setEnabled(working->acceptedImages != 0);
        // Capture starts closed and is opened by OnFrameProcessed once a frame shows enough tags.
        pbCapture->setEnabled(false);
        pbDiscard->setEnabled(working->acceptedImages != 0);
        swPages->setCurrentIndex(1);
        swTagProperties->setCurrentIndex(1);
        UpdateInstructions();
        break;
    case 2:
        pbBack->setEnabled(true);
        pbNext->setEnabled(true);
        // Coming back from step 3 the button still reads Save, so the text has to be put back
        // here.
        pbNext->setText(tr("Next"));
        pbCapture->setEnabled(false);
        pbDiscard->setEnabled(false);
        swPages->setCurrentIndex(1);
        swTagProperties->setCurrentIndex(2);
        UpdateInstructions();
        break;
    case 3:
        pbNext->setEnabled(currentModel && currentModel->isCalibrated);
        pbNext->setText(tr("Save"));
        swPages->setCurrentIndex(1);
        swTagProperties->setCurrentIndex(0);
        UpdateInstructions();
        break;
    default:
        break;
    }
}

void CameraCalibrationWizard::UpdateInstructions()
{
    QString text;
    // The sample count only changes the wording: at 8 the user is asked for more, at 9 told it is
    // enough, while Next is already open from the first sample.
    if (step == 1 && sampleCount == 0)
        text = tr("Capture a series of samples. Try to keep the same tags in view but in a range of positions and "
                  "orientations.");
    else if (step == 1)
        text = tr("%1 samples captured.").arg(sampleCount) + QLatin1Char(' ') +
               (sampleCount >= 9 ? tr("You have enough, but can continue collecting more for increased accuracy.")
                                 : tr("Try to capture more.")) +
               QLatin1Char(' ') + tr("Press Next when done.");
    else if (step == 2)
        text = tr("Choose the camera model which seems least distorted, especially around the corners. If you are "
                  "unsure, the lower error is often correct.");
    else if (step == 3)
        text = tr("Calibration complete. Check the view and then Save if acceptable.");
    lblInstructions->setText(text);
}

// --- the frame pipeline ---

void CameraCalibrationWizard::processCapturedFrame(VisionFrame frame, Cancellable can)
{
    // A frame the queue does not take is simply dropped; the preview goes on with a later one.
    if (!QueueTakes(can))
        return;
    // The step, model and marker layer are fixed in the job here, and the later stages read them
    // from it. Changing the step or model affects later frames only, and the shared pointers keep
    // both objects alive until the job is done.
    auto job = std::make_shared<FrameProcessingJob>();
    job->frame = frame;
    job->token = can;
    job->detectTags = step == 1;
    job->markers = markersLayer;
    job->model = currentModel;
    // Correction is limited to the steps after sampling. Tags have to be located in the
    // uncorrected picture, since their corners are the input of the lens solve.
    job->undistort = (step == 2 || step == 3) && currentModel != nullptr;
    QueueFrame(this, job);
}

void CameraCalibrationWizard::ProcessFrame(FrameProcessingJob& job)
{
    cv::Mat m = GreyFrame(job.frame);
    // Checked before the costly correction and detection. The job is then left without a picture,
    // which does no harm because OnFrameProcessed drops cancelled jobs.
    if (job.token.IsCancelled())
        return;
    // Copying a cv::Mat header shares the pixels, so this costs nothing. The raw frame remains the
    // result when there is no calibrated model to correct it with.
    cv::Mat c = m;
    if (job.undistort && job.model && job.model->isCalibrated && !m.empty())
        c = UndistortMat(*job.model, m);
    job.image = c;
    job.imageWidth = float(c.cols);
    job.imageHeight = float(c.rows);
    if (job.detectTags)
        DetectTags(job);
    job.preview = GreyImage(job.image);
}

void CameraCalibrationWizard::DetectTags(FrameProcessingJob& job)
{
    // This frame's detections join the layer's history before the corners are read back, so the
    // count below reflects what the layer holds and not this frame alone.
    AddTagDetections(job.image, *job.markers);
    BoardMap board;
    // Tag size plus spacing is the distance from one tag to the next. Only the ids in the
    // resulting map are used here, to tell the board's tags from others.
    MakeBoardObjectPoints(cv::Size(job.boardColumns, job.boardRows), job.tagSize + job.tagSpacing,
                          job.firstTagId, board);
    const QMap<qint32, QList<QPointF>> averaged = job.markers->MarkerCorners();
    int count = 0;
    // A marker counts when it has all four corners and its id belongs to the board. Of 15 markers,
    // one with a foreign id and one lacking corners leave 13, just enough to allow a capture.
    for (auto it = averaged.cbegin(); it != averaged.cend(); ++it)
        if (it.value().size() == 4 && board.count(it.key()) != 0)
            ++count;
    job.tagCount = count;
}

void CameraCalibrationWizard::processCapturedTags(FrameProcessingJob* job)
{
    if (job != nullptr)
        DetectTags(*job);
}

void CameraCalibrationWizard::OnFrameProcessed(const std::shared_ptr<FrameProcessingJob>& job, TaskElapsed elapsed)
{
    // This test must stay ahead of any use of the dialog's members, because the destructor cancels
    // the token and relies on late results being ignored.
    if (!job || job->token.IsCancelled())
    {
        qDebug() << "CAMERA_CALIBRATION: processCapturedFrame cancelled, !dialog_exists";
        return;
    }
    imageWidth = job->imageWidth;
    imageHeight = job->imageHeight;
    updatePreviewBitmap(job->preview);
    markersLayer->visible = true;
    if (!job->detectTags)
    {
        // Drops the tags found in the raw picture, which would not line up with a corrected one. A
        // return to sampling then starts with a fresh history.
        markersLayer->ClearSamples();
        pbCapture->setEnabled(false);
        lbStatus->clear();
        return;
    }
    lbStatus->setText(QStringLiteral("found %1 calibration tags in %2ms").arg(job->tagCount).arg(elapsed));
    // Kept for BuildModels, which takes the picture size from it. Frames without detection return
    // earlier and so never replace it.
    lastJob = job;
    // Decided anew for each sampling frame: 12 tags close the button and 13 open it, so it follows
    // the board in and out of view.
    pbCapture->setEnabled(job->tagCount >= 13);
}

void CameraCalibrationWizard::updatePreviewBitmap(QImage img)
{
    previewImage = img;
    ShowPreviewPicture(img);
}
