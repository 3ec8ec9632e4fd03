/*
 * Leads the user through a lens calibration on three stacked pages: preset or pattern choice, a
 * series of captures, and a closing page. The button handlers change the page or
 * calibration.capturePosition and then call UpdatePage() to bring the widgets into line. Captured
 * frames arrive through a stream callback, are added to the calibration and scored, and the score
 * decides whether Next opens. A preset fills the calibration directly and jumps to the last page.
 * The device record is written when the dialog is accepted, so cancelling leaves it as it was.
 */
#include "camera/wizards/LensCalibrationWizard.h"

#include "camera/calibration/PartnerLensData.h"
#include "camera/capture/CameraCap.h"
#include "camera/capture/VisionDevice.h"
#include "camera/wizards/CaptureWizardParts.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace
{
// Where the printable pattern can be had; a setting of this program.
const char* const kPatternAddress = "https://kerfwerks.example/calibration-pattern";

bool Rotate90()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs != nullptr && prefs->CameraRotate90;
}
} // namespace

// One table shared by all wizard instances. Its row numbers are stored as item data in the preset
// combo and read back in ApplyPreset().
QList<LensPreset>& LensPresets()
{
    static QList<LensPreset> table;
    return table;
}

// Builds 16 rows. In the first four the width is 0 and the height is an action code instead of a
// size: 0 full calibration, 1 precalibrated, 2 reset resolution, 3 rotate back. RefreshPresets()
// and ApplyPreset() both branch on these codes, and ApplyPreset() limits the row number to 15, so
// a longer table needs changes there too.
static void RebuildPresetTable()
{
    QList<LensPreset>& t = LensPresets();
    // The table outlives the dialog, so without this a second wizard would append every row again.
    t.clear();
    t.append({LensCalibrationWizard::tr("(None - do full calibration)"), 0, 0, QString(), false});
    t.append({LensCalibrationWizard::tr("(None - precalibrated camera)"), 0, 1, QString(), false});
    t.append({LensCalibrationWizard::tr("(Current calibration - reset resolution)"), 0, 2, QString(), false});
    t.append({LensCalibrationWizard::tr("(Current calibration - rotate back 90 degrees)"), 0, 3, QString(), false});
    const struct
    {
        const char* name;
        int w;
        int h;
        const char* file;
        bool fisheye;
    } files[] = {
        {"VARN-1", 2592, 1944, "varn-1", true},   {"VARN-3", 2592, 1944, "varn-3", true},
        {"VARN-4", 2592, 1944, "varn-4", true},   {"VARN-5", 2592, 1944, "varn-5", true},
        {"VARN-6", 2592, 1944, "varn-6", true},   {"VARN-7", 2592, 1944, "varn-7", true},
        {"TOLLE-1", 3840, 2160, "tolle-1", true}, {"TOLLE-2", 3840, 2160, "tolle-2", false},
        {"TOLLE-3", 3840, 2160, "tolle-3", false}, {"TOLLE-4", 3840, 2160, "tolle-4", true},
        {"KETTO-1", 3264, 2448, "ketto-1", false}, {"KETTO-2", 3264, 2448, "ketto-2", true},
    };
    for (const auto& f : files)
        t.append({QString::fromLatin1(f.name), f.w, f.h,
                  QStringLiteral(":/res/misc/%1.kwcm").arg(QString::fromLatin1(f.file)), f.fisheye});
}

LensCalibrationWizard::LensCalibrationWizard(QWidget* parent)
    : QDialog(parent), taskQueue(std::make_unique<TaskQueue>())
{
    // The order matters: RefreshPresets() at the end uses the combo and labels made here and reads
    // the table filled just before it.
    BuildForm();
    ConnectCameraCap(this);
    connect(this, &QDialog::accepted, this, &LensCalibrationWizard::on_LensCalibrationWizard_accepted);
    RebuildPresetTable();
    RefreshPresets();
}

LensCalibrationWizard::~LensCalibrationWizard()
{
    StopCapturePreview(previewStream, cancel);
}

void LensCalibrationWizard::BuildForm()
{
    setObjectName(QStringLiteral("LensCalibrationWizard"));
    setWindowTitle(tr("Lens Calibration Wizard"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(921, 524);

    auto* left = new QVBoxLayout;
    lblCaptureAngle = new QLabel(this);
    lblCaptureAngle->setObjectName(QStringLiteral("lblCaptureAngle"));
    lblCaptureAngle->setFixedSize(190, 120);
    lblCaptureAngle->setScaledContents(true);
    lblCaptureAngle->setPixmap(QPixmap(QStringLiteral(":/res/graphics/capture_angle.png")));
    lblTicTac = new QLabel(this);
    lblTicTac->setObjectName(QStringLiteral("lblTicTac"));
    auto* label2 = new QLabel(tr("Camera View:"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    swPreview = AddCameraViewStack(this);
    swPreview->setMinimumSize(300, 200);
    left->addWidget(lblCaptureAngle);
    left->addWidget(lblTicTac);
    left->addWidget(label2);
    left->addWidget(swPreview, 1);

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    auto* page0 = new QWidget;
    page0->setObjectName(QStringLiteral("page_0"));
    auto* grid0 = new QGridLayout(page0);
    lblUsePreset = new QLabel(tr("Use Preset:"), page0);
    lblUsePreset->setObjectName(QStringLiteral("lblUsePreset"));
    cbCameraPreset = new QComboBox(page0);
    cbCameraPreset->setObjectName(QStringLiteral("cbCameraPreset"));
    auto* lblPattern = new QLabel(tr("Calibration Pattern:"), page0);
    lblPattern->setObjectName(QStringLiteral("lblCalibrationPattern"));
    cbCalibrationPattern = new QComboBox(page0);
    cbCalibrationPattern->setObjectName(QStringLiteral("cbCalibrationPattern"));
    cbCalibrationPattern->addItem(tr("Circles"));
    cbCalibrationPattern->addItem(tr("AprilTags 6x9"));
    // The item index is stored as calibration.calibrationPattern, where 0 means circles and 1
    // AprilTags, so the two items must keep their order.
    cbCalibrationPattern->setCurrentIndex(1);
    rbStandardLens = new QRadioButton(tr("Standard Lens"), page0);
    rbStandardLens->setObjectName(QStringLiteral("rbStandardLens"));
    rbStandardLens->setToolTip(tr("Select this if your camera uses a standard, non distorting lens"));
    rbFisheyeLens = new QRadioButton(tr("Fisheye Lens"), page0);
    rbFisheyeLens->setObjectName(QStringLiteral("rbFisheyeLens"));
    rbFisheyeLens->setToolTip(tr("Select this option if your camera has a high-distortion fisheye lens"));
    rbFisheyeLens->setChecked(true);
    lblUsePresetDesc = new QLabel(
        tr("You can use one of the presets if you have an official Kerfwerks camera, though full calibration may "
           "give slightly better results.\n\nIf you wish to use a preset, choose the one for your camera type and "
           "lens, then click the 'Next' button below."),
        page0);
    lblUsePresetDesc->setObjectName(QStringLiteral("lblUsePresetDesc"));
    lblUsePresetDesc->setWordWrap(true);
    label_10 = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                              .arg(QString::fromLatin1(kPatternAddress),
                                   tr("Click here to download the calibration pattern")),
                          page0);
    label_10->setObjectName(QStringLiteral("label_10"));
    label_10->setTextFormat(Qt::RichText);
    label_10->setOpenExternalLinks(true);
    grid0->addWidget(lblUsePreset, 0, 0);
    grid0->addWidget(cbCameraPreset, 0, 1);
    grid0->addWidget(lblPattern, 1, 0);
    grid0->addWidget(cbCalibrationPattern, 1, 1);
    grid0->addWidget(rbStandardLens, 2, 0);
    grid0->addWidget(rbFisheyeLens, 2, 1);
    grid0->addWidget(lblUsePresetDesc, 3, 0, 1, 2);
    grid0->addWidget(label_10, 4, 0, 1, 2);
    grid0->setRowStretch(5, 1);

    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("page_1"));
    auto* v1 = new QVBoxLayout(page1);
    auto* label3 = new QLabel(tr("Place the calibration pattern in the camera view roughly as shown, and click "
                                 "'Capture'. Try to get the lowest score possible - 0.5 or less is ideal.  With a "
                                 "score of 10.0 or less, you can click next to continue."),
                              page1);
    label3->setObjectName(QStringLiteral("label_3"));
    label3->setWordWrap(true);
    cbHoneycombCheck = new QCheckBox(tr("Honeycomb check enabled"), page1);
    cbHoneycombCheck->setObjectName(QStringLiteral("cbHoneycombCheck"));
    cbHoneycombCheck->setChecked(true);
    cbHoneycombCheck->setToolTip(
        tr("Turn this off if you keep getting \"Honeycomb visible\" but you do not have a honeycomb bed showing"));
    pbCapture = new QPushButton(tr("Capture"), page1);
    pbCapture->setObjectName(QStringLiteral("pbCapture"));
    pbCapture->setEnabled(false);
    lblCaptureStatus = new QLabel(page1);
    lblCaptureStatus->setObjectName(QStringLiteral("lblCaptureStatus"));
    lblCapResult = new QLabel(page1);
    lblCapResult->setObjectName(QStringLiteral("lblCapResult"));
    v1->addWidget(label3);
    v1->addWidget(cbHoneycombCheck);
    v1->addWidget(pbCapture);
    v1->addWidget(lblCaptureStatus);
    v1->addWidget(lblCapResult, 1);

    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("page_2"));
    auto* v2 = new QVBoxLayout(page2);
    auto* label5 = new QLabel(tr("That's it!  You're finished!"), page2);
    label5->setObjectName(QStringLiteral("label_5"));
    auto* label6 = new QLabel(tr("Click Finish to close the wizard and store your camera calibration"), page2);
    label6->setObjectName(QStringLiteral("label_6"));
    auto* label7 = new QLabel(tr("We recommend that you run the camera alignment wizard next.\nClick the Align "
                                 "Camera button below to go there next."),
                              page2);
    label7->setObjectName(QStringLiteral("label_7"));
    pbAlignCamera = new QPushButton(tr("Align Camera"), page2);
    pbAlignCamera->setObjectName(QStringLiteral("pbAlignCamera"));
    v2->addWidget(label5);
    v2->addWidget(label6);
    v2->addWidget(label7);
    v2->addWidget(pbAlignCamera);
    v2->addStretch(1);

    // The handlers test these pages by index: 0 for the choice, 1 for capturing, 2 for the end.
    // Inserting a page in between would shift those tests.
    stackedWidget->addWidget(page0);
    stackedWidget->addWidget(page1);
    stackedWidget->addWidget(page2);
    stackedWidget->setCurrentIndex(0);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 0);
    columns->addWidget(stackedWidget, 1);

    LayOutWithStepButtons(this, columns);
    // Push buttons in a QDialog are auto-default, so without this Enter could start a capture or
    // close the wizard through Align Camera.
    for (QPushButton* b : {pbCapture, pbAlignCamera})
        b->setAutoDefault(false);

    connect(pbCapture, &QPushButton::clicked, this, &LensCalibrationWizard::on_pbCapture_clicked);
    connect(pbAlignCamera, &QPushButton::clicked, this, &LensCalibrationWizard::on_pbAlignCamera_clicked);
    connect(cbHoneycombCheck, &QCheckBox::stateChanged, this, &LensCalibrationWizard::on_cbHoneycombCheck_stateChanged);
}

void LensCalibrationWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the dialog is shown again; the preview must be started for
    // the first one only.
    if (shownOnce)
        return;
    // Read here and not in the constructor, so that a driver assigned between construction and the
    // first show is taken into account.
    isCorvane2 = driver != nullptr && driver->GetPartnerMachine() == PartnerMachine::Corvane2;
    shownOnce = true;
    UpdatePage();
    StartPreview();
}

void LensCalibrationWizard::StartPreview()
{
    StartCapturePreview(swPreview, taskQueue.get(), cancel, previewStream,
                        [this]() { readyForCapture(true); });
}

// Called back by the preview. What becomes usable depends on the page: Next on the first, Capture
// on the second. The last page needs no camera, so nothing changes there.
void LensCalibrationWizard::readyForCapture(bool ready)
{
    const int page = stackedWidget->currentIndex();
    if (page == 0)
    {
        pbNext->setEnabled(ready);
        RefreshPresets();
    }
    else if (page == 1)
    {
        pbCapture->setEnabled(ready);
    }
}

// Sets the widgets for the current page and capture position without changing either. Page 1
// leaves Next alone, because there its state depends on the capture results and is set by the
// handlers.
void LensCalibrationWizard::UpdatePage()
{
    switch (stackedWidget->currentIndex())
    {
    case 0:
        RefreshPresets();
        pbNext->setEnabled(true);
        pbBack->setEnabled(false);
        lblTicTac->clear();
        lblCaptureAngle->hide();
        break;
    case 1:
    {
        // Positions count from 0 but the picture files from 1, so position 0 loads tictac_1.jpg.
        const QString path = (isCorvane2 ? QStringLiteral(":/res/corvane/c2_tictac_%1.jpg")
                                         : QStringLiteral(":/res/graphics/tictac_%1.jpg"))
                                 .arg(calibration.capturePosition + 1);
        QPixmap picture(path);
        if (picture.isNull() || picture.height() == 0)
        {
            qDebug().noquote() << path + QStringLiteral(" not found");
        }
        else
        {
            // Scales to 120 pixels high and keeps the proportions: 640x480 becomes 160x120,
            // 1920x1080 becomes 213x120. The height test above prevents a division by zero.
            const int width = int(double(picture.width()) / double(picture.height()) * 120.0);
            lblTicTac->setPixmap(picture.scaled(width, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        lblCapResult->clear();
        // For a Corvane2 the angle picture stays the one set in BuildForm(). Otherwise the first
        // position shows the overhead view, and later ones a picture that depends on the lens
        // type.
        if (!isCorvane2)
        {
            if (calibration.capturePosition == 0)
                lblCaptureAngle->setPixmap(QPixmap(QStringLiteral(":/res/graphics/capture_angle_overhead.png")));
            else if (calibration.cameraIsFisheye)
                lblCaptureAngle->setPixmap(QPixmap(QStringLiteral(":/res/graphics/capture_angle_overhead_facing.png")));
            else
                lblCaptureAngle->setPixmap(QPixmap(QStringLiteral(":/res/graphics/capture_angle_overhead_flat.png")));
        }
        lblCaptureAngle->show();
        lblCaptureStatus->clear();
        pbBack->setEnabled(true);
        break;
    }
    case 2:
        lblTicTac->clear();
        lblCaptureAngle->hide();
        pbNext->setEnabled(true);
        break;
    default:
        break;
    }
}

// Refills the preset combo with the rows that suit the connected camera and the stored
// calibration. Rows 0 and 1 pass every filter, so whenever the combo is shown its index 0 is the
// full calibration, which on_pbNext_clicked() relies on. It also updates calibration.cameraSize as
// a side effect.
void LensCalibrationWizard::RefreshPresets()
{
    cbCameraPreset->clear();
    CameraCap* cap = GetCameraCap();
    int camW = 0;
    int camH = 0;
    const bool rotate = Rotate90();
    if (cap->HasCamera())
    {
        if (!cap->CaptureSize(camW, camH))
        {
            camW = 0;
            camH = 0;
        }
        // Stored as the picture looks after rotation: a 2592x1944 camera gives 1944x2592 when the
        // 90 degree preference is on.
        calibration.cameraSize = rotate ? QSize(camH, camW) : QSize(camW, camH);
    }
    // Presets are offered for an unrotated camera only. Otherwise the combo stays empty and
    // hidden, and Next leads to the full calibration.
    const bool show = cap->HasCamera() && !rotate;
    lblUsePreset->setVisible(show);
    cbCameraPreset->setVisible(show);
    lblUsePresetDesc->setVisible(show);
    if (!show)
        return;

    CameraReproject stored;
    if (device != nullptr)
        stored.ReadJson(*device);
    const QList<LensPreset>& table = LensPresets();
    for (qsizetype i = 0; i < table.size(); ++i)
    {
        const LensPreset& row = table[i];
        if (row.width != 0)
        {
            // A size of 0 means the camera didn't report one; every file preset is then listed
            // instead of none.
            if (camW != 0 && (row.width != camW || row.height != camH))
                continue;
        }
        else if (row.height == 2)
        {
            // Resetting the resolution is offered only if there is a stored calibration and it was
            // made at another size than the present one.
            if (!stored.isCalibrated || stored.cameraSize == QSize(camW, camH))
                continue;
        }
        else if (row.height == 3)
        {
            // Offered only if the stored size is the present one with its sides swapped, such as
            // 1944x2592 stored and 2592x1944 now.
            if (!stored.isCalibrated || stored.cameraSize != QSize(camH, camW))
                continue;
        }
        // The table row goes along as item data because filtering shifts the positions. At
        // 3264x2448 without a stored calibration the combo holds rows 0, 1, 14 and 15, so combo
        // index 2 stands for row 14.
        cbCameraPreset->addItem(row.name, int(i));
    }
}

// Fills the calibration from the chosen row. True lets on_pbNext_clicked() jump to the last page;
// false sends the user into the full calibration.
bool LensCalibrationWizard::ApplyPreset()
{
    const int i = cbCameraPreset->currentData().toInt();
    const QList<LensPreset>& table = LensPresets();
    // Row 0 is the full calibration itself. An empty combo also ends here, since its invalid item
    // data converts to 0.
    if (i < 1 || i > 15 || i >= table.size())
        return false;
    const LensPreset& row = table[i];
    if (row.width != 0)
    {
        if (row.resource.isEmpty())
            return true;
        QFile file(row.resource);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // Starting values for keys the file lacks: an identity matrix and no distortion.
        calibration.cameraMatrix = cv::Mat::eye(3, 3, CV_64F);
        calibration.distortionMatrix = cv::Mat::zeros(5, 1, CV_64F);
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        // Must be read before the distortion, since the number of coefficients depends on it.
        if (json.contains(QLatin1String("cameraIsFisheye")))
            calibration.cameraIsFisheye = json.value(QLatin1String("cameraIsFisheye")).toBool();
        if (json.contains(QLatin1String("cameraMatrix")))
        {
            const QJsonArray m = json.value(QLatin1String("cameraMatrix")).toArray();
            // The file lists the matrix column by column, so k runs down the rows first. Entry 6
            // goes to row 0, column 2 (the centre x) and entry 7 to row 1, column 2 (the centre
            // y).
            for (int k = 0; k < 9 && k < m.size(); ++k)
                calibration.cameraMatrix.at<double>(k % 3, k / 3) = m.at(k).toDouble();
        }
        if (json.contains(QLatin1String("distortionMatrix")))
        {
            const QJsonArray d = json.value(QLatin1String("distortionMatrix")).toArray();
            // OpenCV's fisheye model takes four coefficients; the standard one gets up to five
            // here. A fisheye file with fewer than four leaves the rest at zero.
            const int n = calibration.cameraIsFisheye ? 4 : std::min(int(d.size()), 5);
            calibration.distortionMatrix = cv::Mat::zeros(n, 1, CV_64F);
            for (int k = 0; k < n && k < d.size(); ++k)
                calibration.distortionMatrix.at<double>(k, 0) = d.at(k).toDouble();
        }
        calibration.mapsStale = true;
        return true;
    }
    if (row.height == 1)
    {
        // Identity matrix and zero distortion amount to no correction, for a camera whose picture
        // is already straight.
        calibration.cameraMatrix = cv::Mat::eye(3, 3, CV_64F);
        calibration.distortionMatrix = cv::Mat::zeros(5, 1, CV_64F);
        calibration.cameraIsFisheye = false;
        calibration.isCalibrated = true;
        return true;
    }
    if (row.height == 2)
    {
        if (device != nullptr)
        {
            // Takes over the stored lens values but not the stored size, so calibration.cameraSize
            // keeps the live size set by RefreshPresets().
            CameraReproject stored;
            stored.ReadJson(*device);
            calibration.cameraMatrix = stored.cameraMatrix.clone();
            calibration.distortionMatrix = stored.distortionMatrix.clone();
            calibration.cameraIsFisheye = stored.cameraIsFisheye;
            calibration.isCalibrated = stored.isCalibrated;
        }
        return true;
    }
    if (row.height == 3)
    {
        if (device != nullptr)
        {
            CameraReproject stored;
            stored.ReadJson(*device);
            // Indexing into an empty or smaller matrix would read outside its data; in that case
            // the camera matrix is left alone.
            if (stored.cameraMatrix.rows == 3 && stored.cameraMatrix.cols == 3)
            {
                cv::Mat k = stored.cameraMatrix.clone();
                const double fx = stored.cameraMatrix.at<double>(0, 0);
                const double fy = stored.cameraMatrix.at<double>(1, 1);
                const double cx = stored.cameraMatrix.at<double>(0, 2);
                const double cy = stored.cameraMatrix.at<double>(1, 2);
                // A quarter turn swaps the axes, so the focal lengths and centre coordinates trade
                // places, and one centre coordinate is mirrored. Stored at 1944x2592 with centre
                // (1000,1300) and now 2592x1944, the new centre is (1300, 1944 - 1000) =
                // (1300,944).
                k.at<double>(0, 0) = fy;
                k.at<double>(1, 1) = fx;
                k.at<double>(0, 2) = cy;
                k.at<double>(1, 2) = double(calibration.cameraSize.height()) - cx;
                calibration.cameraMatrix = k;
            }
            calibration.distortionMatrix = stored.distortionMatrix.clone();
            calibration.cameraIsFisheye = stored.cameraIsFisheye;
            calibration.isCalibrated = stored.isCalibrated;
        }
        return true;
    }
    return false;
}

void LensCalibrationWizard::on_pbNext_clicked()
{
    const int page = stackedWidget->currentIndex();
    if (page == 0)
    {
        // ApplyPreset() comes last in the test because it changes the calibration; it must not run
        // for a hidden combo or for the full calibration at index 0.
        if (cbCameraPreset->isVisibleTo(this) && cbCameraPreset->currentIndex() > 0 && ApplyPreset())
        {
            stackedWidget->setCurrentIndex(2);
            pbNext->setText(tr("Finish"));
        }
        else
        {
            calibration.calibrationPattern = cbCalibrationPattern->currentIndex();
            if (calibration.calibrationPattern == 0 || calibration.calibrationPattern == 1)
                cbHoneycombCheck->setVisible(calibration.calibrationPattern == 0);
            // Set from the radio buttons even after a preset failed to load, so the user's choice
            // wins over anything it left behind.
            calibration.cameraIsFisheye = rbFisheyeLens->isChecked();
            stackedWidget->setCurrentIndex(1);
        }
    }
    else if (page == 1)
    {
        // Done before the position moves on, while the samples still belong to the position being
        // left.
        calibration.CommitSamples();
        // Positions run from 0 to 8, nine in all; Next on position 8 goes to the last page instead
        // of counting on.
        if (calibration.capturePosition >= 8)
        {
            stackedWidget->setCurrentIndex(2);
            pbNext->setText(tr("Finish"));
        }
        else
        {
            ++calibration.capturePosition;
        }
        qDebug() << "Next:" << calibration.capturePosition;
    }
    else if (page == 2)
    {
        accept();
        return;
    }
    // From position 5 on, the remaining shots are optional if the average error is at most 0.3.
    // Next on position 4 counts up to 5 first, so Skip can show right there. Before that, Next is
    // locked until a capture scores well enough.
    if (stackedWidget->currentIndex() == 1 && calibration.capturePosition >= 5 &&
        !(calibration.avgReprojectionError > 0.3f))
        pbNext->setText(tr("Skip"));
    else
        pbNext->setEnabled(false);
    // Has to follow the disabling above: it enables Next again on page 2, while on page 1 the
    // state just set stays.
    UpdatePage();
}

// Steps back one capture position, or from position 0 to the first page. From the last page it
// returns to the captures without changing the position. Next is disabled in each case, and
// UpdatePage() enables it again only if the first page is reached.
void LensCalibrationWizard::on_pbBack_clicked()
{
    const int page = stackedWidget->currentIndex();
    if (page == 1)
    {
        calibration.RollbackSamples(true);
        if (calibration.capturePosition == 0)
            stackedWidget->setCurrentIndex(0);
        else
            --calibration.capturePosition;
    }
    else if (page == 2)
    {
        calibration.RollbackSamples(false);
        stackedWidget->setCurrentIndex(1);
        pbNext->setText(tr("Next"));
    }
    pbNext->setEnabled(false);
    UpdatePage();
}

void LensCalibrationWizard::on_pbCancel_clicked()
{
    reject();
}

void LensCalibrationWizard::on_pbCapture_clicked()
{
    calibration.RevertSamples();
    pbCapture->setText(tr("Capturing image..."));
    pbCapture->setEnabled(false);
    // The callbacks may come after the dialog has gone. They hold their own copy of the token and
    // a QPointer, which turns null when the wizard is destroyed, and check both before touching
    // it.
    const Cancellable token = cancel;
    QPointer<LensCalibrationWizard> self(this);
    GetCameraCap()->Stream(
        0, 1, 0.0f,
        [self, token](VisionFrame frame)
        {
            if (token.IsCancelled() || !self)
                return;
            self->processCapturedImage(0, frame.Image());
        },
        [self, token]()
        {
            if (token.IsCancelled() || !self)
                return;
            self->pbCapture->setEnabled(true);
        });
}

// Turns one capture's score into the status text and decides whether Next opens. Lower is better:
// 0.42 is great, 0.5 up to and including 10.0 is accepted, and 12 asks for another try.
void LensCalibrationWizard::ShowCaptureResult(float score, bool found, int markerCount, int width, int height)
{
    QString status;
    if (calibration.calibrationPattern == 0)
    {
        status = found ? tr("Pattern found") : tr("Pattern NOT found");
        // An exact comparison works here because the value is a marker for a rejected picture and
        // not a computed score.
        if (score == kScoreNoisyImage)
            status = tr("Noisy image (honeycomb visible?)");
    }
    else
    {
        status = found ? tr("%1 Markers found").arg(markerCount) : tr("Pattern NOT found");
    }
    QString text = tr("Image %1 (%2 x %3) %4").arg(calibration.acceptedImages).arg(width).arg(height).arg(status);
    if (found)
    {
        text += QString::asprintf(" - Score: %1.2f", double(score));
        if (score > 10.0f)
        {
            text += tr(" - try again");
        }
        else if (score < 0.5f)
        {
            text += tr(" - Great! Click Next");
            pbNext->setText(tr("Next"));
            pbNext->setEnabled(true);
        }
        else
        {
            text += tr(" - Not bad! Click Next");
            pbNext->setText(tr("Next"));
            pbNext->setEnabled(true);
        }
    }
    else
    {
        text += tr(" - try again");
        // From position 5 on a failed capture leaves Next as it is, so an optional shot can still
        // be skipped.
        if (calibration.capturePosition < 5)
            pbNext->setEnabled(false);
    }
    lblCaptureStatus->setText(text);
    qDebug().noquote() << text;
}

void LensCalibrationWizard::processCapturedImage(int requestId, QImage img)
{
    Q_UNUSED(requestId);
    pbCapture->setText(tr("Processing image..."));
    // Paints the new text at once; the work below occupies the GUI thread, so an ordinary update
    // would show only after it was done.
    pbCapture->repaint();
    const bool rotate = Rotate90();
    // The image itself is still unrotated; the sizes are swapped for the status text, and
    // AddImageSample() gets the rotate flag along with the raw image.
    const int w = rotate ? img.height() : img.width();
    const int h = rotate ? img.width() : img.height();
    // The first position starts a new set, so samples from an earlier pass don't mix with it.
    if (calibration.capturePosition == 0)
        calibration.ClearSamples();
    QImage resultImage;
    bool found = false;
    int markerCount = 0;
    const float score = calibration.AddImageSample(img, resultImage, found, markerCount, rotate,
                                                   cbHoneycombCheck->isChecked());
    ShowCaptureResult(score, found, markerCount, w, h);
    // A result picture is shown only once a calibration exists; until then the label keeps its
    // content.
    if (calibration.isCalibrated && !resultImage.isNull())
    {
        const QSize size = rotate ? QSize(300, 400) : QSize(400, 300);
        lblCapResult->setPixmap(QPixmap::fromImage(
            resultImage.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
    pbCapture->setText(tr("Capture"));
    pbCapture->setEnabled(true);
}

void LensCalibrationWizard::on_pbAlignCamera_clicked()
{
    // Set before accept(), so code that runs on acceptance already sees the request. The
    // calibration is stored just as with Finish.
    alignCameraNext = true;
    accept();
}

void LensCalibrationWizard::on_LensCalibrationWizard_accepted()
{
    if (device != nullptr)
    {
        calibration.WriteLensJson(*device);
        if (driver != nullptr)
            PartnerLensData(driver, PartnerLensOp::Write);
    }
    // Sent after the record is written, so that listeners reading it again get the new values.
    // They go out even without a device.
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
    LaserEvent::Send(LaserEvent_CameraCalibrationChanged);
}

void LensCalibrationWizard::on_label_8_linkActivated(const QString& link)
{
    QDesktopServices::openUrl(QUrl(link));
}

void LensCalibrationWizard::on_cbHoneycombCheck_stateChanged(int arg1)
{
    // The box is read when a capture is processed.
    Q_UNUSED(arg1);
}
