/*
 * Decides what importing each bundle row would do and then does it. The check functions compare an
 * entry with what the machine has, return a status, and leave their results on the row: a
 * destination in "path", merged data in "import-json" or "merge-json", or "skip-file". The import
 * functions read those values back, so a row must be checked before it is imported. Destinations
 * are reserved in the model during the checks, which keeps two rows of one bundle apart although
 * neither file exists yet. Settings and devices follow paths of their own, because they replace or
 * extend live preference records.
 */
#include "dialogs/bundle/BundleRowImport.h"

#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/bundle/BundleFormat.h"
#include "dialogs/bundle/ZipActionModel.h"
#include "dialogs/bundle/ZipArchive.h"
#include "widgets/ArtBrowser.h"
#include "widgets/ArtLibrary.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/LayerHooks.h"
#include "CoreGui/foundation/DeviceHooks.h"
#include "CoreGui/foundation/DocumentHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceListJson.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsBackups.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPixmap>

#include <memory>

namespace
{
const QString S(const char* text)
{
    return QString::fromLatin1(text);
}

// `ok` is false for broken JSON and also for valid JSON whose root is not an object. The result is
// empty in both cases, so callers need `ok` to tell a failure from a genuine {}.
QJsonObject ParseObject(const QByteArray& bytes, bool& ok)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    ok = error.error == QJsonParseError::NoError && document.isObject();
    return ok ? document.object() : QJsonObject();
}

QString PresetsPath(const char* file)
{
    return SettingsFolder() + QStringLiteral("/presets/") + QString::fromLatin1(file);
}

// A path on disk, a link included.
bool PathTaken(const QString& path)
{
    // exists() follows links and is false for a link whose target is gone. The second test makes
    // such a link count as taken too.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool WriteFileReplacing(const QString& path, const QByteArray& bytes)
{
    ReplacingFile file(path);
    // A link at the destination is replaced, not written through.
    file.setLinks(ReplacingFile::Links::Replace);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write is cancelled, and success is reported only when the commit succeeds.
    if (file.write(bytes) != bytes.size())
    {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void MarkError(ZipAction* row)
{
    row->values.insert(S("status"), S("error"));
}

// Busy when either the main window or the current driver says so. A missing hook or driver counts
// as idle.
bool JobRunning()
{
    MainWindowHooks* hooks = GetMainWindowHooks();
    if (hooks && hooks->IsBusy())
        return true;
    Protocol* driver = GetCurrentProtocol();
    return driver && driver->IsBusy();
}
} // namespace

// CheckSettingsRow uses this list twice: to strip the keys from a bundle, and to keep their
// absence from counting as a difference. A new preference that describes this machine rather than
// the user's choices belongs here.
const QStringList& MachineLocalPrefKeys()
{
    static const QStringList keys = {
        S("ArtLibraries"),    S("DeviceList"),     S("LastArtLibraryPath"),      S("LastCSVPath"),
        S("LastExportPath"),  S("LastImportPath"), S("LastLibraryPath"),         S("LastMachineSettingsPath"),
        S("LastProjectPath"), S("LastUpdateCheck"), S("RecentFiles"),            S("WindowPosX"),
        S("WindowPosY"),      S("WindowSizeX"),    S("WindowSizeY"),             S("WindowState"),
    };
    return keys;
}

// Creates the folder as a side effect, so merely checking a library row can create it. The result
// ends in "/", and callers append a file name directly: "ArtLibraries" gives the documents folder
// plus "/Kerfwerks/ArtLibraries/". It is empty when there is no documents folder or the folder
// cannot be created.
QString UserLibraryFolder(const QString& sub)
{
    const QString documents = DocumentsFolder();
    if (documents.isEmpty())
        return QString();
    QString folder = documents + QStringLiteral("/Kerfwerks");
    if (!sub.isEmpty())
        folder += QLatin1Char('/') + sub;
    folder += QLatin1Char('/');
    if (!QDir().mkpath(folder))
        return QString();
    return folder;
}

// Finds a name that is free both on disk and among the destinations promised to earlier rows. For
// the plain path, reservedPaths holds the next number to try. The first "a.b.txt" gets its own
// name and stores 1, the second gets "a_1.b.txt" and stores 2, and the third starts at 2. Nothing
// is created on disk, so the promise holds only within this model.
QString ReserveUniquePath(ZipActionModel* model, const QString& folder, const QString& name)
{
    const QString full = folder + name;
    int n = model->reservedPaths.value(full, 0);
    if (n == 0 && !PathTaken(full))
    {
        model->reservedPaths.insert(full, 1);
        return full;
    }
    n = qMax(1, n);
    // The number goes before the first dot, so a compound ending such as "b.txt" stays whole. A
    // name that begins with a dot has an empty base: ".cfg" becomes "_1.cfg".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString rest = dot < 0 ? QString() : name.mid(dot + 1);
    for (int m = n; m < n + 100000; ++m)
    {
        QString candidate = folder + base + QLatin1Char('_') + QString::number(m);
        if (!rest.isEmpty())
            candidate += QLatin1Char('.') + rest;
        if (model->reservedPaths.value(candidate, 0) != 0)
            continue;
        if (PathTaken(candidate))
        {
            // Remembers a name found on disk, so later searches pass over it without asking the
            // file system again.
            model->reservedPaths.insert(candidate, 1);
            continue;
        }
        model->reservedPaths.insert(candidate, 1);
        model->reservedPaths.insert(full, m + 1);
        return candidate;
    }
    return QString();
}

// Returns the key itself when it is free, otherwise the first free one of "key (1)", "key (2)" and
// so on up to `limit`. An empty result means that all of them are taken.
QString UniqueJsonKey(const QJsonObject& object, const QString& key, int limit)
{
    if (!object.contains(key))
        return key;
    for (int n = 1; n <= limit; ++n)
    {
        const QString candidate = key + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        if (!object.contains(candidate))
            return candidate;
    }
    return QString();
}

// --- checks ---

QString CheckSettingsRow(ZipReader* reader, ZipAction* row)
{
    bool ok = false;
    QJsonObject bundle = ParseObject(
        ZipReaderReadEntry(reader, row->Text(S("filename")), Bundle::OneMiB), ok);
    AppPrefs* prefs = GetAppPrefs();
    if (!ok || !prefs)
        return S("error");
    // The machine's own keys never come from a bundle.
    for (const QString& key : MachineLocalPrefKeys())
        bundle.remove(key);
    QJsonObject current;
    prefs->ToJson(current);
    bool same = true;
    // Completes the bundle's object with the machine's values: the bundle wins where both have a
    // key, and a key found only here is copied in. The machine-local keys were removed above, so
    // their current values always come back, without counting as a difference. With {A: 1} in the
    // bundle and {A: 1, LastCSVPath: x} here, the status is "done". Values are compared whole, and
    // a key that only the bundle has does not change the status.
    for (auto it = current.constBegin(); it != current.constEnd(); ++it)
    {
        if (bundle.contains(it.key()))
        {
            if (bundle.value(it.key()) != it.value())
                same = false;
        }
        else
        {
            bundle.insert(it.key(), it.value());
            if (!MachineLocalPrefKeys().contains(it.key()))
                same = false;
        }
    }
    // Holds the complete preferences rather than just the differences, because ImportSettingsRow
    // builds a fresh AppPrefs from it.
    row->values.insert(S("import-json"), QVariant::fromValue(bundle));
    return same ? S("done") : S("merge");
}

// Hotkeys are not merged key by key. Unless the file on disk already matches the entry, the import
// replaces it as a whole.
QString CheckHotkeysRow(ZipReader* reader, ZipAction* row)
{
    const QString destination = SettingsFolder() + QStringLiteral("/hotkeys.json");
    row->values.insert(S("path"), destination);
    row->values.insert(S("desc"), destination);
    if (QFileInfo(destination).isFile() &&
        ZipReaderEntryMatchesFile(reader, row->Text(S("filename")), destination))
        return S("done");
    return S("merge");
}

QString CheckPresetsRow(ZipReader* reader, ZipAction* row, const QString& entryName, const QString& destination)
{
    row->values.insert(S("path"), destination);
    row->values.insert(S("desc"), destination);
    // With no file to merge into, the row gets no "merge-json". ImportPresetsRow takes that as the
    // sign to extract the entry as it is.
    if (!QFileInfo(destination).isFile())
        return S("merge");
    QJsonObject existing;
    {
        QFile file(destination);
        if (file.size() <= qint64(Bundle::OneMiB) && file.open(QIODevice::ReadOnly))
        {
            bool ok = false;
            existing = ParseObject(file.readAll(), ok);
        }
    }
    bool ok = false;
    const QJsonObject bundle = ParseObject(ZipReaderReadEntry(reader, entryName, Bundle::OneMiB), ok);
    if (!ok)
        return S("error");
    bool changed = false;
    // QJsonObject iterates in ascending key order.
    for (auto it = bundle.constBegin(); it != bundle.constEnd(); ++it)
    {
        // On a conflict the bundle's preset takes the name and the user's own moves to a numbered
        // one: {A: 1} here and {A: 2} in the bundle give {A: 2, "A (1)": 1}. The ascending order
        // makes "A" come before "A (1)". If the bundle also has its own "A (1)", the moved preset
        // is already in place by then and moves on to "A (1) (1)" instead of being lost.
        const QString& k = it.key();
        if (!existing.contains(k))
        {
            existing.insert(k, it.value());
            changed = true;
        }
        else if (existing.value(k) != it.value())
        {
            const QString k2 = UniqueJsonKey(existing, k, 999);
            // One preset without a free name fails the whole row, and no partial merge is stored.
            if (k2.isEmpty())
                return S("error");
            // The old value must be copied to its new key before the next line overwrites it.
            existing.insert(k2, existing.value(k));
            existing.insert(k, it.value());
            changed = true;
        }
    }
    if (!changed)
        return S("done");
    row->values.insert(S("merge-json"), QVariant::fromValue(existing));
    return S("merge");
}

QString CheckFileRow(ZipReader* reader, ZipActionModel* model, ZipAction* row, const QString& folder)
{
    // "source" only names the destination. The contents are found under "filename", the entry's
    // name in the archive.
    QString name = row->Text(S("source"));
    if (name.isEmpty())
        name = row->Text(S("filename"));
    // Only the last part names the destination, and only a plain name.
    name = SafeBundleFileName(name);
    if (name.isEmpty() || folder.isEmpty() || SafeBundlePath(folder, name).isEmpty())
        return S("error");
    const QString candidate = folder + name;
    // A file with the same contents under the plain name settles the row as "done" without
    // reserving anything.
    if (QFileInfo(candidate).isFile() && ZipReaderEntryMatchesFile(reader, row->Text(S("filename")), candidate))
    {
        row->values.insert(S("path"), candidate);
        row->values.insert(S("desc"), candidate);
        return S("done");
    }
    // Reserving here, before anything is written, gives two entries of the same name in one bundle
    // different destinations.
    const QString destination = ReserveUniquePath(model, folder, name);
    if (destination.isEmpty())
        return S("error");
    row->values.insert(S("path"), destination);
    row->values.insert(S("desc"), destination);
    return S("merge");
}

// "done" needs both an identical file and a library already open from that path. When only the
// file is there, the row becomes "merge" with "skip-file", and the import opens the library
// without extracting it again.
QString CheckArtLibraryRow(ZipReader* reader, ZipActionModel* model, ZipAction* row)
{
    const QString status = CheckFileRow(reader, model, row, UserLibraryFolder(S("ArtLibraries")));
    if (status != QLatin1String("done"))
        return status;
    const QString path = row->Text(S("path"));
    for (int i = 0; i < ArtLibraries::Count(); ++i)
    {
        if (ArtLibrary* library = ArtLibraries::At(i); library && library->path == path)
            return status;
    }
    row->values.insert(S("skip-file"), true);
    return S("merge");
}

QString CheckMaterialLibraryRow(ZipReader* reader, ZipActionModel* model, ZipAction* row)
{
    const QString status = CheckFileRow(reader, model, row, UserLibraryFolder(S("MaterialLibraries")));
    if (status != QLatin1String("done"))
        return status;
    // Works like the art library check, with the list of material libraries in the preferences as
    // the test. Without preferences the library counts as not registered.
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs && prefs->MaterialLibraries.contains(row->Text(S("path"))))
        return status;
    row->values.insert(S("skip-file"), true);
    return S("merge");
}

// Picks the check by the row's action and treats an unknown action as an error. ImportBundleRow
// tests the same strings, and the dialog's devices-only filter knows three of them, so a new
// action has to be added in each place that concerns it.
QString CheckBundleRow(ZipReader* reader, ZipActionModel* model, ZipAction* row)
{
    const QString action = row->Text(S("action"));
    if (action == QLatin1String("import-settings"))
        return CheckSettingsRow(reader, row);
    if (action == QLatin1String("import-hotkeys"))
        return CheckHotkeysRow(reader, row);
    if (action == QLatin1String("import-imagepresets"))
        return CheckPresetsRow(reader, row, row->Text(S("filename")), PresetsPath("image_presets.kwimg"));
    if (action == QLatin1String("import-materialtestpresets"))
        return CheckPresetsRow(reader, row, row->Text(S("filename")), PresetsPath("material_test_presets.kwmt"));
    if (action == QLatin1String("import-artlib"))
        return CheckArtLibraryRow(reader, model, row);
    if (action == QLatin1String("import-cutlib"))
        return CheckMaterialLibraryRow(reader, model, row);
    if (action == QLatin1String("import-device"))
        return CheckDeviceRow(reader, row);
    return S("error");
}

// --- devices ---

QJsonObject DeviceToBundleJson(const DeviceRecord* device)
{
    // The device goes through the list serializer as a list of one. Any other outcome than one
    // object gives an empty result.
    const QJsonArray array = DevicesToJsonArray({const_cast<DeviceRecord*>(device)});
    if (array.size() != 1 || !array.at(0).isObject())
        return QJsonObject();
    QJsonObject object = array.at(0).toObject();
    QJsonObject settings = object.value(S("Settings")).toObject();
    const QString path = settings.value(S("CorrectionFile")).toString();
    // From here on, each early return gives the device with its correction path unchanged and
    // without the file's contents.
    if (path.isEmpty())
        return object;
    const QFileInfo info(path);
    // Only a plain file of a correction table's size travels along.
    if (!info.isFile() || info.isSymLink() || info.size() > Bundle::MaxCorrectionFile)
        return object;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return object;
    // Asks for one byte more than the limit. If the file has grown since its size was looked up,
    // 16777217 bytes arrive instead of at most 16777216, and it is left out.
    const QByteArray bytes = file.read(Bundle::MaxCorrectionFile + 1);
    if (bytes.size() > Bundle::MaxCorrectionFile)
        return object;
    // The full path is cut to the file name and the contents go along as Base64 text.
    // ImportDeviceRow turns the pair back into a file.
    settings.insert(S("CorrectionFile"), info.fileName());
    settings.insert(S("CorrectionData"), QString::fromLatin1(bytes.toBase64()));
    object.insert(S("Settings"), settings);
    return object;
}

// Gives the device only when the list holds exactly one object. Otherwise the result is a null
// value, which fails the caller's isObject() test.
QJsonValue SingleDeviceFromList(const QJsonDocument& document)
{
    if (!document.isObject())
        return QJsonValue(QJsonValue::Null);
    const QJsonValue list = document.object().value(S("DeviceList"));
    if (!list.isArray() || list.toArray().size() != 1 || !list.toArray().at(0).isObject())
        return QJsonValue(QJsonValue::Null);
    return list.toArray().at(0);
}

// The counterpart of SingleDeviceFromList: puts one device back into the list form that is given
// to ImportDeviceList.
QJsonObject WrapDeviceList(const QJsonObject& device)
{
    QJsonObject object;
    object.insert(S("DeviceList"), QJsonArray{device});
    return object;
}

namespace
{
// The image a galvo board is flashed with, and its hash, come from the user
// alone: a bundle that set them could drop its own image beside a
// correction file and have it flashed.
const QStringList& UserOnlyDeviceSettings()
{
    static const QStringList keys = {S("FirmwareFile"), S("FirmwareSHA256")};
    return keys;
}

// Takes those settings out of a device object; true when it held any.
bool DropUserOnlySettings(QJsonObject& device)
{
    const QJsonValue value = device.value(S("Settings"));
    if (!value.isObject())
        return false;
    QJsonObject settings = value.toObject();
    bool dropped = false;
    for (const QString& key : UserOnlyDeviceSettings())
    {
        if (!settings.contains(key))
            continue;
        settings.remove(key);
        dropped = true;
    }
    // toObject() returned a copy, so the reduced settings have to be put back into the device.
    if (dropped)
        device.insert(S("Settings"), settings);
    return dropped;
}

void NoteDroppedSettings(ZipAction* row)
{
    row->values.insert(S("note"), QCoreApplication::translate("BundleImportDialog", "firmware settings not imported"));
}
} // namespace

// Compares the bundle's device with the one here that has the same GUID. No match gives "merge", a
// match with equal contents "clone", and a match with differences "merge". An entry that does not
// hold a single device with a text GUID is an "error" and gets no "import-json".
QString CheckDeviceRow(ZipReader* reader, ZipAction* row)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(ZipReaderReadEntry(reader, row->Text(S("filename")), Bundle::OneMiB));
    const QJsonValue single = SingleDeviceFromList(document);
    if (!single.isObject())
        return S("error");
    QJsonObject device = single.toObject();
    if (!device.value(S("GUID")).isString())
        return S("error");
    // Taken out before the comparison and before the device is stored on the row, so neither of
    // them sees these settings.
    if (DropUserOnlySettings(device))
        NoteDroppedSettings(row);
    const QJsonValue settings = device.value(S("Settings"));
    if (settings.isObject())
    {
        const QString icon = settings.toObject().value(S("DeviceIcon")).toString();
        // The icon is only for display in the list. One that is missing, too long or unreadable
        // leaves the status unaffected.
        if (!icon.isEmpty() && icon.size() <= Bundle::MaxDeviceIconText)
        {
            const QImage image = PngBase64ToImage(icon);
            if (!image.isNull())
                row->values.insert(S("icon-pixmap"),
                                   QPixmap::fromImage(image.scaledToHeight(32, Qt::SmoothTransformation)));
        }
    }
    const QString guid = device.value(S("GUID")).toString();
    const AppPrefs* prefs = GetAppPrefs();
    const DeviceRecord* same = nullptr;
    if (prefs)
    {
        for (const DeviceRecord* d : prefs->DeviceList)
        {
            if (d && d->guid == guid)
            {
                same = d;
                break;
            }
        }
    }
    if (!same)
    {
        row->values.insert(S("import-json"), QVariant::fromValue(device));
        return S("merge");
    }
    // Brings the existing device into the form an export gives it, with the correction file's
    // contents embedded, so that both sides can be compared as plain JSON.
    QJsonObject existing = DeviceToBundleJson(same);
    // The user's own firmware settings never travel, so they are no difference.
    DropUserOnlySettings(existing);
    // The library path is a local matter, so the machine's value is copied over to keep it from
    // counting as a difference. ImportDeviceRow clears the path again before it imports the
    // device.
    if (existing.value(S("LastDevLibraryPath")).isString())
        device.insert(S("LastDevLibraryPath"), existing.value(S("LastDevLibraryPath")));
    row->values.insert(S("import-json"), QVariant::fromValue(device));
    // An import stores the correction file under a name of its own: the
    // same bytes count as the same file.
    QJsonObject compared = device;
    const QJsonObject ours = existing.value(S("Settings")).toObject();
    QJsonObject theirs = compared.value(S("Settings")).toObject();
    if (theirs.contains(S("CorrectionFile")))
    {
        theirs.insert(S("CorrectionFile"), SafeBundleFileName(theirs.value(S("CorrectionFile")).toString()));
        // The bundle may say "lens.cor" while the device here uses the stored copy, whose name
        // contains part of a hash. Equal contents make the names equal for the comparison. The
        // test for emptiness matters because two missing values also compare equal, and two
        // different names would then pass as one file.
        if (!ours.value(S("CorrectionData")).toString().isEmpty() &&
            ours.value(S("CorrectionData")) == theirs.value(S("CorrectionData")))
            theirs.insert(S("CorrectionFile"), ours.value(S("CorrectionFile")));
        // Only the copy is adjusted. The row's "import-json" keeps the bundle's own name and data
        // for the import.
        compared.insert(S("Settings"), theirs);
    }
    return compared == existing ? S("clone") : S("merge");
}

// Stores a correction table under a name derived from its contents and returns the full path, or
// an empty string on failure. "Lens.COR" becomes "Lens.", then the first 16 hex digits of the
// SHA-1 hash, then ".cor". Importing the same table again finds the file already stored and adds
// no copy.
QString StoreCorrectionFile(const QString& sub, const QString& correctionName, const QByteArray& bytes)
{
    const QString name = SafeBundleFileName(correctionName);
    if (name.isEmpty())
        return QString();
    const QString tag =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()).left(16);
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = lastDot < 0 ? QString() : name.mid(lastDot + 1);
    // Lower case on both sides makes the match below independent of how the suffix was written.
    const QString ending = (suffix.isEmpty() ? tag : tag + QLatin1Char('.') + suffix).toLower();
    const QString folder = UserLibraryFolder(sub);
    if (folder.isEmpty())
        return QString();
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name))
    {
        // The ending and the size are quick filters that spare reading most files. The tag is just
        // a part of the hash, so the bytes themselves decide. The part of the name before the
        // ending is ignored, so the same table is also found under another base name.
        if (!info.fileName().toLower().endsWith(ending) || info.size() != bytes.size())
            continue;
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
            return info.filePath();
    }
    const QString base = name.section(QLatin1Char('.'), 0, 0).left(64);
    for (int n = 0; n < 100000; ++n)
    {
        // The number goes after the base and before the tag, as in "Lens_1.", so the ending that
        // the search above relies on stays intact.
        const QString candidate = folder + base + (n > 0 ? QLatin1Char('_') + QString::number(n) : QString()) +
                                  QLatin1Char('.') + ending;
        if (PathTaken(candidate))
            continue;
        // The first free name is the only one tried. If writing it fails, the result is empty.
        return WriteFileReplacing(candidate, bytes) ? candidate : QString();
    }
    return QString();
}

namespace
{
// Does not look at the status, so a checked "clone" row is imported as well. With "import-json"
// from the check, the library link and the correction file are prepared for this machine first.
// Without it, the entry is read again as a list of any length.
void ImportDeviceRow(BundleImportState& state, ZipAction* row)
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    if (row->Has(S("import-json")))
    {
        QJsonObject device = row->Value(S("import-json")).toJsonObject();
        if (DropUserOnlySettings(device))
            NoteDroppedSettings(row);
        // Starts from an empty path, so a library path from the bundle is not taken over. It is
        // filled only when the user left the link checked and the library row qualifies.
        device.insert(S("LastDevLibraryPath"), QString());
        if (row->Flag(S("link-checked")))
        {
            const QString link = row->Text(S("link-filename"));
            // The library row is found by the entry name the link gives. It must be checked, free
            // of errors and have a destination, otherwise the device would point to a file that
            // this import does not provide.
            ZipAction* library = link.isEmpty() ? nullptr : FindRow(&state.model->root, S("filename"), link);
            // The destination the library row gets in this import (it may
            // come after the device row).
            if (library && library->Flag(S("checked")) && library->Text(S("status")) != QLatin1String("error") &&
                !library->Text(S("path")).isEmpty())
                device.insert(S("LastDevLibraryPath"), library->Text(S("path")));
        }
        QJsonObject settings = device.value(S("Settings")).toObject();
        const QString name = SafeBundleFileName(settings.value(S("CorrectionFile")).toString());
        const QString data = settings.value(S("CorrectionData")).toString();
        // Cuts the name to its last part even when no data came along, so a folder from another
        // machine does not get into the settings.
        if (settings.contains(S("CorrectionFile")))
            settings.insert(S("CorrectionFile"), name);
        if (!data.isEmpty())
        {
            const QString stored =
                StoreCorrectionFile(S("CorFiles"), name, QByteArray::fromBase64(data.toLatin1()));
            if (!stored.isEmpty())
            {
                // Once the table is on disk, the settings name the full path of the stored file
                // and the embedded copy is dropped.
                settings.insert(S("CorrectionFile"), stored);
                settings.remove(S("CorrectionData"));
            }
        }
        // Keeps a device that came without settings from gaining an empty "Settings" object.
        if (device.contains(S("Settings")) || !settings.isEmpty())
            device.insert(S("Settings"), settings);
        prefs->ImportDeviceList(WrapDeviceList(device));
    }
    else
    {
        const QJsonDocument document =
            QJsonDocument::fromJson(ZipReaderReadEntry(state.reader, row->Text(S("filename")), Bundle::OneMiB));
        if (document.isObject())
        {
            QJsonObject list = document.object();
            const QJsonValue devices = list.value(S("DeviceList"));
            if (devices.isArray())
            {
                QJsonArray kept = devices.toArray();
                bool dropped = false;
                // Each item is a reference into `kept`, so assigning to it changes that array.
                // `kept` is itself a copy, which is why it has to go back into the list below.
                for (QJsonValueRef item : kept)
                {
                    if (!item.isObject())
                        continue;
                    QJsonObject device = item.toObject();
                    if (DropUserOnlySettings(device))
                    {
                        item = device;
                        dropped = true;
                    }
                }
                if (dropped)
                {
                    list.insert(S("DeviceList"), kept);
                    NoteDroppedSettings(row);
                }
            }
            prefs->ImportDeviceList(list);
        }
    }
    // Only sets the flag. The dialog sends the event once all rows are through.
    state.devicesChanged = true;
}

// Replaces the preferences in a fixed order: check again, refuse while a job runs, save a backup,
// build the new preferences, let go of the device, assign, announce. A second check that no longer
// gives "merge" ends the import with nothing changed.
void ImportSettingsRow(BundleImportState& state, ZipAction* row)
{
    AppPrefs* prefs = GetAppPrefs();
    // Earlier rows may have changed the preferences: the check runs again.
    if (!prefs || CheckSettingsRow(state.reader, row) != QLatin1String("merge"))
        return;
    // Replacing the records under a running job would pull them away from
    // the driver.
    if (JobRunning())
    {
        MarkError(row);
        return;
    }
    if (DocumentHooks* document = GetDocumentHooks())
        document->SaveWindowState();
    // Comes after the window state is saved and before anything is replaced, so the backup holds
    // the preferences as they were.
    SavePreferencesWithBackup();
    // The JSON is read into a separate object and assigned in one step, so the live preferences
    // are not seen half loaded. The assignment goes through the existing pointer, so others who
    // hold it keep a valid address.
    auto fresh = std::make_unique<AppPrefs>();
    fresh->FromJson(row->Value(S("import-json")).toJsonObject());
    // The driver lets go of the device records before they are replaced.
    if (DeviceHooks* device = GetDeviceHooks())
        device->ReleaseCurrentDevice();
    // Clears the current device, which could otherwise still point to a record that the assignment
    // replaces.
    SetCurrentDevice(nullptr);
    *prefs = *fresh;
    fresh.reset();
    // Sent last, when the new preferences are complete.
    LaserEvent::Send(LaserEvent_PrefsLoaded);
}
} // namespace

bool ImportPresetsRow(ZipReader* reader, ZipAction* row)
{
    const QString path = row->Text(S("path"));
    // The check stored the user's presets and the bundle's together, so the merged object replaces
    // the whole file. The presets folder exists in this case, because the check found a file in
    // it; the other case has to create it first.
    if (row->Has(S("merge-json")))
        return WriteFileReplacing(path, QJsonDocument(row->Value(S("merge-json")).toJsonObject())
                                            .toJson(QJsonDocument::Indented));
    if (!QDir().mkpath(SettingsFolder() + QStringLiteral("/presets")))
        return false;
    return ZipReaderExtractToFile(reader, row->Text(S("filename")), path, Bundle::HundredMiB);
}

void ImportBundleRow(BundleImportState& state, ZipAction* row)
{
    const QString action = row->Text(S("action"));
    const QString status = row->Text(S("status"));
    // Settings and devices are handled before the status test below: settings run their check
    // again, and a device may be imported as a "clone". The other actions go on only with "merge",
    // so a checked "done" or "error" row does nothing.
    if (action == QLatin1String("import-settings"))
    {
        ImportSettingsRow(state, row);
        return;
    }
    if (action == QLatin1String("import-device"))
    {
        ImportDeviceRow(state, row);
        return;
    }
    if (status != QLatin1String("merge"))
        return;
    const QString filename = row->Text(S("filename"));
    const QString path = row->Text(S("path"));
    DocumentHooks* document = GetDocumentHooks();
    if (action == QLatin1String("import-hotkeys"))
    {
        if (!ZipReaderExtractToFile(state.reader, filename, path, Bundle::HundredMiB))
        {
            MarkError(row);
            return;
        }
        if (document)
        {
            // The defaults are restored first, so shortcuts from the replaced file do not linger
            // beneath the new ones.
            document->RestoreDefaultShortcuts();
            document->LoadHotkeysFile(path);
        }
    }
    else if (action == QLatin1String("import-imagepresets") || action == QLatin1String("import-materialtestpresets"))
    {
        if (!ImportPresetsRow(state.reader, row))
            MarkError(row);
    }
    else if (action == QLatin1String("import-artlib"))
    {
        // With "skip-file" the identical file is already at `path` and just has to be opened. A
        // failed extraction marks the row and leaves the library unopened.
        if (!row->Flag(S("skip-file")) && !ZipReaderExtractToFile(state.reader, filename, path, Bundle::FourGiB))
        {
            MarkError(row);
            return;
        }
        if (ArtLibraries::Open(path))
        {
            ArtBrowser* panel = document ? document->ArtLibraryPanel() : nullptr;
            // The panel is updated only when there is one and the library is found under its path.
            // Without a panel the library is still open.
            if (ArtLibrary* library = ArtLibraries::Find(path); panel && library)
                panel->AddLibraryItem(library, false);
        }
    }
    else if (action == QLatin1String("import-cutlib"))
    {
        if (!row->Flag(S("skip-file")) && !ZipReaderExtractToFile(state.reader, filename, path, Bundle::HundredMiB))
        {
            MarkError(row);
            return;
        }
        AppPrefs* prefs = GetAppPrefs();
        // A path already in the list is not added a second time, and the panel is then left as it
        // is.
        if (prefs && !prefs->MaterialLibraries.contains(path))
        {
            prefs->MaterialLibraries.append(path);
            LayerHooks* layers = GetLayerHooks();
            if (CutLibraryWidget* panel = layers ? layers->MaterialLibraryPanel() : nullptr)
                panel->UpdateLibraryChoices();
        }
    }
}
