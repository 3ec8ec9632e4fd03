#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"

#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/laser/gcode/GrblSettings.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto kGCodeFlavor = QLatin1StringView("GCodeFlavor");
constexpr auto kAllowComms = QLatin1StringView("AllowComms");
constexpr auto kJogXY = QLatin1StringView("SupportsContinuousJogXY");
constexpr auto kJogZ = QLatin1StringView("SupportsContinuousJogZ");
constexpr auto kJogA = QLatin1StringView("SupportsContinuousJogA");
constexpr auto kDwellMs = QLatin1StringView("DwellIsMilliseconds");
constexpr auto kSupportsG53 = QLatin1StringView("SupportsG53");
constexpr auto kAllowSettingsFetch = QLatin1StringView("AllowSettingsFetch");
constexpr auto kToolStateIsAutomatic = QLatin1StringView("ToolStateIsAutomatic");
constexpr auto kCommentChars = QLatin1StringView("CommentChars");
constexpr auto kSuppressComments = QLatin1StringView("SuppressComments");
constexpr auto kVerboseOutput = QLatin1StringView("VerboseOutput");
constexpr auto kSaveSingleFile = QLatin1StringView("SaveSingleFile");
constexpr auto kVariableLaserPower = QLatin1StringView("VariableLaserPower");
constexpr auto kGCodeBlocks = QLatin1StringView("GCodeBlocks");
constexpr auto kOutputToolChange = QLatin1StringView("OutputToolChange");
constexpr auto kHasToolLengthProbe = QLatin1StringView("HasToolLengthProbe");
constexpr auto kHasATC = QLatin1StringView("HasATC");
constexpr auto kHasCoolant = QLatin1StringView("HasCoolant");
constexpr auto kHasAir = QLatin1StringView("HasAir");
constexpr auto kHasVacuum = QLatin1StringView("HasVacuum");
constexpr auto kSpindleManualCtrl = QLatin1StringView("SpindleManualCtrl");
constexpr auto kAbortVacOff = QLatin1StringView("AbortVacOff");
constexpr auto kAbortCoolantOff = QLatin1StringView("AbortCoolantOff");
constexpr auto kEnableQPulse = QLatin1StringView("EnableQPulse");
constexpr auto kSaveFileExtension = QLatin1StringView("SaveFileExtension");
constexpr auto kLaser2OnlyOne = QLatin1StringView("Laser2_OnlyOneAtOnce");
constexpr auto kLastExportExt = QLatin1StringView("LastExportExt");
constexpr auto kBaudRate = QLatin1StringView("BaudRate");
constexpr auto kEnableDTR = QLatin1StringView("EnableDTR");
constexpr auto kIsTextBased = QLatin1StringView("IsTextBased");
constexpr auto kTargetPort = QLatin1StringView("TargetPort");
constexpr auto kUseHardwareFlow = QLatin1StringView("UseHardwareFlow");
constexpr auto kTargetBufferSize = QLatin1StringView("TargetBufferSize");
constexpr auto kSScale = QLatin1StringView("S_Scale");
} // namespace

Protocol_GCode_Custom::Protocol_GCode_Custom()
{
    sScale = 1000.0f;
    bufferSize = 128;
    SelectFlavor(GCodeFlavor_Grbl);
}

void Protocol_GCode_Custom::SelectFlavor(qint32 id)
{
    flavor = id;
    blocks.SetFlavor(id);
    flavorConfig = blocks.FlavorConfig(id);
    // The flavour's S value of full power (Marlin's 255) unless the device
    // sets its own "S_Scale", which LoadSettings reads afterwards.
    sScale = flavorConfig.sScale > 0 ? float(flavorConfig.sScale) : 1000.0f;
}

QString Protocol_GCode_Custom::AcceptedExtension(const QString& text)
{
    if (text.isEmpty() || text.size() > 8)
        return QString();
    for (const QChar c : text)
    {
        const char16_t u = c.unicode();
        const bool ascii = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!ascii)
            return QString();
    }
    return text;
}

void Protocol_GCode_Custom::ReadCustomSettings()
{
    if (device)
        ReadAndStoreCustomSettings(*device);
    templates.SetCommentStyle(commentStart, commentEnd, suppressComments);
    QVariantMap texts;
    for (auto it = userBlocks.constBegin(); it != userBlocks.constEnd(); ++it)
        texts.insert(it.key(), it.value());
    blocks.customBlocks = texts;
    blocks.LoadDefaults();
    blocks.ApplyDefaults(false);
    FindPowerWords();
    // The comment style reset the decimals. The power word keeps a tenth of
    // a percent: 3 decimals where full power is S1.
    templates.lengthDecimals = 3;
    const double decimals = std::ceil(3.0 - std::log10(std::max(double(sScale), 1e-3)));
    templates.powerDecimals = flavor == GCodeFlavor_Smoothie ? 3 : std::clamp(qint32(decimals), 1, 4);
}

void Protocol_GCode_Custom::FindPowerWords()
{
    auto hasPower = [this](const QString& name)
    {
        auto it = templates.compiled.constFind(name);
        if (it != templates.compiled.constEnd() && it->entries.isEmpty())
            it = templates.compiled.constFind(templates.fallback.value(name));
        if (it == templates.compiled.constEnd())
            return false;
        for (const GCodeTemplateEntry& e : it->entries)
            if (e.hasVariable && e.variableId == GCodeVar_Power)
                return true;
        return false;
    };
    toolPerRun = hasPower(QStringLiteral("tool_on")) || !hasPower(QStringLiteral("move_cut"));
}

void Protocol_GCode_Custom::ReadAndStoreCustomSettings(DeviceRecord& d)
{
    d.GetSettingBool(kJogXY, continuousJogXY);
    d.GetSettingBool(kJogZ, continuousJogZ);
    d.GetSettingBool(kJogA, continuousJogA);
    d.GetSettingBool(kDwellMs, dwellIsMilliseconds);
    d.GetSettingBool(kSupportsG53, supportsG53);
    bool fetch = settingsFetch;
    d.GetSettingBool(kAllowSettingsFetch, fetch);
    settingsFetch = fetch;
    d.GetSettingBool(kToolStateIsAutomatic, toolStateIsAutomatic);
    QString comments;
    if (d.GetSettingString(kCommentChars, comments))
    {
        commentStart = comments.isEmpty() ? QChar() : comments.at(0);
        commentEnd = comments.size() > 1 ? comments.at(1) : QChar();
    }
    d.GetSettingBool(kSuppressComments, suppressComments);
    d.GetSettingBool(kVerboseOutput, verboseOutput);
    d.GetSettingBool(kSaveSingleFile, saveSingleFile);
    d.GetSettingBool(kVariableLaserPower, variableLaserPower);
    powerMode = variableLaserPower ? 1 : 0;

    QVariantMap stored;
    if (d.GetSettingMap(kGCodeBlocks, stored))
    {
        userBlocks.clear();
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
            if (it.value().typeId() == QMetaType::QString)
                userBlocks.insert(it.key(), it.value().toString());
    }

    d.GetSettingBool(kOutputToolChange, outputToolChange);
    d.GetSettingBool(kHasToolLengthProbe, hasToolLengthProbe);
    d.GetSettingBool(kHasATC, hasATC);
    d.GetSettingBool(kHasCoolant, hasCoolant);
    d.GetSettingBool(kHasAir, hasAir);
    d.GetSettingBool(kHasVacuum, hasVacuum);
    d.GetSettingBool(kSpindleManualCtrl, spindleManualCtrl);
    d.GetSettingBool(kAbortVacOff, abortVacuumOff);
    d.GetSettingBool(kAbortCoolantOff, abortCoolantOff);
    d.GetSettingBool(kEnableQPulse, enableQPulse);
    QString extension;
    if (d.GetSettingString(kSaveFileExtension, extension))
        saveFileExtension = AcceptedExtension(extension);

    // The record always holds the complete set afterwards.
    d.SetSettingBool(kDwellMs, dwellIsMilliseconds);
    d.SetSettingBool(kSupportsG53, supportsG53);
    d.SetSettingBool(kAllowSettingsFetch, settingsFetch);
    d.SetSettingBool(kToolStateIsAutomatic, toolStateIsAutomatic);
    QString chars;
    if (!commentStart.isNull())
        chars.append(commentStart);
    if (!commentEnd.isNull())
        chars.append(commentEnd);
    d.SetSettingString(kCommentChars, chars);
    d.SetSettingBool(kSuppressComments, suppressComments);
    d.SetSettingBool(kVerboseOutput, verboseOutput);
    d.SetSettingBool(kSaveSingleFile, saveSingleFile);
    d.SetSettingBool(kVariableLaserPower, variableLaserPower);
    d.SetSettingBool(kOutputToolChange, outputToolChange);
    d.SetSettingBool(kHasToolLengthProbe, hasToolLengthProbe);
    d.SetSettingBool(kHasATC, hasATC);
    d.SetSettingBool(kHasCoolant, hasCoolant);
    d.SetSettingBool(kHasAir, hasAir);
    d.SetSettingBool(kHasVacuum, hasVacuum);
    d.SetSettingBool(kSpindleManualCtrl, spindleManualCtrl);
    d.SetSettingBool(kAbortVacOff, abortVacuumOff);
    d.SetSettingBool(kAbortCoolantOff, abortCoolantOff);
    d.SetSettingBool(kEnableQPulse, enableQPulse);
    d.SetSettingString(kSaveFileExtension, saveFileExtension);
    d.SetSettingBool(kLaser2OnlyOne, true);
}

void Protocol_GCode_Custom::LoadSettings()
{
    QString key = QStringLiteral("grbl");
    if (device)
        device->GetSettingString(kGCodeFlavor, key);
    SelectFlavor(GCodeFlavorFromKey(key));
    Protocol_GCode_Base::LoadSettings();
    ReadCustomSettings();
}

void Protocol_GCode_Custom::SetDevice(DeviceRecord* record)
{
    QString key = QStringLiteral("grbl");
    if (record)
        record->GetSettingString(kGCodeFlavor, key);
    SelectFlavor(GCodeFlavorFromKey(key));
    if (record)
        record->GetSettingFloat(kSScale, sScale);
    Protocol_GCode_Base::SetDevice(record);
    ReadCustomSettings();
}

bool Protocol_GCode_Custom::CanCommunicate()
{
    bool allowed = true;
    if (device)
        device->GetSettingBool(kAllowComms, allowed);
    return flavorConfig.allowComms && allowed;
}

bool Protocol_GCode_Custom::IsGrblFlavor()
{
    return flavor >= GCodeFlavor_Grbl && flavor <= GCodeFlavor_GrblHal;
}

bool Protocol_GCode_Custom::HasMachineSettings()
{
    return IsGrblFlavor() || flavor == GCodeFlavor_Marlin;
}

void Protocol_GCode_Custom::GetMachineSettingsTable(MachineSettingList& rows)
{
    if (IsGrblFlavor())
        BuildGrblSettingsTable(rows);
    else if (flavor == GCodeFlavor_Marlin)
        BuildMarlinSettingsTable(rows);
    else
        rows.clear();
}

bool Protocol_GCode_Custom::ReadMachineSettings(MachineSettingValues& values)
{
    if (IsGrblFlavor())
        return ReadGrblSettings(values, *this);
    if (flavor == GCodeFlavor_Marlin)
        return ReadMarlinSettings(values, *this);
    return false;
}

bool Protocol_GCode_Custom::WriteMachineSettings(const MachineSettingValues& changes)
{
    if (IsGrblFlavor())
        return WriteGrblSettings(changes, *this);
    if (flavor == GCodeFlavor_Marlin)
        return WriteMarlinSettings(changes, *this, kMarlinSettingDecimals);
    return false;
}

bool Protocol_GCode_Custom::SendGCode(const QByteArray& text, bool wait)
{
    if (text.isEmpty())
        return false;
    return Protocol_GCode_Base::SendGCode(flavor == GCodeFlavor_Smoothie ? text + '\n' : text, wait);
}

QStringList Protocol_GCode_Custom::GetMachineFileExtensions()
{
    QString extension;
    if (device && device->GetSettingString(kSaveFileExtension, extension))
        extension = AcceptedExtension(extension);
    QStringList list;
    if (!extension.isEmpty())
    {
        list.append(extension);
        if (DeviceRecord* current = GetCurrentDevice())
            current->SetSettingString(kLastExportExt, extension);
    }
    for (const QString& standard : Protocol_GCode_Base::GetMachineFileExtensions())
        if (standard != extension)
            list.append(standard);
    return list;
}

Protocol_GCode_Thread* Protocol_GCode_Custom::CreateThread()
{
    if (flavor >= GCodeFlavor_Grbl && flavor <= GCodeFlavor_GerbilStm)
        return new Protocol_GCode_Thread_Grbl(this);
    if (flavor == GCodeFlavor_Smoothie)
        return new Protocol_GCode_Thread_Smoothie(this);
    if (flavor == GCodeFlavor_Marlin)
        return new Protocol_GCode_Thread_Marlin(this);
    return nullptr;
}

void Protocol_GCode_Custom::ReadConnectionSettings()
{
    if (!device || !CanCommunicate())
        return;
    device->GetSettingInt(kBaudRate, baudRate);
    device->GetSettingBool(kEnableDTR, enableDTR);
    device->GetSettingBool(kIsTextBased, textMode);
    device->GetSettingString(kTargetPort, targetPort);
    device->GetSettingBool(kUseHardwareFlow, useHardwareFlow);
    device->GetSettingInt(kTargetBufferSize, bufferSize);
}

bool Protocol_GCode_Custom::GetSerialSetup(SerialLinkSetup& setup)
{
    setup.baudRate = baudRate;
    setup.dtr = enableDTR;
    setup.textMode = textMode;
    setup.hardwareFlow = useHardwareFlow;
    setup.portFilter = targetPort;
    return true;
}

bool Protocol_GCode_Custom::RequestStatusReport()
{
    if (!IsGrblFlavor())
        return false;
    if (IsBusy() || !IsConnected())
        return true;
    if (!WaitForRequestSlot() || !IsConnected())
        return true;
    request.commandText = QByteArrayLiteral("?");
    jobRunning = false;
    request.stream = false;
    request.complete = false;
    request.pending = true;
    return true;
}

QString Protocol_GCode_Custom::Tr(const char* text) const
{
    return QCoreApplication::translate("CoreGui\\laser\\protocol_gcode_custom", text);
}

bool Protocol_GCode_Custom::SetUserOrigin(qint32 space)
{
    if (IsBusy() || !IsConnected() || (space != ToolSpace_Machine && space != ToolSpace_Work))
        return false;
    Point2 at;
    if (!QueryPosition(PositionQuery() + '\n', space, true, at))
        return false;
    userOrigin = at;
    if (device)
    {
        device->SetSettingFloat(QLatin1StringView("UserOriginX"), at.x);
        device->SetSettingFloat(QLatin1StringView("UserOriginY"), at.y);
    }
    return true;
}

bool Protocol_GCode_Custom::GetPosition(float& x, float& y, std::optional<float>& z, std::optional<float>& a)
{
    if (!Protocol_GCode_Base::GetPosition(x, y, z, a))
        return false;
    if (ReportsInches())
    {
        x *= 25.4f;
        y *= 25.4f;
        if (z)
            *z *= 25.4f;
        if (a)
            *a *= 25.4f;
    }
    return true;
}
