#pragma once

#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"

#include <QByteArray>
#include <QList>

class CutBuilder;
struct JobOptions;

// xTool engravers: a G-code dialect of their own with vendor M-codes, the
// laser switched by M3/M4 and M5 around every run of cuts, relative raster
// lines, and a controller that reports "ok:WORKING_ONLINE" while it runs.
class Protocol_XTool : public Protocol_GCode_Base
{
    Q_OBJECT

public:
    Protocol_XTool();
    ~Protocol_XTool() override { StopThread(); }

    // --- Identity, settings and link
    QString GetName() override { return QStringLiteral("xTool"); }
    bool UsesXToolDialect() override { return true; }
    void ReadConnectionSettings() override;
    bool GetSerialSetup(SerialLinkSetup& setup) override;
    Protocol_GCode_Thread* CreateThread() override;

    // --- Capabilities
    bool SupportsConstantPower() override { return true; }
    bool SupportsFire() override { return true; }
    bool SupportsAxisA() override { return false; }
    bool SupportsMaterialHeight() override { return false; }
    bool SupportsCutThrough() override { return false; }

    // --- Machine control
    bool IsBusy() override;
    bool Pause() override;
    bool Resume() override;
    bool Stop() override;
    bool SetUserOrigin(qint32 space) override;
    bool SetUserFinish() override;
    bool Frame(const QList<Point2>& points, const JobOptions& options, float speed, float power,
               bool keepFiring, bool wait) override;
    bool JogXY(float x, float y, float speed, float power, qint32 originType) override;
    bool JogZ(float z, float speed, float power, qint32 originType) override;
    bool JogA(float a, float speed, float power, qint32 originType) override;
    bool JogXYZ(float x, float y, float z, float xySpeed, float zSpeed, float power,
                qint32 originType) override;

    // --- Command texts
    QByteArray FireOn(float powerPercent) override;
    QByteArray FireOff() override;
    QByteArray HomeCommand() override;
    QByteArray AbortCommand() override { return QByteArrayLiteral("M108\n"); }
    QByteArray ToolCommand(bool on, bool variable) override;
    QByteArray VariablePowerWord() override { return QByteArrayLiteral("M4"); }
    QByteArray AirAssistCommand(bool on, const CutSetting* layer = nullptr) override;
    QByteArray ProbeZCommand() override;
    QByteArray PositionQuery() override { return QByteArrayLiteral("?\n"); }
    QByteArray ReturnToStartCommand(qint32 originType) override;

    // --- Job text
    bool GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile) override;
    virtual void WriteJobStart(CutBuilder& plan, qint32 originType, QByteArray& out);
    virtual void WriteJobEnd(CutBuilder& plan, qint32 originType, QByteArray& out);
    // Mode 0 travel, 1 cut; other modes write no motion word.
    virtual void WriteMove(qint32 mode, const Point2& point, QByteArray& out, bool force);
    virtual void WriteZMove(float z, QByteArray& out);
    virtual void WriteRasterMove(qint32 mode, const Point2& point, QByteArray& out, bool allowRapid);
    virtual void WriteLaserMode(qint32 mode, QByteArray& out, bool force);
    void WriteCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out);
    // Appends the number with at most `decimals` decimals ("-0" for a
    // negative value that rounds to zero) and returns the value written.
    static float FormatNumber(double value, qint32 decimals, QByteArray& out);

protected:
    QString Tr(const char* text) const override;

private:
    struct Writer;
    // The rotary mapping of a job or frame; "S1" models carry it on U.
    void SetRotary(const JobOptions& options);
    void ResetRotary();
    // The machine position after a query, and whether x and y came back.
    bool QueryMachinePosition(const QByteArray& query, Point2& at);
    bool SendJogJob(const QByteArray& text);
    // " F" + speed x 60 + " S" + power as the jogs write them.
    void JogFeedPower(QByteArray& text, const char* feedPrefix, float speed, float power);
    // The motion line of an XY jog, with its line feed.
    void JogXYLine(QByteArray& text, float x, float y, float speed, float power);
    bool ModelEndsWithS1() const;
    // The surface feed of an A-axis rotary move, never from a speed of 0.
    float RotaryFeed(double dx, double dy);
};

// The xTool streaming thread: its status lines and error codes.
class Protocol_GCode_Thread_XTool : public Protocol_GCode_Thread
{
    Q_OBJECT

public:
    explicit Protocol_GCode_Thread_XTool(Protocol_GCode_Base* owner);

    void ParseStatusReport(const QByteArray& line) override;
    // The GRBL explanation of every "error:N" and "ALARM:N" line.
    void ReportError(const QByteArray& line) override;
};
