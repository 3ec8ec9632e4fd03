#pragma once

#include "CoreGui/laser/gcode/GCodeFlavor.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>

class GCodeTemplateSet;
struct DeviceRecord;

// One flavour's entry of a resource: its parent flavour and its values
// (profile settings or block texts by name).
template <typename Value> struct GCodeInheritedRecord
{
    qint32 parent = 0;
    QMap<QString, Value> values;
};
using GCodeProfileRecord = GCodeInheritedRecord<QJsonValue>;
using GCodeDefaultsRecord = GCodeInheritedRecord<QString>;

// Everything behind a custom device's flavour choice: the flavour tables,
// each flavour's configuration and default block texts from the built-in
// resources (resolved along "inherits"), the user's own block texts, and
// the current flavour, whose blocks it compiles into the template set.
class GCodeBlocks
{
public:
    static const QString ProfilesResource;
    static const QString DefaultsResource;

    explicit GCodeBlocks(GCodeTemplateSet* set);

    // Flavour tables, profiles and one configuration per id 0..10.
    void InitFlavors(const QString& profilesPath = ProfilesResource);
    void LoadProfiles(const QString& path = ProfilesResource);
    void LoadDefaults(const QString& path = DefaultsResource);
    // Resolves the defaults and compiles the current flavour's blocks, the
    // user's texts in place of the defaults unless `defaultsOnly`.
    void ApplyDefaults(bool defaultsOnly);
    void SetFlavor(qint32 id);

    // Ids 1..10 only; empty for any other.
    static QString FlavorKey(qint32 id);
    static QString FlavorName(qint32 id);
    GCodeFlavorConfig FlavorConfig(qint32 id) const;
    // The initial "VariableLaserPower" of a new device of the flavour.
    static bool DefaultVariablePower(qint32 id) { return id != GCodeFlavor_GrblM3; }

    // The user's edited texts: drops those that are empty or equal their
    // default, stores the rest under "GCodeBlocks" and compiles again.
    void StoreUserBlocks(const QMap<QString, QString>& blocks, DeviceRecord* device);

    GCodeTemplateSet* templates = nullptr;
    QVariantMap customBlocks;
    QMap<qint32, GCodeDefaultsRecord> rawDefaults;
    QMap<qint32, GCodeDefaultsRecord> resolvedDefaults;
    QMap<qint32, GCodeProfileRecord> rawProfiles;
    QMap<qint32, GCodeProfileRecord> resolvedProfiles;
    QSet<qint32> profilesResolved;
    QMap<QString, qint32> keyToId;
    QMap<qint32, QString> idToName;
    QMap<qint32, QString> idToKey;
    QMap<qint32, GCodeFlavorConfig> configs;
    QSet<qint32> defaultsResolved;
    qint32 flavorId = 0;

private:
    // Each member of a resource named by a flavour key that is an object:
    // its id, its parent's id and the member.
    void ForEachFlavorEntry(const QJsonObject& root,
                            const std::function<void(qint32, qint32, const QJsonObject&)>& take) const;
};
