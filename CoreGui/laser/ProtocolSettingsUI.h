#pragma once

#include "CoreGui/laser/ProtocolSettingRow.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class Protocol;
struct DeviceRecord;

namespace ProtocolSettings
{
// Where group boxes take their style sheet from.
class StyleSource
{
public:
    virtual ~StyleSource() = default;
    virtual QString StyleSheet(const QString& key) const = 0;
};

// Builds the widgets of a driver's settings rows on a device settings page,
// keeps them related to their definitions, enables the rows that depend on
// a check box, and writes every value into the device record on save.
// Changing a control only signals; nothing is stored before SaveSettings.
class ProtocolSettingsUI : public QObject
{
    Q_OBJECT

public:
    ProtocolSettingsUI(Protocol* driver, DeviceRecord* device, QObject* parent = nullptr);

    void SetTheme(const StyleSource* source);
    // The row widget (a child of `parent`), or null when the row cannot be
    // built: unknown kind, options and values of different lengths, or a
    // parent row that was not created.
    QWidget* CreateSettingRow(const SettingDef& definition, QWidget* parent);
    void UpdateEnabledRows();
    void SaveSettings();
    // The control registered for a key (check box, combo box, line edit,
    // radio container, number entry or group box).
    QWidget* FindWidget(const QByteArray& key) const;
    const QList<SettingDef>& Definitions() const { return m_definitions; }

signals:
    void SettingChanged(QString key);

private slots:
    void onProtocolCheckClicked(bool checked);
    void onProtocolComboChanged(int index);
    void onProtocolStringChanged(const QString& text);
    void onProtocolRadioClicked();
    void onProtocolSpinTextChanged(const QString& text);

private:
    QWidget* CreateCheckRow(const SettingDef& d, QWidget* container);
    QWidget* CreateComboRow(const SettingDef& d, QWidget* container, bool& labelShown);
    QWidget* CreateTextRow(const SettingDef& d, QWidget* container);
    QWidget* CreateRadioRow(const SettingDef& d, QWidget* container);
    QWidget* CreateNumberRow(const SettingDef& d, QWidget* container);
    QWidget* CreateGroupRow(const SettingDef& d, QWidget* container);
    // The index of the option whose value the setting holds; -1 for none.
    qint32 FindOptionIndex(const SettingDef& d) const;
    void StoreOptionValue(const SettingDef& d, const QVariant& value);
    void OnSettingChanged(const QByteArray& key, bool emitSignal);
    QByteArray KeyOf(const QObject* control) const;

    DeviceRecord* m_device;
    Protocol* m_driver;
    const StyleSource* m_style = nullptr;
    QHash<const QObject*, QByteArray> m_keyOfWidget;
    QHash<QByteArray, QPointer<QWidget>> m_widgetOfKey;
    QList<SettingDef> m_definitions;
    QHash<QByteArray, SettingDef> m_definitionOfKey;
};
} // namespace ProtocolSettings
