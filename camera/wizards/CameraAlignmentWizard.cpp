/*
 * Walks the user through cutting a target, photographing it and marking its four corners, then
 * stores the resulting camera alignment. The page index in stackedWidget is the state: Next and
 * Back choose an index, and SetupPage brings the buttons and fields in line with it. A capture
 * travels from the camera stream through processCapturedImage into capturedImage, which the
 * marking page shows and ComputeCameraAlignment measures. A partner machine takes page 4 with an
 * automatic capture where others take page 3 with a manual one. Nothing is stored until the last
 * page accepts the dialog.
 */
#include "camera/wizards/CameraAlignmentWizard.h"

#include "camera/calibration/ImageCorrection.h"
#include "camera/capture/CameraCap.h"
#include "camera/wizards/CameraAlignment.h"
#include "camera/wizards/CaptureWizardParts.h"
#include "camera/wizards/JobRunScope.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DocumentHooks.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "widgets/BitmapInteractionWidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// Static, so the scale outlives the dialog and a wizard opened later still knows how large the
// target was cut. targetScaleSet notes that the fitted default has been put in once; after that
// the last chosen value stays.
float CameraAlignmentWizard::targetScale = 1.0f;
bool CameraAlignmentWizard::targetScaleSet = false;

namespace
{
constexpr float kTargetFitSpan = 220.0f; // the target with its margin, mm

// Scale at which the target with its margin fills the shorter bed side, rounded to whole percent
// because sbScale holds integers. A 400 x 300 bed gives 300 / 220 = 1.3636, so 1.36. Without a
// device the bed counts as 0 x 0 and the result is 0.
float FitScale(const DeviceRecord* device)
{
    const float bedW = device ? device->width : 0.0f;
    const float bedH = device ? device->height : 0.0f;
    return float(std::round(std::min(bedW, bedH) / kTargetFitSpan * 100.0f)) / 100.0f;
}

QPushButton* IconButton(QWidget* parent, const char* name, const QString& tip, const char* icon)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setIcon(QIcon(QString::fromLatin1(icon)));
    b->setFixedWidth(34);
    b->setMinimumHeight(28);
    b->setMaximumHeight(34);
    b->setAutoDefault(false);
    return b;
}

QDoubleSpinBox* SpeedPowerBox(QWidget* parent, const char* name, double min, double max, double value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(1);
    box->setRange(min, max);
    box->setValue(value);
    return box;
}

// Only the sign matters to the caller: it tells which way the path turns from a to b. Parallel
// vectors, or a zero one, give 0.
float Cross(QPointF a, QPointF b)
{
    return float(a.x() * b.y() - a.y() * b.x());
}

// Two marks on the same spot give a zero vector, which is returned as such instead of being
// divided by its length.
QPointF Normalised(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 0.0 ? v / length : QPointF();
}
} // namespace

CameraAlignmentWizard::CameraAlignmentWizard(QWidget* parent)
    : QDialog(parent), taskQueue(std::make_unique<TaskQueue>())
{
    // AutoCorvaneCapture does all its waiting and timing through these two callables.
    sleep = [](int ms) { QThread::msleep(ulong(ms)); };
    clock = []() { return QDateTime::currentMSecsSinceEpoch(); };
    // The form has to exist before StartPreview, which uses swPreview and whose callback reaches
    // into the pages and buttons.
    BuildForm();
    ConnectCameraCap(this);
    connect(this, &QDialog::accepted, this, &CameraAlignmentWizard::on_CameraAlignmentWizard_accepted);
    StartPreview();
}

CameraAlignmentWizard::~CameraAlignmentWizard()
{
    // Only a wizard that loaded its target replaces the document; otherwise the user's project is
    // left alone. The modified flag is cleared before closing so that the target does not count as
    // unsaved work.
    if (targetLoaded)
    {
        if (Project* project = GetCurrentProject())
            project->modified = false;
        if (DocumentHooks* document = GetDocumentHooks())
        {
            document->CloseDocument(false);
            document->NewProject();
        }
    }
    StopCapturePreview(previewStream, cancel);
}

// Builds all widgets first and connects the page controls last. The pages are added in the order
// of their numbers, and that order is what SetupPage, Next and Back rely on: a page inserted in
// the middle would shift every index used there.
void CameraAlignmentWizard::BuildForm()
{
    setObjectName(QStringLiteral("CameraAlignmentWizard"));
    setWindowTitle(tr("Camera Alignment Wizard"));
    resize(1000, 700);

    wPreviewColumn = new QWidget(this);
    wPreviewColumn->setObjectName(QStringLiteral("wPreviewColumn"));
    auto* left = new QVBoxLayout(wPreviewColumn);
    auto* lbPreview = new QLabel(tr("Camera View:"), wPreviewColumn);
    lbPreview->setObjectName(QStringLiteral("lbPreview"));
    swPreview = AddCameraViewStack(wPreviewColumn);
    swPreview->setMinimumSize(300, 200);
    swPreview->setMaximumHeight(240);
    auto* label9 = new QLabel(
        tr("Use these buttons to jog your laser head to clear it from the camera view:"), wPreviewColumn);
    label9->setObjectName(QStringLiteral("label_9"));
    label9->setWordWrap(true);
    auto* jogGrid = new QGridLayout;
    struct Edge
    {
        const char* name;
        const char* tip;
        const char* icon;
        int row, col, dx, dy;
    };
    // dx and dy name a point of the bed relative to its centre, with 1 for right or back and -1
    // for left or front. The buttons take the even rows and columns of a five by five grid, which
    // leaves the inner cells to the arrows below.
    const Edge edges[] = {
        {"pbBL", "Back Left", ":/res/icons/upper-left-128.png", 0, 0, -1, 1},
        {"pbBM", "Back Middle", ":/res/icons/mid-top.png", 0, 2, 0, 1},
        {"pbBR", "Back Right", ":/res/icons/upper-right-128.png", 0, 4, 1, 1},
        {"pbML", "Middle Left", ":/res/icons/mid-left.png", 2, 0, -1, 0},
        {"pbMR", "Middle Right", ":/res/icons/mid-right.png", 2, 4, 1, 0},
        {"pbFL", "Front Left", ":/res/icons/lower-left-128.png", 4, 0, -1, -1},
        {"pbFM", "Front Middle", ":/res/icons/mid-bottom.png", 4, 2, 0, -1},
        {"pbFR", "Front Right", ":/res/icons/lower-right-128.png", 4, 4, 1, -1},
    };
    for (const Edge& e : edges)
    {
        QPushButton* b = IconButton(wPreviewColumn, e.name, tr(e.tip), e.icon);
        jogGrid->addWidget(b, e.row, e.col);
        // Copied to locals because the click comes long after this loop, when the table and the
        // reference into it are gone.
        const int dx = e.dx;
        const int dy = e.dy;
        connect(b, &QPushButton::clicked, this, [this, dx, dy]() { MoveHeadToEdge(dx, dy); });
    }
    struct Jog
    {
        const char* name;
        const char* icon;
        int row, col;
        float dx, dy;
    };
    const Jog jogs[] = {
        {"pb_YPos", ":/res/icons/arrow-141-up-128.png", 1, 2, 0.0f, 20.0f},
        {"pb_YNeg", ":/res/icons/arrow-203-down-128.png", 3, 2, 0.0f, -20.0f},
        {"pb_XNeg", ":/res/icons/arrow-88-left-128.png", 2, 1, -20.0f, 0.0f},
        {"pb_XPos", ":/res/icons/arrow-24-right-128.png", 2, 3, 20.0f, 0.0f},
    };
    for (const Jog& j : jogs)
    {
        QPushButton* b = IconButton(wPreviewColumn, j.name, QString(), j.icon);
        jogGrid->addWidget(b, j.row, j.col);
        const float dx = j.dx;
        const float dy = j.dy;
        connect(b, &QPushButton::clicked, this,
                [dx, dy]()
                {
                    // Looked up at each click, so the button does nothing while there is no
                    // machine control.
                    if (Core_MachineControl* control = GetMachineControl())
                        control->JogByDistance(dx, dy, 0.0f);
                });
    }
    left->addWidget(lbPreview);
    left->addWidget(swPreview);
    left->addWidget(label9);
    left->addLayout(jogGrid);
    left->addStretch(1);

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    auto addPage = [this](const char* name)
    {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        stackedWidget->addWidget(page);
        return page;
    };
    auto label = [](QWidget* parent, const char* name, const QString& text)
    {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        return l;
    };

    QWidget* page0 = addPage("page_0");
    (new QVBoxLayout(page0))
        ->addWidget(label(page0, "label_8",
                          tr("You need to run the Lens Calibration wizard\nbefore you can perform the camera "
                             "alignment.")));

    QWidget* page1 = addPage("page_1");
    auto* v1 = new QVBoxLayout(page1);
    v1->addWidget(label(page1, "label", tr("Select your camera:")));
    lvCameras = new QListWidget(page1);
    lvCameras->setObjectName(QStringLiteral("lvCameras"));
    v1->addWidget(lvCameras);

    QWidget* page2 = addPage("page_2");
    auto* g2 = new QGridLayout(page2);
    QLabel* label2 =
        label(page2, "label_2",
              tr("<p>To align the camera view, we're going to cut this image onto a sheet of paper, "
                 "cardboard, or thin wood.</p><p>At 100% scale a typical sheet of A4 or letter paper "
                 "(200mm / 8&quot; square) will work for this.</p>"));
    label2->setTextFormat(Qt::RichText);
    auto* label3 = new QLabel(page2);
    label3->setObjectName(QStringLiteral("label_3"));
    label3->setPixmap(QPixmap(QStringLiteral(":/res/graphics/alignment-targets.png")));
    label3->setScaledContents(true);
    label3->setMaximumSize(120, 120);
    pbScaleFill = new QPushButton(tr("Fit Workspace"), page2);
    pbScaleFill->setObjectName(QStringLiteral("pbScaleFill"));
    pbScale100 = new QPushButton(tr("100% Scale"), page2);
    pbScale100->setObjectName(QStringLiteral("pbScale100"));
    QLabel* label16 = label(page2, "label_16", tr("Scale:"));
    label16->setToolTip(
        tr("Scale larger or smaller if necessary to get good results for your machine and camera"));
    sbScale = new QSpinBox(page2);
    sbScale->setObjectName(QStringLiteral("sbScale"));
    sbScale->setRange(1, 500);
    sbScale->setSingleStep(10);
    // Set before valueChanged is connected at the end of this method. Connected earlier, this
    // default would overwrite the targetScale kept from a former wizard.
    sbScale->setValue(100);
    sbScale->setSuffix(QStringLiteral("%"));
    sbMatThickness = new QDoubleSpinBox(page2);
    sbMatThickness->setObjectName(QStringLiteral("sbMatThickness"));
    lblSupportHeight = label(page2, "lblSupportHeight", tr("Support Height:"));
    sbSupportHeight = new QDoubleSpinBox(page2);
    sbSupportHeight->setObjectName(QStringLiteral("sbSupportHeight"));
    sbLineSpeed = SpeedPowerBox(page2, "sbLineSpeed", 0.1, 500, 50);
    sbLinePower = SpeedPowerBox(page2, "sbLinePower", 1, 99.99, 60);
    sbFillSpeed = SpeedPowerBox(page2, "sbFillSpeed", 0.1, 500, 50);
    sbFillPower = SpeedPowerBox(page2, "sbFillPower", 1, 99.99, 60);
    cbAirAssist = new QCheckBox(tr("Air Assist"), page2);
    cbAirAssist->setObjectName(QStringLiteral("cbAirAssist"));
    pbFrame = new QPushButton(QIcon(QStringLiteral(":/res/icons/frame-all-128.png")), tr("Frame"), page2);
    pbFrame->setObjectName(QStringLiteral("pbFrame"));
    pbStart = new QPushButton(QIcon(QStringLiteral(":/res/icons/play-128.png")), tr("Start"), page2);
    pbStart->setObjectName(QStringLiteral("pbStart"));
    pbStop = new QPushButton(QIcon(QStringLiteral(":/res/icons/stop-128.png")), tr("Stop"), page2);
    pbStop->setObjectName(QStringLiteral("pbStop"));
    // The last widget of each grid row advances the counter, so a new row can go in without
    // renumbering the others.
    int row = 0;
    g2->addWidget(label2, row, 0, 1, 3);
    g2->addWidget(label3, row++, 3);
    g2->addWidget(pbScaleFill, row, 0);
    g2->addWidget(pbScale100, row, 1);
    g2->addWidget(label16, row, 2);
    g2->addWidget(sbScale, row++, 3);
    g2->addWidget(
        label(page2, "label_15",
              tr("1) Place a blank sheet of material in the center of your workspace. Set the material "
                 "thickness appropriately.")),
        row++, 0, 1, 4);
    g2->addWidget(label(page2, "lblMatThickness", tr("Material Thickness:")), row, 0);
    g2->addWidget(sbMatThickness, row, 1);
    g2->addWidget(lblSupportHeight, row, 2);
    g2->addWidget(sbSupportHeight, row++, 3);
    g2->addWidget(
        label(page2, "label_6",
              tr("2) Enter appropriate speed and power settings for your system to get a moderately dark "
                 "surface mark on your chosen material.")),
        row++, 0, 1, 4);
    g2->addWidget(label(page2, "label_17", tr("Line Speed:")), row, 0);
    g2->addWidget(sbLineSpeed, row, 1);
    g2->addWidget(label(page2, "label_18", tr("Line Power:")), row, 2);
    g2->addWidget(sbLinePower, row++, 3);
    g2->addWidget(label(page2, "label_4", tr("Fill Speed:")), row, 0);
    g2->addWidget(sbFillSpeed, row, 1);
    g2->addWidget(label(page2, "label_5", tr("Fill Power:")), row, 2);
    g2->addWidget(sbFillPower, row++, 3);
    g2->addWidget(cbAirAssist, row++, 0);
    g2->addWidget(label(page2, "label_14",
                        tr("3) Click the \"Frame\" button to ensure that material is positioned correctly.")),
                  row, 0, 1, 3);
    g2->addWidget(pbFrame, row++, 3);
    g2->addWidget(label(page2, "label_7",
                        tr("4) Run the cut, and make adjustments if necessary to get dark output on your "
                           "material. When complete, click Next to continue.")),
                  row, 0, 1, 2);
    g2->addWidget(pbStart, row, 2);
    g2->addWidget(pbStop, row++, 3);
    // The empty row after the last one takes the spare height and keeps the controls together at
    // the top.
    g2->setRowStretch(row, 1);

    QWidget* page3 = addPage("page_3");
    auto* v3 = new QVBoxLayout(page3);
    v3->addWidget(label(page3, "label_10", tr("Press below to capture the alignment image")));
    pbCapture = new QPushButton(tr("Capture Image"), page3);
    pbCapture->setObjectName(QStringLiteral("pbCapture"));
    lblUndistortInstruction =
        label(page3, "lblUndistortInstruction",
              tr("When the captured image shows all four corners clearly, click Next to "
                 "continue\n\nIf the capture is distorted or incomplete,\nyou may need to "
                 "run the Lens Calibration wizard."));
    lblCapView = new QLabel(page3);
    lblCapView->setObjectName(QStringLiteral("lblCapView"));
    lblCapView->setMinimumSize(400, 250);
    lblCapView->setMaximumSize(500, 400);
    lblCapView->setScaledContents(true);
    v3->addWidget(pbCapture);
    v3->addWidget(lblUndistortInstruction);
    v3->addWidget(lblCapView, 1);

    QWidget* page4 = addPage("page_4");
    (new QVBoxLayout(page4))->addWidget(label(page4, "label_13", tr("Waiting for capture to complete...")));

    QWidget* page5 = addPage("page_5");
    auto* v5 = new QVBoxLayout(page5);
    v5->addWidget(
        label(page5, "label_11",
              tr("Pan and Zoom to find the four corner marks, and double-click in the center of each one "
                 "as precisely as you can.\nIt is important that you mark the corners in their numbered "
                 "order (1, 2, 3, 4).\nTo change one, simply double-click a new point near it.  When you "
                 "have marked all four corners, click Next to continue.")));
    pbUndoLast = new QPushButton(tr("Undo Last"), page5);
    pbUndoLast->setObjectName(QStringLiteral("pbUndoLast"));
    bmPreview = new BitmapInteractionWidget(page5);
    bmPreview->setObjectName(QStringLiteral("bmPreview"));
    v5->addWidget(pbUndoLast, 0, Qt::AlignLeft);
    v5->addWidget(bmPreview, 1);

    QWidget* page6 = addPage("page_6");
    (new QVBoxLayout(page6))
        ->addWidget(label(page6, "label_12", tr("You're done!  Press the Finish button below to exit.")));

    auto* under = new QHBoxLayout;
    lblPleaseClick =
        new QLabel(QStringLiteral("<html><head/><body><p><span style=\" font-size:18pt;\">%1</span></p>"
                                  "</body></html>")
                       .arg(tr("Click marker:")),
                   this);
    lblPleaseClick->setObjectName(QStringLiteral("lblPleaseClick"));
    lblNextMarker = new QLabel(this);
    lblNextMarker->setObjectName(QStringLiteral("lblNextMarker"));
    pbZoomIn = new QPushButton(tr("Zoom In"), this);
    pbZoomIn->setObjectName(QStringLiteral("pbZoomIn"));
    pbZoomOut = new QPushButton(tr("Zoom Out"), this);
    pbZoomOut->setObjectName(QStringLiteral("pbZoomOut"));
    under->addWidget(lblPleaseClick);
    under->addWidget(lblNextMarker);
    under->addStretch(1);
    under->addWidget(pbZoomIn);
    under->addWidget(pbZoomOut);

    auto* right = new QVBoxLayout;
    right->addWidget(stackedWidget, 1);
    right->addLayout(under);

    auto* columns = new QHBoxLayout;
    columns->addWidget(wPreviewColumn, 0);
    columns->addLayout(right, 1);

    LayOutWithStepButtons(this, columns);
    // Push buttons in a QDialog are auto-default, so Enter in a number field could press one of
    // them. The loop runs after the step buttons are laid out so that it can reach those as well.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    connect(sbScale, &QSpinBox::valueChanged, this, &CameraAlignmentWizard::on_sbScale_valueChanged);
    connect(pbFrame, &QPushButton::clicked, this, &CameraAlignmentWizard::on_pbFrame_clicked);
    connect(pbStart, &QPushButton::clicked, this, &CameraAlignmentWizard::on_pbStart_clicked);
    connect(pbStop, &QPushButton::clicked, this, &CameraAlignmentWizard::on_pbStop_clicked);
    connect(pbCapture, &QPushButton::clicked, this, &CameraAlignmentWizard::on_pbCapture_clicked);
    connect(pbZoomIn, &QPushButton::clicked, this, &CameraAlignmentWizard::on_pbZoomIn_clicked);
    connect(pbZoomOut, &QPushButton::clicked, this, &CameraAlignmentWizard::on_pbZoomOut_clicked);
    connect(pbUndoLast, &QPushButton::clicked, this, &CameraAlignmentWizard::on_pbUndoLast_clicked);
    connect(pbScale100, &QPushButton::clicked, this, &CameraAlignmentWizard::on_pbScale100_clicked);
    connect(pbScaleFill, &QPushButton::clicked, this, &CameraAlignmentWizard::on_pbScaleFill_clicked);
}

void CameraAlignmentWizard::StartPreview()
{
    // The callback is the preview's way to report a working camera; it enables capturing and may
    // set off a waiting automatic capture.
    StartCapturePreview(swPreview, taskQueue.get(), cancel, previewStream,
                        [this]() { readyForCapture(true); });
}

void CameraAlignmentWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown again after being hidden; a second pass would reset the user's entries
    // and the page. The device and driver have to be set before the first show, since this is
    // where they are read for the setup.
    if (shownOnce)
        return;
    shownOnce = true;
    const Units& units = GetAppGlobals().units;
    // The box is read in display units and handed over with the length factor divided out, as the
    // limits beside it are.
    UnitSpinBox::Apply(sbSupportHeight, float(sbSupportHeight->value()) / units.lengthFactor, 0.0f, 60.0f,
                       1.0f, 1);
    UnitSpinBox::Apply(sbMatThickness, float(sbMatThickness->value()) / units.lengthFactor, 0.0f, 300.0f,
                       1.0f, 1);
    // A galvo machine starts at ten times the speed and gets ten times the upper limit: 500 of
    // 5000 instead of 50 of 500.
    const bool galvo = driver != nullptr && driver->IsGalvo();
    const float speed = galvo ? 500.0f : 50.0f;
    const float maxSpeed = galvo ? 5000.0f : 500.0f;
    UnitSpinBox::Apply(sbLineSpeed, speed, 0.1f, maxSpeed, 5.0f, 1);
    UnitSpinBox::Apply(sbFillSpeed, speed, 0.1f, maxSpeed, 5.0f, 1);
    isCorvane2 = driver != nullptr && driver->GetPartnerMachine() == PartnerMachine::Corvane2;

    // Read the stored calibration first: the partner's built-in lens goes in
    // only where the device has none, and stays calibrated.
    if (device != nullptr)
        calibration.ReadJson(*device);
    calibration.ClearSamples();
    QList<double> values;
    // Both lists must be present to count as calibrated. The numbers read into values are not
    // used; only the success of the two calls matters.
    const bool stored = device != nullptr &&
                        device->GetSettingFloatList(QLatin1StringView("distortionMatrix"), values) &&
                        device->GetSettingFloatList(QLatin1StringView("cameraMatrix"), values);
    int start = 0;
    if (stored)
    {
        start = 2;
    }
    else if (isCorvane2)
    {
        qDebug() << "setting camera defaults";
        // Laid out as OpenCV expects: focal lengths on the diagonal and the optical centre in the
        // last column, all in pixels, followed by eight distortion coefficients. They belong
        // together and to one lens, so replace them only as a set.
        calibration.cameraMatrix = (cv::Mat_<double>(3, 3) << 1483.8502589088248, 0, 1415.4422848922031, 0,
                                    1484.0865846660035, 1034.6199453259687, 0, 0, 1);
        calibration.distortionMatrix =
            (cv::Mat_<double>(8, 1) << -0.40652154361315296, 0.2044621542752187, 0.0001595361769587702,
             0.00025960475794754834, -0.0566932939336911, 0, 0, 0);
        calibration.cameraIsFisheye = false;
        calibration.isCalibrated = true;
        calibration.mapsStale = true;
        start = 2;
    }
    // Without a stored calibration or a partner lens the wizard stays on page 0, which only points
    // to the lens calibration.
    stackedWidget->setCurrentIndex(start);
    SetupPage();
}

// Brings every control in line with the current page. It has to run after each change of index,
// because the stack itself switches only the page and not the shared buttons. It is also called
// without a page change, to refresh the marking page once the marks are cleared.
void CameraAlignmentWizard::SetupPage()
{
    const int page = stackedWidget->currentIndex();
    qDebug() << "CameraAlignmentWizard::SetupPage" << page;
    UpdateMarkerPrompt();
    auto hideZoom = [this]()
    {
        pbZoomIn->hide();
        pbZoomOut->hide();
    };
    switch (page)
    {
    case 0:
        // No other case shows these two again, so cancelling is the way out of this page.
        pbNext->hide();
        pbBack->hide();
        hideZoom();
        break;
    case 1:
        pbBack->setEnabled(false);
        hideZoom();
        pbNext->setEnabled(GetCameraCap()->HasCamera());
        break;
    case 2:
    {
        pbBack->setEnabled(false);
        pbNext->setEnabled(true);
        hideZoom();
        qDebug() << "NEXT: Enabled";
        // The fitted default goes in once per program run. A partner machine skips it and leaves
        // the flag down, so its scale stays at 1 until the user changes it.
        if (!targetScaleSet && !isCorvane2)
        {
            targetScale = FitScale(device);
            targetScaleSet = true;
        }
        // A changed value comes back through on_sbScale_valueChanged, which sets targetScale to
        // the same percentage: 1.36 becomes 136 and returns as 1.36.
        sbScale->setValue(int(std::lround(targetScale * 100.0f)));
        const Units& units = GetAppGlobals().units;
        if (Project* project = GetCurrentProject())
            sbMatThickness->setValue(double(project->materialHeight * units.lengthFactor));
        if (!isCorvane2)
        {
            sbSupportHeight->setValue(0.0);
            sbSupportHeight->hide();
            lblSupportHeight->hide();
        }
        else
        {
            // Support is suggested as 10 mm for the partner machine, converted for display. Coming
            // back to this page puts the suggestion in again.
            sbSupportHeight->setValue(double(10.0f * units.lengthFactor));
        }
        break;
    }
    case 3:
        pbBack->setEnabled(true);
        // Next opens only when processCapturedImage has delivered a picture, so the marking page
        // is not reached from here without one.
        pbNext->setEnabled(false);
        hideZoom();
        qDebug() << "NEXT: Disabled";
        lblUndistortInstruction->hide();
        lblCapView->clear();
        break;
    case 4:
        hideZoom();
        // AutoCorvaneCapture blocks the event loop while the head moves. The short delay lets the
        // waiting text be drawn first.
        if (isCorvane2)
            QTimer::singleShot(50, this, &CameraAlignmentWizard::AutoCorvaneCapture);
        break;
    case 5:
        // Leaves the full width to the picture, where the marks must be placed precisely. The end
        // of this method shows the column again on other pages.
        wPreviewColumn->hide();
        bmPreview->showMarkerPath = false;
        pbZoomIn->show();
        pbZoomOut->show();
        bmPreview->SetImage(capturedImage);
        // This page can be entered several times, through Back or after rejected marks. Connecting
        // each time would deliver every double-click more than once.
        if (!m_doubleClickConnected)
        {
            connect(bmPreview, &BitmapInteractionWidget::imageDoubleClicked, this,
                    &CameraAlignmentWizard::on_image_doubleClicked);
            m_doubleClickConnected = true;
        }
        EnableNextForMarks();
        // Takes back the Finish text that the last page puts on the same button.
        pbNext->setText(tr("Next"));
        UpdateMarkerPrompt();
        break;
    case 6:
        hideZoom();
        pbNext->setText(tr("Finish"));
        break;
    default:
        break;
    }
    if (page != 5)
        wPreviewColumn->show();
}

void CameraAlignmentWizard::EnableNextForMarks()
{
    // The alignment needs four marks, and ComputeCameraAlignment refuses fewer.
    const bool four = bmPreview->markers.size() == 4;
    pbNext->setEnabled(four);
    qDebug() << (four ? "NEXT: Enabled" : "NEXT: Disabled");
}

void CameraAlignmentWizard::on_pbNext_clicked()
{
    int page = stackedWidget->currentIndex();
    switch (page)
    {
    case 1:
    case 4:
        ++page;
        break;
    case 5:
        // Coincident or collinear marks would store a transform that breaks
        // every later overlay: ask for the corners again instead.
        if (device != nullptr)
        {
            // These are the inputs the final store uses too, so marks that pass here give the same
            // result there. Without a device the test is skipped: the bed size would be 0 and no
            // marks could ever pass.
            const bool partner = driver != nullptr && driver->GetPartnerMachine() == PartnerMachine::Corvane2;
            const CameraAlignment check =
                ComputeCameraAlignment(bmPreview->markers, capturedImage.size(), targetScale, device->width,
                                       device->height, partner);
            if (!check.valid)
            {
                ShowWarningMessage(
                    tr("Camera Alignment Wizard"),
                    tr("The marked corners give no usable alignment.\nPlease mark the four corners "
                       "again."),
                    false, false, this);
                // Cleared before SetupPage, which counts the marks to disable Next and to ask for
                // number 1 again.
                bmPreview->markers.clear();
                bmPreview->update();
                SetupPage();
                return;
            }
        }
        ++page;
        break;
    case 2:
        // The partner machine moves its head and captures by itself on page 4; others capture by
        // hand on page 3.
        page = isCorvane2 ? 4 : 3;
        break;
    case 3:
        // Page 4 is only for the automatic capture, so the manual route jumps over it.
        page = 5;
        break;
    case 6:
        // Emits accepted, which leads to on_CameraAlignmentWizard_accepted and the actual store.
        accept();
        return;
    default:
        break;
    }
    stackedWidget->setCurrentIndex(page);
    SetupPage();
}

void CameraAlignmentWizard::on_pbBack_clicked()
{
    int page = stackedWidget->currentIndex();
    // From the marking page the partner machine goes back to page 2 and not to 4, since entering
    // page 4 would start another capture and lead straight forward again. Other machines return to
    // page 3 for a new picture.
    if (page == 4)
        page = isCorvane2 ? 2 : 3;
    else if (page == 5)
        page = isCorvane2 ? 2 : 3;
    else if (page > 0)
        --page;
    stackedWidget->setCurrentIndex(page);
    SetupPage();
}

void CameraAlignmentWizard::on_pbCancel_clicked()
{
    reject();
}

void CameraAlignmentWizard::readyForCapture(bool ready)
{
    if (stackedWidget->currentIndex() == 1)
    {
        pbNext->setEnabled(ready);
        qDebug() << (ready ? "NEXT: Enabled (ReadyForCapture)" : "NEXT: Disabled (ReadyForCapture)");
    }
    pbCapture->setEnabled(ready);
    // Remembered because the camera may be ready before the head has finished moving;
    // AutoCorvaneCapture looks at it when it is done.
    cameraReady = ready;
    // An automatic capture needs three things: a request, a finished head move and a ready camera.
    // Whichever of this method and AutoCorvaneCapture completes the set starts it, and dropping
    // the request first keeps the other from starting a second one.
    if (autoCaptureArmed && ready && captureRequested)
    {
        captureRequested = false;
        on_pbCapture_clicked();
    }
}

void CameraAlignmentWizard::on_sbScale_valueChanged(int arg1)
{
    targetScale = float(arg1) / 100.0f;
}

void CameraAlignmentWizard::on_pbScale100_clicked()
{
    targetScale = 1.0f;
    sbScale->setValue(100);
}

void CameraAlignmentWizard::on_pbScaleFill_clicked()
{
    targetScale = FitScale(device);
    sbScale->setValue(int(std::lround(targetScale * 100.0f)));
}

// Loads the target once, then places it on every call, so a scale changed between two runs takes
// effect without a reload. Returns false when nothing could be loaded or the file does not hold
// the expected group.
bool CameraAlignmentWizard::LoadAlignmentTarget()
{
    MainWindowHooks* hooks = GetMainWindowHooks();
    DocumentHooks* document = GetDocumentHooks();
    if (!targetLoaded)
    {
        // Closing comes before loading, and a false result ends the attempt with targetLoaded
        // still down, so the next press tries again.
        if (hooks == nullptr || document == nullptr || !document->CloseDocument(true))
            return false;
        QFile file(targetResource);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        auto* project = new Project();
        if (!ProjectFileIO(*project).Load(&file))
        {
            // Until MakeProjectCurrent succeeds the project belongs to this method, so both
            // failure exits have to delete it.
            delete project;
            return false;
        }
        project->modified = false;
        if (!document->MakeProjectCurrent(project))
        {
            delete project;
            return false;
        }
        LaserEvent::Send(LaserEvent_DocumentReplaced);
        LaserEvent::Send(LaserEvent_Repaint);
    }
    Project* project = GetCurrentProject();
    Shape* first = project ? project->FirstShape() : nullptr;
    // The target must be one single group, so that one transform moves and scales all of its marks
    // together. Anything else leaves targetLoaded as it was.
    if (first != nullptr && first->GetType() == ShapeType_Group && first == project->LastShape())
    {
        if (JobRoadHooks* road = GetJobRoadHooks())
            road->SetStartFromMode(2, false);
        const float bedW = device ? device->width : 0.0f;
        const float bedH = device ? device->height : 0.0f;
        const AppPrefs* prefs = GetAppPrefs();
        float sx = 1.0f;
        float sy = 1.0f;
        // A mirrored axis gets a negative scale, which flips the target in place; the move to the
        // bed centre stays the same.
        if (prefs != nullptr && prefs->DeviceMirrorX)
            sx = -sx;
        if (prefs != nullptr && prefs->DeviceMirrorY)
            sy = -sy;
        XForm xf;
        xf.Scale(sx * targetScale, sy * targetScale);
        // On a 400 x 300 bed the group's origin ends up at (200, 150).
        xf.Translate(Point2(bedW / 2.0f, bedH / 2.0f));
        first->SetTransform(xf);
        LaserEvent::Send(LaserEvent_Repaint);
        targetLoaded = true;
    }
    return targetLoaded;
}

bool CameraAlignmentWizard::ApplyTargetSettings()
{
    // Comes first so that a failed load leaves the layer settings untouched.
    if (!LoadAlignmentTarget())
        return false;
    const float speedFactor = GetAppGlobals().units.speedFactor;
    const float fillPower = float(sbFillPower->value());
    // Speeds are shown multiplied by the display factor and stored without it, so it is divided
    // out; power is a plain number and needs no conversion.
    const float fillSpeed = float(sbFillSpeed->value()) / speedFactor;
    const float linePower = float(sbLinePower->value());
    const float lineSpeed = float(sbLineSpeed->value()) / speedFactor;
    const bool air = cbAirAssist->isChecked();
    auto apply = [air](int layer, float power, float speed)
    {
        CutSetting* setting = GetCutSetting(layer);
        // A layer without a setting or sublayer is passed over, and the caller still goes on.
        if (setting == nullptr || setting->SubLayerCount() < 1)
            return;
        CutSubLayer& sub = setting->SubLayers()[0];
        // Minimum and maximum get the same value, which leaves no range for the power to vary in.
        sub.minPower = power;
        sub.maxPower = power;
        sub.speed = speed;
        sub.runBlower = air;
    };
    // Layer 0 takes the fill values and layer 1 the line values; the target's shapes are expected
    // on these two.
    apply(0, fillPower, fillSpeed);
    apply(1, linePower, lineSpeed);
    return true;
}

void CameraAlignmentWizard::on_pbFrame_clicked()
{
    if (!ApplyTargetSettings())
        return;
    JobRoadHooks* hooks = GetJobRoadHooks();
    if (hooks == nullptr)
        return;
    // A local object, so it is still alive while FrameAction runs and ends when this method
    // returns.
    JobRunScope scope;
    scope.SetCutSelected(false);
    scope.SetStartFromMode(2);
    hooks->FrameAction();
}

void CameraAlignmentWizard::on_pbStart_clicked()
{
    if (!ApplyTargetSettings())
        return;
    JobRoadHooks* hooks = GetJobRoadHooks();
    if (hooks == nullptr)
        return;
    bool rotary = false;
    // The call reports success and hands the state back through its argument. If the state cannot
    // be read, rotary counts as off and no question is asked.
    if (driver != nullptr && driver->SupportsRotarySetup() && driver->IsRotaryEnabled(rotary) && rotary)
    {
        const QString title = tr("Rotary mode enabled");
        if (ShowWarningMessage(title, tr("You have rotary mode enabled. Would you like me to disable it?"),
                               true, true, this))
        {
            // Declining the question lets the job go on with rotary enabled, but a failed attempt
            // to disable it ends the start here, before the scope below has changed anything.
            if (!driver->SetRotaryEnabled(false))
            {
                ShowCriticalMessage(title, tr("Disabling of rotary mode did not work"), false, false, this);
                return;
            }
        }
    }
    const Units& units = GetAppGlobals().units;
    // The switches for this one job are all set through the scope, never directly on the
    // preferences. It has to be declared before StartAction and outlive it.
    JobRunScope scope;
    scope.SetPref(&AppPrefs::Optimize_OptimizeCuts, true);
    scope.SetPref(&AppPrefs::Optimize_CutPriority, false);
    scope.SetPref(&AppPrefs::ShowLaserPosition, false);
    scope.SetPref(&AppPrefs::SimpleMode, false);
    scope.SetOption(&UIPrefsRecord::Optimize_ByLayer, qint32(-1));
    scope.SetOption(&UIPrefsRecord::Optimize_ByGroup, qint32(-1));
    scope.SetOption(&UIPrefsRecord::Optimize_ByPriority, qint32(0));
    scope.SetOption(&UIPrefsRecord::Optimize_InnerToOuter, true);
    scope.SetOption(&UIPrefsRecord::Optimize_ReduceTravel, true);
    scope.SetOption(&UIPrefsRecord::Optimize_ReduceDirChanges, false);
    scope.SetOption(&UIPrefsRecord::Optimize_AllowReverse, true);
    scope.SetOption(&UIPrefsRecord::Optimize_OptimalEntryPoint, true);
    scope.SetStartFromMode(2);
    // Both heights are typed in display units; dividing by the length factor reverses the
    // conversion that SetupPage made when it filled the boxes.
    scope.SetSupportHeight(float(sbSupportHeight->value()) / units.lengthFactor);
    scope.SetMaterialHeight(float(sbMatThickness->value()) / units.lengthFactor);
    scope.SetCutSelected(false);
    hooks->StartAction();
}

void CameraAlignmentWizard::on_pbStop_clicked()
{
    if (JobRoadHooks* hooks = GetJobRoadHooks())
        hooks->StopAction();
}

// Turns a direction of -1, 0 or 1 per axis into a bed position. A mirrored axis swaps its two
// ends, while 0 stays in the middle.
void CameraAlignmentWizard::MoveHeadToEdge(int dx, int dy)
{
    const AppPrefs* prefs = GetAppPrefs();
    float fx = float(dx);
    float fy = float(dy);
    if (prefs != nullptr && prefs->DeviceMirrorX)
        fx = -fx;
    if (prefs != nullptr && prefs->DeviceMirrorY)
        fy = -fy;
    const Point2 area = GetAppGlobals().workspace.workAreaSize;
    // On a 400 x 300 area, (-1, 1) gives (0, 300) and (0, -1) gives (200, 0).
    const Point2 target(fx * area.x / 2.0f + area.x / 2.0f, fy * area.y / 2.0f + area.y / 2.0f);
    if (Core_MachineControl* control = GetMachineControl())
        control->SetLaserPosition(target);
}

void CameraAlignmentWizard::on_pbCapture_clicked()
{
    // A second press while a frame is pending is ignored. The flag therefore has to fall on every
    // ending: a frame, a stream that closes without one, or a stream that never starts.
    if (captureInProgress)
        return;
    captureInProgress = true;
    // The callbacks may run after the dialog is gone. They hold this token and a QPointer, which
    // turns null with the dialog, and test both before touching a member.
    const Cancellable token = cancel;
    QPointer<CameraAlignmentWizard> self(this);
    // Shared by both callbacks and this method, and kept alive by whichever lasts longest. It also
    // covers a frame that arrives before Stream has returned.
    auto gotFrame = std::make_shared<bool>(false);
    const VisionStreamerPtr stream = GetCameraCap()->Stream(
        0, 1, 0.0f,
        [self, token, gotFrame](VisionFrame frame)
        {
            if (token.IsCancelled() || !self)
                return;
            *gotFrame = true;
            self->processCapturedImage(0, frame.Image());
        },
        [self, token, gotFrame]()
        {
            // A stream that ended without a frame would leave Capture dead.
            if (token.IsCancelled() || !self || *gotFrame)
                return;
            self->captureInProgress = false;
        });
    // No camera, or one without a usable mode: nothing will ever arrive.
    if ((!stream || !stream->stopAction) && !*gotFrame)
        captureInProgress = false;
}

void CameraAlignmentWizard::processCapturedImage(int requestId, QImage img)
{
    Q_UNUSED(requestId);
    // Lowered before the rest, so a new capture is possible as soon as this one has been handled.
    captureInProgress = false;
    qDebug() << "w:" << img.width() << "h:" << img.height();
    const AppPrefs* prefs = GetAppPrefs();
    const bool rotate = prefs != nullptr && prefs->CameraRotate90;
    // Fills capturedImage with the corrected picture; the marks are set on that one and not on the
    // raw frame.
    calibration.UndistortCapture(img, capturedImage, false, rotate);
    // Keeps the nominal ratio of 5800 dots per metre at a width of 2592 pixels, which
    // ComputeCameraAlignment uses as well: a 1296 pixel frame gets 2900.
    const int dpm = int(double(img.width()) / 2592.0 * 5800.0);
    capturedImage.setDotsPerMeterX(dpm);
    capturedImage.setDotsPerMeterY(dpm);
    // Only the small view is scaled and may be stretched; capturedImage keeps its full size for
    // marking.
    lblCapView->setPixmap(
        QPixmap::fromImage(capturedImage.scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    lblUndistortInstruction->show();
    pbNext->setEnabled(true);
    qDebug() << "NEXT: Enabled";
    // On the automatic route nobody needs to press Next. The zero timer lets this callback return
    // before the page changes.
    if (stackedWidget->currentIndex() == 4)
        QTimer::singleShot(0, this, &CameraAlignmentWizard::on_pbNext_clicked);
}

// Moves the head aside, waits for it and then captures. It runs on the interface thread and blocks
// it during the sleeps. The capture goes ahead even if the head never reports its arrival, so the
// user is not left on the waiting page by a stuck position.
void CameraAlignmentWizard::AutoCorvaneCapture()
{
    captureRequested = true;
    int attempts = 0;
    bool arrived = false;
    if (driver != nullptr)
    {
        // G21 selects millimetres, so the target position does not depend on the unit the machine
        // was in.
        driver->SendGCode(QByteArrayLiteral("G21\nG0 X500 Y100 Z50 F3000"), false);
        sleep(250);
        float x = 0.0f;
        float y = 0.0f;
        // An exact comparison: a controller that reports 499.99 does not count as arrived and
        // leaves the loop below through its attempt limit.
        arrived = driver->GetPositionXY(x, y) && x == 500.0f && y == 100.0f;
        const qint64 started = clock();
        // A value outside the bed, so the first reading in the loop is not mistaken for a head
        // standing still.
        float lastX = -10000.0f;
        float lastY = -10000.0f;
        // Ends on arrival, lost connection, five attempts or 15 seconds. A head that stops at 480
        // sets lastX with the first reading and counts the next five as static, so waiting ends
        // after six rounds of half a second.
        while (driver->IsConnected() && !arrived && attempts < 5 && clock() - started < 15000)
        {
            sleep(500);
            if (driver->GetPositionXY(x, y))
            {
                arrived = x == 500.0f && y == 100.0f;
                qDebug() << "pos:" << x << y << "arrived:" << arrived;
                // Only a standing head or a failed reading uses up an attempt; a head still on its
                // way can use the whole time limit.
                if (x == lastX && y == lastY)
                {
                    ++attempts;
                    qDebug() << "position static, attempt" << attempts;
                }
                lastX = x;
                lastY = y;
            }
            else
            {
                ++attempts;
                qDebug() << "getPos failed, attempt" << attempts;
            }
        }
    }
    qDebug() << "capturing - attempts:" << attempts << "arrived:" << arrived;
    // Set only now, so that a camera that becomes ready later can start the capture from
    // readyForCapture. With a camera that is ready already, the capture starts below.
    autoCaptureArmed = true;
    if (cameraReady && captureRequested)
    {
        QCoreApplication::processEvents();
        // Tested again because processEvents can run readyForCapture, which may already have taken
        // the request.
        if (captureRequested)
        {
            captureRequested = false;
            on_pbCapture_clicked();
        }
    }
}

// Places or moves a mark. The list order is the corner order, and ComputeCameraAlignment pairs the
// marks with its square by index, so a moved mark keeps its place.
void CameraAlignmentWizard::on_image_doubleClicked(QPointF& pt)
{
    QList<QPointF>& marks = bmPreview->markers;
    // Clicks closer than a thirty-second of the picture width to a mark move that mark: 81 pixels
    // in a 2592 pixel picture.
    const float r = float(capturedImage.width() / 32);
    for (QPointF& mark : marks)
    {
        if (float(QLineF(mark, pt).length()) < r)
        {
            mark = pt;
            bmPreview->update();
            // The number of marks has not changed, so Next and the prompt can stay as they are.
            return;
        }
    }
    // With four marks set, a click far from all of them adds nothing.
    if (marks.size() < 4)
    {
        marks.append(pt);
        bmPreview->update();
    }
    if (marks.size() == 4)
    {
        bmPreview->showMarkerPath = true;
        bmPreview->closeMarkerPath = true;
        QPointF e[4];
        // The index wraps round, so the fourth edge leads from the last mark back to the first.
        for (int k = 0; k < 4; ++k)
            e[k] = Normalised(marks[(k + 1) % 4] - marks[k]);
        bool positive[4];
        for (int k = 0; k < 4; ++k)
            positive[k] = Cross(e[k], e[(k + 1) % 4]) >= 0.0f;
        // Going round a convex outline, every corner turns the same way, and either direction
        // passes. Marks at (0,0), (10,0), (10,10), (0,10) give four positive turns; with the last
        // two swapped the path crosses itself and the signs become plus, minus, minus, plus.
        if (!(positive[0] == positive[1] && positive[1] == positive[2] && positive[2] == positive[3]))
        {
            ShowWarningMessage(
                tr("Marker order incorrect?"),
                tr("It appears you have clicked the markers out of order.\nYou will need to redo "
                   "this and click them in numbered order."),
                false, false, this);
            // All four go, since the turns do not tell which mark was out of place.
            marks.clear();
            bmPreview->update();
        }
    }
    EnableNextForMarks();
    pbUndoLast->setEnabled(true);
    UpdateMarkerPrompt();
}

void CameraAlignmentWizard::on_pbUndoLast_clicked()
{
    QList<QPointF>& marks = bmPreview->markers;
    if (!marks.isEmpty())
    {
        marks.removeLast();
        bmPreview->update();
    }
    // Disabled once the list is empty; the next placed mark enables it again.
    pbUndoLast->setEnabled(!marks.isEmpty());
    EnableNextForMarks();
    UpdateMarkerPrompt();
}

void CameraAlignmentWizard::UpdateMarkerPrompt()
{
    // The prompt names the mark to set next, so two marks show 3. It disappears at four marks and
    // on the other pages.
    const int count = int(bmPreview->markers.size());
    if (stackedWidget->currentIndex() == 5 && count < 4)
    {
        lblPleaseClick->show();
        lblNextMarker->show();
        lblNextMarker->setText(QStringLiteral("<html><head/><body><p><span style=\" font-size:28pt; "
                                              "font-weight:600;\">%1</span></p></body></html>")
                                   .arg(std::min(count + 1, 4)));
    }
    else
    {
        lblPleaseClick->hide();
        lblNextMarker->hide();
    }
}

void CameraAlignmentWizard::on_pbZoomIn_clicked()
{
    bmPreview->Zoom(1.25f);
}

void CameraAlignmentWizard::on_pbZoomOut_clicked()
{
    bmPreview->Zoom(0.6666667f);
}

// Computes the alignment afresh from the marks, the picture size and the scale, since the check on
// the marking page keeps no result. Without a device the bed is 0 wide, the alignment stays
// invalid and StoreCameraAlignment writes nothing.
void CameraAlignmentWizard::on_CameraAlignmentWizard_accepted()
{
    const bool partner = driver != nullptr && driver->GetPartnerMachine() == PartnerMachine::Corvane2;
    const float bedW = device ? device->width : 0.0f;
    const float bedH = device ? device->height : 0.0f;
    const CameraAlignment alignment =
        ComputeCameraAlignment(bmPreview->markers, capturedImage.size(), targetScale, bedW, bedH, partner);
    StoreCameraAlignment(alignment, capturedImage.size(), calibration, device, driver);
}
