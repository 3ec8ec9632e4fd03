/*
 * Builds the rows of the machine settings editor for GRBL and Marlin, reads the controller's
 * values into a map and turns such a map back into command lines. Table, reader and writer meet
 * only through the integer keys, so a key changed in one place must change in all of them. GRBL
 * keys are the setting numbers, plus (n << 16) + bit for single switches of a bit mask; Marlin has
 * its own keys from 0x100 up, tied to command words by one shared table. Reading fills the map
 * from the thread's parsed numbers for GRBL and from a captured text report for Marlin. The
 * parsing and command-building functions do no traffic themselves; the Read and Write functions
 * around them do.
 */
#include "CoreGui/laser/gcode/GrblSettings.h"

#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>
#include <QFile>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace
{
// Both ends belong to the range: In(n, 30, 31) accepts 30 and 31.
bool In(qint32 n, qint32 first, qint32 last)
{
    return n >= first && n <= last;
}

// A busy driver only delays a query: after 10 x 50 ms it is sent regardless.
void WaitWhileBusy(Protocol_GCode_Base& driver)
{
    // An idle driver costs no delay, because IsBusy is asked before the first sleep. A busy one
    // blocks the calling thread for up to 500 ms.
    for (int i = 0; i < 10 && driver.IsBusy(); ++i)
        QThread::msleep(50);
}

// The label is decoded as UTF-8, as in the other overload for literals, so a non-ASCII character
// such as the micro sign in the Marlin table comes out right.
MachineSetting Row(qint32 id, const char* label, MachineSettingKind kind)
{
    return MachineSetting(id, QString::fromUtf8(label), kind);
}

// Takes a finished QString for labels put together at run time, such as those with an axis letter
// in front.
MachineSetting Row(qint32 id, const QString& label, MachineSettingKind kind, double low, double high,
                   qint32 decimals)
{
    return MachineSetting(id, label, kind, low, high, decimals);
}

MachineSetting Row(qint32 id, const char* label, MachineSettingKind kind, double low, double high,
                   qint32 decimals)
{
    return Row(id, QString::fromUtf8(label), kind, low, high, decimals);
}

// Takes the row by value, changes that copy and returns it, so a default can be added inside the
// append call.
MachineSetting WithDefault(MachineSetting row, double value)
{
    row.defaultValue = value;
    return row;
}

// The bit-mask settings whose bits the editor shows one by one.
constexpr qint32 kMaskSettings[] = {2, 3, 10, 23};

// Must name the same numbers as kMaskSettings and the mask branch of ConvertGrblSettings. A number
// missing here would have its bit switches skipped on writing.
bool IsMaskSetting(qint32 n)
{
    return n == 2 || n == 3 || n == 10 || n == 23;
}

// Asks for the stored type, not for convertibility: a QVariant holding a string or a double can
// convert to an integer too, and would then be written in the wrong form. Bool is not in the list
// and is handled before this is asked.
bool IsWholeType(const QVariant& v)
{
    switch (v.typeId())
    {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// One "$N=value" line; empty for a value of no type a setting takes.
QByteArray GrblCommand(qint32 key, const QVariant& value)
{
    char text[128];
    // Stays -1 when no branch fits the type, which the length check below turns into an empty
    // result.
    int n = -1;
    if (value.typeId() == QMetaType::Bool)
        n = std::snprintf(text, sizeof text, "$%d=%d\n", int(key), value.toBool() ? 1 : 0);
    else if (IsWholeType(value))
        n = std::snprintf(text, sizeof text, "$%d=%lld\n", int(key), value.toLongLong());
    else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
    {
        // The controller keeps single precision.
        const float single = value.toFloat();
        // Infinity and NaN would be printed as words, which is no value for a "$N=" line.
        if (!std::isfinite(single))
            return QByteArray();
        // Always six decimals: key 11 with 0.01 gives "$11=0.010000".
        n = std::snprintf(text, sizeof text, "$%d=%f\n", int(key), double(single));
    }
    // snprintf returns the length it needed, so a result of the buffer size or more means the text
    // was cut. A cut line would lose its newline and perhaps digits, so none is returned.
    if (n <= 0 || n >= int(sizeof text))
        return QByteArray();
    return QByteArray(text, n);
}

// Marlin word letter and its key, per command, in the order they are
// written back.
struct MarlinWord
{
    char letter;
    // The key of the value in the settings map and of its row in the editor table.
    qint32 key;
};

// The same letter means different settings in different commands (X is 0x100 in M92 but 0x102 in
// M201), so words are grouped under their command number.
struct MarlinCommand
{
    int number;
    QList<MarlinWord> words;
};

// Shared by ParseMarlinReport and MarlinSettingCommands, which keeps reading and writing in
// agreement. The list is built at the first call and not changed afterwards, so the pointers
// FindMarlinCommand returns stay valid.
const QList<MarlinCommand>& MarlinCommands()
{
    static const QList<MarlinCommand> commands{
        {92, {{'X', 0x100}, {'Y', 0x110}, {'Z', 0x120}}},
        {201, {{'X', 0x102}, {'Y', 0x112}, {'Z', 0x122}}},
        {203, {{'X', 0x101}, {'Y', 0x111}, {'Z', 0x121}}},
        {204, {{'P', 0x130}, {'T', 0x131}}},
        {205, {{'B', 0x150}, {'J', 0x153}, {'S', 0x151}, {'T', 0x152}, {'X', 0x154}, {'Y', 0x155}, {'Z', 0x156}}},
        {206, {{'X', 0x170}, {'Y', 0x171}, {'Z', 0x172}}},
    };
    return commands;
}

// Returns null for a command that carries no setting of the table; the parser then skips the line.
const MarlinCommand* FindMarlinCommand(int number)
{
    for (const MarlinCommand& c : MarlinCommands())
        if (c.number == number)
            return &c;
    return nullptr;
}
} // namespace

void BuildGrblSettingsTable(MachineSettingList& rows)
{
    rows.clear();
    // Headings use the id 0 too, which is also the real setting $0 further down, so the kind and
    // not the id tells a heading from a value.
    rows.append(Row(0, "General config", MachineSetting_Group));
    // Key 655360 stands for bit 0 of $10 and the next row, 655361, for bit 1. GrblSettingCommands
    // folds both back into one "$10=" line.
    rows.append(WithDefault(MachineSetting((10 << 16) + 0, QStringLiteral("Status: Position reporting ($10)"),
                                           MachineSettingOptions()
                                               .Add(0, QStringLiteral("Workspace Position"))
                                               .Add(1, QStringLiteral("Machine Position"))),
                            0.0));
    rows.append(Row((10 << 16) + 1, "Status: Show buffer data ($10)", MachineSetting_Bool));
    rows.append(Row(11, "Junction deviation (mm) ($11)", MachineSetting_Real, 0, 5, 4));
    rows.append(Row(12, "Arc tolerance (mm) ($12)", MachineSetting_Real, 0, 5, 4));
    rows.append(WithDefault(Row(13, "Report inches ($13)", MachineSetting_Bool), 0.0));
    rows.append(Row(0, "Homing and Limits", MachineSetting_Group));
    rows.append(Row(20, "Soft limits ($20)", MachineSetting_Bool));
    rows.append(Row(21, "Hard limits ($21)", MachineSetting_Bool));
    rows.append(Row(22, "Homing cycle ($22)", MachineSetting_Bool));
    rows.append(Row(24, "Homing feed rate (slow) (mm/min) ($24)", MachineSetting_Real, 0, 10000, 2));
    rows.append(Row(25, "Homing seek rate (fast) (mm/min) ($25)", MachineSetting_Real, 0, 10000, 2));
    rows.append(Row(26, "Homing debounce (ms) ($26)", MachineSetting_Integer, 0, 1000, 0));
    rows.append(Row(27, "Homing pull-off (mm) ($27)", MachineSetting_Real, 0, 100, 3));
    rows.append(Row(30, "Max spindle speed (RPM), S-Value max ($30)", MachineSetting_Integer, 0, 60000, 0));
    rows.append(Row(31, "Min spindle speed (RPM), S-Value min ($31)", MachineSetting_Integer, 0, 60000, 0));
    rows.append(WithDefault(Row(32, "Laser mode enable ($32)", MachineSetting_Bool), 1.0));
    rows.append(Row(33, "PWM Frequency (hz) ($33)", MachineSetting_Integer, 0, 20000, 0));
    rows.append(Row(34, "PWM off value (%) ($34)", MachineSetting_Integer, 0, 100, 2));
    rows.append(Row(35, "PWM min value (%) ($35)", MachineSetting_Integer, 0, 100, 2));
    rows.append(Row(36, "PWM max value (%) ($36)", MachineSetting_Integer, 0, 100, 2));
    rows.append(Row(-2, "Outputs setup", MachineSetting_Group));
    rows.append(Row(0, "Step pulse (microseconds) ($0)", MachineSetting_Integer, 0, 10000, 0));
    rows.append(Row(1, "Step idle delay (ms) ($1)", MachineSetting_Integer, 0, 1000, 0));
    rows.append(Row(4, "Step enable invert ($4)", MachineSetting_Bool));
    rows.append(Row(5, "Limit pins invert ($5)", MachineSetting_Bool));
    rows.append(Row(6, "Probe pin invert ($6)", MachineSetting_Bool));
    static const char kAxes[] = {'X', 'Y', 'Z', 'A'};
    for (qint32 axis = 0; axis < 4; ++axis)
    {
        const QString a(QLatin1Char(kAxes[axis]));
        // Puts the axis letter in front and the setting number in place of %1: for axis 1, "Steps
        // per mm ($%1)" with 101 becomes "Y Steps per mm ($101)".
        auto label = [&](const char* text, qint32 n)
        { return a + QLatin1Char(' ') + QString::fromUtf8(text).arg(n); };
        // The axis index is the bit number within the mask, so the Y direction switch of $3 has
        // the key (3 << 16) + 1 = 196609.
        rows.append(MachineSetting((2 << 16) + axis, label("Step pin invert ($%1)", 2), MachineSetting_Bool));
        rows.append(MachineSetting((3 << 16) + axis, label("Direction pin invert ($%1)", 3), MachineSetting_Bool));
        rows.append(
            MachineSetting((23 << 16) + axis, label("Homing direction invert ($%1)", 23), MachineSetting_Bool));
        rows.append(Row(100 + axis, label("Steps per mm ($%1)", 100 + axis), MachineSetting_Real, 0, 10000, 3));
        rows.append(
            Row(110 + axis, label("Max rate (mm/min) ($%1)", 110 + axis), MachineSetting_Real, 0, 100000, 3));
        rows.append(Row(120 + axis, label("Acceleration (mm/sec^2) ($%1)", 120 + axis), MachineSetting_Real, 0,
                        100000, 3));
        rows.append(
            Row(130 + axis, label("Max travel (mm) ($%1)", 130 + axis), MachineSetting_Real, 0, 100000, 3));
        rows.append(
            Row(140 + axis, label("driver current (amps) ($%1)", 140 + axis), MachineSetting_Real, 0, 5, 3));
    }
}

bool ReadGrblSettings(MachineSettingValues& values, Protocol_GCode_Base& driver)
{
    WaitWhileBusy(driver);
    // The thread is tested first because its settings are read through the same pointer below. On
    // failure the caller's values are left as they were.
    if (!driver.Thread() || !driver.SendCommand(QByteArrayLiteral("$$\n"), true))
        return false;
    values.clear();
    ConvertGrblSettings(values, driver.Thread()->FirmwareSettings());
    return true;
}

// Adds to the map without clearing it, which is why ReadGrblSettings clears it first. Reported
// numbers that no branch lists are dropped and so are not written back either.
void ConvertGrblSettings(MachineSettingValues& values, const QMap<qint32, float>& reported)
{
    for (auto it = reported.constBegin(); it != reported.constEnd(); ++it)
    {
        const qint32 n = it.key();
        const float v = it.value();
        // A value outside 32 bits is no setting the editor knows.
        const qint32 whole = std::isfinite(v) && std::fabs(v) < 2.0e9f ? qint32(v) : 0;
        // These are kept as integers, so a fraction is cut off: 25.9 becomes 25.
        if (n == 0 || n == 1 || n == 26)
            values.insert(n, whole);
        else if (n == 2 || n == 3 || n == 23 || n == 10)
        {
            // The whole mask is kept beside its switches, so bits without a switch in the editor
            // survive a read followed by a write.
            values.insert(n, whole);
            // $10 has two switches, the other masks one for each of X, Y, Z and A. $3=5 gives
            // true, false, true, false for the bits 0 to 3.
            const qint32 bits = n == 10 ? 2 : 4;
            for (qint32 b = 0; b < bits; ++b)
                values.insert((n << 16) + b, ((whole >> b) & 1) != 0);
        }
        else if (n == 4 || n == 5 || n == 6 || n == 13 || n == 20 || n == 21 || n == 22 || n == 32)
            values.insert(n, whole != 0);
        else if (n == 11 || n == 12 || n == 24 || n == 25 || n == 27 || In(n, 30, 31) || In(n, 33, 36) ||
                 In(n, 100, 103) || In(n, 110, 113) || In(n, 120, 123) || In(n, 130, 133) || In(n, 140, 143))
            values.insert(n, double(v));
    }
}

void ApplyGrblSettings(Protocol_GCode_Base* driver, Protocol_GCode_Thread* thread)
{
    if (!driver || !thread)
    {
        qDebug() << "Can't Parse Machine Configuration: No Protocol";
        return;
    }
    // One copy for the whole function, so the tests and the values they guard come from the same
    // set.
    const QMap<qint32, float> reported = thread->FirmwareSettings();
    DeviceRecord* device = driver->device;
    // All three travels must be there, because value() gives 0 for a missing key and the size
    // check would then compare against a machine of no size.
    if (reported.contains(130) && reported.contains(131) && reported.contains(132))
    {
        const float zTravel = reported.value(132);
        // Without a device record the check still runs, with 0 as the stored width and height.
        driver->CheckMachineSize(reported.value(130), device ? device->width : 0.0f, reported.value(131),
                                 device ? device->height : 0.0f, zTravel);
        if (device)
            device->firmwareZTravel = zTravel;
    }
    // Independent of the travels above: a report without $22 leaves the stored homing flag alone.
    if (device && reported.contains(22))
        device->firmwareHomingEnabled = reported.value(22) > 0.0f;
}

// Works in three steps: gather the masks, fold the switches into them, then write everything by
// ascending number. With $3 held as 5, bit 0 switched off and bit 1 on, the mask goes 5, 4, 6 and
// the line is "$3=6".
QList<QByteArray> GrblSettingCommands(const MachineSettingValues& values)
{
    // The masks start from their whole values and take each bit switch.
    QMap<qint32, qint64> masks;
    for (qint32 n : kMaskSettings)
    {
        const auto whole = values.constFind(n);
        if (whole != values.constEnd())
            masks.insert(n, whole.value().toLongLong());
    }
    MachineSettingValues out;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
    {
        const qint32 key = it.key();
        // Keys from 0x10000 up are bit switches, with the setting number in the upper half and the
        // bit in the lower.
        if (key >= 0x10000)
        {
            const qint32 n = key >> 16;
            if (!IsMaskSetting(n))
                continue;
            // The remainder keeps the shift between 0 and 15, whatever the lower half holds.
            const qint32 bit = (key & 0xFFFF) % 16;
            // Creates a mask of 0 when the map has no whole value for this setting; bits without a
            // switch are then written as 0.
            qint64& mask = masks[n];
            if (it.value().toBool())
                mask |= qint64(1) << bit;
            else
                mask &= ~(qint64(1) << bit);
        }
        // Headings have no value; a negative number is no setting.
        else if (key >= 0 && !IsMaskSetting(key))
            out.insert(key, it.value());
    }
    // Added after the loop, when each switch has been applied; whole mask values were held back
    // from out for this reason.
    for (auto it = masks.constBegin(); it != masks.constEnd(); ++it)
        out.insert(it.key(), qint32(it.value()));

    QList<QByteArray> commands;
    // QMap runs by ascending key, which alone would put $20 before $22. GRBL refuses soft limits
    // while homing is off (error 10), hence the exception for 22 below.
    for (auto it = out.constBegin(); it != out.constEnd(); ++it)
    {
        if (DebugLogEnabled)
            qDebug() << "GRBL setting" << it.key() << it.value();
        const QByteArray command = GrblCommand(it.key(), it.value());
        // The type of the value has no "$N=" form or the number is not finite; the remaining
        // settings still go out.
        if (command.isEmpty())
            continue;
        // The homing cycle goes first.
        if (it.key() == 22)
            commands.prepend(command);
        else
            commands.append(command);
    }
    return commands;
}

// Stops at the first command that fails. The lines before it have already been sent, so after
// false the controller may hold a mix of old and new values. An empty map sends nothing and
// returns true.
bool WriteGrblSettings(const MachineSettingValues& values, Protocol_GCode_Base& driver)
{
    for (const QByteArray& command : GrblSettingCommands(values))
    {
        if (!driver.SendCommand(command, true))
        {
            if (DebugLogEnabled)
                qDebug() << "GRBL setting not written:" << command.trimmed();
            return false;
        }
    }
    return true;
}

// The keys must match those in MarlinCommands; a numeric row with a key missing there would be
// shown but neither read nor written.
void BuildMarlinSettingsTable(MachineSettingList& rows)
{
    rows.clear();
    rows.append(Row(0, "General config", MachineSetting_Group));
    rows.append(Row(kMarlinUnitKey, "Marlin Unit Type", MachineSetting_Text));
    rows.append(Row(0, "Homing and Limits", MachineSetting_Group));
    static const char kAxes[] = {'X', 'Y', 'Z'};
    for (qint32 axis = 0; axis < 3; ++axis)
    {
        const QString a(QLatin1Char(kAxes[axis]));
        // Each axis has a block of 16 keys: Y starts at 0x110, with 0x111 for the feedrate and
        // 0x112 for the acceleration. The home offsets lie outside these blocks, at 0x170 to
        // 0x172.
        const qint32 base = 0x100 + 16 * axis;
        rows.append(Row(base, a + QStringLiteral(" Steps per <unit>"), MachineSetting_Real, 0, 10000, 3));
        rows.append(
            Row(base + 1, a + QStringLiteral(" Max feedrate (<unit>/sec)"), MachineSetting_Real, 0, 100000, 3));
        rows.append(Row(base + 2, a + QStringLiteral(" Max Acceleration (<unit>/sec^2)"), MachineSetting_Real, 0,
                        100000, 3));
        rows.append(Row(0x170 + axis, a + QStringLiteral(" Home Offset"), MachineSetting_Real, 0, 100000, 3));
    }
    rows.append(Row(0x130, "Tool starting acceleration (<unit>/s^2)", MachineSetting_Real, 0, 10000, 3));
    rows.append(Row(0x131, "Travel starting acceleration (<unit>/s^2)", MachineSetting_Real, 0, 10000, 3));
    rows.append(Row(0, "Advanced Settings", MachineSetting_Group));
    rows.append(Row(0x150, "Minimum segment time (\u00b5s)", MachineSetting_Real, 0, 1000000, 3));
    rows.append(Row(0x151, "Minimum tool feedrate (<unit>/s)", MachineSetting_Real, 0, 10000, 3));
    rows.append(Row(0x152, "Minimum travel feedrate (<unit>/s)", MachineSetting_Real, 0, 10000, 3));
    rows.append(Row(0x153, "Junction deviation", MachineSetting_Real, 0, 10000, 3));
    rows.append(Row(0x154, "X jerk", MachineSetting_Real, 0, 10000, 3));
    rows.append(Row(0x155, "Y jerk", MachineSetting_Real, 0, 10000, 3));
    rows.append(Row(0x156, "Z jerk", MachineSetting_Real, 0, 10000, 3));
}

// The order matters: polling is paused before the capture starts, and the capture starts before
// M503 is sent, so that the report's first lines are not missed. The pause lasts until the
// function returns.
bool ReadMarlinSettings(MachineSettingValues& values, Protocol_GCode_Base& driver)
{
    WaitWhileBusy(driver);
    Protocol_GCode_Thread* thread = driver.Thread();
    if (!thread)
        return false;
    // A poll's answer would end the capture or be captured.
    Protocol_GCode_Base::PollingPause pause(driver);
    thread->StartCapture();
    if (!driver.SendCommand(QByteArrayLiteral("M503 S0\n"), true))
    {
        // Capturing must end on this path too; what had arrived is taken and thrown away.
        thread->StopCapture();
        thread->TakeCapture();
        return false;
    }
    // Keeps the capture open a little longer for lines that arrive after SendCommand has returned.
    QThread::msleep(50);
    thread->StopCapture();
    const QByteArray reply = thread->TakeCapture();

    // A copy for support; a file that cannot be written is skipped.
    QFile copy(SettingsFolder() + QStringLiteral("/Marlin_M503_name.gcode"));
    if (copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        copy.write(reply);

    // Cleared only now, so the failures above leave the caller's values untouched.
    values.clear();
    // Set before parsing, because the parser touches this key only when it finds G20 or G21.
    values.insert(kMarlinUnitKey, QStringLiteral("unknown"));
    // Latin-1 maps each byte to one character, so stray bytes cannot break the decoding. A
    // carriage return left at a line's end is trimmed by the parser.
    ParseMarlinReport(values, QString::fromLatin1(reply).split(QLatin1Char('\n')));
    return true;
}

void ParseMarlinReport(MachineSettingValues& values, const QStringList& lines)
{
    for (const QString& line : lines)
    {
        // Searches the raw line, comments included. When several lines name a unit, the last one
        // wins.
        if (line.contains(QLatin1String("G21")))
            values.insert(kMarlinUnitKey, QStringLiteral("mm"));
        else if (line.contains(QLatin1String("G20")))
            values.insert(kMarlinUnitKey, QStringLiteral("inch"));
    }
    QMap<QChar, QVariant> words;
    for (const QString& raw : lines)
    {
        const qsizetype comment = raw.indexOf(QLatin1Char(';'));
        const QString line = (comment >= 0 ? raw.left(comment) : raw).trimmed();
        if (line.isEmpty())
            continue;
        ParseGCodeWords(line, words);
        // The M word is looked up by letter, not by position, so a prefix such as "echo:" set
        // apart by a space does no harm.
        const auto m = words.constFind(QLatin1Char('M'));
        if (m == words.constEnd())
            continue;
        bool ok = false;
        const int number = m.value().toString().toInt(&ok);
        const MarlinCommand* command = ok ? FindMarlinCommand(number) : nullptr;
        if (!command)
            continue;
        for (const MarlinWord& w : command->words)
        {
            const auto word = words.constFind(QLatin1Char(w.letter));
            if (word == words.constEnd())
                continue;
            // A word without a readable number is skipped, so an earlier value under that key
            // stays.
            bool isNumber = false;
            const float value = word.value().toString().toFloat(&isNumber);
            if (isNumber)
                values.insert(w.key, value);
        }
    }
}

// Splits at spaces only, so words written together stay one: "G1X5" gives G with "1X5". The map is
// emptied first, which lets the caller reuse it from line to line. A repeated letter keeps its
// last text.
void ParseGCodeWords(const QString& line, QMap<QChar, QVariant>& words)
{
    words.clear();
    const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& piece : pieces)
    {
        // at(0) is valid because SkipEmptyParts leaves no empty piece.
        if (piece.at(0).isLetter())
            words.insert(piece.at(0), piece.mid(1));
    }
}

// Builds at most one line per command from whichever of its keys have a finite number, with the
// words in table order. Having only 0x131 gives an M204 line with a T word and no P.
QList<QByteArray> MarlinSettingCommands(const MachineSettingValues& values, const Protocol_GCode_Base& driver,
                                        int decimals)
{
    QList<QByteArray> commands;
    for (const MarlinCommand& c : MarlinCommands())
    {
        QByteArray text;
        for (const MarlinWord& w : c.words)
        {
            const auto it = values.constFind(w.key);
            if (it == values.constEnd())
                continue;
            bool ok = false;
            const double value = it.value().toDouble(&ok);
            if (!ok || !std::isfinite(value))
                continue;
            text.append(' ').append(w.letter);
            GCodeNumber(driver, value, decimals, text);
        }
        // A command without a single value is left out, as its bare form would set nothing.
        if (!text.isEmpty())
            commands.append('M' + QByteArray::number(c.number) + text + '\n');
    }
    // M500 stores the current settings in the EEPROM, so it has to follow the lines that change
    // them. It is added even when there are none.
    commands.append(QByteArrayLiteral("M500\n"));
    return commands;
}

bool WriteMarlinSettings(const MachineSettingValues& values, Protocol_GCode_Base& driver, int decimals)
{
    // The answers are not looked at: a refused line leaves the rest to go.
    for (const QByteArray& command : MarlinSettingCommands(values, driver, decimals))
        driver.SendCommand(command, true);
    // True whatever the answers were, unlike WriteGrblSettings, which reports the first failure.
    return true;
}
