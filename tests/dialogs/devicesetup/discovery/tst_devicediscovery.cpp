// The device search: which probe runs on which port or USB device, the
// result list and its buttons, the driver probes against fake controllers,
// and "Find My Laser" turning the chosen record into a device.

#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/discovery/DeviceDiscoveryWizard.h"
#include "laser/dsp/DspDrivers.h"
#include "laser/dsp/Protocol_Ruida.h"
#include "laser/dsp/Protocol_Topwisdom.h"
#include "laser/galvo/GalvoDrivers.h"

#include "support/DiscoveryFakes.h"
#include "support/DspFixtures.h"
#include "support/FakeRuidaController.h"
#include "support/FakeXorControllers.h"
#include "support/PtyPair.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTreeWidget>
#include <QtTest>


namespace
{
// A search whose probes only record what they were asked and answer from
// a script.
class RecordingWizard : public DeviceDiscoveryWizard
{
public:
    // Grows for the wizard's whole life and is not cleared between scans, so after a second scan
    // it holds both rounds; rowsBackNextAndChoice counts on that.
    QStringList calls;
    // "<kind>:<port>" (probe type for serial probes) that find something.
    QStringList finds;

    // Logs the call before consulting the script, so probes that find nothing show up in the order
    // too. On a hit the call string also becomes the record's description, which lets a test tell
    // from a row or from the chosen record which probe produced it.
    bool Answer(const QString& call, const QString& type)
    {
        calls.append(call);
        if (!finds.contains(call))
            return false;
        DiscoveredDevice d;
        d.deviceType = type;
        d.description = call;
        found.append(d);
        return true;
    }
    // The connection type is part of the key: "ruida:COM3" for a serial port, "ruida-ftdi:FT12345"
    // for a device reached by its FTDI serial number. A script entry has to match the whole
    // string.
    bool ProbeRuida(const QString& port, bool ftdi) override
    {
        return Answer(QStringLiteral("ruida%1:%2").arg(ftdi ? "-ftdi" : "", port), QStringLiteral("Ruida"));
    }
    // The product text closes the key, so a call without one ends in a bare colon, as in
    // "topwisdom:COM3:".
    bool ProbeTopWisdom(const QString& port, const QString& product, bool usb) override
    {
        return Answer(QStringLiteral("topwisdom%1:%2:%3").arg(usb ? "-usb" : "", port, product),
                      QStringLiteral("TopWisdom"));
    }
    bool ProbeTrocen(const QString& id) override { return Answer("trocen:" + id, "Trocen-AWC"); }
    bool ProbeJCZ(const QString& id) override { return Answer("jcz:" + id, "JCZFiber"); }
    // This probe is given no port or id, so its key has no colon part.
    bool ProbeBSL() override { return Answer("bsl", "BSLFiber"); }
    // The probe type is written straight after "serial", so two attempts on one port stay
    // distinct: "serial1:COM3" and then "serial5:COM3". The progress arguments are ignored.
    bool ProbeSerialPort(const QString& port, int type, QProgressDialog*, int) override
    {
        return Answer(QStringLiteral("serial%1:%2").arg(type).arg(port), QStringLiteral("GRBL"));
    }
};

SerialPortInfo Port(const char* name, quint16 vendor, quint16 product)
{
    SerialPortInfo p;
    p.portName = QLatin1String(name);
    p.vendorId = vendor;
    p.productId = product;
    return p;
}

// Replaces the list of serial ports for as long as it lives. A failing QCOMPARE returns from the
// test function at once, so the reset sits in the destructor, where a later test cannot inherit
// these ports.
struct PortScope
{
    explicit PortScope(const QList<SerialPortInfo>& ports)
    {
        SerialPortList::SetSource(std::make_shared<FixedPortSource>(ports));
    }
    ~PortScope() { SerialPortList::SetSource(nullptr); }
};

// Flattens the result list into one string per top-level row, its first three columns joined by "
// | ", so that a whole list can be compared in one step and a mismatch prints readable text.
QStringList Rows(const QTreeWidget* tree)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
    {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        rows << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
    }
    return rows;
}

// Ends a probe's life with a scan of its own: the wizard's list holds what
// the probe appended.
template <typename Probe> QList<DiscoveredDevice> RunProbe(Probe probe)
{
    DeviceDiscoveryWizard wizard;
    probe(wizard);
    return wizard.found;
}
} // namespace

class TestDeviceDiscovery : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function. The device types, connection kinds
    // and drivers registered here are shared by the tests below, which use the real wizard code
    // for their lookups and row texts.
    void initTestCase()
    {
        ProtocolDescriptor::RegisterDeviceTypes();
        ConnectionRegistry::RegisterKinds();
        RegisterDspDrivers();
        RegisterGalvoDrivers();
    }

    // Columns: the ids of the port, what the scripted probes find, the exact sequence of probe
    // calls expected, and the hint expected in the scan log. An empty hint means that none of the
    // known hints may appear.
    void comPortDispatch_data()
    {
        QTest::addColumn<quint16>("vendor");
        QTest::addColumn<quint16>("product");
        QTest::addColumn<QStringList>("finds");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("Uno") << quint16(0x2341) << quint16(0x0043) << QStringList() << QStringList{"serial0:COM3"}
                             << "Uno: Probably GRBL";
        // Vendor and product are not interchangeable. With the two numbers swapped the port still
        // gets the plain type 0 probe, but no Uno hint is logged.
        QTest::newRow("swapped Uno ids") << quint16(0x0043) << quint16(0x2341) << QStringList()
                                         << QStringList{"serial0:COM3"} << QString();
        // This adapter chip is tried as type 1 first and, because nothing answers, a second time
        // as type 5.
        QTest::newRow("CH340 retried as xTool")
            << quint16(0x1A86) << quint16(0x7523) << QStringList() << QStringList{"serial1:COM3", "serial5:COM3"}
            << QString();
        // The same ids with a hit on the first attempt: the type 5 retry must not follow.
        QTest::newRow("CH340 found first") << quint16(0x1A86) << quint16(0x7523) << QStringList{"serial1:COM3"}
                                           << QStringList{"serial1:COM3"} << QString();
        // The port is recognized and logged, yet no probe may be run on it.
        QTest::newRow("Corvane 2 port") << quint16(0x1FC9) << quint16(0x81D9) << QStringList() << QStringList()
                                        << "Corvane 2 / Core";
        // A miss ends the matter here: unlike the FTDI chain below, there is no fall-through to
        // TopWisdom or GRBL.
        QTest::newRow("Ruida 8 only") << quint16(0x0525) << quint16(0xA4A7) << QStringList()
                                      << QStringList{"ruida:COM3"} << "FTDI: Probable Ruida 8 series";
        // With nothing scripted to answer, the whole chain shows: Ruida, then TopWisdom with an
        // empty product, then the type 0 serial probe.
        QTest::newRow("FTDI chain") << quint16(0x0403) << quint16(0x6001) << QStringList()
                                    << QStringList{"ruida:COM3", "topwisdom:COM3:", "serial0:COM3"}
                                    << "FTDI: Probable Ruida / TopWisdom (possibly GRBL)";
        // A Ruida hit cuts the chain short after one call. The hint stays the same as in the row
        // before, since it depends on the ids and not on what the probes find.
        QTest::newRow("FTDI Ruida") << quint16(0x0403) << quint16(0x6001) << QStringList{"ruida:COM3"}
                                    << QStringList{"ruida:COM3"}
                                    << "FTDI: Probable Ruida / TopWisdom (possibly GRBL)";
        QTest::newRow("Smoothieware") << quint16(0x1D50) << quint16(0x6015) << QStringList()
                                      << QStringList{"serial2:COM3"} << "Smoothieware / Corvane 2";
        QTest::newRow("STM32") << quint16(0x0483) << quint16(0x5740) << QStringList() << QStringList{"serial3:COM3"}
                               << "STM32: Probably Gerbil-STM";
        // Shares its vendor with the Smoothieware row but not the product, so it falls back to the
        // type 0 probe without a hint: both ids have to match.
        QTest::newRow("vendor alone") << quint16(0x1D50) << quint16(0x0001) << QStringList()
                                      << QStringList{"serial0:COM3"} << QString();
    }
    void comPortDispatch()
    {
        QFETCH(quint16, vendor);
        QFETCH(quint16, product);
        QFETCH(QStringList, finds);
        QFETCH(QStringList, calls);
        QFETCH(QString, logLine);
        DiscoveryScope scope;
        // The second port carries the ids of an Uno but is named "lp0". No row expects a call for
        // it, so ids alone do not get a port probed.
        PortScope ports({Port("COM3", vendor, product), Port("lp0", 0x2341, 0x0043)});
        RecordingWizard wizard;
        wizard.finds = finds;
        wizard.ScanForDevices();
        QCOMPARE(wizard.calls, calls);
        // Two steps for each listed port plus four fixed ones, 2 * 2 + 4 = 8. The port "lp0" is
        // counted although it is not probed; with no ports the sum is 4, as usbDispatch checks.
        QCOMPARE(wizard.progressMaximum, 2 * 2 + 4);
        // Checks both directions for each known hint: it must be in the log exactly when it is the
        // row's own. A row with an empty logLine therefore demands that all six are absent.
        for (const char* known : {"Uno: Probably GRBL", "Corvane 2 / Core", "FTDI: Probable Ruida 8 series",
                                  "FTDI: Probable Ruida / TopWisdom (possibly GRBL)", "Smoothieware / Corvane 2",
                                  "STM32: Probably Gerbil-STM"})
            QCOMPARE(wizard.scanLog.contains(QLatin1String(known)), logLine == QLatin1String(known));
    }

    // Runs one scan over an FTDI serial number and eight bus entries, with no serial ports, so
    // that every call in the list comes from USB ids. Ids that are unknown, or known but
    // unsupported, must leave no probe call behind.
    void usbDispatch()
    {
        DiscoveryScope scope;
        scope.ftdiSerials = {"FT12345"};
        // The last entry repeats the ids of the second but ends in false, and the expected calls
        // contain no "trocen:<7|10>" for it.
        scope.bus->devices = {{0x04B4, 0x1004, 3, {}},         {0x1FC9, 0x0083, 4, {}},
                              {0x1FC9, 0x0085, 5, {}},         {0x1FC9, 0x201E, 6, "TWI Laser"},
                              {0x9588, 0x9899, 7, {}},         {0x9588, 0x1234, 8, {}},
                              {0x1A86, 0x5512, 9, {}},         {0x1FC9, 0x0083, 10, {}, false}};
        PortScope ports({});
        RecordingWizard wizard;
        wizard.finds = {"bsl"};
        wizard.ScanForDevices();
        // The FTDI device comes first, then the bus in its own order. An id such as "<2|5>" joins
        // the entry's zero-based place in the list with its third value: {0x1FC9, 0x0085, 5}
        // stands at place 2. The first entry turns into "bsl", whose probe takes no id.
        QCOMPARE(wizard.calls, (QStringList{"ruida-ftdi:FT12345", "bsl", "trocen:<1|4>", "trocen:<2|5>",
                                            "topwisdom-usb:<3|6>:TWI Laser", "jcz:<4|7>"}));
        QCOMPARE(wizard.progressMaximum, 4);
        // A familiar vendor with an unfamiliar product gets no probe, but its ids are written to
        // the log.
        QVERIFY(wizard.scanLog.contains(QStringLiteral("Vend: 0x9588  Prod: 0x1234")));
        // The library was started for the pass and shut down after it.
        QCOMPARE(scope.bus->inits, 1);
        QCOMPARE(scope.bus->exits, 1);
        // One record comes from the scripted "bsl" hit. The other, M2 Nano, belongs to
        // 0x1A86:0x5512 and is added without a probe call, which is why it is missing from the
        // calls above.
        QCOMPARE(wizard.found.size(), 2);
        QCOMPARE(wizard.found.at(1).deviceType, QStringLiteral("M2 Nano"));
    }

    void unsupportedRowKeepsFinishOff()
    {
        DiscoveryScope scope;
        scope.bus->devices = {{0x1A86, 0x5512, 9, {}}};
        PortScope ports({});
        RecordingWizard wizard;
        wizard.show();
        // Entering the second page runs the scan, and next() returns with it finished, so the rows
        // can be read straight away.
        wizard.next();
        QCOMPARE(wizard.currentId(), 1);
        // The record carries no size and no port, hence "0mm x 0mm" and no " at ..." part in the
        // text.
        QCOMPARE(Rows(wizard.Form()->tvDevices),
                 QStringList{"LihuiyuLabs (Not Supported) (0mm x 0mm) | (Not Supported) | USB"});
        QCOMPARE(wizard.Form()->lblStatus->text(),
                 QStringLiteral("The selected device is not currently supported by Kerfwerks."));
        // Having a row in the list is not enough: the finish button must stay disabled while the
        // device shown is one the program does not support.
        QVERIFY(!wizard.button(QWizard::FinishButton)->isEnabled());
        QCOMPARE(wizard.buttonText(QWizard::FinishButton), QStringLiteral("Add Device"));
    }

    void rowsBackNextAndChoice()
    {
        DiscoveryScope scope;
        PortScope ports({Port("COM3", 0x2341, 0x0043), Port("COM4", 0x2341, 0x0043)});
        RecordingWizard wizard;
        wizard.finds = {"serial0:COM3", "serial0:COM4"};
        wizard.show();
        wizard.next();
        QCOMPARE(wizard.calls.size(), 2);
        QCOMPARE(wizard.Form()->tvDevices->topLevelItemCount(), 2);
        // The test has selected nothing itself at this point, so the button must be usable right
        // after a scan that found supported devices.
        QVERIFY(wizard.button(QWizard::FinishButton)->isEnabled());
        wizard.back();
        wizard.next();
        // A fresh scan replaces the rows.
        QCOMPARE(wizard.calls.size(), 4);
        QCOMPARE(wizard.Form()->tvDevices->topLevelItemCount(), 2);
        QTreeWidget* tree = wizard.Form()->tvDevices;
        // Drops whatever selection the scan left, so that the second row is the one that accept()
        // has to go by.
        tree->clearSelection();
        tree->topLevelItem(1)->setSelected(true);
        wizard.accept();
        // The description is the probe's call string, so this shows that the record of the second
        // row, and not the first, was taken over.
        QCOMPARE(wizard.chosen.description, QStringLiteral("serial0:COM4"));
    }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("baud");
        QTest::addColumn<float>("width");
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<QString>("row");
        QTest::newRow("serial") << "COM3" << 115200 << 400.0f << false
                                << "GRBL (400mm x 300mm) at COM3 115200 baud | (GCode) | Serial/USB";
        // An empty port removes the " at" part, a baud rate of 0 removes the " baud" part, and
        // 599.9 is cut to 599 rather than rounded to 600. The galvo flag turns "(GCode)" into
        // "(Galvo)".
        QTest::newRow("bare") << QString() << 0 << 599.9f << true << "GRBL (599mm x 300mm) | (Galvo) | Serial/USB";
    }
    void rowTexts()
    {
        QFETCH(QString, port);
        QFETCH(int, baud);
        QFETCH(float, width);
        QFETCH(bool, galvo);
        QFETCH(QString, row);
        // The wizard is neither shown nor scanned here. FillResultList works from `found` alone,
        // so the test can put a made-up record there and read the row.
        DeviceDiscoveryWizard wizard;
        DiscoveredDevice d;
        d.deviceType = d.description = QStringLiteral("GRBL");
        d.port = port;
        d.baudRate = baud;
        d.width = width;
        d.height = 300.0f;
        d.isGalvo = galvo;
        wizard.found = {d};
        wizard.FillResultList();
        QCOMPARE(Rows(wizard.Form()->tvDevices), QStringList{row});
    }

    // The kind column is the connection kind the probe has to ask for: 1 for the FTDI path, shown
    // as "Packet/USB", and 0 for a port, shown as "Serial/USB".
    void ruidaProbe_data()
    {
        QTest::addColumn<bool>("ftdi");
        QTest::addColumn<quint32>("hardware");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("kind");
        QTest::newRow("FTDI serial number") << true << 0x6500u
                                            << "Ruida 644XG (600mm x 400mm) at FT12345 | (DSP) | Packet/USB" << 1;
        // A model the driver identifies without knowing its name.
        QTest::newRow("unrecognized model on a port") << false << 0x0DC6u
                                                 << "Ruida unrecognized (600mm x 400mm) at FT12345 | (DSP) | "
                                                    "Serial/USB"
                                                 << 0;
    }
    void ruidaProbe()
    {
        QFETCH(bool, ftdi);
        QFETCH(quint32, hardware);
        QFETCH(QString, row);
        QFETCH(int, kind);
        DiscoveryScope scope;
        // The key table offers a single candidate, 0x88, the same value the fake machine is built
        // with just below. The guard has to be in place before the probe runs.
        DspKeyTable table;
        table.candidates.append({0x88, QString()});
        KeyTableGuard guard(DspFamily::Ruida, table);
        RuidaSerialLink machine(0x88, ftdi ? ConnectionType_CDM : ConnectionType_Serial);
        // The hardware number goes into the upper 16 bits of the memory word: 0x6500 is stored as
        // 0x65000000 and 0x0DC6 as 0x0DC60000.
        machine.responder.memory[0x057E] = qint32(hardware << 16);
        QList<qint32> kinds;
        // Notes each requested kind and hands out a new link to the one machine on this test's
        // stack. A request for an asynchronous connection gets nullptr, so the probe succeeds only
        // by asking for a synchronous one. The locals are captured by reference, so the function
        // must not be called after the test has returned.
        DiscoverySources::Current().createConnection = [&](qint32 k, bool async) -> Connection*
        {
            kinds.append(k);
            return async ? nullptr : new LentLink(&machine);
        };
        DeviceDiscoveryWizard wizard;
        // The counter is static and shared by the data rows, so it has to be cleared before the
        // probe for the check for exactly one reconnect to hold.
        LentLink::reconnects = 0;
        QVERIFY(wizard.ProbeRuida(QStringLiteral("FT12345"), ftdi));
        // Compares the whole list, so a second connection made on the way would fail as well, even
        // one of the right kind.
        QCOMPARE(kinds, QList<qint32>{kind});
        QCOMPARE(wizard.found.size(), 1);
        QCOMPARE(wizard.found.first().port, QStringLiteral("FT12345"));
        QCOMPARE(wizard.found.first().connectionKind, kind);
        // No baud rate is recorded even for the serial port, which is why the expected row has the
        // port but no " baud" text.
        QCOMPARE(wizard.found.first().baudRate, 0);
        QCOMPARE(LentLink::reconnects, 1);
        wizard.FillResultList();
        QCOMPARE(Rows(wizard.Form()->tvDevices), QStringList{row});
    }

    void ruidaSilentAddsNothing()
    {
        DiscoveryScope scope;
        RuidaSerialLink machine(0x88);
        // The link can still be created; the machine merely sends nothing back. The probe must
        // then report failure and leave the list untouched, not add a half-filled record.
        machine.silent = true;
        DiscoverySources::Current().createConnection = [&](qint32, bool) { return new LentLink(&machine); };
        DeviceDiscoveryWizard wizard;
        QVERIFY(!wizard.ProbeRuida(QStringLiteral("COM9"), false));
        QVERIFY(wizard.found.isEmpty());
    }

    void topWisdomOnAPort()
    {
        DiscoveryScope scope;
        DspKeyTable table;
        table.candidates.append({0x3C, QString()});
        KeyTableGuard guard(DspFamily::TopWisdom, table);
        FakeTopwisdom machine(0x3C);
        // The sizes are held in thousandths of a millimetre: 500000 becomes a width of 500 mm and
        // the 300000 on the next line a height of 300 mm.
        machine.memory[0x0026] = 500000;
        machine.memory[0x0036] = 300000;
        DiscoverySources::Current().createConnection = [&](qint32, bool) { return new LentLink(&machine.link); };
        DeviceDiscoveryWizard wizard;
        // A port passes no product text, and the description then falls back to the plain type
        // name checked below.
        QVERIFY(wizard.ProbeTopWisdom(QStringLiteral("COM5"), QString(), false));
        QCOMPARE(wizard.found.first().description, QStringLiteral("TopWisdom"));
        QCOMPARE(wizard.found.first().width, 500.0f);
        wizard.FillResultList();
        QCOMPARE(Rows(wizard.Form()->tvDevices),
                 QStringList{"TopWisdom (500mm x 300mm) at COM5 | (DSP) | Serial/USB"});
    }

};

QTEST_MAIN(TestDeviceDiscovery)
#include "tst_devicediscovery.moc"
