// The tag-tracking lens calibration wizard: its steps, samples and model
// choice, the saving, the jog buttons, and the frame pipeline fed with
// pictures of the printed board rendered through a known lens.

#include "camera/wizards/CameraCalibrationWizard.h"
#include "camera/wizards/InteractionLayers.h"

#include "CoreGui/services/Core_MachineControl.h"
#include "support/RecordingProtocol.h"
#include "support/camera/BoardRender.h"
#include "support/camera/WizardRig.h"
#include "widgets/BitmapInteractionWidget.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace
{
// Wraps a picture as the pipeline's input. The frame data carries the size next to the image, so
// both are set from the same picture here. The shared pointer keeps the data alive while a queued
// job still reads it after the caller has returned.
VisionFrame FrameOf(const QImage& picture)
{
    auto data = std::make_shared<VisionFrameData>();
    data->size = picture.size();
    data->image = picture;
    return VisionFrame(data);
}

// The lens that the rendered pictures are seen through. The centre 648, 486 is half of the 1296 x
// 972 picture, and nineViewsGiveThreeGoodModels expects the calibration to find the focal length
// 750 again, so the two must change together.
LensModel TestLens()
{
    return LensModel::Pinhole(750.0, 648.0, 486.0, -0.08, 0.02, cv::Size(1296, 972));
}

// Gives n consecutive board ids from kBoardFirstId on: 13 gives kBoardFirstId to kBoardFirstId +
// 12, and 0 gives an empty list.
std::vector<int> FirstIds(int n)
{
    std::vector<int> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back(kBoardFirstId + i);
    return ids;
}

// Runs one frame through the pipeline and waits for its completion.
bool Feed(CameraCalibrationWizard& wizard, const QImage& picture)
{
    // The token is read from the wizard at each call, because frames that carry a cancelled token
    // are dropped. A dropped frame leaves the queue idle and so also gives true; false means only
    // that the queue was still busy after 60 seconds.
    wizard.processCapturedFrame(FrameOf(picture), wizard.streamToken);
    return QTest::qWaitFor([&] { return wizard.taskQueue->IsIdle(); }, 60000);
}

// Counts the ids that have a full set of four corners. An id that is in the map with an empty list
// adds nothing, which is why the size of the map is not used.
int MarkedTags(VisionMarkers& markers)
{
    int n = 0;
    const QMap<qint32, QList<QPointF>> corners = markers.MarkerCorners();
    for (const QList<QPointF>& c : corners)
        n += c.size() == 4;
    return n;
}

// A recording driver that calls itself GRBL. The name is an ordinary member, so a test can
// overwrite it before making the driver current, as saveOriginalCalibration does.
class GrblDriver : public RecordingProtocol
{
public:
    GrblDriver() { name = QStringLiteral("GRBL"); }
};
} // namespace

// Each test builds its own rig and wizard and calls the button slots directly, so a slot runs even
// where its button is disabled. The wizard's steps are 0 for the start page, 1 for capture, 2 for
// the model choice and 3 for saving.
class TestCameraCalibrationWizard : public QObject
{
    Q_OBJECT

private slots:
    void captureAndDiscardCountSamples()
    {
        // No frame is fed in this test, so it shows that the count, the buttons and the
        // instructions follow the clicks alone.
        WizardRig rig;
        CameraCalibrationWizard wizard;
        wizard.device = &rig.device;
        wizard.on_pbNext_clicked(); // to capture
        QCOMPARE(wizard.step, 1);
        QCOMPARE(wizard.swPages->currentIndex(), 1);
        QVERIFY(!wizard.pbNext->isEnabled());
        wizard.on_pbCapture_clicked();
        wizard.on_pbCapture_clicked();
        // Two captures less one discard leave one sample, which is already enough to enable Next.
        wizard.on_pbDiscard_clicked();
        QCOMPARE(wizard.sampleCount, 1);
        QCOMPARE(wizard.lblInstructions->text(),
                 QStringLiteral("1 samples captured. Try to capture more. Press Next when done."));
        QVERIFY(wizard.pbDiscard->isEnabled());
        QVERIFY(wizard.pbNext->isEnabled());
        wizard.on_pbDiscard_clicked();
        QCOMPARE(wizard.sampleCount, 0);
        QVERIFY(!wizard.pbDiscard->isEnabled());
        QVERIFY(!wizard.pbNext->isEnabled());
        // The count is 0 again at this point, so the loop ends at eight samples, the last count
        // that still asks for more. The ninth capture below switches the text.
        for (int i = 0; i < 8; ++i)
            wizard.on_pbCapture_clicked();
        QVERIFY(wizard.lblInstructions->text().contains(QStringLiteral(" Try to capture more. ")));
        wizard.on_pbCapture_clicked();
        QCOMPARE(wizard.lblInstructions->text(),
                 QStringLiteral("9 samples captured. You have enough, but can continue collecting more for "
                                "increased accuracy. Press Next when done."));
    }

    // Each row gives the three errors in the order of the result index: 0 standard, 1 extended, 2
    // fisheye. An error of 0 means unsolved and not perfect, so 0, 0.9, 1.2 gives 1. A tie stays
    // with the standard model: 0.5, 0.5, 0.7 gives 0.
    void bestModel_data()
    {
        QTest::addColumn<float>("standard");
        QTest::addColumn<float>("extended");
        QTest::addColumn<float>("fisheye");
        QTest::addColumn<int>("chosen");
        QTest::newRow("all unsolved") << 0.0f << 0.0f << 0.0f << 0;
        QTest::newRow("standard and extended equal") << 0.5f << 0.5f << 0.7f << 0;
        QTest::newRow("fisheye smaller") << 0.5f << 0.5f << 0.3f << 2;
        QTest::newRow("extended smaller") << 0.5f << 0.4f << 0.45f << 1;
        QTest::newRow("standard unsolved") << 0.0f << 0.9f << 1.2f << 1;
    }
    void bestModel()
    {
        QFETCH(float, standard);
        QFETCH(float, extended);
        QFETCH(float, fisheye);
        QFETCH(int, chosen);
        QCOMPARE(CameraCalibrationWizard::BestModelIndex(standard, extended, fisheye), chosen);
    }

    // Next without a processed frame builds nothing; the models built from
    // samples that give no solve are all 0 and the standard one is shown
    // as "-".
    void unsolvedModelsShowDash()
    {
        WizardRig rig;
        CameraCalibrationWizard wizard;
        wizard.device = &rig.device;
        // First pass: there is a sample but no processed frame, so lastJob is empty and Next
        // reaches step 2 without making a model.
        wizard.on_pbNext_clicked();
        wizard.on_pbCapture_clicked();
        wizard.on_pbNext_clicked();
        QCOMPARE(wizard.step, 2);
        QCOMPARE(wizard.lbErrorValue->text(), QStringLiteral("-"));
        QVERIFY(!wizard.standardModel);

        // A frame is known now, but the samples hold no marker sets.
        wizard.on_pbBack_clicked();
        // A job made by hand supplies the picture size without running the pipeline. The 640 x 480
        // set here is what the working model must report as its camera size below.
        wizard.lastJob = std::make_shared<CameraCalibrationWizard::FrameProcessingJob>();
        wizard.lastJob->imageWidth = 640.0f;
        wizard.lastJob->imageHeight = 480.0f;
        wizard.on_pbNext_clicked();
        // The list holds the three models built here and, at index 3, the entry for the device's
        // own lens. With nothing solved the choice falls on index 0.
        QCOMPARE(wizard.cbCameraModel->count(), 4);
        QCOMPARE(wizard.cbCameraModel->currentIndex(), 0);
        QCOMPARE(wizard.cbCameraModel->currentData().toString(), QStringLiteral("standard"));
        QCOMPARE(wizard.currentModel, wizard.standardModel);
        QCOMPARE(wizard.lbErrorValue->text(), QStringLiteral("-"));
        QCOMPARE(wizard.extendedModel->pinholeFlags, 0x6C000);
        QVERIFY(wizard.fisheyeModel->cameraIsFisheye);
        QVERIFY(!wizard.standardModel->cameraIsFisheye);
        QCOMPARE(wizard.standardModel->pinholeFlags, wizard.working->pinholeFlags);
        QCOMPARE(wizard.working->cameraSize, QSize(640, 480));
        // Step 3 with an unsolved model: Save stays disabled.
        wizard.on_pbNext_clicked();
        // Next and Save are the same button with another caption, so its enabled state at step 3
        // decides whether anything can be saved.
        QCOMPARE(wizard.pbNext->text(), QStringLiteral("Save"));
        QVERIFY(!wizard.pbNext->isEnabled());
    }

    void saveOriginalCalibration_data()
    {
        // Saving always writes the device settings; the rows differ in whether the lens is written
        // too. One driver name expects a single lens write, GRBL expects none.
        QTest::addColumn<QString>("driverName");
        QTest::addColumn<QStringList>("lensCalls");
        QTest::newRow("partner") << QStringLiteral("Corvane Pro") << QStringList{QStringLiteral("Corvane Pro write")};
        QTest::newRow("grbl") << QStringLiteral("GRBL") << QStringList{};
    }
    // Takes a stored lens through the whole wizard, chooses it again as the "device" entry and
    // saves it. The result must equal what was stored at the start, and both the lens calls and
    // the application events are checked.
    void saveOriginalCalibration()
    {
        QFETCH(QString, driverName);
        QFETCH(QStringList, lensCalls);
        WizardRig rig;
        GrblDriver driver;
        driver.name = driverName;
        // The current protocol is a plain pointer to a local object, so it is set back to null
        // after the wizard has gone and before the driver does.
        SetCurrentProtocol(&driver);
        rig.StoreLens(QSize(2592, 1944), {1500, 0, 0, 0, 1480, 0, 1296, 972, 1});
        // Both values are copied before the keys are removed further down; they are the reference
        // for the final comparison.
        const QJsonValue matrix = rig.device.settings.value(QStringLiteral("cameraMatrix"));
        const QJsonValue distortion = rig.device.settings.value(QStringLiteral("distortionMatrix"));
        {
            // The inner scope ends the wizard while the driver is still the current protocol.
            CameraCalibrationWizard wizard;
            wizard.device = &rig.device;
            // This is the one test that shows the dialog. The device's model must be loaded and
            // calibrated straight afterwards.
            wizard.show();
            QVERIFY(wizard.deviceModel && wizard.deviceModel->isCalibrated);
            wizard.on_pbNext_clicked();
            wizard.on_pbCapture_clicked();
            // Without a job Next would build no models, as unsolvedModelsShowDash shows, so the
            // size is again supplied by hand.
            wizard.lastJob = std::make_shared<CameraCalibrationWizard::FrameProcessingJob>();
            wizard.lastJob->imageWidth = 640.0f;
            wizard.lastJob->imageHeight = 480.0f;
            wizard.on_pbNext_clicked();
            wizard.cbCameraModel->setCurrentIndex(3);
            QCOMPARE(wizard.cbCameraModel->currentData().toString(), QStringLiteral("device"));
            QCOMPARE(wizard.currentModel, wizard.deviceModel);
            QCOMPARE(wizard.lbErrorValue->text(), QStringLiteral("-"));
            // With both keys gone, the values found at the end can only have come from Save.
            rig.device.settings.remove(QStringLiteral("cameraMatrix"));
            rig.device.settings.remove(QStringLiteral("distortionMatrix"));
            wizard.on_pbNext_clicked();
            QVERIFY(wizard.pbNext->isEnabled());
            // Drops the events sent so far, so that the comparison at the end sees just those that
            // Save sends, in their order.
            rig.events.Clear();
            wizard.on_pbNext_clicked(); // Save
            QCOMPARE(wizard.result(), int(QDialog::Accepted));
        }
        SetCurrentProtocol(nullptr);
        QCOMPARE(rig.device.settings.value(QStringLiteral("cameraMatrix")).toArray().size(), 9);
        const QJsonArray written = rig.device.settings.value(QStringLiteral("cameraMatrix")).toArray();
        const QJsonArray original = matrix.toArray();
        for (int i = 0; i < 9; ++i)
            QCOMPARE(written[i].toDouble(), original[i].toDouble());
        const QJsonArray d = rig.device.settings.value(QStringLiteral("distortionMatrix")).toArray();
        QCOMPARE(d.first().toDouble(), distortion.toArray().first().toDouble());
        QCOMPARE(rig.lens.calls, lensCalls);
        QCOMPARE(rig.events.types, (QList<int>{1003, 1034}));
    }

    // In inches a displayed 1 is 25.4 mm; the jog settings end as they were.
    void jogInDisplayUnits()
    {
        WizardRig rig;
        // The units are set before the wizard is built, since its label is compared with the unit
        // name right after construction. They are global, so they are set back to 0 at the end.
        GetAppGlobals().units.SetUnits(2);
        GrblDriver driver;
        SetCurrentProtocol(&driver);
        Core_MachineControl control;
        SetMachineControl(&control);
        ToolSettings& settings = GetAppGlobals().toolModel.GetSettings();
        // Both values differ from the distances entered in the wizard, so a jog that left its own
        // distance behind would show.
        settings.SetJogDistance(3.0f, nullptr);
        settings.SetJogZDistance(0.5f, nullptr);
        {
            CameraCalibrationWizard wizard;
            QCOMPARE(wizard.lbDistUnits->text(), GetAppGlobals().units.lengthName);
            wizard.sbDistance->setValue(1.0);
            wizard.sbZDistance->setValue(0.1);
            // Forgets whatever was recorded before the first jog.
            driver.calls.clear();
            wizard.on_pbRight_clicked();
            QCOMPARE(settings.GetJogDistance(), 3.0f);
            wizard.on_pbJogZNeg_clicked();
            QCOMPARE(settings.GetJogZDistance(), 0.5f);
        }
        SetMachineControl(nullptr);
        SetCurrentProtocol(nullptr);
        GetAppGlobals().units.SetUnits(0);
        // The calls are joined into one text so that the check does not depend on which call
        // carries the distance. One inch to the right must appear as 25.4, and a tenth of an inch
        // down in Z as -2.54, sign included.
        const QString jog = driver.calls.join(QLatin1Char('\n'));
        QVERIFY2(jog.contains(QStringLiteral("25.4")), qPrintable(jog));
        QVERIFY2(jog.contains(QStringLiteral("-2.54")), qPrintable(jog));
    }

    // --- the frame pipeline ---

    void captureNeedsThirteenBoardTags()
    {
        WizardRig rig;
        CameraCalibrationWizard wizard;
        wizard.device = &rig.device;
        // With a window of one frame, each count comes from the latest picture alone.
        wizard.cbSamples->setCurrentIndex(9); // one frame
        wizard.on_pbNext_clicked();
        const LensModel lens = TestLens();
        const BoardPose pose = NineBoardPoses(280.0)[0];
        // Twelve board tags, and two foreign ids drawn in board places.
        const std::map<int, int> foreign{{kBoardFirstId + 30, 100}, {kBoardFirstId + 31, 7}};
        // Fourteen tags are in the picture but only the twelve board ids count, one short of what
        // Capture needs. The ids 100 and 7 are still marked in the picture, so marking and
        // counting follow different rules.
        QVERIFY(Feed(wizard, RenderBoard(lens, pose, FirstIds(12), foreign)));
        QVERIFY(!wizard.pbCapture->isEnabled());
        QVERIFY(wizard.lbStatus->text().startsWith(QStringLiteral("found 12 calibration tags in ")));
        QVERIFY(wizard.markersLayer->MarkerCorners().contains(100));
        QVERIFY(wizard.markersLayer->MarkerCorners().contains(7));
        QVERIFY(Feed(wizard, RenderBoard(lens, pose, FirstIds(13), foreign)));
        QVERIFY(wizard.pbCapture->isEnabled());
        // The time differs from run to run, so only its form is checked.
        const QRegularExpression status(QStringLiteral("^found 13 calibration tags in \\d+ms$"));
        QVERIFY2(status.match(wizard.lbStatus->text()).hasMatch(), qPrintable(wizard.lbStatus->text()));
        QCOMPARE(wizard.lastJob->tagCount, 13);
    }

    void sampleWindowOfOneFrame()
    {
        WizardRig rig;
        CameraCalibrationWizard wizard;
        wizard.on_pbNext_clicked();
        const LensModel lens = TestLens();
        const BoardPose pose = NineBoardPoses(280.0)[0];
        // Thirteen ids, from 20 to 32 above the first, that share none with the first thirteen.
        // The counts of the two pictures therefore add up to 26 when both are in the window.
        std::vector<int> late;
        for (int i = 20; i < 33; ++i)
            late.push_back(kBoardFirstId + i);
        QVERIFY(Feed(wizard, RenderBoard(lens, pose, FirstIds(13))));
        QVERIFY(Feed(wizard, RenderBoard(lens, pose, late)));
        QCOMPARE(wizard.lastJob->tagCount, 26); // eight frames: both sets
        // Shrinking the window takes effect on the layer at once. The next frame pushes out the
        // earlier sets, so the count falls from 26 to 13 and the first tag is no longer drawn.
        wizard.cbSamples->setCurrentIndex(9);
        QCOMPARE(wizard.markersLayer->historyFrames, 1);
        QVERIFY(Feed(wizard, RenderBoard(lens, pose, late)));
        QCOMPARE(wizard.lastJob->tagCount, 13);
        const QMap<qint32, QList<QPointF>> drawn = wizard.markersLayer->MarkerCorners();
        QVERIFY(drawn.value(kBoardFirstId).isEmpty());
        QVERIFY(drawn.contains(kBoardFirstId + 20));
    }

    void firstFrameFitsLaterKeepZoom()
    {
        WizardRig rig;
        CameraCalibrationWizard wizard;
        wizard.on_pbNext_clicked();
        // The odd height shows how the centre is found: 481 / 2 is cut to 240, and y is negative
        // downwards, which gives the marker (320, -240).
        QImage picture(640, 481, QImage::Format_Grayscale8);
        picture.fill(200);
        QVERIFY(Feed(wizard, picture));
        QVERIFY(wizard.bmPreview->HasImage());
        QCOMPARE(wizard.bmPreview->markers, (QList<QPointF>{QPointF(320, -240)}));
        wizard.bmPreview->Zoom(3.0f);
        const float zoomed = wizard.bmPreview->ViewZoom();
        // A second marker and a changed zoom stand for the user's own view. The next frame of the
        // same size must leave both as they are.
        wizard.bmPreview->markers.append(QPointF(1, -1));
        QVERIFY(Feed(wizard, picture));
        QCOMPARE(wizard.bmPreview->ViewZoom(), zoomed);
        QCOMPARE(wizard.bmPreview->markers.size(), 2);
        QCOMPARE(wizard.imageWidth, 640.0f);
        QCOMPARE(wizard.imageHeight, 481.0f);
    }

    void lateJobAfterBackChangesNothing()
    {
        WizardRig rig;
        CameraCalibrationWizard wizard;
        wizard.on_pbNext_clicked();
        wizard.lbStatus->setText(QStringLiteral("before"));
        // The token is copied before Back, which cancels the stream, so the job already queued and
        // the late frame at the end both carry the old one.
        const Cancellable token = wizard.streamToken;
        wizard.processCapturedFrame(FrameOf(RenderBoard(TestLens(), NineBoardPoses(280.0)[0])), token);
        // Announced before Back because the message may come at any time from then on. Qt Test
        // also fails the test if the expected message never arrives.
        QTest::ignoreMessage(QtDebugMsg, "CAMERA_CALIBRATION: processCapturedFrame cancelled, !dialog_exists");
        wizard.on_pbBack_clicked();
        QCOMPARE(wizard.step, 0);
        // An idle queue is not enough by itself: events still waiting are handled as well, so that
        // a completion that wrongly touched the dialog would have done so before the checks.
        QVERIFY(QTest::qWaitFor([&] { return wizard.taskQueue->IsIdle(); }, 60000));
        QCoreApplication::processEvents();
        QCOMPARE(wizard.lbStatus->text(), QString());
        QVERIFY(!wizard.lastJob);
        QVERIFY(!wizard.bmPreview->HasImage());
        // Frames carrying the old token are dropped before any work.
        wizard.processCapturedFrame(FrameOf(QImage(8, 8, QImage::Format_Grayscale8)), token);
        QVERIFY(wizard.taskQueue->IsIdle());
    }

    // Steps 2 and 3 without a chosen model: the frame as it came, no marks.
    void laterStepsWithoutModelShowFramesAsTheyCame()
    {
        WizardRig rig;
        CameraCalibrationWizard wizard;
        wizard.on_pbNext_clicked();
        const QImage board = RenderBoard(TestLens(), NineBoardPoses(280.0)[0]);
        QVERIFY(Feed(wizard, board));
        // All 54 tags are marked at the capture step, so the 0 at step 2 shows that the marks were
        // removed.
        QCOMPARE(MarkedTags(*wizard.markersLayer), 54);
        wizard.on_pbNext_clicked(); // no sample: no model
        QCOMPARE(wizard.step, 2);
        QVERIFY(!wizard.currentModel);
        QVERIFY(Feed(wizard, board));
        // The preview may have another pixel format than the grey board, so it is converted before
        // the pictures are compared.
        QCOMPARE(wizard.previewImage.convertToFormat(QImage::Format_Grayscale8), board);
        QCOMPARE(MarkedTags(*wizard.markersLayer), 0);
        QVERIFY(!wizard.pbCapture->isEnabled());
        QCOMPARE(wizard.lbStatus->text(), QString());
    }

    // Nine views through a known lens: every candidate reprojects within a
    // pixel; Save stores the chosen one.
    void nineViewsGiveThreeGoodModels()
    {
        WizardRig rig;
        CameraCalibrationWizard wizard;
        wizard.device = &rig.device;
        // One frame per sample keeps the tags of two poses from being mixed in one sample.
        wizard.cbSamples->setCurrentIndex(9);
        wizard.on_pbNext_clicked();
        const LensModel lens = TestLens();
        for (const BoardPose& pose : NineBoardPoses(280.0))
        {
            QVERIFY(Feed(wizard, RenderBoard(lens, pose)));
            QVERIFY2(wizard.pbCapture->isEnabled(), qPrintable(wizard.lbStatus->text()));
            wizard.on_pbCapture_clicked();
        }
        QCOMPARE(wizard.sampleCount, 9);
        wizard.on_pbNext_clicked();
        for (const auto& model : {wizard.standardModel, wizard.extendedModel, wizard.fisheyeModel})
        {
            QVERIFY(model && model->isCalibrated);
            // An error of exactly 0 would mean unsolved, hence the lower bound.
            QVERIFY2(model->avgReprojectionError > 0.0f && model->avgReprojectionError < 1.0f,
                     qPrintable(QString::number(model->avgReprojectionError)));
        }
        // Element (0, 0) of the camera matrix is the horizontal focal length. A deviation of 15
        // from 750 allows two percent.
        const double fx = wizard.standardModel->cameraMatrix.at<double>(0, 0);
        QVERIFY2(std::abs(fx - 750.0) < 15.0, qPrintable(QString::number(fx)));
        QVERIFY(wizard.currentModel);
        QCOMPARE(wizard.lbErrorValue->text(), QString::number(double(wizard.currentModel->avgReprojectionError), 'g', 6));
        wizard.on_pbNext_clicked();
        QVERIFY(wizard.pbNext->isEnabled());
        wizard.on_pbNext_clicked();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QVERIFY(rig.device.settings.contains(QStringLiteral("cameraMatrix")));
        QCOMPARE(rig.device.settings.value(QStringLiteral("cameraSizeX")).toInt(), 1296);
    }
};

// The test class has Q_OBJECT in a source file, so the moc output has to be included at the end of
// that same file.
QTEST_MAIN(TestCameraCalibrationWizard)
#include "tst_cameracalibrationwizard.moc"
