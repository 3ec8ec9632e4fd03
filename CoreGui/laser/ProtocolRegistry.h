#pragma once

#include "CoreGui/foundation/MinList.h"

#include <QIcon>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class Protocol;
struct DeviceRecord;

// A named variant of a device type with its work area.
struct DeviceModel
{
    QString name;
    float width = 0.0f;  // mm
    float height = 0.0f; // mm
};

// The registration record of one device type: what the new-device wizard
// offers, the driver it creates, and the defaults and locks a device of
// the type gets. Records live in one list in registration order, filled
// once at start-up by RegisterDeviceTypes and only read afterwards.
class ProtocolDescriptor : public MinNode
{
public:
    using Factory = std::function<Protocol*()>;

    // Sets the defaults below with the given values and appends the record
    // to the registry list, which then owns it.
    ProtocolDescriptor(const QString& name, const QString& icon, QList<qint32> kinds, Factory factory);

    QString name;
    QString icon;
    // Connection kind ids this type may use; the first is the default.
    QList<qint32> connectionKinds;
    QString description; // translated in the context "Protocol"
    qint32 listed = 1;
    float defaultWidth = 0.0f; // mm; 0 = none
    float defaultHeight = 0.0f;
    QList<DeviceModel> models;
    float defaultFinishX = 0.0f;
    float defaultFinishY = 0.0f;
    bool hasFixedOrigin = false;
    bool originChangeable = true;
    // The origin corner a new device of the type starts with.
    bool defaultOriginRight = false;
    bool defaultOriginRear = false;
    bool fixedBedSize = false;
    bool autoHomeSelectable = false;
    bool autoHomeDefault = true;
    bool zSelectable = true;
    bool zDefault = false;
    bool isDSP = false;
    bool isGalvo = false;
    // Null, or a new driver owned by the caller.
    Factory factory;

    // Registers the 24 device types in their fixed order; a second call
    // does nothing. Until a driver library replaces a type's factory
    // (SetFactory), the type creates a stand-in driver.
    static void RegisterDeviceTypes();

    // Null when nothing is registered.
    static ProtocolDescriptor* First();
    ProtocolDescriptor* Next() const { return static_cast<ProtocolDescriptor*>(next); }
    // Exact, case-sensitive name comparison.
    static ProtocolDescriptor* FindByName(const QString& typeName);
    // A new driver owned by the caller, or null for an unknown name.
    static Protocol* CreateByName(const QString& typeName);
    // Lets a driver built outside this library register its own factory
    // for its type; false when no type has the name.
    static bool SetFactory(const QString& typeName, Factory factory);

    // Applies the type's defaults and locks to a device being created from
    // it: home-on-start-up, "EnableZ", "UserFinishX" / "UserFinishY".
    void ApplyCreationDefaults(DeviceRecord& device) const;

private:
    static MinList& List();
};

// "DSP", "Galvo" or "GCode".
QString DeviceCategory(const ProtocolDescriptor& type);

// The device's own stored image ("DeviceIcon", Base64) when it holds one,
// else its type's icon; empty when neither can be used.
QIcon DeviceIcon(const DeviceRecord& device);

// Galvo tables: the ids stored under "Laser_Type" and "Laser_FiberType".
const QMap<qint32, QString>& GalvoLaserTypes();
const QMap<qint32, QString>& GalvoFiberSources();
