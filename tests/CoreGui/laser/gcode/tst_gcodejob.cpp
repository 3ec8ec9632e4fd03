/*
 * Builds small cut plans, lets a G-code driver turn them into a job, and checks the text in two
 * ways. Generate() runs the driver, and the result is compared literally, in whole or in
 * fragments, to pin headers, modal words and order. ReachesEveryVertex() reads the job back with a
 * separate reader and checks that the head visits the expected points in order. Most plans are put
 * together by hand through GCodePlan, while the last test sends real shapes through the planner.
 * Units and the application name are global state, so they are set before the tests that print
 * them.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/gcode/Protocol_Marlin.h"
#include "CoreGui/laser/gcode/Protocol_Smoothie.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FeedbackFakes.h"
#include "support/GCodePlanFixtures.h"
#include "support/GCodeReader.h"
#include "support/PlanFixtures.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// Coordinates written with three decimals are off by at most 0.0005, half of the last digit. The
// extra 1e-9 absorbs floating-point error in the comparison.
constexpr double kReach = 0.0005 + 1e-9;

// A refused job turns into a marker text, so the caller's comparison fails and shows the reason.
// The driver belongs to the caller and keeps its state between calls, which some tests use to
// check what a second job resets.
QByteArray Generate(Protocol_GCode& driver, GCodePlan& plan, const JobOptions& options = JobOptions())
{
    QByteArray out;
    if (!driver.GenerateCuts(plan.builder, options, out, false))
        return QByteArray("<failed>");
    return out;
}

// The reader's positions, in the frame the job was written in, reach every
// vertex of every cut, in order.
bool ReachesEveryVertex(const QByteArray& text, const QList<Point2>& vertices, bool relativeStart,
                        QString& why)
{
    GCodeReader reader;
    // Sets how coordinates are taken until the text switches modes itself. It has to be set before
    // Read.
    reader.relative = relativeStart;
    reader.Read(text);
    if (!reader.problems.isEmpty())
    {
        why = QStringLiteral("unreadable: ") + reader.problems.join(" | ");
        return false;
    }
    // Index of the next vertex still to be reached. A move advances it by at most one, so a vertex
    // listed twice needs two moves, while moves that hit nothing, such as travel, are skipped. An
    // empty list passes.
    qsizetype j = 0;
    for (const GCodeMove& m : reader.moves)
        if (j < vertices.size() && std::fabs(m.x - vertices[j].x) <= kReach &&
            std::fabs(m.y - vertices[j].y) <= kReach)
            ++j;
    // The index stopped at the first vertex that was not reached in order; later ones may have
    // been visited too early.
    if (j < vertices.size())
    {
        why = QStringLiteral("never reached vertex %1 (%2, %3)").arg(j).arg(vertices[j].x).arg(vertices[j].y);
        return false;
    }
    return true;
}

// The first line has index 0, and the result carries no newline after its last line.
QByteArray Lines(const QByteArray& text, qsizetype from, qsizetype count)
{
    return text.split('\n').mid(from, count).join('\n');
}
} // namespace

// Power and speed recur in the expected texts: the default 20 percent is S200 on a scale of 1000,
// and 100 mm/s is F6000. Words that repeat the current value are left out, so a later G1 often
// shows a single axis.
class TestGCodeJob : public QObject
{
    Q_OBJECT

private slots:
    // The display name is the first line of a job, so a fixed one keeps the full-text comparisons
    // stable.
    void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Kerfwerks 9.9")); }
    // Units are shared by the whole process and appear in the "Cut @" line, so they are put back
    // before each test.
    void init() { GetAppGlobals().units.SetUnits(0); }

    void grblJob()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C1");
        plan.Path({Point2(10, 10), Point2(20, 10)}, false, layer);
        Protocol_GRBL grbl;
        const QByteArray job = Generate(grbl, plan);
        // The label is taken from the units in use instead of being spelled out, as the driver
        // writes the same text.
        const QByteArray speed = GetAppGlobals().units.speedName.toUtf8();
        QCOMPARE(job, QByteArray("; Kerfwerks 9.9\n"
                                 "; GRBL device profile, absolute coords\n"
                                 "; Bounds: X10 Y10 to X20 Y10\n"
                                 "G00 G17 G40 G21 G54\n"
                                 "G90\n"
                                 "M4\n"
                                 "; Cut @ 100 ") +
                          speed +
                          ", 20% power\n"
                          "M8\n"
                          "G0 X10Y10\n"
                          "; Layer C1\n"
                          "G1 X20S200F6000\n"
                          "M9\n"
                          "G1 S0\n"
                          "M5\n"
                          "G90\n"
                          "; return to user-defined finish pos\n"
                          "G0 X0Y0\n"
                          "M2\n");
        // The point 0, 0 is the finish position, reached by the last rapid and not part of the
        // path.
        QString why;
        QVERIFY2(ReachesEveryVertex(job, {Point2(10, 10), Point2(20, 10), Point2(0, 0)}, false, why),
                 qPrintable(why));
    }

    void marlinJobHasNoProgramEnd()
    {
        GCodePlan plan;
        plan.Path({Point2(10, 10), Point2(20, 10)}, false, plan.Layer("C1"));
        Protocol_Marlin marlin;
        const QByteArray job = Generate(marlin, plan);
        QVERIFY(job.endsWith("G90\n; return to user-defined finish pos\nG0 X0 Y0\n"));
        QVERIFY(!job.contains("M2"));
        QVERIFY(job.contains("\nG21\nG90\n"));
        // This dialect sets power with its own line on a scale of 255: 20 percent is 51. The G1
        // that follows carries only the axis and the feed.
        QVERIFY(job.contains("M106 S51\nG1 X20F6000\n"));
    }

    void userOriginHeader()
    {
        GCodePlan plan;
        plan.Path({Point2(10, 10), Point2(20, 10)}, false, plan.Layer("C1"));
        Protocol_GRBL grbl;
        grbl.userOrigin = Point2(10, 5);
        JobOptions options;
        options.startFrom = StartFrom_UserOrigin;
        // The job origin in design coordinates. It is placed on the user origin 10, 5, so the path
        // from 10, 10 to 20, 10 runs from 10, 5 to 20, 5 on the machine.
        options.originX = 10;
        options.originY = 10;
        const QByteArray job = Generate(grbl, plan, options);
        QVERIFY(job.contains("; GRBL device profile, user origin\n"));
        QVERIFY(job.contains("G00 G17 G40 G21 G54\nG90\nG0 X10 Y5\nG91\nM4\n"));
        // Relative from the job origin, which sits on the user origin.
        QVERIFY(job.contains("G0 X0Y0\n; Layer C1\nG1 X10S200F6000\n"));
        QString why;
        // The reader can start in absolute mode because the header goes to the user origin under
        // G90 before it switches to G91.
        QVERIFY2(ReachesEveryVertex(job, {Point2(10, 5), Point2(20, 5)}, false, why), qPrintable(why));
    }

    void startFromHereBounds()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C1");
        plan.Path({Point2(10, 5), Point2(60, 5), Point2(60, 25)}, false, layer);
        Protocol_GRBL grbl;
        JobOptions options;
        options.startFrom = StartFrom_CurrentPosition;
        options.originX = 10;
        options.originY = 5;
        const QByteArray job = Generate(grbl, plan, options);
        // The bounds are given relative to the origin: 60, 25 less 10, 5 is 50, 20. The return is
        // the same distance with both signs turned.
        QVERIFY(job.contains("; Bounds: X0 Y0 to X50 Y20\n"));
        QVERIFY(job.contains("; return to starting pos\nG0 X-50Y-20\n"));
        QString why;
        QVERIFY2(
            ReachesEveryVertex(job, {Point2(0, 0), Point2(50, 0), Point2(50, 20), Point2(0, 0)}, true, why),
            qPrintable(why));
    }

    void emptyPlanResetsTheBounds()
    {
        // One driver writes both jobs, so bounds kept from the first would show up in the second.
        // The first plan is destroyed before the second job is written.
        Protocol_GRBL_M3 grbl;
        {
            GCodePlan plan;
            plan.Path({Point2(10, 10), Point2(30, 40)}, false, plan.Layer("C1"));
            QVERIFY(Generate(grbl, plan).contains("; Bounds: X10 Y10 to X30 Y40\n"));
        }
        GCodePlan empty;
        const QByteArray job = Generate(grbl, empty);
        // Without cuts there is no layer line and no air-on command, but header and footer are
        // still complete.
        QCOMPARE(job, QByteArray("; Kerfwerks 9.9\n"
                                 "; GRBL-M3 (1.1e or earlier) device profile, absolute coords\n"
                                 "; Bounds: X0 Y0 to X0 Y0\n"
                                 "G00 G17 G40 G21 G54\n"
                                 "G90\n"
                                 "M5\n" // tool off of the constant-power dialect
                                 "M9\n"
                                 "G1 S0\n"
                                 "G90\n"
                                 "; return to user-defined finish pos\n"
                                 "G0 X0Y0\n"
                                 "M2\n"));
    }

    void scripts_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // The text before and after the script's place is joined directly, so no marker lines may
        // appear when a script is empty.
        QTest::newRow("none") << ""
                              << "" << QByteArray("to X20 Y10\nG00") << QByteArray("X0Y0\nM2\n");
        // A script is copied line by line between its markers. The end script comes after the
        // return move but before M2, since nothing after the program end would run.
        QTest::newRow("both") << "M8"
                              << "M9\nM5"
                              << QByteArray("to X20 Y10\n\n;USER START SCRIPT\nM8\n;USER START SCRIPT\n\nG00")
                              << QByteArray("X0Y0\n\n;USER END SCRIPT\nM9\nM5\n;USER END SCRIPT\nM2\n");
    }

    void scripts()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        DeviceRecord device;
        device.settings.insert("StartGCode", start);
        device.settings.insert("EndGCode", end);
        GCodePlan plan;
        plan.Path({Point2(10, 10), Point2(20, 10)}, false, plan.Layer("C1"));
        Protocol_GRBL grbl;
        grbl.SetDevice(&device);
        const QByteArray job = Generate(grbl, plan);
        QVERIFY(job.contains(before));
        QVERIFY(job.endsWith(after));
    }

    void delays_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<bool>("pierce");
        QTest::addColumn<QByteArray>("expected");
        // The delay is kept in milliseconds. GRBL takes the dwell in seconds, so 1500 becomes
        // P1.5, while Marlin takes milliseconds and gets P1500.
        QTest::newRow("GRBL dwell") << "GRBL" << false << QByteArray("G0 X10Y10\nG4 P1.5\n; Layer C1\n");
        QTest::newRow("Marlin dwell")
            << "Marlin" << false << QByteArray("G0 X10 Y10\nG4 P1500\n; Layer C1\n");
        // Under M4 GRBL lowers the power with the speed and a standing head would not burn, so the
        // pierce switches to M3 for the dwell and back to M4 afterwards. S800 is the through power
        // of 80 percent.
        QTest::newRow("GRBL pierce")
            << "GRBL" << true
            << QByteArray("G0 X10Y10\nM3\nG1 F100 S800\nG4 P1.5\nG1 S0\nG0\nM4\n; Layer C1\n");
        // The pierce flag is ignored here and the plain dwell remains.
        QTest::newRow("Marlin cannot pierce")
            << "Marlin" << true << QByteArray("G0 X10 Y10\nG4 P1500\n; Layer C1\n");
    }

    void delays()
    {
        QFETCH(QString, dialect);
        QFETCH(bool, pierce);
        QFETCH(QByteArray, expected);
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C1");
        plan.Sub(layer).startDelay = 1500.0f;
        plan.Sub(layer).enableCutThroughStart = pierce;
        plan.Sub(layer).throughPower = 80.0f;
        plan.Path({Point2(10, 10), Point2(20, 10)}, false, layer);
        std::unique_ptr<Protocol_GCode> driver;
        if (dialect == "GRBL")
            driver = std::make_unique<Protocol_GRBL>();
        else
            driver = std::make_unique<Protocol_Marlin>();
        QVERIFY(Generate(*driver, plan).contains(expected));
    }

    // An open path is cut back and forth, its second pass starting where the first one ended, so
    // no travel is needed. A closed path ends on its start, so its passes all run the same way
    // round.
    void passes()
    {
        GCodePlan plan;
        CutSetting* open = plan.Layer("Open");
        plan.Sub(open).numPasses = 2;
        plan.Path({Point2(0, 0), Point2(10, 0), Point2(10, 10)}, false, open);
        CutSetting* closed = plan.Layer("Closed");
        plan.Sub(closed).numPasses = 3;
        plan.Path({Point2(20, 0), Point2(30, 0), Point2(30, 10)}, true, closed);
        Protocol_GRBL grbl;
        const QByteArray job = Generate(grbl, plan);
        QVERIFY(job.contains("; Layer Open Pass 1 of 2\nG1 X10S200F6000\nG1 Y10\n"
                             "; Layer Open Pass 2 of 2\nG1 Y0\nG1 X0\n"));
        for (int p = 1; p <= 3; ++p)
            QVERIFY(job.contains(QByteArray("; Layer Closed Pass ") + QByteArray::number(p) +
                                 " of 3\nG1 X30\nG1 Y10\nG1 X20Y0\n"));
        QString why;
        // Five points for the two open passes, then the start of the closed path and three points
        // for each of its three passes.
        QVERIFY2(
            ReachesEveryVertex(job,
                               {Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(10, 0), Point2(0, 0),
                                Point2(20, 0), Point2(30, 0), Point2(30, 10), Point2(20, 0), Point2(30, 0),
                                Point2(30, 10), Point2(20, 0), Point2(30, 0), Point2(30, 10), Point2(20, 0)},
                               false, why),
            qPrintable(why));
    }

    void onePassAndNoPass()
    {
        GCodePlan plan;
        CutSetting* none = plan.Layer("None");
        // With no passes the head still travels to the path and waits out the delay, 100 ms or
        // P0.1, but nothing is cut and no layer line is written.
        plan.Sub(none).numPasses = 0;
        plan.Sub(none).startDelay = 100.0f;
        plan.Path({Point2(5, 5), Point2(6, 5)}, false, none);
        CutSetting* one = plan.Layer("One");
        plan.Path({Point2(0, 0), Point2(1, 0)}, false, one);
        plan.Path({Point2(2, 0), Point2(3, 0)}, false, one);
        Protocol_GRBL grbl;
        const QByteArray job = Generate(grbl, plan);
        QVERIFY(job.contains("G0 X5Y5\nG4 P0.1\n; Cut @"));
        QVERIFY(!job.contains("Layer None"));
        // The second path has the same layer, so neither the layer line nor the power and feed are
        // written again.
        QCOMPARE(job.count("; Layer One\n"), 1);
        QCOMPARE(job.count("; Cut @"), 2);
        QVERIFY(job.contains("; Layer One\nG1 X1S200F6000\nG0 X2Y0\nG1 X3\n"));
    }

    void overcutWrapsAround()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C1");
        // The overcut is longer than the outline, so the trace goes round once more, 40 mm, and
        // then another 5 mm along the first edge. That gives 85 mm in all and ends at X5.
        plan.Sub(layer).overcut = 45.0f; // the square is 40 mm round
        plan.Path({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)}, true, layer);
        Protocol_GRBL grbl;
        const QByteArray job = Generate(grbl, plan);
        QVERIFY(
            job.contains("G1 X10S200F6000\nG1 Y10\nG1 X0\nG1 Y0\nG1 X10\nG1 Y10\nG1 X0\nG1 Y0\nG1 X5\nM9\n"));
    }

    void resumePoint()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C1");
        plan.Sub(layer).numPasses = 2;
        plan.Path({Point2(50, 50), Point2(60, 50)}, false, layer);
        plan.Path({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)}, true, layer);
        Protocol_GRBL grbl;
        JobOptions options;
        options.runFromHere = true;
        // Item, pass and primitive all count from 0: item 1 is the square, pass 1 is printed as
        // "Pass 2 of 2", and primitive 2 is the edge from 10, 10 to 0, 10.
        options.runFromItem = 1;
        options.runFromPass = 1;
        options.runFromPrimitive = 2;
        const QByteArray job = Generate(grbl, plan, options);
        // No coordinate of the skipped first path may be left in the job.
        QVERIFY(!job.contains("X50"));
        QVERIFY(!job.contains("Pass 1 of 2"));
        // After the entry's rapid, its second pass from the third primitive.
        QVERIFY(job.contains("G0 X0Y0\n; Layer C1 Pass 2 of 2\nG0 X10Y10\nG1 X0S200F6000\nG1 Y0\nM9\n"));
    }

    void zMoves_data()
    {
        QTest::addColumn<bool>("optimizeZ");
        QTest::addColumn<int>("zReturns");
        // Two paths give two returns to the start height. With the optimisation the head stays
        // down between them and returns once.
        QTest::newRow("after every entry") << false << 2;
        QTest::newRow("once at the end") << true << 1;
    }

    void zMoves()
    {
        QFETCH(bool, optimizeZ);
        QFETCH(int, zReturns);
        DeviceRecord device;
        device.settings.insert("EnableZ", true);
        device.settings.insert("RelativeZOnly", false);
        device.settings.insert("OptimizeZ", optimizeZ);
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C1");
        plan.Sub(layer).zOffset = 2.0f;
        plan.Path({Point2(0, 0), Point2(1, 0)}, false, layer);
        plan.Path({Point2(2, 0), Point2(3, 0)}, false, layer);
        Protocol_GRBL grbl;
        grbl.SetDevice(&device);
        // These switches are put into the record first and take effect through LoadSettings.
        grbl.LoadSettings();
        JobOptions options;
        options.zStart = 5.0f;
        const QByteArray job = Generate(grbl, plan, options);
        QCOMPARE(job.count("G0 Z5\n"), zReturns);
        // The offset is taken off the start height: 5 less 2 is Z3.
        QVERIFY(job.contains("G0 X0Y0\nG0 Z3\n; Layer C1\n"));
    }

    void rotaryAndProcessOffset()
    {
        DeviceRecord device;
        device.enableProcessOffset = true;
        device.processOffsetX = 2.0f;
        device.processOffsetY = 3.0f;
        Protocol_GRBL grbl;
        grbl.SetDevice(&device);
        GCodePlan plan;
        plan.Path({Point2(0, 0), Point2(0, 10)}, false, plan.Layer("C1"));
        JobOptions options;
        options.rotaryEnabled = true;
        options.rotaryAxis = 3;
        options.rotarySteps = 360.0f;
        options.rotaryDiameter = 50.0f;
        const QByteArray job = Generate(grbl, plan, options);
        // The offset moves the job origin the opposite way, so the design point 0, 0 comes out at
        // X2 and 3 mm around the cylinder.
        QCOMPARE(grbl.motion.jobOrigin, Point2(-2, -3));
        QCOMPARE(grbl.motion.rotaryAxis, 'A');
        // Degrees per mm: 360 over a circumference of about 157.08 is about 2.2918, and times 3
        // this gives A6.875.
        QVERIFY(std::fabs(grbl.motion.rotaryScale - 360.0 / (50.0 * 3.1415927)) < 1e-5);
        QVERIFY(job.contains("G0 X2A6.875\n")); // 3 mm around a 50 mm cylinder
        options.rotaryEnabled = false;
        // The same driver runs without the rotary, and the letter and the scale must both fall
        // back to those of a plain Y axis.
        Generate(grbl, plan, options);
        QCOMPARE(grbl.motion.rotaryAxis, 'Y');
        QCOMPARE(grbl.motion.rotaryScale, 1.0f);
    }

    void rasterLines()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("Fill", CutType_Fill);
        plan.Sub(layer).maxPower = 40.0f;
        // The gap from 5 to 8 is crossed by a G1 with S0, so the head keeps its feed through the
        // line. The levels scale the layer's 40 percent: 1.0 gives S400 and 0.5 gives S200.
        plan.Scan({{Point2(0, 0), Point2(5, 0)}, {Point2(8, 0), Point2(10, 0)}}, layer, {1.0f, 0.5f});
        Protocol_GRBL grbl;
        const QByteArray job = Generate(grbl, plan);
        QVERIFY(job.contains("G0 X0Y0\n; Layer Fill\nG91\nG1 X5F6000S400\nG1 X3S0\nG1 X2S200\nG90\n"));
        QString why;
        QVERIFY2(
            ReachesEveryVertex(job, {Point2(0, 0), Point2(5, 0), Point2(8, 0), Point2(10, 0)}, false, why),
            qPrintable(why));
    }

    void overscanTravel_data()
    {
        QTest::addColumn<bool>("g0Overscan");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("G0 around overscan points")
            << true << QByteArray("G91\nG0 X1\nG1 X5F6000S200\nG0 X1\nG90\n");
        QTest::newRow("blank G1 otherwise")
            << false << QByteArray("G91\nG1 X1F6000S0\nG1 X5S200\nG1 X1S0\nG90\n");
    }

    void overscanTravel()
    {
        QFETCH(bool, g0Overscan);
        QFETCH(QByteArray, expected);
        DeviceRecord device;
        device.settings.insert("UseG0ForOverscan", g0Overscan);
        Protocol_GRBL grbl;
        grbl.SetDevice(&device);
        grbl.LoadSettings();
        GCodePlan plan;
        CutSetting* layer = plan.Layer("Fill", CutType_Fill);
        // An overscan point before and after the burning piece.
        plan.Scan(
            {{Point2(-1, 0), Point2(-1, 0)}, {Point2(0, 0), Point2(5, 0)}, {Point2(6, 0), Point2(6, 0)}},
            layer, {});
        const QByteArray job = Generate(grbl, plan);
        QVERIFY2(job.contains(expected), job.constData());
    }

    void clusteredImage()
    {
        DeviceRecord device;
        device.settings.insert("GCodeClustering", true);
        Protocol_GRBL grbl;
        grbl.SetDevice(&device);
        grbl.LoadSettings();
        GCodePlan plan;
        CutSetting* layer = plan.Layer("Photo", CutType_Image);
        plan.Sub(layer).maxPower = 100.0f;
        // Four touching pieces of 0.1 mm fit into one cluster of at most 8, so they become a
        // single move of 0.4 with one power value for each piece, separated by colons.
        plan.Scan({{Point2(0, 0), Point2(0.1f, 0)},
                   {Point2(0.1f, 0), Point2(0.2f, 0)},
                   {Point2(0.2f, 0), Point2(0.3f, 0)},
                   {Point2(0.3f, 0), Point2(0.4f, 0)}},
                  layer, {0.1f, 0.2f, 0.3f, 0.4f});
        const QByteArray job = Generate(grbl, plan);
        QVERIFY(job.contains("; GCode clustering enabled (max 8)\nG4 P1\n"));
        QVERIFY(job.contains("G91\nG1 X0.4F6000S100:200:300:400\nG90\n"));
    }

    void snapMakerHeader()
    {
        DeviceRecord device;
        device.width = 320.0f;
        device.height = 350.0f;
        Protocol_SnapMaker snap;
        snap.SetDevice(&device);
        GCodePlan plan;
        plan.Path({Point2(10, 10), Point2(110, 10), Point2(110, 60), Point2(10, 60)}, true, plan.Layer("C1"));
        const QByteArray job = Generate(snap, plan);
        QVERIFY(job.startsWith(";Header Start\n;header_type: laser\n;file_total_lines:"));
        const QList<QByteArray> lines = job.split('\n');
        const QByteArray count = lines[2].mid(qsizetype(strlen(";file_total_lines:")));
        // The count in the header includes the header's own lines, so it can only be right once
        // the whole text is known.
        QCOMPARE(count.toInt(), int(job.count('\n')));
        QCOMPARE(Lines(job, 3, 6), QByteArray(";max_x(mm): 110\n;max_y(mm): 60\n;max_z(mm): 0\n"
                                              ";min_x(mm): 10\n;min_y(mm): 10\n;min_z(mm): 0"));
        const QByteArray prefix(";thumbnail: data:image/png;base64,");
        QVERIFY(lines[9].startsWith(prefix));
        const QImage thumbnail = QImage::fromData(QByteArray::fromBase64(lines[9].mid(prefix.size())), "PNG");
        // One pixel for each millimetre of the bed, whatever the size of the job.
        QCOMPARE(thumbnail.size(), QSize(320, 350));
        QCOMPARE(lines[10], QByteArray(";Header End"));
        QVERIFY(!job.contains("M2\n"));
    }

    void grayscaleUsesTheMinimumPower()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("Photo", CutType_Image);
        layer->ditherMode = DitherMode_Grayscale;
        plan.Sub(layer).minPower = 10.0f;
        plan.Sub(layer).maxPower = 50.0f;
        // In grayscale, level 0 still burns with the minimum power, S100, and level 1 with the
        // maximum, S500.
        plan.Scan({{Point2(0, 0), Point2(1, 0)}, {Point2(1, 0), Point2(2, 0)}}, layer, {0.0f, 1.0f});
        Protocol_GRBL grbl;
        const QByteArray job = Generate(grbl, plan);
        QVERIFY(job.contains("G1 X1F6000S100\nG1 X1S500\n"));
    }

    void constantPowerLayer()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C1");
        plan.Sub(layer).forceConstantPower = true;
        plan.Path({Point2(0, 0), Point2(5, 0)}, false, layer);
        Protocol_GRBL grbl;
        const QByteArray job = Generate(grbl, plan);
        // M3 for the layer, S0 where it ends, back to M4 for the next job.
        QVERIFY(job.contains("G0 X0Y0\nM3\n; Layer C1\nG1 X5S200F6000\nG1 S0\nM9\n"));
        // The flag lives in the driver's motion state, so it must be cleared by the end of the job
        // or the next one would start from the wrong mode.
        QVERIFY(!grbl.motion.constantPowerActive);
    }

    void partnerProLines()
    {
        class ProDriver : public Protocol_GRBL
        {
        public:
            // The name is all that differs from the base driver, so the additional lines depend on
            // it alone.
            QString GetName() override { return QStringLiteral("Corvane Pro"); }
        };
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C1");
        plan.Sub(layer).forceConstantPower = true;
        plan.Sub(layer).dccValue = 0.5f;
        plan.Path({Point2(0, 0), Point2(5, 0)}, false, layer);
        ProDriver pro;
        QVERIFY(Generate(pro, plan).contains("M3\nM902S0.5\n"));
        // The same plan is changed and written again. Without constant power there is no M3, and
        // the value goes out with M901 instead of M902.
        plan.Sub(layer).forceConstantPower = false;
        plan.Sub(layer).dccValue = 12.0f;
        QVERIFY(Generate(pro, plan).contains("G0 X0Y0\nM901S12\n"));
    }

    // A designed job through the planner: the text reaches the design's
    // corners, inner shape first.
    void plannedJob()
    {
        Project project;
        UseDefaultOptimisation(project.uiPrefs);
        // The current project is a global pointer to a local object. It is set before the planner
        // runs and cleared right after, so it cannot dangle when the test ends.
        SetCurrentProject(&project);
        std::unique_ptr<CutSetting> layer = MakeLayer(0);
        std::unique_ptr<PathShape> outer(MakeSquare(0, 0, 40, layer.get()));
        std::unique_ptr<PathShape> inner(MakeSquare(10, 10, 10, layer.get()));
        RecordingProgress progress;
        ScriptedPrompter prompter;
        CutBuilder builder;
        builder.progress = &progress;
        builder.prompter = &prompter;
        builder.SetOption(CutBuilder::Optimize | CutBuilder::InnerToOuter, true);
        Protocol_GRBL grbl;
        // The builder gets plain pointers; the shapes stay owned by the test and, being declared
        // earlier, outlive it.
        builder.Build({outer.get(), inner.get()}, Point2(), &grbl, XForm::Identity);
        SetCurrentProject(nullptr);
        QVERIFY(!builder.cancelled);
        QCOMPARE(builder.output.size(), 2);

        QByteArray job;
        QVERIFY(grbl.GenerateCuts(builder, JobOptions(), job, false));
        QList<Point2> corners;
        // The corners are taken from the planner's output and not from the design, so its choice
        // of start point and direction does not matter. The cast holds because both inputs are
        // paths.
        for (Shape* entry : builder.output)
            corners += WalkPath(static_cast<PathShape*>(entry));
        // The outer square has corners only at X0 and X40, so a first X between 10 and 20 shows
        // that the inner one is cut first.
        QVERIFY(corners.constFirst().x >= 10.0f && corners.constFirst().x <= 20.0f);
        QString why;
        QVERIFY2(ReachesEveryVertex(job, corners, false, why), qPrintable(why));
    }
};

// As the class is declared in this source file, the moc output has to follow it here.
QTEST_MAIN(TestGCodeJob)
#include "tst_gcodejob.moc"
