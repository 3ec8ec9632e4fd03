// Working a Trocen controller directly, its stored files and its own
// settings.

#include "laser/dsp/Protocol_Trocen.h"

#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/laser/ControllerFile.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "laser/dsp/DspJobEncoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace
{
constexpr int kFilesPerBatch = 40;
constexpr quint16 kAxisBases[4] = {0x0020, 0x0030, 0x0040, 0x0050};

QByteArray FileCommand(quint16 code, std::initializer_list<qint32> numbers)
{
    QByteArray payload;
    PackWord(code, payload);
    for (qint32 n : numbers)
        PackValue14(n, payload);
    return payload;
}
} // namespace

// ---------------------------------------------------------------- live control

bool Protocol_Trocen::GetUserOrigin(float& x, float& y)
{
    const ConnectionSession session = Session();
    if (!LinkOpen())
        return false;
    QMap<quint16, qint32> v;
    if (!ReadValues({0x0422, 0x0432}, v) || !v.contains(0x0432))
        return false;
    x = float(v.value(0x0422)) / 1000.0f;
    y = float(v.value(0x0432)) / 1000.0f;
    return true;
}

bool Protocol_Trocen::SendMoveXY(qint32 x, qint32 y)
{
    QByteArray payload("\xD8\x72", 2);
    PackValue35(x, payload);
    PackValue35(y, payload);
    return SendRaw(Frame(payload));
}

bool Protocol_Trocen::JogXY(float x, float y, float /*speed*/, float /*power*/, qint32 originType)
{
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    qint32 state = 0;
    if (!LinkOpen() || !ReadStatus(state))
        return false;
    if (!AbsoluteTarget(x, y, originType))
        return false;
    return SendMoveXY(DspJob::Microns(x), DspJob::Microns(y));
}

bool Protocol_Trocen::ClearUserOrigin()
{
    if (!JogXY(0.0f, 0.0f, 0.0f, 0.0f, StartFrom_AbsoluteCoords))
        return false;
    const ConnectionSession session = Session();
    return LinkOpen() && SendWord(0xD855);
}

bool Protocol_Trocen::StartContinuousJog(qint32 axisLetter, float direction, float /*speed*/)
{
    // A direction of 0 counts as negative here.
    quint16 key = 0;
    switch (axisLetter)
    {
    case 'X':
        key = direction > 0.0f ? 0xD847 : 0xD846;
        break;
    case 'Y':
        key = direction > 0.0f ? 0xD849 : 0xD848;
        break;
    case 'Z':
        key = direction > 0.0f ? 0xD850 : 0xD851;
        break;
    default:
        return false;
    }
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    qint32 state = 0;
    if (!LinkOpen() || !ReadStatus(state) || !SendWord(key))
        return false;
    continuousJogActive = true;
    RememberJog(axisLetter, direction);
    return true;
}

bool Protocol_Trocen::StopContinuousJog(qint32 axisLetter, float /*direction*/)
{
    if (axisLetter != 'X' && axisLetter != 'Y' && axisLetter != 'Z')
        return false;
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    if (!LinkOpen() || !SendWord(0xD854))
        return false;
    continuousJogActive = false;
    return true;
}

bool Protocol_Trocen::Home(float speed)
{
    if (!connection || speed == 0.0f)
        return false;
    const ConnectionSession session = Session();
    return LinkOpen() && SendWord(0xD85E);
}

bool Protocol_Trocen::Pause()
{
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    qint32 state = 0;
    return LinkOpen() && ReadStatus(state) && SendWord(0xD844);
}

bool Protocol_Trocen::Stop()
{
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    return LinkOpen() && SendWord(0xD845);
}

bool Protocol_Trocen::ReadOriginMode(qint32& mode)
{
    if (!LinkOpen())
        return true;
    QMap<quint16, qint32> v;
    if (!ReadValues({0x0579}, v) || !v.contains(0x0579))
        return true;
    switch ((v.value(0x0579) >> 1) & 3)
    {
    case 0:
        mode = StartFrom_AbsoluteCoords;
        return true;
    case 1:
        mode = StartFrom_UserOrigin;
        return true;
    case 2:
        mode = StartFrom_CurrentPosition;
        return true;
    default:
        return false;
    }
}

bool Protocol_Trocen::Frame(const QList<Point2>& points, const JobOptions& options, float /*speed*/,
                            float /*power*/, bool /*extra*/, bool /*wait*/)
{
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    if (!LinkOpen())
        return false;
    Point2 head;
    if (!GetPositionXY(head.x, head.y))
        return false;
    JobOptions placed = options;
    if (placed.startFrom == StartFrom_ControllerSetting)
        ReadOriginMode(placed.startFrom);
    Point2 userOrigin(0.0f, 0.0f);
    if (placed.startFrom == StartFrom_UserOrigin)
    {
        if (!GetUserOrigin(userOrigin.x, userOrigin.y))
            return false;
        LogDebug(QStringLiteral("User origin: %1, %2").arg(userOrigin.x).arg(userOrigin.y));
    }
    const QList<Point2> path = FramePath(points, FrameShift(placed, head, userOrigin), head);
    for (const Point2& p : path)
    {
        if (!SendMoveXY(DspJob::Microns(p.x), DspJob::Microns(p.y)))
            return false;
        // Each corner waits for the head to stop.
        QElapsedTimer timer;
        timer.start();
        for (;;)
        {
            qint32 state = 0;
            if (!ReadStatus(state))
                return false;
            if (state == 0 || timer.elapsed() >= 10000)
                break;
            QThread::msleep(200);
        }
    }
    return SendMoveXY(DspJob::Microns(head.x), DspJob::Microns(head.y));
}

bool Protocol_Trocen::ReadWorkArea()
{
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    if (!LinkOpen())
        return false;
    QMap<quint16, qint32> v;
    if (!ReadValues({0x0026, 0x0036}, v))
        return false;
    if (v.contains(0x0026))
        workWidth = float(v.value(0x0026)) / 1000.0f;
    if (!v.contains(0x0036))
        return false;
    workHeight = float(v.value(0x0036)) / 1000.0f;
    return true;
}

// ---------------------------------------------------------------- files

bool Protocol_Trocen::ListFiles(QList<ControllerFile>& files, bool /*withInfo*/)
{
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    ShowProgress(10000, QCoreApplication::translate("RuidaProtocol", "Getting file list..."));
    QMap<quint16, qint32> v;
    if (!LinkOpen() || !ReadValues({0x0405}, v) || !v.contains(0x0405))
    {
        CloseProgress();
        return false;
    }
    const qint32 count = v.value(0x0405);
    LogDebug(QStringLiteral("FileCount: %1").arg(count));
    for (qint32 done = 0; done < count;)
    {
        Progress().SetValue(int(qint64(10000) * done / count));
        const qint32 batch = std::min(kFilesPerBatch, count - done);
        QByteArray payload;
        for (qint32 k = 1; k <= batch; ++k)
        {
            payload.append("\xE7\x01", 2);
            PackWord(quint16(done + k), payload);
        }
        QByteArray reply;
        if (!SendPayload(payload, reply, 4096))
        {
            CloseProgress();
            return false;
        }
        qsizetype at = replyOffset;
        for (qint32 k = 1; k <= batch; ++k)
        {
            ControllerFile file;
            QByteArray header("\xE7\x01", 2);
            PackWord(quint16(done + k), header);
            // A file the reply leaves out keeps an empty name.
            if (at + 4 <= reply.size() && reply.mid(at, 4) == header)
            {
                at += 4;
                qsizetype end = reply.indexOf('\0', at);
                if (end < 0)
                    end = reply.size();
                file.name = reply.mid(at, end - at);
                at = end;
                while (at < reply.size() && reply[at] == '\0')
                    ++at;
            }
            files.append(file);
        }
        done += batch;
    }
    CloseProgress();
    return true;
}

bool Protocol_Trocen::RunFileAt(qint32 index)
{
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    return SendRaw(Frame(FileCommand(0xE703, {index + 1})));
}

bool Protocol_Trocen::RemoveFileAt(qint32 index)
{
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    return SendRaw(Frame(FileCommand(0xE700, {index + 1, index + 1})));
}

bool Protocol_Trocen::DeleteAllFiles()
{
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    return SendRaw(Frame(FileCommand(0xE700, {0, 0})));
}

bool Protocol_Trocen::RunFileNamed(const QByteArray& /*name*/)
{
    CloseProgress();
    return false;
}

bool Protocol_Trocen::DeleteFileNamed(const QByteArray& /*name*/)
{
    CloseProgress();
    return false;
}

qint32 Protocol_Trocen::UploadFile(const QByteArray& job, bool scrambled, bool /*option*/)
{
    return FinishUpload(SendJobData(job, scrambled, true));
}

// ---------------------------------------------------------------- settings

SettingsLayout Protocol_Trocen::Layout() const
{
    SettingsLayout t(false);
    auto speed = [&t](quint16 address, const char* label)
    { t.Real(address, QString::fromLatin1(label), 0.1, 1000, 3, 1000); };
    t.Group(0, QStringLiteral("User Settings"));
    t.Real(0x0005, QStringLiteral("Idle speed (mm/s)"), 0, 1000, 3, 1000);
    t.Real(0x0201, QStringLiteral("Start speed (mm/s)"), 0, 1000, 3, 1000);
    t.Real(0x0209, QStringLiteral("Min acceleration (mm/s^2)"), 0, 10000, 3, 1000);
    t.Real(0x020A, QStringLiteral("Idle acceleration (mm/s^2)"), 0, 100000, 3, 1000);
    t.Real(0x0202, QStringLiteral("Cutting acceleration (mm/s^2)"), 0, 100000, 3, 1000);
    t.Real(0x0225, QStringLiteral("Engraving acceleration (mm/s^2)"), 0, 100000, 3, 1000);
    t.Real(0x0214, QStringLiteral("Idle jerk limit (mm/s^3)"), 0, 10000000, 3, 1000);
    t.Real(0x0211, QStringLiteral("Cutting jerk limit (mm/s^3)"), 0, 10000000, 3, 1000);
    t.Real(0x0212, QStringLiteral("Speed factor"), 0.1, 5, 1, 10);
    speed(0x000C, "X/Y homing speed (mm/s)");
    speed(0x0070, "Z homing speed (mm/s)");
    speed(0x0071, "U homing speed (mm/s)");
    speed(0x0103, "Z axis speed (mm/s)");
    speed(0x0104, "U axis speed (mm/s)");
    speed(0x0101, "Keypad move speed (mm/s)");
    speed(0x057A, "Frame move speed (mm/s)");
    speed(0x057B, "Frame cut speed (mm/s)");

    t.Group(-2, QStringLiteral("Manufacturer Settings"));
    const MachineSettingOptions& edge = SettingsLayout::EdgeChoices();
    const MachineSettingOptions& sign = SettingsLayout::SignChoices();
    t.AxisGroups(QLatin1StringView("XYZU"), kAxisBases,
                 [&](quint16 b, const QString& axis)
                 {
                     t.Bit(b, 0x2000, 0x2000, axis + QStringLiteral(" Pulse Edge"), &edge);
                     t.Bit(b, 0x1000, 0x1000, axis + QStringLiteral(" Keypad Direction"), &sign);
                     t.Bit(b, 0x0400, 0x0400, axis + QStringLiteral(" Limit Switch Polarity"), &sign);
                     t.Bit(b, 0x0200, 0x0200, axis + QStringLiteral(" Homing Direction"), &sign);
                     t.Real(quint16(b + 1), axis + QStringLiteral(" Step length (um)"), 0, 1000, 6, 1000000);
                     t.Real(quint16(b + 3), axis + QStringLiteral(" Max Speed (mm/sec)"), 0, 10000, 3, 1000);
                     t.Real(quint16(b + 4), axis + QStringLiteral(" Start Speed (mm/sec)"), 0, 1000, 3, 1000);
                     t.Real(quint16(b + 5), axis + QStringLiteral(" Max Accel (mm/sec^2)"), 0, 100000, 3,
                            1000);
                     t.Real(quint16(b + 6), axis + QStringLiteral(" Range (mm)"), 0, 10000, 3, 1000);
                 });
    return t;
}

QList<quint16> Protocol_Trocen::ReadAddresses() const
{
    QList<quint16> list{0x0005, 0x0201, 0x0212, 0x0214, 0x0211, 0x0209, 0x0202, 0x020A, 0x0225,
                        0x000C, 0x0070, 0x0071, 0x0103, 0x0104, 0x0101, 0x057A, 0x057B};
    for (quint16 b : kAxisBases)
        for (quint16 k : {0, 1, 3, 4, 5, 6})
            list.append(quint16(b + k));
    return list;
}

bool Protocol_Trocen::WriteMachineSettings(const MachineSettingValues& changes)
{
    if (!connection)
        return false;
    SettingWordList items;
    if (!Layout().Encode(changes, {}, {0x0020, 0x0030, 0x0040, 0x0050}, items))
        return false;
    return WriteSettingWords(items);
}

bool Protocol_Trocen::WriteSettingWords(const SettingWordList& items)
{
    if (!connection)
        return false;
    const ConnectionSession session = Session();
    for (int i = 0; i < 2; ++i)
    {
        qint32 state = -1;
        if (!ReadStatus(state) || state != 0)
            return false;
    }
    if (items.isEmpty())
        return true;
    QByteArray payload;
    for (const SettingWord& item : items)
    {
        payload.append("\xD7\x01", 2);
        PackWord(quint16(item.address), payload);
        PackValue35(item.value, payload);
    }
    return SendPayload(payload, 4);
}

bool Protocol_Trocen::GetMachineLimits(MachineLimits& limits)
{
    if (!connection)
        return false;
    MachineSettingValues values;
    if (!ReadMachineSettings(values))
        return false;
    return LimitsFromSettings(values, limits, LimitRules{false, 0x0225, 1.0f, 0.8f});
}

void Protocol_Trocen::GetCalibrationAxes(QMap<QString, qint32>& axes, const MachineSettingValues& settings)
{
    AxisMap(axes, settings, false);
}
