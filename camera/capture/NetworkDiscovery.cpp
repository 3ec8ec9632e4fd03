// Which network cameras exist: multicast announcements, the WeCreat
// camera's presence check and the head cameras of network lasers.

#include "camera/capture/HTTPVisionSource.h"

#include "CoreGui/settings/AppPrefs.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace
{
const QString kWeCreatId = QStringLiteral("KWHTTP:wecreat");
const QString kWeCreatName = QStringLiteral("WeCreat Camera");
constexpr quint16 kWeCreatDefaultPort = 8080;
constexpr float kAnnouncedFps = 2.0f;
constexpr float kWeCreatFps = 0.5f;

QList<DiscoveryInterface> SystemInterfaces()
{
    QList<DiscoveryInterface> list;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        list.append(DiscoveryInterface::From(iface));
    return list;
}
} // namespace

// A snapshot: a listener keeps the copy taken in StartDiscovery, so addresses the interface gains
// later do not widen what IsAcceptableAnnouncer accepts for it.
DiscoveryInterface DiscoveryInterface::From(const QNetworkInterface& iface)
{
    DiscoveryInterface d;
    d.name = iface.name();
    d.humanName = iface.humanReadableName();
    d.flags = iface.flags();
    d.type = iface.type();
    d.addresses = iface.addressEntries();
    return d;
}

bool IsDiscoveryInterface(const DiscoveryInterface& iface, bool windowsRules)
{
    const QNetworkInterface::InterfaceFlags f = iface.flags;
    if (!f.testFlag(QNetworkInterface::IsRunning) || f.testFlag(QNetworkInterface::IsLoopBack) ||
        !f.testFlag(QNetworkInterface::CanMulticast) || iface.type != QNetworkInterface::Ethernet)
        return false;
    return !windowsRules || iface.humanName == QLatin1String("Ethernet");
}

bool IsAcceptableAnnouncer(const QHostAddress& sender, const DiscoveryInterface& iface)
{
    bool ok = false;
    const quint32 ip = sender.toIPv4Address(&ok);
    // An IPv6 sender with no IPv4 equivalent leaves ok false; ip 0 is the unspecified address.
    if (!ok || sender.isLoopback() || sender.isMulticast() || sender.isBroadcast() || ip == 0)
        return false;
    for (const QNetworkAddressEntry& entry : iface.addresses)
    {
        bool own = false;
        const quint32 local = entry.ip().toIPv4Address(&own);
        const int prefix = entry.prefixLength();
        // Qt gives a prefix of -1 when it is not known, and a prefix of 0 would give an empty mask
        // that every sender matches.
        if (!own || prefix < 1 || prefix > 32)
            continue;
        // Prefix 24 gives ~0x000000ff = 0xffffff00, so the first three bytes must agree. Prefix 32
        // is split off because shifting a 32-bit value by 32 is undefined.
        const quint32 mask = prefix == 32 ? 0xffffffffu : ~(0xffffffffu >> prefix);
        if ((ip & mask) != (local & mask))
            continue;
        // The subnet's own broadcast address is no camera either.
        if (prefix < 31 && (ip | mask) == 0xffffffffu)
            return false;
        // The interface may report a broadcast address other than the computed one.
        if (!entry.broadcast().isNull() &&
            entry.broadcast().isEqual(sender, QHostAddress::TolerantConversion))
            return false;
        return true;
    }
    return false;
}

// Opens one socket per accepted interface. The polling timer starts even when no listener came up,
// since announcementSource can deliver datagrams without a socket.
void HTTPVisionDeviceSource::StartDiscovery()
{
    const QList<DiscoveryInterface> interfaces = interfaceList ? interfaceList() : SystemInterfaces();
    for (const DiscoveryInterface& iface : interfaces)
    {
        if (!IsDiscoveryInterface(iface, windowsInterfaceRules))
            continue;
        auto* socket = new QUdpSocket(this);
        if (!socket->bind(QHostAddress(QHostAddress::AnyIPv4), kDiscoveryPort,
                          QUdpSocket::DefaultForPlatform))
        {
            qDebug() << "CamCap: Failed to bind multicast socket";
            delete socket;
            continue;
        }
        const QNetworkInterface system = QNetworkInterface::interfaceFromName(iface.name);
        if (system.isValid() &&
            socket->joinMulticastGroup(QHostAddress(QLatin1String(kDiscoveryGroup)), system))
        {
            qDebug() << "CamCap: listener added to" << iface.name;
            listeners.append(socket);
            // Appended together with the socket: ReadListeners finds a socket's interface under
            // the same index.
            listenerInterfaces.append(iface);
        }
        else
        {
            qDebug() << "CamCap: Multicast join failed";
            delete socket;
        }
    }
    connect(&announcementTimer, &QTimer::timeout, this, &HTTPVisionDeviceSource::ReadAnnouncements,
            Qt::UniqueConnection);
    announcementTimer.setTimerType(Qt::CoarseTimer);
    announcementTimer.start(500);
}

QList<CameraAnnouncement> HTTPVisionDeviceSource::ReadListeners()
{
    QList<CameraAnnouncement> read;
    for (int i = 0; i < listeners.size(); ++i)
    {
        QUdpSocket* socket = listeners[i];
        // Empties the socket, so that a burst does not wait for later ticks.
        while (socket->hasPendingDatagrams())
        {
            const QNetworkDatagram datagram = socket->receiveDatagram(socket->pendingDatagramSize());
            read.append({datagram.senderAddress(), datagram.data(), listenerInterfaces.value(i)});
        }
    }
    return read;
}

void HTTPVisionDeviceSource::ReadAnnouncements()
{
    const QList<CameraAnnouncement> datagrams = announcementSource ? announcementSource() : ReadListeners();
    for (const CameraAnnouncement& announcement : datagrams)
        ReadAnnouncement(announcement);
}

// Makes a camera from the sender address alone; of the payload it only asks that there is some.
void HTTPVisionDeviceSource::ReadAnnouncement(const CameraAnnouncement& announcement)
{
    if (announcement.bytes.isEmpty())
        return;
    if (!IsAcceptableAnnouncer(announcement.sender, announcement.iface))
        return;
    // A sender given as IPv4 mapped into IPv6 takes the plain IPv4 form here, so one camera gets
    // one id.
    const QString address = QHostAddress(announcement.sender.toIPv4Address()).toString();
    const QString id = NetworkCameraId(address);
    if (knownCameras.value(id, false))
        return;
    // Known cameras have returned above, so the limit meets only new ones: with 16 listed, a
    // seventeenth address is dropped, and logged just the first time.
    if (knownCameras.size() >= kMaxAnnouncedCameras)
    {
        if (!m_capNoted)
            qDebug() << "CamCap: announcement ignored, camera limit reached:" << address;
        m_capNoted = true;
        return;
    }
    CreateKWIPCamera(id, QStringLiteral("KW IP Camera @ ") + address, address, kAnnouncedFps);
    knownCameras.insert(id, true);
}

QString HTTPVisionDeviceSource::WeCreatPictureUrl()
{
    const AppPrefs* prefs = GetAppPrefs();
    const QString text = (prefs ? prefs->WeCreatCameraAddress : AppPrefs().WeCreatCameraAddress).trimmed();
    // Empty text gives one empty part, which fails the IPv4 test below; an IPv6 address has at
    // least two colons and fails the part count.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.isEmpty() || parts.size() > 2)
        return QString();
    // QHostAddress looks up no names, so a host name is refused as well.
    const QHostAddress host(parts[0]);
    if (host.protocol() != QAbstractSocket::IPv4Protocol)
        return QString();
    quint16 port = kWeCreatDefaultPort;
    if (parts.size() == 2)
    {
        bool ok = false;
        // Range-checked before the cast: 65536 would become port 0 in 16 bits.
        const uint value = parts[1].toUInt(&ok, 10);
        if (!ok || value < 1 || value > 65535)
            return QString();
        port = quint16(value);
    }
    return QStringLiteral("http://%1:%2/camera/take_photo").arg(host.toString()).arg(port);
}

QHostAddress HTTPVisionDeviceSource::WeCreatLocalAddress()
{
    const AppPrefs* prefs = GetAppPrefs();
    return QHostAddress((prefs ? prefs->WeCreatLocalAddress : AppPrefs().WeCreatLocalAddress).trimmed());
}

// Takes the camera as present while this computer holds the configured local address; the camera
// itself is not asked. The first sighting creates the device, later calls only switch its
// availability.
void HTTPVisionDeviceSource::CheckWeCreatCamera()
{
    const QHostAddress wanted = WeCreatLocalAddress();
    bool present = false;
    if (!wanted.isNull())
    {
        const QList<QHostAddress> own = localAddresses ? localAddresses() : QNetworkInterface::allAddresses();
        for (const QHostAddress& address : own)
            present = present || address.isEqual(wanted, QHostAddress::TolerantConversion);
    }
    VisionDevice* device = FindDevice(kWeCreatId);
    if (device)
    {
        HTTPVisionWorker* worker = WorkerOf(device);
        if (!worker)
            return;
        // The list is refreshed only when presence changes, and the flag is set first so that the
        // refresh can see it.
        if (!worker->available && present)
        {
            worker->available = true;
            refreshDevices();
        }
        else if (worker->available && !present)
        {
            device->Stop(nullptr);
            worker->available = false;
            refreshDevices();
        }
        return;
    }
    if (!present)
        return;
    // Read just when the device is created. An unusable address creates nothing, so a later call
    // tries again.
    const QString url = WeCreatPictureUrl();
    if (url.isEmpty())
    {
        qDebug() << "CamCap: the WeCreat camera address is not usable";
        return;
    }
    CreateHTTPCamera(kWeCreatId, kWeCreatName, url, QStringLiteral("PNG"), kWeCreatFps);
}
