/*
 * Connects the settings form to the file and backup writers and restores the window's place when
 * it is first shown. SetSettings keeps the rows for the writers and passes them to the tree
 * widget, which holds the edited values. Files can take either those values or the snapshot, while
 * backups take the snapshot alone.
 */
#include "dialogs/MachineSettings.h"

#include "ui_MachineSettings.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/ThemeStyleCache.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/MachineSettingsFile.h"
#include "CoreGui/settings/PrefsBackups.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <optional>

namespace
{
// A stored pixel measure, or nothing when it is no whole number a window
// can have (a hand-edited preferences file may hold anything).
std::optional<int> StoredPixels(float value)
{
    // Rejects NaN and infinity as well as sizes beyond a million, since converting a float that
    // int can't hold is undefined. The fraction is cut off: 812.7 gives 812.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e6f)
        return std::nullopt;
    return int(value);
}
} // namespace

MachineSettings::MachineSettings(QWidget* parent, Protocol* driver)
    : QDialog(parent), ui(std::make_unique<Ui::MachineSettings>()), m_driver(driver)
{
    ui->setupUi(this);
}

MachineSettings::~MachineSettings() = default;

void MachineSettings::SetSettings(const MachineSettingList& rows, const MachineSettingValues& values)
{
    m_rows = rows;
    ui->widget->SetSettings(rows, values);
}

const MachineSettingValues& MachineSettings::Values() const
{
    return ui->widget->Values();
}

QString MachineSettings::DriverName() const
{
    return m_driver ? m_driver->GetName() : QString();
}

bool MachineSettings::SaveToFile(const QString& path, bool rememberFolder, bool useSnapshot)
{
    return SaveMachineSettingsFile(path, m_rows, useSnapshot ? snapshot : Values(), DriverName(), rememberFolder);
}

bool MachineSettings::SaveBackup()
{
    const DeviceRecord* device = GetCurrentDevice();
    if (!device || device->guid.isEmpty())
        return false;
    // Edits still in the tree are left out, because the snapshot is written and not Values().
    return SaveMachineSettingsBackup(device->guid, m_rows, snapshot, DriverName());
}

void MachineSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows leave the window where the user has put it.
    if (!m_firstShow)
        return;
    m_firstShow = false;

    const AppPrefs* prefs = GetAppPrefs();
    const bool shift = (QueryKeyboardModifiers() & Qt::ShiftModifier) != 0;
    // Holding Shift while opening skips the stored place, and a width of zero or less counts as
    // nothing stored.
    if (prefs && !shift && prefs->MachineSettingsSizeX > 0)
    {
        if (DebugLogEnabled)
            qDebug() << "restoring machine settings window";
        const auto x = StoredPixels(prefs->MachineSettingsPosX);
        const auto y = StoredPixels(prefs->MachineSettingsPosY);
        const auto w = StoredPixels(prefs->MachineSettingsSizeX);
        const auto h = StoredPixels(prefs->MachineSettingsSizeY);
        const double ratio = devicePixelRatioF();
        // One unusable number drops the whole stored geometry, so position and size are never
        // restored separately.
        if (x && y && w && h)
        {
            const QPoint place = ScalePointFromDevicePixels(QPoint(*x, *y), ratio);
            // A place on no screen (a screen since removed) keeps the default.
            if (QGuiApplication::screenAt(place))
            {
                move(place);
                resize(DeviceIndependentSize(QSize(*w, *h), ratio));
            }
        }
    }
    // Decided on the first show only, so the driver has to be set before then; without one the
    // button is hidden.
    ui->pbCalibrate->setVisible(m_driver && m_driver->SupportsAxisCalibration());
}
