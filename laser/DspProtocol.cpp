#include "laser/DspProtocol.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/Connection_UDP.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <algorithm>
#include <cmath>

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

bool DspProtocol::AskTargetName(int maxLength, QByteArray& name, const char* context, const char* comment)
{
    QString text = QString::fromLatin1(name.left(maxLength));
    bool overwrite = true;
    if (!Prompter().AskTargetName(QCoreApplication::translate(context, "Enter a name for the target file"),
                                  QCoreApplication::translate(context, "Filename: ", comment), maxLength,
                                  text, overwrite))
        return false;
    name = text.toUpper().toLatin1().left(maxLength);
    return true;
}

void DspProtocol::ReportSendFailed() const
{
    ReportMessage(TransferText("File send failed"), ProtocolMsgCallback::Code_Info);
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
