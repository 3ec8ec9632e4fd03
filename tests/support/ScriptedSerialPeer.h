#pragma once

// A serial controller played from a script on the peer end of a PtyPair:
// it repeats its start-up banner until the first byte from the port comes
// in (the transport throws away what waits in the port while it opens),
// then answers each received line by exact text. Lines without a script
// entry get no answer. It keeps every byte it received.

#include "support/PtyPair.h"
#include "support/UnsharedCopy.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <poll.h>
#include <unistd.h>

class ScriptedSerialPeer
{
public:
    // `banner` may hold several lines ("\r\n" each); empty: a silent port.
    ScriptedSerialPeer(const QString& device, QByteArray banner, QMap<QByteArray, QByteArray> replies)
        : m_banner(std::move(banner)), m_replies(std::move(replies))
    {
        m_fd = OpenRawTerminal(device);
        if (m_fd >= 0)
            m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedSerialPeer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ScriptedSerialPeer(const ScriptedSerialPeer&) = delete;
    ScriptedSerialPeer& operator=(const ScriptedSerialPeer&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    QByteArray Received() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return UnsharedCopy(m_received);
    }

private:
    void Write(const QByteArray& bytes)
    {
        qsizetype sent = 0;
        QElapsedTimer timer;
        timer.start();
        while (sent < bytes.size() && timer.elapsed() < 2000)
        {
            const ssize_t n = ::write(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent));
            if (n > 0)
                sent += n;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void Run()
    {
        QElapsedTimer sinceBanner;
        QByteArray line;
        char buffer[1024];
        bool heard = false;
        while (!m_stop)
        {
            if (!heard && !m_banner.isEmpty() && (!sinceBanner.isValid() || sinceBanner.elapsed() >= 40))
            {
                Write(m_banner);
                sinceBanner.start();
            }
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN))
                continue;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            heard = true;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_received.append(buffer, n);
            }
            for (ssize_t i = 0; i < n; ++i)
            {
                if (buffer[i] != '\n')
                {
                    line.append(buffer[i]);
                    continue;
                }
                const QByteArray key = line.trimmed();
                line.clear();
                const auto it = m_replies.constFind(key);
                if (it != m_replies.constEnd())
                    Write(it.value());
            }
        }
    }

    QByteArray m_banner;
    QMap<QByteArray, QByteArray> m_replies;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_lock;
    QByteArray m_received;
};
