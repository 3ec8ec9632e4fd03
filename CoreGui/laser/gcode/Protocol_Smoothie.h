#pragma once

#include "CoreGui/laser/gcode/Protocol_GCode.h"

// Smoothieware: power as a 0-1 S value, a "fire" command, dots made by a
// tiny Z move because the laser fires only while moving.
class Protocol_Smoothie : public Protocol_GCode
{
    Q_OBJECT

public:
    Protocol_Smoothie();
    ~Protocol_Smoothie() override { StopThread(); }

    QString GetName() override { return QStringLiteral("Smoothieware"); }
    void LoadSettings() override;
    bool SupportsDTR() override { return false; }
    bool UsesBaudRate() override { return false; }
    bool UsesPortAutoSelect() override { return true; }
    bool SupportsClustering() override { return true; }
    bool SupportsAutoFocus() override { return true; }
    bool SupportsCutThrough() override { return true; }
    bool PausesInstantly() override { return false; }
    bool SupportsFire() override { return true; }
    bool SendGCode(const QByteArray& text, bool wait) override;
    qint32 GetPlannerBlocks() override { return ConfiguredPlannerBlocks(UsualPlannerBlocks); }
    // Smoothieware's default planner queue.
    static constexpr qint32 UsualPlannerBlocks = 32;

    QByteArray FireOn(float powerPercent) override;
    // "fire " with the power in percent: the firing command of this dialect
    // and of the machines that took it over.
    static QByteArray FireText(const Protocol_GCode_Base& driver, float powerPercent);
    QByteArray FireOff() override { return QByteArrayLiteral("fire 0\n"); }
    QByteArray HomeCommand() override { return QByteArrayLiteral("$X\nG28.2 XY\n"); }
    QByteArray AbortCommand() override { return QByteArray(1, char(0x18)); }
    QByteArray ToolCommand(bool on, bool variable) override;
    QByteArray AirAssistCommand(bool on, const CutSetting* layer = nullptr) override;
    QByteArray PositionQuery() override { return QByteArrayLiteral("G21\n?\n"); }
    bool DwellInMilliseconds() override { return false; }
    Protocol_GCode_Thread* CreateThread() override;
    bool GetSerialSetup(SerialLinkSetup& setup) override;

    void EmitFire(float power, float milliseconds, QByteArray& out) override;

    // Height of the Z step that makes a dot, mm.
    static constexpr float FireStep = 0.01f;
};
