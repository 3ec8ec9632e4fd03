#pragma once

#include "CoreGui/laser/MachineSetting.h"
#include "CoreGui/laser/Protocol.h"

#include <QDialog>

#include <memory>

namespace Ui
{
class MachineSettings;
}

// The controller settings editor: the controller's own parameter table,
// its current values (with the user's edits) and the snapshot last read from
// or written to the controller. This holds the form, its first show and the
// file and backup writers; reading, writing and calibrating the controller
// come with the device dialogs. GUI thread.
class MachineSettings : public QDialog
{
    Q_OBJECT

public:
    explicit MachineSettings(QWidget* parent = nullptr, Protocol* driver = nullptr);
    ~MachineSettings() override;

    // The driver the dialog was opened for; may be null.
    Protocol* Driver() const { return m_driver; }
    void SetDriver(Protocol* driver) { m_driver = driver; }

    // Shows the table with its values in the tree.
    void SetSettings(const MachineSettingList& rows, const MachineSettingValues& values);
    const MachineSettingList& Rows() const { return m_rows; }
    // What the tree shows, edits included.
    const MachineSettingValues& Values() const;
    MachineSettingValues snapshot;

    // A "kwset" file of the current values, or of the snapshot.
    bool SaveToFile(const QString& path, bool rememberFolder, bool useSnapshot);
    // A time-stamped backup of the snapshot for the current device; nothing
    // without a device GUID.
    bool SaveBackup();

    bool IsFirstShow() const { return m_firstShow; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString DriverName() const;

    std::unique_ptr<Ui::MachineSettings> ui;
    Protocol* m_driver = nullptr;
    MachineSettingList m_rows;
    bool m_firstShow = true;
};
