// The serial identification of the device search against controllers
// played on a pseudo-terminal: GRBL with its settings, the xTool, Ortur and
// MKS variants, Smoothieware and the Corvane Pro, a silent port, and
// settings that must not become the work area.

#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "dialogs/devicesetup/discovery/DeviceDiscoveryWizard.h"

#include "support/PtyPair.h"
#include "support/ScriptedSerialPeer.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace
{
using Replies = QMap<QByteArray, QByteArray>;

// GRBL's "$$" report of the settings the search reads.
QByteArray Settings(const QByteArray& bedWidth = "400", const QByteArray& bedHeight = "300")
{
    // The bed sizes are pasted in as raw text, so a test can send words such as "nan". The "(max)"
    // after $30 checks that text behind a number is tolerated, and the closing "ok" ends the
    // report. There is no $122 line, which leaves the Z acceleration unreported.
    return "$10=3\r\n$22=1\r\n$30=1000.000 (max)\r\n$32=1\r\n$110=6000\r\n$111=20000\r\n$112=500\r\n"
           "$120=1000\r\n$121=1200\r\n$130=" +
           bedWidth + "\r\n$131=" + bedHeight + "\r\nok\r\n";
}

// Maps each line the search may send to the peer's answer. The empty key answers a bare line end
// with "ok".
Replies Grbl(const QByteArray& versionReply, const QByteArray& settings = Settings())
{
    return {{"", "ok\r\n"}, {"$i", versionReply}, {"$c", "ok\r\n"}, {"$$", settings}};
}

// The [OPT:...] line matters: the "no build options" row below leaves it out, and that controller
// is not recorded.
const QByteArray kVersion = "[VER:1.1h.20190825:]\r\n[OPT:V,15,128]\r\nok\r\n";

// Holds copies, so a test can go on reading the outcome after the terminal pair, the peer and the
// wizard are gone.
struct Run
{
    QList<DiscoveredDevice> found;
    bool appended = false;
    QByteArray received;
};

// Probes one port played by `banner` and `replies`.
Run Probe(const QByteArray& banner, const Replies& replies, int probeType = 0)
{
    Run run;
    PtyPair pair;
    // Without a pseudo-terminal the result stays empty: nothing found, nothing received and
    // `appended` false.
    if (!pair.IsReady())
        return run;
    // The peer is set up before the wizard opens the port, so there is someone to send the banner
    // and answer the first line.
    ScriptedSerialPeer peer(pair.PeerDevice(), banner, replies);
    const SerialPortInfo port = pair.PortInfo();
    SerialPortList::SetSource(std::make_shared<FixedPortSource>(QList<SerialPortInfo>{port}));
    DeviceDiscoveryWizard wizard;
    // No progress dialog is passed, so the probe has to cope with nullptr there.
    run.appended = wizard.ProbeSerialPort(port.portName, probeType, nullptr, 0);
    run.found = wizard.found;
    run.received = peer.Received();
    SerialPortList::SetSource(nullptr);
    return run;
}

// Shortens the waits of the search for one test and puts them back on destruction. A divisor of 10
// makes a wait of 1000 ms last 100 ms.
struct ScaledTiming
{
    explicit ScaledTiming(int divisor)
    {
        // A reference to the shared timing, so the assignment below takes effect for the wizard at
        // once. The old values have to be copied first, as the destructor restores them from that
        // copy.
        DiscoveryTiming& t = DiscoveryTiming::Current();
        saved = t;
        t = saved.DividedBy(divisor);
        // The transport's own settle after opening is not ours to shorten.
        t.openWait = saved.openWait;
        // Nor the waits for a reply the peer sends at once: on a loaded
        // machine its thread may take that long to run.
        t.grblFirstReply = saved.grblFirstReply;
        t.grblLine = saved.grblLine;
        t.smoothieConfigLine = saved.smoothieConfigLine;
    }
    ~ScaledTiming() { DiscoveryTiming::Current() = saved; }
    DiscoveryTiming saved;
};
} // namespace

class TestSerialProbe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ConnectionRegistry::RegisterKinds(); }

    void grblSettingsBecomeTheRecord()
    {
        ScaledTiming timing(10);
        const Run run = Probe("Grbl 1.1h ['$' for help]\r\n", Grbl(kVersion));
        QVERIFY(run.appended);
        QCOMPARE(run.found.size(), 1);
        const DiscoveredDevice& d = run.found.first();
        QCOMPARE(d.deviceType, QStringLiteral("GRBL"));
        QCOMPARE(d.description, QStringLiteral("GRBL"));
        QCOMPARE(d.width, 400.0f);
        QCOMPARE(d.height, 300.0f);
        QCOMPARE(d.sMax, 1000);
        QCOMPARE(d.statusMask, 3);
        QCOMPARE(d.laserMode, 1);
        QVERIFY(d.homeOnStartup);
        QVERIFY(d.perMinuteUnits);
        QCOMPARE(d.baudRate, 115200);
        QCOMPARE(d.connectionKind, 0);
        // The controller reports mm/min and the record holds mm/s: $110=6000 gives 100, $111=20000
        // gives 333.33 and $112=500 gives 8.33. The quotients do not come out even, hence the
        // tolerance.
        QVERIFY(qAbs(d.limits.MaxSpeedX - 100.0f) < 0.01f);
        QVERIFY(qAbs(d.limits.MaxSpeedY - 333.33f) < 0.01f);
        QVERIFY(qAbs(d.limits.MaxSpeedZ - 8.33f) < 0.01f);
        // The mean of the X and Y speeds: (100 + 333.33) / 2 = 216.67.
        QVERIFY(qAbs(d.limits.RapidSpeed - 216.67f) < 0.01f);
        QCOMPARE(d.limits.MaxAccelX, 1000.0f);
        QCOMPARE(d.limits.ScanAccelY, 1200.0f);
        // The report has no $122 line, so the Z acceleration must stay 0 and not borrow a value
        // from X or Y.
        QCOMPARE(d.limits.MaxAccelZ, 0.0f);
        QCOMPARE(d.limits.ScanAccelZ, 0.0f);
        // The dialogue as the firmware saw it.
        QVERIFY(run.received.contains("\n$i\n"));
        QVERIFY(run.received.contains("$$\n"));
    }

    // One run at the waits the program uses.
    void grblAtRealTimes()
    {
        const Run run = Probe("Grbl 1.1h ['$' for help]\r\n", Grbl(kVersion));
        QCOMPARE(run.found.size(), 1);
        QCOMPARE(run.found.first().width, 400.0f);
    }

    // A controller is recorded if its version reply has an [OPT:...] line, or if it names the MKS
    // DLC32 and the banner says version 1.1. The rows take away or swap one of these parts at a
    // time.
    void grblVariants_data()
    {
        QTest::addColumn<QByteArray>("banner");
        QTest::addColumn<QByteArray>("versionReply");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QString>("description");
        QTest::newRow("no build options") << QByteArray("Grbl 1.1h ['$' for help]\r\n")
                                          << QByteArray("[VER:1.1h.20190825:]\r\nok\r\n") << false << QString();
        QTest::newRow("MKS DLC32 at 1.1")
            << QByteArray("Grbl 1.1h ['$' for help]\r\n")
            << QByteArray("[MSG:Using machine:MKS DLC32 V2.1]\r\nok\r\n") << true << QStringLiteral("GRBL");
        // The banner starts with another name but carries 1.1, and the letter after the number
        // makes no difference. The next row differs in the version alone and must be turned down.
        QTest::newRow("GrblHAL 1.1f is 1.1")
            << QByteArray("GrblHAL 1.1f ['$' or '$HELP' for help]\r\n")
            << QByteArray("[MSG:Using machine:MKS DLC32 V2.1]\r\nok\r\n") << true << QStringLiteral("GRBL");
        QTest::newRow("GrblHAL 1.0 is not")
            << QByteArray("GrblHAL 1.0f ['$' or '$HELP' for help]\r\n")
            << QByteArray("[MSG:Using machine:MKS DLC32 V2.1]\r\nok\r\n") << false << QString();
        // The model line alone changes the name: "Ortur Laser Master 2 Pro S2" is shortened to
        // "Ortur LM2 Pro".
        QTest::newRow("Ortur model")
            << QByteArray("Grbl 1.1h ['$' for help]\r\n")
            << QByteArray("[VER:1.1h.20190825:]\r\n[MODEL:Ortur Laser Master 2 Pro S2]\r\n[OPT:V,15,128]\r\nok\r\n")
            << true << QStringLiteral("Ortur LM2 Pro");
    }
    void grblVariants()
    {
        QFETCH(QByteArray, banner);
        QFETCH(QByteArray, versionReply);
        QFETCH(bool, recorded);
        QFETCH(QString, description);
        ScaledTiming timing(10);
        const Run run = Probe(banner, Grbl(versionReply));
        QCOMPARE(run.appended, recorded);
        QCOMPARE(run.found.size(), recorded ? 1 : 0);
        // With nothing recorded the list is empty, and first() on an empty list is not allowed.
        if (!recorded)
            return;
        const DiscoveredDevice& d = run.found.first();
        QCOMPARE(d.description, description);
        if (description.startsWith(QLatin1String("Ortur")))
        {
            // The values for this model sit in a nested "Settings" object, the part that belongs
            // in the device's settings map.
            QCOMPARE(d.settings.value("Settings").toObject().value("LaserFire_Power").toDouble(), 2.0);
            QCOMPARE(d.settings.value("Settings").toObject().value("LaserFrame_Enable").toBool(), true);
            QVERIFY(d.perMinuteUnits);
        }
    }

    void xtoolAnswersM100()
    {
        ScaledTiming timing(10);
        // The peer has no answer for "$$", so the bed size, offset and intervals checked below
        // have to come from the model name in the M100 reply.
        const Run run = Probe("...ok:512\r\n", {{"M100", "M100 xTool D1\r\nok\r\n"}, {"M17", "ok\r\n"}});
        // M17 has to go out before M100, and nothing may be sent ahead of the two.
        QVERIFY(run.received.startsWith("M17\nM100\n"));
        QCOMPARE(run.found.size(), 1);
        const DiscoveredDevice& d = run.found.first();
        QCOMPARE(d.deviceType, QStringLiteral("GRBL"));
        QCOMPARE(d.description, QStringLiteral("xTool D1"));
        QCOMPARE(d.baudRate, 230400);
        QCOMPARE(d.width, 432.0f);
        QCOMPARE(d.height, 406.0f);
        QCOMPARE(d.settings.value("ProcessOffsetX").toDouble(), -16.0);
        QCOMPARE(d.settings.value("MirrorY").toBool(), true);
        const QJsonArray intervals = d.settings.value("ReverseIntervals").toArray();
        QCOMPARE(intervals.size(), 2);
        // The single-precision shifts as doubles.
        QCOMPARE(intervals.at(0).toObject().value("LineShift").toDouble(), 0.07999999821186066);
        QCOMPARE(intervals.at(0).toObject().value("Speed").toDouble(), 50.0);
        QCOMPARE(intervals.at(1).toObject().value("LineShift").toDouble(), 0.15000000596046448);
        QCOMPARE(intervals.at(1).toObject().value("Speed").toDouble(), 100.0);
    }

    void smoothieDialogue_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("type");
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        // The MTYP field in the status decides the type. The size is then fixed at 510 by 320, and
        // the 900 in the configuration must not override it.
        QTest::newRow("Corvane Pro") << QByteArray("<Idle|MPos:0,0,0|MTYP:CPRO>\r\n")
                                     << QByteArray("alpha_max 900\r\n") << QStringLiteral("Corvane Pro") << 510.0f
                                     << 320.0f;
        // The values may be set off by several spaces or a tab, and a comment after "#" is
        // ignored.
        QTest::newRow("configured bed") << QByteArray("<Idle|MPos:0,0,0>\r\n")
                                        << QByteArray("alpha_max   300 # x\r\nbeta_max\t200\r\n")
                                        << QStringLiteral("Smoothieware") << 300.0f << 200.0f;
        // A line with two numbers is ambiguous and is dropped as a whole, not read as 300. With no
        // beta_max either, both sides keep the default of 10.
        QTest::newRow("two numbers set nothing")
            << QByteArray("<Idle>\r\n") << QByteArray("alpha_max 300 400\r\n") << QStringLiteral("Smoothieware")
            << 10.0f << 10.0f;
    }
    void smoothieDialogue()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, config);
        QFETCH(QString, type);
        QFETCH(float, width);
        QFETCH(float, height);
        ScaledTiming timing(10);
        const Run run = Probe("Smoothie\r\n", {{"?", status}, {"cat sd/config.txt", config}});
        // The configuration is asked for right after the status, even when the status has already
        // named a Corvane Pro.
        QVERIFY(run.received.startsWith("?\ncat sd/config.txt\n"));
        QCOMPARE(run.found.size(), 1);
        QCOMPARE(run.found.first().deviceType, type);
        QCOMPARE(run.found.first().description, type);
        QCOMPARE(run.found.first().width, width);
        QCOMPARE(run.found.first().height, height);
        QCOMPARE(run.found.first().baudRate, 0);
    }

    // Only a line that is exactly "Smoothie" starts its dialogue.
    void smoothieBannerMustBeExact()
    {
        ScaledTiming timing(10);
        // The peer would answer "?" as a Corvane Pro, so starting the dialogue by mistake would
        // show up in what was sent and could add a device.
        const Run run = Probe("Smoothieware ready\r\n", {{"?", "<Idle|MTYP:CPRO>\r\n"}});
        QVERIFY(!run.received.startsWith("?\n"));
        QVERIFY(run.found.isEmpty());
    }

    void silentPortFindsNothing()
    {
        ScaledTiming timing(10);
        // Neither a banner nor a reply: the probe has to give up by its own waits and add nothing.
        const Run run = Probe(QByteArray(), {});
        QVERIFY(!run.appended);
        QVERIFY(run.found.isEmpty());
    }

    // Each text can be read as a number or as a special value, but none is a usable bed size. The
    // device is still recorded, with both sides at the default of 10.
    void nonsenseBedKeepsDefaults_data()
    {
        QTest::addColumn<QByteArray>("width");
        QTest::addColumn<QByteArray>("height");
        QTest::newRow("nan and negative") << QByteArray("nan") << QByteArray("-5");
        // Well-formed and positive, so this row needs an upper limit and not just a check for
        // valid numbers.
        QTest::newRow("huge") << QByteArray("1e9") << QByteArray("1e9");
        QTest::newRow("zero and inf") << QByteArray("0") << QByteArray("inf");
    }
    void nonsenseBedKeepsDefaults()
    {
        QFETCH(QByteArray, width);
        QFETCH(QByteArray, height);
        ScaledTiming timing(10);
        const Run run = Probe("Grbl 1.1h ['$' for help]\r\n", Grbl(kVersion, Settings(width, height)));
        QCOMPARE(run.found.size(), 1);
        QCOMPARE(run.found.first().width, 10.0f);
        QCOMPARE(run.found.first().height, 10.0f);
    }

    void nonsenseRatesKeepDefaults()
    {
        ScaledTiming timing(10);
        // Zero, a negative number and "nan" have to be refused one by one, while the 5 for $121 is
        // small but valid and must be taken. A bad line must not spoil the good one after it.
        const Run run = Probe("Grbl 1.1h ['$' for help]\r\n",
                              Grbl(kVersion, "$110=0\r\n$111=-3\r\n$112=nan\r\n$120=0\r\n$121=5\r\nok\r\n"));
        QCOMPARE(run.found.size(), 1);
        const MachineLimits& limits = run.found.first().limits;
        QCOMPARE(limits.MaxSpeedX, 200.0f); // 12000 mm/min
        QCOMPARE(limits.MaxSpeedY, 200.0f);
        QCOMPARE(limits.MaxSpeedZ, 100.0f); // 6000 mm/min
        // Compared with a freshly built MachineLimits instead of a number, so the test follows the
        // default if that is changed.
        QCOMPARE(limits.MaxAccelX, MachineLimits().MaxAccelX);
        QCOMPARE(limits.MaxAccelY, 5.0f);
    }
};

QTEST_MAIN(TestSerialProbe)
#include "tst_serialprobe.moc"
