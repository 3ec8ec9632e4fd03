#pragma once

#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/ConnectionSession.h"
#include "laser/DspKeyTable.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

// What the Ruida, Trocen and TopWisdom drivers share: the key state of the
// packet layer, the connection session with the driver's time-out, reply
// collection, the transfer progress and its texts. Every operation runs on
// the caller's thread and blocks it for its exchanges.
class DspProtocol : public Protocol
{
    Q_OBJECT

public:
    DspProtocol(DspFamily family, qint32 defaultTimeoutMs);

    // Injected by the caller; without them transfers show nothing and take
    // every default answer (and the default name).
    ProgressSink* progress = nullptr; // not owned
    UserPrompter* prompter = nullptr; // not owned

    // Packet-layer state.
    quint8 keyByte = 0;
    qsizetype candidateIndex = 0;
    bool keyUnknown = true;
    bool identified = false;
    // Raised only while job data goes out.
    bool longTimeout = false;
    qint32 networkTimeoutMs;
    // 0 to 1 while a transfer runs, -1 otherwise.
    float transferProgress = -1.0f;

    // The key table this driver probes: the device's own key when it sets
    // one, else the family's table.
    DspKeyTable KeyTable() const;

    // A connection is bound and open.
    bool IsConnected() override;
    // A connection is bound.
    bool IsReady() override { return connection != nullptr; }
    bool IsIdentified() const { return identified; }
    float GetStatusValue() const { return transferProgress; }
    bool SupportsMachineFile() override { return true; }

    // The head position: X, Y, Z and the fourth axis, in mm.
    virtual bool GetPositions(float& x, float& y, float& z, float& u) = 0;
    bool GetPosition(float& x, float& y, std::optional<float>& z, std::optional<float>& a) override;
    // Moves and homing come with the live-control operations; until then
    // the drivers answer that they did not move.
    bool JogXY(float, float, float, float, qint32) override { return false; }
    bool JogZ(float, float, float, qint32) override { return false; }
    bool Home(float) override { return false; }

    // "%d:%02d:%02d" of hours, minutes and seconds.
    static QString FormatDuration(qint64 seconds);

protected:
    // The driver's session: its network time-out and a 150 ms settle delay.
    ConnectionSession Session() const;
    bool LinkOpen() const;
    bool IsUdp() const;
    // UDP or the bridge: the links on which controllers acknowledge.
    bool IsPacketLink() const;
    bool IsBridge() const;
    // UDP links take answers only from the controller's own address and
    // port.
    static void RestrictUdpSenders(Connection* link);

    // Reads until `out` holds `expected` bytes or `timeoutMs` passes; with
    // `firstReadCompletes` the first read that delivers anything is the
    // whole reply. `stop` may end the wait early on what has come. Sleeps
    // 1 ms between empty reads. False when nothing came.
    bool CollectReply(QByteArray& out, qsizetype expected, int timeoutMs, bool firstReadCompletes,
                      bool (*stop)(const QByteArray&, quint8) = nullptr, quint8 stopArg = 0);

    // Writes all bytes, waiting for write space between partial writes, for
    // at most the network time-out; false when the link stops taking them.
    bool WriteAll(const char* data, qsizetype length);

    ProgressSink& Progress() { return progress ? *progress : m_quiet; }
    UserPrompter& Prompter() { return prompter ? *prompter : m_defaults; }
    void ShowProgress(int maximum, const QString& label);
    // The dialog's value to its maximum, then it is taken down.
    void CloseProgress();

    // Asks for a controller file name (at most `maxLength` bytes), upper
    // case. False when the user cancels.
    bool AskTargetName(int maxLength, QByteArray& name, const char* context, const char* comment);

    // The texts and time of one transfer.
    class TransferMeter
    {
    public:
        explicit TransferMeter(qsizetype totalBytes);
        QString StartLabel() const;
        QString RunningLabel(qsizetype sentBytes) const;
        QString DoneLine() const;
        qint64 ElapsedMs() const { return m_timer.elapsed(); }

    private:
        qsizetype m_total;
        QElapsedTimer m_timer;
    };

    void ReportSendFailed() const;
    void ReportSendDone(const TransferMeter& meter) const;
    void LogDebug(const QString& text) const;

    DspFamily m_family;
    qint32 m_progressMaximum = 0;
    bool m_progressShown = false;

private:
    SilentProgress m_quiet;
    DefaultAnswers m_defaults;
};
