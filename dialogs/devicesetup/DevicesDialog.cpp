/*
 * Edits a working copy of the preferences' device list: LoadDevices copies the records, the rows
 * of the list widget point at those copies, and Commit moves them into the preferences when the
 * dialog is accepted. New devices, whether typed in, discovered, bridged or duplicated, end in
 * AddDevice, which takes ownership of the record and gives it a row. The order of the records is
 * the order that gets saved, so sorting and dragging work on that list as well as on the rows.
 * Importing a profile commits first and then loads again, because the import works on the
 * preferences and not on the copies.
 */
#include "dialogs/devicesetup/DevicesDialog.h"

#include "CoreGui/foundation/DeviceHooks.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/planning/MotionSimulator.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceListJson.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "dialogs/bundle/BundleExportDialog.h"
#include "dialogs/bundle/BundleImportDialog.h"
#include "dialogs/devicesetup/NewDeviceWizard.h"
#include "dialogs/devicesetup/discovery/DeviceDiscoveryWizard.h"
#include "widgets/FileDialog.h"

#include <QAction>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QInputDialog>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// When set, a runner takes the place of the modal window it is named for, and the code around it
// stays the same. Left empty, the real window opens, except for bridgeRunner: without it the
// Bridge button does nothing.
std::function<int(NewDeviceWizard&)> DevicesDialog::wizardRunner;
std::function<bool(QWidget*, const QString&, const QString&, QString&)> DevicesDialog::textPrompt;
std::function<void(const QList<QAction*>&, const QPoint&)> DevicesDialog::menuRunner;
std::function<bool(QWidget*, FoundDevice&)> DevicesDialog::bridgeRunner;
std::function<bool(QWidget*, DiscoveredDevice&)> DevicesDialog::discoveryRunner;

namespace
{
// The context is spelled out because the form, which is no QObject, and the dialog look their
// texts up in the same one.
QString T(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("DevicesDialog", text, comment);
}

// Decides whether the summary line shows the record's info text behind the connection's label.
bool IsNetworkKindId(qint32 id)
{
    return id == 2 || id == 3 || id == 4 || id == 7;
}

// The widths of the common CNC routers that run GRBL with homing on.
bool IsRouterWidth(float width)
{
    // Whole numbers of this size are exact in a float, so == works on them. A width of 425.4
    // matches nothing, while 800 and 850 both count as inside the range.
    return width == 290.0f || width == 425.0f || width == 540.0f || width == 790.0f ||
           (width >= 800.0f && width <= 850.0f);
}

// A first device that reports per-minute speeds switches the display to
// the per-minute system of the same lengths.
void UsePerMinuteUnits(bool listWasEmpty, bool perMinute)
{
    // The caller has to work out listWasEmpty before it adds the device, or the first device would
    // never count as the first.
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs || !listWasEmpty || !perMinute)
        return;
    const qint32 units = prefs->GetUnits();
    // Each of these three values has its per-minute partner one above it, so 2 becomes 3. Any
    // other value stays as it is, which also keeps a second call from stepping further.
    if (units != 0 && units != 2 && units != 4)
        return;
    prefs->SetUnits(units + 1);
    // With no device yet the saved default is what the new device adopts.
    prefs->SetDefaultUnits(units + 1);
}

// Both limits are allowed sizes: 128 and 1024 pixels pass, 127 and 1025 do not.
constexpr int kMinIcon = 128;
constexpr int kMaxIcon = 1024;
} // namespace

void UserItem::UpdateText()
{
    // Both parts go in with one arg call, so a device name that itself contains %2 is shown as it
    // is and not filled in.
    setText(QObject::tr("%1\n%2").arg(nameLine, detailLine));
}

// --- form ---

void DevicesDialogForm::setupUi(QDialog* dialog)
{
    // The name matters beyond styling: the by-name wiring at the end uses it to tie the dialog's
    // accepted signal to on_DevicesDialog_accepted, which commits.
    dialog->setObjectName(QStringLiteral("DevicesDialog"));
    dialog->resize(562, 562);
    verticalLayout_3 = new QVBoxLayout(dialog);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(3, 3, 3, 3);
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    groupBox_2 = new QGroupBox(dialog);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    verticalLayout = new QVBoxLayout(groupBox_2);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(3, 3, 3, 3);
    lvDevices = new QListWidget(groupBox_2);
    lvDevices->setObjectName(QStringLiteral("lvDevices"));
    QFont listFont = lvDevices->font();
    listFont.setPointSize(11);
    lvDevices->setFont(listFont);
    // With this policy the list emits customContextMenuRequested and leaves building the menu to
    // the dialog.
    lvDevices->setContextMenuPolicy(Qt::CustomContextMenu);
    // Dragging moves rows inside the list only; the model's rowsMoved signal then brings the
    // records into the same order.
    lvDevices->setDragDropMode(QAbstractItemView::InternalMove);
    verticalLayout->addWidget(lvDevices);
    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    // Keeps the side margins the layout came with and replaces just the top and bottom ones.
    const QMargins style = horizontalLayout_3->contentsMargins();
    horizontalLayout_3->setContentsMargins(style.left(), 6, style.right(), 6);
    lblSummary = new QLabel(groupBox_2);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    horizontalLayout_3->addWidget(lblSummary);
    verticalLayout->addLayout(horizontalLayout_3);
    lblSummary2 = new QLabel(groupBox_2);
    lblSummary2->setObjectName(QStringLiteral("lblSummary2"));
    verticalLayout->addWidget(lblSummary2);
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // Each button spans two of the grid's eight columns, so four fill a row. The object name given
    // here is what finds the button its clicked slot, so renaming one means renaming the other.
    const auto button = [&](const char* name, int row, int column, bool wide)
    {
        auto* b = new QPushButton(groupBox_2);
        b->setObjectName(QLatin1String(name));
        // Return after one of them goes to OK, never to the button again.
        b->setAutoDefault(false);
        if (wide)
            b->setMinimumSize(100, 30);
        else
            b->setMinimumHeight(30);
        gridLayout->addWidget(b, row, column, 1, 2);
        return b;
    };
    pbAuto = button("pbAuto", 0, 0, true);
    pbAddNew = button("pbAddNew", 0, 2, true);
    pbBridge = button("pbBridge", 0, 4, true);
    pbImport = button("pbImport", 0, 6, true);
    line = new QFrame(groupBox_2);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    gridLayout->addWidget(line, 1, 0, 1, 8);
    pbMakeDefault = button("pbMakeDefault", 2, 0, false);
    pbEdit = button("pbEdit", 2, 2, false);
    pbRemove = button("pbRemove", 2, 4, false);
    pbExport = button("pbExport", 2, 6, false);
    verticalLayout->addLayout(gridLayout);
    horizontalLayout_2->addWidget(groupBox_2, 3);
    verticalLayout_3->addLayout(horizontalLayout_2);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    pbImportPrefs = new QPushButton(dialog);
    pbImportPrefs->setObjectName(QStringLiteral("pbImportPrefs"));
    pbImportPrefs->setAutoDefault(false);
    horizontalLayout->addWidget(pbImportPrefs);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    horizontalLayout->addWidget(buttonBox);
    verticalLayout_3->addLayout(horizontalLayout);

    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Each call puts its second widget right behind its first, so the chain has to be built from
    // front to back.
    QWidget::setTabOrder(lvDevices, pbAuto);
    QWidget::setTabOrder(pbAuto, pbAddNew);
    QWidget::setTabOrder(pbAddNew, pbBridge);
    QWidget::setTabOrder(pbBridge, pbImport);
    QWidget::setTabOrder(pbImport, pbMakeDefault);
    QWidget::setTabOrder(pbMakeDefault, pbEdit);
    QWidget::setTabOrder(pbEdit, pbRemove);
    QWidget::setTabOrder(pbRemove, pbExport);
    QWidget::setTabOrder(pbExport, pbImportPrefs);
    // Connects slots to signals by object name, so it must run after every widget has its name and
    // its place under the dialog. A widget named later would stay unconnected without a build
    // error.
    QMetaObject::connectSlotsByName(dialog);
}

void DevicesDialogForm::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(T("Devices"));
    groupBox_2->setTitle(T("Your Device List"));
    // Both summary texts are placeholders; LoadDevices, called from the dialog's constructor,
    // clears them.
    lblSummary->setText(T("Summary"));
    lblSummary2->setText(T("Summary2"));
    pbAuto->setText(T("Find My Laser"));
    pbAddNew->setText(T("Create Manually"));
    pbBridge->setText(T("Kerfwerks Bridge"));
    pbImport->setText(T("Import"));
    pbImport->setToolTip(T("Import machine profile from exported file"));
    pbMakeDefault->setText(T("Make Default"));
    pbMakeDefault->setToolTip(T("Make the current device the default on startup"));
    pbEdit->setText(T("Edit"));
    pbRemove->setText(T("Remove"));
    pbRemove->setToolTip(T("Remove the current device from your device list"));
    pbExport->setText(T("Export"));
    pbExport->setToolTip(T("Export machine profile for import on another system"));
    pbImportPrefs->setText(T("Import Preferences / Bundle"));
}

// --- dialog ---

DevicesDialog::DevicesDialog(QWidget* parent) : QDialog(parent), ui(new DevicesDialogForm)
{
    ui->setupUi(this);
    // The actions live as long as the dialog and sit in no menu until a context menu is asked for.
    // They have no object names, so each is connected here by hand.
    const auto action =
        [&](QAction*& act, const char* text, const char* comment, void (DevicesDialog::*slot)())
    {
        act = new QAction(T(text, comment), this);
        connect(act, &QAction::triggered, this, slot);
    };
    action(actDuplicate, "Duplicate", "Make a copy of the item", &DevicesDialog::on_duplicate);
    action(actSetIcon, "Set Icon", nullptr, &DevicesDialog::on_setIcon);
    action(actRename, "Rename", "Rename Device", &DevicesDialog::on_rename);
    action(actRemoveIcon, "Remove Icon", nullptr, &DevicesDialog::on_removeIcon);
    action(actOrderByName, "Order by Name", "Sort the entries by name", &DevicesDialog::on_orderByName);
    action(actOrderByType, "Order by Type", "Sort the entries by type", &DevicesDialog::on_orderByType);
    ui->pbAuto->setText(T("Find My Laser"));
    LoadDevices();
    // This signal comes from the list's model and not from the named widget, so the by-name wiring
    // does not reach it.
    connect(ui->lvDevices->model(), &QAbstractItemModel::rowsMoved, this,
            &DevicesDialog::on_lvDevices_rowsMoved);
}

DevicesDialog::~DevicesDialog()
{
    // After a Commit the list is empty and no record is freed here; after Cancel this frees the
    // working copies.
    ClearDevices();
    delete ui;
}

void DevicesDialog::ClearDevices()
{
    // The default is a pointer into the same list, so it must not outlive the records.
    defaultDevice = nullptr;
    qDeleteAll(devices);
    devices.clear();
}

void DevicesDialog::LoadDevices()
{
    // Two text lines high, to match the two lines of text in a row.
    const int side = 2 * ui->lvDevices->fontMetrics().lineSpacing();
    ui->lvDevices->setIconSize(QSize(side, side));
    {
        // The rows point at the records about to go.
        const QSignalBlocker block(ui->lvDevices);
        ui->lvDevices->clear();
    }
    ClearDevices();
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs)
    {
        for (const DeviceRecord* device : prefs->DeviceList)
        {
            // Copies, so that edits stay inside the dialog until Commit and Cancel can simply drop
            // them.
            if (device)
                devices.append(new DeviceRecord(*device));
        }
        // The stored default is an index. One outside the list, such as the -1 that Commit writes
        // for none, leaves no device starred.
        if (prefs->DefaultDevice >= 0 && prefs->DefaultDevice < devices.size())
            defaultDevice = devices.at(prefs->DefaultDevice);
    }
    // Lets Commit tell a default that was removed in this dialog from one that was not there to
    // begin with; only in the first case does it write -1.
    starredAtLoad = defaultDevice != nullptr;
    ui->lblSummary->clear();
    ui->lblSummary2->clear();
    RebuildList();
    // The rows were cleared with signals blocked, so the selection slot did not run and the
    // buttons have to be switched off by hand.
    for (QPushButton* b : {ui->pbEdit, ui->pbMakeDefault, ui->pbRemove, ui->pbExport})
        b->setEnabled(false);
    // Counts the devices in the preferences and not those in the dialog, so a device added but not
    // yet committed does not hide the button.
    ui->pbImportPrefs->setVisible(CountUsableDevices(prefs) == 0);
}

void DevicesDialog::RebuildList()
{
    // Deletes the row items, so a UserItem pointer taken before this call is dangling after it,
    // and the selection is lost. The records themselves are untouched.
    ui->lvDevices->clear();
    for (DeviceRecord* device : std::as_const(devices))
        UpdateListItem(device, device == defaultDevice, nullptr);
}

void DevicesDialog::UpdateListItem(DeviceRecord* record, bool isDefault, UserItem* row)
{
    if (!record)
        return;
    const ConnectionKind* kind = ConnectionRegistry::FindKind(record->connectionKind);
    const ProtocolDescriptor* type = ProtocolDescriptor::FindByName(record->typeName);
    // A record whose type or connection is unknown gets no row, but it stays in devices and Commit
    // still writes it back. The list widget can therefore hold fewer entries than devices.
    if (!kind || !type)
        return;
    if (!row)
    {
        row = new UserItem(record);
        const QSignalBlocker block(ui->lvDevices->model());
        ui->lvDevices->addItem(row);
    }
    row->setIcon(::DeviceIcon(*record));
    // The star exists in the row's text only; displayName never contains it, so it cannot end up
    // in the saved name.
    row->nameLine = isDefault ? QStringLiteral("*") + record->displayName : record->displayName;
    row->detailLine = QStringLiteral("%1 | %2").arg(type->name, DeviceCategory(*type));
    row->UpdateText();
}

UserItem* DevicesDialog::FirstSelected() const
{
    // The cast rests on UpdateListItem being the one place that creates rows, and it creates
    // UserItems.
    const QList<QListWidgetItem*> selected = ui->lvDevices->selectedItems();
    return selected.isEmpty() ? nullptr : static_cast<UserItem*>(selected.first());
}

UserItem* DevicesDialog::SingleSelected() const
{
    // Null for several selected rows as well as for none. The context menu and its per-device
    // actions use this one, since they act on exactly one device.
    const QList<QListWidgetItem*> selected = ui->lvDevices->selectedItems();
    return selected.size() == 1 ? static_cast<UserItem*>(selected.first()) : nullptr;
}

void DevicesDialog::on_lvDevices_itemSelectionChanged()
{
    // Also called directly after a device is added or edited, when the selection may be the same
    // but the texts and button states need a refresh.
    UserItem* row = FirstSelected();
    for (QPushButton* b : {ui->pbEdit, ui->pbMakeDefault, ui->pbRemove, ui->pbExport})
        b->setEnabled(row != nullptr);
    if (!row)
        return;
    const DeviceRecord* device = row->device;
    QString first = device->typeName;
    if (const ConnectionKind* kind = ConnectionRegistry::FindKind(device->connectionKind))
        first += QStringLiteral(" - ") + kind->label;
    if (IsNetworkKindId(device->connectionKind))
        first += QStringLiteral(" : ") + device->info;
    ui->lblSummary->setText(first);

    // The casts cut the sizes to whole millimetres, so a width of 399.9 reads as 399mm.
    QString second = QString::asprintf("%dmm x %dmm, origin at ", int(device->width), int(device->height));
    // The two flags together name the corner: neither set gives "front left", both set give "rear
    // right".
    second += device->mirrorY ? QStringLiteral("rear ") : QStringLiteral("front ");
    second += device->mirrorX ? QStringLiteral("right") : QStringLiteral("left");
    const ProtocolDescriptor* type = ProtocolDescriptor::FindByName(device->typeName);
    // The homing text is left out only for a known type that offers no choice about it; a type
    // that is not found still gets the text.
    if (!type || type->autoHomeSelectable)
        second += device->homeOnStartup ? QStringLiteral(", home on startup")
                                        : QStringLiteral(", auto-home disabled");
    ui->lblSummary2->setText(second);
}

// Takes ownership of the record, so it must come from new and the caller must not delete it. The
// type's creation defaults are applied before the row is made, so the row shows the finished
// record. The new device is not made the default.
void DevicesDialog::AddDevice(DeviceRecord* record)
{
    if (!record)
        return;
    if (const ProtocolDescriptor* type = ProtocolDescriptor::FindByName(record->typeName))
        type->ApplyCreationDefaults(*record);
    devices.append(record);
    UpdateListItem(record, false, nullptr);
    on_lvDevices_itemSelectionChanged();
}

int DevicesDialog::RunWizard(NewDeviceWizard& wizard)
{
    return wizardRunner ? wizardRunner(wizard) : wizard.exec();
}

void DevicesDialog::on_pbAddNew_clicked()
{
    NewDeviceWizard wizard(this);
    if (RunWizard(wizard) != QDialog::Accepted)
        return;
    // Created only once the wizard is accepted, so a cancelled wizard leaves nothing to free.
    auto* record = new DeviceRecord;
    wizard.BuildDevice(record);
    AddDevice(record);
}

void DevicesDialog::EditSelectedDevice()
{
    UserItem* row = FirstSelected();
    if (!row)
        return;
    DeviceRecord* device = row->device;
    NewDeviceWizard wizard(this);
    wizard.SetFromDevice(*device);
    wizard.applyTypeDefaults = false;
    // Writes into the existing record instead of replacing it, so the pointers held by the row, by
    // devices and by defaultDevice all stay valid.
    if (RunWizard(wizard) == QDialog::Accepted)
        wizard.BuildDevice(device);
    // Passing the row updates it in place and keeps the selection. This runs after a cancelled
    // wizard too and then just redraws the record.
    UpdateListItem(device, device == defaultDevice, row);
    on_lvDevices_itemSelectionChanged();
}

void DevicesDialog::on_pbEdit_clicked()
{
    EditSelectedDevice();
}

void DevicesDialog::on_lvDevices_doubleClicked(const QModelIndex&)
{
    EditSelectedDevice();
}

void DevicesDialog::on_pbMakeDefault_clicked()
{
    UserItem* row = FirstSelected();
    if (!row)
        return;
    defaultDevice = row->device;
    // Two rows change, the old default losing its star and the new one gaining it, so the whole
    // list is rebuilt.
    RebuildList();
}

void DevicesDialog::on_pbRemove_clicked()
{
    UserItem* row = FirstSelected();
    if (!row)
        return;
    DeviceRecord* device = row->device;
    // The record leaves the list and the default before anything is deleted, so neither is left
    // holding a dead pointer.
    devices.removeOne(device);
    if (defaultDevice == device)
        defaultDevice = nullptr;
    // Deleting the item takes it out of the widget, and the selection slot can run at that moment
    // and read a row's record. The row therefore goes before the record it points at.
    delete row;
    delete device;
}

// Moves the records into the preferences and leaves the dialog empty. A caller that keeps the
// dialog open has to run LoadDevices afterwards, as the import does; a second Commit without it
// would find no devices to write.
void DevicesDialog::Commit()
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    // Nothing may keep pointing at the records that are about to go.
    if (DeviceHooks* hooks = GetDeviceHooks())
        hooks->ReleaseCurrentDevice();
    SetCurrentDevice(nullptr);
    prefs->RemoveUnknownDevices();
    prefs->ClearDevices();
    bool starred = false;
    for (DeviceRecord* device : std::as_const(devices))
    {
        if (device == defaultDevice)
        {
            // The size before the append is the index this device is about to get: with two
            // devices already in the list it is 2.
            prefs->DefaultDevice = qint32(prefs->DeviceList.size());
            starred = true;
        }
        prefs->DeviceList.append(device);
    }
    // A default removed in the dialog leaves none, not whatever device took
    // its place.
    if (!starred && starredAtLoad)
        prefs->DefaultDevice = -1;
    // The preferences own the records now. Clearing without deleting keeps the destructor from
    // freeing them a second time.
    devices.clear();
    defaultDevice = nullptr;
    {
        // The rows still point at records that have been handed over, so the selection slot is
        // kept from running while they go.
        const QSignalBlocker block(ui->lvDevices);
        ui->lvDevices->clear();
    }
    // Sent once the new list and default are complete, so a receiver that reads the preferences
    // finds the final state.
    LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
    LaserEvent::Send(LaserEvent_DeviceListChanged);
    // On the disk at once: a crash before Exit keeps the devices set up.
    SavePreferencesWithBackup();
}

void DevicesDialog::on_DevicesDialog_accepted()
{
    Commit();
}

void DevicesDialog::on_pbAuto_clicked()
{
    DiscoveredDevice chosen;
    if (discoveryRunner)
    {
        if (!discoveryRunner(this, chosen))
            return;
    }
    else
    {
        DeviceDiscoveryWizard discovery(this);
        if (discovery.exec() != QDialog::Accepted)
            return;
        chosen = discovery.chosen;
    }

    NewDeviceWizard wizard(this);
    wizard.applyTypeDefaults = false;
    // A local record that only seeds the wizard or the router copy; the device that enters the
    // list is a separate one from new.
    DeviceRecord record;
    record.connectionKind = chosen.connectionKind;
    const AppPrefs* prefs = GetAppPrefs();
    // Without preferences the new id is drawn from the dialog's own list instead.
    record.guid = prefs ? prefs->NewDeviceGuid() : NewDeviceGuid(devices);
    record.homeOnStartup = chosen.homeOnStartup;
    // Applied before the fields below are assigned, so size, type and name from the discovery
    // result win over the same entries in its settings.
    if (!chosen.settings.isEmpty())
        record.PatchJson(chosen.settings);
    record.width = chosen.width;
    record.height = chosen.height;
    record.typeName = chosen.deviceType;
    record.displayName = chosen.description;
    MotionSimulator::SaveDeviceSettings(chosen.limits, &record);
    // A maximum or baud rate of 0 counts as not found: the setting is left out instead of being
    // stored as 0.
    if (chosen.sMax > 0)
        record.SetSettingFloat(QLatin1StringView("S_Scale"), float(chosen.sMax));
    if (chosen.baudRate != 0)
        record.SetSettingInt(QLatin1StringView("BaudRate"), chosen.baudRate);
    // A DSP gets its origin at the rear, and the DTR flag is looked at only for the other devices.
    if (chosen.isDSP)
        record.mirrorY = true;
    else if (chosen.enableDTR)
        record.SetSettingBool(QLatin1StringView("EnableDTR"), true);

    // Homing and a typical bed width only hint at a CNC router, so the user is asked. Any answer
    // but the first two goes on to the wizard as for every other device.
    if (chosen.deviceType == QLatin1String("GRBL") && chosen.homeOnStartup && IsRouterWidth(chosen.width))
    {
        const int answer = ShowQuestionChoice(
            T("X-Carve, Shapeoko, other?", "do you have one of these two machines, or something else?"),
            T("Is this an X-Carve or Shapeoko CNC machine, or something else?\nIf you are not sure, choose "
              "'Other'"),
            QStringLiteral("X-Carve"), QStringLiteral("Shapeoko"),
            T("Other", "this is not one of the presented choices"), 2, this);
        if (answer == 0 || answer == 1)
        {
            record.displayName = answer == 0 ? QStringLiteral("X-Carve") : QStringLiteral("Shapeoko");
            // A heap copy, since AddDevice keeps what it is given. The wizard is skipped on this
            // path, so name and macros are set right here.
            auto* router = new DeviceRecord(record);
            // In GRBL, $32 switches laser mode, and G10 L2 P1 sets the offset of the first work
            // coordinate system. For a bed of 425 x 425 the laser macro ends in X-425 Y-425, which
            // puts the work origin one bed size into negative machine coordinates. The CNC macro
            // turns laser mode off, sets the offset back to 0 and sets $10 to the status mask from
            // discovery.
            router->macros.append({QStringLiteral("Use Laser"),
                                   QStringLiteral("$10=0\n$32=1\nG10 L2 P1 X-%1 Y-%2")
                                       .arg(qint64(record.width))
                                       .arg(qint64(record.height))});
            router->macros.append(
                {QStringLiteral("Use CNC"), QStringLiteral("$10=%1\n$32=0\nG10 L2 P1 X0 Y0").arg(chosen.statusMask)});
            // Has to come before AddDevice, which would make the list non-empty and hide that this
            // is the first device.
            UsePerMinuteUnits(devices.isEmpty(), chosen.perMinuteUnits);
            AddDevice(router);
            ShowInfoMessage(T("Helper Macros Created", "helper macros have been created - window title"),
                            T("Two helper macros have been created for you in the Console window:\n'Use Laser' "
                              "will apply required settings to use your device as a laser.\n'Use CNC' will "
                              "reset the settings for CNC use."),
                            false, false, this);
            return;
        }
    }

    wizard.SetFromDevice(record);
    const bool galvo =
        chosen.deviceType == QLatin1String("JCZFiber") || chosen.deviceType == QLatin1String("BSLFiber");
    wizard.SetWizardStartPage(galvo ? NewDeviceWizard::Page_ConfigImport : NewDeviceWizard::Page_Name);
    if (RunWizard(wizard) != QDialog::Accepted)
        return;
    auto* built = new DeviceRecord;
    wizard.BuildDevice(built);
    UsePerMinuteUnits(devices.isEmpty(), chosen.perMinuteUnits);
    AddDevice(built);
}

void DevicesDialog::on_pbImport_clicked()
{
    const AppPrefs* before = GetAppPrefs();
    const QString path =
        FileDialog::GetFileNameSingleFilter(
            this, T("Load Device Profile"),
            T("Device Profile (*.%1 *.%2 *.%3)")
                .arg(QStringLiteral("kwdev"), QStringLiteral("kwzip"), QStringLiteral("kwvendor")),
            before ? before->LastImportPath : QString(), FileDialog_Open)
            .value(0);
    // A cancelled file dialog yields an empty list, which value(0) turns into an empty path.
    // Nothing has been committed up to here.
    if (path.isEmpty())
        return;
    // The import works on the preferences, and LoadDevices below replaces the dialog's records
    // with what they hold. Without this step the edits made so far would be lost; with it, a later
    // Cancel no longer undoes them.
    Commit();
    AppPrefs* prefs = GetAppPrefs();
    // The ending alone, in upper or lower case, decides between the bundle import and the plain
    // device profile.
    if (path.endsWith(QLatin1String("kwzip"), Qt::CaseInsensitive) ||
        path.endsWith(QLatin1String("kwvendor"), Qt::CaseInsensitive))
        BundleImportDialog::ExecImport(path, this, true);
    else if (prefs && !prefs->ImportDeviceProfileFile(path))
        ShowWarningMessage(T("Load Device Profile"),
                           T("No devices were imported from %1.").arg(QFileInfo(path).fileName()), false,
                           false, this);
    LoadDevices();
    RebuildList();
}

void DevicesDialog::on_pbExport_clicked()
{
    UserItem* row = FirstSelected();
    if (!row)
        return;
    BundleExportDialog dialog(this, false);
    // This is the dialog's own record, so the export includes edits that are not committed yet.
    dialog.SetExportDevice(row->device);
    dialog.exec();
}

void DevicesDialog::on_pbImportPrefs_clicked()
{
    if (DeviceHooks* hooks = GetDeviceHooks())
        hooks->ImportPrefsFromFile(true);
    // No Commit comes first here: the dialog's records are replaced by what the preferences hold
    // now, and devices added but not committed are dropped.
    LoadDevices();
}

void DevicesDialog::on_pbBridge_clicked()
{
    if (!bridgeRunner)
        return;
    FoundDevice found;
    if (!bridgeRunner(this, found))
        return;
    DeviceRecord record;
    record.typeName = found.type;
    record.displayName = found.description;
    record.info = found.address;
    record.width = found.width;
    record.height = found.height;
    record.connectionKind = found.connectionKind;
    const AppPrefs* prefs = GetAppPrefs();
    record.guid = prefs ? prefs->NewDeviceGuid() : NewDeviceGuid(devices);
    // Starting values for every device found this way: origin at the rear and homing on startup.
    record.mirrorY = true;
    record.homeOnStartup = true;
    NewDeviceWizard wizard(this);
    wizard.SetFromDevice(record);
    wizard.applyTypeDefaults = false;
    wizard.SetWizardStartPage(NewDeviceWizard::Page_Name);
    if (RunWizard(wizard) != QDialog::Accepted)
        return;
    auto* built = new DeviceRecord;
    wizard.BuildDevice(built);
    AddDevice(built);
}

void DevicesDialog::on_lvDevices_customContextMenuRequested(const QPoint& pos)
{
    UserItem* row = SingleSelected();
    if (!row)
        return;
    QList<QAction*> actions{actDuplicate, actSetIcon, actRename};
    QString icon;
    // Remove Icon is offered only when the record carries an icon of its own; an empty string
    // counts as none.
    if (row->device->GetSettingString(QLatin1StringView("DeviceIcon"), icon) && !icon.isEmpty())
        actions.append(actRemoveIcon);
    // The null entry stands for a separator, so a menuRunner has to expect null among the actions.
    // Sorting is offered from two rows on.
    if (ui->lvDevices->count() > 1)
        actions << nullptr << actOrderByName << actOrderByType;
    const QPoint global = ui->lvDevices->mapToGlobal(pos);
    if (menuRunner)
    {
        menuRunner(actions, global);
        return;
    }
    QMenu menu(this);
    for (QAction* act : std::as_const(actions))
    {
        if (act)
            menu.addAction(act);
        else
            menu.addSeparator();
    }
    // The chosen action runs through its triggered connection, so the return value is not needed.
    menu.exec(global);
}

void DevicesDialog::on_duplicate()
{
    UserItem* row = SingleSelected();
    if (!row)
        return;
    // Copies the device by writing it in the form of the saved device list and reading it back,
    // which gives an independent record with what that form carries.
    QJsonObject holder;
    holder.insert(QStringLiteral("DeviceList"), DevicesToJsonArray({row->device}));
    QList<DeviceRecord*> read = ReadDeviceList(holder.value(QStringLiteral("DeviceList")));
    // Anything but exactly one record means the round trip failed; what was read is freed and the
    // list stays as it was.
    if (read.size() != 1)
    {
        qDeleteAll(read);
        return;
    }
    DeviceRecord* copy = read.first();
    copy->displayName += T(" (Duplicate)", "adj: A is a *duplicate* of B");
    const AppPrefs* prefs = GetAppPrefs();
    // The copy read back carries the original's id, so it needs a new one to be told apart from
    // it.
    copy->guid = prefs ? prefs->NewDeviceGuid() : NewDeviceGuid(devices);
    NewDeviceWizard wizard(this);
    wizard.SetFromDevice(*copy);
    wizard.applyTypeDefaults = false;
    wizard.skipConfigImport = true;
    if (RunWizard(wizard) != QDialog::Accepted)
    {
        // The copy is not in devices yet, so nobody else would free it.
        delete copy;
        return;
    }
    wizard.BuildDevice(copy);
    AddDevice(copy);
}

void DevicesDialog::on_rename()
{
    UserItem* row = SingleSelected();
    if (!row)
        return;
    QString text = row->device->displayName;
    bool ok = false;
    // The prompt gets the present name in text and changes it in place; its result plays the part
    // of the ok flag.
    if (textPrompt)
        ok = textPrompt(this, T("Rename Device"), T("Device Name"), text);
    else
        text =
            QInputDialog::getText(this, T("Rename Device"), T("Device Name"), QLineEdit::Normal, text, &ok);
    if (!ok)
        return;
    if (text.isEmpty())
    {
        ShowWarningMessage(T("Rename Device"), T("Device name cannot be empty."), false, false, this);
        return;
    }
    row->device->displayName = text;
    // Redraws the one row, star included, and so keeps the selection that RebuildList would lose.
    UpdateListItem(row->device, row->device == defaultDevice, row);
}

void DevicesDialog::on_setIcon()
{
    UserItem* row = SingleSelected();
    if (!row)
        return;
    // The record is changed only after every check below has passed, so a failed or cancelled load
    // leaves the old icon in place.
    AppPrefs* prefs = GetAppPrefs();
    QString folder = prefs ? prefs->LastImportPath : QString();
    if (folder.isEmpty())
        folder = DocumentsFolder();
    const QString path = FileDialog::GetFileNameSingleFilter(this, T("Load Icon"), T("PNG Files (*.png)"),
                                                             folder, FileDialog_Open)
                             .value(0);
    if (path.isEmpty())
        return;
    // Read under the process's image allocation limit.
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
    {
        ShowCriticalMessage(T("Load Icon"), T("Failure loading icon file!"), false, false, this);
        return;
    }
    if (image.width() < kMinIcon || image.height() < kMinIcon)
    {
        ShowCriticalMessage(T("Load Icon"), T("Icon size must be at least %1x%1 pixels.").arg(kMinIcon),
                            false, false, this);
        return;
    }
    if (image.width() > kMaxIcon || image.height() > kMaxIcon)
    {
        ShowCriticalMessage(T("Load Icon"), T("Icon size must be smaller than %1x%1 pixels.").arg(kMaxIcon),
                            false, false, this);
        return;
    }
    if (image.width() != image.height())
    {
        // Pads the shorter side instead of stretching the image: 300 x 200 becomes 300 x 300 with
        // the image drawn at (0, 50) and clear bands above and below. The longer side has passed
        // the limit already, so the square fits it too.
        const int side = qMax(image.width(), image.height());
        QImage square(side, side, QImage::Format_ARGB32);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        painter.drawImage((side - image.width()) / 2, (side - image.height()) / 2, image);
        painter.end();
        image = square;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The image is stored inside the record as base64 text, so the device needs no icon file later
    // on, and duplicating or exporting works from the record alone.
    row->device->SetSettingValue(QStringLiteral("DeviceIcon"), QString::fromLatin1(png.toBase64()));
    if (prefs)
        prefs->LastImportPath = QFileInfo(path).absolutePath();
    RebuildList();
}

void DevicesDialog::on_removeIcon()
{
    UserItem* row = SingleSelected();
    if (!row)
        return;
    row->device->RemoveSetting(QLatin1StringView("DeviceIcon"));
    RebuildList();
}

void DevicesDialog::on_orderByName()
{
    // The comparison goes by character code, so capitals sort before small letters: "Zeta" comes
    // before "alpha". The default is held as a pointer and keeps its star wherever it lands.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const DeviceRecord* a, const DeviceRecord* b)
                     { return a->displayName < b->displayName; });
    RebuildList();
}

void DevicesDialog::on_orderByType()
{
    // Stable, so devices of one type keep their order: sorting by name first and by type second
    // gives names in order within each type.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const DeviceRecord* a, const DeviceRecord* b) { return a->typeName < b->typeName; });
    RebuildList();
}

void DevicesDialog::on_lvDevices_rowsMoved()
{
    // Devices with rows take the rows' order; those without one (unknown
    // type or connection) keep to the end.
    QList<DeviceRecord*> ordered;
    for (int i = 0; i < ui->lvDevices->count(); ++i)
        ordered.append(static_cast<UserItem*>(ui->lvDevices->item(i))->device);
    for (DeviceRecord* device : std::as_const(devices))
    {
        if (!ordered.contains(device))
            ordered.append(device);
    }
    // The widget shows the new order already, so only the records follow and no rebuild is needed.
    // Commit saves them in this order.
    devices = ordered;
}

void DevicesDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1)
    {
        GetCoreDocs().GetUrl(QStringLiteral("AddDevice"));
        return;
    }
    // Every key but F1 goes on to QDialog, which needs them for Escape and Return.
    QDialog::keyPressEvent(event);
}
