#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/Protocol_Ruida.h"
#include "laser/dsp/Protocol_Topwisdom.h"
#include "laser/dsp/Protocol_Trocen.h"

#include "support/DspFixtures.h"
#include "support/FakeRuidaController.h"
#include "support/FakeXorControllers.h"
#include "support/FeedbackFakes.h"
#include "support/RuidaRig.h"
#include "support/XorRigs.h"

#include <QTest>

#include <memory>

namespace
{
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

QByteArray Value35(qint32 v)
{
    return fake_ruida::Value35(v);
}

// D9 10 00 x y: an absolute move of X and Y, micrometres.
QByteArray MoveTo(qint32 x, qint32 y)
{
    return Hex("d91000") + Value35(x) + Value35(y);
}

QByteArray Speed(qint32 umPerSecond)
{
    return Hex("c902") + Value35(umPerSecond);
}

JobOptions StartingFrom(qint32 mode, float x = 0.0f, float y = 0.0f)
{
    JobOptions options;
    options.startFrom = mode;
    options.originX = x;
    options.originY = y;
    return options;
}

QByteArray Wide(qint32 v)
{
    QByteArray out;
    PackValue35Wide(v, out);
    return out;
}

// C5 02 speed and the four zero powers of a TopWisdom move.
QByteArray TopwisdomMoveHead(qint32 speed)
{
    return Hex("c502") + Wide(speed) + Hex("c0010000c0020000c0080000c0030000");
}
} // namespace

class TestDspLiveControl : public QObject
{
    Q_OBJECT

private slots:
    void ruidaHome();
    void ruidaJogs();
    void ruidaContinuousJog_data();
    void ruidaContinuousJog();
    void ruidaJobState_data();
    void ruidaJobState();
    void ruidaPositions();
    void ruidaFrameStartsNearestTheHead();
    void ruidaFrameShiftsToTheHead();
    void ruidaFrameOutOfBounds();
    void ruidaFrameAxisByAxis();
    void trocenControl();
    void topwisdomControl();
};

void TestDspLiveControl::ruidaHome()
{
    RuidaRig rig;
    QVERIFY(rig.controller.IsReady());
    QVERIFY(!rig.ruida.Home(0.0f));
    QVERIFY(rig.controller.Frames().isEmpty());
    QVERIFY(rig.ruida.Home(100.0f));
    QCOMPARE(rig.Sent(), (QList<QByteArray>{Hex("c9020000060d20"), Hex("c6010000"), Hex("c6210000"),
                                            Hex("d91000") + QByteArray(10, '\0')}));

    // A busy controller is not moved.
    rig.controller.ClearFrames();
    rig.controller.SetMemory(0x0400, 1);
    QVERIFY(!rig.ruida.Home(100.0f));
    QVERIFY(rig.Sent().isEmpty());
}

void TestDspLiveControl::ruidaJogs()
{
    RuidaRig rig;
    // Relative, at full power.
    QVERIFY(rig.ruida.JogXY(1.5f, -2.0f, 20.0f, 100.0f, StartFrom_CurrentPosition));
    const QByteArray full = Hex("7f7f"); // 16383 in two 7-bit groups
    QCOMPARE(rig.Sent(), (QList<QByteArray>{Speed(20000), Hex("c601") + full, Hex("c621") + full,
                                            Hex("d91002") + Value35(1500) + Value35(-2000)}));
    rig.controller.ClearFrames();
    QVERIFY(rig.ruida.JogZ(3.0f, 5.0f, 0.0f, StartFrom_AbsoluteCoords));
    QCOMPARE(rig.Sent().last(), Hex("d90200") + Value35(3000));
    rig.controller.ClearFrames();
    QVERIFY(rig.ruida.JogA(-4.0f, 5.0f, 0.0f, StartFrom_CurrentPosition));
    QCOMPARE(rig.Sent().last(), Hex("d90302") + Value35(-4000));
    rig.controller.ClearFrames();
    QVERIFY(rig.ruida.JogXYZ(1.0f, 2.0f, 3.0f, 10.0f, 4.0f, 0.0f, StartFrom_AbsoluteCoords));
    QCOMPARE(rig.Sent().mid(3),
             (QList<QByteArray>{MoveTo(1000, 2000) + Speed(4000), Hex("d90200") + Value35(3000)}));

    // The KT332N drives Z on its fourth axis.
    rig.SetModel(RuidaModel_KT332N);
    rig.controller.ClearFrames();
    QVERIFY(rig.ruida.JogZ(3.0f, 5.0f, 0.0f, StartFrom_AbsoluteCoords));
    QCOMPARE(rig.Sent().last(), Hex("d90300") + Value35(3000));

    rig.SetModel(RuidaModel_RDC644XG);
    rig.controller.ClearFrames();
    QVERIFY(!rig.ruida.FocusZ(0.0f));
    QVERIFY(rig.Sent().isEmpty());
    QVERIFY(rig.ruida.FocusZ(1.0f));
    QCOMPARE(rig.Sent(), QList<QByteArray>{Hex("d82e")});
}

void TestDspLiveControl::ruidaContinuousJog_data()
{
    QTest::addColumn<qint32>("model");
    QTest::addColumn<bool>("mirrorX");
    QTest::addColumn<bool>("mirrorY");
    QTest::addColumn<char>("axis");
    QTest::addColumn<float>("direction");
    QTest::addColumn<QByteArray>("down");
    QTest::addColumn<QByteArray>("up");
    const qint32 plain = RuidaModel_RDC644XG;
    QTest::newRow("X +") << plain << false << false << 'X' << 1.0f << Hex("d9d821") << Hex("d9d831");
    QTest::newRow("X + mirrored") << plain << true << false << 'X' << 1.0f << Hex("d9d820") << Hex("d9d830");
    QTest::newRow("X 0 counts as +") << plain << false << false << 'X' << 0.0f << Hex("d9d821")
                                     << Hex("d9d831");
    QTest::newRow("Y - mirrored") << plain << false << true << 'Y' << -1.0f << Hex("d9d822") << Hex("d9d832");
    QTest::newRow("Y -") << plain << true << false << 'Y' << -1.0f << Hex("d9d823") << Hex("d9d833");
    QTest::newRow("Z -") << plain << false << false << 'Z' << -1.0f << Hex("d9d825") << Hex("d9d835");
    QTest::newRow("A +") << plain << false << false << 'A' << 1.0f << Hex("d9d826") << Hex("d9d836");
    QTest::newRow("Z on the KT332N") << qint32(RuidaModel_KT332N) << false << false << 'Z' << -1.0f
                                     << Hex("d9d827") << Hex("d9d837");
}

void TestDspLiveControl::ruidaContinuousJog()
{
    QFETCH(qint32, model);
    QFETCH(bool, mirrorX);
    QFETCH(bool, mirrorY);
    QFETCH(char, axis);
    QFETCH(float, direction);
    QFETCH(QByteArray, down);
    QFETCH(QByteArray, up);
    RuidaRig rig(model);
    rig.device.mirrorX = mirrorX;
    rig.device.mirrorY = mirrorY;
    QVERIFY(rig.ruida.StartContinuousJog(axis, direction, 30.0f));
    QCOMPARE(rig.Sent(), (QList<QByteArray>{Speed(30000), down}));
    rig.controller.ClearFrames();
    QVERIFY(rig.ruida.StopContinuousJog(axis, direction));
    QCOMPARE(rig.Sent(), QList<QByteArray>{up});
    // The stop that is not told which jog it ends releases the last key.
    QVERIFY(rig.ruida.StartContinuousJog(axis, direction, 30.0f));
    rig.controller.ClearFrames();
    QVERIFY(rig.ruida.StopContinuousJog());
    QCOMPARE(rig.Sent(), QList<QByteArray>{up});
    rig.controller.ClearFrames();
    QVERIFY(!rig.ruida.StartContinuousJog('B', direction, 30.0f));
    QVERIFY(!rig.ruida.StopContinuousJog('B', direction));
    QVERIFY(rig.controller.Frames().isEmpty());
}

void TestDspLiveControl::ruidaJobState_data()
{
    QTest::addColumn<qint32>("status");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QByteArray>("pause");
    QTest::addColumn<QByteArray>("resume");
    QTest::addColumn<QByteArray>("stop");
    QTest::newRow("idle") << 0 << false << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("running") << 1 << false << Hex("d802") << QByteArray() << Hex("d801");
    QTest::newRow("running, paused") << 3 << true << QByteArray() << Hex("d803") << Hex("d801");
    QTest::newRow("paused, not running") << 2 << false << QByteArray() << QByteArray() << QByteArray();
}

void TestDspLiveControl::ruidaJobState()
{
    QFETCH(qint32, status);
    QFETCH(bool, paused);
    QFETCH(QByteArray, pause);
    QFETCH(QByteArray, resume);
    QFETCH(QByteArray, stop);
    RuidaRig rig;
    rig.controller.SetMemory(0x0400, status | 0x20000);
    QCOMPARE(rig.ruida.IsPaused(), paused);
    const std::function<bool()> actions[3] = {[&] { return rig.ruida.Pause(); },
                                              [&] { return rig.ruida.Resume(); },
                                              [&] { return rig.ruida.Stop(); }};
    const QByteArray expected[3] = {pause, resume, stop};
    for (int i = 0; i < 3; ++i)
    {
        rig.controller.ClearFrames();
        QCOMPARE(actions[i](), !expected[i].isEmpty());
        QCOMPARE(rig.Sent(), expected[i].isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{expected[i]});
    }
}

void TestDspLiveControl::ruidaPositions()
{
    RuidaRig rig;
    rig.SetHead(12345, -500);
    rig.controller.SetMemory(0x0441, 7000);
    rig.controller.SetMemory(0x0451, 90000);
    rig.controller.SetMemory(0x0424, 100000);
    rig.controller.SetMemory(0x0434, 50500);
    float x = 0, y = 0, z = 0, u = 0;
    QVERIFY(rig.ruida.GetPositions(x, y, z, u));
    QCOMPARE(x, 12.345f);
    QCOMPARE(y, -0.5f);
    QCOMPARE(z, 7.0f);
    QCOMPARE(u, 90.0f);
    rig.SetModel(RuidaModel_KT332N);
    QVERIFY(rig.ruida.GetPositions(x, y, z, u));
    QCOMPARE(z, 90.0f);
    QCOMPARE(u, 0.0f);
    QVERIFY(rig.ruida.GetUserOrigin(x, y));
    QCOMPARE(x, 100.0f);
    QCOMPARE(y, 50.5f);
    // The controller keeps its own origin.
    QVERIFY(!rig.ruida.SetUserOrigin(0));
    QVERIFY(!rig.ruida.ClearUserOrigin());
    QVERIFY(rig.Sent().isEmpty());
    // A stale reply is no position.
    rig.controller.Edit([](RuidaResponder& r) { r.echoAs[0x0431] = 0x0421; });
    QVERIFY(!rig.ruida.GetPositionXY(x, y));
}

void TestDspLiveControl::ruidaFrameStartsNearestTheHead()
{
    RuidaRig rig;
    rig.SetHead(52000, 9000);
    const QList<Point2> points{{10, 10}, {30, 10}, {50, 10}, {50, 30}, {10, 30}};
    QVERIFY(rig.ruida.Frame(points, StartingFrom(StartFrom_AbsoluteCoords), 40.0f, 0.0f, false, false));
    const QByteArray zero = Hex("0000");
    QCOMPARE(rig.Sent(),
             (QList<QByteArray>{Speed(0), Hex("c601") + zero, Hex("c602") + zero, Hex("c621") + zero,
                                Hex("c622") + zero, MoveTo(50000, 10000), Speed(40000), MoveTo(50000, 30000),
                                MoveTo(10000, 30000), MoveTo(10000, 10000), MoveTo(30000, 10000),
                                MoveTo(50000, 10000), Speed(0), MoveTo(52000, 9000)}));
    QCOMPARE(rig.ruida.frameReturnX, 52000);
    QCOMPARE(rig.ruida.frameReturnY, 9000);

    // A running controller is not framed.
    rig.controller.ClearFrames();
    rig.controller.SetMemory(0x0400, 1);
    QVERIFY(!rig.ruida.Frame(points, StartingFrom(StartFrom_AbsoluteCoords), 40.0f, 0.0f, false, false));
    QVERIFY(rig.Sent().isEmpty());
}

void TestDspLiveControl::ruidaFrameShiftsToTheHead()
{
    RuidaRig rig;
    rig.SetHead(100000, 100000);
    rig.controller.SetMemory(0x0424, 20000);
    rig.controller.SetMemory(0x0434, 30000);
    const QList<Point2> square{{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    // From the head: the start point (5, 5) lands on it.
    QVERIFY(
        rig.ruida.Frame(square, StartingFrom(StartFrom_CurrentPosition, 5, 5), 10.0f, 0.0f, false, false));
    QList<QByteArray> moves;
    for (const QByteArray& p : rig.Sent())
        if (p.startsWith(Hex("d910")))
            moves.append(p);
    // The first corner is where the head is: no move for it.
    QCOMPARE(moves, (QList<QByteArray>{MoveTo(110000, 100000), MoveTo(110000, 110000), MoveTo(100000, 110000),
                                       MoveTo(100000, 100000)}));
    // From the user origin.
    rig.controller.ClearFrames();
    QVERIFY(rig.ruida.Frame(square, StartingFrom(StartFrom_UserOrigin, 5, 5), 10.0f, 0.0f, false, false));
    moves.clear();
    for (const QByteArray& p : rig.Sent())
        if (p.startsWith(Hex("d910")))
            moves.append(p);
    QCOMPARE(moves.first(), MoveTo(30000, 40000));
    QCOMPARE(moves.last(), MoveTo(100000, 100000));
}

void TestDspLiveControl::ruidaFrameOutOfBounds()
{
    RuidaRig rig;
    rig.device.SetSettingBool(QLatin1StringView("FrameBoundsCheck"), true);
    rig.ruida.SetDevice(&rig.device);
    rig.SetHead(0, 0);
    const QList<Point2> points{{-0.1f, 10}, {20, 10}, {20, 20}};
    rig.prompter.answers = {false};
    QVERIFY(rig.ruida.Frame(points, StartingFrom(StartFrom_AbsoluteCoords), 40.0f, 0.0f, false, false));
    QCOMPARE(rig.prompter.asked.size(), 1);
    QCOMPARE(rig.prompter.asked.first().title, QStringLiteral("Out of bounds"));
    QCOMPARE(rig.prompter.asked.first().text,
             QStringLiteral("Running this frame might exceed the bounds of your machine - are you sure?"));
    QVERIFY(rig.Sent().isEmpty());
    // Yes goes ahead; a frame inside the bed asks nothing.
    rig.prompter.answers = {true};
    QVERIFY(rig.ruida.Frame(points, StartingFrom(StartFrom_AbsoluteCoords), 40.0f, 0.0f, false, false));
    QVERIFY(rig.Sent().contains(MoveTo(-100, 10000)));
    rig.controller.ClearFrames();
    QVERIFY(rig.ruida.Frame({{1, 1}, {600, 400}}, StartingFrom(StartFrom_AbsoluteCoords), 40.0f, 0.0f, false,
                            false));
    QCOMPARE(rig.prompter.asked.size(), 2);
    QVERIFY(rig.Sent().contains(MoveTo(600000, 400000)));
}

void TestDspLiveControl::ruidaFrameAxisByAxis()
{
    // This RDC5121 firmware takes its moves one axis at a time.
    RuidaRig rig(RuidaModel_RDC5121);
    rig.controller.Edit([](RuidaResponder& r) { r.firmwareText = "RDLC 13.01.05"; });
    rig.SetHead(0, 0);
    QVERIFY(rig.ruida.Frame({{10, 10}, {10, 20}, {30, 20}}, StartingFrom(StartFrom_AbsoluteCoords), 40.0f,
                            0.0f, false, false));
    QVERIFY(!rig.ruida.combinedMove);
    QList<QByteArray> moves;
    for (const QByteArray& p : rig.Sent())
        if (p.startsWith(Hex("d9")))
            moves.append(p);
    QCOMPARE(moves, (QList<QByteArray>{Hex("d90000") + Value35(10000), Hex("d90100") + Value35(10000),
                                       Hex("d90100") + Value35(20000), Hex("d90000") + Value35(30000),
                                       Hex("d90000") + Value35(10000), Hex("d90100") + Value35(10000),
                                       Hex("d90000") + Value35(0), Hex("d90100") + Value35(0)}));

    QCOMPARE(Protocol_Ruida::NeedsSingleAxisMoves(QStringLiteral("RDLC 13.01.02")), true);
    QCOMPARE(Protocol_Ruida::NeedsSingleAxisMoves(QStringLiteral("RDLC 13.01.11")), true);
    QCOMPARE(Protocol_Ruida::NeedsSingleAxisMoves(QStringLiteral("RDLC 13.01.12")), false);
    QCOMPARE(Protocol_Ruida::NeedsSingleAxisMoves(QStringLiteral("RDLC 13.01.01")), false);
    // Another controller keeps the combined move.
    rig.SetModel(RuidaModel_RDC644XG);
    rig.controller.ClearFrames();
    QVERIFY(rig.ruida.JogXY(1.0f, 2.0f, 10.0f, 0.0f, StartFrom_AbsoluteCoords));
    QVERIFY(rig.ruida.combinedMove);
    QCOMPARE(rig.Sent().last(), MoveTo(1000, 2000));
}

void TestDspLiveControl::trocenControl()
{
    TrocenRig rig;
    auto last = [&rig] { return rig.machine.Payloads().last(); };
    QVERIFY(rig.trocen.StartContinuousJog('X', 0.0f, 10.0f));
    QCOMPARE(last(), Hex("d846"));
    QVERIFY(rig.trocen.StartContinuousJog('Y', 1.0f, 10.0f));
    QCOMPARE(last(), Hex("d849"));
    QVERIFY(rig.trocen.StartContinuousJog('Z', -1.0f, 10.0f));
    QCOMPARE(last(), Hex("d851"));
    QVERIFY(rig.trocen.StopContinuousJog('Y', 1.0f));
    QCOMPARE(last(), Hex("d854"));
    rig.machine.frames.clear();
    QVERIFY(!rig.trocen.StartContinuousJog('A', 1.0f, 10.0f));
    QVERIFY(rig.trocen.JogZ(5.0f, 10.0f, 0.0f, 0));
    QVERIFY(rig.trocen.FocusZ(1.0f));
    QVERIFY(!rig.trocen.Home(0.0f));
    QVERIFY(rig.machine.frames.isEmpty());
    QVERIFY(rig.trocen.Home(50.0f));
    QCOMPARE(last(), Hex("d85e"));

    // A relative jog goes out as an absolute move from the head.
    rig.machine.memory[0x0421] = 1000;
    rig.machine.memory[0x0431] = 2000;
    QVERIFY(rig.trocen.JogXY(1.0f, -0.5f, 10.0f, 0.0f, StartFrom_CurrentPosition));
    QCOMPARE(last(), Hex("d872") + Value35(2000) + Value35(1500));
    QVERIFY(rig.trocen.Pause());
    QCOMPARE(last(), Hex("d844"));
    QVERIFY(rig.trocen.Stop());
    QCOMPARE(last(), Hex("d845"));

    // Clearing the origin moves home first.
    rig.machine.frames.clear();
    QVERIFY(rig.trocen.ClearUserOrigin());
    QCOMPARE(rig.machine.Payloads().mid(1),
             (QList<QByteArray>{Hex("d872") + Value35(0) + Value35(0), Hex("d855")}));

    // A frame from the head: each corner waits for the idle state.
    rig.machine.frames.clear();
    QVERIFY(rig.trocen.Frame({{5, 5}, {15, 5}}, StartingFrom(StartFrom_CurrentPosition, 5, 5), 0.0f, 0.0f,
                             false, false));
    QList<QByteArray> moves;
    for (const QByteArray& p : rig.machine.Payloads())
        if (p.startsWith(Hex("d872")))
            moves.append(p);
    QCOMPARE(moves, (QList<QByteArray>{Hex("d872") + Value35(1000) + Value35(2000),
                                       Hex("d872") + Value35(11000) + Value35(2000),
                                       Hex("d872") + Value35(1000) + Value35(2000),
                                       Hex("d872") + Value35(1000) + Value35(2000)}));

    Protocol_Trocen unbound;
    QVERIFY(!unbound.Home(50.0f));
    QVERIFY(!unbound.JogXY(1.0f, 1.0f, 1.0f, 0.0f, 0));
}

void TestDspLiveControl::topwisdomControl()
{
    TopwisdomRig rig;
    rig.device.mirrorX = true;
    QVERIFY(rig.topwisdom.StartContinuousJog('X', -1.0f, 10.0f));
    QCOMPARE(rig.machine.payloads.last(), Hex("d14100"));
    QVERIFY(rig.topwisdom.StartContinuousJog('Y', -1.0f, 10.0f));
    QCOMPARE(rig.machine.payloads.last(), Hex("d14300"));
    QVERIFY(rig.topwisdom.StopContinuousJog('Y', -1.0f));
    QCOMPARE(rig.machine.payloads.last(), Hex("d161"));
    QVERIFY(rig.topwisdom.StopContinuousJog('A', 1.0f));
    QCOMPARE(rig.machine.payloads.last(), Hex("d163"));
    rig.machine.payloads.clear();
    QVERIFY(rig.topwisdom.FocusZ(1.0f));
    QVERIFY(rig.topwisdom.JogZ(1.0f, 1.0f, 0.0f, 0));
    QVERIFY(rig.machine.payloads.isEmpty());

    QVERIFY(rig.topwisdom.Home(20.0f));
    QCOMPARE(rig.machine.payloads,
             QList<QByteArray>{TopwisdomMoveHead(20000) + Hex("85") + Wide(0) + Wide(0)});
    rig.machine.memory[0x0421] = 3000;
    rig.machine.memory[0x0431] = 4000;
    rig.machine.payloads.clear();
    QVERIFY(rig.topwisdom.JogXY(-5.0f, 1.0f, 15.0f, 80.0f, StartFrom_CurrentPosition));
    QCOMPARE(rig.machine.payloads.last(), TopwisdomMoveHead(15000) + Hex("85") + Wide(-2000) + Wide(5000));
    QVERIFY(rig.topwisdom.Pause());
    QCOMPARE(rig.machine.payloads.last(), Hex("ce"));
    QVERIFY(rig.topwisdom.Resume());
    QCOMPARE(rig.machine.payloads.last(), Hex("ce"));
    QVERIFY(rig.topwisdom.Stop());
    QCOMPARE(rig.machine.payloads.last(), Hex("d101"));

    rig.machine.payloads.clear();
    QVERIFY(rig.topwisdom.Frame({{0, 0}, {10, 0}, {10, 10}}, StartingFrom(StartFrom_AbsoluteCoords), 25.0f,
                                0.0f, false, false));
    QCOMPARE(rig.machine.payloads.mid(1),
             (QList<QByteArray>{TopwisdomMoveHead(25000), Hex("85") + Wide(0) + Wide(0),
                                Hex("85") + Wide(10000) + Wide(0), Hex("85") + Wide(10000) + Wide(10000),
                                Hex("85") + Wide(0) + Wide(0), Hex("85") + Wide(3000) + Wide(4000)}));
}

QTEST_GUILESS_MAIN(TestDspLiveControl)
#include "tst_dsplivecontrol.moc"
