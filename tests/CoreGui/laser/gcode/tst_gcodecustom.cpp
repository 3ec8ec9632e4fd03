/*
 * Tests that pin the G-code text a template-driven protocol writes, and that read whole jobs back
 * to check where the machine would go. Command and emitter tests load a flavour and extra settings
 * into a DeviceRecord through Configure, call one method and compare bytes. Job tests build a
 * plan, run GenerateCuts and feed the text to a reader or a laser replay, some of them with the
 * fixed GRBL or Marlin driver run on the same plan. The display units and the current device are
 * global state, so init puts them back before each test and data row.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/ProtocolSettingRow.h"
#include "CoreGui/laser/ProtocolSettingsUI.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/gcode/Protocol_Marlin.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FakeConnection.h"
#include "support/GCodeFakes.h"
#include "support/GCodeLaserReplay.h"
#include "support/GCodePlanFixtures.h"
#include "support/GCodeReader.h"
#include "support/PlanJob.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <functional>

namespace
{
// A custom device of the flavour with the given extra settings, its
// settings loaded as a job or command would find them.
void Configure(Protocol_GCode_Custom& driver, DeviceRecord& device, const char* flavor,
               const QJsonObject& extra = {})
{
    // The assignment replaces the whole settings object, so configuring the same device again
    // drops what an earlier call put there. The flavour goes in afterwards and wins over a
    // GCodeFlavor key in the extra settings.
    device.settings = extra;
    device.settings.insert("GCodeFlavor", flavor);
    // The driver is handed the address of the record, so a record must live as long as the driver.
    // The tests declare the device first for this reason.
    driver.SetDevice(&device);
    driver.LoadSettings();
}

// A failed generation comes back as a marker text instead of an empty array, so a later comparison
// or search fails with something readable in the message.
QByteArray Generate(Protocol& driver, GCodePlan& plan, const JobOptions& options)
{
    QByteArray out;
    if (!driver.GenerateCuts(plan.builder, options, out, false))
        return QByteArray("<failed>");
    return out;
}

// The moves a controller makes of the text, in millimetres, with the feed
// and spindle value in force on each cutting move.
QStringList Motion(const QByteArray& text, bool relativeStart)
{
    GCodeReader reader;
    // Relative mode is set before the text is read, because a job from the current position is
    // interpreted as steps from an origin of zero.
    reader.relative = relativeStart;
    reader.Read(text);
    // Reader problems open the list, so text the reader could not follow shows up as a difference
    // in the comparison instead of being lost.
    QStringList moves = reader.problems;
    for (const GCodeMove& m : reader.moves)
    {
        QString line = QStringLiteral("%1 %2 %3 %4")
                           .arg(m.rapid ? "G0" : "G1")
                           .arg(m.x, 0, 'f', 3)
                           .arg(m.y, 0, 'f', 3)
                           .arg(m.z, 0, 'f', 3);
        // Feed and power go on cutting moves alone. Two dialects may carry different values
        // through a rapid move without the laser path differing, and that must not count as a
        // mismatch.
        if (!m.rapid)
            line += QStringLiteral(" F%1 S%2").arg(m.feed, 0, 'f', 2).arg(m.sInForce, 0, 'f', 1);
        moves.append(line);
    }
    return moves;
}

// The space in the prefixes matters: a header line such as "G00 G17 G40" and a bare "G0" are both
// left out, while "G0 X10" is kept.
QList<QByteArray> MotionLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith("G0 ") || line.startsWith("G1 "))
            lines.append(line);
    return lines;
}

// The recording thread takes requests on its own time, so this polls with a sleep of 1 ms for up
// to 2000 rounds, roughly two seconds or more. It also returns true when there are more requests
// than asked for; a caller that needs an exact number must check the size itself.
bool WaitForRequests(RecordingThread* thread, int count)
{
    for (int i = 0; i < 2000 && thread->Requests().size() < count; ++i)
        QThread::msleep(1);
    return thread->Requests().size() >= count;
}
} // namespace

// QtTest calls the private slots by name: a slot ending in _data fills the table for the slot
// without that ending, which then runs once per row.
class TestGCodeCustom : public QObject
{
    Q_OBJECT

private slots:
    // The display name ends up in the first line of a generated job, so the header tests need a
    // known value. This runs once, before the first test.
    void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Kerfwerks 9.9")); }
    void init()
    {
        // Several tests switch to inches with SetUnits(2) and do not switch back. Without this
        // reset a later test would get G20 and inch coordinates where it expects millimetres.
        GetAppGlobals().units.SetUnits(0);
        SetCurrentDevice(nullptr);
    }

    // The first word of the operation selects the call and the last word is its argument. Power is
    // a percentage of S_Scale: FireOn 10 gives S100 on a scale of 1000 and S25.5 on 255, and 12.5
    // on a scale of 1 gives 0.125. An empty expected text means the call must produce nothing for
    // that flavour.
    void commandTexts_data()
    {
        QTest::addColumn<QByteArray>("flavor");
        QTest::addColumn<int>("sScale");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("grbl fire on")
            << QByteArray("grbl") << 1000 << "FireOn 10" << QByteArray("M3\nG1 F100 S100\n");
        QTest::newRow("grbl_m3 fire on")
            << QByteArray("grbl_m3") << 255 << "FireOn 10" << QByteArray("M3\nG1 F100 S25.5\n");
        QTest::newRow("grbl fire off")
            << QByteArray("grbl") << 1000 << "FireOff" << QByteArray("S0\nG0\nM5\n");
        QTest::newRow("grbl abort") << QByteArray("grbl") << 1000 << "Abort" << QByteArray("\x18\n");
        // Pause and resume are expected as a single character with no line end, unlike abort, home
        // and position, which carry one.
        QTest::newRow("grbl pause") << QByteArray("grbl") << 1000 << "Pause" << QByteArray("!");
        QTest::newRow("grbl resume") << QByteArray("grbl") << 1000 << "Resume" << QByteArray("~");
        QTest::newRow("grbl home") << QByteArray("grbl") << 1000 << "Home" << QByteArray("$H\n");
        QTest::newRow("grbl position") << QByteArray("grbl") << 1000 << "Position" << QByteArray("?\n");
        QTest::newRow("no status block") << QByteArray("grbl") << 1000 << "Status" << QByteArray();
        QTest::newRow("grbl tool on") << QByteArray("grbl") << 1000 << "Tool on" << QByteArray("M4\n");
        QTest::newRow("grbl_m3 tool on") << QByteArray("grbl_m3") << 255 << "Tool on" << QByteArray("M3\n");
        QTest::newRow("grbl tool off") << QByteArray("grbl") << 1000 << "Tool off" << QByteArray("M5\n");
        QTest::newRow("grbl air") << QByteArray("grbl") << 1000 << "Air on" << QByteArray("M8\n");
        QTest::newRow("no power word") << QByteArray("grbl") << 1000 << "Power word" << QByteArray();
        QTest::newRow("marlin fire on")
            << QByteArray("marlin") << 255 << "FireOn 50" << QByteArray("M106 S127.5\n");
        QTest::newRow("marlin fire off")
            << QByteArray("marlin") << 255 << "FireOff" << QByteArray("M106 S0\n");
        QTest::newRow("marlin position") << QByteArray("marlin") << 255 << "Position" << QByteArray("M114\n");
        QTest::newRow("marlin no pause") << QByteArray("marlin") << 255 << "Pause" << QByteArray();
        // A tool-on word never goes out without its power.
        QTest::newRow("marlin tool on")
            << QByteArray("marlin") << 255 << "Tool on" << QByteArray("M106 S0 ;tool on\n");
        QTest::newRow("marlin tool on with power")
            << QByteArray("marlin") << 255 << "ToolOn 20" << QByteArray("M106 S51 ;tool on\n");
        QTest::newRow("smoothie fire")
            << QByteArray("smoothie") << 1 << "FireOn 12.5" << QByteArray("fire 0.125\n");
        QTest::newRow("smoothie air") << QByteArray("smoothie") << 1 << "Air on" << QByteArray("M106\n");
        QTest::newRow("linuxcnc tool")
            << QByteArray("linuxcnc") << 1 << "ToolOn 50" << QByteArray("M67 E0 Q0.5\n");
    }

    void commandTexts()
    {
        QFETCH(QByteArray, flavor);
        QFETCH(int, sScale);
        QFETCH(QString, operation);
        QFETCH(QByteArray, text);
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        Configure(custom, device, flavor.constData(), {{"S_Scale", sScale}});
        const QStringList op = operation.split(' ');
        // A word that is no number, as in "Tool on" or "Air on", converts to 0, and so does an
        // operation of one word. The calls for those operations do not use the value.
        const float arg = op.size() > 1 ? op.last().toFloat() : 0.0f;
        // The lambdas capture by reference and just the selected one is called, so building the
        // table runs no command.
        const QMap<QString, std::function<QByteArray()>> run{
            {"FireOn", [&] { return custom.FireOn(arg); }},
            {"FireOff", [&] { return custom.FireOff(); }},
            {"ToolOn", [&] { return custom.ToolOn(arg); }},
            {"Abort", [&] { return custom.AbortCommand(); }},
            {"Pause", [&] { return custom.PauseCommand(); }},
            {"Resume", [&] { return custom.ResumeCommand(); }},
            {"Home", [&] { return custom.HomeCommand(); }},
            {"Position", [&] { return custom.PositionQuery(); }},
            {"Status", [&] { return custom.StatusQuery(); }},
            {"Tool", [&] { return custom.ToolCommand(op.last() == "on", true); }},
            {"Air", [&] { return custom.AirAssistCommand(true); }},
            {"Power", [&] { return custom.VariablePowerWord(); }},
        };
        // Looking up a missing key in a const QMap yields an empty std::function, and calling that
        // throws. The check turns a mistyped operation in the table into an ordinary test failure.
        QVERIFY(run.contains(op.first()));
        QCOMPARE(run[op.first()](), text);
    }

    void abortAddsAccessories()
    {
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        // The abort option is on but the device has no vacuum, so the option alone must not add a
        // line to the abort text.
        Configure(custom, device, "grbl", {{"HasVacuum", false}, {"AbortVacOff", true}});
        QCOMPARE(custom.AbortCommand(), QByteArray("\x18\n"));
        // The doubled backslash puts the four characters \x18 into the template, and the compiled
        // block is expected to send the single byte 0x18.
        custom.templates.CompileBlocks({{"abort", "\\x18"}, {"vacuum_off", "M10"}, {"coolant_off", "M9"}},
                                       {});
        QCOMPARE(custom.AbortCommand(), QByteArray("\x18\n")); // no vacuum, no coolant
        // The flags are set on the driver directly, which leaves the blocks compiled above in
        // place. Both accessories go off before the abort byte: M10, then M9, then 0x18.
        custom.hasVacuum = true;
        custom.hasCoolant = true;
        QCOMPARE(custom.AbortCommand(), QByteArray("M10\nM9\n\x18\n"));
        // With the option off, M9 disappears although the device still has coolant. Fitted
        // hardware and the abort option are both needed for the line.
        custom.abortCoolantOff = false;
        QCOMPARE(custom.AbortCommand(), QByteArray("M10\n\x18\n"));
    }

    // What the driver says it can do follows from the blocks of the loaded flavour. The same
    // driver is configured repeatedly, so each load must also clear what the previous flavour
    // allowed: fire is supported under grbl and no longer under base.
    void capabilitiesFromBlocks()
    {
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        Configure(custom, device, "grbl");
        QVERIFY(custom.SupportsFire());
        QCOMPARE(custom.GetLaserMask(), 1);
        QVERIFY(custom.CanCommunicate());
        QCOMPARE(custom.templates.powerDecimals, 1);
        Configure(custom, device, "base");
        QVERIFY(!custom.SupportsFire());
        QVERIFY(!custom.CanCommunicate());
        Configure(custom, device, "smoothie");
        // A power between 0 and 1 needs more digits than one on a scale of 1000: three decimals
        // here against one for grbl, so that 12.5 % can be written as 0.125.
        QCOMPARE(custom.templates.powerDecimals, 3);
        // Giving text to alt_tool_on raises the laser mask from 1 to 2.
        Configure(custom, device, "grbl", {{"GCodeBlocks", QJsonObject{{"alt_tool_on", "M3 P1"}}}});
        QCOMPARE(custom.GetLaserMask(), 2);
        QCOMPARE(custom.FlavorName(6), QString("Marlin"));
        QCOMPARE(custom.FlavorKey(0), QString());
    }

    void storedBlocks()
    {
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        Configure(custom, device, "grbl");
        // Of the three blocks just resume is stored. Home repeats the text the flavour already
        // sends and pause is empty, so neither counts as a user change.
        custom.SetGCodeBlocks({{"home", "$H"}, {"pause", ""}, {"resume", "~\n~"}});
        QCOMPARE(device.settings.value("GCodeBlocks").toObject(), (QJsonObject{{"resume", "~\n~"}}));
        QCOMPARE(custom.userBlocks, (QMap<QString, QString>{{"resume", "~\n~"}}));
        // The user text is sent as it was entered, with its inner line break and without a line
        // end added after it.
        QCOMPARE(custom.ResumeCommand(), QByteArray("~\n~"));
        // A new settings load reads them back.
        Protocol_GCode_Custom again;
        // There is no explicit LoadSettings here: attaching the device has to be enough for the
        // stored text to be found.
        again.SetDevice(&device);
        QCOMPARE(again.ResumeCommand(), QByteArray("~\n~"));
    }

    void relativeCutsTrackTheirSteps()
    {
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        Configure(custom, device, "grbl");
        // The motion state is filled in by hand to look like the middle of a relative job with a
        // cutting move already in force, so no mode or tool lines come before the G1.
        GCodeMotionState& m = custom.motion;
        m.relativeMode = true;
        m.moveMode = 1;
        m.cutSpeed = 10;
        m.cutPower = 50;
        custom.jobVars.Reset();
        QByteArray out;
        // Starting from 0 the step is 10. Half of the 1000 scale gives S500, and 10 mm/s times 60
        // gives F600. Y does not change and gets no word.
        custom.EmitCut(1, Point2(10, 0), out, false, 0, false);
        QCOMPARE(out, QByteArray("G1 X10S500F600\n"));
        QCOMPARE(custom.jobVars.Get(GCodeVar_X), 10.0f);
        out.clear();
        // From 10 to 20 the text carries the step, 10, while the tracked X becomes the target, 20.
        // Power and feed are unchanged and are not repeated.
        custom.EmitCut(1, Point2(20, 0), out, false, 0, false);
        QCOMPARE(out, QByteArray("G1 X10\n"));
        QCOMPARE(custom.jobVars.Get(GCodeVar_X), 20.0f);
        // An override left in the slot could stand in for the tracked position on a later move, so
        // it must be gone once the line is written.
        QVERIFY(!custom.jobVars.varSlots[GCodeVar_X].hasOverride);
        // Nothing left to move: nothing written.
        out.clear();
        custom.EmitCut(1, Point2(20.001f, 0), out, false, 0, false);
        QVERIFY(out.isEmpty());
    }

    void secondLaserToolBlock()
    {
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        // With automatic tool state off, the driver itself has to write the tool lines when it
        // changes between rapid and cutting moves.
        Configure(custom, device, "grbl",
                  {{"ToolStateIsAutomatic", false}, {"GCodeBlocks", QJsonObject{{"alt_tool_on", "M3 P1"}}}});
        custom.motion.relativeMode = false;
        custom.motion.moveMode = 0;
        custom.motion.cutPower = 20;
        custom.motion.cutSpeed = 5;
        custom.useAlternateTool = true;
        QByteArray out;
        // Going from a rapid to a cutting move puts the tool block first, here the one for the
        // second laser. 20 % of 1000 is S200 and 5 mm/s is F300.
        custom.EmitCut(1, Point2(5, 5), out, false, 0, false);
        QCOMPARE(out, QByteArray("M3 P1\nG1 X5Y5S200F300\n"));
        out.clear();
        // The tool goes off before the rapid move, so the head does not travel with the laser
        // armed.
        custom.EmitCut(0, Point2(0, 0), out, false, 0, false);
        QCOMPARE(out, QByteArray("M5\nG0 X0Y0\n"));
        custom.useAlternateTool = false;
        out.clear();
        // Back on the first laser the tool line is M4 again. Y is already 0 from the rapid move,
        // and power and feed still hold, so X is the single word left.
        custom.EmitCut(1, Point2(5, 0), out, false, 0, false);
        QCOMPARE(out, QByteArray("M4\nG1 X5\n"));
    }

    void rasterWording()
    {
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        Configure(custom, device, "grbl");
        custom.motion.cutSpeed = 10;
        custom.motion.cutPower = 50;
        custom.motion.moveMode = 0;
        QByteArray out;
        // An empty raster block falls back to the cut move.
        custom.EmitRaster(true, Point2(5, 0), out, false, true);
        QCOMPARE(out, QByteArray("G1 X5S500F600\n"));
        out.clear();
        // From X 5 to X 7 the line holds the step of 2, while the tracked X is the end point, 7.
        // Storing the step instead would put the next move in the wrong place.
        custom.EmitRaster(false, Point2(7, 0), out, true, true);
        QCOMPARE(out, QByteArray("G0 X2\n"));
        QCOMPARE(custom.jobVars.Get(GCodeVar_X), 7.0f);

        // The user block has no feed placeholder, so the expected line has none either. The
        // bracketed letters come out together with the values that follow them: X5 and S500.
        Configure(custom, device, "grbl", {{"GCodeBlocks", QJsonObject{{"raster", "R [X]{x}[S]{power}"}}}});
        // The variables are reset because X and power would otherwise still hold the values from
        // the moves above, and unchanged words are left out.
        custom.jobVars.Reset();
        out.clear();
        custom.EmitRaster(true, Point2(5, 0), out, false, true);
        QCOMPARE(out, QByteArray("R X5S500\n"));
    }

    void zMovesInAbsoluteJobs()
    {
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        Configure(custom, device, "grbl");
        custom.motion.relativeMode = false;
        // X and Y are absolute while Z goes in steps, so the step has to sit between G91 and G90.
        // Without the closing G90 the next X and Y would be read as distances.
        custom.motion.relativeZ = true;
        // The start depth is given explicitly, so the move to -2 is a known step of -2.
        custom.jobVars.SetVar(GCodeVar_Z, 0);
        QByteArray out;
        custom.EmitZMove(-2, out);
        QCOMPARE(out, QByteArray("G91;Restore relative mode\nG0 Z-2\nG90;Restore absolute mode\n"));
        QCOMPARE(custom.jobVars.Get(GCodeVar_Z), -2.0f);
        out.clear();
        // The target is 0.004 away from the tracked -2, so nothing may be written, not even the
        // pair of mode lines.
        custom.EmitZMove(-2.004f, out); // below a hundredth: no move
        QVERIFY(out.isEmpty());
    }

    void pierceDwellsAndRearms()
    {
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        Configure(custom, device, "grbl", {{"DwellIsMilliseconds", false}});
        QByteArray out;
        // 50 % gives S500, and 250 ms become P0.25 because the dwell is set to seconds. After the
        // dwell the power goes to S0 and M4 arms the tool for cutting again.
        custom.EmitFire(50, 250, out);
        QCOMPARE(custom.jobVars.Get(GCodeVar_Dwell), 0.25f);
        QCOMPARE(out, QByteArray("M3\nG1 F100 S500\nG4 P0.25\nG1 S0\nG0\nM4\n"));
        // The next cut writes its power and feed again.
        custom.motion.cutPower = 50;
        custom.motion.cutSpeed = 10;
        out.clear();
        // Firing left the machine at F100 and S0, so the cut has to state S500 and F600 even
        // though the driver's own settings hold ordinary values. If the words were skipped as
        // unchanged, the cut would run slowly and without power.
        custom.EmitCut(1, Point2(1, 0), out, false, 0, false);
        QCOMPARE(out, QByteArray("G1 X1Y0S500F600\n"));

        Configure(custom, device, "grbl", {{"DwellIsMilliseconds", true}});
        out.clear();
        // With the dwell in milliseconds the same 250 is passed on without conversion.
        custom.EmitFire(50, 250, out);
        QCOMPARE(custom.jobVars.Get(GCodeVar_Dwell), 250.0f);
    }

    // The custom GRBL profile words a job as the fixed GRBL dialect does:
    // the same moves with the same feeds and powers, and the same vector
    // lines where both write them.
    void jobMatchesTheFixedDialect_data()
    {
        QTest::addColumn<int>("startFrom");
        QTest::newRow("absolute") << int(StartFrom_AbsoluteCoords);
        QTest::newRow("current position") << int(StartFrom_CurrentPosition);
    }

    // Both drivers get the same plan and options, and their texts are compared as interpreted
    // moves, so differences in wording that do not change the path are accepted.
    void jobMatchesTheFixedDialect()
    {
        QFETCH(int, startFrom);
        GCodePlan plan;
        CutSetting* cut = plan.Layer("Cut");
        plan.Sub(cut).speed = 20;
        plan.Sub(cut).maxPower = 35;
        plan.Path({Point2(10, 10), Point2(40, 10), Point2(40, 30), Point2(10, 30)}, true, cut);
        // Two passes and an end point with four decimals check that repeated passes and rounding
        // agree between the dialects.
        CutSetting* twice = plan.Layer("Twice");
        plan.Sub(twice).numPasses = 2;
        plan.Sub(twice).speed = 5;
        plan.Path({Point2(50, 5), Point2(70, 12.3456f)}, false, twice, 0.5f);
        CutSetting* fill = plan.Layer("Fill", CutType_Fill);
        plan.Sub(fill).speed = 100;
        // The two scan lines lie 0.1 mm apart and run in opposite directions, which covers a fill
        // that turns round at the end of a row.
        plan.Scan({{Point2(60, 40), Point2(70, 40)}, {Point2(70, 40.1f), Point2(60, 40.1f)}}, fill,
                  {1.0f, 0.25f});

        JobOptions options;
        options.startFrom = startFrom;
        options.originX = 5;
        options.originY = 2;
        Protocol_GRBL grbl;
        const QByteArray fixed = Generate(grbl, plan, options);
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        Configure(custom, device, "grbl");
        const QByteArray templated = Generate(custom, plan, options);

        const bool relative = startFrom == StartFrom_CurrentPosition;
        const QStringList expected = Motion(fixed, relative);
        // Two empty or nearly empty results would also compare equal. This makes sure there is a
        // real job to compare.
        QVERIFY(expected.size() > 10);
        QCOMPARE(Motion(templated, relative), expected);
        if (!relative)
        {
            // Vector layers come first: their lines are the same text.
            const QList<QByteArray> a = MotionLines(fixed);
            const QList<QByteArray> b = MotionLines(templated);
            // Just the first eight lines are compared as text. Later lines, such as those of the
            // fill, may be worded differently as long as the moves above agree.
            QCOMPARE(b.mid(0, 8), a.mid(0, 8));
        }
        QVERIFY(templated.endsWith("M2\n"));
        QVERIFY(templated.startsWith(";Kerfwerks 9.9\n;Custom GCode device profile, "));
    }

    void jobHeaderAndComments()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("C1");
        plan.Path({Point2(10, 5), Point2(60, 5), Point2(60, 25)}, false, layer);
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        // Two comment characters act as an opening and a closing mark, so comments are wrapped in
        // parentheses instead of running from a semicolon to the line end.
        Configure(custom, device, "grbl",
                  {{"CommentChars", "()"}, {"GCodeBlocks", QJsonObject{{"start_user", "M7"}}}});
        JobOptions options;
        options.startFrom = StartFrom_CurrentPosition;
        options.originX = 10;
        options.originY = 5;
        const QByteArray job = Generate(custom, plan, options);
        // The bounds are relative to the origin of 10, 5: the path spans X 10 to 60 and Y 5 to 25,
        // which gives X0 Y0 to X50 Y20. The user start block comes before the mode lines.
        QVERIFY2(job.startsWith("(Kerfwerks 9.9)\n"
                                "(Custom GCode device profile, current position)\n"
                                "(Bounds: X0 Y0 to X50 Y20)\n"
                                "\n(USER START SCRIPT)\nM7\n(USER START SCRIPT)\n"
                                "G00 G17 G40 G21(Restore metric mode)\nG54\n"
                                "G91(Restore relative mode)\n"
                                "M4\n"),
                 job.constData());
        // The path ends 50 and 20 mm away from the start, so the return is the negative of both.
        QVERIFY(job.contains("(return to starting pos)\nG0 X-50Y-20\n"));

        // Inch display: bounds and coordinates in inches.
        GetAppGlobals().units.SetUnits(2);
        Protocol_GCode_Custom quiet;
        // This call replaces the settings on the shared device, so the user start block and the
        // parentheses of the first job are gone.
        Configure(quiet, device, "grbl", {{"SuppressComments", true}});
        const QByteArray inches = Generate(quiet, plan, JobOptions());
        QVERIFY2(inches.startsWith("G00 G17 G40 G20\nG54\nG90\nM4\n"), inches.constData());
        // 10 mm is 0.3937 in and 5 mm is 0.19685 in, written with four decimals as 0.1969.
        QVERIFY(inches.contains("G0 X0.3937Y0.1969\n"));
        QVERIFY(!inches.contains(';'));
    }

    // The firmware switches the tool itself: the header arms the laser the
    // job's first layer uses, not the one the last job ended with.
    void headerToolFollowsTheFirstLayer()
    {
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        Configure(custom, device, "grbl", {{"GCodeBlocks", QJsonObject{{"alt_tool_on", "M3 P1"}}}});
        // The three jobs share one driver on purpose, so the tool state at the end of one job is
        // what the next one finds. The 40 characters returned cover the longest expected start,
        // which is 36 long.
        auto job = [&](bool firstOnSecond, bool lastOnSecond)
        {
            GCodePlan plan;
            CutSetting* a = plan.Layer("A");
            plan.Sub(a).enableLaser2 = firstOnSecond;
            plan.Path({Point2(1, 1), Point2(2, 1)}, false, a);
            CutSetting* b = plan.Layer("B");
            plan.Sub(b).enableLaser2 = lastOnSecond;
            plan.Path({Point2(3, 1), Point2(4, 1)}, false, b);
            const QByteArray text = Generate(custom, plan, JobOptions());
            return text.mid(text.indexOf("G54\n"), 40);
        };
        QVERIFY(job(false, true).startsWith("G54\nG90;Restore absolute mode\nM4\n"));
        // The job before this one ended on the second laser. If the header used that leftover
        // state, it would write M3 P1 here instead of M4.
        QVERIFY(job(false, false).startsWith("G54\nG90;Restore absolute mode\nM4\n"));
        QVERIFY(job(true, false).startsWith("G54\nG90;Restore absolute mode\nM3 P1\n"));
    }

    void passToolBlocksWhenNotAutomatic()
    {
        GCodePlan plan;
        CutSetting* layer = plan.Layer("L");
        plan.Sub(layer).numPasses = 2;
        plan.Sub(layer).maxPower = 100;
        plan.Path({Point2(1, 1), Point2(2, 1)}, false, layer);
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        Configure(custom, device, "marlin", {{"ToolStateIsAutomatic", false}, {"S_Scale", 255}});
        const QByteArray job = Generate(custom, plan, JobOptions());
        // The tool-on template contains the power, so it has to be filled in even at the first
        // pass, where it is S0. At the second pass 100 % of the 255 scale gives S255.
        QVERIFY2(job.contains(";Layer L Pass 1 of 2\nM106 S0 ;tool on\n"), job.constData());
        QVERIFY(job.contains(";Layer L Pass 2 of 2\nM106 S255 ;tool on\n"));
        QVERIFY(!job.contains("M106  ;")); // never a tool-on without its power
    }

    // These slots are declared here so that the meta-object compiler finds them; their bodies
    // follow after the class.
    void inchFillTracksWhatItWrites_data();
    void inchFillTracksWhatItWrites();
    void rotaryJobReturnsToItsStart_data();
    void rotaryJobReturnsToItsStart();
    void profileSScale_data();
    void profileSScale();
    void fractionalPowerKeepsItsDecimals();
    void relativeZStepsInInches_data();
    void relativeZStepsInInches();

    // The three lists run in parallel, one entry per row, and the checks by index below depend on
    // this order. A row inserted in the middle shifts those indexes as well.
    void settingsRows()
    {
        Protocol_GCode_Custom custom;
        QList<ProtocolSettingRow> rows;
        custom.GetCustomSettingsRows(rows);
        QStringList keys;
        QList<int> variants;
        QList<int> kinds;
        for (const ProtocolSettingRow& r : rows)
        {
            keys.append(QString::fromLatin1(r.key));
            variants.append(r.variant);
            kinds.append(r.kind);
        }
        QCOMPARE(keys, (QStringList{"DwellIsMilliseconds", "CommentChars", "SuppressComments", "VerboseOutput",
                                    "SaveFileExtension", "SaveSingleFile", "ToolStateIsAutomatic",
                                    "VariableLaserPower", "EnableQPulse", "ToolManagement", "OutputToolChange",
                                    "HasATC", "HasToolLengthProbe", "SpindleManualCtrl", "AccessoryGroup",
                                    "HasVacuum", "HasCoolant", "AbortAuxGroup", "AbortVacOff", "AbortCoolantOff",
                                    "SupportsG53", "AllowSettingsFetch"}));
        QCOMPARE(variants,
                 (QList<int>{255, 255, 255, 255, 255, 255, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 255}));
        // Kind 5 marks the three grouping rows, ToolManagement, AccessoryGroup and AbortAuxGroup.
        // Kind 2 marks the two text entries, and kind 1 is the dwell unit, which the page shows as
        // a combo box.
        QCOMPARE(kinds, (QList<int>{1, 2, 0, 0, 2, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0, 0, 5, 0, 0, 0, 0}));
        QCOMPARE(rows[0].title, QString("Dwell Units"));
        QCOMPARE(rows[11].parentKey, QByteArray("ToolManagement"));
        QCOMPARE(rows[18].parentKey, QByteArray("AbortAuxGroup"));
        // The abort rows depend on the accessory they switch off, in addition to sitting under
        // their group row.
        QCOMPARE(rows[18].dependencies, QStringList{"HasVacuum"});
        QCOMPARE(rows[19].dependencies, QStringList{"HasCoolant"});
        QCOMPARE(rows[20].title, QString("Supports G53 command"));
        QVERIFY(rows[1].tooltip.endsWith("Only the following are valid: ;()!@#%^&"));
        QVERIFY(rows[21].tooltip.startsWith("For GRBL machines this issues a $$ on connect"));
    }

    // The rows on a settings page as the page builds them: this program's
    // rows only, the text entries keeping what the rows allow.
    void settingsRowsOnAPage()
    {
        DeviceRecord device;
        Protocol_GCode_Custom custom;
        ProtocolSettings::ProtocolSettingsUI ui(&custom, &device);
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        // Variant 255 rows and variant 1 rows are built, and variant 2 rows are left out. A row
        // for which no widget is created is skipped.
        for (const ProtocolSettingRow& d : ui.Definitions())
            if (d.variant == 255 || d.variant == 1)
                if (QWidget* row = ui.CreateSettingRow(d, &page))
                    layout->addWidget(row);
        ui.UpdateEnabledRows();
        // The page is shown so that its entries can take the focus and the simulated keystrokes.
        page.show();
        QVERIFY(!ui.FindWidget("HasVacuum")); // the sibling product's rows
        QVERIFY(ui.FindWidget("SupportsG53"));

        // Typing key by key instead of setting the text sends the input through the entry's own
        // limits, and the return value is what was left after them.
        auto type = [&](const char* key, const QString& typed)
        {
            auto* edit = qobject_cast<QLineEdit*>(ui.FindWidget(key));
            if (!edit)
                return QStringLiteral("<no entry>");
            edit->clear();
            edit->setFocus();
            QTest::keyClicks(edit, typed);
            return edit->text();
        };
        QCOMPARE(type("CommentChars", ";"), QString(";"));
        QCOMPARE(type("CommentChars", "()"), QString("()"));
        // The x is refused while the valid characters after it still get in.
        QCOMPARE(type("CommentChars", "x#%"), QString("#%"));
        // The entry holds two characters, so the closing parenthesis is dropped.
        QCOMPARE(type("CommentChars", ";()"), QString(";("));
        QCOMPARE(type("SaveFileExtension", "g.code"), QString("gcode"));
        // The limit is eight characters. This is also the last value typed, so it is the one the
        // check after saving expects.
        QCOMPARE(type("SaveFileExtension", "abcdefgh9"), QString("abcdefgh"));

        auto* dwell = qobject_cast<QComboBox*>(ui.FindWidget("DwellIsMilliseconds"));
        QVERIFY(dwell);
        dwell->setCurrentIndex(dwell->findText("milliseconds"));
        ui.SaveSettings();
        // The flag starts as false, so reading true shows that the choice of milliseconds was
        // really saved.
        bool ms = false;
        QVERIFY(device.GetSettingBool(QLatin1StringView("DwellIsMilliseconds"), ms));
        QVERIFY(ms);
        QString extension;
        QVERIFY(device.GetSettingString(QLatin1StringView("SaveFileExtension"), extension));
        QCOMPARE(extension, QString("abcdefgh"));
    }

    void homingAndFocus()
    {
        // The link is declared before the driver that gets its address, so it is destroyed after
        // it.
        FakeConnection link;
        DeviceRecord device;
        WithRecordingThread<Protocol_GCode_Custom> custom;
        // The flavour is given a focus_z text with a speed placeholder; 5 mm/s must arrive as
        // F300.
        Configure(custom, device, "grbl", {{"GCodeBlocks", QJsonObject{{"focus_z", "G38.2 Z-10 F{speed}"}}}});
        custom.SetConnection(&link);
        QVERIFY(custom.Init());
        QVERIFY(!custom.HomeAxis(3, 10)); // no axis 3
        QVERIFY(!custom.HomeAxis(0, 10)); // the profile has no "home_x"
        QVERIFY(!custom.ZeroAxis(0));     // nor "zero_x"
        QVERIFY(custom.Home(5));
        QVERIFY(custom.FocusZ(5)); // user text of a block the flavour has
        QVERIFY(WaitForRequests(custom.Recorder(), 2));
        const QList<RecordingThread::Request> sent = custom.Recorder()->Requests();
        // The wait above accepts two or more requests. The exact size shows that the three refused
        // calls sent nothing.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].text, QByteArray("$H\n"));
        QCOMPARE(sent[1].text, QByteArray("G38.2 Z-10 F300\n"));
    }
};

void TestGCodeCustom::inchFillTracksWhatItWrites_data()
{
    QTest::addColumn<int>("startFrom");
    QTest::newRow("absolute") << int(StartFrom_AbsoluteCoords);
    QTest::newRow("current position") << int(StartFrom_CurrentPosition);
}

// Inch output writes 4 decimals of an inch: a step of 0.1 mm goes out as
// 0.0039 in, and the next step must start from there, not from 0.1 mm.
void TestGCodeCustom::inchFillTracksWhatItWrites()
{
    // Runs a dense fill in inches and replays it, to see whether rounding adds up over the rows.
    QFETCH(int, startFrom);
    GetAppGlobals().units.SetUnits(2);
    DeviceRecord device;
    Protocol_GCode_Custom custom;
    Configure(custom, device, "grbl");
    PlanJob job;
    CutSetting* fill = job.Layer(0, {CutType_Fill});
    CutSubLayer& sub = fill->SubLayers().first();
    sub.interval = 0.1f;
    sub.maxPower = 50.0f;
    sub.speed = 100.0f;
    job.Add(MakeSquare(0.123f, 0.456f, 50.0f, fill));
    job.Build(Point2(), &custom);
    QVERIFY(!job.builder.output.isEmpty());
    JobOptions options;
    options.startFrom = startFrom;
    QByteArray text;
    QVERIFY(custom.GenerateCuts(job.builder, options, text, false));
    QVERIFY(text.contains("G20"));

    GCodeLaserReplay laser(GCodeLaserReplay::LaserMode, 1000);
    laser.Read(text);
    // A height of 50 mm at an interval of 0.1 mm gives 500 rows, with one burn per row.
    QCOMPARE(laser.burns.size(), 500);
    // The start values lie far outside the job, so the first burn replaces all four limits.
    double low = 1e9, high = -1e9, left = 1e9, right = -1e9;
    for (const GCodeBurn& b : std::as_const(laser.burns))
    {
        low = std::min({low, b.y0, b.y1});
        high = std::max({high, b.y0, b.y1});
        left = std::min({left, b.x0, b.x1});
        right = std::max({right, b.x0, b.x1});
    }
    // Rows at 0.456 + 0.05 + k x 0.1: 0.506 to 50.406; an inch step of the
    // output is 0.00254 mm.
    QVERIFY2(std::fabs(low - 0.506) < 0.003 && std::fabs(high - 50.406) < 0.003,
             qPrintable(QStringLiteral("rows %1 to %2").arg(low, 0, 'f', 4).arg(high, 0, 'f', 4)));
    // The tolerance is tight enough to show drift: 0.0039 in is 0.09906 mm, so steps that ignored
    // the rounding would lose 0.00094 mm per row, about 0.47 mm over 499 steps.
    QVERIFY2(std::fabs(left - 0.123) < 0.003 && std::fabs(right - 50.123) < 0.003,
             qPrintable(QStringLiteral("columns %1 to %2").arg(left, 0, 'f', 4).arg(right, 0, 'f', 4)));
    // A job from the current position must bring the head back to where it began, which is 0, 0
    // for the replay.
    if (startFrom == StartFrom_CurrentPosition)
        QVERIFY2(std::fabs(laser.x) < 0.0005 && std::fabs(laser.y) < 0.0005,
                 qPrintable(QStringLiteral("ends at %1, %2").arg(laser.x).arg(laser.y)));
}

void TestGCodeCustom::rotaryJobReturnsToItsStart_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<int>("unitSystem");
    // Three dialects in two unit systems give six rows, so the rotary rule is checked for the
    // fixed drivers as well as for the templates.
    for (const char* d : {"GRBL", "custom grbl", "Marlin"})
        for (const int units : {0, 2})
            QTest::newRow(qPrintable(QStringLiteral("%1 units %2").arg(d).arg(units)))
                << QString::fromLatin1(d) << units;
}

// Rotary on A: the moves write the A word in degrees (no length unit); the
// return to the start must use the same rule, in inches as in millimetres.
void TestGCodeCustom::rotaryJobReturnsToItsStart()
{
    QFETCH(QString, dialect);
    QFETCH(int, unitSystem);
    GetAppGlobals().units.SetUnits(unitSystem);
    // Just the custom driver uses this record; the two fixed drivers run without a device. It is
    // declared before the driver so that it outlives it.
    DeviceRecord device;
    std::unique_ptr<Protocol> driver;
    if (dialect == QLatin1String("GRBL"))
        driver = std::make_unique<Protocol_GRBL>();
    else if (dialect == QLatin1String("Marlin"))
        driver = std::make_unique<Protocol_Marlin>();
    else
    {
        auto custom = std::make_unique<Protocol_GCode_Custom>();
        Configure(*custom, device, "grbl");
        driver = std::move(custom);
    }
    GCodePlan plan;
    CutSetting* cut = plan.Layer("Cut");
    plan.Sub(cut).speed = 20;
    plan.Sub(cut).maxPower = 50;
    plan.Path({Point2(5, 5), Point2(15, 5), Point2(15, 25), Point2(5, 25)}, true, cut);
    plan.Path({Point2(20, 12), Point2(30, 17.5f)}, false, cut);
    JobOptions options;
    options.startFrom = StartFrom_CurrentPosition;
    options.rotaryEnabled = true;
    // Axis 3 is A, and 360 steps per turn make the A word a plain angle in degrees.
    options.rotaryAxis = 3;
    options.rotaryDiameter = 40.0f;
    options.rotarySteps = 360.0f;
    const QByteArray text = Generate(*driver, plan, options);
    GCodeReader reader;
    reader.relative = true;
    reader.Read(text);
    QVERIFY2(reader.problems.isEmpty(), qPrintable(reader.problems.join('\n')));
    // The furthest point, y 25, is 25 mm around a 40 mm cylinder:
    // 25 x 360 / (40 pi) = 71.62 degrees.
    double furthest = 0.0;
    for (const GCodeMove& m : std::as_const(reader.moves))
        furthest = std::max(furthest, std::fabs(m.a));
    QVERIFY2(std::fabs(furthest - 25.0 * 360.0 / (40.0 * 3.14159265)) < 0.01,
             qPrintable(QString::number(furthest)));
    // In inches a wrongly scaled return is easy to see: from y 17.5 the angle is 50.13 degrees,
    // and dividing that by 25.4 would take back just 1.97 of them.
    QVERIFY2(std::fabs(reader.a) < 0.002 && std::fabs(reader.x) < 0.003 && std::fabs(reader.y) < 0.003,
             qPrintable(QStringLiteral("ends at X%1 Y%2 A%3\n").arg(reader.x).arg(reader.y).arg(reader.a) +
                        QString::fromLatin1(text.right(200))));
}

// Each expected word includes the character after the number, so S102 cannot match the start of a
// longer value such as S1020.
void TestGCodeCustom::profileSScale_data()
{
    QTest::addColumn<QByteArray>("flavor");
    QTest::addColumn<QVariant>("deviceScale");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QByteArray>("powerWord");
    // 40 %: the profile's full-power value unless the device sets its own.
    QTest::newRow("marlin") << QByteArray("marlin") << QVariant() << 255.0f << QByteArray("M106 S102 ");
    // The device's own scale replaces the one of the profile: 40 % becomes S400 instead of S102.
    QTest::newRow("marlin, device 1000")
        << QByteArray("marlin") << QVariant(1000) << 1000.0f << QByteArray("M106 S400 ");
    QTest::newRow("grbl m3") << QByteArray("grbl_m3") << QVariant() << 255.0f << QByteArray("S102F");
    QTest::newRow("grbl") << QByteArray("grbl") << QVariant() << 1000.0f << QByteArray("S400F");
    QTest::newRow("linuxcnc") << QByteArray("linuxcnc") << QVariant() << 1.0f << QByteArray("M67 E0 Q0.4\n");
    QTest::newRow("smoothie") << QByteArray("smoothie") << QVariant() << 1.0f << QByteArray("S0.4F");
}

void TestGCodeCustom::profileSScale()
{
    QFETCH(QByteArray, flavor);
    QFETCH(QVariant, deviceScale);
    QFETCH(float, scale);
    QFETCH(QByteArray, powerWord);
    DeviceRecord device;
    Protocol_GCode_Custom custom;
    QJsonObject extra;
    // An invalid variant means the key is left out altogether, which is how a device without its
    // own scale looks to the driver.
    if (deviceScale.isValid())
        extra.insert("S_Scale", deviceScale.toInt());
    Configure(custom, device, flavor.constData(), extra);
    // The scale is checked on its own first, so a wrong power word below can be told apart from a
    // wrong scale.
    QCOMPARE(custom.GetSScale(), scale);
    GCodePlan plan;
    CutSetting* cut = plan.Layer("Cut");
    plan.Sub(cut).speed = 20;
    plan.Sub(cut).maxPower = 40;
    plan.Path({Point2(5, 5), Point2(15, 5)}, false, cut);
    const QByteArray text = Generate(custom, plan, JobOptions());
    QVERIFY2(text.contains(powerWord), text.constData());
}

// A profile whose power word is 0 to 1 keeps a tenth of a percent.
void TestGCodeCustom::fractionalPowerKeepsItsDecimals()
{
    DeviceRecord device;
    Protocol_GCode_Custom custom;
    Configure(custom, device, "uccnc");
    GCodePlan plan;
    CutSetting* cut = plan.Layer("Cut");
    plan.Sub(cut).maxPower = 35.5f;
    plan.Path({Point2(5, 5), Point2(15, 5)}, false, cut);
    const QByteArray text = Generate(custom, plan, JobOptions());
    // 35.5 % on a scale of 1 is 0.355. With two decimals the half percent would be lost, and the F
    // behind the number shows that exactly three digits were written.
    QVERIFY2(text.contains("S0.355F"), text.constData());
}

void TestGCodeCustom::relativeZStepsInInches_data()
{
    QTest::addColumn<bool>("custom");
    QTest::newRow("GRBL") << false;
    QTest::newRow("custom grbl") << true;
}

// Thirty passes 0.25 mm deeper each, in inches: a step goes out as
// 0.0098 in (0.249 mm), and the Z back to the start must undo what was
// written, not what was meant.
void TestGCodeCustom::relativeZStepsInInches()
{
    QFETCH(bool, custom);
    GetAppGlobals().units.SetUnits(2);
    DeviceRecord device;
    // Z output is switched on and limited to relative moves, so the depth is reached as a sum of
    // steps and rounding errors could pile up.
    device.settings.insert("EnableZ", true);
    device.settings.insert("RelativeZOnly", true);
    std::unique_ptr<Protocol> driver;
    if (custom)
    {
        auto c = std::make_unique<Protocol_GCode_Custom>();
        // The extra settings passed here are the device's own object, so the assignment in
        // Configure copies it onto itself and the two Z keys stay.
        Configure(*c, device, "grbl", device.settings);
        driver = std::move(c);
    }
    else
    {
        driver = std::make_unique<Protocol_GRBL>();
        driver->SetDevice(&device);
        driver->LoadSettings();
    }
    GCodePlan plan;
    CutSetting* cut = plan.Layer("Deep");
    plan.Sub(cut).numPasses = 30;
    plan.Sub(cut).zPerPass = 0.25f;
    plan.Path({Point2(5, 5), Point2(15, 5), Point2(15, 10), Point2(5, 10)}, true, cut);
    JobOptions options;
    options.startFrom = StartFrom_AbsoluteCoords;
    const QByteArray text = Generate(*driver, plan, options);
    GCodeReader reader;
    // The reader starts in its default mode, since the job is absolute. It follows the switches to
    // relative mode around the Z steps by itself.
    reader.Read(text);
    double deepest = 0.0;
    for (const GCodeMove& m : std::as_const(reader.moves))
        deepest = std::min(deepest, m.z);
    // The first pass cuts at the start height, so thirty passes make 29 steps, or 7.25 mm down.
    // Ignoring the rounding would lose 0.00108 mm per step, about 0.031 mm in all and well beyond
    // the tolerance.
    QVERIFY2(std::fabs(deepest + 29 * 0.25) < 0.006, qPrintable(QString::number(deepest)));
    // The job must end at the height it began at, so the final Z move has to equal the sum of the
    // steps as written.
    QVERIFY2(std::fabs(reader.z) < 0.006, qPrintable(QString::number(reader.z)));
}

// The settings page test creates widgets, so it needs the application object that this macro sets
// up. The moc include after it is required because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_MAIN(TestGCodeCustom)
#include "tst_gcodecustom.moc"
