// The Ruida controller's own settings: the table, reading and writing by
// address, the motion limits and the controller information report.

#include "laser/dsp/Protocol_Ruida.h"

#include "CoreGui/laser/MachineSetting.h"
#include "laser/dsp/SettingsLayout.h"

#include <QCoreApplication>

namespace
{
// Describes the controller's settings as one table of memory addresses and uses it to list, decode
// and encode them. Reading fetches the raw words in a fixed order, converts them through the
// layout and can reduce them to machine limits. Writing first rereads words that must be kept,
// encodes the changes against them and sends the result word by word. The layout and the read list
// are separate, so a setting added to one needs its address in the other, under the same
// extended-model condition. The controller report uses its own addresses and does not pass through
// the table.
constexpr quint16 kReturnPosition = 0x0200;
constexpr quint16 kTubeWord = 0x0010;
// Bits 2 and 3 of the tube word. The mask also forms the field's id, so the layout and the removal
// in ReadMachineSettings must use the same one.
constexpr quint32 kTube2Mask = 0x000C;
// In the order X, Y, Z, U, which the group names in RuidaLayout follow by index.
constexpr quint16 kAxisBases[4] = {0x0020, 0x0030, 0x0040, 0x0050};

QString Tr(const char* text)
{
    return QCoreApplication::translate("RuidaProtocol", text);
}

// Builds the whole table afresh for the given model class. Addresses are fixed numbers, and
// several rows may share one word when they describe different bits of it.
SettingsLayout RuidaLayout(bool extended)
{
    SettingsLayout t(true);
    // Shorthand for the common row whose range starts at 0. Rows with another lower limit or
    // factor call t.Real directly.
    auto real3 = [&t](quint16 address, const char* label, double maximum)
    { t.Real(address, QString::fromLatin1(label), 0, maximum, 3, 1000); };

    t.Group(0, QStringLiteral("Cut Parameters"));
    real3(0x0005, "Idle speed (mm/s)", 1000);
    real3(0x020A, "Idle acceleration (mm/s^2)", 100000);
    real3(0x0203, "Idle delay (ms)", 10000);
    real3(0x0201, "Start speed (mm/s)", 1000);
    real3(0x0209, "Min acceleration (mm/s^2)", 100000);
    real3(0x0202, "Max acceleration (mm/s^2)", 100000);
    t.Integer(0x021A, QStringLiteral("Accel factor % (0 to 200)"), 0, 200);
    t.Integer(0x021C, QStringLiteral("G0 accel factor % (0 to 200)"), 0, 200);
    t.Integer(0x021B, QStringLiteral("Speed factor % (0 to 200)"), 0, 200);

    t.Group(0, QStringLiteral("Engraving Parameters"));
    real3(0x0224, "X start speed (mm/sec)", 2000);
    real3(0x0234, "Y start speed (mm/sec)", 2000);
    real3(0x0225, "X acceleration (mm/s^2)", 100000);
    real3(0x0235, "Y acceleration (mm/s^2)", 100000);
    real3(0x000E, "Line shift speed (mm/sec)", 10000);
    t.Real(0x000B, QStringLiteral("Facula Size (50 - 99%)"), 50, 99, 3, 10);
    t.Integer(0x0237, QStringLiteral("Engraving factor % (0 to 100)"), 0, 100);

    t.Group(0, QStringLiteral("Rotary Parameters"));
    // Shares word 0x0226 with the wireless panel flag further down: bit 0 here, bit 2 there.
    // Writing one must carry the other along.
    t.Bit(0x0226, 0x0001, 0x0001, QStringLiteral("Enable Rotary"));
    real3(0x021F, "Pulses per rotation", 1e8);
    real3(0x0221, "Diameter", 1000000);

    t.Group(0, QStringLiteral("Miscellaneous"));
    real3(0x020E, "Focus Distance", 1000000);
    // Backlash may be negative, so it cannot use real3. Its address is the X axis base plus 11,
    // outside the range that the axis loop covers.
    t.Real(0x002B, QStringLiteral("X Axis Backlash (mm)"), -1000, 1000, 3, 1000);
    t.Real(0x003B, QStringLiteral("Y Axis Backlash (mm)"), -1000, 1000, 3, 1000);
    t.Bit(0x0226, 0x0004, 0x0004, QStringLiteral("Enable wireless panel speed shift"));
    real3(0x0231, "Wireless panel speed fast (mm/sec)", 1000000);
    real3(0x0232, "Wireless panel speed slow (mm/sec)", 1000000);
    // These rows have their counterpart in the extended part of RuidaReadAddresses; both must be
    // built with the same flag.
    if (extended)
    {
        real3(0x0215, "X Axis docking position (mm)", 20000);
        real3(0x0216, "Y Axis docking position (mm)", 20000);
        real3(0x022D, "Z Axis docking position (mm)", 20000);
        real3(0x0233, "Reset delay (ms)", 1000);
        real3(0x0238, "Status on delay (ms)", 1000);
        real3(0x0351, "Status off delay (ms)", 1000);
        real3(0x0352, "Finish delay (ms)", 1000);
        t.Bit(0x030F, 0x0001, 0x0001, QStringLiteral("Focus Enabled"));
        t.Bit(0x030F, 0x0008, 0x0008, QStringLiteral("Z Axis return to docking"));
        // Mask 0x0600 covers bits 9 and 10, and the shift of 9 brings them down to an option
        // number: 0x0200 gives 1, by layer.
        t.Bits(0x030F, 0x0600, 9, QStringLiteral("Air Assist Mode"),
               MachineSettingOptions()
                   .Add(0, QStringLiteral("On/off with laser"))
                   .Add(1, QStringLiteral("On/off by layer")));
    }
    t.Bits(
        kTubeWord, 0x0400, 10, QStringLiteral("Engraving Mode"),
        MachineSettingOptions().Add(0, QStringLiteral("Common Mode")).Add(1, QStringLiteral("Special Mode")));
    MachineSettingOptions returns;
    returns.Add(0, QStringLiteral("Absolute Origin"))
        .Add(1, QStringLiteral("No Return"))
        .Add(2, QStringLiteral("Origin"));
    // The docking choice appears only together with the docking position rows above, which exist
    // for extended models alone.
    if (extended)
        returns.Add(3, QStringLiteral("Docking point"));
    t.HighBits(kReturnPosition, 14, QStringLiteral("Return Position"), returns);

    t.Group(-2, QStringLiteral("Vendor Settings"));
    real3(0x000C, "Homing Speed (mm/sec)", 1000000);
    const MachineSettingOptions level =
        MachineSettingOptions().Add(0, QStringLiteral("Low")).Add(1, QStringLiteral("High"));
    // Word 0x0004 holds six separate flags, from this row down to the door protection, so none of
    // them can be written on its own.
    t.Bit(0x0004, 0x0200, 0x0200, QStringLiteral("Laser 1 Output Signal"), &level);
    t.Bit(0x0004, 0x0400, 0x0400, QStringLiteral("Laser 2 Output Signal"), &level);
    t.Bit(0x0004, 0x0020, 0x0020, QStringLiteral("Water Protect Enable, Laser 1"));
    t.Bit(0x0004, 0x0040, 0x0040, QStringLiteral("Water Protect Enable, Laser 2"));
    t.Bit(0x0004, 0x0002, 0x0002, QStringLiteral("Enable air-assist output"));
    t.Bit(0x0004, 0x0001, 0x0001, QStringLiteral("Enable door open protect"));

    const char* const axisGroups[4] = {"X Axis Settings", "Y Axis Settings", "Z Axis Settings",
                                       "U Axis Settings"};
    for (int a = 0; a < 4; ++a)
    {
        // The rows below are offsets from this base. For X, 0x0020, the step length is at 0x0021,
        // the maximum speed at 0x0023 and the home offset at 0x002A.
        const quint16 b = kAxisBases[a];
        t.Group(-1, QString::fromLatin1(axisGroups[a]));
        // The axis words number their fields 1 to 8 for bits 8 to 15.
        auto bit = [&t, b](quint16 n, const char* label)
        { t.Bit(b, n, 1u << (7 + n), QString::fromLatin1(label)); };
        // Field 8 becomes 1 << 15, mask 0x8000, and field 2 becomes 0x0200. The field number is
        // not the mask here, unlike the other flag rows, where both arguments are equal.
        bit(8, "Enable Homing");
        bit(7, "Limit Trigger");
        bit(5, "Invert Keypad Direction");
        bit(4, "PWM Rising Edge Valid");
        bit(3, "Limiter Polarity");
        bit(2, "Direction Polarity");
        // Fields 1 and 6 have no label but are still declared, so that the table accounts for
        // every bit from 8 to 15 of the axis word.
        t.HiddenBit(b, 1, 1u << 8);
        t.HiddenBit(b, 6, 1u << 13);
        // Offset 2 has no row, and the read list skips it as well.
        t.Real(quint16(b + 1), QStringLiteral("Step length (um)"), 0, 10000, 6, 1000000);
        real3(quint16(b + 3), "Max speed (mm/sec)", 1000000);
        real3(quint16(b + 4), "Jumpoff speed (mm/s)", 1000000);
        real3(quint16(b + 5), "Max acceleration (mm/s^2)", 1000000);
        t.Real(quint16(b + 6), QStringLiteral("Max travel (mm)"), 0, 1000000, 6, 1000);
        real3(quint16(b + 7), "Keypad jumpoff speed (mm/sec)", 1000000);
        real3(quint16(b + 8), "Keypad acceleration (mm/s^2)", 1000000);
        real3(quint16(b + 9), "E-Stop acceleration (mm/s^2)", 1000000);
        real3(quint16(b + 10), "Home offset (mm)", 1000000);
        // Index 2 is the Z axis and index 3, below, is U. Their home and work speeds lie outside
        // the axis block, so they use fixed addresses.
        if (extended && a == 2)
        {
            real3(0x0240, "Z Home Speed (mm/sec)", 1000000);
            real3(0x0241, "Z Work Speed (mm/sec)", 1000000);
        }
        if (extended && a == 3)
        {
            real3(0x0242, "U Home Speed (mm/sec)", 1000000);
            real3(0x0243, "U Work Speed (mm/sec)", 1000000);
        }
    }

    t.Group(-1, QStringLiteral("Laser Settings"));
    const MachineSettingOptions tubes = MachineSettingOptions()
                                            .Add(0, QStringLiteral("Glass Tube"))
                                            .Add(1, QStringLiteral("RF (no pre-ignition)"))
                                            .Add(2, QStringLiteral("RF (with pre-ignition)"));
    // Both tube types sit in one word. A value of 0x0009 gives 1 for the first tube (bits 0 and 1)
    // and 2 for the second (bits 2 and 3).
    t.Bits(kTubeWord, 0x0003, 0, QStringLiteral("Tube Type"), tubes);
    t.Bits(kTubeWord, kTube2Mask, 2, QStringLiteral("Tube 2 Type"), tubes);
    t.Bit(kTubeWord, 0x8000, 0x8000, QStringLiteral("Multi-Tube Enable"));
    t.Bit(kTubeWord, 0x2000, 0x2000, QStringLiteral("Laser 1 Enabled"));
    t.Bit(kTubeWord, 0x4000, 0x4000, QStringLiteral("Laser 2 Enabled"));
    for (int laser = 1; laser <= 2; ++laser)
    {
        // The frequency is at the base itself, with minimum and maximum power after it. Laser 1
        // uses 0x0011 to 0x0013 and laser 2 uses 0x0017 to 0x0019; pre-ignition has a pair of
        // words of its own.
        const quint16 base = laser == 1 ? 0x0011 : 0x0017;
        const quint16 ignition = laser == 1 ? 0x001A : 0x001C;
        const QString n = QString::number(laser);
        t.Integer(quint16(base + 1), QStringLiteral("Laser %1 minimum power (%)").arg(n), 0, 100);
        t.Integer(quint16(base + 2), QStringLiteral("Laser %1 maximum power (%)").arg(n), 0, 100);
        t.Integer(base, QStringLiteral("Laser %1 frequency (hz)").arg(n), 0, 100000);
        t.Integer(ignition, QStringLiteral("Laser %1 pre-ignition frequency (hz)").arg(n), 0, 100000);
        t.Integer(quint16(ignition + 1), QStringLiteral("Laser %1 pre-ignition percent (%)").arg(n), 0, 100,
                  10, 1);
    }
    return t;
}

// The order in which the controller is asked.
QList<quint16> RuidaReadAddresses(bool extended)
{
    // A word that packs several settings is listed once, since Convert takes its fields from the
    // same raw value. The lists add up to 78 addresses, or 90 on an extended model.
    QList<quint16> list{0x0005, 0x020A, 0x0203, 0x0201, 0x0209, 0x0202, 0x021A, 0x021C,
                        0x021B, 0x0010, 0x0004, 0x0224, 0x0234, 0x0225, 0x0235, 0x000E,
                        0x000B, 0x0237, 0x020E, 0x0200, 0x002B, 0x003B, 0x000C, 0x0020,
                        0x0030, 0x0040, 0x0050, 0x0226, 0x021F, 0x0221, 0x0231, 0x0232};
    for (quint16 b : kAxisBases)
    {
        list.append(quint16(b + 1));
        // Offsets 3 to 10 match the axis rows in RuidaLayout, from maximum speed to home offset.
        for (quint16 k = 3; k <= 10; ++k)
            list.append(quint16(b + k));
    }
    list.append({0x0012, 0x0013, 0x0011, 0x001A, 0x001B, 0x0018, 0x0019, 0x0017, 0x001C, 0x001D});
    if (extended)
        list.append(
            {0x0215, 0x0216, 0x022D, 0x0233, 0x0238, 0x0351, 0x0352, 0x030F, 0x0240, 0x0241, 0x0242, 0x0243});
    return list;
}

// These are the words in which several fields are packed together. Encode receives the list as its
// word order.
const QList<quint16> kRuidaWordOrder{0x0020, 0x0030, 0x0040, 0x0050, 0x0226, 0x0004, 0x0010, 0x030F};
} // namespace

void Protocol_Ruida::GetMachineSettingsTable(MachineSettingList& rows)
{
    // The rows depend on the model now selected, so a list fetched earlier may not fit after the
    // model changes.
    rows = RuidaLayout(IsExtendedModel()).Rows();
}

// Fetches the raw words without interpreting them. The output is cleared once the controller has
// answered, and after a failure in the loop it holds the words read so far, so callers must check
// the result.
bool Protocol_Ruida::ReadSettingWords(SettingWordList& out)
{
    const ConnectionSession session = Session();
    if (!CheckReady() || !StartCommand())
        return false;
    const QList<quint16> addresses = RuidaReadAddresses(IsExtendedModel());
    out.clear();
    ShowProgress(int(addresses.size()), Tr("Reading controller settings..."));
    for (qsizetype i = 0; i < addresses.size(); ++i)
    {
        qint32 value = 0;
        // A reply for another address (a late one) must not land here.
        if (!ReadMemory(addresses[i], value, true))
        {
            // The progress display has to be closed on this path too, or it would stay open after
            // the failure.
            CloseProgress();
            return false;
        }
        out.append({addresses[i], value});
        Progress().SetValue(int(i));
    }
    CloseProgress();
    return true;
}

bool Protocol_Ruida::ReadMachineSettings(MachineSettingValues& values)
{
    // A local list keeps a partial read away from the caller: the existing values are cleared only
    // after every word has arrived.
    SettingWordList words;
    if (!ReadSettingWords(words))
        return false;
    values.clear();
    // The layout must be built with the same extended flag as the read list, so that the words and
    // the rows belong together.
    RuidaLayout(IsExtendedModel()).Convert(words, values);
    // Only the RDC6445G-AEON reports a second tube type.
    if (model != RuidaModel_AEON)
        values.remove(MachineSettingFieldId(kTubeWord, quint16(kTube2Mask)));
    return true;
}

// Takes changed settings and turns them into whole words. A failure before the final call leaves
// the controller unchanged, as up to then it has only been read.
bool Protocol_Ruida::WriteMachineSettings(const MachineSettingValues& changes)
{
    const ConnectionSession session = Session();
    const SettingsLayout layout = RuidaLayout(IsExtendedModel());
    QMap<quint16, qint32> current;
    // Some words must be known in full before a part of them is changed. If 0x0226 reads 0x0004
    // and rotary is switched on, the wireless flag in that value has to survive. Words that the
    // changes do not mention are not read.
    for (quint16 address : layout.KeptWords())
    {
        if (!changes.contains(address))
            continue;
        qint32 raw = 0;
        if (!StartCommand() || !ReadMemory(address, raw, true))
            return false;
        current.insert(address, raw);
    }
    SettingWordList items;
    if (!layout.Encode(changes, current, kRuidaWordOrder, items))
        return false;
    // WriteSettingWords opens its own session while this one is still held, so sessions must be
    // able to nest.
    return WriteSettingWords(items);
}

// Writes in list order and stops at the first failure. Words already written stay written, so
// false can mean a partly updated controller.
bool Protocol_Ruida::WriteSettingWords(const SettingWordList& items)
{
    const ConnectionSession session = Session();
    if (!CheckReady() || !StartCommand())
        return false;
    ShowProgress(int(items.size()), Tr("Writing controller settings..."));
    for (qsizetype i = 0; i < items.size(); ++i)
    {
        if (!WriteMemory(quint16(items[i].address), items[i].value))
        {
            CloseProgress();
            return false;
        }
        Progress().SetValue(int(i));
    }
    CloseProgress();
    // Reached only after every item was written. Both rotary words are set to zero, and true
    // requires that these two writes succeed as well; an empty list still performs them.
    return WriteMemory(Addr_RotaryClearA, 0) && WriteMemory(Addr_RotaryClearB, 0);
}

bool Protocol_Ruida::GetMachineLimits(MachineLimits& limits)
{
    MachineSettingValues values;
    // Runs a complete settings read, with its progress display, so this is a slow call rather than
    // a lookup of stored values.
    if (!ReadMachineSettings(values))
        return false;
    // Address 0x0235 is the Y engraving acceleration row of the layout; changing that row's
    // address means changing it here too.
    return LimitsFromSettings(values, limits, LimitRules{true, 0x0235, 0.925f, 1.0f});
}

bool Protocol_Ruida::GetControllerInfo(QString& report)
{
    const ConnectionSession session = Session();
    if (!Init())
        return false;
    // The order fixes the meaning of v: on time, processing time, X travel, Y travel, job count,
    // laser-on time and previous job time. The report prints them in a different order, so new
    // addresses must not shift the indexes.
    const quint16 addresses[7] = {0x0401, 0x0402, 0x0423, 0x0433, 0x0403, 0x0411, 0x0408};
    qint32 v[7] = {};
    for (int i = 0; i < 7; ++i)
        if (!ReadMemory(addresses[i], v[i], true))
            return false;
    QByteArray firmware;
    if (!RequestMemory(Addr_FirmwareText) || !ReadStringReply(firmware))
        return false;
    // Drops the first four bytes of the reply and then one closing zero byte, leaving the text. A
    // reply of four bytes or fewer gives an empty version.
    firmware = firmware.mid(4);
    if (firmware.endsWith('\0'))
        firmware.chop(1);

    // This time is in milliseconds and is split by hand: 3725678 gives 3725 seconds, 1 hour, 2
    // minutes, 5 seconds and 678 ms, shown as 1:02:05.678.
    const qint32 previous = v[6];
    const qint32 s = previous / 1000;
    const qint32 hours = s / 3600;
    const QString previousText = QString::asprintf("%d:%02d:%02d.%3d", hours, (s - 3600 * hours) / 60,
                                                   s - 60 * (s / 60), previous - 1000 * s);
    QString text;
    text += Tr("Total 'on' time (HH:MM:SS): ") + FormatDuration(v[0]) + QLatin1Char('\n');
    text += Tr("Total job processing time (HH:MM:SS): ") + FormatDuration(v[1]) + QLatin1Char('\n');
    text += Tr("Previous job processing time (HH:MM:SS.msec): ") + previousText + QLatin1Char('\n');
    text += Tr("Total job 'laser on' time (HH:MM:SS): ") + FormatDuration(v[5]) + QLatin1Char('\n');
    text += Tr("Total job count: ") + QString::number(v[4]) + QLatin1Char('\n');
    text += Tr("X Total travel (M): ") + QString::number(v[2]) + QLatin1Char('\n');
    text += Tr("Y Total travel (M): ") + QString::number(v[3]) + QLatin1Char('\n');
    text += Tr("Mainboard firmware version: ") + QString::fromLatin1(firmware);
    // Appended rather than assigned, so text the caller already has is kept. Because the reads
    // come first, a failed one leaves the report as it was.
    report += text;
    return true;
}

void Protocol_Ruida::GetCalibrationAxes(QMap<QString, qint32>& axes, const MachineSettingValues& settings)
{
    AxisMap(axes, settings, false);
}
