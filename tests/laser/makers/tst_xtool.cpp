/*
 * Checks the G-code the xTool driver writes and its behaviour on a link. Some tests fill the
 * driver's `motion` state by hand, call a single writer and compare exact bytes; others build a
 * GCodePlan, turn it into a job with Generate and search the text or replay its moves to see which
 * points it reaches. Framing runs with a recording thread, and controlOverSerial with a scripted
 * controller that must finish its start-up exchange first. Units and the tool model are global and
 * shared by the tests, so init() resets the units and tests that depend on a position set it
 * themselves.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/gcode/GrblMessages.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/makers/Protocol_XTool.h"

#include "support/ControllerRig.h"
#include "support/FakeConnection.h"
#include "support/FeedbackFakes.h"
#include "support/GCodeFakes.h"
#include "support/GCodePlanFixtures.h"
#include "support/GCodeReader.h"
#include "support/JobReach.h"

#include <QtTest>

#include <cmath>

namespace
{
// The driver with a controller name as the machine's "M100" reply gives it.
class NamedXTool : public Protocol_XTool
{
public:
    // The name selects model-dependent output such as the home command and the rotary letter, so
    // setting it here makes that testable without a link.
    explicit NamedXTool(const QString& model = QString()) { SetControllerName(model); }
};

// A failed generation gives a marker text, so that a following contains() check fails and prints
// it. The marker holds no G-code either, so a check that something is absent needs one for
// presence beside it.
QByteArray Generate(Protocol_XTool& driver, GCodePlan& plan, const JobOptions& options)
{
    QByteArray out;
    if (!driver.GenerateCuts(plan.builder, options, out, false))
        return QByteArray("<failed>");
    return out;
}

// All other job options keep their defaults. The origin is in the plan's coordinates.
JobOptions Origin(qint32 startFrom, float x = 0.0f, float y = 0.0f)
{
    JobOptions o;
    o.startFrom = startFrom;
    o.originX = x;
    o.originY = y;
    return o;
}

// Waits until the xTool link is up and its start-up exchange is over.
bool XToolReady(ControllerRig<Protocol_XTool>& rig)
{
    return PollFor(
        [&]
        {
            // The thread can still be null early on, so it is tested before its fields are read.
            auto* t = rig.driver->Thread();
            // Each condition covers a different moment: the link has answered, no command is
            // running, the last request is done, and M100 was not only received by the machine but
            // its reply has been read, which shows in the controller name.
            return t && t->answered && !t->busy && t->state == Protocol_GCode_Thread::State_Idle &&
                   rig.driver->request.complete && rig.machine->Lines().contains("M100") &&
                   !rig.driver->ControllerName().isEmpty();
        },
        10000);
}

// The fake's answers to the xTool start-up and the lines the tests pick.
FakeController::Options XToolMachine()
{
    FakeController::Options o;
    o.greeting = "[xTool D1 Pro]";
    o.reply = [](const QByteArray& line) -> std::optional<QByteArray>
    {
        // The driver takes the text between the quotes as the controller name.
        if (line == "M100")
            return QByteArray("M100 \"xTool D1 Pro\"\r\nok\r\n");
        // The G4 lines with odd P values are triggers: a test sends one to provoke exactly this
        // error or alarm.
        if (line == "G4 P37")
            return QByteArray("error:37\r\n");
        if (line == "G4 P17")
            return QByteArray("error:17\r\n");
        if (line == "G4 P9")
            return QByteArray("ALARM:9\r\n");
        // No value means the script has no answer of its own for this line and leaves it to the
        // fake controller.
        return std::nullopt;
    };
    return o;
}
} // namespace

class TestXTool : public QObject
{
    Q_OBJECT

private slots:
    // The display name ends up in the first comment line of a job, which emptyPlan compares.
    void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Kerfwerks 9.9")); }
    // Units are global, and texts such as "20 mm/sec" in the layer comments depend on them.
    void init() { GetAppGlobals().units.SetUnits(0); }

    void numberFormat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("12.5") << 12.5 << 3 << QByteArray("12.5");
        QTest::newRow("12.05") << 12.05 << 3 << QByteArray("12.05");
        // 2.9996 becomes 3.000 at three decimals, and then both the zeros and the point have to
        // go.
        QTest::newRow("rounds up to a whole") << 2.9996 << 3 << QByteArray("3");
        QTest::newRow("rounds to zero") << 0.0004 << 3 << QByteArray("0");
        QTest::newRow("negative zero keeps its sign") << -0.0004 << 3 << QByteArray("-0");
        // Trimming zeros must stop at the decimal point, or 100 would become 1.
        QTest::newRow("whole") << 100.0 << 3 << QByteArray("100");
        QTest::newRow("-0.5") << -0.5 << 3 << QByteArray("-0.5");
        QTest::newRow("-1.25") << -1.25 << 3 << QByteArray("-1.25");
        // With no decimals there is no point to stop at; the last zero of 250 belongs to the
        // number.
        QTest::newRow("no decimals") << 249.6 << 0 << QByteArray("250");
    }
    void numberFormat()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QByteArray, text);
        // Starts with a letter already in the buffer, because the function must append and not
        // replace.
        QByteArray out("X");
        const float written = Protocol_XTool::FormatNumber(value, decimals, out);
        QCOMPARE(out, "X" + text);
        // The return value is the number as written, not as passed: 2.9996 gives 3. A caller can
        // thus go on from what the machine was really told.
        QCOMPARE(written, text.toFloat());
    }

    void cutLine()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C");
        plan.Sub(layer).speed = 20.0f;
        plan.Sub(layer).maxPower = 50.0f;
        plan.Path({Point2(0, 0), Point2(12.5f, 3)}, false, layer);
        NamedXTool xtool;
        const QByteArray job = Generate(xtool, plan, Origin(StartFrom_AbsoluteCoords));
        // Speed goes from mm/s to mm/min, 20 * 60 = F1200, and power from percent to thousandths,
        // 50 * 10 = S500. The words of a move are written without blanks between them.
        QVERIFY2(job.contains("\nM4\nG1 X12.5Y3S500F1200\n"), job.constData());
        QVERIFY(job.contains("; Cut @ 20 mm/sec, 50% power\nM15 S4\n"));
    }

    void rasterLines()
    {
        NamedXTool xtool;
        GCodeMotionState& m = xtool.motion;
        m.relativeMode = true;
        m.cutSpeed = 100.0f;
        m.cutPower = 20.0f;
        // -1 is no possible feed or power, so the first move differs from both and has to write F
        // and S.
        m.lastFeed = -1.0f;
        m.lastPower = -1.0f;
        QByteArray out;
        // 100 mm/s gives F6000 and 20 % gives S200. Raster moves write distances: the next target
        // -0.4 seen from 0.1 is X-0.5. Y does not change and is left out, and so is F once it is
        // known.
        xtool.WriteRasterMove(1, Point2(0.1f, 0), out, false);
        QCOMPARE(out, QByteArray("G1 X0.1F6000S200\n"));
        out.clear();
        xtool.WriteRasterMove(0, Point2(-0.4f, 0), out, false);
        QCOMPARE(out, QByteArray("G1 X-0.5S0\n"));
        // The same travel with rapid permission is a G0 without words.
        out.clear();
        // From -0.4 to 0.6 is a distance of 1. Without the permission in the last argument a
        // travel stays a G1 with S0, as in the move before.
        xtool.WriteRasterMove(0, Point2(0.6f, 0), out, true);
        QCOMPARE(out, QByteArray("G0 X1\n"));
    }

    void skipWhiteTravel()
    {
        NamedXTool xtool;
        xtool.skipWhite = true;
        xtool.skipWhiteSpeed = 300.0f;
        GCodeMotionState& m = xtool.motion;
        m.cutSpeed = 100.0f;
        m.cutPower = 40.0f;
        QByteArray out;
        xtool.WriteRasterMove(1, Point2(0.5f, 0), out, false);
        QCOMPARE(out, QByteArray("G1 X0.5F6000S400\n"));
        out.clear();
        // From 0.5 to 5.5 is 5 mm with the laser off, long enough for the skip speed: 300 * 60 =
        // F18000. It remains a G1, since rapid moves are not permitted here.
        xtool.WriteRasterMove(0, Point2(5.5f, 0), out, false);
        QCOMPARE(out, QByteArray("G1 X5F18000S0\n"));
        // A short travel is not skipped: back to the layer speed.
        out.clear();
        // Only 0.5 mm this time, so F6000 has to be written again; left out, the machine would
        // keep running at 18000.
        xtool.WriteRasterMove(0, Point2(6.0f, 0), out, false);
        QCOMPARE(out, QByteArray("G1 X0.5F6000S0\n"));
    }

    void moveSuppression()
    {
        NamedXTool xtool;
        GCodeMotionState& m = xtool.motion;
        m.relativeMode = true;
        m.cutSpeed = 10.0f;
        m.cutPower = 30.0f;
        // Marks the driver as already cutting, so that no laser-on line precedes the first move.
        m.moveMode = 1;
        QByteArray out;
        // Too short to be written, and the tracked position must not advance either. Otherwise the
        // next move to (1, 0) would come out as X0.998Y-0.002 instead of X1Y0, and skipped steps
        // would add up to a drift.
        xtool.WriteMove(1, Point2(0.002f, 0.002f), out, false);
        QVERIFY(out.isEmpty());
        xtool.WriteMove(1, Point2(1, 0), out, false);
        xtool.WriteMove(1, Point2(2, 0), out, false);
        // 10.005 * 60 = 600.3 is too close to the 600 already sent to be worth a new F word; 12 *
        // 60 = 720 is not.
        m.cutSpeed = 10.005f;
        xtool.WriteMove(1, Point2(3, 0), out, false);
        m.cutSpeed = 12.0f;
        xtool.WriteMove(1, Point2(4, 0), out, false);
        QCOMPARE(out, QByteArray("G1 X1Y0S300F600\nG1 X1Y0\nG1 X1Y0\nG1 X1Y0F720\n"));
    }

    void laserSwitchesAroundTravels()
    {
        GCodePlan plan;
        CutSetting* plain = plan.Layer("A");
        CutSetting* constant = plan.Layer("B");
        plan.Sub(constant).forceConstantPower = true;
        plan.Path({Point2(0, 0), Point2(5, 0)}, false, plain);
        plan.Path({Point2(10, 0), Point2(15, 0)}, false, plain);
        plan.Path({Point2(20, 0), Point2(25, 0)}, false, constant);
        NamedXTool xtool;
        const QByteArray job = Generate(xtool, plan, Origin(StartFrom_AbsoluteCoords));
        // M5 S0 sets the power to zero for the travel, so S200 must come again on the next cut.
        // The feed was not touched, and F6000 is not repeated.
        QVERIFY2(job.contains("G1 X5Y0S200F6000\nM5 S0\nG0 X10Y0\nM4\nG1 X15Y0S200\n"), job.constData());
        // A layer with forceConstantPower switches on with M3, the others with M4. The travel to
        // its first point comes before the layer's comment and its laser-on.
        QVERIFY2(job.contains("M5 S0\nG0 X20Y0\n; Layer B\nM3\nG1 X25Y0S200\n"), job.constData());
    }

    void emptyPlan()
    {
        GCodePlan plan;
        DeviceRecord device;
        device.settings.insert("StartGCode", "M8 ; start");
        device.settings.insert("EndGCode", "M9 ; end");
        NamedXTool xtool;
        xtool.SetDevice(&device);
        // A plan without shapes still yields a complete job: header, start script, preamble,
        // ending and end script.
        const QByteArray job = Generate(xtool, plan, Origin(StartFrom_AbsoluteCoords));
        QVERIFY2(job.startsWith("; Kerfwerks 9.9\n; xTool device profile, absolute coords\n; Bounds: X"),
                 job.constData());
        // The start script precedes the driver's own set-up lines, so whatever modes a user sets
        // there are followed by G21 and G90.
        const qsizetype preamble =
            job.indexOf("\n;USER START SCRIPT\nM8 ; start\n;USER START SCRIPT\n\n"
                        "M9 S0 N0\nM101\nM17 S1\nM106 S0\nM3 S0\nG0 F3000\nG21\nG90\n");
        QVERIFY2(preamble > 0, job.constData());
        // The end script follows the return to the finish position, here (0, 0), and only M18
        // comes after it.
        QVERIFY2(job.endsWith("G90\nM15 S0\nG1 S0\nM5\nM9 S0 N0\nG90\n; return to user-defined finish pos\n"
                              "G0 X0 Y0\n\n;USER END SCRIPT\nM9 ; end\n;USER END SCRIPT\nM18\n"),
                 job.constData());
    }

    void originZeroReturnsHome()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C");
        const QList<Point2> square{Point2(30, 40), Point2(40, 40), Point2(40, 50), Point2(30, 50)};
        plan.Path(square, true, layer);
        const QList<Point2> line{Point2(60, 45), Point2(70.25f, 48.125f)};
        plan.Path(line, false, layer);
        NamedXTool xtool;
        const Point2 origin(25, 35);
        // In this start mode the origin is where the head stands, so the plan's point (30, 40)
        // lies 5 mm to the right and 5 mm up from it.
        const QByteArray job = Generate(xtool, plan, Origin(StartFrom_CurrentPosition, origin.x, origin.y));
        // One G90 would turn the distances of the later moves into absolute targets.
        QVERIFY(!job.contains("G90"));
        QVERIFY(job.contains("; return to starting pos\nG0 X"));
        GCodeReader reader = ReadMotionLines(job);
        QString why;
        // The square is closed, so its first corner has to be reached a second time before the
        // line begins.
        QVERIFY2(ReachesInOrder(reader, square + QList<Point2>{square.first()} + line, origin, why),
                 qPrintable(why));
        QVERIFY(!reader.moves.isEmpty());
        // The distances of the whole job must cancel out, rounding included: Qt's comparison with
        // 0.0 leaves no room for a small remainder.
        QCOMPARE(reader.x, 0.0);
        QCOMPARE(reader.y, 0.0);
    }

    void jobsReachTheirVertices_data()
    {
        QTest::addColumn<qint32>("startFrom");
        QTest::addColumn<bool>("raster");
        QTest::newRow("absolute cut") << qint32(StartFrom_AbsoluteCoords) << false;
        QTest::newRow("user origin cut") << qint32(StartFrom_UserOrigin) << false;
        QTest::newRow("absolute scan") << qint32(StartFrom_AbsoluteCoords) << true;
        QTest::newRow("relative scan") << qint32(StartFrom_CurrentPosition) << true;
    }
    void jobsReachTheirVertices()
    {
        QFETCH(qint32, startFrom);
        QFETCH(bool, raster);
        GCodePlan plan;
        QList<Point2> vertices;
        if (raster)
        {
            CutSetting* scan = plan.Layer("S", CutType_Fill);
            plan.Scan({{Point2(10, 10), Point2(20, 10)}, {Point2(20, 10.1f), Point2(10, 10.1f)}}, scan,
                      {1, 0.5f});
            vertices = {Point2(10, 10), Point2(20, 10), Point2(20, 10.1f), Point2(10, 10.1f)};
        }
        else
        {
            CutSetting* layer = plan.Layer("C");
            plan.Sub(layer).numPasses = 2;
            vertices = {Point2(10, 10), Point2(20.5f, 10), Point2(20.5f, 22.75f)};
            plan.Path(vertices, false, layer);
            // The second pass runs back along the open path.
            vertices += {Point2(20.5f, 10), Point2(10, 10)};
        }
        NamedXTool xtool;
        xtool.userOrigin = Point2(0, 0);
        // The same origin goes into the job and into the replay, which needs it to turn the
        // distances of a relative job back into plan coordinates.
        const Point2 origin = startFrom == StartFrom_CurrentPosition ? Point2(5, 5) : Point2(0, 0);
        const QByteArray job = Generate(xtool, plan, Origin(startFrom, origin.x, origin.y));
        GCodeReader reader = ReadMotionLines(job);
        QString why;
        QVERIFY2(ReachesInOrder(reader, vertices, origin, why), qPrintable(why + "\n" + job));
    }

    void rotaryLetter_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<qint32>("axis");
        QTest::addColumn<char>("letter");
        // Axis index 3 is A on other models, but a name with "S1" gives U for the same index.
        QTest::newRow("S1 model on U") << QStringLiteral("xTool S1") << qint32(3) << 'U';
        QTest::newRow("other model on its axis") << QStringLiteral("xTool D1 Pro") << qint32(3) << 'A';
        // 7 lies beyond the known axis letters and falls back to Y, which means an ordinary Y
        // move.
        QTest::newRow("index outside the letters") << QStringLiteral("xTool D1") << qint32(7) << 'Y';
    }
    void rotaryLetter()
    {
        QFETCH(QString, model);
        QFETCH(qint32, axis);
        QFETCH(char, letter);
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C");
        plan.Path({Point2(0, 0), Point2(10, 10)}, false, layer);
        NamedXTool xtool(model);
        JobOptions options = Origin(StartFrom_AbsoluteCoords);
        options.rotaryEnabled = true;
        options.rotaryAxis = axis;
        // 360 units per turn on a circumference of pi * (360 / pi) = 360 mm is one unit per mm. A
        // Y of 10 therefore reads 10 on every letter, and only the letter differs between the
        // rows.
        options.rotarySteps = 360.0f;
        options.rotaryDiameter = 360.0f / 3.1415927f; // one unit per mm
        const QByteArray job = Generate(xtool, plan, options);
        // The QByteArray has to come first, since adding a char to a plain literal would move the
        // pointer instead of appending.
        const QByteArray cut = QByteArray("G1 X10") + letter + "10";
        QVERIFY2(job.contains(cut), job.constData());
        // A rotary on its own letter is shifted by the process offset and back.
        QCOMPARE(job.contains("\nG91\nG0 X0 Y0\n"), letter != 'Y');
    }

    void rotaryFeedWithoutSpeed()
    {
        NamedXTool xtool;
        GCodeMotionState& m = xtool.motion;
        m.rotaryOn = true;
        m.rotaryAxis = 'A';
        m.rotaryScale = 1.0f;
        m.rotaryCircumference = 360.0f;
        m.relativeMode = true;
        // No speed at all: the feed for the rotary must still not come out as zero. Which value is
        // written is left open.
        m.cutSpeed = 0.0f;
        m.cutPower = 10.0f;
        QByteArray out;
        xtool.WriteMove(1, Point2(0, 5), out, false);
        // At scale 1 a Y of 5 is A5, and 10 % is S100. Unlike in moveSuppression, moveMode is not
        // set, so the cut begins with M4.
        QVERIFY2(out.startsWith("M4\nG1 X0A5S100F"), out.constData());
        // Matches a feed of exactly zero at the end of the line; a value such as F60 does not
        // contain this text.
        QVERIFY2(!out.contains("F0\n"), out.constData());
    }

    void overcutEndsMidSide()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C");
        // The path closes at (0, 0) and goes on for 15 mm: 10 along the whole first side, then 5
        // up the second, which ends at (10, 5).
        plan.Sub(layer).overcut = 15.0f;
        plan.Path({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)}, true, layer);
        NamedXTool xtool;
        const QByteArray job = Generate(xtool, plan, Origin(StartFrom_AbsoluteCoords));
        QVERIFY2(job.contains("G1 X0Y0\nG1 X10Y0\nG1 X10Y5\nM15 S0\n"), job.constData());
    }

    void zMovesWithOptimizeZ_data()
    {
        // The distances add up in both modes. With zStart 5 and a layer offset of 2 the first move
        // is 5 - 2 = 3, and the 2 afterwards makes it 5 again. Only the user origin job then takes
        // back the 5, to end at 0.
        QTest::addColumn<qint32>("startFrom");
        QTest::addColumn<QByteArray>("ending");
        // Absolute XY wraps each relative Z move; absolute jobs keep Z at
        // the end, the others go back to Z 0.
        QTest::newRow("absolute") << qint32(StartFrom_AbsoluteCoords)
                                  << QByteArray(
                                         "G1 X15Y0S200\nG91\nG0 Z2\nG90\nM15 S0\nG1 S0\nM5\nM9 S0 N0\nG90\n");
        QTest::newRow("user origin") << qint32(StartFrom_UserOrigin)
                                     << QByteArray(
                                            "G1 X5Y0S200\nG0 Z2\nM15 S0\nG1 S0\nM5\nM9 S0 N0\nG0 Z-5\nG90\n");
    }
    void zMovesWithOptimizeZ()
    {
        QFETCH(qint32, startFrom);
        QFETCH(QByteArray, ending);
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C");
        plan.Sub(layer).zOffset = 2.0f;
        plan.Path({Point2(0, 0), Point2(5, 0)}, false, layer);
        plan.Path({Point2(10, 0), Point2(15, 0)}, false, layer);
        DeviceRecord device;
        // Z moves need EnableZ from the device; RelativeZOnly makes them distances, which is why
        // an absolute job wraps them in G91 and G90.
        device.settings.insert("EnableZ", true);
        device.settings.insert("RelativeZOnly", true);
        NamedXTool xtool;
        xtool.SetDevice(&device);
        xtool.optimizeZ = true;
        JobOptions options = Origin(startFrom);
        options.zStart = 5.0f;
        const QByteArray job = Generate(xtool, plan, options);
        // Down to the layer's height once; back up by the offset only after
        // the last shape.
        QCOMPARE(job.count("G0 Z3\n"), 1);
        // Absolute jobs have Z3 and Z2, the others Z-5 as well. A further move would mean that the
        // head was raised and lowered between the two shapes, which optimizeZ is there to prevent.
        QCOMPARE(job.count("G0 Z"), startFrom == StartFrom_AbsoluteCoords ? 2 : 3);
        QVERIFY2(job.contains(ending), job.constData());
    }

    void commandTexts()
    {
        NamedXTool xtool("xTool F1 S1");
        // The "S1" in the name selects this home command; a name without it gets M28.
        QCOMPARE(xtool.HomeCommand(), QByteArray("M111 S3\n"));
        QCOMPARE(NamedXTool("xTool D1").HomeCommand(), QByteArray("M28\n"));
        QCOMPARE(xtool.FireOn(25.0f), QByteArray("M3\nG1 F100 S250\n"));
        QCOMPARE(xtool.ToolCommand(true, true), QByteArray("M4\n"));
        // Switching off takes two lines, the laser's M5 and then M9 S0 N0, the same pair that ends
        // a job.
        QCOMPARE(xtool.ToolCommand(false, true), QByteArray("M5\nM9 S0 N0\n"));
        DeviceRecord device;
        device.settings.insert("AirAssistM7", true);
        xtool.SetDevice(&device);
        // The AirAssistM7 setting brings in no M7 here: switching on is an empty line, and
        // switching off is still M15 S0.
        QCOMPARE(xtool.AirAssistCommand(true), QByteArray("\n"));
        QCOMPARE(xtool.AirAssistCommand(false), QByteArray("M15 S0\n"));
    }

    void statusLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("machine");
        QTest::addColumn<bool>("work");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        // A machine position also sets the work position, while a WPos alone leaves the machine
        // position as it was.
        QTest::newRow("machine and work")
            << QByteArray("<MPos:10.5,20,0|FS:0,0>") << true << true << 10.5f << 20.0f;
        QTest::newRow("work only") << QByteArray("<WPos:1,2>") << false << true << 1.0f << 2.0f;
        QTest::newRow("lower case without bars")
            << QByteArray("<Run mpos:3,4,5>") << true << true << 3.0f << 4.0f;
        QTest::newRow("state only") << QByteArray("<Idle>") << false << false << 0.0f << 0.0f;
        // A single number is no position, and neither space may be touched.
        QTest::newRow("one value") << QByteArray("<MPos:7>") << false << false << 0.0f << 0.0f;
    }
    void statusLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, machine);
        QFETCH(bool, work);
        QFETCH(float, x);
        QFETCH(float, y);
        ToolState& state = GetAppGlobals().toolModel.GetState();
        // No row uses -99, so this value shows that the parser left a space alone. Zero would not
        // do, because it can be a reported coordinate. Both spaces are global and would otherwise
        // keep values of earlier tests.
        const AxisPosition marker(-99, -99, -99, -99);
        state.SetSpaceOffset(marker, ToolSpace_Machine, nullptr);
        state.SetSpaceOffset(marker, ToolSpace_Work, nullptr);
        NamedXTool xtool;
        // The thread object is only constructed and its parser called directly, so no connection
        // is involved.
        Protocol_GCode_Thread_XTool thread(&xtool);
        QVERIFY(thread.xToolMode);
        thread.ParseStatusReport(line);
        const AxisPosition m = state.GetSpaceOffset(ToolSpace_Machine);
        const AxisPosition w = state.GetSpaceOffset(ToolSpace_Work);
        QCOMPARE(m.X().value, machine ? x : -99.0f);
        QCOMPARE(m.Y().value, machine ? y : -99.0f);
        QCOMPARE(w.X().value, work ? x : -99.0f);
        QCOMPARE(w.Y().value, work ? y : -99.0f);
        // Only the first row contains "10.5", and its Z is 0; the lower case row reports a Z of 5.
        if (machine)
            QCOMPARE(m.Z().value, line.contains("10.5") ? 0.0f : 5.0f);
    }

    // For the user origin row the head's (100, 50) less the user origin (5, 5) plus the job origin
    // (20, 10) gives (115, 55). The first outline point (130, 70) is then 15 away in both axes,
    // and the same distance is taken back at the end, so the head returns to where it stood.
    void frames_data()
    {
        QTest::addColumn<qint32>("startFrom");
        QTest::addColumn<float>("power");
        QTest::addColumn<QByteArray>("program");
        // The head reported at (100, 50); user origin (5, 5), job origin
        // (20, 10): the frame starts from (115, 55) and travels there; the
        // travel's laser-off already wrote power 0.
        QTest::newRow("user origin") << qint32(StartFrom_UserOrigin) << 0.0f
                                     << QByteArray("M17 S1\nM106 S1\nG0\nG21\nG54\nG91\nM5 S0\nG0 X15Y15\n"
                                                   "M4\nG1 X10Y0F600\nG1 X0Y10\nG1 X-10Y-10\n"
                                                   "M5 S0\nG0 X-15Y-15\nG90\nM18\n");
        // The head stands within 0.1 mm of the first point: no travel, the
        // first cut is forced, the laser fires along and is switched off.
        QTest::newRow("absolute, head at the start")
            << qint32(StartFrom_AbsoluteCoords) << 30.0f
            << QByteArray("M17 S1\nM106 S1\nG0\nG21\nG54\nG90\nM4\nM4\nG1 X140Y70S300F600\nG1 X140Y80\n"
                          "G1 X130Y70\nM5\nM9 S0 N0\nG0\nG90\nM18\n");
    }
    void frames()
    {
        QFETCH(qint32, startFrom);
        QFETCH(float, power);
        QFETCH(QByteArray, program);
        const bool absolute = startFrom == StartFrom_AbsoluteCoords;
        // Frame() reads the head position from the global tool model, so it has to be in place
        // before the call. In the absolute case the head is 0.05 mm away from the first point,
        // inside the 0.1 mm limit.
        GetAppGlobals().toolModel.GetState().SetSpaceOffset(absolute ? AxisPosition(130, 70.05f, 0, 0)
                                                                     : AxisPosition(100, 50, 0, 0),
                                                            ToolSpace_Machine, nullptr);
        FakeConnection link;
        WithRecordingThread<Protocol_XTool> xtool;
        xtool.SetConnection(&link);
        QVERIFY(xtool.Init());
        xtool.userOrigin = Point2(5, 5);
        const QList<Point2> outline{Point2(130, 70), Point2(140, 70), Point2(140, 80)};
        // 10 mm/s becomes F600, and 30 % power becomes S300 in the absolute row. The outline has
        // three points, and the driver closes it back to the first.
        QVERIFY(xtool.Frame(outline, Origin(startFrom, 20, 10), 10.0f, power, false, false));
        QByteArray sent;
        QVERIFY(PollFor(
            [&]
            {
                // The thread records other requests as well; only a streamed one is the frame's
                // program. value(0) yields an empty array when there is no segment, so the wait
                // simply goes on.
                for (const RecordingThread::Request& r : xtool.Recorder()->Requests())
                    if (r.stream)
                        sent = r.segments.value(0);
                return !sent.isEmpty();
            },
            5000));
        QCOMPARE(sent, program);
        QCOMPARE(xtool.motion.rotaryOn, false);
    }

    void controlOverSerial()
    {
        ControllerRig<Protocol_XTool> rig;
        ScriptedPrompter prompter;
        // The bed size sets the limits for the question about the finish position further down.
        rig.device.width = 300;
        rig.device.height = 200;
        QVERIFY(rig.Start(XToolMachine()));
        rig.driver->prompter = &prompter;
        QVERIFY(XToolReady(rig));
        QCOMPARE(rig.driver->ControllerName(), QStringLiteral("xTool D1 Pro"));
        QVERIFY(rig.machine->Lines().contains("M2002"));

        // A rapid jog: two blanks before X, no F or S.
        QVERIFY(rig.driver->JogXY(10, 5, 0, 0, 0));
        // M18 is the last line of a jog. Once it has arrived, the whole sequence is in the list
        // and can be cut out below.
        QVERIFY(rig.machine->WaitForLine("M18", 5000));
        QList<QByteArray> lines = rig.machine->Lines();
        const qsizetype at = lines.indexOf("G0  X10 Y5");
        QVERIFY2(at > 0, lines.join('|').constData());
        // Four lines set up the jog and two follow it, hence seven from at - 4. G90 has to come
        // after the move, or later absolute targets would be taken as distances.
        QCOMPARE(lines.mid(at - 4, 7),
                 (QList<QByteArray>{"M17 S1", "M106 S1", "G21", "G91", "G0  X10 Y5", "G90", "M18"}));
        // The position can be compared only when the jog is over.
        QVERIFY(PollFor([&] { return !rig.driver->IsBusy(); }, 5000));

        // The fake follows the jog; the position comes from its status line.
        float x = 0;
        float y = 0;
        std::optional<float> z;
        std::optional<float> a;
        QVERIFY(rig.driver->GetPosition(x, y, z, a));
        QCOMPARE(x, 10.0f);
        QCOMPARE(y, 5.0f);

        // Error codes without a text say nothing; an alarm is explained.
        rig.messages.Clear();
        rig.driver->SendGCode("G4 P37\n", true);
        rig.driver->SendGCode("G4 P17\n", true);
        rig.driver->SendGCode("G4 P9\n", true);
        // The alarm was sent last, so by the time its text appears the two errors before it have
        // been dealt with, and the loop can check that they added no error line.
        QVERIFY(rig.messages.WaitFor(GrblAlarmText(9), 5000));
        for (const MessageRecorder::Line& l : rig.messages.Lines())
            if (l.second == ProtocolMsgCallback::Code_Error)
                QCOMPARE(l.first, GrblAlarmText(9));

        // A finish outside the bed asks first; No keeps the old one.
        rig.driver->userFinish = Point2(1, 2);
        // The last argument makes this an absolute target, and x = -1 lies left of the bed, which
        // starts at 0.
        QVERIFY(rig.driver->JogXY(-1, 5, 0, 0, 1));
        // The finish is taken from the current position, so the jog and its request have to be
        // complete first.
        QVERIFY(PollFor([&] { return !rig.driver->IsBusy() && rig.driver->request.complete; }, 5000));
        // A No makes SetUserFinish return false and leaves (1, 2) in place; the question names the
        // position so that the user can judge it.
        prompter.answers = {false};
        QVERIFY(!rig.driver->SetUserFinish());
        QCOMPARE(prompter.asked.size(), 1);
        QCOMPARE(prompter.asked.first().title, QStringLiteral("Coordinate out of bounds"));
        QCOMPARE(prompter.asked.first().text,
                 QStringLiteral("The current position (-1 x, 5 y) is outside the workspace.  Are you sure?"));
        QCOMPARE(rig.driver->userFinish, Point2(1, 2));
        prompter.answers = {true};
        // A Yes accepts the position as it is, without moving it to the edge of the bed, and also
        // writes it to the device settings.
        QVERIFY(rig.driver->SetUserFinish());
        QCOMPARE(rig.driver->userFinish, Point2(-1, 5));
        QCOMPARE(rig.device.settings.value("UserFinishX").toDouble(), -1.0);
    }
};

QTEST_MAIN(TestXTool)
#include "tst_xtool.moc"
