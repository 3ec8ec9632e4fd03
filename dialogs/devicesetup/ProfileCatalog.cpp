/*
 * Translates between catalogue profiles, new device specs and device records. A path of the form
 * vendor/model selects up to two JSON configs, which ApplySpec layers onto a record before writing
 * the spec's own fields. ResolveSpec runs that on a scratch record and reads the outcome back into
 * the spec through FillFromDevice. FindDeviceType and MatchProfile link catalogue entries to type
 * names through the Name entry of the configs.
 */
#include "dialogs/devicesetup/ProfileCatalog.h"

#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QJsonValue>
#include <QStringList>

namespace
{
const QLatin1StringView kName("Name");

// Uses the first two segments: a/b/c gives vendor a and model b, and the rest is ignored.
void SplitPath(const QString& path, QString& vendor, QString& model)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    vendor.clear();
    if (!parts.isEmpty())
        vendor = parts.at(0);
    if (parts.size() >= 2)
        model = parts.at(1);
}
} // namespace

void NewDeviceSpec::SplitProfilePath()
{
    SplitPath(profilePath, vendor, model);
}

void NewDeviceSpec::SetSettingInt(const QString& key, int value)
{
    // A double holds every 32-bit int exactly, so the conversion loses nothing.
    settings.insert(key, double(value));
}

void NewDeviceSpec::SetSettingBool(const QString& key, bool value)
{
    settings.insert(key, value);
}

void NewDeviceSpec::FillFromDevice(DeviceRecord* device)
{
    if (!device)
        return;
    QJsonObject whole;
    device->WriteJson(whole, false);
    // Keeps the full JSON because ApplySpec reads it into the record first, which carries along
    // values that have no field in the spec.
    base = whole;
    profilePath = device->profilePath;
    SplitProfilePath();
    name = device->typeName;
    profilePath = name;
    guid = device->guid;
    displayName = device->displayName;
    connectionKind = device->connectionKind;
    info = device->info;
    width = device->width;
    height = device->height;
    mirrorX = device->mirrorX;
    mirrorY = device->mirrorY;
    homeOnStartup = device->homeOnStartup;
    // Merges rather than replaces: keys the device also has are overwritten, while other keys
    // already in the spec stay.
    for (auto it = device->settings.constBegin(); it != device->settings.constEnd(); ++it)
        settings.insert(it.key(), it.value());
}

// Returns a copy, or a default-constructed entry for an unknown key. Pass found to tell the two
// apart; it may be null.
ProfileCatalogVendor ProfileCatalog::GetVendor(const QString& key, bool* found) const
{
    const auto it = vendors.constFind(key);
    if (found)
        *found = it != vendors.constEnd();
    return it != vendors.constEnd() ? it.value() : ProfileCatalogVendor();
}

// True does not prove that the vendor exists: a path without a model returns true even for an
// unknown key, so callers also test valid. For an unknown model the result is false, with vendor
// already filled and model untouched.
bool ProfileCatalog::Lookup(const QString& path, ProfileCatalogVendor& vendor,
                            ProfileCatalogNode& model) const
{
    const QStringList parts = path.split(QLatin1Char('/'));
    vendor = GetVendor(parts.value(0));
    const QString modelKey = parts.value(1);
    if (modelKey.isEmpty())
        return true;
    const auto it = vendor.models.constFind(modelKey);
    if (it == vendor.models.constEnd())
        return false;
    model = it.value();
    return true;
}

ProtocolDescriptor* ProfileCatalog::FindDeviceType(const QString& vendorKey, const QString& modelKey) const
{
    const QString key = modelKey.isEmpty() ? vendorKey : vendorKey + QLatin1Char('/') + modelKey;
    // The vendor key is the last resort. A model's Name wins over the vendor's Name, and if the
    // lookup fails the key itself is used.
    QString typeName = vendorKey;
    ProfileCatalogVendor vendor;
    ProfileCatalogNode model;
    if (Lookup(key, vendor, model) && vendor.valid)
    {
        if (model.valid && model.config.contains(kName))
            typeName = model.config.value(kName).toString();
        else if (vendor.config.contains(kName))
            typeName = vendor.config.value(kName).toString();
    }
    return ProtocolDescriptor::FindByName(typeName);
}

// Layers run from general to specific and later ones win: base, vendor config, model config, then
// spec fields. If the model config gives width 500 and the spec 600, the record ends with 600. A
// failed lookup only skips the configs; false means a null record.
bool ProfileCatalog::ApplySpec(NewDeviceSpec spec, DeviceRecord* record, bool useCatalogue) const
{
    if (!record)
        return false;
    if (!spec.base.isEmpty())
        record->ReadJson(spec.base);
    if (useCatalogue && !spec.profilePath.isEmpty())
    {
        ProfileCatalogVendor vendor;
        ProfileCatalogNode model;
        if (Lookup(spec.profilePath, vendor, model))
        {
            if (vendor.valid)
                record->PatchJson(vendor.config);
            if (model.valid)
                record->PatchJson(model.config);
        }
    }
    record->profilePath = spec.profilePath;
    record->SplitProfilePath();
    record->typeName = spec.name;
    record->guid = spec.guid;
    // An empty name or info keeps what the earlier layers supplied, whereas the sizes and flags
    // below are written unconditionally.
    if (!spec.displayName.isEmpty())
        record->displayName = spec.displayName;
    record->connectionKind = spec.connectionKind;
    if (!spec.info.isEmpty())
        record->info = spec.info;
    record->width = spec.width;
    record->height = spec.height;
    record->mirrorX = spec.mirrorX;
    record->mirrorY = spec.mirrorY;
    record->homeOnStartup = spec.homeOnStartup;
    for (auto it = spec.settings.constBegin(); it != spec.settings.constEnd(); ++it)
        record->SetSettingValue(it.key(), it.value());
    return true;
}

bool ProfileCatalog::ResolveSpec(NewDeviceSpec& spec, const ProfileCatalogVendor& vendor,
                                 const ProfileCatalogNode& model, bool keepUserValues) const
{
    // Copied before FillFromDevice overwrites the fields that may have to be restored.
    const NewDeviceSpec kept = spec;
    DeviceRecord scratch;
    const bool ok = ApplySpec(spec, &scratch, true);
    if (ok)
    {
        // ApplySpec let the spec's fields win, so the configs are patched in again to put profile
        // values on top. With spec width 300 and a model config setting 500, the spec ends with
        // 500, or with 300 if keepUserValues is set.
        if (vendor.valid)
            scratch.PatchJson(vendor.config);
        if (model.valid)
            scratch.PatchJson(model.config);
        spec.FillFromDevice(&scratch);
        if (keepUserValues)
        {
            spec.displayName = kept.displayName;
            spec.width = kept.width;
            spec.height = kept.height;
            spec.mirrorX = kept.mirrorX;
            spec.mirrorY = kept.mirrorY;
            spec.info = kept.info;
            spec.homeOnStartup = kept.homeOnStartup;
        }
    }
    return ok;
}

void ProfileCatalog::MatchProfile(NewDeviceSpec& spec) const
{
    const QString target = spec.name;
    for (auto v = vendors.constBegin(); v != vendors.constEnd(); ++v)
    {
        const ProfileCatalogVendor& vendor = v.value();
        if (vendor.config.value(kName).toString() == target)
            spec.profilePath = target;
        else
        {
            for (auto m = vendor.models.constBegin(); m != vendor.models.constEnd(); ++m)
            {
                if (m.value().config.value(kName).toString() == target)
                {
                    // Joins the keys in the form Lookup splits again: vendor v and model m give
                    // v/m.
                    spec.profilePath = v.key() + QLatin1Char('/') + m.key();
                    break;
                }
            }
        }
        spec.SplitProfilePath();
    }
}
