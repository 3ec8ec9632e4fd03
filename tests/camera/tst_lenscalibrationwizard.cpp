/*
 * Drives the calibration wizard by calling its slots and setting its members directly, then checks
 * its widgets, its calibration record and what the rig has received. The stacked widget's index
 * tells the route: from page 0, Next leads to capture page 1, or straight to last page 2 once a
 * preset is applied. On page 1 Next commits the samples and moves through nine positions, while
 * Back undoes a step. Tests build the WizardRig before the wizard, so the wizard is destroyed
 * first, and a camera or stored lens must be in place before RefreshPresets reads it.
 */
#include "camera/wizards/LensCalibrationWizard.h"
#include "support/RecordingProtocol.h"
#include "support/camera/BoardRender.h"
#include "support/camera/WizardRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStackedWidget>
#include <QtTest>

#include <cmath>

namespace
{
QStringList Offered(const LensCalibrationWizard& wizard)
{
    // Row order is kept, so comparing the result with a list checks the order of the rows as well
    // as their names.
    QStringList names;
    for (int i = 0; i < wizard.cbCameraPreset->count(); ++i)
        names.append(wizard.cbCameraPreset->itemText(i));
    return names;
}

// Some sample sets, tagged by their first point's x.
void AddTaggedSets(CameraReproject& record, int count, float tag)
{
    for (int i = 0; i < count; ++i)
    {
        // Each set holds a single point, and both vectors grow together so that image and object
        // points stay paired by index. With count 4 and tag 2 the image points are (2,0), (2,1),
        // (2,2) and (2,3). Nothing is committed here; that is left to the wizard's Next.
        record.imagePoints.push_back({cv::Point2f(tag, float(i))});
        record.objectPoints.push_back({cv::Point3f(tag, float(i), 0)});
    }
}

// The square of the position board that capture position `position`
// marks, in the board's 320 x 240 picture: the centre first, then clockwise
// from the top left.
QRect MarkedSquare(int position)
{
    // Column and row in a 3 x 3 grid, indexed by capture position.
    static const QPoint squares[9] = {{1, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    const QPoint s = squares[position];
    // The margins make the grid fill the picture: 16 + 3 * 96 + 16 = 320 and 12 + 3 * 72 + 12 =
    // 240. Position 4 is column 2, row 1, so its square starts at (208, 84).
    return QRect(16 + s.x() * 96, 12 + s.y() * 72, 96, 72);
}

// Allows each channel to be off by up to 23, and ignores alpha. The two accent colours used below
// still count as different: their reds differ by only 19, but their greens by 32 and their blues
// by 52.
bool Near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

// Distinct colours of a picture, counted at every fourth pixel.
int ColourCount(const QImage& picture)
{
    // The mask drops alpha and the low four bits of each channel, so slight shading such as 0x41
    // against 0x4F counts as one colour.
    QSet<QRgb> seen;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            seen.insert(picture.pixel(x, y) & 0xF0F0F0u);
    return int(seen.size());
}

// These texts are matched exactly, by contains and findText, so they must change together with the
// wizard's own row texts.
const QString kReset = QStringLiteral("(Current calibration - reset resolution)");
const QString kRotate = QStringLiteral("(Current calibration - rotate back 90 degrees)");
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name without the ending, which then runs once per row
// with a new rig.
class TestLensCalibrationWizard : public QObject
{
    Q_OBJECT

private slots:
    void rotatedCameraHidesThePresets()
    {
        WizardRig rig;
        rig.Camera(QSize(2592, 1944));
        rig.prefs.prefs.CameraRotate90 = true;
        LensCalibrationWizard wizard;
        wizard.device = &rig.device;
        wizard.RefreshPresets();
        // isHidden is asked instead of isVisible because the dialog is never shown, and a child of
        // a dialog that isn't shown is not visible in either case.
        QVERIFY(wizard.cbCameraPreset->isHidden());
        QVERIFY(wizard.lblUsePreset->isHidden());
        QCOMPARE(wizard.cbCameraPreset->count(), 0);
        // The rotation setting swaps the sides of the 2592 x 1944 camera before the size reaches
        // the calibration.
        QCOMPARE(wizard.calibration.cameraSize, QSize(1944, 2592));
        // With an empty preset list there is no current row, and Next must still take the full
        // calibration route to page 1.
        wizard.on_pbNext_clicked();
        QCOMPARE(wizard.stackedWidget->currentIndex(), 1);
    }

    void presetsByCameraSize_data()
    {
        QTest::addColumn<QSize>("camera");
        QTest::addColumn<QStringList>("offered");
        // A known capture size narrows the presets to those that fit it, while the two rows
        // without a preset stay at the top.
        QTest::newRow("3840 x 2160") << QSize(3840, 2160)
                                     << QStringList{"(None - do full calibration)", "(None - precalibrated camera)",
                                                    "TOLLE-1", "TOLLE-2", "TOLLE-3", "TOLLE-4"};
        // A default QSize is invalid, with both sides -1, and then the presets are not filtered by
        // size.
        QTest::newRow("no capture size")
            << QSize() << QStringList{"(None - do full calibration)", "(None - precalibrated camera)",
                                      "VARN-1", "VARN-3", "VARN-4", "VARN-5", "VARN-6", "VARN-7", "TOLLE-1",
                                      "TOLLE-2", "TOLLE-3", "TOLLE-4", "KETTO-1", "KETTO-2"};
    }
    void presetsByCameraSize()
    {
        QFETCH(QSize, camera);
        QFETCH(QStringList, offered);
        WizardRig rig;
        rig.Camera(camera);
        LensCalibrationWizard wizard;
        wizard.device = &rig.device;
        wizard.RefreshPresets();
        QCOMPARE(Offered(wizard), offered);
        // The first row carries 0 as its item data, whatever the camera size.
        QCOMPARE(wizard.cbCameraPreset->itemData(0).toInt(), 0);
    }

    void repairRows_data()
    {
        QTest::addColumn<QSize>("camera");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("rotate");
        // The stored lens is 2592 x 1944. A camera with exactly the swapped sides gets both repair
        // rows, another size only the reset row, and an equal size neither.
        QTest::newRow("turned") << QSize(1944, 2592) << true << true;
        QTest::newRow("other resolution") << QSize(1280, 720) << true << false;
        QTest::newRow("same") << QSize(2592, 1944) << false << false;
    }
    void repairRows()
    {
        QFETCH(QSize, camera);
        QFETCH(bool, reset);
        QFETCH(bool, rotate);
        WizardRig rig;
        rig.StoreLens(QSize(2592, 1944));
        rig.Camera(camera);
        LensCalibrationWizard wizard;
        wizard.device = &rig.device;
        wizard.RefreshPresets();
        const QStringList names = Offered(wizard);
        QCOMPARE(names.contains(kReset), reset);
        QCOMPARE(names.contains(kRotate), rotate);
    }

    // A quarter turn exchanges the axes: the focal lengths 1000 and 1010 change places, and the
    // centre (640, 480) becomes (480, 640). The stored list runs down the columns of the matrix,
    // which is why the centre stands at indexes 6 and 7.
    void rotateBack()
    {
        WizardRig rig;
        // Stored landscape, the camera now portrait: H = 1280.
        rig.StoreLens(QSize(1280, 960), {1000, 0, 0, 0, 1010, 0, 640, 480, 1});
        rig.Camera(QSize(960, 1280));
        LensCalibrationWizard wizard;
        wizard.device = &rig.device;
        wizard.RefreshPresets();
        QCOMPARE(wizard.calibration.cameraSize, QSize(960, 1280));
        const int row = wizard.cbCameraPreset->findText(kRotate);
        // findText gives -1 for a missing row, and row 0 is the full calibration, so a repair row
        // has to be above 0.
        QVERIFY(row > 0);
        wizard.cbCameraPreset->setCurrentIndex(row);
        QVERIFY(wizard.ApplyPreset());
        const cv::Mat& k = wizard.calibration.cameraMatrix;
        QCOMPARE(k.at<double>(0, 0), 1010.0);
        QCOMPARE(k.at<double>(1, 1), 1000.0);
        QCOMPARE(k.at<double>(0, 2), 480.0);
        QCOMPARE(k.at<double>(1, 2), 640.0);
        // The repaired matrix counts as a calibration without a single capture.
        QVERIFY(wizard.calibration.isCalibrated);
    }

    // Written to a temporary preset row: the file's own counts decide.
    void presetDistortionCounts_data()
    {
        QTest::addColumn<bool>("fisheye");
        QTest::addColumn<int>("numbers");
        QTest::addColumn<int>("kept");
        // A fisheye lens keeps four coefficients and a standard lens at most five. A shorter list
        // is kept as it is, not padded: three numbers give three rows.
        QTest::newRow("fisheye with 5") << true << 5 << 4;
        QTest::newRow("standard with 8") << false << 8 << 5;
        QTest::newRow("standard with 3") << false << 3 << 3;
    }
    void presetDistortionCounts()
    {
        QFETCH(bool, fisheye);
        QFETCH(int, numbers);
        QFETCH(int, kept);
        QTemporaryDir dir;
        QJsonArray d;
        // The values 0.01, 0.02, 0.03 and so on are all different, so the check below also shows
        // that the first ones are kept, in their order.
        for (int i = 0; i < numbers; ++i)
            d.append(0.01 * (i + 1));
        // The matrix is written column by column: index 4 is the vertical focal length 901 and
        // index 6 the centre's x, 640. Reading it by rows would put 640 at (2, 0) instead of (0,
        // 2), where it is checked below.
        QJsonObject json{{"cameraIsFisheye", fisheye},
                         {"cameraMatrix", QJsonArray{900, 0, 0, 0, 901, 0, 640, 360, 1}},
                         {"distortionMatrix", d}};
        const QString path = WriteTestFile(dir, QStringLiteral("p.kwcm"), QJsonDocument(json).toJson());
        WizardRig rig;
        // Without a capture size the list is not filtered, so VARN-1 is there to be chosen.
        rig.Camera(QSize());
        LensCalibrationWizard wizard;
        // Row 4 of the preset table is the one offered as VARN-1. It has to point to the written
        // file before ApplyPreset reads it.
        LensPresets()[4].resource = path;
        wizard.RefreshPresets();
        wizard.cbCameraPreset->setCurrentIndex(wizard.cbCameraPreset->findText(QStringLiteral("VARN-1")));
        QVERIFY(wizard.ApplyPreset());
        QCOMPARE(wizard.calibration.cameraIsFisheye, fisheye);
        QCOMPARE(wizard.calibration.distortionMatrix.rows, kept);
        for (int i = 0; i < kept; ++i)
            QCOMPARE(wizard.calibration.distortionMatrix.at<double>(i, 0), 0.01 * (i + 1));
        QCOMPARE(wizard.calibration.cameraMatrix.at<double>(1, 1), 901.0);
        QCOMPARE(wizard.calibration.cameraMatrix.at<double>(0, 2), 640.0);
        // A preset goes straight to the last page.
        wizard.on_pbNext_clicked();
        QCOMPARE(wizard.stackedWidget->currentIndex(), 2);
        QCOMPARE(wizard.pbNext->text(), QStringLiteral("Finish"));
    }

    // Reads the preset's own resource, so it uses VARN-4 and not the VARN-1 row that
    // presetDistortionCounts points elsewhere.
    void builtInPresetReads()
    {
        WizardRig rig;
        rig.Camera(QSize(2592, 1944));
        LensCalibrationWizard wizard;
        wizard.RefreshPresets();
        wizard.cbCameraPreset->setCurrentIndex(wizard.cbCameraPreset->findText(QStringLiteral("VARN-4")));
        QVERIFY(wizard.ApplyPreset());
        QVERIFY(wizard.calibration.cameraIsFisheye);
        QCOMPARE(wizard.calibration.cameraMatrix.at<double>(0, 0), 2071.127304460532);
        QCOMPARE(wizard.calibration.distortionMatrix.rows, 4);
    }

    // Follows the commit index through Next and Back. Next commits the samples of the position it
    // leaves, giving 4, 8 and 12, and whatever lies past the last commit is still provisional.
    void captureSamplesAndBack()
    {
        WizardRig rig;
        rig.Camera(QSize(1280, 720));
        LensCalibrationWizard wizard;
        CameraReproject& r = wizard.calibration;
        wizard.on_pbNext_clicked(); // full calibration
        QCOMPARE(wizard.stackedWidget->currentIndex(), 1);
        // Position 0: two captures, the second replaces the first.
        AddTaggedSets(r, 4, 1.0f);
        // Drops the samples past the last commit. None are committed at position 0, so all four
        // sets tagged 1 go and index 0 then holds tag 2.
        r.RevertSamples(); // what Capture does first
        AddTaggedSets(r, 4, 2.0f);
        QCOMPARE(r.SampleCount(), 4);
        QCOMPARE(r.imagePoints[0][0].x, 2.0f);
        wizard.on_pbNext_clicked(); // commit 4, position 1
        AddTaggedSets(r, 4, 3.0f);
        wizard.on_pbNext_clicked(); // commit 8, position 2
        AddTaggedSets(r, 4, 4.0f);
        wizard.on_pbNext_clicked(); // commit 12, position 3
        QCOMPARE(r.capturePosition, 3);
        AddTaggedSets(r, 4, 5.0f);
        // There are 16 sets now, 12 of them committed. Back drops the four provisional ones and
        // also the four of position 2, because that position is to be captured again: 8 remain,
        // those of positions 0 and 1.
        wizard.on_pbBack_clicked();
        QCOMPARE(r.capturePosition, 2);
        QCOMPARE(r.SampleCount(), 8); // the commit made when leaving position 2
        QCOMPARE(r.commitIndex, 8);
        // Going back takes away the samples of this position, so Next stays off until there is a
        // new capture.
        QVERIFY(!wizard.pbNext->isEnabled());
    }

    // Photos of the rendered board through the test camera: the status
    // line reports the tags, and a second capture at one position replaces
    // the first one's sets.
    void captureThroughTheCamera()
    {
        WizardRig rig;
        VisionDevice* camera = rig.Camera(QSize(1296, 972));
        FileVisionWorker* worker = rig.Worker(camera);
        worker->SetFrameInterval(20);
        // The lens centre (648, 486) is the middle of the 1296 x 972 picture.
        const LensModel model = LensModel::Pinhole(750.0, 648.0, 486.0, -0.1, 0.02, cv::Size(1296, 972));
        const std::vector<BoardPose> poses = NineBoardPoses(280.0);
        LensCalibrationWizard wizard;
        // The lens type has to be chosen before Next: the standard lens leads to pattern 1, which
        // has no use for the honeycomb box.
        wizard.rbStandardLens->setChecked(true);
        wizard.on_pbNext_clicked();
        QCOMPARE(wizard.stackedWidget->currentIndex(), 1);
        QCOMPARE(wizard.calibration.calibrationPattern, 1);
        QVERIFY(wizard.cbHoneycombCheck->isHidden());
        // The picture is set before the click so that the frame taken shows the wanted pose. The
        // status is cleared first because its text is the only sign that the result has arrived;
        // qWaitFor keeps the event loop running meanwhile and gives up after 20 seconds.
        auto capture = [&](int pose) {
            worker->SetPicture(RenderBoard(model, poses[size_t(pose)]));
            wizard.lblCaptureStatus->clear();
            wizard.on_pbCapture_clicked();
            return QTest::qWaitFor([&] { return !wizard.lblCaptureStatus->text().isEmpty(); }, 20000);
        };
        QVERIFY(capture(0));
        QVERIFY2(wizard.lblCaptureStatus->text().startsWith(QStringLiteral("Image 1 (1296 x 972) 54 Markers found")),
                 qPrintable(wizard.lblCaptureStatus->text()));
        QCOMPARE(wizard.pbCapture->text(), QStringLiteral("Capture"));
        // One photo of the board yields four sample sets, so the count rises by four per position
        // and not by one.
        QCOMPARE(wizard.calibration.SampleCount(), 4);
        wizard.on_pbNext_clicked(); // position 1
        QVERIFY(capture(1));
        QCOMPARE(wizard.calibration.SampleCount(), 8);
        // Index 4 is the first set of position 1, after the four committed at position 0.
        const cv::Point2f firstTry = wizard.calibration.imagePoints[4][0];
        QVERIFY(capture(2)); // again at position 1
        QCOMPARE(wizard.calibration.SampleCount(), 8);
        // The count alone would also be 8 if the second photo had been ignored. A point that has
        // moved by more than a pixel shows that the new sets took the place of the old.
        QVERIFY(cv::norm(wizard.calibration.imagePoints[4][0] - firstTry) > 1.0);
        QVERIFY(wizard.calibration.isCalibrated);
        QVERIFY(wizard.pbNext->isEnabled());
        QVERIFY(wizard.lblCaptureStatus->text().contains(QStringLiteral(" - Score: ")));
    }

    void skipAfterPositionFive()
    {
        WizardRig rig;
        rig.Camera(QSize(1280, 720));
        LensCalibrationWizard wizard;
        wizard.on_pbNext_clicked();
        // Position and error are set by hand, which spares the captures of the earlier positions.
        // Next then moves from 4 to 5, and with an error of 0.25 the new position may be skipped.
        wizard.calibration.capturePosition = 4;
        wizard.calibration.avgReprojectionError = 0.25f;
        wizard.pbNext->setEnabled(true);
        wizard.on_pbNext_clicked();
        QCOMPARE(wizard.calibration.capturePosition, 5);
        QCOMPARE(wizard.pbNext->text(), QStringLiteral("Skip"));
        QVERIFY(wizard.pbNext->isEnabled());
        // Above 0.3 there is no skipping.
        wizard.calibration.avgReprojectionError = 0.31f;
        // The error is judged again at each move: the step from position 5 to 6 with 0.31 leaves
        // Next disabled.
        wizard.on_pbNext_clicked();
        QVERIFY(!wizard.pbNext->isEnabled());
    }

    void scoreTexts_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<float>("score");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("nextEnabled");
        // The rows sit on both sides of the limits: below 0.5 is great, from 0.5 up to and
        // including 10 is not bad, and above 10 needs another try. 0.5 and 10 are exact as floats,
        // so the limits themselves are tested without rounding.
        QTest::newRow("0.49") << 1 << 0.49f << true << " - Score: 0.49 - Great! Click Next" << true;
        QTest::newRow("0.5") << 1 << 0.5f << true << " - Score: 0.50 - Not bad! Click Next" << true;
        QTest::newRow("10.0") << 1 << 10.0f << true << " - Score: 10.00 - Not bad! Click Next" << true;
        QTest::newRow("10.01") << 1 << 10.01f << true << " - Score: 10.01 - try again" << false;
        QTest::newRow("not found") << 1 << 9999.0f << false << "Pattern NOT found - try again" << false;
        // Pattern 0 with a score of 9990 has a message of its own, apart from the 9999 of a
        // pattern that was not found.
        QTest::newRow("honeycomb") << 0 << 9990.0f << false << "Noisy image (honeycomb visible?) - try again"
                                   << false;
    }
    void scoreTexts()
    {
        QFETCH(int, pattern);
        QFETCH(float, score);
        QFETCH(bool, found);
        QFETCH(QString, ending);
        QFETCH(bool, nextEnabled);
        WizardRig rig;
        LensCalibrationWizard wizard;
        wizard.calibration.calibrationPattern = pattern;
        wizard.calibration.acceptedImages = 3;
        // Next starts disabled, so a row that expects it enabled proves that ShowCaptureResult did
        // it.
        wizard.pbNext->setEnabled(false);
        wizard.ShowCaptureResult(score, found, 40, 1280, 720);
        const QString text = wizard.lblCaptureStatus->text();
        QVERIFY2(text.startsWith(QStringLiteral("Image 3 (1280 x 720) ")), qPrintable(text));
        QVERIFY2(text.endsWith(ending), qPrintable(text));
        if (found && pattern == 1)
            QVERIFY(text.contains(QStringLiteral("40 Markers found")));
        QCOMPARE(wizard.pbNext->isEnabled(), nextEnabled);
    }

    // The camera brings an empty frame: the facade's Stream delivers it, the
    // wizard scores it 9999 and Capture works again.
    void emptyFrameCapture()
    {
        WizardRig rig;
        rig.Camera(QSize(640, 480));
        LensCalibrationWizard wizard;
        wizard.on_pbNext_clicked();
        // The null image goes directly to the slot that takes captured frames, so no event loop is
        // needed and the result can be checked at once.
        wizard.processCapturedImage(0, QImage());
        QVERIFY(wizard.lblCaptureStatus->text().endsWith(QStringLiteral("Pattern NOT found - try again")));
        QVERIFY(wizard.pbCapture->isEnabled());
        QCOMPARE(wizard.pbCapture->text(), QStringLiteral("Capture"));
    }

    void finishStores_data()
    {
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<QString>("driverName");
        QTest::newRow("partner") << true << "Corvane 2 / Core";
        QTest::newRow("other driver") << true << "GRBL";
        QTest::newRow("no device") << false << "Corvane 2 / Core";
    }
    // Finishing by way of the align button stores the calibration in the device settings and,
    // depending on the driver's name, in the machine as well. The two events are raised in this
    // order in all three rows, even without a device.
    void finishStores()
    {
        QFETCH(bool, withDevice);
        QFETCH(QString, driverName);
        WizardRig rig;
        RecordingProtocol driver;
        driver.name = driverName;
        LensCalibrationWizard wizard;
        wizard.device = withDevice ? &rig.device : nullptr;
        wizard.driver = &driver;
        CameraReproject& r = wizard.calibration;
        r.cameraSize = QSize(1280, 720);
        // The stream fills the matrix row by row, but the settings hold it column by column: 640,
        // third here, is expected at index 6 of the array.
        r.cameraMatrix = (cv::Mat_<double>(3, 3) << 900, 0, 640, 0, 901, 360, 0, 0, 1);
        r.distortionMatrix = (cv::Mat_<double>(4, 1) << 0.1, 0.2, 0.3, 0.4);
        r.cameraIsFisheye = true;
        wizard.on_pbAlignCamera_clicked();
        QVERIFY(wizard.alignCameraNext);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro's arguments at the comma inside the braces.
        QCOMPARE(rig.events.types, (QList<int>{1003, 1034}));
        const QJsonObject& s = rig.device.settings;
        if (withDevice)
        {
            QCOMPARE(s.value("cameraSizeX").toInt(), 1280);
            QCOMPARE(s.value("cameraSizeY").toInt(), 720);
            QCOMPARE(s.value("cameraIsFisheye").toBool(), true);
            QCOMPARE(s.value("cameraMatrix").toArray(), (QJsonArray{900, 0, 0, 0, 901, 0, 640, 360, 1}));
            QCOMPARE(s.value("distortionMatrix").toArray(), (QJsonArray{0.1, 0.2, 0.3, 0.4}));
            // Only the machines that keep a copy of their own get one.
            const QStringList expected =
                driverName == QLatin1String("GRBL") ? QStringList() : QStringList{driverName + " write"};
            QCOMPARE(rig.lens.calls, expected);
        }
        else
        {
            // Without a device the machine gets no copy either, although this row uses the driver
            // name that gets one in the first row.
            QVERIFY(s.isEmpty());
            QVERIFY(rig.lens.calls.isEmpty());
        }
    }

    // Each capture position shows its board, the marked square where the
    // pattern goes, in our colours or the Corvane 2's, and the capture angle
    // of the lens; no picture is missing.
    void positionPictures_data()
    {
        QTest::addColumn<bool>("corvane2");
        QTest::addColumn<bool>("fisheye");
        QTest::newRow("fisheye lens") << false << true;
        QTest::newRow("standard lens") << false << false;
        QTest::newRow("Corvane 2") << true << true;
    }
    void positionPictures()
    {
        QFETCH(bool, corvane2);
        QFETCH(bool, fisheye);
        WizardRig rig;
        rig.Camera(QSize(1280, 720));
        // Created before the wizard, so that messages about missing pictures are caught from its
        // constructor onwards.
        MessageCapture capture(true);
        LensCalibrationWizard wizard;
        QVERIFY(!wizard.lblCaptureAngle->pixmap().isNull());
        // Set after construction and before Next, since the colours of the board are checked from
        // the first capture position on.
        wizard.isCorvane2 = corvane2;
        (fisheye ? wizard.rbFisheyeLens : wizard.rbStandardLens)->setChecked(true);
        wizard.on_pbNext_clicked();
        QCOMPARE(wizard.stackedWidget->currentIndex(), 1);
        const QColor accent = corvane2 ? QColor(0x16, 0xA0, 0x85) : QColor(0x29, 0x80, 0xB9);
        QImage overhead;
        for (int position = 0; position < 9; ++position)
        {
            QCOMPARE(wizard.calibration.capturePosition, position);
            const QPixmap board = wizard.lblTicTac->pixmap();
            QVERIFY2(!board.isNull(), qPrintable(QString::number(position)));
            // Half of the 320 x 240 board picture.
            QCOMPARE(board.height(), 120);
            QCOMPARE(board.width(), 160);
            // The board is shown at half size: the marked square in the
            // accent colour, the others not.
            const QImage shown = board.toImage();
            for (int square = 0; square < 9; ++square)
            {
                // The square is halved like the board, then the point is moved 5 pixels inwards to
                // clear the edge. For square 0 the corner (112, 84) becomes (56, 42) and the pixel
                // read is (61, 47).
                const QPoint corner = MarkedSquare(square).topLeft() / 2 + QPoint(5, 5);
                QCOMPARE(Near(shown.pixelColor(corner), accent), square == position);
            }
            const QImage angle = wizard.lblCaptureAngle->pixmap().toImage();
            QVERIFY(!angle.isNull());
            // A blank or single-coloured picture would not be null, so a few distinct colours are
            // asked for too.
            QVERIFY(ColourCount(angle) >= 4);
            if (position == 0)
                overhead = angle;
            else if (!corvane2)
                QVERIFY2(angle != overhead, "the overhead picture stays after the first position");
            // The slot is called directly, so the positions advance without captures. The ninth
            // call leaves position 8 and opens the last page.
            wizard.on_pbNext_clicked();
        }
        QCOMPARE(wizard.stackedWidget->currentIndex(), 2);
        QVERIFY(capture.DebugTexts().filter(QStringLiteral(" not found")).isEmpty());
    }

    // The two lenses are held differently off the centre.
    void captureAnglesDiffer()
    {
        WizardRig rig;
        rig.Camera(QSize(1280, 720));
        QImage pictures[2];
        for (int lens = 0; lens < 2; ++lens)
        {
            // A new wizard for each lens, so that both start at the first position.
            LensCalibrationWizard wizard;
            (lens == 0 ? wizard.rbFisheyeLens : wizard.rbStandardLens)->setChecked(true);
            wizard.on_pbNext_clicked();
            wizard.on_pbNext_clicked(); // position 1
            pictures[lens] = wizard.lblCaptureAngle->pixmap().toImage();
        }
        // If just one picture were missing, the two would still compare as different, so both are
        // checked for null first.
        QVERIFY(!pictures[0].isNull() && !pictures[1].isNull());
        QVERIFY(pictures[0] != pictures[1]);
    }

    void cancelStoresNothing()
    {
        WizardRig rig;
        LensCalibrationWizard wizard;
        wizard.device = &rig.device;
        // Gives the wizard a matrix that could be stored, so that the empty settings below are due
        // to Cancel.
        wizard.calibration.cameraMatrix = cv::Mat::eye(3, 3, CV_64F);
        wizard.on_pbCancel_clicked();
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QVERIFY(rig.device.settings.isEmpty());
        QVERIFY(rig.events.types.isEmpty());
    }
};

// Supplies main with the application object the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestLensCalibrationWizard)
#include "tst_lenscalibrationwizard.moc"
