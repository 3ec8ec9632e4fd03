/*
 * Builds the list of settings rows that describes a custom G-code machine to the user. The Row
 * helper fills each one from a storage key, a control kind and translated texts; rows that also
 * need a value type, a character set or a length limit are completed in a local copy before they
 * are appended. Keys tie the rows to one another, as parents and dependencies, and to the protocol
 * code, which looks SupportsG53 up again when it writes a jog. No setting is loaded or saved here.
 */
#include "CoreGui/laser/ProtocolSettingRow.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"

#include <QCoreApplication>

namespace
{
constexpr qint32 kThisProduct = 1;
constexpr qint32 kSibling = 2;

// The context string is part of Qt's translation lookup, so changing it orphans the existing
// translations. Qt hands back the source text itself when it finds no translation.
QString T(const char* text)
{
    return QCoreApplication::translate("CoreGui\\laser\\protocol_gcode_custom", text);
}

// The defaults suit a plain top-level row: variant 255, no parent and no dependencies. Anything
// further, such as a combo's options, is set on the returned row.
ProtocolSettingRow Row(const char* key, qint32 kind, const QString& label, const QString& help,
                       qint32 variant = 255, const char* parent = "", QStringList dependencies = {})
{
    ProtocolSettingRow row;
    row.key = key;
    row.kind = kind;
    row.title = label;
    row.tooltip = help;
    row.variant = variant;
    row.parentKey = parent;
    row.dependencies = std::move(dependencies);
    return row;
}
} // namespace

// Earlier entries of the caller's list are dropped, so repeated calls give no duplicates. The
// append order puts each group row ahead of the rows that name it as their parent.
void Protocol_GCode_Custom::GetCustomSettingsRows(QList<ProtocolSettingRow>& rows)
{
    using R = ProtocolSettingRow;
    rows.clear();

    R dwell = Row("DwellIsMilliseconds", R::Kind_Combo, T("Dwell Units"),
                  T("Should dwell times be output as seconds or milliseconds?"));
    // The choice is stored as a bool, and labels pair with values by index: "seconds" at 0 stands
    // for false, "milliseconds" at 1 for true. Reordering one list without the other would swap
    // the units.
    dwell.valueType = R::Value_Bool;
    dwell.optionLabels = {T("seconds"), T("milliseconds")};
    dwell.optionValues = {false, true};
    rows.append(dwell);

    R comments = Row("CommentChars", R::Kind_Text, T("Comment Characters"),
                     T("Specify the start and end comment characters, such as ; or ()\n"
                       "Only the following are valid: ;()!@#%^&"));
    // The tooltip spells out the same characters, so the two must change together. The limit of 2
    // leaves room for a start and an end sign: ; uses one character, () uses both.
    comments.allowedChars = QStringLiteral(";()!@#%^&");
    comments.maxLength = 2;
    rows.append(comments);

    rows.append(Row("SuppressComments", R::Kind_Check, T("Suppress Comments"),
                    T("Check this box to remove all comments from the GCode output")));
    rows.append(Row("VerboseOutput", R::Kind_Check, T("Verbose Output"),
                    T("Check this box to output all modal GCode states such as G0/G1")));

    R extension = Row("SaveFileExtension", R::Kind_Text, T("Save File Extension"),
                      T("Custom or default file extension to use (without the .) when saving gcode files. "
                        "Max length: 8 characters"));
    // The dot is left out of the set because the extension is given without it. "gcode" takes 5 of
    // the 8 characters.
    extension.allowedChars = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    extension.maxLength = 8;
    rows.append(extension);

    rows.append(Row("SaveSingleFile", R::Kind_Check, T("Save to Single File"),
                    T("Check this box to always output all operations to a single GCode file.\n"
                      "Otherwise export dialog will be shown.")));
    // From here down to the G53 row, each row names its variant explicitly; the rows above keep
    // the default of 255.
    rows.append(
        Row("ToolStateIsAutomatic", R::Kind_Check, T("Tool State Automatic"),
            T("Check this box if the device automatically enables/disables the tool based on movement"),
            kThisProduct));
    rows.append(Row("VariableLaserPower", R::Kind_Check, T("Variable Laser Power"),
                    T("Check this box if the device supports variable laser power"), kThisProduct));
    rows.append(
        Row("EnableQPulse", R::Kind_Check, T("Enable Q-Pulse Options"),
            T("Check this box if the device supports Q-Pulse and Frequency options for the laser source"),
            kThisProduct));

    rows.append(Row("ToolManagement", R::Kind_Group, T("Tool Management"),
                    T("Options for controlling how tool changes are handled."), kSibling));
    rows.append(Row("OutputToolChange", R::Kind_Check, T("Output Tool Change"),
                    T("Check this box if the machine supports tool change commands.\n"
                      "This includes manual tool change pauses.\n"
                      "They will be suppressed entirely if not."),
                    kSibling, "ToolManagement"));
    rows.append(Row("HasATC", R::Kind_Check, T("Has Automatic Tool Changer"),
                    T("Check this box if the machine has an automatic tool changer."), kSibling,
                    "ToolManagement"));
    rows.append(
        Row("HasToolLengthProbe", R::Kind_Check, T("Has Tool Length Probe"),
            T("Check this box if the machine has a tool length probe and the corresponding GCode should be "
              "emitted after a tool change."),
            kSibling, "ToolManagement"));
    // With no parent key, this row stands outside the Tool Management group although it directly
    // follows that group's members.
    rows.append(
        Row("SpindleManualCtrl", R::Kind_Check, T("Spindle Manual Start / Stop"),
            T("The spindle is not controlled by the device and must be started and stopped manually."),
            kSibling));

    rows.append(Row("AccessoryGroup", R::Kind_Group, T("Accessories"),
                    T("Optional features that can be enabled/disabled during a job"), kSibling));
    rows.append(Row("HasVacuum", R::Kind_Check, T("Has Vacuum"),
                    T("Machine has a vacuum that can be controlled"), kSibling, "AccessoryGroup"));
    rows.append(Row("HasCoolant", R::Kind_Check, T("Has Coolant"),
                    T("Machine has a coolant (mist or flood) option."), kSibling, "AccessoryGroup"));

    rows.append(Row("AbortAuxGroup", R::Kind_Group, T("When Cancelling (Stopping) a Job"),
                    T("Options to send vacuum and coolant stop commands when aborting a cnc job."),
                    kSibling));
    // Two separate links: the parent key puts the row under AbortAuxGroup, while the dependency
    // names HasVacuum, the row that says whether there is a vacuum to stop. Both are plain strings
    // that the compiler can't check, so renaming a key means changing it in each place.
    rows.append(Row("AbortVacOff", R::Kind_Check, T("Stop Vacuum"),
                    T("Turn off vacuum when job is stopped by the user"), kSibling, "AbortAuxGroup",
                    {QStringLiteral("HasVacuum")}));
    rows.append(Row("AbortCoolantOff", R::Kind_Check, T("Stop Coolant"),
                    T("Turn off coolant when job is stopped by the user"), kSibling, "AbortAuxGroup",
                    {QStringLiteral("HasCoolant")}));

    // CurrentDeviceTakesG53 reads this key from the device record before a jog gets its G53
    // prefix. Renaming it here alone would cut the checkbox off from that code.
    rows.append(Row("SupportsG53", R::Kind_Check,
                    //: G53 is a machine command that may or may not be recognized and the label indicates
                    //: whether to toggle it.
                    T("Supports G53 command"),
                    //: Verbose tooltip description of a feature to disable sending the G53 machine command
                    T("Control whether to allow the sending of a G53 command to the machine."),
                    kThisProduct));
    rows.append(
        Row("AllowSettingsFetch", R::Kind_Check, T("Fetch configuration on connect"),
            T("For GRBL machines this issues a $$ on connect to read machine settings. Disable if $$ isn't "
              "supported.")));
}
