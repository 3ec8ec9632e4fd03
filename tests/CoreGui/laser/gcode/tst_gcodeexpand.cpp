/*
 * Checks how G-code templates become the bytes sent to a controller. A GCodeTemplateSet compiles
 * named blocks and holds the modes and number formats, while a GCodeVarTable holds the values and
 * remembers what was last written. Expanding a block reads both and also changes both, so the
 * order of the calls within a test matters: a second expansion usually writes less than the first.
 * Most tests go through the helpers Prepare and Expand and compare exact bytes, spaces and line
 * ends included. The display units are global and are reset before each test.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/gcode/GCodeFlavor.h"
#include "CoreGui/laser/gcode/GCodeTemplate.h"
#include "CoreGui/laser/gcode/GCodeTemplateSet.h"

#include <QtTest>

namespace
{
// A word in brackets belongs to the variable after it and goes out only when that value has to be
// written. The bare G1 is plain text and stays even if no word follows.
const QString kMoveCut("G1 [X]{x}[Y]{y}[Z]{z}[A]{rot}[S]{power}[F]{speed}");
// Here the variables have no bracketed word, so F100 and S are part of the line itself. The pairs
// of G1 and G0 lines let a test watch the motion mode change inside one block.
const QString kPierce("M3\nG1 F100 S{power}\nG4 P{dwell}\nG1 S0\nG0\nM5");

// A set with the given blocks compiled as defaults, comments as ";".
void Prepare(GCodeTemplateSet& set, const QMap<QString, QString>& blocks, qint32 flavor = GCodeFlavor_Grbl)
{
    // Comment style and flavor are in place before the blocks are compiled. The empty second map
    // means no block is overridden and each keeps its default text.
    set.SetCommentStyle(';', QChar(), false);
    set.flavorId = flavor;
    set.CompileBlocks(blocks, {});
}

// Returns a marker text for a refused block, because an accepted block may rightly write nothing
// and an empty result would not tell the two apart. The table is passed by reference, so what one
// call writes affects the next.
QByteArray Expand(GCodeTemplateSet& set, const QString& name, GCodeVarTable& vars, bool force = false)
{
    QByteArray out;
    if (!set.ExpandBlock(name, out, vars, force))
        return QByteArray("<refused>");
    return out;
}
} // namespace

class TestGCodeExpand : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every data row too, so the inch rows of variableText do not leak
    // into later tests. The cleanup after it does the same for the last one.
    void init() { GetAppGlobals().units.SetUnits(0); }
    void cleanupTestCase() { GetAppGlobals().units.SetUnits(0); }

    // Trailing zeros and a bare decimal point are dropped, so 10.500 is written as 10.5 and 10.000
    // as 10.
    void formatNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("omitZero");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 10.0 << 3 << false << "10";
        QTest::newRow("half") << 10.5 << 3 << false << "10.5";
        QTest::newRow("rounded") << 1.23456 << 3 << false << "1.235";
        // Rounding comes before the split into whole and fraction: 2.9996 at three decimals is
        // 3.000, which must give 3 and not 2 with a fraction of 1000.
        QTest::newRow("carry into the whole") << 2.9996 << 3 << false << "3";
        QTest::newRow("negative fraction") << -0.5 << 3 << false << "-0.5";
        // The sign survives the rounding, so -0.0001 is written as -0 and not as 0.
        QTest::newRow("negative rounding to zero") << -0.0001 << 3 << false << "-0";
        QTest::newRow("no decimals") << 2.6 << 0 << false << "3";
        QTest::newRow("leading zero dropped") << 0.5 << 3 << true << ".5";
        QTest::newRow("negative leading zero dropped") << -0.5 << 3 << true << "-.5";
        QTest::newRow("whole keeps its zero") << 0.0 << 3 << true << "0";
    }

    void formatNumber()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(bool, omitZero);
        QFETCH(QString, text);
        GCodeTemplateSet set;
        set.omitLeadingZero = omitZero;
        QCOMPARE(set.FormatNumber(value, decimals), text);
    }

    void roundForOutput()
    {
        GCodeTemplateSet set;
        // With false the value is rounded to lengthDecimals, three at first. With true it is
        // rounded to one decimal: -2.25 becomes -2.3.
        QCOMPARE(set.RoundForOutput(1.23456, false), 1.235f);
        QCOMPARE(set.RoundForOutput(-2.25, true), -2.3f); // half away from zero
        // With four decimals 0.00005 is half of the last place and goes up to 0.0001; with three
        // it would vanish. The first argument is thus tied to the length setting and not to a
        // fixed number of places.
        set.lengthDecimals = 4;
        QCOMPARE(set.RoundForOutput(0.00005, false), 0.0001f);
    }

    // Speeds go out per minute in the display's length unit, power as the
    // percentage, coordinates in the display unit.
    void variableText_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("id");
        QTest::addColumn<float>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("speed mm") << 0 << int(GCodeVar_Speed) << 10.0f << QByteArray("F600\n");
        // 10 mm/s is 600 mm a minute, and 600 / 25.4 = 23.622, written with two decimals. Unit
        // setting 4 gives the same text, so its metric speeds do not reach the G-code.
        QTest::newRow("speed inches") << 2 << int(GCodeVar_Speed) << 10.0f << QByteArray("F23.62\n");
        QTest::newRow("speed inches, metric speeds")
            << 4 << int(GCodeVar_Speed) << 10.0f << QByteArray("F23.62\n");
        QTest::newRow("power mm") << 0 << int(GCodeVar_Power) << 50.0f << QByteArray("S50\n");
        QTest::newRow("power inches") << 2 << int(GCodeVar_Power) << 50.0f << QByteArray("S50\n");
        QTest::newRow("x inches") << 2 << int(GCodeVar_X) << 25.4f << QByteArray("X1\n");
        QTest::newRow("rotary keeps degrees") << 2 << int(GCodeVar_Rotary) << 90.0f << QByteArray("A90\n");
        QTest::newRow("dwell unchanged") << 2 << int(GCodeVar_Dwell) << 0.25f << QByteArray("P0.25\n");
    }

    void variableText()
    {
        QFETCH(int, units);
        QFETCH(int, id);
        QFETCH(float, value);
        QFETCH(QByteArray, text);
        GetAppGlobals().units.SetUnits(units);
        GCodeTemplateSet set;
        // The block names five variables but the test sets one. The others have no value, so their
        // bracketed words drop out and the expected text is a single word.
        Prepare(set, {{"b", "[F]{speed}[S]{power}[X]{x}[A]{a}[P]{dwell}"}});
        GCodeVarTable vars;
        vars.SetVar(id, value);
        QCOMPARE(Expand(set, "b", vars), text);
    }

    // One bad block does not stop the rest from compiling. An override replaces the source of a
    // block that has a default, which stays readable as defaultText; an override without a
    // default, like "ghost", is left out altogether.
    void compileBlocksKeepsEachResult()
    {
        GCodeTemplateSet set;
        set.CompileBlocks({{"home", "$H"}, {"bad", "G1 [XY]"}, {"move_cut", kMoveCut}},
                          {{"home", "G28.2"}, {"ghost", "M0"}});
        QVERIFY(!set.allCompiled);
        QCOMPARE(set.compileErrors.keys(), QStringList{"bad"});
        QVERIFY(!set.compiled.contains("ghost"));
        GCodeTemplate home;
        QVERIFY(set.GetBlock("home", home));
        QCOMPARE(home.source, QString("G28.2"));
        QCOMPARE(home.defaultText, QString("$H"));
        GCodeTemplate missing;
        // Marks the object so that the check below can show that a failed lookup leaves the
        // caller's template as it was.
        missing.source = "untouched";
        QVERIFY(!set.GetBlock("ghost", missing));
        QCOMPARE(missing.source, QString("untouched"));

        // A failed block writes nothing; a name never compiled is refused.
        GCodeVarTable vars;
        QByteArray out;
        // Both refusals share one output, which must still be empty afterwards: a caller can go on
        // appending to its job text after a refused block.
        QVERIFY(!set.ExpandBlock("bad", out, vars, false));
        QVERIFY(!set.ExpandBlock("ghost", out, vars, false));
        QVERIFY(out.isEmpty());
    }

    // Each variable keeps a stored value and, beside it, an override. Setting the override to 7
    // leaves the stored 5 alone, and Get returns the one asked for by its last argument.
    void variableTable()
    {
        GCodeVarTable vars;
        QCOMPARE(vars.Get(GCodeVar_X), 0.0f);
        QVERIFY(vars.IsRelativeOrUnknown());
        QVERIFY(!vars.IsNear(GCodeVar_X, 0.0)); // no value is near nothing
        vars.SetVar(GCodeVar_X, 5.0f);
        vars.SetVar(GCodeVar_X, 7.0f, true);
        QCOMPARE(vars.Get(GCodeVar_X), 5.0f);
        QCOMPARE(vars.Get(GCodeVar_X, true), 7.0f);
        // IsNear looks at the stored 5, not at the override of 7. A difference of 0.002 still
        // counts as near and 0.0026 no longer does.
        QVERIFY(vars.IsNear(GCodeVar_X, 5.002));
        QVERIFY(!vars.IsNear(GCodeVar_X, 5.0026));
        // A distance mode of 1 means absolute. Before this the table has no mode, which is treated
        // like relative.
        vars.SetVar(GCodeVar_DistanceMode, 1.0f);
        QVERIFY(!vars.IsRelativeOrUnknown());
        // Disarms Y and switches verbose off to see what Reset touches: values, overrides and the
        // memory of written values go and verbose returns to true, but Y stays disarmed.
        vars.SuppressOnce(GCodeVar_Y);
        vars.verbose = false;
        vars.Reset();
        QCOMPARE(vars.Get(GCodeVar_X, true), 0.0f);
        QVERIFY(!vars.varSlots[GCodeVar_X].hasLast);
        QVERIFY(vars.verbose);
        QVERIFY(!vars.varSlots[GCodeVar_Y].armed); // the reset leaves armed flags
    }

    void moveCutWritesOnlyChanges()
    {
        GCodeTemplateSet set;
        Prepare(set, {{"move_cut", kMoveCut}});
        GCodeVarTable vars;
        vars.SetVar(GCodeVar_X, 10);
        vars.SetVar(GCodeVar_Y, 20);
        vars.SetPower(50);
        vars.SetSpeed(10);
        // Z and the rotary axis have no value and are left out. Speed 10 is written per minute as
        // F600. The call records all four written values, which is why the next one has only the
        // changed X to write.
        QCOMPARE(Expand(set, "move_cut", vars), QByteArray("G1 X10Y20S50F600\n"));
        vars.SetVar(GCodeVar_X, 11);
        QCOMPARE(Expand(set, "move_cut", vars), QByteArray("G1 X11\n"));
        // An override goes out although it equals what was written, once.
        vars.SetVar(GCodeVar_Y, 20, true);
        QCOMPARE(Expand(set, "move_cut", vars), QByteArray("G1 Y20\n"));
        QVERIFY(!vars.varSlots[GCodeVar_Y].hasOverride);
        // Nothing has changed, yet the line remains with its G1 and the space after it. Only a
        // wildcard variable removes a whole line.
        QCOMPARE(Expand(set, "move_cut", vars), QByteArray("G1 \n"));
        // Forced, every word goes out; one without a value as 0.
        QCOMPARE(Expand(set, "move_cut", vars, true), QByteArray("G1 X11Y20Z0A0S50F600\n"));
    }

    void suppressedAndIgnoredWords()
    {
        GCodeTemplateSet set;
        Prepare(set, {{"move_cut", kMoveCut}});
        GCodeVarTable vars;
        vars.SetVar(GCodeVar_X, 3);
        vars.SetVar(GCodeVar_Y, 4);
        // Holds X back for one expansion. That expansion does not record X as written, so the next
        // one still has X3 to send.
        vars.SuppressOnce(GCodeVar_X);
        QCOMPARE(Expand(set, "move_cut", vars), QByteArray("G1 Y4\n"));
        QCOMPARE(Expand(set, "move_cut", vars), QByteArray("G1 X3\n")); // armed again

        // Relative steps: stored positions count for nothing, steps do.
        set.relativePositions = true;
        // With relative positions a new stored X of 9 must not go out, since the controller would
        // take it as a step of 9. Only the override, here Y 0.5, counts as a step.
        vars.SetVar(GCodeVar_X, 9);
        vars.SetVar(GCodeVar_Y, 0.5f, true);
        QCOMPARE(Expand(set, "move_cut", vars), QByteArray("G1 Y0.5\n"));
    }

    // The star ties the whole line to its variable: once power 40 has been written, the M67 line
    // goes out again only if power changes or the expansion is forced.
    void wildcardLineDisappears()
    {
        GCodeTemplateSet set;
        Prepare(set, {{"tool", "M67 E0 Q{*power}\nG1 [X]{x}"}});
        GCodeVarTable vars;
        vars.SetPower(40);
        vars.SetVar(GCodeVar_X, 1);
        QCOMPARE(Expand(set, "tool", vars), QByteArray("M67 E0 Q40\nG1 X1\n"));
        vars.SetVar(GCodeVar_X, 2);
        QCOMPARE(Expand(set, "tool", vars), QByteArray("G1 X2\n"));
        QCOMPARE(Expand(set, "tool", vars, true), QByteArray("M67 E0 Q40\nG1 X2\n"));
    }

    void modalWordsDropWhenNotVerbose()
    {
        GCodeTemplateSet set;
        Prepare(set, {{"pierce", kPierce}});
        GCodeVarTable vars;
        // G1 is dropped only when verbose is off and the motion mode is known to be cutting
        // already. The test therefore sets all three: verbose, the mode and motionKnown.
        vars.verbose = false;
        vars.SetMotionCut();
        vars.motionKnown = true;
        vars.SetPower(50);
        vars.SetDwell(2);
        QCOMPARE(Expand(set, "pierce", vars), QByteArray("M3\nF100 S50\nG4 P2\nS0\nG0\nM5\n"));
        // The plain G0 near the end of the block is tracked as well and leaves the table in rapid
        // mode. That is why the second half has to call SetMotionCut again.
        QCOMPARE(vars.Get(GCodeVar_MotionMode), 0.0f);
        // Verbose (the default) keeps every G1.
        vars.verbose = true;
        vars.SetMotionCut();
        QCOMPARE(Expand(set, "pierce", vars), QByteArray("M3\nG1 F100 S50\nG4 P2\nG1 S0\nG0\nM5\n"));
    }

    // GRBL acts on "!" as soon as the byte arrives and not as part of a line, so neither GRBL
    // flavor gets a line end. For Marlin it is an ordinary line and needs one.
    void realTimeCommandsStayUnended_data()
    {
        QTest::addColumn<int>("flavor");
        QTest::addColumn<QByteArray>("pause");
        QTest::newRow("GRBL") << int(GCodeFlavor_Grbl) << QByteArray("!");
        QTest::newRow("GRBL M3") << int(GCodeFlavor_GrblM3) << QByteArray("!");
        QTest::newRow("Marlin") << int(GCodeFlavor_Marlin) << QByteArray("!\n");
    }

    void realTimeCommandsStayUnended()
    {
        QFETCH(int, flavor);
        QFETCH(QByteArray, pause);
        GCodeTemplateSet set;
        Prepare(set, {{"pause", "!"}}, flavor);
        GCodeVarTable vars;
        QCOMPARE(Expand(set, "pause", vars), pause);
    }

    // The modes for distance and units are whole lines, while G0 and G1 end in a space so that the
    // move can follow on the same line. Changing to inches also raises the length decimals from 3
    // to 4.
    void restoreModes_data()
    {
        QTest::addColumn<int>("flavor");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("lengthDecimals");
        QTest::newRow("absolute") << int(GCodeFlavor_Grbl) << 1 << QByteArray("G90;Restore absolute mode\n")
                                  << 3;
        QTest::newRow("relative") << int(GCodeFlavor_Grbl) << 2 << QByteArray("G91;Restore relative mode\n")
                                  << 3;
        QTest::newRow("metric") << int(GCodeFlavor_Grbl) << 3 << QByteArray("G21;Restore metric mode\n") << 3;
        QTest::newRow("imperial") << int(GCodeFlavor_Grbl) << 4 << QByteArray("G20;Restore imperial mode\n")
                                  << 4;
        // For this flavor the unit mode writes nothing and leaves the decimals at 3, yet the call
        // still succeeds.
        QTest::newRow("UCCNC takes no units") << int(GCodeFlavor_Uccnc) << 4 << QByteArray() << 3;
        QTest::newRow("rapid") << int(GCodeFlavor_Grbl) << 5 << QByteArray("G0 ") << 3;
        QTest::newRow("cut") << int(GCodeFlavor_Grbl) << 6 << QByteArray("G1 ") << 3;
    }

    void restoreModes()
    {
        QFETCH(int, flavor);
        QFETCH(int, mode);
        QFETCH(QByteArray, text);
        QFETCH(int, lengthDecimals);
        GCodeTemplateSet set;
        Prepare(set, {}, flavor);
        GCodeVarTable vars;
        QByteArray out;
        QVERIFY(set.RestoreMode(mode, out, vars));
        QCOMPARE(out, text);
        QCOMPARE(set.lengthDecimals, lengthDecimals);
    }

    // Modes run from 1 to 6; the numbers on either side are refused and write nothing.
    void restoreModeRecords()
    {
        GCodeTemplateSet set;
        GCodeVarTable vars;
        QByteArray out;
        QVERIFY(!set.RestoreMode(0, out, vars));
        QVERIFY(!set.RestoreMode(7, out, vars));
        QVERIFY(out.isEmpty());
        QVERIFY(set.RestoreMode(2, out, vars));
        QVERIFY(!set.curAbsolute && !set.wantAbsolute);
        QVERIFY(vars.IsRelativeOrUnknown());
        // IsRelativeOrUnknown is also true for an empty table, so this check is what proves that
        // relative mode was recorded.
        QVERIFY(vars.varSlots[GCodeVar_DistanceMode].hasValue);
        QVERIFY(set.RestoreMode(6, out, vars));
        QCOMPARE(vars.Get(GCodeVar_MotionMode), 1.0f);
        // Hiding comments takes the text off the G90 line but keeps its line end, without which
        // the next command would join it.
        set.suppressComments = true;
        out.clear();
        set.RestoreMode(1, out, vars);
        QCOMPARE(out, QByteArray("G90\n"));
    }

    // A mode word inside a block changes the current mode but not the wanted one. The difference
    // is settled at the start of the next block: after the G91 in "rel", the following move is
    // preceded by G90, or its X2 would be taken as a step.
    void blocksStartInTheWantedMode()
    {
        GCodeTemplateSet set;
        Prepare(set, {{"rel", "G91 G0 X{x}"}, {"move_rapid", "G0 [X]{x}[Y]{y}"}});
        GCodeVarTable vars;
        vars.SetVar(GCodeVar_X, 1);
        QCOMPARE(Expand(set, "rel", vars), QByteArray("G91 G0 X1\n"));
        QVERIFY(!set.curAbsolute);
        QVERIFY(set.wantAbsolute);
        vars.SetVar(GCodeVar_X, 2);
        QCOMPARE(Expand(set, "move_rapid", vars), QByteArray("G90;Restore absolute mode\nG0 X2\n"));
        QVERIFY(set.curAbsolute);

        // The unit mode comes first, then the distance mode; a block with no
        // entries still writes them.
        set.CompileBlocks({{"empty", QString()}, {"inch rel", "G20 G91"}}, {});
        QByteArray metric;
        // Called for its record only: it makes metric the wanted unit, and the text goes to a
        // separate array. Without it, the G21 expected after the inch block would have no wanted
        // unit to go back to.
        set.RestoreMode(3, metric, vars); // wanted: metric
        QCOMPARE(Expand(set, "inch rel", vars), QByteArray("G20 G91\n"));
        QCOMPARE(Expand(set, "empty", vars),
                 QByteArray("G21;Restore metric mode\nG90;Restore absolute mode\n"));
    }

    void rasterFallsBackToMoveCut()
    {
        GCodeTemplateSet set;
        Prepare(set, {{"raster", QString()}, {"move_cut", kMoveCut}, {"op_start", QString()}});
        GCodeVarTable vars;
        vars.SetVar(GCodeVar_X, 1.5f, true);
        QCOMPARE(Expand(set, "raster", vars), QByteArray("G1 X1.5\n"));
        QCOMPARE(Expand(set, "op_start", vars), QByteArray()); // empty, and no fallback
    }

    void modeMarkers()
    {
        GCodeTemplateSet set;
        qint32 line = 0;
        QString error;
        GCodeTemplate block;
        // The block is put together by hand from parsed lines and not compiled by the set, so its
        // ok flag is set here and it goes to Expand directly, not by name.
        block.ok = true;
        block.entries = {ParseGCodeTemplate(set, "|REL| ", 0, line, error),
                         ParseGCodeTemplate(set, "|ABS| ", 0, line, error),
                         ParseGCodeTemplate(set, "|RESTORE|", 0, line, error)};
        QVERIFY(error.isEmpty());
        GCodeVarTable vars;
        QByteArray out;
        // Unknown distance mode: REL writes nothing, ABS writes G90,
        // RESTORE takes it as relative.
        QVERIFY(set.Expand(block, out, vars, false));
        QCOMPARE(out, QByteArray("G90 G91\n"));
        vars.SetVar(GCodeVar_DistanceMode, 1.0f);
        out.clear();
        set.Expand(block, out, vars, false);
        // From absolute mode REL writes G91, and a single G90 is enough for the other two markers.
        // Forced, below, all three write, and RESTORE gives G90 because absolute is the mode the
        // table holds.
        QCOMPARE(out, QByteArray("G91 G90\n"));
        out.clear();
        set.Expand(block, out, vars, true);
        QCOMPARE(out, QByteArray("G91 G90 G90\n"));
    }

    void comments()
    {
        GCodeTemplateSet set;
        set.SetCommentStyle('(', ')', false);
        QCOMPARE(set.MakeComment("Bounds"), QByteArray("(Bounds)\n"));
        // The byte form passes its text through unchanged: the single byte e9 comes out as it went
        // in and is not turned into two bytes of UTF-8.
        QCOMPARE(set.MakeCommentBytes("b\xe9"), QByteArray("(b\xe9)\n"));
        set.SetCommentStyle(';', QChar(), true);
        QVERIFY(set.MakeComment("hidden").isEmpty());
        // Hidden comments also disappear from the blocks themselves: ";off" goes, while the space
        // before it and the line end stay.
        set.CompileBlocks({{"b", "M5 ;off"}}, {});
        GCodeVarTable vars;
        QCOMPARE(Expand(set, "b", vars), QByteArray("M5 \n"));
        // Without an opening character a comment would go out as commands.
        set.SetCommentStyle(QChar(), QChar(), false);
        QVERIFY(set.MakeComment("text").isEmpty());
    }
};

// Nothing here needs a window, so the tests run on a core application without a display.
QTEST_GUILESS_MAIN(TestGCodeExpand)
#include "tst_gcodeexpand.moc"
