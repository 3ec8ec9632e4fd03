#include "laser/dsp/DspProtocol.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/MachineLimits.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/Connection_UDP.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kSettleDelayMs = 150;

QString TransferText(const char* text)
{
    // The transfer lines of every DSP driver share one context.
    return QCoreApplication::translate("RuidaProtocol", text);
}

// Elapsed milliseconds as a divisor: a transfer that took under 1 ms
// counts as 1 ms.
double DivisorMs(qint64 ms)
{
    return double(std::max<qint64>(ms, 1));
}
} // namespace

DspProtocol::DspProtocol(DspFamily family, qint32 defaultTimeoutMs)
    : networkTimeoutMs(defaultTimeoutMs), m_family(family)
{
}

DspKeyTable DspProtocol::KeyTable() const
{
    return DspKeyTable::ForDevice(m_family, device);
}

bool DspProtocol::IsConnected()
{
    return connection && connection->IsOpen();
}

bool DspProtocol::GetPosition(float& x, float& y, std::optional<float>& z, std::optional<float>& a)
{
    const ConnectionSession session = Session();
    float zv = 0.0f;
    float uv = 0.0f;
    if (!GetPositions(x, y, zv, uv))
        return false;
    z = zv;
    a = uv;
    return true;
}

QString DspProtocol::FormatDuration(qint64 seconds)
{
    return QString::asprintf("%d:%02d:%02d", int(seconds / 3600), int((seconds / 60) % 60),
                             int(seconds % 60));
}

ConnectionSession DspProtocol::Session() const
{
    return ConnectionSession(connection, networkTimeoutMs, kSettleDelayMs);
}

bool DspProtocol::LinkOpen() const
{
    return connection && connection->IsOpen();
}

bool DspProtocol::IsUdp() const
{
    return connection && connection->GetType() == ConnectionType_UDP;
}

bool DspProtocol::IsBridge() const
{
    return connection && connection->GetType() == ConnectionType_TCP_Relay;
}

void DspProtocol::RestrictUdpSenders(Connection* link)
{
    if (auto* udp = qobject_cast<Connection_UDP*>(link))
        udp->requireRemotePort = true;
}

bool DspProtocol::IsPacketLink() const
{
    return IsUdp() || IsBridge();
}

bool DspProtocol::CollectReply(QByteArray& out, qsizetype expected, int timeoutMs, bool firstReadCompletes,
                               bool (*stop)(const QByteArray&, quint8), quint8 stopArg)
{
    out.clear();
    if (!connection)
        return false;
    QElapsedTimer timer;
    timer.start();
    for (;;)
    {
        if (connection->Read(out))
        {
            if (firstReadCompletes)
                break;
            if (stop && stop(out, stopArg))
                break;
        }
        else
        {
            QThread::msleep(1);
        }
        if (out.size() >= expected || timer.elapsed() >= timeoutMs)
            break;
    }
    return !out.isEmpty();
}

bool DspProtocol::WriteAll(const char* data, qsizetype length)
{
    if (!connection)
        return false;
    QElapsedTimer timer;
    timer.start();
    qsizetype done = 0;
    while (done < length)
    {
        const int chunk = int(std::min<qsizetype>(length - done, 1 << 20));
        connection->WaitForWriteSpace(chunk);
        const int taken = connection->Write(data + done, chunk);
        if (taken > 0)
            done += taken;
        else if (!connection->IsOpen() || timer.elapsed() >= networkTimeoutMs)
            return false;
        else
            QThread::msleep(1);
    }
    return true;
}

void DspProtocol::ShowProgress(int maximum, const QString& label)
{
    ProgressSink& sink = Progress();
    m_progressMaximum = maximum;
    m_progressShown = true;
    sink.SetRange(0, maximum);
    sink.SetLabel(label);
    sink.SetValue(0);
}

void DspProtocol::CloseProgress()
{
    if (!m_progressShown)
        return;
    m_progressShown = false;
    ProgressSink& sink = Progress();
    sink.SetValue(m_progressMaximum);
    sink.Close();
}

bool DspProtocol::AskTargetName(int maxLength, QByteArray& name, const char* context, const char* comment,
                                bool& overwrite, bool offerFileCheck)
{
    QString text = QString::fromLatin1(name.left(maxLength));
    if (!Prompter().AskTargetName(QCoreApplication::translate(context, "Enter a name for the target file"),
                                  QCoreApplication::translate(context, "Filename: ", comment), maxLength,
                                  text, overwrite, offerFileCheck))
        return false;
    name = text.toUpper().toLatin1().left(maxLength);
    return true;
}

QByteArray DspProtocol::DefaultFileName(const char* placeholder, int maxLength, bool upper)
{
    QByteArray name;
    if (const Project* project = GetCurrentProject())
    {
        name = project->jobFileName;
        if (name.isEmpty())
        {
            QString base = QFileInfo(project->filePath).completeBaseName();
            if (upper)
                base = base.toUpper();
            name = base.toLatin1();
        }
    }
    if (name.isEmpty() || name == placeholder)
        name = "KERFWRKS";
    return name.left(maxLength);
}

void DspProtocol::SetJobName(const QByteArray& name)
{
    if (Project* project = GetCurrentProject())
        project->jobFileName = name;
}

void DspProtocol::PublishPosition(const AxisPosition& position)
{
    GetAppGlobals().toolModel.GetState().SetSpaceOffsets(position, nullptr);
}

bool DspProtocol::LimitsFromSettings(const MachineSettingValues& values, MachineLimits& limits,
                                     const LimitRules& rules)
{
    limits = MachineLimits();
    auto v = [&values](quint16 address) { return values.value(address).toFloat(); };
    auto has = [&values](std::initializer_list<quint16> addresses)
    {
        return std::all_of(addresses.begin(), addresses.end(),
                           [&values](quint16 a) { return values.contains(a); });
    };
    if (!has({0x0023, 0x0033, 0x0005}))
        return false;
    limits.MaxSpeedX = v(0x0023);
    limits.MaxSpeedY = v(0x0033);
    limits.RapidSpeed = v(0x0005);
    if (!has({0x0202, 0x0025, 0x0035}))
        return false;
    limits.MaxAccelX = std::min(v(0x0202), v(0x0025));
    limits.MaxAccelY = std::min(v(0x0202), v(0x0035));
    if (rules.accelFactor && has({0x021A}))
    {
        const float factor = v(0x021A) / 100.0f;
        limits.MaxAccelX *= factor;
        limits.MaxAccelY *= factor;
        limits.MaxAccelZ *= factor;
    }
    if (!has({0x0225, rules.scanY}))
        return false;
    limits.ScanAccelX = std::min(v(0x0225), v(0x0025)) * rules.scanScale;
    limits.ScanAccelY = std::min(v(rules.scanY), v(0x0035)) * rules.scanScale;
    limits.GlobalFactor = rules.globalFactor;
    return true;
}

void DspProtocol::AxisMap(QMap<QString, qint32>& axes, const MachineSettingValues& values, bool withV)
{
    axes.clear();
    const char* const letters[5] = {"X", "Y", "Z", "U", "V"};
    for (int i = 0; i < (withV ? 5 : 4); ++i)
    {
        const qint32 address = 0x0021 + 0x10 * i;
        if (values.contains(address))
            axes.insert(QString::fromLatin1(letters[i]), address);
    }
}

QByteArray DspProtocol::FormatRunTime(qint64 ms)
{
    const qint64 totalSeconds = ms / 1000;
    const int millis = int(ms % 1000);
    if (totalSeconds < 3600)
        return QString::asprintf("%d:%02d.%03d", int(totalSeconds / 60), int(totalSeconds % 60), millis)
            .toLatin1();
    return QString::asprintf("%d:%02d:%02d.%03d", int(totalSeconds / 3600), int((totalSeconds / 60) % 60),
                             int(totalSeconds % 60), millis)
        .toLatin1();
}

Point2 DspProtocol::FrameShift(const JobOptions& options, const Point2& head, const Point2& userOrigin)
{
    const Point2 start(options.originX, options.originY);
    switch (options.startFrom)
    {
    case StartFrom_CurrentPosition:
        return head - start;
    case StartFrom_UserOrigin:
        return userOrigin - start;
    default:
        return Point2(0.0f, 0.0f);
    }
}

QList<Point2> DspProtocol::FramePath(const QList<Point2>& points, const Point2& shift, const Point2& head)
{
    QList<Point2> path;
    if (points.isEmpty())
        return path;
    qsizetype nearest = 0;
    double best = std::numeric_limits<double>::max();
    for (qsizetype i = 0; i < points.size(); ++i)
    {
        const Point2 p = points[i] + shift;
        const double dx = double(p.x) - double(head.x);
        const double dy = double(p.y) - double(head.y);
        const double d = dx * dx + dy * dy;
        if (d < best)
        {
            best = d;
            nearest = i;
        }
    }
    for (qsizetype k = 0; k < points.size(); ++k)
        path.append(points[(nearest + k) % points.size()] + shift);
    path.append(path.first());
    return path;
}

void DspProtocol::ReportSendFailed() const
{
    ReportMessage(TransferText("File send failed"), ProtocolMsgCallback::Code_Info);
}

void DspProtocol::RaiseTransferError()
{
    if (m_transferErrorRaised)
        return;
    m_transferErrorRaised = true;
    NotifyTransferFailed();
}

void DspProtocol::ReportSendDone(const TransferMeter& meter) const
{
    ReportMessage(meter.DoneLine(), ProtocolMsgCallback::Code_Info);
}

void DspProtocol::LogDebug(const QString& text) const
{
    if (DebugLogEnabled)
        qDebug().noquote() << text;
}

DspProtocol::TransferMeter::TransferMeter(qsizetype totalBytes) : m_total(totalBytes)
{
    m_timer.start();
}

QString DspProtocol::TransferMeter::StartLabel() const
{
    return TransferText("Sending %1 Kb").arg(double(m_total) / 1024.0, 0, 'f', 2);
}

QString DspProtocol::TransferMeter::RunningLabel(qsizetype sentBytes) const
{
    const double ms = DivisorMs(m_timer.elapsed());
    const double perSecond = double(std::max<qsizetype>(sentBytes, 1)) / ms * 1000.0;
    const qint64 left = std::llround(double(m_total - sentBytes) / perSecond);
    return TransferText("Sending %1 Kb - %2:%3")
        .arg(double(m_total) / 1024.0, 0, 'g', 6)
        .arg(left / 60)
        .arg(left % 60, 2, 10, QLatin1Char('0'));
}

QString DspProtocol::TransferMeter::DoneLine() const
{
    const double rate = double(m_total) / 1024.0 * 1000.0 / DivisorMs(m_timer.elapsed());
    return TransferText("File send successful: %1 Kb @ %2 Kb/sec").arg(m_total / 1024).arg(rate, 0, 'f', 1);
}
