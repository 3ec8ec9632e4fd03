#pragma once

#include "laser/dsp/DspJobEncoding.h"
#include "laser/dsp/DspProtocol.h"

#include <QList>
#include <QMap>

// The packet layer of the Trocen and TopWisdom controllers: frames XORed
// with the key byte, replies that start 00 00 and the packet number plus 1
// on UDP, no acknowledgement on serial and USB links.
class XorPacketProtocol : public DspProtocol
{
    Q_OBJECT

public:
    // --- what both controller families answer alike
    bool HasMachineSettings() override { return true; }
    bool SupportsUserOrigin() override { return true; }
    bool SupportsGoToOrigin() override { return true; }
    bool SupportsRotarySetup() override { return false; }
    bool SupportsRotaryAxis(qint32 /*axis*/) override { return false; }
    qint32 GetRotaryAxisUnits(qint32 axis) override { return axis == 1 ? 2 : 0; }
    bool SupportsContinuousFrame() override { return true; }
    bool SupportsContinuousJogXY() override { return true; }
    bool SupportsContinuousJogZ() override { return true; }
    bool SupportsAxisCalibration() override { return true; }
    bool AxisScaleIsInverse() override { return true; }
    bool SupportsFileStorage() override { return true; }
    bool SetUserOrigin(qint32 /*space*/) override { return false; }
    // Neither takes a Z move from here (Z belongs to the job, or there is
    // no Z motor): nothing to send.
    bool JogZ(float, float, float, qint32) override { return true; }
    bool FocusZ(float) override { return true; }
    // The pause command toggles.
    bool Resume() override { return Pause(); }
    bool DeleteFileAt(qint32 index) override { return RemoveFileAt(index); }

    // The settings table: the family's rows, read in one packet.
    void GetMachineSettingsTable(MachineSettingList& rows) override;
    bool ReadMachineSettings(MachineSettingValues& values) override;
    bool ReadSettingWords(SettingWordList& out);

    // The family's job stream; a machine file (`forFile`) scrambled, which
    // needs the key.
    bool GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile) override;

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
    // A payload behind the family's frame head (Trocen 00 00 00 01,
    // TopWisdom 00 00).
    QByteArray Frame(const QByteArray& payload) const;
    // A payload framed, scrambled and sent, waiting for `expected` reply
    // bytes.
    bool SendPayload(const QByteArray& payload, QByteArray& reply, qsizetype expected);
    bool SendPayload(const QByteArray& payload, qsizetype expected = 0);
    // One packet of memory reads; the values found from the reply offset.
    bool ReadValues(const QList<quint16>& addresses, QMap<quint16, qint32>& values);
    // The same, the values in the order they came.
    bool ReadWords(const QList<quint16>& addresses, SettingWordList& words);
    // Publishes the axis values found: `addresses` lists X, Y, Z and the
    // fourth axis in that order (as far as asked).
    static void PublishValues(const QMap<quint16, qint32>& values, const QList<quint16>& addresses);
    // The settings read: all addresses in one packet, with its progress.
    bool ReadSettingWordsOf(const QList<quint16>& addresses, SettingWordList& out);
    // The same converted by `layout` into `values`, which stay as they were
    // when the read fails.
    bool ReadSettingsOf(const SettingsLayout& layout, const QList<quint16>& addresses,
                        MachineSettingValues& values);
    // The end of a file upload: the progress closed, then the error signal
    // or the success line.
    qint32 FinishUpload(qint32 result);

    // Memory values of a reply, read in 4-byte steps from `from`: a word
    // `prefix` 01 and a wanted address is followed by its 5-byte value; any
    // other word is skipped. Stops at the end of what arrived.
    static QMap<quint16, qint32> WalkValues(const QByteArray& reply, qsizetype from, quint8 prefix,
                                            const QList<quint16>& wanted);
    static SettingWordList WalkWords(const QByteArray& reply, qsizetype from, quint8 prefix,
                                     const QList<quint16>& wanted);
    // XORs the stream from `begin` on: the machine-file form.
    void ScrambleStream(QByteArray& stream, qsizetype begin) const;
    // Job data in packets of at most `perPacket` bytes behind 00 00 (and,
    // when `numbered` and on UDP, a packet number counting from 1), each
    // waiting for the link's answer of `expected` bytes. The progress value
    // moves every `valueEvery` packets, the label every 128th. A packet
    // that fails ends the transfer: "File send failed", progress -1.
    bool SendDataPackets(const QByteArray& bytes, int perPacket, bool numbered, qsizetype expected,
                         int valueEvery, const TransferMeter& meter);

    // The default key (the table's), or none.
    std::optional<quint8> DefaultKeyByte() const { return KeyTable().DefaultKey(); }

protected:
    struct PacketRules
    {
        int longAckTimeoutMs = 0; // 0: the network time-out
        bool serialReplyHasHeader = true;
        bool drainBeforeSend = true;
        bool descrambleReplies = true;
        QByteArray frameHead;
        quint8 memoryReadCode = 0; // the command byte of a memory read
        int ackBytes = 0;          // acknowledgement bytes in front of a UDP reply
    };
    XorPacketProtocol(DspFamily family, qint32 defaultTimeoutMs, const PacketRules& rules);

    // The family's settings rows and the addresses one read asks for.
    virtual SettingsLayout Layout() const = 0;
    virtual QList<quint16> ReadAddresses() const = 0;

    // The encoder state set back for a new job.
    virtual DspJob::XorJobState& ResetJob() = 0;
    // The stream of the job whose state ResetJob began, from `begin`.
    virtual void WriteJob(CutBuilder& plan, const JobOptions& options, QByteArray& out, qsizetype begin) = 0;

    // A jog target given relative to the head (`originType` 0) made
    // absolute; false when the head's position does not come.
    bool AbsoluteTarget(float& x, float& y, qint32 originType);

    // Posts why the driver cannot talk without a key; false.
    bool ReportMissingKey();

    PacketRules m_rules;
};
