/*
 * Turns the number of a GRBL error or alarm reply into a sentence for the user in the current
 * language. Two constant tables pair codes with English source texts, and each public function
 * hands its own table to one template that scans it and translates the matching row. Translation
 * happens at each lookup, so nothing is cached and no state is kept. Errors and alarms are
 * numbered independently, so the caller must pick the function that fits the reply: 2 is a bad
 * number format as an error but a motion target beyond machine travel as an alarm.
 */
#include "CoreGui/laser/gcode/GrblMessages.h"

#include <QCoreApplication>

#include <iterator>

namespace
{
// One table row, made of an integer and a plain pointer so that both tables can be compile-time
// constants and need no set-up before the first lookup.
struct CodeText
{
    int code;
    // The English source text, which is also the key a translation is found by. Changing even its
    // punctuation loses the existing translation until the translation files follow. It points to
    // a string literal, so nobody frees it.
    const char* text;
};

// QT_TRANSLATE_NOOP leaves the literal as it is and marks it for Qt's lupdate tool under the
// context grbl_thread. Find has to ask for the same context, or the English text is shown even
// when a translation exists. The numbers have gaps (17 to 19, 33 to 35 and 37), so a code cannot
// serve as an array index.
constexpr CodeText kErrors[] = {
    {1,
     QT_TRANSLATE_NOOP("grbl_thread", "G-code words consist of a letter and a value. Letter was not found.")},
    {2, QT_TRANSLATE_NOOP("grbl_thread", "Numeric value format is not valid or missing an expected value.")},
    {3, QT_TRANSLATE_NOOP("grbl_thread", "Grbl '$' system command was not recognized or supported.")},
    {4, QT_TRANSLATE_NOOP("grbl_thread", "Negative value received for an expected positive value.")},
    {5, QT_TRANSLATE_NOOP("grbl_thread", "Homing cycle is not enabled in your Grbl settings.")},
    {6, QT_TRANSLATE_NOOP("grbl_thread", "Minimum step pulse time must be greater than 3usec.")},
    {7, QT_TRANSLATE_NOOP("grbl_thread", "EEPROM read failed. Reset and restored to default values.")},
    {8, QT_TRANSLATE_NOOP("grbl_thread",
                          "Grbl \u2018$\u2019 command cannot be used unless Grbl is IDLE. Ensures smooth "
                          "operation during a job.")},
    {9, QT_TRANSLATE_NOOP("grbl_thread", "G-code locked out during alarm or jog state.")},
    {10, QT_TRANSLATE_NOOP("grbl_thread", "Soft limits cannot be enabled without homing also enabled.")},
    {11, QT_TRANSLATE_NOOP("grbl_thread",
                           "Max characters per line exceeded. Line was not processed and executed.")},
    {12, QT_TRANSLATE_NOOP("grbl_thread",
                           "(Compile Option) Grbl \u2018$\u2019 setting value exceeds the maximum step rate "
                           "supported.")},
    {13, QT_TRANSLATE_NOOP("grbl_thread", "Safety door detected as opened and door state initiated.")},
    {14, QT_TRANSLATE_NOOP("grbl_thread",
                           "(Grbl-Mega Only) Build info or startup line exceeded EEPROM line length limit.")},
    {15, QT_TRANSLATE_NOOP("grbl_thread", "Jog target exceeds machine travel. Command ignored.")},
    {16,
     QT_TRANSLATE_NOOP("grbl_thread", "Jog command with no \u2018=\u2019 or contains prohibited g-code.")},
    {20, QT_TRANSLATE_NOOP("grbl_thread", "Unsupported or invalid g-code command found in block.")},
    {21,
     QT_TRANSLATE_NOOP("grbl_thread", "More than one g-code command from same modal group found in block.")},
    {22, QT_TRANSLATE_NOOP("grbl_thread", "Feed rate has not yet been set or is undefined.")},
    {23, QT_TRANSLATE_NOOP("grbl_thread", "G-code command in block requires an integer value.")},
    {24,
     QT_TRANSLATE_NOOP("grbl_thread",
                       "Two G-code commands that both require the use of the XYZ axis words were detected "
                       "in the block.")},
    {25, QT_TRANSLATE_NOOP("grbl_thread", "A G-code word was repeated in the block.")},
    {26,
     QT_TRANSLATE_NOOP("grbl_thread",
                       "A G-code command implicitly or explicitly requires XYZ axis words in the block, but "
                       "none were detected.")},
    {27, QT_TRANSLATE_NOOP("grbl_thread",
                           "N line number value is not within the valid range of 1 \u2013 9,999,999.")},
    {28,
     QT_TRANSLATE_NOOP("grbl_thread",
                       "A G-code command was sent, but is missing some required P or L value words in the "
                       "line.")},
    {29,
     QT_TRANSLATE_NOOP("grbl_thread",
                       "Grbl supports six work coordinate systems G54-G59. G59.1, G59.2, and G59.3 are not "
                       "supported.")},
    {30, QT_TRANSLATE_NOOP("grbl_thread",
                           "The G53 G-code command requires either a G0 seek or G1 feed motion mode to be "
                           "active. A different motion was active.")},
    {31, QT_TRANSLATE_NOOP("grbl_thread",
                           "There are unused axis words in the block and G80 motion mode cancel is active.")},
    {32,
     QT_TRANSLATE_NOOP("grbl_thread",
                       "A G2 or G3 arc was commanded but there are no XYZ axis words in the selected plane "
                       "to trace the arc.")},
    {36,
     QT_TRANSLATE_NOOP("grbl_thread",
                       "There are unused, leftover G-code words that aren\u2019t used by any command in the "
                       "block.")},
    {38, QT_TRANSLATE_NOOP("grbl_thread", "An invalid tool number sent to the parser")},
};

// Kept apart from kErrors because the codes 1 to 9 occur in both with different meanings. The
// context is the same, since one Find serves both tables.
constexpr CodeText kAlarms[] = {
    {1, QT_TRANSLATE_NOOP("grbl_thread",
                          "Hard limit triggered. Machine position is likely lost due to sudden and immediate "
                          "halt. Re-homing is highly recommended.")},
    {2,
     QT_TRANSLATE_NOOP("grbl_thread",
                       "G-code motion target exceeds machine travel. Machine position safely retained. "
                       "Alarm may be unlocked. (Right-click the 'Devices' button to reset the connection)")},
    {3, QT_TRANSLATE_NOOP("grbl_thread",
                          "Reset while in motion. Grbl cannot guarantee position. Lost steps are likely. "
                          "Re-homing is highly recommended.")},
    {4, QT_TRANSLATE_NOOP("grbl_thread",
                          "Probe fail. The probe is not in the expected initial state before starting probe "
                          "cycle, where G38.2 and G38.3 is not triggered and G38.4 and G38.5 is triggered.")},
    {5, QT_TRANSLATE_NOOP("grbl_thread",
                          "Probe fail. Probe did not contact the workpiece within the programmed travel for "
                          "G38.2 and G38.4.")},
    {6, QT_TRANSLATE_NOOP("grbl_thread", "Homing fail. Reset during active homing cycle.")},
    {7, QT_TRANSLATE_NOOP("grbl_thread", "Homing fail. Safety door was opened during active homing cycle.")},
    {8, QT_TRANSLATE_NOOP("grbl_thread",
                          "Homing fail. Cycle failed to clear limit switch when pulling off. Try increasing "
                          "pull-off setting or check wiring.")},
    {9, QT_TRANSLATE_NOOP("grbl_thread",
                          "Homing fail. Could not find limit switch within search distance. Defined as 1.5 * "
                          "max_travel on search and 5 * pulloff on locate phases.")},
};

// N is deduced from the array argument, so a row can be added to either table without a count to
// update.
template <std::size_t N> QString Find(const CodeText (&table)[N], int code)
{
    // The first match wins, so a second row with the same code would stay hidden. For error 20 the
    // scan passes the rows 1 to 16 and stops at the seventeenth.
    for (const CodeText& row : table)
        if (row.code == code)
            return QCoreApplication::translate("grbl_thread", row.text);
    // A null string, for which isEmpty() is true. Zero, negative numbers and gap codes such as
    // error 37 end here.
    return QString();
}
} // namespace

// Takes the bare number without the "error:" prefix; 22, for example, gives the text about the
// feed rate that is not yet set.
QString GrblErrorText(int code)
{
    return Find(kErrors, code);
}

// Knows the codes 1 to 9; any other number gives an empty string, even one that GrblErrorText can
// explain, such as 20.
QString GrblAlarmText(int code)
{
    return Find(kAlarms, code);
}
