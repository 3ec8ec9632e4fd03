#pragma once

#include "CoreGui/laser/gcode/GCodeBlocks.h"
#include "CoreGui/laser/gcode/GCodeTemplateSet.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"

#include <QMap>

#include <optional>

// The user-defined G-code dialect: a flavour (GRBL, Marlin, ...) decides the
// conversation, and the text blocks of the flavour (or the user's own, in
// `userBlocks`) decide every command and job line, expanded by the template
// set with one of the driver's variable tables.
class Protocol_GCode_Custom : public Protocol_GCode_Base
{
    Q_OBJECT

public:
    Protocol_GCode_Custom();
    ~Protocol_GCode_Custom() override { StopThread(); }

    QString GetName() override { return QStringLiteral("Custom GCode"); }
    void LoadSettings() override;
    void SetDevice(DeviceRecord* record) override;
    bool CanCommunicate() override;
    bool HasLiveComms() override { return CanCommunicate(); }
    bool HasConsole() override { return CanCommunicate(); }
    bool IsGrblFlavor() override;
    bool IsCustomGCode() override { return true; }
    qint32 GetLaserCount() override { return 2; }
    bool HasMachineSettings() override;
    // The GRBL routines for the "grbl", "grbl_m3" and "grblhal" flavours,
    // the Marlin routines for "marlin"; nothing for the others.
    void GetMachineSettingsTable(MachineSettingList& rows) override;
    bool ReadMachineSettings(MachineSettingValues& values) override;
    bool WriteMachineSettings(const MachineSettingValues& changes) override;
    bool SupportsAutoFocus() override { return true; }
    bool SupportsSScale() override { return true; }
    bool SupportsConstantPower() override { return IsGrblFlavor(); }
    bool SupportsCutThrough() override { return IsGrblFlavor(); }
    bool UsesMachineCoordinates() override { return supportsG53; }
    bool SupportsRotaryAxis(qint32 /*axis*/) override { return false; }
    bool UsesCustomRotaryAxis() override { return true; }
    bool SupportsContinuousFrame() override { return false; }
    // The trace of the fixed dialects with the profile's units, mode, fire
    // and end blocks; never waits.
    bool Frame(const QList<Point2>& outline, const JobOptions& options, float speed, float power,
               bool keepFiring, bool wait) override;
    bool SupportsContinuousJogXY() override { return continuousJogXY; }
    bool SupportsContinuousJogZ() override { return continuousJogZ; }
    bool SupportsContinuousJogA() override { return continuousJogA; }
    bool SupportsZeroAxis(qint32 axis) override { return IsGrblFlavor() && axis >= 0 && axis <= 2; }
    bool IsSoftLimitError(const QString& reply) override { return reply == QLatin1StringView("error:15"); }
    bool SendGCode(const QByteArray& text, bool wait) override;
    QStringList GetMachineFileExtensions() override;
    bool SupportsJogCommand() override { return IsGrblFlavor(); }
    bool SupportsFire() override;
    // 2 when the profile has a second-laser block, else 1.
    qint32 GetLaserMask() override;
    bool ZeroAxis(qint32 axis) override;
    bool ZeroAll() override;
    bool HomeAxis(qint32 axis, float speed) override;
    bool Home(float speed) override;
    bool FocusZ(float speed) override;
    void AfterConnect() override;
    void OnConnect() override;
    void GetCustomSettingsRows(QList<ProtocolSettingRow>& rows) override;

    // --- Command texts, each the expansion of its block
    QByteArray FireOn(float powerPercent) override;
    QByteArray FireOff() override;
    QByteArray ToolOn(float powerPercent) override;
    QByteArray ToolOff() override;
    QByteArray CoolantOff() override;
    QByteArray CoolantOn() override;
    QByteArray VacuumOff() override;
    QByteArray VacuumOn() override;
    QByteArray HomeCommand() override;
    QByteArray AbortCommand() override;
    QByteArray ToolCommand(bool on, bool variable) override;
    QByteArray VariablePowerWord() override;
    QByteArray AirAssistCommand(bool on, const CutSetting* layer = nullptr) override;
    QByteArray PositionQuery() override;
    QByteArray StatusQuery() override;
    QByteArray PauseCommand() override;
    QByteArray ResumeCommand() override;
    QByteArray ReturnToStartCommand(qint32 startFrom) override;
    // A block expanded with the cleared plain-command table.
    QByteArray ExpandCommandBlock(const QString& name);

    // --- Jogs from the blocks (or GRBL's jog command)
    bool WriteJogXY(float x, float y, float speed, float power, qint32 originType) override;
    bool WriteJogZ(float z, float speed, float power, qint32 originType) override;
    bool WriteJogA(float a, float speed, float power, qint32 originType) override;
    bool JogXYZ(float x, float y, float z, float xySpeed, float zSpeed, float power,
                qint32 originType) override;
    // GRBL-like flavours: posts "?" as a single command.
    bool RequestStatusReport() override;
    bool UsesGrblStatusFlavor() override
    {
        return flavor >= GCodeFlavor_Grbl && flavor <= GCodeFlavor_GerbilStm;
    }
    qint32 CustomFlavor() const override { return flavor; }
    Protocol_GCode_Thread* CreateThread() override;
    void ReadConnectionSettings() override;
    bool GetSerialSetup(SerialLinkSetup& setup) override;
    bool OpensLink() override { return CanCommunicate(); }
    // The job text of this dialect is written through its template blocks.
    bool GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile) override;
    // Units, start-from mode and, where the firmware switches the tool
    // itself, the tool for the job's first layer.
    void WriteJobHeader(const CutBuilder& plan, qint32 startFrom, QByteArray& out);
    void WriteJobBody(CutBuilder& plan, const JobOptions& options, QByteArray& out);
    void WriteJobFooter(qint32 startFrom, QByteArray& out);

    // --- Job line writers (the job table); kinds as the fixed dialects'.
    // A coordinate of -1e26 counts as absent.
    void EmitCut(qint32 kind, const Point2& target, QByteArray& out, bool withZ, float z, bool force);
    // One relative scan step; `rasterBlock` words it with "raster".
    void EmitRaster(bool burn, const Point2& target, QByteArray& out, bool rapidWhenOff, bool rasterBlock);
    void EmitZMove(float z, QByteArray& out);
    // A pierce in place: power in percent, time in milliseconds.
    void EmitFire(float power, float milliseconds, QByteArray& out);

    // The block editor's texts: those equal to the defaults are dropped, the
    // rest stored under "GCodeBlocks" and compiled.
    void SetGCodeBlocks(const QMap<QString, QString>& texts) override;
    QMap<QString, QString> GetGCodeBlockTexts() const override { return userBlocks; }
    static QString FlavorKey(qint32 id) { return GCodeBlocks::FlavorKey(id); }
    static QString FlavorName(qint32 id) { return GCodeBlocks::FlavorName(id); }

    bool SetUserOrigin(qint32 space) override;
    bool GetPosition(float& x, float& y, std::optional<float>& z, std::optional<float>& a) override;

    // Reads the dialect's own keys (absent or mistyped keys keep the current
    // value) and writes the complete set back into the device settings.
    void ReadCustomSettings();
    // "SaveFileExtension" as a file name may use it: 1 to 8 letters or
    // digits; anything else gives an empty text.
    static QString AcceptedExtension(const QString& text);

    qint32 flavor = GCodeFlavor_Grbl;
    GCodeFlavorConfig flavorConfig;
    bool continuousJogXY = false;
    bool continuousJogZ = false;
    bool continuousJogA = false;
    bool dwellIsMilliseconds = true;
    bool toolStateIsAutomatic = true;
    bool supportsG53 = false;
    bool variableLaserPower = true;
    bool outputToolChange = true;
    bool hasToolLengthProbe = false;
    bool hasATC = false;
    bool hasCoolant = false;
    bool hasAir = false;
    bool hasVacuum = false;
    bool spindleManualCtrl = false;
    bool abortVacuumOff = true;
    bool abortCoolantOff = true;
    bool enableQPulse = false;
    QString saveFileExtension;
    QChar commentStart = QLatin1Char(';');
    QChar commentEnd; // null: comments run to the end of the line
    bool suppressComments = false;
    bool verboseOutput = true;
    bool saveSingleFile = false;
    bool useHardwareFlow = false;
    bool textMode = false;
    QString targetPort;
    // The second laser is selected for the layer being written.
    bool useAlternateTool = false;
    // The laser's power is set by the tool blocks (Marlin's "M106 S",
    // LinuxCNC's "M67 E0 Q"), or the cut move has no power word: the job
    // then switches the laser with those blocks, at its power, around every
    // run and travel. Otherwise (GRBL-like firmware) the moves carry the
    // power and the firmware darkens the laser on rapids.
    bool toolPerRun = false;
    // What the tool blocks last set while a job is written: the S value of
    // the tool, 0 off, below 0 not known; and which tool was switched on.
    float toolPower = -1.0f;
    bool toolIsAlternate = false;
    // The user's block texts ("GCodeBlocks"), by block name.
    QMap<QString, QString> userBlocks;

    GCodeTemplateSet templates;
    GCodeBlocks blocks{&templates};
    // Job output; the fixed command texts; jogs, zeroing, fire and tool power.
    GCodeVarTable jobVars;
    GCodeVarTable plainVars;
    GCodeVarTable commandVars;

protected:
    QString Tr(const char* text) const override;

private:
    struct BodyWriter;
    void ReadAndStoreCustomSettings(DeviceRecord& d);
    void SelectFlavor(qint32 id);
    // Power in percent as the S value of the blocks.
    float ScaledPower(float percent) const { return percent / 100.0f * sScale; }
    // A length in mm as the blocks write it (rounded in the output unit),
    // back in mm: positions are tracked as written.
    float WrittenLength(double mm) const;
    // Which motion blocks carry the power word; after every compile.
    void FindPowerWords();
    // With the tool switched by its blocks: off before a travel (and
    // before Z moves and dwells), on at `scaled` before a run.
    void SwitchToolOff(QByteArray& out, bool force);
    void SwitchToolOn(float scaled, QByteArray& out, bool force);
    // The device has a second laser its layers can select.
    bool HasSecondLaser() { return GetLaserCount() > 1 && GetLaserMask() > 1; }
    // "G53" where the flavour takes machine coordinates.
    void MachinePrefix(QByteArray& out);
    void UnitMode(QByteArray& out, GCodeVarTable& vars);
    // The tool-on block of the selected laser, with the job table.
    void ExpandToolOn(QByteArray& out);
    // Jog pieces from the blocks, on the command table: the optional
    // work-coordinate block, the move (speed and power where it cuts), and
    // the end (absolute mode, job end, fire) with the hand-over.
    void SelectWorkCoordinates(QByteArray& text);
    void JogMotion(QByteArray& text, float speed, std::optional<float> power, bool machine);
    bool FinishJog(QByteArray& text, float power);
    // Focus and homing: the block expanded in full with the speed, sent;
    // `needsText` refuses an empty expansion.
    bool SendSpeedBlock(const QString& name, float speed, bool wait, bool needsText);
    // A jog target of coordinate space 1 in space 2, for devices without
    // machine coordinates.
    qint32 JogFrame(qint32 originType, float& x, float& y);
};
