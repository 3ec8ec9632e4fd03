#include "app/shell/LocalCommandPort.h"

#include "app/shell/LocalCommandPortWindow.h"
#include "app/shell/UdpSocketTable.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/laser/Protocol.h"
#include "app/shell/SingleInstance.h"
#include "widgets/FileCommands.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

#include <cerrno>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
std::optional<quint16> g_defaultPort;

bool ModalDialogOpen()
{
    return QApplication::activeModalWidget() != nullptr;
}

// The commands that open or import a file: never refused, they wait.
bool IsFileCommand(const QByteArray& data)
{
    return data.startsWith("LOADFILE:") || data.startsWith("FORCELOAD:") || data.startsWith("IMPORT:");
}

bool ReadableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

struct SocketEnd
{
    QHostAddress address;
    quint16 port = 0;
};

// The sender of the next datagram, which stays queued: its socket is
// looked up while the sender, waiting for it to be read, still holds it.
std::optional<SocketEnd> PeekSender(qintptr descriptor)
{
    sockaddr_storage from{};
    socklen_t length = sizeof(from);
    char byte = 0;
    ssize_t got = 0;
    do
        got = ::recvfrom(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&from), &length);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return std::nullopt;
    SocketEnd end;
    end.address = QHostAddress(reinterpret_cast<const sockaddr*>(&from));
    if (from.ss_family == AF_INET)
        end.port = ntohs(reinterpret_cast<const sockaddr_in*>(&from)->sin_port);
    else if (from.ss_family == AF_INET6)
        end.port = ntohs(reinterpret_cast<const sockaddr_in6*>(&from)->sin6_port);
    else
        return std::nullopt;
    return end;
}
} // namespace

quint16 LocalCommandPort::DefaultPort()
{
    return g_defaultPort.value_or(CommandPort());
}

void LocalCommandPort::SetDefaultPort(quint16 port)
{
    g_defaultPort = port;
}

LocalCommandPort::LocalCommandPort(LocalCommandPortWindow& window, quint16 port, QObject* parent)
    : QObject(parent), listenPort(port), m_window(window)
{
}

LocalCommandPort::~LocalCommandPort() = default;

bool LocalCommandPort::Bind()
{
    delete socket;
    socket = new QUdpSocket(this);
    if (socket->bind(QHostAddress(QHostAddress::LocalHost), listenPort, QUdpSocket::DontShareAddress))
    {
        // A sender waits for its datagram to be read; the answer can wait
        // for the timer.
        connect(socket, &QUdpSocket::readyRead, this, &LocalCommandPort::TakeArrivals);
        return true;
    }
    const QString error = socket->errorString();
    delete socket;
    socket = nullptr;
    // The window works without the port; the tick tries again. Said once.
    if (!bindFailureLogged)
    {
        bindFailureLogged = true;
        QStringList owners;
        const uint self = uint(::geteuid());
        for (const uint uid : LoopbackPortOwners(ReadUdpSockets(), listenPort))
            owners.append(uid == self ? QStringLiteral("this user") : QStringLiteral("user %1").arg(uid));
        owners.removeDuplicates();
        qDebug().noquote() << QStringLiteral("Command port %1 cannot be bound (%2; held by %3): this instance "
                                             "works without it")
                                  .arg(listenPort)
                                  .arg(error, owners.isEmpty() ? QStringLiteral("no one known")
                                                               : owners.join(QStringLiteral(", ")));
    }
    return false;
}

void LocalCommandPort::RetryBind()
{
    if (socket)
        return;
    if (rebindCounter == 0)
        Bind();
    rebindCounter = (rebindCounter + 1) % 8;
}

void LocalCommandPort::StartupDone()
{
    if (!startupRunning)
        return;
    startupRunning = false;
    RunNextHeldFile();
}

qsizetype LocalCommandPort::Waiting()
{
    TakeArrivals();
    return arrived.size();
}

void LocalCommandPort::TakeArrivals()
{
    while (socket && socket->hasPendingDatagrams())
    {
        const std::optional<SocketEnd> peeked = PeekSender(socket->socketDescriptor());
        const bool sentBySameUser = peeked && SentBySameUser(peeked->address, peeked->port);
        const QNetworkDatagram datagram = socket->receiveDatagram(socket->pendingDatagramSize());
        const QByteArray data = datagram.data();
        const QHostAddress sender = datagram.senderAddress();
        // The port opens files and runs jobs: nothing from outside this
        // computer, whatever reached the socket.
        if (!sender.isLoopback())
        {
            if (DebugLogEnabled)
                qDebug() << "Command datagram from" << sender.toString() << "dropped";
            continue;
        }
        // Nor from another account on it: it may throw away work or fire
        // the laser.
        if (!sentBySameUser || peeked->address != sender || peeked->port != datagram.senderPort())
        {
            if (DebugLogEnabled)
                qDebug() << "Command datagram from" << sender.toString() << datagram.senderPort()
                         << "not sent by this user: dropped";
            continue;
        }
        if (data.isEmpty())
            continue;
        if (DebugLogEnabled)
            qDebug() << "DGRec:" << data;
        if (arrived.size() + heldFiles.size() >= kMostTaken)
        {
            if (DebugLogEnabled)
                qDebug() << "Command datagram dropped:" << kMostTaken << "wait already:" << data;
            continue;
        }
        // A second start hands its file over and ends, whatever the window
        // shows: a refusal would lose it.
        if (startupRunning && IsFileCommand(data))
        {
            heldFiles.append(PortCommand{data, sender});
            if (DebugLogEnabled)
                qDebug() << "Opens once the start-up is done:" << data;
            continue;
        }
        arrived.append(PortCommand{data, sender});
    }
}

bool LocalCommandPort::FileCommandsWait()
{
    return ModalDialogOpen() || m_window.ToolDialogOpen() || FileReadRunning() || portCommandRunning ||
           queuedPortCommand.has_value();
}

void LocalCommandPort::readCommandData()
{
    if (!socket)
        return;
    TakeArrivals();
    // A command taken from the port has yet to run: what came after it
    // waits.
    if (queuedPortCommand)
        return;
    // So do the files held over the start-up or a window until they are
    // open; under a window the other commands are answered meanwhile.
    if (!startupRunning && !heldFiles.isEmpty())
    {
        RunNextHeldFile();
        if (queuedPortCommand)
            return;
    }
    while (socket && !arrived.isEmpty())
    {
        const PortCommand command = arrived.takeFirst();
        const QByteArray& data = command.data;
        const QHostAddress& sender = command.sender;
        QUdpSocket* replySocket = socket;
        auto reply = [&](const QByteArray& bytes) { replySocket->writeDatagram(bytes, sender, replyPort); };

        // A file handed over under a window (or behind one that waits)
        // opens once the window is closed, in the order the files came;
        // its answer comes then.
        if (IsFileCommand(data) && (startupRunning || !heldFiles.isEmpty() || FileCommandsWait()))
        {
            heldFiles.append(command);
            if (DebugLogEnabled)
                qDebug() << "Opens once the window is closed:" << data;
            continue;
        }
        // A file read on a worker lets events in: nothing starts under it,
        // nor under a command of the port that is still running.
        if (data != "PING" &&
            (ModalDialogOpen() || m_window.ToolDialogOpen() || FileReadRunning() || portCommandRunning))
        {
            reply("!");
            continue;
        }
        if (IsFileCommand(data) || data.startsWith("LASER:") || data == "START")
        {
            // Opening a file or starting a job may ask or warn. Run from
            // here, under the timer that reads the port, its message box
            // would keep the port from being read until it closed.
            queuedPortCommand = PortCommand{data, sender};
            QMetaObject::invokeMethod(this, &LocalCommandPort::RunPortCommand, Qt::QueuedConnection);
            return;
        }
        if (data == "CLOSE")
        {
            reply("OK");
            QTimer::singleShot(0, qApp, &QApplication::closeAllWindows);
            return;
        }
        if (data == "FORCECLOSE")
        {
            reply("OK");
            QCoreApplication::exit(0);
            return;
        }
        if (data == "STATUS")
        {
            Protocol* driver = GetCurrentProtocol();
            if (!driver || driver->IsBusy())
            {
                reply("!");
                return;
            }
            reply("OK");
        }
        else if (data == "PING")
            reply("OK");
        else
        {
            reply("?");
            return;
        }
    }
}

void LocalCommandPort::RunPortCommand()
{
    if (!queuedPortCommand)
        return;
    const PortCommand command = std::move(*queuedPortCommand);
    queuedPortCommand.reset();
    const QByteArray& data = command.data;
    const QPointer<LocalCommandPort> alive(this);
    portCommandRunning = true;
    QByteArray answer = "OK";
    bool readOn = true;
    if (data.startsWith("LOADFILE:"))
    {
        const QString path = QString::fromUtf8(data.mid(9));
        m_window.Activate();
        // A path that names no file to read changes nothing: the design
        // stays, unasked.
        if (!ReadableFile(path))
            m_window.ReportMissingFile(path);
        else
        {
            const QString lower = path.toLower();
            m_window.OpenProject(path,
                                 lower.endsWith(QLatin1String("kwrk")) || lower.endsWith(QLatin1String("kwrk2")),
                                 true, false);
        }
    }
    else if (data.startsWith("FORCELOAD:"))
    {
        const QString path = QString::fromUtf8(data.mid(10));
        m_window.Activate();
        if (!ReadableFile(path))
            m_window.ReportMissingFile(path);
        else
        {
            if (Project* project = GetCurrentProject())
                project->modified = false;
            m_window.OpenProject(path, false, false, false);
        }
    }
    else if (data.startsWith("IMPORT:"))
    {
        m_window.Activate();
        const Point2 bed = GetAppGlobals().workspace.bedSize;
        m_window.ImportFile(QString::fromUtf8(data.mid(7)), Point2(bed.x * 0.5f, bed.y * 0.5f), true, true);
    }
    else if (data.startsWith("LASER:"))
    {
        // No switch under a running job.
        Protocol* driver = GetCurrentProtocol();
        if ((driver && driver->IsBusy()) || !m_window.SelectDevice(QString::fromUtf8(data.mid(6))))
            answer = "!";
    }
    else if (data == "START")
    {
        // The Start button's checks; what it would ask or explain is a
        // refusal here.
        if (!m_window.StartAllowed())
        {
            answer = "!";
            readOn = false;
        }
        else
            m_window.StartJob();
    }
    if (!alive)
        return;
    portCommandRunning = false;
    if (socket)
        socket->writeDatagram(answer, command.sender, replyPort);
    // The files held over the start-up go first, one after the other.
    if (!startupRunning && !heldFiles.isEmpty())
    {
        RunNextHeldFile();
        return;
    }
    // The datagrams that waited behind it, at once, as when the command ran
    // in the handler.
    if (readOn)
        readCommandData();
}

void LocalCommandPort::RunNextHeldFile()
{
    // One that runs goes on with them when it ends; under a window or a
    // read the next tick tries again.
    if (queuedPortCommand || portCommandRunning || heldFiles.isEmpty())
        return;
    if (ModalDialogOpen() || m_window.ToolDialogOpen() || FileReadRunning())
        return;
    queuedPortCommand = heldFiles.takeFirst();
    QMetaObject::invokeMethod(this, &LocalCommandPort::RunPortCommand, Qt::QueuedConnection);
}
