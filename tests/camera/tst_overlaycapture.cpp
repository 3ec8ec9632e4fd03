// The bed photo behind the design: density, warp, crop and placement of an
// overhead capture, the adjustment boxes, fading, photos and their ids,
// saving the adjustments.

#include "laser/makers/Protocol_Corvane.h"
#include "laser/makers/Protocol_GRBL_iLaser.h"
#include "support/camera/PanelRig.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <cmath>

// Sends plain grey photos and camera frames through the camera panel and checks the bitmap it
// places behind the design. Most placement tests store an alignment, hand a photo straight to
// processCapturedImage and compare the picture's size, density and transform in the rig's window.
// Others go through the buttons and a fake camera, to follow a photo from the request to the
// placed capture. The work area and the current device and protocol are global, so tests that need
// other values set them before the step that reads them.
Q_DECLARE_METATYPE(XForm)

namespace
{
QImage GreyPhoto(int w, int h)
{
    QImage photo(w, h, QImage::Format_Grayscale8);
    photo.fill(128);
    return photo;
}

// A translation as the device stores it (column by column).
QList<double> Shift(double tx, double ty)
{
    // Gives {1, 0, 0, 0, 1, 0, tx, ty, 1}: the identity with the shift in the third column, in
    // pixels. Written row by row, the same numbers would put tx and ty in the perspective row.
    // Shift(0, 0) is the plain identity.
    return {1, 0, 0, 0, 1, 0, tx, ty, 1};
}

// Compares beginnings because the sizes that follow in the log line differ. The result is cast to
// int since QCOMPARE wants the same type on both sides.
int CountStarting(const QStringList& lines, const QString& start)
{
    return int(
        std::count_if(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.startsWith(start); }));
}

// The overhead camera's record: aligned by `perspective`, lens uncorrected.
void Align(PanelRig& rig, const QList<double>& perspective = Shift(0, 0))
{
    // The record goes to the device first; the panel takes it over in LoadCameraSettings, so the
    // two calls must stay in this order.
    rig.SetCalibration(QSize(), false, true, perspective);
    rig.panel->LoadCameraSettings();
}

// Skips the camera and its request queue. The panel ignores an id it has just placed, so a test
// that places two photos in one rig has to give them different ids.
void Place(PanelRig& rig, const QImage& photo, int id = 100)
{
    rig.panel->processCapturedImage(id, photo);
}
} // namespace

class TestOverlayCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterVisionMetaTypes(); }

    void densityFollowsThePhotoWidthAndMapScale_data()
    {
        QTest::addColumn<float>("mapScale");
        QTest::addColumn<int>("dotsPerMetre");
        QTest::addColumn<QString>("workspace");
        // A photo 2592 pixels wide gives 5800 dots per metre, or 5.8 per mm, so the 600 x 400 mm
        // bed measures 3480 x 2320 pixels. Map scale 2 doubles the density and with it both sides.
        // Density goes with the width: 64 pixels give 5800 * 64 / 2592, which is 143.
        QTest::newRow("map scale 1") << 1.0f << 5800 << "workspace size: 3480 , 2320";
        QTest::newRow("map scale 2") << 2.0f << 11600 << "workspace size: 6960 , 4640";
        QTest::newRow("map scale 0 reads as 1") << 0.0f << 5800 << "workspace size: 3480 , 2320";
        // NaN fails ordinary comparisons, so it needs its own row beside 0; either value would
        // otherwise spoil the density and the sizes computed from it.
        QTest::newRow("map scale NaN reads as 1") << std::nanf("") << 5800 << "workspace size: 3480 , 2320";
    }
    void densityFollowsThePhotoWidthAndMapScale()
    {
        QFETCH(float, mapScale);
        QFETCH(int, dotsPerMetre);
        QFETCH(QString, workspace);
        PanelRig rig;
        Align(rig);
        // Set after Align, so that the reload of the settings in there cannot replace it.
        rig.panel->calibration.mapScale = mapScale;
        // Has to exist before the photo is placed, because the workspace size is read from the
        // debug output.
        MessageCapture log;
        Place(rig, GreyPhoto(2592, 1944));
        QVERIFY2(log.DebugTexts().contains(workspace), qPrintable(log.DebugTexts().join('\n')));
        BitmapShape* shape = rig.window.capture.get();
        QVERIFY(shape);
        QCOMPARE(shape->GetSourceImage()->dotsPerMeterX(), dotsPerMetre);
        QCOMPARE(shape->GetSourceImage()->dotsPerMeterY(), dotsPerMetre);
        // The whole photo is seen and no larger than the bed: nothing cropped.
        QCOMPARE(shape->GetSourceImage()->size(), QSize(2592, 1944));
        // The capture was handed to the window once, and saving it became possible.
        QCOMPARE(rig.window.captureSets, 1);
        QVERIFY(rig.window.saveCaptureEnabled);
    }

    void warpedSizesAreEven()
    {
        PanelRig rig;
        // A photo 1000 pixels wide gives about 2.2 pixels per mm, so this bed is more than 2200
        // pixels wide. The shifted photo fits, and the rounding to even numbers is the one thing
        // that affects its size.
        GetAppGlobals().workspace.workAreaSize = Point2(1000, 1000);
        Align(rig, Shift(10.5, 0));
        Place(rig, GreyPhoto(1000, 50));
        // Visible from x 10.5 to 1010.5: left 10, right 1011, 1001 wide, even 1000.
        QCOMPARE(rig.window.capture->GetSourceImage()->size(), QSize(1000, 50));
    }

    void placementFollowsTheVisibleCentre_data()
    {
        QTest::addColumn<double>("tx");
        QTest::addColumn<double>("ty");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        // 5.8 pixels per millimetre: 58 pixels are 10 mm; the bed is 600 x 400.
        QTest::newRow("58 rows low") << 0.0 << 58.0 << false << false << 300.0f << 190.0f;
        QTest::newRow("58 rows low, Y mirrored") << 0.0 << 58.0 << false << true << 300.0f << 210.0f;
        QTest::newRow("58 columns right") << 58.0 << 0.0 << false << false << 310.0f << 200.0f;
        QTest::newRow("58 columns right, X mirrored") << 58.0 << 0.0 << true << false << 290.0f << 200.0f;
    }
    void placementFollowsTheVisibleCentre()
    {
        QFETCH(double, tx);
        QFETCH(double, ty);
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(float, x);
        QFETCH(float, y);
        PanelRig rig;
        // Set before the photo is placed, because the mirrors enter the base position at that
        // moment.
        rig.prefs.prefs.DeviceMirrorX = mirrorX;
        rig.prefs.prefs.DeviceMirrorY = mirrorY;
        Align(rig, Shift(tx, ty));
        Place(rig, GreyPhoto(2592, 1944));
        // Align has loaded settings without stored adjustments, so the four boxes are 0 and the
        // shape's transform is the base itself.
        QCOMPARE(rig.panel->captureBase, XForm::FromTranslation(Point2(x, y)));
        QCOMPARE(rig.window.capture->transform, XForm::FromTranslation(Point2(x, y)));
    }

    void adjustmentsScaleAndShiftBeforeThePlacement_data()
    {
        QTest::addColumn<bool>("head");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        // An XForm can be a test column because it is declared as a metatype at the top; the
        // values are m11, m12, m21, m22, dx and dy.
        QTest::addColumn<XForm>("expected");
        // Width +10 %, height -20 %, X shift 5, Y shift -3 around the base (300, 200).
        QTest::newRow("overhead") << false << false << false << XForm(1.1f, 0, 0, 0.8f, 305, 197);
        QTest::newRow("overhead ignores mirrors")
            << false << true << true << XForm(1.1f, 0, 0, 0.8f, 305, 197);
        // For a head camera a mirror turns the sign of the scale: 1 + 10 / 100 = 1.1 becomes -1.1.
        // The shift keeps its sign, so dx is still 300 + 5 = 305.
        QTest::newRow("head camera, X mirror") << true << true << false << XForm(-1.1f, 0, 0, 0.8f, 305, 197);
        QTest::newRow("head camera, Y mirror") << true << false << true << XForm(1.1f, 0, 0, -0.8f, 305, 197);
    }
    void adjustmentsScaleAndShiftBeforeThePlacement()
    {
        QFETCH(bool, head);
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(XForm, expected);
        PanelRig rig;
        Align(rig);
        Place(rig, GreyPhoto(2592, 1944));
        // Changed after the photo was placed, so the base stays at (300, 200) and the result shows
        // only what the mirrors do to the adjustments.
        rig.prefs.prefs.DeviceMirrorX = mirrorX;
        rig.prefs.prefs.DeviceMirrorY = mirrorY;
        rig.panel->isHeadCamera = head;
        rig.Ui().sbWidth->setValue(10.0);
        rig.Ui().sbHeight->setValue(-20.0);
        rig.Ui().sbXShift->setValue(5.0);
        // Counted just before the last box changes, so the check proves that a single edit
        // repaints the canvas, without help from the three before it.
        const int repaints = rig.window.repaints;
        rig.Ui().sbYShift->setValue(-3.0);
        QVERIFY(rig.window.repaints > repaints);
        const XForm& got = rig.window.capture->transform;
        // The scales come from percentages in floating point and need a tolerance, whereas the two
        // skew terms are never calculated from the boxes and must be exactly 0.
        QVERIFY2(std::fabs(got.m11 - expected.m11) < 1e-5f && std::fabs(got.m22 - expected.m22) < 1e-5f &&
                     got.m12 == 0.0f && got.m21 == 0.0f && std::fabs(got.dx - expected.dx) < 1e-4f &&
                     std::fabs(got.dy - expected.dy) < 1e-4f,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(got.m11).arg(got.m22).arg(got.dx).arg(got.dy)));
    }

    void storedAdjustmentsNeedFourNumbers_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QList<double>>("boxes");
        QTest::newRow("four numbers")
            << QJsonValue(QJsonArray{1.5, -2, 3, 4}) << QList<double>{1.5, -2, 3, 4};
        // A list of the wrong length or with a wrong type is dropped as a whole: no box takes a
        // value from it, not even from the entries that are numbers.
        QTest::newRow("three numbers") << QJsonValue(QJsonArray{1, 2, 3}) << QList<double>{0, 0, 0, 0};
        QTest::newRow("five numbers") << QJsonValue(QJsonArray{1, 2, 3, 4, 5}) << QList<double>{0, 0, 0, 0};
        QTest::newRow("a word") << QJsonValue(QJsonArray{"a", 2, 3, 4}) << QList<double>{0, 0, 0, 0};
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QList<double>{0, 0, 0, 0};
    }
    void storedAdjustmentsNeedFourNumbers()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QList<double>, boxes);
        PanelRig rig;
        // Starts the boxes at 9, so that an expected 0 proves the load has reset them and not
        // merely left them alone.
        rig.Ui().sbWidth->setValue(9);
        rig.Ui().sbHeight->setValue(9);
        rig.Ui().sbXShift->setValue(9);
        rig.Ui().sbYShift->setValue(9);
        // In the table an undefined value stands for a missing key, so nothing is inserted for
        // that row.
        if (!stored.isUndefined())
            rig.device.settings.insert(QStringLiteral("backgroundAdjust"), stored);
        rig.panel->LoadCameraSettings();
        const QList<double> got{rig.Ui().sbWidth->value(), rig.Ui().sbHeight->value(),
                                rig.Ui().sbXShift->value(), rig.Ui().sbYShift->value()};
        QCOMPARE(got, boxes);
    }

    void headCameraSettingsAreRead()
    {
        PanelRig rig;
        rig.device.settings.insert(QStringLiteral("isHeadCamera"), true);
        rig.device.settings.insert(QStringLiteral("cameraScale"), 2.5);
        rig.device.settings.insert(QStringLiteral("cameraResolutionX"), 1280);
        rig.device.settings.insert(QStringLiteral("cameraOffsetY"), 17.5);
        rig.panel->LoadCameraSettings();
        QVERIFY(rig.panel->isHeadCamera);
        QCOMPARE(rig.panel->cameraScale, 2.5f);
        QCOMPARE(rig.panel->cameraResolutionX, 1280.0f);
        // Resolution Y and offset X were not stored and show their defaults, 480 and 320, next to
        // the stored values; each setting falls back on its own.
        QCOMPARE(rig.panel->cameraResolutionY, 480.0f);
        QCOMPARE(rig.panel->cameraOffsetX, 320.0f);
        QCOMPARE(rig.panel->cameraOffsetY, 17.5f);
        // Loading from an empty record must bring the defaults back, so values of the previous
        // camera do not survive a change of settings.
        rig.device.settings = QJsonObject();
        rig.panel->LoadCameraSettings();
        QVERIFY(!rig.panel->isHeadCamera);
        QCOMPARE(rig.panel->cameraOffsetY, 240.0f);
    }

    void twoClicksTakeTwoPhotosEachPlacedOnce()
    {
        PanelRig rig;
        rig.AddCamera(QStringLiteral("cam"), {{0, QSize(64, 48), QStringLiteral("MJPG"), 30.0f, true}});
        Align(rig);
        rig.Connect(QStringLiteral("cam"));
        QVERIFY(rig.Ui().pbUpdateOverlay->isEnabled());
        MessageCapture log;
        QTest::mouseClick(rig.Ui().pbUpdateOverlay, Qt::LeftButton);
        // No frame arrives between the clicks, so two requests are waiting at once, and
        // capturePending stays set until they are answered.
        QTest::mouseClick(rig.Ui().pbUpdateOverlay, Qt::LeftButton);
        QVERIFY(rig.panel->capturePending);
        QCOMPARE(rig.window.startFrom, (QList<QPair<int, bool>>{{2, false}, {2, false}}));
        QSignalSpy photos(rig.cap, &CameraCap::processCapturedImage);
        // One frame answers both requests, giving a photo for id 2 and one for id 3. Both are
        // processed, hence two "workspace size" lines, but the second reuses the shape, so the
        // window is given a capture once.
        rig.Worker(QStringLiteral("cam"))->PushFrame();
        SettleEvents();
        QCOMPARE(photos.count(), 2);
        QCOMPARE(photos.at(0).at(0).toInt(), 2);
        QCOMPARE(photos.at(1).at(0).toInt(), 3);
        QCOMPARE(CountStarting(log.DebugTexts(), QStringLiteral("workspace size:")), 2);
        QVERIFY(!rig.panel->capturePending);
        QCOMPARE(rig.panel->lastRequestId, 3);
        QCOMPARE(rig.window.captureSets, 1);
        // The same photo again is not placed again.
        rig.panel->processCapturedImage(3, photos.at(1).at(1).value<QImage>());
        QCOMPARE(CountStarting(log.DebugTexts(), QStringLiteral("workspace size:")), 2);
        // Later frames take no more photos.
        rig.Worker(QStringLiteral("cam"))->PushFrame();
        SettleEvents();
        QCOMPARE(photos.count(), 2);
    }

    void aNewPictureSizeResizesTheCapture()
    {
        PanelRig rig;
        // At 143 dots per metre 64 rows are about 447.6 mm, which a bed 400 mm high would crop;
        // 600 mm leaves the second photo whole.
        GetAppGlobals().workspace.workAreaSize = Point2(600, 600);
        Align(rig);
        Place(rig, GreyPhoto(64, 48), 1);
        BitmapShape* shape = rig.window.capture.get();
        const float firstHeight = shape->Height;
        Place(rig, GreyPhoto(64, 64), 2);
        // The existing shape takes the new picture in place, so pointers to it stay valid. Its
        // height has to follow the picture: 48 rows are about 335.7 mm, 64 rows about 447.6 mm.
        QCOMPARE(rig.window.capture.get(), shape);
        QCOMPARE(rig.window.captureSets, 1);
        QCOMPARE(shape->GetSourceImage()->size(), QSize(64, 64));
        // 64 pixels at 143 dots per metre.
        QVERIFY(std::fabs(shape->Height - 64.0f / 143.0f * 1000.0f) < 0.01f);
        QVERIFY(shape->Height > firstHeight);
    }

    void photosLargerThanTheBedAreCropped()
    {
        PanelRig rig;
        // No alignment is stored here, so the photo is not warped and the crop alone brings it
        // down to the size of the bed.
        GetAppGlobals().workspace.workAreaSize = Point2(300, 200);
        MessageCapture log;
        Place(rig, GreyPhoto(2592, 1944));
        // 300 x 200 mm at 5.8 pixels per mm: 1740 x 1160.
        QCOMPARE(rig.window.capture->GetSourceImage()->size(), QSize(1740, 1160));
        QVERIFY(log.DebugTexts().contains(QStringLiteral("cropped size: 1740 , 1160")));
    }

    void fadeAndShow()
    {
        PanelRig rig;
        QCheckBox* fade = rig.Ui().cbFade;
        QCheckBox* show = rig.Ui().cbShowBackground;
        QVERIFY(fade->isChecked());
        QVERIFY(show->isChecked());
        fade->setChecked(false);
        // Opacity depends on both boxes: 0 when hidden, otherwise 0.5 with fading and 1 without.
        // Showing the capture again therefore returns to the value of the fade box.
        QCOMPARE(rig.window.opacity, 1.0f);
        fade->setChecked(true);
        QCOMPARE(rig.window.opacity, 0.5f);
        show->setChecked(false);
        QCOMPARE(rig.window.opacity, 0.0f);
        show->setChecked(true);
        QCOMPARE(rig.window.opacity, 0.5f);
        // Fading a hidden capture shows it again.
        show->setChecked(false);
        fade->setChecked(false);
        QVERIFY(show->isChecked());
        QCOMPARE(rig.window.opacity, 1.0f);
        // Six changes were made by the test itself. The bound is a minimum because the last one
        // also ticks the show box, which may repaint once more.
        QVERIFY(rig.window.repaints >= 6);
    }

    void savingTheAdjustments_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Corvane 2") << 0 << QStringList{"Corvane 2 / Core write"};
        QTest::newRow("Corvane Pro") << 1 << QStringList{"Corvane Pro write"};
        // With this driver, or with none, no write is recorded, yet the adjustments must still
        // reach the device settings: the stored list and the event are checked in all four rows.
        QTest::newRow("iLaser keeps its copy") << 2 << QStringList{};
        QTest::newRow("no driver") << 3 << QStringList{};
    }
    void savingTheAdjustments()
    {
        QFETCH(int, driver);
        QFETCH(QStringList, calls);
        PanelRig rig;
        PartnerLensRecorder recorder;
        std::unique_ptr<Protocol> protocol;
        if (driver == 0)
            protocol = std::make_unique<Protocol_Corvane2>();
        else if (driver == 1)
            protocol = std::make_unique<Protocol_Corvane3>();
        else if (driver == 2)
            protocol = std::make_unique<Protocol_GRBL_iLaser>();
        // The global keeps a bare pointer while the unique_ptr owns the driver. It is cleared
        // right after the click, before the checks, because a failing check leaves the function at
        // once and destroys the driver.
        SetCurrentProtocol(protocol.get());
        rig.Ui().sbWidth->setValue(1.25);
        rig.Ui().sbHeight->setValue(-2.5);
        rig.Ui().sbXShift->setValue(3.3);
        rig.Ui().sbYShift->setValue(-0.1);
        // Drops whatever the box changes may have sent, so the list compared later holds the
        // events of the save alone.
        rig.events.Clear();
        QTest::mouseClick(rig.Ui().pbSave, Qt::LeftButton);
        SetCurrentProtocol(nullptr);
        QList<double> stored;
        QVERIFY(rig.device.GetSettingFloatList(QLatin1StringView("backgroundAdjust"), stored));
        // The values pass through float on their way to the settings. 1.25 and -2.5 are exact
        // there, but 3.3 and -0.1 are not, so the expected numbers take the same detour.
        QCOMPARE(stored, (QList<double>{1.25, -2.5, double(3.3f), double(-0.1f)}));
        QCOMPARE(rig.events.types, QList<int>{1003});
        QCOMPARE(recorder.calls, calls);
    }

    void savingWithoutADeviceDoesNothing()
    {
        PanelRig rig;
        // The rig's device object lives on although it is no longer current, so the test can still
        // look into its settings and see that nothing was written.
        SetCurrentDevice(nullptr);
        rig.panel->on_pbSave_clicked();
        QVERIFY(rig.events.types.isEmpty());
        QVERIFY(!rig.device.settings.contains(QStringLiteral("backgroundAdjust")));
    }

    void withoutAlignmentTheWizardIsNamed()
    {
        PanelRig rig;
        rig.AddCamera(QStringLiteral("cam"), {{0, QSize(64, 48), QStringLiteral("MJPG"), 30.0f, true}});
        rig.Connect(QStringLiteral("cam"));
        // Remembered to show that the refused click did not use up a request id, which means no
        // photo was asked for.
        const int photoId = rig.cap->PhotoRequestId();
        rig.panel->on_pbUpdateOverlay_clicked();
        QCOMPARE(rig.Ui().lblStatus->text(),
                 QStringLiteral("Use the 'Camera Alignment Wizard' to compute the projection first"));
        QVERIFY(rig.Ui().twCameraOptions->isTabVisible(2));
        QCOMPARE(rig.cap->PhotoRequestId(), photoId);
        QVERIFY(!rig.panel->capturePending);
        QVERIFY(rig.window.startFrom.isEmpty());

        // A trace still captures, places the photo as it is and traces it.
        rig.panel->on_pbTrace_clicked();
        QVERIFY(rig.Ui().lblStatus->text().isEmpty());
        QVERIFY(!rig.Ui().twCameraOptions->isTabVisible(2));
        rig.Worker(QStringLiteral("cam"))->PushFrame();
        SettleEvents();
        QVERIFY(rig.window.capture);
        // At 143 dots per metre the photo covers about 447.6 x 335.7 mm. That fits the 600 x 400
        // bed, so it is neither warped nor cropped.
        QCOMPARE(rig.window.capture->GetSourceImage()->size(), QSize(64, 48));
        QCOMPARE(rig.window.traced, QList<BitmapShape*>{rig.window.capture.get()});
        // The request has to be used up by this photo, or the next ordinary one would be traced
        // too.
        QVERIFY(!rig.panel->traceRequested);
    }

    void anAlignmentThatSeesNothingPlacesNothing()
    {
        PanelRig rig;
        // A shift of 100000 pixels pushes the photo far off the bed, which at this width is under
        // 900 pixels wide. With nothing visible, no shape is created and the user gets the same
        // message as without an alignment.
        Align(rig, Shift(100000, 0));
        Place(rig, GreyPhoto(640, 480));
        QVERIFY(!rig.window.capture);
        QCOMPARE(rig.Ui().lblStatus->text(),
                 QStringLiteral("Use the 'Camera Alignment Wizard' to compute the projection first"));
    }

    void hiddenCaptureIsShownWhenPlaced()
    {
        PanelRig rig;
        Align(rig);
        rig.Ui().cbShowBackground->setChecked(false);
        QCOMPARE(rig.window.opacity, 0.0f);
        Place(rig, GreyPhoto(64, 48));
        // Placing ticks the box again, and the opacity returns to the faded 0.5, so a new photo
        // does not stay invisible.
        QVERIFY(rig.Ui().cbShowBackground->isChecked());
        QCOMPARE(rig.window.opacity, 0.5f);
    }

    void darkCanvasBordersTheWarp()
    {
        PanelRig rig;
        rig.prefs.prefs.DarkBackground = true;
        rig.prefs.prefs.ColorCameraView = false;
        GetAppGlobals().workspace.workAreaSize = Point2(1000, 1000);
        // Turned a little: the corners of the warp are border.
        const double c = std::cos(0.2), s = std::sin(0.2);
        // A turn of 0.2 radians plus 100 pixels to the right. The lower left corner lands at 100 -
        // 300 * sin 0.2, about 40, so the turned photo is not cut off at the left, and the corners
        // of its bounding box lie outside the photo.
        Align(rig, {c, s, 0, -s, c, 0, 100, 0, 1});
        QImage photo = GreyPhoto(400, 300);
        // Brighter than the usual 128, to stand clearly apart from the border grey of 72.
        photo.fill(200);
        Place(rig, photo);
        const QImage* placed = rig.window.capture->GetSourceImage();
        QVERIFY(placed);
        // With the colour view off the placed picture stays in 8-bit grey, so border and photo can
        // be compared as single grey levels.
        QCOMPARE(placed->format(), QImage::Format_Grayscale8);
        // A corner of the picture is border grey, its middle the photo.
        QCOMPARE(qGray(placed->pixel(0, 0)), 72);
        QCOMPARE(qGray(placed->pixel(placed->width() / 2, placed->height() / 2)), 200);
    }
};

QTEST_MAIN(TestOverlayCapture)
#include "tst_overlaycapture.moc"
