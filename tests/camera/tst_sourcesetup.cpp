// The facade's source set-up: which sources, in which order, what they
// publish, and a second set-up while the panel's camera streams.

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/capture/CameraCap.h"
#include "camera/capture/HTTPVisionSource.h"
#include "camera/capture/Qt6VisionSource.h"
#include "camera/panel/CameraControlForm.h"
#include "camera/panel/CameraControlWidget.h"
#include "support/TestSupport.h"
#include "support/camera/FakeCanvasWindow.h"
#include "support/camera/FileVisionDeviceSource.h"
#include "support/camera/HttpCameraFixtures.h"

#include <QLabel>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <memory>

namespace
{
// Two cameras of the computer as the test lists them.
QList<Qt6CameraEntry> TwoCameras()
{
    return {{QStringLiteral("usb-1"), QStringLiteral("Bed camera"), QCameraDevice()},
            {QStringLiteral("usb-2"), QStringLiteral("Side camera"), QCameraDevice()}};
}

// Counts each new source's publications and keeps its network quiet.
struct SetUpWatch
{
    // Has to run before the sources are made, since the hooks act during set-up. The hooks keep a
    // plain pointer to this watch, so it must outlive the sources it listens to.
    void Install(CameraCap& cap, std::function<QList<Qt6CameraEntry>()> cameras,
                 std::function<void(HTTPVisionDeviceSource*)> network = {})
    {
        cap.setupHooks.localCameras = std::move(cameras);
        cap.setupHooks.sourceCreated = [this, network](VisionDeviceSource* source)
        {
            order.append(source->sourceName());
            // The source is also the context object, so the connection ends with it and a later
            // set-up begins with new ones.
            QObject::connect(source, &VisionDeviceSource::deviceList, source,
                             [this, source](VisionDeviceSource* from, QStringList, int)
                             {
                                 // The signal names the source it speaks for. Counts are kept by
                                 // name, so a second source called HTTP adds to the first one's
                                 // number.
                                 if (from == source)
                                     ++published[from->sourceName()];
                             });
            if (auto* http = qobject_cast<HTTPVisionDeviceSource*>(source))
            {
                // Empty lists leave discovery no interface or address to work with. They go in
                // before the test's own callback, which can then replace them.
                http->interfaceList = [] { return QList<DiscoveryInterface>(); };
                http->localAddresses = [] { return QList<QHostAddress>(); };
                if (network)
                    network(http);
            }
        };
    }
    QStringList order;
    // Reading a name that never published gives 0, so a missing publication fails the comparison
    // with 1.
    std::map<QString, int> published;
};
} // namespace

// The first two tests build a CameraCap of their own. The third works on the one GetCameraCap
// hands out, which lives on after the test, so it has to clear hooks, event receiver and current
// device itself.
class TestSourceSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterVisionMetaTypes(); }

    void localCamerasFirstNetworkSecond_data()
    {
        QTest::addColumn<bool>("useWinRT");
        QTest::newRow("Qt Multimedia chosen") << false;
        QTest::newRow("Windows capture asked for") << true;
    }
    void localCamerasFirstNetworkSecond()
    {
        QFETCH(bool, useWinRT);
        CameraCap cap;
        // Both rows expect the same two sources: asking for Windows capture does not change what
        // is made or its order.
        cap.SetUseWinRT(useWinRT);
        SetUpWatch watch;
        watch.Install(cap, TwoCameras);
        cap.CreateSources();
        QCOMPARE(watch.order, (QStringList{"Qt6", "HTTP"}));
        QCOMPARE(cap.Sources().sources.size(), 2);
        QCOMPARE(cap.Sources().sources.at(0)->sourceName(), QStringLiteral("Qt6"));
        QCOMPARE(cap.Sources().sources.at(1), cap.NetworkCameraSource());
        // Each publishes once in the last step (the network source also
        // once as it is made, before anyone listens).
        QCOMPARE(watch.published["Qt6"], 1);
        QCOMPARE(watch.published["HTTP"], 1);
        QCOMPARE(cap.Sources().sources.at(0)->deviceNames, (QStringList{"Bed camera", "Side camera"}));
        HTTPVisionDeviceSource* network = cap.NetworkCameraSource();
        QVERIFY(network->presenceTimer.isActive());
        QCOMPARE(network->presenceTimer.interval(), 1000);
        QCOMPARE(network->presenceTimer.timerType(), Qt::CoarseTimer);
        QVERIFY(network->announcementTimer.isActive());
        QCOMPARE(network->announcementTimer.interval(), 500);
        // The spy starts after CreateSources has returned, so the change it waits for must come
        // later, while wait() turns the event loop.
        QSignalSpy changed(&cap.Sources(), &VisionSourceList::deviceChange);
        QVERIFY(changed.wait(1000));
        cap.ReleaseSources();
        // The network pointer read above is stale from here on; the facade itself answers null.
        QVERIFY(!cap.NetworkCameraSource());
        QVERIFY(cap.Sources().sources.isEmpty());
    }

    void listCamerasCountsOnlyPresentOnes()
    {
        QList<Qt6CameraEntry> now = TwoCameras();
        CameraCap cap;
        SetUpWatch watch;
        // The list is captured by reference, so removing an entry from it below changes what the
        // source reads next.
        watch.Install(cap, [&now] { return now; });
        cap.CreateSources();
        QCOMPARE(cap.ListCameras(), 2);
        now.removeFirst();
        // The cast relies on the local source being first in the list.
        auto* local = qobject_cast<Qt6VisionDeviceSource*>(cap.Sources().sources.at(0));
        local->inputsChanged();
        QCOMPARE(cap.ListCameras(), 1);
        QCOMPARE(cap.CameraChoices(), (QList<QPair<QString, QString>>{{"Side camera", "usb-2"}}));
        // The unplugged camera keeps its entry in devices, so that size is no count of present
        // cameras: 2 entries here, but ListCameras gives 1.
        QCOMPARE(local->devices.size(), 2);
        cap.ReleaseSources();
    }

    void aSecondSetUpWhileTheCameraStreams()
    {
        ScriptedCamera camera([](int n, const QByteArray&) { return ScriptedCamera::Picture(n); });
        AppPrefsScope prefs;
        prefs.prefs.UseDefaultCameraCapture = true;
        prefs.prefs.WeCreatCameraAddress = camera.Address();
        prefs.prefs.WeCreatLocalAddress = QStringLiteral("127.0.0.1");
        DeviceRecord device;
        SetCurrentDevice(&device);
        FakeCanvasWindow window;
        LaserEventRecorder events;
        SetEventReceiver(&events);
        CameraCap* cap = GetCameraCap();
        // Drops whatever an earlier user of the shared facade left, so that the sources under test
        // are made with the watch's hooks in place.
        cap->ReleaseSources();
        SetUpWatch watch;
        watch.Install(
            *cap, [] { return QList<Qt6CameraEntry>(); },
            [](HTTPVisionDeviceSource* network)
            { network->localAddresses = [] { return QList<QHostAddress>{QHostAddress::LocalHost}; }; });

        auto panel = std::make_unique<CameraControlWidget>();
        panel->SetPreviewCondition(CameraControlWidget::DockVisible, true);
        SetUpCameraSources();
        QVERIFY(!cap->UseWinRT());
        // The id is chosen before the camera has been found. The panel has to remember it and take
        // the camera once the source reports it.
        panel->SelectCameraById(QStringLiteral("KWHTTP:wecreat"));
        // The presence check finds the camera within its second.
        QTRY_VERIFY(cap->HasCamera());
        QTRY_VERIFY(panel->previewRunning);
        QLabel* preview = panel->ui->lblImg;
        QTRY_VERIFY_WITH_TIMEOUT(!preview->pixmap().isNull(), 10000);

        // A second set-up in the middle of the stream.
        SetUpCameraSources();
        // No event loop turns between the set-up and these checks, so the old stream must have
        // ended before SetUpCameraSources returned.
        QVERIFY(!cap->HasCamera());
        QVERIFY(!panel->previewRunning);
        QCOMPARE(watch.order, (QStringList{"Qt6", "HTTP", "Qt6", "HTTP"}));
        // The new source finds the camera again and the panel takes it by id.
        QTRY_VERIFY_WITH_TIMEOUT(cap->HasCamera(), 5000);
        // Nothing selects the camera a second time; the id has to survive the loss of the source
        // it came from.
        QCOMPARE(cap->CameraId(), QStringLiteral("KWHTTP:wecreat"));
        QCOMPARE(panel->CurrentCameraId(), QStringLiteral("KWHTTP:wecreat"));
        QTRY_VERIFY(panel->previewRunning);
        // The count must grow by at least two, from 10 to 12 for instance, so one late request
        // does not pass for a running stream.
        const int before = camera.Count();
        QTRY_VERIFY_WITH_TIMEOUT(camera.Count() > before + 1, 10000);

        // The panel goes before the sources it shows. The hooks are cleared because they point to
        // the local watch, and pending events run while the recorder and the device record still
        // exist.
        panel.reset();
        cap->ReleaseSources();
        cap->setupHooks = CameraCap::SourceSetupHooks();
        SettleEvents();
        SetEventReceiver(nullptr);
        SetCurrentDevice(nullptr);
    }
};

QTEST_MAIN(TestSourceSetup)
#include "tst_sourcesetup.moc"
