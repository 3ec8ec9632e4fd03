#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>

class CameraReproject;

// The adjustable camera controls: key -> {"title": display title}. As a
// map it iterates by key; CameraControlKeys keeps the order controls are
// shown in. Users translate the titles themselves.
using CameraControlMap = QMap<QString, QVariantMap>;
const CameraControlMap& CameraControlNames();
const QStringList& CameraControlKeys();

// A camera model the camera chooser offers, with what it needs to work out
// how high above the bed the camera must sit to see a work area.
struct CameraModel
{
    const char* name;
    float aspectRatio;      // image width / height
    float widthPerDistance; // view width / distance to the bed
    const char* productLink;
};
extern const std::array<CameraModel, 10> CameraModelTable;

// What a model sees of a work area of width x height millimetres when it is
// mounted just high enough, and that height.
struct CameraMountView
{
    float width = 0.0f;
    float height = 0.0f;
    float distance = 0.0f;
};
CameraMountView MountViewFor(const CameraModel& model, float workWidth, float workHeight);

// The built-in lens calibrations, ":/res/misc/<stem>.kwcm".
QString LensPresetPath(const QString& stem);
// Every preset stem, the one not offered included.
QStringList LensPresetStems();
// (label, resource path) of the presets the lens wizard offers, in order.
QList<QPair<QString, QString>> OfferedLensPresets();
// Reads a preset's JSON object with the calibration reader; false when the
// resource is missing or holds no object.
bool LoadLensPreset(const QString& path, CameraReproject& record);
