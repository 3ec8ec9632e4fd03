/*
 * Checks how a list of camera sources bundles change notices, finds devices, reports diagnostics
 * and frees its sources. Adding a source and publishing from it both count as notices: the first
 * starts a single-shot timer, later ones join it, and its end emits deviceChange once. The signal
 * therefore arrives only when the event loop turns, which is why the tests wait with QTRY_COMPARE.
 * Lookups walk the sources in the order they were added, and the diagnostics tests start cameras
 * and open streams to fill the reported line.
 */
#include "camera/capture/VisionSource.h"
#include "support/TestSupport.h"
#include "support/camera/FileVisionDeviceSource.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// Returns a source that nobody owns yet; the tests pass it to AddSource, and the list deletes it.
// Device names are built as "name:id", such as "one:ABC", so a lookup result shows which source it
// came from.
FileVisionDeviceSource* SourceWith(const QStringList& ids, const QString& name = QStringLiteral("File"))
{
    auto* source = new FileVisionDeviceSource(FileVisionDeviceSource::GuiThread, name);
    for (const QString& id : ids)
        source->AddCamera(id, name + QLatin1Char(':') + id, CommonModes());
    return source;
}

// Turns a failed lookup into the text "none", so rows can expect it without following a null
// pointer.
QString Describe(const VisionDevice* device)
{
    return device ? device->name : QStringLiteral("none");
}
} // namespace

class TestVisionSourceList : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots, so the types are registered before any source
    // exists.
    void initTestCase() { RegisterVisionMetaTypes(); }

    void burstOfNoticesGivesOneChange()
    {
        VisionSourceList list;
        // The 150 ms wait below relies on this default: it must be longer than the delay.
        QCOMPARE(list.refreshDelay, 100);
        // The spy is connected before the first notice, so no signal can be missed.
        QSignalSpy changes(&list, &VisionSourceList::deviceChange);
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        FileVisionDeviceSource* source = SourceWith({QStringLiteral("a")});
        list.AddSource(source); // the first notice
        source->Publish();
        source->Publish();
        // The timer can only fire once the event loop turns: all three came
        // before it.
        QCOMPARE(changes.count(), 0);
        QTRY_COMPARE(changes.count(), 1);

        // A notice at 150 ms, after the burst has been answered, starts a
        // new one.
        while (sinceFirst.elapsed() < 150)
            QTest::qWait(10);
        source->Publish();
        QTRY_COMPARE(changes.count(), 2);
        // Three quiet delays show that the answered notice leaves no further signal behind.
        QTest::qWait(3 * list.refreshDelay);
        QCOMPARE(changes.count(), 2);
    }

    void runningTimerIsNotRestarted()
    {
        VisionSourceList list;
        // Set before AddSource, because the delay is read when the timer starts.
        list.refreshDelay = 60;
        QSignalSpy changes(&list, &VisionSourceList::deviceChange);
        // A source without cameras still counts as a notice when it is added.
        FileVisionDeviceSource* source = SourceWith({});
        list.AddSource(source);
        QVERIFY(list.refreshTimer.isActive());
        QVERIFY(list.refreshTimer.isSingleShot());
        QCOMPARE(list.refreshTimer.timerType(), Qt::CoarseTimer);
        QCOMPARE(list.refreshTimer.interval(), 60);
        // A restart would take the new delay; a running timer keeps its own.
        list.refreshDelay = 80;
        source->Publish();
        // Still 60: the notice met a running timer and did not touch it.
        QCOMPARE(list.refreshTimer.interval(), 60);
        QTRY_COMPARE(changes.count(), 1);
        source->Publish();
        // The timer had run out, so this notice starts it afresh with the new delay of 80.
        QCOMPARE(list.refreshTimer.interval(), 80);
        QTRY_COMPARE(changes.count(), 2);
    }

    void twoSourcesGiveOneChange()
    {
        VisionSourceList list;
        list.refreshDelay = 50;
        QSignalSpy changes(&list, &VisionSourceList::deviceChange);
        list.AddSource(SourceWith({QStringLiteral("a")}));
        // Added before the event loop turns, so the timer started by the first source covers this
        // one too.
        list.AddSource(SourceWith({QStringLiteral("b")}));
        QTRY_COMPARE(changes.count(), 1);
        QTest::qWait(3 * list.refreshDelay);
        QCOMPARE(changes.count(), 1);
    }

    void findDeviceId_data()
    {
        QTest::addColumn<QStringList>("first");  // ids of the first source
        QTest::addColumn<QStringList>("second"); // ids of the second source
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("found");
        QTest::newRow("case fallback finds ABC")
            << QStringList{"ABC"} << QStringList{} << "abc" << true << "one:ABC";
        QTest::newRow("without fallback nothing")
            << QStringList{"ABC"} << QStringList{} << "abc" << false << "none";
        // Exact matches are sought in all sources before case is ignored; otherwise "ABC" in the
        // first source would win.
        QTest::newRow("exact beats an earlier case match")
            << QStringList{"ABC"} << QStringList{"abc"} << "abc" << true << "two:abc";
        // With the same id in two sources the order of AddSource decides, even though "cam" is not
        // the first device there.
        QTest::newRow("first source wins a shared id")
            << QStringList{"x", "cam"} << QStringList{"cam"} << "cam" << false << "one:cam";
        QTest::newRow("unknown id") << QStringList{"a"} << QStringList{"b"} << "c" << true << "none";
    }

    void findDeviceId()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, id);
        QFETCH(bool, fallback);
        QFETCH(QString, found);
        VisionSourceList list;
        list.AddSource(SourceWith(first, QStringLiteral("one")));
        list.AddSource(SourceWith(second, QStringLiteral("two")));
        QCOMPARE(Describe(list.FindDeviceId(id, fallback)), found);
    }

    void findDeviceWalksSourcesInOrder()
    {
        VisionSourceList list;
        list.AddSource(SourceWith({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("one")));
        list.AddSource(SourceWith({QStringLiteral("c")}, QStringLiteral("two")));
        QStringList visited;
        // The callback sees one device at a time; null means go on, and a returned device becomes
        // the result. The recorded ids show that the first source is finished before the second
        // begins.
        const VisionDevice* hit = list.FindDevice(
            [&](VisionDevice* d) -> VisionDevice*
            {
                visited << d->id;
                return d->id == QLatin1String("c") ? d : nullptr;
            });
        QCOMPARE(Describe(hit), QStringLiteral("two:c"));
        QCOMPARE(visited, (QStringList{"a", "b", "c"}));
    }

    void dumpWithoutDevices()
    {
        VisionSourceList list;
        QCOMPARE(list.DiagnosticsLines(), (QStringList{"Camera Diagnostics:", "  no camera devices"}));
        list.AddSource(SourceWith({}));
        // A source without cameras reads the same as no source at all.
        QCOMPARE(list.DiagnosticsLines(), (QStringList{"Camera Diagnostics:", "  no camera devices"}));
        // The capture must exist before LogDiagnostics runs. Each line arrives as a debug message
        // of its own.
        MessageCapture log;
        list.LogDiagnostics();
        QCOMPARE(log.DebugTexts(), (QStringList{"Camera Diagnostics:", "  no camera devices"}));
    }

    void dumpShowsBusyDevicesOnly()
    {
        VisionSourceList list;
        FileVisionDeviceSource* source = SourceWith({QStringLiteral("idle")});
        list.AddSource(source);
        VisionDevice* cam = source->AddCamera(QStringLiteral("cam"), QStringLiteral("cam"), CommonModes());
        FileVisionWorker* worker = FileVisionDeviceSource::WorkerOf(cam);
        // Devices exist but are idle, so the heading stands alone, without the "no camera devices"
        // line.
        QCOMPARE(list.DiagnosticsLines(), QStringList{"Camera Diagnostics:"});

        cam->Start(nullptr);
        SettleEvents();
        // Keeping the delivered frame here is what the report shows as cart:1; the test below
        // holds no frame and reads cart:0.
        QList<VisionFrame> held;
        const VisionStreamerPtr a = cam->Stream(
            0, 0, 0, 0.0f, [&](VisionFrame f) { held.append(f); }, nullptr);
        // A stream without callbacks still counts as a listener, which gives 0(2): two streams on
        // mode 0.
        const VisionStreamerPtr b = cam->Stream(0, 0, 0, 0.0f, nullptr, nullptr);
        SettleEvents();
        worker->PushFrame();
        SettleEvents();
        QCOMPARE(held.size(), 1);
        QCOMPARE(list.DiagnosticsLines(),
                 (QStringList{"Camera Diagnostics:", "  cam on cart:1 listen: 0(2)"}));
        MessageCapture log;
        list.LogDiagnostics();
        QCOMPARE(log.DebugTexts(), (QStringList{"Camera Diagnostics:", "  cam on cart:1 listen: 0(2)"}));

        // Waiters and absence show too; modes are listed in ascending order.
        const VisionStreamerPtr c = cam->Stream(2, 0, 0, 0.0f, nullptr, nullptr);
        worker->SetAvailable(false);
        // No events are handled between these three calls, so a start and a stop are still waiting
        // when the line is read. The frame in held keeps cart at 1, while the listen part names no
        // mode although three streams are still held.
        cam->Stop(nullptr);
        cam->Start(nullptr);
        cam->Stop(nullptr);
        QCOMPARE(cam->DiagnosticsLine(), QStringLiteral("  cam off cart:1 starts:1 stops:1 listen:"));
        // Let go of the frame before the streams are stopped and the list is destroyed.
        held.clear();
        SettleEvents();
        a->Stop();
        b->Stop();
        c->Stop();
    }

    void dumpListsStreamsPerMode()
    {
        VisionSourceList list;
        FileVisionDeviceSource* source = SourceWith({});
        list.AddSource(source);
        VisionDevice* cam = source->AddCamera(QStringLiteral("cam"), QStringLiteral("Cam 2"), CommonModes());
        cam->Start(nullptr);
        SettleEvents();
        const VisionStreamerPtr a = cam->Stream(2, 0, 0, 0.0f, nullptr, nullptr);
        const VisionStreamerPtr b = cam->Stream(0, 0, 0, 0.0f, nullptr, nullptr);
        const VisionStreamerPtr c = cam->Stream(2, 0, 0, 0.0f, nullptr, nullptr);
        // Streams were opened on modes 2, 0 and 2; the line groups them by mode in ascending
        // order. It shows the device's name, not its id.
        QCOMPARE(cam->DiagnosticsLine(), QStringLiteral("  Cam 2 on cart:0 listen: 0(1) 2(2)"));
        a->Stop();
        b->Stop();
        c->Stop();
    }

    void clearDeletesTheSources()
    {
        // A QPointer turns null when its object is deleted, so deletion can be checked without a
        // dangling pointer.
        QPointer<FileVisionDeviceSource> first;
        QPointer<FileVisionDeviceSource> second;
        {
            VisionSourceList list;
            first = SourceWith({QStringLiteral("a")});
            list.AddSource(first);
            list.Clear();
            // Null at once, with no turn of the event loop: Clear deletes directly and not later.
            QVERIFY(first.isNull());
            QVERIFY(list.sources.isEmpty());
            // The list has to accept sources again after Clear.
            second = SourceWith({QStringLiteral("b")});
            list.AddSource(second);
        }
        QVERIFY(second.isNull()); // the list's end clears it
    }
};

// The application object this macro creates provides the event loop that the refresh timer needs.
QTEST_GUILESS_MAIN(TestVisionSourceList)
#include "tst_visionsourcelist.moc"
