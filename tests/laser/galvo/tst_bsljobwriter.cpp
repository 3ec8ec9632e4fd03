/*
 * Drives the fiber laser driver against a fake card that records each call as text, then checks
 * those strings, the driver's debug trace or its progress reports. A test builds its own Writer
 * with device settings, opens it, adds layers and shapes to the plan, writes the job once and
 * compares the calls between list start and list end. Nothing is shared between tests, so settings
 * must be passed to the constructor and layer values set before the write. Shapes are placed in
 * plan millimetres on a 100 by 100 bed, while expected card coordinates are relative to its
 * centre, so plan (50, 60) is checked as (0, 10).
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/Protocol_BSLFiber.h"
#include "laser/galvo/Protocol_BSLFiber_Thread.h"

#include "support/FakeBslCard.h"
#include "support/FeedbackFakes.h"
#include "support/PlanFixtures.h"
#include "support/TestSupport.h"

#include <QJsonObject>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace
{
// A BSL driver whose card is open and whose job thread is stopped, so the
// calls of one written job stand alone.
struct Writer
{
    // Declared before the driver, which keeps a pointer to it; members are destroyed in reverse
    // order, so the card and the device outlive the driver.
    FakeBslCard card;
    DeviceRecord device;
    // The fake clock. Each reading moves it on by step and returns the new value: with step 300
    // the readings are 300, 600, 900. With the default step of 0 time stands still at 0.
    std::atomic<qint64> now{0};
    std::atomic<qint64> step{0};
    std::unique_ptr<Protocol_BSLFiber> driver;
    CutBuilder plan;
    JobOptions options;
    // Owned through pointers so that the CutSetting addresses handed out by Layer() stay valid
    // when the vector grows.
    std::vector<std::unique_ptr<CutSetting>> layers;

    explicit Writer(const QJsonObject& settings = {})
    {
        // Together with the height this puts the bed centre at (50, 50), the origin of every
        // expected coordinate below.
        device.width = 100.0f;
        device.height = 100.0f;
        device.settings = settings;
        // The clock captures this, so a Writer has to stay where it was built; its atomic members
        // already keep it from being copied or moved.
        driver = std::make_unique<Protocol_BSLFiber>(&card, [this]() { return now.fetch_add(step) + step; });
        driver->device = &device;
    }
    bool Open()
    {
        if (!driver->Init())
            return false;
        // The thread must have ended before the calls are cleared, otherwise it could still add
        // its own calls to the record. With it gone, nothing takes up the start request that a
        // written job leaves behind.
        driver->Thread()->stopFlag = true;
        driver->Thread()->wait();
        card.ClearCalls();
        return true;
    }
    // The index is the layer count before the insertion, so the first layer gets 0 and the second
    // 1. The Writer keeps ownership of the returned layer.
    CutSetting* Layer(CutType type = CutType_Line)
    {
        layers.push_back(MakeLayer(qint32(layers.size()), {type}));
        return layers.back().get();
    }
    static CutSubLayer& Sub(CutSetting* layer) { return layer->SubLayers().first(); }
    // True only if the driver accepts the job and leaves the byte array empty: the job goes to the
    // card as calls, not out as data.
    bool Write()
    {
        QByteArray out;
        const bool ok = driver->GenerateCuts(plan, options, out, false);
        return ok && out.isEmpty();
    }
    // The list commands from the list start to its end.
    QStringList List() const
    {
        // Takes the first list start and the last list end. If either is missing or they are in
        // the wrong order the result is empty, so a check that some call is absent also passes
        // when no list was written; such tests check Write() too.
        const QStringList calls = card.Calls();
        const qsizetype from = calls.indexOf("set_start_list(1)");
        const qsizetype to = calls.lastIndexOf("set_end_of_list()");
        return from < 0 || to < from ? QStringList() : calls.mid(from, to - from + 1);
    }
    QStringList Named(const QStringList& names) const
    {
        QStringList out;
        // Compares the whole name before the bracket, so asking for write_io_port_mask does not
        // also return write_io_port_mask_list. Order and duplicates are kept.
        for (const QString& call : List())
            if (names.contains(call.left(call.indexOf('('))))
                out.append(call);
        return out;
    }
};

PathShape* Line(const QList<Point2>& points, float factor, CutSetting* layer, bool closed = false)
{
    return MakePowerPolyline(points, factor, layer, closed);
}

// Points (x0 + i, y) for i = 0 .. count.
QList<Point2> Row(float x0, float y, int count)
{
    // Yields count + 1 points and therefore count primitives of 1 mm: Row(50, 50, 2) gives x = 50,
    // 51, 52.
    QList<Point2> points;
    for (int i = 0; i <= count; ++i)
        points.append(Point2(x0 + float(i), y));
    return points;
}

// Builds the text the fake card records, for example Call("mark_abs", {1, 10}) gives "mark_abs(1,
// 10)". Numbers carry up to 10 significant digits, and the comparisons work only while the card's
// record is formatted the same way.
QString Call(const char* name, const QList<double>& args)
{
    QStringList parts;
    for (double a : args)
        parts.append(QString::number(a, 'g', 10));
    return QStringLiteral("%1(%2)").arg(QLatin1StringView(name), parts.join(", "));
}
} // namespace

// Qt Test runs every private slot as a test. A slot with the suffix _data runs first and fills the
// table, and its partner then runs once per row, with a new Writer each time.
class TestBslJobWriter : public QObject
{
    Q_OBJECT

private slots:
    void closedCardWritesNothing()
    {
        Writer w;
        // Open() is not used here because initialisation is expected to leave the card closed;
        // Init() is called directly and its result ignored.
        w.card.cardsFound = 0;
        w.driver->Init();
        CutSetting* layer = w.Layer();
        w.plan.output.append(Line(Row(50, 50, 2), 1.0f, layer));
        w.card.ClearCalls();
        QVERIFY(!w.Write());
        // Asks the card itself instead of Named(), which looks only inside a finished list and
        // would be empty here even if stray calls had been made.
        QVERIFY(
            w.card.CallsNamed({"set_start_list", "jump_abs", "mark_abs", "write_io_port_mask"}).isEmpty());
    }

    void itemsOfOneLayerShareItsBlock()
    {
        Writer w;
        QVERIFY(w.Open());
        CutSetting* a = w.Layer();
        CutSetting* b = w.Layer();
        w.Sub(b).speed = 300.0f;
        w.plan.output.append(Line(Row(50, 50, 1), 1.0f, a));
        w.plan.output.append(Line(Row(50, 60, 1), 1.0f, a));
        w.plan.output.append(Line(Row(50, 70, 1), 1.0f, b));
        QVERIFY(w.Write());
        // The delay mode is sent once per layer block, so three items on two layers give two. The
        // speed of 100 is what a fresh layer carries.
        QCOMPARE(w.Named({"set_delay_mode"}).size(), 2);
        QCOMPARE(w.Named({"set_mark_speed"}), (QStringList{"set_mark_speed(100)", "set_mark_speed(300)"}));
        // The second block comes after the second item's mark.
        const QStringList list = w.List();
        QVERIFY(list.lastIndexOf("set_mark_speed(300)") > list.indexOf(Call("mark_abs", {1, 10})));
        QVERIFY(list.lastIndexOf("set_mark_speed(300)") < list.indexOf(Call("mark_abs", {1, 20})));
    }

    void layerTimings_data()
    {
        QTest::addColumn<bool>("override");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("device defaults")
            << false
            << QStringList{"set_jump_speed(3500)", "set_delay_mode(true, 120, 240, 7)",
                           "set_scanner_delays(130, 140)", "set_laser_delays(110, 115)"};
        QTest::newRow("layer's own") << true
                                     << QStringList{"set_jump_speed(2000)", "set_delay_mode(true, 11, 22, 3)",
                                                    "set_scanner_delays(33, 44)", "set_laser_delays(55, 66)"};
    }
    void layerTimings()
    {
        // The layer's own values are set in both rows, so the first row also proves that they are
        // ignored while the override is off. All the numbers differ, which makes a swapped
        // argument or a value from the wrong source show up.
        QFETCH(bool, override);
        QFETCH(QStringList, expected);
        Writer w(QJsonObject{{"Default_JumpSpeed", 3500},
                             {"Default_MinJumpDelay", 120},
                             {"Default_MaxJumpDelay", 240},
                             {"Default_MaxJumpDistance", 7},
                             {"Default_End_TC", 130},
                             {"Default_Polygon_TC", 140},
                             {"Default_LaserOn_TC", 110},
                             {"Default_LaserOff_TC", 115}});
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer();
        CutSubLayer& sub = w.Sub(layer);
        sub.OverrideGalvoTimings = override;
        sub.JumpSpeed = 2000.0f;
        sub.MinJumpDelay = 11;
        sub.MaxJumpDelay = 22;
        sub.JumpDistLimit = 3.0f;
        sub.End_TC = 33;
        sub.Polygon_TC = 44;
        sub.LaserOn_TC = 55;
        sub.LaserOff_TC = 66;
        w.plan.output.append(Line(Row(50, 50, 1), 1.0f, layer));
        QVERIFY(w.Write());
        const QStringList block =
            w.Named({"set_jump_speed", "set_delay_mode", "set_scanner_delays", "set_laser_delays"});
        QCOMPARE(block, expected);
    }

    void markSpeedIsHeldToTheMaximum_data()
    {
        QTest::addColumn<float>("speed");
        QTest::addColumn<QString>("sent");
        // The layer asks for 9000, the device allows 6000, so 6000 is sent; 500 is under the limit
        // and passes unchanged.
        QTest::newRow("above") << 9000.0f << "set_mark_speed(6000)";
        QTest::newRow("below") << 500.0f << "set_mark_speed(500)";
    }
    void markSpeedIsHeldToTheMaximum()
    {
        QFETCH(float, speed);
        QFETCH(QString, sent);
        Writer w(QJsonObject{{"MaxSpeed", 6000}});
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer();
        w.Sub(layer).speed = speed;
        w.plan.output.append(Line(Row(50, 50, 1), 1.0f, layer));
        QVERIFY(w.Write());
        // After the set-up's speeds (the default jump speed).
        QCOMPARE(w.Named({"set_mark_speed"}).last(), sent);
    }

    void resumePointSkipsWhatWasDone()
    {
        Writer w;
        QVERIFY(w.Open());
        // Must exist before the write, since the primitive total checked at the end is only
        // reported as debug text during it.
        MessageCapture capture;
        CutSetting* layer = w.Layer();
        w.Sub(layer).numPasses = 3;
        // Four items of 8 primitives, item k on the row y = 50 + 10 k.
        for (int k = 0; k < 4; ++k)
            w.plan.output.append(Line(Row(50, 50 + 10.0f * k, 8), 1.0f, layer));
        w.options.runFromHere = true;
        // Item, pass and primitive all count from 0: this resumes in the third item, in the second
        // of its three passes, at its sixth primitive.
        w.options.runFromItem = 2;
        w.options.runFromPass = 1;
        w.options.runFromPrimitive = 5;
        QVERIFY(w.Write());
        QList<int> marksPerRow(4, 0);
        QStringList item2;
        for (const QString& call : w.Named({"mark_abs"}))
        {
            // Takes y out of the call text: "mark_abs(6, 20)" gives "20)" after the separator and
            // 20 once the bracket is cut. Card rows lie at 0, 10, 20 and 30, so y / 10 is the item
            // index.
            const double y = call.section(", ", 1).chopped(1).toDouble();
            const int k = int(y / 10.0);
            ++marksPerRow[k];
            if (k == 2)
                item2.append(call);
        }
        // Items 0 and 1 are skipped whole. Item 2 marks primitives 5, 6 and 7 in pass 1 and all 8
        // in pass 2; item 3 runs its full three passes. The sum 3 + 8 + 24 is the reported total
        // of 35.
        QCOMPARE(marksPerRow, (QList<int>{0, 0, 3 + 8, 3 * 8}));
        // Pass 1 starts at primitive 5 (ending at x = 6), after a jump to its start.
        QCOMPARE(item2.first(), Call("mark_abs", {6, 20}));
        QVERIFY(w.List().contains(Call("jump_abs", {5, 20})));
        QVERIFY(capture.DebugTexts().contains("// total prims: 35"));
    }

    void closedPathRepeatsWithoutAJump()
    {
        Writer w;
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer();
        w.Sub(layer).numPasses = 2;
        w.plan.output.append(
            Line({Point2(40, 40), Point2(60, 40), Point2(60, 60), Point2(40, 60)}, 1.0f, layer, true));
        QVERIFY(w.Write());
        // The list start, the path's start once, the rest position.
        QCOMPARE(w.Named({"jump_abs"}),
                 (QStringList{"jump_abs(0, 0)", "jump_abs(-10, -10)", "jump_abs(0, 0)"}));
        // Four sides in two passes. The closing side ends at the path's start, which is where the
        // second pass begins, so no jump is needed between them.
        QCOMPARE(w.Named({"mark_abs"}).size(), 8);
        QCOMPARE(w.Named({"mark_abs"}).last(), Call("mark_abs", {-10, -10}));
    }

    void everyItemOfADotLayerIsDots_data()
    {
        QTest::addColumn<float>("dotTime");
        QTest::addColumn<QString>("dot");
        // The dot time scales by 100 here, so 0.5 becomes 50 units, unlike the image dot delays
        // further down, where 0.1 becomes 100. A time of 0 is raised to 1 unit so that the dot
        // still fires.
        QTest::newRow("0.5") << 0.5f << "laser_on_list(50)";
        QTest::newRow("no time fires 1 unit") << 0.0f << "laser_on_list(1)";
    }
    void everyItemOfADotLayerIsDots()
    {
        QFETCH(float, dotTime);
        QFETCH(QString, dot);
        Writer w;
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer();
        w.Sub(layer).dotMode = true;
        w.Sub(layer).dotTime = dotTime;
        // Several items on one layer show that dot mode holds for the whole block and not just for
        // the item that opened it.
        for (int k = 0; k < 3; ++k)
            w.plan.output.append(Line(Row(50, 50 + 5.0f * k, 2), 1.0f, layer));
        QVERIFY(w.Write());
        // Three items of two primitives: six dots, no line marked.
        QCOMPARE(w.Named({"laser_on_list"}), QStringList(6, dot));
        QVERIFY(w.Named({"mark_abs"}).isEmpty());
        // A jump to every primitive start.
        QCOMPARE(w.Named({"jump_abs"}).size(), 1 + 6 + 1);
    }

    void imageDotsDwellByPower()
    {
        Writer w(QJsonObject{{"Laser_Type", 1}});
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer(CutType_Image);
        layer->ditherMode = DitherMode_DotMode;
        CutSubLayer& sub = w.Sub(layer);
        // The dwell runs linearly between the two delays: at fraction 0.5 it is 100 + 0.5 * (300 -
        // 100) = 200 units.
        sub.startDelay = 0.1f; // 100 units at power fraction 0
        sub.endDelay = 0.3f;   // 300 at 1
        sub.minPower = 10.0f;
        sub.maxPower = 50.0f;
        auto* path = new PathShape;
        path->layer = layer;
        const float factors[] = {0.0f, 0.5f, 0.5f, 1.0f};
        for (int i = 0; i < 4; ++i)
        {
            path->verts.Append(
                PathVertex(Point2(50.0f + i, 50), Point2(factors[i], 0), Point2(factors[i], 0)));
            // Start and end are the same vertex, so each primitive has no length and stands for a
            // single dot.
            path->prims.Append(PathPrim(PrimType_Line, i, i));
        }
        w.plan.output.append(path);
        QVERIFY(w.Write());
        QCOMPARE(w.Named({"laser_on_list"}), (QStringList{"laser_on_list(100)", "laser_on_list(200)",
                                                          "laser_on_list(200)", "laser_on_list(300)"}));
        // Power where the fraction changes: 10, 30 and 50 percent.
        QCOMPARE(w.Named({"set_laser_power"}).mid(1),
                 (QStringList{"set_laser_power(10)", "set_laser_power(30)", "set_laser_power(50)"}));
        const QStringList list = w.List();
        // The new power has to come after the jump to the dot and before the laser fires; any
        // later and the dot would burn at the previous power.
        QVERIFY(list.indexOf("set_laser_power(30)") > list.indexOf(Call("jump_abs", {1, 0})));
        QVERIFY(list.indexOf("set_laser_power(30)") < list.indexOf("laser_on_list(200)"));
    }

    void wobbleCirclesClose()
    {
        Writer w;
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer();
        CutSubLayer& sub = w.Sub(layer);
        sub.wobbleEnable = true;
        sub.wobbleSize = 0.05f; // r = 0.025: 8 points a circle
        sub.wobbleStep = 1.0f;
        // The line is 2 mm long with a step of 1 mm, and no circle is expected at its far end.
        w.plan.output.append(Line({Point2(50, 50), Point2(52, 50)}, 1.0f, layer));
        QVERIFY(w.Write());
        // Circles at 0 and 1 mm, each closed (9 points); only the first point jumps.
        const QStringList marks = w.Named({"mark_abs"});
        // Each circle repeats its first point to close, making 9 points. The very first point is a
        // jump, and the second circle is reached by marking, hence 17 marks.
        QCOMPARE(marks.size(), 2 * 9 - 1);
        const double r = double(0.05f) / 2.0;
        // Points are taken as float millimetres, then made relative to the centre.
        QCOMPARE(w.Named({"jump_abs"}).at(1), Call("jump_abs", {0, double(float(50.0 + r)) - 50.0}));
        // Compares the first circle point by point; j = 8 is the full turn, back at the starting
        // point. The second circle is covered only by the count above.
        for (int j = 1; j <= 8; ++j)
        {
            const double a = 2.0 * M_PI * j / 8.0;
            const QString expected = Call("mark_abs", {double(float(50.0 + r * std::sin(a))) - 50.0,
                                                       double(float(50.0 + r * std::cos(a))) - 50.0});
            QCOMPARE(marks[j - 1], expected);
        }
    }

    void wobbleWithoutAStepStillEnds()
    {
        Writer w;
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer();
        w.Sub(layer).wobbleEnable = true;
        // With a step of 0 the position along the line would never advance, and the write would
        // not return.
        w.Sub(layer).wobbleStep = 0.0f;
        w.plan.output.append(Line({Point2(50, 50), Point2(50.00002f, 50)}, 1.0f, layer));
        QVERIFY(w.Write());
        const qsizetype marks = w.Named({"mark_abs"}).size();
        // At least one circle must be drawn, but the exact count is left open. The line is only
        // about 0.00002 mm long, so even a tiny substitute step finishes in a limited number of
        // circles.
        QVERIFY2(marks >= 8 && marks < 1000, qPrintable(QString::number(marks)));
    }

    void varyingPowerSetsItWhereItChanges()
    {
        Writer w(QJsonObject{{"Laser_Type", 1}});
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer();
        w.Sub(layer).minPower = 10.0f;
        w.Sub(layer).maxPower = 60.0f;
        auto* path = new PathShape;
        path->layer = layer;
        // With 10 to 60 percent the fractions give 10 + 0.2 * 50 = 20 and 10 + 0.8 * 50 = 50. A
        // primitive takes the power of its start vertex, so the second one, from 0.2 to 0.8, is
        // still marked at 20.
        const float factors[] = {0.2f, 0.2f, 0.8f, 0.8f};
        for (int i = 0; i < 4; ++i)
            path->verts.Append(
                PathVertex(Point2(50.0f + i, 50), Point2(factors[i], 0), Point2(factors[i], 0)));
        for (int i = 1; i < 4; ++i)
            path->prims.Append(PathPrim(PrimType_Line, i - 1, i));
        w.plan.output.append(path);
        QVERIFY(w.Write());
        const QStringList calls = w.Named({"set_laser_power", "mark_abs", "jump_abs"});
        // The search starts at index 1 because the list's opening jump also goes to (0, 0).
        // Cutting at the path's own jump also drops the layer block's power call.
        const qsizetype at = calls.indexOf(Call("jump_abs", {0, 0}), 1);
        QCOMPARE(calls.mid(at),
                 (QStringList{Call("jump_abs", {0, 0}), "set_laser_power(20)", Call("mark_abs", {1, 0}),
                              Call("mark_abs", {2, 0}), "set_laser_power(50)", Call("mark_abs", {3, 0}),
                              Call("jump_abs", {0, 0})}));
    }

    void grayscaleStepsAlongEachPrimitive()
    {
        Writer w(QJsonObject{{"Laser_Type", 0}});
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer(CutType_Image);
        layer->ditherMode = DitherMode_Grayscale;
        CutSubLayer& sub = w.Sub(layer);
        sub.minPower = 0.0f;
        sub.maxPower = 80.0f;
        sub.frequency = 1000; // period 1000
        sub.interval = 0.25f;
        auto* path = new PathShape;
        path->layer = layer;
        // The last fraction never appears in the output, as no primitive starts at that vertex.
        const float factors[] = {0.25f, 0.5f, 1.0f};
        for (int i = 0; i < 3; ++i)
            path->verts.Append(
                PathVertex(Point2(50.0f + i, 50), Point2(factors[i], 0), Point2(factors[i], 0)));
        for (int i = 1; i < 3; ++i)
            path->prims.Append(PathPrim(PrimType_Line, i - 1, i));
        w.plan.output.append(path);
        QVERIFY(w.Write());
        const QStringList calls = w.Named({"set_laser_pulses", "mark_abs"});
        // The layer block's pulses at 80 %, then per primitive four steps of
        // its start power: 20 % (width 200) on the first, 40 % on the second,
        // each from the primitive's own start.
        QStringList expected{"set_laser_pulses(1000, 800, 0)"};
        for (int prim = 0; prim < 2; ++prim)
            for (int k = 1; k <= 4; ++k)
            {
                expected.append(prim == 0 ? "set_laser_pulses(1000, 200, 0)"
                                          : "set_laser_pulses(1000, 400, 0)");
                expected.append(Call("mark_abs", {prim + k * 0.25, 0}));
            }
        QCOMPARE(calls, expected);
    }

    void layerPowerByLaserType_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<QStringList>("expected");
        // The period is 1000000 / 20000 = 50, and 40.5 percent of it is 20.25. The power call
        // takes 40 while the analog output takes 41, so the half is handled differently in the
        // two. Only the fiber type passes the Q pulse width as third argument.
        QTest::newRow("Fiber") << QJsonObject{{"Laser_Type", 1}} << 20000
                               << QStringList{"set_laser_power(40)", "set_laser_pulses(50, 20.25, 200)"};
        QTest::newRow("CO2") << QJsonObject{{"Laser_Type", 0}} << 20000
                             << QStringList{"set_laser_power(40)", "set_laser_pulses(50, 20.25, 0)"};
        QTest::newRow("CO2 analog") << QJsonObject{{"Laser_Type", 0}, {"Laser_AnalogEnabled", true}} << 20000
                                    << QStringList{"set_laser_power(40)", "write_da_x_list(1, 41)",
                                                   "set_laser_pulses(50, 20.25, 0)", "write_da_x_list(1, 0)"};
        // Here the Q pulse width takes the place of the power-derived width, and no power call is
        // made.
        QTest::newRow("UV") << QJsonObject{{"Laser_Type", 2}} << 20000
                            << QStringList{"set_laser_pulses(50, 200, 0)"};
        // None of the three calls checked here is expected for this type.
        QTest::newRow("SPI") << QJsonObject{{"Laser_Type", 3}} << 20000 << QStringList{};
        // 0 Hz counts as 1 Hz rather than dividing by zero.
        QTest::newRow("no frequency")
            << QJsonObject{{"Laser_Type", 0}} << 0
            << QStringList{"set_laser_power(40)", "set_laser_pulses(1000000, 405000, 0)"};
    }
    void layerPowerByLaserType()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(int, frequency);
        QFETCH(QStringList, expected);
        Writer w(settings);
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer();
        CutSubLayer& sub = w.Sub(layer);
        sub.maxPower = 40.5f;
        sub.frequency = frequency;
        sub.QPulseWidth = 200.0f;
        w.plan.output.append(Line(Row(50, 50, 1), 1.0f, layer));
        QVERIFY(w.Write());
        QCOMPARE(w.Named({"set_laser_power", "set_laser_pulses", "write_da_x_list"}), expected);
    }

    void secondLaserFollowsTheLayer_data()
    {
        QTest::addColumn<bool>("alternate");
        QTest::addColumn<QStringList>("expected");
        // Port bit 6 gives the mask 1 << 6 = 64. The first argument is the new state of that bit,
        // so 64 selects the second source and 0 goes back to the first.
        QTest::newRow("second source")
            << true
            << QStringList{"write_da_x_list(1, 35)", "write_io_port_mask_list(64, 64)",
                           "write_io_port_mask_list(0, 64)"};
        QTest::newRow("first source")
            << false
            << QStringList{"write_da_x_list(1, 0)", "write_io_port_mask_list(0, 64)",
                           "write_io_port_mask_list(0, 64)"};
    }
    void secondLaserFollowsTheLayer()
    {
        QFETCH(bool, alternate);
        QFETCH(QStringList, expected);
        Writer w(QJsonObject{{"Laser_Type", 1}, {"ChooseLaser2PortBit", 6}, {"Laser2_AnalogEnabled", true}});
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer();
        w.Sub(layer).maxPower = 35.0f;
        w.Sub(layer).useAltSource = alternate;
        w.plan.output.append(Line(Row(50, 50, 1), 1.0f, layer));
        QVERIFY(w.Write());
        // The block's choice, then the output off at the end of the list.
        QCOMPARE(w.Named({"write_da_x_list", "write_io_port_mask_list"}), expected);
    }

    void listEndsAtTheRestAndStarts()
    {
        Writer w(QJsonObject{{"RedDotRestX", 7},
                             {"RedDotRestY", -8},
                             {"Laser_OpenMODelay", 5000.7},
                             {"BusyPortBit", 0},
                             {"ReadyPortBit", 1}});
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer();
        w.plan.output.append(Line(Row(50, 50, 2), 1.0f, layer));
        QVERIFY(w.Write());
        const QStringList calls = w.card.Calls();
        // Busy on and ready off before the list.
        QCOMPARE(w.card.CallsNamed({"write_io_port_mask"}),
                 (QStringList{"write_io_port_mask(1, 1)", "write_io_port_mask(0, 2)"}));
        const QStringList list = w.List();
        QCOMPARE(list.mid(0, 3), (QStringList{"set_start_list(1)", "jump_abs(0, 0)", "enable_laser(5000)"}));
        QCOMPARE(list.mid(list.size() - 4), (QStringList{"disable_laser(5000)", "jump_abs(7, -8)",
                                                         "get_input_pointer()", "set_end_of_list()"}));
        // The entries between list start and end, without the pointer query.
        QCOMPARE(w.driver->Thread()->listLength.load(), qint32(list.size() - 3));
        QVERIFY(w.driver->Thread()->startRequest);
        QVERIFY(w.driver->JobActive());
        // No second list over a running one.
        QVERIFY(!w.Write());
    }

    void skippedItems()
    {
        Writer w;
        QVERIFY(w.Open());
        MessageCapture capture;
        CutSetting* layer = w.Layer();
        // The two items without output come first, so the single mark proves that writing goes on
        // after them. The shape of the wrong kind is reported, and neither adds to the primitive
        // total.
        w.plan.output.append(new KindShape(ShapeType_Rect));
        auto* empty = new PathShape;
        empty->layer = layer;
        w.plan.output.append(empty);
        w.plan.output.append(Line(Row(50, 50, 1), 1.0f, layer));
        QVERIFY(w.Write());
        QVERIFY(capture.DebugTexts().contains("hit a non-path shape during output"));
        QCOMPARE(w.Named({"mark_abs"}), QStringList{Call("mark_abs", {1, 0})});
        QVERIFY(capture.DebugTexts().contains("// total prims: 1"));
    }

    void progressOfAnEmptyJob()
    {
        Writer w;
        QVERIFY(w.Open());
        RecordingProgress progress;
        w.driver->progress = &progress;
        // Every clock reading is a full second after the one before, so the update interval holds
        // nothing back; the two values are simply the start and the end of a job without
        // primitives.
        w.step = 1000;
        QVERIFY(w.Write());
        QCOMPARE(progress.ranges, (QList<QPair<int, int>>{{0, 10000}}));
        QCOMPARE(progress.labels, QStringList{"Building job..."});
        QCOMPARE(progress.values, (QList<int>{0, 10000}));
        QCOMPARE(progress.closes, 1);
    }

    void progressAdvancesByPrimitives()
    {
        Writer w;
        QVERIFY(w.Open());
        RecordingProgress progress;
        w.driver->progress = &progress;
        w.step = 300; // every primitive more than 250 ms after the last update
        CutSetting* layer = w.Layer();
        w.plan.output.append(Line(Row(50, 50, 4), 1.0f, layer));
        QVERIFY(w.Write());
        // The range is 10000, so each of the four primitives adds 2500. The second 10000 is the
        // closing update after the last primitive.
        QCOMPARE(progress.values, (QList<int>{0, 2500, 5000, 7500, 10000, 10000}));
    }

    void traceTranscript()
    {
        Writer w(QJsonObject{{"Laser_Type", 1}, {"Default_JumpSpeed", 3000}, {"MaxSpeed", 1500}});
        QVERIFY(w.Open());
        CutSetting* layer = w.Layer();
        CutSubLayer& sub = w.Sub(layer);
        sub.speed = 2000.0f;
        sub.maxPower = 30.0f;
        sub.frequency = 40000;
        sub.QPulseWidth = 0.0f;
        sub.startDelay = 0.5f;
        w.plan.output.append(Line({Point2(52.5f, 47), Point2(60, 47)}, 1.0f, layer));
        // Created after the set-up, so only texts from the write are captured; whatever precedes
        // the list start is cut off below.
        MessageCapture capture;
        QVERIFY(w.Write());
        QStringList trace = capture.DebugTexts();
        trace = trace.mid(trace.indexOf("lcs_set_start_list(1);"));
        // The trace has its own spacing, which must match exactly. The speed of 2000 is held to
        // 1500, 40 kHz gives a period of 25 with 30 percent as 7.5, and the start delay of 0.5
        // becomes 500. The length of 14 counts the entries from the first jump to the last.
        QCOMPARE(
            trace,
            (QStringList{"lcs_set_start_list(1);", "lcs_jump_abs(0,0);", "lcs_enable_laser( 8000 );",
                         "lcs_set_jump_speed( 3000 );", "lcs_set_delay_mode(true, 200 , 400 , 10 );",
                         "lcs_set_scanner_delays( 100 , 100 );", "lcs_set_laser_delays( 100 , 100 );",
                         "lcs_set_mark_speed( 1500 );", "lcs_set_laser_power( 30 );",
                         "lcs_set_laser_pulses( 25 , 7.5 , 0);", "lcs_long_delay( 500 );",
                         "lcs_jump_abs( 2.5 , -3 );", "lcs_mark_abs( 10 , -3 );",
                         "lcs_disable_laser( 8000 );", "lcs_jump_abs( 0 , 0 );", "lcs_get_input_pointer();",
                         "// list length: 14", "// total prims: 1", "lcs_set_end_of_list();"}));
    }
};

// Needs no GUI application. The moc include after it is required because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBslJobWriter)
#include "tst_bsljobwriter.moc"
