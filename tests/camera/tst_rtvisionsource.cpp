// The Windows capture source and its workers over a scripted platform: the
// camera list as cameras come and go, the stream states, frames in flight,
// the controls, the facade's set-up and a source deleted mid-enumeration.

#include "camera/capture/CameraCap.h"
#include "camera/capture/HTTPVisionSource.h"
#include "camera/capture/Qt6VisionSource.h"
#include "camera/capture/RTVisionSource.h"
#include "support/TestSupport.h"
#include "support/camera/FakeMediaCapturePlatform.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
// The rate comes last and defaults to 30/1, so a test spells it out only where two formats differ
// in nothing else.
MediaFrameFormat Format(const char* subtype, quint32 w, quint32 h, quint32 num = 30, quint32 den = 1)
{
    return {QStringLiteral("Video"), QString::fromLatin1(subtype), num, den, w, h};
}

// Positions in these lists are the mode indices used below. For cam-a, 0 is YUY2, 1 is MJPG and 2
// is NV12; cam-b has only index 0.
void TwoCameras(FakeMediaCapturePlatform& platform)
{
    platform.SetGroups({{"src-a", "cam-a", "Bed camera"}, {"src-b", "cam-b", "Side camera"}});
    platform.SetFormats("src-a",
                        {Format("YUY2", 640, 480), Format("MJPG", 1920, 1080), Format("NV12", 1280, 720)});
    platform.SetFormats("src-b", {Format("NV12", 640, 480)});
}

// Has the same two keys as the records RT_enumerateDevices returns, so a test can build a worker
// without a source or a search.
RTRecord Record(const char* id, const char* name)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)},
            {QStringLiteral("name"), QString::fromLatin1(name)}};
}

// Counts the lines that match anywhere. Patterns without ^ and $, such as "stopped camera stream",
// therefore count that line for any mode number.
int CountMatching(const QStringList& lines, const QString& pattern)
{
    const QRegularExpression re(pattern);
    int n = 0;
    for (const QString& line : lines)
        n += re.match(line).hasMatch() ? 1 : 0;
    return n;
}

// The second argument of the deviceList signal carries the names as they were when it was sent, so
// older lists can still be checked after newer ones have come.
QStringList Names(const QSignalSpy& spy, int index)
{
    return spy.at(index).at(1).toStringList();
}

// Runs the queued frame events of a worker living on this thread.
void Settle()
{
    // Handling one event may post another, so a single pass could stop halfway. The fixed number
    // of passes also lets a test show that nothing arrives. It does not wait for other threads;
    // tests that depend on them use the QTRY macros.
    for (int i = 0; i < 4; ++i)
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The Y 81, U 90, V 240 of pure red, in a 4 x 2 NV12 frame.
FakeFrame RedFrame()
{
    return FakeNv12Frame(4, 2, 4, 81, 90, 240);
}
} // namespace

// Most tests build a worker directly on the test thread, where its slots run as plain calls and
// only frames pass through the event queue. The source and facade tests use a real worker thread.
// In all of them the platform is created first and so destroyed last, because sources and workers
// still stop streams and the watcher on their way out.
class TestRTVisionSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must run before any signal is spied on or queued: Qt copies the arguments of custom
        // types through their registered meta-types.
        RegisterVisionMetaTypes();
        RegisterVisionPlaneTypes();
    }

    void cleanup()
    {
        // A search runs on another thread and can outlast the test that caused it. Waiting here
        // keeps it from running on while the next test sets up its own platform.
        QTRY_VERIFY(RT_enumerationIdle());
        QCOMPARE(RT_registeredStreams(), (QList<QPair<QString, int>>()));
    }

    void camerasComeAndGoKeepingTheirDevices()
    {
        FakeMediaCapturePlatform platform;
        TwoCameras(platform);
        auto source = std::make_unique<RTVisionDeviceSource>();
        QCOMPARE(source->sourceName(), QStringLiteral("WinRT"));
        QVERIFY(platform.WatcherRunning());
        QSignalSpy lists(source.get(), &VisionDeviceSource::deviceList);
        // Cameras present at the start are no reports.
        Settle();
        // Creating the source starts the watcher but searches for nothing. The first list comes
        // only from refreshDevices or from a reported change.
        QCOMPARE(platform.searches.load(), 0);

        source->refreshDevices();
        QTRY_COMPARE(lists.size(), 1);
        QCOMPARE(Names(lists, 0), (QStringList{"Bed camera", "Side camera"}));
        QCOMPARE(lists.at(0).at(2).toInt(), -1);
        QCOMPARE(source->devices.size(), 2);
        VisionDevice* bed = source->devices[0];
        VisionDevice* side = source->devices[1];
        QCOMPARE(bed->id, QStringLiteral("cam-a"));
        QCOMPARE(bed->name, QStringLiteral("Bed camera"));
        QCOMPARE(bed->workerThread, source->workerThread);
        QCOMPARE(side->workerThread, source->workerThread);

        // The group has to exist before the report. The report only triggers a new search, and the
        // list comes from what that search finds; the removal below keeps the same order for the
        // same reason.
        platform.AddGroup({"src-c", "cam-c", "Head camera"});
        platform.WatcherAdded("cam-c");
        QTRY_COMPARE(lists.size(), 2);
        QCOMPARE(Names(lists, 1), (QStringList{"Bed camera", "Side camera", "Head camera"}));
        QCOMPARE(source->devices.size(), 3);
        VisionDevice* head = source->devices[2];

        platform.RemoveDevice("cam-c");
        platform.WatcherRemoved("cam-c");
        QTRY_COMPARE(lists.size(), 3);
        QCOMPARE(Names(lists, 2), (QStringList{"Bed camera", "Side camera"}));
        QCOMPARE(source->deviceNames, (QStringList{"Bed camera", "Side camera"}));
        // The name list shrinks to two while the device list keeps three. The device stays so that
        // pointers to it remain valid, and its worker is only marked unavailable. An index into
        // one list is therefore not in general an index into the other.
        QCOMPARE(source->devices, (QList<VisionDevice*>{bed, side, head}));
        QVERIFY(!source->workers.value("cam-c")->isAvailable());

        // Plugged in again: the same device and worker, available again.
        platform.AddGroup({"src-c", "cam-c", "Head camera"});
        platform.WatcherAdded("cam-c");
        QTRY_COMPARE(lists.size(), 4);
        QCOMPARE(source->devices.size(), 3);
        QCOMPARE(source->devices[2], head);
        QVERIFY(source->workers.value("cam-c")->isAvailable());

        // A report that changes nothing re-enumerates and publishes nothing.
        const int searched = platform.searches.load();
        platform.WatcherUpdated("cam-a");
        // Both conditions are needed. The layer is also idle before the report has been handled,
        // so the higher search count shows that the search began and the idle state that it ended.
        // Only then does an unchanged list count mean that nothing was published.
        QTRY_VERIFY(platform.searches.load() > searched && RT_enumerationIdle());
        Settle();
        QCOMPARE(lists.size(), 4);

        // A refresh publishes whatever changed.
        source->refreshDevices();
        QTRY_COMPARE(lists.size(), 5);

        source.reset();
        QVERIFY(!platform.WatcherRunning());
    }

    void deletedWhileEnumeratingStaysDeleted()
    {
        FakeMediaCapturePlatform platform;
        TwoCameras(platform);
        QSemaphore entered;
        QSemaphore gate;
        // Holds the search inside the platform: entered tells the test that the search has got
        // there, and gate keeps it there until the test lets it go.
        platform.onFind = [&]
        {
            entered.release();
            gate.acquire();
        };
        auto source = std::make_unique<RTVisionDeviceSource>();
        bool published = false;
        connect(source.get(), &VisionDeviceSource::deviceList, this, [&] { published = true; });
        source->refreshDevices();
        // The time limit turns a search that never starts into a failed test rather than one that
        // hangs.
        QVERIFY(entered.tryAcquire(1, 5000));
        // The search is still blocked here and is released only on the next line. Deleting the
        // source must therefore not wait for the search to end, or this line would never return.
        source.reset();
        gate.release();
        QTRY_VERIFY(RT_enumerationIdle());
        Settle();
        QVERIFY(!published);
        // The one permit of the gate has been used up, so any later search through this hook would
        // block for good.
        platform.onFind = nullptr;

        // A watcher report on its way when the source goes reaches nothing.
        auto next = std::make_unique<RTVisionDeviceSource>();
        // The report is made, but the event loop does not run before the source is deleted, so
        // whatever it queued finds its receiver gone.
        platform.WatcherAdded("cam-a");
        next.reset();
        Settle();
        QTRY_VERIFY(RT_enumerationIdle());
    }

    void modesLargestFirstWithThePlatformsIndices()
    {
        FakeMediaCapturePlatform platform;
        TwoCameras(platform);
        platform.SetFormats("src-a", {Format("YUY2", 640, 480), Format("MJPG", 1920, 1080),
                                      Format("NV12", 1280, 720), Format("NV12", 1280, 720, 15)});
        RTVisionWorker worker(Record("cam-a", "Bed camera"));
        QSignalSpy started(&worker, &VisionWorker::started);
        MessageCapture log;
        worker.start();
        QCOMPARE(started.size(), 1);
        // The signal carries a pointer to the worker's own list, not a copy, so a receiver may use
        // it only while the worker lives.
        QCOMPARE(started.at(0).at(0).value<ModeList*>(), &worker.modes);
        // Four formats become two modes. MJPG is left out, and the two NV12 formats of 1280 x 720
        // share one mode whose map leads from the rate to the platform's index: 30 to 2 and 15 to
        // 3.
        QCOMPARE(worker.modes.modes.size(), size_t(2));
        const CameraMode* large = worker.modes.modes[0];
        QCOMPARE(large->size, QSize(1280, 720));
        QCOMPARE(large->format, QStringLiteral("NV12"));
        QCOMPARE(large->deviceModeForRate.value(30.0f), 2);
        QCOMPARE(large->deviceModeForRate.value(15.0f), 3);
        QCOMPARE(worker.modes.modes[1]->deviceModeForRate.value(30.0f), 0);
        QCOMPARE(CountMatching(log.DebugTexts(), "^VISION_WINRT: starting camera device$"), 1);
        QCOMPARE(platform.ApartmentThreads(), (QList<QThread*>{QThread::currentThread()}));

        // A camera that cannot be opened still announces an empty list.
        RTVisionWorker gone(Record("cam-x", "Gone"));
        QSignalSpy none(&gone, &VisionWorker::started);
        gone.start();
        // The signal comes even when the camera fails to open, so whoever waits for the modes gets
        // an answer and recognises the failure by the empty list.
        QCOMPARE(none.size(), 1);
        QVERIFY(gone.modes.modes.empty());
    }

    void streamStates()
    {
        FakeMediaCapturePlatform platform;
        TwoCameras(platform);
        RTVisionWorker worker(Record("cam-a", "Bed camera"));
        QSignalSpy finished(&worker, &VisionWorker::finished);
        MessageCapture log;

        worker.startMode(2);
        QCOMPARE(worker.streamState, RTVisionWorker::Running);
        QCOMPARE(worker.streamMode, 2);
        QCOMPARE(RT_registeredStreams(), (QList<QPair<QString, int>>{{"cam-a", 2}}));
        // While a stream runs, another start is logged and ignored, even for a different index.
        // Changing the mode takes a stopMode first.
        worker.startMode(1);
        QCOMPARE(
            CountMatching(log.DebugTexts(), "^VISION_WINRT: starting camera stream 1\\s+- already started$"),
            1);
        QCOMPARE(worker.streamMode, 2);

        // A stop that names another mode than the running one is ignored, so a late request for an
        // old mode cannot end the current stream.
        worker.stopMode(1);
        QCOMPARE(worker.streamState, RTVisionWorker::Running);
        worker.stopMode(2);
        QCOMPARE(worker.streamState, RTVisionWorker::Idle);
        QCOMPARE(worker.streamMode, -1);
        QCOMPARE(CountMatching(log.DebugTexts(), "^VISION_WINRT: stopped camera stream 2$"), 1);
        QVERIFY(RT_registeredStreams().isEmpty());
        worker.stopMode(2);
        QCOMPARE(CountMatching(log.DebugTexts(), "stopped camera stream"), 1);
        // stopMode ends the stream but leaves the worker in use, so it does not announce finished.
        // That signal comes from stop and from stopStream(true).
        QCOMPARE(finished.size(), 0);

        // Idle: finished at once.
        worker.stop();
        QCOMPARE(finished.size(), 1);
        // Running: the stream stops first.
        worker.startMode(0);
        worker.stop();
        // The signal is already there when stop returns, without any events processed, and the
        // registry is empty by then as well.
        QCOMPARE(finished.size(), 2);
        QCOMPARE(worker.streamState, RTVisionWorker::Idle);
        QCOMPARE(CountMatching(log.DebugTexts(), "^VISION_WINRT: finished camera stream 0$"), 1);
        QCOMPARE(CountMatching(log.DebugTexts(), "^VISION_WINRT: stopping camera device$"), 2);
        QVERIFY(RT_registeredStreams().isEmpty());

        // stopStream without finishing stops the stream only.
        worker.startMode(0);
        worker.stopStream();
        QCOMPARE(worker.streamState, RTVisionWorker::Idle);
        QCOMPARE(finished.size(), 2);
        worker.startMode(0);
        worker.stopStream(true);
        QCOMPARE(finished.size(), 3);
    }

    void aStartThatFailedStillStops_data()
    {
        QTest::addColumn<bool>("finish");
        QTest::newRow("stopMode") << false;
        QTest::newRow("stop") << true;
    }
    void aStartThatFailedStillStops()
    {
        QFETCH(bool, finish);
        FakeMediaCapturePlatform platform;
        TwoCameras(platform);
        platform.SetBusy("cam-a", true);
        RTVisionWorker worker(Record("cam-a", "Bed camera"));
        QSignalSpy finished(&worker, &VisionWorker::finished);
        MessageCapture log;
        worker.startMode(0);
        // RT_startCapture reports started even when it fails, so the worker counts as running with
        // nothing in the registry. It still has to be stopped before it can start again.
        QCOMPARE(worker.streamState, RTVisionWorker::Running); // no frames will come
        QVERIFY(RT_registeredStreams().isEmpty());
        if (finish)
            worker.stop();
        else
            worker.stopMode(0);
        QCOMPARE(worker.streamState, RTVisionWorker::Idle);
        QCOMPARE(finished.size(), finish ? 1 : 0);
        // The stop finds no stream and says so in the log, but its callback runs all the same.
        // That is what brings the worker back to Idle, through stopMode as well as through stop.
        QCOMPARE(CountMatching(log.DebugTexts(), "^VISION_WINRT: could not find stop stream cam-a 0$"), 1);
        // The camera free again, it streams.
        platform.SetBusy("cam-a", false);
        worker.startMode(0);
        QCOMPARE(RT_registeredStreams().size(), 1);
        worker.stopMode(0);
    }

    void framesInFlightAreLimited()
    {
        FakeMediaCapturePlatform platform;
        TwoCameras(platform);
        RTVisionWorker worker(Record("cam-b", "Side camera"));
        QSignalSpy frames(&worker, &VisionWorker::frameReady);

        // Not streaming: released at once, not handed on.
        QVERIFY(!platform.Deliver("cam-b", RedFrame()));
        worker.frameChanged(0, 0, "NV12", QSize(4, 2), {}, nullptr);
        QCOMPARE(frames.size(), 0);

        worker.startMode(0);
        for (int i = 0; i < 3; ++i)
            QVERIFY(platform.Deliver("cam-b", RedFrame()));
        Settle();
        // At most two frames are out at a time. The third is dropped and its buffer released at
        // once, hence three locks made and one closed; without the limit a slow receiver could tie
        // up more and more of the platform's buffers.
        QCOMPARE(frames.size(), 2);
        QCOMPARE(worker.inFlight.load(), 2u);
        QCOMPARE(worker.droppedFrames, 1u);
        QCOMPARE(platform.locksMade.load(), 3);
        QCOMPARE(platform.locksClosed.load(), 1);

        // The picture is made on demand from the planes: pure red.
        VisionFrame first = frames.at(0).at(1).value<VisionFrame>();
        QCOMPARE(frames.at(0).at(0).toInt(), 0);
        QCOMPARE(first.data->size, QSize(4, 2));
        const QImage picture = first.Image();
        QCOMPARE(picture.size(), QSize(4, 2));
        QCOMPARE(picture.pixel(3, 1), qRgb(255, 0, 0));
        // Mat takes row then column and pixel takes x then y, so both look at the same last pixel.
        // The matrix shows the raw luma byte 81, not a converted colour.
        QCOMPARE(first.Mat().at<uchar>(1, 3), uchar(81));

        // Accepting one lets the next through; the buffer goes back once
        // the frame is no longer held anywhere.
        void* ref = first.data->ref;
        first = VisionFrame();
        frames.removeFirst();
        worker.accepted(ref);
        QCOMPARE(worker.inFlight.load(), 1u);
        QCOMPARE(platform.locksClosed.load(), 2);
        QVERIFY(platform.Deliver("cam-b", RedFrame()));
        Settle();
        QCOMPARE(frames.size(), 2);
        QCOMPARE(worker.droppedFrames, 1u);

        // A null handle only lowers the count; at 0 it stays 0.
        worker.accepted(nullptr);
        worker.accepted(nullptr);
        worker.accepted(nullptr);
        QCOMPARE(worker.inFlight.load(), 0u);
        // Still 2, from the dropped frame and the accepted one. A null handle gives no buffer
        // back, and the two frames in the spy keep theirs.
        QCOMPARE(platform.locksClosed.load(), 2);
        worker.stopMode(0);
        frames.clear();
    }

    void heldFramesAndQueuedFramesOutliveTheWorker()
    {
        FakeMediaCapturePlatform platform;
        TwoCameras(platform);
        // Declared outside the inner block so that it lives on after the worker that produced it.
        VisionFrame held;
        {
            RTVisionWorker worker(Record("cam-b", "Side camera"));
            QSignalSpy frames(&worker, &VisionWorker::frameReady);
            worker.startMode(0);
            QVERIFY(platform.Deliver("cam-b", RedFrame()));
            Settle();
            QCOMPARE(frames.size(), 1);
            held = frames.at(0).at(1).value<VisionFrame>();
            frames.clear();
            // One more still queued for the worker as it goes.
            QVERIFY(platform.Deliver("cam-b", RedFrame()));
        }
        QVERIFY(RT_registeredStreams().isEmpty());
        QCOMPARE(platform.OpenReaders(), 0);
        // The one closed lock belongs to the queued frame; the held frame keeps its own. Letting
        // go of it below closes the second with no worker left, so a frame's release must not
        // depend on its worker.
        QCOMPARE(platform.locksClosed.load(), 1);
        // The held frame still reads its planes.
        QCOMPARE(held.Image().pixel(0, 0), qRgb(255, 0, 0));
        held = VisionFrame();
        QCOMPARE(platform.locksClosed.load(), 2);
    }

    void controlsOnlyWithAStream()
    {
        FakeMediaCapturePlatform platform;
        TwoCameras(platform);
        platform.Control("cam-a", MediaControlKind::Zoom)->caps = {true, false, 100.0, 400.0, 10.0, 100.0};
        RTVisionWorker worker(Record("cam-a", "Bed camera"));
        QSignalSpy settings(&worker, &VisionWorker::cameraSettings);
        // With no stream both calls are dropped: no signal goes out, not even an empty map, and
        // nothing is written. The change is not kept for later either; the test sends it again
        // once the stream runs.
        worker.requestSettings();
        VisionCameraSettings change;
        change["zoom"] = {{"value", 200.0}};
        worker.updateSettings(change);
        Settle();
        QCOMPARE(settings.size(), 0);
        QVERIFY(!platform.Calls().contains("control Zoom value 200"));

        worker.startMode(2);
        worker.updateSettings(change);
        QVERIFY(platform.Calls().contains("control Zoom value 200"));
        worker.requestSettings();
        QCOMPARE(settings.size(), 1);
        const VisionCameraSettings report = settings.at(0).at(0).value<VisionCameraSettings>();
        // The report covers all ten controls although only zoom was set up, and the value written
        // just before is read back from the platform.
        QCOMPARE(report.size(), 10);
        QCOMPARE(report.value("zoom").value("value").toDouble(), 200.0);
        worker.stopMode(2);
    }

    void facadeStreamsFromTheWindowsSource()
    {
        FakeMediaCapturePlatform platform;
        platform.SetGroups({{"src", "cam", "Bed camera"}});
        platform.SetFormats("src", {Format("NV12", 4, 2), Format("NV12", 2, 2)});
        CameraCap cap;
        // The hooks must be in place before CreateSources, which uses them while it builds the
        // sources. With the empty interface, address and camera lists, only the scripted camera
        // can turn up, whatever machine the test runs on.
        cap.setupHooks.sourceCreated = [](VisionDeviceSource* source)
        {
            if (auto* http = qobject_cast<HTTPVisionDeviceSource*>(source))
            {
                http->interfaceList = [] { return QList<DiscoveryInterface>(); };
                http->localAddresses = [] { return QList<QHostAddress>(); };
            }
        };
        cap.setupHooks.localCameras = [] { return QList<Qt6CameraEntry>(); };

        // The preference off: Qt Multimedia whatever platform there is.
        cap.SetUseWinRT(false);
        cap.CreateSources();
        QCOMPARE(cap.Sources().sources.at(0)->sourceName(), QStringLiteral("Qt6"));
        // The preference is read when sources are created, so the old ones are released before it
        // changes and the list is built anew.
        cap.ReleaseSources();

        cap.SetUseWinRT(true);
        cap.CreateSources();
        QCOMPARE(cap.Sources().sources.size(), 2);
        QCOMPARE(cap.Sources().sources.at(0)->sourceName(), QStringLiteral("WinRT"));
        QCOMPARE(cap.Sources().sources.at(1)->sourceName(), QStringLiteral("HTTP"));
        // The search runs in the background, so the count is asked for repeatedly until the camera
        // has been found.
        QTRY_COMPARE(cap.ListCameras(), 1);
        QSignalSpy ready(&cap, &CameraCap::readyForCapture);
        QVERIFY(cap.SelectCamera(QStringLiteral("cam")));
        QTRY_VERIFY(!ready.isEmpty());
        QCOMPARE(ready.at(0).at(0).toBool(), true);

        QList<QImage> pictures;
        VisionStreamerPtr stream =
            cap.Stream(0, 0, 0.0f, [&](VisionFrame f) { pictures.append(f.Image()); }, {});
        QVERIFY(stream);
        // The worker lives on another thread, so the stream appears in the registry some time
        // after Stream returns. Delivering a frame before that would find no stream to take it.
        QTRY_COMPARE(RT_registeredStreams(), (QList<QPair<QString, int>>{{"cam", 0}}));
        QVERIFY(platform.Deliver("cam", RedFrame()));
        QTRY_COMPARE(pictures.size(), 1);
        QCOMPARE(pictures[0].size(), QSize(4, 2));
        QCOMPARE(pictures[0].pixel(2, 1), qRgb(255, 0, 0));
        // The frame went back to its worker and its buffer to the platform.
        QTRY_COMPARE(platform.locksClosed.load(), 1);

        // A frame still out as the sources go back is released with them.
        QVERIFY(platform.Deliver("cam", RedFrame()));
        QTRY_COMPARE(pictures.size(), 2);
        stream->Stop();
        // The checks after this line do not wait: by the time ReleaseSources returns, the worker
        // thread's streams, readers, buffers and watcher must all be gone.
        cap.ReleaseSources();
        QVERIFY(RT_registeredStreams().isEmpty());
        QCOMPARE(platform.OpenReaders(), 0);
        QCOMPARE(platform.locksClosed.load(), 2);
        QVERIFY(!platform.WatcherRunning());
    }
};

QTEST_MAIN(TestRTVisionSource)
#include "tst_rtvisionsource.moc"
