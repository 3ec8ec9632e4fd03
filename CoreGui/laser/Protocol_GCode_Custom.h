#pragma once

#include "CoreGui/laser/Protocol_GCode_Base.h"

#include <QMap>

// The user-defined G-code dialect: a flavour (GRBL, Marlin, ...) decides the
// conversation, and the user's text blocks decide every command and job
// line. This class holds the dialect's settings and its answers; the block
// texts are kept in `userBlocks` for the template set that expands them.
class Protocol_GCode_Custom : public Protocol_GCode_Base
{
    Q_OBJECT

public:
    Protocol_GCode_Custom();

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
    bool SupportsAutoFocus() override { return true; }
    bool SupportsSScale() override { return true; }
    bool SupportsConstantPower() override { return IsGrblFlavor(); }
    bool SupportsCutThrough() override { return IsGrblFlavor(); }
    bool UsesMachineCoordinates() override { return supportsG53; }
    bool SupportsRotaryAxis(qint32 /*axis*/) override { return false; }
    bool SupportsContinuousFrame() override { return false; }
    bool SupportsContinuousJogXY() override { return continuousJogXY; }
    bool SupportsContinuousJogZ() override { return continuousJogZ; }
    bool SupportsContinuousJogA() override { return continuousJogA; }
    bool SupportsZeroAxis(qint32 axis) override { return IsGrblFlavor() && axis >= 0 && axis <= 2; }
    bool IsSoftLimitError(const QString& reply) override { return reply == QLatin1StringView("error:15"); }
    bool SendGCode(const QByteArray& text, bool wait) override;
    QStringList GetMachineFileExtensions() override;
    bool SupportsJogCommand() override { return IsGrblFlavor(); }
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
    // The user's block texts ("GCodeBlocks"), by block name.
    QMap<QString, QString> userBlocks;

protected:
    QString Tr(const char* text) const override;
};
