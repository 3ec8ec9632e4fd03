#pragma once

#include "dialogs/devicesettings/DeviceLengthBoxes.h"

#include <QDialog>
#include <QList>

class Protocol;
class QAbstractButton;
struct DeviceRecord;
struct MachineLimits;
struct Units;

// What the gantry and galvo device settings dialogs share: the record and
// driver being edited, the six unit buttons (both forms name them alike),
// the length boxes, loading when shown and the help key.
class DeviceSettingsDialogBase : public QDialog
{
    Q_OBJECT

public:
    void SetDevice(DeviceRecord* record) { device = record; }
    void SetDriver(Protocol* protocol) { driver = protocol; }

    // The record and driver being edited; not owned.
    DeviceRecord* device = nullptr;
    Protocol* driver = nullptr;

    // Shows the lengths and speeds in display unit `newUnit` (0 to 5).
    virtual void UpdateUnits(int newUnit) = 0;

public slots:
    void on_rbMmSec_clicked();
    void on_rbMmMin_clicked();
    void on_rbInSec_clicked();
    void on_rbInMin_clicked();
    void on_rbMixedUnitsSec_clicked();
    void on_rbMixedUnitsMin_clicked();

protected:
    // `helpTopic`: the page the F1 key opens.
    DeviceSettingsDialogBase(DeviceRecord* device, Protocol* driver, const char* helpTopic, QWidget* parent);

    static Units& DisplayUnits();
    static bool GetBool(const DeviceRecord* d, const char* key, bool def);
    static float GetFloat(const DeviceRecord* d, const char* key, float def);
    static int GetInt(const DeviceRecord* d, const char* key, int def);

    // The form's unit buttons in unit order; the one of the preferences'
    // units (else the display's) is checked.
    void SetUnitButtons(const QList<QAbstractButton*>& buttons);
    // The checked unit into the preferences and the record's "Units".
    void SaveUnits();
    // A dialog closed without OK puts back the display units it opened
    // with.
    void RestoreUnits(int result);
    // The driver's machine limits when it reads them whole.
    bool ReadControllerLimits(MachineLimits& limits) const;
    // The device's checklist in its editor.
    void EditChecklist();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The record into the form; runs whenever the dialog is shown.
    virtual void Load() = 0;

    int m_unitsAtOpen = 0;
    DeviceLengthBoxes m_lengths;

private:
    const char* m_helpTopic;
    QList<QAbstractButton*> m_unitButtons;
};
