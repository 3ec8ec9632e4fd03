#pragma once

// A pseudo-terminal pair joined by socat, standing in for a serial cable:
// the transport under test opens one end, a PtyPeer plays the machine on
// the other. Used by the serial tests and benchmarks.

#include "CoreGui/laser/transport/SerialPortList.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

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
        if (!m_socat.waitForStarted(5000))
            return;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000)
        {
            if (QFileInfo(PortLink()).exists() && QFileInfo(PeerLink()).exists())
            {
                m_ready = true;
                return;
            }
            QThread::msleep(5);
        }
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
        if (m_socat.state() != QProcess::NotRunning)
        {
            m_socat.kill();
            m_socat.waitForFinished(5000);
        }
    }

private:
    QString PortLink() const { return m_dir.filePath(QStringLiteral("port")); }
    QString PeerLink() const { return m_dir.filePath(QStringLiteral("peer")); }

    QTemporaryDir m_dir;
    QProcess m_socat;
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
        return m_received;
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
    QList<SerialPortInfo> Ports() const override { return m_ports; }

private:
    QList<SerialPortInfo> m_ports;
};
