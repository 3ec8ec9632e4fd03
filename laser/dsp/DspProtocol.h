#pragma once

#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/ConnectionSession.h"
#include "laser/dsp/DspKeyTable.h"
#include "laser/dsp/SettingsLayout.h"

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
    void SetPrompter(UserPrompter* questions) override { prompter = questions; }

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
    // The layer's minimum power goes to the controller, which ramps the
    // power with the speed between the two.
    bool SupportsMinPower() override { return true; }
    // The controller checks a job against its travel itself.
    bool HasControllerBoundsCheck() override { return true; }
    bool SupportsFrame() override { return true; }

    // The head position: X, Y, Z and the fourth axis, in mm. The drivers
    // publish what they read to the shared tool state.
    virtual bool GetPositions(float& x, float& y, float& z, float& u) = 0;
    bool GetPosition(float& x, float& y, std::optional<float>& z, std::optional<float>& a) override;
    bool FilesByIndex() override { return true; }
    // Ends the last continuous jog started.
    bool StopContinuousJog() override { return StopContinuousJog(m_jogAxis, m_jogDirection); }
    using Protocol::StopContinuousJog;

    // "%d:%02d:%02d" of hours, minutes and seconds.
    static QString FormatDuration(qint64 seconds);
    // A controller run time in ms: "m:ss.mmm" under an hour, else
    // "h:mm:ss.mmm".
    static QByteArray FormatRunTime(qint64 ms);

    // The outline of a frame as the head will trace it: shifted by `shift`,
    // started at the point nearest to `head` (the first of equals) and
    // closed on that point again.
    static QList<Point2> FramePath(const QList<Point2>& points, const Point2& shift, const Point2& head);
    // The shift of a frame's points for its start mode: the head (mode 0)
    // or the user origin (mode 1) less the job's start point; none for the
    // other modes.
    static Point2 FrameShift(const JobOptions& options, const Point2& head, const Point2& userOrigin);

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
    // case; `overwrite` is the box's state in and out. False when the user
    // cancels.
    bool AskTargetName(int maxLength, QByteArray& name, const char* context, const char* comment,
                       bool& overwrite, bool offerFileCheck);
    // The name a new controller file is offered under: the project's job
    // name, else its file's base name (upper-cased with `upper`); the
    // placeholder or nothing gives "KERFWRKS"; at most `maxLength` bytes.
    static QByteArray DefaultFileName(const char* placeholder, int maxLength, bool upper);
    // Stores the chosen name as the project's job name.
    static void SetJobName(const QByteArray& name);

    // Publishes the axes read from the controller (the valid ones) to the
    // shared tool state.
    static void PublishPosition(const AxisPosition& position);
    // Motion limits from the values of a settings read: speeds from 0x0023,
    // 0x0033 and 0x0005, accelerations the lesser of 0x0202 and each
    // axis's 0x0025 / 0x0035, scaled by 0x021A % with `accelFactor`, scan
    // accelerations from 0x0225 and `scanY` against the axis limits, times
    // `scanScale`. False (the fields set so far kept) when a value lacks.
    struct LimitRules
    {
        bool accelFactor = false;
        quint16 scanY = 0x0235;
        float scanScale = 1.0f;
        float globalFactor = 1.0f;
    };
    static bool LimitsFromSettings(const MachineSettingValues& values, MachineLimits& limits,
                                   const LimitRules& rules);
    // The step-length addresses of the axes the values hold: X 0x0021,
    // Y 0x0031, Z 0x0041, U 0x0051 and, `withV`, V 0x0061.
    static void AxisMap(QMap<QString, qint32>& axes, const MachineSettingValues& values, bool withV);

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
    // The transfer-error signal, raised once per transfer.
    void RaiseTransferError();
    void ResetTransferError() { m_transferErrorRaised = false; }
    void ReportSendDone(const TransferMeter& meter) const;
    void LogDebug(const QString& text) const;

    // The continuous jog last started: its axis letter and direction.
    void RememberJog(qint32 axisLetter, float direction)
    {
        m_jogAxis = axisLetter;
        m_jogDirection = direction;
    }

    DspFamily m_family;
    qint32 m_jogAxis = 'X';
    float m_jogDirection = 1.0f;
    qint32 m_progressMaximum = 0;
    bool m_progressShown = false;
    bool m_transferErrorRaised = false;

private:
    SilentProgress m_quiet;
    DefaultAnswers m_defaults;
};
