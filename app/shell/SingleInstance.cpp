#include "app/shell/SingleInstance.h"

#include "app/shell/CommandLine.h"
#include "app/shell/UdpSocketTable.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QUdpSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
bool g_firstInstance = true;

// How long a hand-over waits at most for the running instance to take its
// datagram: it takes each as it arrives, within milliseconds unless its
// window thread is held up (as in the splash's wait at its start).
constexpr int kHandOverTakenMs = 10000;

class UdpHandOver : public HandOverChannel
{
public:
    // Qt's network layer needs no start.
    bool Start(QString&) override { return true; }
    void Cleanup() override { socket.reset(); }
    bool Open(QString& error) override
    {
        socket = std::make_unique<QUdpSocket>();
        if (socket->bind(QHostAddress::LocalHost, 0))
            return true;
        error = socket->errorString();
        return false;
    }
    bool Send(const QByteArray& datagram, QString& error) override
    {
        const quint16 port = CommandPort();
        if (socket->writeDatagram(datagram, QHostAddress::LocalHost, port) != datagram.size())
        {
            error = socket->errorString();
            return false;
        }
        // The instance checks who sent it while it waits unread; once the
        // socket is gone it cannot. Past the wait the send still counts.
        WaitUntilLoopbackPortRead(port, kHandOverTakenMs);
        return true;
    }
    bool Close(QString& error) override
    {
        socket->close();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            return true;
        error = socket->errorString();
        return false;
    }

private:
    std::unique_ptr<QUdpSocket> socket;
};

UdpHandOver g_udpHandOver;
HandOverChannel* g_channel = &g_udpHandOver;

int OpenMarker(int flags)
{
    return ::open(QFile::encodeName(InstanceMarker::Path()).constData(), flags | O_CLOEXEC, 0600);
}
} // namespace

quint16 CommandPort()
{
    if (qEnvironmentVariableIsSet("KW_TEST_COMMAND_PORT"))
    {
        bool ok = false;
        const uint port = qEnvironmentVariable("KW_TEST_COMMAND_PORT").toUInt(&ok);
        if (ok && port <= 0xffff)
            return quint16(port);
    }
    return kCommandPort;
}

bool IsFirstInstance()
{
    return g_firstInstance;
}

void SetIsFirstInstance(bool first)
{
    g_firstInstance = first;
}

QString InstanceMarker::Path()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/KerfwerksMutex.lock");
}

bool InstanceMarker::Exists()
{
    const int probe = OpenMarker(O_RDONLY);
    if (probe < 0)
        return false;
    // Any holder's shared lock refuses the exclusive one.
    const bool held = ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(probe);
    return held;
}

bool InstanceMarker::Create()
{
    if (fd >= 0)
        return true;
    const int file = OpenMarker(O_RDWR | O_CREAT);
    if (file < 0)
        return false;
    // A probe holds its exclusive lock only for a moment: wait for it.
    int rc;
    do
        rc = ::flock(file, LOCK_SH);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
    {
        ::close(file);
        return false;
    }
    fd = file;
    return true;
}

void InstanceMarker::Release()
{
    if (fd < 0)
        return;
    // The last holder removes the file.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(QFile::encodeName(Path()).constData());
    ::close(fd);
    fd = -1;
}

void SetHandOverChannel(HandOverChannel* channel)
{
    g_channel = channel ? channel : &g_udpHandOver;
}

bool SendFileToRunningInstance(int argc, char* argv[])
{
    if (argc < 2)
        return false;
    if (qstrcmp(argv[1], "-d") == 0)
        return false;
    if (!InstanceMarker::Exists())
        return false;
    // What the window would open; with nothing to open this start goes on.
    // The running instance has a working folder of its own: a relative
    // path is made absolute against this start's.
    QString path = FileArgument(DecodeArguments(argc, argv));
    if (path.isEmpty())
        return false;
    if (QDir::isRelativePath(path))
        path = QFileInfo(path).absoluteFilePath();
    // Only to an instance of this user: the port's holder may be another
    // user's program (their instance among them), and a datagram to a port
    // nobody holds is lost. Either way this start runs as an instance of
    // its own.
    if (!PortHeldBySameUser(CommandPort()))
    {
        qDebug() << "Command port" << CommandPort() << "not held by this user: no hand-over";
        return false;
    }

    QString error;
    if (!g_channel->Start(error))
    {
        qDebug() << "WSAStartup failed with error:" << error;
        return false;
    }
    if (!g_channel->Open(error))
    {
        qDebug() << "socket failed with error:" << error;
        g_channel->Cleanup();
        return false;
    }
    if (!g_channel->Send(QByteArrayLiteral("LOADFILE:") + path.toUtf8(), error))
    {
        qDebug() << "sendto failed with error:" << error;
        QString ignored;
        g_channel->Close(ignored);
        g_channel->Cleanup();
        return false;
    }
    if (!g_channel->Close(error))
    {
        qDebug() << "closesocket failed with error:" << error;
        g_channel->Cleanup();
        return false;
    }
    g_channel->Cleanup();
    return true;
}

bool HandOverToRunningInstance(int argc, char* argv[], bool forceNew, bool reuse)
{
    if (forceNew)
        return false;
    SetIsFirstInstance(!InstanceMarker::Exists());
    return reuse && SendFileToRunningInstance(argc, argv);
}
