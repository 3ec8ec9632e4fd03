#include "laser/dsp/Protocol_Topwisdom.h"

#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>
#include <QDebug>

namespace
{
const char* const kSerialFilter = "24577:1027";
// 1FC9:201E, product id first.
const char* const kUsbFilter = "8222:8137";
constexpr int kDataPerPacket = 998;
constexpr int kNameLength = 8;
// The job name field of the stream.
constexpr qsizetype kNameOffset = 8;
} // namespace

Protocol_Topwisdom::Protocol_Topwisdom()
    : XorPacketProtocol(DspFamily::TopWisdom, 5000,
                        PacketRules{6000, false, false, false, QByteArray(2, '\0'), 0xD4, 0})
{
    SetKey(DefaultKeyByte().value_or(0));
}

bool Protocol_Topwisdom::GetTCPPort(quint16& port)
{
    port = 222;
    return true;
}

bool Protocol_Topwisdom::GetUSBIds(UsbIdList& ids)
{
    ids.append({0x0403, 0x6001});
    ids.append({0x1FC9, 0x201E});
    return true;
}

void Protocol_Topwisdom::SetConnection(Connection* link)
{
    connection = link;
    replyOffset = 0;
    RestrictUdpSenders(link);
    if (!link)
        return;
    switch (link->GetType())
    {
    case ConnectionType_Serial:
        if (auto* serial = qobject_cast<Connection_Serial*>(link))
        {
            serial->baudRate = 19200;
            serial->dtrOnOpen = true;
            serial->hardwareFlow = true;
            if (serial->allowedIds.isEmpty() && serial->targetPort.isEmpty())
                serial->SetPortFilter(QString::fromLatin1(kSerialFilter));
        }
        break;
    case ConnectionType_LibUSB:
        if (auto* usb = qobject_cast<Connection_LibUSB*>(link))
        {
            usb->SetPortFilter(QString::fromLatin1(kUsbFilter));
            usb->outEndpoint = 0x02;
            usb->inEndpoint = 0x82;
        }
        break;
    default:
        return;
    }
    keyUnknown = true;
}

void Protocol_Topwisdom::SetDevice(DeviceRecord* record)
{
    device = record;
    LoadSettings();
    if (!identified)
        SetKey(DefaultKeyByte().value_or(0));
}

void Protocol_Topwisdom::LoadSettings()
{
    if (!device)
        return;
    device->GetSettingBool(QLatin1StringView("EnableZ"), enableZ);
    device->GetSettingBool(QLatin1StringView("RelativeZOnly"), relativeZOnly);
    device->GetSettingBool(QLatin1StringView("OptimizeZ"), optimizeZ);
    int signature = machineSignature;
    if (device->GetSettingInt(QLatin1StringView("MachineSignature"), signature))
        machineSignature = quint16(signature);
}

QString Protocol_Topwisdom::GetName()
{
    return QStringLiteral("TopWisdom");
}

bool Protocol_Topwisdom::SendByte(quint8 b)
{
    return SendPayload(QByteArray(1, char(b)));
}

bool Protocol_Topwisdom::SendWord(quint16 code)
{
    QByteArray payload;
    PackWord(code, payload);
    return SendPayload(payload);
}

bool Protocol_Topwisdom::ReadWorkArea()
{
    const ConnectionSession session = Session();
    QMap<quint16, qint32> v;
    if (!ReadValues({0x0026, 0x0036}, v))
        return false;
    if (v.contains(0x0026))
        workWidth = float(v.value(0x0026)) / 1000.0f;
    if (v.contains(0x0036))
        workHeight = float(v.value(0x0036)) / 1000.0f;
    return true;
}

bool Protocol_Topwisdom::GetPositionXY(float& x, float& y)
{
    const ConnectionSession session = Session();
    QMap<quint16, qint32> v;
    const QList<quint16> addresses{0x0421, 0x0431};
    if (!ReadValues(addresses, v))
        return false;
    PublishValues(v, addresses);
    x = float(v.value(0x0421, 0)) / 1000.0f;
    y = float(v.value(0x0431, 0)) / 1000.0f;
    return true;
}

bool Protocol_Topwisdom::GetPositions(float& x, float& y, float& z, float& u)
{
    const ConnectionSession session = Session();
    QMap<quint16, qint32> v;
    const QList<quint16> addresses{0x0421, 0x0431, 0x0441, 0x0451};
    if (!ReadValues(addresses, v))
        return false;
    PublishValues(v, addresses);
    x = float(v.value(0x0421, 0)) / 1000.0f;
    y = float(v.value(0x0431, 0)) / 1000.0f;
    z = float(v.value(0x0441, 0)) / 1000.0f;
    u = float(v.value(0x0451, 0)) / 1000.0f;
    return true;
}

bool Protocol_Topwisdom::Init()
{
    const ConnectionSession session = Session();
    LoadSettings();
    identified = false;
    const DspKeyTable keys = KeyTable();
    if (keys.IsEmpty())
        return ReportMissingKey();
    candidateIndex = 0;
    LogDebug(QStringLiteral("Checking key %1").arg(candidateIndex));
    SetKey(keys.KeyAt(0));
    if (!ReadWorkArea())
    {
        SetKey(DefaultKeyByte().value_or(0));
        return false;
    }
    keyUnknown = false;
    LogDebug(QStringLiteral("Init success"));
    identified = true;
    ReportMessage(keyByte == DefaultKeyByte()
                      ? QCoreApplication::translate("TopwisdomProtocol", "Found TopWisdom device")
                      : QString(),
                  ProtocolMsgCallback::Code_Info);
    return true;
}

QString Protocol_Topwisdom::GetMachineFileType()
{
    return QStringLiteral("OUT file");
}

QStringList Protocol_Topwisdom::GetMachineFileExtensions()
{
    return {QStringLiteral("out")};
}

qint32 Protocol_Topwisdom::SendJob(const QByteArray& bytes, bool scrambled, bool /*asCommand*/)
{
    const ConnectionSession session = Session();
    const qint32 result = SendJobData(bytes, scrambled);
    CloseProgress();
    return result;
}

qint32 Protocol_Topwisdom::SendJobData(QByteArray bytes, bool scrambled, bool store)
{
    ResetTransferError();
    LogDebug(QStringLiteral("sending %1 bytes").arg(bytes.size()));
    // A machine file is scrambled: the name goes into its plain bytes.
    if (scrambled)
        Descramble(bytes);
    if (bytes.size() < kNameOffset + kNameLength)
        return Send_Failed;

    QByteArray name = DefaultFileName("<untitled>", kNameLength, false);
    bool overwrite = true;
    if (!AskTargetName(kNameLength, name, "TopwisdomProtocol", "enter filename prompt", overwrite, false))
        return Send_Declined;
    SetJobName(name);
    QByteArray field = name.left(kNameLength);
    field.append(QByteArray(kNameLength - field.size(), '\0'));
    bytes.replace(kNameOffset, kNameLength, field);

    TransferMeter meter(bytes.size());
    ShowProgress(10000, meter.StartLabel());
    longTimeout = true;
    transferProgress = 0.0f;
    if (!SendDataPackets(bytes, kDataPerPacket, false, 0, 32, meter))
        return Send_Failed;
    ReportSendDone(meter);
    if (store)
    {
        longTimeout = false;
        transferProgress = -1.0f;
        return Send_Started;
    }
    const bool started = SendPayload(QByteArray("\xE1\x04\xD1\x00", 4));
    longTimeout = false;
    transferProgress = -1.0f;
    if (!started)
    {
        LogDebug(QStringLiteral("Job failed to start after sending"));
        return Send_Failed;
    }
    return Send_Started;
}
