#pragma once

#include "CoreGui/laser/MachineSetting.h"
#include "CoreGui/laser/Protocol.h"

#include <QDialog>
#include <QMap>

#include <functional>
#include <memory>

namespace Ui
{
class MachineSettings;
}
class QTreeWidgetItem;
class SettingsTreeBrowser;

// Picks one of a device's controller-settings backups: (device GUID,
// parent) → the chosen file, empty when cancelled. The application shell
// registers its backup browser; without one Load from Backup does nothing.
using MachineBackupChooser = std::function<QString(const QString& guid, QWidget* parent)>;
void SetMachineBackupChooser(MachineBackupChooser chooser);

// The controller settings editor: reads the controller's own parameter
// table and values into a property tree, edits them, writes the changes
// (after a backup of the values as read), saves and loads "kwset" files,
// restores backups and starts the axis calibration. The first read runs
// when the dialog's event loop starts, so the caller may set the driver
// after construction. GUI thread; driver calls block.
class MachineSettings : public QDialog
{
    Q_OBJECT

public:
    explicit MachineSettings(QWidget* parent = nullptr, Protocol* driver = nullptr);
    ~MachineSettings() override;

    Protocol* Driver() const { return driver; }
    void SetDriver(Protocol* newDriver) { driver = newDriver; }

    const MachineSettingList& Rows() const { return m_rows; }
    // What the tree shows, edits included.
    const MachineSettingValues& Values() const { return m_values; }
    // The values as last read from or written to the controller.
    MachineSettingValues snapshot;
    const QMap<qint32, bool>& Changed() const { return m_changed; }
    bool AnyChanged() const;
    // The tree item of a shown setting (and of the -2 group); null for none.
    QTreeWidgetItem* PropertyOf(qint32 id) const { return m_propertyOfId.value(id); }
    SettingsTreeBrowser* Tree() const;

    // A "kwset" file of the current values, or of the snapshot. A file
    // that cannot be written gives a warning.
    bool SaveToFile(const QString& path, bool rememberFolder, bool useSnapshot);
    // Applies a "kwset" file of the same controller family over a fresh
    // read; nothing is written to the controller.
    void LoadFromFile(const QString& path);
    // A time-stamped backup of the snapshot for the current device; nothing
    // without a device GUID.
    bool SaveBackup();

    bool IsFirstShow() const { return m_firstShow; }
    // Process-wide: cleared once the user accepts the vendor-settings warning.
    static bool VendorWarningPending();
    static void ResetVendorWarning();

    // Public: the caller sets it before the event loop starts.
    Protocol* driver = nullptr;

public slots:
    void on_pbRead_clicked();
    void on_pbWrite_clicked();
    void on_pbCalibrate_clicked();
    void valueChanged(QTreeWidgetItem* property, const QVariant& value);
    void expanded(QTreeWidgetItem* item);
    void on_pbSave_clicked();
    void on_pbLoad_clicked();
    void on_pbLoadBackup_clicked();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString DriverName() const;
    void SetStatus(const QString& text);
    void ClearState();

    std::unique_ptr<Ui::MachineSettings> ui;
    MachineSettingList m_rows;
    MachineSettingValues m_values;
    QMap<qint32, bool> m_changed;
    QMap<qint32, QTreeWidgetItem*> m_propertyOfId;
    QMap<QTreeWidgetItem*, qint32> m_idOfProperty;
    QMap<qint32, qsizetype> m_rowOfId;
    bool m_firstShow = true;
};
