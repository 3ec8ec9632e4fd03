/*
 * Holds the record, the driver and the display-unit handling that the concrete device settings
 * dialogs build on. A derived dialog hands over its unit buttons once, then fills its form in
 * Load, which showEvent calls. A unit button only changes what is displayed; SaveUnits makes the
 * choice lasting, and RestoreUnits undoes it from m_unitsAtOpen, which the derived Load has to set
 * first.
 */
#include "dialogs/devicesettings/DeviceSettingsDialogBase.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/MachineLimits.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/kit/ChecklistEditDialog.h"
#include "dialogs/kit/DialogRunner.h"

#include <QAbstractButton>
#include <QKeyEvent>

DeviceSettingsDialogBase::DeviceSettingsDialogBase(DeviceRecord* deviceRecord, Protocol* protocol,
                                                   const char* helpTopic, QWidget* parent)
    : QDialog(parent), device(deviceRecord), driver(protocol), m_helpTopic(helpTopic)
{
}

Units& DeviceSettingsDialogBase::DisplayUnits()
{
    return GetAppGlobals().units;
}

// The result starts as the default, so the default stands when the lookup writes nothing. GetFloat
// and GetInt work the same way.
bool DeviceSettingsDialogBase::GetBool(const DeviceRecord* d, const char* key, bool def)
{
    bool v = def;
    d->GetSettingBool(QLatin1StringView(key), v);
    return v;
}

float DeviceSettingsDialogBase::GetFloat(const DeviceRecord* d, const char* key, float def)
{
    float v = def;
    d->GetSettingFloat(QLatin1StringView(key), v);
    return v;
}

int DeviceSettingsDialogBase::GetInt(const DeviceRecord* d, const char* key, int def)
{
    int v = def;
    d->GetSettingInt(QLatin1StringView(key), v);
    return v;
}

void DeviceSettingsDialogBase::SetUnitButtons(const QList<QAbstractButton*>& buttons)
{
    m_unitButtons = buttons;
    int units = DisplayUnits().system;
    // The stored preference wins over the units now on display.
    if (AppPrefs* prefs = GetAppPrefs())
        units = prefs->GetUnits();
    // Unknown units show as millimetres per second.
    if (units < 1 || units >= m_unitButtons.size())
        units = 0;
    m_unitButtons[units]->setChecked(true);
}

void DeviceSettingsDialogBase::SaveUnits()
{
    // Starting at 0 and searching from button 1 means that no checked button also saves unit 0.
    int units = 0;
    for (int i = 1; i < m_unitButtons.size(); ++i)
    {
        if (m_unitButtons[i]->isChecked())
        {
            units = i;
            break;
        }
    }
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->SetUnits(units);
    device->SetSettingInt(QLatin1StringView("Units"), units);
}

void DeviceSettingsDialogBase::RestoreUnits(int result)
{
    if (result != QDialog::Accepted)
        DisplayUnits().SetUnits(m_unitsAtOpen);
}

// Without a driver this is a failed read; callers must not use `limits` after false.
bool DeviceSettingsDialogBase::ReadControllerLimits(MachineLimits& limits) const
{
    // A record with a value that is not a number counts as a failed read.
    return driver && driver->GetMachineLimits(limits) && limits.AllFinite();
}

void DeviceSettingsDialogBase::EditChecklist()
{
    if (!device)
        return;
    ChecklistEditDialog dialog(this);
    dialog.SetDevice(device);
    // An accepted edit goes straight into the record and does not wait for this dialog's own OK.
    if (RunDialog(dialog) == QDialog::Accepted && dialog.IsChanged())
        device->checklist = dialog.CurrentText();
}

void DeviceSettingsDialogBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Load();
}

void DeviceSettingsDialogBase::keyPressEvent(QKeyEvent* event)
{
    // F1 is consumed here; other keys keep QDialog's handling, such as Escape to close.
    if (event->key() == Qt::Key_F1)
    {
        GetCoreDocs().GetUrl(QString::fromLatin1(m_helpTopic));
        return;
    }
    QDialog::keyPressEvent(event);
}

// The argument of these six handlers is the button's position in the list given to SetUnitButtons.
void DeviceSettingsDialogBase::on_rbMmSec_clicked()
{
    UpdateUnits(0);
}
void DeviceSettingsDialogBase::on_rbMmMin_clicked()
{
    UpdateUnits(1);
}
void DeviceSettingsDialogBase::on_rbInSec_clicked()
{
    UpdateUnits(2);
}
void DeviceSettingsDialogBase::on_rbInMin_clicked()
{
    UpdateUnits(3);
}
void DeviceSettingsDialogBase::on_rbMixedUnitsSec_clicked()
{
    UpdateUnits(4);
}
void DeviceSettingsDialogBase::on_rbMixedUnitsMin_clicked()
{
    UpdateUnits(5);
}
