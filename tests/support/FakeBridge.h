/*
 * Plays the network side of device discovery for tests. FakeBridge answers over real loopback
 * sockets from a thread of its own: Run cuts each client's byte stream into frames, Handle checks
 * one and passes it to the responder, and SendFrame writes what comes back. FakeNetwork replaces
 * the scan's view of the computer with plain fields; Make builds one per call, copying its answers
 * from `prototype`, which has to be set beforehand, and leaves it in `current` for the test to
 * inspect. OpenSockets counts the process's socket descriptors, those of a live FakeBridge
 * included.
 */
#pragma once

// The network bridge played on a loopback address: a TCP listener on port
// 5005 that takes the bridge's frames (kind, 16-bit length high byte
// first, payload) and, with a controller behind it, hands each payload to a
// RuidaResponder as the controller would get the datagram, answering with
// the acknowledgement and the reply as frames of their own. Without a
// controller it takes everything and answers nothing. A neighbour table of
// the test's own goes with it.

#include "dialogs/devicesetup/discovery/NetworkScan.h"

#include "support/FakeRuidaController.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QList>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class FakeBridge
{
public:
    FakeBridge(const QString& address, std::optional<quint8> controllerKey)
        : FakeBridge(address.toLatin1().constData(), controllerKey)
    {
    }
    // Binds and listens before the thread starts, so a client can connect as soon as the
    // constructor returns. On failure no thread runs and IsReady is false.
    FakeBridge(const char* address, std::optional<quint8> controllerKey)
    {
        if (controllerKey)
            m_responder = std::make_unique<RuidaResponder>(*controllerKey);
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        // Lets a later bridge bind the port while connections of an earlier one linger in
        // TIME_WAIT.
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(5005);
        inet_pton(AF_INET, address, &sa.sin_addr);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(m_listener, 4) != 0)
        {
            close(m_listener);
            m_listener = -1;
            return;
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~FakeBridge()
    {
        // Run sees the flag within about one 10 ms poll. The listener is closed only after the
        // join, because Run still polls it until then.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
    }
    FakeBridge(const FakeBridge&) = delete;
    FakeBridge& operator=(const FakeBridge&) = delete;

    bool IsReady() const { return m_listener >= 0; }
    int Connections() const { return m_connections; }
    // Null when the bridge was built without a controller key.
    RuidaResponder* Responder() { return m_responder.get(); }

private:
    // A payload of 300 bytes gets the length bytes 0x01 0x2C. MSG_NOSIGNAL turns writing to a
    // client that has hung up into an error instead of a SIGPIPE that would end the test process.
    static void SendFrame(int fd, const QByteArray& payload)
    {
        QByteArray frame;
        frame.append(char(0x4C));
        frame.append(char(payload.size() >> 8));
        frame.append(char(payload.size() & 0xFF));
        frame.append(payload);
        ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
    }

    void Handle(int fd, const QByteArray& datagram)
    {
        if (!m_responder || datagram.size() < 2)
            return;
        // The first two bytes hold the 16-bit sum of the still scrambled rest, high byte first: 00
        // 96 matches 64 32, as 100 + 50 = 150. A mismatch is dropped without any answer.
        quint16 sum = 0;
        for (qsizetype i = 2; i < datagram.size(); ++i)
            sum = quint16(sum + quint8(datagram[i]));
        if (sum != quint16((quint8(datagram[0]) << 8) | quint8(datagram[1])))
            return;
        const QByteArray plain = fake_ruida::UnscrambleAll(datagram.mid(2), m_responder->key);
        const QByteArray answer = m_responder->Answer(plain);
        // The acknowledgement goes out even when there is no reply, and always ahead of it.
        SendFrame(fd, QByteArray(1, char(fake_ruida::Scramble(0xCC, m_responder->key))));
        if (!answer.isEmpty())
            SendFrame(fd, answer);
    }

    void Run()
    {
        // Parallel lists: client k owns buffer k and sits at fds[k + 1], since the listener takes
        // entry 0. Both must grow and shrink together.
        QList<int> clients;
        QList<QByteArray> buffers;
        while (!m_stop)
        {
            QList<pollfd> fds{{m_listener, POLLIN, 0}};
            for (int c : std::as_const(clients))
                fds.append({c, POLLIN, 0});
            if (poll(fds.data(), nfds_t(fds.size()), 10) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
            {
                const int c = accept(m_listener, nullptr, nullptr);
                if (c >= 0)
                {
                    // The newcomer is not in this round's fds, so the loop below leaves it for the
                    // next poll.
                    clients.append(c);
                    buffers.append(QByteArray());
                    ++m_connections;
                }
            }
            // Backwards, so that removing a client shifts only those already served and fds[i]
            // still belongs to clients[i - 1].
            for (qsizetype i = fds.size() - 1; i >= 1; --i)
            {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char data[4096];
                const ssize_t n = recv(fds[i].fd, data, sizeof data, 0);
                const qsizetype k = i - 1;
                // The peer closed or the read failed; an unfinished frame goes with the buffer.
                if (n <= 0)
                {
                    close(clients[k]);
                    clients.removeAt(k);
                    buffers.removeAt(k);
                    continue;
                }
                buffers[k].append(data, n);
                // TCP keeps no frame borders: one read may bring half a frame or several. With
                // length bytes 00 02 a frame needs 5 bytes, so 4 stay buffered until more arrive.
                // The kind byte is not checked.
                while (buffers[k].size() >= 3)
                {
                    const int length = (quint8(buffers[k][1]) << 8) | quint8(buffers[k][2]);
                    if (buffers[k].size() < 3 + length)
                        break;
                    const QByteArray payload = buffers[k].mid(3, length);
                    buffers[k].remove(0, 3 + length);
                    Handle(clients[k], payload);
                }
            }
        }
        for (int c : std::as_const(clients))
            close(c);
    }

    std::unique_ptr<RuidaResponder> m_responder;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    // Connections accepted so far, not those still open.
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// A computer of the test's own: its address, gateway and neighbour table,
// and fill jobs that only count and wait.
class FakeNetwork : public NetworkScanBackend
{
public:
    // Counts itself in the owner's `running` from construction to destruction, so the owner must
    // outlive it; Kill alone does not lower the count.
    class Fill : public FillJob
    {
    public:
        Fill(FakeNetwork* owner, int waitMs) : m_owner(owner), m_waitMs(waitMs)
        {
            ++m_owner->running;
            m_timer.start();
        }
        ~Fill() override { --m_owner->running; }
        // Sleeps the whole of `ms` unless already done, then looks at the clock: with a 50 ms job,
        // calls of 20 ms return false, false, true.
        bool WaitFinished(int ms) override
        {
            if (m_killed || m_timer.elapsed() >= m_waitMs)
                return true;
            QThread::msleep(ulong(qMax(0, ms)));
            return m_timer.elapsed() >= m_waitMs;
        }
        void Kill() override { m_killed = true; }

    private:
        FakeNetwork* m_owner;
        int m_waitMs;
        bool m_killed = false;
        QElapsedTimer m_timer;
    };

    quint32 LocalAddress(QStringList* log) override
    {
        if (log)
            log->append(QStringLiteral("lo-test ") + DottedAddress(local));
        return local;
    }
    quint32 Gateway() override { return gateway; }
    std::unique_ptr<FillJob> StartFill(quint32 address, int waitMs) override
    {
        fills.append(address);
        lastWait = waitMs;
        return std::make_unique<Fill>(this, waitMs);
    }
    QString ArpTable() override
    {
        ++arpReads;
        return table;
    }

    quint32 local = 0x7F000001; // 127.0.0.1
    quint32 gateway = 0;
    QString table;
    QList<quint32> fills;
    int lastWait = 0;
    int running = 0;
    int arpReads = 0;

    // The one the searches made last; lives as long as its search.
    static inline FakeNetwork* current = nullptr;
    // Not owned; it must still exist whenever Make runs. When null, the defaults above apply.
    static inline FakeNetwork* prototype = nullptr;
    static std::unique_ptr<NetworkScanBackend> Make()
    {
        auto made = std::make_unique<FakeNetwork>();
        if (prototype)
        {
            // Only the answers are copied; the counters and the list of fills start afresh.
            made->local = prototype->local;
            made->gateway = prototype->gateway;
            made->table = prototype->table;
        }
        current = made.get();
        return made;
    }
};

// Sockets this process holds open, from its descriptor table.
inline int OpenSockets()
{
    int count = 0;
    // QDir::System is needed for the socket entries to be listed.
    const QStringList names = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
    {
        char target[256] = {};
        // readlink writes no terminator; the zeroed buffer, filled to at most one byte short,
        // supplies it.
        const QByteArray path = QByteArrayLiteral("/proc/self/fd/") + name.toLatin1();
        if (::readlink(path.constData(), target, sizeof target - 1) > 0 && qstrncmp(target, "socket:", 7) == 0)
            ++count;
    }
    return count;
}
