#pragma once

#include <QIcon>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

class ProtocolDescriptor;
struct DeviceRecord;

// One model of a catalogue vendor. Plain value.
struct ProfileCatalogNode
{
    bool valid = false;
    QString key;
    QString unusedText;
    QJsonObject config; // partial device record, applied after the vendor's
    QString unusedText2;
    QString unusedText3;
    QString tip;
    QIcon icon;
    QString displayName;
};

// One vendor of the catalogue with its models. Plain value.
struct ProfileCatalogVendor
{
    bool valid = false;
    QString key;
    QJsonObject config;
    QMap<QString, ProfileCatalogNode> models;
    QIcon icon;
    QString tip;
    QString basicLabel;
    bool showBasic = false;
    bool hideFromDeviceList = false;
    QSet<QString> deviceTypes;
};

// The choices the new device wizard collects; each field feeds the device
// record key named beside it.
struct NewDeviceSpec
{
    QString profilePath; // "ProfilePath": a type name or "vendor/model"
    QString vendor;
    QString model;
    QString guid;        // "GUID"
    QString name;        // "Name", the device type
    QString displayName; // "DisplayName"
    qint32 connectionKind = 10;
    QString info; // "Info", the network address
    float width = 0.0f;
    float height = 0.0f;
    bool mirrorX = false;
    bool mirrorY = false;
    bool homeOnStartup = true;
    QJsonObject settings; // merged key by key
    QJsonObject base;     // a whole device record, applied first

    // Splits at "/" keeping empty parts: the vendor from the first part
    // (emptied first), the model only when there is a second part.
    void SplitProfilePath();
    void SetSettingInt(const QString& key, int value);
    void SetSettingBool(const QString& key, bool value);
    // Takes a device's values; the path ends as its type name. Null: no
    // change. The record's empty profile path becomes its type name.
    void FillFromDevice(DeviceRecord* device);
};

// Vendors and their models of device profiles, by vendor key in code-unit
// order. The wizard's catalogue starts empty and nothing fills it, so every
// lookup misses and the registered device types alone are offered.
class ProfileCatalog
{
public:
    QMap<QString, ProfileCatalogVendor> vendors;

    // A copy of the stored entry, or a default (invalid) one.
    ProfileCatalogVendor GetVendor(const QString& key, bool* found = nullptr) const;
    // "vendor" or "vendor/model[/...]": true for a path without a model
    // (vendor entry set, model left alone) or with a model the vendor has.
    bool Lookup(const QString& path, ProfileCatalogVendor& vendor, ProfileCatalogNode& model) const;
    // The device type a catalogue key stands for; a key that is no
    // catalogue key is taken as a type name.
    ProtocolDescriptor* FindDeviceType(const QString& vendorKey, const QString& modelKey) const;
    // Writes the choices into the record; false without a record.
    bool ApplySpec(NewDeviceSpec spec, DeviceRecord* record, bool useCatalogue) const;
    // Merges the given entries into the choices through a scratch record; with
    // `keepUserValues` the user's names, sizes, origin, address and home
    // flag survive.
    bool ResolveSpec(NewDeviceSpec& spec, const ProfileCatalogVendor& vendor, const ProfileCatalogNode& model,
                     bool keepUserValues) const;
    // Points the choices' profile path at the catalogue entry whose
    // configuration names the chosen device type (the last in key order
    // when several do). An empty catalogue changes nothing.
    void MatchProfile(NewDeviceSpec& spec) const;
};
