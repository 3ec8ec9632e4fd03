// Network cameras over HTTP, each played by a scripted server on loopback.

#include "camera/capture/HTTPVisionSource.h"
#include "support/TestSupport.h"
#include "support/camera/HttpCameraFixtures.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
// The stream keys and modes a worker found: "<mode> <w>x<h> <format> <url end>".
QStringList ModeLines(HTTPVisionWorker* worker, quint16 port)
{
    // The server's port differs from run to run, so the common start of the address is cut off and
    // the expected lines can be constants. A mode without a generator shows as "?" instead of
    // failing the lookup.
    QStringList lines;
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    for (const CameraMode* mode : worker->modes.modes)
    {
        const int deviceMode = mode->DeviceModeForRate(2.0f);
        const auto generator = worker->modeGenerators.find(deviceMode);
        const QString url =
            generator == worker->modeGenerators.end() ? QStringLiteral("?") : generator->second(worker).url;
        // The address has to go in with the last arg() call. An encoded key such as "a%2F..%2Fb"
        // contains "%2", which a further arg() would take for a place marker and replace.
        lines.append(QStringLiteral("%1 %2x%3 %4 %5")
                         .arg(deviceMode)
                         .arg(mode->size.width())
                         .arg(mode->size.height())
                         .arg(mode->format, url.startsWith(base) ? url.mid(base.size()) : url));
    }
    return lines;
}

// Builds {"Stream": {key: {"resolution": {"value": text}}}}. QJsonObject keeps its keys sorted, so
// the order of the list is lost, and a repeated key replaces the earlier entry.
QByteArray StreamConfig(const QList<QPair<QString, QString>>& streams)
{
    QJsonObject all;
    for (const auto& entry : streams)
    {
        QJsonObject resolution{{QStringLiteral("value"), entry.second}};
        all.insert(entry.first, QJsonObject{{QStringLiteral("resolution"), resolution}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("Stream"), all}}).toJson();
}

// The frames a worker hands out, with their picture numbers.
struct FrameLog
{
    // Without a clock of its own the log counts milliseconds from its construction. That default
    // clock captures this, so a log must stay where it was built and not be copied.
    explicit FrameLog(HTTPVisionWorker* worker, std::function<qint64()> now = {}) : clock(std::move(now))
    {
        if (!clock)
        {
            started.start();
            clock = [this] { return started.elapsed(); };
        }
        // The worker is the context object, so the connection ends with the worker and not with
        // the log. Tests stop the stream before the log goes out of scope, or a late frame would
        // write into a dead object.
        QObject::connect(worker, &VisionWorker::frameReady, worker,
                         [this, worker](int mode, VisionFrame frame)
                         {
                             modes.append(mode);
                             numbers.append(PictureNumber(frame.Image()));
                             // Accepting returns the picture to the worker. Without it the worker
                             // would stop handing out frames after two, as
                             // picturesBeyondTheLimitAreDropped shows.
                             times.append(clock());
                             // Consumed at once, as a device would.
                             worker->accepted(frame.data->ref);
                         });
    }
    QList<int> modes;
    QList<int> numbers;
    QList<qint64> times; // when each frame was handed out
    std::function<qint64()> clock;
    QElapsedTimer started;
};

// A source with one camera of each kind, reached on `port`.
struct Rig
{
    HTTPVisionDeviceSource source;
    HTTPVisionWorker* Announced(quint16 port)
    {
        // The port must be set before the camera is created, because the address for its
        // configuration is built from it.
        source.cameraPort = port;
        source.CreateKWIPCamera(QStringLiteral("KWUDP:127.0.0.1"), QStringLiteral("KW IP Camera @ 127.0.0.1"),
                                QStringLiteral("127.0.0.1"), 2.0f);
        return HTTPVisionDeviceSource::WorkerOf(source.FindDevice(QStringLiteral("KWUDP:127.0.0.1")));
    }
    // A camera with one fixed picture address has no configuration to read. The first picture it
    // sends supplies the size of its single mode.
    HTTPVisionWorker* Fixed(quint16 port, float fps, const QString& path = QStringLiteral("/photo"))
    {
        source.CreateHTTPCamera(QStringLiteral("KWHTTP:test"), QStringLiteral("Test"),
                                QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path),
                                QStringLiteral("PNG"), fps);
        return HTTPVisionDeviceSource::WorkerOf(source.FindDevice(QStringLiteral("KWHTTP:test")));
    }
};
} // namespace

class TestHTTPVisionSource : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy stores signal arguments as QVariant, so the vision types have to be registered
    // before a test reads them back.
    void initTestCase() { RegisterVisionMetaTypes(); }

    // The column "started" is the number of started signals expected. A configuration with a
    // Stream member starts the worker even if no entry in it is usable; a body without one does
    // not.
    void configurationGivesModes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("started");
        QTest::addColumn<QStringList>("modes");

        // Mode numbers follow the sorted keys and not the order of sending, so "a" becomes mode 0
        // although it was listed second.
        QTest::newRow("keys in ascending order")
            << StreamConfig({{"b", "640x480@30"}, {"a", "1280x720@30"}}) << 1
            << QStringList{"0 1280x720 JPG /streamJpg/a", "1 640x480 JPG /streamJpg/b"};
        // Numbers are given to accepted entries only. "b" is mode 0 here, which keeps the numbers
        // free of gaps.
        QTest::newRow("a bad resolution takes no index")
            << StreamConfig({{"a", "1280*720@30"}, {"b", "640x480@15"}}) << 1
            << QStringList{"0 640x480 JPG /streamJpg/b"};
        QTest::newRow("value without @ is read alike")
            << StreamConfig({{"a", "800x600"}}) << 1 << QStringList{"0 800x600 JPG /streamJpg/a"};
        // 16384 is the last size accepted and 1 the first, checked on each side separately:
        // 16384x1 passes, 0x480 and 16385x10 do not.
        QTest::newRow("sizes outside 1 to 16384")
            << StreamConfig({{"a", "0x480@30"}, {"b", "16385x10@1"}, {"c", "16384x1@1"}}) << 1
            << QStringList{"0 16384x1 JPG /streamJpg/c"};
        // The slashes in a key are percent-encoded, so the key cannot climb to another path on the
        // camera.
        QTest::newRow("a key is one path segment") << StreamConfig({{"a/../b", "640x480@30"}}) << 1
                                                   << QStringList{"0 640x480 JPG /streamJpg/a%2F..%2Fb"};
        // The limit is inclusive: a key of 64 characters is kept and one of 65 is skipped.
        QTest::newRow("keys with control characters or over 64 bytes")
            << StreamConfig({{QStringLiteral("x\u0001"), "640x480@30"},
                             {QString(65, QLatin1Char('k')), "640x480@30"},
                             {QString(64, QLatin1Char('m')), "320x240@30"}})
            << 1 << QStringList{"0 320x240 JPG /streamJpg/" + QString(64, QLatin1Char('m'))};
        QTest::newRow("unusable entries still start") << QByteArray(R"({"Stream": {"a": {"resolution": {}},
            "b": {"resolution": {"value": 5}}, "c": 7}})")
                                                      << 1 << QStringList{};
        QTest::newRow("not JSON") << QByteArray("<html>camera</html>") << 0 << QStringList{};
        QTest::newRow("no Stream member") << QByteArray(R"({"Streams": {}})") << 0 << QStringList{};
    }
    void configurationGivesModes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, started);
        QFETCH(QStringList, modes);
        ScriptedCamera camera([body](int, const QByteArray&) { return ScriptedCamera::Body(body); });
        Rig rig;
        HTTPVisionWorker* worker = rig.Announced(camera.Port());
        QSignalSpy spy(worker, &VisionWorker::started);
        worker->start();
        QTRY_COMPARE(camera.Count(), 1);
        // The request's arrival at the camera does not mean that the answer has been handled.
        // Waiting for the worker to let go of its reply gives the rows that expect no started
        // signal a fixed point at which to count.
        QTRY_VERIFY(!worker->reply);
        QCOMPARE(camera.Targets().value(0), QByteArray("/config"));
        QCOMPARE(spy.count(), started);
        QCOMPARE(ModeLines(worker, camera.Port()), modes);
    }

    void moreThan32StreamsKeepThe32First()
    {
        QList<QPair<QString, QString>> streams;
        // The two-digit padding makes the sorted order equal the numeric one, since "s10" would
        // sort before "s2". Of s00 to s39 the first 32 end at s31.
        for (int i = 0; i < 40; ++i)
            streams.append({QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')),
                            QStringLiteral("%1x100@5").arg(100 + i)});
        const QByteArray body = StreamConfig(streams);
        ScriptedCamera camera([body](int, const QByteArray&) { return ScriptedCamera::Body(body); });
        Rig rig;
        HTTPVisionWorker* worker = rig.Announced(camera.Port());
        QSignalSpy spy(worker, &VisionWorker::started);
        worker->start();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(int(worker->modes.modes.size()), 32);
        // The generators are kept in order of mode number, so the last one belongs to the highest
        // mode.
        QCOMPARE(worker->modeGenerators.rbegin()->second(worker).url.section('/', -1), QStringLiteral("s31"));
    }

    void streamKeyReachesTheCameraEncoded()
    {
        const QByteArray config = StreamConfig({{"a/../b", "64x48@30"}});
        // The camera numbers its requests from 1. The first gets the configuration, the second is
        // the first stream request, so the first frame carries picture number 2.
        ScriptedCamera camera([config](int n, const QByteArray&)
                              { return n == 1 ? ScriptedCamera::Body(config) : ScriptedCamera::Picture(n); });
        Rig rig;
        HTTPVisionWorker* worker = rig.Announced(camera.Port());
        FrameLog frames(worker);
        QSignalSpy started(worker, &VisionWorker::started);
        worker->start();
        QTRY_COMPARE(started.count(), 1);
        worker->startMode(0);
        QTRY_VERIFY(!frames.numbers.isEmpty());
        // The target is compared as the server received it, which shows that the encoding survives
        // QUrl and the request as well as the worker's own string.
        QCOMPARE(camera.Targets().value(1), QByteArray("/streamJpg/a%2F..%2Fb"));
        QCOMPARE(frames.modes.first(), 0);
        QCOMPARE(frames.numbers.first(), 2);
        worker->stop();
    }

    void oneModeStreamsAtATime()
    {
        const QByteArray config = StreamConfig({{"a", "64x48@30"}, {"b", "32x24@30"}});
        ScriptedCamera camera(
            [config](int n, const QByteArray& target)
            {
                if (target == "/config")
                    return ScriptedCamera::Body(config);
                return ScriptedCamera::Picture(n, "JPG");
            });
        Rig rig;
        HTTPVisionWorker* worker = rig.Announced(camera.Port());
        FrameLog frames(worker);
        QSignalSpy started(worker, &VisionWorker::started);
        worker->start();
        QTRY_COMPARE(started.count(), 1);
        worker->startMode(0);
        // A second start while a mode streams is ignored; it neither replaces the running mode nor
        // waits for its turn.
        worker->startMode(1);
        QCOMPARE(worker->streamMode, 0);
        QTRY_COMPARE(frames.numbers.size(), 2);
        // Stopping a mode that is not the one streaming must leave the stream alone.
        worker->stopMode(1);
        QCOMPARE(worker->streamMode, 0);
        // Between two pictures there may be no reply in flight, but then the next request is
        // waiting in the queue. One of the two has to hold as long as the stream is alive.
        QVERIFY(worker->reply || !worker->queue.empty());
        // Stopping has to clear three places a further request could come from: the reply in
        // flight, the queue and the wait timer.
        worker->stopMode(0);
        QCOMPARE(worker->streamMode, -1);
        QVERIFY(!worker->reply);
        QVERIFY(worker->queue.empty());
        QVERIFY(!worker->waitTimer.isActive());
        const int seen = camera.Count();
        // The rig announces 2 pictures per second, an interval of 500 ms. Waiting 700 ms leaves
        // time for another request to show up if one were still pending.
        QTest::qWait(700);
        QCOMPARE(camera.Count(), seen);
        QVERIFY(!camera.Targets().contains("/streamJpg/b"));
        QVERIFY(frames.modes.count(1) == 0);
    }

    void modeWithoutGeneratorRequestsNothing()
    {
        ScriptedCamera camera([](int, const QByteArray&) { return ScriptedCamera::Picture(1); });
        Rig rig;
        HTTPVisionWorker* worker = rig.Announced(camera.Port());
        // Before the set-up request completed: no generators yet.
        worker->startMode(3);
        // The mode is recorded as streaming although nothing can be requested for it, so it still
        // has to be stopped to bring the worker back to -1.
        QCOMPARE(worker->streamMode, 3);
        QVERIFY(worker->queue.empty());
        QVERIFY(!worker->reply);
        worker->stopMode(3);
        QCOMPARE(worker->streamMode, -1);
        QCOMPARE(camera.Count(), 0);
    }

    void cameraAddedTwiceKeepsOneDevice()
    {
        Rig rig;
        QSignalSpy published(&rig.source, &VisionDeviceSource::deviceList);
        HTTPVisionWorker* first = rig.Announced(1);
        QCOMPARE(published.count(), 1);
        // The identifier alone decides whether a camera is known. The same one with another name,
        // address and format neither adds a device nor publishes the list again.
        rig.source.CreateHTTPCamera(QStringLiteral("KWUDP:127.0.0.1"), QStringLiteral("Other"),
                                    QStringLiteral("http://127.0.0.1:2/other"), QStringLiteral("JPG"), 1.0f);
        QCOMPARE(rig.source.devices.size(), 1);
        QCOMPARE(published.count(), 1);
        // An absent camera added again only becomes present again.
        first->available = false;
        // The list is published because the camera's presence changed. The device keeps its first
        // name and address; "New name" is not taken over.
        rig.source.CreateKWIPCamera(QStringLiteral("KWUDP:127.0.0.1"), QStringLiteral("New name"),
                                    QStringLiteral("127.0.0.1"), 2.0f);
        QCOMPARE(rig.source.devices.size(), 1);
        QCOMPARE(published.count(), 2);
        QVERIFY(first->available);
        QCOMPARE(first->setupGenerator(first).url, QStringLiteral("http://127.0.0.1:1/config"));
        QCOMPARE(published.last().at(1).toStringList(), QStringList{"KW IP Camera @ 127.0.0.1"});
    }

    void publishedListNamesAbsentCameras()
    {
        Rig rig;
        rig.Announced(1)->available = false;
        rig.Fixed(2, 1.0f);
        // The spy is made after both cameras were added, so it counts the one list that
        // refreshDevices() publishes.
        QSignalSpy published(&rig.source, &VisionDeviceSource::deviceList);
        rig.source.refreshDevices();
        QCOMPARE(published.count(), 1);
        QCOMPARE(published.first().at(1).toStringList(), (QStringList{"KW IP Camera @ 127.0.0.1", "Test"}));
        QCOMPARE(published.first().at(2).toInt(), -1);
    }

    // A request for settings is answered even though there are none, so a caller that waits for
    // the signal gets one.
    void settingsAreAlwaysEmpty()
    {
        Rig rig;
        HTTPVisionWorker* worker = rig.Fixed(1, 1.0f);
        QSignalSpy spy(worker, &VisionWorker::cameraSettings);
        worker->requestSettings();
        QCOMPARE(spy.count(), 1);
        QVERIFY(spy.first().at(0).value<VisionCameraSettings>().isEmpty());
    }

    // Request 1 sizes the mode, request 2 brings the first frame and request 3 is the one
    // measured. At 0.5 pictures per second the interval is 1000 / 0.5 = 2000 ms, counted from the
    // reply and not from the previous request.
    void fixedUrlCameraWaitsItsIntervalAfterEachReply()
    {
        ScriptedCamera camera([](int n, const QByteArray&) { return ScriptedCamera::Picture(n); });
        Rig rig;
        HTTPVisionWorker* worker = rig.Fixed(camera.Port(), 0.5f);
        // Frames stamped on the camera's clock: the next request must
        // arrive at least 2000 ms after the reply that made the frame.
        FrameLog frames(worker, [&camera] { return camera.Now(); });
        QSignalSpy started(worker, &VisionWorker::started);
        worker->start();
        QTRY_COMPARE(started.count(), 1);
        const CameraMode* mode = worker->modes.modes.at(0);
        QCOMPARE(mode->size, QSize(64, 48));
        QCOMPARE(mode->format, QStringLiteral("PNG"));
        QCOMPARE(mode->rates, QList<float>{0.5f});
        worker->startMode(0);
        QCOMPARE(worker->waitTimer.interval(), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(frames.numbers.size(), 1, 5000);
        // The first picture only sized the mode.
        QCOMPARE(frames.numbers.first(), 2);
        const qint64 replyEnd = frames.times.first();
        QTRY_COMPARE_WITH_TIMEOUT(camera.Count(), 3, 5000);
        // Arrivals count from 0, so index 2 is the third request.
        QVERIFY2(camera.Arrivals().at(2) - replyEnd >= 2000,
                 qPrintable(QString::number(camera.Arrivals().at(2) - replyEnd)));
        worker->stop();
    }

    void undecodableBodyIsSkippedAndTheStreamGoesOn()
    {
        ScriptedCamera camera(
            [](int n, const QByteArray&)
            { return n == 3 ? ScriptedCamera::Body("not a picture") : ScriptedCamera::Picture(n); });
        Rig rig;
        HTTPVisionWorker* worker = rig.Fixed(camera.Port(), 50.0f);
        FrameLog frames(worker);
        QSignalSpy started(worker, &VisionWorker::started);
        worker->start();
        QTRY_COMPARE(started.count(), 1);
        worker->startMode(0);
        // At 50 pictures per second more frames can arrive before the condition is looked at
        // again, so the test waits for at least three and compares the first three.
        QTRY_VERIFY(frames.numbers.size() >= 3);
        worker->stop();
        // Picture 1 went into sizing the mode and 3 could not be decoded. The gap shows that the
        // stream asked again instead of ending.
        QCOMPARE(frames.numbers.mid(0, 3), (QList<int>{2, 4, 5}));
    }

    void undecodableFirstPictureGivesNoModes()
    {
        ScriptedCamera camera([](int, const QByteArray&) { return ScriptedCamera::Body("garbage"); });
        Rig rig;
        HTTPVisionWorker* worker = rig.Fixed(camera.Port(), 1.0f);
        QSignalSpy started(worker, &VisionWorker::started);
        worker->start();
        QTRY_COMPARE(camera.Count(), 1);
        // Waits until the answer has been handled; before that the missing started signal would
        // prove nothing.
        QTRY_VERIFY(!worker->reply);
        QCOMPARE(started.count(), 0);
        QVERIFY(worker->modes.modes.empty());
    }

    void stalledRequestFailsAndTheStreamRecovers()
    {
        ScriptedCamera camera([](int n, const QByteArray&)
                              { return n == 2 ? ScriptedCamera::Stall() : ScriptedCamera::Picture(n); });
        Rig rig;
        HTTPVisionWorker* worker = rig.Fixed(camera.Port(), 50.0f);
        // The normal limit is checked first and then shortened, so the stall costs 300 ms instead
        // of 10 s. It has to be changed before the requests are sent.
        QCOMPARE(worker->transferTimeoutMs, 10000);
        worker->transferTimeoutMs = 300;
        FrameLog frames(worker);
        MessageCapture log;
        QSignalSpy started(worker, &VisionWorker::started);
        worker->start();
        QTRY_COMPARE(started.count(), 1);
        worker->startMode(0);
        QTRY_VERIFY_WITH_TIMEOUT(!frames.numbers.isEmpty(), 5000);
        worker->stop();
        // Request 2 stalls and fails, and request 3 brings the first frame.
        QCOMPARE(frames.numbers.first(), 3);
        // The log's clock started before the stalled request was sent, so the first frame cannot
        // be earlier than the full timeout.
        QVERIFY(frames.times.first() >= 300);
        QVERIFY(log.DebugTexts().join('\n').contains(
            "VISION: HTTP Camera error: no data within the transfer timeout"));
    }

    void oversizeBodiesAreAborted()
    {
        ScriptedCamera camera(
            [](int n, const QByteArray&)
            {
                if (n == 2)
                {
                    FakeHttpMachine::Answer big;
                    // The oversize answer is 40 MiB, sent with pauses. The pauses stretch the
                    // transfer, so that an abort leaves a part of it unsent, which the byte count
                    // at the end can show.
                    big.streamBytes = 40LL * 1024 * 1024;
                    big.streamPauseMs = 40;
                    return big;
                }
                return ScriptedCamera::Picture(n);
            });
        Rig rig;
        HTTPVisionWorker* worker = rig.Fixed(camera.Port(), 50.0f);
        FrameLog frames(worker);
        MessageCapture log;
        QSignalSpy started(worker, &VisionWorker::started);
        worker->start();
        QTRY_COMPARE(started.count(), 1);
        worker->startMode(0);
        QTRY_VERIFY_WITH_TIMEOUT(!frames.numbers.isEmpty(), 10000);
        worker->stop();
        // The aborted request costs its picture but not the stream: the next request delivers.
        QCOMPARE(frames.numbers.first(), 3);
        QVERIFY(log.DebugTexts().join('\n').contains("VISION: HTTP Camera error: body too large"));
        // Cut off on the way, not read to the end.
        QVERIFY2(camera.Machine().m_streamedBytes.load() < 40LL * 1024 * 1024,
                 qPrintable(QString::number(camera.Machine().m_streamedBytes.load())));
    }

    void oversizeConfigurationIsAborted()
    {
        QByteArray config = StreamConfig({{"a", "640x480@30"}});
        // The padding goes in as the first member, right after the opening brace. The text stays
        // valid JSON with a usable stream, as checked below, so its size of over 2 MiB is the one
        // reason left for refusing it.
        config.insert(config.indexOf('{') + 1,
                      QByteArray(" \"pad\": \"") + QByteArray(2 * 1024 * 1024, 'x') + "\",");
        QVERIFY(QJsonDocument::fromJson(config).isObject());
        ScriptedCamera camera([config](int, const QByteArray&) { return ScriptedCamera::Body(config); });
        Rig rig;
        HTTPVisionWorker* worker = rig.Announced(camera.Port());
        QSignalSpy started(worker, &VisionWorker::started);
        worker->start();
        QTRY_COMPARE(camera.Count(), 1);
        QTRY_VERIFY(!worker->reply);
        // An aborted configuration gives no started signal, just like one that cannot be read.
        QCOMPARE(started.count(), 0);
    }

    void redirectsAreNotFollowed()
    {
        ScriptedCamera camera(
            [](int n, const QByteArray& target)
            {
                // The redirect comes on the first stream request. Following it would put
                // "/elsewhere" on the camera's list of targets; instead the answer counts as a
                // picture that failed and the original address is asked again.
                if (n == 2)
                {
                    FakeHttpMachine::Answer moved;
                    moved.status = 302;
                    moved.body = "";
                    moved.extraHeaders = "Location: /elsewhere\r\n";
                    return moved;
                }
                Q_UNUSED(target);
                return ScriptedCamera::Picture(n);
            });
        Rig rig;
        HTTPVisionWorker* worker = rig.Fixed(camera.Port(), 50.0f);
        FrameLog frames(worker);
        QSignalSpy started(worker, &VisionWorker::started);
        worker->start();
        QTRY_COMPARE(started.count(), 1);
        worker->startMode(0);
        QTRY_VERIFY(!frames.numbers.isEmpty());
        worker->stop();
        QVERIFY(!camera.Targets().contains("/elsewhere"));
        QCOMPARE(frames.numbers.first(), 3);
    }

    void stoppingWhileAReplyIsInFlightDeliversNothing()
    {
        // The first picture sizes the mode, and the requests after it stay unanswered. That holds
        // the worker in the middle of a request for as long as the test needs.
        ScriptedCamera camera([](int n, const QByteArray&)
                              { return n == 1 ? ScriptedCamera::Picture(n) : ScriptedCamera::Stall(); });
        Rig rig;
        HTTPVisionWorker* worker = rig.Fixed(camera.Port(), 50.0f);
        FrameLog frames(worker);
        QSignalSpy started(worker, &VisionWorker::started);
        worker->start();
        QTRY_COMPARE(started.count(), 1);
        worker->startMode(0);
        QTRY_COMPARE(camera.Count(), 2);
        // Makes sure a reply is in flight, otherwise stopping would not exercise the abort.
        QVERIFY(worker->reply);
        worker->stopMode(0);
        QVERIFY(!worker->reply);
        QVERIFY(worker->queue.empty());
        // The interval at 50 pictures per second is 20 ms, so 200 ms would let several further
        // requests through if the aborted reply had scheduled one.
        QTest::qWait(200);
        QVERIFY(frames.numbers.isEmpty());
        QCOMPARE(camera.Count(), 2);
    }

    void picturesBeyondTheLimitAreDropped()
    {
        Rig rig;
        // The worker is not started here; pictures are fed straight into frameChanged(), so no
        // camera is needed.
        HTTPVisionWorker* worker = rig.Fixed(1, 1.0f);
        // A plain spy is used instead of FrameLog because it does not accept the frames, so they
        // stay outstanding.
        QSignalSpy frames(worker, &VisionWorker::frameReady);
        for (int i = 0; i < 3; ++i)
            worker->frameChanged(NumberedPicture(i));
        // Two frames may be outstanding. The third picture is dropped and counted, and the two
        // already handed out are left as they were.
        QCOMPARE(frames.count(), 2);
        QCOMPARE(worker->droppedFrames, 1u);
        const VisionFrame frame = frames.first().at(1).value<VisionFrame>();
        QCOMPARE(frame.data->size, QSize(64, 48));
        QCOMPARE(PictureNumber(frame.Image()), 0);
        // Accepting one frame makes room for one more, so picture 9 gets through and the count
        // rises from 2 to 3.
        worker->accepted(frame.data->ref);
        worker->frameChanged(NumberedPicture(9));
        QCOMPARE(frames.count(), 3);
    }
};

QTEST_MAIN(TestHTTPVisionSource)
#include "tst_httpvisionsource.moc"
