#include "laser/dsp/Protocol_Ruida.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/foundation/RuidaScrambler.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection_CDM.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include "CoreGui/laser/transport/Connection_TCP_Relay.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/DspJobEncoding.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace
{
constexpr quint16 kLocalPort = 40200;
constexpr quint16 kControllerPort = 50200;
constexpr quint8 kAccepted = 0xCC;
// FTDI 0403:6001 and 0525:A4A7, product id first.
const char* const kUsbFilter = "24577:1027,42151:1317";
constexpr int kReplyTimeoutMs = 800;

QString Tr(const char* text)
{
    return QCoreApplication::translate("RuidaProtocol", text);
}

struct ModelRow
{
    quint16 id;
    qint32 model;
    const char* greeting; // empty: no greeting
    const char* code;
};

// Hardware ids and what identification makes of them.
const ModelRow kModels[] = {
    {0x2200, 0, "Found RDLC220", "RDLC220"},
    {0x3200, 1, "Found RDLC320", "RDLC320-A"},
    {0xF239, 1, "Found RDLC320", "RDLC320-A"},
    {0x0DC6, 2, "", "unrecognized"},
    {0x6300, 3, "Found RDC6332G", "6332G"},
    {0x6302, 3, "Found RDC6332G", "6332G"},
    {0x630A, 4, "Found RDC6332M", "6332M"},
    {0x6500, 5, "Found RDC644XG", "644XG"},
    {0x6517, 6, "Found Grenwald Laser RDC644XG-LY", "644XG"},
    {0x6528, 7, "Found Grenwald Laser RDC644XG-LY-1Gb", "644XG1G"},
    {0x6510, 8, "Found RDC644XS", "644XS"},
    {0x6511, 8, "Found RDC644XS", "644XS"},
    {0x6530, 9, "Found RDV644XG", "644XG-V"},
    {0x6533, 9, "Found RDV644XG", "644XG-V"},
    {0x6514, 10, "Found R5-DSP (RDC644XG)", "R5-DSP"},
    {0x6710, 11, "Found RDC658XG", "658XG"},
    {0x7000, 12, "Found RDC5121", "RDC5121"},
    {0x7210, 13, "Found RDC6445G", "6445G"},
    {0x7240, 14, "Found RDC6640_Y-Cloud", "6640_Y-Cloud"},
    {0x7910, 15, "Found RDC6445S", "6445S"},
    {0x7E10, 16, "Found RDC6445H", "6445H"},
    {0x7710, 17, "Found KT332N", "KT332N"},
    {0x7205, 18, "Found RDC6445G-AEON", "6445G-AEON"},
    {0x9010, 19, "Found RDC8445S", "8445S"},
};

const ModelRow* RowForModel(qint32 model)
{
    for (const ModelRow& row : kModels)
    {
        if (row.model == model)
            return &row;
    }
    return nullptr;
}

// The model names offered for selection, in name order.
const QStringList& ModelNameList()
{
    static const QStringList names = []
    {
        QMap<QString, bool> sorted;
        for (const char* name :
             {"Auto",     "RDC6442G",      "RDC6442G-LY", "RDC6442G-LY-1G", "RDC6442S",
              "RDC6445G", "RDC6445G-AHHS", "RDC6445H",    "RDC6445S",       "RDC6640_Y-Cloud",
              "RDC8445S", "RDC5121",       "RDC6332G",    "RDLC220",        "RDLC320",
              "RDLC420",  "RDV6332G",      "RDV6332M",    "R5-DSP",         "KT332N"})
            sorted.insert(QString::fromLatin1(name), true);
        return sorted.keys();
    }();
    return names;
}

bool EndsWithScrambledZero(const QByteArray& data, quint8 key)
{
    return data.size() >= 4 && quint8(data.back()) == RuidaScrambler::Scramble(0, key);
}
} // namespace

Protocol_Ruida::Protocol_Ruida() : DspProtocol(DspFamily::Ruida, 5000)
{
    SetKey(DefaultKey());
}

Protocol_Ruida::~Protocol_Ruida() = default;

// ---------------------------------------------------------------- driver

bool Protocol_Ruida::GetUDPPorts(quint16& local, quint16& controller)
{
    local = kLocalPort;
    controller = kControllerPort;
    return true;
}

bool Protocol_Ruida::GetTCPPort(quint16& port)
{
    port = kControllerPort;
    return true;
}

bool Protocol_Ruida::GetUSBIds(UsbIdList& ids)
{
    ids.append({0x0403, 0x6001});
    ids.append({0x0525, 0xA4A7});
    return true;
}

void Protocol_Ruida::SetConnection(Connection* link)
{
    connection = link;
    if (!link)
        return;
    RestrictUdpSenders(link);
    switch (link->GetType())
    {
    case ConnectionType_Serial:
        if (auto* serial = qobject_cast<Connection_Serial*>(link))
        {
            serial->baudRate = 115200;
            serial->dtrOnOpen = true;
            serial->hardwareFlow = true;
            if (serial->allowedIds.isEmpty() && serial->targetPort.isEmpty())
                serial->SetPortFilter(QString::fromLatin1(kUsbFilter));
        }
        keyUnknown = true;
        break;
    case ConnectionType_CDM:
        if (auto* ftdi = qobject_cast<Connection_CDM*>(link))
        {
            if (ftdi->allowedIds.isEmpty() && ftdi->serialNumber.isEmpty())
                ftdi->SetPortFilter(QString::fromLatin1(kUsbFilter));
        }
        keyUnknown = true;
        break;
    default:
        break;
    }
}

void Protocol_Ruida::SetDevice(DeviceRecord* record)
{
    device = record;
    LoadSettings();
    // A key of the device's own replaces the probe's candidates.
    const DspKeyTable keys = KeyTable();
    if (candidateIndex >= keys.Size())
        candidateIndex = 0;
    if (!identified)
        SetKey(DefaultKey());
}

void Protocol_Ruida::LoadSettings()
{
    if (!device)
        return;
    device->GetSettingBool(QLatin1StringView("EnableZ"), enableZ);
    device->GetSettingBool(QLatin1StringView("RelativeZOnly"), relativeZOnly);
    device->GetSettingBool(QLatin1StringView("OptimizeZ"), optimizeZ);
    device->GetSettingBool(QLatin1StringView("UstrelArcton"), ustrelArcton);
    device->GetSettingBool(QLatin1StringView("FrameBoundsCheck"), frameBoundsCheck);
    device->GetSettingBool(QLatin1StringView("EnableU"), enableU);
    const QLatin1StringView timeoutKey("NetworkTimeout");
    if (!device->settings.contains(timeoutKey))
        device->SetSettingInt(timeoutKey, networkTimeoutMs);
    device->GetSettingInt(timeoutKey, networkTimeoutMs);
    laser2Enabled = false;
    if (GetLaserCount() > 1)
        device->GetSettingBool(QLatin1StringView("Laser2Enabled"), laser2Enabled);
    device->GetSettingFloat(QLatin1StringView("JobStartDelay"), jobStartDelay);
    device->GetSettingFloat(QLatin1StringView("JobEndDelay"), jobEndDelay);
}

QStringList Protocol_Ruida::GetModelNames()
{
    return ModelNameList();
}

QString Protocol_Ruida::GetName()
{
    return QStringLiteral("Ruida");
}

qint32 Protocol_Ruida::ModelForHardwareId(quint16 id)
{
    for (const ModelRow& row : kModels)
    {
        if (row.id == id)
            return row.model;
    }
    return -1;
}

bool Protocol_Ruida::IsExtendedModel() const
{
    switch (model)
    {
    case 11:
    case 13:
    case 14:
    case 15:
    case 16:
    case 18:
    case 19:
        return true;
    default:
        return false;
    }
}

qint32 Protocol_Ruida::RotaryAxis() const
{
    return (model == RuidaModel_644XG_LY || model == RuidaModel_644XG_LY_1G) ? 3 : 1;
}

qint32 Protocol_Ruida::GetLaserCount()
{
    switch (model)
    {
    case 2:
    case 12:
    case 14:
    case 17:
        return 1;
    case 11:
        return 6;
    default:
        return 2;
    }
}

qint32 Protocol_Ruida::GetLaserMask()
{
    if (GetLaserCount() <= 1)
        return 1;
    return laser2Enabled ? 3 : 1;
}

bool Protocol_Ruida::Init()
{
    const ConnectionSession session = Session();
    LoadSettings();
    if (auto* bridge = qobject_cast<Connection_TCP_Relay*>(connection); bridge && bridge->HasFailed())
    {
        ReportMessage(Tr("Kerfwerks Bridge not found"), ProtocolMsgCallback::Code_Info);
        return false;
    }
    if (!StartCommand())
    {
        ReportMessage(IsBridge() ? Tr("No device connected to Kerfwerks Bridge") : Tr("No device found"),
                      ProtocolMsgCallback::Code_Info);
        LogDebug(QStringLiteral("StartCommand failed"));
        return false;
    }
    LogDebug(QStringLiteral("StartCommand success"));

    QString greeting;
    modelCode = QStringLiteral("unrecognized");
    if (const ModelRow* row = RowForModel(model); row && model != RuidaModel_RDLC420)
    {
        greeting = Tr(row->greeting);
        modelCode = QString::fromLatin1(row->code);
        if (model == RuidaModel_RDLC220 && KeyTable().VariantOf(keyByte) == QLatin1String("voccell"))
            greeting = Tr("Found Voccell DLS (RDLC220)");
    }
    ReportMessage(greeting, ProtocolMsgCallback::Code_Info);

    qint32 value = 0;
    if (!ReadMemory(Addr_TravelX, value))
        return false;
    workWidth = float(value) / 1000.0f;
    if (!ReadMemory(Addr_TravelY, value))
        return false;
    workHeight = float(value) / 1000.0f;
    if (!ReadMemory(0x0021, value) || !ReadMemory(0x0031, value))
        return false;

    if (!ReadMemory(Addr_TubeBits, value))
        return false;
    qint32 mask = ((value >> 13) & 1) | (((value >> 14) & 1) << 1);
    if (mask == 3 && !(value & (1 << 15)))
        mask = 1;
    LogDebug(QStringLiteral("Tube enable mask: %1 forcing to 3").arg(mask));
    tubeMask = (laser2Enabled && GetLaserCount() >= 2) ? 3 : 1;

    return ReadMemory(0x001E, value) && ReadMemory(0x0004, value);
}

// ---------------------------------------------------------------- rotary

bool Protocol_Ruida::IsRotaryEnabled(bool& enabled)
{
    const ConnectionSession session = Session();
    if (!StartCommand())
        return false;
    if (model == RuidaModel_RDLC320)
    {
        enabled = false;
        return true;
    }
    qint32 control = 0;
    if (!ReadMemory(Addr_RotaryControl, control))
        return false;
    enabled = (control & 1) != 0;
    return true;
}

bool Protocol_Ruida::LoadRotarySettings(bool& enabled, qint32& axis, float& steps, float& diameter)
{
    const ConnectionSession session = Session();
    if (model == RuidaModel_RDLC320)
    {
        enabled = false;
        axis = 1;
        return true;
    }
    axis = RotaryAxis();
    if (!StartCommand())
        return false;
    qint32 control = 0;
    qint32 stepValue = 0;
    qint32 diameterValue = 0;
    if (!ReadMemory(Addr_RotaryControl, control) || !ReadMemory(Addr_RotarySteps, stepValue) ||
        !ReadMemory(Addr_RotaryDiameter, diameterValue))
        return false;
    enabled = (control & 1) != 0;
    steps = float(stepValue) / 1000.0f;
    diameter = float(diameterValue) / 1000.0f;
    return true;
}

bool Protocol_Ruida::SaveRotarySettings(bool enabled, qint32 axis, float steps, float diameter)
{
    if (axis != RotaryAxis())
        return false;
    const ConnectionSession session = Session();
    if (!CheckReady() || !StartCommand())
        return false;
    qint32 control = 0;
    if (!ReadMemory(Addr_RotaryControl, control))
        return false;
    control = (control & ~1) | (enabled ? 1 : 0);
    if (!WriteMemory(Addr_RotaryControl, control) ||
        !WriteMemory(Addr_RotarySteps, DspJob::TruncClamped(double(steps) * 1000.0)) ||
        !WriteMemory(Addr_RotaryDiameter, DspJob::TruncClamped(double(diameter) * 1000.0)))
        return false;
    return ClearRotaryWords();
}

bool Protocol_Ruida::ClearRotaryWords()
{
    // The fourth-axis models read the two words before they are cleared.
    if (RotaryAxis() == 3)
    {
        qint32 unused = 0;
        if (!ReadMemory(Addr_RotaryClearA, unused) || !ReadMemory(Addr_RotaryClearB, unused))
            return false;
    }
    return WriteMemory(Addr_RotaryClearA, 0) && WriteMemory(Addr_RotaryClearB, 0);
}

bool Protocol_Ruida::SetRotaryEnabled(bool enabled)
{
    const ConnectionSession session = Session();
    if (!CheckReady() || !StartCommand())
        return false;
    qint32 control = 0;
    if (!ReadMemory(Addr_RotaryControl, control))
        return false;
    control = (control & ~1) | (enabled ? 1 : 0);
    if (!WriteMemory(Addr_RotaryControl, control))
        return false;
    return ClearRotaryWords();
}

// ---------------------------------------------------------------- packet layer

quint8 Protocol_Ruida::DefaultKey() const
{
    return KeyTable().DefaultKey().value_or(quint8(RuidaScrambler::DefaultValue & 0xFF));
}

void Protocol_Ruida::SetKey(quint8 key)
{
    keyByte = key;
    m_expectedAck = RuidaScrambler::Scramble(kAccepted, key);
}

QByteArray Protocol_Ruida::Frame(const QByteArray& payload)
{
    QByteArray frame(2, '\0');
    frame.append(payload);
    return frame;
}

void Protocol_Ruida::Scramble(QByteArray& frame) const
{
    if (frame.size() < 2)
        return;
    RuidaScrambler(keyByte).ScrambleBytes(frame.data() + 2, frame.size() - 2);
    quint16 sum = 0;
    for (qsizetype i = 2; i < frame.size(); ++i)
        sum = quint16(sum + quint8(frame[i]));
    frame[0] = char(sum >> 8);
    frame[1] = char(sum & 0xFF);
}

void Protocol_Ruida::Descramble(QByteArray& bytes) const
{
    RuidaScrambler(keyByte).UnscrambleBytes(bytes.data(), bytes.size());
}

Protocol_Ruida::FrameSent Protocol_Ruida::WriteFrame(const QByteArray& frame)
{
    if (!LinkOpen() || frame.size() < 2)
        return FrameSent::Failed;
    if (!IsPacketLink())
    {
        // Serial and USB links carry the payload alone and answer nothing.
        if (!WriteAll(frame.constData() + 2, frame.size() - 2))
            return FrameSent::Failed;
        connection->WaitForWriteComplete(500);
        return FrameSent::Done;
    }
    QByteArray waiting;
    connection->Read(waiting);
    if (connection->Write(frame.constData(), int(frame.size())) != frame.size())
        return FrameSent::Failed;
    // The bridge acknowledges long frames itself.
    if (IsBridge() && frame.size() > 500)
        return FrameSent::Done;
    return FrameSent::AwaitAck;
}

bool Protocol_Ruida::AwaitAck(int timeoutMs, bool stopAtWrongByte, quint8* received)
{
    QElapsedTimer timer;
    timer.start();
    do
    {
        QByteArray reply;
        // An empty datagram carries no byte: nothing came.
        if (connection->Read(reply) && !reply.isEmpty())
        {
            if (received)
                *received = quint8(reply[0]);
            if (reply.size() == 1 && quint8(reply[0]) == m_expectedAck)
                return true;
            LogDebug(QStringLiteral("Comm received a non-ack - bad"));
            if (stopAtWrongByte)
                return false;
        }
        else
        {
            QThread::msleep(1);
        }
    } while (timer.elapsed() < timeoutMs);
    return false;
}

bool Protocol_Ruida::SendPacket(const QByteArray& frame)
{
    switch (WriteFrame(frame))
    {
    case FrameSent::Done:
        return true;
    case FrameSent::AwaitAck:
        return AwaitAck(longTimeout ? networkTimeoutMs : 1000, false, nullptr);
    default:
        return false;
    }
}

bool Protocol_Ruida::SendPacketGetAck(const QByteArray& frame, quint8& ack)
{
    switch (WriteFrame(frame))
    {
    case FrameSent::Done:
        if (IsPacketLink())
            ack = m_expectedAck;
        return true;
    case FrameSent::AwaitAck:
        return AwaitAck(longTimeout ? 5000 : 1000, true, &ack);
    default:
        return false;
    }
}

bool Protocol_Ruida::SendPayload(const QByteArray& payload)
{
    QByteArray frame = Frame(payload);
    Scramble(frame);
    return SendPacket(frame);
}

bool Protocol_Ruida::ReadReply(QByteArray& out, qsizetype expected)
{
    if (!connection)
        return false;
    const bool packet = IsPacketLink();
    if (!CollectReply(out, expected, kReplyTimeoutMs, packet))
        return false;
    Descramble(out);
    return packet || out.size() == expected;
}

bool Protocol_Ruida::ReadStringReply(QByteArray& out)
{
    if (!connection)
        return false;
    // A text reply ends with a zero; the cap only bounds a babbling link.
    if (!CollectReply(out, 1 << 16, kReplyTimeoutMs, IsPacketLink(), EndsWithScrambledZero, keyByte))
        return false;
    Descramble(out);
    return !out.isEmpty() && out.back() == '\0';
}

bool Protocol_Ruida::RequestMemory(quint16 address)
{
    QByteArray payload("\xDA\x00", 2);
    PackWord(address, payload);
    return SendPayload(payload);
}

bool Protocol_Ruida::ReadMemory(quint16 address, qint32& value, bool checkEcho)
{
    QByteArray reply;
    if (!RequestMemory(address) || !ReadReply(reply, 9) || reply.size() < 9)
        return false;
    if (checkEcho)
    {
        QByteArray echo("\xDA\x01", 2);
        PackWord(address, echo);
        if (!reply.startsWith(echo))
            return false;
    }
    value = UnpackValue35(reply.constData() + 4);
    return true;
}

bool Protocol_Ruida::ReadMemoryProbe(quint16 address, QByteArray& reply, qsizetype expected, quint8& ack)
{
    reply.clear();
    QByteArray payload("\xDA\x00", 2);
    PackWord(address, payload);
    QByteArray frame = Frame(payload);
    Scramble(frame);
    if (!SendPacketGetAck(frame, ack))
        return false;
    const bool packet = IsPacketLink();
    if (!CollectReply(reply, expected, packet ? 300 : 100, packet))
        return false;
    Descramble(reply);
    return packet || reply.size() == expected;
}

bool Protocol_Ruida::WriteMemory(quint16 address, qint32 value)
{
    QByteArray payload("\xDA\x01", 2);
    PackWord(address, payload);
    PackValue35(value, payload);
    PackValue35(value, payload);
    return SendPayload(payload);
}

bool Protocol_Ruida::SendCommand(quint16 code)
{
    QByteArray payload;
    PackWord(code, payload);
    return SendPayload(payload);
}

bool Protocol_Ruida::SendCommandValue14(quint16 code, qint32 value)
{
    QByteArray payload;
    PackWord(code, payload);
    PackValue14(value, payload);
    return SendPayload(payload);
}

bool Protocol_Ruida::SendCommandValue35(quint16 code, qint32 value)
{
    QByteArray payload;
    PackWord(code, payload);
    PackValue35(value, payload);
    return SendPayload(payload);
}

bool Protocol_Ruida::SendMove(quint16 axisWord, qint32 coordinate)
{
    QByteArray payload("\xD9", 1);
    PackWord(axisWord, payload);
    PackValue35(coordinate, payload);
    return SendPayload(payload);
}

bool Protocol_Ruida::SendMoveXY(quint16 axisWord, qint32 x, qint32 y)
{
    QByteArray payload("\xD9", 1);
    PackWord(axisWord, payload);
    PackValue35(x, payload);
    PackValue35(y, payload);
    return SendPayload(payload);
}

bool Protocol_Ruida::StartCommand()
{
    const ConnectionSession session = Session();
    QElapsedTimer timer;
    timer.start();
    if (!LinkOpen())
        return false;
    const DspKeyTable keys = KeyTable();
    // Without candidates the default key is the only one to try.
    DspKeyTable table = keys;
    if (table.IsEmpty())
        table.candidates.append({DefaultKey(), QString()});
    const qsizetype count = table.Size();
    if (candidateIndex >= count)
        candidateIndex = 0;

    qsizetype limit = keyUnknown ? count : 1;
    QByteArray reply;
    quint8 ack = 0;
    if (keyUnknown && IsPacketLink())
    {
        LogDebug(QStringLiteral("Sending initial test query"));
        SetKey(table.KeyAt(candidateIndex));
        if (ReadMemoryProbe(Addr_HardwareId, reply, 9, ack) && reply.size() >= 9)
        {
            keyUnknown = false;
            limit = 0;
        }
        else if (ack != 0)
        {
            // The controller acknowledged under its own key: that key is
            // the one whose scramble of CC arrived.
            RuidaScrambler search;
            const quint8 found = search.FindKey(ack, kAccepted);
            qDebug().noquote() << QStringLiteral("Found magic: %1 (0x%2)").arg(found).arg(found, 0, 16);
            const qsizetype at = table.IndexOf(found);
            if (at >= 0)
                candidateIndex = at;
        }
    }

    bool found = false;
    for (qsizetype counter = 0;;)
    {
        if (counter >= count)
            break;
        LogDebug(QStringLiteral("Checking key %1").arg(candidateIndex));
        SetKey(table.KeyAt(candidateIndex));
        ack = 0;
        if (ReadMemoryProbe(Addr_HardwareId, reply, 9, ack) && reply.size() >= 9)
        {
            keyUnknown = false;
            found = true;
            break;
        }
        if (reply.isEmpty() && IsPacketLink() && (counter >= 2 || timer.elapsed() > networkTimeoutMs))
            break;
        if (keyUnknown)
            candidateIndex = (candidateIndex + 1) % count;
        ++counter;
        if (counter > limit)
            break;
    }
    if (!found)
    {
        SetKey(DefaultKey());
        identified = false;
        return false;
    }

    identified = true;
    lastHardwareValue = quint32(UnpackValue35(reply.constData() + 4));
    LogDebug(QStringLiteral("Hardware: 0x%1").arg(lastHardwareValue, 0, 16));
    const qint32 known = ModelForHardwareId(quint16(lastHardwareValue >> 16));
    model = known >= 0 ? known : qint32(RuidaModel_RDC644XG);
    if (known < 0)
        keyUnknown = true; // the next operation probes anew

    qint32 value = 0;
    if (!ReadMemory(Addr_HardwareId, value) || !ReadMemory(0x0004, value))
        return false;
    if (model == RuidaModel_RDC644XS && !ReadMemory(0x0004, value))
        return false;
    if (model == RuidaModel_RDC5121)
    {
        QByteArray payload("\xDA\x00", 2);
        PackWord(Addr_FirmwareText, payload);
        QByteArray text;
        if (!SendPayload(payload) || !ReadStringReply(text))
            return false;
        text = text.mid(4);
        if (text.endsWith('\0'))
            text.chop(1);
        firmwareVersion = QString::fromLatin1(text);
        qDebug().noquote() << "5121 FW Ver:" << firmwareVersion;
        combinedMove = !NeedsSingleAxisMoves(firmwareVersion);
    }
    else
    {
        firmwareVersion.clear();
        combinedMove = true;
    }
    return true;
}

bool Protocol_Ruida::NeedsSingleAxisMoves(const QString& firmware)
{
    // "RDLC 13.01.02" to "RDLC 13.01.11" take moves axis by axis.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^RDLC\\s+(\\d+)\\.(\\d+)\\.(\\d+)")).match(firmware.trimmed());
    if (!m.hasMatch())
        return false;
    const qint64 version =
        m.captured(1).toLongLong() * 1000000 + m.captured(2).toLongLong() * 1000 + m.captured(3).toLongLong();
    return version >= 13001002 && version <= 13001011;
}

bool Protocol_Ruida::CheckReady()
{
    qint32 status = 0;
    return StartCommand() && ReadStatusWord(status) && !(status & 1) && StartCommand();
}

bool Protocol_Ruida::ReadStatusWord(qint32& value)
{
    qint32 unused = 0;
    return ReadMemory(Addr_HardwareId, unused) && ReadMemory(Addr_Status, value, true);
}

bool Protocol_Ruida::ReadStatus(qint32& value)
{
    qint32 unused = 0;
    return ReadStatusWord(value) && ReadMemory(Addr_TravelX, unused) && ReadMemory(Addr_TravelY, unused) &&
           ReadMemory(0x0021, unused) && ReadMemory(0x0031, unused);
}

QString Protocol_Ruida::GetMachineFileType()
{
    return QStringLiteral("RD file");
}

QStringList Protocol_Ruida::GetMachineFileExtensions()
{
    return {QStringLiteral("rd")};
}
