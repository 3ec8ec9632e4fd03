// The Windows capture layer over a scripted platform: device and mode
// records, stream start and stop with the registry, the frames' planes and
// log lines, the controls and the device watcher.

#include "camera/capture/RTVisionAPI.h"
#include "support/TestSupport.h"
#include "support/camera/FakeMediaCapturePlatform.h"

#include <QRegularExpression>
#include <QtTest>

#include <mutex>

namespace
{
using Group = FakeMediaCapturePlatform::Group;

// The arguments are reordered on the way into the record: the rate comes before the size there,
// but last here so that it can default to 30/1. Keeping it a fraction lets a test ask for
// 30000/1001.
MediaFrameFormat Format(const char* subtype, quint32 w, quint32 h, quint32 num = 30, quint32 den = 1)
{
    return {QStringLiteral("Video"), QString::fromLatin1(subtype), num, den, w, h};
}

// The frames a stream hands on, from the platform's thread.
struct FrameLog
{
    struct Entry
    {
        quint32 id;
        QString format;
        QSize size;
        std::vector<VisionPlane> planes;
        // A handle to the locked buffer that the plane pointers point into. It has to go back
        // through RT_releaseFrame exactly once, and the planes may be read only until then.
        void* ref;
    };
    // The lambda captures this, so the log has to stay at its address and outlive every stream
    // started with it. The tests create the log after the platform, so it is destroyed first and
    // its handles go back while the platform still exists.
    RTFrameFn Callback()
    {
        return [this](quint32 id, QString format, QSize size, std::vector<VisionPlane> planes, void* ref)
        {
            std::lock_guard<std::mutex> guard(lock);
            entries.push_back({id, format, size, std::move(planes), ref});
        };
    }
    // Releases whatever is still listed. A test that releases a handle itself must also erase the
    // entry, or this loop would release the same handle a second time.
    ~FrameLog()
    {
        for (const Entry& e : entries)
            RT_releaseFrame(e.ref);
    }
    std::mutex lock;
    std::vector<Entry> entries;
};

// Counts lines, not matches: a line that matches twice still adds 1. The search is unanchored, so
// patterns carry ^ and $ where the whole line matters. An open end such as "^VISION_WINRT: plane:
// " counts the lines of every plane together.
int CountMatching(const QStringList& lines, const QString& pattern)
{
    const QRegularExpression re(pattern);
    int n = 0;
    for (const QString& line : lines)
        n += re.match(line).hasMatch() ? 1 : 0;
    return n;
}

// Makes the asynchronous search look like a plain call. qWaitFor keeps processing events while it
// waits, so an answer queued to this thread can arrive. An empty list may mean no cameras, a
// failed search or a timeout after 5 seconds; only the timeout prints the warning.
QList<RTRecord> Enumerate()
{
    QList<RTRecord> out;
    bool done = false;
    RT_enumerateDevices(
        [&](QList<RTRecord> list)
        {
            out = list;
            done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        qWarning("enumeration did not complete");
    return out;
}

// A camera "cam" with source "src" offering YUY2, MJPG and NV12.
void OneCamera(FakeMediaCapturePlatform& platform)
{
    // The position in the format list is the mode index used throughout these tests: 0 is YUY2, 1
    // is MJPG, 2 is NV12. Inserting or reordering formats here changes what each RT_startCapture
    // call below selects.
    platform.SetGroups({{QStringLiteral("src"), QStringLiteral("cam"), QStringLiteral("Bed camera")}});
    platform.SetFormats(QStringLiteral("src"), {Format("YUY2", 640, 480), Format("MJPG", 1280, 720),
                                                Format("NV12", 640, 480, 30000, 1001)});
}
} // namespace

// Drives the RT_ functions directly. A test creates its fake platform as a local before calling
// the layer and hands it to nobody: existing is enough for the layer to use it, and its
// destruction ends that. Streams and the watcher are state shared by the whole process, so a test
// has to stop what it starts.
class TestRTVisionAPI : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, so a stream left in the
    // registry is blamed on the test that left it instead of upsetting the next one.
    void cleanup() { QCOMPARE(RT_registeredStreams(), (QList<QPair<QString, int>>())); }

    void devicesOneRecordPerCameraInPlatformOrder()
    {
        FakeMediaCapturePlatform platform;
        // Four groups give two records. The second shares cam-1 with the first, so the first
        // group's name wins; the third has no device id and its flag is false, so it is skipped.
        platform.SetGroups({{"src-a", "cam-1", "Bed camera"},
                            {"src-b", "cam-1", "Bed camera (depth)"},
                            {"", "", "", false},
                            {"src-c", "cam-2", "Side camera"}});
        const QList<RTRecord> list = Enumerate();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].value("id").toString(), QStringLiteral("cam-1"));
        QCOMPARE(list[0].value("name").toString(), QStringLiteral("Bed camera"));
        QCOMPARE(list[1].value("id").toString(), QStringLiteral("cam-2"));
        QCOMPARE(list[1].value("name").toString(), QStringLiteral("Side camera"));
        // The search ran on the layer's own thread, in a multi-threaded apartment.
        const QList<QThread*> apartments = platform.ApartmentThreads();
        QCOMPARE(apartments.size(), 1);
        QVERIFY(apartments[0] != QThread::currentThread());
    }

    void devicesAfterAFailureGiveWhatWasFound()
    {
        FakeMediaCapturePlatform platform;
        OneCamera(platform);
        // A search that fails still answers, with what it had found by then, here nothing. The
        // second call shows that the failure leaves no lasting state behind.
        platform.failFind = true;
        QVERIFY(Enumerate().isEmpty());
        platform.failFind = false;
        QCOMPARE(Enumerate().size(), 1);
    }

    void modesLeaveOutMjpgButCountIt()
    {
        FakeMediaCapturePlatform platform;
        OneCamera(platform);
        QList<RTRecord> modes;
        int calls = 0;
        RT_enumerateModes(QStringLiteral("cam"),
                          [&](QList<RTRecord> list)
                          {
                              modes = list;
                              ++calls;
                          });
        // At once, on this thread.
        QCOMPARE(calls, 1);
        QCOMPARE(modes.size(), 2);
        // The index is the position in the platform's own list, not in the list returned, because
        // RT_startCapture takes it back. Leaving out MJPG therefore gives 0 and 2; renumbering to
        // 0 and 1 would start the wrong format.
        QCOMPARE(modes[0].value("index").toInt(), 0);
        QCOMPARE(modes[0].value("mediaType").toString(), QStringLiteral("YUY2"));
        QCOMPARE(modes[0].value("frameSize").toSize(), QSize(640, 480));
        QCOMPARE(modes[0].value("fps").toFloat(), 30.0f);
        QCOMPARE(modes[1].value("index").toInt(), 2);
        QCOMPARE(modes[1].value("mediaType").toString(), QStringLiteral("NV12"));
        // The fraction divided out as a float: 30000 / 1001 = 29.97003.
        QCOMPARE(modes[1].value("fps").toFloat(), 29.97003f);
        // Listing modes opens the camera shared, while RT_startCapture opens it exclusively, as
        // the next test checks.
        QVERIFY(platform.Calls().contains(QStringLiteral("init cam shared")));

        // A device no group names: an empty list, still answered.
        calls = 0;
        // Each answer adds 1 plus the length of its list, so a total of 1 proves both that there
        // was one answer and that it was empty.
        RT_enumerateModes(QStringLiteral("nobody"),
                          [&](QList<RTRecord> list) { calls += 1 + int(list.size()); });
        QCOMPARE(calls, 1);
    }

    void startSelectsTheFormatOfItsIndex()
    {
        FakeMediaCapturePlatform platform;
        OneCamera(platform);
        MessageCapture log;
        FrameLog frames;
        int started = 0;
        RT_startCapture(QStringLiteral("cam"), 2, frames.Callback(), [&] { ++started; });
        // Checked without running the event loop: the started callback has run before
        // RT_startCapture returns. The stop further down behaves the same way.
        QCOMPARE(started, 1);
        const QStringList calls = platform.Calls();
        QVERIFY(calls.contains(QStringLiteral("init cam exclusive")));
        QVERIFY(calls.contains(QStringLiteral("format src 2 NV12")));
        QVERIFY(calls.contains(QStringLiteral("reader realtime")));
        QVERIFY(calls.contains(QStringLiteral("reader start cam")));
        // A stream is registered under its device id and mode index together, and RT_stopCapture
        // needs the same pair to find it.
        QCOMPARE(RT_registeredStreams(), (QList<QPair<QString, int>>{{"cam", 2}}));
        const QStringList lines = log.DebugTexts();
        QCOMPARE(CountMatching(lines, "^VISION_WINRT: selected frame source: cam$"), 1);
        QCOMPARE(CountMatching(lines, "^VISION_WINRT: selected format: 640 480 Video NV12$"), 1);
        QCOMPARE(CountMatching(lines, "^VISION_WINRT: stream start took \\d+ms$"), 1);

        int stopped = 0;
        RT_stopCapture(QStringLiteral("cam"), 2, [&] { ++stopped; });
        QCOMPARE(stopped, 1);
        QVERIFY(platform.Calls().contains(QStringLiteral("reader stop cam")));
        QVERIFY(platform.Calls().contains(QStringLiteral("reader close cam")));
        QCOMPARE(CountMatching(log.DebugTexts(), "^VISION_WINRT: stream stop took \\d+ms$"), 1);
    }

    // Each row breaks the start at a different point: finding the device, choosing the format,
    // opening the camera, creating the reader. In the second row, mode 3 is the first index past
    // the three formats 0 to 2.
    void failedStartsStillReportStarted_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("nullReader");
        QTest::newRow("no such device") << "gone" << 0 << false << false;
        QTest::newRow("mode past the formats") << "cam" << 3 << false << false;
        QTest::newRow("camera busy") << "cam" << 0 << true << false;
        QTest::newRow("no reader") << "cam" << 0 << false << true;
    }
    void failedStartsStillReportStarted()
    {
        QFETCH(QString, device);
        QFETCH(int, mode);
        QFETCH(bool, busy);
        QFETCH(bool, nullReader);
        FakeMediaCapturePlatform platform;
        OneCamera(platform);
        platform.SetBusy(QStringLiteral("cam"), busy);
        platform.nullReader = nullReader;
        FrameLog frames;
        int started = 0;
        RT_startCapture(device, mode, frames.Callback(), [&] { ++started; });
        // The started callback means that the attempt is over, not that it worked. A caller has to
        // look at the registry to tell the two apart, and a failed start must leave neither an
        // entry there nor an open reader.
        QCOMPARE(started, 1);
        QVERIFY(RT_registeredStreams().isEmpty());
        QCOMPARE(platform.OpenReaders(), 0);
    }

    void framePlanesAndTheirFirstFrameLines()
    {
        FakeMediaCapturePlatform platform;
        platform.SetGroups({{"src", "cam", "Bed camera"}});
        platform.SetFormats("src", {Format("YUY2", 4, 2), Format("NV12", 4, 2)});
        MessageCapture log;
        FrameLog frames;
        // The last argument is an empty function: the layer must check its completion callbacks
        // before calling them. The stops below rely on the same rule.
        RT_startCapture("cam", 1, frames.Callback(), {});

        // Two-plane NV12: 8-byte rows, luma 2 rows, chroma 1 row at 16.
        const FakeFrame nv12 = FakeNv12Frame(4, 2, 8, 100, 110, 120);
        FakeFrame packed = FakePackedFrame("YUY2", 4, 2, 8, [](int, int) { return uchar(7); });
        // A single plane's size is the reference's whole capacity.
        packed.bytes->resize(40);
        packed.capacity = 40;
        // The stream was started as NV12, yet the packed YUY2 frame is handed on as well: the
        // planes follow each frame's own layout, not the format selected at the start.
        QVERIFY(platform.Deliver("cam", nv12));
        QVERIFY(platform.Deliver("cam", packed));
        QVERIFY(platform.Deliver("cam", nv12));
        FakeFrame noBitmap = nv12;
        noBitmap.hasBitmap = false;
        QVERIFY(platform.Deliver("cam", noBitmap));

        // Four frames were delivered and three handed on. Deliver is true for the one without a
        // bitmap too, so its result says that a stream was there to take the frame, not that the
        // callback ran.
        QCOMPARE(frames.entries.size(), size_t(3));
        for (quint32 i = 0; i < 3; ++i)
            QCOMPARE(frames.entries[i].id, i);
        const FrameLog::Entry& first = frames.entries[0];
        QCOMPARE(first.format, QStringLiteral("NV12"));
        QCOMPARE(first.size, QSize(4, 2));
        QCOMPARE(first.planes.size(), size_t(2));
        QCOMPARE(first.planes[0].size, 16);
        QCOMPARE(first.planes[0].bytesPerLine, 8);
        QCOMPARE(first.planes[1].size, 8);
        QCOMPARE(first.planes[1].data - first.planes[0].data, 16);
        QCOMPARE(first.planes[1].data[0], uchar(110));
        QCOMPARE(first.planes[1].data[1], uchar(120));
        const FrameLog::Entry& second = frames.entries[1];
        QCOMPARE(second.planes.size(), size_t(1));
        // Two rows of 8 bytes would make 16, but with only one plane the layer reports all 40
        // bytes of the buffer. Code reading a packed frame must work from the row length and
        // height, not from this size.
        QCOMPARE(second.planes[0].size, 40);

        const QStringList lines = log.DebugTexts();
        QCOMPARE(CountMatching(lines, "^VISION_WINRT: frame: 4 2 NV12$"), 1);
        // Just the first frame is described in the log. The later YUY2 frame adds no line although
        // its format and plane count differ, so the log stays short however long the stream runs.
        QCOMPARE(CountMatching(lines, "^VISION_WINRT: frame: "), 1);
        // The numbers are plane index, width, height, bytes per line and size. Luma gives 0, 4, 2,
        // 8 and 8 * 2 = 16; chroma counts U and V pairs, so it gives 1, 4 / 2 = 2, 1, 8 and 8.
        QCOMPARE(CountMatching(lines, "^VISION_WINRT: plane: 0 4 2 8 16$"), 1);
        QCOMPARE(CountMatching(lines, "^VISION_WINRT: plane: 1 2 1 8 8$"), 1);
        QCOMPARE(CountMatching(lines, "^VISION_WINRT: plane: "), 2);

        // Each handle unlocks its buffer once, when released.
        QCOMPARE(platform.locksMade.load(), 3); // the frame without bitmap locked nothing
        QCOMPARE(platform.locksClosed.load(), 0);
        RT_stopCapture("cam", 1, {});
        QCOMPARE(platform.locksClosed.load(), 0); // a handle outlives its stream
        RT_releaseFrame(frames.entries[0].ref);
        // The entry goes together with its handle, so that the destructor of the log releases only
        // the two still held.
        frames.entries.erase(frames.entries.begin());
        QCOMPARE(platform.locksClosed.load(), 1);
        RT_releaseFrame(nullptr);
    }

    void planesNeverReachPastTheBuffer()
    {
        FakeMediaCapturePlatform platform;
        platform.SetGroups({{"src", "cam", "Bed camera"}});
        platform.SetFormats("src", {Format("NV12", 4, 2)});
        FrameLog frames;
        RT_startCapture("cam", 0, frames.Callback(), {});
        // The layout claims more than the buffer holds.
        FakeFrame frame = FakeNv12Frame(4, 2, 8, 1, 2, 3);
        // Five rows of 8 bytes would claim 40 bytes from offset 16, while the buffer ends 8 bytes
        // after that offset. The plane size is cut to those 8, so a reader that trusts it stays
        // inside the buffer.
        frame.planes[1].height = 5;
        QVERIFY(platform.Deliver("cam", frame));
        QCOMPARE(frames.entries.size(), size_t(1));
        QCOMPARE(frames.entries[0].planes[1].size, 8);
        RT_stopCapture("cam", 0, {});
    }

    void stopWithoutStreamStillReportsStopped()
    {
        FakeMediaCapturePlatform platform;
        OneCamera(platform);
        FrameLog frames;
        RT_startCapture("cam", 0, frames.Callback(), {});
        // A second mode of the same device makes a second stream beside the first. Stopping mode 0
        // must leave mode 2 registered, which a registry keyed by device alone could not do.
        RT_startCapture("cam", 2, frames.Callback(), {});
        int stopped = 0;
        RT_stopCapture("cam", 0, [&] { ++stopped; });
        QCOMPARE(RT_registeredStreams(), (QList<QPair<QString, int>>{{"cam", 2}}));
        MessageCapture log;
        // Stopping a stream that is not there logs a line and still runs the callback, so a caller
        // waiting for it can go on. The three stops give three callbacks, one from a real stop and
        // two from misses.
        RT_stopCapture("cam", 0, [&] { ++stopped; });
        RT_stopCapture("elsewhere", 1, [&] { ++stopped; });
        QCOMPARE(stopped, 3);
        QCOMPARE(RT_registeredStreams(), (QList<QPair<QString, int>>{{"cam", 2}}));
        const QStringList lines = log.DebugTexts();
        QCOMPARE(CountMatching(lines, "^VISION_WINRT: could not find stop stream cam 0$"), 1);
        QCOMPARE(CountMatching(lines, "^VISION_WINRT: could not find stop stream elsewhere 1$"), 1);
        RT_stopCapture("cam", 2, {});
    }

    void controlsReadAndWritten()
    {
        FakeMediaCapturePlatform platform;
        OneCamera(platform);
        auto exposure = platform.Control("cam", MediaControlKind::Exposure);
        // In order: has a value, has auto, minimum, maximum, step, default. The settings map read
        // below gives the same six back under its own keys.
        exposure->caps = {true, true, -11.0, -2.0, 1.0, -6.0};
        exposure->value = -5.0;
        exposure->autoOn = true;
        auto focus = platform.Control("cam", MediaControlKind::Focus);
        focus->caps = {false, true, 0.0, 250.0, 5.0, 0.0};

        VisionCameraSettings read;
        int answers = 0;
        const RTSettingsFn keep = [&](VisionCameraSettings s)
        {
            read = s;
            ++answers;
        };
        // No stream yet: an empty map.
        RT_getCameraSettings("cam", 0, keep);
        QCOMPARE(answers, 1);
        QVERIFY(read.isEmpty());

        FrameLog frames;
        RT_startCapture("cam", 0, frames.Callback(), {});
        RT_getCameraSettings("cam", 0, keep);
        // All ten controls have an entry, sorted by key, whether the camera supports them or not.
        // Support shows one level down: "value" and "auto" are present only where the control has
        // them, so callers test for the key rather than for a zero.
        QCOMPARE(read.keys(), (QStringList{"brightness", "contrast", "exposure", "focus", "hue", "pan",
                                           "roll", "tilt", "whitebalance", "zoom"}));
        const QMap<QString, QVariant> e = read.value("exposure");
        QCOMPARE(e.value("name").toString(), QStringLiteral("Exposure"));
        QCOMPARE(e.value("has_value").toBool(), true);
        QCOMPARE(e.value("has_auto").toBool(), true);
        QCOMPARE(e.value("min").toDouble(), -11.0);
        QCOMPARE(e.value("max").toDouble(), -2.0);
        QCOMPARE(e.value("step").toDouble(), 1.0);
        QCOMPARE(e.value("default").toDouble(), -6.0);
        QCOMPARE(e.value("value").toDouble(), -5.0);
        QCOMPARE(e.value("auto").toBool(), true);
        const QMap<QString, QVariant> f = read.value("focus");
        QVERIFY(!f.contains("value"));
        QVERIFY(f.contains("auto"));
        QCOMPARE(read.value("whitebalance").value("name").toString(), QStringLiteral("White Balance"));
        const QMap<QString, QVariant> hue = read.value("hue");
        QVERIFY(!hue.contains("value") && !hue.contains("auto"));

        // Auto goes before the value; keys not named stay untouched.
        platform.ClearCalls();
        int done = 0;
        VisionCameraSettings change;
        change["exposure"] = {{"value", -8.0}, {"auto", false}};
        change["focus"] = {{"auto", true}};
        RT_setCameraSettings("cam", 0, change, [&] { ++done; });
        QCOMPARE(done, 1);
        // The whole call list is compared, so a write to a control that the change does not name,
        // or a value written for focus, would fail here too.
        QCOMPARE(platform.Calls(), (QStringList{"control Exposure auto off", "control Exposure value -8",
                                                "control Focus auto on"}));

        // A control that fails: an empty map, and done still runs.
        exposure->throws = true;
        // One failing control empties the whole answer, not just its own entry. The callback still
        // runs, the third time in this test: before the stream, with it, and now.
        RT_getCameraSettings("cam", 0, keep);
        QCOMPARE(answers, 3);
        QVERIFY(read.isEmpty());
        RT_setCameraSettings("cam", 0, change, [&] { ++done; });
        QCOMPARE(done, 2);
        RT_stopCapture("cam", 0, {});
    }

    void watcherReportsOnlyAfterItsFirstEnumeration()
    {
        FakeMediaCapturePlatform platform;
        OneCamera(platform);
        // The reports may come in on a thread of the platform, so the callback takes the lock
        // before it appends.
        std::mutex lock;
        QList<QPair<QString, bool>> reports;
        RT_startDeviceObservers(
            [&](QString id, bool active)
            {
                std::lock_guard<std::mutex> guard(lock);
                reports.append({id, active});
            });
        QVERIFY(platform.WatcherRunning());
        QVERIFY(reports.isEmpty()); // "cam" was there at the start
        platform.WatcherAdded("cam-2");
        platform.WatcherUpdated("cam-2");
        platform.WatcherRemoved("cam-2");
        // Added and updated both arrive as true. The receiver cannot tell an update from an
        // arrival and has to accept the same id as active several times in a row.
        QCOMPARE(reports, (QList<QPair<QString, bool>>{{"cam-2", true}, {"cam-2", true}, {"cam-2", false}}));

        MessageCapture log;
        RT_stopDeviceObservers();
        QVERIFY(!platform.WatcherRunning());
        RT_stopDeviceObservers();
        QCOMPARE(CountMatching(log.DebugTexts(), "^VISION_WINRT: double stop of device observers$"), 1);
        // After the stop a change on the platform's side no longer reaches the callback, so the
        // count stays at the three reports from before.
        platform.WatcherAdded("cam-3");
        QCOMPARE(reports.size(), 3);
    }

    void withoutAnyPlatformNothingStarts()
    {
        // A precondition of this test: no fake may be alive, so the ones from earlier tests must
        // have withdrawn on destruction.
        QVERIFY(!HasMediaCapturePlatform());
        FrameLog frames;
        int started = 0;
        RT_startCapture("cam", 0, frames.Callback(), [&] { ++started; });
        QCOMPARE(started, 1);
        QVERIFY(Enumerate().isEmpty());
        // With no platform this starts nothing, which is why the first stop after it already
        // counts as a double stop in the log.
        RT_startDeviceObservers({});
        MessageCapture log;
        RT_stopDeviceObservers();
        QCOMPARE(CountMatching(log.DebugTexts(), "double stop of device observers"), 1);
    }
};

QTEST_MAIN(TestRTVisionAPI)
#include "tst_rtvisionapi.moc"
