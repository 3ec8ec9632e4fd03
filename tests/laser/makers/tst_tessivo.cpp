/*
 * Runs the Tessivo driver against an in-process fake HTTP machine and checks the requests it sends
 * and what it makes of the answers. Apart from the file list and job text checks, each test builds
 * its own TessivoRig, calls Start() to connect, acts on the driver and then looks at the targets
 * the server has recorded. A test steers the fake by setting fields of TessivoMachine, which
 * Respond reads anew for every request. The driver learns the machine's state by polling, so a
 * test that changes a field has to wait until the driver shows it before relying on it.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/ControllerFile.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/transport/Connection_HTTP_Sync.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/makers/ProtocolTessivoWorker.h"
#include "laser/makers/Protocol_Tessivo.h"

#include "support/ControllerRig.h"
#include "support/FakeHttpMachine.h"
#include "support/GCodePlanFixtures.h"
#include "support/JobReach.h"
#include "support/MessageRecorder.h"

#include <QPointer>
#include <QtTest>

#include <atomic>
#include <memory>

namespace
{
// The machine's side as the Tessivo interface describes it: a status and
// a progress answer, a position, and what a test sets for the rest.
struct TessivoMachine
{
    // The fields are atomic because a test changes them while requests are being answered. The
    // values here describe a reachable, idle machine that accepts uploads.
    std::atomic<bool> up{true};
    std::atomic<bool> busy{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> working{false};
    // HTTP status and the body's success flag are set apart, so that an upload can fail by either
    // one alone.
    std::atomic<int> uploadStatus{200};
    std::atomic<bool> uploadSuccess{true};
    std::atomic<bool> hangPosition{false};
    std::atomic<bool> hangMove{false};

    // Answers by path alone and reads the fields at the moment of the call. The check of `up`
    // comes first, so a machine that is down gives 503 for every path, whatever else is set.
    FakeHttpMachine::Answer Respond(const QByteArray& target)
    {
        auto json = [](const QByteArray& body) {
            return FakeHttpMachine::Answer{200, body, "application/json"};
        };
        // Drops the query: "/motor-move?p=0.0&s=10.0" is matched as "/motor-move". The server
        // still records the full target, which is what Requested() compares.
        const QByteArray path = target.split('?').first();
        if (!up)
            return {503, "down"};
        // The explicit QByteArray starts the concatenation; two plain string literals could not be
        // joined with +.
        if (path == "/status")
            return json(QByteArray("{\"success\":true,\"value\":{\"isReady\":true,\"isBusy\":") +
                        (busy ? "true" : "false") + ",\"isPause\":" + (paused ? "true" : "false") + "}}");
        // The idle answer has no progress value at all, only isWorking false.
        if (path == "/progress")
            return json(working ? "{\"success\":true,\"value\":{\"isWorking\":true,\"progress\":42.5}}"
                                : "{\"success\":true,\"value\":{\"isWorking\":false}}");
        if (path == "/pos")
            return hangPosition ? FakeHttpMachine::Answer{0, {}}
                                : json("{\"success\":true,\"value\":{\"x\":10,\"y\":20}}");
        // With hangMove off this falls through to the plain success answer at the end.
        if (path == "/motor-move" && hangMove)
            return {200, {}, "text/plain", true};
        if (path == "/upload")
            return {uploadStatus, uploadSuccess ? "{\"success\":true}" : "{\"success\":false}",
                    "application/json"};
        if (path == "/list-uploads")
            return {200, "<ul><li>a.txt</li><li>b.txt</li></ul>", "text/html"};
        if (path == "/pause" || path == "/resume" || path == "/stop")
            return json("{\"success\":true}");
        // Unlisted paths such as /g-v or /delete-uploads succeed too. A true return from the
        // driver therefore does not prove the right request was sent, and tests must check the
        // recorded target as well.
        return json("{\"success\":true}");
    }
};

struct TessivoRig
{
    // Wires everything but does not connect, so that a test can set machine fields before Start()
    // and have the very first poll see them. The port is asked from the server, hence no fixed
    // number.
    TessivoRig()
        : server(false,
                 [this](const QByteArray& target, const QByteArray&) { return machine.Respond(target); })
    {
        device.width = 300;
        device.height = 220;
        link.SetAddress(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        driver = std::make_unique<Protocol_Tessivo>();
        driver->SetDevice(&device);
        driver->messageCallback = &messages;
        driver->SetConnection(&link);
    }
    bool Start()
    {
        // A failed Init() returns at once instead of waiting out the 5 seconds.
        return driver->Init() && PollFor([this] { return driver->IsConnected(); }, 5000);
    }
    // Waits for the whole target including its query, so parameter order and number formatting
    // count. The list holds earlier requests too, so a repeated target would match its first
    // occurrence.
    bool Requested(const QByteArray& target, int timeoutMs = 3000)
    {
        return PollFor([&] { return server.Targets().contains(target); }, timeoutMs);
    }
    // Looks once, without waiting, and ignores the query. That suits requests which are finished
    // when the driver call returns, and checks that nothing was sent so far.
    bool RequestedPath(const QByteArray& path) const
    {
        for (const QByteArray& t : server.Targets())
            if (t.split('?').first() == path)
                return true;
        return false;
    }

    // The order matters: the server's callback uses `machine`, and the driver holds pointers to
    // device, messages and link. Members are destroyed in reverse, so the driver goes first and
    // the machine last.
    TessivoMachine machine;
    FakeHttpMachine server;
    DeviceRecord device;
    MessageRecorder messages;
    Connection_HTTP_Sync link;
    std::unique_ptr<Protocol_Tessivo> driver;
};
} // namespace

class TestTessivo : public QObject
{
    Q_OBJECT

private slots:
    void fileLists_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::addColumn<bool>("valid");
        QTest::newRow("json list") << QByteArray("{\"value\":[\"a.txt\",\"b.txt\"]}")
                                   << QList<QByteArray>{"a.txt", "b.txt"} << true;
        // Without a "value" list the msgCode decides: 0 is a valid empty list, 3 is a failure.
        QTest::newRow("json empty, code 0") << QByteArray("{\"msgCode\":0}") << QList<QByteArray>{} << true;
        QTest::newRow("json empty, code 3") << QByteArray("{\"msgCode\":3}") << QList<QByteArray>{} << false;
        QTest::newRow("json no object") << QByteArray("[1,2]") << QList<QByteArray>{} << false;
        QTest::newRow("html list") << QByteArray("<ul><li>a.txt</li><li>b.txt</li></ul>")
                                   << QList<QByteArray>{"a.txt", "b.txt"} << true;
        // The <p> stops the reading, so b.txt is lost, yet what was read before it counts as a
        // valid list.
        QTest::newRow("html other element ends it")
            << QByteArray("<ul><li>a.txt</li><p>x</p><li>b.txt</li></ul>") << QList<QByteArray>{"a.txt"}
            << true;
        QTest::newRow("html without ul")
            << QByteArray("<ol><li>a.txt</li></ol>") << QList<QByteArray>{} << false;
    }
    void fileLists()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<QByteArray>, names);
        QFETCH(bool, valid);
        // Both outputs start out wrong, a leftover entry and the inverted flag, so the test passes
        // only if ReadFileList replaces the list and sets the flag in every case, failures
        // included.
        QList<TessivoFileEntry> entries{{"stale", {}}};
        bool listValid = !valid;
        ProtocolTessivoWorker::ReadFileList(body, entries, listValid);
        QList<QByteArray> got;
        for (const TessivoFileEntry& e : entries)
            got.append(e.name);
        QCOMPARE(got, names);
        QCOMPARE(listValid, valid);
    }

    void jobsSwitchTheLaserWithM3()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C");
        const QList<Point2> path{Point2(10, 10), Point2(40.5f, 10), Point2(40.5f, 25.25f)};
        plan.Path(path, false, layer);
        Protocol_Tessivo tessivo;
        JobOptions options; // absolute: the only start the machine offers
        QByteArray job;
        QVERIFY(tessivo.GenerateCuts(plan.builder, options, job, false));
        QVERIFY(!tessivo.SupportsStartFromChoice());
        QVERIFY2(job.contains("M3\n") && !job.contains("M4"), job.constData());
        QVERIFY(job.contains("S51")); // 20 % of 255
        QString why;
        // Replays the motion from (0, 0) and wants the path's points in their order; on a mismatch
        // the reason and the whole job are printed.
        QVERIFY2(ReachesInOrder(ReadMotionLines(job), path, Point2(0, 0), why), qPrintable(why + "\n" + job));
    }

    void requestsOfTheInterface()
    {
        TessivoRig rig;
        QVERIFY(rig.Start());
        // Both axes are sent with the opposite sign: 10 and 5.5 become x=-10.00 and y=-5.50. The
        // third argument goes out as s, the fourth as p, and the last one picks the path, 0 for
        // /motor-move and 1 for /motor-moveto.
        QVERIFY(rig.driver->JogXY(10, 5.5f, 20, 30, 0));
        QVERIFY(rig.Requested("/motor-move?p=30.0&s=20.0&x=-10.00&y=-5.50"));
        // A zero must stay "0.00" after the change of sign, not turn into "-0.00".
        QVERIFY(rig.driver->JogXY(0, 2, 5, 0, 1));
        QVERIFY(rig.Requested("/motor-moveto?p=0.0&s=5.0&x=0.00&y=-2.00"));
        QVERIFY(rig.driver->RunFileNamed("job.txt"));
        QVERIFY(rig.Requested("/g-v?dz=0&height=0&name=job.txt&offset_x=0&offset_y=0&ref_x=0&ref_y=0&repeat=1"
                              "&rotate=0&rp=100&rs=100&scale=1"));
        // Reserved characters of a name stay inside its query value.
        QVERIFY(rig.driver->RunFileNamed("a&b=c#d.txt"));
        QVERIFY(
            rig.Requested("/g-v?dz=0&height=0&name=a%26b%3Dc%23d.txt&offset_x=0&offset_y=0&ref_x=0&ref_y=0"
                          "&repeat=1&rotate=0&rp=100&rs=100&scale=1"));
        QVERIFY(rig.driver->DeleteFileNamed("old.txt"));
        QVERIFY(rig.Requested("/delete-uploads?file=old.txt"));
    }

    void positionFromTheOppositeCorner()
    {
        TessivoRig rig;
        QVERIFY(rig.Start());
        float x = 0;
        float y = 0;
        std::optional<float> z;
        std::optional<float> a;
        // The machine reports (10, 20) and the bed is 300 by 220, so the driver must give 300 - 10
        // = 290 and 220 - 20 = 200.
        QVERIFY(rig.driver->GetPosition(x, y, z, a));
        QCOMPARE(x, 290.0f);
        QCOMPARE(y, 200.0f);
        // GetPosition also stores the converted position as the work offset of the global tool
        // model.
        const AxisPosition work = GetAppGlobals().toolModel.GetState().GetSpaceOffset(ToolSpace_Work);
        QCOMPARE(work.X().value, 290.0f);
        QCOMPARE(work.Y().value, 200.0f);
        QVERIFY(rig.driver->SetUserFinish());
        QCOMPARE(rig.device.settings.value("UserFinishX").toDouble(), 290.0);
        QCOMPARE(rig.device.settings.value("EnableUserFinish").toBool(), true);
    }

    void stateFollowsThePolls()
    {
        TessivoRig rig;
        rig.machine.busy = true;
        rig.machine.paused = true;
        rig.machine.working = true;
        QVERIFY(rig.Start());
        // Being connected does not yet mean that busy and paused have arrived, so they are polled
        // for.
        QVERIFY(PollFor([&] { return rig.driver->IsBusy() && rig.driver->IsPaused(); }, 3000));
        QVERIFY(PollFor([&] { return rig.driver->GetJobProgress() == 42.5f; }, 3000));
        QVERIFY(rig.driver->IsReady());
        // Unreachable: every status poll clears the flags, progress is -1.
        rig.machine.up = false;
        // Reads the worker's own fields first; once they have settled, the driver's answers below
        // can be checked without waiting.
        ProtocolTessivoWorker* w = rig.driver->Worker();
        QVERIFY(PollFor([&] { return !w->reachable && !w->ready && !w->busy && !w->paused; }, 4000));
        QVERIFY(PollFor([&] { return w->progress == -1.0f; }, 3000));
        QVERIFY(!rig.driver->IsConnected());
        QCOMPARE(rig.driver->GetJobProgress(), -1.0f);
    }

    void pauseAndResumeNeedTheirState()
    {
        TessivoRig rig;
        QVERIFY(rig.Start());
        // Not busy: no pause, no request.
        QVERIFY(!rig.driver->Pause());
        QVERIFY(!rig.driver->Resume());
        QVERIFY(!rig.RequestedPath("/pause"));
        QVERIFY(!rig.RequestedPath("/resume"));
        rig.machine.busy = true;
        // Pause() goes by the last polled state. Without this wait it could still see an idle
        // machine and refuse.
        QVERIFY(PollFor([&] { return rig.driver->IsBusy(); }, 3000));
        // Busy but not paused: a pause goes out, a resume does not.
        QVERIFY(!rig.driver->Resume());
        QVERIFY(!rig.RequestedPath("/resume"));
        QVERIFY(rig.driver->Pause());
        QVERIFY(rig.RequestedPath("/pause"));
        QVERIFY(rig.driver->Stop());
        QVERIFY(rig.RequestedPath("/stop"));
    }

    void uploadsRunOnlyWhenTaken_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("success");
        QTest::addColumn<qint32>("result");
        QTest::newRow("taken") << 200 << true << qint32(Protocol::Send_Started);
        // Either sign of refusal is enough: a 500 fails although its body says success, and a 200
        // fails when its body says no.
        QTest::newRow("server error") << 500 << true << qint32(Protocol::Send_Failed);
        QTest::newRow("answer says no") << 200 << false << qint32(Protocol::Send_Failed);
    }
    void uploadsRunOnlyWhenTaken()
    {
        QFETCH(int, status);
        QFETCH(bool, success);
        QFETCH(qint32, result);
        TessivoRig rig;
        rig.machine.uploadStatus = status;
        rig.machine.uploadSuccess = success;
        QVERIFY(rig.Start());
        // The result depends on the machine's answer, so the upload is over when SendJob returns
        // and can be looked up without waiting.
        QCOMPARE(rig.driver->SendJob("G0 X1\n", false, false), result);
        QVERIFY(rig.RequestedPath("/upload"));
        const bool taken = result == Protocol::Send_Started;
        // The run request must name the same file as the upload, or the machine would run
        // something else. After a refused upload no run request may go out.
        if (taken)
            QVERIFY(
                rig.Requested("/g-v?dz=0&height=0&name=kerfwerks.txt&offset_x=0&offset_y=0&ref_x=0&ref_y=0"
                              "&repeat=1&rotate=0&rp=100&rs=100&scale=1"));
        else
            QVERIFY(!rig.RequestedPath("/g-v"));
        // The message is expected only on failure. The taken case expects silence and therefore
        // waits just 50 ms.
        QCOMPARE(rig.messages.WaitFor(QStringLiteral("KW: Upload failed"), taken ? 50 : 1000), !taken);
        // The job went as one form part under the fixed name.
        QByteArray upload;
        for (const QByteArray& r : rig.server.Requests())
            if (FakeHttpMachine::Target(r) == "/upload")
                upload = r;
        QVERIFY(upload.contains("form-data; name=\"data\"; filename=\"kerfwerks.txt\""));
        QVERIFY(upload.contains("\r\n\r\nG0 X1\n"));
    }

    void listOverHttp()
    {
        TessivoRig rig;
        QVERIFY(rig.Start());
        QList<ControllerFile> files;
        // The fake answers /list-uploads with HTML, so this takes the <li> route of the list
        // reader; the second field of each entry stays empty.
        QVERIFY(rig.driver->ListFiles(files, false));
        QCOMPARE(files, (QList<ControllerFile>{{"a.txt", {}}, {"b.txt", {}}}));
    }

    void unsafeNamesAreRefused()
    {
        TessivoRig rig;
        QVERIFY(rig.Start());
        // Line breaks and quotes make the driver refuse the name before any request, unlike &, =
        // and #, which it sends percent-encoded.
        QVERIFY(!rig.driver->RunFileNamed("a\r\nb"));
        QVERIFY(!rig.driver->DeleteFileNamed("x\"y"));
        QVERIFY(!rig.RequestedPath("/g-v"));
        QVERIFY(!rig.RequestedPath("/delete-uploads"));
    }

    void failedPositionIsNoPosition()
    {
        TessivoRig rig;
        QVERIFY(rig.Start());
        // Set only after Start(), since the connection has to be up first. Taking the missing
        // values as zeros would give 300 - 0 and 220 - 0, the far corner, as a believable
        // position.
        rig.machine.hangPosition = true;
        float x = 0;
        float y = 0;
        std::optional<float> z;
        std::optional<float> a;
        // The request ends without an answer: no position, not the corner.
        QVERIFY(!rig.driver->GetPosition(x, y, z, a));
    }

    void destructionAbortsAHangingRequest()
    {
        TessivoRig rig;
        QVERIFY(rig.Start());
        rig.machine.hangMove = true;
        // Returns true although the answer never completes, so the jog does not wait for its
        // request.
        QVERIFY(rig.driver->JogXY(1, 1, 10, 0, 0));
        // The worker is inside a request that only an abort ends.
        QVERIFY(rig.Requested("/motor-move?p=0.0&s=10.0&x=-1.00&y=-1.00"));
        // A QPointer turns null when its object is destroyed, which is how the test sees that the
        // worker is really gone after the reset.
        QPointer<ProtocolTessivoWorker> worker(rig.driver->Worker());
        rig.driver.reset();
        QCoreApplication::processEvents();
        QVERIFY(worker.isNull());
        // The server must notice the end of the connection too, which may take a moment after the
        // driver is gone.
        QVERIFY(PollFor([&] { return rig.server.m_trickleEnded.load(); }, 3000));
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is defined in this .cpp itself.
QTEST_MAIN(TestTessivo)
#include "tst_tessivo.moc"
