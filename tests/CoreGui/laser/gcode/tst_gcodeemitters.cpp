/*
 * Compares the exact bytes that each G-code dialect driver appends for cuts, travels, raster
 * lines, power clusters, firing, Z moves, headers and the return to start. A test takes a driver
 * whose job has begun, sets fields in its motion state, calls emitters on a byte array and
 * compares the text. The drivers leave out words that repeat what they last wrote, so the expected
 * text depends on the order of the calls before it. The display units are global state shared by
 * the tests. The last test reads the text back and checks the positions instead of the bytes.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/gcode/Protocol_CanCam.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/gcode/Protocol_Marlin.h"
#include "CoreGui/laser/gcode/Protocol_Smoothie.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/GCodeReader.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// A driver of a dialect with its job begun: the header written for the
// start-from mode and the body's output state reset.
std::unique_ptr<Protocol_GCode> Begin(const QString& dialect, qint32 startFrom = 2)
{
    // Any name without a branch below leaves d null, and the header call dereferences it, so a new
    // dialect needs its own branch before a row can name it.
    std::unique_ptr<Protocol_GCode> d;
    if (dialect == "GRBL")
        d = std::make_unique<Protocol_GRBL>();
    else if (dialect == "GRBL-LPC")
        d = std::make_unique<Protocol_GRBL_LPC>();
    else if (dialect == "GRBL-M3")
        d = std::make_unique<Protocol_GRBL_M3>();
    else if (dialect == "Marlin")
        d = std::make_unique<Protocol_Marlin>();
    else if (dialect == "LinuxCNC")
        d = std::make_unique<Protocol_LinuxCNC>();
    else if (dialect == "SnapMaker")
        d = std::make_unique<Protocol_SnapMaker>();
    else if (dialect == "Smoothie")
        d = std::make_unique<Protocol_Smoothie>();
    else if (dialect == "CanCam")
        d = std::make_unique<Protocol_CanCam>();
    // The header text is dropped, so the tests compare body output alone. The call still matters
    // for the state it leaves: start-from mode 0, for example, turns on relativeMode.
    QByteArray header;
    d->WriteJobHeader(startFrom, header);
    d->BeginJobBody();
    return d;
}

// Half the last written digit, and the noise of reading decimals back.
constexpr double kReach = 0.0005 + 1e-9;

// The emitter takes power and speed from the motion state, not from arguments, so both are set
// before the call. Power is a percentage and speed is in mm/s: 50 and 50 give S500 and F3000 on
// GRBL. The leading 1 selects G1 (0 selects G0), and the final false leaves the output unforced,
// so repeated words are dropped.
void Cut(Protocol_GCode& d, float x, float y, float power, float speed, QByteArray& out)
{
    d.motion.cutPower = power;
    d.motion.cutSpeed = speed;
    d.EmitCut(1, Point2(x, y), out, false, 0.0f, false);
}
} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestGCodeEmitters : public QObject
{
    Q_OBJECT

private slots:
    // Units live in a global, so a test that switches to inches would change the numbers of the
    // tests after it. Qt calls init before and cleanup after every test row, also when the row
    // fails.
    void init() { GetAppGlobals().units.SetUnits(0); }
    void cleanup() { GetAppGlobals().units.SetUnits(0); }

    // Every row makes the same cut to 10.5, 20 at 50 percent and 50 mm/s, so the feed is 50 * 60 =
    // 3000 throughout. What differs is the power scale: 50 percent is 500 of 1000 for GRBL, 127.5
    // of 255 for Marlin, 0.5 of 1 for Smoothie, and just M03 for CanCam. Some dialects put power
    // in a line of its own before the move.
    void firstCutByDialect_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<bool>("inlinePower");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("GRBL") << "GRBL" << false << QByteArray("G1 X10.5Y20S500F3000\n");
        QTest::newRow("GRBL-M3 switches") << "GRBL-M3" << false << QByteArray("M3\nG1 X10.5Y20S127.5F3000\n");
        QTest::newRow("Marlin") << "Marlin" << false << QByteArray("M106 S127.5\nG1 X10.5 Y20F3000\n");
        QTest::newRow("Marlin inline") << "Marlin" << true << QByteArray("G1 X10.5 Y20F3000 I S127.5\n");
        QTest::newRow("LinuxCNC") << "LinuxCNC" << false << QByteArray("M67 E0 Q0.5\nG1 X10.5 Y20F3000\n");
        QTest::newRow("SnapMaker") << "SnapMaker" << false
                                   << QByteArray("M03 P50 S127.5\nG1 X10.5 Y20F3000\n");
        QTest::newRow("CanCam") << "CanCam" << false << QByteArray("M03\nG1X10.5Y20F3000\n");
        QTest::newRow("Smoothie") << "Smoothie" << false << QByteArray("G1 X10.5Y20S0.5F3000\n");
    }

    void firstCutByDialect()
    {
        QFETCH(QString, dialect);
        QFETCH(bool, inlinePower);
        QFETCH(QByteArray, expected);
        const auto d = Begin(dialect);
        // The cast gives null for a driver that is not a Protocol_Marlin, and the flag is then
        // skipped.
        if (auto* marlin = dynamic_cast<Protocol_Marlin*>(d.get()))
            marlin->inlinePower = inlinePower;
        QByteArray out;
        Cut(*d, 10.5f, 20.0f, 50.0f, 50.0f, out);
        QCOMPARE(out, expected);
    }

    // Five lines of input shrink to what changed. The first cut has no Y because the job starts at
    // 0, the second writes nothing, and the third writes Y5 without S or F. The fourth changes
    // power to 60 and speed to 20, giving S600F1200. The travel carries no S or F, and the final
    // 0.001 step is too small to write.
    void unchangedWordsAreLeftOut()
    {
        const auto d = Begin("GRBL");
        QByteArray out;
        Cut(*d, 10.0f, 0.0f, 50.0f, 50.0f, out);
        Cut(*d, 10.0f, 0.0f, 50.0f, 50.0f, out);
        Cut(*d, 10.0f, 5.0f, 50.0f, 50.0f, out);
        Cut(*d, 10.0f, 5.0f, 60.0f, 20.0f, out); // same place, new power: the S word alone
        d->EmitCut(0, Point2(0.0f, 0.0f), out, false, 0.0f, false);
        d->EmitCut(0, Point2(0.001f, 0.0f), out, false, 0.0f, false);
        QCOMPARE(out, QByteArray("G1 X10S500F3000\nG1 Y5\nG1 S600F1200\nG0 X0Y0\n"));
        // Forced: every word.
        out.clear();
        // Forcing brings back the axis words even with no movement, but a G0 still gets no power
        // or feed.
        d->EmitCut(0, Point2(0.0f, 0.0f), out, false, 0.0f, true);
        QCOMPARE(out, QByteArray("G0 X0Y0\n"));
        out.clear();
        // Only the mode changes here, from G0 to G1. The travel did not disturb the tracked power
        // and feed, so 60 and 20 count as unchanged and the line is a bare "G1 " with its trailing
        // space.
        Cut(*d, 0.0f, 0.0f, 60.0f, 20.0f, out);
        d->EmitCut(1, Point2(0.0f, 0.0f), out, false, 0.0f, true);
        QCOMPARE(out, QByteArray("G1 \nG1 X0Y0S600F1200\n"));
    }

    // In relative mode an axis step that is too small is left out, and its distance must not be
    // lost.
    void relativeStepsBelowTolerance()
    {
        const auto d = Begin("GRBL", 0);
        QVERIFY(d->motion.relativeMode);
        QByteArray out;
        Cut(*d, 0.001f, 10.0f, 50.0f, 50.0f, out);
        QCOMPARE(out, QByteArray("G1 Y10S500F3000\n"));
        // X stays at 0 and not 0.001, because nothing was written for it. The next step is
        // measured from what the controller was told, so small remainders add up until they are
        // large enough to write.
        QCOMPARE(d->motion.lastPos[0], 0.0);
        QCOMPARE(d->motion.lastPos[1], 10.0);
        out.clear();
        Cut(*d, 0.002f, 10.001f, 50.0f, 50.0f, out); // nothing moved enough
        QVERIFY(out.isEmpty());
    }

    // This dialect drops the G word while the mode stays the same, so the second cut is just Y.25,
    // and it drops the zero before the decimal point, also after a minus sign. The travel writes
    // G0 because the mode changes.
    void modalMovesAndLeadingZero()
    {
        const auto d = Begin("GRBL-LPC");
        QByteArray out;
        Cut(*d, 0.5f, 0.0f, 50.0f, 50.0f, out);
        Cut(*d, 0.5f, 0.25f, 50.0f, 50.0f, out);
        d->EmitCut(0, Point2(-0.75f, 0.25f), out, false, 0.0f, false);
        QCOMPARE(out, QByteArray("G1 X.5S500F3000\nY.25\nG0 X-.75\n"));
    }

    // Swapping exchanges the axis letters but keeps the order of the values: the job's X of 10 is
    // still written first, now as Y10. Negation applies to both axes and combines with the swap.
    void axisOptions_data()
    {
        QTest::addColumn<int>("swap");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << 0 << false << QByteArray("G1 X10Y20S500F3000\n");
        QTest::newRow("negative") << 0 << true << QByteArray("G1 X-10Y-20S500F3000\n");
        QTest::newRow("swapped") << 1 << false << QByteArray("G1 Y10X20S500F3000\n");
        QTest::newRow("both") << 1 << true << QByteArray("G1 Y-10X-20S500F3000\n");
    }

    void axisOptions()
    {
        QFETCH(int, swap);
        QFETCH(bool, negative);
        QFETCH(QByteArray, expected);
        const auto d = Begin("GRBL");
        d->SetOutputAxes(swap, negative);
        QByteArray out;
        Cut(*d, 10.0f, 20.0f, 50.0f, 50.0f, out);
        QCOMPARE(out, expected);
        // The tracked position stays in the job's own frame.
        QCOMPARE(d->motion.lastPos[0], 10.0);
        QCOMPARE(d->motion.lastPos[1], 20.0);
    }

    void inchUnits()
    {
        // The units must be set before Begin, since coordDecimals already has its inch value of 4
        // when Begin returns.
        GetAppGlobals().units.SetUnits(2);
        const auto d = Begin("GRBL");
        QCOMPARE(d->motion.coordDecimals, 4);
        QByteArray out;
        Cut(*d, 10.0f, 0.0f, 50.0f, 10.0f, out);
        // 10 mm / 25.4 prints as 0.3937 inch, and 10 mm/s becomes 10 * 60 / 25.4 = 23.622 inches
        // per minute.
        QCOMPARE(out, QByteArray("G1 X0.3937S500F23.622\n"));
        // The tracked position is the printed value turned back into mm, 9.99998, not the 10 that
        // was asked for. The limit of 1e-5 is tight enough to tell the two apart.
        QVERIFY(std::fabs(d->motion.lastPos[0] - 0.3937 * 25.4) < 1e-5);
    }

    // With the rotary on, the job's Y is written as degrees on the chosen axis letter.
    void rotaryAxisA()
    {
        const auto d = Begin("GRBL");
        d->motion.rotaryOn = true;
        d->motion.rotaryAxis = 'A';
        d->motion.rotaryCircumference = 50.0f * 3.1415927f;
        // Degrees per mm of surface: the circumference is about 157.08 mm, so the scale is about
        // 2.2918, and it applies to distance and feed alike.
        d->motion.rotaryScale = 360.0f / d->motion.rotaryCircumference;
        QByteArray out;
        Cut(*d, 0.0f, 10.0f, 50.0f, 10.0f, out);
        // 10 mm around the object at 10 mm/s: 22.918 degrees in one second.
        QCOMPARE(out, QByteArray("G1 A22.918S500F1375.1\n"));
        // Tracking stays in mm. The printed 22.918 degrees is worth about 9.99986 mm, so the check
        // leaves room for that rounding.
        QVERIFY(std::fabs(d->motion.lastPos[1] - 10.0) < 2e-4);
    }

    // Raster moves are written as lengths, not positions: going from 5 to 8 prints X3. The burn is
    // at 40 percent, which is S400 or S102 by scale, while CanCam switches M03 and M05. The feed
    // of 6000 is not repeated for the second segment.
    void rasterSegments_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("GRBL") << "GRBL" << QByteArray("G0 X0Y0\nG1 X5F6000S400\nG1 X3S0\n");
        QTest::newRow("Marlin") << "Marlin"
                                << QByteArray(
                                       "M106 S0 \nG0 X0 Y0\nM106 S102\nG1 X5 F6000\nM106 S0 \nG1 X3\n");
        QTest::newRow("CanCam") << "CanCam" << QByteArray("M05\nG0X0Y0\nM03\nG1X5F6000\nM05\nG1X3\n");
    }

    void rasterSegments()
    {
        QFETCH(QString, dialect);
        QFETCH(QByteArray, expected);
        const auto d = Begin(dialect);
        QByteArray out;
        // A forced travel puts the driver at a known start, so the lengths that follow are
        // measured from 0.
        d->EmitCut(0, Point2(0.0f, 0.0f), out, false, 0.0f, true);
        d->motion.cutSpeed = 100.0f;
        d->motion.cutPower = 40.0f;
        d->EmitRaster(true, Point2(5.0f, 0.0f), out, false);
        d->motion.cutPower = 0.0f;
        d->EmitRaster(false, Point2(8.0f, 0.0f), out, false);
        QCOMPARE(out, expected);
    }

    // Blank segments run at the skip speed of 400 mm/s, written as F24000, and the next burn must
    // restore F6000.
    void skipWhite()
    {
        const auto d = Begin("GRBL");
        d->skipWhite = true;
        d->skipWhiteSpeed = 400.0f;
        d->motion.cutSpeed = 100.0f;
        QByteArray out;
        d->EmitCut(0, Point2(0.0f, 0.0f), out, false, 0.0f, true);
        // x is the absolute end of the segment, so the printed number is the distance from the
        // previous end.
        auto segment = [&](bool burn, float x, bool rapid)
        {
            d->motion.cutPower = burn ? 40.0f : 0.0f;
            d->EmitRaster(burn, Point2(x, 0.0f), out, rapid);
        };
        segment(true, 5.0f, false);
        segment(false, 10.0f, false);
        segment(true, 15.0f, false);
        // The rapid flag turns the blank segment into a plain G0 without S or F. Tracked power and
        // feed therefore stay at the burn's values, which is why the short segment after it writes
        // S0 but no F.
        segment(false, 20.0f, true);
        segment(false, 20.5f, false); // short: no skip speed
        QCOMPARE(out, QByteArray("G0 X0Y0\nG1 X5F6000S400\nG1 X5F24000S0\nG1 X5F6000S400\nG0 X5\n"
                                 "G1 X0.5S0\n"));
    }

    // All rows fire at 30 percent for 1000 ms. The GRBL rows dwell in seconds (P1) and Marlin in
    // milliseconds (P1000). Smoothie has no dwell here: it moves Z up and down by 0.01 mm at 1.2
    // mm per minute, and 0.02 / 1.2 minutes is one second, ending at the height where it began.
    void fireInPlace_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("GRBL") << "GRBL" << QByteArray("M3\nG1 F100 S300\nG4 P1\nG1 S0\nG0\nM4\n");
        QTest::newRow("GRBL-M3") << "GRBL-M3" << QByteArray("M3\nG1 F100 S76.5\nG4 P1\nG1 S0\nG0\nM5\n");
        QTest::newRow("Marlin") << "Marlin" << QByteArray("M3\nG1 F100 S76.5\nG4 P1000\nG1 S0\nG0\nM4\n");
        QTest::newRow("Smoothie") << "Smoothie"
                                  << QByteArray(
                                         "G91\nG1 Z0.01 F1.2 S0.3\nG1 Z-0.01 F1.2 S0.3\nG1 S0\nG0\nG90\n");
    }

    void fireInPlace()
    {
        QFETCH(QString, dialect);
        QFETCH(QByteArray, expected);
        const auto d = Begin(dialect);
        QByteArray out;
        d->EmitFire(30.0f, 1000.0f, out);
        QCOMPARE(out, expected);
        // The state must match what the fire sequence left on the controller: G0 mode and zero
        // power. The sequence sent its own feed, so the tracked feed becomes -1 and the next cut
        // does not take its feed as already sent.
        QCOMPARE(d->motion.moveMode, 0);
        QCOMPARE(d->motion.lastPower, 0.0f);
        QCOMPARE(d->motion.lastFeed, -1.0f);
    }

    // Relative Z wraps every step in G91 and G90, so the moves around it keep absolute
    // coordinates. The second call writes nothing, and the third steps from 5 to 2.5 as Z-2.5.
    void zMoves()
    {
        const auto d = Begin("GRBL");
        QVERIFY(d->motion.relativeZ); // device default
        QByteArray out;
        d->EmitZMove(5.0f, out);
        d->EmitZMove(5.004f, out); // rounds to no step
        d->EmitZMove(2.5f, out);
        QCOMPARE(out, QByteArray("G91\nG0 Z5\nG90\nG91\nG0 Z-2.5\nG90\n"));
        QCOMPARE(d->motion.lastPos[2], 2.5);

        out.clear();
        // In absolute mode there is no wrapping and the target itself is written. The move from
        // 2.5 to 2.501 is still too small to appear.
        d->motion.relativeZ = false;
        d->EmitZMove(2.501f, out);
        d->EmitZMove(7.0f, out);
        QCOMPARE(out, QByteArray("G0 Z7\n"));

        out.clear();
        // Once the rotary uses the letter Z, a height move would turn the object, so nothing is
        // written. The axis letter is enough for this; rotaryOn is not set here.
        d->motion.rotaryAxis = 'Z';
        d->EmitZMove(1.0f, out);
        QVERIFY(out.isEmpty());
    }

    // Mode 0 undoes the tracked position of 30, 20, 3 with relative moves, and on GRBL Z goes
    // first if the device enables it. Modes 1 and 2 return to G90, and the rows with finish set
    // travel to the user's finish point. An unknown mode only turns the laser off. Marlin adds a
    // travel feed, 50 * 60 = 3000, and writes no Z even with EnableZ on.
    void returnToStart_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<int>("startFrom");
        QTest::addColumn<bool>("finish");
        QTest::addColumn<bool>("enableZ");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("GRBL from here") << "GRBL" << 0 << true << false
                                        << QByteArray("G1 S0\nM5\n; return to starting pos\nG0 X-30Y-20\n");
        QTest::newRow("GRBL with Z") << "GRBL" << 0 << true << true
                                     << QByteArray(
                                            "G1 S0\nM5\nG0 Z-3\n; return to starting pos\nG0 X-30Y-20\n");
        QTest::newRow("GRBL absolute") << "GRBL" << 2 << true << true
                                       << QByteArray("G1 S0\nM5\nG90\n; return to user-defined finish pos\n"
                                                     "G0 X15Y25\n");
        QTest::newRow("GRBL absolute, no finish")
            << "GRBL" << 2 << false << false << QByteArray("G1 S0\nM5\nG90\n");
        QTest::newRow("GRBL-M3 leaves the laser word")
            << "GRBL-M3" << 1 << false << false << QByteArray("G1 S0\nG90\n");
        QTest::newRow("Marlin from here")
            << "Marlin" << 0 << true << true
            << QByteArray("M106 S0\n; return to starting pos\nG0 X-30 Y-20 F3000\n");
        QTest::newRow("Marlin absolute") << "Marlin" << 2 << true << false
                                         << QByteArray("M106 S0\nG90\n; return to user-defined finish pos\n"
                                                       "G0 X15 Y25 F3000\n");
        QTest::newRow("unknown mode") << "GRBL" << 3 << true << false << QByteArray("G1 S0\nM5\n");
    }

    void returnToStart()
    {
        QFETCH(QString, dialect);
        QFETCH(int, startFrom);
        QFETCH(bool, finish);
        QFETCH(bool, enableZ);
        QFETCH(QByteArray, expected);
        // Declared before the driver so that it is destroyed after it; the driver is given a
        // pointer to this record.
        DeviceRecord device;
        device.settings.insert("EnableZ", enableZ);
        const auto d = Begin(dialect, startFrom);
        d->SetDevice(&device);
        d->enableUserFinish = finish;
        d->userFinish = Point2(15.0f, 25.0f);
        d->skipWhiteSpeed = 50.0f;
        // The position is set directly in place of real moves, with a different value per axis so
        // that a mix-up would show in the text.
        d->motion.lastPos[0] = 30.0;
        d->motion.lastPos[1] = 20.0;
        d->motion.lastPos[2] = 3.0;
        QCOMPARE(d->ReturnToStartCommand(startFrom), expected);
    }

    // Mode 1 first travels to the user origin in absolute coordinates and only then switches to
    // G91, mode 0 uses G91 at once, and mode 2 stays in G90. An unlisted mode such as 7 writes
    // neither word and leaves relativeMode alone. M4 comes last, after the clustering note and its
    // pause, and GRBL-M3 leaves it out.
    void header_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<int>("startFrom");
        QTest::addColumn<bool>("clustering");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("relative");
        QTest::newRow("user origin") << "GRBL" << 1 << false
                                     << QByteArray("G00 G17 G40 G21 G54\nG90\nG0 X10 Y5\nG91\nM4\n") << true;
        QTest::newRow("absolute") << "GRBL" << 2 << false << QByteArray("G00 G17 G40 G21 G54\nG90\nM4\n")
                                  << false;
        QTest::newRow("from here") << "GRBL-M3" << 0 << false << QByteArray("G00 G17 G40 G21 G54\nG91\n")
                                   << true;
        QTest::newRow("clustering") << "GRBL" << 2 << true
                                    << QByteArray(
                                           "G00 G17 G40 G21 G54\nG90\n; GCode clustering enabled (max 8)\n"
                                           "G4 P1\nM4\n")
                                    << false;
        QTest::newRow("no cluster note where unsupported")
            << "GRBL-LPC" << 2 << true << QByteArray("G00 G17 G40 G21 G54\nG90\nM4\n") << false;
        QTest::newRow("unset mode") << "GRBL" << 7 << false << QByteArray("G00 G17 G40 G21 G54\nM4\n")
                                    << false;
        QTest::newRow("Marlin user origin")
            << "Marlin" << 1 << false << QByteArray("G21\nG90\nG0 X10 Y5 F3000\nG91\n") << true;
        QTest::newRow("Marlin absolute") << "Marlin" << 2 << false << QByteArray("G21\nG90\n") << false;
    }

    void header()
    {
        QFETCH(QString, dialect);
        QFETCH(int, startFrom);
        QFETCH(bool, clustering);
        QFETCH(QByteArray, expected);
        QFETCH(bool, relative);
        const auto d = Begin(dialect);
        d->userOrigin = Point2(10.0f, 5.0f);
        d->clustering = clustering;
        d->skipWhiteSpeed = 50.0f;
        // Starting from false shows that a true afterwards came from the header call below.
        d->motion.relativeMode = false;
        QByteArray out;
        d->WriteJobHeader(startFrom, out);
        QCOMPARE(out, expected);
        QCOMPARE(d->motion.relativeMode, relative);
    }

    void marlinToolIndex()
    {
        const auto d = Begin("Marlin");
        // The cast holds because Begin builds a Protocol_Marlin for this name.
        static_cast<Protocol_Marlin&>(*d).toolIndex = 1;
        QByteArray out;
        Cut(*d, 10.0f, 0.0f, 50.0f, 50.0f, out);
        d->EmitCut(0, Point2(0.0f, 0.0f), out, false, 0.0f, false);
        // The index appears as P1 in both the on and the off command, though its place in the line
        // differs. The laser is switched off before the travel line, not after it.
        QCOMPARE(out, QByteArray("M106 P1 S127.5\nG1 X10F3000\nM106 S0 P1\nG0 X0\n"));
    }

    void clusterSegments_data()
    {
        // Pieces along X unless dy is given: lengths and values.
        QTest::addColumn<QList<float>>("lengths");
        // A missing entry counts as 0. A nonzero entry makes the piece vertical, and its length is
        // then ignored.
        QTest::addColumn<QList<float>>("dys");
        QTest::addColumn<int>("maxCount");
        QTest::addColumn<QList<bool>>("taken");
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<float>("stepX");

        QTest::newRow("four equal steps")
            << QList<float>{0.1f, 0.1f, 0.1f, 0.1f} << QList<float>{} << 8
            << QList<bool>{true, true, true, true} << QList<float>{10, 20, 30, 40} << 0.1f;
        // A piece of two steps fills two slots with the same value, so 40 appears twice.
        QTest::newRow("double step") << QList<float>{0.1f, 0.1f, 0.1f, 0.2f} << QList<float>{} << 8
                                     << QList<bool>{true, true, true, true}
                                     << QList<float>{10, 20, 30, 40, 40} << 0.1f;
        // A half-length piece halves the step to 0.05, and the values already stored are each
        // doubled to cover the same distance: 10, 20 becomes 10, 10, 20, 20 before 30 is added.
        QTest::newRow("half step subdivides")
            << QList<float>{0.1f, 0.1f, 0.05f} << QList<float>{} << 8 << QList<bool>{true, true, true}
            << QList<float>{10, 10, 20, 20, 30} << 0.05f;
        // 0.25 is neither a whole number of 0.1 steps nor the half step that subdivides, so the
        // piece is refused and the cluster keeps its value and step.
        QTest::newRow("two and a half steps") << QList<float>{0.1f, 0.25f} << QList<float>{} << 8
                                              << QList<bool>{true, false} << QList<float>{10} << 0.1f;
        QTest::newRow("other direction") << QList<float>{0.1f, 0.1f} << QList<float>{0.0f, 0.1f} << 8
                                         << QList<bool>{true, false} << QList<float>{10} << 0.1f;
        // Seven slots are used and the last piece needs two. Nine would exceed the limit of 8, so
        // the whole piece is refused and not split.
        QTest::newRow("full") << QList<float>{0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.2f}
                              << QList<float>{} << 8
                              << QList<bool>{true, true, true, true, true, true, true, false}
                              << QList<float>{10, 20, 30, 40, 50, 60, 70} << 0.1f;
        // The tiny piece is accepted but adds no value, and the next one still fits the 0.1 step.
        QTest::newRow("too short to matter") << QList<float>{0.1f, 0.0002f, 0.1f} << QList<float>{} << 8
                                             << QList<bool>{true, true, true} << QList<float>{10, 30} << 0.1f;
    }

    void clusterSegments()
    {
        QFETCH(QList<float>, lengths);
        QFETCH(QList<float>, dys);
        QFETCH(int, maxCount);
        QFETCH(QList<bool>, taken);
        QFETCH(QList<float>, values);
        QFETCH(float, stepX);
        PowerCluster cluster;
        Point2 at(0.0f, 0.0f);
        for (qsizetype i = 0; i < lengths.size(); ++i)
        {
            const float dy = i < dys.size() ? dys[i] : 0.0f;
            const Point2 end(at.x + (dy != 0.0f ? 0.0f : lengths[i]), at.y + dy);
            // Values are 10, 20, 30 and so on by piece, which lets the result show which pieces
            // were stored and how often.
            QCOMPARE(Protocol_GCode_Base::AddClusterSegment(cluster, maxCount, end, at, float(10 * (i + 1))),
                     taken[i]);
            at = end;
        }
        QList<float> got;
        for (qint32 i = 0; i < cluster.count; ++i)
            got.append(cluster.values[i]);
        QCOMPARE(got, values);
        QVERIFY(std::fabs(cluster.step.x - stepX) < 1e-6f);
    }

    void clusterLine()
    {
        const auto d = Begin("GRBL");
        QByteArray out;
        d->EmitCut(0, Point2(0.0f, 0.0f), out, false, 0.0f, true);
        d->motion.cutSpeed = 100.0f;
        PowerCluster cluster;
        for (int i = 0; i < 4; ++i)
            QVERIFY(Protocol_GCode_Base::AddClusterSegment(cluster, d->maxCluster,
                                                           Point2(0.1f * (i + 1), 0.0f),
                                                           Point2(0.1f * i, 0.0f), 10.0f * (i + 1)));
        // One move covers all four pieces, with one power per equal step joined by colons: 10 to
        // 40 percent become 100:200:300:400.
        d->EmitRasterCluster(true, Point2(0.4f, 0.0f), cluster.count, cluster.values, out, false);
        QCOMPARE(out, QByteArray("G0 X0Y0\nG1 X0.4F6000S100:200:300:400\n"));
        // The tracked power is the first value of the cluster, not the 40 it ends on.
        QCOMPARE(d->motion.lastPower, 10.0f);
    }

    // The printed values are tracked, so thousands of relative steps with
    // awkward coordinates end where the path ends, as the controller reads.
    void relativeMovesDoNotDrift()
    {
        // Relative mode is the case at risk, because the controller adds up rounded steps. The
        // first X of 0.0127457 prints as 0.013. The second point is 0.0254914, and measured from
        // 0.013 its step prints as 0.012, reaching 0.025. Measured from the unrounded point it
        // would print 0.013 and reach 0.026, and such errors could grow over thousands of steps.
        const auto d = Begin("GRBL", 0);
        QByteArray out;
        QList<Point2> path;
        // Every step moves both axes by more than the word tolerance, by
        // amounts that never print exactly.
        for (int i = 1; i <= 10000; ++i)
            path.append(Point2(float(i) * 0.0123457f + 0.0004f * float(i % 3),
                               float(i) * 0.0076543f + 0.0003f * float(i % 5)));
        for (const Point2& p : path)
            Cut(*d, p.x, p.y, 50.0f, 50.0f, out);

        GCodeReader reader;
        // The G91 was in the header that Begin dropped, so the reader has to be told that the
        // steps are relative.
        reader.relative = true;
        reader.Read(out);
        QVERIFY(reader.problems.isEmpty());
        // Each point must give exactly one move, or the comparison by index below would pair the
        // wrong points.
        QCOMPARE(reader.moves.size(), path.size());
        for (qsizetype i = 0; i < path.size(); ++i)
        {
            const GCodeMove& m = reader.moves[i];
            // The limit is the same for the last point as for the first, so an error that builds
            // up along the path fails here.
            QVERIFY2(std::fabs(m.x - path[i].x) <= kReach && std::fabs(m.y - path[i].y) <= kReach,
                     qPrintable(QStringLiteral("line %1 ends at %2, %3").arg(m.line).arg(m.x).arg(m.y)));
        }
    }
};

// The test class with Q_OBJECT is declared in a .cpp, so its generated moc code has to be included
// here, after the class is complete.
QTEST_MAIN(TestGCodeEmitters)
#include "tst_gcodeemitters.moc"
