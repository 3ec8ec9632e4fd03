// The camera panel offscreen: choosing cameras, the preview's run
// conditions, the frame-rate box, the calibration tip and the context menu.

#include "laser/makers/Protocol_Corvane.h"
#include "laser/makers/Protocol_GRBL_iLaser.h"
#include "support/camera/PanelRig.h"
#include "widgets/QDynamicComboBox.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

namespace
{
// Reads the id stored with each entry and gives "-" for one that carries no camera, such as the
// None entry at index 0. Tests can so compare the order of the list without its display texts.
QStringList BoxIds(const QComboBox* box)
{
    QStringList ids;
    for (int i = 0; i < box->count(); ++i)
    {
        const QVariant data = box->itemData(i);
        ids << (data.canConvert<KWCamInfo>() ? data.value<KWCamInfo>().id : QStringLiteral("-"));
    }
    return ids;
}

QStringList BoxTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Moves the named devices to the front in the given order and appends the rest in their old order,
// so no device pointer is lost. Devices A, B, C, D with ids B, A, C become B, A, C, D. Unknown ids
// are skipped; an id must not appear twice, or its device would be listed twice. The box sees the
// new order only at its next refill.
void Reorder(FileVisionDeviceSource* source, const QStringList& ids)
{
    QList<VisionDevice*> ordered;
    for (const QString& id : ids)
        for (VisionDevice* d : source->devices)
            if (d->id == id)
                ordered.append(d);
    for (VisionDevice* d : source->devices)
        if (!ordered.contains(d))
            ordered.append(d);
    source->devices = ordered;
}

// Matches by prefix because the recorded text goes on after the name. The trailing blank belongs
// to the match, and plain "start" calls, which are for the camera itself, are not counted.
int ModeStarts(const FileVisionWorker* worker)
{
    int n = 0;
    for (const QString& call : worker->Calls())
        n += call.startsWith(QStringLiteral("startMode ")) ? 1 : 0;
    return n;
}

int ModeStops(const FileVisionWorker* worker)
{
    int n = 0;
    for (const QString& call : worker->Calls())
        n += call.startsWith(QStringLiteral("stopMode ")) ? 1 : 0;
    return n;
}

// Looks at the device rather than the panel's own flag: the capture must hold this very camera and
// the camera must have a stream open. Without a camera the answer is false.
bool PreviewStreams(const PanelRig& rig, const QString& id)
{
    const VisionDevice* device = rig.cap->Camera();
    return device && device->id == id && !device->streams.empty();
}
} // namespace

// Each test builds its own PanelRig, so cameras, device settings and recorded calls do not carry
// over from one test or data row to the next.
class TestCameraControlWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterVisionMetaTypes(); }

    void formHasItsObjectsAndTexts()
    {
        PanelRig rig;
        CameraControlWidget& panel = *rig.panel;
        QCOMPARE(panel.objectName(), QStringLiteral("CameraControlWidget"));
        QCOMPARE(panel.windowTitle(), QStringLiteral("Camera Control"));
        QCOMPARE(panel.contextMenuPolicy(), Qt::CustomContextMenu);
        QVERIFY(panel.findChild<QDynamicComboBox*>(QStringLiteral("cbCamera")));
        QTabWidget* tabs = panel.findChild<QTabWidget*>(QStringLiteral("twCameraOptions"));
        QVERIFY(tabs);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Capture"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Adjust"));
        QCOMPARE(tabs->tabText(2), QString(QChar(0x26A0)));
        // The status tab is hidden while there is nothing to say.
        QVERIFY(!tabs->isTabVisible(2));
        QVERIFY(rig.Ui().pbSave->isEnabled());
        QVERIFY(!rig.Ui().pbTrace->isEnabled());
        QVERIFY(!rig.Ui().pbUpdateOverlay->isEnabled());
        // Comparing the whole list shows that the panel reported its capture state exactly once
        // while being built, and as off.
        QCOMPARE(rig.window.captureEnabled, QList<bool>{false});
        QCOMPARE(panel.lastRequestId, 2147483647);
        QCOMPARE(panel.settingsPollTimer.interval(), 500);
        QVERIFY(panel.settingsPollTimer.isActive());
        // The built-in lens is there but not counted as a calibration.
        QVERIFY(!panel.calibration.isCalibrated);
        // The matrix is filled although the flag above is false, so a filled matrix says nothing
        // about whether the user has calibrated.
        QCOMPARE(panel.calibration.cameraMatrix.at<double>(0, 0), 1483.8502589088248);
        // Five coefficients fit OpenCV's standard lens model; its fisheye model takes four.
        QCOMPARE(panel.calibration.distortionMatrix.rows, 5);
    }

    // The indexes count the None entry, so 2 in A, B, C means B. If B is gone and the list is now
    // A, C, D, index 2 stays and means C. If C at index 3 is gone and only A is left, the box has
    // just two entries, index 3 no longer exists, and the selection becomes -1.
    void refillingTheCameraList_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("expected");
        QTest::newRow("the current camera moved")
            << QStringList{"A", "B", "C"} << 2 << QStringList{"B", "A", "C"} << 1;
        QTest::newRow("the current camera stays in place")
            << QStringList{"A", "B"} << 2 << QStringList{"A", "B"} << 2;
        QTest::newRow("gone: the item at its place")
            << QStringList{"A", "B", "C"} << 2 << QStringList{"A", "C", "D"} << 2;
        QTest::newRow("gone and the list shorter")
            << QStringList{"A", "B", "C"} << 3 << QStringList{"A"} << -1;
        QTest::newRow("None stays None") << QStringList{"A", "B"} << 0 << QStringList{"B", "A"} << 0;
    }
    void refillingTheCameraList()
    {
        QFETCH(QStringList, before);
        QFETCH(int, current);
        QFETCH(QStringList, after);
        QFETCH(int, expected);
        PanelRig rig;
        // Every camera of both lists is added up front, and availability then decides which ones
        // the box offers. This way cameras come and go without devices being created or destroyed.
        QStringList all = before + after;
        all.removeDuplicates();
        for (const QString& id : all)
            FileVisionDeviceSource::WorkerOf(rig.AddCamera(id))->SetAvailable(before.contains(id));
        Reorder(rig.source, before);
        QDynamicComboBox* box = rig.Ui().cbCamera;
        rig.panel->on_cbCamera_popupShown();
        QCOMPARE(BoxIds(box), QStringList{"-"} + before);
        {
            // Choosing an entry normally connects its camera. With the signals blocked only the
            // index moves, which keeps the test to the refill.
            const QSignalBlocker blocker(box);
            box->setCurrentIndex(current);
        }
        for (VisionDevice* d : rig.source->devices)
            FileVisionDeviceSource::WorkerOf(d)->SetAvailable(after.contains(d->id));
        Reorder(rig.source, after);
        // The spy is set up after the index was placed, so it sees only what the refill causes.
        QSignalSpy changed(box, &QComboBox::currentIndexChanged);
        // Opening the list refills it first.
        box->showPopup();
        box->hidePopup();
        QCOMPARE(BoxIds(box), QStringList{"-"} + after);
        QCOMPARE(box->currentIndex(), expected);
        // The refill must stay silent even where the index now means another camera or is -1. A
        // signal here would connect or drop a camera merely because the user opened the list.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!rig.cap->HasCamera());
    }

    // With no camera left there are no camera modes to offer, but a rate the user has stored stays
    // listed, so it is not lost from view.
    void choosingNoneForgetsTheCamera_data()
    {
        QTest::addColumn<QVariant>("preferred");
        QTest::addColumn<QStringList>("rates");
        QTest::newRow("no preferred rate") << QVariant() << QStringList{"-"};
        QTest::newRow("a preferred rate") << QVariant(5.0) << QStringList{"-", "5 fps"};
    }
    void choosingNoneForgetsTheCamera()
    {
        QFETCH(QVariant, preferred);
        QFETCH(QStringList, rates);
        PanelRig rig;
        rig.AddCamera(QStringLiteral("cam"));
        // The rate must be in the device's settings before the camera is connected. An invalid
        // variant stands for no stored rate, in which case the key is not written at all.
        if (preferred.isValid())
            rig.device.SetSettingFloat(QLatin1StringView("preferredCameraFPS"), preferred.toFloat());
        rig.Connect(QStringLiteral("cam"));
        QVERIFY(rig.cap->HasCamera());
        QCOMPARE(rig.device.lastCamera, QStringLiteral("cam"));
        QCOMPARE(rig.device.lastCameraName, QStringLiteral("Camera cam"));
        QCOMPARE(rig.panel->CurrentCameraId(), QStringLiteral("cam"));
        QVERIFY(rig.Ui().pbUpdateOverlay->isEnabled());
        QCOMPARE(rig.window.captureEnabled.last(), true);

        // Index 0 is the None entry. The signals are not blocked here, so this acts like the
        // user's choice.
        rig.Ui().cbCamera->setCurrentIndex(0);
        QVERIFY(!rig.cap->HasCamera());
        // Both the id and the name must be emptied; they are stored separately.
        QVERIFY(rig.device.lastCamera.isEmpty());
        QVERIFY(rig.device.lastCameraName.isEmpty());
        QCOMPARE(BoxTexts(rig.Ui().cbCameraFPS), rates);
        QVERIFY(rig.panel->CurrentCameraId().isEmpty());
        QVERIFY(!rig.Ui().pbUpdateOverlay->isEnabled());
        QCOMPARE(rig.window.captureEnabled.last(), false);
    }

    // Choosing the connected camera again reloads the device's calibration settings but leaves the
    // stream alone, so the worker's call counts must not move.
    void theSameIdDoesNotReconnect()
    {
        PanelRig rig;
        rig.AddCamera(QStringLiteral("cam"));
        rig.Connect(QStringLiteral("cam"));
        FileVisionWorker* worker = rig.Worker(QStringLiteral("cam"));
        QCOMPARE(worker->CallCount(QStringLiteral("start")), 1);
        // A stray point and a changed scale act as markers: the point must vanish and the scale of
        // 2 must arrive, which only a reload can bring about.
        rig.panel->calibration.imagePoints.push_back({cv::Point2f(1, 2)});
        rig.device.SetSettingFloat(QLatin1StringView("mapScale"), 2.0f);
        rig.panel->SelectCameraById(QStringLiteral("cam"));
        // Calls to the worker may still be queued, so the counts are meaningful only after the
        // events have run.
        SettleEvents();
        QCOMPARE(worker->CallCount(QStringLiteral("start")), 1);
        QCOMPARE(worker->CallCount(QStringLiteral("stop")), 0);
        QVERIFY(rig.panel->calibration.imagePoints.empty());
        QCOMPARE(rig.panel->calibration.mapScale, 2.0f);
        QVERIFY(rig.cap->HasCamera());
    }

    void aCameraPluggedInLaterIsTakenUp()
    {
        PanelRig rig;
        rig.panel->SelectCameraById(QStringLiteral("later"));
        QCOMPARE(rig.Ui().cbCamera->currentIndex(), 0);
        QVERIFY(!rig.cap->HasCamera());
        // The box falls back to None, yet the panel remembers the id it was asked for. That memory
        // is what lets it connect once the camera turns up.
        QCOMPARE(rig.panel->wantedCameraId, QStringLiteral("later"));
        rig.AddCamera(QStringLiteral("later"));
        // Adding the camera alone is not enough for this test; publishing the list is what tells
        // the panel to look again.
        rig.source->Publish();
        QTRY_VERIFY(rig.cap->HasCamera());
        QCOMPARE(rig.cap->CameraId(), QStringLiteral("later"));
        QCOMPARE(rig.panel->CurrentCameraId(), QStringLiteral("later"));
    }

    void previewFollowsTheDockVisibility()
    {
        PanelRig rig;
        rig.AddCamera(QStringLiteral("cam"));
        rig.Connect(QStringLiteral("cam"));
        CameraControlWidget& panel = *rig.panel;
        // A ready camera alone does not start the preview, because the panel has not been shown
        // yet.
        QVERIFY(panel.conditions[CameraControlWidget::CameraReady]);
        QVERIFY(!panel.previewRunning);
        panel.show();
        SettleEvents();
        QVERIFY(panel.previewRunning);
        QVERIFY(PreviewStreams(rig, QStringLiteral("cam")));
        FileVisionWorker* worker = rig.Worker(QStringLiteral("cam"));
        // This count is the baseline for the quick hide and show below, which must not start the
        // mode a second time.
        const int starts = ModeStarts(worker);
        QCOMPARE(starts, 1);

        // Hidden: the preview keeps running for five seconds.
        QCOMPARE(panel.hideDelayMs, 5000);
        panel.hide();
        QVERIFY(panel.hideTimer.isActive());
        QCOMPARE(panel.hideTimer.interval(), 5000);
        // The bound leaves a second of slack for a slow machine while still proving that the timer
        // has only just begun.
        QVERIFY(panel.hideTimer.remainingTime() > 4000);
        QVERIFY(panel.previewRunning);
        panel.show();
        // Showing the panel must cancel the timer. If it kept running, the preview would stop a
        // few seconds later in a visible panel.
        QVERIFY(!panel.hideTimer.isActive());
        QVERIFY(panel.previewRunning);
        SettleEvents();
        QCOMPARE(ModeStarts(worker), starts);

        // Past the delay it stops; shown again it restarts at once.
        panel.hideDelayMs = 150;
        // The clock starts before the panel is hidden, so the time measured cannot be shorter than
        // the real delay.
        QElapsedTimer clock;
        clock.start();
        panel.hide();
        QVERIFY(panel.previewRunning);
        QTRY_VERIFY(!panel.previewRunning);
        // A coarse Qt timer may fire up to 5 percent early, at 142.5 ms for a delay of 150, so the
        // bound sits a little below that.
        QVERIFY(clock.elapsed() >= 140);
        SettleEvents();
        QVERIFY(!PreviewStreams(rig, QStringLiteral("cam")));
        // A single stop also shows that the first, short hide caused none.
        QCOMPARE(ModeStops(worker), 1);
        panel.show();
        // The panel's flag changes within the call to show(), while the device's stream follows
        // only after the events have run. The two are therefore checked on either side of
        // SettleEvents().
        QVERIFY(panel.previewRunning);
        SettleEvents();
        QVERIFY(PreviewStreams(rig, QStringLiteral("cam")));
    }

    // The rows amount to: ready and (grid capture, or visible and display on). A grid capture thus
    // outweighs both a hidden dock and a display switched off, but nothing replaces a ready
    // camera.
    void previewRunConditions_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("displayOn");
        QTest::addColumn<bool>("gridCapture");
        QTest::addColumn<bool>("runs");
        QTest::newRow("ready, visible, display on") << true << true << true << false << true;
        QTest::newRow("display off") << true << true << false << false << false;
        QTest::newRow("display off during a grid capture") << true << true << false << true << true;
        QTest::newRow("hidden during a grid capture") << true << false << false << true << true;
        QTest::newRow("hidden") << true << false << true << false << false;
        QTest::newRow("no camera ready") << false << true << true << true << false;
    }
    void previewRunConditions()
    {
        QFETCH(bool, ready);
        QFETCH(bool, visible);
        QFETCH(bool, displayOn);
        QFETCH(bool, gridCapture);
        QFETCH(bool, runs);
        PanelRig rig;
        rig.AddCamera(QStringLiteral("cam"));
        rig.Connect(QStringLiteral("cam"));
        CameraControlWidget& panel = *rig.panel;
        // Starting from a running preview means that the rows expecting false test a real stop and
        // not a preview that was never started.
        panel.SetPreviewCondition(CameraControlWidget::DockVisible, true);
        QVERIFY(panel.previewRunning);
        // The grid capture is set before the display and the dock are switched off, so in its rows
        // the preview has a reason to run at every step.
        panel.SetPreviewCondition(CameraControlWidget::GridCaptureRunning, gridCapture);
        panel.SetPreviewCondition(CameraControlWidget::DisplayOn, displayOn);
        panel.SetPreviewCondition(CameraControlWidget::DockVisible, visible);
        panel.SetPreviewCondition(CameraControlWidget::CameraReady, ready);
        // Checked with no waiting: conditions set directly act at once. The delay of five seconds
        // belongs to hiding the widget, not to the DockVisible condition.
        QCOMPARE(panel.previewRunning, runs);
        SettleEvents();
        QCOMPARE(PreviewStreams(rig, QStringLiteral("cam")), runs);
    }

    void frameRateChoice_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("dash removes the rate") << "-" << QVariant();
        QTest::newRow("a rate is stored") << "5 fps" << QVariant(5.0);
    }
    void frameRateChoice()
    {
        QFETCH(QString, choice);
        QFETCH(QVariant, stored);
        PanelRig rig;
        rig.AddCamera(QStringLiteral("cam"));
        // A stored rate of 30 gives both choices something to change; the dash has a key to remove
        // and 5 fps has a value to replace.
        rig.device.SetSettingFloat(QLatin1StringView("preferredCameraFPS"), 30.0f);
        rig.Connect(QStringLiteral("cam"));
        QComboBox* box = rig.Ui().cbCameraFPS;
        QCOMPARE(BoxTexts(box), (QStringList{"-", "5 fps", "30 fps"}));
        QCOMPARE(box->currentText(), QStringLiteral("30 fps"));
        // Connecting may have sent events too, so the record is emptied to leave only those of the
        // choice.
        rig.events.Clear();
        box->setCurrentIndex(box->findText(choice));
        QCOMPARE(rig.device.settings.value(QStringLiteral("preferredCameraFPS")).toVariant(),
                 stored.isValid() ? QVariant(stored.toDouble()) : QVariant());
        // The key itself must be gone. A stored 0 or null would still count as a setting.
        QCOMPARE(rig.device.settings.contains(QStringLiteral("preferredCameraFPS")), stored.isValid());
        // Exactly one event follows, whether the rate is stored or removed.
        QCOMPARE(rig.events.types, QList<int>{1035});
    }

    void preferenceChangeRestartsTheCamera()
    {
        PanelRig rig;
        rig.AddCamera(QStringLiteral("cam"));
        rig.Connect(QStringLiteral("cam"));
        FileVisionWorker* worker = rig.Worker(QStringLiteral("cam"));
        // Drops the calls of the first connection, so a "start" found below can only come from the
        // restart.
        worker->ClearCalls();
        MessageCapture log;
        rig.panel->CameraPreferencesChanged();
        SettleEvents();
        QVERIFY(
            log.DebugTexts().contains(QStringLiteral("CAMERA_CONTROL: prefs changed, restarting camera")));
        const QStringList calls = worker->Calls();
        QVERIFY(calls.indexOf(QStringLiteral("stop")) >= 0);
        // The last start must follow the first stop. If no start was recorded, the index is -1 and
        // the check fails as well.
        QVERIFY(calls.lastIndexOf(QStringLiteral("start")) > calls.indexOf(QStringLiteral("stop")));
        QVERIFY(rig.cap->HasCamera());
        QCOMPARE(rig.cap->Camera()->state, VisionDevice::Running);
    }

    // The restart has two steps: the camera is stopped, and it is started again when the stop is
    // answered. Here the panel is destroyed between them, and the late answer must neither touch
    // it nor start the camera.
    void restartArrivingAfterThePanelIsGoneDoesNothing()
    {
        PanelRig rig;
        rig.AddCamera(QStringLiteral("cam"), {{0, QSize(64, 48), QStringLiteral("MJPG"), 30.0f, true}});
        rig.Connect(QStringLiteral("cam"));
        // The pointer is fetched while the panel still exists and used afterwards, so this relies
        // on the worker outliving the panel.
        FileVisionWorker* worker = rig.Worker(QStringLiteral("cam"));
        rig.panel->CameraPreferencesChanged();
        // The device's stop answer comes after the panel went.
        rig.panel.reset();
        // Clears the calls up to this point, so that a start counted below must have come from the
        // late answer.
        worker->ClearCalls();
        SettleEvents();
        QCOMPARE(worker->CallCount(QStringLiteral("start")), 0);
        QVERIFY(!rig.cap->HasCamera());
    }

    // With a camera the tip names its resolution and says what is missing; without one it lists
    // only what is present and may be empty. The calibration's size gets a line of its own when it
    // differs from the camera's, as with 1280x720 against 2592x1944, which also moves "Aligned" to
    // the next line.
    void statusTip_data()
    {
        QTest::addColumn<QSize>("mode");
        QTest::addColumn<QSize>("calibratedAt");
        QTest::addColumn<bool>("calibrated");
        QTest::addColumn<bool>("aligned");
        QTest::addColumn<QString>("tip");
        QTest::newRow("calibrated at the capture size")
            << QSize(1920, 1080) << QSize(1920, 1080) << true << true
            << "Resolution: 1920x1080\nCalibrated, Aligned";
        QTest::newRow("calibrated at another size") << QSize(1280, 720) << QSize(2592, 1944) << true << true
                                                    << "Resolution: 1280x720\nCalibrated: 2592x1944\nAligned";
        QTest::newRow("nothing") << QSize(1280, 720) << QSize() << false << false
                                 << "Resolution: 1280x720\nNot Calibrated, Not Aligned";
        QTest::newRow("no camera, calibrated and aligned")
            << QSize() << QSize(2592, 1944) << true << true << "Calibrated: 2592x1944\nAligned";
        QTest::newRow("no camera, size unknown")
            << QSize() << QSize() << true << false << "Calibrated: unknown resolution";
        QTest::newRow("no camera, aligned only") << QSize() << QSize() << false << true << "Aligned";
        QTest::newRow("no camera, nothing") << QSize() << QSize() << false << false << "";
    }
    void statusTip()
    {
        QFETCH(QSize, mode);
        QFETCH(QSize, calibratedAt);
        QFETCH(bool, calibrated);
        QFETCH(bool, aligned);
        QFETCH(QString, tip);
        PanelRig rig;
        // The calibration has to be stored before the camera is connected, because connecting is
        // what loads it and builds the tip.
        rig.SetCalibration(calibratedAt, calibrated, aligned);
        // A default QSize is invalid and stands for no camera in the rows. Nothing connects then,
        // so the settings are loaded by hand.
        if (mode.isValid())
        {
            rig.AddCamera(QStringLiteral("cam"), {{0, mode, QStringLiteral("MJPG"), 30.0f, true}});
            rig.Connect(QStringLiteral("cam"));
            QVERIFY(rig.cap->HasCamera());
        }
        else
        {
            rig.panel->LoadCameraSettings();
        }
        QCOMPARE(rig.Ui().cbCamera->toolTip(), tip);
    }

    void contextMenu_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("exportEnabled");
        // The empty names are the menu's separators, which are actions too but have no object
        // name. They keep the grouping under test along with the order.
        const QStringList full{"actionCamera_Chooser",
                               "",
                               "actionExport_Camera_Settings",
                               "actionImport_Camera_Settings",
                               "",
                               "actionCamera_Calibrate_Lens",
                               "actionCamera_Calibrate",
                               "actionCamera_Calibrate_Alignment"};
        // Export needs at least three of five particular keys: two leave it disabled and three
        // enable it. Counting camera keys of every kind would be wrong, as the third row has four
        // of them but only cameraMatrix counts.
        QTest::newRow("two of the five keys")
            << true << QStringList{"cameraMatrix", "mapScale"} << full << false;
        QTest::newRow("three of the five keys")
            << true << QStringList{"cameraMatrix", "distortionMatrix", "cameraIsFisheye"} << full << true;
        QTest::newRow("other camera keys do not count")
            << true << QStringList{"cameraMatrix", "cameraSizeX", "cameraSizeY", "backgroundAdjust"} << full
            << false;
        QTest::newRow("no device") << false << QStringList{} << QStringList{"actionCamera_Chooser"} << false;
    }
    void contextMenu()
    {
        QFETCH(bool, device);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, actions);
        QFETCH(bool, exportEnabled);
        PanelRig rig;
        // The value 1 is no real matrix or flag, so the rows that enable the export show that only
        // the presence of a key matters.
        for (const QString& key : keys)
            rig.device.settings.insert(key, 1);
        if (!device)
            SetCurrentDevice(nullptr);
        // The caller owns the menu returned. The actions belong to the form, which is why the
        // export action can be asked for through Ui() below.
        const std::unique_ptr<QMenu> menu(rig.panel->BuildContextMenu());
        QStringList names;
        for (const QAction* action : menu->actions())
            names << action->objectName();
        QCOMPARE(names, actions);
        if (device)
            QCOMPARE(rig.Ui().actionExport_Camera_Settings->isEnabled(), exportEnabled);
    }

    // The number picks the protocol in the switch below. The last row uses another Corvane model
    // and expects no call, so the choice goes by protocol and not by maker.
    void loadingRestoresPartnerLensData_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Corvane 2") << 0 << QStringList{"Corvane 2 / Core restore"};
        QTest::newRow("Corvane Pro") << 1 << QStringList{"Corvane Pro restore"};
        QTest::newRow("iLaser") << 2 << QStringList{"iLaser restore"};
        QTest::newRow("another machine") << 3 << QStringList{};
    }
    void loadingRestoresPartnerLensData()
    {
        QFETCH(int, driver);
        QFETCH(QStringList, calls);
        PanelRig rig;
        // The recorder has to exist before the settings are loaded, or the restore calls would go
        // unnoticed.
        PartnerLensRecorder recorder;
        std::unique_ptr<Protocol> protocol;
        switch (driver)
        {
        case 0:
            protocol = std::make_unique<Protocol_Corvane2>();
            break;
        case 1:
            protocol = std::make_unique<Protocol_Corvane3>();
            break;
        case 2:
            protocol = std::make_unique<Protocol_GRBL_iLaser>();
            break;
        default:
            protocol = std::make_unique<Protocol_Corvane1A4>();
            break;
        }
        SetCurrentProtocol(protocol.get());
        rig.panel->LoadCameraSettings();
        // The current protocol is a plain pointer to a local object, so it is reset before that
        // object dies. It is also reset before the comparison, because a failing QCOMPARE leaves
        // the function at once.
        SetCurrentProtocol(nullptr);
        QCOMPARE(recorder.calls, calls);
    }

    void statusMessagesShowTheirTab()
    {
        PanelRig rig;
        QTabWidget* tabs = rig.Ui().twCameraOptions;
        // Starting from the Adjust tab tells two outcomes apart: when the message is cleared, the
        // panel goes to the first tab and not back to the one used before.
        tabs->setCurrentIndex(1);
        rig.panel->ShowStatusMessage(QStringLiteral("look"));
        QVERIFY(tabs->isTabVisible(2));
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(rig.Ui().lblStatus->text(), QStringLiteral("look"));
        // An empty message is the way to clear the status; there is no separate call for it here.
        rig.panel->ShowStatusMessage(QString());
        QVERIFY(!tabs->isTabVisible(2));
        QCOMPARE(tabs->currentIndex(), 0);
    }
};

QTEST_MAIN(TestCameraControlWidget)
#include "tst_cameracontrolwidget.moc"
