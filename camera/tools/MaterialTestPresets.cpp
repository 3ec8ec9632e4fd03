/*
 * Loads, applies, saves, deletes, exports and imports named presets for the material test dialog.
 * Built-in presets come from a resource and user presets from a file, each held as a map from name
 * to fields. The data on a combo box item tells the handlers what it is: a string for a user
 * preset, true for a built-in one, false for a heading and nothing for the blank line. Edits go
 * into m_user, SaveUserPresets writes them, and FillPresetList then reads both sources again.
 * Applying a preset fills the controls and layer settings first and generates the grid once at the
 * end.
 */
#include "camera/tools/MaterialTest.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/foundation/StaticTables.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/JsonFile.h"
#include "CoreGui/undo/UndoLayerSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/image/PresetExportChooserDialog.h"
#include "widgets/FileCommands.h"
#include "widgets/FileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QJsonObject>
#include <QLocale>
#include <QSpinBox>

#include <cmath>
#include <limits>

namespace
{
// The order must match the layers array in on_pbSavePreset_clicked, which pairs the two by index.
const char* const kLayerKeys[3] = {"MaterialCut", "TextCut", "BorderCut"};

// Returns a borrowed pointer into the shared settings. A null result tells the preset loader that
// the key names no layer and should be tried as a control field.
CutSetting* LayerOfKey(const QString& key)
{
    MaterialTestSettings& s = GetMaterialTestSettings();
    if (key == QLatin1String("MaterialCut"))
        return s.material.get();
    if (key == QLatin1String("TextCut"))
        return s.text.get();
    if (key == QLatin1String("BorderCut"))
        return s.border.get();
    return nullptr;
}

// A finite JSON number; false for anything else.
bool PresetNumber(const QVariant& value, double& out)
{
    // Goes by the stored type, because QVariant would also convert a string such as "12" or a
    // boolean. The output may have been written even when the result is false.
    switch (value.typeId())
    {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        out = value.toDouble();
        return std::isfinite(out);
    default:
        return false;
    }
}

qint32 ClampedInt(double v)
{
    const double t = std::trunc(std::clamp(v, double(std::numeric_limits<qint32>::min()),
                                           double(std::numeric_limits<qint32>::max())));
    return qint32(t);
}
} // namespace

// Multiply by this to go from stored to displayed values, divide to go back. Presets keep the
// stored form, so they still fit after the display units change.
float MaterialTest::DisplayFactor(qint32 param) const
{
    const Units& units = GetAppGlobals().units;
    if (param == 0)
        return units.speedFactor;
    if (param == 2)
        return units.lengthFactor;
    return 1.0f;
}

QString MaterialTest::UserPresetsPath() const
{
    QString folder = PresetsFolder();
    // Removes every trailing slash, so the join below adds exactly one.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QStringLiteral("/material_test_presets.") + QStringLiteral("kwmt");
}

// Replaces m_user with what is on disk, so changes that were not saved are lost. The two file
// objects are created once and reused.
void MaterialTest::LoadPresets()
{
    if (!m_builtInFile)
        m_builtInFile = std::make_unique<JsonFile>();
    if (!m_userFile)
        m_userFile = std::make_unique<JsonFile>();
    // Has to come before the load, since the path below lies in the resource system.
    RegisterBuiltInResources();
    m_builtInFile->Load(QStringLiteral(":/res/misc/MaterialTestPresets.kwmt"));
    if (m_builtInFile->root.typeId() != QMetaType::QVariantMap)
    {
        qDebug() << "Failed to load Image Presets.";
        qDebug() << m_builtInFile->errorString;
    }
    else
    {
        // Reached only with a valid map; after a failed load m_builtIn keeps what it held before.
        m_builtIn = m_builtInFile->root.toMap();
    }
    m_userFile->Load(UserPresetsPath());
    // A user file that is absent or holds something other than an object counts as having no
    // presets.
    if (m_userFile->root.typeId() != QMetaType::QVariantMap)
        m_userFile->root = QVariantMap();
    m_userFile->path = UserPresetsPath();
    m_user = m_userFile->root.toMap();
}

void MaterialTest::FillPresetList()
{
    LoadPresets();
    // Refilling does not apply a preset, because QComboBox emits activated for a user's choice and
    // not for changes made in code.
    cmbPreset->clear();
    cmbPreset->addItem(QString());
    cmbPreset->addItem(tr("-----Built-In Presets-----"), false);
    for (auto it = m_builtIn.cbegin(); it != m_builtIn.cend(); ++it)
        cmbPreset->addItem(it.key(), true);
    cmbPreset->addItem(tr("-------User Presets-------"), false);
    // The name is stored as data too, which keeps a user preset apart from a built-in one with the
    // same text.
    for (auto it = m_user.cbegin(); it != m_user.cend(); ++it)
        cmbPreset->addItem(it.key(), it.key());
}

// Writes the whole m_user map, so edit that map first. LoadPresets must have run before, as it
// creates m_userFile.
bool MaterialTest::SaveUserPresets()
{
    m_userFile->root = m_user;
    if (m_userFile->Save(UserPresetsPath()))
        return true;
    // The file keeps its old content; the refill that follows drops the change.
    ShowCriticalMessage(tr("Error saving presets"), m_userFile->errorString, false, false, this);
    return false;
}

// Headings and the blank line fall through to the last branch and do nothing.
void MaterialTest::on_cmbPreset_activated(int)
{
    const QVariant data = cmbPreset->currentData();
    QVariantMap preset;
    if (data.typeId() == QMetaType::Bool && data.toBool())
    {
        if (!m_builtIn.contains(cmbPreset->currentText()))
            return;
        preset = m_builtIn.value(cmbPreset->currentText()).toMap();
    }
    else if (data.typeId() == QMetaType::QString)
    {
        if (!m_user.contains(data.toString()))
            return;
        preset = m_user.value(data.toString()).toMap();
    }
    else
    {
        return;
    }

    // Stays set while the controls change. The early returns all lie above this line; one added
    // below would leave the flag set.
    m_suppress = true;
    // Moves the parameter choices to the front, so an axis has its parameter before its other
    // fields are filled in. An index of 0 is already in place and -1 means the key is absent.
    QStringList names = preset.keys();
    for (const char* first : {"XParam", "YParam"})
    {
        const int at = names.indexOf(QLatin1String(first));
        if (at > 0)
            names.move(at, 0);
    }
    // The position in this list is the field id, which is also the key into
    // MaterialTestControlTable.
    static const QStringList suffixes = [] {
        QStringList list;
        for (const char* s : StaticTables::MaterialTestFieldNames)
            list.append(QLatin1String(s));
        return list;
    }();
    for (const QString& name : std::as_const(names))
    {
        if (CutSetting* current = LayerOfKey(name))
        {
            // Read into a temporary that takes over the current name, so a differing name alone
            // does not count as a change. An undo step is pushed only if some parameter differs.
            CutSetting read;
            CutSetting::ReadJson(QJsonObject::fromVariantMap(preset.value(name).toMap()), &read);
            read.name = current->name;
            if (!read.DiffParams(*current).isEmpty())
                GetUndoStack()->Push(new UndoReplaceCutSetting(current, read, false));
            continue;
        }
        // The first letter picks the axis and the rest the field: "YParam" is the Y axis with
        // suffix "Param". Other keys are ignored.
        if (name.size() < 2 || (name.at(0) != QLatin1Char('X') && name.at(0) != QLatin1Char('Y')))
            continue;
        const qint32 id = qint32(suffixes.indexOf(name.mid(1)));
        if (id < 0)
            continue;
        double value = 0.0;
        if (!PresetNumber(preset.value(name), value))
            continue;
        // A count or a parameter index beyond any whole number is no
        // setting at all: it leaves the control as it is.
        if ((id == 0 || id == 1) && (value < double(std::numeric_limits<qint32>::min()) ||
                                     value > double(std::numeric_limits<qint32>::max())))
            continue;
        const bool yAxis = name.at(0) == QLatin1Char('Y');
        const auto pair = MaterialTestControlTable.value(id);
        // The first control of a pair belongs to Y and the second to X; saving uses the same
        // order.
        QWidget* control = yAxis ? pair.first : pair.second;
        switch (id)
        {
        case 0:
            // QSpinBox limits the value to its own range, so a large count ends at the maximum.
            if (auto* box = qobject_cast<QSpinBox*>(control))
                box->setValue(ClampedInt(value));
            break;
        case 1:
            if (auto* combo = qobject_cast<QComboBox*>(control))
            {
                const qint32 index = ClampedInt(value);
                // An index beyond the offered parameters leaves the axis as it is.
                if (index >= 0 && index < combo->count())
                    combo->setCurrentIndex(index);
            }
            break;
        case 2:
        case 3: {
            // Takes the parameter from the preset, not from the combo box, because the stored
            // value belongs to that parameter. Without a usable one, id 0 is assumed. With a speed
            // factor of 60, a stored 100 is shown as 6000.
            double param = 0.0;
            if (!PresetNumber(preset.value(QString(name.at(0)) + QStringLiteral("Param")), param))
                param = 0.0;
            const float factor = DisplayFactor(ClampedInt(param));
            if (auto* box = qobject_cast<QDoubleSpinBox*>(control))
                box->setValue(double(float(value) * factor));
            break;
        }
        default:
            // The remaining fields have no unit factor and go in unchanged.
            if (auto* box = qobject_cast<QDoubleSpinBox*>(control))
                box->setValue(value);
            break;
        }
    }
    MaterialTestSettings& s = GetMaterialTestSettings();
    // The settings may have just been replaced, so the check boxes follow them. Both the text and
    // the border setting must exist here.
    if (cbEnableText->isChecked() != s.text->doOutput)
        cbEnableText->setChecked(s.text->doOutput);
    if (cbEnableBorder->isChecked() != s.border->doOutput)
        cbEnableBorder->setChecked(s.border->doOutput);
    // Dropped before the grid is generated, so the build runs once with all fields in place.
    m_suppress = false;
    GenerateGrid();
}

// Stores the current controls and the three layer settings under a name. An existing user preset
// of that name is replaced.
void MaterialTest::on_pbSavePreset_clicked()
{
    const QVariant data = cmbPreset->currentData();
    QString proposal;
    // A user preset proposes its own name, so accepting it updates that preset; a built-in one
    // proposes a copy.
    if (data.typeId() == QMetaType::QString)
        proposal = data.toString();
    else if (data.typeId() == QMetaType::Bool && data.toBool())
        proposal = cmbPreset->currentText() + tr(" (copy)");

    QString name;
    bool ok = false;
    // When the askPresetName hook is set, it stands in for the dialog.
    if (askPresetName)
        ok = askPresetName(proposal, name);
    else
        name = QInputDialog::getText(this, tr("Preset Name"), tr("Preset Name"), QLineEdit::Normal, proposal, &ok);
    if (!ok || name.isEmpty())
        return;

    QVariantMap preset;
    for (auto it = MaterialTestControlTable.cbegin(); it != MaterialTestControlTable.cend(); ++it)
    {
        const QString suffix = QLatin1String(StaticTables::MaterialTestFieldNames[size_t(it.key())]);
        for (int axis = 0; axis < 2; ++axis)
        {
            QWidget* control = axis == 0 ? it.value().first : it.value().second;
            const QString key = (axis == 0 ? QStringLiteral("Y") : QStringLiteral("X")) + suffix;
            double value = 0.0;
            if (auto* spin = qobject_cast<QSpinBox*>(control))
                value = spin->value();
            else if (auto* combo = qobject_cast<QComboBox*>(control))
                value = combo->currentIndex();
            else if (auto* box = qobject_cast<QDoubleSpinBox*>(control))
            {
                value = box->value();
                // Fields 2 and 3 are shown in the unit of their axis parameter. Dividing by the
                // factor reverses what loading does: 6000 at a factor of 60 is stored as 100.
                if (it.key() == 2 || it.key() == 3)
                {
                    const qint32 param = CurrentParam(axis == 0 ? cbYParam : cbXParam);
                    value = double(float(value) / DisplayFactor(param));
                }
            }
            preset.insert(key, value);
        }
    }
    MaterialTestSettings& s = GetMaterialTestSettings();
    // All three settings must exist, as they are used without a check.
    const CutSetting* layers[3] = {s.material.get(), s.text.get(), s.border.get()};
    for (int i = 0; i < 3; ++i)
    {
        QJsonObject obj;
        layers[i]->WriteJson(obj, false);
        preset.insert(QLatin1String(kLayerKeys[i]), obj.toVariantMap());
    }
    m_user.insert(name, preset);
    SaveUserPresets();
    FillPresetList();
    // The refill resets the selection, so the new entry is looked up by its data. After a failed
    // save a new name is not in the list, and the selection is left alone.
    const int index = cmbPreset->findData(name, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        cmbPreset->setCurrentIndex(index);
}

// Works on user presets only, since the string check rules out built-in entries, headings and the
// blank line. Nothing is removed until the user confirms.
void MaterialTest::on_pbDeletePreset_clicked()
{
    const QVariant data = cmbPreset->currentData();
    if (data.typeId() != QMetaType::QString || !m_user.contains(data.toString()))
        return;
    const QString name = data.toString();
    if (!ShowWarningMessage(tr("Delete Material Test Preset"),
                            tr("Are you sure you want to delete the preset \"%1\"?").arg(name), true, false, this))
        return;
    m_user.remove(name);
    SaveUserPresets();
    FillPresetList();
}

QString MaterialTest::PresetFilter() const
{
    return tr("%1 Material Test Presets (%2)")
        .arg(QStringLiteral("Kerfwerks"), QStringLiteral("*.") + QStringLiteral("kwmt"));
}

// Export and import share this folder. Without preferences or a remembered path it falls back to
// the documents folder.
QString MaterialTest::PresetStartFolder() const
{
    const AppPrefs* prefs = GetAppPrefs();
    const QString last = prefs ? prefs->LastExportPath : QString();
    return last.isEmpty() ? DocumentsFolder() : last;
}

void MaterialTest::on_pbExport_clicked()
{
    if (m_user.isEmpty())
        return;
    const QString title = tr("Export Material Test Presets");
    const QStringList all = m_user.keys();
    QStringList checked;
    const QVariant data = cmbPreset->currentData();
    // The selected user preset starts out ticked in the chooser.
    if (data.typeId() == QMetaType::QString && m_user.contains(data.toString()))
        checked.append(data.toString());
    QStringList chosen;
    if (choosePresets)
    {
        // The hook receives the ticked names in chosen and leaves its answer in the same list.
        chosen = checked;
        if (!choosePresets(title, true, all, chosen))
            return;
    }
    else
    {
        PresetExportChooserDialog chooser(title, all, true, checked, this);
        if (chooser.exec() != QDialog::Accepted)
            return;
        chosen = chooser.chosenNames;
    }
    // Taking value(0) turns an empty result list into an empty path, which ends the export below.
    const QString path = FileDialog::GetFileNameSingleFilter(this, title, PresetFilter(), PresetStartFolder(),
                                                             FileDialog_Save)
                             .value(0);
    if (path.isEmpty())
        return;
    // Remembered before writing, so the folder is kept even if the save fails.
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->LastExportPath = QFileInfo(path).absolutePath();
    QVariantMap out;
    // Names that m_user does not hold are skipped, so no empty entries reach the file.
    for (const QString& name : std::as_const(chosen))
        if (m_user.contains(name))
            out.insert(name, m_user.value(name));
    JsonFile file(out);
    if (!file.Save(path))
        ShowCriticalMessage(tr("Error exporting presets"), file.errorString, false, false, this);
}

// Adds presets from a file to the user's own and never overwrites one already there under the same
// name. The messages separate a file that could not be read, one whose root is not an object, and
// an empty object.
void MaterialTest::on_pbImport_clicked()
{
    const QString title = tr("Import Material Test Presets");
    const QString path = FileDialog::GetFileNameSingleFilter(this, title, PresetFilter(), PresetStartFolder(),
                                                             FileDialog_Open)
                             .value(0);
    if (path.isEmpty())
        return;
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->LastExportPath = QFileInfo(path).absolutePath();

    JsonFile file;
    file.Load(path);
    const QString errorTitle = tr("Error importing presets");
    if (!file.root.isValid() || file.root.isNull())
    {
        ShowCriticalMessage(errorTitle, file.errorString, false, false, this);
        return;
    }
    // Valid JSON with another root, such as an array, is refused here.
    if (file.root.typeId() != QMetaType::QVariantMap)
    {
        ShowCriticalMessage(errorTitle, tr("Image preset import data is invalid."), false, false, this);
        return;
    }
    const QVariantMap read = file.root.toMap();
    if (read.isEmpty())
    {
        ShowCriticalMessage(errorTitle, tr("No data found in preset import file."), false, false, this);
        return;
    }
    QStringList names = read.keys();
    // A file with a single preset is imported without asking; from two upwards the chooser opens
    // with all names ticked.
    if (names.size() >= 2)
    {
        QStringList chosen = names;
        if (choosePresets)
        {
            if (!choosePresets(title, false, names, chosen))
                return;
        }
        else
        {
            PresetExportChooserDialog chooser(title, names, false, names, this);
            if (chooser.exec() != QDialog::Accepted)
                return;
            chosen = chooser.chosenNames;
        }
        names = chosen;
    }
    int imported = 0;
    // Read once before the loop, so presets renamed in one import share the same time stamp.
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    for (const QString& name : std::as_const(names))
    {
        if (!read.contains(name))
            continue;
        QString target = name;
        // On a clash the existing preset stays and the new one gets the time in brackets after its
        // name. The fixed English locale keeps the stamp independent of the user's language.
        if (m_user.contains(name))
            target = QStringLiteral("%1 (%2)").arg(name, QLocale(QLocale::English).toString(now, QStringLiteral("MMM d, hh:mm:ss")));
        // The content is stored as read; its numbers are checked later, when the preset is
        // applied.
        m_user.insert(target, read.value(name));
        ++imported;
    }
    // With nothing taken over, neither the file nor the list is touched.
    if (imported > 0)
    {
        SaveUserPresets();
        FillPresetList();
    }
}
