// What the job-time model reads of the G-code drivers: how many moves the
// controller's planner buffers (reported by GRBL, the usual buffer of the
// other dialects, or the device setting), and where the written job leaves
// the head, checked against the text the driver writes.

#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/gcode/Protocol_Marlin.h"
#include "CoreGui/laser/gcode/Protocol_Smoothie.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FakeConnection.h"
#include "support/GCodeFakes.h"
#include "support/GCodePlanFixtures.h"
#include "support/GCodeReader.h"

#include <QtTest>

#include <memory>

// Columns and QFETCH pass values through QVariant, so Point2 has to be a metatype for the end and
// machine columns further down.
Q_DECLARE_METATYPE(Point2)

namespace
{
// Builds the driver named by a row and has it read its settings from the device. The kind must be
// one of the names tested here: no match leaves the pointer null, and it is dereferenced straight
// after the chain. The callers declare the device before the driver, so the pointer given to
// SetDevice stays valid for the driver's whole life.
std::unique_ptr<Protocol_GCode_Base> MakeDriver(const QString& kind, DeviceRecord& device)
{
    std::unique_ptr<Protocol_GCode_Base> driver;
    if (kind == "GRBL")
        driver = std::make_unique<Protocol_GRBL>();
    else if (kind == "Smoothieware")
        driver = std::make_unique<Protocol_Smoothie>();
    else if (kind == "Marlin")
        driver = std::make_unique<Protocol_Marlin>();
    else if (kind == "SnapMaker")
        driver = std::make_unique<Protocol_SnapMaker>();
    else if (kind == "LinuxCNC")
        driver = std::make_unique<Protocol_LinuxCNC>();
    else if (kind.startsWith("custom "))
    {
        // Skips the seven characters of "custom ", so "custom grbl" stores "grbl". The flavor must
        // be in the device before LoadSettings runs below.
        device.settings.insert("GCodeFlavor", kind.mid(7));
        driver = std::make_unique<Protocol_GCode_Custom>();
    }
    // The device goes in before LoadSettings, which takes no argument of its own. Callers
    // therefore fill in the device settings before they call this function; a setting added
    // afterwards would not be part of this load.
    driver->SetDevice(&device);
    driver->LoadSettings();
    return driver;
}
} // namespace

class TestGCodeEstimate : public QObject
{
    Q_OBJECT

private slots:
    // The count is the second comma-separated field of the OPT report. Since 15 is also the answer
    // before a report arrives, the rows with 35 and 20 are the ones that show the field being
    // read.
    void plannerBlocksFromTheReport_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("blocks");
        QTest::newRow("AVR board") << QByteArray("[OPT:VNMHL,15,128]") << 15;
        QTest::newRow("32-bit board, more fields") << QByteArray("[OPT:VNMHL,35,1024,3]") << 35;
        QTest::newRow("no buffer size after it") << QByteArray("[OPT:VNMHL,20]") << 20;
        // Until a usable count arrives the driver answers an AVR board's.
        QTest::newRow("no report") << QByteArray("[MSG:ready]") << 15;
        // From here on the report has the right shape but an unusable count: text, zero, a value
        // far too large, or no field. Each must leave the answer at 15 and not pass the bad number
        // on to the time model.
        QTest::newRow("no digits") << QByteArray("[OPT:VNMHL,x,128]") << 15;
        QTest::newRow("zero") << QByteArray("[OPT:VNMHL,0,128]") << 15;
        QTest::newRow("more than any firmware has") << QByteArray("[OPT:VNMHL,100000,128]") << 15;
        QTest::newRow("no comma") << QByteArray("[OPT:VNMHL]") << 15;
    }

    // Feeds one reply to a GRBL driver over a fake link and compares the planner count before and
    // after. The link is declared first and so outlives the driver that holds it.
    void plannerBlocksFromTheReport()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, blocks);
        FakeConnection link;
        WithRecordingThread<Protocol_GRBL> grbl;
        grbl.SetConnection(&link);
        QVERIFY(grbl.Init());
        QCOMPARE(grbl.GetPlannerBlocks(), 15);
        // The reply is fed before the scan, which the test calls itself so that the result is
        // there for the very next line, with no waiting.
        link.Feed(reply + "\r\n");
        grbl.Recorder()->ScanStartupReplies();
        QCOMPARE(grbl.GetPlannerBlocks(), blocks);
        // The same report still gives the receive buffer its size.
        if (reply == "[OPT:VNMHL,35,1024,3]")
            QCOMPARE(grbl.Recorder()->bufferSize.load(), 1024);
    }

    // Covers the count when no controller has reported one. The device setting replaces a
    // dialect's usual number only where the driver uses it: 64 wins over 32 for Smoothieware,
    // while 40 leaves GRBL at 15. A negative setting falls back to the usual number, so -3 gives
    // Marlin its 16.
    void usualPlannerBlocks_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("setting"); // "PlannerBlocks", 0 for none
        QTest::addColumn<int>("blocks");
        QTest::newRow("GRBL") << "GRBL" << 0 << 15;
        QTest::newRow("GRBL: only the controller says otherwise") << "GRBL" << 40 << 15;
        QTest::newRow("Smoothieware") << "Smoothieware" << 0 << 32;
        QTest::newRow("Smoothieware, set") << "Smoothieware" << 64 << 64;
        QTest::newRow("Marlin") << "Marlin" << 0 << 16;
        QTest::newRow("Marlin, set") << "Marlin" << 8 << 8;
        QTest::newRow("Marlin, unusable setting") << "Marlin" << -3 << 16;
        QTest::newRow("SnapMaker") << "SnapMaker" << 0 << 16;
        // An answer of 0 means that the count is not known, not that the controller has no buffer.
        QTest::newRow("LinuxCNC: not known") << "LinuxCNC" << 0 << 0;
        QTest::newRow("custom GRBL") << "custom grbl" << 0 << 15;
        QTest::newRow("custom Smoothieware") << "custom smoothie" << 0 << 32;
        QTest::newRow("custom Marlin, set") << "custom marlin" << 24 << 24;
        QTest::newRow("custom base: not known") << "custom base" << 0 << 0;
    }

    void usualPlannerBlocks()
    {
        QFETCH(QString, driver);
        QFETCH(int, setting);
        QFETCH(int, blocks);
        DeviceRecord device;
        // A 0 in the row stands for a device without the key, so nothing is written. The -3 of the
        // unusable row is not 0 and does get stored.
        if (setting != 0)
            device.SetSettingInt(QLatin1StringView("PlannerBlocks"), setting);
        const auto d = MakeDriver(driver, device);
        QCOMPARE(d->GetPlannerBlocks(), blocks);
    }

    // The serial link a job streams over: the port's baud rate and the
    // controller's receive buffer.
    void streamLink_data()
    {
        // Where known is false, the baud and ahead columns are fillers that the test does not
        // compare.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("baudSetting"); // "BaudRate", -1 for none
        QTest::addColumn<int>("transferMode");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("ahead");
        QTest::newRow("GRBL") << "GRBL" << int(ConnectionType_Serial) << -1 << 0 << true << 115200 << 127;
        QTest::newRow("GRBL at 230400")
            << "GRBL" << int(ConnectionType_Serial) << 230400 << 0 << true << 230400 << 127;
        // Transfer mode 1 waits for each answer before the next line, so nothing is sent ahead and
        // the usual 127 becomes 0.
        QTest::newRow("GRBL, one line at a time")
            << "GRBL" << int(ConnectionType_Serial) << -1 << 1 << true << 115200 << 0;
        // Here 0 is a stored setting, unlike -1, which leaves the key out and gives the driver's
        // own default. A stored rate of 0 makes the link unknown.
        QTest::newRow("GRBL without a baud rate")
            << "GRBL" << int(ConnectionType_Serial) << 0 << 0 << false << 0 << 0;
        QTest::newRow("GRBL over TCP") << "GRBL" << int(ConnectionType_TCP) << -1 << 0 << false << 0 << 0;
        QTest::newRow("GRBL over the bridge")
            << "GRBL" << int(ConnectionType_TCP_Relay) << -1 << 0 << false << 0 << 0;
        QTest::newRow("Marlin") << "Marlin" << int(ConnectionType_Serial) << -1 << 0 << true << 250000 << 127;
        // Its port runs at the USB's speed whatever the rate.
        QTest::newRow("Smoothieware")
            << "Smoothieware" << int(ConnectionType_Serial) << -1 << 0 << false << 0 << 0;
    }

    void streamLink()
    {
        QFETCH(QString, driver);
        QFETCH(int, type);
        QFETCH(int, baudSetting);
        QFETCH(int, transferMode);
        QFETCH(bool, known);
        QFETCH(int, baud);
        QFETCH(int, ahead);
        DeviceRecord device;
        // The test is for 0 or more, so that the row with a baud rate of 0 really reaches the
        // device.
        if (baudSetting >= 0)
            device.SetSettingInt(QLatin1StringView("BaudRate"), baudSetting);
        device.SetSettingInt(QLatin1StringView("TransferMode"), transferMode);
        const auto d = MakeDriver(driver, device);
        FakeConnection link(type);
        d->SetConnection(&link);
        // No row expects -1, so an answer that GetStreamLink reports as known but does not fill in
        // fails the comparison.
        qint32 gotBaud = -1;
        qint32 gotAhead = -1;
        QCOMPARE(d->GetStreamLink(gotBaud, gotAhead), known);
        if (known)
        {
            QCOMPARE(gotBaud, baud);
            QCOMPARE(gotAhead, ahead);
        }
        // The link was declared after the driver and is destroyed first, so it is detached here.
        // Without a connection the stream link must be unknown, even for rows that knew it a
        // moment ago.
        d->SetConnection(nullptr);
        QVERIFY(!d->GetStreamLink(gotBaud, gotAhead));
    }

    // The job end is the finish moved into job coordinates. For the user origin it is finish minus
    // user origin plus job origin: 10 - 50 + 5 = -35 and 20 - 60 + 5 = -35. Absolute gives 10 + 5
    // = 15 and 20 + 5 = 25, and the process offset takes off 3 and 4, leaving (12, 21). The
    // machine column stays at (10, 20) in all of these.
    void jobEndMatchesTheWrittenFooter_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("startFrom");
        QTest::addColumn<bool>("userFinish");
        QTest::addColumn<bool>("processOffset");
        QTest::addColumn<bool>("returns");
        QTest::addColumn<Point2>("end");     // in job coordinates
        QTest::addColumn<Point2>("machine"); // where the text leaves the head
        // Job origin (5, 5), user origin (50, 60), finish (10, 20), process
        // offset (3, 4); the cut runs from (20, 20) to (40, 30).
        QTest::newRow("GRBL, current position: back to the start")
            << "GRBL" << 0 << true << false << true << Point2(5, 5) << Point2(0, 0);
        QTest::newRow("GRBL, user origin: to the finish")
            << "GRBL" << 1 << true << false << true << Point2(-35, -35) << Point2(10, 20);
        QTest::newRow("GRBL, absolute: to the finish")
            << "GRBL" << 2 << true << false << true << Point2(15, 25) << Point2(10, 20);
        QTest::newRow("GRBL, absolute, process offset")
            << "GRBL" << 2 << true << true << true << Point2(12, 21) << Point2(10, 20);
        // Without a finish the head stays where the cut ends: (40, 30) less the job origin is (35,
        // 25). With the user origin, in the next row, (50, 60) is added to that and gives (85,
        // 85).
        QTest::newRow("GRBL, absolute, no finish: stays at the cut's end")
            << "GRBL" << 2 << false << false << false << Point2() << Point2(35, 25);
        QTest::newRow("GRBL, user origin, no finish")
            << "GRBL" << 1 << false << false << false << Point2() << Point2(85, 85);
        QTest::newRow("Marlin, current position")
            << "Marlin" << 0 << true << false << true << Point2(5, 5) << Point2(0, 0);
        QTest::newRow("Marlin, absolute")
            << "Marlin" << 2 << true << false << true << Point2(15, 25) << Point2(10, 20);
        QTest::newRow("custom GRBL, absolute")
            << "custom grbl" << 2 << true << false << true << Point2(15, 25) << Point2(10, 20);
        QTest::newRow("custom GRBL, current position")
            << "custom grbl" << 0 << true << false << true << Point2(5, 5) << Point2(0, 0);
    }

    // Checks the predicted end and the written text separately: GetJobEndPosition against the end
    // column, and the position a reader reaches by following the G-code against the machine
    // column. A change to the footer or to the prediction alone therefore fails.
    void jobEndMatchesTheWrittenFooter()
    {
        QFETCH(QString, driver);
        QFETCH(int, startFrom);
        QFETCH(bool, userFinish);
        QFETCH(bool, processOffset);
        QFETCH(bool, returns);
        QFETCH(Point2, end);
        QFETCH(Point2, machine);
        DeviceRecord device;
        device.SetSettingFloat(QLatin1StringView("UserOriginX"), 50.0f);
        device.SetSettingFloat(QLatin1StringView("UserOriginY"), 60.0f);
        device.SetSettingFloat(QLatin1StringView("UserFinishX"), 10.0f);
        device.SetSettingFloat(QLatin1StringView("UserFinishY"), 20.0f);
        device.SetSettingBool(QLatin1StringView("EnableUserFinish"), userFinish);
        device.enableProcessOffset = processOffset;
        device.processOffsetX = 3.0f;
        device.processOffsetY = 4.0f;
        const auto d = MakeDriver(driver, device);

        JobOptions options;
        options.startFrom = startFrom;
        options.originX = 5.0f;
        options.originY = 5.0f;
        // A position no row expects, so a prediction that returns true without setting the point
        // is noticed.
        Point2 at(-999, -999);
        QCOMPARE(d->GetJobEndPosition(options, at), returns);
        if (returns)
            QCOMPARE(at, end);

        GCodePlan plan;
        CutSetting* layer = plan.Layer("C00");
        plan.Sub(layer).speed = 20.0f;
        plan.Path({Point2(20, 20), Point2(40, 30)}, false, layer);
        QByteArray text;
        QVERIFY(d->GenerateCuts(plan.builder, options, text, false));
        GCodeReader reader;
        reader.Read(text);
        // Problems and an empty move list are ruled out before the position is compared. Otherwise
        // the rows that end at (0, 0) could be judged on a text that moves nothing.
        QVERIFY2(reader.problems.isEmpty(), qPrintable(reader.problems.join('\n')));
        QVERIFY(!reader.moves.isEmpty());
        // The coordinates have been through rounded decimal text, so they are compared within
        // 0.001 and not exactly.
        QVERIFY2(std::fabs(reader.x - machine.x) < 1e-3 && std::fabs(reader.y - machine.y) < 1e-3,
                 qPrintable(QStringLiteral("ends at %1, %2").arg(reader.x).arg(reader.y)));
    }
};

QTEST_GUILESS_MAIN(TestGCodeEstimate)
#include "tst_gcodeestimate.moc"
