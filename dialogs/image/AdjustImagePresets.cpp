// The preset row of the adjust image dialog and the "kwimg" preset file.

#include "dialogs/image/AdjustImageDialog.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "dialogs/image/PresetExportChooserDialog.h"
#include "dialogs/image/SaveImagePresetDialog.h"
#include "widgets/FileCommands.h"
#include "widgets/FileDialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMetaType>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace
{
// Tests the stored type instead of asking whether a conversion is possible: QVariant would turn
// the string "0.5" or a bool into a number, and both have to be rejected here.
bool IsNumber(const QVariant& v)
{
    switch (v.typeId())
    {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// One numeric preset key with its lowest and highest accepted value, both inclusive. A key without
// an entry in the table below, apart from ImgMode and Negative, is treated as unknown by
// SanitizeImagePreset.
struct Range
{
    const char* key;
    double low;
    double high;
};

// What the dialog's controls can produce (fractions and factors as stored).
const Range kRanges[] = {
    {"Contrast", -1.0, 1.0},    {"Brightness", -1.0, 1.0},    {"Gamma", 0.0, 4.0},
    {"EnhanceRadius", 0, 50},   {"EnhanceAmount", 0.0, 15.0}, {"HalftoneCells", 10.0, 500.0},
    {"HalftoneAngle", -90, 90}, {"ImgInterval", 0.003, 10.0},
};

QString FileFilter()
{
    return QStringLiteral("%1 Image Presets (%2)")
        .arg(QStringLiteral("Kerfwerks"), QStringLiteral("*.kwimg"));
}

// Used by import as well as export, so both start in the folder that either of them visited last.
// Without preferences or a remembered path it falls back to the documents folder.
QString StartFolder()
{
    const AppPrefs* prefs = GetAppPrefs();
    const QString last = prefs ? prefs->LastExportPath : QString();
    return last.isEmpty() ? DocumentsFolder() : last;
}

// Runs as soon as a file is picked, before it is read or written, so the folder is remembered even
// if that step then fails. Without preferences it does nothing.
void RememberFolder(const QString& file)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->LastExportPath = QFileInfo(file).absolutePath();
}
} // namespace

// Builds a new map and leaves the input alone. Keys that are absent stay absent, so a partial
// preset remains partial. For example, Gamma 9 becomes 4.0, Contrast given as the string "0.5" is
// dropped, and EnhanceRadius 7.9 becomes 7.
QVariantMap SanitizeImagePreset(const QVariantMap& record)
{
    QVariantMap out;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
    {
        const QString& key = it.key();
        const QVariant& v = it.value();
        if (key == QLatin1String("ImgMode"))
        {
            // Only the type is checked here; the name is turned into a dither mode when the preset
            // is applied.
            if (v.typeId() == QMetaType::QString)
                out.insert(key, v);
            continue;
        }
        if (key == QLatin1String("Negative"))
        {
            if (v.typeId() == QMetaType::Bool)
                out.insert(key, v);
            continue;
        }
        const Range* range = nullptr;
        for (const Range& r : kRanges)
            if (key == QLatin1String(r.key))
                range = &r;
        // No range means an unknown key, whose value passes through untouched, whatever its type.
        if (!range)
        {
            out.insert(key, v);
            continue;
        }
        if (!IsNumber(v))
            continue;
        const double d = v.toDouble();
        // NaN compares false with everything, so std::clamp would hand it back unchanged.
        // Infinities are dropped here too instead of being clamped to a limit.
        if (!std::isfinite(d))
            continue;
        const double clamped = std::clamp(d, range->low, range->high);
        // The radius is a whole number, so it is stored as an integer. Clamping comes first, which
        // keeps the conversion within 0 to 50.
        if (key == QLatin1String("EnhanceRadius"))
            out.insert(key, qlonglong(std::trunc(clamped)));
        else
            out.insert(key, clamped);
    }
    return out;
}

// Reads both files again and replaces userPresets with what the user's file holds. The result says
// whether that file gave any JSON value at all, not whether it held presets.
bool AdjustImageDialog::LoadPresets()
{
    builtInDocument = JsonFile(builtInPresetsPath);
    // On failure builtInPresets keeps its previous content; the dialog still works with the user's
    // presets.
    if (builtInDocument.root.typeId() != QMetaType::QVariantMap)
    {
        qDebug() << "Failed to load Image Presets.";
        qDebug() << builtInDocument.errorString;
    }
    else
    {
        builtInPresets = builtInDocument.root.toMap();
    }
    userDocument = JsonFile(ImagePresetsFile());
    // Has to be read before the next step, which may put an empty map, no longer null, in place of
    // the root.
    const bool existed = !userDocument.root.isNull();
    if (userDocument.root.typeId() != QMetaType::QVariantMap)
        userDocument.root = QVariantMap();
    userPresets = userDocument.root.toMap();
    return existed;
}

// The type of each entry's item data tells the other methods what the entry is: no data for the
// blank one, false for a heading, true for a built-in preset, and the name as a string for a user
// preset. Save changes to userPresets before calling this, because LoadPresets replaces that map
// with the file's content.
void AdjustImageDialog::RefreshPresetList()
{
    LoadPresets();
    cmbPreset->clear();
    // The first entry added to an empty combo box becomes current, so after a refill the blank one
    // is selected and no preset appears chosen.
    cmbPreset->addItem(QString());
    cmbPreset->addItem(tr("-----Built-In Presets-----"), false);
    for (auto it = builtInPresets.cbegin(); it != builtInPresets.cend(); ++it)
        cmbPreset->addItem(it.key(), true);
    cmbPreset->addItem(tr("-------User Presets-------"), false);
    for (auto it = userPresets.cbegin(); it != userPresets.cend(); ++it)
        cmbPreset->addItem(it.key(), it.key());
}

// Handlers edit userPresets only; this is where those edits reach the document that gets written.
bool AdjustImageDialog::SaveUserPresets()
{
    userDocument.root = userPresets;
    if (userDocument.path.isEmpty())
        userDocument.path = ImagePresetsFile();
    return userDocument.Save(userDocument.path);
}

// Empty for the blank entry, the headings and the built-in presets, which is how deleting leaves
// the built-in ones alone.
QString AdjustImageDialog::CurrentUserPresetName() const
{
    const QVariant data = cmbPreset->currentData();
    return data.typeId() == QMetaType::QString ? data.toString() : QString();
}

// Writes only the keys the record contains, so a preset with just Contrast and Gamma leaves every
// other value as it was.
void AdjustImageDialog::ApplyPreset(const QVariantMap& record)
{
    if (!shape || !setting)
        return;
    // While the layer setting resolves to a link, its own image fields are not touched; the
    // bitmap's adjustments further down are applied either way.
    const bool linked = setting->ResolveLink();
    for (auto it = record.cbegin(); it != record.cend(); ++it)
    {
        const QString& key = it.key();
        const QVariant& v = it.value();
        if (!linked)
        {
            if (key == QLatin1String("ImgMode"))
                setting->ditherMode = DitherModeFromName(v.toString());
            else if (key == QLatin1String("Negative"))
                setting->negative = v.toBool();
            else if (key == QLatin1String("HalftoneCells"))
                setting->cellsPerInch = v.toFloat();
            else if (key == QLatin1String("HalftoneAngle"))
                setting->halftoneAngle = v.toFloat();
            else if (key == QLatin1String("ImgInterval") && setting->SubLayerCount() > 0)
                setting->SubLayers()[0].interval = v.toFloat();
        }
        // These fields take the fractions as the record stores them, such as 0.25 for contrast,
        // not the hundredths held in AdjustImageValues.
        if (key == QLatin1String("Contrast"))
            shape->Contrast = v.toFloat();
        else if (key == QLatin1String("Brightness"))
            shape->Brightness = v.toFloat();
        else if (key == QLatin1String("EnhanceAmount"))
            shape->EnhanceAmount = v.toFloat();
        else if (key == QLatin1String("Gamma"))
            shape->Gamma = v.toFloat();
        else if (key == QLatin1String("EnhanceRadius"))
            shape->EnhanceRadius = v.toInt();
    }
    // Comes after the loop, so that the controls show the values just written.
    LoadControls();
    // The marks the property setters make, so the adjusted image is rebuilt.
    shape->SetIntProperty(BitmapShape::PropEnhanceRadius, shape->EnhanceRadius);
    shape->PropagateChange();
    // The preset changes only the output, so the source view is not redrawn and neither view is
    // refitted.
    UpdateViews(false, true, false);
}

// Qt emits activated only when the user picks an entry, so refilling the list or selecting a
// freshly saved preset from code does not apply anything. Built-in presets are looked up by the
// entry's text and user presets by its data; the blank entry and the headings do nothing.
void AdjustImageDialog::on_cmbPreset_activated(int)
{
    const QVariant data = cmbPreset->currentData();
    QVariantMap record;
    if (data.typeId() == QMetaType::Bool && data.toBool())
    {
        const QString name = cmbPreset->currentText();
        if (!builtInPresets.contains(name))
            return;
        record = builtInPresets.value(name).toMap();
    }
    else if (data.typeId() == QMetaType::QString)
    {
        if (!userPresets.contains(data.toString()))
            return;
        record = userPresets.value(data.toString()).toMap();
    }
    else
    {
        return;
    }
    // LoadPresets takes records from the files unchecked, so they are sanitized here before they
    // reach the setting and the bitmap.
    ApplyPreset(SanitizeImagePreset(record));
}

// The selected preset only supplies the proposed name and the fields offered at the start. The
// values saved are the current ones of the setting and the bitmap.
void AdjustImageDialog::on_pbSavePreset_clicked()
{
    SaveImagePresetDialog dialog(this);
    const QVariant data = cmbPreset->currentData();
    QString proposed;
    QVariantMap record;
    if (data.typeId() == QMetaType::QString)
    {
        proposed = data.toString();
        record = userPresets.value(proposed).toMap();
    }
    else if (data.typeId() == QMetaType::Bool && data.toBool())
    {
        record = builtInPresets.value(cmbPreset->currentText()).toMap();
        proposed = cmbPreset->currentText() + QStringLiteral(" (copy)");
    }
    QList<SaveImagePresetDialog::ImagePresetField> fields;
    // With no preset selected, or an empty one, all fields are proposed. Otherwise only those the
    // record has are, and keys that match no field are skipped.
    if (record.isEmpty())
    {
        fields = SaveImagePresetDialog::AllFields();
    }
    else
    {
        for (auto it = record.cbegin(); it != record.cend(); ++it)
        {
            const int field = SaveImagePresetDialog::FieldOfKey(it.key());
            if (field >= 0)
                fields.append(SaveImagePresetDialog::ImagePresetField(field));
        }
    }
    dialog.Init(proposed, fields, builtInPresets.keys(), userPresets.keys());
    if (runSubDialog(&dialog) != QDialog::Accepted || !shape || !setting)
        return;

    QVariantMap made;
    for (SaveImagePresetDialog::ImagePresetField field : std::as_const(dialog.chosenFields))
    {
        const QString key = SaveImagePresetDialog::FieldKey(field);
        switch (field)
        {
        case SaveImagePresetDialog::ImgMode:
            made.insert(key, DitherModeName(int(setting->ditherMode)));
            break;
        case SaveImagePresetDialog::Negative:
            made.insert(key, setting->negative);
            break;
        case SaveImagePresetDialog::HalftoneCells:
            made.insert(key, double(setting->cellsPerInch));
            break;
        case SaveImagePresetDialog::HalftoneAngle:
            made.insert(key, double(setting->halftoneAngle));
            break;
        case SaveImagePresetDialog::ImgInterval:
            // The interval comes from the first sub-layer, the same one ApplyPreset writes to; 0.1
            // stands in if the setting has none.
            made.insert(
                key, double(setting->SubLayerCount() > 0 ? setting->SubLayersConst().at(0).interval : 0.1f));
            break;
        case SaveImagePresetDialog::Contrast:
            made.insert(key, double(shape->Contrast));
            break;
        case SaveImagePresetDialog::EnhanceRadius:
            made.insert(key, qlonglong(shape->EnhanceRadius));
            break;
        case SaveImagePresetDialog::Brightness:
            made.insert(key, double(shape->Brightness));
            break;
        case SaveImagePresetDialog::EnhanceAmount:
            made.insert(key, double(shape->EnhanceAmount));
            break;
        case SaveImagePresetDialog::Gamma:
            made.insert(key, double(shape->Gamma));
            break;
        }
    }
    const QString name = dialog.chosenName;
    // An existing preset of this name is replaced as a whole, not merged, so fields left out this
    // time disappear from it.
    userPresets.insert(name, made);
    if (!SaveUserPresets())
        ShowCriticalMessage(tr("Error saving presets"), userDocument.errorString, false, false, this);
    RefreshPresetList();
    for (int i = 0; i < cmbPreset->count(); ++i)
    {
        const QVariant item = cmbPreset->itemData(i);
        // The type check matters: a built-in entry's true converts to the string "true" and would
        // match a user preset of that name.
        if (item.typeId() == QMetaType::QString && item.toString() == name)
        {
            cmbPreset->setCurrentIndex(i);
            break;
        }
    }
}

void AdjustImageDialog::on_pbDeletePreset_clicked()
{
    const QString name = CurrentUserPresetName();
    if (name.isEmpty() || !userPresets.contains(name))
        return;
    // The name may come from an imported file: a name that looks like markup
    // is still shown as the plain text it is.
    QString text = tr("Are you sure you want to delete the preset \"%1\"?").arg(name);
    if (Qt::mightBeRichText(text))
        text = Qt::convertFromPlainText(text);
    // Nothing has been changed up to this point, so declining leaves both the map and the file as
    // they were.
    if (!ShowWarningMessage(tr("Delete Image Preset"), text, true, false, this))
        return;
    userPresets.remove(name);
    if (!SaveUserPresets())
        ShowCriticalMessage(tr("Error saving presets"), userDocument.errorString, false, false, this);
    RefreshPresetList();
}

// Records are written as they are held in userPresets; import is the side that sanitizes them. The
// selected user preset, if there is one, is ticked in advance.
void AdjustImageDialog::on_pbExport_clicked()
{
    if (userPresets.isEmpty())
        return;
    QStringList preselect;
    const QString current = CurrentUserPresetName();
    if (!current.isEmpty())
        preselect.append(current);
    PresetExportChooserDialog chooser(tr("Export Image Presets"), userPresets.keys(), true, preselect, this);
    if (runSubDialog(&chooser) != QDialog::Accepted)
        return;
    const QStringList files = FileDialog::GetFileNameSingleFilter(
        this, tr("Export Image Presets"), FileFilter(), StartFolder(), FileDialog_Save);
    if (files.isEmpty() || files.first().isEmpty())
        return;
    const QString path = files.first();
    RememberFolder(path);
    QVariantMap chosen;
    for (const QString& name : std::as_const(chooser.chosenNames))
        if (userPresets.contains(name))
            chosen.insert(name, userPresets.value(name));
    // A separate document is used, so userDocument and its path still refer to the user's own
    // preset file.
    JsonFile out(chosen);
    if (!out.Save(path))
        ShowCriticalMessage(tr("Error exporting presets"), out.errorString, false, false, this);
}

// Adds presets without replacing any: a name already in use gets a suffix. Every check on the file
// as a whole comes before the first insert, so a rejected file changes nothing.
void AdjustImageDialog::on_pbImport_clicked()
{
    const QStringList files = FileDialog::GetFileNameSingleFilter(
        this, tr("Import Image Presets"), FileFilter(), StartFolder(), FileDialog_Open);
    if (files.isEmpty() || files.first().isEmpty())
        return;
    const QString path = files.first();
    RememberFolder(path);
    const JsonFile in(path);
    const QString title = tr("Error importing presets");
    if (in.root.isNull())
    {
        ShowCriticalMessage(title, in.errorString, false, false, this);
        return;
    }
    // The file held valid JSON, but its top level is something other than an object, for instance
    // an array.
    if (in.root.typeId() != QMetaType::QVariantMap)
    {
        ShowCriticalMessage(title, tr("Image preset import data is invalid."), false, false, this);
        return;
    }
    const QVariantMap found = in.root.toMap();
    if (found.isEmpty())
    {
        ShowCriticalMessage(title, tr("No data found in preset import file."), false, false, this);
        return;
    }
    QStringList chosen = found.keys();
    // A single preset is imported without asking; the chooser appears from two upwards, with all
    // of them selected.
    if (found.size() >= 2)
    {
        PresetExportChooserDialog chooser(tr("Import Image Presets"), found.keys(), false, found.keys(),
                                          this);
        if (runSubDialog(&chooser) != QDialog::Accepted)
            return;
        chosen = chooser.chosenNames;
    }
    // Taken once, so all renamed presets of one import carry the same suffix.
    const QString stamp = clock().toString(QStringLiteral("MMM d, hh:mm:ss"));
    for (const QString& name : std::as_const(chosen))
    {
        QString newName = name;
        // If "Wood" exists, the copy becomes "Wood (stamp)", then "Wood (stamp) 2", "Wood (stamp)
        // 3" and so on until a name is free. Names inserted earlier in this loop count as taken
        // too.
        if (userPresets.contains(newName))
        {
            const QString base = QStringLiteral("%1 (%2)").arg(name, stamp);
            newName = base;
            for (int n = 2; userPresets.contains(newName); ++n)
                newName = base + QStringLiteral(" %1").arg(n);
        }
        // Looked up by the original name, since the new one exists only in userPresets. A record
        // that is not an object is imported as an empty preset.
        const QVariant record = found.value(name);
        userPresets.insert(newName, record.typeId() == QMetaType::QVariantMap
                                        ? QVariant(SanitizeImagePreset(record.toMap()))
                                        : QVariant(QVariantMap()));
    }
    if (chosen.isEmpty())
        return;
    if (!SaveUserPresets())
        ShowCriticalMessage(tr("Error saving presets"), userDocument.errorString, false, false, this);
    RefreshPresetList();
}
