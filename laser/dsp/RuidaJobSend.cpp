// Sending a job stream to a Ruida controller, and its scan-offset table.

#include "laser/dsp/Protocol_Ruida.h"

#include "CoreGui/foundation/RuidaScrambler.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/DspJobEncoding.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

#include <array>

namespace
{
// The pace at which a controller takes job data, bytes per millisecond.
constexpr qint64 kNetworkPace = 600;
constexpr qint64 kSerialPace = 300;
constexpr quint32 kScanOffsetMark = 0x77885500;
} // namespace

qint32 Protocol_Ruida::SendJob(const QByteArray& bytes, bool scrambled, bool /*asCommand*/)
{
    const qint32 result = SendJobData(bytes, scrambled);
    CloseProgress();
    return result;
}

int Protocol_Ruida::StreamPacketSize()
{
    int size = 1002;
    if (model == RuidaModel_644XG_LY_1G)
        size = 1012;
    else if (connection &&
             (connection->GetType() == ConnectionType_Serial || connection->GetType() == ConnectionType_CDM))
        size = 997;
    if (IsUdp())
    {
        const int mtu = connection->MaxPacketSize();
        if (mtu != 0 && mtu < size)
        {
            size = mtu;
            LogDebug(QStringLiteral("MTU changed: %1").arg(size));
        }
    }
    return size;
}

QList<QPair<qsizetype, qsizetype>> Protocol_Ruida::CutPackets(const QByteArray& bytes, int packetSize,
                                                              bool wholeCommands)
{
    QList<QPair<qsizetype, qsizetype>> packets;
    const qsizetype room = std::max(packetSize - 2, 1);
    const qsizetype n = bytes.size();
    if (!wholeCommands)
    {
        for (qsizetype at = 0; at < n; at += room)
            packets.append({at, std::min(room, n - at)});
        return packets;
    }
    qsizetype at = 0;
    while (at < n)
    {
        const qsizetype start = at;
        while (at < n)
        {
            qsizetype end = at + 1;
            while (end < n && !(quint8(bytes[end]) & 0x80))
                ++end;
            if (at != start && (at - start) + (end - at) > room)
                break;
            at = end;
        }
        packets.append({start, at - start});
    }
    return packets;
}

qint32 Protocol_Ruida::SendJobData(QByteArray bytes, bool scrambled, bool store, bool runAfter)
{
    const ConnectionSession session = Session();
    ResetTransferError();
    if (scrambled)
        RuidaScrambler(keyByte).UnscrambleBytes(bytes.data(), bytes.size());
    if (!connection || !StartCommand())
        return Send_Failed;
    qint32 value = 0;
    if (!ReadStatus(value) || (value & 1))
        return Send_Failed;
    qint32 freeBytes = 0;
    if (!ReadMemory(Addr_FreeMemory, freeBytes))
        return Send_Failed;
    if (freeBytes < bytes.size())
    {
        RaiseTransferError();
        const QString text =
            QCoreApplication::translate("RuidaProtocol",
                                        "Your file is %1 Kb, but your controller has only %2 Kb free.  "
                                        "Continue?\n\n(If you are overwriting a file of the same size it is "
                                        "likely safe to ignore this)")
                .arg(double(bytes.size()) / 1024.0, 0, 'f', 1)
                .arg(double(freeBytes) / 1024.0, 0, 'f', 1);
        if (!Prompter().AskYesNo(
                QCoreApplication::translate("RuidaProtocol", "Possible low controller memory"), text, true))
            return Send_Declined;
    }
    qint32 fileCount = 0;
    if (!ReadMemory(Addr_FileCount, fileCount) || !ReadMemory(Addr_HardwareId, value) ||
        !ReadMemory(Addr_TransferMark, value) || !StartCommand())
        return Send_Failed;
    if (store)
    {
        const qint32 named = PrepareStoredFile(fileCount);
        if (named != Send_Started)
            return named;
    }

    const int packetSize = store ? 1024 : StreamPacketSize();
    TransferMeter meter(bytes.size());
    ShowProgress(10000, meter.StartLabel());
    transferProgress = 0.0f;
    longTimeout = true;
    const qint64 pace = IsPacketLink() ? kNetworkPace : kSerialPace;

    struct Acked
    {
        qint64 atMs = 0;
        qsizetype bytes = 0;
    };
    std::array<Acked, 8> ring{};
    const QList<QPair<qsizetype, qsizetype>> packets = CutPackets(bytes, packetSize, !store);
    qsizetype sent = 0;
    for (qsizetype index = 0; index < packets.size(); ++index)
    {
        const auto [offset, length] = packets[index];
        QByteArray frame = Frame(bytes.mid(offset, length));
        Scramble(frame);
        if (!SendPacket(frame))
        {
            longTimeout = false;
            transferProgress = -1.0f;
            ReportSendFailed();
            // Ends what the controller took so far as a (short) job.
            SendPayload(QByteArray("\xE7\x00\xD7", 3));
            RaiseTransferError();
            return Send_Failed;
        }
        const qint64 now = meter.ElapsedMs();
        Acked& slot = ring[size_t(index % 8)];
        if (index >= 8)
        {
            // Bytes of the last 8 packets over the time since the packet
            // sent 8 before this one was acknowledged.
            qsizetype recent = length;
            for (size_t k = 0; k < ring.size(); ++k)
                if (&ring[k] != &slot)
                    recent += ring[k].bytes;
            if (qint64(recent) > pace * (now - slot.atMs))
                QThread::msleep(5);
        }
        slot = {now, length};
        sent += length;
        transferProgress = float(double(sent) / double(std::max<qsizetype>(bytes.size(), 1)));
        if ((index + 1) % 16 == 0)
            Progress().SetValue(int(transferProgress * 10000.0f));
        if ((index + 1) % 128 == 0)
            Progress().SetLabel(meter.RunningLabel(sent));
    }
    connection->WaitForWriteComplete(networkTimeoutMs);
    ReportSendDone(meter);
    CloseProgress();
    longTimeout = false;
    transferProgress = -1.0f;
    if (!store)
        return Send_Started;
    QThread::msleep(250);
    ReadMemory(Addr_FileCount, value);
    if (!runAfter)
        return Send_Started;
    qint32 index = -1;
    return FindStoredFile(storedFileName, index) && RunFileAt(index) ? Send_Started : Send_Failed;
}

// ---------------------------------------------------------------- scan offsets

namespace
{
bool ValidScanOffsetMark(qint32 value)
{
    const quint32 v = quint32(value);
    return (v & 0xFFFFFF00u) == kScanOffsetMark && (v & 0xFF) <= 16;
}
} // namespace

bool Protocol_Ruida::SupportsScanOffsets()
{
    const ConnectionSession session = Session();
    if (keyUnknown && !Init())
        return false;
    qint32 status = 0;
    qint32 mark = 0;
    return StartCommand() && ReadStatus(status) && !(status & 1) && ReadMemory(Addr_ScanOffsetMark, mark) &&
           ValidScanOffsetMark(mark);
}

bool Protocol_Ruida::ReadScanOffsets(QList<ScanOffset>& list)
{
    const ConnectionSession session = Session();
    if (keyUnknown && !Init())
        return false;
    qint32 status = 0;
    qint32 mark = 0;
    if (!StartCommand() || !ReadStatus(status) || (status & 1) || !ReadMemory(Addr_ScanOffsetMark, mark) ||
        !ValidScanOffsetMark(mark))
        return false;
    list.clear();
    const int count = mark & 0xFF;
    for (int i = 0; i < count; ++i)
    {
        qint32 speed = 0;
        qint32 shifts = 0;
        if (!ReadMemory(quint16(Addr_ScanOffsetSpeeds + i), speed) ||
            !ReadMemory(quint16(Addr_ScanOffsetShifts + i), shifts))
            return false;
        ScanOffset entry;
        entry.speed = float(speed) / 1000.0f;
        entry.lineShift = float(qint16(quint16(quint32(shifts) >> 16))) / 1000.0f;
        entry.startAdjust = float(qint16(quint16(quint32(shifts) & 0xFFFF))) / 1000.0f;
        list.append(entry);
    }
    return true;
}

bool Protocol_Ruida::WriteScanOffsets(const QList<ScanOffset>& list)
{
    const ConnectionSession session = Session();
    if (!CheckReady() || !StartCommand())
        return false;
    const int count = int(std::min<qsizetype>(list.size(), 16));
    if (!WriteMemory(Addr_ScanOffsetMark, qint32(kScanOffsetMark + quint32(count))))
        return false;
    for (int i = 0; i < count; ++i)
    {
        const ScanOffset& entry = list[i];
        const quint32 shift = quint16(qint16(DspJob::Microns(entry.lineShift)));
        const quint32 adjust = quint16(qint16(DspJob::Microns(entry.startAdjust)));
        if (!WriteMemory(quint16(Addr_ScanOffsetSpeeds + i),
                         DspJob::TruncClamped(double(entry.speed) * 1000.0)) ||
            !WriteMemory(quint16(Addr_ScanOffsetShifts + i), qint32((shift << 16) | adjust)))
            return false;
    }
    return WriteMemory(Addr_RotaryClearA, 0) && WriteMemory(Addr_RotaryClearB, 0);
}
