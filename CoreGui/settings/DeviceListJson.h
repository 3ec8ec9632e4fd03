#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

struct DeviceRecord;

// The device list as it travels in JSON: the preferences' "DeviceList",
// device profiles and bundles.

// New records, owned by the caller, for the object elements of an array
// that DeviceRecord::ReadJson accepts; anything else gives an empty list.
// Old type names are replaced by current ones, and a device without GUID
// gets one no device of `taken` (nor an earlier one of the result) has; so
// does one whose GUID is not 1 to 64 letters, digits, "{", "}", "-", "_"
// (GUIDs name backup folders). A GUID read from the file is kept even when
// another device has it.
QList<DeviceRecord*> ReadDeviceList(const QJsonValue& value, const QList<DeviceRecord*>& taken = {});

// One full device object per record, in order; null entries skipped.
QJsonArray DevicesToJsonArray(const QList<DeviceRecord*>& devices);

// The current type name of a device type name older profiles used; other
// names unchanged (whole, case-sensitive comparison).
QString CurrentDeviceTypeName(const QString& name);

// A new device GUID: 10 letters and digits taken at a random place from the
// Base64 text of a random UUID, made again while a device of `taken` has it.
QString NewDeviceGuid(const QList<DeviceRecord*>& taken);
