#pragma once

#include "CoreGui/laser/MachineSetting.h"
#include "CoreGui/laser/Protocol.h"

#include <QChar>
#include <QMap>
#include <QStringList>
#include <QVariant>

class Protocol_GCode_Base;
class Protocol_GCode_Thread;

// The controller's own configuration as the controller settings editor
// shows and edits it: GRBL's numbered "$" settings, and the values Marlin
// reports for "M503" and takes back as M-commands.

// --- GRBL

// The editor's rows in display order (the list is cleared first).
void BuildGrblSettingsTable(MachineSettingList& rows);
// Asks the controller for "$$" and converts what the thread collected;
// false (values untouched) when the query could not be sent or answered.
bool ReadGrblSettings(MachineSettingValues& values, Protocol_GCode_Base& driver);
// Appends the settings the editor knows, typed: whole numbers, switches,
// bit masks (with one switch per bit under (N << 16) + bit) and decimals.
void ConvertGrblSettings(MachineSettingValues& values, const QMap<qint32, float>& reported);
// The "$N=value" commands of the map, the bit switches folded into their
// masks, "$22" first; each waits for its answer. False at the first command
// that was not sent or answered: nothing after it is sent.
bool WriteGrblSettings(const MachineSettingValues& values, Protocol_GCode_Base& driver);
// The command lines WriteGrblSettings sends, in order.
QList<QByteArray> GrblSettingCommands(const MachineSettingValues& values);
// After connecting: compares the reported travel ($130-$132) with the work
// area and stores the Z travel and the homing switch ($22) in the device.
void ApplyGrblSettings(Protocol_GCode_Base* driver, Protocol_GCode_Thread* thread);

// --- Marlin

// Keys of the Marlin value map: 0x100 + 16 * axis + 0 / 1 / 2 for steps,
// feed rate and acceleration of X, Y, Z; 0x130, 0x131 the starting
// accelerations; 0x150 .. 0x156 the advanced values; 0x170 + axis the home
// offsets; 1 the unit text.
constexpr qint32 kMarlinUnitKey = 1;
// The decimals the Marlin drivers write the values back with.
constexpr int kMarlinSettingDecimals = 3;

void BuildMarlinSettingsTable(MachineSettingList& rows);
// Sends "M503 S0" with the reply captured, keeps a copy of the reply as
// "Marlin_M503_name.gcode" in the settings folder and parses it; false
// (values untouched) when the query was not sent or answered.
bool ReadMarlinSettings(MachineSettingValues& values, Protocol_GCode_Base& driver);
// One command per M number that has values, then "M500"; the answers are
// not looked at. Always true.
bool WriteMarlinSettings(const MachineSettingValues& values, Protocol_GCode_Base& driver, int decimals);
// The command lines WriteMarlinSettings sends, in order ("M500" last).
QList<QByteArray> MarlinSettingCommands(const MachineSettingValues& values, const Protocol_GCode_Base& driver,
                                        int decimals);
// The unit and the known words of each reply line.
void ParseMarlinReport(MachineSettingValues& values, const QStringList& lines);
// The words of a line: letter -> the rest of the piece as text; pieces that
// do not start with a letter are skipped, a later letter replaces an
// earlier one.
void ParseGCodeWords(const QString& line, QMap<QChar, QVariant>& words);
