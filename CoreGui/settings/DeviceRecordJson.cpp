// JSON form of a device record: the preferences' "DeviceList" entries and
// the device profile files.

#include "CoreGui/settings/CutSettingFields.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>

using CutSettingFields::FloatValue;
using CutSettingFields::Key;
using CutSettingFields::ReadBool;
using CutSettingFields::ReadFloat;
using CutSettingFields::ReadString;

namespace
{
struct KindKey
{
    qint32 kind;
    const char* key;
};

// Keys of the connection registry; files name the kind, never its number.
constexpr KindKey kKindKeys[] = {
    {DeviceRecord::Connection_Serial, "Serial"}, {DeviceRecord::Connection_CDM, "CDM"},
    {DeviceRecord::Connection_UDP, "UDP"},       {DeviceRecord::Connection_TCP, "TCP"},
    {DeviceRecord::Connection_TCP_R, "TCP_R"},   {DeviceRecord::Connection_LibUSB, "LibUSB"},
    {DeviceRecord::Connection_HTTP, "HTTP"},     {DeviceRecord::Connection_None, "None"},
};

constexpr auto kJczFiber = QLatin1StringView("JCZFiber");

// Every object element becomes a new setting, filed by whether it is an
// image layer; other elements are skipped.
void ReadCutList(const QJsonObject& obj, const char* key, CutSettingRefList& vectors,
                 CutSettingRefList& images)
{
    const QJsonValue v = obj.value(Key(key));
    if (!v.isArray())
        return;
    const QJsonArray array = v.toArray();
    for (const QJsonValue& element : array)
    {
        if (!element.isObject())
            continue;
        auto setting = std::make_shared<CutSetting>();
        CutSetting::ReadJson(element.toObject(), setting.get());
        (setting->IsImage() ? images : vectors).append(setting);
    }
}

QJsonObject SettingObject(const CutSetting& setting)
{
    QJsonObject obj;
    setting.WriteJson(obj, false);
    return obj;
}

QJsonArray ScanOffsetsArray(const QList<ScanOffset>& list)
{
    QJsonArray array;
    for (const ScanOffset& entry : list)
    {
        QJsonObject obj;
        obj.insert(Key("Speed"), FloatValue(entry.speed));
        obj.insert(Key("LineShift"), FloatValue(entry.lineShift));
        obj.insert(Key("StartAdjust"), FloatValue(entry.startAdjust));
        array.append(obj);
    }
    return array;
}
} // namespace

QString DeviceRecord::ConnectionKindKey(qint32 kind)
{
    for (const KindKey& entry : kKindKeys)
    {
        if (entry.kind == kind)
            return QString::fromLatin1(entry.key);
    }
    return QString();
}

bool DeviceRecord::ConnectionKindFromKey(const QString& key, qint32& kind)
{
    for (const KindKey& entry : kKindKeys)
    {
        if (key == QLatin1StringView(entry.key))
        {
            kind = entry.kind;
            return true;
        }
    }
    return false;
}

void DeviceRecord::ReadScanOffsets(QList<ScanOffset>& list, QLatin1StringView key, const QJsonObject& obj)
{
    const QJsonValue v = obj.value(key);
    if (!v.isArray())
        return;
    QList<ScanOffset> read;
    const QJsonArray array = v.toArray();
    for (const QJsonValue& element : array)
    {
        if (!element.isObject())
            continue;
        const QJsonObject row = element.toObject();
        // A missing or non-number value reads as 0.
        ScanOffset entry;
        ReadFloat(row, "Speed", entry.speed);
        ReadFloat(row, "LineShift", entry.lineShift);
        ReadFloat(row, "StartAdjust", entry.startAdjust);
        read.append(entry);
    }
    list = read;
}

bool DeviceRecord::ReadMacros(const QJsonObject& obj, QList<DeviceMacro>& macros)
{
    macros.clear();
    if (!obj.contains(Key("Macros")))
        return false;
    const QJsonValue v = obj.value(Key("Macros"));
    if (!v.isArray())
    {
        qDebug("Macros entry is not an array!");
        return false;
    }
    const QJsonArray array = v.toArray();
    for (const QJsonValue& element : array)
    {
        if (!element.isObject())
        {
            qDebug("item is not a json object");
            continue;
        }
        const QJsonObject item = element.toObject();
        DeviceMacro macro;
        macro.label = item.value(Key("Label")).toString();
        macro.content = item.value(Key("Content")).toString();
        macros.append(macro);
    }
    return true;
}

void DeviceRecord::WriteMacros(const QList<DeviceMacro>& macros, QJsonObject& obj)
{
    QJsonArray array;
    for (const DeviceMacro& macro : macros)
    {
        QJsonObject item;
        item.insert(Key("Label"), macro.label);
        item.insert(Key("Content"), macro.content);
        array.append(item);
    }
    obj.insert(Key("Macros"), array);
}

bool DeviceRecord::MigrateLegacyMacros(QJsonObject& settings, QList<DeviceMacro>& macros)
{
    macros.clear();
    for (int n = 0; n <= 5; ++n)
    {
        const QString labelKey = QStringLiteral("Macro%1_Label").arg(n);
        const QString contentKey = QStringLiteral("Macro%1_Content").arg(n);
        QString label;
        QString content;
        if (settings.contains(labelKey))
        {
            label = settings.value(labelKey).toString();
            settings.remove(labelKey);
        }
        if (settings.contains(contentKey))
        {
            content = settings.value(contentKey).toString();
            settings.remove(contentKey);
        }
        if (!label.isEmpty() || !content.isEmpty())
            macros.append(DeviceMacro{label, content});
    }
    return !macros.isEmpty();
}

bool DeviceRecord::ReadJson(const QJsonObject& obj)
{
    return ReadJsonImpl(obj, false);
}

bool DeviceRecord::PatchJson(const QJsonObject& obj)
{
    return ReadJsonImpl(obj, true);
}

bool DeviceRecord::ReadJsonImpl(const QJsonObject& obj, bool patch)
{
    ReadString(obj, "Name", typeName);
    if (!patch || obj.contains(Key("ProfilePath")))
        ReadString(obj, "ProfilePath", profilePath);
    if (profilePath.isEmpty())
        profilePath = typeName;
    SplitProfilePath();

    QString typeText;
    ReadString(obj, "Type", typeText);
    ReadString(obj, "Info", info);

    if (!patch)
    {
        displayName = typeName;
        if (!typeText.isEmpty())
            displayName += QStringLiteral(" - ") + typeText;
    }
    mirrorX = false;
    mirrorY = false;
    ReadString(obj, "DisplayName", displayName);
    ReadString(obj, "GUID", guid);

    // These fall back to their defaults, not to what the record held.
    float newWidth = 300.0f;
    float newHeight = 200.0f;
    float newProcessX = 0.0f;
    float newProcessY = 0.0f;
    float newLaser2X = 0.0f;
    float newLaser2Y = 0.0f;
    ReadFloat(obj, "Width", newWidth);
    ReadFloat(obj, "Height", newHeight);
    ReadFloat(obj, "ProcessOffsetX", newProcessX);
    ReadFloat(obj, "ProcessOffsetY", newProcessY);
    ReadFloat(obj, "Laser2OffsetX", newLaser2X);
    ReadFloat(obj, "Laser2OffsetY", newLaser2Y);

    ReadBool(obj, "MirrorX", mirrorX);
    ReadBool(obj, "MirrorY", mirrorY);
    ReadBool(obj, "HomeOnStartup", homeOnStartup);
    ReadString(obj, "LastCamera", lastCamera);
    ReadString(obj, "LastCameraName", lastCameraName);
    ReadString(obj, "LastDevLibraryPath", lastDevLibraryPath);
    ReadBool(obj, "EnableProcessOffset", enableProcessOffset);
    ReadBool(obj, "EnableLaser2Offset", enableLaser2Offset);
    ReadBool(obj, "ReverseIntervalCompensation", reverseIntervalCompensation);
    ReadString(obj, "Checklist", checklist);

    ReadScanOffsets(reverseIntervals, QLatin1StringView("ReverseIntervals"), obj);
    ReadScanOffsets(reverseIntervals2, QLatin1StringView("ReverseIntervals2"), obj);

    ReadFloat(obj, "MoveJogDistance", moveJogDistance);
    ReadFloat(obj, "MoveJogSpeed", moveJogSpeed);
    ReadFloat(obj, "MoveJogZDistance", moveJogZDistance);
    ReadFloat(obj, "MoveJogZSpeed", moveJogZSpeed);
    ReadFloat(obj, "ToolPower", toolPower);
    ReadBool(obj, "MoveJogFromOrigin", moveJogFromOrigin);
    ReadBool(obj, "JogContinuous", jogContinuous);
    ReadBool(obj, "PositionTimerEnable", positionTimerEnable);

    ReadCutList(obj, "DefaultCutList", defaultCutList, defaultImageCutList);
    // The writer keeps the tool-layer defaults apart; they belong with the
    // vector layers again.
    ReadCutList(obj, "DefaultToolCutList", defaultCutList, defaultImageCutList);
    if (typeName == kJczFiber)
        ReadCutList(obj, "CutList", cutList, imageCutList);

    const QJsonValue coords = obj.value(Key("UserCoords"));
    if (coords.isArray())
    {
        QList<SavedPosition> positions;
        const QJsonArray array = coords.toArray();
        for (const QJsonValue& element : array)
        {
            if (!element.isObject())
                continue;
            const QJsonObject item = element.toObject();
            SavedPosition pos;
            ReadString(item, "Name", pos.name);
            ReadFloat(item, "XPos", pos.x);
            ReadFloat(item, "YPos", pos.y);
            ReadFloat(item, "ZPos", pos.z);
            ReadBool(item, "IncludeZ", pos.includeZ);
            positions.append(pos);
        }
        userCoords = positions;
    }

    width = newWidth;
    height = newHeight;
    processOffsetX = newProcessX;
    processOffsetY = newProcessY;
    laser2OffsetX = newLaser2X;
    laser2OffsetY = newLaser2Y;

    const QJsonValue settingsValue = obj.value(Key("Settings"));
    if (settingsValue.isObject())
        settings = settingsValue.toObject();

    if (!patch)
    {
        if (!ReadMacros(obj, macros))
            MigrateLegacyMacros(settings, macros);
    }
    else if (obj.contains(Key("Macros")))
        ReadMacros(obj, macros);
    else if (settingsValue.isObject())
    {
        QList<DeviceMacro> legacy;
        if (MigrateLegacyMacros(settings, legacy))
            macros = legacy;
    }

    return ConnectionKindFromKey(typeText, connectionKind);
}

bool DeviceRecord::WriteJson(QJsonObject& obj, bool shortForm)
{
    obj.insert(Key("Name"), typeName);
    if (profilePath.isEmpty())
        profilePath = typeName;
    obj.insert(Key("ProfilePath"), profilePath);
    if (shortForm)
        return true;

    // A kind without a saved name is written as no connection: the reader
    // refuses an object without a known "Type", and the device and all its
    // settings would be gone at the next start.
    QString kindKey = ConnectionKindKey(connectionKind);
    if (kindKey.isEmpty())
        kindKey = ConnectionKindKey(Connection_None);
    obj.insert(Key("Type"), kindKey);
    obj.insert(Key("DisplayName"), displayName);
    obj.insert(Key("Width"), FloatValue(width));
    obj.insert(Key("Height"), FloatValue(height));
    obj.insert(Key("MirrorX"), mirrorX);
    obj.insert(Key("MirrorY"), mirrorY);
    obj.insert(Key("HomeOnStartup"), homeOnStartup);
    obj.insert(Key("ProcessOffsetX"), FloatValue(processOffsetX));
    obj.insert(Key("ProcessOffsetY"), FloatValue(processOffsetY));
    obj.insert(Key("Laser2OffsetX"), FloatValue(laser2OffsetX));
    obj.insert(Key("Laser2OffsetY"), FloatValue(laser2OffsetY));
    obj.insert(Key("EnableProcessOffset"), enableProcessOffset);
    obj.insert(Key("EnableLaser2Offset"), enableLaser2Offset);
    obj.insert(Key("MoveJogDistance"), FloatValue(moveJogDistance));
    obj.insert(Key("MoveJogSpeed"), FloatValue(moveJogSpeed));
    obj.insert(Key("MoveJogZDistance"), FloatValue(moveJogZDistance));
    obj.insert(Key("MoveJogZSpeed"), FloatValue(moveJogZSpeed));
    obj.insert(Key("ToolPower"), FloatValue(toolPower));
    obj.insert(Key("MoveJogFromOrigin"), moveJogFromOrigin);
    obj.insert(Key("JogContinuous"), jogContinuous);
    obj.insert(Key("PositionTimerEnable"), positionTimerEnable);
    if (!userCoords.isEmpty())
    {
        QJsonArray array;
        for (const SavedPosition& pos : std::as_const(userCoords))
        {
            QJsonObject item;
            item.insert(Key("Name"), pos.name);
            item.insert(Key("XPos"), FloatValue(pos.x));
            item.insert(Key("YPos"), FloatValue(pos.y));
            item.insert(Key("ZPos"), FloatValue(pos.z));
            item.insert(Key("IncludeZ"), pos.includeZ);
            array.append(item);
        }
        obj.insert(Key("UserCoords"), array);
    }
    obj.insert(Key("Info"), info);
    obj.insert(Key("GUID"), guid);
    obj.insert(Key("LastCamera"), lastCamera);
    obj.insert(Key("LastCameraName"), lastCameraName);
    obj.insert(Key("LastDevLibraryPath"), lastDevLibraryPath);
    obj.insert(Key("ReverseIntervalCompensation"), reverseIntervalCompensation);
    obj.insert(Key("Checklist"), checklist);
    if (!reverseIntervals.isEmpty())
        obj.insert(Key("ReverseIntervals"), ScanOffsetsArray(reverseIntervals));
    if (!reverseIntervals2.isEmpty())
        obj.insert(Key("ReverseIntervals2"), ScanOffsetsArray(reverseIntervals2));

    QJsonArray defaults;
    QJsonArray toolDefaults;
    for (const CutSettingRef& setting : std::as_const(defaultCutList))
    {
        if (!setting)
            continue;
        (setting->IsTool() ? toolDefaults : defaults).append(SettingObject(*setting));
    }
    for (const CutSettingRef& setting : std::as_const(defaultImageCutList))
    {
        if (setting && !setting->IsTool())
            defaults.append(SettingObject(*setting));
    }
    obj.insert(Key("DefaultCutList"), defaults);
    obj.insert(Key("DefaultToolCutList"), toolDefaults);

    if (typeName == kJczFiber)
    {
        QJsonArray second;
        for (const CutSettingRefList* list : {&cutList, &imageCutList})
        {
            for (const CutSettingRef& setting : *list)
            {
                if (setting && !setting->IsTool())
                    second.append(SettingObject(*setting));
            }
        }
        obj.insert(Key("CutList"), second);
    }

    obj.insert(Key("Settings"), settings);
    WriteMacros(macros, obj);
    return true;
}
