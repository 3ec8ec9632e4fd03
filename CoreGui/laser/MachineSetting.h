#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One row of a controller's own parameter table as the controller settings
// editor shows it. Drivers build the rows; the values travel beside them in
// a MachineSettingValues map keyed by row id (Protocol.h).
//
// Ids: group rows 0 (a section), -2 (the manufacturer section, opened only
// after a warning) and -1 (a subsection of the last -2 section). Value rows
// carry a controller address (0 to 0xFFFF) or, from 0x10000 on, a field of
// the word at (id >> 16) named by the selector (id & 0xFFFF), normally the
// field's bit mask.
enum MachineSettingKind : qint32
{
    MachineSetting_Bool = 0,
    MachineSetting_Integer = 1,
    MachineSetting_Real = 2,
    MachineSetting_Choice = 3,
    MachineSetting_Group = 4,
    MachineSetting_Text = 5, // shown read-only
};

struct MachineSettingOption
{
    qint32 value = 0;
    QString text;

    bool operator==(const MachineSettingOption&) const = default;
};

// The choices of a Choice row in display order.
struct MachineSettingOptions
{
    QList<MachineSettingOption> options;
    bool flag = false; // carried along, unused by the tables built so far

    MachineSettingOptions& Add(qint32 value, const QString& text)
    {
        options.append({value, text});
        return *this;
    }
};
// The name the vendor drivers use for the same list.
using MachineSettingOptionList = MachineSettingOptions;

struct MachineSetting
{
    qint32 id = 0;
    QString label;
    MachineSettingKind kind = MachineSetting_Group;
    double minimum = 0.0;
    double maximum = 0.0;
    qint32 decimals = 0;
    // The value a row starts from when the controller reported none; set
    // on a few rows only.
    std::optional<double> defaultValue;
    QList<MachineSettingOption> options;
    bool optionsFlag = false;

    MachineSetting() = default;
    // A Choice row.
    MachineSetting(qint32 rowId, const QString& text, const MachineSettingOptions& choices)
        : id(rowId), label(text), kind(MachineSetting_Choice), options(choices.options),
          optionsFlag(choices.flag)
    {
    }
    // An Integer or Real row with its bounds.
    MachineSetting(qint32 rowId, const QString& text, MachineSettingKind rowKind, double low, double high,
                   qint32 digits)
        : id(rowId), label(text), kind(rowKind), minimum(low), maximum(high), decimals(digits)
    {
    }
    // A Group or Bool row (or Text).
    MachineSetting(qint32 rowId, const QString& text, MachineSettingKind rowKind)
        : id(rowId), label(text), kind(rowKind)
    {
    }

    bool IsGroup() const { return kind == MachineSetting_Group; }
    // The option a value shows: the last whose value matches, else the
    // first; -1 without options.
    qsizetype OptionIndexFor(qint32 value) const
    {
        for (qsizetype i = options.size() - 1; i >= 0; --i)
            if (options[i].value == value)
                return i;
        return options.isEmpty() ? -1 : 0;
    }
};

// The id of a field of the word at `address`.
constexpr qint32 MachineSettingFieldId(quint16 address, quint16 selector)
{
    return qint32((quint32(address) << 16) | selector);
}
