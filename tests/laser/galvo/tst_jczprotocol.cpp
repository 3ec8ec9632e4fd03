#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/Protocol_JCZFiber.h"
#include "laser/galvo/Protocol_JCZFiber_Thread.h"

#include "support/FakeJczBoard.h"

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(QList<JczCommandRecord>)

namespace
{
// A driver on an open link to the fake board, with its job thread made but
// not started: the test plays the job thread and calls the primitives.
struct Bench
{
    std::shared_ptr<FakeJczBoard> board = std::make_shared<FakeJczBoard>();
    Connection_LibUSB link{board};
    DeviceRecord device;
    RecordingCallback lines;
    Protocol_JCZFiber driver;
    Protocol_JCZFiber_Thread* thread = nullptr;

    explicit Bench(bool withCallback = true)
    {
        device.width = 100.0f;
        device.height = 100.0f;
        driver.device = &device;
        if (withCallback)
            driver.messageCallback = &lines;
        driver.SetConnection(&link);
        link.Open();
        thread = driver.EnsureThread();
        driver.LoadSettings();
    }
    // Packet under construction as commands.
    QList<JczCommandRecord> Pending() const { return DecodeCommands(thread->PacketUnderConstruction()); }
};
} // namespace

class TestJczProtocol : public QObject
{
    Q_OBJECT

private slots:
    void linkIsSetUpForTheBoard()
    {
        Bench b;
        QCOMPARE(b.link.outEndpoint, quint8(0x02));
        QCOMPARE(b.link.inEndpoint, quint8(0x88));
        QCOMPARE(b.link.allowedIds, (QList<quint32>{0x95889899u, 0x95889980u}));
        UsbIdList ids;
        QVERIFY(b.driver.GetUSBIds(ids));
        QCOMPARE(ids, (UsbIdList{{0x9588u, 0x9899u}, {0x9588u, 0x9980u}}));
        QVERIFY(b.link.IsOpen());
    }

    void gotoRestWritesTheRestPoint_data()
    {
        QTest::addColumn<float>("restX");
        QTest::addColumn<float>("restY");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("centre") << 0.0f << 0.0f << QByteArray::fromHex("0d0000800080000000000000");
        // 1 mm of a 100 mm field is 655.35 units: 32768 + 655 = 0x828f.
        QTest::newRow("1 mm right, 1 mm down")
            << 1.0f << -1.0f << QByteArray::fromHex("0d008f82717d000000000000");
    }
    void gotoRestWritesTheRestPoint()
    {
        QFETCH(float, restX);
        QFETCH(float, restY);
        QFETCH(QByteArray, bytes);
        Bench b;
        b.device.SetSettingFloat(QLatin1StringView("RedDotRestX"), restX);
        b.device.SetSettingFloat(QLatin1StringView("RedDotRestY"), restY);
        b.driver.LoadSettings();
        b.board->ClearRecords();
        b.thread->GotoRest();
        QCOMPARE(b.board->RawCommands(), QList<QByteArray>{bytes});
        QVERIFY(!b.thread->linkError);
    }

    void listDelaySplitsIntoCommands_data()
    {
        QTest::addColumn<double>("microseconds");
        QTest::addColumn<QList<JczCommandRecord>>("expected");
        QTest::newRow("1.3 s") << 1300000.0
                               << QList<JczCommandRecord>{Cmd(0x8004, 65000), Cmd(0x8004, 65000)};
        QTest::newRow("5 us") << 5.0 << QList<JczCommandRecord>{};
        QTest::newRow("10 us") << 10.0 << QList<JczCommandRecord>{Cmd(0x8004, 1)};
        QTest::newRow("one unit over")
            << 650010.0 << QList<JczCommandRecord>{Cmd(0x8004, 65000), Cmd(0x8004, 1)};
        QTest::newRow("negative") << -500.0 << QList<JczCommandRecord>{};
    }
    void listDelaySplitsIntoCommands()
    {
        QFETCH(double, microseconds);
        QFETCH(QList<JczCommandRecord>, expected);
        Bench b;
        b.thread->ListDelay(microseconds);
        QCOMPARE(b.Pending(), expected);
    }

    void jumpDelayFollowsTheDistance_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("delayWord");
        // Defaults: 200 us up to 400 us over the first 10 galvo units.
        QTest::newRow("no distance") << 0.0 << 20;
        QTest::newRow("half the limit") << 5.0 << 30;
        QTest::newRow("just below the limit") << 9.0 << 38;
        QTest::newRow("at the limit") << 10.0 << 40;
        QTest::newRow("far") << 3000.0 << 40;
    }
    void jumpDelayFollowsTheDistance()
    {
        QFETCH(double, distance);
        QFETCH(int, delayWord);
        Bench b;
        b.thread->SetListPosition(0, 0);
        b.thread->ListJumpTo(distance, 0, true);
        const quint16 x = quint16(32768 + qRound(distance));
        QCOMPARE(b.Pending(), (QList<JczCommandRecord>{Cmd(0x800D, quint16(delayWord)),
                                                       Cmd(0x8001, x, 0x8000, 0, quint16(distance), 0)}));
    }

    void jumpToTheCurrentTargetAppendsNothing()
    {
        Bench b;
        b.thread->SetListPosition(0, 0);
        b.thread->ListJumpTo(120.4, -30.0, true);
        const QList<JczCommandRecord> first = b.Pending();
        QCOMPARE(first.size(), 2);
        b.thread->ListJumpTo(120.0, -30.2, true); // rounds onto the same words
        QCOMPARE(b.Pending(), first);
        // Without a delay update only the jump itself goes in.
        b.thread->ListJumpTo(0, 0, false);
        QCOMPARE(b.Pending().size(), 3);
        QCOMPARE(b.Pending().last(), Cmd(0x8001, 0x8000, 0x8000, 0, 123, 0));
    }

    void marksCarryTheirCornerAndLength()
    {
        Bench b;
        b.thread->SetListPosition(0, 0);
        b.thread->ListMarkTo(100, 0);     // first: no corner
        b.thread->ListMarkTo(100, 100);   // right angle
        b.thread->ListMarkTo(100, 200);   // straight on
        b.thread->ListMarkTo(100, 100);   // turned back: held at 90 degrees
        b.thread->ListMarkTo(100.4, 100); // under one unit: no direction
        QCOMPARE(b.Pending(), (QList<JczCommandRecord>{
                                  Cmd(0x8005, 32868, 32768, 0, 100, 0),
                                  Cmd(0x8005, 32868, 32868, 32768, 100, 0),
                                  Cmd(0x8005, 32868, 32968, 0, 100, 0),
                                  Cmd(0x8005, 32868, 32868, 32768, 100, 0),
                                  Cmd(0x8005, 32868, 32868, 0, 0, 0),
                              }));
    }

    void powerWordFollowsTheLaserType_data()
    {
        QTest::addColumn<int>("laserType");
        QTest::addColumn<double>("periodNs");
        QTest::addColumn<double>("power");
        QTest::addColumn<JczCommandRecord>("expected");
        QTest::newRow("fiber 50 %") << 1 << 0.0 << 50.0 << Cmd(0x8012, 2048);
        QTest::newRow("SPI full") << 3 << 0.0 << 100.0 << Cmd(0x8012, 4095);
        QTest::newRow("CO2 half of 50 us") << 0 << 50000.0 << 50.0 << Cmd(0x800B, 500);
        QTest::newRow("UV 10 ns") << 2 << 50000.0 << 10.0 << Cmd(0x800B, 200);
        QTest::newRow("UV above the maximum") << 2 << 50000.0 << 30.0 << Cmd(0x800B, 400);
        QTest::newRow("UV below the minimum") << 2 << 50000.0 << 0.0 << Cmd(0x800B, 20);
        QTest::newRow("UV held by a short period") << 2 << 5000.0 << 10.0 << Cmd(0x800B, 100);
    }
    void powerWordFollowsTheLaserType()
    {
        QFETCH(int, laserType);
        QFETCH(double, periodNs);
        QFETCH(double, power);
        QFETCH(JczCommandRecord, expected);
        Bench b;
        b.device.SetSettingInt(QLatin1StringView("Laser_Type"), laserType);
        b.driver.LoadSettings();
        b.thread->ListPeriodChanged(1, periodNs);
        b.thread->ListSetPower(power);
        b.thread->ListSetPower(power); // the same value again: suppressed
        QCOMPARE(b.Pending(), QList<JczCommandRecord>{expected});
        b.thread->ListSetPower(power, true);
        QCOMPARE(b.Pending(), (QList<JczCommandRecord>{expected, expected}));
    }

    void tickleTakesPeriodAndPulse_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<JczCommandRecord>("expected");
        QTest::newRow("5 kHz") << 5.0 << Cmd(0x001D, 2000, 20, 1);
        QTest::newRow("above 10000") << 20000.0 << Cmd(0x001D, 1, 20, 1);
    }
    void tickleTakesPeriodAndPulse()
    {
        QFETCH(double, frequency);
        QFETCH(JczCommandRecord, expected);
        Bench b;
        b.board->ClearRecords();
        b.thread->SetTickle(frequency, 1000.0, true);
        QCOMPARE(b.board->Commands(), QList<JczCommandRecord>{expected});
    }

    void detectionNamesTheBoard_data()
    {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("laserType");
        QTest::addColumn<bool>("callback");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("LMC4 Digital, CO2")
            << 0x02 << 0x4C << 0x0C << 0 << true << 5 << QStringList{"Found LMC4 Digital"};
        QTest::newRow("LMC4 Digital, fiber") << 0x02 << 0x4C << 0x0C << 1 << true << 5
                                             << QStringList{"Found LMC4 Digital - Wrong laser type chosen"};
        QTest::newRow("LMC4") << 0x02 << 0x4C << 0x0B << 1 << true << 4 << QStringList{"Found LMC4"};
        QTest::newRow("LMC2-Lite") << 0x08 << 0x84 << 0x0C << 1 << true << 1
                                   << QStringList{"Found LMC2-Lite"};
        QTest::newRow("dual source") << 0x23 << 0xA4 << 0 << 1 << true << 7
                                     << QStringList{"Found USB-Lite dual-source"};
        // The version reply: bytes 2-3 the signature, 6 the status (ready).
        QTest::newRow("unknown") << 0x55 << 0x66 << 0 << 1 << true << 3
                                 << QStringList{"Unrecognized board signature: 0000556600002000"};
        QTest::newRow("unknown, nobody to tell") << 0x55 << 0x66 << 0 << 1 << false << 0 << QStringList{};
    }
    void detectionNamesTheBoard()
    {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, variant);
        QFETCH(int, laserType);
        QFETCH(bool, callback);
        QFETCH(int, type);
        QFETCH(QStringList, lines);
        Bench b(callback);
        b.device.SetSettingInt(QLatin1StringView("Laser_Type"), laserType);
        b.driver.LoadSettings();
        b.board->SetSignature(quint8(low), quint8(high), quint8(variant));
        QCOMPARE(b.thread->DetectBoard(), type != 0);
        QCOMPARE(int(b.thread->boardType), type);
        QCOMPARE(b.lines.Texts(), lines);
        QCOMPARE(int(b.thread->linkState), type != 0 ? 3 : 0);
        QVERIFY(!b.thread->linkError);
        if (type != 0)
        {
            // The start-up ended by moving to the rest point.
            QCOMPARE(b.board->Commands().last(), Cmd(0x000D, 0x8000, 0x8000));
            QVERIFY(b.board->Count(0x0004) == 1);
        }
    }

    void sharedStartupParameters_data()
    {
        QTest::addColumn<int>("board");
        QTest::addColumn<int>("laserType");
        QTest::addColumn<int>("fiberType");
        QTest::addColumn<QList<JczCommandRecord>>("expected");
        // The null table, the list end, laser mode, tickle at 5 kHz / 1 us.
        const auto head = [](quint16 laserMode)
        {
            return QList<JczCommandRecord>{Cmd(0x0015, 0),           Cmd(0x0004),     Cmd(0x0016, 0),
                                           Cmd(0x001B, laserMode),   Cmd(0x0017, 1),  Cmd(0x001C, 1),
                                           Cmd(0x001D, 2000, 20, 1), Cmd(0x001A, 200)};
        };
        // 10000 / 80 kHz; 16384 / 100 mm rounded.
        const QList<JczCommandRecord> period{Cmd(0x001E, 125), Cmd(0x0006, 125)};
        const JczCommandRecord field = Cmd(0x0032, 0, 164, 1000, 24, 0);
        const JczCommandRecord digital = Cmd(0x002E, 4091, 1, 409, 100, 0);
        QTest::newRow("LMC4, JPT fiber")
            << 4 << 1 << 1
            << head(1) + period +
                   QList<JczCommandRecord>{Cmd(0x002F, 1), Cmd(0x0030, 0), Cmd(0x0033, 1), digital, field};
        QTest::newRow("LMC2-Lite-Digital, CO2")
            << 2 << 0 << 0 << head(0) + period + QList<JczCommandRecord>{digital, field};
        QTest::newRow("USB-Lite, SPI")
            << 3 << 3 << 0 << head(1) + QList<JczCommandRecord>{Cmd(0x003C, 2048, 1), Cmd(0x0023, 0), field};
    }
    void sharedStartupParameters()
    {
        QFETCH(int, board);
        QFETCH(int, laserType);
        QFETCH(int, fiberType);
        QFETCH(QList<JczCommandRecord>, expected);
        Bench b;
        b.device.SetSettingInt(QLatin1StringView("Laser_Type"), laserType);
        b.device.SetSettingInt(QLatin1StringView("Laser_FiberType"), fiberType);
        b.device.SetSettingFloat(QLatin1StringView("Laser_SPI_Simmer"), 0.5f);
        b.driver.LoadSettings();
        b.thread->boardType = board;
        b.board->ClearRecords();
        b.thread->SendStartupParamsShared();
        QCOMPARE(b.board->CommandsWithoutPolls(), expected);
        QVERIFY(!b.thread->startupPending);
        QVERIFY(!b.driver.correctionPending);
    }

    void correctionTableUpload()
    {
        Bench b;
        b.board->ClearRecords();
        b.thread->SendCorrectionTable();
        QCOMPARE(b.board->Commands(), (QList<JczCommandRecord>{Cmd(0x0015, 0), Cmd(0x0004)}));

        b.device.SetSettingFloat(QLatin1StringView("Galvo_1_Bulge"), 1.1f);
        b.driver.LoadSettings();
        QVERIFY(b.driver.correctionPending);
        b.board->ClearRecords();
        b.thread->SendCorrectionTable();
        const QList<JczCommandRecord> sent = b.board->Commands();
        QCOMPARE(sent.size(), 4225 + 2);
        QCOMPARE(sent.first(), Cmd(0x0015, 1));
        QCOMPARE(sent.last(), Cmd(0x0004));
        int entries = 0;
        for (qsizetype k = 1; k <= 4225; ++k)
        {
            entries += sent[k].op == 0x0010 ? 1 : 0;
            QCOMPARE(sent[k].p[2], quint16(k == 1 ? 0 : 1));
        }
        QCOMPARE(entries, 4225);
        // Row 32, column 64 is entry 2144: 0x0CCD on X, nothing on Y.
        QCOMPARE(sent[1 + 32 * 65 + 64].p[0], quint16(0x0CCD));
        QCOMPARE(sent[1 + 32 * 65 + 64].p[1], quint16(0));
        // The entries are written without waiting for answers.
        QVERIFY(!b.thread->linkError);
        QVERIFY(!b.driver.correctionPending);
    }

    void shutdownSequence_data()
    {
        QTest::addColumn<int>("board");
        QTest::addColumn<QList<JczCommandRecord>>("tail");
        QTest::newRow("LMC2-Lite") << 1
                                   << QList<JczCommandRecord>{Cmd(0x0021, 0x0020), Cmd(0x001D, 2000, 20, 0),
                                                              Cmd(0x0033, 0), Cmd(0x0021, 0)};
        QTest::newRow("LMC4") << 4
                              << QList<JczCommandRecord>{Cmd(0x0021, 0), Cmd(0x001D, 2000, 20, 0),
                                                         Cmd(0x0033, 0), Cmd(0x0022, 409)};
        QTest::newRow("LMC2-Lite-Digital") << 2 << QList<JczCommandRecord>{};
    }
    void shutdownSequence()
    {
        QFETCH(int, board);
        QFETCH(QList<JczCommandRecord>, tail);
        Bench b;
        b.thread->boardType = board;
        b.board->ClearRecords();
        b.thread->SendShutdownSequence();
        QList<JczCommandRecord> expected{Cmd(0x0012),    Cmd(0x000C), Cmd(0x000D, 0x8001, 0x8001),
                                         Cmd(0x0019, 1), Cmd(0x0005), Cmd(0x0016, 1)};
        expected += tail;
        QCOMPARE(b.board->CommandsWithoutPolls(), expected);
        QCOMPARE(b.board->Packets().size(), 1);
        const QList<JczCommandRecord> packet = DecodeCommands(b.board->Packets().first());
        QCOMPARE(packet.size(), 256);
        QCOMPARE(packet.mid(0, 5),
                 (QList<JczCommandRecord>{Cmd(0x8051), Cmd(0x8004, 800), Cmd(0x8006, 664), Cmd(0x800D, 15),
                                          Cmd(0x8001, 0x8000, 0x8000, 0, 1, 0)}));
        for (qsizetype i = 5; i < packet.size(); ++i)
            QCOMPARE(packet[i], Cmd(0x8002));
    }

    void linkErrorStopsTheSequence_data()
    {
        QTest::addColumn<bool>("shortWrite");
        QTest::newRow("write comes up short") << true;
        QTest::newRow("no answer") << false;
    }
    void linkErrorStopsTheSequence()
    {
        QFETCH(bool, shortWrite);
        Bench b;
        if (shortWrite)
        {
            b.link.Close();
            b.thread->QueryStatus();
            b.link.Open();
        }
        else
        {
            // The board answers no table entry.
            QByteArray reply;
            QVERIFY(!b.thread->SendCommandWithReply(reply, 0x0010));
        }
        QVERIFY(b.thread->linkError);
        b.board->ClearRecords();
        b.thread->GotoRest();
        b.thread->SendCorrectionTable();
        QVERIFY(b.board->Commands().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestJczProtocol)
#include "tst_jczprotocol.moc"
