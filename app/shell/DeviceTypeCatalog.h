#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

class ProtocolDescriptor;
struct DeviceRecord;

// A diagnostic aid: the default device record of every registered device
// type, as one JSON object of type name to {"config": record}.

// A new record of the type: its first connection kind, its name as name and
// display name, its bed size and its homing and Z defaults.
std::unique_ptr<DeviceRecord> MakeDefaultDeviceRecord(const ProtocolDescriptor& type);
QJsonObject BuildDeviceTypeCatalog();
// Writes the catalogue indented, creating the folder; false (a warning in
// the log, no file) when it cannot be written.
bool ExportDeviceTypeCatalog(const QString& path);
