/*
 * Reads a controller's settings into a tree, collects edits and writes the changed ones back.
 * m_rows describes the settings, m_values holds the current values including edits, snapshot holds
 * the values as last read or written, and m_changed marks the edited ids. A read rebuilds all of
 * these together with the maps between ids and tree items. Loading a file first reads the
 * controller again and then sets the differing values in the tree; nothing is sent until the
 * dialog is accepted and the user agrees to write.
 */
#include "dialogs/devicesetup/MachineSettings.h"

#include "ui_MachineSettings.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/ThemeStyleCache.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/MachineSettingsFile.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "dialogs/devicesetup/CalibrateAxis.h"
#include "dialogs/devicesetup/SettingsTreeBrowser.h"
#include "widgets/FileDialog.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTimer>

#include <climits>
#include <cmath>
#include <optional>

namespace
{
// A settings file is a few hundred rows; anything far larger is no such file.
constexpr qint64 kMaxSettingsFileBytes = 16 * 1024 * 1024;

// Shared by all instances of the dialog: once the user has agreed, later dialogs do not ask again
// until ResetVendorWarning.
bool g_vendorWarning = true;
// While this is unset, on_pbLoadBackup_clicked does nothing.
MachineBackupChooser g_backupChooser;

// A stored pixel measure, or nothing when it is no whole number a window
// can have (a hand-edited preferences file may hold anything).
std::optional<int> StoredPixels(float value)
{
    // Converting NaN or a float beyond int's range to int is undefined, so this test must come
    // before the cast. The cast drops a fraction: 812.6 gives 812.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e6f)
        return std::nullopt;
    return int(value);
}

bool IsShownKind(MachineSettingKind kind)
{
    return kind == MachineSetting_Bool || kind == MachineSetting_Integer || kind == MachineSetting_Real ||
           kind == MachineSetting_Choice || kind == MachineSetting_Text;
}

// The last option whose value matches; 0 when none does.
int OptionPosition(const MachineSetting& row, qint32 value)
{
    // Searching from the end makes the later of two equal values win: for values 1, 2, 2 the value
    // 2 gives position 2. A value that is not listed displays as the first option, while m_values
    // keeps the real one until the user picks another.
    for (qsizetype i = row.options.size() - 1; i >= 0; --i)
        if (row.options[i].value == value)
            return int(i);
    return 0;
}
} // namespace

void SetMachineBackupChooser(MachineBackupChooser chooser)
{
    g_backupChooser = std::move(chooser);
}

bool MachineSettings::VendorWarningPending()
{
    return g_vendorWarning;
}

void MachineSettings::ResetVendorWarning()
{
    g_vendorWarning = true;
}

MachineSettings::MachineSettings(QWidget* parent, Protocol* driverIn)
    : QDialog(parent), driver(driverIn), ui(std::make_unique<Ui::MachineSettings>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->widget->setRootIsDecorated(false);
    connect(ui->widget, &SettingsTreeBrowser::valueChanged, this, &MachineSettings::valueChanged);
    connect(ui->widget, &QTreeWidget::itemExpanded, this, &MachineSettings::expanded);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ui->pbLoad->setEnabled(true);
    ui->pbSave->setEnabled(false);
    // Queued so that the constructor returns before the controller is queried; the read runs once
    // the event loop does.
    QTimer::singleShot(0, this, &MachineSettings::on_pbRead_clicked);
    m_firstShow = true;
}

MachineSettings::~MachineSettings() = default;

SettingsTreeBrowser* MachineSettings::Tree() const
{
    return ui->widget;
}

bool MachineSettings::AnyChanged() const
{
    for (bool on : m_changed)
        if (on)
            return true;
    return false;
}

QString MachineSettings::DriverName() const
{
    return driver ? driver->GetName() : QString();
}

void MachineSettings::SetStatus(const QString& text)
{
    ui->lblStatus->setText(text);
}

// The maps hold plain pointers to tree items, so they must be emptied whenever the tree is. They
// go first, so that a signal sent while the tree is being cleared finds no id and is ignored.
// Edits not yet written are lost.
void MachineSettings::ClearState()
{
    m_rows.clear();
    m_values.clear();
    snapshot.clear();
    m_changed.clear();
    m_propertyOfId.clear();
    m_idOfProperty.clear();
    m_rowOfId.clear();
    ui->widget->ClearProperties();
}

// The buttons switched off here come back only after a read that returned both rows and values. A
// failed read therefore leaves an empty tree and nothing to save or load into.
void MachineSettings::on_pbRead_clicked()
{
    ui->pbSave->setEnabled(false);
    ui->pbLoad->setEnabled(false);
    ui->pbLoadBackup->setEnabled(false);
    if (!driver)
        return;
    ClearState();
    driver->GetMachineSettingsTable(m_rows);
    if (!driver->ReadMachineSettings(m_values))
    {
        SetStatus(tr("Communication with controller failed"));
        return;
    }
    if (m_rows.isEmpty() || m_values.isEmpty())
    {
        SetStatus(tr("No controller settings returned"));
        return;
    }
    // Edits go to m_values only, so this copy remains what the controller reported and is what
    // SaveBackup stores.
    snapshot = m_values;
    ui->pbSave->setEnabled(true);
    ui->pbLoad->setEnabled(true);
    ui->pbLoadBackup->setEnabled(true);

    SettingsTreeBrowser* tree = ui->widget;
    QTreeWidgetItem* group = nullptr;
    QTreeWidgetItem* vendor = nullptr;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
    {
        const MachineSetting& row = m_rows.at(i);
        if (row.IsGroup())
        {
            // The id of a group row decides its place: zero or more is a top-level group, -2 is
            // the vendor group, and other negative ids go inside the vendor group that came before
            // them.
            if (row.id >= 0)
                group = tree->AddGroup(row.label, nullptr);
            else if (row.id == -2)
            {
                group = tree->AddGroup(row.label, nullptr);
                // Registered under -2 so that expanded() can recognise this group.
                m_propertyOfId.insert(-2, group);
                m_idOfProperty.insert(group, -2);
                vendor = group;
                if (g_vendorWarning)
                {
                    // Collapsing is no user expansion: nothing to ask.
                    const QSignalBlocker quiet(tree);
                    group->setExpanded(false);
                }
            }
            else
                group = tree->AddGroup(row.label, vendor);
            continue;
        }
        // Rows with no value from the controller, or of a kind with no display, get no property.
        // Their values, if any, stay in m_values and so still reach a saved file.
        const auto found = m_values.constFind(row.id);
        if (found == m_values.constEnd() || !IsShownKind(row.kind))
            continue;
        QVariant shown;
        switch (row.kind)
        {
        case MachineSetting_Bool:
            shown = found->toBool();
            break;
        case MachineSetting_Integer:
            shown = found->toInt();
            break;
        case MachineSetting_Real:
            shown = found->toDouble();
            break;
        case MachineSetting_Choice:
            // The tree works with the option's position, not its value: with option values 10, 20,
            // 30 a stored 20 is shown as 1. valueChanged converts it back.
            shown = OptionPosition(row, found->toInt());
            break;
        default:
            shown = found->toString();
            break;
        }
        // The parent is the latest group row, so the order of the table decides the grouping. The
        // id is entered in the maps only after this call, so a change signal sent while the
        // property is being added is not taken for an edit.
        QTreeWidgetItem* property = tree->AddProperty(row, shown, group);
        m_propertyOfId.insert(row.id, property);
        m_idOfProperty.insert(property, row.id);
        m_rowOfId.insert(row.id, i);
    }
    SetStatus(tr("Controller settings read successfully"));
}

// Takes an edited property into m_values and marks its id for writing. The mark is set without
// comparing against snapshot, so setting a value back to the old one still counts as a change.
void MachineSettings::valueChanged(QTreeWidgetItem* property, const QVariant& value)
{
    const auto idIt = m_idOfProperty.constFind(property);
    if (idIt == m_idOfProperty.constEnd())
        return;
    const qint32 id = idIt.value();
    if (!m_values.contains(id))
        return;
    // Only bool, int and double are accepted, so a string from a text row is never stored or
    // written.
    const int type = value.typeId();
    if (type != QMetaType::Bool && type != QMetaType::Int && type != QMetaType::Double)
        return;
    QVariant stored = value;
    const qsizetype rowIndex = m_rowOfId.value(id, -1);
    if (rowIndex >= 0 && m_rows.at(rowIndex).kind == MachineSetting_Choice)
    {
        // Turns the position back into the option's value: position 1 among the values 10, 20, 30
        // stores 20. A position outside the list is dropped before it can index the options.
        const MachineSetting& row = m_rows.at(rowIndex);
        const int position = value.toInt();
        if (position < 0 || position >= row.options.size())
            return;
        stored = row.options.at(position).value;
    }
    m_values.insert(id, stored);
    m_changed.insert(id, true);
    SetStatus(tr("Controller settings changed"));
}

void MachineSettings::expanded(QTreeWidgetItem* item)
{
    // With no vendor group the lookup gives null, which cannot match because a null item has
    // already been turned away.
    if (!g_vendorWarning || !item || item != m_propertyOfId.value(-2))
        return;
    const bool go = ShowWarningMessage(
        tr("Safety warning"),
        tr("Editing vendor settings is potentially dangerous to you and your machine.\nSettings stored here can "
           "affect both operation and safety of the laser.\nChanges may result in damage to the machine, "
           "and/or its safety rating.By choosing to continue, you acknowledge that you understand "
           "this.\n\nDo you wish to continue?"),
        true, false, this);
    if (go)
        g_vendorWarning = false;
    else
    {
        // Declining folds the group again and leaves the warning pending, so the next expansion
        // asks once more.
        const QSignalBlocker quiet(ui->widget);
        item->setExpanded(false);
    }
}

void MachineSettings::on_pbWrite_clicked()
{
    if (!driver)
        return;
    // The backup must come before the write succeeds and snapshot is replaced, as it is snapshot,
    // with the old values, that it stores.
    SaveBackup();
    if (m_rows.isEmpty() || m_values.isEmpty())
        return;
    MachineSettingValues changes;
    for (auto it = m_changed.constBegin(); it != m_changed.constEnd(); ++it)
    {
        if (!it.value())
            continue;
        // An id above 0xFFFF carries the id of its word in the upper bits: a change to 0x00200001
        // also sends 0x20. Unmarked settings are otherwise left out.
        changes.insert(it.key(), m_values.value(it.key()));
        // A field is written together with the word that holds it.
        if (it.key() > 0xFFFF)
            changes.insert(it.key() >> 16, m_values.value(it.key() >> 16));
    }
    if (driver->WriteMachineSettings(changes))
    {
        SetStatus(tr("Controller settings written successfully, reconnecting"));
        // Only a successful write clears the marks and moves snapshot forward. After a failure
        // both stay, so another write sends the same ids again.
        m_changed.clear();
        snapshot = m_values;
        if (Connection* link = GetCurrentConnection())
        {
            link->DrainAndClose();
            link->Open();
        }
    }
    else
        SetStatus(tr("Controller settings failed to write"));
}

// Accept, reject and the close box all pass through here, so the window's place is stored on each
// way out. Edits are offered for writing only on accept; cancelling, or answering no, closes
// without sending them.
void MachineSettings::done(int result)
{
    if (result == QDialog::Accepted && AnyChanged())
    {
        if (ShowWarningMessage(tr("Settings have changed"),
                               tr("One or more of the loaded settings are different than those in your "
                                  "controller.\nWould you like to write the new settings?"),
                               true, false, this))
            on_pbWrite_clicked();
    }
    if (DebugLogEnabled)
        qDebug() << "storing machine settings window";
    if (AppPrefs* prefs = GetAppPrefs())
    {
        // Stored in device pixels: a width of 400 at ratio 1.5 is kept as 600, and showEvent
        // scales it back. pos() includes the window frame and width() does not, which matches
        // move() and resize() there.
        const double ratio = devicePixelRatioF();
        prefs->MachineSettingsPosX = float(pos().x() * ratio);
        prefs->MachineSettingsPosY = float(pos().y() * ratio);
        prefs->MachineSettingsSizeX = float(width() * ratio);
        prefs->MachineSettingsSizeY = float(height() * ratio);
    }
    QDialog::done(result);
}

void MachineSettings::on_pbCalibrate_clicked()
{
    if (!driver)
        return;
    QMap<QString, qint32> axes;
    // Fills a map from axis name to the id of the setting that calibrates it; the loop below finds
    // each id's label, which stays empty if no row has that id.
    driver->GetCalibrationAxes(axes, m_values);
    if (axes.isEmpty())
    {
        qDebug() << "Error fetching axis map";
        return;
    }
    QMap<QString, QString> descriptions;
    for (auto it = axes.constBegin(); it != axes.constEnd(); ++it)
    {
        QString name;
        for (const MachineSetting& row : m_rows)
            if (row.id == it.value())
                name = row.label;
        descriptions.insert(it.key(), name);
    }
    CalibrateAxis dialog(m_values, axes, descriptions, driver, this);
    if (dialog.exec() == QDialog::Accepted)
    {
        // Back up before reading again: snapshot still holds the values from before the
        // calibration, and the read replaces it. The read also discards edits not yet written.
        SaveBackup();
        on_pbRead_clicked();
    }
}

void MachineSettings::on_pbSave_clicked()
{
    if (!driver)
        return;
    const AppPrefs* prefs = GetAppPrefs();
    const QStringList files = FileDialog::GetFileNameSingleFilter(
        this, tr("Save Machine Settings"), tr("Machine Settings (*.kwset)"),
        prefs ? prefs->LastMachineSettingsPath : QString(), FileDialog_Save, QString(), QStringLiteral("kwset"));
    // Saves m_values, so edits not yet written to the controller are included.
    if (!files.isEmpty() && !files.first().isEmpty())
        SaveToFile(files.first(), true, false);
}

void MachineSettings::on_pbLoad_clicked()
{
    if (!driver)
        return;
    const AppPrefs* prefs = GetAppPrefs();
    const QStringList files = FileDialog::GetFileNameSingleFilter(
        this, tr("Load Machine Settings"), tr("Machine Settings (*.kwset)"),
        prefs ? prefs->LastMachineSettingsPath : QString(), FileDialog_Open);
    if (!files.isEmpty() && !files.first().isEmpty())
        LoadFromFile(files.first());
}

void MachineSettings::on_pbLoadBackup_clicked()
{
    const DeviceRecord* device = GetCurrentDevice();
    if (!device || device->guid.isEmpty() || !g_backupChooser)
        return;
    // The chooser returns the path of a backup for this device; an empty path loads nothing.
    const QString path = g_backupChooser(device->guid, this);
    if (!path.isEmpty())
        LoadFromFile(path);
}

bool MachineSettings::SaveToFile(const QString& path, bool rememberFolder, bool useSnapshot)
{
    // snapshot gives the controller's values as last read or written, m_values the ones with
    // edits.
    if (SaveMachineSettingsFile(path, m_rows, useSnapshot ? snapshot : m_values, DriverName(), rememberFolder))
        return true;
    ShowWarningMessage(tr("Save to File"), tr("Could not save the machine settings file."), false, false, this);
    return false;
}

// Backups are filed under the device's guid, so without a current device that has one nothing is
// stored and the result is false.
bool MachineSettings::SaveBackup()
{
    const DeviceRecord* device = GetCurrentDevice();
    if (!device || device->guid.isEmpty())
        return false;
    return SaveMachineSettingsBackup(device->guid, m_rows, snapshot, DriverName());
}

// Applies a settings file to the tree as edits. The checks run before the tree is touched, so a
// file that cannot be read, is too large, does not parse or belongs to another driver changes no
// setting.
void MachineSettings::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (file.size() > kMaxSettingsFileBytes)
    {
        qWarning().noquote() << "Machine settings file too large:" << path;
        return;
    }
    // Asks for one byte more than the limit, so a file that grew after the size check, or reported
    // no true size, is still caught.
    const QByteArray text = file.read(kMaxSettingsFileBytes + 1);
    if (text.isEmpty() || text.size() > kMaxSettingsFileBytes)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
    {
        qWarning().noquote() << "Machine settings parse error:" << error.errorString() << error.offset;
        return;
    }
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->LastMachineSettingsPath = QFileInfo(path).absolutePath();
    // A document whose root is no object gives an empty one here, which then fails the test for
    // "Name".
    const QJsonObject root = document.object();
    if (!root.contains(QLatin1StringView("Name")) || !driver ||
        root.value(QLatin1StringView("Name")).toString() != driver->GetName())
        return;

    // Reading first makes the file compare against what the controller holds now, and drops
    // earlier edits. If the read fails, no properties exist and the loop sets nothing.
    on_pbRead_clicked();

    const QJsonArray settings = root.value(QLatin1StringView("Settings")).toArray();
    for (const QJsonValue& entry : settings)
    {
        if (!entry.isObject())
            continue;
        const QJsonObject element = entry.toObject();
        if (!element.contains(QLatin1StringView("ID")) || !element.contains(QLatin1StringView("Value")))
            continue;
        // Ids are hexadecimal text with or without the prefix: "0x1F" and "1F" both mean 31.
        QString idText = element.value(QLatin1StringView("ID")).toString();
        if (idText.startsWith(QLatin1StringView("0x"), Qt::CaseInsensitive))
            idText = idText.mid(2);
        bool ok = false;
        // Parsed as unsigned so that eight-digit ids with the top bit set are accepted and wrap to
        // negative ones: "FFFFFFFE" becomes -2.
        const qint32 id = qint32(idText.toUInt(&ok, 16));
        const qint32 key = ok ? id : 0;
        if (!m_values.contains(key))
            continue;
        const QString desc = element.value(QLatin1StringView("Desc")).toString();
        QTreeWidgetItem* property = m_propertyOfId.value(key);
        const qsizetype rowIndex = m_rowOfId.value(key, -1);
        // A value can exist without a property, since the read skips rows it does not show.
        if (!property || rowIndex < 0)
        {
            qWarning().noquote() << "Could not find a property for" << desc;
            continue;
        }
        const MachineSetting& row = m_rows.at(rowIndex);
        const QJsonValue value = element.value(QLatin1StringView("Value"));
        switch (row.kind)
        {
        case MachineSetting_Bool:
            if (!value.isBool())
            {
                qWarning().noquote() << "Loaded setting for" << desc << "is not bool, but" << int(value.type());
                break;
            }
            // Equal values are passed over, so that settings which already match are not set
            // again.
            if (value.toBool() != m_values.value(key).toBool())
                ui->widget->SetPropertyValue(property, value.toBool());
            break;
        case MachineSetting_Integer:
        {
            if (!value.isDouble())
            {
                qWarning().noquote() << "Loaded setting for" << desc << "is not numeric, but" << int(value.type());
                break;
            }
            // JSON numbers arrive as doubles: 3.0 is taken as 3, while 2.5 is refused. The range
            // is tested before the cast, which is undefined outside int's limits.
            const double number = value.toDouble();
            // A fraction would silently become some other whole number.
            if (!std::isfinite(number) || std::trunc(number) != number || number < double(INT_MIN) ||
                number > double(INT_MAX))
            {
                qWarning().noquote() << "Loaded setting for" << desc << "is not a whole number:" << number;
                break;
            }
            if (int(number) != m_values.value(key).toInt())
                ui->widget->SetPropertyValue(property, int(number));
            break;
        }
        case MachineSetting_Real:
            if (!value.isDouble())
            {
                qWarning().noquote() << "Loaded setting for" << desc << "is not numeric, but" << int(value.type());
                break;
            }
            if (value.toDouble() != m_values.value(key).toDouble())
                ui->widget->SetPropertyValue(property, value.toDouble());
            break;
        case MachineSetting_Choice:
        {
            if (!value.isString())
            {
                qWarning().noquote() << "Loaded setting for" << desc << "is not a string, but"
                                     << int(value.type());
                break;
            }
            // The file names a choice by its text, so the position is looked up in the current
            // table. If two options share a text, the later one is used.
            int position = -1;
            for (qsizetype i = 0; i < row.options.size(); ++i)
                if (row.options.at(i).text == value.toString())
                    position = int(i);
            if (position < 0)
            {
                qWarning().noquote() << "Loaded setting for" << desc << ": Enum value" << value.toString()
                                     << "not found.";
                break;
            }
            ui->widget->SetPropertyValue(property, position);
            break;
        }
        // Text settings in a file are not applied, in line with valueChanged, which takes no
        // strings.
        default:
            break;
        }
    }
}

void MachineSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_firstShow)
        return;
    // Only the first show restores the stored place; hiding and showing the dialog again leaves it
    // where the user put it.
    m_firstShow = false;

    const AppPrefs* prefs = GetAppPrefs();
    const bool shift = (QueryKeyboardModifiers() & Qt::ShiftModifier) != 0;
    // Holding Shift while the dialog opens skips the restore. A width of zero or less counts as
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
        // All four numbers must be usable; one bad value leaves both place and size at their
        // defaults.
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
    // Decided once, on the first show, since later shows return early above.
    ui->pbCalibrate->setVisible(driver && driver->SupportsAxisCalibration());
}
