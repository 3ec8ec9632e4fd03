#pragma once

// A Ruida controller for driver tests, written from the wire rules alone:
// it scrambles and unscrambles with its own key byte (swap bits 7 and 0,
// XOR the key, add 1), checks each frame's checksum (the 16-bit sum of the
// scrambled payload, high byte first), acknowledges with its scramble of
// CC, answers memory reads (DA 00 addr) with DA 01 addr value, and keeps
// every frame, keeps a file table (names and run times). RuidaResponder is
// the controller itself; FakeRuidaController
// puts it on a loopback UDP port with a thread of its own, and
// RuidaSerialLink on a stream link (payload only, no acknowledgement).

#include "support/FakeConnection.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace fake_ruida
{
inline quint8 Swap(quint8 b)
{
    return quint8((b & 0x7E) | (b >> 7) | ((b & 1) << 7));
}
inline quint8 Scramble(quint8 b, quint8 key)
{
    return quint8((Swap(b) ^ key) + 1);
}
inline quint8 Unscramble(quint8 b, quint8 key)
{
    return Swap(quint8(quint8(b - 1) ^ key));
}
inline QByteArray ScrambleAll(QByteArray data, quint8 key)
{
    for (char& c : data)
        c = char(Scramble(quint8(c), key));
    return data;
}
inline QByteArray UnscrambleAll(QByteArray data, quint8 key)
{
    for (char& c : data)
        c = char(Unscramble(quint8(c), key));
    return data;
}
// Five 7-bit groups, most significant first; the first keeps 4 bits.
inline QByteArray Value35(qint32 v)
{
    const quint32 u = quint32(v);
    QByteArray out;
    out.append(char((u >> 28) & 0x0F));
    out.append(char((u >> 21) & 0x7F));
    out.append(char((u >> 14) & 0x7F));
    out.append(char((u >> 7) & 0x7F));
    out.append(char(u & 0x7F));
    return out;
}
} // namespace fake_ruida

class RuidaResponder
{
public:
    explicit RuidaResponder(quint8 controllerKey) : key(controllerKey)
    {
        memory[0x057E] = qint32(0x6500u << 16);
        memory[0x0407] = 10 * 1024 * 1024; // free file memory
        memory[0x0026] = 600000;           // travel X, um
        memory[0x0036] = 400000;
    }

    // What the controller sends back for one payload (already checked):
    // the reply bytes, scrambled; empty when it only acknowledges.
    QByteArray Answer(const QByteArray& plain)
    {
        if (plain.size() == 4 && quint8(plain[0]) == 0xDA && plain[1] == '\0')
        {
            const quint16 address = quint16((quint8(plain[2]) << 8) | quint8(plain[3]));
            if (unanswered.contains(address))
                return QByteArray();
            QByteArray reply("\xDA\x01", 2);
            const quint16 echoed = echoAs.value(address, address);
            reply.append(char(echoed >> 8));
            reply.append(char(echoed & 0xFF));
            if (address == 0x057F)
                reply.append(firmwareText + QByteArray(1, '\0'));
            else if (address == 0x0405)
                reply.append(fake_ruida::Value35(qint32(files.size())));
            else if (address > 0x0710 && address <= 0x0710 + files.size())
                reply.append(fake_ruida::Value35(files[address - 0x0711].runTimeMs));
            else
                reply.append(fake_ruida::Value35(memory.value(address, 0)));
            return fake_ruida::ScrambleAll(reply, key);
        }
        // The file table: E8 01 n asks for a name (answered behind the
        // request's four bytes), E8 00 n n deletes (0 0: all of them).
        if (plain.size() == 4 && plain.startsWith("\xE8\x01"))
        {
            const int number = (quint8(plain[2]) << 7) | quint8(plain[3]);
            if (number < 1 || number > files.size())
                return QByteArray();
            return fake_ruida::ScrambleAll(plain + files[number - 1].name + QByteArray(1, '\0'), key);
        }
        // E8 02 E7 01 name 00 opens a new file under that name.
        if (plain.startsWith(QByteArray("\xE8\x02\xE7\x01", 4)) && plain.endsWith('\0'))
        {
            files.append({plain.mid(4, plain.size() - 5), 0});
            return QByteArray();
        }
        if (plain.size() == 6 && plain.startsWith(QByteArray("\xE8\x00", 2)))
        {
            const int number = (quint8(plain[2]) << 7) | quint8(plain[3]);
            if (number == 0)
                files.clear();
            else if (number <= files.size())
                files.removeAt(number - 1);
            return QByteArray();
        }
        if (plain.size() == 14 && quint8(plain[0]) == 0xDA && plain[1] == '\x01')
        {
            const quint16 address = quint16((quint8(plain[2]) << 8) | quint8(plain[3]));
            qint32 v = 0;
            for (int i = 4; i < 9; ++i)
                v = qint32((quint32(v) << 7) | (quint8(plain[i]) & 0x7F));
            memory[address] = v;
        }
        return QByteArray();
    }

    // A memory read or write of the packet layer, not job data.
    static bool IsMemoryAccess(const QByteArray& plain)
    {
        if (plain.size() < 4 || quint8(plain[0]) != 0xDA)
            return false;
        if (plain.size() == 4 && plain[1] == '\0')
            return true;
        return plain.size() == 14 && plain[1] == '\x01' && plain.mid(2, 2) != QByteArray("\x06\x20", 2);
    }

    struct StoredFile
    {
        QByteArray name;
        qint32 runTimeMs = 0;
    };

    quint8 key;
    QMap<quint16, qint32> memory;
    QByteArray firmwareText = "RDLC 13.01.20";
    // The files in memory: 0x0405 counts them, 0x0710 + n holds the run
    // time of file n (from 1).
    QList<StoredFile> files;
    // Reads of these addresses get no answer ...
    QList<quint16> unanswered;
    // ... and reads of these keys echo the value's address instead (a
    // stale reply).
    QMap<quint16, quint16> echoAs;
};

class FakeRuidaController
{
public:
    struct Received
    {
        QByteArray raw;   // the datagram as it came
        QByteArray plain; // its payload under the controller's key
        quint16 fromPort = 0;
        bool checksumOk = false;
    };

    explicit FakeRuidaController(quint8 controllerKey, quint16 port = 0, const char* address = "127.0.0.1")
        : responder(controllerKey)
    {
        m_socket = OpenSocket(address, port, m_port);
        m_stranger = OpenSocket("127.0.0.2", 0, m_strangerPort);
        m_sidePort = OpenSocket(address, 0, m_sidePortNumber);
        if (m_socket >= 0)
            m_thread = std::thread([this] { Run(); });
    }
    ~FakeRuidaController()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_socket, m_stranger, m_sidePort})
            if (fd >= 0)
                close(fd);
    }
    FakeRuidaController(const FakeRuidaController&) = delete;
    FakeRuidaController& operator=(const FakeRuidaController&) = delete;

    bool IsReady() const { return m_socket >= 0 && m_stranger >= 0 && m_sidePort >= 0; }
    quint16 Port() const { return m_port; }

    // Behaviour; set before the traffic starts or while it waits.
    std::atomic<bool> silent{false};
    // Job data packets acknowledged before the controller falls silent on
    // data; -1 acknowledges all.
    std::atomic<int> dataAcks{-1};
    // Before each answer a datagram from another address (127.0.0.2) and
    // one from another port of the controller's address: a memory reply
    // with a wrong value and an acknowledgement.
    std::atomic<bool> impostors{false};
    // Empty datagrams: none, in place of every answer, in place of the
    // memory replies (after the acknowledgement), or before every answer.
    enum Empty
    {
        EmptyNone,
        EmptyInstead,
        EmptyForReplies,
        EmptyFirst,
    };
    std::atomic<int> emptyDatagrams{EmptyNone};

    QList<Received> Frames() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A copy of its own, made under the lock: one that shared the
        // list would copy it later while the controller appends.
        QList<Received> copy = m_frames;
        copy.detach();
        return copy;
    }
    // Payloads of the job-data packets (everything but memory access).
    QList<QByteArray> DataPayloads() const
    {
        QList<QByteArray> data;
        for (const Received& r : Frames())
            if (r.checksumOk && !RuidaResponder::IsMemoryAccess(r.plain))
                data.append(r.plain);
        return data;
    }
    QList<QByteArray> DataFrames() const
    {
        QList<QByteArray> data;
        for (const Received& r : Frames())
            if (r.checksumOk && !RuidaResponder::IsMemoryAccess(r.plain))
                data.append(r.raw);
        return data;
    }
    void ClearFrames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.clear();
    }
    void SetMemory(quint16 address, qint32 value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        responder.memory[address] = value;
    }
    qint32 Memory(quint16 address) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return responder.memory.value(address);
    }
    // Changes the controller under its lock.
    template <typename F> void Edit(F&& change)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        change(responder);
    }
    QList<RuidaResponder::StoredFile> Files() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return responder.files;
    }
    // The memory writes in the order they came: (address, value).
    QList<QPair<quint16, qint32>> Writes() const
    {
        QList<QPair<quint16, qint32>> writes;
        for (const Received& r : Frames())
        {
            const QByteArray& p = r.plain;
            if (!r.checksumOk || p.size() != 14 || quint8(p[0]) != 0xDA || p[1] != '\x01')
                continue;
            qint32 v = 0;
            for (int i = 4; i < 9; ++i)
                v = qint32((quint32(v) << 7) | (quint8(p[i]) & 0x7F));
            writes.append({quint16((quint8(p[2]) << 8) | quint8(p[3])), v});
        }
        return writes;
    }

private:
    static int OpenSocket(const char* address, quint16 port, quint16& bound)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0)
            return -1;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        inet_pton(AF_INET, address, &sa.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        {
            close(fd);
            return -1;
        }
        socklen_t len = sizeof sa;
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        bound = ntohs(sa.sin_port);
        return fd;
    }

    static void SendFrom(int fd, const sockaddr_in& to, const QByteArray& data)
    {
        sendto(fd, data.constData(), size_t(data.size()), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    }

    void Run()
    {
        char buffer[65536];
        int dataSeen = 0;
        while (!m_stop)
        {
            pollfd p{m_socket, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n =
                recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 2)
                continue;
            Received r;
            r.raw = QByteArray(buffer, n);
            r.fromPort = ntohs(from.sin_port);
            quint16 sum = 0;
            for (ssize_t i = 2; i < n; ++i)
                sum = quint16(sum + quint8(buffer[i]));
            r.checksumOk = sum == quint16((quint8(buffer[0]) << 8) | quint8(buffer[1]));
            QByteArray answer;
            quint8 ack = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                r.plain = fake_ruida::UnscrambleAll(r.raw.mid(2), responder.key);
                m_frames.append(r);
                ack = fake_ruida::Scramble(0xCC, responder.key);
                if (r.checksumOk)
                    answer = responder.Answer(r.plain);
            }
            if (impostors)
            {
                const QByteArray wrong = fake_ruida::ScrambleAll(
                    QByteArray("\xDA\x01\x05\x7E", 4) + fake_ruida::Value35(qint32(0x7000u << 16)),
                    responder.key);
                for (int fd : {m_stranger, m_sidePort})
                {
                    SendFrom(fd, from, QByteArray(1, char(ack)));
                    SendFrom(fd, from, wrong);
                }
                // Let the impostors' datagrams arrive first.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (silent || !r.checksumOk)
                continue;
            if (!RuidaResponder::IsMemoryAccess(r.plain))
            {
                ++dataSeen;
                if (dataAcks >= 0 && dataSeen > dataAcks)
                    continue;
            }
            const int empty = emptyDatagrams;
            if (empty == EmptyInstead)
            {
                SendFrom(m_socket, from, QByteArray());
                continue;
            }
            if (empty == EmptyFirst)
                SendFrom(m_socket, from, QByteArray());
            SendFrom(m_socket, from, QByteArray(1, char(ack)));
            if (empty == EmptyForReplies && !answer.isEmpty())
                SendFrom(m_socket, from, QByteArray());
            else if (!answer.isEmpty())
                SendFrom(m_socket, from, answer);
        }
    }

    RuidaResponder responder;
    int m_socket = -1;
    int m_stranger = -1;
    int m_sidePort = -1;
    quint16 m_port = 0;
    quint16 m_strangerPort = 0;
    quint16 m_sidePortNumber = 0;
    mutable std::mutex m_mutex;
    QList<Received> m_frames;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The same controller behind a serial or USB link: the driver writes bare
// payloads (scrambled, no checksum) and reads the answers; nothing is
// acknowledged. Payloads are split by the driver's own writes.
class RuidaSerialLink : public FakeConnection
{
public:
    explicit RuidaSerialLink(quint8 controllerKey, qint32 type = ConnectionType_Serial)
        : FakeConnection(type), responder(controllerKey)
    {
    }
    int Write(const char* data, int length) override
    {
        const int taken = FakeConnection::Write(data, length);
        if (!silent && taken > 0)
            Feed(responder.Answer(fake_ruida::UnscrambleAll(QByteArray(data, taken), responder.key)));
        return taken;
    }
    QList<QByteArray> Payloads() const
    {
        QList<QByteArray> plain;
        for (const QByteArray& w : writes)
            plain.append(fake_ruida::UnscrambleAll(w, responder.key));
        return plain;
    }

    RuidaResponder responder;
    bool silent = false;
};
