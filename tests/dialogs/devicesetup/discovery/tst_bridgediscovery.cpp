// The network searches: the bridge search against loopback bridges (one
// with a Ruida controller behind it, one bare, the rest refusing), the
// parsers of the neighbour table and the gateway, the partner module
// scanners and the Corvane chooser.

#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "dialogs/devicesetup/discovery/BridgeDiscoveryWizard.h"
#include "dialogs/devicesetup/discovery/CorvaneWirelessWizard.h"
#include "dialogs/devicesetup/discovery/DeviceDiscoveryWizard.h"
#include "laser/dsp/DspDrivers.h"

#include "support/DspFixtures.h"
#include "support/FakeBridge.h"
#include "support/LoopbackSubnet.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

namespace
{
using LoopbackSubnet::Host;

QString Table(int from, int to)
{
    QString text = QStringLiteral("Interface: %1 --- 0x4\n  Internet Address      Physical Address      Type\n")
                       .arg(Host(1));
    for (int host = from; host <= to; ++host)
        text += QStringLiteral("  %1            00-1a-2b-3c-4d-%2     dynamic\n")
                    .arg(Host(host))
                    .arg(host, 2, 16, QLatin1Char('0'));
    return text;
}

QStringList Rows(const QTreeWidget* tree)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
    {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        rows << QStringList{item->text(0), item->text(1), item->text(2)}.join(" | ");
    }
    return rows;
}

QStringList Items(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

struct NetworkScope
{
    explicit NetworkScope(int divisor = 10) : saved(DiscoveryTiming::Current())
    {
        DiscoveryTiming::Current() = saved.DividedBy(divisor);
        prototype.local = LoopbackSubnet::Base() | 1u;
        FakeNetwork::prototype = &prototype;
        NetworkScanBackend::SetMaker(&FakeNetwork::Make);
    }
    ~NetworkScope()
    {
        NetworkScanBackend::SetMaker(nullptr);
        FakeNetwork::prototype = nullptr;
        FakeNetwork::current = nullptr;
        DiscoveryTiming::Current() = saved;
    }
    DiscoveryTiming saved;
    FakeNetwork prototype;
};

// Ticks the scan as its timer would until it ends or the time is up;
// answers the elapsed time of each tick's start.
bool RunScan(BridgeDiscoveryWizard& wizard, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (wizard.ScanRunning() && timer.elapsed() < timeoutMs)
    {
        wizard.ScanTick();
        QThread::msleep(ulong(DiscoveryTiming::Current().scanTick));
    }
    return !wizard.ScanRunning();
}

class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    UrlRecorder()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
    }
    ~UrlRecorder() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QStringList opened;

public slots:
    void Open(const QUrl& url) { opened.append(url.toString()); }
};
} // namespace

class TestBridgeDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ProtocolDescriptor::RegisterDeviceTypes();
        RegisterDspDrivers();
        ConnectionRegistry::RegisterKinds();
    }

    void bridgesAndLasers()
    {
        NetworkScope scope;
        scope.prototype.table = Table(2, 13);
        DspKeyTable keys;
        keys.candidates.append({0x88, QString()});
        KeyTableGuard guard(DspFamily::Ruida, keys);
        FakeBridge laser(Host(2), quint8(0x88));
        FakeBridge bare(Host(3), std::nullopt);
        QVERIFY(laser.IsReady() && bare.IsReady());

        BridgeDiscoveryWizard wizard;
        QCOMPARE(wizard.result.connectionKind, 4);
        wizard.SetupResultTree();
        wizard.StartScan();
        FakeNetwork* net = FakeNetwork::current;
        QVERIFY(net);
        QCOMPARE(wizard.Form()->pbProgress->maximum(), 512);
        QCOMPARE(Rows(wizard.Form()->tvDevices), QStringList{"Checking found devices... |  | "});

        wizard.ScanTick();
        // Ten tests at most: the last two are seen, not yet tested.
        QCOMPARE(wizard.Known().size(), 10);
        QVERIFY(wizard.scanLog.contains("Found new device - " + Host(12)));
        QVERIFY(!wizard.scanLog.contains("Added to tests - " + Host(12)));
        QElapsedTimer sinceTests;
        sinceTests.start();
        qint64 purgedAt = -1;
        while (wizard.ScanRunning() && sinceTests.elapsed() < 60000)
        {
            wizard.ScanTick();
            if (purgedAt < 0 && wizard.scanLog.contains("test purged - " + Host(4)))
                purgedAt = sinceTests.elapsed();
            QThread::msleep(ulong(DiscoveryTiming::Current().scanTick));
        }
        QVERIFY(!wizard.ScanRunning());
        // A refusing address goes as soon as its transport gives up.
        QVERIFY2(purgedAt >= 0 && purgedAt < 4000, qPrintable(QString::number(purgedAt)));
        QCOMPARE(wizard.scanLog.count("Added to tests - " + Host(4)), 1);
        QCOMPARE(wizard.Known().size(), 12);
        QVERIFY(wizard.scanLog.contains("Added to tests - " + Host(13)));

        // The whole subnet was swept at the bridge search's wait.
        QCOMPARE(net->fills.size(), 256);
        QCOMPARE(net->fills.first(), LoopbackSubnet::Base());
        QCOMPARE(net->fills.last(), LoopbackSubnet::Base() | 0xFFu);
        QCOMPARE(net->lastWait, DiscoveryTiming::Current().bridgePingWait);

        QStringList rows = Rows(wizard.Form()->tvDevices);
        rows.sort();
        QCOMPARE(rows, (QStringList{"No Laser Connected | Kerfwerks Bridge | " + Host(3),
                                    "Ruida 644XG (600mm x 400mm) | Kerfwerks Bridge | " + Host(2)}));
        QCOMPARE(wizard.Form()->lblScanStatus->text(), QStringLiteral("Network scan complete."));

        // Buttons for the bare bridge and for the laser.
        QTreeWidget* tree = wizard.Form()->tvDevices;
        const int bareRow = tree->topLevelItem(0)->text(2) == Host(3) ? 0 : 1;
        tree->clearSelection();
        tree->topLevelItem(bareRow)->setSelected(true);
        QCOMPARE(wizard.buttonText(QWizard::NextButton), QStringLiteral("Continue"));
        QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
        QVERIFY(wizard.button(QWizard::FinishButton)->isHidden());
        QCOMPARE(wizard.Form()->wizardPage_Devs->nextId(), 3);
        tree->clearSelection();
        tree->topLevelItem(1 - bareRow)->setSelected(true);
        QCOMPARE(wizard.buttonText(QWizard::FinishButton), QStringLiteral("Add Device"));
        QVERIFY(!wizard.button(QWizard::FinishButton)->isHidden());
        QVERIFY(wizard.button(QWizard::NextButton)->isHidden());
        wizard.accept();
        QCOMPARE(wizard.result.address, Host(2));
        QCOMPARE(wizard.result.type, QStringLiteral("Ruida"));
        QCOMPARE(wizard.result.width, 600.0f);
        QCOMPARE(wizard.result.connectionKind, 4);
    }

    void selectModeOffersSelect()
    {
        NetworkScope scope;
        scope.prototype.table = Table(3, 3);
        FakeBridge bare(Host(3), std::nullopt);
        BridgeDiscoveryWizard wizard;
        wizard.SetSelectMode(true);
        QCOMPARE(wizard.startId(), 2);
        wizard.SetupResultTree();
        wizard.StartScan();
        QVERIFY(RunScan(wizard, 60000));
        QTreeWidget* tree = wizard.Form()->tvDevices;
        QCOMPARE(tree->topLevelItemCount(), 1);
        QVERIFY(tree->topLevelItem(0)->isSelected());
        QCOMPARE(wizard.buttonText(QWizard::FinishButton), QStringLiteral("Select Device"));
        QVERIFY(!wizard.button(QWizard::FinishButton)->isHidden());
        QVERIFY(wizard.button(QWizard::NextButton)->isHidden());
    }

    void nothingFound_data()
    {
        QTest::addColumn<quint32>("local");
        QTest::addColumn<int>("fills");
        QTest::newRow("empty table") << 0x7F000001u << 256;
        QTest::newRow("no address") << 0u << 0;
    }
    void nothingFound()
    {
        QFETCH(quint32, local);
        QFETCH(int, fills);
        NetworkScope scope;
        scope.prototype.local = local;
        BridgeDiscoveryWizard wizard;
        wizard.SetupResultTree();
        wizard.StartScan();
        QVERIFY(RunScan(wizard, 30000));
        QCOMPARE(FakeNetwork::current->fills.size(), fills);
        QCOMPARE(wizard.Form()->lblScanStatus->text(), QStringLiteral("Network scan complete."));
        QCOMPARE(Rows(wizard.Form()->tvDevices), QStringList{"No Kerfwerks Bridge devices found. |  | "});
        QCOMPARE(wizard.buttonText(QWizard::NextButton), QStringLiteral("Add Device"));
        QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    }

    void gatewayReplacesTheBase()
    {
        NetworkScope scope;
        scope.prototype.gateway = ParseDefaultGateway(
            QStringLiteral("   IPv4 Address. . . . . . . . . . . : 10.1.2.7\r\n"
                           "   Default Gateway . . . . . . . . . : \r\n"
                           "   Default Gateway . . . . . . . . . : 10.1.2.254\r\n"));
        QCOMPARE(scope.prototype.gateway, 0x0A0102FEu);
        BridgeDiscoveryWizard wizard;
        wizard.StartScan();
        QCOMPARE(wizard.BaseAddress(), 0x0A0102FEu);
        wizard.ScanTick();
        QCOMPARE(FakeNetwork::current->fills.first(), 0x0A010200u);
        QVERIFY(wizard.scanLog.contains("Found gateway: 10.1.2.254"));
    }

    void gatewayParsers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("gateway");
        QTest::newRow("zero") << "Default Gateway . . : 0.0.0.0" << 0u;
        QTest::newRow("broadcast") << "Default Gateway . . : 255.255.255.255" << 0u;
        QTest::newRow("other language") << "Standardgateway . . : 10.1.2.254" << 0u;
        QTest::newRow("first with an address") << "Default Gateway:\nDefault Gateway 10.0.0.1\nDefault Gateway 10.0.0.2"
                                               << 0x0A000001u;
    }
    void gatewayParsers()
    {
        QFETCH(QString, text);
        QFETCH(quint32, gateway);
        QCOMPARE(ParseDefaultGateway(text), gateway);
    }

    void procTables()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile route(dir.filePath("route"));
        QVERIFY(route.open(QIODevice::WriteOnly));
        route.write("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                    "eth0\t0002010A\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                    "eth0\t00000000\tFE02010A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
        route.close();
        QFile arp(dir.filePath("arp"));
        QVERIFY(arp.open(QIODevice::WriteOnly));
        arp.write("IP address       HW type     Flags       HW address            Mask     Device\n"
                  "10.1.2.254       0x1         0x2         24:0a:c4:11:22:33     *        eth0\n"
                  "10.1.2.9         0x1         0x0         00:00:00:00:00:00     *        eth0\n");
        arp.close();
        ProcNetworkScanBackend backend(dir.path());
        QCOMPARE(backend.Gateway(), 0x0A0102FEu);
        const QList<ArpEntry> entries = ParseArpTable(backend.ArpTable());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().address, QStringLiteral("10.1.2.254"));
        QCOMPARE(entries.first().mac, QStringLiteral("24:0a:c4:11:22:33"));
    }

    void arpParsing()
    {
        const QList<ArpEntry> entries = ParseArpTable(QStringLiteral(
            "  192.168.1.5   24-0A-C4-11-22-33   dynamic\n  192.168.1.6   no mac here\n  ff-ff-ff-ff-ff-ff\n"));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().mac, QStringLiteral("24:0a:c4:11:22:33"));
    }

    void destroyedMidScanLeavesNoSocket()
    {
        NetworkScope scope;
        scope.prototype.table = Table(3, 8);
        FakeBridge bare(Host(3), std::nullopt);
        QThread::msleep(50);
        const int before = OpenSockets();
        {
            BridgeDiscoveryWizard wizard;
            wizard.StartScan();
            wizard.ScanTick();
            // Bridge connections were made and the sweep is under way.
            QVERIFY(wizard.scanLog.contains("Added to tests - " + Host(8)));
            QVERIFY(wizard.PendingPings() > 0);
        }
        QVERIFY(PollUntilTrue([&] { return OpenSockets() <= before; }, 5000));
    }

    void espPrefixes()
    {
        QCOMPARE(EspMacPrefixes().size(), 55);
        QCOMPARE(EspMacPrefixes().first(), QStringLiteral("10:51:2c"));
        QCOMPARE(EspMacPrefixes().last(), QStringLiteral("fc:f5:c4"));
        const QStringList found = WirelessModuleWizard::ModuleAddresses(
            ParseArpTable(QStringLiteral("10.0.0.5 24-0a-c4-11-22-33\n10.0.0.6 b8:f0:9a:00:00:01\n"
                                         "10.0.0.7 00:1a:2b:3c:4d:5e\n10.0.0.8 b8:f0:09:01:02:03\n")));
        // b8:f0:9a matches the short entry only; no MAC matches twice.
        QCOMPARE(found, (QStringList{"10.0.0.5", "10.0.0.6", "10.0.0.8"}));
    }

    void moduleScanner_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("opened");
        QTest::newRow("two modules") << "127.0.0.7 24-0a-c4-11-22-33\n127.0.0.9 00:11:22:33:44:55\n"
                                     << QStringList{"127.0.0.7"} << "http://127.0.0.7/firmware";
        QTest::newRow("none") << QString() << QStringList{"(none found)"} << QString();
    }
    void moduleScanner()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, items);
        QFETCH(QString, opened);
        NetworkScope scope;
        scope.prototype.table = table;
        UrlRecorder urls;
        CorvaneWirelessWizard wizard;
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Corvane WiFi scanner"));
        wizard.show();
        wizard.next();
        QVERIFY(wizard.Scanning());
        QVERIFY(PollUntilTrue([&] { return !wizard.Scanning(); }, 30000));
        QCOMPARE(FakeNetwork::current->fills.size(), 256);
        QCOMPARE(FakeNetwork::current->lastWait, DiscoveryTiming::Current().modulePingWait);
        QCOMPARE(Items(wizard.lwList), items);
        QCOMPARE(wizard.lblScanning->text(), QStringLiteral("Possible Corvane devices found:"));
        QCOMPARE(wizard.pbProgress->value(), 256);
        // Nothing selected: nothing opens.
        wizard.on_pbUpdate_clicked();
        QVERIFY(urls.opened.isEmpty());
        wizard.lwList->setCurrentRow(0);
        wizard.on_pbUpdate_clicked();
        QCOMPARE(urls.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    void tessivoTwin()
    {
        Tessivo2WirelessWizard wizard;
        QCOMPARE(wizard.objectName(), QStringLiteral("Tessivo2WirelessWizard"));
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Tessivo 2 WiFi scanner"));
        QCOMPARE(wizard.pbUpdate->text(), QStringLiteral("Update Firmware"));
    }

    void chooserNamesTheModel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("model");
        QTest::newRow("pro") << "pbCorvanePro" << "Corvane Pro";
        QTest::newRow("2") << "pbCorvane2" << "Corvane 2 / Core";
        QTest::newRow("A4") << "pbCorvaneA4" << "Corvane 1 A4";
        QTest::newRow("A3") << "pbCorvaneA3" << "Corvane 1 A3";
    }
    void chooserNamesTheModel()
    {
        QFETCH(QString, button);
        QFETCH(QString, model);
        CorvaneChooserDialog dialog;
        dialog.show();
        auto* pressed = dialog.findChild<QPushButton*>(button);
        QVERIFY(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.model, model);
    }

private:
    template <typename Done> static bool PollUntilTrue(Done done, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done())
        {
            if (timer.elapsed() > timeoutMs)
                return false;
            QTest::qWait(10);
        }
        return true;
    }
};

QTEST_MAIN(TestBridgeDiscovery)
#include "tst_bridgediscovery.moc"
