// Frames of the fixed G-code dialects: the program written for an outline,
// read back by the independent G-code reader.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/gcode/Protocol_Marlin.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FakeConnection.h"
#include "support/GCodeFakes.h"
#include "support/GCodeReader.h"

#include <QtTest>

namespace
{
// The first point is repeated at the end to close the ring, so five points give four edges. The
// sides differ, 10 by 5, so a mix-up of X and Y shows in the results.
const QList<Point2> kRectangle{Point2(0, 0), Point2(10, 0), Point2(10, 5), Point2(0, 5), Point2(0, 0)};

// The position goes into the application-wide tool model and outlives the test that set it, so a
// test whose expected result depends on the head places it before calling Frame.
void PlaceHead(float x, float y)
{
    GetAppGlobals().toolModel.GetState().SetSpaceOffset(AxisPosition(x, y, 0.0f, 0.0f), ToolSpace_Machine,
                                                        nullptr);
}

// Relative frames subtract the origin from the outline: with 2, 1 the corner 10, 5 is written as
// 8, 4.
JobOptions Options(qint32 startFrom, float x = 0.0f, float y = 0.0f)
{
    JobOptions o;
    o.startFrom = startFrom;
    o.originX = x;
    o.originY = y;
    return o;
}

template <typename Driver> struct Framer
{
    Framer()
    {
        driver.SetConnection(&link);
        driver.Init();
    }
    // The frame program the driver handed its thread.
    // (The recording thread takes requests on its own thread.)
    QByteArray Program()
    {
        // A request may show up after Frame has returned, so this polls with 1 ms sleeps, up to
        // 2000 times. Running out gives an empty program, which makes a check for expected text
        // fail.
        for (int tries = 0; tries < 2000; ++tries)
        {
            const QList<RecordingThread::Request> requests = driver.Recorder()->Requests();
            // Position queries share this list but are not streamed. Searching from the newest
            // request back and skipping those finds the latest program even when the polls of a
            // wait were queued after it.
            for (qsizetype i = requests.size() - 1; i >= 0; --i)
                if (requests[i].stream)
                    return requests[i].segments.value(0);
            QThread::msleep(1);
        }
        return QByteArray();
    }
    // Looks once, without the polling that Program() does.
    bool HasRequests() { return !driver.Recorder()->Requests().isEmpty(); }
    // Declared before the driver and so destroyed after it, which keeps the pointer given to
    // SetConnection valid for the driver's whole life.
    FakeConnection link;
    WithRecordingThread<Driver> driver;
};

// A custom device of the GRBL flavour with the shipped blocks.
struct CustomFramer
{
    CustomFramer()
    {
        // The flavour has to be in the record before LoadSettings runs, and the record has to be
        // attached by then.
        device.settings.insert("GCodeFlavor", "grbl");
        driver.SetDevice(&device);
        driver.LoadSettings();
        driver.SetConnection(&link);
        driver.Init();
    }
    QByteArray Program()
    {
        for (int tries = 0; tries < 2000; ++tries)
        {
            const QList<RecordingThread::Request> requests = driver.Recorder()->Requests();
            // Same search as in Framer, but all segments are joined, since the tests look at this
            // program from its first block to its end block.
            for (qsizetype i = requests.size() - 1; i >= 0; --i)
                if (requests[i].stream)
                    return requests[i].segments.join();
            QThread::msleep(1);
        }
        return QByteArray();
    }
    DeviceRecord device;
    FakeConnection link;
    WithRecordingThread<Protocol_GCode_Custom> driver;
};

struct Point
{
    double x, y;
};

// Rapids are dropped and the order is kept, which leaves the traced outline without the approach
// and the return.
QList<Point> FeedTargets(const GCodeReader& reader)
{
    QList<Point> points;
    for (const GCodeMove& m : reader.moves)
        if (!m.rapid)
            points.append({m.x, m.y});
    return points;
}

bool Near(const Point& p, double x, double y)
{
    return std::fabs(p.x - x) < 1e-6 && std::fabs(p.y - y) < 1e-6;
}
} // namespace

// The arguments after the options are speed in mm/s, power in percent, keep firing, and wait.
// Speed 20 becomes a feed of 1200 per minute, and power 1 becomes S10 on a scale of 1000.
class TestGCodeFrame : public QObject
{
    Q_OBJECT

private slots:
    void rectangleFromTheNearestCorner()
    {
        Framer<Protocol_GRBL> f;
        // From 9, 6 the corner 10, 5 is about 1.4 away, the next nearest, 10, 0, about 6.1. The
        // expected start is therefore not the first point of the list.
        PlaceHead(9.0f, 6.0f);
        QVERIFY(f.driver.Frame(kRectangle, Options(StartFrom_AbsoluteCoords), 20.0f, 0.0f, false, false));
        const QByteArray program = f.Program();
        QVERIFY(program.startsWith("G00 G17 G40 G21 G54\nG90\n"));
        QVERIFY(program.endsWith("G90\n"));
        // Power 0: no laser switching.
        QVERIFY(!program.contains("M3") && !program.contains("M5") && !program.contains("M4"));
        // The program end is written only when the caller waits, as waitedFrames() shows for this
        // driver.
        QVERIFY(!program.contains("M2"));

        GCodeReader reader;
        reader.Read(program);
        QVERIFY2(reader.problems.isEmpty(), qPrintable(reader.problems.join(';')));
        // A rapid to the corner nearest the head, four cuts around, no
        // return in absolute coordinates.
        QCOMPARE(reader.moves.size(), 5);
        QVERIFY(reader.moves[0].rapid);
        QVERIFY(Near({reader.moves[0].x, reader.moves[0].y}, 10, 5));
        const QList<Point> cuts = FeedTargets(reader);
        QCOMPARE(cuts.size(), 4);
        // The trace keeps the direction of the list and wraps around its end: after 10, 5 come 0,
        // 5, then 0, 0, then 10, 0, and it closes on 10, 5.
        QVERIFY(Near(cuts[0], 0, 5) && Near(cuts[1], 0, 0) && Near(cuts[2], 10, 0) && Near(cuts[3], 10, 5));
        QCOMPARE(reader.moves[1].feed, 20.0 * 60.0);
        // The position was asked for first.
        QCOMPARE(f.driver.Recorder()->Requests().constFirst().text, QByteArray("?\n"));
    }

    void relativeFrameReturnsToTheReference()
    {
        Framer<Protocol_GRBL> f;
        QVERIFY(f.driver.Frame(kRectangle, Options(StartFrom_CurrentPosition, 2.0f, 1.0f), 30.0f, 1.0f, false,
                               false));
        const QByteArray program = f.Program();
        QVERIFY(program.startsWith("G00 G17 G40 G21 G54\nG91\n"));
        // The head is taken to be at the start point: no query.
        QCOMPARE(f.driver.Recorder()->Requests().size(), 1);
        GCodeReader reader;
        reader.Read(program);
        QVERIFY2(reader.problems.isEmpty(), qPrintable(reader.problems.join(';')));
        // One rapid to the corner, four cuts, and one rapid back to the reference, which the
        // absolute frame leaves out.
        QCOMPARE(reader.moves.size(), 6);
        QVERIFY(reader.moves.constFirst().rapid);
        QVERIFY(Near({reader.moves[0].x, reader.moves[0].y}, -2, -1)); // corner 0,0 from the start point
        const QList<Point> cuts = FeedTargets(reader);
        QCOMPARE(cuts.size(), 4);
        // The reader adds up the G91 offsets from 0, 0, so these are the corners less the origin
        // 2, 1: 10, 0 becomes 8, -1 and 10, 5 becomes 8, 4.
        QVERIFY(Near(cuts[0], 8, -1) && Near(cuts[1], 8, 4) && Near(cuts[2], -2, 4) && Near(cuts[3], -2, -1));
        QVERIFY(reader.moves.constLast().rapid);
        QVERIFY(Near({reader.moves.constLast().x, reader.moves.constLast().y}, 0, 0));
        // Constant power around the outline, off before the return.
        const qsizetype on = program.indexOf("M3\n");
        const qsizetype firstCut = program.indexOf("G1 ");
        const qsizetype off = program.indexOf("M5\n");
        QVERIFY(on >= 0 && on < firstCut && off > program.lastIndexOf("G1 ") && off > 0);
        QVERIFY(program.contains("\nG0\nG90\n"));
        QCOMPARE(reader.moves[1].s, QList<double>{10.0}); // 1 % of S 1000
    }

    void headOnTheCornerForcesTheFirstCut()
    {
        Framer<Protocol_GRBL> f;
        // The head is 0.0005 off the corner, close enough to count as on it, so the rapid is left
        // out and only the four cuts remain.
        PlaceHead(10.0005f, 5.0f);
        QVERIFY(f.driver.Frame(kRectangle, Options(StartFrom_AbsoluteCoords), 20.0f, 0.0f, false, false));
        GCodeReader reader;
        reader.Read(f.Program());
        QCOMPARE(reader.moves.size(), 4);
        QVERIFY(!reader.moves.constFirst().rapid);
        // Every axis of the first cut is written, so it starts from the
        // head's own position.
        const QList<QByteArray> lines = f.Program().split('\n');
        QByteArray firstCut;
        for (const QByteArray& l : lines)
            if (l.startsWith("G1 "))
            {
                firstCut = l;
                break;
            }
        // The cut from 10, 5 to 0, 5 changes X alone, and an unchanged axis is normally left out.
        // Y must still be written here, or the remaining 0.0005 offset handling would rest on a
        // position no move has set.
        QVERIFY2(firstCut.contains('X') && firstCut.contains('Y'), firstCut.constData());
    }

    void keepFiringLeavesTheLaserOn()
    {
        Framer<Protocol_GRBL> f;
        QVERIFY(f.driver.Frame(kRectangle, Options(StartFrom_CurrentPosition, 2.0f, 1.0f), 30.0f, 5.0f, true,
                               false));
        const QByteArray program = f.Program();
        QVERIFY(program.contains("M3\n"));
        // Neither the off command nor the bare G0 that follows it in
        // relativeFrameReturnsToTheReference() may appear, as either belongs to switching off.
        QVERIFY(!program.contains("M5"));
        QVERIFY(!program.contains("\nG0\n"));
    }

    void userOriginFrame()
    {
        Framer<Protocol_GRBL> f;
        // The head's place relative to the user origin is the reference: 130, 120 less 100, 100 is
        // 30, 20. That is why the position is queried before the program is sent.
        f.driver.userOrigin = Point2(100.0f, 100.0f);
        PlaceHead(130.0f, 120.0f);
        QVERIFY(f.driver.Frame(kRectangle, Options(StartFrom_UserOrigin), 30.0f, 0.0f, false, false));
        QCOMPARE(f.driver.Recorder()->Requests().constFirst().text, QByteArray("?\n"));
        GCodeReader reader;
        reader.Read(f.Program());
        // Reference 30, 20: the nearest corner is 10, 5.
        QVERIFY(reader.moves.constFirst().rapid);
        // The corner 10, 5 seen from 30, 20 is -20, -15. The last rapid undoes the sum of the
        // offsets and ends where the head was.
        QVERIFY(Near({reader.moves[0].x, reader.moves[0].y}, -20, -15));
        QVERIFY(Near({reader.moves.constLast().x, reader.moves.constLast().y}, 0, 0));
    }

    void rotaryFrameUsesTheRotaryLetter()
    {
        Framer<Protocol_GRBL> f;
        JobOptions o = Options(StartFrom_AbsoluteCoords);
        o.rotaryEnabled = true;
        o.rotaryAxis = 3; // A
        // 360 units per turn over 100 mm of circumference make 3.6 units per mm.
        o.rotarySteps = 360.0f;
        o.rotaryDiameter = 100.0f / 3.1415927f; // 100 mm around
        PlaceHead(0.0f, 0.0f);
        QVERIFY(f.driver.Frame(kRectangle, o, 20.0f, 0.0f, false, false));
        const QByteArray program = f.Program();
        QVERIFY2(program.contains("A18"), program.constData()); // 5 mm of 100 mm around: 18 degrees
        QVERIFY(!program.contains('Y'));
        // The driver's motion state outlives the frame, so a rotary letter left in it would carry
        // over into the next program.
        QVERIFY(!f.driver.motion.rotaryOn); // reset afterwards
        QCOMPARE(f.driver.motion.rotaryAxis, 'Y');
    }

    void waitedFrames()
    {
        {
            Framer<Protocol_GRBL> grbl;
            QElapsedTimer timer;
            timer.start();
            QVERIFY(
                grbl.driver.Frame(kRectangle, Options(StartFrom_CurrentPosition), 20.0f, 0.0f, false, true));
            QVERIFY(grbl.Program().endsWith("G90\nM2\n"));
            // With M2 at the end, a waited GRBL frame takes at least half a second before it
            // reports success.
            QVERIFY(timer.elapsed() >= 500);
        }
        {
            // Marlin programs have no "M2": the frame waits for the head to
            // come back to where it started.
            Framer<Protocol_Marlin> marlin;
            // The test does not move the head again, so it already stands where the wait expects
            // it to return and the polls can succeed.
            PlaceHead(40.0f, 30.0f);
            QElapsedTimer timer;
            timer.start();
            QVERIFY(marlin.driver.Frame(kRectangle, Options(StartFrom_CurrentPosition), 20.0f, 0.0f, false,
                                        true));
            QVERIFY(!marlin.Program().contains("M2"));
            QVERIFY(marlin.Program().endsWith("G90\n"));
            QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
            // Position queries: the head before, then the polls of the wait.
            QVERIFY(marlin.driver.Recorder()->Requests().constFirst().text == "M114\n");
        }
    }

    void waitForPosition_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<bool>("reached");
        QTest::newRow("inside") << 10.05f << 5.0f << true;
        QTest::newRow("just inside on Y") << 10.0f << 5.0999f << true;
        // In float arithmetic 10.1f - 10 is about 0.1000004, slightly more than 0.1f, so this row
        // falls just outside.
        QTest::newRow("on the tolerance") << 10.1f << 5.0f << false;
        // X matches exactly here, yet Y is 2 away: both axes have to be within the tolerance.
        QTest::newRow("one axis off") << 10.0f << 7.0f << false;
    }

    void waitForPosition()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(bool, reached);
        Framer<Protocol_GRBL> f;
        PlaceHead(x, y);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(f.driver.WaitForPosition(10.0f, 5.0f, 0.1f, 300), reached);
        // A position that does not match uses up the whole timeout before the call gives up.
        if (!reached)
            QVERIFY(timer.elapsed() >= 300);
        f.driver.Thread()->connected = false;
        timer.restart();
        // The target is the head's own position, so only the lost connection can make this fail.
        // It must also fail early, well before the 5000 ms timeout.
        QVERIFY(!f.driver.WaitForPosition(x, y, 0.1f, 5000));
        QVERIFY(timer.elapsed() < 1000);
    }

    void customFrameFromTheNearestCorner()
    {
        CustomFramer f;
        PlaceHead(9.0f, 6.0f);
        QVERIFY(f.driver.Frame(kRectangle, Options(StartFrom_AbsoluteCoords), 20.0f, 0.0f, false, false));
        const QByteArray program = f.Program();
        QVERIFY2(program.startsWith("G21"), program.constData());
        QVERIFY(program.indexOf("G90") < program.indexOf("G0 "));
        // The head is read at once: the program is the only request.
        QCOMPARE(f.driver.Recorder()->Requests().size(), 1);
        // Power 0: no fire texts, no "G0" line; the job end block closes it.
        QVERIFY2(!program.contains("M3") && !program.contains("M5") && !program.contains("\nS0\n"),
                 program.constData());
        QVERIFY(!program.contains("\nG0\n"));
        // Unlike the GRBL frame, this one ends with M2 though nobody waits, because the text comes
        // from the device's end block.
        QVERIFY(program.endsWith("M2\n"));

        GCodeReader reader;
        reader.Read(program);
        QVERIFY2(reader.problems.isEmpty(), qPrintable(reader.problems.join(';')));
        QCOMPARE(reader.moves.size(), 5);
        QVERIFY(reader.moves[0].rapid);
        QVERIFY(Near({reader.moves[0].x, reader.moves[0].y}, 10, 5));
        const QList<Point> cuts = FeedTargets(reader);
        QCOMPARE(cuts.size(), 4);
        QVERIFY(Near(cuts[0], 0, 5) && Near(cuts[1], 0, 0) && Near(cuts[2], 10, 0) && Near(cuts[3], 10, 5));
        QCOMPARE(reader.moves[1].feed, 20.0 * 60.0);
    }

    void customFrameFiresWithTheFireBlocks_data()
    {
        QTest::addColumn<bool>("keepFiring");
        QTest::newRow("laser off afterwards") << false;
        QTest::newRow("keep firing") << true;
    }

    void customFrameFiresWithTheFireBlocks()
    {
        QFETCH(bool, keepFiring);
        CustomFramer f;
        QVERIFY(f.driver.Frame(kRectangle, Options(StartFrom_CurrentPosition, 2.0f, 1.0f), 30.0f, 5.0f,
                               keepFiring, false));
        const QByteArray program = f.Program();
        const QByteArray fireOn = f.driver.FireOn(5.0f);
        // An empty text would be found at index 0 and would satisfy endsWith, so the position
        // checks below would mean nothing.
        QVERIFY(!fireOn.isEmpty());
        QVERIFY2(program.contains("G91"), program.constData());
        // On before the first move of the trace, which starts after the rapid.
        const qsizetype on = program.indexOf(fireOn);
        QVERIFY2(on > program.indexOf("G0 ") && on < program.indexOf("G1 X"), program.constData());
        const qsizetype lastCut = program.lastIndexOf("G1 X");
        const qsizetype end = program.lastIndexOf("M2\n");
        QVERIFY(end > lastCut);
        if (keepFiring)
        {
            QVERIFY(!program.contains("M5"));
            QVERIFY(!program.contains("\nG0\n"));
            // Fired once more after the end block, so the laser stays on.
            QVERIFY(program.endsWith(fireOn));
            QVERIFY(program.lastIndexOf(fireOn) > end);
        }
        else
        {
            // The off sequence has to come after the last cut, so that the whole outline is lit,
            // and before the end block.
            const qsizetype off = program.indexOf("S0\nG0\nM5");
            QVERIFY2(off > lastCut && off < end, program.constData());
            // First and last occurrence coincide: the laser is fired once and not again after the
            // end block.
            QCOMPARE(program.lastIndexOf(fireOn), on);
        }
        // Back to the reference: the moves add up to nothing.
        GCodeReader reader;
        reader.Read(program);
        QVERIFY2(reader.problems.isEmpty(), qPrintable(reader.problems.join(';')));
        QVERIFY(reader.moves.constLast().rapid);
        QVERIFY(Near({reader.moves.constLast().x, reader.moves.constLast().y}, 0, 0));
        const QList<Point> cuts = FeedTargets(reader);
        QCOMPARE(cuts.size(), 4);
        QVERIFY(Near(cuts[0], 8, -1) && Near(cuts[1], 8, 4) && Near(cuts[2], -2, 4) && Near(cuts[3], -2, -1));
    }

    void customFrameNeverWaits()
    {
        CustomFramer f;
        // QTest fails the test if this message is not logged, so the text has to match exactly.
        QTest::ignoreMessage(QtDebugMsg, "Protocol_GCode_Custom::ShowTightFrame() deprecated code path");
        QVERIFY(f.driver.Frame(kRectangle, Options(StartFrom_CurrentPosition), 20.0f, 0.0f, false, true));
        QVERIFY(!f.Program().isEmpty());
        f.driver.Thread()->connected = false;
        QVERIFY(!f.driver.Frame(kRectangle, Options(StartFrom_CurrentPosition), 20.0f, 0.0f, false, false));
        QVERIFY(
            !f.driver.Frame({Point2(1, 1)}, Options(StartFrom_CurrentPosition), 20.0f, 0.0f, false, false));
        // Only the first call left a request; the refused ones queued nothing.
        QCOMPARE(f.driver.Recorder()->Requests().size(), 1);
    }

    void refused()
    {
        Framer<Protocol_GRBL> f;
        // A single point has no edge to trace.
        QVERIFY(
            !f.driver.Frame({Point2(1, 1)}, Options(StartFrom_AbsoluteCoords), 20.0f, 0.0f, false, false));
        f.driver.Thread()->busy = true;
        QVERIFY(!f.driver.Frame(kRectangle, Options(StartFrom_AbsoluteCoords), 20.0f, 0.0f, false, false));
        // Cleared before the link is dropped, so that the next refusal comes from the connection
        // alone.
        f.driver.Thread()->busy = false;
        f.driver.Thread()->connected = false;
        QVERIFY(!f.driver.Frame(kRectangle, Options(StartFrom_AbsoluteCoords), 20.0f, 0.0f, false, false));
        QVERIFY(!f.HasRequests());
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// after it for the test to link.
QTEST_MAIN(TestGCodeFrame)
#include "tst_gcodeframe.moc"
