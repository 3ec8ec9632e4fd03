/*
 * Drives the CameraCap facade with a scripted camera whose worker records the calls it gets, so
 * that both what the facade reports and what reaches the device can be checked. Rig joins the
 * facade, a source, one camera and a clock set by hand; PreviewWidget is the place a preview draws
 * into. The usual path is to select the camera, let events settle, open a stream, push frames and
 * compare signals, widgets and recorded calls. The mode choice reads the current device and the
 * preferences, so tests set these before selecting.
 */
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/capture/CameraCap.h"
#include "support/TestSupport.h"
#include "support/camera/FileVisionDeviceSource.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace
{
// The facade with one source holding the camera "cam".
struct Rig
{
    // The source is filled before it is handed to the facade, which owns it from then on. The
    // camera's clock captures this, so a Rig must stay where it was built; tests that need to end
    // it early keep it in a unique_ptr.
    explicit Rig(FileVisionDeviceSource::Threading threading = FileVisionDeviceSource::GuiThread,
                 QList<FileVisionMode> modes = CommonModes())
    {
        source = new FileVisionDeviceSource(threading);
        cam = source->AddCamera(QStringLiteral("cam"), QStringLiteral("Cam"), std::move(modes));
        worker = FileVisionDeviceSource::WorkerOf(cam);
        cam->clock = [this] { return now; };
        cap.Sources().AddSource(source);
    }
    void SelectAndSettle()
    {
        // Selecting only begins the start of the camera. It reaches Running, and the facade its
        // capture mode, once the pending events have been handled.
        QVERIFY(cap.SelectCamera(QStringLiteral("cam")));
        SettleEvents();
        QCOMPARE(cam->state, VisionDevice::Running);
    }
    void FrameAt(qint64 t)
    {
        // The clock is set before the frame is pushed, because a stream with a rate limit compares
        // this time with that of its last frame. Settling afterwards delivers the frame before the
        // caller's checks.
        now = t;
        worker->PushFrame();
        SettleEvents();
    }

    CameraCap cap;
    FileVisionDeviceSource* source = nullptr; // owned by the facade
    VisionDevice* cam = nullptr;
    FileVisionWorker* worker = nullptr;
    // Streams opened with the clock untouched open at 1000, which is why the first frame in most
    // tests comes at 1001.
    qint64 now = 1000;
};

// A stacked widget whose page 1 holds a label deep inside it.
struct PreviewWidget
{
    // Page 0 is empty and current, so a switch to page 1 can be seen. The label sits in a frame
    // inside the page and is found only by a search that goes below direct children. Without a
    // label the member stays null.
    PreviewWidget(bool withLabel = true)
    {
        stack.addWidget(new QWidget);
        auto* page = new QWidget;
        auto* frame = new QFrame(page);
        if (withLabel)
        {
            label = new QLabel(frame);
            label->setGeometry(0, 0, 200, 100);
        }
        stack.addWidget(page);
        stack.setCurrentIndex(0);
    }
    QStackedWidget stack;
    QLabel* label = nullptr;
};

QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// 1280x720 at 60 and 1920x1080 at 30, 15 and 5.
QList<FileVisionMode> ThreeRates()
{
    // Only the rates of the chosen 1920x1080 size are offered by fpsChoices, so the 60 of the
    // smaller size must not turn up there.
    return {{0, QSize(1280, 720), QStringLiteral("MJPG"), 60.0f, false},
            {1, QSize(1920, 1080), QStringLiteral("MJPG"), 30.0f, false},
            {2, QSize(1920, 1080), QStringLiteral("MJPG"), 15.0f, false},
            {3, QSize(1920, 1080), QStringLiteral("MJPG"), 5.0f, false}};
}

// An invalid value leaves the key absent, which is a different case from a stored 0.
void SetPreferredFps(DeviceRecord& device, const QVariant& value)
{
    if (value.isValid())
        device.settings.insert(QStringLiteral("preferredCameraFPS"), QJsonValue::fromVariant(value));
}
} // namespace

// Most tests use a source on the GUI thread, where SettleEvents is enough to bring everything to
// rest. The last two streaming tests use a source with its own thread and therefore have to wait
// with the QTRY macros.
class TestCameraCap : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before each test, so no preference or device setting passes from one test to the
        // next.
        m_prefs = std::make_unique<AppPrefsScope>();
        m_device = std::make_unique<DeviceRecord>();
        SetCurrentDevice(m_device.get());
    }
    void cleanup()
    {
        // The current device is a plain pointer, so it is cleared before the record it points to
        // is destroyed.
        SetCurrentDevice(nullptr);
        m_device.reset();
        m_prefs.reset();
    }

    void unknownIdIsRememberedUntilTheCameraAppears()
    {
        CameraCap cap;
        auto* source = new FileVisionDeviceSource(FileVisionDeviceSource::GuiThread);
        cap.Sources().AddSource(source);
        MessageCapture log;
        // The selection fails but the id is kept, so CameraId already names a camera that is not
        // there yet.
        QVERIFY(!cap.SelectCamera(QStringLiteral("cam2")));
        QVERIFY(!cap.HasCamera());
        QCOMPARE(cap.CameraId(), QStringLiteral("cam2"));
        QVERIFY(log.DebugTexts().contains(QStringLiteral("camera \"cam2\" not available yet")));

        // Once the camera exists, the same call with the same id succeeds.
        source->AddCamera(QStringLiteral("cam2"), QStringLiteral("Second"), CommonModes());
        QVERIFY(cap.SelectCamera(QStringLiteral("cam2")));
        QVERIFY(cap.HasCamera());
        QCOMPARE(cap.CameraId(), QStringLiteral("cam2"));
        QVERIFY(log.DebugTexts().contains(QStringLiteral("camera \"cam2\" found")));
        QVERIFY(log.DebugTexts().contains(QStringLiteral("CAMERA: stream \"Second\"")));
        SettleEvents();
    }

    void selectionFallsBackToCase()
    {
        Rig rig;
        // No id equals "CAM" exactly, so the search without regard to case finds "cam". CameraId
        // then reports the camera's own spelling and not the one asked for.
        QVERIFY(rig.cap.SelectCamera(QStringLiteral("CAM")));
        QCOMPARE(rig.cap.Camera(), rig.cam);
        QCOMPARE(rig.cap.CameraId(), QStringLiteral("cam"));
        SettleEvents();
    }

    void captureSizeWaitsForTheModeChoice()
    {
        Rig rig;
        QSignalSpy ready(&rig.cap, &CameraCap::readyForCapture);
        int w = -1, h = -1;
        // CaptureSize has three answers. With no camera it is true with 400 x 300, with a camera
        // whose mode is not chosen yet it is false with 0 x 0, and after the start it is true with
        // the size of the mode.
        QVERIFY(rig.cap.CaptureSize(w, h));
        QCOMPARE(QSize(w, h), QSize(400, 300)); // before any camera
        QVERIFY(rig.cap.SelectCamera(QStringLiteral("cam")));
        QVERIFY(!rig.cap.CaptureSize(w, h));
        QCOMPARE(QSize(w, h), QSize(0, 0));
        QCOMPARE(ready.count(), 0);
        SettleEvents();
        QVERIFY(rig.cap.CaptureSize(w, h));
        QCOMPARE(QSize(w, h), QSize(1920, 1080));
        // The signal comes once, when the mode is known, and not at the selection.
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(0).toBool(), true);
        // Index 1 counts in the facade's own list, where 1280x720 comes first.
        QCOMPARE(rig.cap.ModeIndex(), 1);
    }

    void modeRateComesFromDeviceThenPreferences_data()
    {
        // A rate is looked for in the device setting, then in the preferences, and ends at 1 fps.
        // The device value counts if it is a number above 0 and a device is current. Of the
        // 1920x1080 modes, 1 runs at 30 fps and 2 at 5, and the nearer one is started: 25 takes
        // mode 1, 4 takes mode 2.
        QTest::addColumn<QVariant>("preferred"); // device setting; invalid: absent
        QTest::addColumn<float>("prefsModeFps");
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<float>("modeFps");
        QTest::addColumn<QString>("startMode"); // of the 1920x1080 mode for that rate
        QTest::newRow("nothing set: 1 fps") << QVariant() << 0.0f << true << 1.0f << "startMode 2";
        QTest::newRow("preferences 25") << QVariant() << 25.0f << true << 25.0f << "startMode 1";
        QTest::newRow("device preference wins") << QVariant(30.0) << 2.0f << true << 30.0f << "startMode 1";
        QTest::newRow("device preference 4") << QVariant(4.0) << 25.0f << true << 4.0f << "startMode 2";
        QTest::newRow("a text preference is no number")
            << QVariant(QStringLiteral("30")) << 0.0f << true << 1.0f << "startMode 2";
        QTest::newRow("device preference 0 falls through")
            << QVariant(0.0) << 25.0f << true << 25.0f << "startMode 1";
        QTest::newRow("no current device") << QVariant(30.0) << 3.0f << false << 3.0f << "startMode 2";
    }

    void modeRateComesFromDeviceThenPreferences()
    {
        QFETCH(QVariant, preferred);
        QFETCH(float, prefsModeFps);
        QFETCH(bool, withDevice);
        QFETCH(float, modeFps);
        QFETCH(QString, startMode);
        // All three sources of the rate are in place before the camera is selected, since the rate
        // is settled while it starts.
        SetPreferredFps(*m_device, preferred);
        m_prefs->prefs.CameraModeFps = prefsModeFps;
        if (!withDevice)
            SetCurrentDevice(nullptr);
        Rig rig;
        rig.SelectAndSettle();
        QCOMPARE(rig.cap.ModeFps(), modeFps);
        QCOMPARE(rig.cap.ModeIndex(), 1); // the frame size wins whatever the rate
        // The device mode is opened only when a stream needs it, so a photo is requested to make
        // the choice visible in the worker's calls.
        QVERIFY(rig.cap.TakePhoto(0));
        SettleEvents();
        QCOMPARE(rig.worker->Calls(), (QStringList{"start", startMode}));
    }

    void captureModeLogAndToolTip_data()
    {
        QTest::addColumn<double>("preferred");
        QTest::addColumn<QString>("toolTip");
        // The two rows show the nearest rate at work: 30 matches a mode exactly, while 1 has to
        // take the slowest one, at 5 fps.
        QTest::newRow("30 fps") << 30.0 << "1920x1080 MJPG 30fps";
        QTest::newRow("1 fps: the 5 fps mode") << 1.0 << "1920x1080 MJPG 5fps";
    }

    void captureModeLogAndToolTip()
    {
        QFETCH(double, preferred);
        QFETCH(QString, toolTip);
        SetPreferredFps(*m_device, preferred);
        Rig rig;
        // The capture begins before the selection, because the mode lines are logged while the
        // camera starts.
        MessageCapture log;
        rig.SelectAndSettle();
        // The log names the mode's highest rate, the tool tip the one in use.
        QVERIFY(log.DebugTexts().contains(QStringLiteral("CAMERA: capture mode 1920x1080 MJPG 30fps")));
        QVERIFY(log.DebugTexts().contains(QStringLiteral("CAMERA: modes 1280x720 MJPG, 1920x1080 MJPG")));
        PreviewWidget widget;
        const VisionStreamerPtr preview = rig.cap.Preview(&widget.stack, nullptr, Cancellable());
        QCOMPARE(widget.stack.toolTip(), toolTip);
        QVERIFY(log.DebugTexts().contains(QStringLiteral("CAMERA: preview stream started")));
        // Stopping the stream also takes its mode text off the widget.
        preview->Stop();
        QCOMPARE(widget.stack.toolTip(), QString());
    }

    void cameraWithoutModes()
    {
        // A camera with an empty mode list still starts and reports itself ready, but there is no
        // capture size, and a preview gets device mode -1.
        Rig rig(FileVisionDeviceSource::GuiThread, {});
        QSignalSpy ready(&rig.cap, &CameraCap::readyForCapture);
        MessageCapture log;
        rig.SelectAndSettle();
        QVERIFY(log.DebugTexts().contains(QStringLiteral("CAMERA: no available capture mode")));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(0).toBool(), true);
        int w = 0, h = 0;
        QVERIFY(!rig.cap.CaptureSize(w, h));
        PreviewWidget widget;
        const VisionStreamerPtr preview = rig.cap.Preview(&widget.stack, nullptr, Cancellable());
        QCOMPARE(widget.stack.toolTip(), QStringLiteral("Invalid Mode"));
        QCOMPARE(preview->deviceMode, -1);
        QSignalSpy photos(&rig.cap, &CameraCap::processCapturedImage);
        // The request is accepted although no frame can ever answer it. The worker's list at the
        // end holds just "start", so no mode was opened.
        QVERIFY(rig.cap.TakePhoto(0));
        rig.FrameAt(1001);
        QCOMPARE(photos.count(), 0);
        QCOMPARE(rig.worker->Calls(), QStringList{"start"});
    }

    void photoAfterSkippedFrames()
    {
        Rig rig;
        rig.SelectAndSettle();
        QSignalSpy photos(&rig.cap, &CameraCap::processCapturedImage);
        // Three frames are skipped, so frames 1 to 3 pass by and frame 4 becomes the photo. Six
        // are pushed to show that the later ones produce nothing more.
        QVERIFY(rig.cap.TakePhoto(3));
        SettleEvents();
        for (int i = 0; i < 6; ++i)
            rig.FrameAt(1001 + i);
        QCOMPARE(photos.count(), 1);
        // Request ids are counted up from 1 before use, so the first photo has id 2.
        QCOMPARE(photos.at(0).at(0).toInt(), 2);
        const QImage photo = photos.at(0).at(1).value<QImage>();
        QCOMPARE(photo.size(), QSize(1920, 1080));
        QCOMPARE(FileVisionFrameNumber(photo), 4);
        // The photo is a copy: the frame went back although the picture is kept.
        QVERIFY(rig.worker->Returned().contains(4));
        QCOMPARE(rig.worker->Outstanding(), 0);
        // The stream ends by itself after its one photo, and as the last user of mode 2 it closes
        // that mode.
        QCOMPARE(rig.worker->CallCount("stopMode 2"), 1);
    }

    void twoPhotosKeepTheirOwnIds()
    {
        Rig rig;
        rig.SelectAndSettle();
        QSignalSpy photos(&rig.cap, &CameraCap::processCapturedImage);
        // Both requests wait for the same next frame. Each has its own id, 2 and 3, and both
        // pictures carry frame number 1.
        QVERIFY(rig.cap.TakePhoto(0));
        QVERIFY(rig.cap.TakePhoto(0));
        SettleEvents();
        rig.FrameAt(1001);
        QCOMPARE(photos.count(), 2);
        QCOMPARE(photos.at(0).at(0).toInt(), 2);
        QCOMPARE(photos.at(1).at(0).toInt(), 3);
        QCOMPARE(FileVisionFrameNumber(photos.at(0).at(1).value<QImage>()), 1);
        QCOMPARE(FileVisionFrameNumber(photos.at(1).at(1).value<QImage>()), 1);
        // A request is answered once, so a further frame adds no photo.
        rig.FrameAt(1002);
        QCOMPARE(photos.count(), 2);
        QCOMPARE(rig.cap.PhotoRequestId(), 3);
    }

    void photoWithoutCamera()
    {
        CameraCap cap;
        QSignalSpy photos(&cap, &CameraCap::processCapturedImage);
        QVERIFY(!cap.TakePhoto(0));
        SettleEvents();
        QCOMPARE(photos.count(), 0);
        // A refused request uses up no id: the counter is still 1.
        QCOMPARE(cap.PhotoRequestId(), 1);
        bool called = false;
        // When Stream refuses, neither the frame callback nor the end callback runs, so a caller
        // has to act on the returned false.
        QVERIFY(!cap.Stream(
            0, 0, 0.0f, [&](VisionFrame) { called = true; }, [&] { called = true; }));
        QVERIFY(!called);
    }

    void settingsOnlyFromARunningCamera()
    {
        Rig rig;
        VisionCameraSettings controls;
        controls[QStringLiteral("zoom")] = {{QStringLiteral("has_value"), true},
                                            {QStringLiteral("value"), 2.0}};
        rig.worker->SetControls(controls);
        QSignalSpy updates(&rig.cap, &CameraCap::settingsUpdate);
        QVERIFY(rig.cap.SelectCamera(QStringLiteral("cam")));
        // A request made while the camera is starting is dropped and not kept for later, since the
        // worker has still seen none after the events settled.
        rig.cap.RequestSettings(); // still starting
        SettleEvents();
        QCOMPARE(rig.worker->CallCount("requestSettings"), 0);
        QCOMPARE(updates.count(), 0);

        rig.cap.RequestSettings();
        SettleEvents();
        QCOMPARE(rig.worker->CallCount("requestSettings"), 1);
        QCOMPARE(updates.count(), 1);
        // The update names the camera it belongs to, followed by the settings as the worker
        // reported them.
        QCOMPARE(updates.at(0).at(0).toString(), QStringLiteral("cam"));
        QCOMPARE(updates.at(0).at(1).value<VisionCameraSettings>(), controls);

        VisionCameraSettings change;
        change[QStringLiteral("zoom")] = {{QStringLiteral("value"), 3.0}};
        // A change meant for an id other than the selected one never reaches the worker, so a late
        // change from a dialog for another camera does no harm to this one.
        rig.cap.UpdateSettings(QStringLiteral("other"), change);
        SettleEvents();
        QCOMPARE(rig.worker->CallCount("updateSettings"), 0);
        rig.cap.UpdateSettings(QStringLiteral("cam"), change);
        SettleEvents();
        QCOMPARE(rig.worker->LastUpdate(), change);
    }

    void fpsChoices_data()
    {
        // The list is a dash, then the rates of the chosen size in rising order, with the
        // preferred rate put in its place if no mode is close to it. So 10 gets its own entry
        // between 5 and 15, while 15.05 and 29.97 select the existing 15 and 30. A value as small
        // as 0.05 counts as no preference and selects the dash.
        QTest::addColumn<QVariant>("preferred");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("current");
        const QString dash = QStringLiteral("-");
        QTest::newRow("10 is added and chosen")
            << QVariant(10.0) << QStringList{dash, "5 fps", "10 fps", "15 fps", "30 fps"} << "10 fps";
        QTest::newRow("15.05 is 15") << QVariant(15.05) << QStringList{dash, "5 fps", "15 fps", "30 fps"}
                                     << "15 fps";
        QTest::newRow("29.97 is 30") << QVariant(29.97) << QStringList{dash, "5 fps", "15 fps", "30 fps"}
                                     << "30 fps";
        QTest::newRow("no preference")
            << QVariant() << QStringList{dash, "5 fps", "15 fps", "30 fps"} << dash;
        QTest::newRow("0.05 is no preference")
            << QVariant(0.05) << QStringList{dash, "5 fps", "15 fps", "30 fps"} << dash;
        QTest::newRow("two digits") << QVariant(7.4)
                                    << QStringList{dash, "5 fps", "7.4 fps", "15 fps", "30 fps"} << "7.4 fps";
        QTest::newRow("three digits from 100")
            << QVariant(144.0) << QStringList{dash, "5 fps", "15 fps", "30 fps", "144 fps"} << "144 fps";
    }

    void fpsChoices()
    {
        QFETCH(QVariant, preferred);
        QFETCH(QStringList, items);
        QFETCH(QString, current);
        SetPreferredFps(*m_device, preferred);
        Rig rig(FileVisionDeviceSource::GuiThread, ThreeRates());
        rig.SelectAndSettle();
        QComboBox box;
        // An entry left from earlier use, which filling has to remove.
        box.addItem(QStringLiteral("old"));
        // The spy is made after the first item, since adding an item to an empty box changes the
        // index itself. Filling must emit nothing, or a slot on the box would take it for a choice
        // by the user.
        QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
        rig.cap.FillFpsChoices(&box);
        QCOMPARE(Items(box), items);
        QCOMPARE(box.currentText(), current);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!box.signalsBlocked());
        // The dash carries no data, which tells it apart from a real rate. The other entries carry
        // their rate as a float, so the value need not be read back from the text.
        QVERIFY(!box.itemData(0).isValid());
        for (int i = 1; i < box.count(); ++i)
            QCOMPARE(box.itemData(i).typeId(), QMetaType::Float);
        QCOMPARE(box.itemData(1).toFloat(), 5.0f);
    }

    void fpsChoicesNeedCameraAndDevice()
    {
        QComboBox box;
        CameraCap none;
        // With no camera there are no rates to list, and only the dash is left.
        none.FillFpsChoices(&box);
        QCOMPARE(Items(box), QStringList{"-"});

        Rig rig(FileVisionDeviceSource::GuiThread, ThreeRates());
        rig.SelectAndSettle();
        // The camera is running and has three rates, yet without a current device to hold the
        // preference only the dash is offered.
        SetCurrentDevice(nullptr);
        box.blockSignals(true); // a blocked box stays blocked
        rig.cap.FillFpsChoices(&box);
        QCOMPARE(Items(box), QStringList{"-"});
        QVERIFY(box.signalsBlocked());
    }

    void preferredFpsChoice_data()
    {
        // This list needs no camera: it holds the dash and, if a preference above 0 is set, that
        // one rate. The text is rounded, so 29.97 reads "30 fps".
        QTest::addColumn<QVariant>("preferred");
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("current");
        QTest::newRow("24") << QVariant(24.0) << true << QStringList{"-", "24 fps"} << 1;
        QTest::newRow("29.97") << QVariant(29.97) << true << QStringList{"-", "30 fps"} << 1;
        QTest::newRow("0") << QVariant(0.0) << true << QStringList{"-"} << 0;
        QTest::newRow("absent") << QVariant() << true << QStringList{"-"} << 0;
        QTest::newRow("no device") << QVariant(24.0) << false << QStringList{"-"} << 0;
    }

    void preferredFpsChoice()
    {
        QFETCH(QVariant, preferred);
        QFETCH(bool, withDevice);
        QFETCH(QStringList, items);
        QFETCH(int, current);
        // The preference is stored first and the device taken away afterwards, so the "no device"
        // row has a value that must be ignored.
        SetPreferredFps(*m_device, preferred);
        if (!withDevice)
            SetCurrentDevice(nullptr);
        CameraCap cap;
        QComboBox box;
        QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
        cap.FillPreferredFpsChoice(&box);
        QCOMPARE(Items(box), items);
        QCOMPARE(box.currentIndex(), current);
        QCOMPARE(changed.count(), 0);
    }

    void closeCameraWithoutCamera()
    {
        CameraCap cap;
        QSignalSpy ready(&cap, &CameraCap::readyForCapture);
        // Closing with nothing open counts as success and still sends the signal, with false.
        QVERIFY(cap.CloseCamera());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(0).toBool(), false);
    }

    void closeCameraEndsTheFacadesStreams()
    {
        Rig rig;
        rig.SelectAndSettle();
        PreviewWidget widget;
        Cancellable cancel;
        QVERIFY(rig.cap.StartPreview(&widget.stack, cancel));
        // A photo that waits for five frames, none of which is pushed, keeps a second stream open
        // next to the preview.
        QVERIFY(rig.cap.TakePhoto(5));
        SettleEvents();
        // The device keeps its streams by mode number. Preview and photo share mode 2, so there is
        // one entry with two streams in it.
        QCOMPARE(rig.cam->streams.size(), size_t(1));
        QCOMPARE(rig.cam->streams.at(2).size(), size_t(2));
        QSignalSpy ready(&rig.cap, &CameraCap::readyForCapture);
        QVERIFY(rig.cap.CloseCamera());
        QCOMPARE(ready.count(), 1);
        QVERIFY(!rig.cap.HasCamera());
        QCOMPARE(rig.cap.CameraId(), QString());
        // The streams are gone as soon as CloseCamera returns, while the worker hears of it only
        // when events are handled. The shared mode is stopped once and not once per stream.
        QVERIFY(rig.cam->streams.empty());
        SettleEvents();
        QCOMPARE(rig.worker->CallCount("stopMode 2"), 1);
        // The device itself stays started.
        QCOMPARE(rig.cam->state, VisionDevice::Running);
        QCOMPARE(rig.worker->CallCount("stop"), 0);
    }

    void stopCameraKeepsItSelected()
    {
        Rig rig;
        rig.SelectAndSettle();
        PreviewWidget widget;
        Cancellable cancel;
        QVERIFY(rig.cap.StartPreview(&widget.stack, cancel));
        int stopped = 0;
        // Unlike CloseCamera, this stops the device and keeps the selection. The streams end at
        // once; the callback runs after the device has stopped, so its count is checked only after
        // settling.
        rig.cap.StopCamera([&] { ++stopped; });
        QVERIFY(rig.cam->streams.empty());
        SettleEvents();
        QCOMPARE(stopped, 1);
        QVERIFY(rig.cap.HasCamera());
        QCOMPARE(rig.cam->state, VisionDevice::Idle);
        QCOMPARE(rig.worker->CallCount("stop"), 1);

        CameraCap none;
        int direct = 0;
        // With no camera there is nothing to wait for, and the callback runs before the call
        // returns.
        none.StopCamera([&] { ++direct; });
        QCOMPARE(direct, 1);
    }

    void previewShowsScaledFramesOnPageOne()
    {
        // Without this the rate would be 1 fps and the tool tip would name the 5 fps mode.
        SetPreferredFps(*m_device, 30.0);
        Rig rig;
        rig.SelectAndSettle();
        PreviewWidget widget;
        Cancellable cancel;
        QVERIFY(rig.cap.StartPreview(&widget.stack, cancel));
        QCOMPARE(widget.stack.toolTip(), QStringLiteral("1920x1080 MJPG 30fps"));
        SettleEvents();
        rig.FrameAt(1001);
        QTRY_VERIFY(!widget.label->pixmap().isNull());
        QCOMPARE(widget.stack.currentIndex(), 1);
        // 1920 x 1080 into 200 x 100, aspect kept.
        QCOMPARE(widget.label->pixmap().size(), QSize(177, 100));
        QCOMPARE(FileVisionFrameNumber(widget.label->pixmap().toImage()), 1);
        QVERIFY(!widget.label->hasScaledContents());
        // The small minimum size lets the layout shrink the label again, which a label showing a
        // picture would otherwise resist.
        QCOMPARE(widget.label->minimumSize(), QSize(1, 1));
        // 2.5 frames a second: one 400 ms later is not due yet.
        rig.FrameAt(1401);
        // 1402 is 401 ms after the frame shown at 1001, so frame 3 is due. Frame 2 was passed over
        // without being converted, which makes two conversions for three frames.
        rig.FrameAt(1402);
        QTRY_COMPARE(FileVisionFrameNumber(widget.label->pixmap().toImage()), 3);
        QCOMPARE(rig.worker->Conversions(), 2);

        // Ending the preview clears the text and the picture at once. The frames still held go
        // back a little later, hence the wait.
        rig.cap.StopPreview();
        QCOMPARE(widget.stack.toolTip(), QString());
        QVERIFY(widget.label->pixmap().isNull());
        QTRY_COMPARE(rig.worker->Outstanding(), 0);
    }

    void previewLabelIsFoundAmongDescendants()
    {
        QCOMPARE(CameraCap::PreviewLabel(nullptr), nullptr);
        PreviewWidget with;
        // Finding the label also brings page 1 to the front, as the next check shows, so the call
        // is more than a lookup.
        QCOMPARE(CameraCap::PreviewLabel(&with.stack), with.label);
        QCOMPARE(with.stack.currentIndex(), 1);
        PreviewWidget without(false);
        QCOMPARE(CameraCap::PreviewLabel(&without.stack), nullptr);
    }

    void previewDropsFramesItCannotShow_data()
    {
        // Each row is one reason for not showing a frame. In all three the frame must go straight
        // back to the worker without being converted.
        QTest::addColumn<int>("obstacle");
        QTest::newRow("no label on page 1") << 0;
        QTest::newRow("queue busy") << 1;
        QTest::newRow("cancelled") << 2;
    }

    void previewDropsFramesItCannotShow()
    {
        QFETCH(int, obstacle);
        Rig rig;
        rig.SelectAndSettle();
        PreviewWidget widget(obstacle != 0);
        TaskQueue queue;
        QSemaphore release;
        // The task blocks until the semaphore is released, which keeps the queue busy while the
        // frame arrives.
        if (obstacle == 1)
            queue.Queue(
                [&]() -> void*
                {
                    release.acquire();
                    return nullptr;
                },
                [](void*, bool, TaskElapsed) {});
        Cancellable cancel;
        const VisionStreamerPtr preview = rig.cap.Preview(&widget.stack, &queue, cancel);
        // Cancelled after the preview was opened, so the stream exists and has to notice the token
        // when the frame comes.
        if (obstacle == 2)
            cancel.Cancel();
        rig.FrameAt(1001);
        QCOMPARE(rig.worker->Conversions(), 0);
        QCOMPARE(rig.worker->Returned(), (QList<int>{1}));
        // Lets the blocked task finish; for the other two rows no task waits on it.
        release.release();
        QTRY_VERIFY(queue.IsIdle());
        if (obstacle == 1)
        {
            // Free again: the next due frame is shown.
            rig.FrameAt(1500);
            QTRY_VERIFY(!widget.label->pixmap().isNull());
            QCOMPARE(FileVisionFrameNumber(widget.label->pixmap().toImage()), 2);
        }
        preview->Stop();
    }

    void startPreviewWaitsForTheCamera()
    {
        Rig rig;
        PreviewWidget widget;
        int done = 0;
        VisionStreamerPtr got;
        CameraCap none;
        // With no camera selected the request is not kept and its callback is never called. The
        // other overload reports the same case by returning false.
        none.StartPreview(&widget.stack, nullptr, Cancellable(), [&](VisionStreamerPtr) { ++done; });
        QCOMPARE(done, 0);
        Cancellable noneCancel;
        QVERIFY(!none.StartPreview(&widget.stack, noneCancel));

        QVERIFY(rig.cap.SelectCamera(QStringLiteral("cam")));
        TaskQueue queue;
        // The camera is still starting, so this request waits and its callback comes once the
        // camera runs.
        rig.cap.StartPreview(&widget.stack, &queue, Cancellable(),
                             [&](VisionStreamerPtr s)
                             {
                                 ++done;
                                 got = s;
                             });
        Cancellable late;
        rig.cap.StartPreview(&widget.stack, &queue, late, [&](VisionStreamerPtr) { ++done; });
        // Cancelled while it waits. Its callback is left out, so done ends at 1 and not 2.
        late.Cancel();
        QCOMPARE(done, 0);
        SettleEvents();
        QCOMPARE(done, 1);
        QVERIFY(got);
        QCOMPARE(got->deviceMode, 2); // 1920x1080 at 5, closest to 1 fps
        got->Stop();
    }

    void cancelledFacadePreviewIsNotOpened()
    {
        Rig rig;
        PreviewWidget widget;
        QVERIFY(rig.cap.SelectCamera(QStringLiteral("cam")));
        Cancellable cancel;
        // True means here that the request was accepted, not that a stream is open.
        QVERIFY(rig.cap.StartPreview(&widget.stack, cancel));
        // The token is cancelled before the start has been handled, so the waiting request finds
        // it cancelled, logs that and opens nothing.
        cancel.Cancel();
        MessageCapture log;
        SettleEvents();
        QVERIFY(log.DebugTexts().contains(
            QStringLiteral("CAMERA: preview stream took too long, camera changed.")));
        QVERIFY(rig.cam->streams.empty());
    }

    void startOfADeselectedCameraIsIgnored()
    {
        Rig rig;
        VisionDevice* small =
            rig.source->AddCamera(QStringLiteral("small"), QStringLiteral("Small"),
                                  {{0, QSize(640, 480), QStringLiteral("YUYV"), 30.0f, false}});
        QVERIFY(rig.cap.SelectCamera(QStringLiteral("small")));
        SettleEvents();
        QVERIFY(rig.cap.SelectCamera(QStringLiteral("cam")));   // starting
        QVERIFY(rig.cap.SelectCamera(QStringLiteral("small"))); // running: chosen at once
        // Made after the last selection, so any signal counted here would come from the late start
        // of "cam". That camera does reach Running, but the size and the selection must stay with
        // "small".
        QSignalSpy ready(&rig.cap, &CameraCap::readyForCapture);
        SettleEvents();
        QCOMPARE(rig.cam->state, VisionDevice::Running);
        int w = 0, h = 0;
        QVERIFY(rig.cap.CaptureSize(w, h));
        QCOMPARE(QSize(w, h), QSize(640, 480));
        QCOMPARE(rig.cap.Camera(), small);
        QCOMPARE(ready.count(), 0);
    }

    void listCamerasTakesThePresentOnes()
    {
        Rig rig;
        rig.source->AddCamera(QStringLiteral("gone"), QStringLiteral("Gone"), CommonModes());
        // The camera stays in its source's list but is reported as not present, so ListCameras
        // passes over it.
        FileVisionDeviceSource::WorkerOf(rig.source->devices.last())->SetAvailable(false);
        auto* second = new FileVisionDeviceSource(FileVisionDeviceSource::GuiThread);
        second->AddCamera(QStringLiteral("net"), QStringLiteral("Net"), CommonModes());
        rig.cap.Sources().AddSource(second);
        // Counts "cam" and "net". The choices are pairs of name and id in the order in which the
        // sources were added.
        QCOMPARE(rig.cap.ListCameras(), 2);
        const QList<QPair<QString, QString>> expected{{"Cam", "cam"}, {"Net", "net"}};
        QCOMPARE(rig.cap.CameraChoices(), expected);
    }

    void applicationEvent1022IsSwallowed()
    {
        struct Counting : CameraCap
        {
            // QObject hands events of user types to customEvent. Type 1022 must be taken before it
            // gets that far, while 1023 has to arrive as usual.
            void customEvent(QEvent* e) override { seen.append(int(e->type())); }
            QList<int> seen;
        } cap;
        QEvent swallowed(QEvent::Type(1022));
        QVERIFY(QCoreApplication::sendEvent(&cap, &swallowed));
        QEvent other(QEvent::Type(1023));
        QCoreApplication::sendEvent(&cap, &other);
        QCOMPARE(cap.seen, QList<int>{1023});
    }

    void oneFacadeForTheProcess()
    {
        CameraCap* cap = GetCameraCap();
        QVERIFY(cap);
        // Repeated calls give the same object, so everything that uses it shares one camera
        // selection.
        QCOMPARE(GetCameraCap(), cap);
    }

    void sourcesCanBeReplacedWhileInUse()
    {
        auto rig = std::make_unique<Rig>(FileVisionDeviceSource::OwnThread);
        CameraCap& cap = rig->cap;
        QVERIFY(cap.SelectCamera(QStringLiteral("cam")));
        QSignalSpy ready(&cap, &CameraCap::readyForCapture);
        // The source works on its own thread, so the ready signal is awaited instead of settling
        // events once.
        QTRY_COMPARE(ready.count(), 1);
        PreviewWidget widget;
        Cancellable cancel;
        QVERIFY(cap.StartPreview(&widget.stack, cancel));
        VisionFrame held;
        // Keeps a frame outside the facade. Together with the preview and the waiting photo, three
        // kinds of use are open when the sources are released.
        const VisionStreamerPtr grab = cap.Stream(
            0, 1, 0.0f, [&](VisionFrame f) { held = f; }, nullptr);
        QVERIFY(cap.TakePhoto(1000)); // still waiting when the sources go
        // Moves the clock well past the opening time, so the preview treats the pushed frame as
        // due.
        rig->now = 5000;
        rig->worker->PushFrame();
        QTRY_VERIFY(!held.IsNull());
        QTRY_VERIFY(!widget.label->pixmap().isNull());

        // A QPointer turns null when its object is deleted, so the check after ReleaseSources
        // shows that the source is already gone when the call returns. From then on the test uses
        // the fresh source and not the rig's pointers.
        const QPointer<VisionDeviceSource> old = rig->source;
        ready.clear();
        cap.ReleaseSources();
        QVERIFY(old.isNull());
        QVERIFY(!cap.HasCamera());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(0).toBool(), false);
        QVERIFY(cap.Sources().sources.isEmpty());

        // A new source with a camera of the same id.
        auto* fresh = new FileVisionDeviceSource(FileVisionDeviceSource::OwnThread);
        fresh->AddCamera(QStringLiteral("cam"), QStringLiteral("Cam"), CommonModes());
        cap.Sources().AddSource(fresh);
        QVERIFY(cap.SelectCamera(QStringLiteral("cam")));
        // The first of the two signals is the false from ReleaseSources, the second comes from the
        // new camera's start.
        QTRY_COMPARE(ready.count(), 2);
        QSignalSpy photos(&cap, &CameraCap::processCapturedImage);
        QVERIFY(cap.TakePhoto(0));
        // The new camera has a frame count and worker of its own, and a photo through it shows
        // that the facade works again. The old request for 1000 skipped frames must not answer.
        FileVisionDeviceSource::WorkerOf(fresh->devices.first())->PushFrame();
        QTRY_COMPARE(photos.count(), 1);

        // The frame held across the change still reads, and letting it go
        // returns it nowhere.
        QCOMPARE(FileVisionFrameNumber(held.Image()), 1);
        MessageCapture log;
        // Lets go of the last frame of the deleted source; any message logged while doing so fails
        // the test.
        held = VisionFrame();
        SettleEvents();
        QVERIFY(log.Texts().isEmpty());
        rig.reset();
    }

    void facadeEndsWithWorkInFlight()
    {
        auto rig = std::make_unique<Rig>(FileVisionDeviceSource::OwnThread);
        // The worker now produces frames by itself, so they keep arriving while the facade is
        // taken down.
        rig->worker->SetFrameInterval(1);
        rig->now = 5000;
        QVERIFY(rig->cap.SelectCamera(QStringLiteral("cam")));
        QTRY_COMPARE(rig->cam->state, VisionDevice::Running);
        PreviewWidget widget;
        Cancellable cancel;
        rig->now = 4000; // the preview opens "earlier", so frames are due
        QVERIFY(rig->cap.StartPreview(&widget.stack, cancel));
        rig->now = 5000;
        // The long skip is there to have a photo request open alongside the preview.
        QVERIFY(rig->cap.TakePhoto(50));
        // Waits until frames have been made and one has been shown, so that the teardown meets a
        // pipeline in use.
        QTRY_VERIFY(rig->worker->FramesMade() > 3);
        QTRY_VERIFY(!widget.label->pixmap().isNull());
        rig.reset(); // queue, handles and sources go with frames still moving
        // Ending the sources ended the preview, which cleared its label.
        QVERIFY(widget.label->pixmap().isNull());
        QCOMPARE(widget.stack.toolTip(), QString());
    }

private:
    // Rebuilt by init and released by cleanup for each test. Tests change the preferences and the
    // device's settings through these two.
    std::unique_ptr<AppPrefsScope> m_prefs;
    std::unique_ptr<DeviceRecord> m_device;
};

QTEST_MAIN(TestCameraCap)
#include "tst_cameracap.moc"
