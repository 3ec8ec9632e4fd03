// The preferences as one JSON object: the content of "prefs.ini", its
// overlays and backups, support data and preference transfers.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/CutSettingFields.h"
#include "CoreGui/settings/DeviceListJson.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QJsonArray>
#include <QLocale>
#include <QSet>

#include <algorithm>

using CutSettingFields::FloatValue;
using CutSettingFields::JsonToInt;
using CutSettingFields::NarrowToFloat;

// Like the three readers after it, this returns false and leaves the target alone when the key is
// absent or holds another type. FromJson builds on that to keep current values or put in defaults.
// Nothing is converted: the string "5" is not accepted as a number.
bool ReadPrefInt(const QJsonObject& obj, QLatin1StringView key, qint32& target)
{
    const QJsonValue v = obj.value(key);
    if (!v.isDouble())
        return false;
    target = JsonToInt(v.toDouble());
    return true;
}

bool ReadPrefFloat(const QJsonObject& obj, QLatin1StringView key, float& target)
{
    const QJsonValue v = obj.value(key);
    if (!v.isDouble())
        return false;
    target = NarrowToFloat(v.toDouble());
    return true;
}

bool ReadPrefString(const QJsonObject& obj, QLatin1StringView key, QString& target)
{
    const QJsonValue v = obj.value(key);
    if (!v.isString())
        return false;
    target = v.toString();
    return true;
}

bool ReadPrefBool(const QJsonObject& obj, QLatin1StringView key, bool& target)
{
    const QJsonValue v = obj.value(key);
    if (!v.isBool())
        return false;
    target = v.toBool();
    return true;
}

namespace
{
// The view does not copy its text, so the key must outlive the use. The keys here are literals or
// stringized member names, which last for the whole run.
QLatin1StringView K(const char* key)
{
    return QLatin1StringView(key);
}

// --- writing, one overload per field type ---

void WriteField(QJsonObject& obj, const char* key, bool value)
{
    obj.insert(K(key), value);
}

void WriteField(QJsonObject& obj, const char* key, qint32 value)
{
    obj.insert(K(key), value);
}

void WriteField(QJsonObject& obj, const char* key, float value)
{
    obj.insert(K(key), FloatValue(value));
}

void WriteField(QJsonObject& obj, const char* key, const QString& value)
{
    obj.insert(K(key), value);
}

// JSON has no binary type, so the bytes go out as hex digits, two per byte: 0x0A 0xFF becomes
// "0aff". The matching ReadField decodes them with fromHex.
void WriteField(QJsonObject& obj, const char* key, const QByteArray& value)
{
    obj.insert(K(key), QString::fromLatin1(value.toHex()));
}

void WriteField(QJsonObject& obj, const char* key, const QStringList& value)
{
    // Only RecentFiles is written when empty.
    if (value.isEmpty() && qstrcmp(key, "RecentFiles") != 0)
        return;
    obj.insert(K(key), QJsonArray::fromStringList(value));
}

void WriteField(QJsonObject& obj, const char* key, const QList<KWFont>& value)
{
    QJsonArray array;
    for (const KWFont& font : value)
    {
        QJsonObject entry;
        entry.insert(K("flags"), qint64(font.flags));
        entry.insert(K("name"), font.basename);
        array.append(entry);
    }
    obj.insert(K(key), array);
}

// --- reading by the general rule; the lists have rules of their own ---

void ReadField(const QJsonObject& obj, const char* key, bool& field)
{
    ReadPrefBool(obj, K(key), field);
}

void ReadField(const QJsonObject& obj, const char* key, qint32& field)
{
    ReadPrefInt(obj, K(key), field);
}

void ReadField(const QJsonObject& obj, const char* key, float& field)
{
    ReadPrefFloat(obj, K(key), field);
}

void ReadField(const QJsonObject& obj, const char* key, QString& field)
{
    ReadPrefString(obj, K(key), field);
}

// Does nothing on purpose: the read macro in FromJson expands to a call for each saved field, so
// string lists need an overload to compile. FromJson reads them itself further down.
void ReadField(const QJsonObject&, const char*, QStringList&) {}

void ReadField(const QJsonObject& obj, const char* key, QByteArray& field)
{
    // Three outcomes: a string is decoded, an absent or null value keeps the current bytes, and a
    // value of another type empties them.
    const QJsonValue v = obj.value(K(key));
    if (v.isString())
        field = QByteArray::fromHex(v.toString().toLatin1());
    else if (!v.isUndefined() && !v.isNull())
        field.clear();
}

// Appends each entry not listed yet (same flags, exactly the same name).
void ReadField(const QJsonObject& obj, const char* key, QList<KWFont>& field)
{
    const QJsonValue v = obj.value(K(key));
    if (!v.isArray())
        return;
    const QJsonArray array = v.toArray();
    for (const QJsonValue& element : array)
    {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        // A missing "flags" counts as 0 and a missing "name" keeps the name of a fresh KWFont, so
        // an incomplete object still yields an entry.
        qint32 flags = 0;
        ReadPrefInt(item, K("flags"), flags);
        KWFont entry;
        entry.flags = quint32(flags);
        ReadPrefString(item, K("name"), entry.basename);
        // The search covers entries appended earlier in this loop too, so a font repeated within
        // one array is also added once.
        const bool listed =
            std::any_of(field.cbegin(), field.cend(), [&](const KWFont& f) { return f.SameFont(entry); });
        if (!listed)
            field.append(entry);
    }
}

// The strings of an array in order; other elements skipped.
QStringList Strings(const QJsonArray& array)
{
    QStringList list;
    for (const QJsonValue& element : array)
    {
        if (element.isString())
            list.append(element.toString());
    }
    return list;
}

// Without a QGuiApplication there is no input method to ask, so a run without a GUI application
// counts as left to right.
bool InputLocaleIsRightToLeft()
{
    if (!qGuiApp)
        return false;
    const QInputMethod* input = QGuiApplication::inputMethod();
    return input && input->locale().textDirection() == Qt::RightToLeft;
}

QJsonObject SettingObject(const CutSetting& setting)
{
    QJsonObject obj;
    setting.WriteJson(obj, false);
    return obj;
}

// Before the layer tables exist this is empty, so ToJson writes two empty layer arrays and
// FromJson has no priorities to reset.
QList<CutSetting*> DocumentLayers()
{
    if (!LayerTablesReady())
        return {};
    return CopyCutSettingList(false) + CopyCutSettingList(true);
}

void ReadLayerArray(const QJsonObject& obj, const char* key)
{
    const QJsonValue v = obj.value(K(key));
    if (!v.isArray())
        return;
    const QJsonArray array = v.toArray();
    for (const QJsonValue& element : array)
    {
        if (element.isObject())
            CutSetting::ReadJson(element.toObject());
    }
}
} // namespace

// Each field in the two macro lists becomes one WriteField call. The member's type picks the
// overload and its name becomes the JSON key, so renaming a member also changes what is read from
// and written to saved files.
void AppPrefs::ToJson(QJsonObject& obj) const
{
#define KW_PREFS_WRITE(type, name, initial) WriteField(obj, #name, name);
    KW_PREFS_SAVED_FIELDS(KW_PREFS_WRITE)
    KW_PREFS_HANDLE_FIELDS(KW_PREFS_WRITE)
#undef KW_PREFS_WRITE

    obj.insert(K("DeviceList"), DevicesToJsonArray(DeviceList));

    QJsonArray cutList;
    QJsonArray toolCutList;
    for (const CutSetting* setting : DocumentLayers())
    {
        if (!setting)
            continue;
        // The two tests are independent, so a setting may land in both arrays, in one or in
        // neither. The first looks at the type of the first sublayer, the second at the layer
        // record: a tool layer with index 31 is written to ToolCutList, one with index 32 is not.
        // The sublayer list must not be empty, since first() needs an element.
        if (setting->SubLayersConst().first().type != CutType_Tool)
            cutList.append(SettingObject(*setting));
        if (setting->layer && setting->layer->kind == LayerRecord::Kind_Tool && setting->layer->index <= 31)
            toolCutList.append(SettingObject(*setting));
    }
    obj.insert(K("CutList"), cutList);
    obj.insert(K("ToolCutList"), toolCutList);
    obj.insert(K("DefaultCutSetting"), SettingObject(GetSettingsClipboard(false)));
    obj.insert(K("DefaultImgSetting"), SettingObject(GetSettingsClipboard(true)));
}

// Works on top of the current values: most absent keys leave their member as it is, which lets an
// overlay hold only what it changes. The exceptions are units, EnableRTL, LastBarCode_EvalType,
// SimpleProjectSetting and SerialPortExcludes, which are set anew even when their key is missing.
// The result is true whatever the object holds.
bool AppPrefs::FromJson(const QJsonObject& obj)
{
#define KW_PREFS_READ(type, name, initial) ReadField(obj, #name, name);
    KW_PREFS_SAVED_FIELDS(KW_PREFS_READ)
    // Read only after SaveDragHandleStates, and only while it is set.
    if (SaveDragHandleStates)
    {
        KW_PREFS_HANDLE_FIELDS(KW_PREFS_READ)
    }
#undef KW_PREFS_READ

    // Members that the general rule does not cover, or covers otherwise.
    if (!ReadPrefInt(obj, K("units"), units))
        units = 0;
    // Both global unit objects follow the value just read or defaulted, so they agree with the
    // preference after each load.
    GetAppGlobals().units.SetUnits(units);
    GetAppGlobals().designUnits.SetUnits(units);

    // The mere presence of this key counts, not its value: even false turns LoadDefaultCutLayers
    // off. Only an absent or null key leaves it alone.
    const QJsonValue legacyLayers = obj.value(K("LoadDefaultLayers"));
    if (!legacyLayers.isUndefined() && !legacyLayers.isNull())
        LoadDefaultCutLayers = false;

    if (!ReadPrefBool(obj, K("EnableRTL"), EnableRTL))
        EnableRTL = InputLocaleIsRightToLeft();

    if (!ReadPrefInt(obj, K("LastBarCode_EvalType"), LastBarCode_EvalType))
        LastBarCode_EvalType = 0;
    if (!ReadPrefBool(obj, K("SimpleProjectSetting"), SimpleProjectSetting))
        SimpleProjectSetting = true;

    // Recent files are appended; an entry already listed (as AddRecentFile
    // compares them) is not added again, so overlays read at every load do
    // not pile up copies.
    const QJsonValue recent = obj.value(K("RecentFiles"));
    if (recent.isArray())
    {
        for (const QString& path : Strings(recent.toArray()))
        {
            // Entries already listed keep their places at the front and the incoming ones fill
            // what room is left. Once MaxRecentFiles is reached, the rest of the array is ignored.
            if (RecentFiles.size() >= MaxRecentFiles)
                break;
            if (!RecentFiles.contains(path, Qt::CaseInsensitive))
                RecentFiles.append(path);
        }
    }
    const QJsonValue materials = obj.value(K("MaterialLibraries"));
    if (materials.isArray())
        MaterialLibraries = Strings(materials.toArray());
    const QJsonValue art = obj.value(K("ArtLibraries"));
    if (art.isArray())
        ArtLibraries = Strings(art.toArray());
    // An absent key empties this list, whereas the two library lists above keep their contents
    // without an array.
    const QJsonValue excludes = obj.value(K("SerialPortExcludes"));
    SerialPortExcludes = excludes.isArray() ? Strings(excludes.toArray()) : QStringList();

    const QJsonValue devices = obj.value(K("DeviceList"));
    if (devices.isArray())
    {
        // An array replaces the whole list, even an empty one; without an array the present
        // devices stay. The old records are dealt with first, because once the list of pointers is
        // overwritten nothing here reaches them.
        ClearDevices();
        DeviceList = ReadDeviceList(devices);
        QSet<QString> seen;
        for (DeviceRecord* device : std::as_const(DeviceList))
        {
            // The first device with a guid keeps it, and empty or repeated ones get a new one: A,
            // A and an empty guid become A and two new values.
            if (device->guid.isEmpty() || seen.contains(device->guid))
                device->guid = NewDeviceGuid();
            seen.insert(device->guid);
        }
    }

    // The single library path of older files moves into the list and the
    // devices.
    if (!LastLibraryPath.isEmpty() && !MaterialLibraries.contains(LastLibraryPath))
        MaterialLibraries.append(LastLibraryPath);
    // A device without a library path takes over the single old path, which may itself be empty. A
    // device that has its own path adds it to MaterialLibraries if it isn't listed.
    for (DeviceRecord* device : std::as_const(DeviceList))
    {
        if (device->lastDevLibraryPath.isEmpty())
            device->lastDevLibraryPath = LastLibraryPath;
        else if (!MaterialLibraries.contains(device->lastDevLibraryPath))
            MaterialLibraries.append(device->lastDevLibraryPath);
    }
    // Cleared only after the loop, which still reads it. Once empty, the old path is not handed
    // out again by a later load.
    LastLibraryPath.clear();

    ReadLayerArray(obj, "CutList");
    ReadLayerArray(obj, "ToolCutList");
    const QJsonValue defaultCut = obj.value(K("DefaultCutSetting"));
    if (defaultCut.isObject())
        CutSetting::ReadJson(defaultCut.toObject(), &GetSettingsClipboard(false));
    const QJsonValue defaultImage = obj.value(K("DefaultImgSetting"));
    if (defaultImage.isObject())
    {
        CutSetting& image = GetSettingsClipboard(true);
        CutSetting::ReadJson(defaultImage.toObject(), &image);
        // The image clipboard stays an image setting even if the JSON object carried another type.
        image.SubLayers().first().type = CutType_Image;
    }
    // Runs after the layer arrays are read, so no priority from the JSON survives on a document
    // layer.
    for (CutSetting* setting : DocumentLayers())
    {
        if (setting)
            setting->priority = -1;
    }
    return true;
}

QString AppPrefs::NewDeviceGuid() const
{
    // The leading :: picks the free function. Without it the member's own name would hide that
    // function and the call would not compile.
    return ::NewDeviceGuid(DeviceList);
}

// Adds to the present devices, where FromJson replaces them. Returns the last device imported, or
// null when the object has no device list or it yields no devices.
DeviceRecord* AppPrefs::ImportDeviceList(QJsonObject obj)
{
    if (!obj.contains(K("DeviceList")))
        return nullptr;
    const QList<DeviceRecord*> incoming = ReadDeviceList(obj.value(K("DeviceList")), DeviceList);
    if (incoming.isEmpty())
        return nullptr;

    // Both sets grow as devices are added below, so clashes between two imported devices are
    // resolved just like clashes with existing ones.
    QSet<QString> names;
    QSet<QString> guids;
    for (const DeviceRecord* device : std::as_const(DeviceList))
    {
        if (!device)
            continue;
        names.insert(device->displayName);
        guids.insert(device->guid);
    }
    for (DeviceRecord* device : incoming)
    {
        if (guids.contains(device->guid))
        {
            QString guid;
            do
                guid = NewDeviceGuid();
            while (guids.contains(guid));
            device->guid = guid;
        }
        guids.insert(device->guid);
        if (names.contains(device->displayName))
        {
            const QString former = device->displayName;
            device->previousName = former;
            // One pass of arg: a name holding "%2" stays as it is.
            const auto numbered = [&](int k)
            { return QStringLiteral("%1 (%2)").arg(former, QString::number(k)); };
            // Takes the lowest free number: if "Laser" and "Laser (1)" are taken, an imported
            // "Laser" becomes "Laser (2)". A number already in the name is not parsed, so an
            // imported "Laser (1)" would become "Laser (1) (1)".
            int n = 1;
            while (names.contains(numbered(n)))
                ++n;
            device->displayName = numbered(n);
        }
        names.insert(device->displayName);
        DeviceList.append(device);
    }
    return DeviceList.last();
}
