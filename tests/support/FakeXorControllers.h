#pragma once

// Trocen and TopWisdom controllers behind fake links, written from their
// wire rules: every frame XORed with the controller's key byte; memory
// reads (D7 00 addr / D4 00 addr) answered with 01 in the second byte, the
// address and its 35-bit value; a small file table.

#include "support/DspFixtures.h"
#include "support/FakeRuidaController.h"

#include <QByteArray>
#include <QList>
#include <QMap>

inline QByteArray XorAll(QByteArray data, quint8 key)
{
    for (char& c : data)
        c = char(quint8(c) ^ key);
    return data;
}

inline quint16 WordAt(const QByteArray& data, qsizetype at)
{
    return quint16((quint8(data[at]) << 8) | quint8(data[at + 1]));
}

inline int Value14At(const QByteArray& data, qsizetype at)
{
    return (quint8(data[at]) << 7) | quint8(data[at + 1]);
}

// Trocen: on UDP each frame is acknowledged with 00 00 and the packet
// number plus 1, and replies come XORed; file names are asked with
// E7 01 and a 16-bit number (from 1), several to a packet.
struct FakeTrocen
{
    explicit FakeTrocen(quint8 controllerKey, qint32 type) : key(controllerKey), link(type)
    {
        link.Open();
        link.respond = [this](const QByteArray& written) { return Answer(written); };
    }
    QByteArray Answer(const QByteArray& written)
    {
        const bool udp = link.GetType() == ConnectionType_UDP;
        const QByteArray plain = XorAll(written, key);
        const QByteArray payload = plain.mid(udp ? 4 : 2);
        frames.append(plain);
        QByteArray reply;
        if (udp)
        {
            const quint16 number = WordAt(plain, 2);
            reply = QByteArray(2, '\0');
            reply.append(char((number + 1) >> 8));
            reply.append(char((number + 1) & 0xFF));
        }
        for (qsizetype i = 0; i + 4 <= payload.size() && quint8(payload[i]) == 0xD7 && payload[i + 1] == '\0';
             i += 4)
        {
            const quint16 address = WordAt(payload, i + 2);
            if (address == 0x0405)
                memory[address] = qint32(files.size());
            if (absent.contains(address))
                continue;
            const quint16 echoed = echoAs.value(address, address);
            reply += QByteArray::fromHex("d701") + char(echoed >> 8) + char(echoed & 0xFF) +
                     fake_ruida::Value35(memory.value(address));
        }
        for (qsizetype i = 0; i + 4 <= payload.size() && payload.mid(i, 2) == QByteArray("\xE7\x01", 2);
             i += 4)
        {
            const quint16 number = WordAt(payload, i + 2);
            ++nameRequests;
            if (number < 1 || number > files.size() || missing.contains(number))
                continue;
            reply += payload.mid(i, 4) + files[number - 1] + QByteArray(3, '\0');
        }
        return reply.isEmpty() ? reply : XorAll(reply, key);
    }
    // The payloads (behind the frame head) of the frames since the last
    // clear.
    QList<QByteArray> Payloads() const
    {
        const qsizetype head = link.GetType() == ConnectionType_UDP ? 4 : 2;
        QList<QByteArray> payloads;
        for (const QByteArray& f : frames)
            payloads.append(f.mid(head));
        return payloads;
    }
    // Frames after the name packet up to the start command: the job data.
    QByteArray Data() const
    {
        QByteArray data;
        bool inData = false;
        for (const QByteArray& f : frames)
        {
            const QByteArray payload = f.mid(4);
            if (payload.startsWith(QByteArray::fromHex("e702e801")))
            {
                inData = true;
                continue;
            }
            if (payload == QByteArray::fromHex("d843"))
                break;
            if (inData)
                data += payload;
        }
        return data;
    }

    quint8 key;
    RespondingLink link;
    QList<QByteArray> frames;
    QMap<quint16, qint32> memory;
    QList<QByteArray> files;
    // File numbers the controller leaves out of its name replies.
    QList<int> missing;
    // Addresses it does not answer ...
    QList<quint16> absent;
    // ... and those whose value it sends under another address.
    QMap<quint16, quint16> echoAs;
    int nameRequests = 0;
};

// TopWisdom on a serial link: payloads come XORed behind no head and the
// replies are plain; the file table is read one name at a time (E1 01 and
// a 14-bit index from 0, answered behind the request's four bytes), run
// times with E1 06, deletes with E1 00; moves (85 x y) are answered with
// 11 bytes.
struct FakeTopwisdom
{
    struct StoredFile
    {
        QByteArray name;
        qint32 runTimeMs = 0;
    };

    explicit FakeTopwisdom(quint8 controllerKey) : key(controllerKey), link(ConnectionType_Serial)
    {
        link.Open();
        link.respond = [this](const QByteArray& written) { return Answer(written); };
    }
    QByteArray Answer(const QByteArray& written)
    {
        const QByteArray payload = XorAll(written, key);
        payloads.append(payload);
        QByteArray reply;
        for (qsizetype i = 0; i + 4 <= payload.size() && quint8(payload[i]) == 0xD4 && payload[i + 1] == '\0';
             i += 4)
        {
            const quint16 address = WordAt(payload, i + 2);
            const quint16 echoed = echoAs.value(address, address);
            reply += QByteArray::fromHex("d401") + char(echoed >> 8) + char(echoed & 0xFF) +
                     fake_ruida::Value35(memory.value(address));
        }
        if (payload.size() == 4 && payload.startsWith(QByteArray("\xE1\x01", 2)))
        {
            const int index = Value14At(payload, 2);
            const QByteArray name = index < files.size() ? files[index].name : QByteArray(1, char(0xFF));
            reply = payload + name + QByteArray(1, '\0');
        }
        if (payload.size() == 4 && payload.startsWith(QByteArray("\xE1\x06", 2)))
        {
            const int index = Value14At(payload, 2);
            reply = payload + fake_ruida::Value35(index < files.size() ? files[index].runTimeMs : 0);
        }
        if (payload.size() == 6 && payload.startsWith(QByteArray("\xE1\x00", 2)))
        {
            const int index = Value14At(payload, 2);
            if (index < files.size())
                files.removeAt(index);
        }
        if (payload.size() >= 11 && quint8(payload[payload.size() - 11]) == 0x85)
            reply = QByteArray(11, '\0');
        return reply;
    }

    quint8 key;
    RespondingLink link;
    QList<QByteArray> payloads;
    QMap<quint16, qint32> memory;
    QList<StoredFile> files;
    // Addresses whose value it sends under another address.
    QMap<quint16, quint16> echoAs;
};
