/*
 * Drives a VisionDevice against a scripted worker and checks its states, its streams and the way
 * frames go back. Start, Stop and Stream act on the device, which passes orders to the worker. The
 * worker's answers and frames come back as events, so most tests call SettleEvents before they
 * look. A frame goes to the streams of its mode and returns to the worker when its last copy is
 * gone. Except in the last test, the worker shares the test's thread and time is a number set by
 * hand, which makes each step repeatable.
 */
#include "camera/capture/VisionDevice.h"
#include "support/TestSupport.h"
#include "support/camera/FileVisionDeviceSource.h"

#include <QtTest>

#include <memory>

namespace
{
// One camera whose worker lives on the GUI thread, with a clock the test
// moves by hand.
struct Rig
{
    Rig()
    {
        device = source.AddCamera(QStringLiteral("cam"), QStringLiteral("cam"), CommonModes());
        worker = FileVisionDeviceSource::WorkerOf(device);
        // The clock reads this object's member through its address, so a Rig must stay where it
        // was built.
        device->clock = [this] { return now; };
    }
    // Brings the device to Running: Start only sends the order, and the state changes when the
    // worker's answer is handled.
    void StartAndSettle()
    {
        device->Start(nullptr);
        SettleEvents();
    }
    // One frame of the streaming mode at time t, with everything it causes.
    void FrameAt(qint64 t)
    {
        // The clock is set before the push, because throttling compares the time at which the
        // frame arrives.
        now = t;
        worker->PushFrame();
        SettleEvents();
    }

    FileVisionDeviceSource source{FileVisionDeviceSource::GuiThread};
    VisionDevice* device = nullptr;
    FileVisionWorker* worker = nullptr;
    // A stream opened before the first FrameAt therefore opens at 1000, which the throttling rows
    // count on.
    qint64 now = 1000;
};

// What a stream saw.
struct Seen
{
    // The frame is a by-value argument and is dropped when the callback ends, so a Seen never
    // holds a frame back. The callbacks point to this object, which must outlive the stream.
    VisionFrameFn OnFrame()
    {
        return [this](VisionFrame frame) { frames.append(FileVisionFrameNumber(frame.Image())); };
    }
    VisionStoppedFn OnStopped()
    {
        return [this] { ++stopped; };
    }
    QList<int> frames;
    int stopped = 0;
};
} // namespace

class TestVisionDevice : public QObject
{
    Q_OBJECT

private slots:
    // Frames and settings travel as signal arguments, and between threads Qt can queue only types
    // it knows.
    void initTestCase() { RegisterVisionMetaTypes(); }

    void streamOnIdleDeviceEndsAtOnce()
    {
        Rig rig;
        Seen seen;
        const VisionStreamerPtr stream = rig.device->Stream(1, 0, 0, 0.0f, seen.OnFrame(), seen.OnStopped());
        // No events were handled yet, so the stopped callback ran inside Stream itself. The later
        // Stop calls find no action left and do not call it again.
        QCOMPARE(seen.stopped, 1);
        QVERIFY(!stream->stopAction);
        stream->Stop();
        stream->Stop();
        QCOMPARE(seen.stopped, 1);
        SettleEvents();
        // The refused stream never reached the worker.
        QVERIFY(rig.worker->Calls().isEmpty());
        QVERIFY(rig.device->streams.empty());
    }

    void streamsOfOneModeShareOneStart()
    {
        Rig rig;
        rig.StartAndSettle();
        QCOMPARE(rig.device->state, VisionDevice::Running);
        Seen a, b;
        const VisionStreamerPtr first = rig.device->Stream(1, 0, 0, 0.0f, a.OnFrame(), a.OnStopped());
        const VisionStreamerPtr second = rig.device->Stream(1, 0, 0, 0.0f, b.OnFrame(), b.OnStopped());
        SettleEvents();
        // Two streams of mode 1, one startMode: the device starts a mode for its first stream
        // only.
        QCOMPARE(rig.worker->Calls(), (QStringList{"start", "startMode 1"}));
        rig.FrameAt(1001);
        QCOMPARE(a.frames, (QList<int>{1}));
        QCOMPARE(b.frames, (QList<int>{1}));

        first->Stop();
        SettleEvents();
        QCOMPARE(a.stopped, 1);
        // The second stream still needs the mode. It is stopped when the last stream goes, and a
        // repeated Stop does not send the order twice.
        QCOMPARE(rig.worker->CallCount("stopMode 1"), 0);
        second->Stop();
        second->Stop();
        SettleEvents();
        QCOMPARE(b.stopped, 1);
        QCOMPARE(rig.worker->CallCount("stopMode 1"), 1);
        QVERIFY(rig.device->streams.empty());
    }

    void skipThenBudgetEndsTheStream()
    {
        Rig rig;
        rig.StartAndSettle();
        Seen seen;
        // Skip 3, then a budget of 1: frames 1 to 3 are passed over, frame 4 is delivered and uses
        // up the budget, and frames 5 and 6 find no stream.
        const VisionStreamerPtr stream = rig.device->Stream(1, 3, 1, 0.0f, seen.OnFrame(), seen.OnStopped());
        SettleEvents();
        for (int i = 0; i < 6; ++i)
            rig.FrameAt(1001 + i);
        QCOMPARE(seen.frames, (QList<int>{4}));
        QCOMPARE(seen.stopped, 1);
        QCOMPARE(rig.worker->CallCount("stopMode 1"), 1);
        // Every frame went back, the ones after the end at once.
        QCOMPARE(rig.worker->Returned(), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(rig.worker->UnknownReturns(), 0);
        // A frame left in flight would count against the worker's limit of two.
        QCOMPARE(rig.worker->inFlight.load(), 0u);
    }

    // The next due time counts from the last delivery. At fps 2, frame 2 passes at 1001 and makes
    // 1501 due; the frame at 1501 is not later and drops, the one at 1502 passes. That makes 2002
    // due, so 2003 is the next to pass.
    void deliveryIsThrottled_data()
    {
        QTest::addColumn<float>("fps");
        QTest::addColumn<QList<qint64>>("times");  // frame arrival, the stream opened at 1000
        QTest::addColumn<QList<int>>("delivered"); // frame numbers
        // fps 2: 500 ms apart; a frame must come later than the due time.
        QTest::newRow("fps 2") << 2.0f << QList<qint64>{1000, 1001, 1200, 1501, 1502, 2001, 2002, 2003}
                               << QList<int>{2, 5, 8};
        // 1000 / 30 cut to 33: 1010 + 33 is still due, 1044 is not.
        QTest::newRow("fps 30: 33 ms")
            << 30.0f << QList<qint64>{1010, 1043, 1044, 1076, 1077} << QList<int>{1, 3};
        // An interval of 10000 ms would hold back the second and third frame. All three pass, even
        // those at the opening time, so this rate is treated as no limit.
        QTest::newRow("fps 0.1: no throttle")
            << 0.1f << QList<qint64>{1000, 1000, 1001} << QList<int>{1, 2, 3};
        QTest::newRow("fps 0: every frame") << 0.0f << QList<qint64>{1000, 1000, 1000} << QList<int>{1, 2, 3};
    }

    void deliveryIsThrottled()
    {
        QFETCH(float, fps);
        QFETCH(QList<qint64>, times);
        QFETCH(QList<int>, delivered);
        Rig rig;
        rig.StartAndSettle();
        Seen seen;
        const VisionStreamerPtr stream = rig.device->Stream(1, 0, 0, fps, seen.OnFrame(), seen.OnStopped());
        SettleEvents();
        for (const qint64 t : std::as_const(times))
            rig.FrameAt(t);
        QCOMPARE(seen.frames, delivered);
        stream->Stop();
        SettleEvents();
        // Frames held back by the throttle have to return to the worker as well.
        QCOMPARE(rig.worker->Outstanding(), 0);
    }

    void budgetCountsThrottledFrames()
    {
        Rig rig;
        rig.StartAndSettle();
        Seen seen;
        // Budget 3 at fps 2: frames at 1001, 1100 and 1200 use it up; only
        // the first got through the interval.
        const VisionStreamerPtr stream = rig.device->Stream(1, 0, 3, 2.0f, seen.OnFrame(), seen.OnStopped());
        // The frame at 1001 makes 1501 due, so 1100 and 1200 are held back but still counted. The
        // one at 1600 would be late enough, but the stream has ended by then.
        for (const qint64 t : {1001, 1100, 1200, 1600})
            rig.FrameAt(t);
        QCOMPARE(seen.frames, (QList<int>{1}));
        QCOMPARE(seen.stopped, 1);
    }

    void framesNobodyListensToGoBackAtOnce()
    {
        Rig rig;
        rig.StartAndSettle();
        Seen seen;
        const VisionStreamerPtr stream = rig.device->Stream(1, 0, 0, 0.0f, seen.OnFrame(), seen.OnStopped());
        SettleEvents();
        // Mode 2 has no stream; the open one is for mode 1.
        rig.worker->PushFrameForMode(2);
        SettleEvents();
        QVERIFY(seen.frames.isEmpty());
        QCOMPARE(rig.worker->Returned(), (QList<int>{1}));
        QCOMPARE(rig.worker->inFlight.load(), 0u);
        // The frame went back without being converted to an image, so unwanted frames cost no
        // conversion.
        QCOMPARE(rig.worker->Conversions(), 0);
        stream->Stop();
    }

    void heldFrameReturnsOnceWhenLastCopyGoes()
    {
        Rig rig;
        rig.StartAndSettle();
        // The lists keep copies after the callbacks return, which keeps the frame away from the
        // worker.
        QList<VisionFrame> keptA, keptB;
        const VisionStreamerPtr a = rig.device->Stream(
            1, 0, 0, 0.0f, [&](VisionFrame f) { keptA.append(f); }, nullptr);
        const VisionStreamerPtr b = rig.device->Stream(
            1, 0, 0, 0.0f, [&](VisionFrame f) { keptB.append(f); }, nullptr);
        rig.FrameAt(1001);
        QCOMPARE(keptA.size(), 1);
        QVERIFY(rig.worker->Returned().isEmpty());
        // Two streams hold copies, but it is one frame and counts once.
        QCOMPARE(rig.worker->inFlight.load(), 1u);
        keptA.clear();
        SettleEvents();
        // The copy in the second list still holds the frame, so clearing the first returns
        // nothing.
        QVERIFY(rig.worker->Returned().isEmpty());
        keptB.clear();
        SettleEvents();
        QCOMPARE(rig.worker->Returned(), (QList<int>{1}));
        QCOMPARE(rig.worker->UnknownReturns(), 0);
        QCOMPARE(rig.worker->inFlight.load(), 0u);
        a->Stop();
        b->Stop();
    }

    // Returning is tied to the frame object a device makes on delivery. A frame no device took is
    // never given back and stays outstanding.
    void undeliveredFrameIsNeverReturned()
    {
        Rig rig;
        // Never started: nothing listens to the worker.
        rig.worker->PushFrameForMode(0);
        SettleEvents();
        QCOMPARE(rig.worker->FramesMade(), 1);
        QVERIFY(rig.worker->Returned().isEmpty());
        QCOMPARE(rig.worker->Outstanding(), 1);
    }

    void workerHandsOutAtMostTwoFrames()
    {
        Rig rig;
        rig.StartAndSettle();
        QList<VisionFrame> kept;
        const VisionStreamerPtr stream = rig.device->Stream(
            1, 0, 0, 0.0f, [&](VisionFrame f) { kept.append(f); }, nullptr);
        // Frames 1 and 2 are kept and fill the limit, so the next two pushes are dropped at the
        // worker.
        for (int i = 0; i < 4; ++i)
            rig.FrameAt(1001 + i);
        QCOMPARE(kept.size(), 2);
        QCOMPARE(rig.worker->FramesDropped(), 2);
        kept.removeFirst();
        SettleEvents();
        rig.FrameAt(1010);
        QCOMPARE(kept.size(), 2);
        // Dropped pushes use up no number: the first frame made after a place came free is 3, not
        // 5.
        QCOMPARE(FileVisionFrameNumber(kept.last().Image()), 3);
        kept.clear();
        stream->Stop();
    }

    // A Stop during the start is remembered and sent once the worker has answered, so both
    // callbacks run, in the order of the calls.
    void stopWhileStarting()
    {
        Rig rig;
        QStringList order;
        rig.device->Start([&](ModeList* list)
                          { order << QStringLiteral("started %1").arg(list->modes.size()); });
        QCOMPARE(rig.device->state, VisionDevice::Starting);
        rig.device->Stop([&] { order << QStringLiteral("stopped"); });
        // Still Starting: the stop order has not gone out yet.
        QCOMPARE(rig.device->state, VisionDevice::Starting);
        QVERIFY(order.isEmpty());
        SettleEvents();
        QCOMPARE(order, (QStringList{"started 2", "stopped"}));
        QCOMPARE(rig.device->state, VisionDevice::Idle);
        QCOMPARE(rig.worker->Calls(), (QStringList{"start", "stop"}));
    }

    void startWhileStopping()
    {
        Rig rig;
        rig.StartAndSettle();
        // New modes between the two starts show that the second start delivers the list as it is
        // then, not the one from before.
        rig.worker->SetModes({{5, QSize(640, 480), QStringLiteral("YUYV"), 15.0f, false}});
        QStringList order;
        rig.device->Stop([&] { order << QStringLiteral("stopped"); });
        QCOMPARE(rig.device->state, VisionDevice::Stopping);
        // A Start during the stop waits for the stop to finish, so the worker sees stop and then
        // start, never the reverse.
        rig.device->Start(
            [&](ModeList* list)
            {
                QStringList names;
                for (const CameraMode* m : list->modes)
                    names << m->name;
                order << QStringLiteral("started ") + names.join(QLatin1Char(','));
            });
        SettleEvents();
        QCOMPARE(order, (QStringList{"stopped", "started 640x480 YUYV"}));
        QCOMPARE(rig.device->state, VisionDevice::Running);
        QCOMPARE(rig.worker->Calls(), (QStringList{"start", "stop", "start"}));
    }

    void startAndStopByState()
    {
        Rig rig;
        int stoppedAtOnce = 0;
        rig.device->Stop([&] { ++stoppedAtOnce; });
        // With nothing to stop, the callback runs inside the call.
        QCOMPARE(stoppedAtOnce, 1); // idle
        QCOMPARE(rig.device->state, VisionDevice::Idle);

        rig.StartAndSettle();
        int startedAtOnce = 0;
        ModeList* given = nullptr;
        rig.device->Start(
            [&](ModeList* list)
            {
                ++startedAtOnce;
                given = list;
            });
        QCOMPARE(startedAtOnce, 1); // running
        // The callback gets the address of the worker's own list, not a copy, so the list lives no
        // longer than the worker.
        QCOMPARE(given, &rig.worker->modes);
        QCOMPARE(rig.worker->CallCount("start"), 1);

        // A stream asked while the worker stops ends at once.
        rig.device->Stop(nullptr);
        Seen late;
        rig.device->Stream(1, 0, 0, 0.0f, late.OnFrame(), late.OnStopped());
        QCOMPARE(late.stopped, 1);
        SettleEvents();
        QCOMPARE(rig.device->state, VisionDevice::Idle);
    }

    void fullStopEndsEveryStream()
    {
        Rig rig;
        rig.StartAndSettle();
        Seen a, b;
        const VisionStreamerPtr first = rig.device->Stream(0, 0, 0, 0.0f, a.OnFrame(), a.OnStopped());
        const VisionStreamerPtr second = rig.device->Stream(2, 0, 0, 0.0f, b.OnFrame(), b.OnStopped());
        SettleEvents();
        MessageCapture log;
        int stopped = 0;
        rig.device->Stop([&] { ++stopped; });
        // The streams end inside Stop, while its own callback waits for the worker's answer:
        // stopped is still 0 below and becomes 1 after the events.
        QCOMPARE(a.stopped, 1);
        QCOMPARE(b.stopped, 1);
        QVERIFY(rig.device->streams.empty());
        QVERIFY(log.DebugTexts().contains(QStringLiteral("VISION: full stop")));
        QVERIFY(!log.DebugTexts().contains(QStringLiteral("VISION: streams are still active after Stop")));
        QCOMPARE(stopped, 0);
        SettleEvents();
        QCOMPARE(stopped, 1);
        // Each mode is stopped before the worker as a whole.
        QCOMPARE(rig.worker->Calls(),
                 (QStringList{"start", "startMode 0", "startMode 2", "stopMode 0", "stopMode 2", "stop"}));
        first->Stop(); // already ended: nothing more
        QCOMPARE(a.stopped, 1);
    }

    void stoppedCallbackThatThrowsIsContained()
    {
        Rig rig;
        // At creation on an idle device the throw is swallowed.
        rig.device->Stream(1, 0, 0, 0.0f, nullptr, [] { throw std::runtime_error("idle"); });
        rig.StartAndSettle();
        const VisionStreamerPtr stream =
            rig.device->Stream(1, 0, 0, 0.0f, nullptr, [] { throw std::runtime_error("running"); });
        // Capturing begins after the idle case, so the message can only come from the running
        // stream.
        MessageCapture log;
        stream->Stop();
        QVERIFY(log.DebugTexts().contains(QStringLiteral("VISION: exception in stream stop")));
        SettleEvents();
        // The throw must not cut the clean-up short: the worker still gets its order to stop the
        // mode.
        QCOMPARE(rig.worker->CallCount("stopMode 1"), 1);
    }

    void streamModePicksTheBackEndMode_data()
    {
        // modeIndex counts entries of the mode list, while the number in call is the back end's
        // mode. Entry 1 covers back-end modes 1 and 2, and modeFps decides between them: 30 gives
        // mode 1, 1 gives mode 2.
        QTest::addColumn<int>("modeIndex");
        QTest::addColumn<float>("modeFps");
        QTest::addColumn<QString>("call"); // empty: an empty streamer
        QTest::newRow("1920x1080 for 30") << 1 << 30.0f << "startMode 1";
        QTest::newRow("1920x1080 for 1: the 5 fps mode") << 1 << 1.0f << "startMode 2";
        QTest::newRow("1280x720") << 0 << 1.0f << "startMode 0";
        QTest::newRow("index past the list") << 2 << 30.0f << "";
        QTest::newRow("negative index") << -1 << 30.0f << "";
    }

    void streamModePicksTheBackEndMode()
    {
        QFETCH(int, modeIndex);
        QFETCH(float, modeFps);
        QFETCH(QString, call);
        Rig rig;
        Seen early;
        // Before the first start there is no mode list at all.
        const VisionStreamerPtr none =
            rig.device->StreamMode(0, 30.0f, 0, 0, 0.0f, early.OnFrame(), early.OnStopped());
        // -1 marks an empty streamer.
        QCOMPARE(none->deviceMode, -1);
        rig.StartAndSettle();
        Seen seen;
        const VisionStreamerPtr stream =
            rig.device->StreamMode(modeIndex, modeFps, 0, 0, 0.0f, seen.OnFrame(), seen.OnStopped());
        SettleEvents();
        rig.FrameAt(1001);
        if (call.isEmpty())
        {
            QCOMPARE(stream->deviceMode, -1);
            QVERIFY(!stream->stopAction);
            stream->Stop();
            QCOMPARE(rig.worker->Calls(), QStringList{"start"});
            QVERIFY(seen.frames.isEmpty());
            // Unlike Stream on an idle device, an empty streamer never calls the stopped callback,
            // not even on Stop. A caller has to look at deviceMode instead.
            QCOMPARE(seen.stopped, 0);
        }
        else
        {
            QCOMPARE(rig.worker->Calls(), (QStringList{"start", call}));
            QCOMPARE(seen.frames, (QList<int>{1}));
            stream->Stop();
            QCOMPARE(seen.stopped, 1);
        }
        QVERIFY(early.frames.isEmpty());
        QCOMPARE(early.stopped, 0);
    }

    void settingsTravelToAndFromTheWorker()
    {
        Rig rig;
        VisionCameraSettings controls;
        controls[QStringLiteral("focus")] = {{QStringLiteral("has_value"), true},
                                             {QStringLiteral("value"), 0.5}};
        rig.worker->SetControls(controls);
        rig.StartAndSettle();
        QList<VisionCameraSettings> answers;
        // The waiter is added before the request, so it is in place when the answer comes. The
        // answer empties the list, so a waiter is called once.
        rig.device->settingsWaiters.push_back([&](VisionCameraSettings s) { answers.append(s); });
        rig.device->RequestWorkerSettings();
        SettleEvents();
        QCOMPARE(answers, (QList<VisionCameraSettings>{controls}));
        QVERIFY(rig.device->settingsWaiters.empty());

        VisionCameraSettings change;
        change[QStringLiteral("focus")] = {{QStringLiteral("auto"), false}, {QStringLiteral("value"), 0.3}};
        rig.device->UpdateWorkerSettings(change);
        SettleEvents();
        // The device hands the change on as it is, without adding the keys that the worker's own
        // settings carry.
        QCOMPARE(rig.worker->LastUpdate(), change);
    }

    void workersOnTheirOwnThread()
    {
        FileVisionDeviceSource source(FileVisionDeviceSource::OwnThread);
        VisionDevice* device = source.AddCamera(QStringLiteral("t"), QStringLiteral("t"), CommonModes());
        FileVisionWorker* worker = FileVisionDeviceSource::WorkerOf(device);
        // This worker makes frames by itself, so the test waits for counts instead of pushing
        // frames.
        worker->SetFrameInterval(2);
        ModeList* modes = nullptr;
        device->Start([&](ModeList* list) { modes = list; });
        // The answer crosses threads, so its arrival time is open and a single pass over the
        // events might miss it.
        QTRY_COMPARE(device->state, VisionDevice::Running);
        QCOMPARE(worker->thread(), source.WorkerThread());
        QCOMPARE(int(modes->modes.size()), 2);

        QList<VisionFrame> kept;
        bool keep = true;
        int delivered = 0;
        QSize size;
        const VisionStreamerPtr stream = device->Stream(
            1, 0, 0, 0.0f,
            [&](VisionFrame f)
            {
                ++delivered;
                size = f.Image().size();
                if (keep)
                    kept.append(f);
            },
            nullptr);
        QTRY_VERIFY(delivered >= 2);
        // Two frames held: the worker drops the rest at its own end.
        QTRY_VERIFY(worker->FramesDropped() > 0);
        // Both frames are still in kept, so the limit of two stops further deliveries however long
        // the worker runs.
        QCOMPARE(delivered, 2);
        QCOMPARE(size, QSize(1920, 1080));
        // Were keep still true, two more frames would fill the list again and delivery would end
        // at 4, short of the 5 awaited below.
        keep = false;
        kept.clear();
        QTRY_VERIFY(delivered >= 5);
        int stopped = 0;
        device->Stop([&] { ++stopped; });
        QTRY_COMPARE(stopped, 1);
        QCOMPARE(device->state, VisionDevice::Idle);
        // Returned frames travel back to the worker's thread, so the count may reach 0 only some
        // time after the stop.
        QTRY_COMPARE(worker->Outstanding(), 0);
        QCOMPARE(worker->UnknownReturns(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVisionDevice)
#include "tst_visiondevice.moc"
