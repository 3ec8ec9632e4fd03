#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/Protocol_JCZFiber.h"
#include "laser/galvo/Protocol_JCZFiber_Thread.h"

#include "support/FakeJczBoard.h"
#include "support/PlanFixtures.h"

#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>

Q_DECLARE_METATYPE(QList<JczCommandRecord>)

namespace
{
PathShape* Line(const QList<Point2>& points, float factor, CutSetting* layer, bool closed = false)
{
    return MakePowerPolyline(points, factor, layer, closed);
}

// Dots of an image in dot mode: one vertex per dot, each joined to itself;
// the first dot of the run carries the run mark.
PathShape* Dots(const QList<Point2>& points, float factor, CutSetting* layer)
{
    auto* path = new PathShape;
    path->layer = layer;
    for (qint32 i = 0; i < qint32(points.size()); ++i)
    {
        path->verts.Append(PathVertex(points[i], Point2(factor, 0), Point2(factor, 0), i == 0));
        path->prims.Append(PathPrim(PrimType_Line, i, i));
    }
    return path;
}

QList<Point2> Square(float x, float y, float size)
{
    return {Point2(x, y), Point2(x + size, y), Point2(x + size, y + size), Point2(x, y + size)};
}

struct Writer
{
    DeviceRecord device;
    Protocol_JCZFiber driver;
    Protocol_JCZFiber_Thread* thread = nullptr;
    CutBuilder plan;
    JobOptions options;
    std::vector<std::unique_ptr<CutSetting>> layers;

    explicit Writer(const QJsonObject& settings = {})
    {
        device.width = 100.0f;
        device.height = 100.0f;
        device.settings = settings;
        driver.device = &device;
        thread = driver.EnsureThread();
        driver.LoadSettings();
    }
    CutSetting* Layer(CutType type = CutType_Line)
    {
        layers.push_back(MakeLayer(qint32(layers.size()), {type}));
        return layers.back().get();
    }
    CutSubLayer& Sub(CutSetting* layer) { return layer->SubLayers().first(); }
    // Writes the plan; all list commands in packet order.
    QList<JczCommandRecord> Write()
    {
        QByteArray unused;
        if (!driver.GenerateCuts(plan, options, unused, false))
            return {};
        QList<JczCommandRecord> all;
        for (const JczQueuedPacket& p : thread->QueuedPackets())
            all += DecodeCommands(p.bytes);
        return all;
    }
};

int CountOf(const QList<JczCommandRecord>& commands, quint16 op)
{
    int n = 0;
    for (const JczCommandRecord& c : commands)
        n += c.op == op ? 1 : 0;
    return n;
}

// The commands after the list start up to the first jump or mark.
QList<JczCommandRecord> Preamble(const QList<JczCommandRecord>& commands)
{
    QList<JczCommandRecord> out;
    for (qsizetype i = 1; i < commands.size(); ++i)
    {
        if (commands[i].op == 0x8001 || commands[i].op == 0x8005)
            break;
        out.append(commands[i]);
    }
    return out;
}

qsizetype IndexOfOp(const QList<JczCommandRecord>& commands, quint16 op)
{
    for (qsizetype i = 0; i < commands.size(); ++i)
        if (commands[i].op == op)
            return i;
    return -1;
}

QList<JczCommandRecord> Without(const QList<JczCommandRecord>& commands, quint16 op)
{
    QList<JczCommandRecord> out;
    for (const JczCommandRecord& c : commands)
        if (c.op != op)
            out.append(c);
    return out;
}
} // namespace

class TestJczJobWriter : public QObject
{
    Q_OBJECT

private slots:
    void emptyPlanReturnsToTheCentre()
    {
        Writer w;
        const QList<JczCommandRecord> job = w.Write();
        const QList<JczQueuedPacket> packets = w.thread->QueuedPackets();
        QCOMPARE(packets.size(), 1);
        QVERIFY(packets.first().last);
        QCOMPARE(packets.first().bytes.size(), 3072);
        // Default jump speed 4000 mm/s; the delay 400 us, then the rule's
        // 200 us for a jump of no length.
        QCOMPARE(job.mid(0, 5),
                 (QList<JczCommandRecord>{Cmd(0x8051), Cmd(0x8006, 3350), Cmd(0x800D, 40), Cmd(0x800D, 20),
                                          Cmd(0x8001, 0x8000, 0x8000, 0, 0, 0)}));
        QCOMPARE(Without(job.mid(5), 0x8002), QList<JczCommandRecord>{});
        QCOMPARE(int(w.thread->request), int(Protocol_JCZFiber_Thread::Request_JobQueued));
        QVERIFY(w.thread->laserJob && !w.thread->redLightJob);
    }

    void noReturnLeavesTheHeadWhereItIs()
    {
        Writer w;
        w.options.noReturn = true;
        const QList<JczCommandRecord> job = w.Write();
        QCOMPARE(job.size(), 256);
        QCOMPARE(job.first(), Cmd(0x8051));
        QCOMPARE(Without(job.mid(1), 0x8002), QList<JczCommandRecord>{});
    }

    void settingsBlockFollowsTheLaserType_data()
    {
        QTest::addColumn<int>("laserType");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<QList<JczCommandRecord>>("expected");
        // 20 % at factor 1, 100 mm/s, delays 100 us, polygon 100 us.
        // Then the first jump's delay.
        const QList<JczCommandRecord> tail{Cmd(0x8006, 3350),   Cmd(0x800C, 84), Cmd(0x8007, 100, 0),
                                           Cmd(0x8008, 100, 0), Cmd(0x800F, 10), Cmd(0x800D, 40)};
        QTest::newRow("fiber")
            << 1 << 20000
            << (QList<JczCommandRecord>{Cmd(0x8004, 800), Cmd(0x801B, 1000), Cmd(0x8012, 819)} + tail);
        QTest::newRow("fiber at 0 Hz")
            << 1 << 0
            << (QList<JczCommandRecord>{Cmd(0x8004, 800), Cmd(0x801B, 65535), Cmd(0x8012, 819)} + tail);
        QTest::newRow("CO2") << 0 << 20000
                             << (QList<JczCommandRecord>{Cmd(0x800A, 500), Cmd(0x801E, 100, 100, 0, 0),
                                                         Cmd(0x800B, 200)} +
                                 tail);
        QTest::newRow("UV") << 2 << 20000
                            << (QList<JczCommandRecord>{Cmd(0x800A, 500), Cmd(0x801E, 100, 100, 0, 0),
                                                        Cmd(0x800B, 400)} +
                                tail);
        QTest::newRow("SPI")
            << 3 << 20000
            << (QList<JczCommandRecord>{Cmd(0x800A, 500), Cmd(0x800B, 500), Cmd(0x8012, 819)} + tail);
    }
    void settingsBlockFollowsTheLaserType()
    {
        QFETCH(int, laserType);
        QFETCH(int, frequency);
        QFETCH(QList<JczCommandRecord>, expected);
        Writer w(QJsonObject{{"Laser_Type", laserType}});
        CutSetting* layer = w.Layer();
        w.Sub(layer).frequency = frequency;
        w.plan.output.append(Line({Point2(40, 40), Point2(60, 40)}, 1.0f, layer));
        w.plan.output.append(Line({Point2(40, 60), Point2(60, 60)}, 1.0f, layer));
        const QList<JczCommandRecord> job = w.Write();
        QCOMPARE(Preamble(job), expected);
        // The second item on the same layer writes no second block.
        QCOMPARE(CountOf(job, 0x800C), 1);
    }

    void mopaWidthChangesOnlyWhenItDiffers()
    {
        Writer w(QJsonObject{{"Laser_FiberType", 1}, {"Laser_QPulseWidthEnabled", true}});
        const QList<float> widths{100.0f, 100.0f, 250.0f};
        for (float width : widths)
        {
            CutSetting* layer = w.Layer();
            w.Sub(layer).QPulseWidth = width;
            w.plan.output.append(Line({Point2(40, 40), Point2(60, 40)}, 1.0f, layer));
        }
        const QList<JczCommandRecord> job = w.Write();
        QList<JczCommandRecord> mopa;
        for (const JczCommandRecord& c : job)
            if (c.op == 0x8026)
                mopa.append(c);
        QCOMPARE(mopa, (QList<JczCommandRecord>{Cmd(0x8026, 0, 100), Cmd(0x8026, 0, 250)}));
        // The oscillator closes around each change and the open delay runs
        // after it; no separate open delay follows.
        const qsizetype at = job.indexOf(Cmd(0x8026, 0, 100));
        QCOMPARE(
            job.mid(at - 1, 7),
            (QList<JczCommandRecord>{Cmd(0x8021, 0), Cmd(0x8026, 0, 100), Cmd(0x8004, 10000), Cmd(0x8021, 1),
                                     Cmd(0x8004, 800), Cmd(0x801B, 1000), Cmd(0x8012, 819)}));
    }

    void wobbleCirclesHaveTheirPoints_data()
    {
        QTest::addColumn<float>("size");
        QTest::addColumn<int>("pointsPerCircle");
        QTest::newRow("0.04 mm") << 0.04f << 8;
        QTest::newRow("1 mm") << 1.0f << 12;
    }
    void wobbleCirclesHaveTheirPoints()
    {
        QFETCH(float, size);
        QFETCH(int, pointsPerCircle);
        Writer w;
        CutSetting* layer = w.Layer();
        CutSubLayer& sub = w.Sub(layer);
        sub.wobbleEnable = true;
        sub.wobbleSize = size;
        sub.wobbleStep = 1.0f;
        w.plan.output.append(Line({Point2(50, 50), Point2(52, 50)}, 1.0f, layer));
        const QList<JczCommandRecord> job = w.Write();
        // Circles at 0 and 1 mm: the first starts with a jump, the second
        // is marked from its first point on.
        QCOMPARE(CountOf(job, 0x8005), 2 * pointsPerCircle + 1);
        QCOMPARE(CountOf(job, 0x8001), 2); // the circle start and the return to the centre
        const qsizetype jump = IndexOfOp(job, 0x8001);
        const double r = size / 2.0 * 655.35;
        for (int i = 0; i <= pointsPerCircle; ++i)
        {
            const double a = 2.0 * std::numbers::pi * i / pointsPerCircle;
            const JczCommandRecord& c = job[jump + i];
            QCOMPARE(c.op, quint16(i == 0 ? 0x8001 : 0x8005));
            QCOMPARE(int(c.p[0]), 32768 + int(std::lround(r * std::sin(a))));
            QCOMPARE(int(c.p[1]), 32768 + int(std::lround(r * std::cos(a))));
        }
    }

    void wobbleWithoutAStepStillEnds()
    {
        Writer w;
        CutSetting* layer = w.Layer();
        CutSubLayer& sub = w.Sub(layer);
        sub.wobbleEnable = true;
        sub.wobbleSize = 0.04f;
        sub.wobbleStep = 0.0f;
        w.plan.output.append(Line({Point2(50, 50), Point2(50.00002f, 50)}, 1.0f, layer));
        const QList<JczCommandRecord> job = w.Write();
        const int marks = CountOf(job, 0x8005);
        QVERIFY2(marks >= 8 && marks < 1000, qPrintable(QString::number(marks)));
    }

    void everyItemOfADotLayerIsDots()
    {
        Writer w;
        CutSetting* layer = w.Layer(CutType_Image);
        layer->ditherMode = DitherMode_DotMode;
        CutSubLayer& sub = w.Sub(layer);
        sub.startDelay = 0.1f;
        sub.endDelay = 0.5f;
        for (int i = 0; i < 3; ++i)
            w.plan.output.append(Dots({Point2(40 + i, 45), Point2(40 + i, 46)}, 0.5f, layer));
        const QList<JczCommandRecord> job = w.Write();
        QCOMPARE(CountOf(job, 0x8005), 0);
        QList<JczCommandRecord> dots;
        for (const JczCommandRecord& c : job)
            if (c.op == 0x8003)
                dots.append(c);
        // 100 us + (500 - 100) us x 0.5 = 300 us a dot.
        QCOMPARE(dots, QList<JczCommandRecord>(6, Cmd(0x8003, 30)));
        // Each run switches point mode on and off.
        QCOMPARE(CountOf(job, 0x801C), 6);
    }

    void lineLayerInDotModeFiresAtEachStart()
    {
        Writer w;
        CutSetting* layer = w.Layer();
        w.Sub(layer).dotMode = true;
        w.Sub(layer).dotTime = 0.5f;
        w.plan.output.append(Line(Square(40, 40, 10), 1.0f, layer, true));
        const QList<JczCommandRecord> job = w.Write();
        QCOMPARE(CountOf(job, 0x8005), 0);
        QCOMPARE(CountOf(job, 0x8003), 4);
        QCOMPARE(job[job.indexOf(Cmd(0x8003, 50)) - 1].op, quint16(0x8001));
    }

    void rampSteps_data()
    {
        QTest::addColumn<float>("interval");
        QTest::addColumn<int>("marks");
        QTest::newRow("0.5 mm") << 0.5f << 4;
        QTest::newRow("no interval") << 0.0f << 1;
        QTest::newRow("negative") << -1.0f << 1;
    }
    void rampSteps()
    {
        QFETCH(float, interval);
        QFETCH(int, marks);
        Writer w;
        CutSetting* layer = w.Layer(CutType_Image);
        layer->ditherMode = DitherMode_Grayscale;
        w.Sub(layer).interval = interval;
        w.Sub(layer).minPower = 0.0f;
        w.Sub(layer).maxPower = 50.0f;
        PathShape* path = Line({Point2(40, 40), Point2(42, 40)}, 0.5f, layer);
        path->verts.Append(PathVertex(Point2(44, 40), Point2(0.1f, 0), Point2(0.1f, 0)));
        path->prims.Append(PathPrim(PrimType_Line, 1, 2));
        w.plan.output.append(path);
        const QList<JczCommandRecord> job = w.Write();
        QCOMPARE(CountOf(job, 0x8005), 2 * marks);
        // Each step is preceded by the power of its start vertex, forced.
        QCOMPARE(job[IndexOfOp(job, 0x8005) - 1], Cmd(0x8012, 1024)); // 25 % of 4095
        QCOMPARE(CountOf(job, 0x8012), 1 + 2 * marks);
    }

    void resumePointSkipsWhatWasDone()
    {
        Writer w;
        CutSetting* layer = w.Layer();
        w.Sub(layer).numPasses = 2;
        for (int i = 0; i < 3; ++i)
            w.plan.output.append(Line(Square(30 + 12 * i, 40, 10), 1.0f, layer, true));
        w.options.runFromHere = true;
        w.options.runFromItem = 1;
        w.options.runFromPass = 1;
        w.options.runFromPrimitive = 2;
        const QList<JczCommandRecord> job = w.Write();
        // Item 1 pass 1 from primitive 2, then item 2 whole.
        QCOMPARE(CountOf(job, 0x8005), 2 + 8);
        // Each item starts with a jump; a closed outline's second pass
        // goes straight on; then the return.
        QCOMPARE(CountOf(job, 0x8001), 3);
        // The first jump goes to item 1's third corner, (2, 0) mm from the centre.
        QCOMPARE(job[IndexOfOp(job, 0x8001)], Cmd(0x8001, 34079, 32768, 0, 1311, 0));
    }

    void nonPathEntriesAreSkipped()
    {
        Writer w;
        CutSetting* layer = w.Layer();
        auto* ellipse = new EllipseShape;
        ellipse->layer = layer;
        w.plan.output.append(ellipse);
        w.plan.output.append(Line({Point2(40, 40), Point2(60, 40)}, 1.0f, layer));
        const QList<JczCommandRecord> job = w.Write();
        QCOMPARE(CountOf(job, 0x8005), 1);
    }
};

QTEST_GUILESS_MAIN(TestJczJobWriter)
#include "tst_jczjobwriter.moc"
