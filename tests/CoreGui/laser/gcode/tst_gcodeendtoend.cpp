// The whole road of a job: a design planned by the cut builder, written as
// GRBL G-code, streamed through the threaded serial transport over a pty
// pair to the fake controller, which records every line it runs.

#include "CoreGui/document/Project.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/ControllerRig.h"
#include "support/FeedbackFakes.h"
#include "support/PlanFixtures.h"

#include <QtTest>

#include <memory>

namespace
{
// The lines of a job as a controller receives them: no comments, no blank
// lines, no surrounding white space.
QList<QByteArray> SentLines(const QByteArray& job)
{
    QList<QByteArray> lines;
    for (const QByteArray& raw : job.split('\n'))
    {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(';'))
            lines.append(line);
    }
    return lines;
}

// A few shapes planned for the rig's driver and written as its job text.
QByteArray PlannedJob(Protocol_GRBL& driver)
{
    Project project;
    UseDefaultOptimisation(project.uiPrefs);
    SetCurrentProject(&project);
    std::unique_ptr<CutSetting> cut = MakeLayer(0);
    std::unique_ptr<CutSetting> score = MakeLayer(1);
    std::unique_ptr<PathShape> outer(MakeSquare(0, 0, 60, cut.get()));
    std::unique_ptr<PathShape> inner(MakeSquare(10, 10, 15, cut.get()));
    std::unique_ptr<PathShape> ring(MakePolygon(Point2(40, 40), 12, 160, score.get()));
    std::unique_ptr<PathShape> star(MakePolygon(Point2(20, 45), 6, 40, score.get()));
    RecordingProgress progress;
    ScriptedPrompter prompter;
    CutBuilder builder;
    builder.progress = &progress;
    builder.prompter = &prompter;
    builder.SetOption(CutBuilder::Optimize | CutBuilder::InnerToOuter, true);
    builder.Build({outer.get(), inner.get(), ring.get(), star.get()}, Point2(), &driver, XForm::Identity);
    SetCurrentProject(nullptr);
    QByteArray job;
    if (builder.cancelled || builder.output.isEmpty())
        return job;
    JobOptions options;
    options.startFrom = StartFrom_AbsoluteCoords;
    driver.GenerateCuts(builder, options, job, false);
    return job;
}

struct EndToEnd
{
    bool Prepare(const FakeController::Options& options)
    {
        if (!rig.Start(options) || !rig.WaitUntilReady())
            return false;
        job = PlannedJob(*rig.driver);
        expected = SentLines(job);
        before = rig.machine->LineCount();
        return expected.size() > 100;
    }
    QList<QByteArray> Ran() const { return rig.machine->Lines().mid(before); }

    ControllerRig<Protocol_GRBL> rig;
    QByteArray job;
    QList<QByteArray> expected;
    qsizetype before = 0;
};
} // namespace

class TestGCodeEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void plannedJobArrivesWhole_data()
    {
        QTest::addColumn<int>("lineMs");
        QTest::newRow("quick answers") << 0;
        QTest::newRow("slow answers") << 4;
    }

    void plannedJobArrivesWhole()
    {
        QFETCH(int, lineMs);
        EndToEnd e;
        FakeController::Options options;
        options.lineMs = lineMs;
        QVERIFY(e.Prepare(options));
        QVERIFY(e.rig.driver->IsConnected());
        QCOMPARE(e.rig.driver->SendJob(e.job, false, false), qint32(Protocol::Send_Started));
        QVERIFY(e.rig.messages.WaitForStart("Stream completed in", 60000));
        QVERIFY(PollFor([&] { return e.rig.driver->request.complete && !e.rig.driver->IsBusy(); }, 5000));
        QVERIFY(e.rig.driver->request.ok);
        QCOMPARE(e.Ran(), e.expected); // line for line: nothing lost, nothing doubled
        QCOMPARE(e.rig.machine->Overflowed(), 0);
        QVERIFY(e.rig.machine->PeakBuffered() <= 127);
        for (const MessageRecorder::Line& l : e.rig.messages.Lines())
            QVERIFY2(l.second != 2 && l.second != 1, qPrintable(l.first));
        QCOMPARE(e.rig.driver->GetJobProgress(), 1.0f);
    }

    void droppedLinkAbortsTheJob()
    {
        EndToEnd e;
        FakeController::Options options;
        options.lineMs = 3;
        QVERIFY(e.Prepare(options));
        QVERIFY(e.rig.driver->SendJob(e.job, false, false) == Protocol::Send_Started);
        QVERIFY(e.rig.machine->WaitForLines(e.before + 30, 20000));
        e.rig.pair.Kill(); // the cable is pulled
        // Its terminal's number may soon belong to someone else's pair.
        SerialPortList::SetSource(std::make_shared<FixedPortSource>(QList<SerialPortInfo>{}));

        QVERIFY(e.rig.messages.WaitFor("Connection lost", 20000));
        QVERIFY(PollFor([&] { return e.rig.driver->request.complete && !e.rig.driver->IsBusy(); }, 10000));
        QVERIFY(!e.rig.driver->request.ok);
        QVERIFY(PollFor([&] { return !e.rig.driver->IsConnected(); }, 10000));
        const QList<MessageRecorder::Line> lines = e.rig.messages.Lines();
        QVERIFY(!lines.contains(MessageRecorder::Line("Job halted", 2)));

        // What ran is the job's beginning, in order, without gaps or repeats.
        const QList<QByteArray> ran = e.Ran();
        QVERIFY(ran.size() >= 30 && ran.size() < e.expected.size());
        QCOMPARE(ran, e.expected.mid(0, ran.size()));

        // A new cable: the driver connects afresh, from the wake-up on, and
        // nothing of the lost job follows.
        PtyPair second;
        QVERIFY(second.IsReady());
        FakeController machine(second.PeerDevice(), FakeController::Options());
        SerialPortList::SetSource(
            std::make_shared<FixedPortSource>(QList<SerialPortInfo>{second.PortInfo()}));
        QVERIFY(machine.WaitForLine("$#", 20000));
        QVERIFY(machine.Received().startsWith("G0\n"));
        QVERIFY(PollFor([&] { return e.rig.driver->IsConnected() && !e.rig.driver->IsBusy(); }, 10000));
        QVERIFY(e.rig.driver->SendCommand("G0 X0 Y0\n", true));
        QList<QByteArray> fresh = machine.Lines();
        fresh.removeAll("G0"); // the wake-up
        QCOMPARE(fresh, (QList<QByteArray>{"$I", "$#", "G0 X0 Y0"}));
        // The link must go before the controller it talks to.
        e.rig.driver.reset();
    }
};

QTEST_MAIN(TestGCodeEndToEnd)
#include "tst_gcodeendtoend.moc"
