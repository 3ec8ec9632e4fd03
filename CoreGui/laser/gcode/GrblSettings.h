#pragma once

#include "CoreGui/laser/Protocol.h"

#include <QMap>

class Protocol_GCode_Base;
class Protocol_GCode_Thread;

// The numbered "$" settings of a GRBL controller as the settings editor and
// the motion limits read them.

// Asks the controller for "$$" and converts what the thread collected;
// false (values untouched) when the query could not be sent or answered.
bool ReadGrblSettings(MachineSettingValues& values, Protocol_GCode_Base& driver);
// Appends the settings the editor knows, typed: whole numbers, switches,
// bit masks (with one switch per bit under (N << 16) + bit) and decimals.
void ConvertGrblSettings(MachineSettingValues& values, const QMap<qint32, float>& reported);
// After connecting: compares the reported travel ($130-$132) with the work
// area and stores the Z travel and the homing switch ($22) in the device.
void ApplyGrblSettings(Protocol_GCode_Base* driver, Protocol_GCode_Thread* thread);
