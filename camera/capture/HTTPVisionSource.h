#pragma once

#include "camera/capture/VisionSource.h"

#include <QByteArray>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>

class QUdpSocket;

// One camera reached over HTTP: every response body is one picture. It lives
// on the GUI thread (its requests are asynchronous) and makes one request at
// a time, the next only after the previous one completed.
class HTTPVisionWorker : public VisionWorker
{
    Q_OBJECT

public:
    struct HTTPRequest
    {
        qint64 interval = 0; // ms to wait before sending; 0 sends at once
        QString url;         // empty: no network request, the callback gets an empty body
        std::function<void(const QByteArray& body)> callback;
        int mode = -1; // the mode whose frames it fetches; -1 for a set-up request
        // Bodies beyond this many bytes are aborted and fail the request.
        qint64 bodyLimit = FrameBodyLimit;
    };
    using FrameGenerator = std::function<HTTPRequest(HTTPVisionWorker*)>;

    static constexpr qint64 FrameBodyLimit = 32 * 1024 * 1024;
    static constexpr qint64 ConfigBodyLimit = 1024 * 1024;
    static constexpr int DefaultTransferTimeoutMs = 10000;

    HTTPVisionWorker(QString id, QString name, FrameGenerator setup);
    ~HTTPVisionWorker() override;

    QNetworkAccessManager* network = nullptr; // child of the worker
    QNetworkRequest request;
    QNetworkReply* reply = nullptr;
    HTTPRequest current;
    int streamMode = -1;
    quint32 droppedFrames = 0;
    std::deque<HTTPRequest> queue;
    QByteArray buffer;
    QTimer waitTimer;
    bool available = true;
    QString name;
    QString id;
    ModeList modes;
    FrameGenerator setupGenerator;
    std::map<int, FrameGenerator> modeGenerators;
    HTTPRequest modeRequest;
    // A request that has transferred nothing for this long fails; the
    // stream goes on with its next request.
    int transferTimeoutMs = DefaultTransferTimeoutMs;
    QTimer transferTimer;
    // Set when the request in flight failed by size or time: its body is
    // not handed on.
    bool currentFailed = false;

    bool isAvailable() override { return available; }

public slots:
    void wait_timeout();
    void requestProgress();
    void requestReadyRead();
    void requestError(QNetworkReply::NetworkError err);
    void requestFinished();
    void startMode(int device_mode) override;
    void stopMode(int device_mode) override;
    void requestSettings() override;
    void updateSettings(VisionCameraSettings settings) override;
    void start() override;
    void stop() override;
    void frameChanged(QImage image);

private slots:
    void transferTimeout();

private:
    void Enqueue(const HTTPRequest& r, bool pump);
    void Pump();
    void Send(const HTTPRequest& r);
    void Abort();
    void FailCurrent(const char* why);
};

// Announcing cameras are polled on this port.
constexpr quint16 kNetworkCameraPort = 8001;
// The discovery group and port.
constexpr auto kDiscoveryGroup = "239.116.112.116";
constexpr quint16 kDiscoveryPort = 31330;
// Announced cameras are kept up to this many per source.
constexpr int kMaxAnnouncedCameras = 16;

// What discovery needs to know of one network interface.
struct DiscoveryInterface
{
    QString name;      // the system's name (eth0, enp3s0)
    QString humanName; // the readable one ("Ethernet" on Windows)
    QNetworkInterface::InterfaceFlags flags;
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    QList<QNetworkAddressEntry> addresses;

    static DiscoveryInterface From(const QNetworkInterface& iface);
};

// On Windows the interface named exactly "Ethernet"; elsewhere any running,
// multicast-capable wired interface that is no loopback.
bool IsDiscoveryInterface(const DiscoveryInterface& iface, bool windowsRules);
// A sender may announce a camera only from inside one of the receiving
// interface's IPv4 subnets, and never as a loopback, multicast or broadcast
// address.
bool IsAcceptableAnnouncer(const QHostAddress& sender, const DiscoveryInterface& iface);

// One datagram as the poll sees it.
struct CameraAnnouncement
{
    QHostAddress sender;
    QByteArray bytes;
    DiscoveryInterface iface;
};

// The network cameras: announced IP cameras, the WeCreat camera and the
// head cameras of network lasers. Its devices stay for its whole life; a
// camera that goes away is only marked unavailable.
class HTTPVisionDeviceSource : public VisionDeviceSource
{
    Q_OBJECT

public:
    HTTPVisionDeviceSource();
    ~HTTPVisionDeviceSource() override;

    QString sourceName() override { return QStringLiteral("HTTP"); }

    void CreateHTTPCamera(const QString& id, const QString& name, const QString& url, const QString& format,
                          float fps);
    void CreateKWIPCamera(const QString& id, const QString& name, const QString& address, float fps);
    static HTTPVisionWorker::FrameGenerator CreateFrameGenerator(int interval, const QString& url, int mode);
    void AddCamera(const QString& id, const QString& name, HTTPVisionWorker::FrameGenerator generator);
    VisionDevice* FindDevice(const QString& id) const;
    static HTTPVisionWorker* WorkerOf(const VisionDevice* device);

    // --- discovery and presence
    void StartDiscovery();
    // Where the interfaces, the computer's addresses and the datagrams come
    // from; tests put their own functions here before StartDiscovery.
    std::function<QList<DiscoveryInterface>()> interfaceList;
    std::function<QList<QHostAddress>()> localAddresses;
    std::function<QList<CameraAnnouncement>()> announcementSource;
    bool windowsInterfaceRules = false;
    // The port announced cameras serve on (and head cameras are read from).
    quint16 cameraPort = kNetworkCameraPort;

    QList<QUdpSocket*> listeners;
    QList<DiscoveryInterface> listenerInterfaces; // one per listener
    QTimer announcementTimer;
    QTimer presenceTimer;
    QMap<QString, bool> knownCameras;

    // The WeCreat camera's picture URL from the preferences; empty when the
    // address is no IPv4 address with an optional port.
    static QString WeCreatPictureUrl();
    static QHostAddress WeCreatLocalAddress();

public slots:
    void refreshDevices() override;
    void ReadAnnouncements();
    void CheckWeCreatCamera();

private:
    void ReadAnnouncement(const CameraAnnouncement& announcement);
    QList<CameraAnnouncement> ReadListeners();
    bool m_capNoted = false;
};

// Camera ids and names of the network cameras.
QString NetworkCameraId(const QString& address);
