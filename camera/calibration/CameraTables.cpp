/*
 * Holds the fixed camera data, namely control names, camera models with their optics and the
 * bundled lens presets, together with the functions that use it. MountViewFor turns a model and a
 * work area into a view and a mounting distance. Preset stems become resource paths through
 * LensPresetPath, and LoadLensPreset feeds such a file to CameraReproject::ReadJson as if it were
 * device settings.
 */
#include "camera/calibration/CameraTables.h"

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/calibration/CameraReproject.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace
{
struct LensPreset
{
    const char* stem;
    const char* label; // null: present, not offered
};

const LensPreset kLensPresets[] = {
    {"varn-1", "VARN-1"},   {"varn-2", nullptr},    {"varn-3", "VARN-3"},   {"varn-4", "VARN-4"},
    {"varn-5", "VARN-5"},   {"varn-6", "VARN-6"},   {"varn-7", "VARN-7"},   {"tolle-1", "TOLLE-1"},
    {"tolle-2", "TOLLE-2"}, {"tolle-3", "TOLLE-3"}, {"tolle-4", "TOLLE-4"}, {"ketto-1", "KETTO-1"},
    {"ketto-2", "KETTO-2"},
};

constexpr float k4by3 = 4.0f / 3.0f;
constexpr float k16by9 = 16.0f / 9.0f;
} // namespace

const CameraControlMap& CameraControlNames()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. Initialising a local static is thread-safe in C++.
    static const CameraControlMap names = []
    {
        CameraControlMap map;
        auto add = [&map](const char* key, const char* title) {
            map.insert(QString::fromLatin1(key),
                       QVariantMap{{QStringLiteral("title"), QString::fromLatin1(title)}});
        };
        add("contrast", "Contrast");
        add("brightness", "Brightness");
        add("exposure", "Exposure");
        add("whitebalance", "White Balance");
        add("hue", "Hue");
        add("focus", "Focus");
        add("pan", "Pan");
        add("tilt", "Tilt");
        add("roll", "Roll");
        add("zoom", "Zoom");
        return map;
    }();
    return names;
}

// The same ten keys as in CameraControlNames, in an order of their own. A control added to one has
// to be added to the other, or it lacks a title or a place in the list.
const QStringList& CameraControlKeys()
{
    static const QStringList keys{QStringLiteral("brightness"), QStringLiteral("contrast"),
                                  QStringLiteral("exposure"),   QStringLiteral("whitebalance"),
                                  QStringLiteral("hue"),        QStringLiteral("focus"),
                                  QStringLiteral("roll"),       QStringLiteral("pan"),
                                  QStringLiteral("tilt"),       QStringLiteral("zoom")};
    return keys;
}

// The row count is part of the type: a surplus row does not compile, but with a row removed and
// the count unchanged an empty entry stays at the end.
const std::array<CameraModel, 10> CameraModelTable = {{
    {"Varn - 2", k4by3, 1.04f, "https://kerfwerks.com/cameras/varn-2"},
    {"Varn - 3", k4by3, 1.42f, "https://kerfwerks.com/cameras/varn-3"},
    {"Varn - 4", k4by3, 1.52f, "https://kerfwerks.com/cameras/varn-4"},
    {"Varn - 5", k4by3, 1.8f, "https://kerfwerks.com/cameras/varn-5"},
    {"Varn - 6", k4by3, 2.4f, "https://kerfwerks.com/cameras/varn-6"},
    {"Varn - 1", k4by3, 0.825f, "https://kerfwerks.com/cameras/varn-1"},
    {"Tolle - 1", k16by9, 1.5f, "https://kerfwerks.com/cameras/tolle-1"},
    {"Tolle - 4", k16by9, 2.4f, "https://kerfwerks.com/cameras/tolle-4"},
    {"Ketto - 1", k4by3, 1.2f, "https://kerfwerks.com/cameras/ketto-1"},
    {"Ketto - 2", k4by3, 2.1f, "https://kerfwerks.com/cameras/ketto-2"},
}};

// Finds the smallest view of the model's shape that covers the work area. At 4:3, an area of 800 x
// 400 is wider than the picture, so width rules and the view is 800 x 600; 400 x 400 is narrower,
// so height rules and the view is 533.3 x 400. With 1.8 units of width per unit of distance, the
// first needs 444.4. A work height of 0 skips the division and gives a view and distance of 0.
CameraMountView MountViewFor(const CameraModel& model, float workWidth, float workHeight)
{
    CameraMountView view;
    if (workHeight > 0.0f && workWidth / workHeight > model.aspectRatio)
    {
        view.width = workWidth;
        view.height = workWidth / model.aspectRatio;
    }
    else
    {
        view.height = workHeight;
        view.width = workHeight * model.aspectRatio;
    }
    view.distance = view.width / model.widthPerDistance;
    return view;
}

QString LensPresetPath(const QString& stem)
{
    // The stem "varn-1" becomes ":/res/misc/varn-1.kwcm", a path into the Qt resources.
    return QStringLiteral(":/res/misc/") + stem + QStringLiteral(".kwcm");
}

// Lists presets without a label too, such as varn-2, which OfferedLensPresets leaves out.
QStringList LensPresetStems()
{
    QStringList stems;
    for (const LensPreset& preset : kLensPresets)
        stems.append(QString::fromLatin1(preset.stem));
    return stems;
}

QList<QPair<QString, QString>> OfferedLensPresets()
{
    QList<QPair<QString, QString>> offered;
    for (const LensPreset& preset : kLensPresets)
        if (preset.label)
            offered.append(
                {QString::fromLatin1(preset.label), LensPresetPath(QString::fromLatin1(preset.stem))});
    return offered;
}

bool LoadLensPreset(const QString& path, CameraReproject& record)
{
    // Has to come before the open: a path starting with ":/" resolves only once its resource is
    // registered.
    RegisterBuiltInResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        qDebug() << "CAMERA_CALIBRATION: no lens preset" << path;
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // Both failure exits come before ReadJson, so record is unchanged when the answer is false.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
    {
        qDebug() << "CAMERA_CALIBRATION: lens preset is not a JSON object" << path << error.errorString();
        return false;
    }
    // A temporary DeviceRecord lets presets use the same keys and checks as device settings. True
    // means that the file held a JSON object, not that its matrices were usable; isCalibrated in
    // record tells that.
    DeviceRecord holder;
    holder.settings = doc.object();
    record.ReadJson(holder);
    return true;
}
