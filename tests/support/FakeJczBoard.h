#pragma once

// A JCZ marking board on a fake USB bus, played through the libusb
// transport's backend seam: it answers every single command except the
// correction-table entries with an 8-byte reply (status bits in byte 6),
// takes 3072-byte list packets, runs a list from its execute command until
// some status polls after its end marker, and records everything it got.

#include "support/RecordingCallback.h"
#include "CoreGui/laser/transport/UsbBulkBackend.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstring>
#include <functional>
#include <memory>

struct JczCommandRecord
{
    quint16 op = 0;
    quint16 p[5] = {0, 0, 0, 0, 0}; // p1 .. p5

    quint16 P1() const { return p[0]; }
    bool operator==(const JczCommandRecord& o) const
    {
        return op == o.op && std::memcmp(p, o.p, sizeof p) == 0;
    }
};

inline JczCommandRecord Cmd(quint16 op, quint16 p1 = 0, quint16 p2 = 0, quint16 p3 = 0, quint16 p4 = 0,
                            quint16 p5 = 0)
{
    JczCommandRecord c;
    c.op = op;
    c.p[0] = p1;
    c.p[1] = p2;
    c.p[2] = p3;
    c.p[3] = p4;
    c.p[4] = p5;
    return c;
}

inline char* toString(const JczCommandRecord& c)
{
    const QString text = QStringLiteral("%1(%2, %3, %4, %5, %6)")
                             .arg(c.op, 4, 16, QLatin1Char('0'))
                             .arg(c.p[0])
                             .arg(c.p[1])
                             .arg(c.p[2])
                             .arg(c.p[3])
                             .arg(c.p[4]);
    return qstrdup(text.toLatin1().constData());
}

// Little-endian words, 12 bytes a command.
inline QList<JczCommandRecord> DecodeCommands(const QByteArray& bytes)
{
    QList<JczCommandRecord> out;
    auto word = [&](qsizetype at)
    { return quint16(quint8(bytes[at]) | (quint16(quint8(bytes[at + 1])) << 8)); };
    for (qsizetype at = 0; at + 12 <= bytes.size(); at += 12)
    {
        JczCommandRecord c;
        c.op = word(at);
        for (int i = 0; i < 5; ++i)
            c.p[i] = word(at + 2 + 2 * i);
        out.append(c);
    }
    return out;
}

inline QList<quint16> Opcodes(const QList<JczCommandRecord>& commands)
{
    QList<quint16> ops;
    for (const JczCommandRecord& c : commands)
        ops.append(c.op);
    return ops;
}

class FakeJczBoard : public UsbBulkBackend
{
public:
    // --- Scripted behaviour (any thread)
    void SetProductId(quint16 id)
    {
        Locked([&] { m_productId = id; });
    }
    void SetSignature(quint8 low, quint8 high, quint8 variant = 0)
    {
        Locked(
            [&]
            {
                m_sigLow = low;
                m_sigHigh = high;
                m_variant = variant;
            });
    }
    // The input levels as the program should see them (active bits 1); the
    // board itself answers them inverted.
    void SetInputs(quint16 word)
    {
        Locked([&] { m_inputs = word; });
    }
    void SetPosition(quint16 x, quint16 y)
    {
        Locked(
            [&]
            {
                m_x = x;
                m_y = y;
            });
    }
    // Status polls after a list's end marker before it stops running; -1
    // keeps it running until a stop command.
    void SetFinishPolls(int polls)
    {
        Locked([&] { m_finishPolls = polls; });
    }
    void SetReady(bool ready)
    {
        Locked([&] { m_ready = ready; });
    }
    // A mute board takes commands and answers none.
    void SetMute(bool mute)
    {
        Locked([&] { m_mute = mute; });
    }
    void SetAxisPosition(qint32 position)
    {
        Locked([&] { m_axisPosition = position; });
    }
    // Called on the caller's thread after each single command.
    void SetCommandHook(std::function<void(const JczCommandRecord&)> hook)
    {
        Locked([&] { m_hook = std::move(hook); });
    }

    // --- What the board got
    QList<JczCommandRecord> Commands() const
    {
        QMutexLocker lock(&m_lock);
        // A copy of its own, made under the lock: one that shared the
        // list would copy it later while the other thread appends.
        QList<JczCommandRecord> copy = m_commands;
        copy.detach();
        return copy;
    }
    // Single commands other than status polls and input reads.
    QList<JczCommandRecord> CommandsWithoutPolls() const
    {
        QList<JczCommandRecord> out;
        for (const JczCommandRecord& c : Commands())
        {
            if ((c.op == 0x0007 && c.P1() == 0) || c.op == 0x0025)
                continue;
            out.append(c);
        }
        return out;
    }
    int Count(quint16 op) const
    {
        int n = 0;
        for (const JczCommandRecord& c : Commands())
            n += c.op == op ? 1 : 0;
        return n;
    }
    // Every command exactly as it came over the wire.
    QList<QByteArray> RawCommands() const
    {
        QMutexLocker lock(&m_lock);
        // A copy of its own, made under the lock: one that shared the
        // list would copy it later while the other thread appends.
        QList<QByteArray> copy = m_raw;
        copy.detach();
        return copy;
    }
    QList<QByteArray> Packets() const
    {
        QMutexLocker lock(&m_lock);
        // A copy of its own, made under the lock: one that shared the
        // list would copy it later while the other thread appends.
        QList<QByteArray> copy = m_packets;
        copy.detach();
        return copy;
    }
    // Packets received when each execute command came.
    QList<int> ExecutesAfterPackets() const
    {
        QMutexLocker lock(&m_lock);
        // A copy of its own, made under the lock: one that shared the
        // list would copy it later while the other thread appends.
        QList<int> copy = m_executesAfter;
        copy.detach();
        return copy;
    }
    QList<QPair<quint16, QByteArray>> ControlWrites() const
    {
        QMutexLocker lock(&m_lock);
        // A copy of its own, made under the lock: one that shared the
        // list would copy it later while the other thread appends.
        QList<QPair<quint16, QByteArray>> copy = m_controlWrites;
        copy.detach();
        return copy;
    }
    int Opens() const
    {
        QMutexLocker lock(&m_lock);
        return m_opens;
    }
    bool Running() const
    {
        QMutexLocker lock(&m_lock);
        return m_executing;
    }
    void ClearRecords()
    {
        Locked(
            [&]
            {
                m_commands.clear();
                m_raw.clear();
                m_packets.clear();
                m_executesAfter.clear();
            });
    }

    // --- UsbBulkBackend
    int Init() override { return 0; }
    void Exit() override {}
    QString ErrorText(int code) const override { return QStringLiteral("fake usb error %1").arg(code); }
    std::unique_ptr<UsbDeviceListing> ListDevices(int& error) override
    {
        error = 0;
        auto listing = std::make_unique<Listing>(this);
        UsbDeviceEntry entry;
        entry.index = 0;
        entry.descriptorRead = true;
        entry.vendorId = 0x9588;
        {
            QMutexLocker lock(&m_lock);
            entry.productId = m_productId;
        }
        entry.address = 5;
        listing->devices.append(entry);
        return listing;
    }

private:
    template <typename F> void Locked(F f)
    {
        QMutexLocker lock(&m_lock);
        f();
    }

    class Handle : public UsbDeviceHandle
    {
    public:
        explicit Handle(FakeJczBoard* board) : m_board(board) {}
        int KernelDriverActive(int) override { return 0; }
        int DetachKernelDriver(int) override { return 0; }
        int ClaimInterface(int) override { return 0; }
        int ReleaseInterface(int) override { return 0; }
        int StringDescriptor(quint8, QByteArray& text) override
        {
            text.clear();
            return 0;
        }
        int BulkTransfer(quint8 endpoint, char* data, int length, int& transferred, unsigned) override
        {
            return m_board->Transfer(endpoint, data, length, transferred);
        }
        int ControlTransfer(quint8, quint8, quint16 value, quint16, char* data, quint16 length,
                            unsigned) override
        {
            return m_board->Control(value, QByteArray(data, length));
        }

    private:
        FakeJczBoard* m_board;
    };

    class Listing : public UsbDeviceListing
    {
    public:
        explicit Listing(FakeJczBoard* board) : m_board(board) {}
        std::unique_ptr<UsbDeviceHandle> Open(int, int& error) override
        {
            error = 0;
            QMutexLocker lock(&m_board->m_lock);
            ++m_board->m_opens;
            return std::make_unique<Handle>(m_board);
        }

    private:
        FakeJczBoard* m_board;
    };

    int Control(quint16 value, const QByteArray& bytes)
    {
        QMutexLocker lock(&m_lock);
        m_controlWrites.append(qMakePair(value, bytes));
        // Releasing the CPU from reset starts the firmware, which comes
        // back under the loaded product id.
        if (value == 0xE600 && bytes == QByteArray(1, '\0'))
            m_productId = 0x9899;
        return int(bytes.size());
    }

    int Transfer(quint8 endpoint, char* data, int length, int& transferred)
    {
        if (endpoint & 0x80)
        {
            QMutexLocker lock(&m_lock);
            if (m_replies.isEmpty())
            {
                transferred = 0;
                return -7; // time-out
            }
            const QByteArray reply = m_replies.takeFirst();
            transferred = int(qMin<qsizetype>(length, reply.size()));
            std::memcpy(data, reply.constData(), size_t(transferred));
            return 0;
        }
        transferred = length;
        const QByteArray bytes(data, length);
        if (length != 12)
        {
            QMutexLocker lock(&m_lock);
            m_packets.append(bytes);
            return 0;
        }
        const JczCommandRecord c = DecodeCommands(bytes).first();
        std::function<void(const JczCommandRecord&)> hook;
        {
            QMutexLocker lock(&m_lock);
            m_commands.append(c);
            m_raw.append(bytes);
            Answer(c);
            hook = m_hook;
        }
        if (hook)
            hook(c);
        return 0;
    }

    void Answer(const JczCommandRecord& c)
    {
        if (m_mute)
            return;
        quint16 w1 = 0;
        quint16 w2 = 0;
        switch (c.op)
        {
        case 0x0005:
            m_executing = true;
            m_listEnded = false;
            m_executesAfter.append(int(m_packets.size()));
            break;
        case 0x0007:
            if (c.P1() == 1)
            {
                w1 = quint16(m_sigLow | (m_sigHigh << 8));
            }
            else if (m_axisPolls > 0)
            {
                --m_axisPolls;
            }
            if (c.P1() == 0 && m_executing && m_listEnded)
            {
                if (m_pollsLeft == 0)
                    m_executing = false;
                else if (m_pollsLeft > 0)
                    --m_pollsLeft;
            }
            break;
        case 0x0009:
            w2 = m_variant;
            break;
        case 0x000C:
            w1 = m_x;
            w2 = m_y;
            break;
        case 0x000D:
            m_x = c.p[0];
            m_y = c.p[1];
            break;
        case 0x0010:
            return; // the table entries go unanswered
        case 0x0013:
            m_paused = false;
            break;
        case 0x0016:
            if (c.P1() == 1)
            {
                m_listEnded = true;
                m_pollsLeft = m_finishPolls;
            }
            break;
        case 0x001F:
            m_executing = false;
            m_listEnded = false;
            if (m_finishPolls < 0)
                m_finishPolls = 0;
            break;
        case 0x0020:
            m_paused = true;
            break;
        case 0x0025:
            w1 = quint16(~m_inputs);
            break;
        case 0x0029:
            m_axisPolls = 3; // the axis moves for three status polls
            break;
        case 0x002A:
        {
            const quint32 magnitude = quint32(m_axisPosition < 0 ? -m_axisPosition : m_axisPosition);
            w1 = quint16(magnitude & 0xFFFF);
            w2 = quint16(((magnitude >> 16) & 0xFF) | (m_axisPosition < 0 ? 0x8000 : 0));
            break;
        }
        case 0x0069:
            w1 = quint16(c.P1() * 0x0101);
            break;
        default:
            break;
        }
        const quint8 status = quint8((m_executing ? 0x04 : 0) | (m_paused ? 0x08 : 0) | (m_ready ? 0x20 : 0) |
                                     (m_axisPolls > 0 ? 0x40 : 0));
        QByteArray reply(8, '\0');
        reply[2] = char(w1 & 0xFF);
        reply[3] = char(w1 >> 8);
        reply[4] = char(w2 & 0xFF);
        reply[5] = char(w2 >> 8);
        reply[6] = char(status);
        m_replies.append(reply);
    }

    mutable QMutex m_lock;
    quint16 m_productId = 0x9899;
    quint8 m_sigLow = 0x02;
    quint8 m_sigHigh = 0x4C;
    quint8 m_variant = 0;
    quint16 m_inputs = 0;
    quint16 m_x = 0x8000;
    quint16 m_y = 0x8000;
    int m_finishPolls = 0;
    int m_pollsLeft = 0;
    bool m_ready = true;
    bool m_executing = false;
    bool m_listEnded = false;
    bool m_paused = false;
    bool m_mute = false;
    int m_axisPolls = 0;
    qint32 m_axisPosition = 0;
    std::function<void(const JczCommandRecord&)> m_hook;
    QList<QByteArray> m_replies;
    QList<JczCommandRecord> m_commands;
    QList<QByteArray> m_raw;
    QList<QByteArray> m_packets;
    QList<int> m_executesAfter;
    QList<QPair<quint16, QByteArray>> m_controlWrites;
    int m_opens = 0;
};
