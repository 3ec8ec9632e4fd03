#pragma once

#include "CoreGui/laser/Protocol.h"

#include <QJsonObject>
#include <QString>

// Controller settings files ("kwset"): the controller's own parameters as
// the machine settings dialog saves them and as its backups hold them.

// The file's JSON object: "Settings", one element per value row (kinds 0 to
// 3) that `values` holds, in table order, each with "ID" ("0x" and the id in
// lower-case hexadecimal), "Desc" and "Value" (a choice by its label, null
// when no choice matches); "Name" with the driver's name when not empty.
QJsonObject MachineSettingsJson(const MachineSettingList& rows, const MachineSettingValues& values,
                                const QString& driverName);

// Writes the object as indented JSON; the file is replaced only when all of
// it was written (a failure is logged). With `rememberFolder`, a success
// keeps the file's folder as LastMachineSettingsPath.
bool SaveMachineSettingsFile(const QString& path, const MachineSettingList& rows,
                             const MachineSettingValues& values, const QString& driverName,
                             bool rememberFolder = false);
