#pragma once

#include "CoreGui/laser/gcode/Protocol_GCode.h"

// Marlin in laser mode: the laser is switched with its own M106 / M03 lines
// (or inline power), words are spaced, the program has no "M2".
class Protocol_Marlin : public Protocol_GCode
{
    Q_OBJECT

public:
    Protocol_Marlin();
    ~Protocol_Marlin() override { StopThread(); }

    QString GetName() override { return QStringLiteral("Marlin"); }
    void LoadSettings() override;
    bool HasMachineSettings() override { return true; }
    void GetMachineSettingsTable(MachineSettingList& rows) override;
    bool ReadMachineSettings(MachineSettingValues& values) override;
    bool WriteMachineSettings(const MachineSettingValues& changes) override;
    bool SupportsAutoFocus() override { return true; }
    bool SupportsG0Overscan() override { return false; }
    bool SupportsSScale() override { return true; }
    bool SupportsMarlinToolIndex() override { return true; }
    bool SupportsMarlinM3() override { return true; }
    bool SupportsMarlinInlinePower() override { return true; }
    bool SupportsFire() override { return true; }
    bool SupportsAirAssistCommands() override { return true; }

    QByteArray FireOn(float powerPercent) override { return ToolOn(powerPercent); }
    QByteArray FireOff() override { return ToolCommand(false, true); }
    QByteArray ToolOn(float powerPercent) override;
    QByteArray ToolOff() override { return ToolCommand(false, true); }

    QByteArray HomeCommand() override { return QByteArrayLiteral("G28\n"); }
    QByteArray ToolCommand(bool on, bool variable) override;
    QByteArray AirAssistCommand(bool on, const CutSetting* layer = nullptr) override;
    QByteArray PositionQuery() override { return QByteArrayLiteral("M114\n"); }
    QByteArray ReturnToStartCommand(qint32 startFrom) override;
    bool EndsWithM2() override { return false; }
    qint32 GetPlannerBlocks() override { return ConfiguredPlannerBlocks(UsualPlannerBlocks); }
    // Marlin's default block buffer.
    static constexpr qint32 UsualPlannerBlocks = 16;
    Protocol_GCode_Thread* CreateThread() override;
    void ReadConnectionSettings() override;
    bool GetSerialSetup(SerialLinkSetup& setup) override;

    void WriteJobHeader(qint32 startFrom, QByteArray& out) override;
    void EmitCut(qint32 kind, const Point2& target, QByteArray& out, bool withZ, float z,
                 bool force) override;
    void EmitZMove(float z, QByteArray& out) override;
    void EmitRaster(bool burn, const Point2& target, QByteArray& out, bool rapidWhenOff) override;
    void EmitPower(qint32 state, QByteArray& out, bool force) override;

    // "MarlinToolIndex" (0 = none), "MarlinUseM3", "MarlinUseInlinePower".
    qint32 toolIndex = 0;
    bool useM3 = false;
    bool inlinePower = false;

protected:
    void ZMoveLaserOff(QByteArray& out) override;
    // " P<index>" parts of the switching lines; empty without an index.
    QByteArray ToolIndexWord() const;
    // The plain X and Y words of the dialect (no sign, no swap); returns the
    // printed values in mm. Each is written only when it moved by `tol`.
    void WriteXY(double x, double y, bool writeX, bool writeY, QByteArray& out, double& printedX,
                 double& printedY);
    // The " F" travel word of the skip speed.
    void WriteTravelFeed(QByteArray& out);
    // "G0 X.. Y.." with the travel speed's F word when there is one; plain
    // letters, mm given.
    void WriteRapidTo(double x, double y, QByteArray& out);
};

// LinuxCNC: file output only; the laser runs on analog output 0.
class Protocol_LinuxCNC : public Protocol_Marlin
{
    Q_OBJECT

public:
    Protocol_LinuxCNC();
    ~Protocol_LinuxCNC() override { StopThread(); }

    QString GetName() override { return QStringLiteral("LinuxCNC"); }
    bool CanCommunicate() override { return false; }
    // LinuxCNC's trajectory planner is none of Marlin's.
    qint32 GetPlannerBlocks() override { return 0; }
    bool SupportsGoToOrigin() override { return false; }
    bool SupportsMarlinToolIndex() override { return false; }
    bool SupportsMarlinM3() override { return false; }
    bool SupportsMarlinInlinePower() override { return false; }

    QByteArray FireOn(float powerPercent) override;
    QByteArray ToolCommand(bool on, bool variable) override;
    void EmitPower(qint32 state, QByteArray& out, bool force) override;
};

// SnapMaker: power as a percentage, a machine-file header with a preview.
class Protocol_SnapMaker : public Protocol_Marlin
{
    Q_OBJECT

public:
    Protocol_SnapMaker();
    ~Protocol_SnapMaker() override { StopThread(); }

    QString GetName() override { return QStringLiteral("SnapMaker"); }
    bool SupportsSupportHeight() override { return true; }
    bool SupportHeightIsFocusHeight() override { return true; }
    bool SupportsMarlinToolIndex() override { return false; }
    bool SupportsRotaryAxis(qint32 axis) override { return axis == 1 || axis == 4; }
    QByteArray AirAssistCommand(bool on, const CutSetting* layer = nullptr) override;
};
