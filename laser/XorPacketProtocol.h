#pragma once

#include "laser/DspProtocol.h"

#include <QList>
#include <QMap>

// The packet layer of the Trocen and TopWisdom controllers: frames XORed
// with the key byte, replies that start 00 00 and the packet number plus 1
// on UDP, no acknowledgement on serial and USB links.
class XorPacketProtocol : public DspProtocol
{
    Q_OBJECT

public:
    // The key byte in both halves.
    quint16 keyWord = 0;
    // Where values start in a reply: after the 4-byte acknowledgement on
    // links that send one.
    qint32 replyOffset = 0;

    // Sets the key byte and the key word.
    void SetKey(quint8 key);
    // Zeroes the first two bytes, then XORs every byte with the key byte.
    void Scramble(QByteArray& frame) const;
    void Descramble(QByteArray& bytes) const;
    // Writes a scrambled frame (from its third byte on serial and USB) and
    // collects `expected` reply bytes; on UDP the reply must acknowledge
    // the frame's packet number.
    bool SendPacket(const QByteArray& frame, QByteArray& reply, qsizetype expected);
    bool ReadReply(QByteArray& out, qsizetype expected, int timeoutMs);

    // Memory values of a reply, read in 4-byte steps from `from`: a word
    // `prefix` 01 and a wanted address is followed by its 5-byte value; any
    // other word is skipped. Stops at the end of what arrived.
    static QMap<quint16, qint32> WalkValues(const QByteArray& reply, qsizetype from, quint8 prefix,
                                            const QList<quint16>& wanted);
    // The default key (the table's), or none.
    std::optional<quint8> DefaultKeyByte() const { return KeyTable().DefaultKey(); }

protected:
    struct PacketRules
    {
        int longAckTimeoutMs = 0; // 0: the network time-out
        bool serialReplyHasHeader = true;
        bool drainBeforeSend = true;
        bool descrambleReplies = true;
    };
    XorPacketProtocol(DspFamily family, qint32 defaultTimeoutMs, const PacketRules& rules);

    // Posts why the driver cannot talk without a key; false.
    bool ReportMissingKey();

    PacketRules m_rules;
};
