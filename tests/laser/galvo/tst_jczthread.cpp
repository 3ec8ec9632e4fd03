#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/HighResTimer.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/Protocol_Galvo.h"
#include "laser/galvo/Protocol_JCZFiber.h"
#include "laser/galvo/Protocol_JCZFiber_Thread.h"

#include "support/FakeJczBoard.h"
#include "support/PlanFixtures.h"

#include <QFile>
#include <QJsonObject>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace
{
constexpr int kWaitMs = 10000;

// Counts the job-finished events posted to the main window.
class EventCounter : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Type(LaserEvent_JobFinished))
            ++finished;
        return QObject::event(e);
    }
    int finished = 0;
};

// A driver whose job thread runs against the fake board, on a clock the
// test can move on.
struct Rig
{
    std::shared_ptr<FakeJczBoard> board = std::make_shared<FakeJczBoard>();
    Connection_LibUSB link{board};
    DeviceRecord device;
    RecordingCallback lines;
    std::shared_ptr<std::atomic<qint64>> offset = std::make_shared<std::atomic<qint64>>(0);
    std::unique_ptr<Protocol_JCZFiber> driver;
    std::vector<std::unique_ptr<CutSetting>> layers;

    explicit Rig(const QJsonObject& settings = {})
    {
        device.width = 100.0f;
        device.height = 100.0f;
        device.settings = settings;
        auto clockOffset = offset;
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        driver = std::make_unique<Protocol_JCZFiber>([timer, clockOffset]()
                                                     { return timer->elapsed() + *clockOffset; });
        driver->device = &device;
        driver->messageCallback = &lines;
        driver->SetConnection(&link);
    }
    ~Rig()
    {
        // Let any list finish so that the shutdown sequence ends.
        board->SetFinishPolls(0);
        board->SetMute(false);
        driver.reset();
    }
    bool Start()
    {
        if (!driver->Init())
            return false;
        QElapsedTimer t;
        t.start();
        while (!driver->IsConnected() && t.elapsed() < kWaitMs)
            QThread::msleep(2);
        return driver->IsConnected() && !driver->IsBusy();
    }
    Protocol_JCZFiber_Thread* Thread() const { return driver->Thread(); }
    // A job of `items` short lines on one layer.
    void SendJob(int items)
    {
        layers.push_back(MakeLayer(0));
        CutBuilder plan;
        for (int i = 0; i < items; ++i)
        {
            const float y = 20.0f + float(i % 60);
            plan.output.append(MakePowerPolyline({Point2(20, y), Point2(80, y)}, 1.0f, layers.back().get()));
        }
        QByteArray unused;
        driver->GenerateCuts(plan, JobOptions(), unused, false);
        driver->SendJob(unused, false, false);
    }
    bool Idle() { return !driver->IsBusy() && driver->IsConnected(); }
};

QString WriteFirmware(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("board.hex");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the firmware fixture");
    file.write(":03000000020006F5\n:02010000AA55FE\n:00000001FF\n");
    return path;
}
// sha256sum of the image above.
const char kFirmwareSha[] = "6375becd13264ff05e4efb17320d19b0467587cb93d50fc23c79b4ab69fc5cfc";
} // namespace

class TestJczThread : public QObject
{
    Q_OBJECT

private slots:
    void connectsAndDetects()
    {
        Rig rig;
        QVERIFY(rig.Start());
        QCOMPARE(rig.driver->GetBoardType(), 4);
        QCOMPARE(rig.lines.Texts().mid(0, 2), (QStringList{"Waiting for connection...", "Found LMC4"}));
        // The upload the settings asked for went out with the start-up.
        QCOMPARE(rig.board->Count(0x0004), 1);
        QVERIFY(!rig.driver->correctionPending);
        QVERIFY(!rig.driver->Stop()); // nothing to stop
        QVERIFY(rig.driver->Pause()); // nothing to pause: no request either
        QCOMPARE(int(rig.Thread()->request), 0);
        QCOMPARE(rig.driver->GetJobProgress(), -1.0f);
    }

    void executesAfterTheRightPacket_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("executeAfter");
        QTest::newRow("one packet") << 0 << 1;
        QTest::newRow("several packets") << 300 << 2;
    }
    void executesAfterTheRightPacket()
    {
        QFETCH(int, items);
        QFETCH(int, executeAfter);
        Rig rig;
        QVERIFY(rig.Start());
        rig.board->ClearRecords();
        rig.SendJob(items);
        QTRY_VERIFY_WITH_TIMEOUT(rig.lines.Texts().last().startsWith("Job completed in"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Idle(), kWaitMs);
        QCOMPARE(rig.board->ExecutesAfterPackets(), QList<int>{executeAfter});
        const qsizetype packets = rig.board->Packets().size();
        QVERIFY(items ? packets >= 3 : packets == 1);
        QCOMPARE(rig.board->Count(0x0019), packets);
        QCOMPARE(rig.lines.Texts().last(), QStringLiteral("Job completed in 0:00"));
        QVERIFY(SystemSleepAllowed());
        // The last packet carries the end marker.
        const QList<JczCommandRecord> tail = rig.board->CommandsWithoutPolls();
        QVERIFY(tail.contains(Cmd(0x0016, 1)));
        QCOMPARE(rig.board->Count(0x0041), 2);
    }

    void jobTimeIsReported_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("over an hour") << 3725 << "Job completed in 1:02:05";
        QTest::newRow("a minute") << 65 << "Job completed in 1:05";
        QTest::newRow("exactly an hour") << 3600 << "Job completed in 1:00:00";
        QTest::newRow("nothing") << 0 << "Job completed in 0:00";
    }
    void jobTimeIsReported()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(Protocol_Galvo::JobTimeText(seconds), text);
        if (seconds != 3725)
            return;
        // Through a run: the board's list takes its time on the test clock.
        Rig rig;
        QVERIFY(rig.Start());
        auto offset = rig.offset;
        rig.board->SetCommandHook(
            [offset, seconds](const JczCommandRecord& c)
            {
                if (c.op == 0x0016 && c.P1() == 1)
                    *offset += qint64(seconds) * 1000;
            });
        rig.SendJob(1);
        QTRY_VERIFY_WITH_TIMEOUT(rig.lines.Texts().contains(text), kWaitMs);
    }

    void finishedJobEvent_data()
    {
        QTest::addColumn<bool>("suppressed");
        QTest::newRow("signalled") << false;
        QTest::newRow("suppressed") << true;
    }
    void finishedJobEvent()
    {
        QFETCH(bool, suppressed);
        EventCounter counter;
        SetEventReceiver(&counter);
        SuppressGalvoJobFinished = suppressed;
        Rig rig(QJsonObject{{"DoneMarkPortBit", 5}, {"DoneMarkDuration", 1}});
        QVERIFY(rig.Start());
        rig.SendJob(1);
        QTRY_VERIFY_WITH_TIMEOUT(rig.lines.Texts().last().startsWith("Job completed in"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Idle(), kWaitMs);
        if (!suppressed)
            QTRY_COMPARE_WITH_TIMEOUT(counter.finished, 1, kWaitMs);
        QCoreApplication::processEvents();
        QCOMPARE(counter.finished, suppressed ? 0 : 1);
        // The done pulse: bit 5 up, then down again.
        QCOMPARE(rig.board->CommandsWithoutPolls().contains(Cmd(0x0021, 0x0020)), !suppressed);
        SuppressGalvoJobFinished = false;
        SetEventReceiver(nullptr);
    }

    void heldStopInputStopsOnce()
    {
        Rig rig(QJsonObject{{"StopMarkPortBit", 3}});
        QVERIFY(rig.Start());
        rig.board->SetFinishPolls(-1); // the list runs until stopped
        rig.SendJob(300);
        QTRY_VERIFY_WITH_TIMEOUT(rig.board->Running(), kWaitMs);
        rig.board->SetInputs(0x0008);
        QTRY_VERIFY_WITH_TIMEOUT(rig.board->Count(0x001F) >= 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Idle(), kWaitMs);
        // Still held while the thread goes on polling.
        const qsizetype seen = rig.board->Commands().size();
        QTRY_VERIFY_WITH_TIMEOUT(rig.board->Commands().size() > seen + 200, kWaitMs);
        QCOMPARE(rig.lines.Count("External stop triggered"), 1);
        QCOMPARE(rig.board->Count(0x001F), 1);
        QVERIFY(rig.driver->TakeExternalStop()); // the level, until released
        rig.board->SetInputs(0);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.driver->TakeExternalStop(), kWaitMs);
        QVERIFY(rig.lines.Texts().last().startsWith("Job completed in"));
    }

    void doorPausesUntilResumed()
    {
        Rig rig(QJsonObject{{"DoorProtectPortBit", 4}});
        QVERIFY(rig.Start());
        rig.board->SetFinishPolls(-1);
        rig.SendJob(1);
        QTRY_VERIFY_WITH_TIMEOUT(rig.board->Running(), kWaitMs);
        rig.board->SetInputs(0x0010);
        QTRY_VERIFY_WITH_TIMEOUT(rig.driver->IsPaused(), kWaitMs);
        QCOMPARE(rig.board->Count(0x0020), 1);
        rig.board->SetInputs(0);
        const qsizetype seen = rig.board->Commands().size();
        QTRY_VERIFY_WITH_TIMEOUT(rig.board->Commands().size() > seen + 20, kWaitMs);
        QVERIFY(rig.driver->IsPaused());
        QCOMPARE(rig.board->Count(0x0013), 0);
        QVERIFY(rig.driver->Resume());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.driver->IsPaused(), kWaitMs);
        QCOMPARE(rig.board->Count(0x0013), 1);
        QVERIFY(rig.driver->Stop());
        QTRY_VERIFY_WITH_TIMEOUT(rig.Idle(), kWaitMs);
    }

    void requestDuringCorrectionUploadIsKept_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stop") << true;
        QTest::newRow("queued job") << false;
    }
    void requestDuringCorrectionUploadIsKept()
    {
        QFETCH(bool, stop);
        Rig rig;
        QVERIFY(rig.Start());
        rig.board->ClearRecords();
        // The thread waits inside the upload while the test acts.
        auto inUpload = std::make_shared<QSemaphore>();
        auto carryOn = std::make_shared<QSemaphore>();
        rig.board->SetCommandHook(
            [inUpload, carryOn](const JczCommandRecord& c)
            {
                if (c.op == 0x0015)
                {
                    inUpload->release();
                    carryOn->tryAcquire(1, kWaitMs);
                }
            });
        rig.device.SetSettingFloat(QLatin1StringView("Galvo_1_Bulge"), 1.05f);
        rig.driver->LoadSettings();
        QVERIFY(inUpload->tryAcquire(1, kWaitMs));
        if (stop)
            QVERIFY(rig.driver->Stop());
        else
            rig.SendJob(0);
        carryOn->release();
        const quint16 expected = stop ? 0x001F : 0x0005;
        QTRY_VERIFY_WITH_TIMEOUT(rig.board->Count(expected) >= 1, kWaitMs);
        const QList<quint16> ops = Opcodes(rig.board->CommandsWithoutPolls());
        QVERIFY(ops.indexOf(0x0004) >= 0);
        QVERIFY(ops.indexOf(expected) > ops.indexOf(0x0004));
        QCOMPARE(rig.board->Count(0x0010), 4225);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Idle(), kWaitMs);
        QVERIFY(!rig.driver->correctionPending);
    }

    void firmwareIsLoadedFromTheUsersFile()
    {
        QTemporaryDir dir;
        Rig rig(QJsonObject{{"FirmwareFile", WriteFirmware(dir)},
                            {"FirmwareSHA256", QString(kFirmwareSha).toUpper()}});
        rig.board->SetProductId(0x9980);
        QVERIFY(rig.Start());
        QVERIFY(rig.lines.Texts().contains("Flashing card driver..."));
        const QList<QPair<quint16, QByteArray>> writes = rig.board->ControlWrites();
        QCOMPARE(writes, (QList<QPair<quint16, QByteArray>>{{0xE600, QByteArray::fromHex("01")},
                                                            {0x0000, QByteArray::fromHex("020006")},
                                                            {0x0100, QByteArray::fromHex("aa55")},
                                                            {0xE600, QByteArray::fromHex("00")}}));
        // Closed after the download and found again under the other id.
        QVERIFY(rig.board->Opens() >= 2);
        QCOMPARE(rig.link.ProductId(), quint16(0x9899));
    }

    void firmwareIsRefused_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("sha");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << false << QString(kFirmwareSha) << "needs its firmware image";
        QTest::newRow("wrong hash") << true << QString(kFirmwareSha).replace('6', '7')
                                    << "does not match the SHA-256";
        QTest::newRow("no hash") << true << QString() << "no valid SHA-256";
    }
    void firmwareIsRefused()
    {
        QFETCH(bool, withFile);
        QFETCH(QString, sha);
        QFETCH(QString, message);
        QTemporaryDir dir;
        Rig rig(QJsonObject{{"FirmwareFile", withFile ? WriteFirmware(dir) : QString()},
                            {"FirmwareSHA256", sha}});
        rig.board->SetProductId(0x9980);
        QVERIFY(rig.driver->Init());
        QTRY_VERIFY_WITH_TIMEOUT(rig.board->Opens() >= 3, kWaitMs);
        const QStringList texts = rig.lines.Texts();
        QCOMPARE(texts.filter(message).size(), 1); // said once, not per attempt
        QVERIFY(!texts.contains("Flashing card driver..."));
        QVERIFY(rig.board->ControlWrites().isEmpty());
        QVERIFY(!rig.driver->IsConnected());
    }

    void externalAxis()
    {
        Rig rig;
        QVERIFY(rig.Start());
        rig.board->ClearRecords();
        QVERIFY(rig.driver->MoveExternalAxis(0, 100, 2000, 50, -70000, true));
        QVERIFY(rig.driver->IsBusy());
        QVERIFY(!rig.driver->MoveExternalAxis(0, 100, 2000, 50, 10, true)); // one at a time
        QTRY_VERIFY_WITH_TIMEOUT(rig.Idle(), kWaitMs);
        const QList<JczCommandRecord> sent = rig.board->CommandsWithoutPolls();
        QCOMPARE(sent.first(), Cmd(0x0003));
        // 70000 = 0x1_1170: low word, then the high bits with the sign.
        // The fiber's master oscillator closes before the axis moves.
        QCOMPARE(sent.mid(sent.size() - 4),
                 (QList<JczCommandRecord>{Cmd(0x0026, 100, 2000), Cmd(0x0027, 50), Cmd(0x0033, 0),
                                          Cmd(0x0029, 0x1170, 0x8001)}));
        QVERIFY(Opcodes(sent).contains(0x0015)); // the shared start-up went first

        // A relative move of nothing only refreshes the parameters.
        rig.board->ClearRecords();
        QVERIFY(rig.driver->MoveExternalAxis(0, 100, 2000, 50, 0, true));
        QTRY_VERIFY_WITH_TIMEOUT(rig.Idle(), kWaitMs);
        QCOMPARE(rig.board->Count(0x0029), 0);

        rig.board->SetAxisPosition(-70000);
        qint32 position = 0;
        QVERIFY(rig.driver->GetExternalAxisPosition(0, kWaitMs, position));
        QCOMPARE(position, -70000);
    }

    void redLightFrameLoop()
    {
        Rig rig(QJsonObject{{"RedLightPortBit", 2}, {"RedLightBlanking", true}, {"RedLightJumpDelay", 100}});
        QVERIFY(rig.Start());
        rig.board->ClearRecords();
        // One contour: its first point is stored negated.
        rig.driver->SetFramePoints({Point2(-40, -40), Point2(60, 40), Point2(60, 60), Point2(40, 60)},
                                   Point2(0, 0));
        QElapsedTimer timer;
        timer.start();
        while (rig.board->Packets().size() < 3 && timer.elapsed() < kWaitMs)
            rig.driver->StartGalvoFrameLoop();
        QVERIFY(rig.board->Packets().size() >= 3);
        QVERIFY(rig.Thread()->redLightJob && !rig.Thread()->laserJob);
        // Red light on (bit 2) and the red-light mode bit (8) for the run.
        QVERIFY(rig.board->CommandsWithoutPolls().contains(Cmd(0x0021, 0x0104)));
        const QList<JczCommandRecord> list = DecodeCommands(rig.board->Packets().first());
        QCOMPARE(list.mid(0, 7), (QList<JczCommandRecord>{Cmd(0x8051), Cmd(0x8006, 3350), Cmd(0x800C, 3350),
                                                          Cmd(0x8007, 0, 0), Cmd(0x8008, 0, 0),
                                                          Cmd(0x800F, 0), Cmd(0x800D, 0)}));
        // The contour start: light off, jump, light on, each with its delay.
        const qsizetype dark = list.indexOf(Cmd(0x8011, 0));
        QVERIFY(dark > 0);
        QCOMPARE(list[dark - 1], Cmd(0x8004, 10));
        QCOMPARE(list[dark + 2].op, quint16(0x8001));
        QCOMPARE(list.mid(dark + 3, 2), (QList<JczCommandRecord>{Cmd(0x8004, 10), Cmd(0x8011, 0x0004)}));
        QCOMPARE(Opcodes(list).count(0x8005), 0);
        rig.driver->StopGalvoFrameLoop();
        QTRY_VERIFY_WITH_TIMEOUT(rig.Idle(), kWaitMs);
        QCOMPARE(rig.board->Count(0x001F), 1);
        QVERIFY(rig.lines.Texts().filter("Job completed").isEmpty());
    }

    void silentBoardDisconnectsAndReconnects()
    {
        Rig rig;
        QVERIFY(rig.Start());
        rig.board->SetMute(true);
        QTRY_VERIFY_WITH_TIMEOUT(rig.lines.Texts().contains("Error encountered - Disconnected"), kWaitMs);
        QVERIFY(!rig.driver->IsConnected());
        rig.board->SetMute(false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.driver->IsConnected(), kWaitMs);
        QCOMPARE(rig.lines.Count("Found LMC4"), 2);
    }
};

QTEST_GUILESS_MAIN(TestJczThread)
#include "tst_jczthread.moc"
