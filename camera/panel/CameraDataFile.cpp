// Camera data files and the panel's export and import of them.

#include "camera/panel/CameraDataFile.h"

#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/capture/CameraCap.h"
#include "camera/panel/CameraControlWidget.h"
#include "widgets/FileDialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace
{
// Moves a device's camera settings to and from a JSON file, driven by one ordered table of keys
// and value kinds. Export walks the table, gathers the settings the device has, and writes them
// only when the first three keys are present. Import reads a file of bounded size, checks each
// known key against its kind and copies the ones that pass into the current device's settings. It
// then reloads the panel, so the table, the merge and the reload have to run in that order.
enum class Kind
{
    Boolean,
    Number,
    Positive,
    Matrix,     // 9 numbers
    Distortion, // 4 to 14 numbers
    Adjustment, // 4 numbers
};

struct KeyKind
{
    const char* key;
    Kind kind;
};

// The order carries meaning: it is the order of the members in a file, and the first three entries
// are the ones counted as lens keys. A new key belongs after them.
const KeyKind kKeys[] = {
    {"cameraIsFisheye", Kind::Boolean},     {"cameraMatrix", Kind::Matrix},
    {"distortionMatrix", Kind::Distortion}, {"inversePerspective", Kind::Matrix},
    {"mapScale", Kind::Positive},           {"cameraSizeX", Kind::Positive},
    {"cameraSizeY", Kind::Positive},        {"isHeadCamera", Kind::Boolean},
    {"cameraScale", Kind::Positive},        {"cameraOffsetX", Kind::Number},
    {"cameraOffsetY", Kind::Number},        {"cameraHeadZStart", Kind::Number},
    {"cameraResolutionX", Kind::Positive},  {"cameraResolutionY", Kind::Positive},
    {"backgroundAdjust", Kind::Adjustment},
};

// A number held as a JSON string is refused, since isDouble looks at the stored type and converts
// nothing.
bool FiniteNumber(const QJsonValue& v)
{
    return v.isDouble() && std::isfinite(v.toDouble());
}

// Both limits are inclusive, and one bad element refuses the whole list, so a matrix is never
// taken over in part.
bool NumberList(const QJsonValue& v, qsizetype least, qsizetype most)
{
    if (!v.isArray())
        return false;
    const QJsonArray list = v.toArray();
    if (list.size() < least || list.size() > most)
        return false;
    for (const QJsonValue& element : list)
        if (!FiniteNumber(element))
            return false;
    return true;
}

bool Usable(const QJsonValue& v, Kind kind)
{
    switch (kind)
    {
    case Kind::Boolean:
        return v.isBool();
    case Kind::Number:
        return FiniteNumber(v);
    case Kind::Positive:
        // Zero is refused here but passes as a Number: a "mapScale" of 0 is left out, a
        // "cameraOffsetX" of 0 is kept.
        return FiniteNumber(v) && v.toDouble() > 0.0;
    case Kind::Matrix:
        return NumberList(v, 9, 9);
    case Kind::Distortion:
        return NumberList(v, 4, 14);
    case Kind::Adjustment:
        return NumberList(v, 4, 4);
    }
    return false;
}

// The free functions have no tr() of their own; naming the panel's class keeps their texts in the
// same translation context as the panel's.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CameraControlWidget", text);
}

const QString& Filter()
{
    static const QString filter = QStringLiteral("Camera Calibration Files (*.kwcm)");
    return filter;
}
} // namespace

const QStringList& CameraDataKeys()
{
    static const QStringList keys = []
    {
        QStringList list;
        for (const KeyKind& k : kKeys)
            list.append(QLatin1String(k.key));
        return list;
    }();
    return keys;
}

QByteArray CameraDataJson(const QJsonObject& settings, int* lensKeys)
{
    // QJsonDocument sorts the members; each one is written alone and the
    // pieces are joined in file order, in the document's indented form.
    QList<QByteArray> members;
    int lens = 0;
    for (int i = 0; i < int(std::size(kKeys)); ++i)
    {
        const QString key = QLatin1String(kKeys[i].key);
        const auto found = settings.constFind(key);
        if (found == settings.constEnd())
            continue;
        // Counts presence, not usability, of cameraIsFisheye, cameraMatrix and distortionMatrix;
        // the export needs the count to reach 3.
        if (i < 3)
            ++lens;
        QJsonObject one;
        one.insert(key, found.value());
        // For mapScale = 2 the text is 22 bytes long: 2 of opening, 17 of indented member and 3 of
        // closing. The cut below therefore drops 5 bytes and keeps the 17.
        QByteArray text = QJsonDocument(one).toJson(QJsonDocument::Indented);
        // "{\n" ... "\n}\n" around the one member.
        text = text.mid(2, text.size() - 5);
        members.append(text);
    }
    if (lensKeys)
        *lensKeys = lens;
    if (members.isEmpty())
        return QByteArrayLiteral("{\n}\n");
    QByteArray out("{\n");
    for (qsizetype i = 0; i < members.size(); ++i)
    {
        out += members[i];
        // The last member gets no comma, as JSON does not allow a trailing one.
        out += i + 1 < members.size() ? ",\n" : "\n";
    }
    out += "}\n";
    return out;
}

QStringList MergeCameraData(const QJsonObject& file, QJsonObject& settings)
{
    QStringList skipped;
    // Walking the table instead of the file means that unknown members are ignored without being
    // reported as skipped.
    for (const KeyKind& k : kKeys)
    {
        const QString key = QLatin1String(k.key);
        const auto found = file.constFind(key);
        if (found == file.constEnd())
            continue;
        // A usable value replaces the one in settings; a missing or refused key leaves the old
        // value as it was.
        if (Usable(found.value(), k.kind))
            settings.insert(key, found.value());
        else
            skipped.append(key);
    }
    return skipped;
}

void CameraControlWidget::on_actionExport_Camera_Settings_triggered()
{
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    int lens = 0;
    const QByteArray json = CameraDataJson(device->settings, &lens);
    if (lens < 3)
    {
        ShowCriticalMessage(Tr("Camera data is incomplete"),
                            Tr("You likely haven't finished the camera calibration process - there is not "
                               "enough data to save"));
        return;
    }
    AppPrefs* prefs = GetAppPrefs();
    const QString start = prefs ? prefs->LastExportPath : QString();
    const QStringList chosen = FileDialog::GetFileNameSingleFilter(
        this, Tr("Export Camera Data"), Filter(), start, FileDialog_Save, QString(), QStringLiteral("kwcm"));
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    QString path = chosen.first();
    // The folder is remembered before the write, so it stays remembered even if writing fails.
    if (prefs)
        prefs->LastExportPath = QFileInfo(path).absolutePath();
    QString extension = QFileInfo(path).suffix();
    AppendFilterExtension(path, extension, Filter());

    // Written beside the old file and put in its place only when complete.
    // Unbuffered, so that a full disk shows in the writes themselves.
    ReplacingFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered);
    const char* data = json.constData();
    qint64 left = json.size();
    while (written && left > 0)
    {
        // A write may take fewer bytes than asked: with 1000 left and 600 taken, the next round
        // offers the remaining 400. A result of 0 counts as failure, which keeps the loop from
        // spinning forever.
        const qint64 n = file.write(data, left);
        written = n > 0;
        // An error returns -1; the floor of 0 keeps the pointer from stepping back and the rest
        // from growing.
        data += std::max<qint64>(n, 0);
        left -= std::max<qint64>(n, 0);
    }
    // The order matters: commit is reached only when the writes went through and the file reports
    // no error.
    written = written && file.error() == QFileDevice::NoError && file.commit();
    if (!written)
    {
        file.cancelWriting();
        ShowCriticalMessage(Tr("Error opening file"), Tr("An error occurred opening the file to write"));
    }
}

void CameraControlWidget::on_actionImport_Camera_Settings_triggered()
{
    const AppPrefs* prefs = GetAppPrefs();
    const QString start = prefs ? prefs->LastImportPath : QString();
    const QStringList chosen =
        FileDialog::GetFileNameSingleFilter(this, Tr("Import Camera Data"), Filter(), start, FileDialog_Open);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    QFile file(chosen.first());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        ShowCriticalMessage(Tr("File open failed"), Tr("An error occurred opening the camera data file"));
        return;
    }
    if (file.size() > kCameraDataFileLimit)
    {
        ShowWarningMessage(Tr("Import Camera Data"),
                           Tr("This file is too large to be a camera data file. Nothing was imported."));
        return;
    }
    // Asks for one byte more than the limit, so a file that yields more than its size() promised
    // is still noticed: 1048576 bytes pass, 1048577 do not.
    const QByteArray bytes = file.read(kCameraDataFileLimit + 1);
    if (bytes.size() > kCameraDataFileLimit)
    {
        ShowWarningMessage(Tr("Import Camera Data"),
                           Tr("This file is too large to be a camera data file. Nothing was imported."));
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Unreadable JSON, or a top level that is not an object, becomes an empty object, and the
    // merge then changes nothing.
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject();

    if (DeviceRecord* device = GetCurrentDevice())
    {
        // The usable values are already in the device's settings when the warning appears; it
        // reports what was left out and undoes nothing.
        const QStringList skipped = MergeCameraData(object, device->settings);
        if (!skipped.isEmpty())
            ShowWarningMessage(Tr("Import Camera Data"),
                               Tr("These values of the file are not usable and were not imported: %1")
                                   .arg(skipped.join(QStringLiteral(", "))));
    }
    // Has to follow the merge, so that the panel loads the imported values.
    LoadCameraSettings();
    calibration.ClearSamples();
    CameraCap* cap = GetCameraCap();
    // Called by hand with the camera's present state, as an import does not itself make the camera
    // ready or unready.
    readyForCapture(cap && cap->HasCamera());
}
