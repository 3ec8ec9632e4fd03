#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// One row a driver describes for its device settings page
// (Protocol::GetCustomSettingsRows); ProtocolSettings::ProtocolSettingsUI
// turns it into a control bound to the device setting under `key`.
struct ProtocolSettingRow
{
    enum Kind : qint32
    {
        Kind_Check = 0,
        Kind_Combo = 1,
        Kind_Text = 2,
        Kind_Radio = 3,
        Kind_Number = 4,
        Kind_Group = 5,
    };
    // How choice values are stored.
    enum ValueType : qint32
    {
        Value_Bool = 0,
        Value_Float = 1,
        Value_Int = 2,
        Value_String = 3,
    };
    // Product variants that show the row: 255 every one, 1 this program,
    // 2 the sibling product.
    qint32 variant = 255;
    QByteArray key; // Latin-1
    qint32 valueType = Value_Bool;
    // Keys of check-box rows that must be ticked for this row to be enabled.
    QStringList dependencies;
    QString title;
    QString tooltip;
    qint32 kind = Kind_Check;
    QStringList optionLabels;
    QVariantList optionValues;
    qint32 optionNumber = 0;
    // When not empty, the only characters a text row keeps.
    QString allowedChars;
    qint32 maxLength = 1024;
    // The row (usually a group box) whose widget holds this row's control.
    QByteArray parentKey;
    // Number rows, in their own units; the minimum is also the value shown
    // while the setting is absent.
    float minimum = 0.0f;
    float maximum = 100.0f;
    float step = 1.0f;
    qint32 decimals = 2;
    qint32 units = 0; // 0 millimetres, 1 inches, 2 none
};

namespace ProtocolSettings
{
using SettingDef = ProtocolSettingRow;
}
