#include "laser/dsp/Protocol_Trocen.h"

#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection_CDM.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>
#include <QDebug>

namespace
{
constexpr quint16 kLocalPort = 2031;
constexpr quint16 kControllerPort = 2027;
const char* const kFtdiFilter = "24577:1027";
// 1FC9:0085 and 1FC9:0083, product id first.
const char* const kUsbFilter = "133:8137,131:8137";
constexpr int kDataPerPacket = 1024;
constexpr int kNameLength = 12;
} // namespace

Protocol_Trocen::Protocol_Trocen()
    : XorPacketProtocol(DspFamily::Trocen, 6000,
                        PacketRules{0, true, true, true, QByteArray("\x00\x00\x00\x01", 4), 0xD7, 4})
{
    replyOffset = 4;
    SetKey(DefaultKeyByte().value_or(0));
}

bool Protocol_Trocen::GetUDPPorts(quint16& local, quint16& controller)
{
    local = kLocalPort;
    controller = kControllerPort;
    return true;
}

bool Protocol_Trocen::GetUSBIds(UsbIdList& ids)
{
    ids.append({0x1FC9, 0x0085});
    ids.append({0x1FC9, 0x0083});
    return true;
}

void Protocol_Trocen::SetConnection(Connection* link)
{
    connection = link;
    replyOffset = 4;
    if (!link)
        return;
    RestrictUdpSenders(link);
    switch (link->GetType())
    {
    case ConnectionType_Serial:
        if (auto* serial = qobject_cast<Connection_Serial*>(link))
        {
            serial->dtrOnOpen = true;
            serial->hardwareFlow = true;
            if (serial->allowedIds.isEmpty() && serial->targetPort.isEmpty())
                serial->SetPortFilter(QString::fromLatin1(kFtdiFilter));
        }
        break;
    case ConnectionType_CDM:
        if (auto* ftdi = qobject_cast<Connection_CDM*>(link))
            ftdi->SetPortFilter(QString::fromLatin1(kFtdiFilter));
        break;
    case ConnectionType_LibUSB:
        if (auto* usb = qobject_cast<Connection_LibUSB*>(link))
            usb->SetPortFilter(QString::fromLatin1(kUsbFilter));
        break;
    default:
        return;
    }
    replyOffset = 0;
    keyUnknown = true;
}

void Protocol_Trocen::SetDevice(DeviceRecord* record)
{
    device = record;
    LoadSettings();
    if (candidateIndex >= KeyTable().Size())
        candidateIndex = 0;
    if (!identified)
        SetKey(DefaultKeyByte().value_or(0));
}

void Protocol_Trocen::LoadSettings()
{
    if (!device)
        return;
    const QLatin1StringView timeoutKey("NetworkTimeout");
    if (!device->settings.contains(timeoutKey))
        device->SetSettingInt(timeoutKey, networkTimeoutMs);
    device->GetSettingInt(timeoutKey, networkTimeoutMs);
    laser2Enabled = false;
    if (GetLaserCount() > 1)
        device->GetSettingBool(QLatin1StringView("Laser2Enabled"), laser2Enabled);
}

QString Protocol_Trocen::GetName()
{
    return QStringLiteral("Trocen-AWC");
}

bool Protocol_Trocen::SendRaw(QByteArray frame)
{
    Scramble(frame);
    QByteArray reply;
    return SendPacket(frame, reply, 4);
}

bool Protocol_Trocen::SendWord(quint16 code)
{
    QByteArray payload;
    PackWord(code, payload);
    return SendRaw(Frame(payload));
}

bool Protocol_Trocen::ReadStatus(qint32& state)
{
    if (!LinkOpen())
        return false;
    QByteArray reply;
    if (!SendPayload(QByteArray("\xD7\x00\x04\x00\xD7\x00\x06\x51", 8), reply, 22))
        return false;
    // Two values in their order, each behind its echo.
    const qsizetype at = replyOffset;
    if (reply.size() < at + 18 || reply.mid(at, 4) != QByteArray("\xD7\x01\x04\x00", 4) ||
        reply.mid(at + 9, 4) != QByteArray("\xD7\x01\x06\x51", 4))
        return false;
    const qint32 run = UnpackValue35(reply.constData() + at + 4);
    const qint32 state651 = UnpackValue35(reply.constData() + at + 13);
    state = state651 == -1 ? (run & 1) : state651;
    return true;
}

bool Protocol_Trocen::QueryNewFirmware()
{
    QMap<quint16, qint32> values;
    if (!ReadValues({0x076D}, values))
    {
        LogDebug(QStringLiteral("New FW version query failed"));
        return false;
    }
    newFirmware = values.value(0x076D, 0) == 0xAAAA;
    LogDebug(QStringLiteral("New FW version: %1").arg(newFirmware));
    return true;
}

bool Protocol_Trocen::GetPositions(float& x, float& y, float& z, float& u)
{
    if (!LinkOpen())
        return false;
    QMap<quint16, qint32> v;
    const QList<quint16> addresses{0x0421, 0x0431, 0x0441, 0x0451};
    if (!ReadValues(addresses, v))
        return false;
    PublishValues(v, addresses);
    if (!v.contains(0x0451))
        return false;
    x = float(v.value(0x0421)) / 1000.0f;
    y = float(v.value(0x0431)) / 1000.0f;
    z = float(v.value(0x0441)) / 1000.0f;
    u = float(v.value(0x0451)) / 1000.0f;
    return true;
}

bool Protocol_Trocen::GetPositionXY(float& x, float& y)
{
    if (!LinkOpen())
        return false;
    QMap<quint16, qint32> v;
    const QList<quint16> addresses{0x0421, 0x0431};
    if (!ReadValues(addresses, v))
        return false;
    PublishValues(v, addresses);
    if (!v.contains(0x0431))
        return false;
    x = float(v.value(0x0421)) / 1000.0f;
    y = float(v.value(0x0431)) / 1000.0f;
    return true;
}

bool Protocol_Trocen::Init()
{
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    LoadSettings();
    const DspKeyTable keys = KeyTable();
    if (keys.IsEmpty())
        return ReportMissingKey();
    const qsizetype count = keys.Size();
    if (candidateIndex >= count)
        candidateIndex = 0;
    const qsizetype limit = keyUnknown ? count : 1;
    identified = false;
    for (qsizetype attempt = 0; attempt <= limit; ++attempt)
    {
        if (attempt == count)
        {
            SetKey(DefaultKeyByte().value_or(0));
            return false;
        }
        LogDebug(QStringLiteral("Checking key %1").arg(candidateIndex));
        SetKey(keys.KeyAt(candidateIndex));
        float x = 0.0f;
        float y = 0.0f;
        if (GetPositionXY(x, y))
        {
            keyUnknown = false;
            break;
        }
        if (keyUnknown)
            candidateIndex = (candidateIndex + 1) % count;
    }
    float x = 0.0f, y = 0.0f, z = 0.0f, u = 0.0f;
    if (!GetPositions(x, y, z, u))
        return false;
    identified = true;
    LogDebug(QStringLiteral("Init (GetPositions) success"));
    QueryNewFirmware();
    const bool lightObject =
        keys.VariantOf(keyByte) == QLatin1String("lightobject") || keys.IndexOf(keyByte) > 0;
    ReportMessage(lightObject
                      ? QCoreApplication::translate("TrocenProtocol", "Found LightObject X7-DSP Device")
                      : QCoreApplication::translate("TrocenProtocol", "Found Trocen/AWC device"),
                  ProtocolMsgCallback::Code_Info);
    return true;
}

QString Protocol_Trocen::GetMachineFileType()
{
    return QStringLiteral("UD5 file");
}

QStringList Protocol_Trocen::GetMachineFileExtensions()
{
    return {QStringLiteral("ud5")};
}

qint32 Protocol_Trocen::SendJob(const QByteArray& bytes, bool scrambled, bool /*asCommand*/)
{
    const qint32 result = SendJobData(bytes, scrambled);
    CloseProgress();
    return result;
}

qint32 Protocol_Trocen::SendJobData(QByteArray bytes, bool scrambled, bool store)
{
    if (!connection)
        return Send_Failed;
    const ConnectionSession session = Session();
    ResetTransferError();
    LogDebug(QStringLiteral("sending %1 bytes").arg(bytes.size()));
    if (scrambled)
        Descramble(bytes);
    qint32 state = 0;
    if (!LinkOpen() || !ReadStatus(state))
        return Send_Failed;
    if (state & 1)
    {
        LogDebug(QStringLiteral("Controller busy"));
        return Send_Failed;
    }

    // A stream runs under a fixed name; a stored file under the user's.
    QByteArray name("KERFWERKS");
    if (store)
    {
        name = DefaultFileName("<UNTITLED>", kNameLength, true);
        bool overwrite = true;
        if (!AskTargetName(kNameLength, name, "TrocenProtocol", "filename prompt", overwrite, false))
            return Send_Declined;
        SetJobName(name);
    }
    QByteArray payload("\xE7\x02\xE8\x01", 4);
    payload.append(name);
    payload.append('\0');
    QByteArray padded = name.left(kNameLength);
    padded.append(QByteArray(kNameLength - padded.size(), '\0'));
    for (int g = 0; g < 3; ++g)
    {
        const qint32 word =
            qint32((quint32(quint8(padded[g * 4])) << 24) | (quint32(quint8(padded[g * 4 + 1])) << 16) |
                   (quint32(quint8(padded[g * 4 + 2])) << 8) | quint32(quint8(padded[g * 4 + 3])));
        PackValue35(word, payload);
    }
    if (!SendRaw(Frame(payload)))
        return Send_Failed;

    TransferMeter meter(bytes.size());
    ShowProgress(10000, meter.StartLabel());
    longTimeout = true;
    transferProgress = 0.0f;
    if (!SendDataPackets(bytes, kDataPerPacket, true, 4, 16, meter))
        return Send_Failed;
    LogDebug(QStringLiteral("Done"));
    ReportSendDone(meter);
    CloseProgress();
    longTimeout = false;
    transferProgress = -1.0f;
    if (store)
        return Send_Started;
    if (!SendRaw(Frame(QByteArray("\xD8\x43", 2))))
    {
        LogDebug(QStringLiteral("Job failed to start after sending"));
        return Send_Failed;
    }
    return Send_Started;
}
