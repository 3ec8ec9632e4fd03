/*
 * Declares the GRBL driver and three variants of it. The base class answers the capability
 * questions and builds the commands; a variant overrides only the answers that differ and sets its
 * buffer, scale or power mode in its constructor. An answer has to agree with the code behind it:
 * a variant that denies constant power or jogging still inherits the methods for it, so callers
 * are expected to ask first.
 */
#pragma once

#include "CoreGui/laser/gcode/Protocol_GCode.h"

// GRBL 1.1f and later in laser mode: variable power with M4, real-time
// pause and overrides, "$" settings.
class Protocol_GRBL : public Protocol_GCode
{
    Q_OBJECT

public:
    Protocol_GRBL();
    // The thread calls virtual methods of the driver, such as PauseCommand. It must be stopped
    // while the object is still whole, since after this body those calls would no longer reach
    // this class. For the same reason each derived class stops it in its own destructor, and a new
    // one has to do so too.
    ~Protocol_GRBL() override { StopThread(); }

    QString GetName() override { return QStringLiteral("GRBL"); }
    bool IsGrblFlavor() override { return true; }
    bool HasMachineSettings() override { return true; }
    void GetMachineSettingsTable(MachineSettingList& rows) override;
    bool ReadMachineSettings(MachineSettingValues& values) override;
    bool WriteMachineSettings(const MachineSettingValues& changes) override;
    bool SupportsSimParamRead() override { return true; }
    bool SupportsMachineLimits() override { return true; }
    bool GetMachineLimits(MachineLimits& limits) override;
    bool SupportsClustering() override { return true; }
    bool SupportsConstantPower() override { return true; }
    bool SupportsCutThrough() override { return true; }
    bool SupportsSScale() override { return true; }
    bool SupportsFire() override { return true; }
    bool SupportsAirAssistCommands() override { return true; }
    bool SupportsAirAssistChoice() override { return true; }
    bool UsesGrblJogCommand() override { return true; }
    bool SupportsContinuousJogXY() override { return true; }
    // The same range that ZeroAxis accepts: 0 to 2 for X, Y and Z.
    bool SupportsZeroAxis(qint32 axis) override { return axis >= 0 && axis <= 2; }
    bool ZeroAxis(qint32 axis) override;
    // GRBL's answer to a jog that would leave the machine's travel. The whole reply must match, so
    // it has to arrive without its line end.
    bool IsSoftLimitError(const QString& reply) override { return reply == QLatin1StringView("error:15"); }
    bool SupportsAxisCalibration() override { return true; }
    void GetCalibrationAxes(QMap<QString, qint32>& axes, const MachineSettingValues& settings) override;

    QByteArray FireOn(float powerPercent) override;
    QByteArray FireOff() override;

    QByteArray HomeCommand() override { return QByteArrayLiteral("$H\n"); }
    // The soft reset is a single real-time byte. It takes effect on arrival without a line feed,
    // even when the controller's line buffer is full.
    QByteArray AbortCommand() override { return QByteArray(1, char(0x18)); }
    QByteArray ToolCommand(bool on, bool variable) override;
    QByteArray VariablePowerWord() override;
    QByteArray AirAssistCommand(bool on, const CutSetting* layer = nullptr) override;
    QByteArray PositionQuery() override { return QByteArrayLiteral("?\n"); }
    QByteArray PauseCommand() override;
    QByteArray ResumeCommand() override;
    bool SupportsJogCommand() override { return true; }
    void AfterConnect() override;
    // G4 takes its P value in seconds here: half a second is 0.5, where a variant that answers
    // true needs 500.
    bool DwellInMilliseconds() override { return false; }
    Protocol_GCode_Thread* CreateThread() override;
    void ReadConnectionSettings() override;
    bool GetSerialSetup(SerialLinkSetup& setup) override;
};

// GRBL on LPC boards: a 512-byte buffer, modal moves, no leading zeros.
class Protocol_GRBL_LPC : public Protocol_GRBL
{
    Q_OBJECT

public:
    Protocol_GRBL_LPC();
    // Stops the thread before this class's overrides are gone; the call in the base destructor
    // would come too late for them.
    ~Protocol_GRBL_LPC() override { StopThread(); }

    QString GetName() override { return QStringLiteral("GRBL-LPC"); }
    // The baud rate is not offered as a choice, though the inherited GetSerialSetup still passes
    // one on.
    bool UsesBaudRate() override { return false; }
    bool UsesPortAutoSelect() override { return true; }
    bool SupportsClustering() override { return false; }
    bool SupportsConstantPower() override { return false; }
};

// GRBL 1.1e and earlier: constant power with M3, no real-time pause.
class Protocol_GRBL_M3 : public Protocol_GRBL
{
    Q_OBJECT

public:
    Protocol_GRBL_M3();
    ~Protocol_GRBL_M3() override { StopThread(); }

    QString GetName() override { return QStringLiteral("GRBL-M3 (1.1e or earlier)"); }
    bool SupportsClustering() override { return false; }
    bool SupportsConstantPower() override { return false; }
    bool SupportsContinuousJogXY() override { return false; }
    // Overrides the base's true, as does the answer on continuous jogging above; the two belong
    // together.
    bool SupportsJogCommand() override { return false; }
};

// GRBL on STM32 boards.
class Protocol_Gerbil_STM : public Protocol_GRBL
{
    Q_OBJECT

public:
    Protocol_Gerbil_STM();
    ~Protocol_Gerbil_STM() override { StopThread(); }

    QString GetName() override { return QStringLiteral("Gerbil-STM"); }
    bool SupportsDTR() override { return false; }
    bool UsesBaudRate() override { return false; }
    bool UsesPortAutoSelect() override { return true; }
    bool SupportsClustering() override { return false; }
    bool SupportsConstantPower() override { return false; }
    bool DwellInMilliseconds() override { return true; }
    // Deliberately empty: the device record is not read, and GetSerialSetup below gives fixed
    // values.
    void ReadConnectionSettings() override {}
    bool GetSerialSetup(SerialLinkSetup& setup) override;
};
