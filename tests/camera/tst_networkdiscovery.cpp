// Which network cameras exist: announcements fed in by the test, the WeCreat
// presence check over test addresses and the head cameras of lasers.

#include "CoreGui/services/LaserCameras.h"
#include "CoreGui/settings/AppPrefs.h"
#include "camera/capture/CameraCap.h"
#include "camera/capture/HTTPVisionSource.h"
#include "camera/capture/Qt6VisionSource.h"
#include "support/TestSupport.h"
#include "support/camera/HttpCameraFixtures.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
QNetworkAddressEntry Entry(const char* ip, int prefix)
{
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(QLatin1String(ip)));
    entry.setPrefixLength(prefix);
    return entry;
}

// A wired interface on 192.168.1.5/24.
DiscoveryInterface Wired()
{
    DiscoveryInterface iface;
    iface.name = QStringLiteral("eth0");
    iface.humanName = QStringLiteral("eth0");
    // Up, running and multicast are the flags interfaceSelection treats as required, so a datagram
    // that came in through this interface is not turned down for the interface's own state.
    iface.flags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast |
                  QNetworkInterface::CanBroadcast;
    iface.type = QNetworkInterface::Ethernet;
    iface.addresses = {Entry("192.168.1.5", 24)};
    return iface;
}

// The default bytes are deliberately not empty: an empty datagram announces nothing, whoever sends
// it.
CameraAnnouncement From(const char* sender, const QByteArray& bytes = "camera")
{
    return {QHostAddress(QLatin1String(sender)), bytes, Wired()};
}

// A network source fed by the test: no sockets, announcements from a list,
// the computer's addresses from another.
struct FedSource
{
    // Replaces the three outside inputs before StartDiscovery, so that discovery starts on the
    // test's functions. Two of the lambdas hold `this`, so the struct has to stay at the address
    // where it was built.
    FedSource()
    {
        source.interfaceList = [] { return QList<DiscoveryInterface>(); };
        source.announcementSource = [this]
        {
            // Copied and then emptied, so a datagram is handed over once; a further read gets an
            // empty list until Announce fills it again.
            const QList<CameraAnnouncement> next = pending;
            pending.clear();
            return next;
        };
        source.localAddresses = [this] { return addresses; };
        source.StartDiscovery();
    }
    // Replaces what is pending instead of appending, then reads at once in the same call. Tests
    // can therefore check the devices straight after it, without waiting for events.
    void Announce(const QList<CameraAnnouncement>& datagrams)
    {
        pending = datagrams;
        source.ReadAnnouncements();
    }
    HTTPVisionDeviceSource source;
    QList<CameraAnnouncement> pending;
    QList<QHostAddress> addresses;
};

// Runs the worker's own setupGenerator and takes the URL from its result. A device without a
// worker gives a null string, so a comparison with a real URL fails instead of crashing.
QString SetupUrl(const VisionDevice* device)
{
    HTTPVisionWorker* worker = HTTPVisionDeviceSource::WorkerOf(device);
    return worker ? worker->setupGenerator(worker).url : QString();
}

// The facade after a set-up whose sources see no system camera, interface
// or address.
void QuietSetUp(CameraCap& cap, std::function<void(HTTPVisionDeviceSource*)> configure = {})
{
    cap.setupHooks.localCameras = [] { return QList<Qt6CameraEntry>(); };
    cap.setupHooks.sourceCreated = [configure](VisionDeviceSource* source)
    {
        // The hook receives the base type; the cast gives null for other kinds of source, which
        // are left as they are.
        if (auto* network = qobject_cast<HTTPVisionDeviceSource*>(source))
        {
            network->interfaceList = [] { return QList<DiscoveryInterface>(); };
            network->localAddresses = [] { return QList<QHostAddress>(); };
            if (configure)
                configure(network);
        }
    };
    cap.CreateSources();
}
} // namespace

// Drives network camera discovery without real announcements: tests put datagrams or local
// addresses into hooks, call the reading or checking method directly, and compare the device list,
// the workers' `available` flags and the number of deviceList signals. FedSource tests a source
// alone, while QuietSetUp builds the whole facade for the calls that add and remove head cameras.
// A signal count matters as much as the list, since a repeated announcement or an unchanged
// presence must not publish again. Spies are created after the set-up they should not count.
class TestNetworkDiscovery : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, because a QSignalSpy can record signal arguments only when their
    // types are known to the meta-type system.
    void initTestCase() { RegisterVisionMetaTypes(); }
    // Qt Test calls init and cleanup around each data row as well, so the preferences a row
    // changes belong to a scope object of its own.
    void init() { m_prefs = std::make_unique<AppPrefsScope>(); }
    void cleanup() { m_prefs.reset(); }

    void interfaceSelection_data()
    {
        QTest::addColumn<QString>("humanName");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("windowsRules");
        QTest::addColumn<bool>("selected");
        // The complete set of required flags. The failing Linux rows each depart from the wired
        // row in one respect: a missing flag, the added loopback flag or the wireless type.
        const int good =
            int(QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast);
        const int ethernet = int(QNetworkInterface::Ethernet);
        QTest::newRow("linux wired") << "enp3s0" << good << ethernet << false << true;
        QTest::newRow("linux not running")
            << "eth0" << int(QNetworkInterface::IsUp | QNetworkInterface::CanMulticast) << ethernet << false
            << false;
        QTest::newRow("linux no multicast")
            << "eth0" << int(QNetworkInterface::IsUp | QNetworkInterface::IsRunning) << ethernet << false
            << false;
        QTest::newRow("linux loopback")
            << "lo" << (good | int(QNetworkInterface::IsLoopBack)) << ethernet << false << false;
        QTest::newRow("linux wireless") << "wlan0" << good << int(QNetworkInterface::Wifi) << false << false;
        QTest::newRow("windows Ethernet") << "Ethernet" << good << ethernet << true << true;
        // Flags and type equal those of the accepted row, so the name alone decides. "Ethernet 2"
        // shows that the whole name has to match, not just its beginning.
        QTest::newRow("windows second adapter") << "Ethernet 2" << good << ethernet << true << false;
        QTest::newRow("windows other name") << "LAN" << good << ethernet << true << false;
    }
    void interfaceSelection()
    {
        QFETCH(QString, humanName);
        QFETCH(int, flags);
        QFETCH(int, type);
        QFETCH(bool, windowsRules);
        QFETCH(bool, selected);
        DiscoveryInterface iface;
        iface.humanName = humanName;
        iface.flags = QNetworkInterface::InterfaceFlags(flags);
        iface.type = QNetworkInterface::InterfaceType(type);
        // The platform rules come in as an argument, so both sets are tested on whichever system
        // runs the test.
        QCOMPARE(IsDiscoveryInterface(iface, windowsRules), selected);
    }

    // Covers a repeat inside one batch and a repeat in a later one. The id is made from the
    // sender's address, so all three datagrams lead to the same device and only the first one
    // publishes.
    void oneSenderTwiceIsOneCamera()
    {
        FedSource fed;
        QSignalSpy published(&fed.source, &VisionDeviceSource::deviceList);
        fed.Announce({From("192.168.1.20"), From("192.168.1.20")});
        fed.Announce({From("192.168.1.20")});
        QCOMPARE(fed.source.devices.size(), 1);
        const VisionDevice* device = fed.source.devices.first();
        QCOMPARE(device->id, QStringLiteral("KWUDP:192.168.1.20"));
        QCOMPARE(device->name, QStringLiteral("KW IP Camera @ 192.168.1.20"));
        QCOMPARE(SetupUrl(device), QStringLiteral("http://192.168.1.20:8001/config"));
        QCOMPARE(published.count(), 1);
        // A missing key would give a default value and fail here, so this checks both that the
        // entry exists and that it is true.
        QVERIFY(fed.source.knownCameras.value(QStringLiteral("KWUDP:192.168.1.20")));
    }

    void sendersThatAnnounceNothing_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QByteArray>("bytes");
        // This sender would be accepted with any content, so the empty payload is the sole reason
        // for refusal. The other rows carry a byte, which leaves the address as the reason.
        QTest::newRow("empty datagram") << "192.168.1.20" << QByteArray();
        QTest::newRow("outside the subnet") << "192.168.2.20" << QByteArray("x");
        QTest::newRow("loopback") << "127.0.0.1" << QByteArray("x");
        QTest::newRow("multicast") << "239.116.112.116" << QByteArray("x");
        QTest::newRow("broadcast") << "255.255.255.255" << QByteArray("x");
        QTest::newRow("subnet broadcast") << "192.168.1.255" << QByteArray("x");
        QTest::newRow("IPv6") << "fe80::1" << QByteArray("x");
    }
    void sendersThatAnnounceNothing()
    {
        QFETCH(QString, sender);
        QFETCH(QByteArray, bytes);
        FedSource fed;
        QSignalSpy published(&fed.source, &VisionDeviceSource::deviceList);
        // A refused datagram must leave no trace: no device, no entry in knownCameras and no
        // signal.
        fed.Announce({{QHostAddress(sender), bytes, Wired()}});
        QVERIFY(fed.source.devices.isEmpty());
        QVERIFY(fed.source.knownCameras.isEmpty());
        QCOMPARE(published.count(), 0);
    }

    void aSenderIsJudgedByItsOwnInterface()
    {
        DiscoveryInterface other = Wired();
        other.addresses = {Entry("10.0.0.2", 8)};
        FedSource fed;
        fed.Announce({{QHostAddress(QStringLiteral("10.20.30.40")), "x", other},
                      {QHostAddress(QStringLiteral("10.20.30.41")), "x", Wired()}});
        QCOMPARE(fed.source.devices.size(), 1);
        QCOMPARE(fed.source.devices.first()->id, QStringLiteral("KWUDP:10.20.30.40"));
    }

    void atMostSixteenAnnouncedCameras()
    {
        FedSource fed;
        QList<CameraAnnouncement> many;
        for (int i = 0; i < 17; ++i)
            many.append({QHostAddress(QStringLiteral("192.168.1.%1").arg(100 + i)), "x", Wired()});
        fed.Announce(many);
        QCOMPARE(fed.source.devices.size(), 16);
        QVERIFY(!fed.source.FindDevice(QStringLiteral("KWUDP:192.168.1.116")));
        // One already known stays answered without a new device.
        fed.Announce({From("192.168.1.100")});
        QCOMPARE(fed.source.devices.size(), 16);
    }

    void headCameraKeepsItsUrlWhenItAnnouncesItself()
    {
        CameraCap cap;
        QuietSetUp(cap);
        HTTPVisionDeviceSource* network = cap.NetworkCameraSource();
        QVERIFY(network);
        QList<CameraAnnouncement> pending{From("192.168.1.20")};
        // Replaces the hook on the finished source. The lambda refers to the local list, so the
        // source may read announcements only while that list exists.
        network->announcementSource = [&pending]
        {
            const QList<CameraAnnouncement> next = pending;
            pending.clear();
            return next;
        };
        // The head camera gets the same id an announcement from this address would get. That is
        // what lets the later announcement find the existing device instead of adding one with the
        // /config URL.
        cap.AddLaserCamera(QStringLiteral("192.168.1.20"), QStringLiteral("Corvane Camera"));
        VisionDevice* head = network->FindDevice(QStringLiteral("KWUDP:192.168.1.20"));
        QVERIFY(head);
        QCOMPARE(head->name, QStringLiteral("Corvane Camera @ 192.168.1.20"));
        QCOMPARE(SetupUrl(head), QStringLiteral("http://192.168.1.20:8001/streamJpg/2"));
        network->ReadAnnouncements();
        QCOMPARE(network->devices.size(), 1);
        QCOMPARE(SetupUrl(head), QStringLiteral("http://192.168.1.20:8001/streamJpg/2"));
        QVERIFY(network->knownCameras.value(QStringLiteral("KWUDP:192.168.1.20")));
        // Locals are destroyed in reverse order, `pending` before `cap`, so the sources are
        // released here while the list their hook refers to is still alive.
        cap.ReleaseSources();
    }

    void removingUnknownOrAbsentCamerasPublishesNothing()
    {
        CameraCap cap;
        QuietSetUp(cap);
        HTTPVisionDeviceSource* network = cap.NetworkCameraSource();
        QSignalSpy published(network, &VisionDeviceSource::deviceList);
        // Neither an address that was never added nor an empty one changes the list, so listeners
        // must not be told anything.
        cap.RemoveLaserCamera(QStringLiteral("192.168.1.30"));
        cap.RemoveLaserCamera(QString());
        QCOMPARE(published.count(), 0);

        cap.AddLaserCamera(QStringLiteral("192.168.1.30"), QStringLiteral("Head"));
        QCOMPARE(published.count(), 1);
        cap.RemoveLaserCamera(QStringLiteral("192.168.1.30"));
        QCOMPARE(published.count(), 2);
        // Removal does not delete the device: it stays in `devices`, is marked unavailable, and
        // its name is still in the published list. A second removal finds it already unavailable
        // and publishes nothing.
        QVERIFY(!HTTPVisionDeviceSource::WorkerOf(network->devices.first())->available);
        QCOMPARE(published.last().at(1).toStringList(), QStringList{"Head @ 192.168.1.30"});
        cap.RemoveLaserCamera(QStringLiteral("192.168.1.30"));
        QCOMPARE(published.count(), 2);
        // Added again: present again, the same device.
        cap.AddLaserCamera(QStringLiteral("192.168.1.30"), QStringLiteral("Head"));
        QCOMPARE(network->devices.size(), 1);
        QVERIFY(HTTPVisionDeviceSource::WorkerOf(network->devices.first())->available);
        cap.ReleaseSources();
    }

    void driversReachTheInstalledFacade()
    {
        // Held by pointer so that the facade can be destroyed in the middle of the test, while the
        // static LaserCameras calls go on.
        auto cap = std::make_unique<CameraCap>();
        QuietSetUp(*cap);
        cap->InstallLaserCameraHandlers();
        LaserCameras::AddLaserCamera(QStringLiteral("192.168.1.40"), QStringLiteral("Corvane Camera"));
        QVERIFY(cap->NetworkCameraSource()->FindDevice(QStringLiteral("KWUDP:192.168.1.40")));
        cap->ReleaseSources();
        // Without sources the calls do nothing.
        LaserCameras::AddLaserCamera(QStringLiteral("192.168.1.41"), QStringLiteral("Corvane Camera"));
        cap.reset();
        // A facade that is gone is no longer called.
        LaserCameras::AddLaserCamera(QStringLiteral("192.168.1.42"), QStringLiteral("Corvane Camera"));
        // There is nothing left to compare at this point; the test passes if the calls return
        // without touching the destroyed facade.
        LaserCameras::RemoveLaserCamera(QStringLiteral("192.168.1.42"));
    }

    void weCreatPresence_data()
    {
        // `exists` and `available` describe the state before the check and `present` whether the
        // computer has the expected address; the rest is the outcome. A publication is expected
        // just where the camera appears or its availability changes, so a steady state gives 0.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("availableAfter");
        QTest::addColumn<int>("publications");
        QTest::newRow("absent camera comes back") << true << false << true << 1 << true << 1;
        QTest::newRow("present camera goes") << true << true << false << 1 << false << 1;
        QTest::newRow("present stays") << true << true << true << 1 << true << 0;
        QTest::newRow("absent stays") << true << false << false << 1 << false << 0;
        QTest::newRow("appears") << false << false << true << 1 << true << 1;
        QTest::newRow("never there") << false << false << false << 0 << false << 0;
    }
    void weCreatPresence()
    {
        QFETCH(bool, exists);
        QFETCH(bool, available);
        QFETCH(bool, present);
        QFETCH(int, devices);
        QFETCH(bool, availableAfter);
        QFETCH(int, publications);
        FedSource fed;
        const QHostAddress local(QStringLiteral("192.168.200.2"));
        if (exists)
        {
            // Lets the source create the device by a real check and then forces the flag, which
            // gives the "absent" rows a known but unavailable camera.
            fed.addresses = {local};
            fed.source.CheckWeCreatCamera();
            HTTPVisionDeviceSource::WorkerOf(fed.source.devices.first())->available = available;
        }
        fed.addresses = present ? QList<QHostAddress>{QHostAddress(QStringLiteral("10.1.1.1")), local}
                                : QList<QHostAddress>{QHostAddress(QStringLiteral("10.1.1.1"))};
        // Created after the preparation, whose own publication would otherwise be counted.
        QSignalSpy published(&fed.source, &VisionDeviceSource::deviceList);
        fed.source.CheckWeCreatCamera();
        QCOMPARE(fed.source.devices.size(), devices);
        QCOMPARE(published.count(), publications);
        // The remaining checks call first(), which needs a list that is not empty.
        if (devices == 0)
            return;
        const VisionDevice* device = fed.source.devices.first();
        QCOMPARE(device->id, QStringLiteral("KWHTTP:wecreat"));
        QCOMPARE(device->name, QStringLiteral("WeCreat Camera"));
        QCOMPARE(SetupUrl(device), QStringLiteral("http://192.168.200.1:8080/camera/take_photo"));
        QCOMPARE(HTTPVisionDeviceSource::WorkerOf(device)->available, availableAfter);
        if (publications)
            QCOMPARE(published.last().at(1).toStringList(), QStringList{"WeCreat Camera"});
    }

    void weCreatLocalAddressMatchesItsMappedForm()
    {
        FedSource fed;
        // The IPv4 address written as IPv6. QHostAddress's == is strict and calls the two forms
        // different, so the comparison has to allow the conversion.
        fed.addresses = {QHostAddress(QStringLiteral("::ffff:192.168.200.2"))};
        fed.source.CheckWeCreatCamera();
        QCOMPARE(fed.source.devices.size(), 1);
    }

    void weCreatAddresses_data()
    {
        // An empty `url` means the address is refused. Accepted are IPv4 addresses with an
        // optional port: blanks around them are cut off and 8080 is added when no port is given,
        // while 70000 fails because ports end at 65535.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");
        QTest::newRow("default port") << "192.168.200.1"
                                      << "http://192.168.200.1:8080/camera/take_photo";
        QTest::newRow("own port") << "127.0.0.1:5555"
                                  << "http://127.0.0.1:5555/camera/take_photo";
        QTest::newRow("spaces") << " 10.0.0.9 "
                                << "http://10.0.0.9:8080/camera/take_photo";
        QTest::newRow("host name") << "camera.local"
                                   << "";
        QTest::newRow("port too large") << "10.0.0.9:70000"
                                        << "";
        QTest::newRow("port zero") << "10.0.0.9:0"
                                   << "";
        QTest::newRow("path") << "10.0.0.9/x"
                              << "";
        QTest::newRow("IPv6") << "::1"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void weCreatAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, url);
        m_prefs->prefs.WeCreatCameraAddress = address;
        QCOMPARE(HTTPVisionDeviceSource::WeCreatPictureUrl(), url);
        FedSource fed;
        // The computer is on the camera's network in all rows, so the configured address alone
        // decides: a refused one must produce no device even though the presence check succeeds.
        fed.addresses = {QHostAddress(QStringLiteral("192.168.200.2"))};
        fed.source.CheckWeCreatCamera();
        QCOMPARE(fed.source.devices.size(), url.isEmpty() ? 0 : 1);
    }

    void weCreatCameraStreamsItsPicturesAndStopsWithItsNetwork()
    {
        ScriptedCamera camera([](int n, const QByteArray&) { return ScriptedCamera::Picture(n); });
        m_prefs->prefs.WeCreatCameraAddress = camera.Address();
        m_prefs->prefs.WeCreatLocalAddress = QStringLiteral("127.0.0.1");
        FedSource fed;
        fed.addresses = {QHostAddress(QHostAddress::LocalHost)};
        fed.source.CheckWeCreatCamera();
        VisionDevice* device = fed.source.FindDevice(QStringLiteral("KWHTTP:wecreat"));
        QVERIFY(device);
        ModeList* modes = nullptr;
        // The mode list arrives through the callback later, so the test keeps events running until
        // the pointer is set. The lambda writes to a local variable, which must outlive the
        // answer.
        device->Start([&modes](ModeList* list) { modes = list; });
        QTRY_VERIFY(modes);
        QCOMPARE(device->state, VisionDevice::Running);
        const CameraMode* mode = modes->modes.at(0);
        QCOMPARE(mode->format, QStringLiteral("PNG"));
        // Half a frame per second is one picture every 2000 ms, the same pace the mode's generator
        // gives as its interval.
        QCOMPARE(mode->rates, QList<float>{0.5f});
        HTTPVisionWorker* worker = HTTPVisionDeviceSource::WorkerOf(device);
        QCOMPARE(worker->modeGenerators.at(0)(worker).interval, qint64(2000));
        QCOMPARE(camera.Targets().value(0), QByteArray("/camera/take_photo"));

        // The network goes: the device stops, the list still names it.
        QSignalSpy published(&fed.source, &VisionDeviceSource::deviceList);
        // Losing the local address stops the running device as well as marking it unavailable. The
        // state is polled because the stop may need further events, while the flag and the signal
        // are checked afterwards.
        fed.addresses = {QHostAddress(QStringLiteral("10.1.1.1"))};
        fed.source.CheckWeCreatCamera();
        QTRY_COMPARE(device->state, VisionDevice::Idle);
        QVERIFY(!worker->available);
        QCOMPARE(published.count(), 1);
        QCOMPARE(published.last().at(1).toStringList(), QStringList{"WeCreat Camera"});
        // It comes back: present again, not restarted.
        fed.addresses = {QHostAddress(QHostAddress::LocalHost)};
        fed.source.CheckWeCreatCamera();
        QVERIFY(worker->available);
        // Coming back restores availability and publishes a second time, but leaves the device
        // idle; starting it again takes a new call to Start.
        QCOMPARE(device->state, VisionDevice::Idle);
        QCOMPARE(published.count(), 2);
    }

private:
    // A pointer, so that init and cleanup can create and drop the scope around a test; a plain
    // member would last for the whole run.
    std::unique_ptr<AppPrefsScope> m_prefs;
};

QTEST_MAIN(TestNetworkDiscovery)
#include "tst_networkdiscovery.moc"
