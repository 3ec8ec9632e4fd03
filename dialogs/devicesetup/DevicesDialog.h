#pragma once

#include <QDialog>
#include <QList>
#include <QListWidgetItem>
#include <QModelIndex>
#include <QString>

#include <functional>

class NewDeviceWizard;
struct DiscoveredDevice;
class QAction;
class QDialogButtonBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;
struct DeviceRecord;

// What the network bridge search reports about the device it found.
struct FoundDevice
{
    QString type;        // device type name
    QString description; // the display name offered
    QString address;
    float width = 0.0f;  // mm
    float height = 0.0f; // mm
    qint32 connectionKind = 10;
};

// One row of the device list: a device of the dialog's working list.
class UserItem : public QListWidgetItem
{
public:
    explicit UserItem(DeviceRecord* record) : device(record) {}
    void UpdateText();

    DeviceRecord* device = nullptr; // not owned
    QString nameLine;
    QString detailLine;
};

class DevicesDialogForm;

// The modal device list. It edits copies of the preferences' devices; OK
// hands them to the preferences and announces the change (1003, 1019),
// every other way out drops them.
class DevicesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DevicesDialog(QWidget* parent = nullptr);
    ~DevicesDialog() override;

    void LoadDevices();
    void RebuildList();
    void UpdateListItem(DeviceRecord* record, bool isDefault, UserItem* row);
    void AddDevice(DeviceRecord* record);
    void EditSelectedDevice();

    const QList<DeviceRecord*>& Devices() const { return devices; }
    DeviceRecord* DefaultDevice() const { return defaultDevice; }
    DevicesDialogForm* Form() const { return ui; }
    QAction* actDuplicate = nullptr;
    QAction* actSetIcon = nullptr;
    QAction* actRename = nullptr;
    QAction* actRemoveIcon = nullptr;
    QAction* actOrderByName = nullptr;
    QAction* actOrderByType = nullptr;

    // The modal runs the dialog starts; each defaults to the real one and
    // tests put scripted ones in their place.
    // Runs a wizard (exec by default): the dialog code.
    static std::function<int(NewDeviceWizard& wizard)> wizardRunner;
    // QInputDialog::getText: false when cancelled.
    static std::function<bool(QWidget* parent, const QString& title, const QString& label, QString& text)>
        textPrompt;
    // The row context menu: the actions it would show.
    static std::function<void(const QList<QAction*>& actions, const QPoint& screenPos)> menuRunner;
    // The bridge search: true with the device it found. The window sets
    // it; unset, the button does nothing.
    static std::function<bool(QWidget* parent, FoundDevice& found)> bridgeRunner;
    // "Find My Laser": the device discovery wizard, true with the record
    // chosen. Unset runs the real wizard.
    static std::function<bool(QWidget* parent, DiscoveredDevice& chosen)> discoveryRunner;

public slots:
    void on_lvDevices_itemSelectionChanged();
    void on_pbAddNew_clicked();
    void on_pbEdit_clicked();
    void on_pbMakeDefault_clicked();
    void on_pbRemove_clicked();
    void on_DevicesDialog_accepted();
    void on_lvDevices_doubleClicked(const QModelIndex& index);
    void on_pbAuto_clicked();
    void on_pbImport_clicked();
    void on_pbExport_clicked();
    void on_pbImportPrefs_clicked();
    void on_pbBridge_clicked();
    void on_lvDevices_customContextMenuRequested(const QPoint& pos);

public:
    // Connected to the context actions and the list model by hand: as slots
    // their names would make the form's connect-by-name warn.
    void on_duplicate();
    void on_rename();
    void on_setIcon();
    void on_removeIcon();
    void on_orderByName();
    void on_orderByType();
    void on_lvDevices_rowsMoved();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ClearDevices();
    void Commit();
    UserItem* FirstSelected() const;
    UserItem* SingleSelected() const;
    int RunWizard(NewDeviceWizard& wizard);

    DevicesDialogForm* ui = nullptr;
    QList<DeviceRecord*> devices;
    DeviceRecord* defaultDevice = nullptr;
    // A device carried the default mark when the list was loaded.
    bool starredAtLoad = false;
};

class DevicesDialogForm
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout_3 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QListWidget* lvDevices = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLabel* lblSummary = nullptr;
    QLabel* lblSummary2 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QPushButton* pbAuto = nullptr;
    QPushButton* pbAddNew = nullptr;
    QPushButton* pbBridge = nullptr;
    QPushButton* pbImport = nullptr;
    QFrame* line = nullptr;
    QPushButton* pbMakeDefault = nullptr;
    QPushButton* pbEdit = nullptr;
    QPushButton* pbRemove = nullptr;
    QPushButton* pbExport = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pbImportPrefs = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
