/*
 * Builds, scrambles and sends packets over a UDP or a serial/USB link and checks what comes back.
 * Commands go through Frame, Scramble and SendPacket, job data through SendDataPackets, and both
 * read their answers with ReadReply. The key has to be set with SetKey first, since sending,
 * checking replies and writing machine files all use it. Memory reads ask for a list of addresses
 * in one packet, and WalkWords picks the values out of the reply. Derived classes supply the
 * settings layout, the addresses and the job encoder, while PacketRules holds the differences in
 * timing and framing.
 */
#include "laser/dsp/XorPacketProtocol.h"

#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCoreApplication>
#include <QThread>

XorPacketProtocol::XorPacketProtocol(DspFamily family, qint32 defaultTimeoutMs, const PacketRules& rules)
    : DspProtocol(family, defaultTimeoutMs), m_rules(rules)
{
}

// Both fields must change together: Descramble uses keyWord for whole blocks and keyByte for the
// tail. Key 0x5A gives the word 0x5A5A.
void XorPacketProtocol::SetKey(quint8 key)
{
    keyByte = key;
    keyWord = quint16((key << 8) | key);
}

void XorPacketProtocol::Scramble(QByteArray& frame) const
{
    // Being zero before the XOR, these two bytes leave here holding the key byte itself.
    if (frame.size() >= 2)
    {
        frame[0] = '\0';
        frame[1] = '\0';
    }
    Descramble(frame);
}

// XOR is its own inverse, so this one pass both scrambles and descrambles, in place.
void XorPacketProtocol::Descramble(QByteArray& bytes) const
{
    char* p = bytes.data();
    const qsizetype n = bytes.size();
    // Eight bytes at a time where the buffer allows.
    const quint64 wide = quint64(keyWord) * 0x0001000100010001ull;
    // The multiplication copies the key word into all four 16-bit lanes, and as its halves are
    // equal the host's byte order does not matter. A 19-byte buffer takes two blocks and leaves
    // bytes 16 to 18 to the tail loop.
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8)
    {
        quint64 block;
        // memcpy, because the position need not be aligned for a 64-bit access.
        memcpy(&block, p + i, 8);
        block ^= wide;
        memcpy(p + i, &block, 8);
    }
    for (; i < n; ++i)
        p[i] = char(quint8(p[i]) ^ keyByte);
}

// Unlike Scramble this zeroes nothing, so no stream data is lost.
void XorPacketProtocol::ScrambleStream(QByteArray& stream, qsizetype begin) const
{
    QByteArray part = stream.mid(begin);
    Descramble(part);
    stream.replace(begin, part.size(), part);
}

// perPacket must be positive and valueEvery non-zero, as the loop advances by the one and divides
// by the other. 2500 bytes at 1000 per packet go out as 1000, 1000 and 500. Empty data sends
// nothing and succeeds.
bool XorPacketProtocol::SendDataPackets(const QByteArray& bytes, int perPacket, bool numbered,
                                        qsizetype expected, int valueEvery, const TransferMeter& meter)
{
    const bool withNumber = numbered && IsUdp();
    qsizetype sent = 0;
    quint16 number = 1;
    for (qsizetype index = 0; sent < bytes.size(); ++index, ++number)
    {
        const qsizetype length = std::min<qsizetype>(perPacket, bytes.size() - sent);
        QByteArray frame(2, '\0');
        if (withNumber)
            PackWord(number, frame);
        frame.append(bytes.constData() + sent, length);
        Scramble(frame);
        QByteArray reply;
        if (!SendPacket(frame, reply, expected))
        {
            // A failure also ends the long time-out mode; success leaves the flag as it was.
            longTimeout = false;
            transferProgress = -1.0f;
            ReportSendFailed();
            RaiseTransferError();
            return false;
        }
        sent += length;
        transferProgress = float(double(sent) / double(bytes.size()));
        // The value runs to 10000: 1250 of 2500 bytes sent gives 5000.
        if ((index + 1) % valueEvery == 0)
            Progress().SetValue(int(transferProgress * 10000.0f));
        if ((index + 1) % 128 == 0)
            Progress().SetLabel(meter.RunningLabel(sent));
    }
    return true;
}

// Below 4092 expected bytes the length must match exactly. After a wrong length `out` still holds
// the scrambled bytes, so use it only on success.
bool XorPacketProtocol::ReadReply(QByteArray& out, qsizetype expected, int timeoutMs)
{
    if (!connection)
        return false;
    if (!CollectReply(out, expected, timeoutMs, IsUdp()))
        return false;
    // A large transfer counts as complete with whatever came.
    if (expected < 4092 && out.size() != expected)
        return false;
    if (m_rules.descrambleReplies)
        Descramble(out);
    return true;
}

bool XorPacketProtocol::SendPacket(const QByteArray& frame, QByteArray& reply, qsizetype expected)
{
    reply.clear();
    if (!connection || frame.size() < 2)
        return false;
    // The frame arrives scrambled, so its number is recovered with the key word: 0x5A5B under key
    // 0x5A is number 1, and the reply must carry 2.
    const quint16 number = frame.size() >= 4 ? quint16(UnpackWord(frame.constData() + 2) ^ keyWord) : 0;
    if (!IsUdp())
    {
        if (!WriteAll(frame.constData() + 2, frame.size() - 2))
            return false;
        // Under this rule `expected` includes the four acknowledgement bytes of a UDP reply, which
        // are taken off here: 13 becomes 9, and 4 or less means no wait at all.
        if (m_rules.serialReplyHasHeader)
        {
            // Serial and USB replies have no acknowledgement header.
            if (expected - 4 >= 1)
                return ReadReply(reply, expected - 4, 500);
            return true;
        }
        if (expected >= 1)
            return ReadReply(reply, expected, longTimeout ? 12000 : 1000);
        return true;
    }
    // Packets left over from an earlier exchange are read away first, or one could be taken for
    // this frame's answer.
    QByteArray waiting;
    if (m_rules.drainBeforeSend)
    {
        while (connection->Read(waiting))
            waiting.clear();
    }
    else
    {
        connection->Read(waiting);
    }
    const int timeoutMs =
        longTimeout ? (m_rules.longAckTimeoutMs ? m_rules.longAckTimeoutMs : networkTimeoutMs) : 1000;
    // A repeat sends the same frame with the same number, and a short write uses up an attempt
    // too.
    const int attempts = longTimeout ? 2 : 1;
    // The acknowledgement takes four bytes even when nothing else is due.
    const qsizetype wanted = std::max<qsizetype>(expected, 4);
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (connection->Write(frame.constData(), int(frame.size())) != frame.size())
            continue;
        if (ReadReply(reply, wanted, timeoutMs))
        {
            const QByteArray header = reply.left(4);
            // The sum is cut back to 16 bits, so packet 65535 is acknowledged with 0.
            if (header.size() == 4 && header[0] == '\0' && header[1] == '\0' &&
                UnpackWord(header.constData() + 2) == quint16(number + 1))
                return true;
        }
        if (!reply.isEmpty())
            LogDebug(QStringLiteral("Comm received a non-ack - bad"));
    }
    return false;
}

bool XorPacketProtocol::SendPayload(const QByteArray& payload, QByteArray& reply, qsizetype expected)
{
    QByteArray frame = Frame(payload);
    Scramble(frame);
    return SendPacket(frame, reply, expected);
}

bool XorPacketProtocol::SendPayload(const QByteArray& payload, qsizetype expected)
{
    QByteArray reply;
    return SendPayload(payload, reply, expected);
}

// When the position cannot be read, x and y stay unchanged. With the head at 100, 50 a relative
// 10, -5 becomes 110, 45.
bool XorPacketProtocol::AbsoluteTarget(float& x, float& y, qint32 originType)
{
    // The controllers take absolute moves only.
    if (originType != 0)
        return true;
    float hx = 0.0f;
    float hy = 0.0f;
    if (!GetPositionXY(hx, hy))
        return false;
    x += hx;
    y += hy;
    return true;
}

QByteArray XorPacketProtocol::Frame(const QByteArray& payload) const
{
    return m_rules.frameHead + payload;
}

// Each address costs nine reply bytes, four for prefix and address and five for the value, so
// three addresses with ackBytes 4 expect 31. Success does not promise every address: one not found
// in the reply is simply absent from `words`.
bool XorPacketProtocol::ReadWords(const QList<quint16>& addresses, SettingWordList& words)
{
    QByteArray payload;
    for (quint16 address : addresses)
    {
        payload.append(char(m_rules.memoryReadCode));
        payload.append('\0');
        PackWord(address, payload);
    }
    QByteArray reply;
    if (!SendPayload(payload, reply, m_rules.ackBytes + 9 * addresses.size()))
        return false;
    words = WalkWords(reply, replyOffset, m_rules.memoryReadCode, addresses);
    return true;
}

// The place in `addresses`, not the address itself, picks the axis. A raw 123456 becomes 123.456;
// an axis without a value keeps its default state, and the position is published all the same.
void XorPacketProtocol::PublishValues(const QMap<quint16, qint32>& values, const QList<quint16>& addresses)
{
    AxisPosition position;
    for (qsizetype i = 0; i < addresses.size() && i < 4; ++i)
    {
        if (values.contains(addresses[i]))
            position.axis[i] = {float(values.value(addresses[i])) / 1000.0f, true};
    }
    PublishPosition(position);
}

// `out` is empty after a failed read, but untouched when there is no connection.
bool XorPacketProtocol::ReadSettingWordsOf(const QList<quint16>& addresses, SettingWordList& out)
{
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    out.clear();
    ShowProgress(3, QCoreApplication::translate("RuidaProtocol", "Reading controller settings..."));
    Progress().SetValue(1);
    Progress().SetValue(2);
    const bool read = ReadWords(addresses, out);
    CloseProgress();
    return read;
}

bool XorPacketProtocol::ReadSettingsOf(const SettingsLayout& layout, const QList<quint16>& addresses,
                                       MachineSettingValues& values)
{
    SettingWordList words;
    if (!ReadSettingWordsOf(addresses, words))
        return false;
    values.clear();
    layout.Convert(words, values);
    return true;
}

void XorPacketProtocol::GetMachineSettingsTable(MachineSettingList& rows)
{
    rows = Layout().Rows();
}

bool XorPacketProtocol::ReadSettingWords(SettingWordList& out)
{
    return ReadSettingWordsOf(ReadAddresses(), out);
}

bool XorPacketProtocol::ReadMachineSettings(MachineSettingValues& values)
{
    return ReadSettingsOf(Layout(), ReadAddresses(), values);
}

bool XorPacketProtocol::GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out,
                                     bool forFile)
{
    if (forFile && KeyTable().IsEmpty())
        return ReportMissingKey();
    // The buffer may already have content, so only bytes from here on are scrambled. A job that is
    // not for a file stays plain, because SendDataPackets scrambles each packet and a second XOR
    // would cancel the first.
    const qsizetype begin = out.size();
    ResetJob().SetOrigin(options, device);
    WriteJob(plan, options, out, begin);
    if (forFile)
        ScrambleStream(out, begin);
    return true;
}

// Hands the result back unchanged; one that is neither failed nor started closes the progress
// without a message.
qint32 XorPacketProtocol::FinishUpload(qint32 result)
{
    CloseProgress();
    if (result == Send_Failed)
        RaiseTransferError();
    if (result == Send_Started)
        ReportMessage(QCoreApplication::translate("RuidaProtocol", "File upload succeeded"),
                      ProtocolMsgCallback::Code_Info);
    return result;
}

// When an address comes twice in the reply, the later value wins.
bool XorPacketProtocol::ReadValues(const QList<quint16>& addresses, QMap<quint16, qint32>& values)
{
    SettingWordList words;
    if (!ReadWords(addresses, words))
        return false;
    values.clear();
    for (const SettingWord& w : words)
        values.insert(quint16(w.address), w.value);
    return true;
}

QMap<quint16, qint32> XorPacketProtocol::WalkValues(const QByteArray& reply, qsizetype from, quint8 prefix,
                                                    const QList<quint16>& wanted)
{
    QMap<quint16, qint32> values;
    for (const SettingWord& w : WalkWords(reply, from, prefix, wanted))
        values.insert(quint16(w.address), w.value);
    return values;
}

// A negative `from` counts as 0. In a 13-byte reply walked from 0, four leading bytes that do not
// match are skipped, the word at 4 matches, and its value is bytes 8 to 12.
SettingWordList XorPacketProtocol::WalkWords(const QByteArray& reply, qsizetype from, quint8 prefix,
                                             const QList<quint16>& wanted)
{
    SettingWordList words;
    for (qsizetype at = std::max<qsizetype>(from, 0); at + 4 <= reply.size();)
    {
        const quint16 address = UnpackWord(reply.constData() + at + 2);
        if (quint8(reply[at]) == prefix && reply[at + 1] == '\x01' && wanted.contains(address))
        {
            // A value that is cut off ends the walk, and those found before it are kept.
            if (at + 9 > reply.size())
                break;
            words.append({address, UnpackValue35(reply.constData() + at + 4)});
            at += 9;
            continue;
        }
        at += 4;
    }
    return words;
}

// The constant false lets a caller report and fail in one statement, as GenerateCuts does.
bool XorPacketProtocol::ReportMissingKey()
{
    ReportMessage(QCoreApplication::translate(
                      "DspProtocol", "No key byte is known for %1 controllers: enter the controller's "
                                     "key (0 to 255) as the device setting \"ControllerKey\".")
                      .arg(GetName()),
                  ProtocolMsgCallback::Code_Warning);
    return false;
}
