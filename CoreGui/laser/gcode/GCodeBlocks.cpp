/*
 * Loads each flavour's connection profile and default block texts from JSON resources, fills the
 * gaps in a record from its parent, and hands the current flavour's texts to the template set.
 * Construction builds the flavour tables first, because resource reading looks up ids through
 * them, then the profiles and configurations. Default texts take a separate path: LoadDefaults
 * fills the raw records, SetFlavor picks the flavour, and ApplyDefaults resolves and compiles.
 * User texts stay apart from the resolved records and meet them at compile time.
 */
#include "CoreGui/laser/gcode/GCodeBlocks.h"

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/laser/gcode/GCodeTemplateSet.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace
{
constexpr auto kGCodeBlocks = QLatin1StringView("GCodeBlocks");
// Profile settings outside this list are dropped on loading. A new setting needs its name here, a
// field in GCodeFlavorConfig and a read in InitFlavors.
const char* const kConfigKeys[] = {"AllowComms", "DwellIsMilliseconds", "UseHardwareFlow",
                                   "EnableDTR",  "IsTextBased",         "S_Scale",
                                   "BaudRate",   "TransferMode",        "TargetBufferSize"};

bool IsUnset(const QJsonValue& v)
{
    // Null alone counts as unset, so an explicit false or 0 in a child overrides the parent's
    // value.
    return v.isNull();
}

bool IsUnset(const QString& v)
{
    // An empty text cannot blank out a parent's block; the parent's text takes its place.
    return v.isEmpty();
}

// Resolves `id` along its parents: a value the record lacks, or holds
// empty, comes from the parent. A chain that leads back to itself is
// refused (answer false), and every record on it is dropped.
template <typename Value>
bool Resolve(qint32 id, QMap<qint32, GCodeInheritedRecord<Value>>& resolved, QSet<qint32>& done,
             QSet<qint32>& visiting, QSet<qint32>& refused, const QMap<qint32, QString>& keys,
             const char* what)
{
    if (done.contains(id))
        return true;
    if (refused.contains(id))
        return false;
    if (visiting.contains(id))
    {
        qWarning().noquote() << QStringLiteral("Custom gcode %1 \"%2\" inherits itself; it is not used.")
                                    .arg(QLatin1StringView(what), keys.value(id));
        // The id is not added to `refused` here; the callers do that as the recursion unwinds.
        // With 1 inheriting 2 and 2 inheriting 1, the second visit to 1 answers false, then 2 is
        // dropped, then 1. A record that merely leads into the loop goes the same way.
        return false;
    }
    visiting.insert(id);
    // A copy, since the recursion below changes the map. A parent without a record of its own
    // arrives here as an empty one with parent 0, so it ends up holding the base's values.
    GCodeInheritedRecord<Value> record = resolved.value(id);
    const bool parentOk = Resolve(record.parent, resolved, done, visiting, refused, keys, what);
    visiting.remove(id);
    if (!parentOk)
    {
        refused.insert(id);
        resolved.remove(id);
        return false;
    }
    // The parent is already complete, so one merge covers all its ancestors. If the base sets
    // BaudRate and S_Scale, the parent changes S_Scale alone and the child sets neither, the child
    // gets the base's BaudRate and the parent's S_Scale.
    const GCodeInheritedRecord<Value> parent = resolved.value(record.parent);
    for (auto it = parent.values.constBegin(); it != parent.values.constEnd(); ++it)
    {
        auto own = record.values.find(it.key());
        if (own == record.values.end())
            record.values.insert(it.key(), it.value());
        else if (IsUnset(own.value()))
            own.value() = it.value();
    }
    resolved.insert(id, record);
    done.insert(id);
    return true;
}

template <typename Value>
void ResolveAll(const QMap<qint32, GCodeInheritedRecord<Value>>& raw,
                QMap<qint32, GCodeInheritedRecord<Value>>& resolved, QSet<qint32>& done,
                const QMap<qint32, QString>& keys, const char* what)
{
    resolved = raw;
    done.clear();
    // Without an "inherits" the base has parent 0, which is itself; marking it done beforehand
    // keeps that from being taken for a loop.
    done.insert(GCodeFlavor_Base);
    QSet<qint32> refused;
    for (const qint32 id : raw.keys())
    {
        QSet<qint32> visiting;
        Resolve(id, resolved, done, visiting, refused, keys, what);
    }
}

// The root object of a resource; false (with the message) when it does not
// parse.
bool ReadResource(const QString& path, const char* what, QJsonObject& root)
{
    RegisterBuiltInResources();
    QFile file(path);
    QByteArray data;
    // A file that cannot be opened leaves the data empty, which the parser rejects, so it is
    // reported as a parse error.
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
    {
        qWarning().noquote() << QStringLiteral("Error parsing custom gcode %1:").arg(QLatin1StringView(what))
                             << error.errorString() << error.offset;
        return false;
    }
    root = document.object();
    return true;
}

// A block text: a string, or an array of strings joined without separators.
QString BlockText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    QString text;
    // Line breaks must be part of the strings: "G0" and "X1" give "G0X1". Parts that are not
    // strings add nothing.
    if (value.isArray())
        for (const QJsonValue& part : value.toArray())
            text.append(part.toString());
    return text;
}
} // namespace

const QString GCodeBlocks::ProfilesResource = QStringLiteral(":/res/configs/custom_gcode_profiles.json");
const QString GCodeBlocks::DefaultsResource = QStringLiteral(":/res/configs/custom_gcode_defaults.json");

GCodeBlocks::GCodeBlocks(GCodeTemplateSet* set) : templates(set)
{
    InitFlavors();
}

void GCodeBlocks::InitFlavors(const QString& profilesPath)
{
    keyToId.clear();
    idToName.clear();
    idToKey.clear();
    for (qint32 id = 0; id < GCodeFlavor_Count; ++id)
    {
        keyToId.insert(GCodeFlavorKey(id), id);
        idToKey.insert(id, GCodeFlavorKey(id));
        idToName.insert(id, GCodeFlavorName(id));
    }
    LoadProfiles(profilesPath);

    configs.clear();
    for (qint32 id = 0; id < GCodeFlavor_Count; ++id)
    {
        GCodeFlavorConfig c;
        // An id without a resolved profile still gets a configuration, all false and 0, so the
        // table covers 0 to 10 without gaps.
        const auto it = resolvedProfiles.constFind(id);
        if (it != resolvedProfiles.constEnd())
        {
            const QMap<QString, QJsonValue>& v = it->values;
            c.allowComms = v.value(QStringLiteral("AllowComms")).toBool();
            c.dwellIsMilliseconds = v.value(QStringLiteral("DwellIsMilliseconds")).toBool();
            c.useHardwareFlow = v.value(QStringLiteral("UseHardwareFlow")).toBool();
            c.enableDTR = v.value(QStringLiteral("EnableDTR")).toBool();
            c.isTextBased = v.value(QStringLiteral("IsTextBased")).toBool();
            // toInt gives 0 for anything but a whole number: the number 115200 is read, the string
            // "115200" becomes 0.
            c.sScale = v.value(QStringLiteral("S_Scale")).toInt();
            c.baudRate = v.value(QStringLiteral("BaudRate")).toInt();
            c.transferMode = v.value(QStringLiteral("TransferMode")).toInt();
            c.targetBufferSize = v.value(QStringLiteral("TargetBufferSize")).toInt();
        }
        configs.insert(id, c);
    }
}

void GCodeBlocks::ForEachFlavorEntry(
    const QJsonObject& root, const std::function<void(qint32, qint32, const QJsonObject&)>& take) const
{
    // Runs in the sort order of the keys, so a child may come before its parent; this is why
    // resolving waits until the raw records are complete.
    for (auto key = keyToId.constBegin(); key != keyToId.constEnd(); ++key)
    {
        const QJsonValue member = root.value(key.key());
        if (!member.isObject())
            continue;
        const QJsonObject entry = member.toObject();
        const qint32 parent =
            keyToId.value(entry.value(QLatin1StringView("inherits")).toString(), GCodeFlavor_Base);
        take(key.value(), parent, entry);
    }
}

void GCodeBlocks::LoadProfiles(const QString& path)
{
    // Cleared before reading, so a failed read leaves no profiles. The configurations are not
    // rebuilt here; InitFlavors does that.
    rawProfiles.clear();
    resolvedProfiles.clear();
    profilesResolved.clear();
    QJsonObject root;
    if (!ReadResource(path, "profiles", root))
        return;
    ForEachFlavorEntry(root,
                       [&](qint32 id, qint32 parent, const QJsonObject& entry)
                       {
                           const QJsonValue config = entry.value(QLatin1StringView("config"));
                           if (!config.isObject())
                               return;
                           GCodeProfileRecord record;
                           record.parent = parent;
                           const QJsonObject values = config.toObject();
                           for (const char* allowed : kConfigKeys)
                           {
                               const QString name = QString::fromLatin1(allowed);
                               if (values.contains(name))
                                   record.values.insert(name, values.value(name));
                           }
                           rawProfiles.insert(id, record);
                       });
    ResolveAll(rawProfiles, resolvedProfiles, profilesResolved, idToKey, "profile");
}

void GCodeBlocks::LoadDefaults(const QString& path)
{
    rawDefaults.clear();
    QJsonObject root;
    if (!ReadResource(path, "defaults", root))
        return;
    ForEachFlavorEntry(root,
                       [&](qint32 id, qint32 parent, const QJsonObject& entry)
                       {
                           GCodeDefaultsRecord record;
                           record.parent = parent;
                           // A missing "blocks" reads as an empty object, so the entry still gets
                           // a record and takes its texts from the parent. LoadProfiles, in
                           // contrast, skips an entry without "config".
                           const QJsonObject blocks = entry.value(QLatin1StringView("blocks")).toObject();
                           for (auto it = blocks.constBegin(); it != blocks.constEnd(); ++it)
                               record.values.insert(it.key(), BlockText(it.value()));
                           rawDefaults.insert(id, record);
                       });
}

void GCodeBlocks::ApplyDefaults(bool defaultsOnly)
{
    if (!rawDefaults.contains(GCodeFlavor_Base))
    {
        qWarning() << "No base default gcode blocks found!";
        return;
    }
    ResolveAll(rawDefaults, resolvedDefaults, defaultsResolved, idToKey, "defaults");
    const QMap<QString, QString> defaults = resolvedDefaults.value(flavorId).values;
    QMap<QString, QString> overrides;
    if (!defaultsOnly)
        for (auto it = customBlocks.constBegin(); it != customBlocks.constEnd(); ++it)
            overrides.insert(it.key(), it.value().toString());
    if (templates)
        templates->CompileBlocks(defaults, overrides);
}

void GCodeBlocks::SetFlavor(qint32 id)
{
    // Records the choice in both places without compiling; ApplyDefaults has to follow for the new
    // flavour's blocks to take effect.
    flavorId = id;
    if (templates)
        templates->flavorId = id;
}

QString GCodeBlocks::FlavorKey(qint32 id)
{
    return id >= 1 && id < GCodeFlavor_Count ? GCodeFlavorKey(id) : QString();
}

QString GCodeBlocks::FlavorName(qint32 id)
{
    return id >= 1 && id < GCodeFlavor_Count ? GCodeFlavorName(id) : QString();
}

GCodeFlavorConfig GCodeBlocks::FlavorConfig(qint32 id) const
{
    const auto it = configs.constFind(id);
    if (it != configs.constEnd())
        return it.value();
    // Reached for ids outside 0 to 10, since InitFlavors fills that range.
    const auto base = configs.constFind(GCodeFlavor_Base);
    if (base != configs.constEnd())
        return base.value();
    GCodeFlavorConfig open;
    open.allowComms = true;
    return open;
}

void GCodeBlocks::StoreUserBlocks(const QMap<QString, QString>& blocks, DeviceRecord* device)
{
    QVariantMap kept;
    for (auto it = blocks.constBegin(); it != blocks.constEnd(); ++it)
    {
        if (it.value().isEmpty())
            continue;
        GCodeTemplate compiledBlock;
        // Compares with the default held by the template set, so the current flavour's defaults
        // must be compiled before this call. Without a template set, or when the block is not
        // found, the text is kept.
        if (templates && templates->GetBlock(it.key(), compiledBlock) &&
            compiledBlock.defaultText == it.value())
            continue;
        kept.insert(it.key(), it.value());
    }
    // Replaces the whole set: a block absent from the argument loses its earlier override. This
    // must precede ApplyDefaults, which reads it.
    customBlocks = kept;
    if (device)
        device->SetSettingMap(kGCodeBlocks, kept);
    ApplyDefaults(false);
}
