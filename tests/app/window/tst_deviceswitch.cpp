// Making a device current: the transport of each connection kind gets what
// its kind needs before the driver is started, the old driver and port are
// gone before the new ones open, the galvo poll stops before the next driver
// exists, devices connect as often as their stored port says, a device
// without a driver stays current quietly, and the laser choice shows only
// for machines with two lasers.

#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/Connection_HTTP_Sync.h"
#include "CoreGui/laser/transport/Connection_None.h"
#include "CoreGui/laser/transport/Connection_TCP.h"
#include "CoreGui/laser/transport/Connection_TCP_Relay.h"
#include "CoreGui/laser/transport/Connection_UDP.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "laser/galvo/GalvoDrivers.h"
#include "widgets/QDynamicComboBox.h"

#include "support/DeviceRoadFakes.h"
#include "support/PtyPair.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace
{
// What a transport was given, in the words of the kind's configuration.
QString Describe(Connection* link)
{
    // A null address prints as "-", so a transport that was given no host reads "TCP 0 0 -" and
    // cannot be taken for one with a real address.
    auto host = [](const QHostAddress& address)
    { return address.isNull() ? QStringLiteral("-") : address.toString(); };
    if (auto* udp = dynamic_cast<Connection_UDP*>(link))
        return QStringLiteral("UDP %1 %2 %3")
            .arg(udp->endpoint.localPort)
            .arg(udp->endpoint.remotePort)
            .arg(host(udp->endpoint.host));
    if (auto* tcp = dynamic_cast<Connection_TCP*>(link))
        return QStringLiteral("TCP %1 %2 %3")
            .arg(tcp->endpoint.localPort)
            .arg(tcp->endpoint.remotePort)
            .arg(host(tcp->endpoint.host));
    if (auto* bridge = dynamic_cast<Connection_TCP_Relay*>(link))
        return QStringLiteral("Bridge %1 %2 %3")
            .arg(bridge->endpoint.localPort)
            .arg(bridge->endpoint.remotePort)
            .arg(host(bridge->endpoint.host));
    if (auto* http = dynamic_cast<Connection_HTTP_Sync*>(link))
        return QStringLiteral("HTTP %1").arg(host(http->host));
    // Serial, FTDI and USB links are described by the port they were told to open and by how many
    // ids they accept. The brackets make an empty port visible: "Serial [] ids 0".
    if (auto* serial = dynamic_cast<Connection_Serial*>(link))
        return QStringLiteral("Serial [%1] ids %2").arg(serial->targetPort).arg(serial->allowedIds.size());
    if (auto* ftdi = dynamic_cast<Connection_CDM*>(link))
        return QStringLiteral("FTDI [%1] ids %2").arg(ftdi->serialNumber).arg(ftdi->allowedIds.size());
    if (auto* usb = dynamic_cast<Connection_LibUSB*>(link))
        return QStringLiteral("USB [%1] ids %2").arg(usb->portSpec).arg(usb->allowedIds.size());
    if (dynamic_cast<Connection_None*>(link))
        return QStringLiteral("None");
    // A null link ends up here as well, since dynamic_cast of a null pointer yields null for every
    // kind. No row expects "?", so a missing transport fails the comparison instead of crashing.
    return QStringLiteral("?");
}

// Finds the first log entry whose text matches exactly and returns its time in milliseconds, or -1
// when there is none. Callers have to rule out -1 before they trust a difference between two
// times.
qint64 TimeOf(const QString& text)
{
    for (const RoadLog::Entry& e : RoadLog::Get().Entries())
    {
        if (e.text == text)
            return e.ms;
    }
    return -1;
}

// Records every box the window would show.
class BoxCounter : public MessageBoxSink
{
public:
    // Raised by all three overrides, so one number covers every kind of box that goes through the
    // sink. A test that expects silence compares it with 0.
    int boxes = 0;
    bool Message(const QString&, const QString&, AlertPicture, bool, bool, QWidget*) override
    {
        ++boxes;
        return false;
    }
    bool Action(const QString&, const QString&, const QString&, AlertPicture, bool, QWidget*) override
    {
        ++boxes;
        return true;
    }
    int Choice(const QString&, const QString&, const QString&, const QString&, const QString&, int,
               AlertPicture, QWidget*) override
    {
        ++boxes;
        return 2;
    }
};

// The port list the system would give: one serial adapter.
struct OneSerialPort
{
    // Replaces the process-wide port source for as long as the object lives. It has to be created
    // before the device is chosen, because the port box and the opens that follow depend on what
    // is listed.
    OneSerialPort(const QString& name = QStringLiteral("ttyUSB0"))
    {
        SerialPortInfo port;
        port.portName = name;
        port.systemLocation = QStringLiteral("/dev/") + name;
        port.vendorId = 0x1A86;
        port.productId = 0x7523;
        SerialPortList::SetSource(std::make_shared<FixedPortSource>(QList<SerialPortInfo>{port}));
    }
    // Takes the fixed list away again. Without this the next test in the same process would still
    // see the made-up adapter.
    ~OneSerialPort() { SerialPortList::SetSource(nullptr); }
};
} // namespace

class TestDeviceSwitch : public QObject
{
    Q_OBJECT

private slots:
    // The built-in device types go first: the registry takes them only
    // while it is empty.
    void initTestCase()
    {
        ProtocolDescriptor::RegisterDeviceTypes();
        RegisterGalvoDrivers();
    }

    // The port column is handed straight to SetDevice, while udp and tcp say what the test driver
    // claims to support. In the expected column the network ports come from that driver and the
    // host from the device's info.
    void transports_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("udp");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("rescan");
        const int k = DeviceRecord::Connection_UDP;
        // The two numbers are the driver's own udpLocal and udpRemote. They differ on purpose, so
        // an exchange of local and remote would show.
        QTest::newRow("UDP") << k << QString() << true << false << "UDP 40200 50200 10.0.0.7" << false;
        // The driver names a single TCP port, and it is expected on both sides of the endpoint:
        // tcpPort 5020 gives "TCP 5020 5020".
        QTest::newRow("TCP with a port") << int(DeviceRecord::Connection_TCP) << QString() << false << true
                                         << "TCP 5020 5020 10.0.0.7" << false;
        QTest::newRow("TCP without a port")
            << int(DeviceRecord::Connection_TCP) << QString() << false << false << "TCP 0 0 -" << false;
        // The bridge gets port 5005 on both sides although the driver offers neither UDP nor TCP,
        // so the number does not come from the driver. This is also the one row that expects the
        // rescan button.
        QTest::newRow("bridge") << int(DeviceRecord::Connection_TCP_R) << QString() << false << false
                                << "Bridge 5005 5005 10.0.0.7" << true;
        QTest::newRow("HTTP") << int(DeviceRecord::Connection_HTTP) << QString() << false << false
                              << "HTTP 10.0.0.7" << false;
        QTest::newRow("serial with a port") << int(DeviceRecord::Connection_Serial) << "ttyUSB3" << false
                                            << false << "Serial [ttyUSB3] ids 0" << false;
        QTest::newRow("serial without a port") << int(DeviceRecord::Connection_Serial) << QString() << false
                                               << false << "Serial [] ids 0" << false;
        QTest::newRow("FTDI with a port") << int(DeviceRecord::Connection_CDM) << "FT12AB" << false << false
                                          << "FTDI [FT12AB] ids 0" << false;
        QTest::newRow("FTDI without a port")
            << int(DeviceRecord::Connection_CDM) << QString() << false << false << "FTDI [] ids 0" << false;
        QTest::newRow("libusb with a port") << int(DeviceRecord::Connection_LibUSB) << "<2|7>" << false
                                            << false << "USB [<2|7>] ids 0" << false;
        QTest::newRow("libusb without a port")
            << int(DeviceRecord::Connection_LibUSB) << QString() << false << false << "USB [] ids 0" << false;
        QTest::newRow("none") << int(DeviceRecord::Connection_None) << QString() << false << false << "None"
                              << false;
    }

    // Sends one device of each kind through SetDevice and compares the transport that results with
    // its description. It then checks that the driver received the transport well before it was
    // started.
    void transports()
    {
        QFETCH(int, kind);
        QFETCH(QString, port);
        QFETCH(bool, udp);
        QFETCH(bool, tcp);
        QFETCH(QString, expected);
        QFETCH(bool, rescan);
        // The FTDI and USB backends are replaced before the window exists, so those rows run
        // without hardware. The overrides are declared ahead of the window and therefore outlive
        // it.
        FactoryOverride ftdi(ConnectionType_CDM, &ListedFtdiBackend::Make);
        FactoryOverride usb(ConnectionType_LibUSB, &ListedUsbBackend::Make);
        RoadWindow w;
        DriverSpec spec;
        spec.name = QStringLiteral("Link");
        spec.udp = udp;
        spec.udpLocal = 40200;
        spec.udpRemote = 50200;
        spec.tcp = tcp;
        spec.tcpPort = 5020;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Link"), kind, spec);
        // The host that the network rows expect comes from this field. The row for TCP without a
        // port still expects "-", so the address is not passed on when the driver has no port.
        device->info = QStringLiteral("10.0.0.7");

        // Logging is switched on only around the SetDevice call, and exchange keeps the earlier
        // value. The debug message announced below needs it, because QTest fails a test whose
        // ignored message never arrives.
        const bool logWas = DebugLogEnabled.exchange(true);
        // Just one row reaches this: TCP with a driver that has no TCP port. Announcing the
        // message for the other rows would fail them, since they never produce it.
        if (kind == DeviceRecord::Connection_TCP && !tcp)
            QTest::ignoreMessage(
                QtDebugMsg,
                "Protocol::GetTCPPort() failed - TCP connection unsupported by this protocol object");
        w.window->m_deviceSwitch->SetDevice(device, port, true);
        // Put back before the first check, because a failing QVERIFY returns from the function and
        // would leave logging on for the rows that follow.
        DebugLogEnabled = logWas;

        QVERIFY(w.Driver());
        QCOMPARE(Describe(GetCurrentConnection()), expected);
        // isHidden reports whether the button itself was hidden, so the check does not depend on
        // the window being on screen. isVisible would be false for every row in a window that is
        // not shown.
        QCOMPARE(w.window->ui->pbRescan->isHidden(), !rescan);
        // The driver is handed the transport, and started only a while later.
        const qint64 handed = TimeOf(QStringLiteral("SetConnection Link"));
        const qint64 started = TimeOf(QStringLiteral("Init Link"));
        // The entry for the hand-over must exist, as -1 would make the next difference
        // meaningless. A missing start needs no check of its own: -1 minus a valid time is
        // negative and fails the 50 ms test.
        QVERIFY(handed >= 0);
        QVERIFY2(started - handed >= 50, qPrintable(QString::number(started - handed)));
        QCOMPARE(w.Driver()->connection, GetCurrentConnection());
    }

    // A driver without a TCP port leaves its TCP transport without an
    // address: connecting then fails the driver's way, over and over, and
    // letting go of it still returns at once.
    void tcpWithoutAPortFailsQuietly()
    {
        // Uses the registered "JCZFiber" driver instead of a scripted one, so the failing
        // connection attempts and the release run through real driver code.
        RoadWindow w;
        DeviceRecord* marker = AddTestDevice(QStringLiteral("JCZFiber"), QStringLiteral("Marker"));
        marker->connectionKind = DeviceRecord::Connection_TCP;
        marker->info = QStringLiteral("127.0.0.1");
        w.window->m_deviceSwitch->SetDevice(marker, QString(), true);
        QVERIFY(GetCurrentProtocol());
        QCOMPARE(Describe(GetCurrentConnection()), QStringLiteral("TCP 0 0 -"));
        // The lambda is evaluated again and again with events processed in between, for up to ten
        // seconds. Each pass first drains the driver's messages, because the label changes only
        // once they are delivered to the window.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&]
            {
                w.window->DrainDriverMessages();
                return w.window->messageLabel->text() == QStringLiteral("Waiting for connection...");
            }(),
            10000);
        // The transport is the driver thread's: watched from here, it stays
        // unconnected.
        QTest::qWait(300);
        // Read a second time after 300 ms, so that a driver which reported waiting once and then
        // moved on to another state is caught.
        w.window->DrainDriverMessages();
        QCOMPARE(w.window->messageLabel->text(), QStringLiteral("Waiting for connection..."));
        // Times the release alone. Setting no device must drop the driver while it is still busy
        // failing to connect, and five seconds is the limit for that.
        QElapsedTimer released;
        released.start();
        w.window->m_deviceSwitch->SetDevice(nullptr, QString(), false);
        QVERIFY(!GetCurrentProtocol());
        QVERIFY2(released.elapsed() < 5000, qPrintable(QString::number(released.elapsed())));
    }

    // A port the old transport still held would refuse the new one: the old
    // driver and port are gone before the same device opens it again.
    void sameSerialDeviceAgain()
    {
        // The fake serial transport counts opens that come while the port is still held. That is
        // how an overlap between the old and the new transport shows up in this test.
        FactoryOverride serial(ConnectionType_Serial, &ExclusiveSerial::Make);
        OneSerialPort ports;
        RoadWindow w;
        DriverSpec spec;
        spec.name = QStringLiteral("Bench");
        spec.threaded = true;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_Serial, spec);
        // With the port stored and present in the list, each choice connects exactly once. Five
        // rounds therefore give five opens, and the count below can be exact.
        device->SetSettingString(QLatin1StringView("CommPort"), QStringLiteral("ttyUSB0"));
        w.FillDeviceBox();
        // Choosing the same row again must rebuild the driver and the port instead of keeping
        // them. Five rounds give four hand-overs from an old transport to a new one.
        for (int round = 0; round < 5; ++round)
        {
            w.Choose(0);
            QVERIFY(w.Driver());
            QVERIFY(GetCurrentConnection()->IsOpen());
        }
        QCOMPARE(ExclusiveSerial::refused, 0);
        QCOMPARE(RoadLog::Get().Count(QStringLiteral("open ttyUSB0")), 5);
        // Every open after the first comes after the previous driver's thread
        // ended and its port closed.
        const QStringList texts = RoadLog::Get().Texts();
        // -1 means that no open has been seen yet, so the first one is only remembered and not
        // compared with a predecessor.
        int previousOpen = -1;
        for (int i = 0; i < texts.size(); ++i)
        {
            if (!texts[i].startsWith(QLatin1String("open ")))
                continue;
            if (previousOpen >= 0)
            {
                // Takes just the entries strictly between two opens. With opens at 3 and 9 this is
                // mid(4, 5), the entries 4 to 8, so a close from an earlier round cannot vouch for
                // this one.
                const QStringList between = texts.mid(previousOpen + 1, i - previousOpen - 1);
                const int ended = between.indexOf(QStringLiteral("thread ended Bench"));
                const int closed = between.indexOf(QStringLiteral("close ttyUSB0"));
                // indexOf gives -1 for a missing entry. Requiring ended >= 0 and closed > ended
                // thus proves that both happened and that the thread ended before its port was
                // closed.
                QVERIFY2(ended >= 0 && closed > ended, qPrintable(between.join(QLatin1String(" | "))));
            }
            previousOpen = i;
        }
    }

    // The opens column lists the ports in the order they are opened, and connects counts driver
    // starts. Without a stored port a single choice connects twice, and autoSelect decides whether
    // the first open names a port.
    void connectionsPerStoredPort_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("autoSelect");
        QTest::addColumn<int>("connects");
        QTest::addColumn<QStringList>("opens");
        QTest::newRow("stored and present") << "ttyUSB0" << false << 1 << QStringList{"open ttyUSB0"};
        // The box moves to the first real port, then the driver chooses.
        QTest::newRow("none stored, driver cannot choose")
            << QString() << false << 2 << QStringList{"open ttyUSB0", "open (any)"};
        // A driver that can choose for itself is never given the listed port, so both opens read
        // "(any)". In the row above, the first open still names ttyUSB0.
        QTest::newRow("none stored, driver chooses")
            << QString() << true << 2 << QStringList{"open (any)", "open (any)"};
    }

    void connectionsPerStoredPort()
    {
        QFETCH(QString, stored);
        QFETCH(bool, autoSelect);
        QFETCH(int, connects);
        QFETCH(QStringList, opens);
        FactoryOverride serial(ConnectionType_Serial, &ExclusiveSerial::Make);
        OneSerialPort ports;
        RoadWindow w;
        DriverSpec spec;
        spec.name = QStringLiteral("Bench");
        spec.threaded = true;
        spec.autoSelect = autoSelect;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Bench"), DeviceRecord::Connection_Serial, spec);
        // The setting is written only when the row has a value. The other rows then test a device
        // that has no such entry, not one that stores an empty name.
        if (!stored.isEmpty())
            device->SetSettingString(QLatin1StringView("CommPort"), stored);
        w.FillDeviceBox();
        w.Choose(0);
        QCOMPARE(RoadLog::Get().Count(QStringLiteral("Init Bench")), connects);
        // Collects the opens in order, so the comparison catches the right ports in the wrong
        // sequence as well as a wrong number of them.
        QStringList seen;
        for (const QString& text : RoadLog::Get().Texts())
        {
            if (text.startsWith(QLatin1String("open ")))
                seen.append(text);
        }
        QCOMPARE(seen, opens);
        QCOMPARE(ExclusiveSerial::refused, 0);
    }

    // A network device connects once per choice; the port box stays out.
    void networkDeviceConnectsOnce()
    {
        // The counterpart to the serial rows above: there is no port to pick, so nothing may
        // trigger a second connection.
        RoadWindow w;
        DriverSpec spec;
        spec.name = QStringLiteral("Net");
        spec.udp = true;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Net"), DeviceRecord::Connection_UDP, spec);
        device->info = QStringLiteral("127.0.0.1");
        w.FillDeviceBox();
        w.Choose(0);
        QCOMPARE(RoadLog::Get().Count(QStringLiteral("Init Net")), 1);
        QVERIFY(w.window->ui->cbSerialPort->isHidden());
    }

    void galvoToGantryStopsThePollFirst()
    {
        RoadWindow w;
        DriverSpec galvo;
        galvo.name = QStringLiteral("Marker");
        galvo.galvo = true;
        DriverSpec gantry;
        gantry.name = QStringLiteral("Gantry");
        w.AddDevice(QStringLiteral("Marker"), DeviceRecord::Connection_None, galvo);
        w.AddDevice(QStringLiteral("Gantry"), DeviceRecord::Connection_None, gantry);
        w.FillDeviceBox();
        w.Choose(0);
        // The poll's timer id is nonzero while a galvo driver is current. This is the starting
        // state that the switch below has to undo.
        QVERIFY(w.window->galvoTimerId != 0);
        QVERIFY(!w.window->nonGalvoDriver);
        // Emptied between the two choices, so that the create entry of the galvo driver, made
        // before this point, is not judged by the loop below.
        RoadLog::Get().Clear();
        w.Choose(1);
        const QStringList texts = RoadLog::Get().Texts();
        QVERIFY(!texts.isEmpty());
        // A create entry carries the poll's timer id at the moment a driver was made. "timer=0"
        // therefore shows that the poll had already stopped by then, which the final timer check
        // alone could not tell.
        for (const QString& text : texts)
        {
            if (text.startsWith(QLatin1String("create")))
                QCOMPARE(text, QStringLiteral("create timer=0"));
        }
        QCOMPARE(w.window->galvoTimerId, 0);
        QVERIFY(w.window->nonGalvoDriver);
        QCOMPARE(w.Driver()->GetName(), QStringLiteral("Gantry"));
    }

    void deviceWithoutDriverStaysCurrent()
    {
        RoadWindow w;
        BoxCounter boxes;
        SetMessageBoxSink(&boxes);
        // The guard is declared after the counter and so is destroyed before it. The sink is
        // cleared even when a check returns early, and the window code never keeps a pointer to a
        // dead counter.
        auto restore = qScopeGuard([] { SetMessageBoxSink(nullptr); });
        DriverSpec spec;
        spec.name = QStringLiteral("Known");
        w.AddDevice(QStringLiteral("Known"), DeviceRecord::Connection_None, spec);
        // The type name matches no registered driver, which is what leaves this device without
        // one.
        DeviceRecord* orphan = w.AddDevice(QStringLiteral("Orphan"), DeviceRecord::Connection_None,
                                           DriverSpec(), QStringLiteral("No Such Machine"));
        orphan->SetSettingBool(QLatin1StringView("DockState_Console"), true);
        w.FillDeviceBox();
        // The known device goes first so that a driver exists when the orphan is chosen. The null
        // checks below then show that the old driver was dropped, not merely that none was ever
        // made.
        w.Choose(0);
        QVERIFY(w.Driver());
        w.Choose(1);
        QCOMPARE(GetCurrentDevice(), orphan);
        QVERIFY(!GetCurrentProtocol());
        QVERIFY(!GetCurrentConnection());
        QCOMPARE(boxes.boxes, 0);
        // The counter sees just the boxes that go through the sink. This loop also looks for a
        // message box that was opened directly.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QMessageBox*>(widget));
        // Its own panel layout is applied all the same.
        QVERIFY(!w.window->consoleDock->isHidden());
    }

    // Each device keeps its panels: the one being left stores them before
    // the next one's are applied; a device that stored none gets the
    // defaults. The window is not shown, as at start-up.
    void panelsPerDevice()
    {
        RoadWindow w;
        DeviceRecord* first = w.AddDevice(QStringLiteral("First"), DeviceRecord::Connection_None);
        w.AddDevice(QStringLiteral("Second"), DeviceRecord::Connection_None);
        w.FillDeviceBox();
        QDockWidget* text = w.window->variableTextDock;
        QDockWidget* properties = w.window->shapePropertiesDock;
        w.Choose(0);
        // The defaults are the variable text panel shown and the shape properties hidden. Both are
        // then flipped, so each panel differs from its default and the two states cannot be
        // confused.
        QVERIFY(!text->isHidden());
        QVERIFY(properties->isHidden());
        text->hide();
        properties->show();
        w.Choose(1);
        QVERIFY(!text->isHidden());
        QVERIFY(properties->isHidden());
        // Starts as the opposite of the expected value, so the check proves that the setting was
        // really read. The second read works the same way: it begins with false and has to become
        // true.
        bool stored = true;
        QVERIFY(first->GetSettingBool(QLatin1StringView("DockState_VariableText"), stored));
        QVERIFY(!stored);
        QVERIFY(first->GetSettingBool(QLatin1StringView("DockState_ShapeProperties"), stored));
        QVERIFY(stored);
        w.Choose(0);
        QVERIFY(text->isHidden());
        QVERIFY(!properties->isHidden());
    }

    // A galvo marker of the "JCZFiber" type keeps the layers it was left
    // with as its defaults, unless the default layers are loaded on start.
    void galvoKeepsItsLayers_data()
    {
        // Layers are kept only when the type is "JCZFiber" and loading the defaults is off. The
        // second and third rows each break one of these two conditions.
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<bool>("loadDefaults");
        QTest::addColumn<bool>("kept");
        QTest::newRow("JCZFiber") << "JCZFiber" << false << true;
        QTest::newRow("JCZFiber loading defaults") << "JCZFiber" << true << false;
        QTest::newRow("another type") << "BSLFiber" << false << false;
    }

    void galvoKeepsItsLayers()
    {
        QFETCH(QString, typeName);
        QFETCH(bool, loadDefaults);
        QFETCH(bool, kept);
        RoadWindow w;
        GetAppPrefs()->LoadDefaultCutLayers = loadDefaults;
        DeviceRecord* marker =
            w.AddDevice(QStringLiteral("Marker"), DeviceRecord::Connection_None, DriverSpec(), typeName);
        w.AddDevice(QStringLiteral("Other"), DeviceRecord::Connection_None);
        w.FillDeviceBox();
        // The marker has to be current while its layers are edited, because they are stored at the
        // moment another device is chosen.
        w.Choose(0);
        QCOMPARE(GetCurrentDevice(), marker);
        GetCutSetting(3)->name = QStringLiteral("Kept vector");
        GetCutSetting(2, true)->name = QStringLiteral("Kept image");
        w.Choose(1);
        if (!kept)
        {
            // The list must still be empty, and the test ends here because the indexed reads below
            // would run past the end of it.
            QVERIFY(marker->defaultCutList.isEmpty());
            return;
        }
        // The whole table is stored, not just the edited entries, so an index in the stored list
        // means the same as in the live one.
        QCOMPARE(marker->defaultCutList.size(), CopyCutSettingList(false).size());
        QCOMPARE(marker->defaultImageCutList.size(), CopyCutSettingList(true).size());
        QCOMPARE(marker->defaultCutList[3]->name, QStringLiteral("Kept vector"));
        QCOMPARE(marker->defaultImageCutList[2]->name, QStringLiteral("Kept image"));
        // Copies: the live layers can change without touching them.
        QVERIFY(marker->defaultCutList[3].get() != GetCutSetting(3));
        GetCutSetting(3)->name = QStringLiteral("Changed");
        QCOMPARE(marker->defaultCutList[3]->name, QStringLiteral("Kept vector"));
    }

    // The choice appears only with at least two lasers and both low bits of the mask set. Mask 7
    // passes because 7 & 3 is 3, mask 4 fails because 4 & 3 is 0, and one laser with mask 3 fails
    // on the count.
    void lasers_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("shown");
        QTest::newRow("one laser") << 1 << 1 << false;
        QTest::newRow("one laser, both bits") << 1 << 3 << false;
        QTest::newRow("two lasers, both configured") << 2 << 3 << true;
        QTest::newRow("two lasers, first only") << 2 << 1 << false;
        QTest::newRow("two lasers, second only") << 2 << 2 << false;
        QTest::newRow("three lasers, low bits set") << 3 << 7 << true;
        QTest::newRow("two lasers, other bits") << 2 << 4 << false;
    }

    void lasers()
    {
        QFETCH(int, count);
        QFETCH(int, mask);
        QFETCH(bool, shown);
        RoadWindow w;
        DriverSpec spec;
        spec.laserCount = count;
        spec.laserMask = mask;
        DeviceRecord* device = w.AddDevice(QStringLiteral("Duo"), DeviceRecord::Connection_None, spec);
        Ui_MainWindow& f = *w.window->ui;
        // Both controls start out opposite to what SetDevice may have to set. The first laser must
        // end up chosen in every row, and the enable box must end up checked when the choice is
        // hidden.
        f.cbLaserEnabled->setChecked(false);
        f.rbLaser2->setChecked(true);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        for (QWidget* widget : {static_cast<QWidget*>(f.cbLaserEnabled), static_cast<QWidget*>(f.rbLaser1),
                                static_cast<QWidget*>(f.rbLaser2), static_cast<QWidget*>(f.lblLaser12Spacer)})
            QCOMPARE(!widget->isHidden(), shown);
        QVERIFY(f.rbLaser1->isChecked());
        // Hidden, the one laser is always on.
        QCOMPARE(f.cbLaserEnabled->isChecked(), !shown);
    }
};

QTEST_MAIN(TestDeviceSwitch)
#include "tst_deviceswitch.moc"
