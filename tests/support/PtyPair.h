#pragma once

// A pseudo-terminal pair joined by socat, standing in for a serial cable:
// the transport under test opens one end, a PtyPeer plays the machine on
// the other. Used by the serial tests and benchmarks.

#include "CoreGui/laser/transport/SerialPortList.h"
#include "support/UnsharedCopy.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

// The pty devices this process's pairs handed out, and which of them still
// belong to a running pair. Pty numbers are reused at once: a transport that
// goes on searching for a pulled cable's port must not open the pty another
// test, or another test program, was just given under the same name.
class PtyRegistry
{
public:
    static void Hand(const QString& device)
    {
        std::lock_guard<std::mutex> lock(Lock());
        ++Live()[device];
    }
    static void Release(const QString& device)
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (--Live()[device] <= 0)
            Live()[device] = 0;
    }
    // Once a pair of this process, no longer one of a running pair.
    static bool IsPulled(const QString& device)
    {
        std::lock_guard<std::mutex> lock(Lock());
        const auto it = Live().constFind(device);
        return it != Live().constEnd() && it.value() == 0;
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static QHash<QString, int>& Live()
    {
        static QHash<QString, int> live;
        return live;
    }
};

class PtyPair
{
public:
    PtyPair()
    {
        m_socat.setProgram(QStringLiteral("socat"));
        m_socat.setArguments({QStringLiteral("pty,raw,echo=0,link=%1").arg(PortLink()),
                              QStringLiteral("pty,raw,echo=0,link=%1").arg(PeerLink())});
        m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_socat.start();
        // Generous bounds: on a loaded machine socat can take seconds to
        // come up.
        if (!m_socat.waitForStarted(kSetupMs))
            return;
        QElapsedTimer timer;
        timer.start();
        const auto polled = [&](auto done)
        {
            while (!done())
            {
                if (timer.elapsed() > kSetupMs || m_socat.state() == QProcess::NotRunning)
                    return false;
                QThread::msleep(5);
            }
            return true;
        };
        // Both links made and leading to a terminal device.
        if (!polled([this] { return IsTerminal(PortDevice()) && IsTerminal(PeerDevice()); }))
        {
            qWarning("socat made no pty pair");
            return;
        }
        // Pty numbers are reused at once. A port of another process that had
        // this number can still hold its lock file for a moment after
        // closing, and the serial port refuses to open while it does.
        const QString port = PortDevice();
        if (!polled([&port] { return !IsPortLocked(port); }))
        {
            qWarning("%s stays locked", qPrintable(PortDevice()));
            return;
        }
        m_device = port;
        PtyRegistry::Hand(m_device);
        m_ready = true;
    }
    ~PtyPair() { Kill(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool IsReady() const { return m_ready; }
    // The device path of the end the transport opens, and of the peer's end.
    QString PortDevice() const { return QFileInfo(PortLink()).canonicalFilePath(); }
    QString PeerDevice() const { return QFileInfo(PeerLink()).canonicalFilePath(); }
    // How the port list reports the transport's end: "pts/N".
    SerialPortInfo PortInfo(const QString& manufacturer = QString()) const
    {
        SerialPortInfo info;
        info.systemLocation = PortDevice();
        info.portName = info.systemLocation.mid(5); // after "/dev/"
        info.manufacturer = manufacturer;
        info.description = QStringLiteral("pseudo-terminal");
        return info;
    }
    // The cable is pulled: both ends hang up.
    void Kill()
    {
        // Unlisted first, so no search finds the name once it is free.
        if (!m_device.isEmpty())
            PtyRegistry::Release(std::exchange(m_device, QString()));
        if (m_socat.state() != QProcess::NotRunning)
        {
            m_socat.kill();
            m_socat.waitForFinished(5000);
        }
    }

private:
    static constexpr int kSetupMs = 20000;

    static bool IsTerminal(const QString& device)
    {
        return device.startsWith(QLatin1String("/dev/")) && QFileInfo(device).exists() &&
               !QFileInfo(device).isDir();
    }
    // Whether a lock file in one of QSerialPort's lock folders ("LCK.." and
    // the port name with '/' as '_') names `device` for another live
    // process. The port takes over a dead one's; this process's own port may
    // already have found the new pty under the number it had before.
    static bool IsPortLocked(const QString& device)
    {
        static const char* const folders[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                              "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                              "/var/lock/lockdev", "/run/lock"};
        QString name = device.mid(5); // after "/dev/"
        name.replace(u'/', u'_');
        name.prepend(QStringLiteral("/LCK.."));
        QStringList candidates;
        for (const char* folder : folders)
            candidates.append(QString::fromLatin1(folder));
        candidates.append(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
        for (const QString& folder : candidates)
        {
            QLockFile lock(folder + name);
            qint64 pid = 0;
            QString host;
            QString app;
            if (!QFileInfo::exists(folder + name))
                continue;
            // Unreadable yet: being written.
            if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0)
                return true;
            if (pid != qint64(::getpid()) && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH))
                return true;
        }
        return false;
    }

    QString PortLink() const { return m_dir.filePath(QStringLiteral("port")); }
    QString PeerLink() const { return m_dir.filePath(QStringLiteral("peer")); }

    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_device; // the port's device while handed out
    bool m_ready = false;
};

// A terminal device opened raw and non-blocking; -1 when it cannot be.
inline int OpenRawTerminal(const QString& device)
{
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fd;
    termios tio{};
    if (tcgetattr(fd, &tio) == 0)
    {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

// The far end of a PtyPair: a raw terminal read by a thread of its own into
// a buffer, so the test thread can wait on what arrived.
class PtyPeer
{
public:
    explicit PtyPeer(const QString& device)
    {
        m_fd = OpenRawTerminal(device);
        if (m_fd < 0)
            return;
        m_reader = std::thread([this] { ReadLoop(); });
    }
    ~PtyPeer()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // While paused nothing is read, so the terminal's buffers fill up.
    void SetPaused(bool paused)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_paused = paused;
    }
    bool Send(const QByteArray& bytes)
    {
        qsizetype sent = 0;
        QElapsedTimer timer;
        timer.start();
        while (sent < bytes.size() && timer.elapsed() < 5000)
        {
            const ssize_t n = ::write(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent));
            if (n > 0)
                sent += n;
            else
                QThread::msleep(1);
        }
        return sent == bytes.size();
    }
    QByteArray Received() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return UnsharedCopy(m_received);
    }
    qsizetype ReceivedCount() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_received.size();
    }
    // Waits until at least `count` bytes have arrived.
    bool WaitForCount(qsizetype count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_received.size() >= count; });
    }

private:
    void ReadLoop()
    {
        char buffer[65536];
        for (;;)
        {
            bool paused = false;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_stop)
                    return;
                paused = m_paused;
            }
            if (paused)
            {
                QThread::msleep(2);
                continue;
            }
            pollfd pfd{m_fd, POLLIN, 0};
            if (::poll(&pfd, 1, 5) <= 0 || !(pfd.revents & POLLIN))
            {
                if (pfd.revents & (POLLHUP | POLLERR))
                    QThread::msleep(2);
                continue;
            }
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_received.append(buffer, n);
                m_arrived.notify_all();
            }
        }
    }

    int m_fd = -1;
    std::thread m_reader;
    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    QByteArray m_received;
    bool m_paused = false;
    bool m_stop = false;
};

// A port list of the test's own making.
class FixedPortSource : public SerialPortSource
{
public:
    explicit FixedPortSource(QList<SerialPortInfo> ports) : m_ports(std::move(ports)) {}
    // Without the ports of pulled cables.
    QList<SerialPortInfo> Ports() const override
    {
        QList<SerialPortInfo> ports;
        for (const SerialPortInfo& port : m_ports)
            if (!PtyRegistry::IsPulled(port.systemLocation))
                ports.append(port);
        return ports;
    }

private:
    QList<SerialPortInfo> m_ports;
};
